/*
 * Decodes sound files into interleaved stereo floats at the mixer's rate and mixes the active
 * voices into one block. Since the samples already have the right form, a voice needs only a
 * fractional position and a step per output frame, which also gives pitch and looping. render()
 * runs each voice into a scratch buffer, applies channel volume, sums, and then applies master
 * volume and clipping. A voice that ends is emptied at once, and its sound and callback move into
 * an Ended record for the caller, so no callback runs inside the mixer.
 */
#include "platform/audio_mixer.h"

#include <QFile>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace plat {

namespace {

float clamp01(float v) {
    if (!(v >= 0.0f)) return 0.0f;   // also NaN
    return std::min(v, 1.0f);
}

// Linear interpolation from rate to 44.1 kHz, per stereo frame.
std::vector<float> resampleStereo(const std::vector<float>& in, int rate) {
    const qint64 inFrames = static_cast<qint64>(in.size() / 2);
    if (rate == kAudioSampleRate || inFrames == 0) return in;
    // Input frames per output frame. From 22050 Hz it is 0.5, so output frame 3 reads position
    // 1.5, halfway between input frames 1 and 2.
    const double ratio = static_cast<double>(rate) / kAudioSampleRate;
    // At least one frame comes out, even when a tiny input at a high rate would round down to
    // none.
    const qint64 outFrames = std::max<qint64>(1, static_cast<qint64>(std::floor(inFrames / ratio)));
    std::vector<float> out(static_cast<size_t>(outFrames) * 2);
    for (qint64 j = 0; j < outFrames; ++j) {
        const double x = j * ratio;
        const qint64 i0 = std::min<qint64>(static_cast<qint64>(x), inFrames - 1);
        // Past the last input frame both neighbours are that frame, so the tail holds its value
        // and nothing is read beyond the end.
        const qint64 i1 = std::min<qint64>(i0 + 1, inFrames - 1);
        const float f = static_cast<float>(x - static_cast<double>(i0));
        for (int c = 0; c < 2; ++c) {
            const float a = in[static_cast<size_t>(2 * i0 + c)];
            const float b = in[static_cast<size_t>(2 * i1 + c)];
            out[static_cast<size_t>(2 * j + c)] = a + (b - a) * f;
        }
    }
    return out;
}

} // namespace

std::shared_ptr<SoundData> decodeSoundFile(const QString& path, QString* error) {
    auto fail = [&](const QString& why) -> std::shared_ptr<SoundData> {
        if (error) *error = why;
        return nullptr;
    };
    if (path.isEmpty()) return fail(QStringLiteral("no file name"));
    const QByteArray name = QFile::encodeName(path);
    SF_INFO info{};
    SNDFILE* f = sf_open(name.constData(), SFM_READ, &info);
    // There is no handle after a failed open; a null argument asks libsndfile for the error of
    // that open.
    if (!f) return fail(QString::fromUtf8(sf_strerror(nullptr)));
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(f);
        return fail(QStringLiteral("no audio channels"));
    }
    // Read to the end rather than trusting the frame count (compressed
    // formats may report an estimate).
    const int ch = info.channels;
    std::vector<float> stereo;
    // Only saves reallocations. A count that is missing or huge is ignored and the vector grows as
    // data arrives.
    if (info.frames > 0 && info.frames < (qint64(1) << 28)) stereo.reserve(static_cast<size_t>(info.frames) * 2);
    std::vector<float> chunk(static_cast<size_t>(4096) * ch);
    for (;;) {
        // Counts frames, not samples, so the chunk holds 4096 times ch floats.
        const sf_count_t got = sf_readf_float(f, chunk.data(), 4096);
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float l = chunk[static_cast<size_t>(i * ch)];
            // Mono is copied to both sides; of more than two channels only the first two are kept.
            const float r = ch > 1 ? chunk[static_cast<size_t>(i * ch + 1)] : l;
            stereo.push_back(l);
            stereo.push_back(r);
        }
    }
    sf_close(f);
    if (stereo.empty()) return fail(QStringLiteral("no audio frames"));

    auto data = std::make_shared<SoundData>();
    data->file = path;
    data->sourceRate = info.samplerate;
    data->sourceChannels = ch;
    data->samples = resampleStereo(stereo, info.samplerate);
    return data;
}

// ---------------------------------------------------------------------------

Mixer::Mixer() { volumes_.fill(1.0f); }

// Moves in a straight line from fadeFrom to fadeTo. From 0.5 to 0 over 1000 frames, position 250
// gives 0.375. A length of 0 or a finished fade gives fadeTo and avoids a division by zero.
float Mixer::Voice::fadeGain() const {
    if (fadeLen <= 0) return fadeTo;
    if (fadePos >= fadeLen) return fadeTo;
    return fadeFrom + (fadeTo - fadeFrom) * static_cast<float>(static_cast<double>(fadePos) / fadeLen);
}

