// Sprite buttons, touch listeners, the checkbox and the slider under touch sequences.
#include "toolkit_fixture.h"

using namespace toolkit_test;

namespace {

// Most tests here create a widget on the virtual display, feed it touches at fixed points and read
// back its picture, scale, focus and callback count. Time moves only when a test advances it, so
// hold delays can be checked to the millisecond.
struct ButtonTest : ToolkitFixture {
    // Fills the cells left to right, then row by row, and returns the path of the saved PNG in the
    // test's temporary directory. Cells past count stay transparent: 5 frames in a 3 by 2 grid
    // leave the sixth empty.
    QString sheet(const QString& name, int frame, int cols, int rows, int count) {
        QImage img(frame * cols, frame * rows, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        for (int i = 0; i < count; ++i) {
            // Steps of 60 give hues 0 to 300 for six cells. A seventh would ask for 360, beyond
            // QColor's range of 0 to 359.
            const QColor c = QColor::fromHsv(i * 60, 255, 255);
            // With 3 columns, i = 4 lands in column 1, row 1, so at a frame of 20 its square
            // starts at (20, 20).
            for (int x = 0; x < frame; ++x)
                for (int y = 0; y < frame; ++y) img.setPixelColor((i % cols) * frame + x, (i / cols) * frame + y, c);
        }
        const QString path = tmp.filePath(name);
        img.save(path);
        return path;
    }
};

// Walks one button through its whole life: disabled and deaf to touches, enabled, pressed at scale
// 0.8, then released. The callback runs before the button gives up its pressed picture and the
// focus, and the picture it chooses stays afterwards.
TEST_F(ButtonTest, ASpriteButtonCallsBackWhilePressedAndHoldingTheFocus) {
    QString seenPicture;
    bool seenFocus = false;
    int calls = 0;
    tavrik::SpriteButton* b = tk->createWidgetSpriteButton(
        nullptr, sheet("start.png", 40, 4, 1, 4), 40, 4, [&](tavrik::SpriteButton& btn) {
            ++calls;
            // Picture and focus are copied here because the next lines change both. Read after
            // touchEnded returns, they could no longer show what the callback saw.
            seenPicture = btn.sprite()->sequence();
            seenFocus = d.focus() == btn.sprite() && btn.isFocus;
            btn.show("red");
            btn.releaseFocus();
        });
    b->sprite()->setPos(100, 100);
    EXPECT_FALSE(b->isEnabled);
    EXPECT_EQ(b->sprite()->sequence(), "disabled");
    EXPECT_EQ(b->label, "");

    // Disabled: nothing happens and the focus is not taken.
    d.touchBegan(100, 100);
    EXPECT_EQ(d.focus(), nullptr);
    d.touchEnded(100, 100);
    EXPECT_EQ(calls, 0);

    b->setEnabled(true);
    EXPECT_EQ(b->sprite()->sequence(), "default");
    d.touchBegan(100, 100);
    EXPECT_EQ(b->sprite()->sequence(), "pressed");
    EXPECT_NEAR(b->sprite()->xScale(), 0.8, 1e-9);
    // Lifting one unit away from the press still counts as a press, since the point is on the
    // button.
    d.touchEnded(101, 101);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPicture, "pressed");
    EXPECT_TRUE(seenFocus);
    EXPECT_EQ(b->sprite()->sequence(), "red");
    EXPECT_NEAR(b->sprite()->xScale(), 1, 1e-9);
    EXPECT_EQ(d.focus(), nullptr);
}

TEST_F(ButtonTest, ASpriteButtonLeftBeforeLiftingRestoresItsPictureAndDoesNothing) {
    int calls = 0;
    auto* b = tk->createWidgetSpriteButton(nullptr, sheet("s.png", 40, 4, 1, 4), 40, 4,
                                           [&](tavrik::SpriteButton&) { ++calls; });
    b->sprite()->setPos(100, 100);
    b->setEnabled(true);
    b->show("yellow");   // not a picture of a four-frame sheet: stays on what it had
    // Moves the button off "default" before the press, so that going back to "red" shows it
    // restores the earlier picture and not a fixed one.
    b->show("red");
    d.touchBegan(100, 100);
    d.touchMoved(200, 200);
    EXPECT_EQ(b->sprite()->sequence(), "pressed") << "moving does nothing";
    d.touchEnded(200, 200);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b->sprite()->sequence(), "red");
    EXPECT_EQ(d.focus(), nullptr);
    EXPECT_FALSE(b->isFocus);

