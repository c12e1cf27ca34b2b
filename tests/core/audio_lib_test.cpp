/*
 * Checks the sounds of a training session, first as plain note and volume rules and then as
 * channels of a mixer driven by a fake clock: a test advances time, then reads channel states or
 * mixed samples. AudioLib decides from AppState and the settings at the moment of a call, so tests
 * steer it by changing those in between. The tone keeps channel 1, the reward loop 4 and the cue
 * tone 5, while beeps and single notes take a free channel. The loop also has a state of its own,
 * which can outlast the sound on its channel.
 */
#include "core/audio_lib.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "platform/audio.h"
#include "platform/secrets.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

using plat::kAudioSampleRate;
using State = AudioLib::RewardLoopState;

namespace {

qint64 framesAt(qint64 ms) { return ms * kAudioSampleRate / 1000; }

// Writes a mono float WAV (under whatever name the app asks for: the decoder
// goes by the content, not the extension).
bool writeSound(const QString& path, qint64 ms, const std::function<float(qint64)>& fn) {
    // libsndfile needs the rate, channels and format filled in before it opens a file for writing.
    // A file that cannot be opened gives false, which SetUp() turns into a failed assertion.
    SF_INFO info{};
    info.samplerate = kAudioSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f) return false;
    std::vector<float> buf(static_cast<size_t>(framesAt(ms)));
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = fn(static_cast<qint64>(i));
    sf_writef_float(f, buf.data(), static_cast<sf_count_t>(buf.size()));
    sf_close(f);
    return true;
}

std::function<float(qint64)> sine(double hz, float amp = 0.5f) {
    // Captures by value, so the returned function stays valid after the arguments are gone. Frame
    // 0 has phase 0, which lets a whole number of periods join end to start.
    return [=](qint64 i) { return amp * float(std::sin(2 * std::numbers::pi * hz * double(i) / kAudioSampleRate)); };
}
std::function<float(qint64)> level(float v) {
    return [=](qint64) { return v; };
}

// Builds a full audio set-up in a temporary folder. The order of the members matters: dir comes
// first because the paths are made from it, and the scheduler, audio, storage and settings come
// before lib, which uses them.
struct AudioLibTest : ::testing::Test {
    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Audio audio{sched, dispatcher, false};
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/cache",
                                               dir.path() + "/res"}};
    plat::FileSecretStore secrets{dir.path() + "/private/secrets.json"};
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    AppState app;
    // Read afresh through the hook installed in SetUp(), so a test changes the signal quality by
    // assigning here.
    double sigQual = 100;                 // the headband object's
    plat::HookHandle sigQualHook;
    std::unique_ptr<AudioLib> lib;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString sounds = dir.path() + "/res/sounds";
        ASSERT_TRUE(QDir().mkpath(sounds));
        // 440 whole periods a second: the tone loops without a seam and is A4 at pitch 1.
        ASSERT_TRUE(writeSound(sounds + "/Piccolo.mp3", 1000, sine(440.0)));
        // The reward loops are constant levels, so a gap in the mix shows as a zero.
        ASSERT_TRUE(writeSound(sounds + "/Music.mp3", 1000, level(0.5f)));
        ASSERT_TRUE(writeSound(sounds + "/Ambience.mp3", 1000, level(0.25f)));
        ASSERT_TRUE(writeSound(sounds + "/beep_3.mp3", 200, sine(880.0)));
        ASSERT_TRUE(writeSound(sounds + "/beep_4.mp3", 200, sine(660.0)));
        ASSERT_TRUE(writeSound(sounds + "/wrong.mp3", 300, sine(220.0)));
        ASSERT_TRUE(writeSound(sounds + "/tone.mp3", 400, sine(1000.0)));
        audio.setBaseDirectory(dir.path() + "/res");
        // As long as the largest window the tests ask recentMix() for, 1000 ms.
        audio.setCaptureMs(1000);
        // Keeps channels 1 and 2 out of the search for a free one, so beeps and notes begin at 3.
        audio.reserveChannels(2);
        settings.loadAtStart(QStringLiteral("Version: test"));
        app.settingsData = &settings;
        app.curScreen = QStringLiteral("CT");
        // An ordinary band, so levels follow the band rule; a test that wants the BFV rule sets
        // 10.
        app.currentPattern.feedbackFrequency = 3;
        sigQualHook = app.sigQual.install([this] { return sigQual; });
        lib = std::make_unique<AudioLib>(
            AudioLib::Deps{.audio = audio, .scheduler = sched, .state = app, .settings = settings});
    }
    void TearDown() override { lib.reset(); }

    void set(const char* key, const QJsonValue& v) { settings.setInMemory(QString::fromLatin1(key), v); }
    void advance(qint64 ms) { sched.advanceBy(ms); }
    plat::ChannelState ch(int channel) {
        // Brings the mixer up to the fake clock's time; without it the state could be from before
        // the last advance.
        audio.sync();
        return audio.channelState(channel);
    }
    // The frequency of the last `ms` of the mix, from its upward zero crossings.
    double measuredHz(int ms) {
        audio.sync();
        const std::vector<float> mix = audio.recentMix(ms);
        int crossings = 0;
        // The mix is interleaved stereo, so i - 2 is the previous frame of the same side, and one
        // side is enough to count.
        for (size_t i = 2; i < mix.size(); i += 2) crossings += (mix[i - 2] < 0.0f && mix[i] >= 0.0f) ? 1 : 0;
        // One crossing in a 500 ms window counts for 2 Hz, so the 4 Hz tolerance used below allows
        // an error of two crossings.
        return crossings * 1000.0 / ms;
    }
    // Sets the two things the chart view's loop needs besides its settings: a loaded sound and the
    // met condition.
    void meetReward() {
        app.audio_reward = audio.loadStream(QStringLiteral("sounds/Music.mp3"));
        app.isRewardConditionMet = true;
    }
};

