// The web page overlay, the session-note dialog with its score wheel, the
// drop-down menu and the mask maker, on virtual time.
#include "toolkit_fixture.h"

#include "platform/native_text.h"
#include "platform/webview.h"

#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTest>

using namespace toolkit_test;
using tavrik::ButtonRelease;

namespace {

// Drives the overlays with simulated touches on a fixture display, then reads back bounds, flags,
// saved files and rendered pixels. The fixture structs set up what their tests share and offer
// lookups by id, while near compares a rectangle's centre and size within a tolerance. Time moves
// by hand through advance, and a tap takes none of it, so a delay can be pinned to the millisecond
// by looking just before the limit and again at it. Objects that the toolkit removes by itself are
// held in a QPointer or looked up afresh afterwards.
bool near(const QRectF& r, double cx, double cy, double w, double h, double eps = 0.01) {
    return std::abs(r.center().x() - cx) < eps && std::abs(r.center().y() - cy) < eps &&
           std::abs(r.width() - w) < eps && std::abs(r.height() - h) < eps;
}

// ---------------------------------------------------------------- web page overlay

struct WebPageTest : ToolkitFixture {
    // Replaces the toolkit that SetUp made, because the page is part of the config handed over
    // when a toolkit is built. It has to run before showWebPagePopup.
    void withPage(const QString& page) {
        tavrik::ToolkitConfig cfg;
        cfg.freeTrainingPage = page;
        makeToolkit(nullptr, cfg);
    }
    // Climbs from the drawn object to its group and from there to the control behind it. The
    // overlay must be up, since byId gives null once it has closed and the result is used here
    // without a check.
    plat::WebView* view() const { return plat::Control::of<plat::WebView>(byId("webPageView")->parentGroup()); }
    // Reads the stored file and not the settings object, so a value appears here once it has been
    // written out. Without a file the object is empty, and its missing value equals neither true
    // nor false, so a comparison with either one fails.
    QJsonObject storedSettings() {
        const auto doc = platform.storage().loadJson("settingsData.json");
        return doc ? doc->object() : QJsonObject();
    }
};

TEST_F(WebPageTest, LaysOutTheStripAndTheViewAndClosesAHundredMillisecondsAfterTheCloseTouch) {
    const QString page = tmp.filePath("free.html");
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<h2>Free training</h2><p>Ten minutes a day.</p>");
    f.close();
    withPage(page);
    settings.set("showWebPageOnStart", true);

    // The overlay removes this group itself later in the test. The QPointer turns null if the
    // group is deleted, where a plain pointer would dangle in the checks after the close touch.
    QPointer<plat::Group> g = tk->showWebPagePopup();
    ASSERT_TRUE(g);
    EXPECT_TRUE(near(byId("webPageBox")->contentBounds(), W() / 2, H() / 2, W(), H()));
    EXPECT_TRUE(near(byId("webPageClose")->contentBounds(), W() - 5 - 17.5, 5 + 17.5, 35, 35));
    auto* box = byId("webPageCheckBox");
    EXPECT_TRUE(near(box->contentBounds(), 10 + 15, 5 + 17.5, 30, 30)) << "left edge 10, level with the close button";
    auto* label = static_cast<plat::Text*>(byId("webPageCheckText"));
    EXPECT_EQ(label->text(), "Don't Show Again");
    EXPECT_EQ(label->fontSize(), 20);
    EXPECT_GT(label->contentBounds().left(), box->contentBounds().right());
    // The strip takes 45 units off the height and the centre moves down by 23, so the view runs
    // from 45.5 to H + 0.5: half a unit below the strip at the top and half a unit past the
    // screen's bottom edge.
    EXPECT_TRUE(near(byId("webPageView")->contentBounds(), W() / 2, H() / 2 + 23, W(), H() - 45));
    EXPECT_TRUE(view()->plainText().contains("Ten minutes a day."));
    d.capture(outDir() + "/toolkit_web_page_popup.png");

    // The box shows the opposite of the setting; a change saves it at once.
    auto* cb = box->findChild<tavrik::CheckBox*>();
    ASSERT_TRUE(cb);
    // The setting is true here, so "Don't Show Again" starts unticked. The first tap ticks it and
    // stores false, the second unticks it and stores true; reading the file after each tap proves
    // that closing the overlay is not what saves.
    EXPECT_FALSE(cb->isOn);
    tap(box);
    EXPECT_TRUE(cb->isOn);
    EXPECT_EQ(storedSettings().value("showWebPageOnStart"), QJsonValue(false));
    tap(box);
    EXPECT_EQ(storedSettings().value("showWebPageOnStart"), QJsonValue(true));

    // The second touch falls inside the closing delay and must neither break nor repeat the close.
    // The overlay still stands at 99 ms, is gone at 100, and a further second shows that nothing
    // left over from the second touch brings trouble.
    tap(byId("webPageClose"));
    tap(byId("webPageClose"));
    advance(99);
    EXPECT_TRUE(g && !g->isRemoved());
    advance(1);
    EXPECT_TRUE(!g || g->isRemoved());
    advance(1000);
    EXPECT_FALSE(byId("webPageView"));
}

TEST_F(WebPageTest, AnOutsideAddressIsOfferedAsALinkForTheDeviceAndTheBoxStartsTicked) {
    withPage("https://training.example/free");
    platform.device().setUrlOpener([](const QUrl&) { return true; });
    settings.set("showWebPageOnStart", false);
    QPointer<plat::Group> g = tk->showWebPagePopup();
    EXPECT_TRUE(byId("webPageCheckBox")->findChild<tavrik::CheckBox*>()->isOn);
    EXPECT_TRUE(view()->plainText().contains("Open the free-training page"));
    view()->followLink(QUrl("https://training.example/free"));
    ASSERT_EQ(platform.device().openedUrls().size(), 1u);
    EXPECT_EQ(platform.device().openedUrls()[0], QUrl("https://training.example/free"));
    EXPECT_TRUE(view()->url().isEmpty() || view()->url().isLocalFile()) << "nothing outside loads in the view";
}

// ---------------------------------------------------------------- session-note dialog

struct PresetsTest : ToolkitFixture {
    std::vector<ButtonRelease> releases;
    // Opens the dialog with one button and collects every callback in releases, so a test can see
    // how often the dialog answered as well as what it said.
    void open() {
        tavrik::EditBoxOptions o;
        o.title = QStringLiteral("Session Note");
        o.buttons = {"Save"};
        o.onComplete = [this](const ButtonRelease& r) { releases.push_back(r); };
        tk->showAlertWithEditBoxAndPresets(o);
    }
    // The text field is a native control, so it is searched for in the toolkit's list of native
    // objects. The list can hold null handles, hence the test of h before its id. The result is
    // null when the dialog is closed, which the callers rule out by opening it first.
    plat::TextField* field() const {
        for (const auto& h : tk->onScreenNativeObjects())
            if (h && h->id == "presetsInput") return plat::Control::of<plat::TextField>(h->parentGroup());
        return nullptr;
    }
    plat::PickerWheel* wheel() const { return plat::Control::of<plat::PickerWheel>(byId("presetsWheel")); }
    // Drags the wheel by whole rows, as a finger would (up brings later rows).
    void turn(int rows) {
        // One row is 36 units of travel, made in two equal moves. For turn(4) the finger goes 72
        // up and then another 72, 144 in all, which takes the selection from row 1 to row 5.
        const QPointF c = byId("presetsWheel")->contentBounds().center();
        d.touchBegan(c.x(), c.y());
        d.touchMoved(c.x(), c.y() - 18 * rows);
        d.touchMoved(c.x(), c.y() - 36 * rows);
        d.touchEnded(c.x(), c.y() - 36 * rows);
    }
    // Gives false for an object that is absent as well as for one that is hidden, so a false
    // result does not tell the two apart.
    bool shown(const char* id) const {
        auto* o = byId(id);
        return o && o->isVisible();
    }
};

TEST_F(PresetsTest, OpeningResetsTheNoteTextsAndLaysTheDialogOut) {
    // All four fields start with values that differ from what opening should leave, so each reset
    // is visible. The score is the exception that has to survive, and the earlier session note
    // must come back as the field's starting text.
    app.presetNote = "old preset";
    app.sudText = "Feeling bad";
    app.sudScore = 6;
    app.sessionNote = "earlier note";
    open();
    EXPECT_EQ(app.presetNote, "");
    EXPECT_EQ(app.sudText, "Not entering a SUD Score");
    EXPECT_EQ(app.sudScore, 6) << "kept until a row is chosen";
    EXPECT_FALSE(app.isChartPageActive);
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), "earlier note");
    EXPECT_TRUE(field()->isMultiline());

    const QRectF box = byId("presetsBox")->contentBounds();
    const QRectF title = byId("presetsTitle")->contentBounds();
    const QRectF wheelR = wheel()->group()->child(0)->contentBounds();   // the wheel's white column
    auto* fieldRect = static_cast<plat::Rect*>(byId("presetsField"));
    const QPointF fc = fieldRect->contentBounds().center();
    // Rebuilt from the rect's own width and height around its centre, so the gaps measured below
    // refer to the nominal frame, whatever the bounds make of its stroke.
    const QRectF fieldR(fc.x() - fieldRect->width() / 2, fc.y() - fieldRect->height() / 2, fieldRect->width(),
                        fieldRect->height());
    const QRectF button = byId("presetsButton")->contentBounds();
    EXPECT_NEAR(box.top(), 5, 0.01);
    EXPECT_NEAR(box.width(), 0.8 * W(), 0.01);
    EXPECT_NEAR(box.center().x(), W() / 2, 0.01);
    EXPECT_NEAR(title.top(), box.top() + 5, 0.01);
    EXPECT_NEAR(title.center().x(), W() / 2, 0.5);
    EXPECT_NEAR(wheelR.width(), 0.8 * W() - 30, 0.01);
    EXPECT_NEAR(wheelR.top(), title.bottom() + 5, 0.01);
    EXPECT_NEAR(fieldR.width(), 0.8 * W() - 30, 0.01);
    EXPECT_NEAR(fieldR.top(), wheelR.bottom() + 15, 0.01);
    EXPECT_NEAR(fieldR.height(), 0.06 * H(), 0.01);
    EXPECT_EQ(fieldRect->strokeWidth(), 2);
    EXPECT_NEAR(button.width(), box.width(), 0.01);
    EXPECT_NEAR(button.height(), 35, 0.01);
    EXPECT_NEAR(button.top(), fieldR.bottom() + 5, 0.01);
    // The box ends near the middle of the button and not below it. Its bottom lies at the button's
    // centre minus 5 plus half the title's height: a title 24 high would put it 7 below that
    // centre, while the button itself reaches 17.5 below.
    EXPECT_NEAR(box.height(), button.center().y() - (title.top() - title.height() / 2), 0.01);
    // Two grey lines 43.2 apart around the wheel's middle.
    std::vector<double> ys;
    // The lines are gathered in child order, and the difference checked below is signed, so the
    // upper line has to come before the lower one in the group.
    for (auto* c : byId("presetsBox")->parentGroup()->children())
        if (c->id == "presetsBandLine") ys.push_back(c->contentBounds().center().y());
    ASSERT_EQ(ys.size(), 2u);
    EXPECT_NEAR(ys[1] - ys[0], 43.2, 0.01);
    EXPECT_NEAR((ys[0] + ys[1]) / 2, wheelR.center().y(), 0.01);
    EXPECT_TRUE(shown("presetsScrollTop"));
    EXPECT_FALSE(shown("presetsScrollBottom"));
    d.capture(outDir() + "/toolkit_presets_dialog.png");
}

