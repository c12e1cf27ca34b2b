/*
 * Plays synthetic sounds through the mixer on a fake clock and checks the samples it produces, so
 * results fall on exact virtual milliseconds and no sound device is needed. The fixture writes
 * short files into a temporary folder and loads them; a test plays them on numbered channels and
 * moves the scheduler forward, which runs the mix and the completion notices. The captured output,
 * the channel state or the notice times are then compared with values worked out by hand. Constant
 * levels show the gain, sines show pitch and seams, and a ramp shows the playback position.
 */
#include "platform/audio.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <stdexcept>

using namespace plat;

namespace {

constexpr double kPi = std::numbers::pi;

// Multiplies before the integer division, so the fraction is cut once at the end: at 44100 Hz, 125
// ms gives 5512, not 5512.5. Dividing first would cut 44100 / 1000 to 44 and drift with time.
qint64 framesAt(qint64 ms) { return ms * kAudioSampleRate / 1000; }

// Upward zero crossings of a signal, i.e. whole periods of a tone.
int upwardCrossings(const std::vector<float>& x) {
    int n = 0;
    // A crossing needs a strictly negative sample followed by one at or above zero. A sine that
    // starts at phase 0 has none at its first sample, so 441 whole periods give 440; the tests
    // allow for such small differences. Starting at index 1 makes empty input give 0.
    for (size_t i = 1; i < x.size(); ++i) n += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return n;
}

// Sums in double so that many small squares do not lose precision in a float. Empty input gives 0
// instead of a division by zero.
float rms(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += double(v) * v;
    return x.empty() ? 0.0f : float(std::sqrt(s / x.size()));
}

// Members are built in declaration order and destroyed in reverse. The scheduler takes the clock
// and the dispatcher, and the mixer takes the scheduler and the dispatcher, so the mixer has to
// stay below them.
struct AudioTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    // The false leaves the sound output closed; the mix is still rendered and can be read back
    // with recentMix.
    Audio audio{sched, dispatcher, false};
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // left and leftAt count frames from the start of the run, so a test that reads samples
        // must stay within these 30 s of virtual time.
        audio.setCaptureMs(30000);   // the whole run, from frame 0
    }

    // Writes a sound file with libsndfile; fn gives the sample of a frame and channel.
    QString writeSound(const QString& name, int rate, int channels, qint64 frames,
                       const std::function<float(qint64, int)>& fn, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
        const QString path = dir.filePath(name);
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        // libsndfile returns null when it cannot create the file or does not support the format.
        // The empty name passes this on to the caller.
        if (!f) return {};
        // Samples are interleaved: channel c of frame i sits at i * channels + c. With 0 frames
        // the buffer is empty and the file has no sound data.
        std::vector<float> buf(static_cast<size_t>(frames) * channels);
        for (qint64 i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) buf[static_cast<size_t>(i * channels + c)] = fn(i, c);
        // The count is in frames, not floats; passing the buffer's size would read past its end
        // for a stereo file.
        sf_writef_float(f, buf.data(), frames);
        // Closing completes the file, header included, so it has to happen before a test loads it.
        sf_close(f);
        return path;
    }

    // 441 Hz fits exactly 100 frames per period at 44.1 kHz, so a whole-second
    // file holds whole periods and loops without a seam.
    SoundHandle tone(qint64 ms = 1000, double phase = 0.0, double hz = 441.0, float amp = 0.5f) {
        // The name is built from ms and phase alone. Two tones in one test that differ just in hz
        // or amp would share a path, and the second would overwrite the first.
        const QString p = writeSound(QStringLiteral("tone%1-%2.wav").arg(ms).arg(phase), kAudioSampleRate, 1, framesAt(ms),
                                     [=](qint64 i, int) { return amp * float(std::sin(2 * kPi * hz * i / kAudioSampleRate + phase)); });
        return audio.loadSound(p);
    }
    // A constant level: the output then shows the gain directly.
    SoundHandle level(qint64 ms, float value = 0.5f) {
        // Both channels get the same value, so reading the left one is enough. The name holds just
        // the length, so two levels of equal length share a path.
        const QString p = writeSound(QStringLiteral("level%1.wav").arg(ms), kAudioSampleRate, 2, framesAt(ms),
                                     [=](qint64, int) { return value; });
        return audio.loadSound(p);
    }

    // Left-channel samples of the mix between two virtual times (ms since start).
    std::vector<float> left(qint64 fromMs, qint64 toMs) const {
        const std::vector<float> all = audio.recentMix(30000);
        std::vector<float> out;
        // Left samples sit at the even indices of the interleaved mix. The end time is exclusive,
        // so left(0, 300) gives 13230 values. If less was rendered the result is simply shorter.
        for (qint64 f = framesAt(fromMs); f < framesAt(toMs) && 2 * f < qint64(all.size()); ++f)
            out.push_back(all[static_cast<size_t>(2 * f)]);
        return out;
    }
    float leftAt(qint64 ms) const {
        const std::vector<float> all = audio.recentMix(30000);
        const size_t i = static_cast<size_t>(2 * framesAt(ms));
        // NaN fails both EXPECT_EQ and EXPECT_NEAR, so a time that was not rendered cannot pass as
        // silence.
        return i < all.size() ? all[i] : NAN;
    }
};