// --- note tables and the tone's keys -------------------------------------------

TEST(AudioLibNotes, PianoTablesFollowEqualTemperament) {
    const auto& byName = audiolib::frequenciesByNoteName();
    const auto& byNumber = audiolib::frequenciesByNoteNumber();
    // The 88 piano keys are 52 white and 36 black. A black key has a sharp and a flat name, so 52
    // + 2 * 36 = 124.
    EXPECT_EQ(byName.size(), 124);
    const struct {
        const char* name;
        int number;
        double hz;
    } cases[] = {
        {"A0", 1, 27.5},     {"As0", 2, 29.1352},  {"Bb0", 2, 29.1352}, {"B0", 3, 30.8677}, {"C1", 4, 32.7032},
        {"Ds3", 31, 155.563}, {"Eb3", 31, 155.563}, {"E3", 32, 164.814}, {"C4", 40, 261.626}, {"Cs4", 41, 277.183},
        {"Db4", 41, 277.183}, {"A4", 49, 440.0},    {"B7", 87, 3951.07}, {"C8", 88, 4186.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(byName.contains(QString::fromLatin1(c.name)));
        EXPECT_EQ(byName[QString::fromLatin1(c.name)].number, c.number);
        EXPECT_DOUBLE_EQ(byName[QString::fromLatin1(c.name)].frequency, c.hz);
    }
    // Cb4, Es3 and Bs7 would be second names for white keys; C0 and D8 lie off the keyboard.
    for (const char* none : {"Cb4", "Es3", "C0", "D8", "Bs7"}) EXPECT_FALSE(byName.contains(QString::fromLatin1(none))) << none;
    for (int n = 1; n <= 88; ++n) {
        EXPECT_EQ(byNumber[static_cast<size_t>(n)].number, n);
        // Twelve keys double the frequency, with key 49 at 440 Hz: key 40 is 440 * 2^(-9/12) =
        // 261.626. The table has six significant figures, which can be off by up to 5 parts in a
        // million, hence the tolerance.
        const double exact = 440.0 * std::pow(2.0, (n - 49) / 12.0);
        EXPECT_NEAR(byNumber[static_cast<size_t>(n)].frequency, exact, exact * 5e-6) << n;
    }
}

// Two rules share one function. For band 10, key 33 stands at 10.0 and 0.2 moves one key: 13.0 is
// 15 steps up, key 48, and 3.6 is 32 steps down, key 1. The ends are clamped at 1 and 81. The
// other bands use uneven steps, from 0.0 at key 31 to 230 and more at key 55, and far below zero
// they drop to key 1. No value, or NaN, gives key 33.
TEST(AudioLibNotes, LevelToKeyToPitchFactor) {
    const struct {
        std::optional<double> value;
        int band;   // feedback band: 10 is BFV
        int key;
    } cases[] = {
        // BFV moving average: 0.2 of BFV a key, keys 1..81.
        {10.0, 10, 33}, {9.8, 10, 32}, {11.2, 10, 38}, {3.6, 10, 1}, {0.0, 10, 1}, {-4.0, 10, 1},
        {19.6, 10, 81}, {25.0, 10, 81}, {13.0, 10, 48},
        // Band levels: keys 31..55.
        {0.0, 3, 31}, {1.0, 3, 31}, {1.5, 3, 32}, {4.0, 3, 32}, {7.0, 3, 33}, {49.0, 3, 47}, {49.5, 3, 48},
        {50.0, 3, 48}, {64.0, 3, 48}, {65.0, 3, 49}, {79.0, 3, 49}, {94.5, 3, 51}, {109.0, 3, 51},
        {110.0, 3, 52}, {149.0, 3, 52}, {150.0, 3, 53}, {229.0, 3, 54}, {230.0, 3, 55}, {259.0, 3, 55},
        {300.0, 1, 55}, {-200.0, 9, 1}, {-1.7976931348623157e308, 9, 1}, {1e308, 9, 55},
        // No value.
        {std::nullopt, 3, 33}, {std::nullopt, 10, 33}, {std::nan(""), 10, 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value ? *c.value : -999) << " band " << c.band);
        // 11.2 is six steps above 10.0, but its row expects 38 and not 39, so a change in how the
        // step is rounded shows here.
        const int key = audiolib::toneKey(c.value, c.band);
        EXPECT_EQ(key, c.key);
        // The sampled tone is A4, so the factor that plays a key is its frequency divided by 440.
        EXPECT_DOUBLE_EQ(audiolib::pitchFactor(key),
                         audiolib::frequenciesByNoteNumber()[static_cast<size_t>(c.key)].frequency / 440.0);
    }
    EXPECT_DOUBLE_EQ(audiolib::pitchFactor(33), 174.614 / 440.0);
    EXPECT_DOUBLE_EQ(audiolib::pitchFactor(49), 1.0);
}