TEST_F(PresetsTest, ARowAndANoteMakeTheFullNoteAndTheReleaseRecord) {
    struct Case {
        int turnBy;              // rows down from row 1
        QString typed;
        QString sudText;         // after the choice
        int sudScore;
        QString sessionNote;
        QString fullNote;
    };
    // Row 5 scores 7 and row 12, the last, scores 0. Row 1 stands for no score: its words stay out
    // of the full note, and the score already in app is kept, here the 3 set before each case.
    // Every "&" in the typed text becomes "and".
    const Case cases[] = {
        {4, "tea & cake & rest", "Starting to freak out", 7, "tea and cake and rest",
         "Starting to freak out : tea and cake and rest"},
        {4, "", "Starting to freak out", 7, "", "Starting to freak out"},
        {11, "slept well", "Total peace and relief", 0, "slept well", "Total peace and relief : slept well"},
        {0, "only words & more", "Not entering a SUD Score", 3, "only words and more", "only words and more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // All cases share one fixture, so the state is put back each time. A session note left
        // from the case before would be loaded into the field on opening and mix with the typed
        // text.
        app.sudScore = 3;
        app.sessionNote.clear();
        releases.clear();
        open();
        if (c.turnBy) turn(c.turnBy);
        // Column and row both count from 1, so a turn of 0 leaves row 1 selected and a turn of 11
        // reaches row 12. The two scroll marks are tied to those ends: the first shows on row 1,
        // the second on row 12, and neither in between.
        EXPECT_EQ(wheel()->selectedIndex(1), 1 + c.turnBy);
        EXPECT_EQ(app.sudText, c.sudText);
        EXPECT_EQ(app.sudScore, c.sudScore);
        EXPECT_EQ(shown("presetsScrollTop"), c.turnBy == 0);
        EXPECT_EQ(shown("presetsScrollBottom"), c.turnBy == 11);
        platform.keyboard().setKeyboardFocus(field());
        QTest::keyClicks(field()->widget(), c.typed);
        // The position is taken before the first tap because the dialog closes during it and the
        // button can no longer be looked up. The second tap then lands where the button was and
        // must not produce another record.
        const QPointF button = centre(byId("presetsButton"));
        tapAt(button);
        tapAt(button);
        ASSERT_EQ(releases.size(), 1u) << "called back once, at once";
        EXPECT_EQ(releases[0].id, 1);
        EXPECT_EQ(releases[0].SUDText, c.fullNote);
        EXPECT_EQ(releases[0].SUDScore, c.sudScore);
        EXPECT_EQ(app.sessionNote, c.sessionNote);
        EXPECT_EQ(app.fullNote, c.fullNote);
        EXPECT_EQ(platform.keyboard().focused(), nullptr);
        EXPECT_TRUE(tk->onScreenNativeObjects().empty());
        EXPECT_FALSE(byId("presetsBox"));
        EXPECT_FALSE(app.isChartPageActive);
        // The chart page stays inactive for 100 ms after the dialog has gone, so the touch that
        // closed the dialog is over before the page counts as active. Passing the limit here also
        // lets the flag settle before the next case opens.
        advance(99);
        EXPECT_FALSE(app.isChartPageActive);
        advance(1);
        EXPECT_TRUE(app.isChartPageActive);
    }
}

TEST_F(PresetsTest, ThePlainTextCarriesTheNoteIntoTheCapture) {
    settings.setInMemory("autoScreenshot", true);
    QString atCapture;
    // The saver runs in the middle of the capture, the moment at which the plain text has to hold
    // the note. If it were never called, atCapture would stay empty and the comparison below would
    // fail; that is why autoScreenshot is switched on first.
    tk->setPhotoSaver([&](const plat::Picture&) {
        if (auto* t = static_cast<plat::Text*>(byId("presetsText"))) atCapture = t->text();
        return true;
    });
    // Title, buttons and callback are left out on purpose of the check: the defaults must fill in
    // the first two, and the tap must work without a callback.
    tavrik::EditBoxOptions o;
    o.screenshot = true;
    tk->showAlertWithEditBoxAndPresets(o);
    EXPECT_EQ(static_cast<plat::Text*>(byId("presetsTitle"))->text(), "Orvell");
    EXPECT_EQ(static_cast<plat::Text*>(byId("presetsButtonLabel"))->text(), "Ok");
    field()->setText("a & b");
    tap(byId("presetsButton"));
    EXPECT_EQ(atCapture, "a & b") << "the typed text as it stood";
    EXPECT_EQ(app.sessionNote, "a and b");
}

// ---------------------------------------------------------------- drop-down menu

struct MenuTest : ToolkitFixture {
    std::vector<QString> chosen;
    QPointer<plat::Group> menu;
    // The base SetUp comes first because it provides the display and the toolkit used here. The
    // menu is held in a QPointer since one test removes it.
    void SetUp() override {
        ToolkitFixture::SetUp();
        auto* bar = d.newRect(nullptr, W() / 2, 17.5, W(), 35);
        bar->setFillColor(0.2, 0.2, 0.3);
        menu = tk->createMenu({"Home", "Reports", "Settings"}, [this](const QString& l) { chosen.push_back(l); });
    }
    plat::DisplayObject* panel() const { return menu->findById("menuPanel"); }
    // Items count from 1 in the order of the labels, so item(2) is "Reports" and item(3) is
    // "Settings".
    plat::DisplayObject* item(int n) const { return menu->findById(QStringLiteral("menuItem%1").arg(n)); }
};

TEST_F(MenuTest, TheButtonSlidesThePanelInAndOutWithinTwoHundredMilliseconds) {
    // Works out to -135. The panel's y is its top edge, so with a height of 90 the closed panel
    // ends at -45, fully above the screen; open, it starts at 35, right under the bar.
    const double ph = 90, hiddenY = -ph - 35 - 10;
    EXPECT_TRUE(near(menu->findById("menuButton")->contentBounds(), W() / 2, 17.5, 31, 25));
    EXPECT_NEAR(panel()->y(), hiddenY, 1e-9);
    EXPECT_NEAR(menu->findById("menuPanelBox")->contentBounds().width(), 0.35 * W(), 0.01);
    EXPECT_NEAR(menu->findById("menuPanelBox")->contentBounds().height(), ph, 0.01);
    EXPECT_NEAR(item(2)->contentBounds().height(), 29, 0.01);

    tap(menu->findById("menuButton"));
    EXPECT_TRUE(app.isMenuOpen) << "true as soon as the opening starts";
    advance(100);
    tap(menu->findById("menuButton"));   // disabled while sliding
    advance(100);
    EXPECT_NEAR(panel()->y(), 35, 1e-9);
    EXPECT_NEAR(panel()->contentBounds().top(), 35, 0.01) << "under the top bar";
    EXPECT_TRUE(app.isMenuOpen);
    d.capture(outDir() + "/toolkit_menu_open.png");

    // A touch elsewhere closes it; the state follows when the slide ends.
    tapAt({W() / 2, H() * 0.8});
    // The flag is not symmetrical: it turns true when the opening starts but false only when the
    // closing slide has finished, at 200 ms. Code that reads it during the closing still sees an
    // open menu.
    EXPECT_TRUE(app.isMenuOpen);
    advance(199);
    EXPECT_TRUE(app.isMenuOpen);
    advance(1);
    EXPECT_FALSE(app.isMenuOpen);
    EXPECT_NEAR(panel()->y(), hiddenY, 1e-9);
    EXPECT_TRUE(chosen.empty());

    // Closed, a touch elsewhere does nothing; the button opens and closes it.
    tapAt({W() / 2, H() * 0.8});
    advance(300);
    EXPECT_FALSE(app.isMenuOpen);
    tap(menu->findById("menuButton"));
    advance(200);
    tap(menu->findById("menuButton"));
    advance(200);
    EXPECT_FALSE(app.isMenuOpen);
    EXPECT_NEAR(panel()->y(), hiddenY, 1e-9);
}

TEST_F(MenuTest, AChoiceCallsBackWithItsLabelAndClosesOnlyHalfASecondAfterThePrevious) {
    tap(menu->findById("menuButton"));
    tap(item(2));   // while the panel slides: ignored
    advance(200);
    EXPECT_TRUE(chosen.empty());
    // The first accepted choice, at 200 ms on the test's clock, and the start of the 500 ms
    // window. The menu is closed at 400, open again at 600, and the taps on item 3 come at 600,
    // 700 and 701; just the last is more than 500 after this one. The refused taps neither restart
    // the window nor close the menu.
    tap(item(2));
    ASSERT_EQ(chosen, std::vector<QString>{"Reports"});
    advance(200);
    EXPECT_FALSE(app.isMenuOpen);

    // Open again at once: a second choice within 500 ms of the first is ignored.
    tap(menu->findById("menuButton"));
    advance(200);
    EXPECT_TRUE(app.isMenuOpen);
    tap(item(3));   // 400 ms after the first
    EXPECT_EQ(chosen.size(), 1u);
    advance(100);
    tap(item(3));   // 500 ms: still not more than 500
    EXPECT_EQ(chosen.size(), 1u);
    advance(1);
    tap(item(3));
    EXPECT_EQ(chosen, (std::vector<QString>{"Reports", "Settings"}));
}

TEST_F(MenuTest, AMenuRemovedWhileOpenLeavesTheMenuFlagOff) {
    tap(menu->findById("menuButton"));
    advance(200);
    ASSERT_TRUE(app.isMenuOpen);
    // Removing the group means no closing slide will end and clear the flag, so the removal itself
    // has to. One millisecond is allowed for it to take effect.
    menu->removeSelf();
    advance(1);
    EXPECT_FALSE(app.isMenuOpen);
}

// ---------------------------------------------------------------- masks

struct MaskTest : ToolkitFixture {
    QPointer<plat::Group> target;
    // Puts a red square of 200 around (160, 200) on blue, covering 60 to 260 across and 100 to 300
    // down. Any point in that area that is not red after masking has been cut away by the mask.
    void SetUp() override {
        ToolkitFixture::SetUp();
        d.setBackgroundColor(0, 0, 1);
        target = d.newGroup(nullptr);
        target->setPos(160, 200);
        auto* r = d.newRect(target, 0, 0, 200, 200);
        r->id = "maskedRect";
        r->setFillColor(1, 0, 0);
        r->addTouchListener([](plat::TouchEvent&) { return true; });
    }
    // Takes display coordinates as pixel positions, which holds for pictures rendered at scale 1.
    // The limits leave room for slight blending at edges.
    bool redAt(const QImage& img, double x, double y) const {
        const QColor c = img.pixelColor(int(x), int(y));
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
};

TEST_F(MaskTest, TheShapeBecomesTheGroupsOutlineAndIsSavedOnAPowerOfTwoCanvas) {
    // A triangle pointing up, 100 wide and 60 high: a 128 x 64 canvas.
    QPointer<plat::Path> tri = d.newPolygon(nullptr, 50, 50, {{0, -30}, {50, 30}, {-50, 30}});
    tri->setFillColor(0, 1, 0);
    ASSERT_TRUE(tk->applyMaskFromPolygon(target, tri));
    advance(1);
    EXPECT_TRUE(!tri || tri->isRemoved()) << "the shape goes with the canvas";
    EXPECT_FALSE(byId("maskCanvas"));

    const auto bytes = platform.storage().readBytes("mask.jpg");
    ASSERT_TRUE(bytes);
    const QImage saved = QImage::fromData(*bytes, "JPG");
    // The canvas is saved in device pixels, so its 128 x 64 units are multiplied by the pixels per
    // unit. JPEG is lossy, which is why the colour checks below ask for over 200 and under 50 and
    // not for pure white and black.
    const double k = platform.device().facts().pixelWidth / W();
    EXPECT_NEAR(saved.width(), 128 * k, 1.0);
    EXPECT_NEAR(saved.height(), 64 * k, 1.0);
    EXPECT_GT(qGray(saved.pixel(saved.width() / 2, saved.height() / 2)), 200) << "white inside";
    EXPECT_LT(qGray(saved.pixel(2, 2)), 50) << "black outside";

    const QImage shot = d.render(1.0);
    shot.save(outDir() + "/toolkit_mask_triangle.png");
    // The canvas is centred on the group, 96 to 224 across and 168 to 232 down. At y 210 the
    // triangle is about 33 wide on each side of 160, so the first point is inside; at y 180 it is
    // about 8, so x 115 is outside yet still on the canvas.
    EXPECT_TRUE(redAt(shot, 160, 210)) << "inside the triangle";
    EXPECT_FALSE(redAt(shot, 115, 180)) << "the rect's part left of the slope is clipped";
    EXPECT_FALSE(redAt(shot, 160, 120)) << "above the canvas";
    // Touches follow the outline too.
    EXPECT_EQ(d.topMostAt(160, 210), byId("maskedRect"));
    EXPECT_EQ(d.topMostAt(115, 180), nullptr);
}

TEST_F(MaskTest, AGivenMaskFileIsUsedAndAnObjectThatIsNoGroupIsRefused) {
    // A white disc of 100 pixels on black, drawn at the screen's pixel scale.
    const double k = platform.device().facts().pixelWidth / W();
    QImage disc(int(128 * k), int(128 * k), QImage::Format_RGB32);
    disc.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter p(&disc);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(disc.width() / 2.0, disc.height() / 2.0), 50 * k, 50 * k);
    }
    const QString file = tmp.filePath("disc.png");
    ASSERT_TRUE(disc.save(file));
    auto* square = d.newPolygon(nullptr, 0, 0, {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}});
    ASSERT_TRUE(tk->applyMaskFromPolygon(target, square, file));
    EXPECT_TRUE(platform.storage().exists("mask.jpg")) << "saved all the same";
    const QImage shot = d.render(1.0);
    // The point is 45 from the centre: within the disc's radius of 50 but far outside the 20-wide
    // square, so red here proves that the file and not the shape sets the outline. The next point
    // is about 64 away and must be cut, although the red rect covers it.
    EXPECT_TRUE(redAt(shot, 160 + 45, 200)) << "inside the disc, outside the square";
    EXPECT_FALSE(redAt(shot, 160 + 45, 200 + 45)) << "outside the disc";

    auto* lone = d.newRect(nullptr, 50, 50, 20, 20);
    auto* shape = d.newPolygon(nullptr, 0, 0, {{-10, -10}, {10, -10}, {0, 10}});
    EXPECT_FALSE(tk->applyMaskFromPolygon(lone, shape));
    EXPECT_FALSE(tk->applyMaskFromPolygon(target, nullptr));
}

} // namespace
