// The built resource folder holds every picture and sound the app loads,
// under its exact name; sprite sheets are cut on a whole frame grid, and the
// loops join without a step.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>

namespace {

// The folder macro must expand to a string literal, because it is joined to the slash at compile
// time.
QString resource(const char* name) { return QStringLiteral(SOLVANE_RESOURCE_DIR "/") + QString::fromUtf8(name); }

// A picture: its size in content units as the screens use it (0 when the
// screens give none) and its frame grid (across, stacked). The pixel size
// must be the content size times one whole scale, so that every frame is a
// whole number of pixels and the grid lines fall on pixel edges.
struct Picture {
    const char* name;
    // Both sizes cover the whole sheet, not one frame. A width of 0 skips the size check, while
    // the grid and decoding checks still run.
    int contentW, contentH;
    int across = 1, stacked = 1;
};

// In {"images/home/start.png", 160, 40, 4} the sheet is 160 by 40 units and holds four frames of
// 40 by 40. The avatar sheets of 480 by 810 with 1, 3 hold three frames of 480 by 270, one above
// the other.
const Picture kPictures[] = {
    {"Launch.png", 750, 1334},
    {"images/spinner.png", 200, 200},
    {"images/popup_icons/success.png", 65, 65},
    {"images/popup_icons/warning.png", 65, 65},
    {"images/popup_icons/tooltip-bubble.png", 260, 130},
    {"images/popup_icons/tooltip-bubble-v.png", 260, 130},
    {"images/checkboxSheet_white.png", 80, 40, 2},
    {"images/checkboxSheet_black.png", 80, 40, 2},
    {"images/checkboxSheet_purple.png", 80, 40, 2},
    {"images/checkboxSheet_green.png", 80, 40, 2},
    {"images/widget-slider.png", 220, 20},
    {"images/Drovana/fish.small.red.png", 56, 40},
    {"images/Drovana/fish.small.blue1.png", 56, 40},
    {"images/Drovana/fish.small.blue2.png", 56, 40},
    {"images/Drovana/fish.small.blue3.png", 56, 40},
    {"images/Drovana/aquariumbackgroundIPhone.jpg", 375, 667},
    {"images/Drovana/1.png", 230, 140},
    {"images/Drovana/2.png", 230, 140},
    {"images/Drovana/3.png", 230, 140},
    {"images/Drovana/4.png", 230, 140},
    {"images/btn1.png", 70, 35},
    {"images/save.png", 20, 20},
    {"images/stroke.png", 0, 0},
    {"images/brush.png", 0, 0},
    {"images/mask.png", 0, 0},
    {"images/popup_icons/close.png", 40, 40},
    {"images/menu.png", 31, 25},
    {"images/close.png", 45, 45},
    {"images/profile/happy.png", 200, 200},
    {"images/profile/happy-pointer.png", 20, 12},
    {"images/profile/motivated.png", 200, 200},
    {"images/profile/motivated-pointer.png", 20, 12},
    {"images/profile/calm.png", 200, 200},
    {"images/profile/calm-pointer.png", 20, 12},
    {"images/profile/worry.png", 200, 200},
    {"images/profile/worry-pointer.png", 20, 12},
    {"images/avatar/0_base.png", 480, 270},
    {"images/avatar/6_rightbrain.png", 480, 810, 1, 3},
    {"images/avatar/5_leftbrain.png", 480, 810, 1, 3},
    {"images/avatar/4_quite.png", 480, 810, 1, 3},
    {"images/radial_gradient_bg.png", 0, 0},
    {"images/pairAlertImages/orv_on.png", 160, 110},
    {"images/pairAlertImages/edit.png", 30, 30},
    {"images/pairAlertImages/ok.png", 60, 34},
    {"images/popup-image.png", 1333, 750},
    {"images/control/arrow-left.png", 50, 50},
    {"images/help.png", 25, 25},
    {"images/home/home.png", 40, 40},
    {"images/home/start.png", 160, 40, 4},
    {"images/functional/start_stop.png", 200, 50, 4},
    {"images/functional/setting.png", 120, 40, 3},
    {"images/control/charts_up.png", 25, 25},
    {"images/control/charts_down.png", 25, 25},
    {"images/control/avatar_up.png", 25, 25},
    {"images/control/avatar_down.png", 25, 25},
    {"images/control/crossAir_up.png", 25, 25},
    {"images/control/crossAir_down.png", 25, 25},
    {"images/control/cpt_up.png", 25, 25},
    {"images/control/cpt_down.png", 25, 25},
    {"images/stopwatch.png", 25, 25},
    {"images/control/zoom_in_up.png", 25, 25},
    {"images/control/zoom_in_down.png", 25, 25},
    {"images/control/camera1_up.png", 25, 25},
    {"images/control/camera1_down.png", 25, 25},
    {"images/control/game_icon.png", 25, 25},
    {"images/inhibit.png", 45, 12},
    {"images/reward.png", 45, 12},
    {"images/meter.png", 205, 151},
    {"images/arrow.png", 78, 43},
    {"images/pointer_2.png", 15, 17},
    {"images/arrow_small.png", 25, 21},
    {"images/control/wide_button_up.png", 65, 25},
    {"images/control/wide_button_down.png", 65, 25},
    {"images/headset.png", 100, 25, 4},
    {"images/bluetooth.png", 75, 25, 3},
    {"images/battery.png", 200, 25, 8},
    {"images/login.png", 225, 25, 9},
    {"images/popup_icons/orv-on.png", 25, 25},
    {"images/home/padlock.png", 40, 40},
    {"images/home/settings2.png", 40, 40},
    {"images/home/settings.png", 40, 40},
    {"images/home/info_white.png", 25, 25},
    {"images/home/key.png", 40, 40},
    {"images/chart/xHair/img11.png", 0, 0},
    {"images/chart/xHair/calm.png", 0, 0},
    {"images/chart/xHair/in-efficient.png", 0, 0},
    {"images/chart/xHair/disengaged.png", 0, 0},
    {"images/chart/xHair/burnout.png", 0, 0},
    {"images/chart/xHair/img.png", 0, 0},
    {"images/chart/trying.png", 30, 20},
    {"images/chart/worry.png", 30, 20},
    {"images/chart/stressed.png", 30, 20},
    {"images/chart/flow.png", 30, 20},
    {"images/chart/calmActive.png", 30, 20},
    {"images/chart/concentration.png", 30, 20},
    {"images/chart/quiet.png", 30, 20},
    {"images/chart/creative.png", 30, 20},
    {"images/chart/doNotCare.png", 30, 20},
};

TEST(Resources, EveryHelpTextIsThere) {
    for (const char* name : {"helpText/braintrain.txt", "helpText/interventions.txt", "helpText/breathing.txt",
                             "helpText/drovana.txt", "helpText/assessment.txt", "helpText/home.txt",
                             "helpText/report.txt"}) {
        QFile f(resource(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        // The size is in bytes after trimming, so a file of blanks or a short stub fails as an
        // empty one does.
        EXPECT_GT(f.readAll().trimmed().size(), 100) << name;
    }
}

TEST(Resources, EveryPictureIsThereOnAWholeFrameGrid) {
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        QImageReader reader(resource(p.name));
        const QSize size = reader.size();
        ASSERT_TRUE(size.isValid()) << "missing or unreadable";
        EXPECT_EQ(size.width() % p.across, 0);
        EXPECT_EQ(size.height() % p.stacked, 0);
        if (p.contentW > 0) {
            // The division rounds down, and the two equalities below catch what it drops: 500
            // pixels for 200 units gives scale 2, and 2 * 200 is not 500. A picture smaller than
            // its content size gives scale 0. The height uses the width's scale, so a stretched
            // picture fails too.
            const int scale = size.width() / p.contentW;
            EXPECT_GE(scale, 1);
            EXPECT_EQ(size.width(), scale * p.contentW);
            EXPECT_EQ(size.height(), scale * p.contentH);
        }
        // The size can come from the header alone; reading the whole picture also finds damaged
        // pixel data.
        EXPECT_FALSE(reader.read().isNull());
    }
}

// The five slider pieces sit at x = 5, 40, 75, 112 and 178 of 220 content
// units, 30 wide: each must hold some picture, and the gaps between them
// nothing (the sheet is cut at exact places).
TEST(Resources, SliderPiecesSitWhereTheSheetIsCut) {
    QImage sheet(resource("images/widget-slider.png"));
    ASSERT_FALSE(sheet.isNull());
    const int s = sheet.width() / 220;
    // Counts the pixels in the columns from x0 up to but not including x1, in content units, over
    // the full height. An alpha of 8 or less out of 255 counts as nothing, so a faint trace does
    // not fill a gap.
    auto opaqueIn = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0 * s; x < x1 * s; ++x)
            for (int y = 0; y < sheet.height(); ++y) n += qAlpha(sheet.pixel(x, y)) > 8;
        return n;
    };
    for (int x : {5, 40, 75, 112, 178}) EXPECT_GT(opaqueIn(x, x + 30), 0) << "piece at " << x;
    EXPECT_EQ(opaqueIn(0, 5), 0);
    // The fourth piece covers 112 to 142 and the last one starts at 178; this is the wide gap
    // between them.
    EXPECT_EQ(opaqueIn(145, 178), 0);
}

