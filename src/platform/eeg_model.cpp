/*
 * Synthesises a two-channel signal and measures it. generate() writes samples into one ring buffer
 * per channel, analyse() transforms the newest window of both rings and smooths the resulting
 * powers, and the level and frequency getters compare those powers with references. The
 * constructor obtains these references by running the same generate() and analyse() on an
 * undisturbed signal, so a later change to either shifts both sides of the comparison. The two
 * calls are independent: new samples show in the levels only after the next analyse(). One seeded
 * generator feeds all the noise, so equal seeds and equal calls give equal signals.
 */
#include "platform/eeg_model.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plat {

namespace {

// Midpoints in Hz of the bands in bandEdges(), such as 2.5 between 1 and 4. The resonators and
// nineBandMeanFrequency() both use them, so a moved edge needs its centre moved too.
constexpr std::array<double, EegModel::kBands> kCentre = {2.5, 6.0, 9.0, 11.0, 13.5, 16.5, 20.0, 26.0, 37.5};
// Nominal amplitude of each rhythm in microvolts (RMS).
constexpr std::array<double, EegModel::kBands> kAmplitude = {11.0, 7.5, 7.0, 6.0, 4.0, 3.5, 3.0, 2.5, 1.5};
// Channel 2 sees the same sources a little differently.
constexpr std::array<double, EegModel::kBands> kMix2 = {1.05, 0.95, 1.08, 0.92, 1.0, 1.04, 0.97, 1.02, 0.96};
constexpr double kPinkAmplitude = 1.6;
constexpr quint64 kCalibrationSeed = 0x5eed'ca11'b7a7eULL;
constexpr double kSlowStep = 0.05;     // seconds between slow-state updates
constexpr double kSmoothing = 0.35;    // share of a new analysis in the smoothed powers

// Bins lie 256 / 512 = 0.5 Hz apart, so bin 20 is 10 Hz.
double binHz(int k) { return double(k) * EegModel::kRate / EegModel::kWindow; }

}   // namespace

const std::array<double, EegModel::kBands + 1>& EegModel::bandEdges() {
    // Ascending, and read as half-open ranges: a bin at exactly 8 Hz counts for the band from 8 to
    // 10, not for the one below.
    static const std::array<double, kBands + 1> edges = {1, 4, 8, 10, 12, 15, 18, 22, 30, 45};
    return edges;
}

EegModel::EegModel(quint64 seed) {
    // A forward transform of real input, which kissfft offers for even lengths only. With no
    // memory passed in, kissfft allocates the plan, and the destructor frees it.
    fft_ = kiss_fftr_alloc(kWindow, 0, nullptr, nullptr);
    hann_.resize(kWindow);
    // The Hann window fades both ends of a frame to zero, so that a strong rhythm spills less
    // power into distant bins.
    for (int i = 0; i < kWindow; ++i)
        hann_[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (kWindow - 1)));
    frame_.resize(kWindow);
    spectrum_.assign(kWindow / 2 + 1, 0.0);
    for (auto& r : ring_) r.assign(kWindow, 0.0f);

    for (int b = 0; b < kBands; ++b) {
        const auto& e = bandEdges();
        // The resonance takes 60 % of its band. For 8 to 10 Hz that is 1.2 Hz, which gives a pole
        // radius r of about 0.985; r below 1 keeps the resonator stable.
        const double width = (e[b + 1] - e[b]) * 0.6;
        const double r = std::exp(-std::numbers::pi * width / kRate);
        const double w = 2 * std::numbers::pi * kCentre[b] / kRate;
        Resonator& s = sources_[b];
        s.a1 = 2 * r * std::cos(w);
        s.a2 = -r * r;
        // Drive for unit output variance of the AR(2) process.
        const double var = (1 - s.a2) / ((1 + s.a2) * ((1 - s.a2) * (1 - s.a2) - s.a1 * s.a1));
        s.drive = 1.0 / std::sqrt(var);
        baseAmp_[b] = kAmplitude[b];
        mix2_[b] = kMix2[b];
    }

    // Needs the resonators, the window and the FFT plan from above, and reseeds rng_, so it has to
    // come before the seeding below.
    calibrate();

    // From here on the model runs on its own seeded generator.
    rng_.seed(seed);
    for (auto& d : drift_) d = 0.25 * normal();
    eyesTimer_ = 6 + 20 * uniform();
}

