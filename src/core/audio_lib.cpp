/*
 * Turns feedback values into sound for a training session. A value becomes a piano key, the key a
 * frequency from tables built once, and the frequency a pitch factor on one looping sample, so a
 * running tone is retuned instead of restarted. The reward loop is tracked by two flags, playing
 * and fading out, which a delayed callback clears together once the fade time has passed. Settings
 * and screen state are read afresh at each call, and AppState must hold a reward sound before the
 * loop can start.
 */
#include "core/audio_lib.h"

#include "core/AppState.h"
#include "core/settingsData.h"

#include <algorithm>
#include <cmath>

namespace audiolib {

namespace {

// Semitones from C, with the sharp and flat names of the black keys.
struct PitchClass {
    const char* sharp;
    const char* flat;   // null for the white keys
};
constexpr PitchClass kPitchClasses[12] = {
    {"C", nullptr}, {"Cs", "Db"}, {"D", nullptr}, {"Ds", "Eb"}, {"E", nullptr}, {"F", nullptr},
    {"Fs", "Gb"},   {"G", nullptr}, {"Gs", "Ab"}, {"A", nullptr}, {"As", "Bb"}, {"B", nullptr},
};

// Zero returns early because its logarithm is minus infinity. Otherwise the scale moves six digits
// before the point: 261.62557 has exponent 2, so it is multiplied by 1000, rounded to 261626 and
// returned as 261.626.
double sixSignificantDigits(double v) {
    if (v == 0) return 0;
    const double scale = std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
    return std::round(v * scale) / scale;
}

QHash<QString, Note> buildNameTable() {
    QHash<QString, Note> table;
    for (int n = 1; n <= 88; ++n) {
        // Key 1 is A0; the octave digit rises at each C (key 4 is C1).
        const int fromC = n + 8;
        // Key 40 gives fromC 48, so octave 4 and pitch class 0, which is C4; key 88 gives 96 and
        // so C8.
        const int octave = fromC / 12;
        const PitchClass& pc = kPitchClasses[fromC % 12];
        const Note note{sixSignificantDigits(440.0 * std::pow(2.0, (n - 49) / 12.0)), n};
        table.insert(QString::fromLatin1(pc.sharp) + QString::number(octave), note);
        if (pc.flat) table.insert(QString::fromLatin1(pc.flat) + QString::number(octave), note);
    }
    return table;
}

// The hash is walked in no fixed order, and a black key is met twice, under its sharp and its flat
// name. Both entries hold the same Note, so the order of the writes does not matter.
std::array<Note, 89> buildNumberTable() {
    std::array<Note, 89> byNumber{};
    const QHash<QString, Note>& byName = frequenciesByNoteName();
    for (auto it = byName.begin(); it != byName.end(); ++it) byNumber[static_cast<size_t>(it->number)] = *it;
    return byNumber;
}

} // namespace

const QHash<QString, Note>& frequenciesByNoteName() {
    static const QHash<QString, Note> table = buildNameTable();
    return table;
}

const std::array<Note, 89>& frequenciesByNoteNumber() {
    static const std::array<Note, 89> table = buildNumberTable();
    return table;
}

int bfvKey(double bfv) {
    const double v = std::clamp(bfv, 0.2, 19.6);
    // The order matters: 11.2 / 20 * 100 is just under 56 in doubles, so key 38.
    const double scaled = v / 20.0 * 100.0;
    // The lower clamp gives about 1 - 17, which the last line lifts to key 1; the upper clamp 19.6
    // gives 98 - 17 = 81.
    const int key = static_cast<int>(std::floor(scaled)) - 17;
    return std::max(1, key);
}

int bandLevelKey(double level) {
    // Held where every key is found: a cast from beyond the whole-number range is undefined.
    const double l = std::clamp(level, -100.0, 259.0);
    // The stretches join without a jump: just under 50 and at 50 both give key 48, just under 110
    // and at 110 both give 52. Level 0 gives 32 + ceil(-1.33) = 31.
    int key;
    if (l < 50)
        key = 32 + static_cast<int>(std::ceil((l - 4) / 3));
    else if (l < 110)
        key = 47 + static_cast<int>(std::ceil((l - 49) / 15));
    else
        key = 51 + static_cast<int>(std::ceil((l - 109) / 40));
    // Band levels are not negative in practice; below -91 there is no key.
    return std::max(1, key);
}

int toneKey(std::optional<double> value, int feedbackFrequency) {
    // NaN has to be caught here: std::clamp passes it through, and the casts to int in both key
    // functions would then be undefined.
    if (!value || !std::isfinite(*value)) return kMissingValueKey;
    return feedbackFrequency == 10 ? bfvKey(*value) : bandLevelKey(*value);
}

double pitchFactor(int key) {
    if (key < 1 || key > 88) return 1.0;
    return frequenciesByNoteNumber()[static_cast<size_t>(key)].frequency / 440.0;
}

float autoGainVolume(double s) {
    if (s >= 70) return 1.0f;
    if (s < 5) return 0.0f;
    // Adding 0.5 before the floor rounds to the nearest hundredth: quality 50 gives 51.96, so
    // volume 0.51. From 5 up to 19 the product is negative or zero and the max below makes it
    // silence. Just under 70 the result is about 0.85, then it steps to 1.
    const double hundredths = std::floor(1.66 * (s - 19) + 0.5);
    return static_cast<float>(std::max(0.0, hundredths) / 100.0);
}

// rewardsFeedback is asked first, so neuroAudioFeedback matters only when that setting names
// neither sound; with "Off" and neuroAudioFeedback on, the result is still "Music".
std::optional<QString> rewardSoundName(const QString& rewardsFeedback, bool neuroAudioFeedback) {
    if (rewardsFeedback == QLatin1String("Music")) return QStringLiteral("Music");
    if (rewardsFeedback == QLatin1String("Ambience")) return QStringLiteral("Ambience");
    if (neuroAudioFeedback) return QStringLiteral("Music");   // the neurogram's Flow box only
    return std::nullopt;
}

} // namespace audiolib