    // A cancelled touch ends like a lift outside: the picture from before the press returns and
    // the callback is not run.
    d.touchBegan(100, 100);
    d.touchCancelled();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(b->sprite()->sequence(), "red");
}

TEST_F(ButtonTest, SheetLayoutsGiveTheirPictures) {
    // pictures lists the names in sheet order, so an index in the list is also the zero-based
    // frame the sprite must report.
    struct Case { int frames, cols, rows; QStringList pictures; };
    const Case cases[] = {{3, 3, 1, {"disabled", "pressed", "default"}},
                          {4, 4, 1, {"disabled", "pressed", "default", "red"}},
                          {5, 3, 2, {"disabled", "pressed", "default", "red", "yellow"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // The cells are drawn 20 wide but the button is asked for at 40. The width check below
        // therefore shows that the requested size wins over the size of the frame.
        auto* b = tk->createWidgetSpriteButton(nullptr, sheet(QString("f%1.png").arg(c.frames), 20, c.cols, c.rows, c.frames),
                                               40, c.frames, {});
        for (int i = 0; i < c.pictures.size(); ++i) {
            b->show(c.pictures[i]);
            EXPECT_EQ(b->sprite()->sequence(), c.pictures[i]);
            EXPECT_EQ(b->sprite()->sheetFrame(), i) << c.pictures[i].toStdString();
        }
        b->show("default");
        // A three-frame sheet has no "red", so the call leaves "default" in place. The larger
        // sheets do have "disabled", and the change to it shows that show still works after
        // "default".
        b->show(c.frames < 4 ? "red" : "disabled");
        EXPECT_EQ(b->sprite()->sequence(), c.frames < 4 ? "default" : "disabled");
        EXPECT_NEAR(b->sprite()->width(), 40, 1e-9);
    }
}

// The image path leads nowhere, yet the button must still have an area to touch and must take the
// press through to its callback.
TEST_F(ButtonTest, AMissingSheetStillGivesAWorkingButton) {
    int calls = 0;
    auto* b = tk->createWidgetSpriteButton(nullptr, "images/no/such.png", 40, 4, [&](tavrik::SpriteButton& x) {
        ++calls;
        // Enabling a button that is already enabled, from within its own callback, must not
        // disturb the press being handled.
        x.setEnabled(true);
        x.releaseFocus();
    });
    b->sprite()->setPos(50, 50);
    b->setEnabled(true);
    d.touchBegan(50, 50);
    d.touchEnded(50, 50);
    EXPECT_EQ(calls, 1);
}

TEST_F(ButtonTest, TouchListenerActsOnEndedInsideAndDimsWhileDisabled) {
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);
    int presses = 0;
    tavrik::TouchButton* tb = tk->widgetTouchListener(r, [&](plat::DisplayObject&) { ++presses; }, true);
    // The first point of path is where the touch begins and the last is where it lifts; those
    // between are moves. With cancel set, the touch is cancelled and no lift is sent.
    struct Seq { const char* name; std::vector<QPointF> path; bool cancel; int presses; };
    const Seq seqs[] = {{"inside", {{100, 100}, {100, 100}}, false, 1},
                        {"slid out", {{100, 100}, {200, 200}, {200, 200}}, false, 0},
                        {"out and back", {{100, 100}, {200, 200}, {110, 110}}, false, 1},
                        {"cancelled", {{100, 100}}, true, 0}};
    for (const Seq& s : seqs) {
        SCOPED_TRACE(s.name);
        presses = 0;
        d.touchBegan(s.path.front().x(), s.path.front().y());
        EXPECT_NEAR(r->xScale(), 0.8, 1e-9);
        // Stops one short of the end because the last point belongs to touchEnded. Writing i + 1 <
        // size also avoids an unsigned subtraction. "out and back" sends one move, to (200, 200),
        // then lifts at (110, 110), inside 70..130 by 80..120, so it counts.
        for (size_t i = 1; i + 1 < s.path.size(); ++i) d.touchMoved(s.path[i].x(), s.path[i].y());
        if (s.cancel) d.touchCancelled();
        else d.touchEnded(s.path.back().x(), s.path.back().y());
        EXPECT_EQ(presses, s.presses);
        EXPECT_NEAR(r->xScale(), 1, 1e-9);
        EXPECT_EQ(d.focus(), nullptr);
    }
    // Disabling dims the object to 0.35 and keeps it from taking the focus; enabling must bring
    // the full alpha back.
    tb->setEnabled(false);
    EXPECT_NEAR(r->alpha(), 0.35, 1e-9);
    presses = 0;
    d.touchBegan(100, 100);
    EXPECT_EQ(d.focus(), nullptr);
    d.touchEnded(100, 100);
    EXPECT_EQ(presses, 0);
    tb->setEnabled(true);
    EXPECT_NEAR(r->alpha(), 1, 1e-9);
}

// The hold fires when the finger has been down for 2000 ms and does not repeat, however long the
// finger stays. It does not replace the press, which still follows on release.
TEST_F(ButtonTest, AHoldOfTwoSecondsCallsTheHoldOnceThenThePress) {
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);
    QStringList calls;
    auto* tb = tk->widgetTouchListener(r, [&](plat::DisplayObject&) { calls << "press"; }, false, 2,
                                       [&] { calls << "hold"; });
    d.touchBegan(100, 100);
    advance(1999);
    EXPECT_TRUE(calls.isEmpty());
    advance(1);
    EXPECT_EQ(calls, QStringList{"hold"});
    advance(5000);
    EXPECT_EQ(calls, QStringList{"hold"});
    // The counter holds whole seconds of the current touch: 1999 + 1 + 5000 ms make 7. The release
    // sets it back to 0 for the next touch.
    EXPECT_EQ(tb->timeClickedSecond, 7);
    d.touchEnded(100, 100);
    EXPECT_EQ(calls, (QStringList{"hold", "press"}));
    EXPECT_EQ(tb->timeClickedSecond, 0);
    // A short press after that: no hold.
    calls.clear();
    d.touchBegan(100, 100);
    advance(1500);
    d.touchEnded(100, 100);
    // Waits well past the two-second mark after a lift at 1500 ms, so a hold timer left running
    // would show up as an extra "hold".
    advance(3000);
    EXPECT_EQ(calls, QStringList{"press"});
}

