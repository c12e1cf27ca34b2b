// The configuration format, its repairs and its conversion into the record
// users run: the rules without a screen.
#include "support/app_fixture.h"

#include "assessments/assessConfigMgr.h"
#include "assessments/assessment.h"
#include "assessments/assessmentConfig.h"
#include "assessments/baselineControl.h"
#include "assessments/dialogFrame.h"
#include "assessments/saveConfig.h"
#include "assessments/sendListWithOK.h"
#include "core/settingsData.h"
#include "platform/platform.h"
#include "pages/meditation_lib.h"

#include <QJsonArray>

using namespace assessments;

namespace {

// An unknown name gives an empty object, whose fields read as undefined, so a comparison on an
// absent entry fails and does not crash.
QJsonObject entryOf(const QJsonObject& config, const QString& name) {
    for (const QJsonValue& v : config.value("configItems").toArray())
        if (v.toObject().value("name").toString() == name) return v.toObject();
    return {};
}

// Works on its own copy, so calls can be nested to take out several pages, and the same good
// configuration can serve many cases.
QJsonObject withoutEntry(QJsonObject config, const QString& name) {
    QJsonArray items;
    for (const QJsonValue& v : config.value("configItems").toArray())
        if (v.toObject().value("name").toString() != name) items.append(v);
    config.insert("configItems", items);
    return config;
}

TEST(ConfigFormat, ANewConfigurationHasFiveTickedPagesAndIsUsable) {
    const QJsonObject c = newAssessmentConfig(QJsonObject{{"name", "Medium"}, {"baseLine", 15}});
    EXPECT_EQ(c.value("assessmentName"), "Assess 1");
    EXPECT_EQ(c.value("pattern").toObject().value("name"), "Assess 1");
    // A new configuration carries neither baseline nor date. The repair step takes the baseline
    // from the pattern, and the conversion supplies a date when there is none.
    EXPECT_FALSE(c.contains("baseline"));
    EXPECT_FALSE(c.contains("date"));
    QStringList names;
    for (const QJsonValue& v : c.value("configItems").toArray()) {
        names << v.toObject().value("name").toString();
        EXPECT_TRUE(v.toObject().value("itemChecked").toBool());
        EXPECT_EQ(v.toObject().value("time").toDouble(), 2);
    }
    // Comparing the lists checks the order as well as the names, because the stored order later
    // becomes the order of the steps.
    EXPECT_EQ(names, configPageNames());
    // The medium the interventions page falls back to, the first of its catalogue.
    EXPECT_EQ(entryOf(c, "Interventions").value("interventionName"), pages::media::kFallbackId);
    EXPECT_TRUE(missingConfigEntries(c).isEmpty());
}

TEST(ConfigFormat, AConfigurationLackingWhatTheEditorBuildsFromIsNamedAsSuch) {
    const QJsonObject good = newAssessmentConfig(QJsonObject{{"name", "Medium"}});
    struct Case {
        const char* what;
        QJsonObject config;
        QStringList missing;
    };
    QJsonObject noBreathingRecord = good;
    noBreathingRecord.remove("breathing");
    QJsonObject noItems = good;
    // A string where the list belongs reads as an empty array, so the result names "configItems"
    // and also the four required pages.
    noItems.insert("configItems", "Pillars");
    // The expected lists are compared with their order: "configItems" first, then pages in the
    // editor's order, then the breathing record and the pattern. Brain Training is not reported,
    // because the repair adds it.
    const Case cases[] = {
        {"no Drovana entry", withoutEntry(good, "Drovana"), {"Drovana"}},
        {"no Pillars nor Interventions", withoutEntry(withoutEntry(good, "Pillars"), "Interventions"),
         {"Pillars", "Interventions"}},
        {"no breathing record", noBreathingRecord, {"breathing"}},
        {"a list that is no list", noItems, {"configItems", "Pillars", "Breathing", "Drovana", "Interventions"}},
        {"Brain Training is added, not required", withoutEntry(good, "Brain Training"), {}},
        {"an empty record", QJsonObject(), {"configItems", "Pillars", "Breathing", "Drovana", "Interventions", "breathing",
                                            "pattern"}},
    };
    for (const Case& c : cases) EXPECT_EQ(missingConfigEntries(c.config), c.missing) << c.what;
}

TEST(ConfigFormat, RepairsReadGuidedAsAssessTakeThePatternsBaselineAndAddBrainTrainingFourth) {
    // Taking out Brain Training leaves four entries. The repair must put it back at index 3, ahead
    // of Interventions, and unticked, so an older configuration does not gain an active page that
    // nobody chose.
    QJsonObject c = withoutEntry(newAssessmentConfig(QJsonObject{{"name", "Medium"}, {"baseLine", 15}}), "Brain Training");
    c.insert("modeKind", "Guided");
    normaliseConfig(c);
    EXPECT_EQ(c.value("modeKind"), "Assess");
    EXPECT_EQ(c.value("baseline").toDouble(), 15);
    const QJsonArray items = c.value("configItems").toArray();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.at(3).toObject().value("name"), "Brain Training");
    EXPECT_FALSE(items.at(3).toObject().value("itemChecked").toBool());
    EXPECT_EQ(items.at(3).toObject().value("time").toDouble(), 2);
}