TEST(AudioLibNotes, AutoGainVolumeFromSignalQuality) {
    // Silent up to 19, then rising in hundredths from 0.02 at 20 to 0.84 at 69.9, with a jump to
    // full volume at 70.
    const std::pair<double, float> cases[] = {{0, 0.0f},    {4, 0.0f},     {5, 0.0f},     {18, 0.0f},
                                              {19, 0.0f},   {20, 0.02f},   {30, 0.18f},   {44, 0.42f},
                                              {69, 0.83f},  {69.9, 0.84f}, {70, 1.0f},    {100, 1.0f}};
    for (const auto& [s, v] : cases) EXPECT_FLOAT_EQ(audiolib::autoGainVolume(s), v) << s;
}

// Off still yields a name when the second argument is true, and Music is then the choice; Off with
// false gives no name at all.
TEST(AudioLibNotes, RewardSoundChoice) {
    EXPECT_EQ(audiolib::rewardSoundName("Music", false), QStringLiteral("Music"));
    EXPECT_EQ(audiolib::rewardSoundName("Ambience", true), QStringLiteral("Ambience"));
    EXPECT_EQ(audiolib::rewardSoundName("Off", true), QStringLiteral("Music"));
    EXPECT_EQ(audiolib::rewardSoundName("Off", false), std::nullopt);
}

// --- the operant tone on channel 1 ---------------------------------------------

