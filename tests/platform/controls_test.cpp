// The ready-made controls driven as a user drives them: through the
// display's touch entry points and the automation driver, on virtual time.
#include "platform/automation.h"
#include "support/platform_options.h"
#include "platform/controls.h"
#include "platform/native_alert.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "platform/webview.h"
#include "platform/widget_scroll.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Shared setup for all control tests. Members are built in the order they are declared and the
// later ones use the earlier ones: the platform takes the temporary directory, and the display
// reference and the driver take the platform. Keep that order when adding members.
struct ControlsTest : ::testing::Test {
    QTemporaryDir tmp;
    Platform platform{offscreenPlatform(tmp)};
    Display& d = platform.display();
    AutomationDriver driver{platform};
    QStringList failures;

    void SetUp() override {
        // The driver's output lines are kept so that a failing script can print them in run().
        driver.setOutput([this](const QString& line) { failures << line; });
        // Stands in for the system's browser and reports success, so following a link in a test
        // opens nothing on the machine.
        platform.device().setUrlOpener([](const QUrl&) { return true; });
    }
    // Runs script lines; every one must succeed.
    void run(const QString& script) {
        const bool ok = driver.run(script);
        EXPECT_TRUE(ok) << failures.join('\n').toStdString();
    }
    // Time is virtual, so waiting 3000 ms here lets animations and delayed events run without a
    // real pause.
    void advance(qint64 ms) { driver.wait(ms); }

    // Lies outside the fixture's QTemporaryDir, so the pictures are still there to look at after
    // the test has ended.
    static QString outDir() {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        return dir;
    }
};

// ---------------------------------------------------------------- buttons

TEST_F(ControlsTest, ButtonReportsPressReleaseAndEveryPhase) {
    QStringList log;
    ButtonOptions o;
    o.id = QStringLiteral("okButton");
    o.label = QStringLiteral("Continue");
    o.x = 160;
    o.y = 200;
    o.onPress = [&](ButtonEvent& e) { log << "press " + e.target->id(); };
    o.onRelease = [&](ButtonEvent& e) { log << "release " + e.target->id(); };
    o.onEvent = [&](ButtonEvent& e) { log << "event " + e.phase + (e.inside ? " in" : " out"); };
    Button* b = Button::create(d, nullptr, o);

    run("tap text=Continue");
    // The order is part of the contract: onPress comes before the "began" event and onRelease
    // before the "ended" event.
    EXPECT_EQ(log, (QStringList{"press okButton", "event began in", "release okButton", "event ended in"}));

    // Dragged off the button before release: no release, and the pressed look goes.
    log.clear();
    run("drag id=okButton 0 120");
    EXPECT_FALSE(log.contains("release okButton")) << log.join(", ").toStdString();
    EXPECT_EQ(log.first(), "press okButton");
    EXPECT_EQ(log.last(), "event ended out");
    EXPECT_FALSE(b->isPressed());

    // Disabled: nothing at all; a new label is found by scripts.
    log.clear();
    b->setEnabled(false);
    // run() expects the script to succeed, so a disabled button must still be found by its label
    // and take the tap silently.
    run("tap text=Continue");
    EXPECT_TRUE(log.isEmpty());
    b->setEnabled(true);
    b->setLabel(QStringLiteral("Next"));
    run("tap text=Next");
    EXPECT_TRUE(log.contains("release okButton"));
    EXPECT_EQ(Control::of<Button>(d.findById("okButton")), b);
}