bool Mixer::start(int channel, VoiceStart s) {
    if (!validChannel(channel) || voices_[channel].active || !s.sound || s.sound->frames() <= 0) return false;
    Voice v;
    v.active = true;
    v.sound = std::move(s.sound);
    // A raw pointer into the shared samples. It stays valid because the voice holds the sound, and
    // only as long as nobody resizes the samples meanwhile.
    v.data = v.sound->samples.data();
    v.length = v.sound->frames();
    // Any negative count is stored as -1, the value for looping without end.
    v.loops = s.loops < 0 ? -1 : s.loops;
    v.loopsLeft = v.loops;
    v.limit = std::max<qint64>(0, s.limitFrames);
    if (s.fadeInFrames > 0) {
        v.fadeFrom = 0.0f;
        v.fadeTo = 1.0f;
        v.fadeLen = s.fadeInFrames;
    }
    v.onComplete = std::move(s.onComplete);
    voices_[channel] = std::move(v);
    return true;
}

void Mixer::finish(int channel, bool completed, qint64 frame, std::vector<Ended>& ended) {
    Voice& v = voices_[channel];
    Ended e;
    e.channel = channel;
    e.completed = completed;
    e.frame = frame;
    // Sound and callback are moved out before the reset below clears the voice. The channel is
    // then free when the caller runs the callback, and its volume is kept in volumes_.
    e.sound = std::move(v.sound);
    e.onComplete = std::move(v.onComplete);
    ended.push_back(std::move(e));
    v = Voice{};
}

bool Mixer::stop(int channel, std::vector<Ended>& ended) {
    if (!isActive(channel)) return false;
    finish(channel, false, 0, ended);
    return true;
}

bool Mixer::setPaused(int channel, bool paused) {
    if (!isActive(channel) || voices_[channel].paused == paused) return false;
    voices_[channel].paused = paused;
    return true;
}

bool Mixer::seek(int channel, qint64 frame) {
    if (!isActive(channel)) return false;
    Voice& v = voices_[channel];
    // Keeps the position below length, which renderVoice() needs before its first read. Loops
    // left, time played and any fade carry on unchanged.
    v.pos = double(std::clamp<qint64>(frame, 0, std::max<qint64>(0, v.length - 1)));
    return true;
}

bool Mixer::fadeOut(int channel, qint64 frames) {
    if (!isActive(channel)) return false;
    Voice& v = voices_[channel];
    // Must be read before the fields below are overwritten, since it is computed from them.
    // Starting at the present gain keeps a fade-out during a fade-in from jumping.
    v.fadeFrom = v.fadeGain();
    v.fadeTo = 0.0f;
    v.fadeLen = std::max<qint64>(1, frames);
    v.fadePos = 0;
    v.stopAtFadeEnd = true;
    return true;
}

bool Mixer::setPitch(int channel, float factor) {
    // The negated comparison also refuses NaN, and isfinite refuses infinity; either would break
    // the position arithmetic.
    if (!isActive(channel) || !(factor > 0.0f) || !std::isfinite(factor)) return false;
    voices_[channel].step = std::clamp(static_cast<double>(factor), 1.0 / 64, 64.0);
    return true;
}

bool Mixer::setVolume(int channel, float v) {
    if (!validChannel(channel)) return false;
    volumes_[channel] = clamp01(v);
    return true;
}

float Mixer::volume(int channel) const { return validChannel(channel) ? volumes_[channel] : 0.0f; }

void Mixer::setMasterVolume(float v) { master_ = clamp01(v); }

bool Mixer::isActive(int channel) const { return validChannel(channel) && voices_[channel].active; }

bool Mixer::isPaused(int channel) const { return isActive(channel) && voices_[channel].paused; }

Mixer::VoiceInfo Mixer::info(int channel) const {
    VoiceInfo i;
    if (!isActive(channel)) return i;
    const Voice& v = voices_[channel];
    i.active = true;
    i.paused = v.paused;
    i.fadingOut = v.stopAtFadeEnd;
    i.sound = v.sound;
    i.loops = v.loops;
    i.loopsLeft = v.loopsLeft;
    i.pitch = static_cast<float>(v.step);
    i.fadeGain = v.fadeGain();
    i.position = v.pos;
    i.playedFrames = v.played;
    return i;
}

int Mixer::activeCount() const {
    int n = 0;
    for (int c = 1; c <= kAudioChannelCount; ++c) n += voices_[c].active ? 1 : 0;
    return n;
}

// Gives the output frames until the first voice ends, at least 1, or -1 when none will. Paused
// voices are skipped because they do not advance.
qint64 Mixer::framesToNextEnd() const {
    qint64 best = -1;
    auto take = [&](qint64 f) {
        f = std::max<qint64>(1, f);
        if (best < 0 || f < best) best = f;
    };
    for (int c = 1; c <= kAudioChannelCount; ++c) {
        const Voice& v = voices_[c];
        if (!v.active || v.paused) continue;
        if (v.loopsLeft >= 0) {
            // With length 1000, position 400, two loops left and step 2, 2600 source frames
            // remain, which is 1300 output frames. An endless loop has no such end but can still
            // end by limit or fade.
            const double remaining = (static_cast<double>(v.length) - v.pos) + static_cast<double>(v.loopsLeft) * v.length;
            take(static_cast<qint64>(std::ceil(remaining / v.step)));
        }
        // Limit and fade are counted in output frames, so the step does not enter here.
        if (v.limit > 0) take(v.limit - v.played);
        if (v.stopAtFadeEnd) take(v.fadeLen - v.fadePos);
    }
    return best;
}

