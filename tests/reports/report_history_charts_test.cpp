// The reports history's range data and its chart requests: which records a
// range holds and their means, the neurogram's duration text, the Sleep
// ratio, and the option texts of the Flow, Coherence and Sleep charts
// against golden strings (tests/golden/report_history_charts.json; set
// SOLVANE_WRITE_GOLDEN=1 to write the file anew from what the code makes).
#include "reports/report_screen.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using reports::history::chartOptions;
using reports::history::ChartLayout;
using reports::history::rangeData;

// The rows below fill the fields by position, so their order matters. A row that stops after
// coherence has no band means and lasts 600 seconds.
struct Rec {
    const char* date;
    const char* time;
    double flow;
    double coherence;
    double delta = -1;     // below 0: the record has no band means
    double midBeta = 0;
    double duration = 600;
};

QJsonObject record(const Rec& r) {
    QJsonObject o{{"date", r.date}, {"time", r.time}, {"neuroFlow", r.flow}, {"coherence", r.coherence},
                  {"sessionDuration", r.duration}, {"sessionDataFile", QStringLiteral("s_%1_%2.csv").arg(r.date, r.time)}};
    // Index 0 and index 6 are the two values the Sleep ratio divides; the other seven only fill
    // the list up to nine. A delta of exactly 0 still writes the list, which the zero case of the
    // SleepRatio test relies on.
    if (r.delta >= 0) o["sessionMeanFreqData"] = QJsonArray{r.delta, 2, 3, 4, 5, 6, r.midBeta, 8, 9};
    return o;
}

// The order given is kept and the last record counts as the newest, so rows are written oldest
// first.
QJsonArray list(std::initializer_list<Rec> recs) {
    QJsonArray out;
    for (const Rec& r : recs) out.append(record(r));
    return out;
}

// The golden comparison reads these fields with toString(), which gives an empty string for any
// other JSON type, so a field added here has to be text to be compared. Width and height go in as
// one string, with -1 for a missing height.
QJsonObject optionsJson(const training::ChartImageOptions& o) {
    return {{"file", o.file},
            {"title", o.title},
            {"titleColour", o.titleColour},
            {"data", o.data},
            {"dataColours", o.dataColours},
            {"dataStyle", o.dataStyle},
            {"autoRange", o.autoRange},
            {"axisRange", o.axisRange},
            {"axisLabels", o.axisLabels},
            {"axisLabelPositions", o.axisLabelPositions},
            {"markers", o.markers},
            {"background", o.background},
            {"size", QStringLiteral("%1x%2").arg(o.width).arg(o.height.value_or(-1))}};
}

// Sessions with Flow 20, 35 and 50; Sleep ratios 0.91 and 0.62 and one
// record without band means.
const QJsonArray kThree = list({{"2026-01-05", "08:00:00", 20, 60, 10, 9.1},
                                {"2026-01-06", "08:30:00", 35, 70, 10, 6.2},
                                {"2026-01-07", "09:00:00", 50, 80}});

// The name is the case's key in the golden file, so a renamed case needs the file written anew.
// Range 1 is the newest session, 2 the last seven and 3 all of them.
struct GoldenCase {
    const char* name;
    QJsonArray records;
    int range;
    bool isiPad;
};

