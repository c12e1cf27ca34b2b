#pragma once
// A small two-channel EEG model for the simulated headband.
//
// The signal: pink-ish background noise plus nine band-limited rhythms
// (delta..gamma, each a resonator driven by noise) whose amplitudes drift
// slowly and at random, with eyes-closed alpha bursts now and then. Electrode
// contact loss and movement artefacts add large broadband disturbances.
// Analysis: the band powers of the last two seconds of both channels by FFT
// (kissfft), smoothed, mapped to levels around 40..90 and mean frequencies
// within 9..15.
#include <QtGlobal>
#include <array>
#include <random>
#include <vector>

struct kiss_fftr_state;

namespace plat {

class EegModel {
public:
    static constexpr int kRate = 256;      // samples per second per channel
    static constexpr int kWindow = 512;    // analysis window (2 s)
    static constexpr int kBands = 9;
    static constexpr int kSlices = 5;      // five 8-Hz slices from 1 Hz
    static constexpr int kBandDataSize = 23;

    explicit EegModel(quint64 seed);
    ~EegModel();
    EegModel(const EegModel&) = delete;
    EegModel& operator=(const EegModel&) = delete;

    // Electrode contact per channel (0 left, 1 right) and a noisy signal.
    void setContact(bool left, bool right);
    void setArtifact(bool on);

    // Generates the next `samples` samples of both channels.
    void generate(int samples);
    // Runs the FFT over the newest window and updates the smoothed powers.
    void analyse();

    // Levels before any gain: nine bands, then the 23 band-data values.
    std::array<double, kBands> levels() const;
    std::array<double, kBandDataSize> bandData() const;
    double nineBandMeanFrequency() const;     // 9..15
    double fullSpectrumMeanFrequency() const; // 9..15
    double peakFrequency() const;             // Hz of the largest bin from 1 to 40 Hz
    // Broadband amplitude relative to a clean, nominal signal (1 = nominal).
    double relativeAmplitude() const;
    double lastSample(int channel) const { return last_[channel]; }
    // A sample of the newest window: 0 the newest, up to kWindow - 1 back.
    double sampleAgo(int channel, int back) const {
        return ring_[channel][(ringPos_ - 1 - back + 2 * kWindow) % kWindow];
    }
    bool eyesClosed() const { return eyesClosed_; }
    qint64 samplesGenerated() const { return generated_; }

    // Frequency edges of the nine bands in Hz.
    static const std::array<double, kBands + 1>& bandEdges();

private:
    struct Resonator {
        double a1 = 0, a2 = 0, drive = 0, y1 = 0, y2 = 0;
    };
    struct Calibration;
    void calibrate();
    double normal() { return norm_(rng_); }
    double uniform() { return unif_(rng_); }
    void stepSlowState(double dt);
    static double toLevel(double ratio);

    std::mt19937_64 rng_;
    std::normal_distribution<double> norm_{0.0, 1.0};
    std::uniform_real_distribution<double> unif_{0.0, 1.0};

    std::array<Resonator, kBands> sources_{};
    std::array<double, kBands> baseAmp_{};
    std::array<double, kBands> drift_{};        // log-amplitude drift per band
    std::array<double, kBands> mix2_{};         // channel 2 weights
    double asymmetry_ = 0;                      // slow drift of channel 2's gain
    std::array<std::array<double, 3>, 2> pink_{};
    double hum_ = 0;                            // phase of mains hum
    std::array<double, 2> wander_{};            // electrode drift when off
    bool contact_[2] = {true, true};
    bool artifact_ = false;
    double artifactEnv_ = 0;
    bool eyesClosed_ = false;
    double eyesTimer_ = 0;                      // seconds until the next switch
    double alphaGain_ = 1.0;
    double slowClock_ = 0;                      // seconds since the last slow step
    bool frozen_ = false;                       // calibration: no drifts, no bursts

    std::vector<float> ring_[2];
    int ringPos_ = 0;
    qint64 generated_ = 0;
    double last_[2] = {0, 0};

    kiss_fftr_state* fft_ = nullptr;
    std::vector<float> hann_;
    std::vector<float> frame_;
    std::vector<double> spectrum_;              // power per bin, both channels summed
    std::array<double, kBands> bandPower_{};    // smoothed
    std::array<double, kSlices> slicePower_{};
    std::array<double, 2> sidePower_{};         // 1..30 Hz per channel
    double fsCentroid_ = 0;
    double rms_ = 0;
    double peak_ = 10;
    bool primed_ = false;

    std::array<double, kBands> refBand_{};
    std::array<double, kSlices> refSlice_{};
    double refFsCentroid_ = 1;
    double refRms_ = 1;
};

}   // namespace plat