// Adds up to frames of one voice to out and returns how many it made. The position is inside the
// sound on entry and again after each frame. A natural end is tested first, so it counts as
// completed even if a fade or limit runs out on the same frame.
qint64 Mixer::renderVoice(Voice& v, float* out, qint64 frames, bool& completed, bool& ended) {
    const float* d = v.data;
    const qint64 n = v.length;
    for (qint64 i = 0; i < frames; ++i) {
        const qint64 i0 = static_cast<qint64>(v.pos);
        const float frac = static_cast<float>(v.pos - static_cast<double>(i0));
        float l = d[2 * i0];
        float r = d[2 * i0 + 1];
        // At normal pitch the position stays whole and the samples are used as they are.
        if (frac > 0.0f) {
            // The frame after the last one is the first one while the sound
            // loops again, so the wrap joins without a step.
            qint64 i1 = i0 + 1;
            float l1 = 0.0f, r1 = 0.0f;
            // On the final pass there is no next frame, so the blend goes towards silence.
            if (i1 >= n) i1 = v.loopsLeft != 0 ? 0 : -1;
            if (i1 >= 0) {
                l1 = d[2 * i1];
                r1 = d[2 * i1 + 1];
            }
            l += (l1 - l) * frac;
            r += (r1 - r) * frac;
        }
        float g = 1.0f;
        if (v.fadeLen > 0) {
            // The gain is read before the position advances: a fade-in starts at exactly 0, and
            // the last frame of a 100-frame fade-out still has 1% of its starting gain.
            g = v.fadeGain();
            if (v.fadePos < v.fadeLen) ++v.fadePos;
        }
        out[2 * i] += l * g;
        out[2 * i + 1] += r * g;
        ++v.played;
        v.pos += v.step;
        // A loop, because a large step can cross a short sound several times. With length 10 and
        // step 64, position 0 becomes 64, wraps six times and lands on 4, using six loops.
        // Subtracting the length instead of resetting keeps the fraction, so timing does not
        // drift.
        while (v.pos >= static_cast<double>(n)) {
            if (v.loopsLeft == 0) {
                ended = true;
                completed = true;
                return i + 1;
            }
            if (v.loopsLeft > 0) --v.loopsLeft;
            v.pos -= static_cast<double>(n);
        }
        if (v.stopAtFadeEnd && v.fadePos >= v.fadeLen) {
            ended = true;
            completed = false;
            return i + 1;
        }
        // played runs on across loops, so the limit covers the whole play and not one pass.
        if (v.limit > 0 && v.played >= v.limit) {
            ended = true;
            completed = false;
            return i + 1;
        }
        if (v.fadeLen > 0 && v.fadePos >= v.fadeLen) v.fadeLen = 0;   // fade-in done
    }
    return frames;
}

void Mixer::render(float* out, qint64 frames, std::vector<Ended>& ended) {
    std::fill(out, out + 2 * frames, 0.0f);
    if (frames <= 0) return;
    std::vector<float>& scratch = scratch_;
    // The buffer only grows, so repeated blocks of the same size do not allocate for it.
    if (scratch.size() < static_cast<size_t>(2 * frames)) scratch.resize(static_cast<size_t>(2 * frames));
    const size_t firstEnded = ended.size();
    for (int c = 1; c <= kAudioChannelCount; ++c) {
        Voice& v = voices_[c];
        if (!v.active || v.paused) continue;
        const float gain = volumes_[c];
        bool completed = false, done = false;
        // renderVoice() adds to its output, so what the previous channel left must be cleared
        // first.
        std::fill(scratch.begin(), scratch.begin() + 2 * frames, 0.0f);
        const qint64 made = renderVoice(v, scratch.data(), frames, completed, done);
        // Only the frames made are mixed; after its end a voice leaves the rest of the block
        // silent.
        for (qint64 i = 0; i < 2 * made; ++i) out[i] += scratch[static_cast<size_t>(i)] * gain;
        if (done) finish(c, completed, made, ended);
    }
    const float m = master_;
    // Clipping comes after the sum and the master volume. Voices at 0.8 and 0.7 sum to 1.5, which
    // clips to 1 at full master but passes as 0.75 at half.
    for (qint64 i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] * m, -1.0f, 1.0f);
    // Channels were handled in number order, so this puts the new ends in time order. Ends on the
    // same frame stay in channel order, and entries the caller already had are left alone.
    std::stable_sort(ended.begin() + static_cast<std::ptrdiff_t>(firstEnded), ended.end(),
                     [](const Ended& a, const Ended& b) { return a.frame < b.frame; });
}

} // namespace plat