EegModel::~EegModel() { kiss_fftr_free(fft_); }

void EegModel::calibrate() {
    // A clean signal with every drift at rest gives the reference powers
    // against which levels are measured; the same for every seed.
    rng_.seed(kCalibrationSeed);
    frozen_ = true;
    // These 512 samples fill the whole ring, so that no reference analysis includes the zeros it
    // started with.
    generate(2 * kRate);
    std::array<double, kBands> band{};
    std::array<double, kSlices> slice{};
    double centroid = 0, rms = 0;
    int n = 0;
    for (int i = 0; i < 400; ++i) {
        // Integer division gives 25 samples a step. Neighbouring windows overlap heavily, and the
        // 400 steps span about 39 s of signal.
        generate(kRate / 10);
        primed_ = false;   // unsmoothed: each analysis stands on its own
        analyse();
        for (int b = 0; b < kBands; ++b) band[b] += bandPower_[b];
        for (int s = 0; s < kSlices; ++s) slice[s] += slicePower_[s];
        centroid += fsCentroid_;
        rms += rms_;
        ++n;
    }
    for (int b = 0; b < kBands; ++b) refBand_[b] = band[b] / n;
    for (int s = 0; s < kSlices; ++s) refSlice_[s] = slice[s] / n;
    refFsCentroid_ = centroid / n;
    refRms_ = rms / n;

    frozen_ = false;
    // The powers of the last calibration run are still stored. With primed_ false the next
    // analyse() replaces them instead of blending them in.
    primed_ = false;
    for (auto& s : sources_) s.y1 = s.y2 = 0;
    for (auto& p : pink_) p = {};
    for (auto& r : ring_) std::fill(r.begin(), r.end(), 0.0f);
    ringPos_ = 0;
    generated_ = 0;
    slowClock_ = 0;
}

void EegModel::setContact(bool left, bool right) {
    contact_[0] = left;
    contact_[1] = right;
}

void EegModel::setArtifact(bool on) { artifact_ = on; }

void EegModel::stepSlowState(double dt) {
    if (frozen_) return;
    // Ornstein-Uhlenbeck drifts of each band's log amplitude.
    constexpr double tau = 15.0, sigma = 0.3;
    // Scaled with dt so that the long-run spread stays near sigma whatever the step. A drift of
    // 0.3 multiplies the amplitude by exp(0.3), about 1.35.
    const double k = std::sqrt(2 * dt / tau) * sigma;
    for (auto& d : drift_) d += -d * dt / tau + k * normal();
    asymmetry_ += -asymmetry_ * dt / 30.0 + std::sqrt(2 * dt / 30.0) * 0.12 * normal();

    // Eyes open for a while, then closed for a few seconds.
    eyesTimer_ -= dt;
    if (eyesTimer_ <= 0) {
        eyesClosed_ = !eyesClosed_;
        // Exponentially distributed waits after a fixed minimum: 7 s closed and 28 s open on
        // average. uniform() stays below 1, so the logarithm does not get a zero.
        eyesTimer_ = eyesClosed_ ? 2 + 5 * -std::log(1 - uniform()) : 8 + 20 * -std::log(1 - uniform());
    }
    const double alphaTarget = eyesClosed_ ? 2.2 : 1.0;
    // Moves towards the target with a time constant of half a second. The cap at 1 keeps a long dt
    // from overshooting it.
    alphaGain_ += (alphaTarget - alphaGain_) * std::min(1.0, dt / 0.5);
    artifactEnv_ += ((artifact_ ? 1.0 : 0.0) - artifactEnv_) * std::min(1.0, dt / 0.2);
}