TEST_F(AudioLibTest, ToneStartsLoopingOnChannelOneAndFollowsThePitch) {
    lib->playAudio(110.0);   // key 52, C5
    plat::ChannelState s = ch(1);
    ASSERT_TRUE(s.playing);
    EXPECT_TRUE(s.file.endsWith(QStringLiteral("sounds/Piccolo.mp3")));
    EXPECT_EQ(s.loops, -1);
    EXPECT_FLOAT_EQ(s.volume, 0.3f);
    EXPECT_FLOAT_EQ(s.pitch, float(523.251 / 440.0));
    EXPECT_LT(s.fadeGain, 0.1f);   // the 70 ms fade-in has begun
    // Long enough that the 500 ms window measured below starts 100 ms in, after the 70 ms fade-in.
    advance(600);
    EXPECT_FLOAT_EQ(ch(1).fadeGain, 1.0f);
    EXPECT_NEAR(measuredHz(500), 523.251, 4.0);

    // A new level retunes the running tone: no restart, no fade.
    lib->playAudio(28.0);   // key 40, C4
    s = ch(1);
    EXPECT_FLOAT_EQ(s.pitch, float(261.626 / 440.0));
    EXPECT_FLOAT_EQ(s.fadeGain, 1.0f);
    advance(600);
    EXPECT_NEAR(measuredHz(500), 261.626, 4.0);

    // BFV band: 13.0 is key 48 (G#4).
    app.currentPattern.feedbackFrequency = 10;
    lib->playAudio(13.0);
    advance(600);
    EXPECT_NEAR(measuredHz(500), 415.305, 4.0);
    // Three calls, still one channel: a running tone is retuned, not doubled.
    EXPECT_EQ(audio.activeChannels().size(), 1u);
}

TEST_F(AudioLibTest, ToneRestartsAfterAStopWithFadeInAndStartVolume) {
    set("autoGainVolume", true);
    sigQual = 100;
    lib->playAudio(50.0);
    // The volume is at 1.0 before the stop, so the 0.3 after the restart shows that a new start
    // does not inherit the old volume.
    EXPECT_FLOAT_EQ(ch(1).volume, 1.0f);
    lib->stopToneAudio();
    EXPECT_FALSE(ch(1).active);
    set("autoGainVolume", false);
    advance(100);
    lib->playAudio(50.0);
    const plat::ChannelState s = ch(1);
    EXPECT_TRUE(s.playing);
    EXPECT_FLOAT_EQ(s.volume, 0.3f);
    EXPECT_LT(s.fadeGain, 0.1f);
}

TEST_F(AudioLibTest, AutoGainAppliesOnEveryCallAlsoWhilePaused) {
    set("autoGainVolume", true);
    sigQual = 44;
    lib->playAudio(50.0);   // key 48
    EXPECT_FLOAT_EQ(ch(1).volume, 0.42f);
    audio.pause(1);
    sigQual = 69;
    lib->playAudio(259.0);   // key 55: not taken while paused
    plat::ChannelState s = ch(1);
    EXPECT_TRUE(s.paused);
    // While paused, a call still sets the volume but leaves the pitch at key 48; the new key is
    // taken by the first call after the resume.
    EXPECT_FLOAT_EQ(s.pitch, float(audiolib::pitchFactor(48)));
    EXPECT_FLOAT_EQ(s.volume, 0.83f);
    sigQual = 4;
    lib->playAudio(259.0);
    EXPECT_FLOAT_EQ(ch(1).volume, 0.0f);
    audio.resume(1);
    lib->playAudio(259.0);
    EXPECT_FLOAT_EQ(ch(1).pitch, float(audiolib::pitchFactor(55)));
}

TEST_F(AudioLibTest, ToneIsSilentOnGoNoGoWithoutItsAudioSetting) {
    app.curBrainTrainScreen = QStringLiteral("GoNoGo");
    set("CPTAudioFeedback", false);
    set("autoGainVolume", true);
    sigQual = 0;
    lib->playAudio(50.0);
    EXPECT_FALSE(ch(1).active);
    EXPECT_FLOAT_EQ(ch(1).volume, 1.0f);   // not even the auto-gain step
    set("CPTAudioFeedback", true);
    lib->playAudio(50.0);
    EXPECT_TRUE(ch(1).playing);
}

TEST_F(AudioLibTest, NoteByNamePlaysOnceOnAFreeChannelAndStopsAllLater) {
    lib->playAudio(50.0);
    // A5 is 880 Hz, twice the sample's A4, hence pitch 2. After its 400 ms the note stops not only
    // itself but the tone on channel 1 as well, which the checks at 399 and 401 ms catch.
    lib->playNoteByName(QStringLiteral("A5"), 400);
    const plat::ChannelState s = ch(3);
    ASSERT_TRUE(s.playing);
    EXPECT_EQ(s.loops, 0);
    EXPECT_FLOAT_EQ(s.pitch, 2.0f);
    advance(399);
    EXPECT_TRUE(ch(1).active);
    advance(2);
    EXPECT_TRUE(audio.activeChannels().empty());
}

// --- the reward loop on channel 4 ------------------------------------------------