TEST_F(ControlsTest, PictureButtonShowsItsOverPictureWhilePressed) {
    const QString dir = tmp.filePath("pics");
    QDir().mkpath(dir);
    // Two plain colours make the shown picture readable from one pixel. The 20 by 20 images fill a
    // 60 by 60 button centred on 100,100, and rendering at scale 1.0 makes that screen point pixel
    // 100,100.
    QImage red(20, 20, QImage::Format_ARGB32), blue(20, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    red.save(dir + "/default.png");
    blue.save(dir + "/over.png");
    ButtonOptions o;
    o.id = QStringLiteral("pic");
    o.x = 100;
    o.y = 100;
    o.width = o.height = 60;
    o.defaultFile = dir + "/default.png";
    o.overFile = dir + "/over.png";
    Button::create(d, nullptr, o);
    auto colourAtCentre = [&] { return d.render(1.0).pixelColor(100, 100); };
    EXPECT_EQ(colourAtCentre(), QColor(Qt::red));
    // A press without a release keeps the finger down, so the over picture can be sampled before
    // the separate release line.
    run("press id=pic");
    EXPECT_EQ(colourAtCentre(), QColor(Qt::blue));
    run("release id=pic");
    EXPECT_EQ(colourAtCentre(), QColor(Qt::red));
}

// ---------------------------------------------------------------- switches

TEST_F(ControlsTest, SwitchStylesFlipOnReleaseAndRadiosExcludeEachOther) {
    QStringList log;
    SwitchOptions c;
    c.id = QStringLiteral("tick");
    c.style = QStringLiteral("checkbox");
    c.x = 60;
    c.y = 60;
    c.onPress = [&](SwitchEvent& e) { log << QStringLiteral("press %1").arg(e.isOn); };
    c.onRelease = [&](SwitchEvent& e) { log << QStringLiteral("release %1 %2").arg(e.isOn).arg(e.target->isOn()); };
    Switch* box = Switch::create(d, nullptr, c);
    run("tap id=tick");
    // The press listener still sees the old state and the release listener the new one. In the
    // release line the event and the switch itself must agree, hence two ones.
    EXPECT_EQ(log, (QStringList{"press 0", "release 1 1"}));
    box->setState(false);
    EXPECT_FALSE(box->isOn());
    EXPECT_EQ(log.size(), 2);   // setState calls no listener

    SwitchOptions t;
    t.id = QStringLiteral("toggle");
    t.x = 160;
    t.y = 60;
    t.initialState = true;
    Switch* toggle = Switch::create(d, nullptr, t);
    run("tap id=toggle");
    EXPECT_FALSE(toggle->isOn());

    // All three radios are created in one group, and turning one on turns the others there off.
    // The first starts on, so the tap on the third must clear it.
    Group* radios = d.newGroup();
    std::vector<Switch*> r;
    for (int i = 0; i < 3; ++i) {
        SwitchOptions o;
        o.id = QStringLiteral("radio%1").arg(i + 1);
        o.style = QStringLiteral("radio");
        o.x = 60 + 50 * i;
        o.y = 150;
        o.initialState = i == 0;
        r.push_back(Switch::create(d, radios, o));
    }
    run("tap id=radio3\ntap id=radio3");
    EXPECT_FALSE(r[0]->isOn());
    EXPECT_FALSE(r[1]->isOn());
    EXPECT_TRUE(r[2]->isOn());   // tapping an on radio leaves it on
}

TEST_F(ControlsTest, ASwitchDisabledUnderTheFingerLetsTheTouchGo) {
    QStringList log;
    SwitchOptions s;
    s.id = QStringLiteral("busy");
    s.x = 60;
    s.y = 60;
    Switch* sw = nullptr;
    // Disabling the switch inside its own press listener happens while it holds the touch. The
    // release must then neither flip it nor reach its listener, and the touch must not stay bound
    // to it, or the tap on the other button would be lost.
    s.onPress = [&](SwitchEvent& e) { e.target->setEnabled(false); };
    s.onRelease = [&](SwitchEvent&) { log << QStringLiteral("switch release"); };
    sw = Switch::create(d, nullptr, s);
    ButtonOptions b;
    b.id = QStringLiteral("other");
    b.x = 200;
    b.y = 200;
    b.onRelease = [&](ButtonEvent&) { log << QStringLiteral("button release"); };
    Button::create(d, nullptr, b);

    run("tap id=busy");
    EXPECT_FALSE(sw->isOn());
    // The rest of the screen still answers the next touch.
    run("tap id=other");
    EXPECT_EQ(log, QStringList{QStringLiteral("button release")});
}

TEST_F(ControlsTest, CheckboxFromASheetShowsTheFrameOfItsState) {
    // The sheet holds two frames of 20 by 20 side by side: the gray left one is shown for off and
    // the green right one for on.
    QImage sheet(40, 20, QImage::Format_ARGB32);
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 20; ++y) sheet.setPixelColor(x, y, x < 20 ? Qt::gray : Qt::green);
    sheet.save(tmp.filePath("sheet.png"));
    SwitchOptions o;
    o.id = QStringLiteral("sheetBox");
    o.style = QStringLiteral("checkbox");
    o.x = 50;
    o.y = 50;
    o.width = o.height = 30;
    o.sheet = d.newImageSheet(tmp.filePath("sheet.png"), 20, 20, 2);
    Switch::create(d, nullptr, o);
    EXPECT_EQ(d.render(1.0).pixelColor(50, 50), QColor(Qt::gray));
    run("tap id=sheetBox");
    EXPECT_EQ(d.render(1.0).pixelColor(50, 50), QColor(Qt::green));
}

// ---------------------------------------------------------------- slider

TEST_F(ControlsTest, SliderFollowsTheDragAndEndsWithTheFinalValue) {
    // The slider is 200 long and starts at 50, so a drag of 50 to the right adds 50 / 200 * 100 =
    // 25 and gives 75. On the vertical one y grows downwards, so -40 raises the value by 20 to 70.
    struct Case { const char* orientation; double dx, dy; int expected; };
    const Case cases[] = {
        {"horizontal", 50, 0, 75},    // a quarter of 200 to the right
        {"horizontal", -500, 0, 0},   // far beyond the left end
        {"vertical", 0, -40, 70},     // up by a fifth of 200
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        std::vector<SliderEvent> events;
        SliderOptions o;
        o.id = QStringLiteral("slider");
        o.orientation = QString::fromLatin1(c.orientation);
        o.x = 160;
        o.y = 240;
        o.length = 200;
        o.value = 50;
        o.listener = [&](SliderEvent& e) { events.push_back(e); };
        Slider* s = Slider::create(d, nullptr, o);
        // The handle's own position is asked for, so the drag starts on the handle in both
        // orientations.
        const QPointF h = s->pointOf(50);
        run(QStringLiteral("drag %1,%2 %3 %4").arg(h.x()).arg(h.y()).arg(c.dx).arg(c.dy));
        EXPECT_EQ(s->value(), c.expected);
        // At least one "moved" must come before the "ended". Stopping here on failure also
        // protects the back() calls below, which need a non-empty vector.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back().phase, "ended");
        EXPECT_EQ(events.back().value, c.expected);
        for (size_t i = 0; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].phase, "moved");
        // The listener refers to this round's events vector, and the next round puts its slider in
        // the same place under the same id. The old slider therefore has to go before the round
        // ends.
        s->group()->removeSelf();
        advance(20);
    }
}

// ---------------------------------------------------------------- picker, spinner, segments

TEST_F(ControlsTest, PickerWheelSnapsDraggedColumnsAndTurnsTappedRowsToTheMiddle) {
    std::vector<PickerEvent> events;
    PickerOptions o;
    o.id = QStringLiteral("picker");
    o.x = 160;
    o.y = 240;
    o.width = 280;
    o.rowHeight = 36;
    // Rows and columns count from 1 here: the left column starts on its first row, "Mon", and the
    // right one on its third, "3".
    o.columns = {PickerColumn{{"Mon", "Tue", "Wed", "Thu", "Fri"}, 1, 0, "center"},
                 PickerColumn{{"1", "2", "3", "4", "5", "6"}, 3, 0, "center"}};
    o.onValueSelected = [&](PickerEvent& e) { events.push_back(e); };
    PickerWheel* p = PickerWheel::create(d, nullptr, o);
    EXPECT_EQ(p->selectedIndex(1), 1);
    EXPECT_EQ(p->selectedIndex(2), 3);

    // Up by two rows (72 units, a little off) in the left column.
    run("drag 90,240 0 -70");
    EXPECT_EQ(p->selectedIndex(1), 3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].column, 1);
    EXPECT_EQ(events[0].row, 3);
    // A tap on the row under the band in the right column.
    run("tap 230,276");
    EXPECT_EQ(p->selectedIndex(2), 4);
    // Dragged far past the end: the last row.
    run("drag 230,240 0 -400");
    EXPECT_EQ(p->selectedIndex(2), 6);
    const auto v = p->values();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].value, "Wed");
    EXPECT_EQ(v[1].value, "6");
    EXPECT_EQ(v[1].index, 6);
}