// --- decoding ---------------------------------------------------------------

TEST_F(AudioTest, DecodesFormatsAndRatesToStereoAt44k) {
    struct Case {
        const char* name;
        int rate, channels, format;
    };
    // The cases cover rates below, at and above 44.1 kHz, mono and stereo, and integer, float and
    // lossy encodings.
    const Case cases[] = {
        {"mono22k.wav", 22050, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"stereo48k.wav", 48000, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"mono44k.flac", 44100, 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"stereo32k.ogg", 32000, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        // The loop body is shared, so a failed check alone would not tell which case it belongs
        // to; the trace adds the name.
        SCOPED_TRACE(c.name);
        // 441 Hz on the left, 882 Hz on the right (when there is a right).
        const QString p = writeSound(QString::fromLatin1(c.name), c.rate, c.channels, c.rate / 2, [&](qint64 i, int ch) {
            // The sine is made at the file's own rate. Without a rate conversion, 441 Hz stored at
            // 22050 Hz would play at 882 Hz and last half as long.
            return 0.5f * float(std::sin(2 * kPi * (ch == 0 ? 441.0 : 882.0) * i / c.rate));
        }, c.format);
        ASSERT_FALSE(p.isEmpty());
        const SoundHandle s = audio.loadSound(p);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->file, p);
        EXPECT_EQ(s->sourceRate, c.rate);
        EXPECT_NEAR(s->durationMs(), 500.0, 1.0);
        std::vector<float> l, r;
        // samples is interleaved stereo even for a mono file, so index 2 * i + 1 exists in each
        // case.
        for (qint64 i = 0; i < s->frames(); ++i) {
            l.push_back(s->samples[size_t(2 * i)]);
            r.push_back(s->samples[size_t(2 * i + 1)]);
        }
        EXPECT_NEAR(upwardCrossings(l), 220, 2);
        // Half a second holds 220.5 periods of 441 Hz and 441 periods of 882 Hz. A mono file goes
        // to both sides, so its right side must count like its left.
        EXPECT_NEAR(upwardCrossings(r), c.channels == 1 ? 220 : 441, 2);
        // The RMS of a sine is its amplitude over sqrt(2), here about 0.354, so this catches a
        // conversion that changes the level.
        EXPECT_NEAR(rms(l), 0.5f / std::sqrt(2.0f), 0.02f);
    }
}

TEST_F(AudioTest, DecodesMp3) {
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (sox.isEmpty()) GTEST_SKIP() << "sox is not installed";
    const QString p = dir.filePath(QStringLiteral("tone.mp3"));
    QProcess proc;
    // -n means no input file: sox itself makes one second of a 441 Hz mono sine at 22050 Hz and
    // half volume.
    proc.start(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
                     QStringLiteral("1"), p, QStringLiteral("synth"), QStringLiteral("1"), QStringLiteral("sine"),
                     QStringLiteral("441"), QStringLiteral("vol"), QStringLiteral("0.5")});
    // The exit code has a meaning once the process has ended, so the wait comes first. It also
    // fails when sox cannot be started.
    ASSERT_TRUE(proc.waitForFinished(20000));
    // A sox without an MP3 encoder says nothing about the decoder under test, so this is a skip
    // and not a failure.
    if (proc.exitCode() != 0 || !QFile::exists(p)) GTEST_SKIP() << "sox cannot write MP3 here";
    const SoundHandle s = audio.loadStream(p);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->stream);
    EXPECT_GE(s->durationMs(), 995.0);   // MP3 frames pad the start and end
    EXPECT_LE(s->durationMs(), 1120.0);
    std::vector<float> l;
    // Reads the middle 800 ms, away from the padding at both ends that would shift the count.
    for (qint64 i = framesAt(100); i < framesAt(900); ++i) l.push_back(s->samples[size_t(2 * i)]);
    EXPECT_NEAR(upwardCrossings(l), 353, 2);   // 441 Hz over 0.8 s
}