TEST_F(AudioLibTest, RewardLoopFadesInPlaysAndFadesOut) {
    meetReward();
    ASSERT_TRUE(lib->canPlayFlowAudio());
    lib->toggleFlowAudio(true);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingIn);
    plat::ChannelState s = ch(4);
    ASSERT_TRUE(s.playing);
    EXPECT_TRUE(s.file.endsWith(QStringLiteral("sounds/Music.mp3")));
    EXPECT_EQ(s.loops, -1);
    EXPECT_FLOAT_EQ(s.volume, 1.0f);
    // Half of the 500 ms fade-in; the state turns to Playing only when the fade is through.
    advance(250);
    EXPECT_NEAR(ch(4).fadeGain, 0.5f, 0.03f);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingIn);
    advance(260);
    EXPECT_FLOAT_EQ(ch(4).fadeGain, 1.0f);
    EXPECT_EQ(lib->rewardLoopState(), State::Playing);

    // Asked again on every event: no restart.
    for (int i = 0; i < 5; ++i) {
        lib->toggleFlowAudio(true);
        advance(100);
        EXPECT_FLOAT_EQ(ch(4).fadeGain, 1.0f);
    }
    // False although the conditions hold, because the loop is already running: the question is
    // whether a start is possible now.
    EXPECT_FALSE(lib->canPlayFlowAudio());

    // Still met: asking it to go leaves it.
    lib->toggleFlowAudio(false);
    EXPECT_EQ(lib->rewardLoopState(), State::Playing);

    app.isRewardConditionMet = false;
    lib->toggleFlowAudio(false, 1000);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingOut);
    EXPECT_TRUE(ch(4).fadingOut);
    advance(500);
    EXPECT_NEAR(ch(4).fadeGain, 0.5f, 0.03f);
    lib->toggleFlowAudio(false, 50);   // a second request inside the fade changes nothing
    advance(100);
    EXPECT_TRUE(ch(4).active);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingOut);
    // 500 + 100 + 400 ms make up the 1000 ms of the first request.
    advance(400);
    EXPECT_FALSE(ch(4).active);
    EXPECT_EQ(lib->rewardLoopState(), State::Off);
    EXPECT_FALSE(lib->isFlowAudioPlaying());
    EXPECT_FALSE(lib->isFlowAudioFadingOut());
}

TEST_F(AudioLibTest, DefaultFadeOutIsFiftyMsAndNoStartBeforeItEnds) {
    meetReward();
    lib->toggleFlowAudio(true);
    advance(600);
    app.isRewardConditionMet = false;
    lib->toggleFlowAudio(false);
    // The condition is met again during the fade, so the refusal below is due to the fade alone.
    app.isRewardConditionMet = true;
    advance(30);
    lib->toggleFlowAudio(true);   // refused: the fade has not ended
    EXPECT_TRUE(ch(4).fadingOut);
    advance(20);
    EXPECT_FALSE(ch(4).active);
    EXPECT_EQ(lib->rewardLoopState(), State::Off);
    lib->toggleFlowAudio(true);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingIn);
    EXPECT_TRUE(ch(4).playing);
}

