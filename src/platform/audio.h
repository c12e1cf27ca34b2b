#pragma once
// The app's audio: 32 numbered channels mixed on the app side.
//
// The mix moves with the scheduler's time: a repeating timer renders exactly
// the frames for the time that has passed (and every call catches up first),
// so on virtual time fades, loops and completions are deterministic and a
// completion notice fires at the millisecond its sound ends. The mixed frames
// go to the default output device when there is one and output is enabled;
// otherwise the mixer runs silently. A capture ring keeps the latest mix so
// tests can measure it.
#include "platform/audio_mixer.h"
#include "platform/dispatch.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace plat {

class AudioOutput;

struct PlayOptions {
    int channel = 0;        // 0: the first free channel above the reserved ones
    int loops = 0;          // 0 once, N extra times, -1 for ever
    int fadeInMs = 0;
    int durationMs = 0;     // stop after this much playing time; 0 for no limit
    AudioCompleteFn onComplete = {};   // once per play: completed, or stopped
};

struct FadeOutOptions {
    int channel = 0;        // 0: every active channel
    int timeMs = 1000;
};

// What a channel plays, for tests and the automation driver's state dump.
struct ChannelState {
    int channel = 0;
    bool reserved = false;
    bool active = false;    // playing or paused
    bool playing = false;   // active and not paused
    bool paused = false;
    bool fadingOut = false;
    QString file;
    int loops = 0;          // as asked at play
    int loopsLeft = 0;
    float volume = 1.0f;    // the channel's volume (kept between plays)
    float pitch = 1.0f;
    float fadeGain = 1.0f;
    double positionMs = 0;  // within the current pass of the sound
};

class Audio {
public:
    static constexpr int kChannels = kAudioChannelCount;
    static constexpr int kTickMs = 10;

    Audio(Scheduler& scheduler, Dispatcher& dispatcher, bool enableOutput);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    // Relative file names are looked up here (empty: as given).
    void setBaseDirectory(const QString& dir) { baseDir_ = dir; }

    // --- channels ---
    // Reserves channels 1..n from automatic picks; returns how many are reserved.
    int reserveChannels(int n);
    int reservedChannels() const { return reserved_; }
    // The lowest channel from `from` upward that is neither playing nor paused,
    // or 0. A start inside the reserved range searches from there (reserved
    // channels included); any other start skips the reserved channels.
    int findFreeChannel(int from = 0) const;
    int freeChannels() const;
    int usedChannels() const;

    // --- sounds ---
    // Decodes the whole file; null when it is missing or undecodable.
    SoundHandle loadSound(const QString& file);
    SoundHandle loadStream(const QString& file);
    // Stops every channel that plays this sound (completed = false). The data
    // goes away when the last handle does.
    void dispose(const SoundHandle& sound);
    QString lastError() const { return lastError_; }

    // --- playing ---
    // Returns the channel it plays on, or 0 (no sound, channel busy or none free).
    int play(const SoundHandle& sound, PlayOptions options = {});
    // channel 0: all. Return how many channels they acted on.
    int stop(int channel = 0);
    int pause(int channel = 0);
    int resume(int channel = 0);
    int fadeOut(FadeOutOptions options = {});
    // Moves what plays (or is paused) on channel to ms from its start; false when idle.
    bool seek(int channel, double ms);

    // channel 0 is the master volume; volumes are clamped to 0..1.
    bool setVolume(float volume, int channel = 0);
    float getVolume(int channel = 0) const;
    // Playback rate of what plays on channel: 2 plays twice as fast and an
    // octave up. Each play starts at 1.
    bool setPitch(int channel, float factor);
    float getPitch(int channel) const;

    // Queries tell the state as of the last mix step (at most kTickMs old;
    // sync() first for the present). Ends are never late: each has its own timer.
    bool isChannelActive(int channel) const;
    bool isChannelPlaying(int channel) const;
    bool isChannelPaused(int channel) const;
    ChannelState channelState(int channel) const;
    std::vector<ChannelState> activeChannels() const;

    // --- the mix ---
    // Keeps the last ms of the mix (0 turns the capture off).
    void setCaptureMs(int ms);
    // The last ms of the mix, interleaved stereo (fewer frames when less was kept).
    std::vector<float> recentMix(int ms) const;
    qint64 renderedFrames() const { return rendered_; }
    // Brings the mix up to the scheduler's present (timers do this on their own).
    void sync();
    bool outputOpen() const;

private:
    void onTick();
    void deliver(std::vector<Mixer::Ended>& ended);
    void rescheduleEnd();
    qint64 targetFrame() const;
    SoundHandle load(const QString& file, bool stream);
    QString resolve(const QString& file) const;

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    Mixer mixer_;
    std::unique_ptr<AudioOutput> output_;
    qint64 startMs_ = 0;
    qint64 rendered_ = 0;
    int reserved_ = 0;
    QString baseDir_;
    QString lastError_;
    TimerHandle tick_;
    TimerHandle endTimer_;
    qint64 endTimerAt_ = -1;
    std::vector<float> block_;
    std::deque<float> capture_;
    size_t captureLimit_ = 0;   // floats
    bool syncing_ = false;
    Scope scope_{scheduler_};   // the mixing tick and the next sound's end
};

} // namespace plat