// A failed decode leaves rate at 0, so callers check rate before they divide by it or by channels.
// mono has one sample per frame, which makes mono.size() / rate the length in seconds.
struct Sound {
    std::vector<float> mono;  // channel 1
    std::vector<float> all;   // interleaved
    int rate = 0, channels = 0;
};

Sound decode(const char* name) {
    Sound s;
    // libsndfile wants the format field zeroed before a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    const QByteArray path = QFile::encodeName(resource(name));
    SNDFILE* f = sf_open(path.constData(), SFM_READ, &info);
    if (!f) return s;
    s.rate = info.samplerate;
    s.channels = info.channels;
    // sf_readf_float counts frames, not samples, so the buffer needs 4096 times the channel count.
    std::vector<float> chunk(static_cast<size_t>(4096 * info.channels));
    // The last read is usually short, and only what it filled is kept: 1000 stereo frames add 2000
    // floats, and the stale rest of the chunk is left out. A read of 0 ends the loop.
    for (sf_count_t got; (got = sf_readf_float(f, chunk.data(), 4096)) > 0;)
        s.all.insert(s.all.end(), chunk.begin(), chunk.begin() + got * info.channels);
    sf_close(f);
    for (size_t i = 0; i < s.all.size(); i += static_cast<size_t>(s.channels)) s.mono.push_back(s.all[i]);
    return s;
}