TEST_F(ButtonTest, AHoldTimerEndsWithTheObjectItsHoldRemoved) {
    // The unlock key: its hold removes the lock layer while the finger is still down.
    const int platformTimers = sched.activeTimerCount();
    auto* lock = d.newGroup(nullptr);
    auto* key = d.newRect(lock, 100, 100, 60, 40);
    int holds = 0;
    tk->widgetTouchListener(key, [](plat::DisplayObject&) {}, false, 2, [&] {
        ++holds;
        // This runs from inside the hold timer's own tick and removes the parent of the touched
        // object. The code after the callback must therefore cope with its object being gone.
        lock->removeSelf();
    });
    d.touchBegan(100, 100);
    advance(2000);
    EXPECT_EQ(holds, 1);
    advance(3000);
    EXPECT_EQ(sched.activeTimerCount(), platformTimers) << "no hold timer outlives its object";
    // The finger lifts after its object went, which must pass without a callback into the removed
    // key.
    d.touchEnded(100, 100);
}

TEST_F(ButtonTest, TheNewListenerPassesPhasesAndReportsAnEndingOutsideAsCancelled) {
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);
    QStringList phases;
    tk->widgetTouchListenerNew(r, [&](const plat::TouchEvent& e) { phases << e.phase; });
    d.touchBegan(100, 100);
    // The move adds nothing to phases, and the lift at (300, 300), outside the rectangle, arrives
    // as "cancelled". A handler can thus treat "ended" as a completed press without checking the
    // position itself.
    d.touchMoved(300, 300);
    d.touchEnded(300, 300);
    d.touchBegan(100, 100);
    d.touchEnded(100, 100);
    EXPECT_EQ(phases, (QStringList{"began", "cancelled", "began", "ended"}));
}

TEST_F(ButtonTest, ALongPressNeedsAFullSecondAndAHalf) {
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);
    std::vector<plat::TouchEvent> got;
    // With the last argument true nothing is passed on until the finger has been down for 1500 ms.
    // Then one "began" arrives, and the later lift brings no second event.
    tk->widgetTouchListenerNew(r, [&](const plat::TouchEvent& e) { got.push_back(e); }, false, true);
    d.touchBegan(100, 100);
    advance(1000);
    d.touchEnded(100, 100);
    // Gives a timer from the short touch time to fire, showing that the lift at 1000 ms dropped
    // it.
    advance(2000);
    EXPECT_TRUE(got.empty());
    // Starts at a different point from the first touch, so x = 101 in the delayed event shows that
    // it belongs to this touch.
    d.touchBegan(101, 102);
    advance(1500);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].phase, "began");
    EXPECT_EQ(got[0].x, 101);
    d.touchEnded(101, 102);
    advance(2000);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(ButtonTest, BoundsIncludeTheirEdges) {
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);   // 70..130 x 80..120
    struct Case { double x, y; bool in; };
    const Case cases[] = {{70, 80, true}, {130, 120, true}, {100, 100, true}, {69.9, 100, false}, {100, 120.1, false}};
    for (const Case& c : cases) {
        plat::TouchEvent e;
        e.x = c.x;
        e.y = c.y;
        EXPECT_EQ(tavrik::TavrikLib::isWithinBounds(*r, e), c.in) << c.x << "," << c.y;
    }
    // A group with no children passes the check for a default event, so a true result does not
    // prove that the object has any area.
    auto* empty = d.newGroup(nullptr);
    EXPECT_TRUE(tavrik::TavrikLib::isWithinBounds(*empty, plat::TouchEvent{}));
}

