#pragma once
// The session statistics of the headband object: per-second sums of the
// band-level, band-data and mean-frequency records, the reads that turn them
// into means, the coherence of the nine bands and the block statistics of
// the live BFV. The headband object owns one, feeds it from its event
// handler and calls the reads from the session's once-a-second tick.
//
// All storage is fixed at construction: feeding a record and reading a
// second cost the same at any point of a session.
#include "headband/kalman.h"
#include "headband/stdDev_buffer.h"

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace headband {

constexpr int kBandCount = 9;                 // Delta .. Gamma
constexpr int kMeanFrequencyValues = 7;
constexpr int kMaxBandDataColumns = 32;       // band-data records carry 23
constexpr int kBfvBlockSize = 128;            // mean-frequency records per BFV block
constexpr int kBfvBlockHistory = 10;          // blocks behind the live deviation
constexpr double kKalmanNoise = 100;
constexpr double kKalmanStart = 10;

using BandValues = std::array<double, kBandCount>;

// A number as the session texts write it: at most 14 significant digits,
// no trailing zeros, whole values without a decimal point.
QString formatNumber(double value);

struct BandAveragesRead {
    QString text;                 // the column means joined by ","; "" when no record came
    std::optional<int> beep;      // coherence beep to play with this percent, if any
};

struct Coherences {
    double total = 0;
    double point = 0;
};

class OrvellStats {
public:
    OrvellStats();

    // Coherence is computed only while the legacy server's live session has
    // started or online sessions are off.
    static bool coherenceGate(bool sessionHasStarted, bool onlineSession) {
        return sessionHasStarted || !onlineSession;
    }

    // Clears sums, stack, coherence, block statistics and restarts the
    // smoother at 10 (its error value carries over from the last session).
    void startSession();

    // --- feeds (the caller applies its own sampling/contact conditions) ---
    void addBandLevels(std::span<const double, kBandCount> levels);
    // One band-data record. The first record after a read fixes the number of
    // columns; further fields of a longer record are ignored, a shorter one
    // adds to the columns it has.
    void addBandData(std::span<const double> fields);
    // One mean-frequency record: raw mean frequency, session average, field 7,
    // full-spectrum moving average and field 9; the live and session BFV
    // deviations are added from this object's own values.
    void addMeanFrequency(double rawMeanFrequency, double sessionAverage, double field7,
                          double fsMovingAverage, double field9);
    // The seven values as they stand (the form above fills the last two).
    void addMeanFrequencyValues(std::span<const double, kMeanFrequencyValues> values);
    // One live BFV (the nine-band moving average) into the block statistics.
    void addBfvValue(double movingAverage);
    // One raw mean frequency through the smoother; the smoothed value.
    double kalmanStep(double rawMeanFrequency) { return kalFilter_.update(rawMeanFrequency); }

    // --- reads: means since the previous call; each starts new sums ---
    // Column means text; pushes the first nine means onto the band stack and
    // runs the coherence step on the stack means.
    BandAveragesRead getfrequencybandAverages(bool coherenceAllowed);
    // The mean of the nine band means, rounded half up; 0 when no record came.
    int getfrequencybandLevelsAverages();
    // The seven means joined by ","; "" when no record came.
    QString getmovingaverageAverages();
    // totalCoherence and pointCoherence; zeroes pointCoherence.
    Coherences getCoherences();

    // The coherence step over nine band means (Delta first). Returns the
    // percent to beep with: 100 on reaching 100 from below, the new value on
    // leaving 100. Changes nothing while not allowed.
    std::optional<int> processCrossOvers(std::span<const double, kBandCount> means, bool coherenceAllowed);

    // --- state, for the headband object and the session record ---
    int coherencePercent() const { return coherencePercent_; }
    double totalCoherence() const { return totalCoherence_; }
    double pointCoherence() const { return pointCoherence_; }
    const std::array<int, kBandCount>& xOverCount() const { return xOverCount_; }
    double sBFV() const { return sBFV_; }
    int cBFV() const { return cBFV_; }
    double bfvStdDevLive() const { return bfvStdDevLive_; }
    double bfvStdDevSession() const { return bfvStdDevSession_; }
    const StdDevBuffer& stdDeviation() const { return stdDeviation_; }
    const Kalman& kalFilter() const { return kalFilter_; }
    double kalmanFiltered() const { return kalFilter_.getValue(); }
    int bandStackSize() const { return stackSize_; }
    // Per band the mean over the stacked entries; nothing while the stack is empty.
    std::optional<BandValues> bandStackMeans() const;

private:
    void pushBandStack(const BandValues& means);

    BandValues levelSums_{};
    int fblaCount_ = 0;
    std::array<double, kMaxBandDataColumns> dataSums_{};
    int dataColumns_ = 0;
    int fbaCount_ = 0;
    std::array<double, kMeanFrequencyValues> mfSums_{};
    int maaCount_ = 0;

    // The first nine column means of the last nine band-data reads.
    std::array<BandValues, kBandCount> bandStack_{};
    int stackNext_ = 0;
    int stackSize_ = 0;

    int coherencePercent_ = 100;
    double totalCoherence_ = 0;
    double pointCoherence_ = 0;
    std::array<int, kBandCount> xOverCount_{};

    double sBFV_ = 0;
    int cBFV_ = 1;
    double bfvStdDevLive_ = 0;
    double bfvStdDevSession_ = 0;
    StdDevBuffer stdDeviation_{kBfvBlockHistory};
    Kalman kalFilter_{kKalmanNoise, kKalmanStart};
};

} // namespace headband
