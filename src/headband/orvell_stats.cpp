/*
 * Collects running sums of band levels, band data and mean-frequency values and turns them into
 * means when read. The reads built on sums divide by their own record count and then zero it, so a
 * value covers the time since the read before it. Reading band data also drives coherence: the
 * first nine column means enter a ring of recent reads, and the mean over that ring is tested for
 * rises from band to band. The BFV path stands apart, closing a block every 128 values and lending
 * its deviations to the mean-frequency records.
 */
#include "headband/orvell_stats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace headband {

namespace {

// Appends one number in the session-text form to a character buffer.
char* appendNumber(char* out, char* end, double value) {
    if (value == 0) value = 0;   // no "-0"
    const auto r = std::to_chars(out, end, value, std::chars_format::general, 14);
    // On failure the unmoved position comes back, so a number that did not fit leaves nothing in
    // the text.
    return r.ec == std::errc() ? r.ptr : out;
}

template <size_t N>
QString joinNumbers(const std::array<double, N>& values, int count) {
    // 14 digits, sign, point and exponent fit in 24 characters per number.
    char buffer[N * 25];
    char* p = buffer;
    char* const end = buffer + sizeof buffer;
    for (int i = 0; i < count; ++i) {
        // The comma is written without a check against end; the 25th byte per number pays for it.
        if (i > 0) *p++ = ',';
        p = appendNumber(p, end, values[static_cast<size_t>(i)]);
    }
    return QString::fromLatin1(buffer, static_cast<qsizetype>(p - buffer));
}

} // namespace

QString formatNumber(double value) {
    char buffer[32];
    char* p = appendNumber(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(p - buffer));
}

OrvellStats::OrvellStats() = default;

void OrvellStats::startSession() {
    // Counts from 1, so it numbers the value about to arrive: the 128th call of addBfvValue finds
    // 128 here and closes the block.
    cBFV_ = 1;
    sBFV_ = 0;
    bfvStdDevLive_ = 0;
    bfvStdDevSession_ = 0;
    stdDeviation_.clear();
    kalFilter_.reset(kKalmanStart);
    levelSums_.fill(0);
    fblaCount_ = 0;
    dataSums_.fill(0);
    dataColumns_ = 0;
    fbaCount_ = 0;
    mfSums_.fill(0);
    maaCount_ = 0;
    xOverCount_.fill(0);
    totalCoherence_ = 0;
    coherencePercent_ = 100;
    stackNext_ = 0;
    stackSize_ = 0;
}

void OrvellStats::addBandLevels(std::span<const double, kBandCount> levels) {
    for (int i = 0; i < kBandCount; ++i) levelSums_[static_cast<size_t>(i)] += levels[static_cast<size_t>(i)];
    ++fblaCount_;
}

void OrvellStats::addBandData(std::span<const double> fields) {
    // An empty record is not counted, as it would otherwise fix the column count at 0 for this
    // round.
    if (fields.empty()) return;
    if (fbaCount_ == 0) dataColumns_ = std::min<int>(static_cast<int>(fields.size()), kMaxBandDataColumns);
    const int n = std::min<int>(static_cast<int>(fields.size()), dataColumns_);
    for (int i = 0; i < n; ++i) dataSums_[static_cast<size_t>(i)] += fields[static_cast<size_t>(i)];
    ++fbaCount_;
}

void OrvellStats::addMeanFrequency(double rawMeanFrequency, double sessionAverage, double field7,
                                   double fsMovingAverage, double field9) {
    const std::array<double, kMeanFrequencyValues> values{
        rawMeanFrequency, sessionAverage, field7, fsMovingAverage, field9, bfvStdDevLive_, bfvStdDevSession_};
    addMeanFrequencyValues(values);
}

void OrvellStats::addMeanFrequencyValues(std::span<const double, kMeanFrequencyValues> values) {
    for (int i = 0; i < kMeanFrequencyValues; ++i) mfSums_[static_cast<size_t>(i)] += values[static_cast<size_t>(i)];
    ++maaCount_;
}

void OrvellStats::addBfvValue(double movingAverage) {
    sBFV_ += movingAverage;
    if (cBFV_ >= kBfvBlockSize) {
        stdDeviation_.write(sBFV_ / kBfvBlockSize);
        // With a single block stored both deviations keep their earlier value, which is 0 after
        // startSession().
        if (stdDeviation_.sizeOfData() > 1) {
            bfvStdDevLive_ = stdDeviation_.getStandardDeviation();
            bfvStdDevSession_ = stdDeviation_.getSessionStdDev();
        }
        sBFV_ = 0;
        cBFV_ = 1;
    } else {
        ++cBFV_;
    }
}