TEST_F(ButtonTest, AnExceptionInAButtonCallbackIsRecordedAndTheButtonsGoOn) {
    QStringList logged;
    platform.dispatcher().setErrorSink([&](const QString&, const QString& what) { logged << what; });
    auto* r = d.newRect(nullptr, 100, 100, 60, 40);
    int presses = 0;
    tk->widgetTouchListener(r, [&](plat::DisplayObject&) {
        // Throws on the first press alone. The second tap at the same point then shows that the
        // listener still works, and the single log entry shows that the error was reported once.
        if (++presses == 1) throw std::runtime_error("press failed");
    });
    tapAt({100, 100});
    tapAt({100, 100});
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(logged, QStringList{"press failed"});
}

// ---------------------------------------------------------------- checkbox and slider

TEST_F(ButtonTest, CheckboxStartsTickedUnlessToldAndFlipsOnRelease) {
    std::vector<bool> changes;
    // An absent state means ticked, unlike an explicit false. With no size given the box is 50
    // wide, as the bounds below show.
    auto* absent = tk->createCheckBox(nullptr, std::nullopt, "a", [&](const tavrik::CheckBoxEvent& e) {
        changes.push_back(e.isOn);
        // The checkbox has changed its own state before it calls back, so a handler may read
        // either the event or the target.
        EXPECT_EQ(e.target->isOn, e.isOn);
    });
    EXPECT_TRUE(absent->isOn);
    EXPECT_EQ(absent->object()->sequence(), "on");
    EXPECT_EQ(absent->id, "a");
    EXPECT_TRUE(absent->sheetFile.endsWith("checkboxSheet_white.png"));
    const QRectF b = absent->object()->contentBounds();
    EXPECT_NEAR(b.left(), 250, 1e-9);
    EXPECT_NEAR(b.top(), 200, 1e-9);
    EXPECT_NEAR(b.width(), 50, 1e-9);

    tap(absent->object());
    tap(absent->object());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    absent->setState(false);
    EXPECT_EQ(changes.size(), 2u) << "the state setter calls nothing";
    EXPECT_EQ(absent->object()->sequence(), "off");

    auto* off = tk->createCheckBox(nullptr, false, "b", {}, 30, "black");
    EXPECT_FALSE(off->isOn);
    EXPECT_TRUE(off->sheetFile.endsWith("checkboxSheet_black.png"));
    // With the last argument true the purple sheet is used although the colour says "green".
    auto* sprite = tk->createCheckBox(nullptr, true, "c", {}, 18, "green", true);
    EXPECT_TRUE(sprite->sheetFile.endsWith("checkboxSheet_purple.png"));
    sprite->object()->setPos(30, 30);
    // This box has an empty callback, and a tap must still flip it.
    tap(sprite->object());
    EXPECT_FALSE(sprite->isOn);
}

TEST_F(ButtonTest, SliderFollowsTheFingerFromZeroToHundred) {
    std::vector<std::pair<QString, int>> events;
    tavrik::Slider* s = tk->createSlider(nullptr, 30, "rowSlider",
                                         [&](const tavrik::SliderEvent& e) { events.push_back({e.phase, e.value}); }, 200);
    EXPECT_EQ(s->value(), 30);
    EXPECT_EQ(s->group()->id, "rowSlider");
    EXPECT_EQ(s->valueTxt->text(), "30");
    // The slider is 200 wide and centred on the screen, so its left end lies 100 left of the
    // middle. A value of 30 puts the handle 30% along, 60 from that end.
    const double left = W() / 2 - 100, cy = H() / 2;
    EXPECT_NEAR(s->handle->contentBounds().center().x(), left + 60, 1e-6);
    // The value follows the finger from the first touch: 100 of 200 gives 50 and 150 gives 75. At
    // 400 the finger is past the end, so the value stops at 100 and the handle at the right end.
    d.touchBegan(left + 100, cy);
    d.touchMoved(left + 150, cy);
    d.touchMoved(left + 400, cy);
    d.touchEnded(left + 400, cy);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], std::make_pair(QString("began"), 50));
    EXPECT_EQ(events[1], std::make_pair(QString("moved"), 75));
    EXPECT_EQ(events[3], std::make_pair(QString("ended"), 100));
    EXPECT_NEAR(s->handle->contentBounds().center().x(), left + 200, 1e-6);
    // The setter clamps as well, here at the lower end.
    s->setValue(-5);
    EXPECT_EQ(s->value(), 0);
}

