#pragma once
// The app-side mixer: decoded sounds and the 32 numbered voices that play
// them, mixed into 44.1 kHz stereo float frames. It knows nothing of time
// or devices: Audio (audio.h) drives it from the scheduler and feeds the
// output device with what it renders.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

constexpr int kAudioSampleRate = 44100;
constexpr int kAudioChannelCount = 32;   // numbered 1..32

// A whole decoded sound: interleaved stereo float frames at 44.1 kHz.
struct SoundData {
    QString file;                 // the path it was loaded from
    std::vector<float> samples;   // L R L R ...
    bool stream = false;          // loaded as a stream (plays the same way)
    int sourceRate = kAudioSampleRate;
    int sourceChannels = 2;

    qint64 frames() const { return static_cast<qint64>(samples.size() / 2); }
    double durationMs() const { return frames() * 1000.0 / kAudioSampleRate; }
};
using SoundHandle = std::shared_ptr<const SoundData>;

// Reads a file with libsndfile (WAV, FLAC, OGG, MP3), converts it to stereo
// (mono is duplicated, extra channels are dropped) at 44.1 kHz. Returns null
// when the file is missing, unreadable or empty; error then says why.
std::shared_ptr<SoundData> decodeSoundFile(const QString& path, QString* error = nullptr);

struct AudioCompleteEvent {
    int channel = 0;
    bool completed = false;   // true when it played to its end, false when stopped
    SoundHandle sound;
};
using AudioCompleteFn = std::function<void(const AudioCompleteEvent&)>;

struct VoiceStart {
    SoundHandle sound;
    int loops = 0;            // 0 once, N extra times, -1 for ever
    qint64 fadeInFrames = 0;
    qint64 limitFrames = 0;   // stop after this many output frames; 0 for no limit
    AudioCompleteFn onComplete;
};

class Mixer {
public:
    // A voice that ended during a render or by a call; frame is the offset
    // into the block rendered (0 for an ending by call).
    struct Ended {
        int channel = 0;
        bool completed = false;
        qint64 frame = 0;
        SoundHandle sound;
        AudioCompleteFn onComplete;
    };

    struct VoiceInfo {
        bool active = false;
        bool paused = false;
        bool fadingOut = false;
        SoundHandle sound;
        int loops = 0;          // as asked at play
        int loopsLeft = 0;      // extra passes still to come (-1 for ever)
        float pitch = 1.0f;
        float fadeGain = 1.0f;
        double position = 0;    // source frame within the current pass
        qint64 playedFrames = 0;
    };

    Mixer();

    static bool validChannel(int ch) { return ch >= 1 && ch <= kAudioChannelCount; }

    // Starts a voice on a free channel; false when the channel is busy or invalid.
    bool start(int channel, VoiceStart v);
    // Ends the voice on channel at once (completed = false); false when idle.
    bool stop(int channel, std::vector<Ended>& ended);
    bool setPaused(int channel, bool paused);
    // Moves the voice on channel to a source frame of its current pass
    // (clamped to the sound); false when idle.
    bool seek(int channel, qint64 frame);
    // Fades from the present gain to silence over frames, then stops.
    bool fadeOut(int channel, qint64 frames);
    bool setPitch(int channel, float factor);
    bool setVolume(int channel, float v);
    float volume(int channel) const;
    void setMasterVolume(float v);
    float masterVolume() const { return master_; }

    bool isActive(int channel) const;
    bool isPaused(int channel) const;
    VoiceInfo info(int channel) const;
    int activeCount() const;

    // Output frames until the next voice ends by itself (end of sound, end of
    // a fade-out, duration limit), or -1 when no voice will.
    qint64 framesToNextEnd() const;

    // Mixes frames stereo frames into out (2 * frames floats, overwritten).
    // Voices that end on the way are appended to ended, in time order.
    void render(float* out, qint64 frames, std::vector<Ended>& ended);

private:
    struct Voice {
        bool active = false;
        bool paused = false;
        SoundHandle sound;
        const float* data = nullptr;
        qint64 length = 0;
        double pos = 0;
        double step = 1.0;
        int loops = 0;
        int loopsLeft = 0;
        qint64 played = 0;
        qint64 limit = 0;
        // Linear gain ramp from fadeFrom to fadeTo over fadeLen frames.
        float fadeFrom = 1.0f, fadeTo = 1.0f;
        qint64 fadeLen = 0, fadePos = 0;
        bool stopAtFadeEnd = false;
        AudioCompleteFn onComplete;
        float fadeGain() const;
    };

    // Adds one voice (before its channel volume) into out; returns the frames
    // it produced and sets ended (and completed) when it finished on the way.
    qint64 renderVoice(Voice& v, float* out, qint64 frames, bool& completed, bool& ended);
    void finish(int channel, bool completed, qint64 frame, std::vector<Ended>& ended);

    std::array<Voice, kAudioChannelCount + 1> voices_;   // index 0 unused
    std::array<float, kAudioChannelCount + 1> volumes_;
    float master_ = 1.0f;
    std::vector<float> scratch_;
};

} // namespace plat
