// The brain-state profile, the BFV colour and gauge scales and the avatar states.
#include "headband/avatarLib.h"
#include "headband/bfvDataLib.h"
#include "headband/bfvLib.h"
#include "headband/profile.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Checks the headband calculations on plain numbers, with no app or display started. Flow and
// coherence go in and a level with a score comes out, which in turn pick the gauge's name,
// pictures and pointer angle; separate tables cover the BFV colour, needle and advice scales. Most
// tests walk a table of rows, and the rows sit on or near the borders between ranges, so that a
// moved limit shows up. The avatar tests differ in that one object is carried through a list of
// steps, where the order of the steps is part of the test.
TEST(Profile, LevelAndScoreWithInputsHeldInRange) {
    // Comparisons with NaN are false, so a plain hold between 0 and 100 would let it through. The
    // last row needs it replaced by 0 before the level is chosen.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double flow, coherence; int level; double score; };
    // Coherence 49 and 50 lie on either side of a level border: with a high flow, 50 gives level 1
    // and 49 gives level 3. The three level 2 rows fit 1.67 * (coherence - 50) + 0.24 * flow: 83.5
    // at 0 and 100, 83.5 + 12 = 95.5 at 50 and 100, and 16.7 at 0 and 60.
    const Case cases[] = {
        {70, 50, 1, 0},
        {100, 100, 1, 100},
        {0, 100, 2, 83.5},
        {100, 49, 3, 100},        // 118 by the formula: held at the top of the range
        {1, 0, 4, 50},
        {0, 0, 4, 0},
        {1, 10, 0, -1},           // no profile matches
        {150, 120, 1, 100},       // out of range: taken as 100 and 100
        {-5, -10, 4, 0},          // taken as 0 and 0
        {100, -20, 3, 19.8},      // coherence taken as 0
        {50, 150, 2, 95.5},       // coherence taken as 100
        {nan, 60, 2, 16.7},       // no number: flow 0
    };
    for (const Case& c : cases) {
        const headband::ProfileLevel p = headband::getProfileLevel(c.flow, c.coherence);
        EXPECT_EQ(p.level, c.level) << c.flow << " " << c.coherence;
        EXPECT_DOUBLE_EQ(p.score, c.score) << c.flow << " " << c.coherence;
    }
    // The duration of 600 must not change the result: flow 0 and coherence 100 give the same level
    // and score as in the table above.
    const headband::ProfileLevel withDuration = headband::getProfile(0, 100, 600);
    EXPECT_EQ(withDuration.level, 2);
    EXPECT_DOUBLE_EQ(withDuration.score, 83.5);
}

TEST(Profile, RoundingAndCoherenceHelpers) {
    // Together with the next check this fixes how ties are handled: std::round would take -2.5
    // away from zero to -3.
    EXPECT_DOUBLE_EQ(headband::profile_round(2.5), 3);
    EXPECT_DOUBLE_EQ(headband::profile_round(-2.5), -2);   // halves go up
    // The second argument is the number of decimals kept: 1.25 becomes 12.5, goes up to 13 and
    // comes back as 1.3.
    EXPECT_DOUBLE_EQ(headband::profile_round(1.25, 1), 1.3);
    // The values follow 100 - 20 * x, held between 0 and 100: 0.5 gives 90, 6 would give -20 and
    // is held at 0, and -1 would give 120 and is held at 100.
    EXPECT_DOUBLE_EQ(headband::getCoherence(0.5), 90);
    EXPECT_DOUBLE_EQ(headband::getCoherence(6), 0);
    EXPECT_DOUBLE_EQ(headband::getCoherence(-1), 100);
    // The count is first scaled to 30 s, 3 * 30 / 60 = 1.5, and then goes through the same line as
    // above: 100 - 20 * 1.5 = 70.
    const headband::CoherencePercent cp = headband::getCoherencePercent(3, 60);   // 1.5 per 30 s
    EXPECT_DOUBLE_EQ(cp.x, 1.5);
    EXPECT_DOUBLE_EQ(cp.coherence, 70);
    // With a time of zero there is no rate to form, and the result is coherence 0, not the 100
    // that a rate of zero would give.
    EXPECT_DOUBLE_EQ(headband::getCoherencePercent(3, 0).coherence, 0);
}

