// The palette, the colour ramp, the pie layout, screen captures, the bottom
// bar switch, the legacy protocol table and the connectivity checks.
#include "toolkit_fixture.h"

#include "core/utils.h"
#include "platform/http.h"
#include "platform/reachability.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>
#include <limits>

using namespace toolkit_test;
using tavrik::Color;

namespace {

// Checks the toolkit's helpers for colours, pies, captures, files, old protocol lists and
// connectivity, partly as plain functions and partly through a toolkit built by the fixture.
// Colours are compared component by component, and drawings both by their vertices and by rendered
// pixels. Captures go through a replaceable photo saver, which lets a test look at the picture or
// the screen at that instant and choose success or failure. The connection tests join real local
// sockets to virtual time by pumping both in turn.
void expectColor(const Color& got, const Color& want, double tol = 1e-9) {
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << "component " << i;
}

TEST(Palette, HoldsTwentyThreeNamesAndGivesAFreshListEachCall) {
    EXPECT_EQ(tavrik::paletteNames().size(), 23);
    for (const QString& n : tavrik::paletteNames()) EXPECT_TRUE(tavrik::getColor(n)) << n.toStdString();
    struct Case { const char* name; Color rgb; };
    const Case cases[] = {{"purpleDark", {137 / 255.0, 31 / 255.0, 192 / 255.0}},
                          {"purpleLight", {166 / 255.0, 67 / 255.0, 218 / 255.0}},
                          {"orangeDark", {1, 0.6, 0}},
                          {"orangeLight", {1, 169 / 255.0, 41 / 255.0}},
                          {"greenLight", {0.2, 0.8, 0.2}},
                          {"midnightBlue", {13 / 255.0, 8 / 255.0, 48 / 255.0}},
                          {"greyLight3", {244 / 255.0, 244 / 255.0, 244 / 255.0}},
                          {"mediumPurple", {159 / 255.0, 61 / 255.0, 219 / 255.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(*tavrik::getColor(c.name), c.rgb);
    }
    // Changes a copy and asks again: the second answer must still be the palette's own value, so
    // one caller can't alter a colour for the others.
    Color mine = *tavrik::getColor("purpleDark");
    mine[0] = 0;
    EXPECT_NEAR((*tavrik::getColor("purpleDark"))[0], 137 / 255.0, 1e-12);
    // Names match in full and by exact case. An unknown name gives an empty result, so it has to
    // be tested before it is dereferenced.
    EXPECT_FALSE(tavrik::getColor("purple"));
    EXPECT_FALSE(tavrik::getColor("PurpleDark"));
    EXPECT_FALSE(tavrik::getColor(""));
}

TEST(ColourRamp, RunsFromGreenThroughYellowToRedAndIsAColourForAnyInput) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const Color green{0.24, 0.72, 0}, red{0.72, 0.24, 0};
    struct Case { double v; Color rgb; };
    // From 10 upwards red grows by 0.012 per unit: 30 gives 0.24 + 20 * 0.012 = 0.48 and 47 gives
    // 0.684. Between 48 and 52 both components sit at 0.72, so 48 jumps past the 0.696 the slope
    // would give. Above that green falls at the same rate, with 53 at 0.684, until 90. NaN
    // compares false with everything, so plain range checks alone would not bring it to an end of
    // the ramp.
    const Case cases[] = {{0, green},  {10, green}, {30, {0.48, 0.72, 0}}, {47, {0.684, 0.72, 0}},
                          {48, {0.72, 0.72, 0}}, {50, {0.72, 0.72, 0}}, {52, {0.72, 0.72, 0}}, {53, {0.72, 0.684, 0}},
                          {70, {0.72, 0.48, 0}}, {90, red}, {95, red},
                          // out of range and not numbers: the ends of the ramp, never a component outside 0..1
                          {-1e300, green}, {1e300, red}, {-inf, green}, {inf, red}, {nan, green}, {-nan, green}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        expectColor(tavrik::hsl(c.v), c.rgb, 1e-9);
        const auto same = utils::hsl(c.v);   // one ramp under both names
        expectColor({same[0], same[1], same[2]}, c.rgb, 1e-9);
    }
}

TEST(PieLayout, SlicesRunClockwiseFromTwelveAndTheCallersListIsCleaned) {
    // One percent is 3.6 degrees, so 25 sweeps 90 degrees and 75 sweeps 270. Angles start at -90
    // and grow clockwise because y points down on the display.
    std::vector<tavrik::PieSlice> two{{25, {1, 0, 0}}, {75, {0, 1, 0}}};
    const auto s = tavrik::layOutPie(two);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_NEAR(s[0].start, -90, 1e-9);   // 12 o'clock
    EXPECT_NEAR(s[0].start + s[0].sweep, 0, 1e-9);   // 3 o'clock
    EXPECT_NEAR(s[1].start, 0, 1e-9);
    EXPECT_NEAR(s[1].start + s[1].sweep, 270, 1e-9);

    // layOutPie edits the vector it is given: entries of zero or less are dropped, and a full 100
    // is cut to 99.9, which makes the sweep 99.9 * 3.6 = 359.64 and keeps the first and last ray
    // apart. Callers must expect their list to be shorter afterwards.
    std::vector<tavrik::PieSlice> odd{{0, {}}, {100, {}}, {-5, {}}};
    const auto one = tavrik::layOutPie(odd);
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_EQ(odd[0].percentage, 99.9);
    EXPECT_NEAR(one[0].sweep, 359.64, 1e-9);
    const auto rays = tavrik::pieRays(one[0].start, one[0].sweep);
    ASSERT_EQ(rays.size(), 6u);
    // The limit of 90 degrees keeps the slice covering the disc. Rays reach twice the radius, and
    // a straight edge between two rays 90 degrees apart comes as near as 2r * cos 45, about 1.41r,
    // to the centre. At 180 degrees the edge would run through the centre itself.
    for (size_t i = 1; i < rays.size(); ++i) EXPECT_LE(rays[i] - rays[i - 1], 90.0) << i;
    EXPECT_EQ(tavrik::pieRays(0, 90), (std::vector<double>{0, 45, 90}));
}

struct ServicesTest : ToolkitFixture {};

TEST_F(ServicesTest, APieChartIsSlicesOutToTwiceTheRadiusMaskedToADisc) {
    std::vector<tavrik::PieSlice> v{{25, {1, 0, 0}}, {75, {0, 0, 1}}};
    plat::Group* pie = tk->createPieChart(nullptr, v, 10);   // the chart page's stopwatch pie
    pie->setPos(100, 100);
    ASSERT_EQ(pie->numChildren(), 2);
    ASSERT_TRUE(pie->mask());
    EXPECT_EQ(pie->maskScaleX(), 0.52);
    EXPECT_EQ(pie->maskScaleY(), 0.52);
    // Each slice: the centre on the group's origin, then its rays at twice the radius.
    struct Slice { size_t rays; double colour[3]; };
    // A quarter needs 3 rays and three quarters need 6; the centre adds one more vertex to each
    // polygon.
    const Slice slices[] = {{3, {1, 0, 0}}, {6, {0, 0, 1}}};   // 90 degrees; 270 degrees
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* poly = qobject_cast<plat::Path*>(pie->child(i));
        ASSERT_TRUE(poly);
        ASSERT_EQ(poly->points().size(), slices[i].rays + 1);
        // The vertices' spread around the centre vertex, which sits on the pie's centre.
        double l = 0, r = 0, t = 0, btm = 0;
        // Vertex 0 is the centre, so the loop starts at 1, and the extremes start at 0 to count
        // the centre in. The red quarter spreads from 0 to 20 across and -20 to 0 down, which
        // gives bounds of 100 to 120 and 80 to 100. The 2-wide stroke does not enlarge them.
        for (size_t k = 1; k < poly->points().size(); ++k) {
            const QPointF d = poly->points()[k] - poly->points()[0];
            EXPECT_NEAR(std::hypot(d.x(), d.y()), 20, 1e-9) << k;
            l = std::min(l, d.x()), r = std::max(r, d.x()), t = std::min(t, d.y()), btm = std::max(btm, d.y());
        }
        const QRectF b = poly->contentBounds();
        EXPECT_NEAR(b.left(), 100 + l, 1e-9);
        EXPECT_NEAR(b.right(), 100 + r, 1e-9);
        EXPECT_NEAR(b.top(), 100 + t, 1e-9);
        EXPECT_NEAR(b.bottom(), 100 + btm, 1e-9);
        EXPECT_EQ(poly->fillColor(), QColor::fromRgbF(slices[i].colour[0], slices[i].colour[1], slices[i].colour[2]));
        EXPECT_EQ(poly->strokeColor(), poly->fillColor());
        EXPECT_EQ(poly->strokeWidth(), 2);
        EXPECT_EQ(poly->strokeImage(), "images/brush.png");
    }

    // At 8 pixels per unit the sample points close to the rim, such as 9.5 and 10.8 from the
    // centre, stay clear of its blended pixels. That matters because the colours are compared
    // exactly, and a blended pixel would read as "mixed".
    const double k = 8;   // pixels per unit of the look
    const QImage img = d.render(k);
    d.captureGroup(*pie, outDir() + "/toolkit_pie_chart.png", k);
    auto colourAt = [&](double dx, double dy) { return img.pixelColor(int((100 + dx) * k), int((100 + dy) * k)); };
    // The visible disc is the mask's opening at 0.52: about 10 across the radius.
    struct Case { double dx, dy; const char* shows; };
    // Red shows where dx is positive and dy negative, the quarter after twelve o'clock. Distance
    // decides the rest: (3, -9) is about 9.5 out and visible, (8, -8) is about 11.3 out and
    // hidden, although the polygon reaches that far.
    const Case cases[] = {{5, -5, "red"},    {3, -9, "red"},    {8, -3, "red"},  {-5, -5, "blue"}, {5, 5, "blue"},
                          {-5, 5, "blue"},   {0, 9.5, "blue"},  {-9.5, 0, "blue"}, {8, -8, "none"},  {-8, 8, "none"},
                          {0, 10.8, "none"}, {10.8, 0, "none"}, {15, -15, "none"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.dx).arg(c.dy).toStdString());
        const QColor px = colourAt(c.dx, c.dy);
        const QString shows = px == QColor(Qt::red) ? "red" : px == QColor(Qt::blue) ? "blue"
                            : px == d.backgroundColor() ? "none" : "mixed";
        EXPECT_EQ(shows.toStdString(), c.shows) << px.name().toStdString();
    }

