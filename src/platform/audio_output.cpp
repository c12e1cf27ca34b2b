/*
 * Opens the default sound device for stereo output and pushes rendered frames into its queue, as
 * floats where the device takes them and as 16-bit samples otherwise. open() does the whole set-up
 * and hands back a started object or null; write() then fits each block to the room the queue
 * reports and counts the frames it leaves out.
 */
#include "platform/audio_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plat {

namespace {
constexpr int kBufferMs = 100;   // the device's queue
constexpr int kPrimeMs = 40;     // silence written at the start as a cushion
} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(int sampleRate, QString* why) {
    auto fail = [&](const char* text) -> std::unique_ptr<AudioOutput> {
        if (why) *why = QString::fromUtf8(text);
        return nullptr;
    };
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return fail("no audio output device");

    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    bool useFloat = true;
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        useFloat = false;
        if (!device.isFormatSupported(format)) return fail("the audio device takes no 44.1 kHz stereo");
    }

    std::unique_ptr<AudioOutput> out(new AudioOutput);
    out->floatSamples_ = useFloat;
    out->sink_ = std::make_unique<QAudioSink>(device, format);
    // bytesForDuration() takes microseconds, hence the factor 1000. The size has to be set before
    // start() to take effect.
    out->sink_->setBufferSize(format.bytesForDuration(kBufferMs * 1000));
    out->io_ = out->sink_->start();
    if (!out->io_) return fail("the audio device did not start");

    // At 44100 Hz this is 44100 * 40 / 1000 = 1764 frames, so 3528 floats of silence.
    const qint64 prime = static_cast<qint64>(sampleRate) * kPrimeMs / 1000;
    std::vector<float> silence(static_cast<size_t>(prime) * 2, 0.0f);
    out->write(silence.data(), prime);
    return out;
}

AudioOutput::~AudioOutput() {
    if (sink_) sink_->stop();
}

void AudioOutput::write(const float* frames, qint64 count) {
    if (!io_ || count <= 0) return;
    const int bytesPerFrame = floatSamples_ ? 8 : 4;
    const qint64 room = std::max<qint64>(0, sink_->bytesFree()) / bytesPerFrame;
    const qint64 n = std::min(room, count);
    dropped_ += count - n;
    if (n <= 0) return;
    buffer_.resize(n * bytesPerFrame);
    if (floatSamples_) {
        std::memcpy(buffer_.data(), frames, static_cast<size_t>(n) * 8);
    } else {
        auto* dst = reinterpret_cast<qint16*>(buffer_.data());
        // Clamping comes before scaling: a mix peak of 1.5 would scale to about 49150, which a
        // 16-bit sample cannot hold; clamped, it becomes 32767.
        for (qint64 i = 0; i < 2 * n; ++i)
            dst[i] = static_cast<qint16>(std::lrint(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
    }
    io_->write(buffer_);
}

} // namespace plat