// The nine Flow values add up to 297, a mean of 33, while the last seven reach 22 at most.
std::vector<GoldenCase> goldenCases() {
    QJsonArray nine;
    // Two strong early sessions raise the all-time mean above every Flow value of the last seven.
    const double flows[] = {95, 90, 10, 12, 14, 16, 18, 20, 22};
    for (int i = 0; i < 9; ++i) {
        const QString date = QStringLiteral("2026-02-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        // Records 0, 3 and 6 go without band means, so five of the last seven have them. The date
        // follows separately because Rec takes a const char* and this one is a built QString; the
        // file name keeps the empty date.
        QJsonObject r = record({"", "07:15:00", flows[i], 50.0 + i, i % 3 == 0 ? -1.0 : 8.0, 2.0 + i * 0.3});
        r["date"] = date;
        nine.append(r);
    }
    return {
        {"all_time_three", kThree, 3, false},
        {"all_time_three_tablet", kThree, 3, true},
        {"last_session", kThree, 1, false},
        {"last_seven_of_nine", nine, 2, false},
        {"all_flow_zero", list({{"2026-03-01", "10:00:00", 0, 0, 5, 1}, {"2026-03-02", "10:00:00", 0, 0, 5, 1}}), 3, false},
        {"one_record_without_means", list({{"2026-03-03", "11:00:00", 42, 55}}), 2, false},
    };
}

QString goldenPath() { return QStringLiteral(SOLVANE_TEST_DIR "/golden/report_history_charts.json"); }

QJsonObject actualOf(const GoldenCase& c) {
    const auto options = chartOptions(c.records, rangeData(c.records, c.range), {.width = 300, .height = 120, .isiPad = c.isiPad});
    QJsonObject out;
    const char* names[] = {"flow", "coherence", "sleep"};
    // The names follow the order in which chartOptions returns its charts; a change of order there
    // would store options under the wrong key.
    for (int i = 0; i < 3; ++i) out[QLatin1String(names[i])] = optionsJson(options[size_t(i)]);
    // One whole request as the service receives it.
    out["flowUrl"] = training::GoogleImageCharts::build(QStringLiteral("http://charts.test/chart"), options[0]).url;
    return out;
}

TEST(ReportHistoryChartsTest, OptionTextsMatchTheGoldenFile) {
    QJsonObject all;
    for (const GoldenCase& c : goldenCases()) all[QLatin1String(c.name)] = actualOf(c);
    // In write mode the comparison below still runs, against the file just written. Leaving this
    // block closes the QFile and so flushes it before the same path is opened for reading.
    if (qEnvironmentVariableIsSet("SOLVANE_WRITE_GOLDEN")) {
        QFile out(goldenPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(all).toJson(QJsonDocument::Indented));
    }
    QFile f(goldenPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject golden = QJsonDocument::fromJson(f.readAll()).object();
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        const QJsonObject want = golden.value(QLatin1String(c.name)).toObject();
        const QJsonObject got = actualOf(c);
        // A missing case and a file that does not parse both arrive here as an empty object.
        // Without this check the loop over the golden keys would have nothing to compare and would
        // pass.
        ASSERT_FALSE(want.isEmpty()) << "no golden case";
        for (const QString& chart : want.keys()) {
            // The request URL is the plain string of a case; the three charts are objects and are
            // compared field by field.
            if (want[chart].isString()) {
                EXPECT_EQ(got[chart].toString(), want[chart].toString()) << chart.toStdString();
                continue;
            }
            const QJsonObject w = want[chart].toObject(), g = got[chart].toObject();
            for (const QString& key : w.keys())
                EXPECT_EQ(g[key].toString(), w[key].toString()) << chart.toStdString() << "." << key.toStdString();
        }
    }
}

// The rules behind the golden texts, spelled out.
TEST(ReportHistoryChartsTest, FlowScaleSleepScaleAndTheOneSessionForm) {
    const ChartLayout phone{.width = 300, .height = 120, .isiPad = false};
    const ChartLayout tablet{.width = 300, .height = 120, .isiPad = true};
    // The mean of 20, 35 and 50 is 35, sent as a second line after the bar in the data text. The
    // scale ends one above the highest value, 50 + 1 = 51, and the axis step is 9 on a phone and
    // 13 on a tablet.
    auto all = chartOptions(kThree, rangeData(kThree, 3), phone);
    EXPECT_EQ(all[0].data, "t:20,35,50|35,35,35");
    EXPECT_EQ(all[0].autoRange, "0,51");
    EXPECT_EQ(all[0].axisRange, "1,0,51,9");
    EXPECT_EQ(chartOptions(kThree, rangeData(kThree, 3), tablet)[0].axisRange, "1,0,51,13");
    EXPECT_EQ(all[0].dataColours, "891FC0,C6C4C8");
    EXPECT_EQ(all[0].axisLabels, "0:|2026-01-05|2026-01-07|2:|08:00:00|09:00:00");
    EXPECT_EQ(all[1].data, "t:60,70,80");
    EXPECT_EQ(all[1].axisRange, "1,0,100,20");
    // 0.91 and 0.62 (the third record has no band means): the top is 1.0.
    EXPECT_EQ(all[2].data, "t:9.1,6.2");
    // Sleep is plotted in tenths: 0.91 goes out as 9.1 on a scale of 0 to 10, and the written
    // labels turn that back into 0 to 1.0. The date labels still name the range's last record, 7
    // January, though it has no Sleep point.
    EXPECT_EQ(all[2].autoRange, "0,10");
    EXPECT_EQ(all[2].axisRange, "1,0,10,1");
    EXPECT_EQ(all[2].axisLabels,
              "0:|2026-01-05|2026-01-07|1:|0|0.1|0.2|0.3|0.4|0.5|0.6|0.7|0.8|0.9|1.0|2:|08:00:00|09:00:00");
    // Type, mode, legend, axis, transparency and title size are not part of optionsJson, so the
    // golden file does not cover them and this loop does.
    for (const auto& o : all) {
        EXPECT_EQ(o.type, "line");
        EXPECT_EQ(o.mode, "standard");
        EXPECT_EQ(o.legendPosition, "ts");
        EXPECT_EQ(o.axis, "x,y,x");
        EXPECT_EQ(o.transparency, "a,s,000000FF");
        EXPECT_EQ(o.titleFontSize, 14);
        EXPECT_EQ(o.markers, "");
        EXPECT_EQ(o.axisLabelPositions, "");
    }

    // No ratio above 0.5: the Sleep scale ends at 0.5.
    const QJsonArray low = list({{"2026-01-01", "08:00:00", 30, 50, 10, 4}, {"2026-01-02", "08:00:00", 40, 50, 10, 5}});
    // The ratios are 4 / 10 = 0.4 and 5 / 10 = 0.5, so a ratio of exactly 0.5 stays on the short
    // scale.
    const auto lowSleep = chartOptions(low, rangeData(low, 3), phone)[2];
    EXPECT_EQ(lowSleep.autoRange, "0,5");
    EXPECT_EQ(lowSleep.axisLabels, "0:|2026-01-01|2026-01-02|1:|0|0.1|0.2|0.3|0.4|0.5|2:|08:00:00|08:00:00");

    // One session: the value between two points below the scale, a bar through it, labels centred.
    const QJsonArray one = list({{"2026-01-09", "12:00:00", 42, 33, 10, 3}});
    const auto single = chartOptions(one, rangeData(one, 3), phone);
    // The -1 on either side falls under the scale's start at 0, which leaves the middle point as
    // the session. There is no mean line, hence a single data colour, and the top is 42 + 1 = 43.
    EXPECT_EQ(single[0].data, "t:-1,42,-1");
    EXPECT_EQ(single[0].markers, "H,891FC0,0,1,3:40");
    EXPECT_EQ(single[0].dataColours, "891FC0");
    EXPECT_EQ(single[0].autoRange, "0,43");
    EXPECT_EQ(single[0].axisLabels, "0:|2026-01-09|2:|12:00:00");
    EXPECT_EQ(single[0].axisLabelPositions, "0,50|2,50");
    EXPECT_EQ(single[1].markers, "H,1F7A16,0,1,3:40");
    EXPECT_EQ(single[2].data, "t:-1,3,-1");
    EXPECT_EQ(single[2].markers, "H,0000FF,0,1,3:40");
}

TEST(ReportHistoryChartsTest, TheMeanLineAndAZeroFlowStayOnAScale) {
    const ChartLayout phone{.width = 300, .height = 120, .isiPad = false};
    // An all-time mean of 60 over a range whose Flow values are all lower.
    QJsonArray recs = list({{"2026-01-01", "08:00:00", 100, 0}, {"2026-01-02", "08:00:00", 100, 0}});
    // Seven more records push both 100s out of the last-seven range, while the all-time mean still
    // counts them: (200 + 340) / 9 = 60, above the range's own 48.57.
    for (int i = 0; i < 7; ++i) recs.append(record({"2026-01-03", "08:00:00", 48.5714285714286, 0}));
    const auto last7 = chartOptions(recs, rangeData(recs, 2), phone)[0];
    const QString mean = QString::asprintf("%.14g", (200 + 7 * 48.5714285714286) / 9);
    EXPECT_TRUE(last7.data.endsWith("|" + mean + "," + mean + "," + mean)) << last7.data.toStdString();
    // The text reads "0,top", so mid(2) leaves the top. It has to exceed the mean, or the mean
    // line would run off the chart.
    EXPECT_GT(last7.autoRange.mid(2).toDouble(), mean.toDouble()) << last7.autoRange.toStdString();

    const QJsonArray zero = list({{"2026-01-01", "08:00:00", 0, 0}, {"2026-01-02", "08:00:00", 0, 0}});
    const auto flat = chartOptions(zero, rangeData(zero, 3), phone)[0];
    // The mean line has three points although there are two sessions. The top is 0 + 1 = 1.
    EXPECT_EQ(flat.data, "t:0,0|0,0,0");
    EXPECT_EQ(flat.axisRange, "1,0,1,1") << "the axis keeps a step";
}

TEST(ReportHistoryChartsTest, SleepRatio) {
    // The ratio is midBeta over delta, rounded to two decimals and capped at 1: 6.24 / 10 gives
    // 0.62 and 9 / 4 gives 1.0. A delta of 0 gives 0 rather than infinity, and a record without
    // band means has no ratio at all.
    struct Case {
        double delta, midBeta;
        std::optional<double> ratio;
    } cases[] = {{10, 9.1, 0.91}, {10, 6.24, 0.62}, {0, 5, 0.0}, {4, 9, 1.0}, {7, 0, 0.0}, {-1, 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(reports::history::sleepRatio(record({"d", "t", 0, 0, c.delta, c.midBeta})), c.ratio);
    }
}

TEST(ReportHistoryRangeTest, RangesHoldTheNewestRecords) {
    QJsonArray ten;
    for (int i = 1; i <= 10; ++i) {
        // Records 3 and 8 carry no band means.
        QJsonObject r = record({"2026-01-01", "08:00:00", double(i * 10), double(i), i == 3 || i == 8 ? -1.0 : double(i), 1,
                                double(i * 60)});
        ten.append(r);
    }
    // Record i has Flow 10i, coherence i and duration 60i. Range 2 of ten takes records 4 to 10,
    // whose middle is 7: Flow 70, coherence 7, 420 seconds. The inRange count is 6 there, because
    // record 8 has no band means. With three records, range 2 takes the three there are.
    struct Case {
        int range;
        int n;
        int first, count;
        double meanFlow, meanCoherence, meanDuration;
        size_t inRange;
    } cases[] = {
        {1, 10, 9, 1, 100, 10, 600, 1},
        {2, 10, 3, 7, 70, 7, 420, 6},
        {3, 10, 0, 10, 55, 5.5, 330, 8},
        {2, 3, 0, 3, 20, 2, 120, 2},
        {1, 1, 0, 1, 10, 1, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << " of " << c.n);
        QJsonArray recs;
        for (int i = 0; i < c.n; ++i) recs.append(ten[i]);
        const auto d = rangeData(recs, c.range);
        EXPECT_EQ(d.first, c.first);
        EXPECT_EQ(d.count(), c.count);
        EXPECT_DOUBLE_EQ(d.meanFlow, c.meanFlow);
        EXPECT_DOUBLE_EQ(d.meanCoherence, c.meanCoherence);
        EXPECT_DOUBLE_EQ(d.meanDuration, c.meanDuration);
        EXPECT_EQ(d.inRange.size(), c.inRange);
    }
    // LAST 7: the last seven band-mean lists of the whole list, whatever the range.
    const auto d = rangeData(ten, 1);
    // Records without band means are skipped before the seven are counted, so the list reaches
    // back to record 2: 2, 4, 5, 6, 7, 9, 10. Range 2 counts records instead. The all-time mean
    // divides by the eight lists there are, 44 / 8 = 5.5.
    ASSERT_EQ(d.lastSeven.size(), 7u);
    EXPECT_EQ(d.lastSeven.front()[0], 2);
    EXPECT_EQ(d.lastSeven.back()[0], 10);
    EXPECT_DOUBLE_EQ(d.allTime[0], (1 + 2 + 4 + 5 + 6 + 7 + 9 + 10) / 8.0);

    // Every Flow 0 or missing: the mean is 0; an empty list holds nothing.
    EXPECT_EQ(rangeData(list({{"d", "t", 0, 0}, {"d", "t", 0, 0}}), 3).meanFlow, 0);
    EXPECT_EQ(rangeData(QJsonArray{}, 3).count(), 0);
}

TEST(ReportHistoryRangeTest, DurationText) {
    // 725 is 12 * 60 + 5. A seconds part of zero is left out while the space after the minutes
    // stays, and minutes do not roll over into hours.
    struct Case {
        int seconds;
        const char* text;
    } cases[] = {{725, "12m 5sec"}, {180, "3m "}, {0, "0m "}, {59, "0m 59sec"}, {3600, "60m "}};
    for (const Case& c : cases) EXPECT_EQ(reports::history::durationText(c.seconds), c.text) << c.seconds;
}

} // namespace

namespace {

// The list reader leaves out what no page shows of the older records and
// reads everything else as a full parse would.
TEST(ReportHistoryListTest, OlderRecordsLoseOnlyTheirNeurogramPathAndHistogram) {
    const QJsonObject totals{{"totalTime", 60}, {"Flow", 30}, {"pathValues", QJsonArray{QJsonObject{{"x", 1}, {"y", 2}}}}};
    auto rec = [&](const QString& date, const QString& note) {
        return QJsonObject{{"date", date},
                           {"note", note},
                           {"xHairTimeVaues", totals},
                           {"histogramBarValues", QJsonArray{1, 2, 3}},
                           {"sessionMeanFreqData", QJsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    };
    // Notes that look like the structure: brackets, quotes, escapes, a heavy key's name.
    const QJsonArray list{rec("2026-01-01", "a ] } [ { note"), rec("2026-01-02", "\"xHairTimeVaues\": [1,2] \\"),
                          QJsonValue(7), rec("2026-01-03", "newest")};
    for (auto format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
        const auto read = reports::history::readList(QJsonDocument(list).toJson(format));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->size(), 4);
        for (int i : {0, 1}) {
            // Both keys stay in the record with null as their value. The totals go along with the
            // path points, since the whole object is replaced.
            QJsonObject want = list[i].toObject();
            want["xHairTimeVaues"] = QJsonValue::Null;
            want["histogramBarValues"] = QJsonValue::Null;
            EXPECT_EQ((*read)[i].toObject(), want) << i;
        }
        EXPECT_EQ((*read)[2], QJsonValue(7));
        EXPECT_EQ((*read)[3].toObject(), list[3].toObject()) << "the newest record stays whole";
    }
    // No size means the whole text is refused: a top level that is not an array, an unclosed
    // record or string, a missing colon or comma. The mismatched bracket sits inside a value that
    // is dropped from older records, so even dropped values have to be well formed. An empty array
    // is a valid list.
    struct Case {
        const char* text;
        std::optional<int> size;
    } cases[] = {
        {"[]", 0},
        {" [ {\"date\": \"x\"} ] ", 1},
        {"", std::nullopt},
        {"{}", std::nullopt},
        {"[{\"date\": \"x\"}", std::nullopt},
        {"[{\"date\": \"x}]", std::nullopt},
        {"[{\"date\" \"x\"}]", std::nullopt},
        {"[{\"xHairTimeVaues\": [1, 2}, {}]", std::nullopt},
        {"[1 2]", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = reports::history::readList(QByteArray(c.text));
        EXPECT_EQ(read ? std::optional<int>(int(read->size())) : std::nullopt, c.size) << c.text;
    }
}

} // namespace