    // A larger radius only reaches further under the same mask: the disc stays.
    std::vector<tavrik::PieSlice> big{{50, {0, 1, 0}}};
    plat::Group* wide = tk->createPieChart(nullptr, big, 40);
    wide->setPos(200, 100);
    const QImage img2 = d.render(1);
    EXPECT_EQ(img2.pixelColor(205, 100), QColor(Qt::green));
    EXPECT_EQ(img2.pixelColor(220, 100), d.backgroundColor()) << "outside the mask's opening";
    EXPECT_EQ(wide->mask(), pie->mask()) << "the mask the toolkit loaded once";
}

TEST_F(ServicesTest, ScreenshotsOnlyWhileTheSettingIsOnAndAFailureSaysSo) {
    std::vector<QImage> saved;
    bool works = true;
    // Both locals are captured by reference, so setting works to false later changes the answer of
    // the saver already installed.
    tk->setPhotoSaver([&](const plat::Picture& img) {
        saved.push_back(img.image());
        return works;
    });
    settings.setInMemory("autoScreenshot", false);
    // False has two meanings here: the setting is off and nothing was attempted, or the saver
    // failed. The number of saved pictures and the message on screen tell them apart.
    EXPECT_FALSE(tk->takeScreenshot());
    EXPECT_TRUE(saved.empty());

    settings.setInMemory("autoScreenshot", true);
    EXPECT_TRUE(tk->takeScreenshot());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(saved[0].isNull());
    EXPECT_FALSE(d.findByText("Screenshot could not be saved"));

    works = false;
    EXPECT_FALSE(tk->takeScreenshot());
    advance(1000);
    EXPECT_TRUE(d.findByText("Screenshot could not be saved"));
}

