#pragma once
// The feedback sounds of a training session:
//  - the operant tone: one looping sample on channel 1 whose pitch follows,
//    call by call, the feedback band's level or the BFV moving average;
//  - the reward loop: music on channel 4 while the trainee meets the reward
//    condition (chart views) or sits in the neurogram's Flow box;
//  - short sounds (coherence beeps, quiet-eye beep, Go/No-Go error) on a free
//    channel above the reserved ones.
// It decides no reward itself: it reads the flags, page and view that other
// modules publish in AppState, the settings record, the current pattern's
// feedback band and the headband's signal quality (both through AppState).
//
// Channels: 1 tone, 2 breathing voice (reserved with 1 at start-up), 4 reward
// loop, 5 cue tone; the session stop stops 1, 3 and 4.
#include "platform/audio.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct AppState;
class SettingsData;

namespace audiolib {

// One key of an 88-key piano in equal temperament (A4 = key 49 = 440 Hz).
struct Note {
    double frequency = 0;   // Hz, six significant digits
    int number = 0;         // 1..88
};

// Note name ("A0", "As0"/"Bb0", ... "C4", "Cs4"/"Db4", ... "C8") to its key:
// 124 names, the 36 black keys under a sharp and a flat name each.
const QHash<QString, Note>& frequenciesByNoteName();
// Key number to its note; index 0 is unused (a Note with number 0).
const std::array<Note, 89>& frequenciesByNoteNumber();

inline constexpr int kMissingValueKey = 33;

// The tone's key for a BFV moving average: clamped to 0.2..19.6, then
// floor(v / 20 * 100) - 17 in that order, at least 1 (keys 1..81).
int bfvKey(double bfv);
// The tone's key for a band level: capped at 259, three linear stretches
// (keys 31..55 for levels 0..259). Very negative levels give key 1.
int bandLevelKey(double level);
// The key for a value of the given feedback band (10 is BFV, anything else a
// band level); a missing or non-finite value gives key 33.
int toneKey(std::optional<double> value, int feedbackFrequency);
// The key's frequency over 440: the sample sounds as recorded at key 49.
// 1 for a number outside 1..88.
double pitchFactor(int key);
// Channel 1's volume from the headband's signal quality while auto-gain is on:
// 70 and above 1, below 5 0, else round(1.66 * (s - 19)) / 100, never below 0.
float autoGainVolume(double sigQual);

// The name of the reward loop sound ("sounds/<name>.mp3") for the settings
// rewardsFeedback and neuroAudioFeedback, or nothing when none is chosen.
std::optional<QString> rewardSoundName(const QString& rewardsFeedback, bool neuroAudioFeedback);

} // namespace audiolib

class AudioLib {
public:
    static constexpr int kToneChannel = 1;
    static constexpr int kVoiceChannel = 2;
    static constexpr int kRewardChannel = 4;
    static constexpr int kCueChannel = 5;
    static constexpr int kToneFadeInMs = 70;
    static constexpr float kToneStartVolume = 0.3f;
    static constexpr int kRewardFadeInMs = 500;
    static constexpr int kRewardFadeOutMs = 50;
    static constexpr float kShortSoundVolume = 0.5f;

    static constexpr const char* kToneFile = "sounds/Piccolo.mp3";
    static constexpr const char* kBeepReachedFile = "sounds/beep_3.mp3";
    static constexpr const char* kBeepLeftFile = "sounds/beep_4.mp3";
    static constexpr const char* kErrorFile = "sounds/wrong.mp3";
    static constexpr const char* kCueToneFile = "sounds/tone.mp3";
    static constexpr int kCueFadeInMs = 50;

    struct Deps {
        plat::Audio& audio;
        plat::Scheduler& scheduler;
        // The flags, page and view others publish, the reward sound, the
        // current pattern's feedback band and the headband object's signal
        // quality (AppState::sigQual; 0 while it is empty).
        AppState& state;
        SettingsData& settings;
    };