// The value text starts on the stage, not in the slider's group. The caller must place and update
// it; if nobody takes it, it is removed along with the slider.
TEST_F(ButtonTest, TheSlidersValueTextWaitsOnTheStageForItsCaller) {
    for (double width : {200.0, 255.0}) {
        SCOPED_TRACE(width);
        tavrik::Slider* s = tk->createSlider(nullptr, 40, "slider", {}, width);
        // A QPointer turns null when its object is deleted, which lets the last check of the loop
        // ask whether the text is gone without touching freed memory.
        QPointer<plat::Text> t = s->valueTxt;
        ASSERT_TRUE(t);
        EXPECT_EQ(t->text(), "40");
        EXPECT_EQ(t->fontSize(), 15);
        EXPECT_EQ(t->fillColor(), QColor(Qt::black));
        EXPECT_EQ(t->parentGroup(), &d.stage()) << "not in the slider";
        // Its left edge at the slider's x plus the slider's width minus 15, its middle at y = 0.
        EXPECT_NEAR(t->contentBounds().left(), s->group()->x() + width - 15, 1e-9);
        EXPECT_NEAR(t->contentBounds().center().y(), 0, 1e-9);
        s->setValue(90);
        EXPECT_EQ(t->text(), "40") << "the caller updates it";
        s->group()->removeSelf();
        advance(1);
        EXPECT_FALSE(t) << "left on the stage, it goes with the slider";
    }

    // A caller's row keeps the text it took.
    d.setBackgroundColor(0.85, 0.85, 0.85);
    plat::Group* row = d.newGroup(nullptr);
    tavrik::Slider* s = tk->createSlider(row, 50, "minutes", {}, 200);
    s->group()->setPos(130, 100);
    QPointer<plat::Text> t = s->valueTxt;
    // Moving the text to another group passes its care to that group. Removing the slider
    // afterwards must leave it alive, in the row and at the place it was given.
    row->insert(t);
    t->setPos(130 + 100 + 10, 100);   // beside the slider's right end, for a look
    d.capture(outDir() + "/toolkit_slider.png", 3);
    t->setPos(10, 10);
    s->group()->removeSelf();
    advance(1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->parentGroup(), row);
    EXPECT_NEAR(t->x(), 10, 1e-9);
}

TEST_F(ButtonTest, ASharpStrokeIsPaintedWithTheStrokeBrushInItsColour) {
    auto* line = d.newLine(nullptr, 20, 300, 300, 300);
    tavrik::TavrikLib::setSharpStroke(line, {0, 137 / 255.0, 1}, 2);
    EXPECT_EQ(line->strokeImage(), "images/stroke.png");
    EXPECT_EQ(line->strokeWidth(), 2);
    EXPECT_EQ(line->strokeColor(), QColor::fromRgbF(0, 137 / 255.0, 1));
    auto* box = d.newRect(nullptr, 100, 100, 40, 40);
    // Called without colour and width, the stroke falls back to white and 3.
    tavrik::TavrikLib::setSharpStroke(box);
    EXPECT_EQ(box->strokeColor(), QColor(Qt::white));
    EXPECT_EQ(box->strokeWidth(), 3);
    // The sharp brush is solid: the line shows its whole width in its colour.
    d.setBackgroundColor(0, 0, 0);
    // At scale 4 the line at y = 300 is centred on pixel row 1200, and its width of 2 covers 4
    // rows to either side. Rows 1197 and 1202 are inside it and 1206 is background.
    const QImage img = d.render(4);
    EXPECT_EQ(img.pixelColor(160 * 4, 300 * 4 - 3), QColor(0, 137, 255));
    EXPECT_EQ(img.pixelColor(160 * 4, 300 * 4 + 2), QColor(0, 137, 255));
    EXPECT_EQ(img.pixelColor(160 * 4, 300 * 4 + 6), QColor(Qt::black));
    tavrik::TavrikLib::setSharpStroke(nullptr);   // nothing to outline
}

} // namespace