TEST_F(ControlsTest, SpinnerTurnsOnFramesOnlyWhileStarted) {
    SpinnerOptions o;
    o.x = 100;
    o.y = 100;
    o.deltaAngle = 30;
    o.incrementEvery = 50;
    Spinner* s = Spinner::create(d, nullptr, o);
    // Time passes before start() to show that a new spinner stands still by itself.
    advance(200);
    EXPECT_EQ(s->angle(), 0);
    s->start();
    advance(500);
    // 500 ms at 50 ms a step make 10 steps, so 300 degrees. The tolerance lets one step more or
    // less pass, and even 330 stays below a full turn.
    EXPECT_NEAR(s->angle(), 300, 30.1);   // 10 steps of 30, give or take the frame it started on
    s->stop();
    const double stopped = s->angle();
    advance(500);
    EXPECT_EQ(s->angle(), stopped);
    EXPECT_FALSE(s->isSpinning());
}

TEST_F(ControlsTest, SegmentedControlSelectsTheTappedSegment) {
    std::vector<std::pair<int, QString>> presses;
    SegmentedOptions o;
    o.id = QStringLiteral("range");
    o.x = 160;
    o.y = 100;
    o.segmentWidth = 100;
    o.segments = {"Last Session", "Last 7 Sessions", "All Time"};
    o.onPress = [&](SegmentEvent& e) { presses.emplace_back(e.segmentNumber, e.segmentLabel); };
    SegmentedControl* s = SegmentedControl::create(d, nullptr, o);
    EXPECT_EQ(s->segmentNumber(), 1);
    // Segments are tapped by their labels but reported by number, counted from 1. The two presses
    // recorded also show that the segment selected at creation was not reported as a press.
    run("tap text=All Time\ntap text=Last 7 Sessions");
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0], std::make_pair(3, QString("All Time")));
    EXPECT_EQ(presses[1], std::make_pair(2, QString("Last 7 Sessions")));
    EXPECT_EQ(s->segmentLabel(), "Last 7 Sessions");
}

// ---------------------------------------------------------------- scroll and table views

TEST_F(ControlsTest, ScrollViewKeepsMovingAfterAFlickAndStopsInsideItsBounds) {
    std::vector<ScrollEvent> events;
    ScrollViewOptions o;
    o.id = QStringLiteral("scroller");
    o.left = 10;
    o.top = 20;
    o.width = 300;
    o.height = 400;
    o.horizontalScrollDisabled = true;
    o.listener = [&](ScrollEvent& e) { events.push_back(e); };
    ScrollView* sv = ScrollView::create(d, nullptr, o);
    Rect* tall = d.newRect(sv->content(), 150, 600, 300, 1200);   // content 1200 high
    tall->setFillColor(0.9, 0.9, 1);

    run("drag 160,400 0 -150");
    // Read straight after the drag, before any time passes, so it can be told apart from the
    // distance the momentum adds. The limit of -140 leaves ten units of play on a drag of 150.
    const double atRelease = sv->contentPosition().y();
    EXPECT_LE(atRelease, -140);
    EXPECT_TRUE(sv->isMoving());
    advance(3000);
    EXPECT_FALSE(sv->isMoving());
    EXPECT_LT(sv->contentPosition().y(), atRelease - 50) << "no momentum after release";
    // The content can move up by its height less the view's height. Whatever speed the flick had,
    // the position at rest must not go below that.
    EXPECT_GE(sv->contentPosition().y(), -800);   // 400 - 1200
    EXPECT_EQ(sv->contentPosition().x(), 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().phase, "began");

    // A long flick the other way hits the top and springs back to it.
    events.clear();
    run("drag 160,100 0 300");
    advance(3000);
    EXPECT_EQ(sv->contentPosition().y(), 0);
    // Finger and content move down here, so reaching the top is reported with direction "down".
    // One such event is enough, since the list also holds the ordinary drag events.
    const bool hitTop = std::any_of(events.begin(), events.end(),
                                    [](const ScrollEvent& e) { return e.limitReached && e.direction == "down"; });
    EXPECT_TRUE(hitTop);

    bool done = false;
    // The scroll takes 400 ms, so at 200 ms the callback must not have run and at 500 ms it must
    // have. The position is then exact, without a rest from the last step.
    sv->scrollToPosition(0, -300, 400, [&] { done = true; });
    advance(200);
    EXPECT_FALSE(done);
    advance(300);
    EXPECT_TRUE(done);
    EXPECT_EQ(sv->contentPosition().y(), -300);
    // Without a duration the jump is done when the call returns, so no time has to pass before the
    // check.
    sv->scrollTo("bottom");
    EXPECT_EQ(sv->contentPosition().y(), -800);
}

TEST_F(ControlsTest, ButtonInsideAScrollViewGivesTheTouchUpWhenTheFingerDrags) {
    ScrollViewOptions o;
    o.width = 320;
    o.height = 300;
    o.horizontalScrollDisabled = true;
    // A scroll height given by hand makes room to scroll although the button is the only content:
    // 900 - 300 = 600 units.
    o.scrollHeight = 900;
    ScrollView* sv = ScrollView::create(d, nullptr, o);
    int released = 0;
    QStringList phases;
    ButtonOptions b;
    b.id = QStringLiteral("inner");
    b.label = QStringLiteral("Inner");
    b.x = 160;
    b.y = 150;
    b.onRelease = [&](ButtonEvent&) { ++released; };
    b.onEvent = [&](ButtonEvent& e) { phases << e.phase; };
    sv->insert(Button::create(d, nullptr, b)->group());

    run("drag id=inner 0 -100");
    EXPECT_EQ(released, 0);
    // The button saw the touch begin, so it has to be told that the scroll view took it over.
    // "cancelled" is that message, and unlike "ended" it comes without a release.
    EXPECT_EQ(phases.last(), "cancelled");
    EXPECT_LT(sv->contentPosition().y(), -60);
    advance(3000);
    // Brings the button back to where it was created, so that the tap shows it still works after
    // losing a touch.
    sv->scrollTo("top");
    run("tap text=Inner");
    EXPECT_EQ(released, 1);
}

