#pragma once
// The sound device end of the mixer: a QAudioSink in push mode on the
// default output. Writes never block: what the device has no room for is
// dropped, so a device that falls behind never makes the queue grow.
#include <QString>

#include <memory>

class QAudioSink;
class QIODevice;

namespace plat {

class AudioOutput {
public:
    // Null when there is no output device or it does not start (why says which).
    static std::unique_ptr<AudioOutput> open(int sampleRate, QString* why = nullptr);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Interleaved stereo float frames.
    void write(const float* frames, qint64 count);
    qint64 droppedFrames() const { return dropped_; }

private:
    AudioOutput() = default;

    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    bool floatSamples_ = true;
    qint64 dropped_ = 0;
    QByteArray buffer_;
};

} // namespace plat
