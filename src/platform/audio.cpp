/*
 * Drives the mixer from scheduler time: sync() renders from rendered_ up to the present frame,
 * passes the blocks to the output and the capture, then reports the sounds that ended. Calls that
 * change playback run sync() first, so the change applies from now on and not to time still
 * unmixed. Ended voices are gathered in a local list and their callbacks run only after the mixer
 * has freed the channels, so a callback may start or stop sounds itself. Changes that can move an
 * end finish with rescheduleEnd(), which keeps one timer on the earliest end.
 */
#include "platform/audio.h"

#include "platform/audio_output.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace plat {

namespace {

constexpr qint64 kChunkFrames = 4096;
// After a stall of the real clock, mix at most this much of the missed time.
constexpr qint64 kMaxCatchUpFrames = kAudioSampleRate;

// Rounds down: at 44100 Hz, 1 ms gives 44 frames and 10 ms gives 441.
qint64 msToFrames(qint64 ms) { return ms * kAudioSampleRate / 1000; }
// The first millisecond at which frame has been reached.
qint64 framesToMsCeil(qint64 frames) { return (frames * 1000 + kAudioSampleRate - 1) / kAudioSampleRate; }

} // namespace

Audio::Audio(Scheduler& scheduler, Dispatcher& dispatcher, bool enableOutput)
    : scheduler_(scheduler), dispatcher_(dispatcher), startMs_(scheduler.getTimer()) {
    // With no device output_ stays null, and everything else works the same without sound.
    if (enableOutput) output_ = AudioOutput::open(kAudioSampleRate, &lastError_);
    // Two floats per frame; sync() never renders more than kChunkFrames at once into this block.
    block_.resize(static_cast<size_t>(kChunkFrames) * 2);
    tick_ = scope_.performWithDelay(kTickMs, [this] { onTick(); }, 0);
}

// Defined here because destroying output_ needs the complete AudioOutput type, which the header
// only declares.
Audio::~Audio() = default;

bool Audio::outputOpen() const { return output_ != nullptr; }

// --- channels -------------------------------------------------------------

int Audio::reserveChannels(int n) {
    reserved_ = std::clamp(n, 0, kChannels);
    return reserved_;
}

int Audio::findFreeChannel(int from) const {
    // With 4 channels reserved, 0 starts at 5 and 2 starts at 2. With all 32 reserved the start is
    // 33, so the loop does not run and the result is 0.
    const int start = from <= 0 ? reserved_ + 1 : from;
    for (int c = std::max(1, start); c <= kChannels; ++c)
        if (!mixer_.isActive(c)) return c;
    return 0;
}

int Audio::usedChannels() const { return mixer_.activeCount(); }

int Audio::freeChannels() const {
    int n = 0;
    // Counts unreserved channels only, whereas usedChannels() includes reserved ones, so the two
    // need not add up to kChannels.
    for (int c = reserved_ + 1; c <= kChannels; ++c) n += mixer_.isActive(c) ? 0 : 1;
    return n;
}

// --- sounds ---------------------------------------------------------------

QString Audio::resolve(const QString& file) const {
    if (baseDir_.isEmpty() || QFileInfo(file).isAbsolute()) return file;
    return QDir(baseDir_).filePath(file);
}

SoundHandle Audio::load(const QString& file, bool stream) {
    QString why;
    auto data = decodeSoundFile(resolve(file), &why);
    if (!data) {
        lastError_ = file + QStringLiteral(": ") + why;
        return nullptr;
    }
    // Replaces the resolved path set by the decoder with the name the caller used, which is what
    // channelState() shows.
    data->file = file;
    data->stream = stream;
    return data;
}

SoundHandle Audio::loadSound(const QString& file) { return load(file, false); }

SoundHandle Audio::loadStream(const QString& file) { return load(file, true); }

void Audio::dispose(const SoundHandle& sound) {
    if (!sound) return;
    sync();
    std::vector<Mixer::Ended> ended;
    for (int c = 1; c <= kChannels; ++c)
        if (mixer_.info(c).sound == sound) mixer_.stop(c, ended);
    // Callbacks wait until the loop is over; otherwise one that replays the sound on a higher
    // channel would have it stopped again.
    deliver(ended);
    rescheduleEnd();
}

// --- playing --------------------------------------------------------------