TEST_F(ServicesTest, AScreenshotIsStampedWithTheUserAndTheTime) {
    settings.setInMemory("autoScreenshot", true);
    const QRegularExpression stamp(QStringLiteral("^[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{4}  \\d{2}:\\d{2}:\\d{2}$"));
    struct Seen { QString text; QRectF bounds; QColor colour; };
    for (const QString& user : {QStringLiteral("jane"), QString()}) {
        SCOPED_TRACE(user.toStdString());
        // Without a user name the name stamp is still placed, with empty text, so the count of two
        // texts below holds in both rounds.
        if (user.isEmpty()) settings.removeInMemory("userName");
        else settings.setInMemory("userName", user);
        std::vector<Seen> texts;
        // The stamps exist only while the picture is taken, so they have to be read from inside
        // the saver. They are told apart by child order, the name first and the time second.
        tk->setPhotoSaver([&](const plat::Picture&) {
            // What the capture shows: the two small stamps in the top layer.
            for (plat::DisplayObject* o : tk->topLayer()->children())
                if (auto* t = qobject_cast<plat::Text*>(o)) texts.push_back({t->text(), t->contentBounds(), t->fillColor()});
            return true;
        });
        ASSERT_TRUE(tk->takeScreenshot());
        ASSERT_EQ(texts.size(), 2u);
        const Seen& name = texts[0];
        const Seen& time = texts[1];
        const double top = tk->config().topBarHeight - 1;
        EXPECT_EQ(name.text, user);
        EXPECT_NEAR(name.bounds.left(), 10, 1e-6);
        EXPECT_NEAR(name.bounds.top(), top, 1e-6);
        EXPECT_EQ(name.colour, QColor(Qt::black));
        EXPECT_TRUE(stamp.match(time.text).hasMatch()) << time.text.toStdString();
        // The time is checked by its right edge, 10 from the screen's side, because its width
        // changes with the digits; the name is anchored on the left instead.
        EXPECT_NEAR(time.bounds.right(), W() - 10, 1e-6);
        EXPECT_NEAR(time.bounds.top(), top, 1e-6);
        advance(1);
    }
}