namespace {
const QString kGoNoGo = QStringLiteral("GoNoGo");
bool isNeurogramView(const QString& view) { return view == QLatin1String("xHair") || view == QLatin1String("xHairOT"); }
} // namespace

AudioLib::AudioLib(Deps deps)
    : audio_(deps.audio), scheduler_(deps.scheduler), app_(deps.state), settings_(deps.settings) {
    toneSound_ = audio_.loadSound(QString::fromLatin1(kToneFile));
    (void)audiolib::frequenciesByNoteNumber();   // build the tables now, not on the first event
}

bool AudioLib::setting(const char* key) const { return settings_.getBool(QString::fromLatin1(key)); }

bool AudioLib::isGoNoGoMuted() const {
    return app_.curBrainTrainScreen == kGoNoGo && !setting("CPTAudioFeedback");
}

int AudioLib::feedbackFrequency() const { return app_.currentPattern.feedbackFrequency; }

// --- operant tone -----------------------------------------------------------

void AudioLib::playAudio(std::optional<double> value) {
    if (isGoNoGoMuted()) return;
    playNoteByNumber(audiolib::toneKey(value, feedbackFrequency()));
    // This follows the note because a fresh start sets channel 1 to kToneStartVolume, which would
    // overwrite a gain applied earlier. With no sigQual function the quality counts as 0, which
    // silences the tone.
    if (setting("autoGainVolume"))
        audio_.setVolume(audiolib::autoGainVolume(app_.sigQual ? app_.sigQual() : 0.0), kToneChannel);
}

void AudioLib::playNoteByNumber(int key, int /*durationMs*/) {
    if (key < 1 || key > 88) return;
    const auto factor = static_cast<float>(audiolib::pitchFactor(key));
    audio_.sync();
    // Active includes paused, so a tone paused on lost contact is neither restarted nor retuned
    // here.
    if (!audio_.isChannelActive(kToneChannel)) {
        audio_.stop(kToneChannel);
        audio_.setVolume(kToneStartVolume, kToneChannel);
        plat::PlayOptions o;
        o.channel = kToneChannel;
        o.loops = -1;
        o.fadeInMs = kToneFadeInMs;
        // A result of 0 means the start failed; nothing else is recorded, so the next value tries
        // again if the channel is still idle.
        toneChannel_ = audio_.play(toneSound_, o);
        if (toneChannel_ != 0) audio_.setPitch(toneChannel_, factor);
    } else if (audio_.isChannelPlaying(kToneChannel)) {
        audio_.setPitch(toneChannel_ != 0 ? toneChannel_ : kToneChannel, factor);
    }
    // Paused: the tone stays as it was until contact returns.
}