int Audio::play(const SoundHandle& sound, PlayOptions options) {
    if (!sound || sound->frames() <= 0) {
        lastError_ = QStringLiteral("play: no sound");
        return 0;
    }
    // Catching up may end sounds and run callbacks that take or free channels, so the channel is
    // picked only afterwards.
    sync();
    const int channel = options.channel == 0 ? findFreeChannel() : options.channel;
    if (!Mixer::validChannel(channel) || mixer_.isActive(channel)) {
        lastError_ = channel == 0 ? QStringLiteral("play: no free channel")
                                  : QStringLiteral("play: channel %1 is not free").arg(channel);
        return 0;
    }
    VoiceStart v;
    v.sound = sound;
    v.loops = options.loops;
    v.fadeInFrames = msToFrames(std::max(0, options.fadeInMs));
    v.limitFrames = msToFrames(std::max(0, options.durationMs));
    v.onComplete = std::move(options.onComplete);
    mixer_.start(channel, std::move(v));
    rescheduleEnd();
    return channel;
}

int Audio::stop(int channel) {
    sync();
    std::vector<Mixer::Ended> ended;
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c) mixer_.stop(c, ended);
    } else {
        mixer_.stop(channel, ended);
    }
    // Counted before deliver(), which empties the list. Sounds that ended by themselves during
    // sync() are not included.
    const int n = static_cast<int>(ended.size());
    deliver(ended);
    rescheduleEnd();
    return n;
}

int Audio::pause(int channel) {
    sync();
    int n = 0;
    if (channel == 0) {
        // Only channels whose state changes are counted; one that is already paused adds nothing.
        for (int c = 1; c <= kChannels; ++c) n += mixer_.setPaused(c, true) ? 1 : 0;
    } else {
        n = mixer_.setPaused(channel, true) ? 1 : 0;
    }
    rescheduleEnd();
    return n;
}

int Audio::resume(int channel) {
    sync();
    int n = 0;
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c) n += mixer_.setPaused(c, false) ? 1 : 0;
    } else {
        n = mixer_.setPaused(channel, false) ? 1 : 0;
    }
    rescheduleEnd();
    return n;
}

bool Audio::seek(int channel, double ms) {
    sync();
    const bool ok = mixer_.seek(channel, qint64(ms * kAudioSampleRate / 1000.0));
    // A seek moves the natural end, so the end timer has to be worked out again.
    rescheduleEnd();
    return ok;
}

int Audio::fadeOut(FadeOutOptions options) {
    // Without a fade time the channels are freed and the callbacks run before this returns.
    // Otherwise they stay active until the fade has been rendered.
    if (options.timeMs <= 0) return stop(options.channel);
    sync();
    const qint64 frames = std::max<qint64>(1, msToFrames(options.timeMs));
    int n = 0;
    if (options.channel == 0) {
        for (int c = 1; c <= kChannels; ++c) n += mixer_.fadeOut(c, frames) ? 1 : 0;
    } else {
        n = mixer_.fadeOut(options.channel, frames) ? 1 : 0;
    }
    rescheduleEnd();
    return n;
}

bool Audio::setVolume(float volume, int channel) {
    // Renders the time up to now at the old volume. Volume does not move any end, so no
    // rescheduling follows.
    sync();
    if (channel == 0) {
        mixer_.setMasterVolume(volume);
        return true;
    }
    return mixer_.setVolume(channel, volume);
}

float Audio::getVolume(int channel) const {
    return channel == 0 ? mixer_.masterVolume() : mixer_.volume(channel);
}

bool Audio::setPitch(int channel, float factor) {
    sync();
    const bool ok = mixer_.setPitch(channel, factor);
    rescheduleEnd();
    return ok;
}

float Audio::getPitch(int channel) const { return mixer_.isActive(channel) ? mixer_.info(channel).pitch : 1.0f; }

bool Audio::isChannelActive(int channel) const { return mixer_.isActive(channel); }

bool Audio::isChannelPlaying(int channel) const { return mixer_.isActive(channel) && !mixer_.isPaused(channel); }

bool Audio::isChannelPaused(int channel) const { return mixer_.isPaused(channel); }

ChannelState Audio::channelState(int channel) const {
    ChannelState s;
    if (!Mixer::validChannel(channel)) return s;
    s.channel = channel;
    s.reserved = channel <= reserved_;
    // The volume belongs to the channel, not the sound, so it is filled in for idle channels too.
    s.volume = mixer_.volume(channel);
    const Mixer::VoiceInfo v = mixer_.info(channel);
    if (!v.active) return s;
    s.active = true;
    s.paused = v.paused;
    s.playing = !v.paused;
    s.fadingOut = v.fadingOut;
    s.file = v.sound ? v.sound->file : QString();
    s.loops = v.loops;
    s.loopsLeft = v.loopsLeft;
    s.pitch = v.pitch;
    s.fadeGain = v.fadeGain;
    s.positionMs = v.position * 1000.0 / kAudioSampleRate;
    return s;
}