TEST_F(ServicesTest, TheDesktopAlbumKeepsEachScreenshotAsAFile) {
    settings.setInMemory("autoScreenshot", true);
    settings.setInMemory("userName", "jane");
    // No saver is installed, so the default album is used. The two captures follow directly on
    // each other, so file names built from the second alone would let the later picture replace
    // the earlier one.
    EXPECT_TRUE(tk->takeScreenshot());
    EXPECT_TRUE(tk->takeScreenshot());
    EXPECT_EQ(platform.storage().list("Pictures").size(), 2);
    EXPECT_FALSE(d.findByText("jane")) << "the stamps go with the capture";
}

TEST_F(ServicesTest, TheReportCaptureSaysSavedOnlyWhenItWasSaved) {
    auto* camera = d.newRect(nullptr, 300, 20, 30, 30);
    struct Case { bool album; const char* says; };
    const Case cases[] = {{true, "Ratio Table has been saved into your Pictures folder."},
                          {false, "Ratio Table could not be saved into your Pictures folder."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.album);
        tk->setPhotoSaver([&](const plat::Picture&) { return c.album; });
        // Drives the handler directly with the two phases of a touch: "began" shrinks the button
        // to 0.8 as feedback, and the capture belongs to "ended". The file myfile.jpg is written
        // in both cases; just the step into the album succeeds or fails, and the message follows
        // that step.
        plat::TouchEvent e;
        e.phase = "began";
        tk->saveImageToPhotoGallary(*camera, e);
        EXPECT_NEAR(camera->xScale(), 0.8, 1e-9);
        e.phase = "ended";
        tk->saveImageToPhotoGallary(*camera, e);
        EXPECT_TRUE(platform.storage().exists("myfile.jpg"));
        advance(150);
        EXPECT_TRUE(d.findByText(c.says));
        EXPECT_FALSE(app.isChartPageActive);
        // The message is up after 150 ms and stays for 5000 more, with the chart page inactive all
        // that time. Checking at 4999 and then one later fixes the moment at which both change.
        advance(4999);
        EXPECT_TRUE(d.findByText(c.says));
        advance(1);
        EXPECT_FALSE(d.findByText(c.says)) << "closes by itself after 5 s";
        EXPECT_TRUE(app.isChartPageActive);
        // Without this the second case would find the first one's file and its exists check would
        // prove nothing.
        platform.storage().remove("myfile.jpg");
    }
}

