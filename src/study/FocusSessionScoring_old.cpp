/*
 * Computes focus scores on a 0 to 100 scale from how much each band's values vary relative to
 * their mean (the CV), in two separate ways. The live scorer takes one row at a time, rates each
 * band's median CV against an ideal range, averages the ratings by weight and passes the result
 * through a stabiliser that it keeps between calls. The session scorer takes whole columns,
 * derives one CV for each, sorts it into one of nine groups and rates it against the band's ideal
 * group. The two ways share no state and spell their level names differently.
 */
#include "study/FocusSessionScoring_old.h"

#include <QHash>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace study::FocusSessionScoring_old {

// For the range 0 to 0.07 the middle and half width are both 0.035 and the default dead zone is
// 0.0035. A CV of 0.056 lies 0.021 from the middle, so t is 0.0175 / 0.0315 = 0.556 and the rating
// 1 - 0.309 = 0.69. A missing value or an empty or reversed range rates 0.
double scoreForIdealRange(std::optional<double> cv, std::optional<double> lo, std::optional<double> hi,
                          double deadZone) {
    if (!cv || !lo || !hi || *hi <= *lo) return 0;
    const double middle = (*lo + *hi) / 2, half = (*hi - *lo) / 2;
    if (half <= training::focus::kTiny) return 0;
    const double dead = deadZone * half;
    const double d = std::abs(*cv - middle);
    if (d <= half) {
        const double t = std::max(0.0, (d - dead) / std::max(half - dead, training::focus::kTiny));
        return std::max(0.0, 1 - t * t);
    }
    const double e = (d - half) / half;
    return 1 / (1 + 4 * e * e);
}

// Entries give only a name and a weight, so every band here keeps the default ideal range of 0 to
// 0.07. The level names carry no space, while table() below compares with "Vorel 2" and so on; a
// name in the other spelling falls through to the first table.
const std::vector<Entry>& levelTable(const QString& level) {
    static const std::vector<Entry> dominantBandsVorel1 = {{"lowAlpha", 10}, {"theta", 8}, {"delta", 6}, {"highAlpha", 4}};
    static const std::vector<Entry> dominantBandsVorel2 = {{"theta", 10}, {"lowAlpha", 8}, {"highAlpha", 6}, {"delta", 4}};
    static const std::vector<Entry> dominantBandsVorel3 = {{"theta", 10}, {"delta", 8}, {"lowAlpha", 6}, {"highAlpha", 4}, {"lowGamma", 4}};
    static const std::vector<Entry> dominantBandsVorel4 = {{"delta", 10}, {"theta", 8}, {"lowGamma", 6}, {"lowAlpha", 4}, {"highGamma", 4}};
    if (level == QLatin1String("Vorel2")) return dominantBandsVorel2;
    if (level == QLatin1String("Vorel3")) return dominantBandsVorel3;
    if (level == QLatin1String("Vorel4")) return dominantBandsVorel4;
    return dominantBandsVorel1;
}

LiveFocusScorer::LiveFocusScorer() = default;

// Both parts must be cleared together: old buffers would mix two runs in the medians, and an old
// stabiliser would tie the first new score to the last one.
void LiveFocusScorer::reset() {
    cvs_.reset();
    stabilizer.reset();
}

std::optional<double> LiveFocusScorer::push(const std::vector<double>& row, const QString& level) {
    if (row.size() < size_t(training::focus::kBands)) return std::nullopt;
    // The row enters the buffers before the fill check, since the buffers could never fill
    // otherwise. The stabiliser sees nothing until that check passes.
    const std::array<double, training::focus::kBands> median = cvs_.push(row);
    for (int p = 0; p < 4; ++p)
        if (cvs_.count(p) < kBufferSize) return std::nullopt;
    double sum = 0, weights = 0;
    for (const Entry& e : levelTable(level.isEmpty() ? QStringLiteral("Vorel1") : level)) {
        const int p = training::focus::positionOf(e.name);
        // A band without a position drops out of both sums, so the remaining weights still average
        // to a full scale.
        if (p < 0) continue;
        sum += scoreForIdealRange(median[size_t(p)], e.idealMin, e.idealMax) * e.weight;
        weights += e.weight;
    }
    // With the first table the weights add up to 28, so a perfect lowAlpha with the other three at
    // 0 gives 10 / 28 * 100 = 35.7 before stabilising.
    return stabilizer.push(weights > 0 ? sum / weights * 100 : 0);
}

} // namespace study::FocusSessionScoring_old