TEST(Profile, GaugeNeverShowsFlowForAnInvalidLevel) {
    struct Case { int level; double score; const char* name; const char* face; double angle; };
    // The angle is the level's start plus its span times score / 100, with the score held between
    // 0 and 100. Level 1 at 50 gives 157 + 44 * 0.5 = 179; level -3 takes the Stress range and
    // gives -20.5 + 43 * 0.4 = -3.3. The score -1 counts as 0.
    const Case cases[] = {
        {1, 50, "Flow", "happy.png", 179},
        {2, 100, "Coherent", "motivated.png", 140.5},
        {3, 118, "Relax", "calm.png", 82.5},      // pointer held at the end of its range
        {4, 0, "Stress", "worry.png", -20.5},
        {0, -1, "Stress", "worry.png", -20.5},
        {-3, 40, "Stress", "worry.png", -3.3},
        {7, 100, "Stress", "worry.png", 22.5},
    };
    for (const Case& c : cases) {
        const auto g = headband::getProfileGauge(c.level, c.score);
        // The value is read through the optional just below, so an empty one has to end the test
        // here.
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->profile.name, c.name) << c.level;
        EXPECT_EQ(g->profile.faceImage, c.face) << c.level;
        EXPECT_NEAR(g->pointerAngle, c.angle, 1e-9) << c.level;
    }
    EXPECT_EQ(headband::getProfileGauge(1, 50)->profile.pointerImage, "happy-pointer.png");
    // A missing level or score gives no gauge at all, unlike an invalid level, which falls back to
    // Stress.
    EXPECT_FALSE(headband::getProfileGauge(std::nullopt, 50).has_value());
    EXPECT_FALSE(headband::getProfileGauge(2, std::nullopt).has_value());
    // The lookup itself has no fallback: level 0 finds nothing here, though the gauge above still
    // draws Stress for it.
    EXPECT_FALSE(headband::profileInfo(0).has_value());
}