// The step from the last sample back to the first, against the largest step
// inside the sound, for each channel: a seam shows as a step well above any
// the sound takes by itself.
void expectSeamless(const Sound& s) {
    // The sound must have decoded: with 0 channels the frame count below would divide by zero.
    const size_t ch = static_cast<size_t>(s.channels);
    const size_t frames = s.all.size() / ch;
    ASSERT_GT(frames, 100u);
    for (size_t c = 0; c < ch; ++c) {
        float inner = 0;
        // Sample i of channel c sits at i * ch + c. In stereo, frame 3 of channel 1 is at index 7
        // and is compared with index 5, so channels are never mixed.
        for (size_t i = 1; i < frames; ++i) inner = std::max(inner, std::fabs(s.all[i * ch + c] - s.all[(i - 1) * ch + c]));
        const float wrap = std::fabs(s.all[c] - s.all[(frames - 1) * ch + c]);
        EXPECT_LE(wrap, inner) << "channel " << c;
        // Silence would pass the seam check with 0 <= 0, so the sound must also move.
        EXPECT_GT(inner, 0.001f) << "channel " << c << " is silent";
    }
}

TEST(Resources, EverySoundDecodes) {
    const char* names[] = {"sounds/Piccolo.mp3", "sounds/beep_3.mp3", "sounds/beep_4.mp3", "sounds/wrong.mp3",
                           "sounds/Music.mp3", "sounds/Ambience.mp3", "sounds/tone.mp3", "sounds/tap.wav",
                           "sounds/ORV_Aquarium.mp3"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Sound s = decode(name);
        // A fatal failure here leaves the test, so the names after the first unreadable one are
        // not tried.
        ASSERT_GT(s.rate, 0) << "missing or unreadable";
        const double seconds = static_cast<double>(s.mono.size()) / s.rate;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 90.0);
        float peak = 0;
        for (float v : s.all) peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.05f);
        // Decoded floats have full scale at 1.0, so a peak this close to it is taken as clipping.
        EXPECT_LT(peak, 0.99f) << "clipped";
    }
}