TEST_F(ControlsTest, ASegmentedControlIgnoresAFingerThatOnlyEndsOnIt) {
    int presses = 0;
    SegmentedOptions o;
    o.id = QStringLiteral("range");
    o.x = 160;
    o.y = 100;
    o.segmentWidth = 100;
    o.segments = {"One", "Two", "Three"};
    o.onPress = [&](SegmentEvent&) { ++presses; };
    SegmentedControl* s = SegmentedControl::create(d, nullptr, o);
    // A swipe from empty screen that comes to rest over the second segment.
    d.touchBegan(160, 400);
    d.touchMoved(160, 250);
    d.touchMoved(160, 100);
    d.touchEnded(160, 100);
    EXPECT_EQ(s->segmentNumber(), 1);
    EXPECT_EQ(presses, 0);
    run("tap text=Two");
    EXPECT_EQ(s->segmentNumber(), 2);
    EXPECT_EQ(presses, 1);
}

// Adds a list whose rows show the title from their own parameters, and records the row touches.
// The titles let a test tell which row it has hit after scrolling or deleting, when index and
// title may differ.
struct TableTest : ControlsTest {
    TableView* table = nullptr;
    std::vector<RowTouchEvent> touches;
    int renders = 0;

    void makeTable(int rows) {
        TableViewOptions o;
        o.id = QStringLiteral("list");
        o.left = 10;
        o.top = 40;
        o.width = 300;
        o.height = 400;
        o.rowHeight = 40;
        // The listeners capture the fixture and not the local options, which are gone when rows
        // are drawn again later, for example by reloadData().
        o.onRowRender = [this](RowRenderEvent& e) {
            ++renders;
            Text* t = d.newText(e.row, e.params.value("title").toString(), 20, e.height / 2, {}, 14);
            t->setAnchor(0, 0.5);
            t->setFillColor(0, 0, 0);
        };
        o.onRowTouch = [this](RowTouchEvent& e) { touches.push_back(e); };
        table = TableView::create(d, nullptr, o);
        for (int i = 1; i <= rows; ++i) {
            RowOptions r;
            r.params["title"] = QStringLiteral("Row %1").arg(i);
            table->insertRow(r);
        }
    }
    // Joins phase and row index, such as "tap 3", so that one comparison covers both the order of
    // the touches and the rows they reached.
    QStringList phases() const {
        QStringList out;
        for (const auto& t : touches) out << QStringLiteral("%1 %2").arg(t.phase).arg(t.index);
        return out;
    }
};

TEST_F(TableTest, RowTouchesAfterAMomentumScrollReachTheRowUnderTheFinger) {
    makeTable(50);
    // Every row is drawn when it is inserted, including the 40 that lie below the ten fitting into
    // the 400 high view.
    EXPECT_EQ(renders, 50);
    run("drag 160,400 0 -200");
    EXPECT_TRUE(touches.empty()) << phases().join(", ").toStdString();   // a drag is no row touch
    advance(3000);
    // The tap below has to meet a list at rest, because a tap on a moving one just stops it and
    // reaches no row.
    ASSERT_FALSE(table->isMoving());
    const double y = table->contentPosition().y();
    EXPECT_LT(y, -260) << "no momentum";
    EXPECT_GE(y, -(50 * 40 - 400));

    // The row shown under a point after scrolling.
    const int expected = int((400 - 40 - y) / 40) + 1;
    run("tap 160,400");
    EXPECT_EQ(phases(), QStringList{QStringLiteral("tap %1").arg(expected)});
    EXPECT_EQ(touches.back().params.value("title").toString(), QStringLiteral("Row %1").arg(expected));
    // Scripts find the row by its text too.
    touches.clear();
    // The row just above the tapped one is used because it is sure to be on the screen as well.
    run(QStringLiteral("tap text=Row %1").arg(expected - 1));
    EXPECT_EQ(phases(), QStringList{QStringLiteral("tap %1").arg(expected - 1)});
}

TEST_F(TableTest, HeldRowsPressAndReleaseAndADragCancelsThePress) {
    makeTable(20);
    // Holding for 0.2 seconds turns the touch into a press followed by a release. A quick touch
    // gives a single "tap" instead.
    run("press text=Row 2\nwait 0.2\nrelease text=Row 2");
    EXPECT_EQ(phases(), (QStringList{"press 2", "release 2"}));

    touches.clear();
    const QPointF row3 = d.findByText("Row 3")->contentBounds().center();
    d.touchBegan(row3.x(), row3.y());
    // The press has to be reported before the finger moves. Without this wait the movement would
    // be a plain drag, and there would be no press to cancel.
    advance(200);
    // Moves in five steps of 10 units, one about every 16 ms, so the list sees a finger travelling
    // and not a single jump.
    for (int i = 1; i <= 5; ++i) {
        d.touchMoved(row3.x(), row3.y() - 10 * i);
        advance(16);
    }
    d.touchEnded(row3.x(), row3.y() - 50);
    EXPECT_EQ(phases(), (QStringList{"press 3", "cancelled 3"}));

    // A touch that only stops a moving list touches no row.
    advance(3000);
    table->scrollTo("top");
    run("drag 160,400 0 -150");
    touches.clear();
    // Makes sure the list is still running from the flick, otherwise the next tap would be an
    // ordinary row touch and prove nothing.
    ASSERT_TRUE(table->isMoving());
    run("tap 160,300");
    EXPECT_TRUE(touches.empty()) << phases().join(", ").toStdString();

    // A sideways swipe.
    advance(3000);
    table->scrollTo("top");
    touches.clear();
    run("drag text=Row 1 -60 0");
    EXPECT_EQ(phases(), (QStringList{"swipeLeft 1"}));
}