void EegModel::generate(int samples) {
    for (int i = 0; i < samples; ++i) {
        slowClock_ += 1.0 / kRate;
        // At 1/256 s per sample this is reached on every 13th sample, and the step gets the 0.0508
        // s that really passed.
        if (slowClock_ >= kSlowStep) {
            stepSlowState(slowClock_);
            slowClock_ = 0;
        }
        double common[2] = {0, 0};
        for (int b = 0; b < kBands; ++b) {
            Resonator& s = sources_[b];
            const double y = s.a1 * s.y1 + s.a2 * s.y2 + s.drive * normal();
            s.y2 = s.y1;
            s.y1 = y;
            double amp = baseAmp_[b] * (frozen_ ? 1.0 : std::exp(drift_[b]));
            // Bands 2 and 3 cover 8 to 12 Hz, the alpha range that rises when the eyes close.
            if (b == 2 || b == 3) amp *= alphaGain_;
            common[0] += amp * y;
            common[1] += amp * y * mix2_[b];
        }
        common[1] *= std::exp(asymmetry_);
        hum_ += 2 * std::numbers::pi * 50.0 / kRate;
        if (hum_ > 2 * std::numbers::pi) hum_ -= 2 * std::numbers::pi;
        for (int c = 0; c < 2; ++c) {
            auto& p = pink_[c];
            // One white draw feeds three low-pass filters of different speed; their sum falls off
            // with frequency roughly like pink noise. Each channel draws its own, unlike the
            // shared rhythms above.
            const double w = normal();
            p[0] = 0.99765 * p[0] + w * 0.0990460;
            p[1] = 0.96300 * p[1] + w * 0.2965164;
            p[2] = 0.57000 * p[2] + w * 1.0526913;
            double x = common[c] + kPinkAmplitude * (p[0] + p[1] + p[2] + w * 0.1848);
            if (!frozen_) {
                if (artifactEnv_ > 0.01) {
                    // Muscle and movement: broadband noise and a wandering baseline.
                    wander_[c] = 0.995 * wander_[c] + 12.0 * normal();
                    x += artifactEnv_ * (45.0 * normal() + wander_[c]);
                }
                if (!contact_[c]) {
                    // A loose electrode: large drifts, mains hum, noise.
                    wander_[c] = 0.998 * wander_[c] + 25.0 * normal();
                    x = 2.0 * wander_[c] + 80.0 * std::sin(hum_) + 40.0 * normal();
                }
            }
            last_[c] = x;
            ring_[c][ringPos_] = float(x);
        }
        // Moves on after both channels are written, so ringPos_ is the oldest sample between
        // calls. analyse() and sampleAgo() count from there.
        ringPos_ = (ringPos_ + 1) % kWindow;
        ++generated_;
    }
}

void EegModel::analyse() {
    std::fill(spectrum_.begin(), spectrum_.end(), 0.0);
    std::vector<kiss_fft_cpx> out(kWindow / 2 + 1);
    double sumSquares = 0;
    std::array<double, 2> side{};
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kWindow; ++i) {
            const float v = ring_[c][(ringPos_ + i) % kWindow];
            frame_[i] = v * hann_[i];
            // The RMS uses the newest second only, before windowing: 256 samples of two channels,
            // hence the division by 2 * kRate below.
            if (i >= kWindow - kRate) sumSquares += double(v) * v;
        }
        kiss_fftr(fft_, frame_.data(), out.data());
        for (int k = 0; k <= kWindow / 2; ++k) {
            const double p = double(out[k].r) * out[k].r + double(out[k].i) * out[k].i;
            spectrum_[k] += p;
            if (binHz(k) >= 1 && binHz(k) < 30) side[c] += p;
        }
    }
    std::array<double, kBands> band{};
    std::array<double, kSlices> slice{};
    double num = 0, den = 0, best = -1;
    const auto& e = bandEdges();
    // Starts at 1 to leave out the constant part of the signal. In the slices below, 12 Hz gives
    // int(11 / 8) = 1, and the limit of 41 Hz keeps the index at 4 or less.
    for (int k = 1; k <= kWindow / 2; ++k) {
        const double f = binHz(k), p = spectrum_[k];
        for (int b = 0; b < kBands; ++b)
            if (f >= e[b] && f < e[b + 1]) band[b] += p;
        if (f >= 1 && f < 1 + 8 * kSlices) slice[int((f - 1) / 8)] += p;
        if (f >= 1 && f < 45) {
            num += f * p;
            den += p;
        }
        if (f >= 1 && f <= 40 && p > best) {
            best = p;
            peak_ = f;
        }
    }
    const double centroid = den > 0 ? num / den : 0;
    const double rms = std::sqrt(sumSquares / (2 * kRate));
    // The first analysis is taken whole, later ones by 35 %: a stored 10 and a new 20 give 13.5.
    // peak_ is not smoothed.
    const double a = primed_ ? kSmoothing : 1.0;
    for (int b = 0; b < kBands; ++b) bandPower_[b] += a * (band[b] - bandPower_[b]);
    for (int s = 0; s < kSlices; ++s) slicePower_[s] += a * (slice[s] - slicePower_[s]);
    for (int c = 0; c < 2; ++c) sidePower_[c] += a * (side[c] - sidePower_[c]);
    fsCentroid_ += a * (centroid - fsCentroid_);
    rms_ += a * (rms - rms_);
    primed_ = true;
}

