// The assessment record's rules without a screen: the built-in record, the
// checks the Start flow makes, the schedule and the summary.
#include "assessments/assessment.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace assessments;

namespace {

// Swaps the step list of the built-in record and leaves its other fields alone. The date is fixed,
// so a failing case can be blamed on the steps it passed in.
QJsonObject recordWith(const QJsonArray& steps) {
    QJsonObject r = builtInRecord(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    r["assessmentPage"] = steps;
    return r;
}

// One expected page opening. The delays share a single zero point and are not gaps between pages,
// so a later row is never smaller than the one before it.
struct Opening {
    const char* page;
    qint64 delayMs;
};

// The size check must be fatal: the loop reads expected at the same index and would run past its
// end if the schedule were longer. A fatal assertion leaves this helper only, and the calling test
// goes on with its next schedule.
void expectSchedule(const QJsonObject& record, const std::vector<Opening>& expected) {
    const std::vector<PageStep> steps = schedule(record);
    ASSERT_EQ(steps.size(), expected.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].page, QLatin1String(expected[i].page)) << "step " << i;
        EXPECT_EQ(steps[i].delayMs, expected[i].delayMs) << "step " << i;
    }
}

TEST(AssessmentRecord, TheBuiltInRecordIsARunnableDatedRecordOfTheSixPages) {
    // Hour, minute and second are single digits so that the date text below proves the zero
    // padding.
    const QJsonObject r = builtInRecord(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
    EXPECT_TRUE(isAssessmentRecord(r));
    EXPECT_EQ(r["date"].toString(), "2026-03-01 09:05:07");
    EXPECT_EQ(r["name"].toString(), "Assess 1");
    EXPECT_EQ(r["source"].toString(), "default");
    EXPECT_EQ(r["baseline"].toInt(), 20);
    const QJsonObject p = r["assessmentPattern"].toObject();
    EXPECT_EQ(p["name"].toString(), "Assess 1");
    EXPECT_EQ(p["feedbackFrequency"].toInt(), 2);
    EXPECT_TRUE(p["assessment"].toBool());
    QStringList codes;
    for (const QJsonObject& page : pages(r)) codes << page["page"].toString();
    EXPECT_EQ(codes, QStringList({"PT", "BT", "DT", "CT", "MT", "HS"}));
    // The page is part of the record but switched off. That is why its code stands in the list
    // above and yet has no opening in the schedule.
    EXPECT_FALSE(pageEnabled(*firstPage(r, "CT")));
    EXPECT_TRUE(codesRunnable(r));
    EXPECT_TRUE(mediaAvailable(r, {"wel_med_1"}));
    EXPECT_EQ(runMediaIds(r), QStringList{"wel_med_1"});
}

TEST(AssessmentRecord, TheScheduleOfTheBuiltInAndOfStoredRecords) {
    // Built in: after the pillars, breathing at 6 s, the game at 126 s, the
    // media at 246 s and the end at 366 s; the disabled chart page adds nothing.
    expectSchedule(builtInRecord(QDateTime::currentDateTime()),
                   {{"BT", 6000}, {"DT", 126000}, {"MT", 246000}, {"HS", 366000}});
    // A page of 2.3 minutes (138 s) delays the next by 138 s; an absent
    // enabled flag counts as enabled.
    QJsonObject noFlag{{"page", "CT"}, {"time", 60}};
    // BT opens at 6000, CT at 6000 + 138000 = 144000 and HS at 144000 + 60000 = 204000. The 120 s
    // of the pillars page do not enter the sum: the first opening is at 6000 here, where that page
    // is disabled, and in the next case, where it is not.
    expectSchedule(recordWith({newAssessment("PT", 120, false), newAssessment("BT", 138), noFlag,
                               newAssessment("HS", 0)}),
                   {{"BT", 6000}, {"CT", 144000}, {"HS", 204000}});
    // Only the pillars page: the run ends 6 s after the save.
    expectSchedule(recordWith({newAssessment("PT", 120), newAssessment("HS", 0)}), {{"HS", 6000}});
    // A time written as text counts as its number.
    expectSchedule(recordWith({QJsonObject{{"page", "DT"}, {"time", "90"}}, newAssessment("HS", 0)}),
                   {{"DT", 6000}, {"HS", 96000}});
}

TEST(AssessmentRecord, TheStartChecksOfCodesAndMedia) {
    struct Case {
        const char* what;
        QJsonArray steps;
        bool codes;
        bool media;
    };
    const QStringList catalogue{"wel_med_1", "calm_2"};
    // The two answers are independent. The media check fails when there is no media page, passes
    // on a disabled one without regard to its id, and for an enabled one needs the id in the
    // catalogue. The last row fails on its page code alone.
    const Case cases[] = {
        {"an enabled media page whose id is listed", {newAssessment("MT", 60, true, "calm_2"), newAssessment("HS", 0)}, true, true},
        {"an enabled media page whose id is not listed", {newAssessment("MT", 60, true, "gone"), newAssessment("HS", 0)}, true, false},
        {"a disabled media page, whatever its id", {newAssessment("MT", 60, false, "gone"), newAssessment("HS", 0)}, true, true},
        {"no media page at all", {newAssessment("BT", 60), newAssessment("HS", 0)}, true, false},
        {"a page code this app cannot run", {newAssessment("XX", 60), newAssessment("MT", 60, true, "gone")}, false, false},
        {"the study page is no step of a run", {newAssessment("BS", 60), newAssessment("MT", 60, false)}, false, true},
    };
    for (const Case& c : cases) {
        const QJsonObject r = recordWith(c.steps);
        EXPECT_EQ(codesRunnable(r), c.codes) << c.what;
        EXPECT_EQ(mediaAvailable(r, catalogue), c.media) << c.what;
    }
    // Two media pages: each id once, in order.
    EXPECT_EQ(runMediaIds(recordWith({newAssessment("MT", 60, true, "a"), newAssessment("MT", 60, true, "b"),
                                      newAssessment("MT", 60, true, "a"), newAssessment("MT", 60, false, "c")})),
              QStringList({"a", "b"}));
}

TEST(AssessmentRecord, OnlyRecordsWithADateAndStepsCount) {
    // Starts from a valid record and breaks one field at a time, so a refusal has one possible
    // cause.
    QJsonObject r = builtInRecord(QDateTime::currentDateTime());
    EXPECT_TRUE(isAssessmentRecord(r));
    r.remove("date");
    EXPECT_FALSE(isAssessmentRecord(r));
    r["date"] = "";
    EXPECT_FALSE(isAssessmentRecord(r));
    // Puts a good date back first. Otherwise the last refusal could still come from the empty date
    // and not from the steps being text in place of an array.
    r["date"] = "2026-01-01 00:00:00";
    r["assessmentPage"] = "PT";
    EXPECT_FALSE(isAssessmentRecord(r));
}

TEST(AssessmentRecord, RewardSoundsAndConfigurationFiles) {
    // Names must match exactly: "Music" passes, while "music" and "Music.mp3" do not.
    for (const char* ok : {"Ambience", "Music", "Off"}) EXPECT_TRUE(isRewardSound(ok)) << ok;
    for (const char* bad : {"", "music", "../../etc/passwd", "Music.mp3", "http://x/y.mp3"})
        EXPECT_FALSE(isRewardSound(bad)) << bad;

    EXPECT_TRUE(isConfigMode({{"userMode", "guided"}}));
    EXPECT_FALSE(isConfigMode({{"mode", "guided"}}));
    EXPECT_FALSE(isConfigMode({{"userMode", 3}}));
    // Fields may be left out, even all of them, but one that is present must have the right type:
    // text in place of a flag or a number in place of a form name is refused.
    EXPECT_TRUE(isUserConfig({{"isSUDUser", true}, {"startFormToShow", "sudForm"}}));
    EXPECT_TRUE(isUserConfig({}));
    EXPECT_FALSE(isUserConfig({{"isSUDUser", "yes"}}));
    EXPECT_FALSE(isUserConfig({{"startTaskFormName", 4}}));
    EXPECT_TRUE(isUserConfig(defaultUserConfig()));

    // Blank text, spaces and the placeholder constant count alike as no form chosen.
    EXPECT_FALSE(namesForm(""));
    EXPECT_FALSE(namesForm("  "));
    EXPECT_FALSE(namesForm(kNoForm));
    EXPECT_TRUE(namesForm("Intake"));
}

TEST(AssessmentRecord, TheSummaryOfTheBuiltInRecord) {
    const QJsonObject r = builtInRecord(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const QString rule = "------------";
    // Page times are stored in seconds and printed in minutes, so 120 becomes 2. The pillars
    // section carries just its flag, a disabled page loses its details, and the closing HS page
    // gets no section.
    const QString expected = "Name:Assess 1\nMode:User\nDate:2026-03-01 09:00:00\nSource:default\n" + rule + "\n" +
                             "Pillars:true\n" + rule + "\n" +
                             "Breathing:true\n\tTime:2\n\tRyhthm:4-0-6-0\n\tRate:6.0\n\tGuide:Voice\n" + rule + "\n" +
                             "Drovana:true\n\tTime:2\n" + rule + "\n" +
                             "Brain Train:false\n" + rule + "\n" +
                             "Interventions:true\n\tTime:2\n\tMedia:wel_med_1\n" + rule + "\n" +
                             "Baseline:20\n" + rule;
    EXPECT_EQ(assessmentString(r, false), expected);
    EXPECT_TRUE(assessmentString(r, true).startsWith("Name:Assess 1\nMode:Guided\n"));
    // 90 / 60 = 1.5 and 138 / 60 = 2.3, whereas whole minutes above print without a decimal.
    EXPECT_EQ(minutesText(90), "1.5");
    EXPECT_EQ(minutesText(138), "2.3");
    // All pages disabled: only their flags.
    const QString off = assessmentString(
        recordWith({newAssessment("BT", 60, false, builtInBreathing()), newAssessment("MT", 60, false)}), false);
    // The breathing page does carry settings here, yet nothing of them is printed once it is off.
    // Pages missing from the record leave no section, so the two flags follow each other directly.
    EXPECT_TRUE(off.contains("Breathing:false\n" + rule + "\nInterventions:false\n" + rule + "\nBaseline:20"));
    EXPECT_FALSE(off.contains("Time:"));
}

} // namespace