TEST(Resources, RewardLoopsJoinWithoutAStep) {
    for (const char* name : {"sounds/Music.mp3", "sounds/Ambience.mp3"}) {
        SCOPED_TRACE(name);
        const Sound s = decode(name);
        ASSERT_GT(s.rate, 0);
        // At least 30 seconds: at a rate of 44100 that is 1323000 samples.
        EXPECT_GE(s.mono.size(), static_cast<size_t>(s.rate) * 30);
        expectSeamless(s);
    }
}

// The pitch of the tone sample: the lag of the autocorrelation's highest
// peak between 300 and 600 Hz, refined between its neighbours.
double fundamental(const Sound& s) {
    const std::vector<float>& x = s.mono;
    const int n = static_cast<int>(x.size());
    auto corr = [&](int lag) {
        double sum = 0;
        // The index wraps at n, so the sound is treated as the loop it is and each lag sums the
        // same number of products.
        for (int i = 0; i < n; ++i) sum += static_cast<double>(x[i]) * x[(i + lag) % n];
        return sum;
    };
    // At 44100 Hz the lags run from 73 to 147. A 440 Hz tone repeats every 100.2 samples; its
    // double period, about 200, lies outside the range and cannot be mistaken for the pitch.
    const int lo = s.rate / 600, hi = s.rate / 300;
    int best = lo;
    double bestValue = corr(lo);
    for (int lag = lo + 1; lag <= hi; ++lag) {
        const double v = corr(lag);
        if (v > bestValue) bestValue = v, best = lag;
    }
    const double a = corr(best - 1), b = bestValue, c = corr(best + 1);
    // This is the top of the parabola through the three points, as a fraction of a sample from
    // best. Equal neighbours give 0. Whole lags alone are coarse: at 44100 Hz, lag 100 means 441
    // Hz, and an offset of 0.227 brings it to 440.
    const double offset = 0.5 * (a - c) / (a - 2 * b + c);
    return s.rate / (best + offset);
}

TEST(Resources, ToneSampleIsAnA4ThatLoopsSeamlessly) {
    const Sound s = decode("sounds/Piccolo.mp3");
    ASSERT_GT(s.rate, 0);
    // The tolerance is one percent of 440 Hz.
    EXPECT_NEAR(fundamental(s), 440.0, 4.4);
    // The loop holds whole periods of 440 Hz, so no phase jump at the join.
    const double periods = static_cast<double>(s.mono.size()) * 440.0 / s.rate;
    // At 44100 Hz, 44100 samples hold exactly 440 periods and pass; 44150 hold about 440.5 and
    // would join half a period out of phase.
    EXPECT_NEAR(periods, std::round(periods), 0.02);
    expectSeamless(s);
}

// The sound generator makes a sound anew when its recipe changed: its own
// line, or a script it runs. It runs here on a copy of itself and of the
// build's sounds.
struct SoundRecipeTest : ::testing::Test {
    // Each test gets its own fixture object, so its edits and sounds stay in a folder of its own,
    // removed when the object is destroyed.
    QTemporaryDir tmp;
    QString scripts() const { return tmp.filePath("scripts"); }
    QString out() const { return tmp.filePath("sounds"); }

