/*
 * Plays five looped notes and turns a focus score into their volumes. init() reads the settings,
 * loads the tracks and starts them silent; from then on updateFocusScore() and muteAll() change
 * volumes alone, through short timed glides in fadeTo(), while the loops keep running. A note that
 * got no channel keeps channel 0 and is passed over. cleanup() ends glides, playback and streams,
 * and the destructor calls it too.
 */
#include "study/MidiFeedbackPlayer.h"

#include "core/settingsData.h"
#include "platform/audio.h"

#include <algorithm>

namespace study {

namespace {
constexpr int kFadeStepMs = 20;
// These values index the stream, channel, fade and volume arrays, so their order must match
// noteFiles().
enum Note { C, E, G, B, D };
} // namespace

MidiFeedbackPlayer::MidiFeedbackPlayer(Deps deps) : deps_(std::move(deps)), scope_(deps_.scheduler) {}

MidiFeedbackPlayer::~MidiFeedbackPlayer() { cleanup(); }

const std::array<const char*, MidiFeedbackPlayer::kNotes>& MidiFeedbackPlayer::noteFiles() {
    static const std::array<const char*, kNotes> files = {
        "sounds/midi/C4_loop_10s_pcm16_clean.wav", "sounds/midi/E4_loop_10s_pcm16_clean.wav",
        "sounds/midi/G4_loop_10s_pcm16_clean.wav", "sounds/midi/B4_loop_10s_pcm16_clean.wav",
        "sounds/midi/D5_loop_10s_pcm16_clean.wav"};
    return files;
}

// Volume runs through three joined ramps, each covering a third of the range, and the score band
// sets the number of notes. With a range of 0.25 to 0.7 and "lowToHigh", scores of 0, 60, 80 and
// 100 give 0.25, 0.4, 0.55 and 0.7; a score of 70 gives 0.475 on three notes. Exactly 60 and
// exactly 80 belong to the lower band.
std::array<double, MidiFeedbackPlayer::kNotes> MidiFeedbackPlayer::noteVolumes(double score,
                                                                               const QString& volumeFeedback,
                                                                               const QString& chordFeedback,
                                                                               double minVolume, double maxVolume) {
    const double s = std::clamp(score, 0.0, 100.0);
    const double t = (maxVolume - minVolume) / 3;
    auto ramp = [s](double a, double b, double u, double w) {
        const double x = std::clamp(s, a, b);
        return u + (w - u) * (x - a) / (b - a);
    };
    // Any other text counts as "lowToHigh", and on the next line any text but "positive" as
    // negative.
    const bool highToLow = volumeFeedback == QLatin1String("highToLow");
    const bool positive = chordFeedback == QLatin1String("positive");
    // The chord's notes by how many of C, E, G, B sound.
    double volume = 0;
    int notes = 2;
    if (s > 80) {
        volume = highToLow ? ramp(80, 100, minVolume + t, minVolume) : ramp(80, 100, maxVolume - t, maxVolume);
        notes = positive ? 4 : 2;
    } else if (s > 60) {
        volume = highToLow ? ramp(60, 80, maxVolume - t, maxVolume - 2 * t)
                           : ramp(60, 80, minVolume + t, minVolume + 2 * t);
        notes = 3;
    } else {
        volume = highToLow ? ramp(0, 60, maxVolume, maxVolume - t) : ramp(0, 60, minVolume, minVolume + t);
        notes = positive ? 2 : 4;
    }
    std::array<double, kNotes> v{};
    // Notes beyond the chord's count keep the 0 they were created with, which is how they fall
    // silent.
    for (int n = 0; n < notes; ++n) v[size_t(n)] = std::clamp(volume, 0.0, kHighestVolume);
    return v;
}

void MidiFeedbackPlayer::init() {
    if (deps_.platform == QLatin1String("ios") && deps_.setAmbientAudioSession) deps_.setAmbientAudioSession();
    SettingsData& s = deps_.settings;
    // The settings are read once here, so a later change takes effect only after another init().
    volumeFeedback_ = s.getString(QStringLiteral("volumeFeedback"), QStringLiteral("lowToHigh"));
    chordFeedback_ = s.getString(QStringLiteral("chordFeedback"), QStringLiteral("positive"));
    minVolume_ = std::clamp(s.getNumber(QStringLiteral("brastelStudyMidiVolumeMin"), 25) / 100, 0.0, 1.0);
    maxVolume_ = std::clamp(s.getNumber(QStringLiteral("brastelStudyMidiVolumeMax"), 70) / 100, 0.0, 1.0);
    for (int n = 0; n < kNotes; ++n) streams_[size_t(n)] = deps_.audio.loadStream(QString::fromLatin1(noteFiles()[size_t(n)]));
    startMidi();
    isInitialized_ = true;
}

void MidiFeedbackPlayer::startMidi() {
    for (int n = 0; n < kNotes; ++n) {
        if (!streams_[size_t(n)]) continue;
        const int channel = deps_.audio.findFreeChannel(kFirstChannel);
        if (channel == 0) continue;
        // The volume is set before play(), so the loop makes no audible start.
        deps_.audio.setVolume(0, channel);
        plat::PlayOptions o;
        o.channel = channel;
        o.loops = -1;
        channels_[size_t(n)] = deps_.audio.play(streams_[size_t(n)], o);
    }
}

void MidiFeedbackPlayer::fadeTo(int note, double volume) {
    const int channel = channels_[size_t(note)];
    if (channel == 0) return;
    // The running glide must end first, or two timers would write to the same channel. The new one
    // starts from the volume reached so far, which avoids a jump.
    scope_.cancel(fades_[size_t(note)]);
    const float from = deps_.audio.getVolume(channel);
    const float to = float(volume);
    // 180 / 20 gives nine steps; going from 0.25 to 0.475 adds 0.025 each time, and the ninth
    // reaches the target exactly.
    const int steps = kFadeMs / kFadeStepMs;
    auto step = std::make_shared<int>(0);
    fades_[size_t(note)] = scope_.performWithDelay(
        kFadeStepMs,
        [this, channel, from, to, steps, step] {
            ++*step;
            const float k = float(*step) / float(steps);
            deps_.audio.setVolume(from + (to - from) * k, channel);
        },
        steps);
}

void MidiFeedbackPlayer::updateFocusScore(std::optional<double> score) {
    // Without a score the notes hold their present volumes.
    if (!isInitialized_ || channels_[C] == 0 || !score) return;
    const auto v = noteVolumes(*score, volumeFeedback_, chordFeedback_, minVolume_, maxVolume_);
    for (int n = 0; n < kNotes; ++n)
        if (n != D) fadeTo(n, v[size_t(n)]);
}

void MidiFeedbackPlayer::muteAll() {
    if (!isInitialized_ || channels_[C] == 0) return;
    for (int n = 0; n < kNotes; ++n) fadeTo(n, 0);
}

// Glides are cancelled before the channel is stopped, so no timer changes the volume of a channel
// given up here, and a stream is disposed only after its playback has stopped. The zeroed entries
// make a repeated call skip the stop and the disposal.
void MidiFeedbackPlayer::cleanup() {
    for (int n = 0; n < kNotes; ++n) {
        scope_.cancel(fades_[size_t(n)]);
        fades_[size_t(n)] = {};
        if (channels_[size_t(n)]) deps_.audio.stop(channels_[size_t(n)]);
        if (streams_[size_t(n)]) deps_.audio.dispose(streams_[size_t(n)]);
        streams_[size_t(n)] = {};
        channels_[size_t(n)] = 0;
    }
    isInitialized_ = false;
}

} // namespace study