    // The reward loop as the module sees it: Off (idle), FadingIn (the first
    // 500 ms after a start), Playing, FadingOut (until the fade time passes).
    enum class RewardLoopState { Off, FadingIn, Playing, FadingOut };

    // Loads the tone sample (relative names resolve in the audio engine's base
    // folder) and starts with the reward loop idle.
    explicit AudioLib(Deps deps);
    AudioLib(const AudioLib&) = delete;
    AudioLib& operator=(const AudioLib&) = delete;

    // --- operant tone ---
    // One band level or BFV moving average (nothing: key 33). Starts the tone
    // when channel 1 is idle, retunes it while it plays, leaves it while
    // paused; then applies the auto-gain volume when that setting is on.
    // Nothing at all on the Go/No-Go view while CPTAudioFeedback is off.
    void playAudio(std::optional<double> value);
    // Starts the tone at a key (1..88), or retunes it; the duration has no
    // effect: the tone runs until something stops channel 1.
    void playNoteByNumber(int key, int durationMs = 0);
    // Plays the tone sample once at the named note on a free channel and
    // stops every channel when durationMs has passed.
    void playNoteByName(const QString& name, int durationMs);
    // Stops channel 1 when it plays or is paused.
    void stopToneAudio();

    // --- reward loop ---
    // on: starts the loop on channel 4 (500 ms fade-in) when canPlayFlowAudio
    // holds and channel 4 is free. off: unless the loop's condition still
    // holds, fades it out once over fadeMs and goes idle when that time passes.
    void toggleFlowAudio(bool on, int fadeMs = kRewardFadeOutMs);
    bool canPlayFlowAudio() const;
    bool isFlowAudioPlaying() const { return isFlowAudioPlaying_; }
    bool isFlowAudioFadingOut() const { return isFlowAudioFadingOut_; }
    RewardLoopState rewardLoopState() const;
    // Puts the reward sound the settings choose into AppState::audio_reward
    // (null when they choose none or the file does not load); true when one
    // is held afterwards.
    bool loadRewardAudio();

    // --- short sounds ---
    // Coherence beep: "beep_3" at 100 % or more, else "beep_4"; nothing while
    // cohoFeedback is off or on the Go/No-Go view with CPTAudioFeedback off.
    void playCohoBeepSound(double percent);
    // "beep_4"; nothing while cohoFeedback is off or on the Go/No-Go view.
    void playQuiteEyeBeepSound();
    // "wrong"; only while showCPT is on.
    void playErrorSound();
    // The channel the last asked-for short sound went to (0: refused or none free).
    int lastShortSoundChannel() const { return lastShortChannel_; }

    // --- cue tone (the main screen's page changes, preset pattern changes, stop) ---
    // Plays "tone.mp3" once on channel 5 at volume 1 with a 50 ms fade-in; a
    // cue still sounding starts over. The sound is loaded at the first cue.
    void playCueTone();

    // --- channel helpers for the session driver and the contact watch ---
    // The session stop's audio: channels 1, 3 and 4 stop outright.
    void stopSessionChannels();
    // Lost and regained contact: every channel at once.
    void pauseAll();
    void resumeAll();

private:
    bool setting(const char* key) const;
    bool isGoNoGoMuted() const;
    bool flowConditionHolds() const;
    int feedbackFrequency() const;
    void playShortSound(const QString& file, int fadeInMs);

    plat::Audio& audio_;
    plat::Scheduler& scheduler_;
    AppState& app_;
    SettingsData& settings_;
    plat::SoundHandle toneSound_;
    plat::SoundHandle cueSound_;
    int toneChannel_ = 0;   // where the last tone start went
    bool isFlowAudioPlaying_ = false;
    bool isFlowAudioFadingOut_ = false;
    qint64 rewardFadeInEndsAt_ = -1;
    plat::TimerHandle noteStopTimer_;
    int lastShortChannel_ = 0;
    plat::Scope scope_{scheduler_};   // the note stop and the end of a fade-out
};