// The reference power gives 62, and each doubling adds 11: ratio 2 is 73, ratio 0.5 is 51. The
// floor of 1e-9 keeps a zero power out of the logarithm.
double EegModel::toLevel(double ratio) {
    return std::clamp(62.0 + 11.0 * std::log2(std::max(ratio, 1e-9)), 1.0, 200.0);
}

std::array<double, EegModel::kBands> EegModel::levels() const {
    std::array<double, kBands> out{};
    for (int b = 0; b < kBands; ++b) out[b] = toLevel(bandPower_[b] / refBand_[b]);
    return out;
}

std::array<double, EegModel::kBandDataSize> EegModel::bandData() const {
    std::array<double, kBands> r{};
    for (int b = 0; b < kBands; ++b) r[b] = bandPower_[b] / refBand_[b];
    // Averages ratios, not levels, before the logarithm: ratios 1 and 3 average to 2 and give
    // level 73.
    auto mean = [&](std::initializer_list<int> idx) {
        double s = 0;
        for (int i : idx) s += r[i];
        return s / double(idx.size());
    };
    std::array<double, kBandDataSize> d{};
    for (int b = 0; b < kBands; ++b) d[b] = toLevel(r[b]);
    for (int s = 0; s < kSlices; ++s) d[9 + s] = toLevel(slicePower_[s] / refSlice_[s]);
    d[14] = toLevel(mean({2, 3}));                 // alpha
    d[15] = toLevel(mean({5, 6, 7}));              // beta2
    // Equal sides give 50, twice the power on the left 75, four times or more 100.
    d[16] = std::clamp(50.0 + 25.0 * std::log2(std::max(sidePower_[0], 1e-9) / std::max(sidePower_[1], 1e-9)),
                       0.0, 100.0);                // left against right
    d[17] = toLevel(mean({3, 4}));                 // light
    d[18] = toLevel(mean({1, 2, 3}));              // medium
    d[19] = toLevel(mean({0, 1}));                 // deep
    d[20] = toLevel(r[3]);                         // light alpha
    d[21] = toLevel(mean({2, 3}));                 // medium alpha
    d[22] = toLevel(mean({1, 2}));                 // deep alpha
    return d;
}

double EegModel::nineBandMeanFrequency() const {
    double num = 0, den = 0, c0 = 0;
    for (int b = 0; b < kBands; ++b) {
        const double r = bandPower_[b] / refBand_[b];
        num += kCentre[b] * r;
        den += r;
        c0 += kCentre[b] / kBands;
    }
    // At reference powers every weight is 1, so c equals c0 and the result is 12. With no power at
    // all c0 stands in, which also gives 12. Five Hz above c0 gives about 14.3.
    const double c = den > 0 ? num / den : c0;
    return 12.0 + 3.0 * std::tanh((c - c0) / 5.0);
}

double EegModel::fullSpectrumMeanFrequency() const {
    return 12.0 + 3.0 * std::tanh((fsCentroid_ / refFsCentroid_ - 1.0) * 2.5);
}

double EegModel::peakFrequency() const { return peak_; }

double EegModel::relativeAmplitude() const { return refRms_ > 0 ? rms_ / refRms_ : 1.0; }

}   // namespace plat