    // Copies one level only, which is why SetUp copies scripts/sounds by a separate call. Hidden
    // is needed because the listing otherwise leaves out dot files. QFile::copy does not
    // overwrite, so a name already present in the target makes this return false.
    static bool copyFiles(const QString& from, const QString& to) {
        if (!QDir().mkpath(to)) return false;
        for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files | QDir::Hidden))
            if (!QFile::copy(f.filePath(), to + "/" + f.fileName())) return false;
        return true;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running on a half-copied tree.
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(copyFiles(SOLVANE_SOURCE_DIR "/scripts", scripts()));
        ASSERT_TRUE(copyFiles(SOLVANE_SOURCE_DIR "/scripts/sounds", scripts() + "/sounds"));
        ASSERT_TRUE(copyFiles(SOLVANE_RESOURCE_DIR "/sounds", out()));
    }
    // Runs the copied script on the copied sounds and waits up to two minutes. A script that
    // cannot start, runs too long, crashes or exits with another code than 0 gives false; its
    // output goes to the test's own.
    bool make() const {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start("bash", {scripts() + "/make_sounds.sh", out()});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Each sound's bytes and the time it was written.
    struct Made {
        QByteArray bytes;
        QDateTime time;
    };
    std::map<QString, Made> sounds() const {
        std::map<QString, Made> all;
        for (const QFileInfo& f : QDir(out()).entryInfoList(QDir::Files)) {
            QFile file(f.filePath());
            // The ASSERT macros return without a value, so a function that returns a map has to
            // use EXPECT.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            all[f.fileName()] = {file.readAll(), f.fileTime(QFileDevice::FileModificationTime)};
        }
        return all;
    }
    void edit(const QString& file, const QByteArray& from, const QByteArray& to) const {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll();
        // Without this check, a recipe reworded in the real script would turn the edit into no
        // change at all, and the test would fail later for a less clear reason.
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        // Emptying the file first leaves no tail of the old text when the new one is shorter. The
        // file closes as f goes out of scope, so the next make() reads the whole edit.
        f.resize(0);
        f.write(text);
    }
};

TEST_F(SoundRecipeTest, AnEditedRecipeMakesItsSoundAnewAndOnlyThat) {
    // Taken before the first make(), so the times are those of the copies and any file the script
    // rewrites stands out.
    const auto built = sounds();
    // Every sound of the app's build, made in the test's own folder.
    ASSERT_EQ(built.size(), size_t(QDir(QStringLiteral(SOLVANE_RESOURCE_DIR "/sounds")).entryList(QDir::Files).size()));
    // An empty folder would let the loops below pass with nothing compared.
    ASSERT_GE(built.size(), 9u);
    ASSERT_TRUE(make());
    const auto again = sounds();
    for (const auto& [name, made] : built) {
        SCOPED_TRACE(name.toStdString());
        // Times are compared because a sound made again could come out with the same bytes.
        EXPECT_EQ(again.at(name).time, made.time) << "made again though nothing changed";
    }

    edit(scripts() + "/make_sounds.sh", "synth 0.04 sine 1200 fade", "synth 0.04 sine 1000 fade");
    // This edit adds only a comment to the script, so the sound itself may come out the same. That
    // is why Piccolo.mp3 is judged below by its time, and click.wav, whose pitch changes from 1200
    // to 1000, by its bytes.
    edit(scripts() + "/sounds/piccolo.py", "RATE = 44100\n", "RATE = 44100  # the sample rate\n");
    ASSERT_TRUE(make());
    const auto edited = sounds();
    // With equal counts and each built name looked up by at(), which throws when one is absent, no
    // sound can be lost or added.
    ASSERT_EQ(edited.size(), built.size());
    for (const auto& [name, made] : built) {
        SCOPED_TRACE(name.toStdString());
        if (name == "click.wav") {
            EXPECT_NE(edited.at(name).bytes, made.bytes) << "the new pitch is not in the sound";
        } else if (name == "Piccolo.mp3") {
            EXPECT_NE(edited.at(name).time, made.time) << "its script changed";
        } else {
            EXPECT_EQ(edited.at(name).time, made.time) << "its recipe did not change";
            EXPECT_EQ(edited.at(name).bytes, made.bytes);
        }
    }
}

} // namespace