TEST(BfvScale, ColourRamp) {
    struct Case { double value; const char* colour; };
    // The ends are open: -4 takes the same blue as 1.99, and 30 the same red as 17. In between the
    // colour moves in steps, so neighbours such as 4.95 and 6 may share one.
    const Case cases[] = {
        {1.99, "0000FF"}, {-4, "0000FF"}, {2.5, "002BFF"}, {3.45, "007FFF"}, {4.95, "00FFFF"},
        {6, "00FFFF"}, {8.5, "00FFBB"}, {9, "00FF78"}, {10.5, "00FF00"}, {12.2, "7FFF00"},
        {12.8, "ECFF00"}, {14, "FFFF00"}, {15.5, "FFBB00"}, {16, "FF7800"}, {17, "FF0000"}, {30, "FF0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(headband::getBFVColor(c.value), c.colour) << c.value;
}

TEST(BfvScale, GaugeAngles) {
    struct Case { double value; const char* mode; double angle; };
    // Both scales move 12 degrees per unit up to 10 and 15 per unit above it, in opposite
    // directions. The sAvg angle wraps at 360: 270 + 8 * 15 = 390 becomes 30. The mAvg angle is
    // not wrapped: 90 - 8 * 15 = -30.
    const Case cases[] = {
        {0, "sAvg", 150}, {5, "sAvg", 210}, {10, "sAvg", 270}, {14, "sAvg", 330}, {18, "sAvg", 30},
        {0, "mAvg", 210}, {10, "mAvg", 90}, {12, "mAvg", 60}, {18, "mAvg", -30},
    };
    for (const Case& c : cases) {
        const headband::BfvGaugePoint p = headband::getBFVData(c.value, QString::fromLatin1(c.mode));
        EXPECT_DOUBLE_EQ(p.angle, c.angle) << c.value << c.mode;
        EXPECT_DOUBLE_EQ(p.value, c.value);
    }
    EXPECT_DOUBLE_EQ(headband::getBFVData(14).angle, 330);   // session needle by default
}

TEST(BfvScale, AdviceByRange) {
    // The upper limit belongs to its range: exactly 5 still gets the first text, and 5.01 the next
    // one.
    EXPECT_TRUE(headband::getDescriptor(5).startsWith("Abnormally parasympathetic"));
    EXPECT_TRUE(headband::getDescriptor(5.01).startsWith("Elevated parasympathetic"));
    EXPECT_EQ(headband::getDescriptor(13), "Great Job. You will be able to extend yourself at work.");
    EXPECT_EQ(headband::getDescriptor(22), "Elevated sympathetic stimulation. Suggest seek medical attention.");
    EXPECT_TRUE(headband::getDescriptor(25).startsWith("Abnormally sympathetic"));
}

TEST(BfvDataTable, RowsBetweenAnchors) {
    struct Case { double value; double bfv; double angle; const char* colour; const char* adviceStart; };
    // Between anchors the angle is interpolated: 1.5 lies halfway between 210 at anchor 1 and the
    // next anchor, giving 205.625. Colour and advice are not blended but taken as they stand in
    // the row.
    const Case cases[] = {
        {0.4, 1, 210, "FF2A00", "Abnormally parasympathetic"},     // below 1 counts as 1
        {1.5, 1.5, 205.625, "FF2A00", "Abnormally parasympathetic"},
        {10.5, 10, 90, "9DF40B", "Great Work"},                    // anchor 10's rows stay 10
        {12.3, 8.7, 69.7, "A0F70A", "Trending to elevated sympathetic"},
        {16.2, 5.8, 36.662, "CDFB00", "Elevated sympathetic"},
        {19.5, 4, 9.165, "EFFC00", "Elevated sympathetic"},        // anchor 19 and 20 share bfv 4
        {21.5, 3, 359.75, "F8DE00", "Abnormally symathetic"},      // through 0 degrees
        {29.9, 0, 330.35, "FE4100", "Abnormally symathetic"},
        {30, 0, 330, "FE3200", "Abnormally symathetic"},
        {45, 0, 330, "FE3200", "Abnormally symathetic"},           // past the table: the last anchor
    };
    for (const Case& c : cases) {
        const headband::BfvDataRow r = headband::getValues(c.value);
        EXPECT_DOUBLE_EQ(r.bfv, c.bfv) << c.value;
        EXPECT_NEAR(r.angle, c.angle, 1e-9) << c.value;
        EXPECT_EQ(r.color, c.colour) << c.value;
        EXPECT_TRUE(r.descriptor.startsWith(QString::fromLatin1(c.adviceStart))) << c.value << " " << r.descriptor.toStdString();
    }
    // Rows are found by their exact text key with one decimal: "5.3" has a row, while "5" finds
    // none although the number lies within the table.
    EXPECT_TRUE(headband::bfvDataRow(QStringLiteral("5.3")).has_value());
    EXPECT_FALSE(headband::bfvDataRow(QStringLiteral("30.1")).has_value());
    EXPECT_FALSE(headband::bfvDataRow(QStringLiteral("5")).has_value());
}

TEST(AvatarStates, FreshStatesAreAllFalse) {
    // A const object is enough because reading the flags changes nothing; the comparison covers
    // the whole flag set at once.
    const headband::AvatarStates a;
    EXPECT_EQ(a.getCurrentAvatarStates(), headband::AvatarFlags{});
}

TEST(AvatarStates, SignalQualityBands) {
    // One object runs through all the steps, so a row marked unchanged shows the state left by the
    // row before it. Reordering the rows would change what they expect.
    headband::AvatarStates a;
    struct Step { double quality; bool zazovo, leftBrain, quietEye; int zazovoLevel; };
    // After 5 has set level 3, the 95 row must keep it, while exactly 90 still counts as a band
    // and clears it. Quality 30 keeps zazovo but drops quietEye and lowers the level to 1.
    const Step steps[] = {
        {60, false, true, false, 0},
        {46, false, true, false, 0},    // 45 to 47: unchanged
        {5, true, false, true, 3},
        {95, true, false, true, 3},     // above 90: unchanged
        {30, true, false, false, 1},
        {90, false, true, false, 0},
    };
    for (const Step& s : steps) {
        a.processAvatarStates(s.quality);
        const headband::AvatarFlags f = a.getCurrentAvatarStates();
        EXPECT_EQ(f.zazovo, s.zazovo) << s.quality;
        EXPECT_EQ(f.leftBrain, s.leftBrain) << s.quality;
        EXPECT_EQ(f.quietEye, s.quietEye) << s.quality;
        EXPECT_EQ(a.currentZazovo, s.zazovoLevel) << s.quality;
    }
}

TEST(AvatarStates, HeadbandStateCodes) {
    headband::AvatarStates a;
    struct Step { int code; const char* value; double quality; bool narrow, medium, wide, tension, blink; int focus; };
    // The three focus flags exclude one another, and currentFocus follows them as 1, 2 or 3. A
    // blink needs an earlier "0" to set the mark and then a non-zero value at an accepted quality;
    // once shown, it lasts until the next "0".
    const Step steps[] = {
        {7004, "2", 50, true, false, false, false, false, 1},
        {7004, "x", 50, true, false, false, false, false, 1},     // other value: nothing
        {7005, "1", 50, false, true, false, false, false, 2},
        {7006, "1", 50, false, false, true, false, false, 3},
        {7007, "0", 50, false, false, true, false, false, 3},     // ignored code
        {7006, "0", 50, false, false, false, false, false, 0},
        {7009, "1", 50, false, false, false, true, false, 0},
        {7009, "5", 50, false, false, false, false, false, 0},
        {7010, "1", 50, false, false, false, false, false, 0},    // no blink mark yet
        {7010, "0", 50, false, false, false, false, false, 0},    // sets the mark
        {7010, "1", 80, false, false, false, false, false, 0},    // quality too high: mark kept
        {7010, "2", 50, false, false, false, false, true, 0},     // blink, mark cleared
        {7010, "1", 50, false, false, false, false, true, 0},
        {7010, "0", 50, false, false, false, false, false, 0},
    };
    for (const Step& s : steps) {
        a.processAllAvatarStates(s.code, QString::fromLatin1(s.value), s.quality);
        const headband::AvatarFlags f = a.getCurrentAvatarStates();
        // Several codes and values occur more than once, so the failure text names both.
        const std::string at = std::to_string(s.code) + " " + s.value;
        EXPECT_EQ(f.narrowFocus, s.narrow) << at;
        EXPECT_EQ(f.mediumFocus, s.medium) << at;
        EXPECT_EQ(f.wideFocus, s.wide) << at;
        EXPECT_EQ(f.faceTension, s.tension) << at;
        EXPECT_EQ(f.blink, s.blink) << at;
        EXPECT_EQ(a.currentFocus, s.focus) << at;
    }
    // Code 7008 is checked apart from the table through its own level field, which goes to 1 and
    // back to 0.
    a.processAllAvatarStates(7008, QStringLiteral("1"), 50);
    EXPECT_EQ(a.currentAnxiety, 1);
    a.processAllAvatarStates(7008, QStringLiteral("0"), 50);
    EXPECT_EQ(a.currentAnxiety, 0);
}

TEST(AvatarStates, FaceLayoutOnPhoneAndTablet) {
    const headband::AvatarFaceLayout phone = headband::avatarFaceLayout(1080, 1920, false);
    EXPECT_DOUBLE_EQ(phone.centreX, 540);
    EXPECT_DOUBLE_EQ(phone.centreY, 960);
    EXPECT_DOUBLE_EQ(phone.scale, 0.8);
    // Ids and sheets are parallel lists: the entry at one index names the sprite, and the other
    // list's entry at that index gives its picture.
    EXPECT_EQ(phone.spriteIds[0], "zazovo");
    EXPECT_EQ(phone.spriteSheets[0], "images/avatar/6_rightbrain.png");
    const headband::AvatarFaceLayout tablet = headband::avatarFaceLayout(1536, 2048, true);
    // On a tablet the face sits a little above the middle, at 48 percent of the height, and is
    // drawn smaller than on a phone.
    EXPECT_DOUBLE_EQ(tablet.centreY, 2048 * 0.48);
    EXPECT_DOUBLE_EQ(tablet.scale, 0.6);
}

} // namespace