TEST_F(ServicesTest, TheBottomBarSwitchIsIdleInAssessmentsAndWithoutABar) {
    tk->setVisibleGlobalGrp(false);   // no bar yet: nothing to do
    auto* bar = d.newGroup(nullptr);
    app.bottomBarGrp = bar;
    // During an assessment the call is ignored, so the bar keeps the state it had. The same call
    // hides it once the flag is off, which shows that the flag was the cause.
    app.isAssessment = true;
    tk->setVisibleGlobalGrp(false);
    EXPECT_TRUE(bar->isVisible());
    app.isAssessment = false;
    tk->setVisibleGlobalGrp(false);
    EXPECT_FALSE(bar->isVisible());
    tk->setVisibleGlobalGrp(true);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(ServicesTest, FilesAreRemovedOnlyInsideTheDocumentsFolder) {
    plat::Storage& st = platform.storage();
    ASSERT_TRUE(st.writeText("interventions/a.mp3", "x"));
    ASSERT_TRUE(st.writeText("gng.png", "x"));
    EXPECT_TRUE(tk->removeThisFile("interventions/a.mp3"));
    EXPECT_FALSE(st.exists("interventions/a.mp3"));
    EXPECT_FALSE(tk->removeThisFile("missing.json"));
    EXPECT_FALSE(tk->removeThisFile(""));
    // The second name would resolve to gng.png, which exists, so its refusal comes from the form
    // of the path and not from a missing file. Steps upwards, absolute paths and backslash
    // variants are all turned down, and the file must still be there afterwards.
    for (const char* bad : {"../docs/gng.png", "interventions/../gng.png", "/etc/passwd", "a\\..\\gng.png"})
        EXPECT_FALSE(tk->removeThisFile(bad)) << bad;
    EXPECT_TRUE(st.exists("gng.png"));
}

TEST_F(ServicesTest, FitImageEnlargesOnlyWhenAllowed) {
    auto* img = d.newRect(nullptr, 0, 0, 100, 50);
    // One factor serves both directions, the smaller of the two that fit. A 100 x 50 object in 300
    // x 300 could grow by 3 or 6 and gets 3; 400 x 100 in 200 x 200 gets 0.5, and shrinking needs
    // no permission. A null object is accepted and nothing happens.
    tavrik::TavrikLib::fitImage(img, 300, 300, false);
    EXPECT_NEAR(img->xScale(), 1, 1e-9);
    tavrik::TavrikLib::fitImage(img, 300, 300, true);
    EXPECT_NEAR(img->xScale(), 3, 1e-9);
    EXPECT_NEAR(img->yScale(), 3, 1e-9);
    auto* big = d.newRect(nullptr, 0, 0, 400, 100);
    tavrik::TavrikLib::fitImage(big, 200, 200, false);
    EXPECT_NEAR(big->xScale(), 0.5, 1e-9);
    tavrik::TavrikLib::fitImage(nullptr, 1, 1, true);
}

// ---------------------------------------------------------------- legacy protocol table

TEST_F(ServicesTest, AMissingLegacyTableStaysEmptyAndWritesNothing) {
    // A missing file is not replaced by the factory list: the table stays empty and no file
    // appears. The preset names are available all the same, since they do not depend on the table.
    EXPECT_TRUE(app.allProtocolsTbl.isEmpty());
    EXPECT_FALSE(platform.storage().exists("allProtocolsNew.json"));
    EXPECT_EQ(tk->factoryPresetTbl(), (QStringList{"Stabilize", "Easy", "Medium", "Hard"}));
}

TEST_F(ServicesTest, TheLegacyTableIsRenamedAndSavedAtLoad) {
    QJsonArray stored;
    for (const char* n : {"Warm Up", "Evaluate", "Train 1", "Advanced"})
        stored.append(QJsonObject{{"name", n}, {"time", 5}});
    // The table must be in storage before makeToolkit, because it is read and converted while the
    // toolkit is built. "Train 1" is dropped, so four records become three, and index 1 is then
    // the former "Evaluate", now "Easy".
    ASSERT_TRUE(platform.storage().saveJson(QJsonDocument(stored), "allProtocolsNew.json"));
    makeToolkit();
    QStringList names;
    for (const auto& v : app.allProtocolsTbl) names << v.toObject().value("name").toString();
    EXPECT_EQ(names, (QStringList{"Stabilize", "Easy", "Hard"}));
    const auto saved = platform.storage().loadJson("allProtocolsNew.json");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->array(), app.allProtocolsTbl);
    EXPECT_EQ(saved->array().at(1).toObject().value("time").toInt(), 5) << "other fields stay";
}