void AudioLib::playNoteByName(const QString& name, int durationMs) {
    const auto it = audiolib::frequenciesByNoteName().constFind(name);
    if (it == audiolib::frequenciesByNoteName().constEnd()) return;
    const int ch = audio_.play(toneSound_);
    if (ch == 0) return;
    audio_.setPitch(ch, static_cast<float>(it->frequency / 440.0));
    // Only the latest note's stop stays pending. A 300 ms note followed 100 ms later by another of
    // 300 ms gives one stop, 400 ms after the first began.
    scope_.cancel(noteStopTimer_);
    noteStopTimer_ = scope_.performWithDelay(std::max(0, durationMs), [this] {
        noteStopTimer_ = {};
        // Channel 0 addresses every channel, so this also ends the operant tone and the reward
        // loop if they are sounding.
        audio_.stop(0);
    });
}

void AudioLib::stopToneAudio() {
    audio_.sync();
    if (audio_.isChannelActive(kToneChannel)) audio_.stop(kToneChannel);
}

// --- reward loop ------------------------------------------------------------

bool AudioLib::canPlayFlowAudio() const {
    if (!app_.audio_reward) return false;
    if (app_.curScreen == QLatin1String("DT")) return false;
    // The flag stays set through a fade-out, so a start asked for during the fade is refused and
    // the caller has to ask again.
    if (isFlowAudioPlaying_) return false;
    // On the neurogram views the Flow box alone decides; the reward condition and the
    // rewardsFeedback setting are not consulted.
    if (isNeurogramView(app_.curBrainTrainScreen)) return app_.isNeurogramFlowBoxOn;
    return app_.isRewardConditionMet && settings_.getString(QStringLiteral("rewardsFeedback")) != QLatin1String("Off") &&
           !isGoNoGoMuted();
}

// Whether a running loop stays when someone asks it to go.
bool AudioLib::flowConditionHolds() const {
    if (isGoNoGoMuted()) return false;
    if (isNeurogramView(app_.curBrainTrainScreen)) return app_.isNeurogramFlowBoxOn;
    return app_.isRewardConditionMet && settings_.getString(QStringLiteral("rewardsFeedback")) != QLatin1String("Off");
}

void AudioLib::toggleFlowAudio(bool on, int fadeMs) {
    if (on) {
        if (!canPlayFlowAudio()) return;
        audio_.sync();
        if (audio_.isChannelActive(kRewardChannel)) return;
        audio_.setVolume(1.0f, kRewardChannel);
        plat::PlayOptions o;
        o.channel = kRewardChannel;
        o.loops = -1;
        o.fadeInMs = kRewardFadeInMs;
        // The state changes only after a successful start, so a failed one leaves the loop Off and
        // a later call can retry.
        if (audio_.play(app_.audio_reward, o) == 0) return;
        isFlowAudioPlaying_ = true;
        rewardFadeInEndsAt_ = scheduler_.getTimer() + kRewardFadeInMs;
        return;
    }
    // An off request is ignored while the condition holds, so the caller must clear the reward
    // flag or the Flow box first.
    if (flowConditionHolds()) return;
    // A second off request during the fade must not start another fade or a second timer, whose
    // late callback could clear the flags of a newer loop.
    if (!isFlowAudioPlaying_ || isFlowAudioFadingOut_) return;
    isFlowAudioFadingOut_ = true;
    const int t = std::max(0, fadeMs);
    audio_.fadeOut({kRewardChannel, t});
    scope_.performWithDelay(t, [this] {
        isFlowAudioPlaying_ = false;
        isFlowAudioFadingOut_ = false;
    });
}