TEST_F(TableTest, DeletedRowsCloseUpAndReloadDrawsEveryRowAgain) {
    makeTable(5);
    // Both numbers mean rows as they were before the call. Deleting 2 and then counting anew would
    // make 4 stand for Row 5, but Rows 1, 3 and 5 are the ones that must stay.
    table->deleteRows({2, 4});
    ASSERT_EQ(table->numRows(), 3);
    EXPECT_EQ(table->rowParams(2).value("title").toString(), "Row 3");
    EXPECT_EQ(table->rowGroup(2)->y(), 40);
    advance(20);
    EXPECT_EQ(d.findByText("Row 2"), nullptr);
    run("tap text=Row 5");
    // Row 5 keeps its title but is now third, and touches report the new index.
    EXPECT_EQ(phases(), QStringList{"tap 3"});
    renders = 0;
    table->reloadData();
    EXPECT_EQ(renders, 3);

    TableTest::touches.clear();
    table->deleteAllRows();
    makeTable(0);
    EXPECT_EQ(table->numRows(), 0);
}

TEST_F(TableTest, ScrollToIndexPutsTheRowAtTheTopWithinTheBounds) {
    makeTable(30);
    table->scrollToIndex(5);
    // The row at index 5 has four rows of 40 above it, so the content moves up by 160.
    EXPECT_EQ(table->contentPosition().y(), -160);
    table->scrollToIndex(30, 300);
    advance(400);
    // Row 30 at the top would need -1160, but the content ends at 1200 - 400 = 800, so the scroll
    // stops there with the last row at the bottom.
    EXPECT_EQ(table->contentPosition().y(), -(30 * 40 - 400));
}

// ---------------------------------------------------------------- native text

struct TextTest : ControlsTest {
    Keyboard keyboard{d};
    std::vector<TextInputEvent> events;

    // Takes the options by value because it sets the listener in them before handing them on, so a
    // listener set by the caller is replaced.
    TextField* field(TextFieldOptions o) {
        o.listener = [this](TextInputEvent& e) { events.push_back(e); };
        return TextField::create(keyboard, nullptr, std::move(o));
    }
    QStringList phases() const {
        QStringList out;
        for (const auto& e : events) out << e.phase;
        return out;
    }
};

TEST_F(TextTest, TypedTextComesAsPhasesInOrder) {
    TextFieldOptions o;
    o.id = QStringLiteral("name");
    o.x = 160;
    o.y = 100;
    o.placeholder = QStringLiteral("Enter Pattern Name");
    TextField* f = field(o);
    EXPECT_EQ(f->placeholder(), "Enter Pattern Name");

    run("tap id=name\ntype ab\nkey Backspace\ntype c\nkey Return");
    // Four edits come from a, b, Backspace and c: each key is reported by itself. Return adds
    // "submitted" and leaves the focus where it is.
    EXPECT_EQ(phases(), (QStringList{"began", "editing", "editing", "editing", "editing", "submitted"}));
    EXPECT_EQ(f->text(), "ac");
    EXPECT_TRUE(f->hasFocus());
    EXPECT_EQ(keyboard.focused(), f);
    ASSERT_EQ(events.size(), 6u);
    const TextInputEvent& b = events[2];   // "b" after "a"
    EXPECT_EQ(b.oldText, "a");
    EXPECT_EQ(b.text, "ab");
    EXPECT_EQ(b.newCharacters, "b");
    // Positions count from 1: "b" is the second character. For the deletion below it is the place
    // of the removed character, which is again 2.
    EXPECT_EQ(b.startPosition, 2);
    EXPECT_EQ(b.numDeleted, 0);
    const TextInputEvent& del = events[3];
    EXPECT_EQ(del.text, "a");
    EXPECT_EQ(del.newCharacters, "");
    EXPECT_EQ(del.numDeleted, 1);
    EXPECT_EQ(del.startPosition, 2);
    EXPECT_EQ(events[5].text, "ac");

    keyboard.setKeyboardFocus(nullptr);
    EXPECT_EQ(phases().last(), "ended");
    EXPECT_FALSE(f->hasFocus());
    EXPECT_EQ(keyboard.focused(), nullptr);

    // setText is no edit; typing goes nowhere without a focused field.
    events.clear();
    f->setText(QStringLiteral("Calm"));
    EXPECT_TRUE(events.empty());
    // Called on the driver directly because the line is meant to fail, and run() would turn that
    // into a test failure.
    EXPECT_FALSE(driver.runLine("type x"));
    EXPECT_EQ(f->text(), "Calm");
}

TEST_F(TextTest, EditsAfterSettingTooLongATextStartFromWhatTheFieldKept) {
    TextFieldOptions o;
    o.id = QStringLiteral("code");
    o.x = 160;
    o.y = 100;
    o.maxLength = 4;
    TextField* f = field(o);
    f->setText(QStringLiteral("abcdef"));
    EXPECT_EQ(f->text(), "abcd");
    keyboard.setKeyboardFocus(f);
    // End puts the cursor behind the last kept character, so Backspace removes the "d".
    run("key End\nkey Backspace");
    ASSERT_EQ(phases(), (QStringList{"began", "editing"}));
    const TextInputEvent& e = events[1];
    EXPECT_EQ(e.oldText, "abcd");
    EXPECT_EQ(e.text, "abc");
    EXPECT_EQ(e.startPosition, 4);
    // The edit is compared with the "abcd" the field kept. Measured against the "abcdef" that was
    // handed in, it would wrongly count three deleted characters.
    EXPECT_EQ(e.numDeleted, 1);
}

TEST_F(TextTest, FocusMovesBetweenFieldsAndTextBoxesTakeNewLines) {
    TextFieldOptions a;
    a.id = QStringLiteral("first");
    a.x = 160;
    a.y = 60;
    TextField* one = field(a);
    TextFieldOptions b;
    b.id = QStringLiteral("note");
    b.multiline = true;
    b.x = 160;
    b.y = 200;
    b.height = 100;
    b.fontSize = 16;
    TextField* box = field(b);

    keyboard.setKeyboardFocus(one);
    run("type hi");
    keyboard.setKeyboardFocus(box);
    EXPECT_FALSE(one->hasFocus());
    run("type one\nkey Return\ntype two");
    EXPECT_EQ(one->text(), "hi");
    EXPECT_EQ(box->text(), "one\ntwo");
    EXPECT_FALSE(phases().contains("submitted"));   // a text box takes Return as a new line
    // began(one) editing x2, ended(one), began(box), ...
    EXPECT_EQ(phases().mid(0, 5), (QStringList{"began", "editing", "editing", "ended", "began"}));
    // The field losing the focus reports its end before the next one begins, so code that saves on
    // "ended" runs before the new field is in use.
    EXPECT_EQ(events[3].target, one);
    EXPECT_EQ(events[4].target, box);
}