TEST(LegacyProtocols, RenamesAndRemovesOnlyTheLastTrainOne) {
    QJsonArray t;
    // "Train 1" appears twice and only the later one, at index 3, goes; the first stays under its
    // old name. A name without a rule, such as "Mine", passes through.
    for (const char* n : {"Train 1", "Warm Up/Evaluate", "Train 2", "Train 1", "Mine"}) t.append(QJsonObject{{"name", n}});
    QStringList names;
    for (const auto& v : tavrik::migrateLegacyProtocols(t)) names << v.toObject().value("name").toString();
    EXPECT_EQ(names, (QStringList{"Train 1", "Stabilize", "Medium", "Mine"}));
    // Entries that are no named record stay as they are.
    const QJsonArray odd{5, "Warm Up", QJsonObject{{"name", 7}}, QJsonObject{{"time", 5}}, QJsonArray{"Advanced"},
                         QJsonObject{{"name", "Advanced"}, {"time", 5}}};
    QJsonArray expected = odd;
    expected.replace(5, QJsonObject{{"name", "Hard"}, {"time", 5}});
    EXPECT_EQ(tavrik::migrateLegacyProtocols(odd), expected);
    const QJsonArray f = tavrik::legacyFactoryProtocols();
    ASSERT_EQ(f.size(), 4);
    EXPECT_EQ(f.at(2).toObject().value("baseline").toInt(), 20);
    EXPECT_EQ(f.at(0).toObject().value("averages").toArray().at(8).toInt(), 31);
}

TEST(SudRows, WordsAndNotesJoinAsTheSessionCompletionWantsThem) {
    const auto& rows = tavrik::sudRows();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(tavrik::sudTextForRow(rows[4]), "Starting to freak out");
    EXPECT_EQ(tavrik::sudTextForRow(rows[0]), "Not entering a SUD Score");
    // The leading number is stripped and the comma becomes a semicolon, so the text that reaches
    // the full note holds no comma.
    EXPECT_EQ(tavrik::sudTextForRow({"3. Mildly, upset", 3}), "Mildly; upset");
    EXPECT_EQ(tavrik::fullNoteFor(7, "Starting to freak out", "tired and calm"), "Starting to freak out : tired and calm");
    EXPECT_EQ(tavrik::fullNoteFor(7, "Starting to freak out", ""), "Starting to freak out");
    // A score of -1 marks the row for no score: its words are left out and the note stands alone,
    // without the " : " that joins the two parts otherwise.
    EXPECT_EQ(tavrik::fullNoteFor(-1, "Not entering a SUD Score", "note"), "note");
}

