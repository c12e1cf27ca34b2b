/*
 * Turns rows of nine band values into a steadiness score. LiveFocusScorer::push passes a row to
 * BandCvs, rates the bands of the level's table with scoreForIdealRangeV3 and sends the weighted
 * mean through ScoreStabilizer. A push depends on earlier ones through the value buffers, the
 * recent CVs, the ticks at which bands were last in range and the smoothed score, so rows must
 * come in time order, and reset() starts a new run. calculateFocusSessionScoreMethod4 replays a
 * whole sprint through a scorer of its own.
 */
#include "training/FocusSessionScoring.h"

#include <algorithm>
#include <cmath>

namespace training::focus {

// This order is the column order of a row: positionOf() turns a name into the index used on the
// row's values, so moving a name would score another column.
const std::array<QString, kBands>& bandNames() {
    static const std::array<QString, kBands> names = {"delta",  "theta",   "lowAlpha", "highAlpha", "smr",
                                                      "lowBeta", "highBeta", "lowGamma", "highGamma"};
    return names;
}

int positionOf(const QString& name) {
    const auto& n = bandNames();
    for (int i = 0; i < kBands; ++i)
        if (n[size_t(i)] == name) return i;
    return -1;
}

// Weights are relative, as push() divides by their sum: lowAlpha in the first table counts 10 of
// 28. The tables are static, so a scorer can keep a pointer to one. The level text must match
// exactly, case included, or the first table is used.
const LevelTable& levelTable(const QString& level) {
    using R = RangeType;
    static const LevelTable dominantBandsVorel1 = {{"lowAlpha", 10, 0.01, 0.07, R::Fixed},
                                  {"theta", 8, 0.01, 0.07, R::Fixed},
                                  {"delta", 6, 0.01, 0.07, R::Fixed},
                                  {"highAlpha", 4, 0.01, 0.07, R::Adaptable}};
    static const LevelTable dominantBandsVorel2 = {{"theta", 10, 0.01, 0.07, R::Fixed},
                                  {"lowAlpha", 8, 0.01, 0.07, R::Fixed},
                                  {"highAlpha", 6, 0.01, 0.07, R::Adaptable},
                                  {"delta", 4, 0.01, 0.07, R::Fixed}};
    static const LevelTable dominantBandsVorel3 = {{"theta", 10, 0.01, 0.07, R::Fixed},
                                  {"delta", 8, 0.01, 0.07, R::Fixed},
                                  {"lowAlpha", 6, 0.01, 0.07, R::Fixed},
                                  {"highAlpha", 4, 0.01, 0.07, R::Adaptable},
                                  {"lowGamma", 4, 0.02, 0.03, R::Flexible}};
    static const LevelTable dominantBandsVorel4 = {{"delta", 10, 0.01, 0.07, R::Fixed},
                                  {"theta", 8, 0.01, 0.07, R::Fixed},
                                  {"lowGamma", 6, 0.01, 0.07, R::Flexible},
                                  {"lowAlpha", 4, 0.01, 0.07, R::Fixed},
                                  {"highGamma", 4, 0.01, 0.07, R::Flexible}};
    if (level == QLatin1String("Vorel 2") || level == QLatin1String("Vorel2")) return dominantBandsVorel2;
    if (level == QLatin1String("Vorel 3") || level == QLatin1String("Vorel3")) return dominantBandsVorel3;
    if (level == QLatin1String("Vorel 4") || level == QLatin1String("Vorel4")) return dominantBandsVorel4;
    return dominantBandsVorel1;
}

void BandBuffer::add(double v) {
    values_.push_back(v);
    while (int(values_.size()) > maxLen_) values_.pop_front();
}

BandBuffer::SdCv BandBuffer::getSafeSDAndCV() const {
    if (values_.empty()) return {};
    double sum = 0;
    for (double v : values_) sum += v;
    const double mean = sum / double(values_.size());
    // Dividing by a mean this small would blow the CV up. For the values 9 and 11 the mean is 10,
    // the SD 1 and the CV 0.1.
    if (std::abs(mean) <= kNearZeroMean) return {};
    double sq = 0;
    for (double v : values_) sq += (v - mean) * (v - mean);
    const double sd = std::sqrt(sq / double(values_.size()));
    const double cv = sd / mean;
    if (!std::isfinite(cv)) return {};
    return {sd, std::clamp(cv, 0.0, kCvCeiling)};
}

double EMA::add(double x) {
    // The first value is taken as it is; with alpha 0.2, 50 followed by 100 gives 60.
    y_ = y_ ? *y_ + alpha_ * (x - *y_) : x;
    return *y_;
}

double ScoreStabilizer::push(double x) {
    const double smooth = ema.add(x);
    // The limits act on the published score only; ema keeps its own unlimited value. From 60, with
    // a smoothed 50 and a drop limit of 1, 59 is published.
    lastPublic_ = std::clamp(smooth, lastPublic_ - maxDrop_, lastPublic_ + maxRise_);
    return lastPublic_;
}

void ScoreStabilizer::reset() {
    ema.reset();
    lastPublic_ = 0;
}

double scoreForIdealRangeV3(const RangeRating& r) {
    if (r.idealMax <= r.idealMin || !r.cv) return 0;
    const double cv = *r.cv, lo = r.idealMin, hi = r.idealMax, floor = r.edgeFloor;
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    if (cv >= lo && cv <= hi) {
        const double width = hi - lo;
        switch (r.rangeType) {
        case RangeType::Fixed: {
            if (width <= kTiny) return 1;
            // Best at the low end: for a range of 0.01 to 0.07 and a floor of 0.7, a CV of 0.04
            // rates 0.85.
            const double t = unit((cv - lo) / width);
            return unit(1 - (1 - floor) * t);
        }
        case RangeType::Adaptable: {
            const double middle = (lo + hi) / 2, half = (hi - lo) / 2;
            if (half <= kTiny) return 1;
            // Best in the middle and down to floor at both ends: in the same range 0.055 gives d =
            // 0.5 and a rating of 0.925.
            const double d = std::abs(cv - middle) / half;
            return unit(floor + (1 - floor) * (1 - d * d));
        }
        case RangeType::Flexible: {
            if (width <= kTiny) return 1;
            // The mirror of Fixed: 1 at the high end, floor at the low end.
            const double t = unit((hi - cv) / width);
            return unit(1 - (1 - floor) * t);
        }
        }
    }
    if (cv > hi) {
        const double span = std::max(r.maxCV - hi, kTiny);
        const double t = unit((cv - hi) / span);
        // The base equals the in-range rating at hi, so the rating does not jump there. Beyond it
        // the rating falls to 0 at maxCV or, for a spike, climbs to 1. With hi 0.07, maxCV 0.65
        // and floor 0.7, a CV of 0.36 is halfway: Fixed gives 0.35, or 0.85 as a spike.
        const double base = r.rangeType == RangeType::Flexible ? 1 : floor;
        return unit(r.isSpike ? base + (1 - base) * t : base * (1 - t));
    }
    const double shortfall = std::min(std::max(0.0, lo - cv), lo - r.minCV);
    // Each 0.001 under the range costs 1 % of floor: a CV of 0 against a minimum of 0.01 gives 0.7
    // * 0.9 = 0.63.
    return unit(std::max(0.0, floor * (1 - (shortfall / 0.001) * 0.01)));
}

BandCvs::BandCvs(int bufferSize) {
    for (auto& b : bandBuffers) b = BandBuffer(bufferSize);
}

void BandCvs::reset() {
    for (auto& b : bandBuffers) b.reset();
    for (auto& r : cvRing) r.clear();
}

std::array<double, kBands> BandCvs::push(const std::vector<double>& row) {
    std::array<double, kBands> median{};
    for (int p = 0; p < kBands; ++p) {
        bandBuffers[size_t(p)].add(row[size_t(p)]);
        const double cv = bandBuffers[size_t(p)].getSafeSDAndCV().cv;
        auto& ring = cvRing[size_t(p)];
        ring.push_back(cv);
        while (ring.size() > 3) ring.pop_front();
        // The median drops a single outlier: 0.02, 0.30, 0.03 gives 0.03. Until three CVs exist
        // the newest is used.
        if (ring.size() == 3) {
            std::array<double, 3> s{ring[0], ring[1], ring[2]};
            std::sort(s.begin(), s.end());
            median[size_t(p)] = s[1];
        } else {
            median[size_t(p)] = cv;
        }
    }
    return median;
}

LiveFocusScorer::LiveFocusScorer(Options options)
    : options_(std::move(options)), bands_(&levelTable(options_.focusLevel)), cvs_(options_.bufferSize) {
    // Far enough back that a band not yet seen in range fails the lookback test in push().
    cvLastDeepTick.fill(-1000000);
}

void LiveFocusScorer::reset() {
    cvs_.reset();
    cvLastDeepTick.fill(-1000000);
    tick_ = 0;
    stabilizer.reset();
}

double LiveFocusScorer::push(const QVariantList& row, const std::optional<QString>& level) {
    std::vector<double> values;
    values.reserve(size_t(row.size()));
    for (const QVariant& v : row) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // The empty row fails the length check of the other push, so a bad value leaves the state
        // as it was.
        if (!ok) return push(std::vector<double>{}, level);
        values.push_back(d);
    }
    return push(values, level);
}