TEST_F(AudioTest, MissingOrUndecodableFileGivesNull) {
    QFile text(dir.filePath(QStringLiteral("notes.mp3")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a sound");
    // QFile buffers its writes; closing makes sure that the loader sees the text and not an empty
    // file.
    text.close();
    const QString empty = writeSound(QStringLiteral("empty.wav"), 44100, 1, 0, [](qint64, int) { return 0.0f; });
    // In turn: a path that does not exist, a file that is no sound, a sound without frames, and no
    // name. Both loaders must give a null handle and leave a text in lastError.
    for (const QString& f : {dir.filePath(QStringLiteral("nowhere.wav")), text.fileName(), empty, QString()}) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_FALSE(audio.loadSound(f));
        EXPECT_FALSE(audio.loadStream(f));
        EXPECT_FALSE(audio.lastError().isEmpty());
    }
    // 0 is play's answer for "not started", as channels count from 1. The null handle of a failed
    // load can be passed on and takes no channel.
    EXPECT_EQ(audio.play(nullptr), 0);
    EXPECT_EQ(audio.usedChannels(), 0);
}

TEST_F(AudioTest, RelativeNamesResolveInTheBaseDirectory) {
    writeSound(QStringLiteral("beep.wav"), 44100, 1, 441, [](qint64, int) { return 0.1f; });
    // Without a base directory the bare name is not found. The same name loads below, so the
    // failed try must not be remembered.
    EXPECT_FALSE(audio.loadSound(QStringLiteral("beep.wav")));
    audio.setBaseDirectory(dir.path());
    const SoundHandle s = audio.loadSound(QStringLiteral("beep.wav"));
    ASSERT_TRUE(s);
    // The handle keeps the name that was asked for, not the resolved path.
    EXPECT_EQ(s->file, QStringLiteral("beep.wav"));
}

// --- pitch --------------------------------------------------------------------

TEST_F(AudioTest, PitchScalesTheFrequency) {
    const SoundHandle s = tone();
    ASSERT_TRUE(s);
    struct Case {
        float pitch;
        int periods;   // in one second of output
    };
    // Periods are 441 times the pitch: 0.5 gives 220.5 and 1.5 gives 661.5, cut to whole numbers.
    // The tolerance of 2 covers the half.
    for (const Case c : {Case{1.0f, 441}, Case{2.0f, 882}, Case{0.5f, 220}, Case{1.5f, 661}}) {
        SCOPED_TRACE(c.pitch);
        // The clock runs on from case to case, so each one reads its own second of output, counted
        // from here.
        const qint64 t0 = sched.getTimer();
        // The endless loop keeps the channel busy for the whole second; at pitch 2 the file is
        // used up after 500 ms.
        const int ch = audio.play(s, {.channel = 1, .loops = -1});
        ASSERT_EQ(ch, 1);
        EXPECT_FLOAT_EQ(audio.getPitch(1), 1.0f);   // each play starts at 1
        // No virtual time passes between play and this call, so the first frame already has the
        // new pitch.
        ASSERT_TRUE(audio.setPitch(1, c.pitch));
        sched.advanceBy(1000);
        const std::vector<float> out = left(t0, t0 + 1000);
        EXPECT_NEAR(upwardCrossings(out), c.periods, 2);
        EXPECT_NEAR(rms(out), 0.5f / std::sqrt(2.0f), 0.01f);   // a clean tone, not a broken one
        EXPECT_FLOAT_EQ(audio.channelState(1).pitch, c.pitch);
        // Frees channel 1, since the next case's play would return 0 on a busy channel.
        audio.stop(1);
    }
}

TEST_F(AudioTest, PitchChangesWhilePlayingWithoutRestart) {
    const SoundHandle s = tone(2000);
    ASSERT_TRUE(s);
    int completions = 0;
    audio.play(s, {.channel = 1, .onComplete = [&](const AudioCompleteEvent&) { ++completions; }});
    sched.advanceBy(500);
    ASSERT_TRUE(audio.setPitch(1, 2.0f));
    sched.advanceBy(250);
    // The position counts time within the sound: 500 ms at normal speed and 250 ms at double speed
    // make 500 + 2 * 250 = 1000.
    EXPECT_NEAR(audio.channelState(1).positionMs, 1000.0, 1.0);
    EXPECT_NEAR(upwardCrossings(left(500, 750)), 220, 2);
    // The rest of the 2 s sound at double speed: 1000 ms left, 500 ms of output.
    sched.advanceBy(499);
    // Now at 1249 ms, one short of the end at 500 + 250 + 500 = 1250. Checking both sides ties the
    // notice to the exact millisecond.
    EXPECT_EQ(completions, 0);
    sched.advanceBy(1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(audio.setPitch(1, 2.0f));   // nothing plays there any more
    EXPECT_FALSE(audio.setPitch(2, 0.0f));
}

// --- loops -----------------------------------------------------------------------

TEST_F(AudioTest, LoopsPlayTheAskedNumberOfPassesWithoutASeam) {
    const SoundHandle s = tone(100);
    ASSERT_TRUE(s);
    std::vector<qint64> at;
    // loops counts extra passes: 2 means three passes, so the 100 ms sound ends at 300 ms.
    audio.play(s, {.channel = 5, .loops = 2, .onComplete = [&](const AudioCompleteEvent& e) {
                       EXPECT_TRUE(e.completed);
                       EXPECT_EQ(e.channel, 5);
                       at.push_back(sched.getTimer());
                   }});
    EXPECT_EQ(audio.channelState(5).loops, 2);
    sched.advanceBy(150);
    // At 150 ms the second pass is under way, and its wrap has used up one of the two loops.
    EXPECT_EQ(audio.channelState(5).loopsLeft, 1);
    sched.advanceBy(1000);
    EXPECT_EQ(at, (std::vector<qint64>{300}));
    EXPECT_FALSE(audio.isChannelActive(5));
    // Three passes of 100 ms, each output frame the matching frame of the
    // file: no gap, repeat or dropped frame at the two wraps.
    const std::vector<float> out = left(0, 300);
    // left may return fewer samples than asked for; without this check a short mix could pass the
    // loop below.
    ASSERT_EQ(out.size(), size_t(framesAt(300)));
    double worst = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // 4410 frames are 44.1 periods, so this file does not end on a whole period. The modulo
        // restarts the expected sine at each wrap, phase jump included; a sine that simply ran on
        // would stop matching at frame 4410.
        const double ideal = 0.5 * std::sin(2 * kPi * 441.0 * double(i % 4410) / kAudioSampleRate);
        worst = std::max(worst, std::abs(out[i] - ideal));
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_EQ(leftAt(301), 0.0f);
}

TEST_F(AudioTest, EndlessLoopIsSeamlessAtAnyPitch) {
    // 441 whole periods, starting at a peak so that the wrap joins two
    // non-zero samples.
    const SoundHandle s = tone(1000, kPi / 2);
    ASSERT_TRUE(s);
    audio.play(s, {.channel = 1, .loops = -1});
    audio.setPitch(1, 1.37f);
    // Five seconds at pitch 1.37 use up 6.85 s of sound, so the output crosses six wraps.
    sched.advanceBy(5000);
    EXPECT_TRUE(audio.isChannelPlaying(1));
    EXPECT_EQ(audio.channelState(1).loopsLeft, -1);
    // A step between neighbours never exceeds that of the sine itself.
    const std::vector<float> out = left(0, 5000);
    // The steepest step of a sine is amplitude * 2 * pi * frequency / rate, here 0.5 * 2 * pi *
    // 604.17 / 44100, about 0.043. A gap at the wrap would drop from 0.5 to 0, more than ten times
    // that.
    const double maxStep = 0.5 * 2 * kPi * 441.0 * 1.37 / kAudioSampleRate;
    double worst = 0;
    for (size_t i = 1; i < out.size(); ++i) worst = std::max(worst, double(std::abs(out[i] - out[i - 1])));
    EXPECT_LT(worst, maxStep * 1.01);
    // The lower bound keeps silence or too slow a tone from passing, as their steps are small as
    // well.
    EXPECT_GT(worst, maxStep * 0.9);
    EXPECT_NEAR(upwardCrossings(out), 441 * 1.37 * 5, 3);
}

// --- fades --------------------------------------------------------------------------

TEST_F(AudioTest, FadeInAndFadeOutReachTheirGainsOnTime) {
    const SoundHandle s = level(1000, 0.5f);
    ASSERT_TRUE(s);
    std::vector<std::pair<qint64, bool>> ends;
    audio.play(s, {.channel = 4, .loops = -1, .fadeInMs = 500, .onComplete = [&](const AudioCompleteEvent& e) {
                       ends.push_back({sched.getTimer(), e.completed});
                   }});
    sched.advanceBy(1000);
    // The gain rises in a straight line, so the output is 0.5 * ms / 500: 0.125 at 125 ms. From
    // 500 ms on the gain is 1, hence the tighter tolerance.
    EXPECT_NEAR(leftAt(0), 0.0f, 1e-6);
    EXPECT_NEAR(leftAt(125), 0.125f, 1e-3);
    EXPECT_NEAR(leftAt(250), 0.25f, 1e-3);
    EXPECT_NEAR(leftAt(499), 0.499f, 1e-3);
    EXPECT_NEAR(leftAt(500), 0.5f, 1e-6);
    EXPECT_NEAR(leftAt(999), 0.5f, 1e-6);

    // Returns how many channels began to fade. The fade runs from 1000 to 1200 ms, so 1100 ms is
    // at half gain.
    EXPECT_EQ(audio.fadeOut({.channel = 4, .timeMs = 200}), 1);
    EXPECT_TRUE(audio.channelState(4).fadingOut);
    sched.advanceBy(199);
    EXPECT_NEAR(leftAt(1100), 0.25f, 1e-3);
    EXPECT_TRUE(audio.isChannelPlaying(4));
    EXPECT_TRUE(ends.empty());
    sched.advanceBy(1);
    // A fade-out ends the sound early, so its notice has completed = false.
    EXPECT_EQ(ends, (std::vector<std::pair<qint64, bool>>{{1200, false}}));
    EXPECT_FALSE(audio.isChannelActive(4));
    EXPECT_FLOAT_EQ(audio.getVolume(4), 1.0f);   // the channel's own volume is untouched
    sched.advanceBy(1000);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(leftAt(1200), 0.0f);
}

TEST_F(AudioTest, FadeOutDuringFadeInStartsFromThePresentGain) {
    const SoundHandle s = level(1000, 0.8f);
    ASSERT_TRUE(s);
    audio.play(s, {.channel = 2, .loops = -1, .fadeInMs = 400});
    sched.advanceBy(100);   // gain 0.25
    audio.fadeOut({.channel = 2, .timeMs = 100});
    sched.advanceBy(100);
    // 100 of 400 ms of fade-in give a gain of 0.25, and 0.8 * 0.25 = 0.2. The fade-out goes down
    // from there, with 0.1 halfway; starting from full gain would jump to 0.8.
    EXPECT_NEAR(leftAt(100), 0.2f, 2e-3);
    EXPECT_NEAR(leftAt(150), 0.1f, 2e-3);
    EXPECT_FALSE(audio.isChannelActive(2));
}

TEST_F(AudioTest, FadeOutOfAllAndWithNoTime) {
    const SoundHandle s = level(1000);
    ASSERT_TRUE(s);
    audio.play(s, {.channel = 3, .loops = -1});
    audio.play(s, {.channel = 6, .loops = -1});
    // Channel 0 stands for all active channels.
    EXPECT_EQ(audio.fadeOut({.channel = 0, .timeMs = 50}), 2);
    sched.advanceBy(50);
    EXPECT_EQ(audio.usedChannels(), 0);
    audio.play(s, {.channel = 3, .loops = -1});
    // A fade of 0 ms is a stop: the channel is free before any virtual time passes, and the next
    // fade finds nothing to act on.
    EXPECT_EQ(audio.fadeOut({.channel = 3, .timeMs = 0}), 1);
    EXPECT_FALSE(audio.isChannelActive(3));
    EXPECT_EQ(audio.fadeOut({.channel = 3, .timeMs = 50}), 0);
}

// --- completion notices --------------------------------------------------------------

TEST_F(AudioTest, CompletionFiresOnceAtTheRightTime) {
    const SoundHandle s = level(200, 0.1f);
    ASSERT_TRUE(s);
    struct Case {
        const char* what;
        int loops, durationMs;
        float pitch;
        qint64 stopAt;      // 0: no stop
        qint64 expectAt;    // ms after the start
        bool completed;
    };
    // The end is length * passes / pitch: 200 * 2 = 400 with one extra loop, 200 / 2 = 100 at
    // double speed. The last case would run 200 * 3 / 0.5 = 1200 ms, so its stop at 900 comes
    // while it still plays.
    const Case cases[] = {
        {"plays to its end", 0, 0, 1.0f, 0, 200, true},
        {"one extra loop", 1, 0, 1.0f, 0, 400, true},
        {"double speed", 0, 0, 2.0f, 0, 100, true},
        {"duration limit", -1, 330, 1.0f, 0, 330, false},
        {"stopped", -1, 0, 1.0f, 100, 100, false},
        {"stopped after a pitch change", 2, 0, 0.5f, 900, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 t0 = sched.getTimer() + 7;   // off the mixer's tick
        sched.advanceTo(t0);
        std::vector<std::pair<qint64, bool>> got;
        const int ch = audio.play(s, {.loops = c.loops, .durationMs = c.durationMs,
                                      .onComplete = [&](const AudioCompleteEvent& e) {
                                          // Times are relative to the start because the clock runs
                                          // on between cases. The lambda refers to locals of this
                                          // pass, so the notice must come before the pass ends.
                                          got.push_back({sched.getTimer() - t0, e.completed});
                                          EXPECT_EQ(e.sound, s);
                                          // The channel is free again inside the notice.
                                          EXPECT_FALSE(audio.isChannelActive(e.channel));
                                      }});
        ASSERT_GT(ch, 0);
        audio.setPitch(ch, c.pitch);
        if (c.stopAt) {
            sched.advanceBy(c.stopAt);
            EXPECT_EQ(audio.stop(ch), 1);
        }
        // Longer than the longest case needs, so a notice that comes late or twice shows up in
        // got.
        sched.advanceBy(3000);
        EXPECT_EQ(got, (std::vector<std::pair<qint64, bool>>{{c.expectAt, c.completed}}));
        EXPECT_FALSE(audio.isChannelActive(ch));
    }
}

TEST_F(AudioTest, NoticeMayStartTheNextSoundAndAThrowIsContained) {
    const SoundHandle s = level(100, 0.1f);
    ASSERT_TRUE(s);
    std::vector<qint64> at;
    // A named std::function, because the listener hands itself to the next play. It is captured by
    // reference and so must live until the last notice.
    std::function<void(const AudioCompleteEvent&)> again = [&](const AudioCompleteEvent& e) {
        at.push_back(sched.getTimer());
        // The channel is already free inside the notice, so the next sound starts in the same
        // millisecond and the ends fall at 100, 200 and 300. The third notice throws, which ends
        // the chain.
        if (at.size() < 3) EXPECT_EQ(audio.play(s, {.channel = e.channel, .onComplete = again}), e.channel);
        else throw std::runtime_error("listener failed");
    };
    audio.play(s, {.channel = 8, .onComplete = again});
    sched.advanceBy(1000);
    EXPECT_EQ(at, (std::vector<qint64>{100, 200, 300}));
    // The dispatcher catches the exception and counts it; it does not come out of advanceBy.
    EXPECT_EQ(dispatcher.errorCount(), 1);
    EXPECT_EQ(audio.usedChannels(), 0);
    // The mix goes on after the failed listener.
    EXPECT_EQ(audio.play(s, {.channel = 8}), 8);
    sched.advanceBy(50);
    EXPECT_NEAR(leftAt(1020), 0.1f, 1e-6);
}

TEST_F(AudioTest, StopAllAndDisposeNotifyEachChannel) {
    const SoundHandle a = level(1000, 0.1f), b = tone(1000);
    ASSERT_TRUE(a && b);
    std::vector<std::pair<int, bool>> got;
    auto note = [&](const AudioCompleteEvent& e) { got.push_back({e.channel, e.completed}); };
    audio.play(a, {.channel = 3, .onComplete = note});
    audio.play(b, {.channel = 9, .onComplete = note});
    audio.play(a, {.channel = 12, .onComplete = note});
    // A paused channel still holds its sound, so dispose has to stop this one as well.
    audio.pause(12);
    sched.advanceBy(100);
    audio.dispose(a);   // stops the two channels that play it
    // No time passes between dispose and this check, so both notices have come by its return, in
    // channel order.
    EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{{3, false}, {12, false}}));
    EXPECT_EQ(audio.stop(), 1);
    EXPECT_EQ(audio.stop(), 0);
    sched.advanceBy(2000);
    EXPECT_EQ(got, (std::vector<std::pair<int, bool>>{{3, false}, {12, false}, {9, false}}));
}

// --- channels -------------------------------------------------------------------------

TEST_F(AudioTest, ChannelSearchSkipsReservedChannelsUnlessAskedInside) {
    const SoundHandle s = level(1000, 0.01f);
    ASSERT_TRUE(s);
    // Reserves channels 1 and 2. A search without a start begins above them, while one that starts
    // inside them may return them.
    EXPECT_EQ(audio.reserveChannels(2), 2);
    EXPECT_EQ(audio.findFreeChannel(), 3);
    EXPECT_EQ(audio.findFreeChannel(1), 1);
    EXPECT_EQ(audio.findFreeChannel(2), 2);
    EXPECT_EQ(audio.findFreeChannel(7), 7);
    // Reserved channels do not count as free: 32 - 2 = 30.
    EXPECT_EQ(audio.freeChannels(), 30);

    EXPECT_EQ(audio.play(s), 3);               // any free: above the reserved ones
    EXPECT_EQ(audio.play(s, {.channel = 2}), 2);
    EXPECT_EQ(audio.play(s, {.channel = 2}), 0);   // busy
    EXPECT_EQ(audio.findFreeChannel(2), 4);
    EXPECT_EQ(audio.findFreeChannel(1), 1);
    audio.pause(3);                             // paused still holds its channel
    EXPECT_EQ(audio.findFreeChannel(3), 4);
    // A number outside 1 to 32 is refused, not replaced by a free channel.
    EXPECT_EQ(audio.play(s, {.channel = 33}), 0);
    EXPECT_EQ(audio.play(s, {.channel = -1}), 0);

    // Ends because no virtual time passes: no sound finishes and gives its channel back.
    while (audio.play(s) != 0) {
    }
    EXPECT_EQ(audio.usedChannels(), 31);   // 3..32 and 2
    EXPECT_EQ(audio.freeChannels(), 0);
    EXPECT_EQ(audio.findFreeChannel(), 0);
    // Channel 1 is free but reserved. The plain search reports 0, while a search from 1 or a play
    // that names it still gets it.
    EXPECT_EQ(audio.findFreeChannel(1), 1);
    EXPECT_EQ(audio.play(s, {.channel = 1}), 1);
    EXPECT_EQ(audio.findFreeChannel(1), 0);
    audio.stop(17);
    EXPECT_EQ(audio.findFreeChannel(1), 17);
    EXPECT_EQ(audio.reserveChannels(0), 0);
    EXPECT_EQ(audio.findFreeChannel(), 17);
}

TEST_F(AudioTest, ChannelAndMasterVolumeScaleTheMix) {
    const SoundHandle s = level(2000, 0.5f);
    ASSERT_TRUE(s);
    struct Case {
        float channel, master, expect;
    };
    // The output is 0.5 * channel * master with both volumes clamped to 0..1: 2.0 counts as 1, so
    // 0.5 * 1 * 0.3 = 0.15, and -1 counts as 0.
    for (const Case c : {Case{1.0f, 1.0f, 0.5f}, Case{0.5f, 1.0f, 0.25f}, Case{0.5f, 0.5f, 0.125f},
                         Case{2.0f, 0.3f, 0.15f}, Case{-1.0f, 1.0f, 0.0f}, Case{1.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.channel << " x " << c.master);
        EXPECT_TRUE(audio.setVolume(c.channel, 7));
        // Without a channel number the call sets the master volume.
        EXPECT_TRUE(audio.setVolume(c.master));
        const qint64 t0 = sched.getTimer();
        audio.play(s, {.channel = 7});
        sched.advanceBy(20);
        EXPECT_NEAR(leftAt(t0 + 10), c.expect, 1e-6);
        audio.stop(7);
    }
    EXPECT_FLOAT_EQ(audio.getVolume(7), 1.0f);   // kept between plays, clamped
    EXPECT_FLOAT_EQ(audio.getVolume(), 0.0f);
    // The last case left the master at 0, which would silence the sums below.
    audio.setVolume(1.0f);
    EXPECT_FALSE(audio.setVolume(0.5f, 40));

    // Two channels add up; a volume change applies from the moment of the call.
    audio.setVolume(0.2f, 1);
    audio.play(s, {.channel = 1});
    audio.play(s, {.channel = 2});
    sched.advanceBy(100);
    audio.setVolume(1.0f, 1);
    sched.advanceBy(100);
    const qint64 t = sched.getTimer();
    // Channel 2 is at volume 1, so the sum is 0.5 * 0.2 + 0.5 = 0.6 before the change and 0.5 +
    // 0.5 = 1.0 after it.
    EXPECT_NEAR(leftAt(t - 150), 0.6f, 1e-6);
    EXPECT_NEAR(leftAt(t - 50), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(audio.channelState(1).volume, 1.0f);
}

TEST_F(AudioTest, PauseAndResumeKeepThePosition) {
    // A rising ramp: each output sample tells where in the sound playback is.
    const qint64 n = framesAt(1000);
    const QString p = writeSound(QStringLiteral("ramp.wav"), kAudioSampleRate, 1, n,
                                 [=](qint64 i, int) { return float(i) / float(n); });
    const SoundHandle s = audio.loadSound(p);
    ASSERT_TRUE(s);
    std::vector<qint64> done;
    audio.play(s, {.channel = 5, .onComplete = [&](const AudioCompleteEvent&) { done.push_back(sched.getTimer()); }});
    sched.advanceBy(300);
    EXPECT_EQ(audio.pause(5), 1);
    // pause counts the channels it changed, and this one is paused already.
    EXPECT_EQ(audio.pause(5), 0);
    EXPECT_TRUE(audio.isChannelPaused(5));
    EXPECT_FALSE(audio.isChannelPlaying(5));
    EXPECT_TRUE(audio.isChannelActive(5));
    sched.advanceBy(500);
    EXPECT_NEAR(audio.channelState(5).positionMs, 300.0, 0.05);
    EXPECT_EQ(rms(left(310, 800)), 0.0f);
    EXPECT_EQ(audio.resume(5), 1);
    sched.advanceBy(100);
    // Resumed at 800 ms, the ramp goes on at 0.3, its value at 300 ms; a restart would give 0.
    EXPECT_NEAR(leftAt(800), 0.3f, 1e-4);
    EXPECT_NEAR(leftAt(850), 0.35f, 1e-4);
    // Pause and resume all: the paused time moves the end, 200 ms on.
    EXPECT_EQ(audio.pause(), 1);
    sched.advanceBy(200);
    EXPECT_EQ(audio.resume(), 1);
    EXPECT_EQ(audio.resume(), 0);
    sched.advanceBy(2000);
    // 300 ms played, then 100 ms from 800 to 900, then the last 600 ms from 1100 on: 1700.
    EXPECT_EQ(done, (std::vector<qint64>{1700}));
}

TEST_F(AudioTest, ChannelStateTellsWhatPlays) {
    const SoundHandle s = level(1000, 0.1f);
    ASSERT_TRUE(s);
    audio.reserveChannels(2);
    audio.setVolume(0.3f, 1);
    audio.play(s, {.channel = 1, .loops = -1, .fadeInMs = 70});
    audio.setPitch(1, 1.25f);
    audio.play(s, {.channel = 10, .loops = 3});
    audio.pause(10);
    sched.advanceBy(35);
    // Brings the mixer up to the present before its state is read: 35 of 70 ms give the fade gain
    // of 0.5.
    audio.sync();
    const std::vector<ChannelState> all = audio.activeChannels();
    // Paused channels count as active, and the list is in channel order.
    ASSERT_EQ(all.size(), 2u);
    const ChannelState& a = all[0];
    EXPECT_EQ(a.channel, 1);
    EXPECT_TRUE(a.reserved && a.active && a.playing && !a.paused);
    EXPECT_EQ(a.file, s->file);
    EXPECT_EQ(a.loops, -1);
    EXPECT_FLOAT_EQ(a.volume, 0.3f);
    EXPECT_FLOAT_EQ(a.pitch, 1.25f);
    EXPECT_NEAR(a.fadeGain, 0.5f, 0.01f);
    const ChannelState& b = all[1];
    EXPECT_EQ(b.channel, 10);
    EXPECT_TRUE(!b.reserved && b.active && !b.playing && b.paused);
    EXPECT_EQ(b.loops, 3);
    const ChannelState idle = audio.channelState(20);
    EXPECT_EQ(idle.channel, 20);
    EXPECT_FALSE(idle.active);
    EXPECT_TRUE(idle.file.isEmpty());
}

TEST_F(AudioTest, OutputStaysClosedWhenNotAsked) {
    EXPECT_FALSE(audio.outputOpen());
    const SoundHandle s = level(100, 0.5f);
    audio.play(s);
    sched.advanceBy(200);
    // Rendering goes on past the end of the 100 ms sound: 200 ms are 8820 frames, silence
    // included.
    EXPECT_EQ(audio.renderedFrames(), framesAt(200));
}

} // namespace

TEST_F(AudioTest, SeekMovesThePlayingSoundAndItsEnd) {
    const SoundHandle s = level(1000, 0.1f);
    ASSERT_TRUE(s);
    const qint64 t0 = sched.getTimer() + 7;
    sched.advanceTo(t0);
    std::vector<qint64> endedAt;
    const int ch = audio.play(s, {.onComplete = [&](const AudioCompleteEvent& e) {
                                      // Keeps completed ends alone, so a seek that counted as a
                                      // stop would leave the list empty.
                                      if (e.completed) endedAt.push_back(sched.getTimer() - t0);
                                  }});
    ASSERT_GT(ch, 0);
    sched.advanceBy(100);
    // Forward to 800 ms: 200 ms are left.
    EXPECT_TRUE(audio.seek(ch, 800));
    audio.sync();
    EXPECT_NEAR(audio.channelState(ch).positionMs, 800, 11);
    sched.advanceBy(500);
    // 100 ms before the seek plus the remaining 200 ms: the end moves from 1000 to 300 ms after
    // the start.
    EXPECT_EQ(endedAt, (std::vector<qint64>{300}));
    EXPECT_FALSE(audio.seek(ch, 10));   // idle channel
}