TEST(ConfigFormat, MediaLoopsGiveMinutesWithOneSecondForTheStart) {
    struct Case {
        int loops;
        double ms;
        double minutes;
    };
    // One second is added to the whole run and the result is rounded to one decimal: 7 loops of
    // 100 s are 701 s, or 11.7 minutes. A second for each loop would turn the last case, 601 s and
    // 10 minutes, into 11. Length 0 must give 0, with no added second.
    const Case cases[] = {{7, 100000, 11.7}, {1, 300000, 5}, {3, 0, 0}, {2, 59000, 2}, {60, 10000, 10}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(mediaMinutes(c.loops, c.ms), c.minutes) << c.loops << " x " << c.ms;
}

TEST(ConfigFormat, NamesAreCutOnCharacterBoundaries) {
    struct Case {
        QString name;
        int bytes;
        QString shown;
    };
    // The limit counts UTF-8 bytes, and the dots are added on top of it. Each Japanese character
    // here takes three bytes, so a limit of 7 holds two of them, 6 bytes, and the third is dropped
    // whole. A name that just fits gets no dots.
    const Case cases[] = {
        {QString(24, 'a'), 24, QString(24, 'a')},
        {QString(25, 'a'), 24, QString(24, 'a') + "..."},
        // "é" is two bytes: the 24th byte would split it.
        {QString(23, 'a') + QString::fromUtf8("éz"), 24, QString(23, 'a') + "..."},
        {QString(22, 'a') + QString::fromUtf8("éz"), 24, QString(22, 'a') + QString::fromUtf8("é") + "..."},
        {QString::fromUtf8("日本語の名前です"), 7, QString::fromUtf8("日本") + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(cutName(c.name, c.bytes), c.shown) << c.name.toStdString();
}

TEST(ConfigFormat, ReservedNamesIgnoreCaseButNotBlanks) {
    for (const char* n : {"Medium", "NEW", "Assess 1", "guided", "Stabilize"}) EXPECT_TRUE(SaveConfig::isReservedName(n)) << n;
    // The comparison takes the name as given: a leading blank or a left-out one makes it a
    // different name. An empty name is not reserved either; the name dialog turns it away with a
    // message of its own.
    for (const char* n : {" medium", "Medium 2", "Assess1", ""}) EXPECT_FALSE(SaveConfig::isReservedName(n)) << n;
}

TEST(ConfigFormat, TheBaselineSliderPositionIsTheBaselineNeverBelowFive) {
    EXPECT_EQ(BaselineControl::baselineAt(0), 5);
    EXPECT_EQ(BaselineControl::baselineAt(100), 100);
    EXPECT_EQ(BaselineControl::baselineAt(20), 20);
    // Both directions agree.
    for (int b = 5; b <= 100; ++b) EXPECT_EQ(BaselineControl::baselineAt(BaselineControl::positionOf(b)), b);
}

TEST(ConfigFormat, EachModeSendsItsFilesInOrderUnderTheRecipientsSafeFolder) {
    using U = SendListWithOK::Upload;
    // Joins local and remote name into one line, so a failed comparison prints the whole upload
    // list in order.
    auto paths = [](const std::vector<U>& ups) {
        QStringList out;
        for (const U& u : ups) out << u.localName + " > " + u.remotePath;
        return out;
    };
    struct Case {
        const char* mode;
        bool userConfig;
        QString recipient, file;
        QStringList expected;
    };
    // The mode file goes last wherever it is sent, after the files it belongs with. A user
    // configuration adds one file, which loses its leading underscore on the way, and a group send
    // consists of the group's file alone.
    const Case cases[] = {
        {"user", false, "bob", "assessment.json",
         {"assessment.json > /bob/config/assessment.json", "mode.json > /bob/config/mode.json"}},
        {"guided", true, "bob", "assessment.json",
         {"assessment.json > /bob/config/assessment.json", "_userConfig.json > /bob/config/userConfig.json",
          "mode.json > /bob/config/mode.json"}},
        {"assess", false, "../globals", "assessment.json",
         {"assessment.json > /%2E%2E%2Fglobals/config/assessment.json", "mode.json > /%2E%2E%2Fglobals/config/mode.json"}},
        {"groups", false, "lee", "Lab 2.json", {"Lab 2.json > /lee/groups/Lab 2.json"}},
        // Names already in their safe form (a folder as listed, a group's local file) are not escaped again.
        {"groups", false, "lee@example.com", "x%2Fy.json", {"x%2Fy.json > /lee@example.com/groups/x%2Fy.json"}},
        {"user", false, "50%25 fan", "assessment.json",
         {"assessment.json > /50%25 fan/config/assessment.json", "mode.json > /50%25 fan/config/mode.json"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths(SendListWithOK::uploadsFor(c.recipient, c.file, c.mode, c.userConfig)), c.expected) << c.mode;
}

// --- the conversion ---

struct ConversionTest : AppFixture {
    void SetUp() override { makeApp(); }
    // Sets the last mode first, because the conversion reads it from the settings for mode.json.
    // The fixed clock makes the date predictable. The configuration is passed by reference, as in
    // the app, so a test can also check what the conversion did to it.
    SavedAssessment convert(QJsonObject& config, const QString& lastMode = "assess", bool guided = false,
                            bool demo = false) {
        app->settings().set("lastMode", lastMode);
        const AssessConfigDeps deps{.storage = app->platform().storage(),
                                    .settings = app->settings(),
                                    .versionNo = "Version: 9",
                                    .now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))};
        return saveAssessment(deps, config, guided, demo);
    }
    QJsonObject base() {
        QJsonObject c = newAssessmentConfig(QJsonObject{{"name", "Medium"}, {"baseLine", 15}});
        // The pattern keeps the name "Assess 1" here and its baseline of 15. Finding "Lab Check"
        // and 25 in the result therefore shows that the configuration's own name and baseline win
        // over the pattern's.
        c.insert("assessmentName", "Lab Check");
        c.insert("baseline", 25);
        return c;
    }
};

TEST_F(ConversionTest, PagesBecomeStepsInStoredOrderWithTheirSecondsAndTheHomeStepLast) {
    QJsonObject c = base();
    QJsonArray items = c.value("configItems").toArray();
    QJsonObject pillars = items.at(0).toObject();
    // A fraction shows that minutes are converted before any rounding: 2.3 minutes are 138
    // seconds, where cutting to whole minutes first would give 120.
    pillars.insert("time", 2.3);
    items.replace(0, pillars);
    QJsonObject media = items.at(4).toObject();
    media.insert("time", "6.0");
    media.insert("timeKind", "Continue");
    items.replace(4, media);
    QJsonObject drovana = items.at(2).toObject();
    drovana.insert("itemChecked", false);
    items.replace(2, drovana);
    // A stored order other than the editor's, and a page no app knows.
    const QJsonValue second = items.at(1);
    // Exchanges Breathing and Brain Training, so the expected codes have "CT" second and "BT"
    // fourth. The unknown "Quiz" entry at the end is left out and does not become a step.
    items.replace(1, items.at(3));
    items.replace(3, second);
    items.append(QJsonObject{{"name", "Quiz"}, {"time", 3}});
    c.insert("configItems", items);
    const SavedAssessment out = convert(c);
    ASSERT_TRUE(out.saved);
    QStringList codes;
    std::vector<double> seconds;
    for (const QJsonObject& p : assessments::pages(out.record)) {
        codes << p.value("page").toString();
        seconds.push_back(p.value("time").toDouble());
    }
    EXPECT_EQ(codes, (QStringList{"PT", "CT", "DT", "BT", "MT", "HS"}));
    // 2.3 minutes are 138 seconds, the text "6.0" 360.
    EXPECT_EQ(seconds, (std::vector<double>{138, 120, 120, 120, 360, 0}));
    const auto mt = firstPage(out.record, "MT");
    ASSERT_TRUE(mt);
    EXPECT_EQ(mt->value("param1"), pages::media::kFallbackId);
    // The "Continue" kind set above arrives as param2 = 1 in the step, next to the medium's id in
    // param1.
    EXPECT_EQ(mt->value("param2").toInt(), 1);
    // An unticked page is not dropped: its step stays in place with its 120 seconds and is marked
    // as disabled.
    EXPECT_FALSE(pageEnabled(*firstPage(out.record, "DT")));
    EXPECT_TRUE(isAssessmentRecord(out.record));
    EXPECT_TRUE(codesRunnable(out.record));
}

TEST_F(ConversionTest, TheBreathingRecordIsLengthenedToItsPageInTheRecordAndTheSavedConfiguration) {
    QJsonObject c = base();
    QJsonArray items = c.value("configItems").toArray();
    QJsonObject breathing = items.at(1).toObject();
    breathing.insert("time", 3);
    items.replace(1, breathing);
    c.insert("configItems", items);
    QJsonObject b = c.value("breathing").toObject();
    // The record's 1 minute is shorter than the page's 3, so it is raised to 3; otherwise the
    // exercise would end before its page. A switched-off settingEnabled is turned on in the step
    // as well.
    b.insert("duration", 1);
    b.insert("settingEnabled", false);
    c.insert("breathing", b);
    const SavedAssessment out = convert(c);
    const auto bt = firstPage(out.record, "BT");
    ASSERT_TRUE(bt);
    EXPECT_EQ(bt->value("param1").toObject().value("duration").toDouble(), 3);
    EXPECT_TRUE(bt->value("param1").toObject().value("settingEnabled").toBool());
    EXPECT_EQ(bt->value("param2").toInt(), 0);
    // The conversion writes the configuration back to the local file too. The lengthened duration
    // and the pattern's new name have to be there, so that the editor and the record sent to users
    // agree.
    const auto saved = app->platform().storage().loadTable(kConfigFile);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("breathing").toObject().value("duration").toDouble(), 3);
    EXPECT_EQ(saved->value("pattern").toObject().value("name"), "Lab Check");
}

TEST_F(ConversionTest, TheRecordCarriesTheConfigurationsFieldsTheFlagsTheVersionAndTheModeFile) {
    struct Case {
        const char* lastMode;
        bool guided, demo;
    };
    // The three inputs vary so that each output can be told from the others: assessmentEnabled
    // follows the guided argument, demoEnabled follows demo, and the mode file takes the last mode
    // word for word.
    for (const Case& m : {Case{"assess", false, false}, Case{"user", false, false}, Case{"guided", true, false},
                          Case{"user", false, true}}) {
        // Built anew for each case, because the conversion may change the configuration it is
        // given.
        QJsonObject c = base();
        c.insert("date", "2026-01-02 03:04:05");
        c.insert("source", "server");
        const SavedAssessment out = convert(c, m.lastMode, m.guided, m.demo);
        EXPECT_EQ(out.record.value("name"), "Lab Check");
        EXPECT_EQ(out.record.value("assessmentPattern").toObject().value("name"), "Lab Check");
        EXPECT_EQ(out.record.value("baseline").toDouble(), 25);
        EXPECT_EQ(out.record.value("date"), "2026-01-02 03:04:05");
        EXPECT_EQ(out.record.value("source"), "server");
        EXPECT_EQ(out.record.value("versionNo"), "Version: 9");
        EXPECT_EQ(out.record.value("assessmentEnabled").toBool(), m.guided);
        EXPECT_EQ(out.record.value("demoEnabled").toBool(), m.demo);
        const auto mode = app->platform().storage().loadTable("mode.json");
        ASSERT_TRUE(mode);
        EXPECT_EQ(mode->value("userMode"), m.lastMode);
        // The file on disk must equal the returned record field for field, since the file is what
        // gets uploaded to the recipients.
        EXPECT_EQ(app->platform().storage().loadTable("assessment.json"), out.record);
    }
}

TEST_F(ConversionTest, AConfigurationNeverSavedUnderANameGetsTheConversionsDate) {
    QJsonObject c = base();
    const SavedAssessment out = convert(c);
    EXPECT_EQ(out.record.value("date"), "2026-03-04 05:06:07");
    EXPECT_TRUE(isAssessmentRecord(out.record));
    // The date goes into the record alone. Writing it into the configuration would make it look
    // like one that had been saved under a name.
    EXPECT_FALSE(c.contains("date")) << "the configuration itself stays undated";
}

TEST_F(ConversionTest, EveryPageUncheckedStillGivesFiveDisabledStepsAndTheHomeStep) {
    QJsonObject c = base();
    QJsonArray items = c.value("configItems").toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject e = items.at(i).toObject();
        e.insert("itemChecked", false);
        items.replace(i, e);
    }
    c.insert("configItems", items);
    const SavedAssessment out = convert(c);
    const auto steps = assessments::pages(out.record);
    // Five pages plus the home step. Nothing is shortened when all pages are off, so the first
    // five are checked as disabled and "HS" still closes the list.
    ASSERT_EQ(steps.size(), 6u);
    for (size_t i = 0; i < 5; ++i) EXPECT_FALSE(pageEnabled(steps[i]));
    EXPECT_EQ(steps[5].value("page"), "HS");
}

} // namespace