std::vector<ChannelState> Audio::activeChannels() const {
    std::vector<ChannelState> out;
    for (int c = 1; c <= kChannels; ++c)
        if (mixer_.isActive(c)) out.push_back(channelState(c));
    return out;
}

// --- the mix --------------------------------------------------------------

void Audio::setCaptureMs(int ms) {
    // Whole frames times two keeps the limit even, so trimming never splits a stereo pair.
    captureLimit_ = static_cast<size_t>(msToFrames(std::max(0, ms))) * 2;
    while (capture_.size() > captureLimit_) capture_.pop_front();
}

std::vector<float> Audio::recentMix(int ms) const {
    const size_t want = std::min(capture_.size(), static_cast<size_t>(msToFrames(std::max(0, ms))) * 2);
    return std::vector<float>(capture_.end() - static_cast<std::ptrdiff_t>(want), capture_.end());
}

// Worked out from the start time on each call, so rounding does not add up: ten steps of 1 ms
// reach frame 441, not 10 times 44.
qint64 Audio::targetFrame() const { return msToFrames(scheduler_.getTimer() - startMs_); }

void Audio::onTick() { sync(); }

void Audio::sync() {
    if (syncing_) return;
    syncing_ = true;
    const qint64 target = targetFrame();
    // On a real clock, a 5 s stall skips 4 s and mixes the last one. The voices do not advance
    // over the skipped part, so their ends move later. Virtual time is mixed in full.
    if (!scheduler_.isVirtual() && target - rendered_ > kMaxCatchUpFrames) rendered_ = target - kMaxCatchUpFrames;
    std::vector<Mixer::Ended> ended;
    while (rendered_ < target) {
        const qint64 n = std::min(kChunkFrames, target - rendered_);
        if (mixer_.activeCount() == 0 && !output_ && captureLimit_ == 0) {
            rendered_ = target;   // nothing to hear and nobody listening
            break;
        }
        const size_t before = ended.size();
        mixer_.render(block_.data(), n, ended);
        // The mixer counts from the start of its block. An end at 100 in a block starting at 8192
        // becomes 8292; entries from earlier blocks are already converted.
        for (size_t i = before; i < ended.size(); ++i) ended[i].frame += rendered_;
        if (output_) output_->write(block_.data(), n);
        if (captureLimit_ > 0) {
            capture_.insert(capture_.end(), block_.begin(), block_.begin() + 2 * n);
            if (capture_.size() > captureLimit_)
                capture_.erase(capture_.begin(), capture_.begin() + static_cast<std::ptrdiff_t>(capture_.size() - captureLimit_));
        }
        rendered_ += n;
    }
    // Cleared before the callbacks run, so that calls they make into this class can sync again.
    syncing_ = false;
    deliver(ended);
    rescheduleEnd();
}

void Audio::deliver(std::vector<Mixer::Ended>& ended) {
    for (Mixer::Ended& e : ended) {
        if (!e.onComplete) continue;
        AudioCompleteEvent ev;
        ev.channel = e.channel;
        ev.completed = e.completed;
        ev.sound = e.sound;
        dispatcher_.run("audio.onComplete", [&] { e.onComplete(ev); });
    }
    ended.clear();
}

void Audio::rescheduleEnd() {
    const qint64 frames = mixer_.framesToNextEnd();
    if (frames < 0) {
        scope_.cancel(endTimer_);
        endTimer_ = {};
        endTimerAt_ = -1;
        return;
    }
    const qint64 at = startMs_ + framesToMsCeil(rendered_ + frames);
    // Ticks usually find the end unchanged, and the running timer is then kept instead of being
    // replaced.
    if (endTimer_ && endTimerAt_ == at && scope_.isActive(endTimer_)) return;
    scope_.cancel(endTimer_);
    endTimerAt_ = at;
    const qint64 delay = std::max<qint64>(1, at - scheduler_.getTimer());
    // Delays are capped at 1 << 30 ms, about 12 days, to fit an int. If the timer fires before the
    // end, sync() plans the rest.
    endTimer_ = scope_.performWithDelay(static_cast<int>(std::min<qint64>(delay, 1 << 30)), [this] {
        // Forgotten before sync(), so rescheduleEnd() does not take the timer now firing for a
        // pending one.
        endTimer_ = {};
        endTimerAt_ = -1;
        sync();
    });
}

} // namespace plat