double LiveFocusScorer::push(const std::vector<double>& row, const std::optional<QString>& level) {
    if (row.size() < size_t(kBands)) return 0;
    ++tick_;
    const std::array<double, kBands> median = cvs_.push(row);
    // A level given here swaps the table only; buffers, ticks and smoothing carry over.
    const LevelTable& table = level ? levelTable(*level) : *bands_;
    double sum = 0, weights = 0;
    for (const LevelEntry& e : table) {
        const int p = positionOf(e.name);
        if (p < 0) continue;
        const double m = median[size_t(p)];
        if (m >= e.idealMin && m <= e.idealMax) cvLastDeepTick[size_t(p)] = tick_;
        // With a lookback of 25, a band last in range at tick 40 can count as a spike up to tick
        // 65. Ticks count accepted rows, not clock time.
        const bool spike = m > e.idealMax && tick_ - cvLastDeepTick[size_t(p)] <= options_.deepLookbackSeconds;
        const double rating = scoreForIdealRangeV3({.cv = m,
                                                    .rangeType = e.rangeType,
                                                    .edgeFloor = options_.edgeFloor,
                                                    .idealMin = e.idealMin,
                                                    .idealMax = e.idealMax,
                                                    .minCV = options_.minCV,
                                                    .maxCV = options_.maxCV,
                                                    .isSpike = spike});
        sum += rating * e.weight;
        weights += e.weight;
    }
    const double raw = weights > 0 ? sum / weights * 100 : 0;
    // After a first row the CVs are all 0, so the first table with default options gives a raw 63,
    // of which the rise limit lets 10 through.
    return stabilizer.push(raw);
}

double calculateFocusSessionScoreMethod4(const std::vector<std::vector<double>>& rows, const QString& level, int skip,
                                         double edgeFloor) {
    LiveFocusScorer scorer({.focusLevel = level.isEmpty() ? QStringLiteral("Vorel1") : level, .edgeFloor = edgeFloor});
    std::vector<double> scores;
    scores.reserve(rows.size());
    // Skipped rows are pushed too, so they fill the buffers and the smoothing before the counted
    // ones: 60 rows with skip 15 average the last 45 scores.
    for (const auto& row : rows) scores.push_back(scorer.push(row));
    const size_t k = size_t(std::clamp(skip, 0, int(scores.size())));
    if (k >= scores.size()) return 0;
    double sum = 0;
    for (size_t i = k; i < scores.size(); ++i) sum += scores[i];
    return sum / double(scores.size() - k);
}

} // namespace training::focus
