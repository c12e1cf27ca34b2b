#pragma once
// Chord feedback for the study's Focus sprint: five looped single-note
// tracks (C4, E4, G4, B4, D5) start together, silent; once a second their
// volumes glide (180 ms) to what the latest focus score calls for, so a chord
// of two, three or four notes grows louder or softer, fuller or thinner. The
// study settings choose whether a rising score adds notes or removes them,
// raises the volume or lowers it, and the volume range.
#include "platform/audio_mixer.h"
#include "platform/scope.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace plat {
class Audio;
}
class SettingsData;

namespace study {

class MidiFeedbackPlayer {
public:
    static constexpr int kNotes = 5;   // C, E, G, B, D
    static constexpr int kFadeMs = 180;
    static constexpr double kHighestVolume = 0.8;
    // The note loops search from here: above every channel another sound of
    // the app names (the tone 1, voice 2, reward 4, cue 5, media 7, game 11).
    static constexpr int kFirstChannel = 20;

    struct Deps {
        plat::Audio& audio;
        plat::Scheduler& scheduler;
        SettingsData& settings;
        QString platform;                          // "ios" switches the audio session to ambient mixing
        std::function<void()> setAmbientAudioSession = {};
    };
    explicit MidiFeedbackPlayer(Deps deps);
    ~MidiFeedbackPlayer();

    // The note tracks, in note order.
    static const std::array<const char*, kNotes>& noteFiles();
    // The five note volumes of a score (D always 0).
    static std::array<double, kNotes> noteVolumes(double score, const QString& volumeFeedback,
                                                  const QString& chordFeedback, double minVolume, double maxVolume);

    void init();
    void startMidi();
    void updateFocusScore(std::optional<double> score);
    void muteAll();
    void cleanup();

    bool isInitialized() const { return isInitialized_; }
    int channelOf(int note) const { return channels_[size_t(note)]; }

private:
    void fadeTo(int note, double volume);

    Deps deps_;
    bool isInitialized_ = false;
    QString volumeFeedback_ = QStringLiteral("lowToHigh");
    QString chordFeedback_ = QStringLiteral("positive");
    double minVolume_ = 0.25, maxVolume_ = 0.7;
    std::array<plat::SoundHandle, kNotes> streams_{};
    std::array<int, kNotes> channels_{};
    std::array<plat::TimerHandle, kNotes> fades_{};
    plat::Scope scope_;   // last: the glides end with the player
};

} // namespace study