TEST_F(AudioLibTest, RewardLoopStartsOnlyWhereEveryCheckAgrees) {
    // The screen and view pick the rule. On the neurogram views xHair and xHairOT the Flow box
    // decides in place of the reward flag, and the reward and Go/No-Go settings do not count. The
    // DT screen refuses even with both flags set.
    struct Case {
        const char* what;
        const char* screen;
        const char* view;
        bool reward, flowBox;
        const char* rewardsFeedback;
        bool cptAudio, hasSound, plays;
    };
    const Case cases[] = {
        {"chart view, condition met", "CT", "chart", true, false, "Music", true, true, true},
        {"other pages too", "BT", "bfvMeter", true, false, "Ambience", true, true, true},
        {"condition not met", "CT", "chart", false, true, "Music", true, true, false},
        {"reward setting off", "CT", "chart", true, false, "Off", true, true, false},
        {"no sound loaded", "CT", "chart", true, false, "Music", true, false, false},
        {"aquarium page", "DT", "chart", true, true, "Music", true, true, false},
        {"Go/No-Go muted", "CT", "GoNoGo", true, false, "Music", false, true, false},
        {"Go/No-Go with audio", "CT", "GoNoGo", true, false, "Music", true, true, true},
        {"neurogram without Flow box", "CT", "xHair", true, false, "Music", true, true, false},
        {"neurogram Flow box, reward off", "CT", "xHair", false, true, "Off", true, true, true},
        {"second neurogram view", "CT", "xHairOT", false, true, "Music", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.curScreen = QString::fromLatin1(c.screen);
        app.curBrainTrainScreen = QString::fromLatin1(c.view);
        app.isRewardConditionMet = c.reward;
        app.isNeurogramFlowBoxOn = c.flowBox;
        app.audio_reward = c.hasSound ? audio.loadStream(QStringLiteral("sounds/Music.mp3")) : nullptr;
        set("rewardsFeedback", QString::fromLatin1(c.rewardsFeedback));
        set("CPTAudioFeedback", c.cptAudio);
        EXPECT_EQ(lib->canPlayFlowAudio(), c.plays);
        lib->toggleFlowAudio(true);
        EXPECT_EQ(ch(4).active, c.plays);
        EXPECT_EQ(lib->rewardLoopState() != State::Off, c.plays);
        // Take it down again for the next case.
        app.isRewardConditionMet = false;
        // Both flags have to be cleared first, since toggleFlowAudio(false) leaves a loop whose
        // condition still holds. The 60 ms then cover the default 50 ms fade-out.
        app.isNeurogramFlowBoxOn = false;
        lib->toggleFlowAudio(false);
        advance(60);
        ASSERT_FALSE(ch(4).active);
        ASSERT_EQ(lib->rewardLoopState(), State::Off);
    }
}

TEST_F(AudioLibTest, RewardLoopStaysOrGoesByTheViewsCondition) {
    meetReward();
    lib->toggleFlowAudio(true);
    advance(600);
    // On Go/No-Go without its audio it never stays, whatever the bands do.
    app.curBrainTrainScreen = QStringLiteral("GoNoGo");
    set("CPTAudioFeedback", false);
    // The reward flag is still set here; the muted Go/No-Go view overrules it.
    lib->toggleFlowAudio(false);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingOut);
    advance(60);
    // The neurogram's loop stays while the Flow box is on, even with the bands lost.
    app.curBrainTrainScreen = QStringLiteral("xHair");
    app.isNeurogramFlowBoxOn = true;
    app.isRewardConditionMet = false;
    lib->toggleFlowAudio(true);
    advance(600);
    lib->toggleFlowAudio(false);
    EXPECT_EQ(lib->rewardLoopState(), State::Playing);
    app.isNeurogramFlowBoxOn = false;
    app.isRewardConditionMet = true;   // the chart's flag does not count here
    lib->toggleFlowAudio(false);
    EXPECT_EQ(lib->rewardLoopState(), State::FadingOut);
}

TEST_F(AudioLibTest, SessionStopLeavesTheFlagUntilTheNextLetGo) {
    meetReward();
    lib->toggleFlowAudio(true);
    lib->playAudio(50.0);
    lib->playCohoBeepSound(100);
    ASSERT_EQ(lib->lastShortSoundChannel(), 3);
    // The cue tone's channel is not the session's to stop.
    ASSERT_EQ(audio.play(audio.loadSound(QStringLiteral("sounds/wrong.mp3")), {.channel = 5}), 5);
    advance(100);
    lib->stopSessionChannels();
    EXPECT_FALSE(ch(1).active);
    EXPECT_FALSE(ch(3).active);
    EXPECT_FALSE(ch(4).active);
    EXPECT_TRUE(ch(5).playing);
    // The loop is gone but the module still counts it as playing: no new start.
    EXPECT_TRUE(lib->isFlowAudioPlaying());
    lib->toggleFlowAudio(true);
    EXPECT_FALSE(ch(4).active);
    // A session start lets it go first, then asks again 50 ms later.
    app.isRewardConditionMet = false;
    // No sound is left to fade, yet this call is what brings the state back to Off, checked after
    // the default 50 ms.
    lib->toggleFlowAudio(false);
    advance(50);
    EXPECT_EQ(lib->rewardLoopState(), State::Off);
    app.isRewardConditionMet = true;
    lib->toggleFlowAudio(true);
    EXPECT_TRUE(ch(4).playing);
}