// Refused characters are dropped one by one and the rest is kept: "12a3.4" becomes "1234". A
// decimal field takes one point, so in "1.5x.2" the x and the second point go and "1.52" stays.
TEST_F(TextTest, NumberFieldsRefuseLettersAndKeyboardTypesSetTheHints) {
    struct Case { const char* type; const char* typed; const char* kept; Qt::InputMethodHints hint; };
    const Case cases[] = {
        {"number", "12a3.4", "1234", Qt::ImhDigitsOnly},
        {"decimal", "1.5x.2", "1.52", Qt::ImhFormattedNumbersOnly},
        {"email", "Ann@x.org", "Ann@x.org", Qt::ImhEmailCharactersOnly},
        {"phone", "+41 22", "+41 22", Qt::ImhDialableCharactersOnly},
        {"url", "x.org/a", "x.org/a", Qt::ImhUrlCharactersOnly},
        {"default", "Any 1.", "Any 1.", Qt::ImhNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TextFieldOptions o;
        o.id = QStringLiteral("f");
        o.x = 160;
        o.y = 100;
        o.inputType = QString::fromLatin1(c.type);
        TextField* f = field(o);
        keyboard.setKeyboardFocus(f);
        run(QStringLiteral("type %1").arg(c.typed));
        EXPECT_EQ(f->text(), c.kept);
        // ImhNone is zero, so testing it with & would fail for any set of hints. It has to be
        // compared for equality.
        if (c.hint == Qt::ImhNone) {
            EXPECT_EQ(f->widget()->inputMethodHints(), Qt::ImhNone);
        } else {
            EXPECT_TRUE(f->widget()->inputMethodHints() & c.hint);
        }
        // Every round uses the same id and place, so the field gives up the focus and is removed
        // before the next one is made.
        keyboard.setKeyboardFocus(nullptr);
        f->group()->removeSelf();
        advance(20);
    }
}

TEST_F(TextTest, SecureEntryShowsOnlyMaskCharactersInTheRender) {
    d.setBackgroundColor(1, 1, 1);
    TextFieldOptions o;
    o.id = QStringLiteral("secret");
    o.x = 160;
    o.y = 100;
    o.isSecure = true;
    o.text = QStringLiteral("hunter");
    TextField* secure = field(o);
    EXPECT_EQ(secure->lineEdit()->displayText().size(), 6);
    EXPECT_NE(secure->lineEdit()->displayText(), "hunter");
    const QImage masked = d.renderGroup(*secure->group());

    // The same field showing the mask characters as plain text looks the same...
    secure->setSecure(false);
    // The mask character depends on the widget style, so it is asked for and not written into the
    // test.
    const QChar mask(secure->lineEdit()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    secure->setText(QString(6, mask));
    // Equal pictures mean that the secure field drew six mask characters and nothing of the real
    // text. The comparison with the clear text afterwards shows that the pictures do differ when
    // the letters are visible.
    EXPECT_EQ(d.renderGroup(*secure->group()), masked);
    // ...and the clear text does not.
    secure->setText(QStringLiteral("hunter"));
    EXPECT_NE(d.renderGroup(*secure->group()), masked);
    secure->setSecure(true);
    // Masking changes what is shown and not what is stored, so text() gives the clear text in
    // secure mode too.
    EXPECT_EQ(secure->text(), "hunter");
}

TEST_F(TextTest, ARemovedFocusedFieldEndsAndLeavesNoFocus) {
    TextFieldOptions o;
    o.id = QStringLiteral("temp");
    o.x = 160;
    o.y = 100;
    // The field is put into a group so that the test can remove its parent and not the field
    // itself, as happens when a whole dialog closes. field() always creates without a parent, so
    // the listener is set by hand here.
    Group* dialog = d.newGroup();
    o.listener = [this](TextInputEvent& e) { events.push_back(e); };
    TextField* f = TextField::create(keyboard, dialog, o);
    keyboard.setKeyboardFocus(f);
    dialog->removeSelf();
    advance(20);
    EXPECT_EQ(phases(), (QStringList{"began", "ended"}));
    EXPECT_EQ(keyboard.focused(), nullptr);
    EXPECT_FALSE(driver.runLine("type x"));
}

// ---------------------------------------------------------------- alert and permission popup

TEST_F(ControlsTest, NativeAlertCallsBackWithTheTappedButtonAfterClosing) {
    NativeAlerts alerts(d);
    int below = 0;
    // Covers the whole 320 by 480 screen under the alert and counts the touches that get through
    // to it.
    Rect* under = d.newRect(nullptr, 160, 240, 320, 480);
    under->addTouchListener([&](TouchEvent& e) {
        if (e.phase == "began") ++below;
        return true;
    });
    std::vector<NativeAlertEvent> got;
    // Starts as true, so the later check for false passes only if the callback has run and found
    // the alert already closed.
    bool openDuringCallback = true;
    // Declared before the call because the callback captures it by reference and needs the handle
    // when a button is tapped later.
    int h = 0;
    h = alerts.showNativeAlert("Delete pattern?", "This cannot be undone.", {"Delete", "Cancel"},
                               [&](const NativeAlertEvent& e) {
                                   got.push_back(e);
                                   openDuringCallback = alerts.isOpen(h);
                               });
    run("expect-text Delete pattern?\ntap 10,10\ntap text=Cancel");
    EXPECT_EQ(below, 0);   // the veil took the stray tap
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].action, "clicked");
    EXPECT_EQ(got[0].index, 2);
    EXPECT_FALSE(openDuringCallback);
    run("expect-no-text Delete pattern?");

    // Three buttons are stacked; an alert above a later object still comes out on top.
    const int h2 = alerts.showNativeAlert("Choose", "", {"One", "Two", "Three"}, [&](const NativeAlertEvent& e) { got.push_back(e); });
    d.newRect(nullptr, 160, 240, 50, 50);
    // An empty list of buttons still gives an "OK" button, which is reported as index 1.
    const int h3 = alerts.showNativeAlert("Second", "", {}, [&](const NativeAlertEvent& e) { got.push_back(e); });
    // The newest alert lies on top and has to be answered first, which is why the events come as
    // "Second" and then "Choose".
    run("tap text=OK\ntap text=Three");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].index, 1);
    EXPECT_EQ(got[2].index, 3);
    EXPECT_FALSE(alerts.isOpen(h2) || alerts.isOpen(h3));

    const int h4 = alerts.showNativeAlert("Wait", "", {"OK"}, [&](const NativeAlertEvent& e) { got.push_back(e); });
    // Cancelling calls the callback at once with index 0, which no button has. The second call
    // finds nothing open, returns false and adds no event, so the count stays at four.
    EXPECT_TRUE(alerts.cancelNativeAlert(h4));
    EXPECT_FALSE(alerts.cancelNativeAlert(h4));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].action, "cancelled");
    EXPECT_EQ(got[3].index, 0);
    // With all alerts closed the tap gets through to the screen below. The small rectangle made
    // above lies at this point too, but it has no listener and lets the touch pass.
    run("tap 160,240");
    EXPECT_EQ(below, 1);
}