void OrvellStats::pushBandStack(const BandValues& means) {
    bandStack_[static_cast<size_t>(stackNext_)] = means;
    // Slots wrap after nine entries, so a tenth push overwrites the oldest; the order inside the
    // ring does not matter to a mean.
    stackNext_ = (stackNext_ + 1) % kBandCount;
    if (stackSize_ < kBandCount) ++stackSize_;
}

std::optional<BandValues> OrvellStats::bandStackMeans() const {
    if (stackSize_ == 0) return std::nullopt;
    BandValues means{};
    for (int e = 0; e < stackSize_; ++e)
        for (int b = 0; b < kBandCount; ++b) means[static_cast<size_t>(b)] += bandStack_[static_cast<size_t>(e)][static_cast<size_t>(b)];
    // Divides by the entries stored, not by nine: after two reads, 4 and 6 in a band give 5.
    for (double& m : means) m /= stackSize_;
    return means;
}

BandAveragesRead OrvellStats::getfrequencybandAverages(bool coherenceAllowed) {
    BandAveragesRead result;
    if (fbaCount_ > 0) {
        std::array<double, kMaxBandDataColumns> means{};
        // Every non-empty record counts in the divisor: records "4,6" and "2" give column means 3
        // and 3.
        for (int i = 0; i < dataColumns_; ++i) means[static_cast<size_t>(i)] = dataSums_[static_cast<size_t>(i)] / fbaCount_;
        if (dataColumns_ >= kBandCount) {
            BandValues first{};
            std::copy_n(means.begin(), kBandCount, first.begin());
            pushBandStack(first);
        }
        result.text = joinNumbers(means, dataColumns_);
    }
    // Runs even when no record came, on the ring left by earlier reads; an empty ring skips the
    // step.
    if (const auto stackMeans = bandStackMeans()) result.beep = processCrossOvers(*stackMeans, coherenceAllowed);
    dataSums_.fill(0);
    dataColumns_ = 0;
    fbaCount_ = 0;
    return result;
}

int OrvellStats::getfrequencybandLevelsAverages() {
    if (fblaCount_ == 0) return 0;
    double meanOfMeans = 0;
    for (double s : levelSums_) meanOfMeans += s / fblaCount_;
    meanOfMeans /= kBandCount;
    levelSums_.fill(0);
    fblaCount_ = 0;
    // Held within the whole-number range: a conversion from beyond it is undefined.
    const double rounded = std::floor(meanOfMeans + 0.5);
    // The test is negated so that a NaN, which fails every ordering comparison, is caught here too
    // and does not reach the cast.
    if (!(rounded < double(std::numeric_limits<int>::max()))) return std::numeric_limits<int>::max();
    if (!(rounded > double(std::numeric_limits<int>::min()))) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

QString OrvellStats::getmovingaverageAverages() {
    if (maaCount_ == 0) return {};
    std::array<double, kMeanFrequencyValues> means{};
    for (int i = 0; i < kMeanFrequencyValues; ++i) means[static_cast<size_t>(i)] = mfSums_[static_cast<size_t>(i)] / maaCount_;
    mfSums_.fill(0);
    maaCount_ = 0;
    return joinNumbers(means, kMeanFrequencyValues);
}

Coherences OrvellStats::getCoherences() {
    const Coherences c{totalCoherence_, pointCoherence_};
    pointCoherence_ = 0;
    return c;
}

std::optional<int> OrvellStats::processCrossOvers(std::span<const double, kBandCount> means, bool coherenceAllowed) {
    if (!coherenceAllowed) return std::nullopt;
    int rises = 0;
    // Eight neighbouring pairs are compared and equal means are no rise, so the percent runs from
    // 100 down to 12; two rises give 78.
    for (int i = 0; i + 1 < kBandCount; ++i)
        if (means[static_cast<size_t>(i)] < means[static_cast<size_t>(i + 1)]) ++rises;
    const int previous = coherencePercent_;
    coherencePercent_ = 100 - 11 * rises;
    totalCoherence_ = coherencePercent_;
    // Only leaving or reaching 100 is reported: starting at 100, the percents 89, 78, 100 return
    // 89, nothing, then 100.
    if (coherencePercent_ == 100 && previous < 100) return 100;
    if (coherencePercent_ < 100 && previous == 100) return coherencePercent_;
    return std::nullopt;
}

} // namespace headband