TEST_F(AudioLibTest, RewardLoopPlaysTenMinutesWithoutAGap) {
    meetReward();
    lib->toggleFlowAudio(true);
    // The first second takes in the 500 ms fade-in and is not inspected. After that, window and
    // step are both 1000 ms, so no stretch of the mix is skipped while the one-second file repeats
    // some 600 times.
    advance(1000);
    float lowest = 1.0f;
    for (int second = 0; second < 10 * 60; ++second) {
        advance(1000);
        audio.sync();
        for (float v : audio.recentMix(1000)) lowest = std::min(lowest, v);
        if (lowest < 0.49f) {
            ADD_FAILURE() << "gap in the loop at second " << second;
            break;
        }
    }
    EXPECT_FLOAT_EQ(lowest, 0.5f);
    EXPECT_EQ(lib->rewardLoopState(), State::Playing);
    EXPECT_EQ(ch(4).loopsLeft, -1);
}

TEST_F(AudioLibTest, RewardSoundLoadsByTheSettings) {
    const struct {
        const char* rewardsFeedback;
        bool neuro;
        const char* file;   // null: none
    } cases[] = {
        {"Music", false, "sounds/Music.mp3"},
        {"Ambience", false, "sounds/Ambience.mp3"},
        {"Off", true, "sounds/Music.mp3"},
        {"Off", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewardsFeedback);
        set("rewardsFeedback", QString::fromLatin1(c.rewardsFeedback));
        set("neuroAudioFeedback", c.neuro);
        // The return value says whether a sound is now loaded. With Off and no neuro feedback
        // app.audio_reward is emptied, so the Music of the case before does not linger.
        EXPECT_EQ(lib->loadRewardAudio(), c.file != nullptr);
        if (c.file) {
            ASSERT_TRUE(app.audio_reward);
            EXPECT_TRUE(app.audio_reward->file.endsWith(QString::fromLatin1(c.file)));
        } else {
            EXPECT_FALSE(app.audio_reward);
        }
    }
    // A file that does not load leaves no sound, so no loop can start.
    QFile::remove(dir.path() + "/res/sounds/Ambience.mp3");
    set("rewardsFeedback", QStringLiteral("Ambience"));
    // This file was loaded in the second case above; the load has to fail all the same, not hand
    // back the earlier sound.
    EXPECT_FALSE(lib->loadRewardAudio());
    app.isRewardConditionMet = true;
    EXPECT_FALSE(lib->canPlayFlowAudio());
}

// --- short sounds -----------------------------------------------------------------

TEST_F(AudioLibTest, BeepsTakeAFreeChannelAboveTheReservedOnes) {
    lib->playCohoBeepSound(100);   // channels 1 and 2 free but reserved
    EXPECT_EQ(lib->lastShortSoundChannel(), 3);
    plat::ChannelState s = ch(3);
    EXPECT_TRUE(s.file.endsWith(QStringLiteral("sounds/beep_3.mp3")));
    EXPECT_EQ(s.loops, 0);
    EXPECT_FLOAT_EQ(s.volume, 0.5f);
    EXPECT_LT(s.fadeGain, 0.1f);   // 70 ms fade-in
    meetReward();
    lib->toggleFlowAudio(true);
    // The argument picks the file: 100 gives beep_3, 89 gives beep_4.
    lib->playCohoBeepSound(89);    // 3 and 4 busy
    EXPECT_EQ(lib->lastShortSoundChannel(), 5);
    EXPECT_TRUE(ch(5).file.endsWith(QStringLiteral("sounds/beep_4.mp3")));
    EXPECT_FALSE(ch(1).active);
    EXPECT_FALSE(ch(2).active);

    // Played to its end: the channel is free again at full volume.
    advance(201);
    EXPECT_FALSE(ch(3).active);
    EXPECT_FLOAT_EQ(audio.getVolume(3), 1.0f);
    EXPECT_FLOAT_EQ(audio.getVolume(5), 1.0f);

    // Stopped from outside: the volume is put back too.
    lib->playErrorSound();         // showCPT is off by default
    // 0 stands for a call that played nothing.
    EXPECT_EQ(lib->lastShortSoundChannel(), 0);
    set("showCPT", true);
    lib->playErrorSound();
    ASSERT_EQ(lib->lastShortSoundChannel(), 3);
    EXPECT_FLOAT_EQ(ch(3).fadeGain, 1.0f);   // no fade-in
    EXPECT_TRUE(ch(3).file.endsWith(QStringLiteral("sounds/wrong.mp3")));
    audio.stop(3);
    EXPECT_FLOAT_EQ(audio.getVolume(3), 1.0f);
}