TEST_F(ControlsTest, NativeAlertButtonsAnswerOnlyTouchesThatBeganOnThem) {
    NativeAlerts alerts(d);
    std::vector<int> got;
    const int h = alerts.showNativeAlert("Delete pattern?", "", {"Delete", "Cancel"},
                                         [&](const NativeAlertEvent& e) { got.push_back(e.index); });
    // A finger that lands on the dimmed screen and slides onto "Delete" chooses nothing.
    const QPointF del = d.findByText("Delete")->contentBounds().center();
    // The finger lands at y 20, above the alert's buttons, and slides down to "Delete" in steps.
    // Were the end point enough, the pattern would be deleted by accident.
    d.touchBegan(del.x(), 20);
    d.touchMoved(del.x(), del.y() - 40);
    d.touchMoved(del.x(), del.y());
    d.touchEnded(del.x(), del.y());
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(alerts.isOpen(h));
    run("tap text=Delete");
    EXPECT_EQ(got, std::vector<int>{1});
}

TEST_F(ControlsTest, PermissionPopupAsksTheUserBeforeTheDevice) {
    NativeAlerts alerts(d);
    std::vector<bool> answers;
    alerts.requestPermission(platform.device(), "Photos", "To save the report picture.",
                             [&](bool granted) { answers.push_back(granted); });
    // The short wait is needed because the answer is delivered after the tap and not within it.
    run("expect-text Would Like to Access Photos\ntap text=Allow\nwait 0.05");
    alerts.requestPermission(platform.device(), "Camera", "", [&](bool granted) { answers.push_back(granted); });
    run("tap text=Don't Allow\nwait 0.05");
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    // A "Don't Allow" in the popup ends the matter there: the device is asked for Photos and never
    // hears of Camera.
    EXPECT_EQ(platform.device().permissionRequests(), QStringList{"Photos"});
}

// ---------------------------------------------------------------- web view and video

TEST_F(ControlsTest, WebViewLoadsLocalPagesAndHandsOutsideLinksToTheDevice) {
    const QString dir = tmp.filePath("help");
    QDir().mkpath(dir);
    QFile page(dir + "/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Help</h1><p>Breathe slowly.</p>"
               "<a href=\"more.txt\">more</a> <a href=\"https://example.org/x\">site</a></body></html>");
    page.close();
    QFile more(dir + "/more.txt");
    ASSERT_TRUE(more.open(QIODevice::WriteOnly));
    more.write("Plain help text.");
    more.close();

    std::vector<WebViewEvent> events;
    WebViewOptions o;
    o.id = QStringLiteral("help");
    o.x = 160;
    o.y = 240;
    o.listener = [&](const WebViewEvent& e) { events.push_back(e); };
    WebView* w = WebView::create(d, &platform.device(), nullptr, o);
    ASSERT_TRUE(w->request(dir + "/index.html"));
    EXPECT_TRUE(events.empty());   // events come later, never inside the call
    advance(20);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, "loaded");
    EXPECT_TRUE(w->plainText().contains("Breathe slowly."));

    w->followLink(QUrl("https://example.org/x"));
    advance(20);
    EXPECT_TRUE(w->plainText().contains("Breathe slowly."));   // not loaded here
    ASSERT_EQ(platform.device().openedUrls().size(), 1u);
    EXPECT_EQ(platform.device().openedUrls()[0], QUrl("https://example.org/x"));
    EXPECT_EQ(events.back().type, "link");

    // The link is relative, so it is found next to the page that is showing, in the help folder.
    w->followLink(QUrl("more.txt"));
    advance(20);
    EXPECT_EQ(w->plainText(), "Plain help text.");

    // request() takes local files: a web address and a missing file both return false. The count
    // of opened URLs stays at one, so a refused request is not passed on to the device as a
    // followed link would be.
    EXPECT_FALSE(w->request("https://example.org/"));
    EXPECT_FALSE(w->request(dir + "/missing.html"));
    advance(20);
    EXPECT_EQ(events.back().type, "failed");
    EXPECT_EQ(platform.device().openedUrls().size(), 1u);

    w->loadHtml("<p>Inline <b>text</b></p>");
    // Text given directly is there when the call returns, so no time has to pass before reading
    // it.
    EXPECT_EQ(w->plainText(), "Inline text");
}