namespace study::focusScoreCalculations {

// The groups must stay in rising order and without gaps, because rateCv() uses the difference of
// their positions as a distance.
const std::array<CvGroup, 9>& cvGroups() {
    static const std::array<CvGroup, 9> groups = {{{"fixed3", 0, 0.05},
                                                   {"fixed2", 0.05, 0.1},
                                                   {"fixed1", 0.1, 0.15},
                                                   {"adaptable1", 0.15, 0.2},
                                                   {"adaptable2", 0.2, 0.3},
                                                   {"adaptable3", 0.3, 0.4},
                                                   {"flexible1", 0.4, 0.5},
                                                   {"flexible2", 0.5, 0.65},
                                                   {"flexible3", 0.65, 1}}};
    return groups;
}

// The upper bound is exclusive, so 0.1 belongs to fixed1 (index 3) and not to fixed2. Negative
// values and values of 1 or more get 0.
int groupIndex(double cv) {
    const auto& g = cvGroups();
    for (size_t i = 0; i < g.size(); ++i)
        if (cv >= g[i].min && cv < g[i].max) return int(i) + 1;
    return 0;
}

// Averages the CVs of consecutive windows that do not overlap, so a slow drift over the whole
// column counts less than variation inside a window. With 100 values the window is 15: six windows
// cover 90 values and the last 10 are left out.
std::optional<double> columnCv(const QJsonValue& column) {
    const QJsonArray values = column.toArray();
    const qsizetype n = values.size();
    if (n == 0) return std::nullopt;
    const qsizetype window = n < 300 ? 15 : n < 900 ? 30 : 45;
    double sum = 0;
    int counted = 0;
    for (qsizetype start = 0; start + window <= n; start += window) {
        double total = 0;
        std::vector<double> w;
        for (qsizetype i = start; i < start + window; ++i) {
            const QJsonValue v = values.at(i);
            // Numbers may arrive as text; text that does not parse counts as 0.
            const double d = v.isString() ? v.toString().toDouble() : v.toDouble();
            w.push_back(d);
            total += d;
        }
        const double mean = total / double(window);
        // The mean is the divisor below, so a window averaging 0 has no CV and is left out of the
        // count too.
        if (mean == 0) continue;
        double sq = 0;
        for (double d : w) sq += (d - mean) * (d - mean);
        sum += std::sqrt(sq / double(window)) / mean;
        ++counted;
    }
    if (counted == 0) return std::nullopt;
    return sum / counted;
}

// Each step between the actual and the ideal group costs 0.15, a change of family another fifth,
// and distance from the actual group's centre up to a quarter. A CV of 0.12 against "fixed2" is
// one step off, giving 0.85; it lies 0.005 from the centre 0.125 of a group 0.05 wide, so p is
// 0.01 and the result 0.8415.
double rateCv(double cv, const QString& idealGroup) {
    const int have = groupIndex(cv);
    int want = 0;
    const auto& g = cvGroups();
    for (size_t i = 0; i < g.size(); ++i)
        if (idealGroup == QLatin1String(g[i].name)) want = int(i) + 1;
    if (have == 0 || want == 0) return 0;
    double rating = std::max(0.0, 1 - 0.15 * std::abs(want - have));
    // The family is the group name without its digit, so fixed1 and fixed3 match while fixed1 and
    // adaptable1 do not.
    auto family = [](const char* name) { return QString::fromLatin1(name).remove(QRegularExpression(QStringLiteral("\\d"))); };
    if (family(g[size_t(want - 1)].name) != family(g[size_t(have - 1)].name)) rating *= 0.8;
    const CvGroup& own = g[size_t(have - 1)];
    const double centre = (own.min + own.max) / 2, width = own.max - own.min;
    const double p = std::min(1.0, std::pow(std::abs(cv - centre) / width, 2));
    return rating * (1 - p);
}

namespace {

struct Entry {
    const char* band;
    double weight;
    const char* group;
};

const std::vector<Entry>& table(const QString& level) {
    static const std::vector<Entry> dominantBandsVorel1 = {
        {"lowAlpha", 10, "fixed1"}, {"theta", 8, "fixed2"}, {"delta", 6, "fixed1"}, {"highAlpha", 4, "adaptable1"}};
    static const std::vector<Entry> dominantBandsVorel2 = {
        {"theta", 10, "fixed1"}, {"lowAlpha", 8, "adaptable1"}, {"highAlpha", 6, "fixed1"}, {"delta", 4, "fixed2"}};
    static const std::vector<Entry> dominantBandsVorel3 = {{"theta", 10, "fixed2"},
                                          {"delta", 8, "fixed3"},
                                          {"lowAlpha", 6, "fixed1"},
                                          {"highAlpha", 4, "adaptable1"},
                                          {"lowGamma", 4, "flexible1"}};
    static const std::vector<Entry> dominantBandsVorel4 = {{"delta", 10, "fixed2"},
                                          {"theta", 8, "fixed1"},
                                          {"lowGamma", 6, "flexible3"},
                                          {"lowAlpha", 4, "adaptable1"},
                                          {"highGamma", 4, "flexible3"}};
    if (level == QLatin1String("Vorel 2")) return dominantBandsVorel2;
    if (level == QLatin1String("Vorel 3")) return dominantBandsVorel3;
    if (level == QLatin1String("Vorel 4")) return dominantBandsVorel4;
    return dominantBandsVorel1;
}

} // namespace

// Bands missing from cvs are left out with their weight, whereas a band whose CV fits no group
// rates 0 and still weighs in, pulling the score down.
double calculateFocusSessionScore(const QHash<QString, double>& cvs, const QString& level) {
    double sum = 0, weights = 0;
    for (const Entry& e : table(level)) {
        const auto it = cvs.constFind(QString::fromLatin1(e.band));
        if (it == cvs.constEnd()) continue;
        sum += rateCv(*it, QString::fromLatin1(e.group)) * e.weight;
        weights += e.weight;
    }
    return weights > 0 ? sum / weights * 100 : 0;
}

double calculateFocusScoreFromNineBandsData(const QJsonObject& columns, const QString& level) {
    QHash<QString, double> cvs;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        if (it.key() == QLatin1String("date") || it.key() == QLatin1String("time")) continue;
        // A column without a usable CV is not inserted, so it counts as missing and not as a zero
        // rating. Keys must equal the band names in table() to have an effect.
        if (const auto cv = columnCv(it.value())) cvs.insert(it.key(), *cv);
    }
    return calculateFocusSessionScore(cvs, level);
}

} // namespace study::focusScoreCalculations