TEST_F(AudioLibTest, WithoutReservationBeepsStartSearchingAtTwo) {
    plat::Audio fresh{sched, dispatcher, false};
    fresh.setBaseDirectory(dir.path() + "/res");
    // Shares the scheduler, state and settings but has a mixer of its own with nothing reserved.
    // The tone holds channel 1, so the beep gets 2, where the fixture's mixer gives 3.
    AudioLib other{{.audio = fresh, .scheduler = sched, .state = app, .settings = settings}};
    other.playAudio(50.0);
    other.playCohoBeepSound(100);
    EXPECT_EQ(other.lastShortSoundChannel(), 2);
}

TEST_F(AudioLibTest, BeepsFollowTheirSettingsAndTheView) {
    const struct {
        const char* what;
        const char* view;
        bool coho, cptAudio;
        bool coherencePlays, quietEyePlays;
    } cases[] = {
        {"chart view", "chart", true, true, true, true},
        {"coherence feedback off", "chart", false, true, false, false},
        {"Go/No-Go muted", "GoNoGo", true, false, false, false},
        {"Go/No-Go with audio", "GoNoGo", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app.curBrainTrainScreen = QString::fromLatin1(c.view);
        set("cohoFeedback", c.coho);
        set("CPTAudioFeedback", c.cptAudio);
        lib->playCohoBeepSound(100);
        // A refused call sets this back to 0, so the channel of the case before cannot pass for a
        // new beep.
        EXPECT_EQ(lib->lastShortSoundChannel() != 0, c.coherencePlays);
        // Go/No-Go mutes this beep even when its audio setting is on, unlike the coherence beep.
        lib->playQuiteEyeBeepSound();
        EXPECT_EQ(lib->lastShortSoundChannel() != 0, c.quietEyePlays);
        if (c.quietEyePlays) {
            EXPECT_TRUE(ch(lib->lastShortSoundChannel()).file.endsWith(QStringLiteral("beep_4.mp3")));
        }
        audio.stop(0);
    }
}

TEST_F(AudioLibTest, CueToneSoundsOnceOnChannelFiveAndStartsOverWhenAskedAgain) {
    // A low volume left on the channel: the cue tone has to set its own, 1.0.
    audio.setVolume(0.2f, 5);
    lib->playCueTone();
    plat::ChannelState s = ch(5);
    ASSERT_TRUE(s.playing);
    EXPECT_TRUE(s.file.endsWith(QStringLiteral("sounds/tone.mp3")));
    EXPECT_EQ(s.loops, 0);
    EXPECT_FLOAT_EQ(s.volume, 1.0f);
    advance(25);
    EXPECT_NEAR(ch(5).fadeGain, 0.5f, 0.05f);   // 50 ms fade-in
    // 25 + 275 ms is 300 ms into a 400 ms tone. The second request starts it from the beginning,
    // so it ends 400 ms after that request, between the checks at 399 and 401.
    advance(275);
    lib->playCueTone();
    EXPECT_LT(ch(5).positionMs, 1.0);
    advance(399);
    EXPECT_TRUE(ch(5).playing);
    advance(2);
    EXPECT_FALSE(ch(5).active);
}

TEST_F(AudioLibTest, PauseAndResumeEveryChannel) {
    meetReward();
    lib->toggleFlowAudio(true);
    lib->playAudio(50.0);
    lib->playCohoBeepSound(100);
    // Half of the 200 ms beep. The 1000 ms of pause do not count, so about 100 ms are left on
    // resume and the beep is over after 150.
    advance(100);
    lib->pauseAll();
    for (int c : {1, 3, 4}) EXPECT_TRUE(ch(c).paused) << c;
    advance(1000);
    EXPECT_TRUE(ch(3).paused);   // a paused beep does not run out
    lib->playAudio(259.0);       // nor does the tone wake up
    EXPECT_TRUE(ch(1).paused);
    lib->resumeAll();
    for (int c : {1, 3, 4}) EXPECT_TRUE(ch(c).playing) << c;
    advance(150);
    EXPECT_FALSE(ch(3).active);
}

} // namespace