TEST(VideoDecision, PlaysOnlyWhereTheBackEndCanRunSafely) {
    struct Case { const char* name; VideoEnvironment env; bool canPlay, withAudio; };
    // After the name the flags are: back end plugin present, base plugins, good plugins, sound
    // device. gstreamer needs the first three, ffmpeg needs its plugin alone, and a missing sound
    // device takes away the sound but not the picture. An unknown name is refused even with all
    // flags set.
    const Case cases[] = {
        {"gstreamer complete with sound", {"gstreamer", true, true, true, true}, true, true},
        {"gstreamer complete, no sound device", {"gstreamer", true, true, true, false}, true, false},
        {"gstreamer without good plugins", {"gstreamer", true, true, false, true}, false, false},
        {"gstreamer without base plugins", {"gstreamer", true, false, true, true}, false, false},
        {"ffmpeg without a sound device", {"ffmpeg", true, false, false, false}, true, false},
        {"ffmpeg with sound", {"ffmpeg", true, false, false, true}, true, true},
        {"no back end plugin", {"gstreamer", false, true, true, true}, false, false},
        {"nothing installed", {"", false, false, false, false}, false, false},
        {"unknown back end", {"darwin", true, true, true, true}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VideoDecision d = decideVideoPlayback(c.env);
        EXPECT_EQ(d.canPlay, c.canPlay);
        EXPECT_EQ(d.withAudio, c.withAudio);
        if (!c.canPlay) {
            // The reason is shown to the user in place of the video, so a refusal must not come
            // without one.
            EXPECT_FALSE(d.reason.isEmpty());
        }
    }
}

TEST_F(ControlsTest, VideoWithoutPlayableBackEndShowsCannotPlayAndReportsFailure) {
    std::vector<VideoEvent> events;
    VideoOptions o;
    o.id = QStringLiteral("video");
    o.x = 160;
    o.y = 200;
    // The environment is given by hand, without the good plugins, so the result does not depend on
    // what the machine running the test has installed.
    o.environment = VideoEnvironment{"gstreamer", true, true, false, false};
    o.listener = [&](const VideoEvent& e) { events.push_back(e); };
    VideoPlayer* v = VideoPlayer::create(d, nullptr, o);
    EXPECT_FALSE(v->canPlay());
    EXPECT_EQ(v->player(), nullptr);
    run("expect-text Cannot play video\nexpect-text gstreamer plugins");
    v->load("intro.mp4");
    v->play();
    EXPECT_FALSE(v->isPlaying());
    advance(20);
    // load() and play() on a player that cannot play lead to a single "failed" event between them,
    // and it arrives after the calls have returned.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].phase, "failed");
    EXPECT_TRUE(events[0].errorMessage.contains("cannot play"));
}

// ---------------------------------------------------------------- pictures

TEST_F(ControlsTest, EveryControlOnOneScreenRendersToPictures) {
    Keyboard keyboard(d);
    NativeAlerts alerts(d);
    d.setBackgroundColor(0.94, 0.94, 0.96);
    ButtonOptions b;
    b.label = QStringLiteral("Save");
    b.id = QStringLiteral("save");
    b.x = 90;
    b.y = 30;
    Button::create(d, nullptr, b);
    SwitchOptions s;
    s.x = 210;
    s.y = 30;
    s.initialState = true;
    Switch::create(d, nullptr, s);
    // The same options are changed and used again, so the checkbox and the radio also start
    // switched on.
    s.style = QStringLiteral("checkbox");
    s.x = 260;
    Switch::create(d, nullptr, s);
    s.style = QStringLiteral("radio");
    s.x = 295;
    Switch::create(d, nullptr, s);
    SliderOptions sl;
    sl.x = 160;
    sl.y = 75;
    sl.value = 30;
    Slider::create(d, nullptr, sl);
    SegmentedOptions sg;
    sg.x = 160;
    sg.y = 110;
    sg.segments = {"Day", "Week", "All"};
    SegmentedControl::create(d, nullptr, sg);
    TextFieldOptions tf;
    tf.id = QStringLiteral("name");
    tf.x = 110;
    tf.y = 150;
    tf.width = 190;
    tf.placeholder = QStringLiteral("Enter Pattern Name");
    TextField::create(keyboard, nullptr, tf);
    tf.id = QStringLiteral("pin");
    tf.x = 260;
    tf.width = 90;
    tf.isSecure = true;
    tf.text = QStringLiteral("1234");
    TextField::create(keyboard, nullptr, tf);
    SpinnerOptions sp;
    sp.x = 290;
    sp.y = 215;
    Spinner::create(d, nullptr, sp)->start();
    PickerOptions pk;
    pk.x = 130;
    pk.y = 225;
    pk.width = 240;
    pk.rowHeight = 24;
    pk.visibleRows = 3;
    pk.fontSize = 14;
    pk.columns = {PickerColumn{{"Stabilize", "Easy", "Medium", "Hard"}, 2, 0, "center"},
                  PickerColumn{{"5 min", "10 min", "20 min"}, 1, 80, "center"}};
    PickerWheel::create(d, nullptr, pk);
    TableViewOptions tv;
    tv.left = 10;
    tv.top = 270;
    tv.width = 300;
    tv.height = 120;
    tv.rowHeight = 30;
    tv.onRowRender = [&](RowRenderEvent& e) {
        Text* t = d.newText(e.row, QStringLiteral("Headband %1").arg(e.index), 12, e.height / 2, {}, 13);
        t->setAnchor(0, 0.5);
        t->setFillColor(0, 0, 0);
    };
    TableView* table = TableView::create(d, nullptr, tv);
    for (int i = 0; i < 8; ++i) table->insertRow();
    VideoOptions vo;
    vo.x = 160;
    vo.y = 435;
    vo.width = 300;
    vo.height = 80;
    vo.environment = VideoEnvironment{};
    VideoPlayer::create(d, nullptr, vo);
    // Lets the spinner turn and the new controls settle before the picture is taken.
    advance(300);

    // The row is left pressed on purpose, so that the first picture shows it held down. It is let
    // go before the alert opens.
    run("tap id=name\ntype Morning calm\npress text=Headband 2\nwait 0.2");
    const QString controlsPng = outDir() + "/controls.png";
    // Stops the test if the file could not be written, because the pixel checks at the end read
    // both pictures back from disk.
    ASSERT_TRUE(d.capture(controlsPng));
    run("release text=Headband 2");
    alerts.showNativeAlert("Alert", "Pattern Calm  Exists\n Overwrite?", {"Yes", "No"});
    const QString alertPng = outDir() + "/controls-alert.png";
    ASSERT_TRUE(d.capture(alertPng));
    // The alert dims what is under it: the save button's blue turns darker.
    const QImage withAlert(alertPng), without(controlsPng);
    // Captured pictures have two pixels to a screen unit, so pixel 60,60 is the point 30,30 and
    // the button's centre at 90,30 is pixel 180,60.
    EXPECT_LT(withAlert.pixelColor(60, 60).lightness(), without.pixelColor(60, 60).lightness());
    EXPECT_NE(without.pixelColor(2 * 90, 2 * 30), d.backgroundColor());
}

} // namespace
