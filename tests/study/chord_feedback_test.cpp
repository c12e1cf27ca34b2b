/*
 * Checks how a focus score turns into the volumes of a five-note chord, first as plain arithmetic
 * and then on a player with its audio channels. The static noteVolumes picks a score band, which
 * sets both the share of the volume range and the number of sounding notes. The player applies
 * such volumes to five looping channels and glides to them as the scheduler advances. It has to be
 * initialised before a score has any effect, and cleanup gives the channels back.
 */
#include "study/MidiFeedbackPlayer.h"

#include "core/settingsData.h"
#include "platform/audio.h"
#include "support/platform_options.h"

#include <gtest/gtest.h>

using study::MidiFeedbackPlayer;

TEST(ChordFeedback, NoteVolumesByScoreBandDirectionAndChord) {
    struct Case {
        const char* what;
        double score;
        const char* volume;
        const char* chord;
        double min, max;
        std::array<double, 5> want;   // C, E, G, B, D
    };
    // One third of the range, because each score band (0 to 60, 60 to 80, 80 to 100) covers a
    // third of it. A score of 70 lies half-way through the middle band: 0.25 + 0.15 + 0.075 =
    // 0.475.
    const double t = 0.15;   // (0.70 - 0.25) / 3
    // By rising band, "positive" sounds 2, 3 and 4 notes, and any other word 4, 3 and 2. A band's
    // upper edge belongs to it, so 80 still sounds three notes. "highToLow" mirrors the volume: at
    // 30, half-way through the lowest band, it is 0.7 - 0.075 = 0.625.
    const Case cases[] = {
        {"70, rising volume", 70, "lowToHigh", "positive", 0.25, 0.7, {0.475, 0.475, 0.475, 0, 0}},
        {"90, rising, adding notes", 90, "lowToHigh", "positive", 0.25, 0.7, {0.625, 0.625, 0.625, 0.625, 0}},
        {"30, falling, removing notes", 30, "highToLow", "negative", 0.25, 0.7, {0.625, 0.625, 0.625, 0.625, 0}},
        {"0 with two notes at the minimum", 0, "lowToHigh", "positive", 0.25, 0.7, {0.25, 0.25, 0, 0, 0}},
        {"100 never above 0.8", 100, "lowToHigh", "positive", 0.25, 1.0, {0.8, 0.8, 0.8, 0.8, 0}},
        {"exactly 80 is the middle band's top", 80, "lowToHigh", "negative", 0.25, 0.7,
         {0.25 + 2 * t, 0.25 + 2 * t, 0.25 + 2 * t, 0, 0}},
        {"80.5 removing notes", 80.5, "lowToHigh", "negative", 0.25, 0.7, {0.55 + 0.15 * 0.5 / 20, 0.55 + 0.15 * 0.5 / 20, 0, 0, 0}},
        {"exactly 60 is the lowest band's top", 60, "lowToHigh", "positive", 0.25, 0.7, {0.25 + t, 0.25 + t, 0, 0, 0}},
        {"above 100 sounds as 100", 140, "lowToHigh", "positive", 0.25, 0.7, {0.7, 0.7, 0.7, 0.7, 0}},
        {"below 0 sounds as 0", -5, "lowToHigh", "positive", 0.25, 0.7, {0.25, 0.25, 0, 0, 0}},
        {"an unknown direction rises", 0, "sideways", "positive", 0.25, 0.7, {0.25, 0.25, 0, 0, 0}},
        {"an unknown chord removes notes", 90, "lowToHigh", "other", 0.25, 0.7, {0.625, 0.625, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto v = MidiFeedbackPlayer::noteVolumes(c.score, c.volume, c.chord, c.min, c.max);
        for (int n = 0; n < 5; ++n) EXPECT_NEAR(v[size_t(n)], c.want[size_t(n)], 1e-9) << c.what << ", note " << n;
    }
    // A narrow range barely moves the volume while the chord still changes.
    const auto at59 = MidiFeedbackPlayer::noteVolumes(59, "lowToHigh", "positive", 0.5, 0.51);
    const auto at61 = MidiFeedbackPlayer::noteVolumes(61, "lowToHigh", "positive", 0.5, 0.51);
    EXPECT_NEAR(at59[0], at61[0], 0.005);
    // G is silent at 59 and sounds at 61, since crossing 60 adds the third note whatever the width
    // of the volume range.
    EXPECT_EQ(at59[2], 0);
    EXPECT_GT(at61[2], 0);
}

namespace {

// The member order matters: the settings use the platform's storage, and the player uses both.
// Members are destroyed in reverse, so the player goes while its audio and scheduler still exist.
struct ChordPlayerTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    MidiFeedbackPlayer player{{.audio = platform.audio(), .scheduler = platform.scheduler(), .settings = settings}};
    void advanceMs(int ms) { platform.scheduler().advanceBy(ms); }
    float volumeOf(int note) { return platform.audio().getVolume(player.channelOf(note)); }
};

} // namespace

TEST_F(ChordPlayerTest, FiveSilentLoopsThatGlideToTheScoresChordAndStopAtCleanup) {
    // Neither call may take a channel or fail while the player is not initialised.
    player.updateFocusScore(50);
    player.muteAll();   // nothing before init
    EXPECT_EQ(platform.audio().usedChannels(), 0);
    // The settings hold percentages: 25 and 70 act as 0.25 and 0.7 in noteVolumes, which is why a
    // score of 70 ends at 0.475 below.
    settings.setInMemory("brastelStudyMidiVolumeMin", 25);
    settings.setInMemory("brastelStudyMidiVolumeMax", 70);
    player.init();
    ASSERT_TRUE(player.isInitialized());
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const int ch = player.channelOf(n);
        EXPECT_GE(ch, MidiFeedbackPlayer::kFirstChannel);
        EXPECT_NE(ch, 5) << "never the cue tone's channel";
        EXPECT_TRUE(platform.audio().isChannelPlaying(ch));
        EXPECT_EQ(platform.audio().channelState(ch).loops, -1);
        EXPECT_EQ(volumeOf(n), 0);
    }
    player.updateFocusScore(70);
    advanceMs(90);
    EXPECT_GT(volumeOf(0), 0.1f);
    // The target is 0.475, so an even glide would stand near 0.24 here. The wide bounds leave room
    // for the size of its steps.
    EXPECT_LT(volumeOf(0), 0.4f) << "half-way through the glide";
    advanceMs(100);
    EXPECT_NEAR(volumeOf(0), 0.475, 1e-6);
    EXPECT_NEAR(volumeOf(2), 0.475, 1e-6);
    EXPECT_EQ(volumeOf(3), 0);
    EXPECT_EQ(volumeOf(4), 0) << "D plays silently throughout";
    player.updateFocusScore(std::nullopt);   // a missing score does nothing
    player.muteAll();
    advanceMs(200);
    EXPECT_EQ(volumeOf(0), 0);
    EXPECT_TRUE(platform.audio().isChannelPlaying(player.channelOf(0))) << "muted, not stopped";
    player.cleanup();
    EXPECT_FALSE(player.isInitialized());
    EXPECT_EQ(platform.audio().usedChannels(), 0);
    player.cleanup();   // twice is harmless
    // A score that arrives after cleanup must not bring the loops back.
    player.updateFocusScore(90);
    EXPECT_EQ(platform.audio().usedChannels(), 0);
}