// ---------------------------------------------------------------- connectivity

struct ConnectivityTest : ToolkitFixture {
    // http has to be declared before reach, since members are built in that order and reach takes
    // it in its constructor.
    plat::Http http{platform.scheduler(), platform.dispatcher()};
    plat::Reachability reach{platform.scheduler(), platform.dispatcher(), http};

    // Sockets answer through Qt's event loop while timeouts run on virtual time, so each round
    // handles pending events and then moves the clock by 10 ms. A condition that already holds
    // costs no time. Running out of maxMs is not reported, so callers must check the result
    // themselves.
    void pump(const std::function<bool()>& until, int maxMs = 5000) {
        for (int t = 0; t < maxMs && !until(); t += 10) {
            QCoreApplication::processEvents();
            advance(10);
        }
    }
};

TEST_F(ConnectivityTest, TheCheckAnswersAtOnceFromTheReachabilityState) {
    makeToolkit(&reach);
    // Set to the wrong value beforehand, so the check has to correct the flag as well as return
    // the answer. The same is done with false further down, after the listener has set it.
    app.isConnection = true;
    EXPECT_FALSE(tk->isConnection());
    EXPECT_FALSE(app.isConnection);
    reach.setReachable(true);
    EXPECT_TRUE(app.isConnection) << "the listener keeps the state";
    app.isConnection = false;
    const qint64 before = sched.getTimer();
    EXPECT_TRUE(tk->isConnection());
    EXPECT_TRUE(app.isConnection);
    // An unchanged clock shows that the answer comes from state already known and that no waiting
    // is involved.
    EXPECT_EQ(sched.getTimer(), before);
    reach.setReachable(false);
    EXPECT_FALSE(app.isConnection);

    makeToolkit(nullptr);
    EXPECT_FALSE(tk->isConnection()) << "without reachability the internet counts as unreachable";
}

TEST_F(ConnectivityTest, TheTcpTestSucceedsOnAListeningPortAndFailsOtherwise) {
    QTcpServer server;
    // No port is given, so the system picks a free one, which is then read from the server for the
    // config.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    tavrik::ToolkitConfig cfg;
    cfg.connectivityHost = "127.0.0.1";
    cfg.connectivityPort = server.serverPort();
    makeToolkit(nullptr, cfg);
    std::vector<bool> results;
    tk->manual_connection_test([&](bool ok) { results.push_back(ok); });
    pump([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{true});

    // The port is read before the server closes, because a closed server reports 0. The second
    // test then aims at a port where nothing listens any more.
    const quint16 port = server.serverPort();
    server.close();
    cfg.connectivityPort = port;
    makeToolkit(nullptr, cfg);
    results.clear();
    const qint64 start = sched.getTimer();
    tk->manual_connection_test([&](bool ok) { results.push_back(ok); });
    pump([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{false});
    // Leaves room for a limit of one second plus one 10 ms step of the pump.
    EXPECT_LE(sched.getTimer() - start, 1010);
    // The condition is never met, so this runs 1500 ms past the answer. A timeout still pending
    // after the refused connection would fire in that time and add a second result.
    pump([] { return false; }, 1500);
    EXPECT_EQ(results.size(), 1u) << "exactly one answer";

    makeToolkit(nullptr, {});
    results.clear();
    tk->manual_connection_test([&](bool ok) { results.push_back(ok); });
    // Even a test that fails with the default config reports later and not from within the call,
    // so a caller can finish its own setup before the callback runs.
    EXPECT_TRUE(results.empty()) << "never inside the call";
    pump([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<bool>{false});
}

} // namespace
