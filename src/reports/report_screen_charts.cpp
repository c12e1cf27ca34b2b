// The reports history's range data and the option records of its three
// chart images (Flow, Coherence, Sleep), written in the chart-image
// service's text notation: "t:" before the data, "," between values, "|"
// between series and between axis label lists.
#include "reports/report_screen.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace reports::history {

namespace {

// A number as the option texts carry it: plain decimal, up to 14 significant digits.
QString num(double v) {
    // printf would spell a NaN or an infinity as a word, which is no number in the chart text, so
    // such a value goes out as 0.
    if (!std::isfinite(v)) v = 0;
    if (v == 0) v = 0;   // no "-0"
    // Fourteen digits hide the residue of binary arithmetic: 0.1 + 0.2 is written as 0.3.
    return QString::asprintf("%.14g", v);
}

double numberOf(const QJsonObject& r, const char* key) {
    const double v = r.value(QLatin1String(key)).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

// "%.Nf" read back as a number.
double rounded(double v, int decimals) { return QString::number(v, 'f', decimals).toDouble(); }

// The fixed texts of one chart. The members point at string literals, which live as long as the
// program, so nothing here is owned.
struct Colours {
    const char* colour;
    const char* file;
    const char* title;
    const char* background;
};
constexpr Colours kFlow{"891FC0", "flow.png", "Flow", "bg,s,EFEFEF"};
constexpr Colours kCoherence{"1F7A16", "coherence.png", "Coherence", "bg,s,E6E6E6"};
constexpr Colours kSleep{"0000FF", "profile.png", "Sleep", "bg,s,EFEFEF"};
constexpr const char* kMeanColour = "C6C4C8";

// Fills in only what the three charts share. Data, data colours, scales and axis labels stay unset
// until chartOptions adds them.
training::ChartImageOptions common(const Colours& c, const ChartLayout& layout) {
    training::ChartImageOptions o;
    o.type = QStringLiteral("line");
    o.mode = QStringLiteral("standard");
    o.file = QString::fromLatin1(c.file);
    o.title = QString::fromLatin1(c.title);
    o.titleColour = QString::fromLatin1(c.colour);
    o.titleFontSize = 14;
    o.legendPosition = QStringLiteral("ts");
    // This order gives the axes their indexes: 0 is the row of dates, 1 the value scale, 2 the row
    // of times. The "0:|", "1:|" and "2:|" label prefixes and the leading 1 of each axisRange rely
    // on it.
    o.axis = QStringLiteral("x,y,x");
    o.transparency = QStringLiteral("a,s,000000FF");
    o.background = QString::fromLatin1(c.background);
    o.width = layout.width;
    o.height = layout.height;
    return o;
}

QString joined(const std::vector<double>& values) {
    QStringList parts;
    parts.reserve(int(values.size()));
    for (double v : values) parts << num(v);
    return parts.join(QLatin1Char(','));
}

} // namespace

const QStringList& rangeLabels() {
    static const QStringList labels{QStringLiteral("Last Session"), QStringLiteral("Last 7 Sessions"),
                                    QStringLiteral("All Time")};
    return labels;
}

// One pass over the whole list, oldest record first. Flow, coherence and duration are summed from
// d.first on, while band means are gathered from every record.
RangeData rangeData(const QJsonArray& records, int range) {
    RangeData d;
    d.range = std::clamp(range, 1, 3);
    const int n = int(records.size());
    d.last = n - 1;
    // With 10 records the last seven run from index 3 to 9. With 4 records, max holds the start at
    // 0 instead of -3.
    d.first = d.range == kLastSession ? n - 1 : d.range == kLastSeven ? std::max(0, n - 7) : 0;
    // For an empty list the span becomes 0 to -1, so a loop from first to last makes no pass.
    // Without this, the last session's span would be -1 to -1, which looks like one record.
    if (n == 0) {
        d.first = 0;
        d.last = -1;
    }
    // The band means of every record that has them, oldest first, whatever the range.
    std::vector<BandMeans> avgMeanFreqTbl;
    for (int i = 0; i < n; ++i) {
        const QJsonObject r = records[i].toObject();
        const auto means = bandMeansOf(r);
        if (means) avgMeanFreqTbl.push_back(*means);
        // The skip must come after the band means are stored, as allTime and lastSeven also need
        // the records before the range.
        if (i < d.first) continue;
        d.meanFlow += numberOf(r, "neuroFlow");
        d.meanCoherence += numberOf(r, "coherence");
        d.meanDuration += numberOf(r, "sessionDuration");
        if (means) d.inRange.push_back(*means);
    }
    const int count = std::max(0, d.count());
    // Up to here the three fields hold sums. They become means now, and a count of 0 gives 0
    // instead of a division by zero.
    d.meanFlow = d.meanFlow > 0 && count > 0 ? d.meanFlow / count : 0;
    d.meanCoherence = count > 0 ? d.meanCoherence / count : 0;
    d.meanDuration = count > 0 ? d.meanDuration / count : 0;
    d.allTime = meanOf(avgMeanFreqTbl);
    // These are the last seven records that have band means, which can reach further back than the
    // last seven records. With seven or fewer all are taken, since end() - 7 would point before
    // the start.
    d.lastSeven.assign(avgMeanFreqTbl.size() > 7 ? avgMeanFreqTbl.end() - 7 : avgMeanFreqTbl.begin(),
                       avgMeanFreqTbl.end());
    return d;
}

// Minutes are not turned into hours: 3700 gives "61m 40sec". Whole minutes keep the trailing
// space, so 120 gives "2m ", and a negative length counts as 0.
QString durationText(int seconds) {
    seconds = std::max(0, seconds);
    const int rest = seconds % 60;
    QString out = QString::number(seconds / 60) + QStringLiteral("m ");
    if (rest > 0) out += QString::number(rest) + QStringLiteral("sec");
    return out;
}

// No value means the record has no band means, and chartOptions then adds no Sleep point for it. A
// delta of zero, or a mean that is not finite, still gives a point, at 0.
std::optional<double> sleepRatio(const QJsonObject& record) {
    const auto means = bandMeansOf(record);
    if (!means) return std::nullopt;
    const double delta = (*means)[0], midBeta = (*means)[6];
    if (!(delta != 0) || !std::isfinite(delta) || !std::isfinite(midBeta)) return 0.0;
    // Means of 2 and 3 give 0.67. A ratio of 1.25 is held at 1 and a negative one at 0.
    return std::clamp(rounded(midBeta / delta, 2), 0.0, 1.0);
}

std::array<training::ChartImageOptions, 3> chartOptions(const QJsonArray& records, const RangeData& range,
                                                         const ChartLayout& layout) {
    std::vector<double> flows, coherences, sleeps;
    QString firstDate, firstTime, newestDate, newestTime;
    // The index is checked against the list as well as the range, so a range worked out for a
    // longer list does not read past the end.
    for (int i = std::max(0, range.first); i <= range.last && i < records.size(); ++i) {
        const QJsonObject r = records[i].toObject();
        flows.push_back(numberOf(r, "neuroFlow"));
        coherences.push_back(numberOf(r, "coherence"));
        if (const auto s = sleepRatio(r)) sleeps.push_back(*s);
        if (i == range.first) {
            firstDate = r.value(QLatin1String("date")).toString();
            firstTime = r.value(QLatin1String("time")).toString();
        }
        newestDate = r.value(QLatin1String("date")).toString();
        newestTime = r.value(QLatin1String("time")).toString();
    }
    double flowSum = 0;
    // The sum runs over all records, not just those in range, because the mean line shows the
    // all-time mean beside the range's own values.
    for (const QJsonValue& v : records) flowSum += numberOf(v.toObject(), "neuroFlow");
    const double allTimeMean = flowSum > 0 && !records.isEmpty() ? flowSum / records.size() : 0;

    // The Flow scale takes in the all-time mean too, so the dashed mean line
    // stays on the chart, and its step is at least 1.
    double flowMax = 0;
    for (double f : flows) flowMax = std::max(flowMax, f);
    // Decided by the records found, not by the range chosen: "All Time" with a single session is
    // drawn as one record too.
    const bool oneRecord = flows.size() == 1;
    // A single record is drawn without the mean line, so the mean has no say in its scale.
    const double scaleMax = oneRecord ? flowMax : std::max(flowMax, allTimeMean);
    const double flowTop = scaleMax + 1;
    // A highest value of 50 gives a top of 51 and a step of ceil(50 / 6) = 9, or ceil(50 / 4) = 13
    // with isiPad set. The lower limit avoids a step of 0 when all values are 0.
    const double flowStep = std::max(1.0, std::ceil(scaleMax / (layout.isiPad ? 4 : 6)));

    double sleepMax = 0;
    for (double s : sleeps) sleepMax = std::max(sleepMax, s);
    // A highest ratio of 0.62 gives 0.72, rounded to a top of 0.7. Up to 0.5 the top stays at 0.5.
    const double sleepTop = sleepMax > 0.5 ? rounded(sleepMax + 0.1, 1) : 0.5;
    // Rounded, not cut, so that a product a hair below a whole number would not lose the last
    // label.
    const int sleepSteps = int(std::lround(sleepTop * 10));
    QString sleepLabels = QStringLiteral("1:|0");
    for (int k = 1; k <= sleepSteps; ++k) sleepLabels += QLatin1Char('|') + QString::number(k / 10.0, 'f', 1);

    std::vector<double> sleepValues;
    // Ten times the ratio makes each 0.1 label one unit of the scale: 0.62 is drawn at 6.2 on a
    // scale of 0 to 7.
    for (double s : sleeps) sleepValues.push_back(s * 10);

    QString dates, times;
    if (oneRecord) {
        dates = QStringLiteral("0:|") + newestDate;
        times = QStringLiteral("2:|") + newestTime;
    } else {
        dates = QStringLiteral("0:|") + firstDate;
        // Five blank labels between the two dates make seven entries, one for each session of a
        // full range.
        if (range.range == kLastSeven)
            for (int i = 0; i < 5; ++i) dates += QStringLiteral("| ");
        dates += QLatin1Char('|') + newestDate;
        times = QStringLiteral("2:|") + firstTime + QLatin1Char('|') + newestTime;
    }

    training::ChartImageOptions flow = common(kFlow, layout);
    training::ChartImageOptions coherence = common(kCoherence, layout);
    training::ChartImageOptions sleep = common(kSleep, layout);
    flow.autoRange = QStringLiteral("0,") + num(flowTop);
    flow.axisRange = QStringLiteral("1,0,") + num(flowTop) + QLatin1Char(',') + num(flowStep);
    coherence.autoRange = QStringLiteral("0,100");
    coherence.axisRange = QStringLiteral("1,0,100,20");
    sleep.autoRange = QStringLiteral("0,") + num(sleepTop * 10);
    sleep.axisRange = QStringLiteral("1,0,") + num(sleepTop * 10) + QStringLiteral(",1");
    flow.axisLabels = coherence.axisLabels = dates + QLatin1Char('|') + times;
    // Sleep needs its own texts for axis 1, since the scale there counts in tenths: the mark at 7
    // must read 0.7.
    sleep.axisLabels = dates + QLatin1Char('|') + sleepLabels + QLatin1Char('|') + times;
    flow.dataStyle = coherence.dataStyle = QStringLiteral("3|1,6,3");
    sleep.dataStyle = QStringLiteral("3");

    if (oneRecord) {
        // The session's value between two points below every scale: only the
        // middle one is drawn, with a short bar through it.
        auto single = [](const std::vector<double>& v) {
            // A value of 42 gives "t:-1,42,-1". The list is empty for Sleep when the only record
            // has no band means.
            return v.empty() ? QStringLiteral("t:") : QStringLiteral("t:-1,") + num(v.front()) + QStringLiteral(",-1");
        };
        flow.data = single(flows);
        coherence.data = single(coherences);
        sleep.data = single(sleepValues);
        for (auto [o, c] : {std::pair{&flow, &kFlow}, std::pair{&coherence, &kCoherence}, std::pair{&sleep, &kSleep}}) {
            o->dataColours = QString::fromLatin1(c->colour);
            o->markers = QStringLiteral("H,") + QString::fromLatin1(c->colour) + QStringLiteral(",0,1,3:40");
            o->axisLabelPositions = QStringLiteral("0,50|2,50");
        }
    } else {
        const QString mean = num(allTimeMean);
        // The second series repeats the mean so that it draws as a level line. It takes the second
        // entry of dataColours.
        flow.data = QStringLiteral("t:") + joined(flows) + QLatin1Char('|') + mean + QLatin1Char(',') + mean +
                    QLatin1Char(',') + mean;
        coherence.data = QStringLiteral("t:") + joined(coherences);
        sleep.data = QStringLiteral("t:") + joined(sleepValues);
        flow.dataColours = QString::fromLatin1(kFlow.colour) + QLatin1Char(',') + QLatin1String(kMeanColour);
        coherence.dataColours = QString::fromLatin1(kCoherence.colour) + QLatin1Char(',') + QLatin1String(kMeanColour);
        sleep.dataColours = QString::fromLatin1(kSleep.colour);
    }
    return {flow, coherence, sleep};
}

} // namespace reports::history