AudioLib::RewardLoopState AudioLib::rewardLoopState() const {
    if (!isFlowAudioPlaying_) return RewardLoopState::Off;
    // Tested before the fade-in: a loop told to stop 100 ms after its start is FadingOut, although
    // its 500 ms fade-in time has not passed.
    if (isFlowAudioFadingOut_) return RewardLoopState::FadingOut;
    if (scheduler_.getTimer() < rewardFadeInEndsAt_) return RewardLoopState::FadingIn;
    return RewardLoopState::Playing;
}

bool AudioLib::loadRewardAudio() {
    const std::optional<QString> name =
        audiolib::rewardSoundName(settings_.getString(QStringLiteral("rewardsFeedback")), setting("neuroAudioFeedback"));
    // A null result also replaces the previous sound, after which canPlayFlowAudio() refuses every
    // start.
    app_.audio_reward = name ? audio_.loadStream(QStringLiteral("sounds/%1.mp3").arg(*name)) : nullptr;
    return app_.audio_reward != nullptr;
}

// --- short sounds -----------------------------------------------------------

void AudioLib::playShortSound(const QString& file, int fadeInMs) {
    plat::SoundHandle sound = audio_.loadSound(file);
    if (!sound) return;
    // Upward from 2, past the channels start-up reserved (1 tone, 2 voice).
    audio_.sync();
    // With two reserved channels the search begins at 3; with none reserved it begins at 2, which
    // keeps channel 1 for the tone.
    const int ch = audio_.findFreeChannel(std::max(2, audio_.reservedChannels() + 1));
    if (ch == 0) return;
    audio_.setVolume(kShortSoundVolume, ch);
    plat::PlayOptions o;
    o.channel = ch;
    o.fadeInMs = fadeInMs;
    // The voice holds the only handle, so the sound goes when it ends.
    plat::Audio* audio = &audio_;
    // The callback captures the audio engine and not this object, so it does not depend on
    // AudioLib still existing when the sound ends. It undoes the half volume for the channel's
    // next user.
    o.onComplete = [audio](const plat::AudioCompleteEvent& e) { audio->setVolume(1.0f, e.channel); };
    lastShortChannel_ = audio_.play(sound, std::move(o));
    // A play that failed has no end to wait for, so the volume is restored at once.
    if (lastShortChannel_ == 0) audio_.setVolume(1.0f, ch);
}

void AudioLib::playCohoBeepSound(double percent) {
    // Cleared before the checks so that a refused beep reads as 0 and not as the previous sound's
    // channel.
    lastShortChannel_ = 0;
    if (!setting("cohoFeedback") || isGoNoGoMuted()) return;
    playShortSound(QString::fromLatin1(percent >= 100 ? kBeepReachedFile : kBeepLeftFile), kToneFadeInMs);
}

void AudioLib::playQuiteEyeBeepSound() {
    lastShortChannel_ = 0;
    // Unlike the coherence beep, this one stays silent on the Go/No-Go view even when
    // CPTAudioFeedback is on.
    if (!setting("cohoFeedback") || app_.curBrainTrainScreen == kGoNoGo) return;
    playShortSound(QString::fromLatin1(kBeepLeftFile), kToneFadeInMs);
}

void AudioLib::playErrorSound() {
    lastShortChannel_ = 0;
    if (!setting("showCPT")) return;
    playShortSound(QString::fromLatin1(kErrorFile), 0);
}

// --- cue tone ---------------------------------------------------------------

void AudioLib::playCueTone() {
    // A failed load leaves the handle null, so the next cue tries the file again.
    if (!cueSound_) cueSound_ = audio_.loadSound(QString::fromLatin1(kCueToneFile));
    if (!cueSound_) return;
    audio_.stop(kCueChannel);
    audio_.setVolume(1.0f, kCueChannel);
    plat::PlayOptions o;
    o.channel = kCueChannel;
    o.fadeInMs = kCueFadeInMs;
    audio_.play(cueSound_, o);
}

// --- channel helpers --------------------------------------------------------

void AudioLib::stopSessionChannels() {
    // The breathing voice on 2 and the cue on 5 are left to finish.
    for (int ch : {kToneChannel, 3, kRewardChannel}) audio_.stop(ch);
}

void AudioLib::pauseAll() { audio_.pause(0); }
void AudioLib::resumeAll() { audio_.resume(0); }
