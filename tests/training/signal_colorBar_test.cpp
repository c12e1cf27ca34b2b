// The signal colour strip: columns scroll one unit right per 50 ms update
// with the newest at the left in the signal quality's colour, the white
// double mark every 300 updates, the reset, and the timers that never double.
#include "training/signal_colorBar_lib.h"

#include "core/tavrikLib.h"
#include "training/widget_fixture.h"

#include <cmath>

namespace {

using training::SignalColorBar;

// Puts a SignalColorBar on the fixture's display and scheduler, with its signal read from quality
// through a lambda. A test sets quality, then either calls updateBar itself or starts the timer
// and lets advance run the updates. new_ builds the strip before the columns are read. Child order
// carries the age of a column: child 0 is the oldest at the right end, the last child the newest
// at the left, and newest() relies on this.
struct SignalColorBarTest : widgets::WidgetFixture {
    double quality = 20;
    std::unique_ptr<SignalColorBar> bar;
    void SetUp() override {
        bar = std::make_unique<SignalColorBar>(SignalColorBar::Deps{
            .display = d, .scheduler = platform.scheduler(), .sigQual = [this] { return quality; }});
    }
    // The newest column's colour and its place on screen.
    plat::DisplayObject* newest() { return bar->strip()->child(bar->strip()->numChildren() - 1); }
};

TEST_F(SignalColorBarTest, ANewColumnTakesTheLeftEndInTheSignalsColour) {
    plat::Group* s = bar->new_();
    ASSERT_EQ(s->numChildren(), 300);
    EXPECT_TRUE(s->props.value("fromAV").toBool());
    EXPECT_DOUBLE_EQ(s->child(0)->x(), 310);
    // 300 columns one unit apart: 310 - 299 = 11.
    EXPECT_DOUBLE_EQ(s->child(299)->x(), 11);
    const double grey = 195.0 / 255;
    EXPECT_EQ(s->child(10)->fillColor(), QColor::fromRgbF(grey, grey, grey));

    // Taken before the update, because the update moves the whole group and adds a column.
    const QRectF leftBefore = newest()->contentBounds();
    bar->updateBar();
    EXPECT_EQ(s->numChildren(), 300);
    EXPECT_DOUBLE_EQ(s->x(), 1);
    // The group itself has moved one unit right, so the new column has to sit one unit further
    // left inside it to land on the same screen position.
    EXPECT_NEAR(newest()->contentBounds().left(), leftBefore.left(), 1e-9) << "the new column takes the left end";
    // The oldest column is dropped, so child 0 is now the one built at 309. The group's shift
    // brings it to 310, and half its unit width puts the left edge at 309.5.
    EXPECT_NEAR(s->child(0)->contentBounds().left(), 310 - 1 + 1 - 0.5, 1e-9);
    const tavrik::Color green = tavrik::hsl(20);
    EXPECT_EQ(newest()->fillColor(), QColor::fromRgbF(green[0], green[1], green[2]));
    // The lambda is read again at the next update, so a change here needs no call on the bar.
    quality = 85;
    bar->updateBar();
    const tavrik::Color red = tavrik::hsl(85);
    EXPECT_EQ(newest()->fillColor(), QColor::fromRgbF(red[0], red[1], red[2]));
    // The comparison above uses hsl on both sides and would hold for whatever colours it gave;
    // this one pins a poor signal to a reddish one.
    EXPECT_GT(red[0], red[1]);
}

TEST_F(SignalColorBarTest, TheThreeHundredthUpdatePaintsTwoWhiteColumns) {
    bar->new_(nullptr)->setPos(5, 100);
    bar->startTimer();
    // The signal wanders from good to poor and back.
    for (int i = 0; i < 299; ++i) {
        // Swings between 10 and 90, so the picture saved below shows a range of colours.
        quality = 50 + 40 * std::sin(i / 25.0);
        advance(50);
    }
    // One update short of the mark: the count stands at 299 and the newest column still has a
    // signal colour.
    EXPECT_EQ(bar->counter(), 299);
    EXPECT_NE(newest()->fillColor(), QColor(Qt::white));
    advance(50);
    // The 300th update starts the count again from 0.
    EXPECT_EQ(bar->counter(), 0);
    plat::Group* s = bar->strip();
    EXPECT_EQ(newest()->fillColor(), QColor(Qt::white));
    EXPECT_EQ(s->child(s->numChildren() - 2)->fillColor(), QColor(Qt::white));
    // The third newest is still coloured, so the mark is exactly two columns wide.
    EXPECT_NE(s->child(s->numChildren() - 3)->fillColor(), QColor(Qt::white));
    // Forty more updates carry the mark in from the left end before the picture is taken.
    advance(40 * 50);
    s->setScale(1, 3);
    screenshot(QStringLiteral("signalColorBar"));
}

TEST_F(SignalColorBarTest, ResetStopsAndGreysAndTimersNeverDouble) {
    bar->new_();
    bar->startTimer();
    bar->startTimer();   // replaces, never adds a second
    advance(500);
    // 500 ms at 50 ms each gives 10; two timers side by side would give 20.
    EXPECT_EQ(bar->counter(), 10);
    bar->resetColorBar();
    EXPECT_FALSE(bar->isRunning());
    const double grey = 195.0 / 255;
    for (plat::DisplayObject* c : bar->strip()->children()) ASSERT_EQ(c->fillColor(), QColor::fromRgbF(grey, grey, grey));
    advance(500);
    // The reset stops the updates but leaves the count at 10.
    EXPECT_EQ(bar->counter(), 10);
    bar->startTimer();
    advance(50);
    EXPECT_EQ(bar->counter(), 11) << "the count goes on where it was";

    bar->stopTimer();
    bar->startWithDelay(1000);
    advance(400);
    bar->startWithDelay(300);   // the second call's delay, one timer
    advance(299);
    // 299 ms after the second call nothing runs yet; the next millisecond completes its 300.
    EXPECT_FALSE(bar->isRunning());
    advance(1);
    EXPECT_TRUE(bar->isRunning());
    advance(1000);
    // 1000 ms adds 20 updates to the 11 kept through the stop and the delay.
    EXPECT_EQ(bar->counter(), 11 + 20);
    bar->stopTimer();
    EXPECT_FALSE(bar->isRunning());

    bar->setVisibility(false);
    EXPECT_FALSE(bar->strip()->isVisible());
    QPointer<plat::Group> old = bar->strip();
    bar->new_();
    // The QPointer turns null if the old group is deleted, so either a deleted or a removed strip
    // passes.
    EXPECT_TRUE(!old || old->isRemoved()) << "one strip at a time";
}

TEST_F(SignalColorBarTest, TheSimulatorDrawsARandomSignal) {
    int calls = 0;
    bar = std::make_unique<SignalColorBar>(SignalColorBar::Deps{.display = d,
                                                                .scheduler = platform.scheduler(),
                                                                .sigQual = [this] { return quality; },
                                                                .isSimulator = true,
                                                                .setSigQual = [this](double q) { quality = q; },
                                                                .randomInt = [&calls](int lo, int hi) {
                                                                    ++calls;
                                                                    EXPECT_EQ(lo, 1);
                                                                    EXPECT_EQ(hi, 100);
                                                                    return 90;
                                                                }});
    bar->new_();
    bar->updateBar();
    // One draw for one update; building the strip with new_ draws none.
    EXPECT_EQ(calls, 1);
    // The drawn number goes out through setSigQual into quality, and the new column takes its
    // colour from the same 90.
    EXPECT_EQ(quality, 90);
    const tavrik::Color c = tavrik::hsl(90);
    EXPECT_EQ(newest()->fillColor(), QColor::fromRgbF(c[0], c[1], c[2]));
}

} // namespace
