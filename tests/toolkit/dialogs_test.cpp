// The modal alert, the edit-box alert, toasts, tooltips and the readiness check on virtual time.
#include "toolkit_fixture.h"

#include "platform/native_text.h"
#include <QImage>

#include <QTest>

using namespace toolkit_test;
using tavrik::AlertOptions;
using tavrik::ButtonRelease;

namespace {

// Collects the button releases reported by the dialogs, in order, so tests can check how many
// came, when, and from which button.
struct AlertTest : ToolkitFixture {
    std::vector<ButtonRelease> releases;
    // Builds a complete set of options with one button, or two when button2 is given. The callback
    // captures this fixture, so the options must not be used after the test has ended.
    AlertOptions opts(std::optional<QString> button2 = {}) {
        AlertOptions o;
        o.title = QStringLiteral("Title");
        o.message1 = QStringLiteral("First line");
        o.button1 = QStringLiteral("Ok");
        o.button2 = button2;
        o.onComplete = [this](const ButtonRelease& r) { releases.push_back(r); };
        return o;
    }
    // Finds a button by its id rather than through the alert. The result is null when there is no
    // such button, as for button 2 of a one-button alert.
    plat::DisplayObject* button(int n) const { return byId(QStringLiteral("alertButton%1").arg(n)); }
};

// The release is accepted at once, but closing the box, calling back and reactivating the chart
// page all happen together 100 ms later. A second tap in that gap must not produce a second
// callback.
TEST_F(AlertTest, AReleaseClosesTheAlertAHundredMillisecondsLaterWithItsButton) {
    auto a = tk->showAlert(opts(QStringLiteral("Cancel")));
    EXPECT_FALSE(app.isChartPageActive);
    ASSERT_TRUE(button(2));
    tap(button(2));
    tap(button(2));   // a double tap: the second release is ignored
    advance(99);
    EXPECT_TRUE(releases.empty());
    EXPECT_TRUE(a->group && !a->group->isRemoved());
    EXPECT_FALSE(app.isChartPageActive);
    advance(1);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].id, 2);
    EXPECT_EQ(releases[0].phase, "ended");
    // The group may already be deleted or merely marked as removed; either counts as closed.
    EXPECT_TRUE(!a->group || a->group->isRemoved());
    EXPECT_TRUE(app.isChartPageActive);
    advance(1000);
    EXPECT_EQ(releases.size(), 1u);
}

TEST_F(AlertTest, AReleaseCancelsTheCallersOwnTimer) {
    auto a = tk->showAlert(opts());
    int fired = 0;
    // The handle returned by showAlert has room for a timer of the caller's. Left running, this
    // one would fire at 500 ms, well within the 1000 ms advanced below.
    a->timer = sched.performWithDelay(500, [&] { ++fired; });
    tap(button(1));
    advance(1000);
    EXPECT_EQ(fired, 0);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].id, 1);
}

TEST_F(AlertTest, AutoCloseActsAsButtonOneAtOnceUnlessAButtonCameFirst) {
    auto o = opts(QStringLiteral("No"));
    // The automatic close reports button 1 exactly at 10000 ms, without the extra 100 ms that a
    // tapped button takes.
    o.autoCloseSeconds = 10;
    auto left = tk->showAlert(o);
    advance(9999);
    EXPECT_TRUE(releases.empty());
    advance(1);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].id, 1);
    EXPECT_TRUE(!left->group || left->group->isRemoved());
    EXPECT_TRUE(app.isChartPageActive);

    releases.clear();
    auto pressed = tk->showAlert(o);
    advance(4000);
    tap(button(2));
    advance(100);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].id, 2);
    // Brings the second alert to 14100 ms after opening, past its 10-second limit, so an automatic
    // close that was still pending would add a second release.
    advance(10000);
    EXPECT_EQ(releases.size(), 1u) << "the auto-close after a release does nothing";
}

TEST_F(AlertTest, TitleAndTextsTakeTheirDefaultsOnlyWhenAbsent) {
    AlertOptions o;
    // The label is a key that the string table turns into display text. Title and message are not
    // set here, so both take their default wording.
    o.button1 = QStringLiteral("CustomiseYourSession");
    auto a = tk->showAlert(o);
    EXPECT_EQ(a->titleText->text(), "Orvell");
    EXPECT_EQ(a->msgText1->text(), "Alert Message!");
    EXPECT_EQ(static_cast<plat::Text*>(byId("alertButton1Label"))->text(), "Customize Your Session")
        << "labels go through the string table";
    EXPECT_FALSE(button(2));

    // An optional holding an empty string counts as given, so the title stays blank and the
    // default is not used.
    o.title = QString();
    auto b = tk->showAlert(o);
    EXPECT_EQ(b->titleText->text(), "");
}

TEST_F(AlertTest, BoxPlacementFollowsTheCodeTable) {
    struct Case { const char* code; double cx, cy; };
    // The first letter sets the height and the second the side: "tr" is 0.3 down and 0.7 across.
    // Bottom means 0.6, not the mirror of 0.3. An unknown or empty code falls back to the centre.
    const Case cases[] = {{"tr", 0.7, 0.3}, {"bc", 0.5, 0.6}, {"tc", 0.5, 0.3}, {"cc", 0.5, 0.5}, {"zz", 0.5, 0.5}, {"", 0.5, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto o = opts();
        o.placement = c.code;
        auto a = tk->showAlert(o);
        const QPointF p = centre(a->bg);
        EXPECT_NEAR(p.x(), c.cx * W(), 0.01);
        EXPECT_NEAR(p.y(), c.cy * H(), 0.01);
        EXPECT_NEAR(a->bg->width(), 0.8 * W(), 0.01);
        // The button sits on the box's bottom edge, as wide as the box.
        const QRectF bb = button(1)->contentBounds(), box = a->bg->contentBounds();
        EXPECT_NEAR(bb.bottom(), box.bottom(), 0.01);
        EXPECT_NEAR(bb.width(), box.width(), 0.01);
        // Each alert gives its first button the same id, so the old one goes before the next
        // lookup.
        a->group->removeSelf();
    }
}

// The box is half the screen high, or 0.65 of it when tall. Fitted to its text, it takes the
// measured height plus a fixed allowance of 200, or 250 on an iPad, and is capped at the screen
// height.
TEST_F(AlertTest, BoxHeightsAndTheFirstMessagesPlace) {
    auto plain = tk->showAlert(opts());
    EXPECT_NEAR(plain->bg->height(), 0.5 * H(), 0.01);
    EXPECT_NEAR(centre(plain->msgText1).y(), H() / 2 - 12.5, 0.01) << "alone, message 1 sits over the centre";
    plain->group->removeSelf();

    auto o = opts();
    o.tall = true;
    o.message2 = QStringLiteral("second");
    auto tall = tk->showAlert(o);
    EXPECT_NEAR(tall->bg->height(), 0.65 * H(), 0.01);
    EXPECT_NEAR(tall->msgText1->contentBounds().top(), tall->titleText->contentBounds().bottom() + 15, 0.01);
    EXPECT_NEAR(tall->msgText2->contentBounds().top(), tall->msgText1->contentBounds().bottom() + 15, 0.01);
    tall->group->removeSelf();

    auto f = opts();
    f.fitToText = true;
    // Measured with font size 12 and a wrap width of 0.7 of the screen. The expected box height
    // holds only while the alert lays out its message with the same figures.
    const double textH = tk->getTextHeight(*f.message1, tk->config().fontName, 12, 0.7 * W());
    auto fit = tk->showAlert(f);
    EXPECT_NEAR(fit->bg->height(), textH + 200, 0.01);
    EXPECT_NEAR(fit->msgText1->contentBounds().top(), fit->titleText->contentBounds().bottom() + 15, 0.01);
    fit->group->removeSelf();

    tavrik::ToolkitConfig ipad;
    ipad.isiPad = true;
    makeToolkit(nullptr, ipad);
    auto onIpad = tk->showAlert(f);
    EXPECT_NEAR(onIpad->bg->height(), textH + 250, 0.01);
    // Makes 1000 short words out of 4000 letters. The spaces let the text wrap into many lines,
    // enough to exceed the screen and reach the cap.
    f.message1 = QString(4000, QLatin1Char('x')).replace(QStringLiteral("xxxx"), QStringLiteral("xxx "));
    auto huge = tk->showAlert(f);
    EXPECT_NEAR(huge->bg->height(), H(), 0.01) << "never taller than the screen";
}

TEST_F(AlertTest, TwoButtonsAreHalfTheBoxFourApart) {
    auto a = tk->showAlert(opts(QStringLiteral("No")));
    // Both outer edges lie flush with the box, so the gap of 4 comes out of the buttons: together
    // they are 4 narrower than the box.
    const QRectF box = a->bg->contentBounds(), b1 = button(1)->contentBounds(), b2 = button(2)->contentBounds();
    EXPECT_NEAR(b1.left(), box.left(), 0.01);
    EXPECT_NEAR(b2.right(), box.right(), 0.01);
    EXPECT_NEAR(b2.left() - b1.right(), 4, 0.01);
    EXPECT_NEAR(b1.height(), 35, 0.01);
}

TEST_F(AlertTest, WarningStyleColoursTheBoxOrange) {
    auto o = opts();
    o.warning = true;
    auto a = tk->showAlert(o);
    EXPECT_EQ(a->bg->fillColor(), QColor::fromRgbF(1, 169 / 255.0, 41 / 255.0));
    EXPECT_TRUE(a->titleIcon->file().endsWith("warning.png"));
    // Takes a bare file name and looks it up in the popup icon folder. The new icon must also keep
    // its place, 10 below the top of the box.
    a->updateTitleIcon(QStringLiteral("charging.png"));
    EXPECT_TRUE(a->titleIcon->file().endsWith("images/popup_icons/charging.png"));
    EXPECT_NEAR(a->titleIcon->contentBounds().top(), a->bg->contentBounds().top() + 10, 0.01);
}

TEST_F(AlertTest, TouchesBelowTheAlertReachNothing) {
    int below = 0;
    auto* under = d.newRect(nullptr, 20, 20, 40, 40);
    // The comma expression counts the event and then returns true, which marks it as handled.
    under->addTapListener([&](plat::TapEvent&) { return ++below, true; });
    under->addTouchListener([&](plat::TouchEvent&) { return ++below, true; });
    tk->showAlert(opts());
    // The point is near the screen corner, outside the box, so it takes more than the box itself
    // to stop the touch.
    tapAt({20, 20});
    EXPECT_EQ(below, 0);
    tap(button(1));
    advance(100);
    tapAt({20, 20});
    // One tap may reach both listeners, and the touch listener more than once, so the exact count
    // is left open.
    EXPECT_GT(below, 0);
}

// Closing one alert must not reactivate the chart page while another is up. Removing an alert's
// group directly, without a button, must release the page too, although no callback runs then.
TEST_F(AlertTest, TheChartPageStaysInactiveUntilTheLastOpenAlertCloses) {
    tk->showAlert(opts());
    auto second = tk->showAlert(opts(QStringLiteral("No")));
    tap(button(1));   // the top-most alert's first button
    advance(100);
    EXPECT_EQ(releases.size(), 1u);
    EXPECT_FALSE(app.isChartPageActive) << "the first alert is still open";
    tap(button(1));
    advance(100);
    EXPECT_TRUE(app.isChartPageActive);
    // An alert its caller removed no longer holds the chart page.
    auto gone = tk->showAlert(opts());
    gone->group->removeSelf();
    EXPECT_TRUE(app.isChartPageActive);
}

TEST_F(AlertTest, AnExceptionInTheCallbackIsLoggedAndTheAppGoesOn) {
    QStringList logged;
    platform.dispatcher().setErrorSink([&](const QString& where, const QString& what) { logged << where + ": " + what; });
    auto o = opts();
    // The callback throws during the close. The error must reach the sink, and the page flag and
    // the count of open alerts must still be put right.
    o.onComplete = [](const ButtonRelease&) { throw std::runtime_error("boom"); };
    tk->showAlert(o);
    tap(button(1));
    advance(100);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("boom"));
    EXPECT_TRUE(app.isChartPageActive);
    EXPECT_EQ(tk->openAlertCount(), 0);
}

TEST_F(AlertTest, TheAlertStaysAboveWhatIsMadeAfterIt) {
    tk->showAlert(opts());
    // Placed in the middle of the screen after the alert, so it would be the top-most object there
    // if the second alert did not raise the layer.
    auto* later = d.newRect(nullptr, W() / 2, H() / 2, 50, 50);
    later->id = "later";
    tk->showAlert(opts());   // a new alert brings the layer up again
    EXPECT_NE(d.topMostAt(W() / 2, H() / 2), later);
}

// ---------------------------------------------------------------- edit box

struct EditBoxTest : AlertTest {
    // The dialog's native text box, found through the host the toolkit lists.
    plat::TextField* field() const {
        // The list holds the hosts of the native boxes, not the controls, so the control is looked
        // up from the host's parent group. With no dialog open the result is null.
        const auto fields = tk->onScreenNativeObjects();
        if (fields.empty() || !fields.front()) return nullptr;
        return plat::Control::of<plat::TextField>(fields.front()->parentGroup());
    }
};

// Either button stores what was typed; the button's number only tells the callback which one was
// used. The callback runs straight away, while the chart page comes back 100 ms later.
TEST_F(EditBoxTest, CancelInTheMailDialogStillStoresTheTypedText) {
    app.configEmail = "old@example.com";
    tavrik::EditBoxOptions o;
    o.title = QStringLiteral("Enter Email");
    o.buttons = {"Send", "Cancel"};
    o.onComplete = [this](const ButtonRelease& r) { releases.push_back(r); };
    tk->showAlertWithEditBox(o);
    ASSERT_TRUE(field());
    EXPECT_EQ(field()->text(), "old@example.com");
    EXPECT_TRUE(field()->isMultiline());
    EXPECT_EQ(field()->inputType(), "email");
    EXPECT_EQ(tk->onScreenNativeObjects().size(), 1u);
    const QRectF box = byId("editBox")->contentBounds();
    const QRectF b1 = byId("editBoxButton1")->contentBounds(), b2 = byId("editBoxButton2")->contentBounds();
    EXPECT_NEAR(b1.right(), box.center().x(), 0.01);
    EXPECT_NEAR(b2.left(), box.center().x(), 0.01);
    EXPECT_NEAR(b1.width(), box.width() / 2, 0.01);

    // Typed as a user would, after a tap on the box.
    platform.keyboard().setKeyboardFocus(field());
    // The box opens filled with the stored address. It is emptied first, or the typed keys would
    // be added to the old text.
    field()->setText("");
    QTest::keyClicks(field()->widget(), "New@Example.com");
    tap(byId("editBoxButton2"));
    ASSERT_EQ(releases.size(), 1u) << "the callback runs at once";
    EXPECT_EQ(releases[0].id, 2);
    EXPECT_EQ(app.configEmail, "New@Example.com");
    EXPECT_EQ(platform.keyboard().focused(), nullptr) << "the keyboard is dismissed";
    EXPECT_TRUE(tk->onScreenNativeObjects().empty());
    EXPECT_FALSE(byId("editBoxInput"));
    EXPECT_FALSE(app.isChartPageActive);
    advance(100);
    EXPECT_TRUE(app.isChartPageActive);
}

TEST_F(EditBoxTest, TheNoteDialogUsesTheSessionNoteAndOneWideButton) {
    app.sessionNote = "calm";
    tavrik::EditBoxOptions o;
    o.title = QStringLiteral("Note");
    o.buttons = {"Send"};
    tk->showAlertWithEditBox(o);
    EXPECT_EQ(field()->text(), "calm");
    EXPECT_NEAR(byId("editBoxButton1")->contentBounds().width(), byId("editBox")->contentBounds().width(), 0.01);
    // The ampersand must come through unchanged: the note is stored as plain text. The address
    // stays empty, so the two dialogs do not write into each other's field.
    field()->setText("tired & calm");
    tap(byId("editBoxButton1"));
    EXPECT_EQ(app.sessionNote, "tired & calm");
    EXPECT_EQ(app.configEmail, "");
}

// ---------------------------------------------------------------- toast

struct ToastTest : ToolkitFixture {};

TEST_F(ToastTest, ComesInWithinASecondFadesFromThreeAndIsGoneAtThreePointTwo) {
    // An empty message creates no toast, so callers must be ready for a null result.
    EXPECT_EQ(tk->toast(""), nullptr);
    QPointer<plat::Group> g = tk->toast("No Internet Connection!");
    ASSERT_TRUE(g);
    const QRectF text = g->findById("toastText")->contentBounds();
    EXPECT_NEAR(text.center().y(), 0.85 * H() + 50, 0.01) << "starts 50 below its place";
    EXPECT_NEAR(g->alpha(), 0, 1e-9);
    advance(1000);
    EXPECT_NEAR(g->alpha(), 1, 1e-9);
    EXPECT_NEAR(g->findById("toastText")->contentBounds().center().y(), 0.85 * H(), 0.01);
    EXPECT_NEAR(g->findById("toastText")->contentBounds().center().x(), 0.5 * W(), 0.01);
    advance(2000);
    EXPECT_NEAR(g->alpha(), 1, 1e-9);
    // At 3100 ms the fade, which runs from 3000 to 3200, is half done. The wide bounds do not
    // depend on the exact easing curve.
    advance(100);
    EXPECT_GT(g->alpha(), 0.2);
    EXPECT_LT(g->alpha(), 0.8);
    advance(99);
    EXPECT_TRUE(g && !g->isRemoved());
    advance(1);
    EXPECT_TRUE(!g || g->isRemoved());
}

TEST_F(ToastTest, ToastsAreNotQueuedAndDoNotBlockTouches) {
    int taps = 0;
    // Lies exactly where toasts appear, so the tap below has to pass through them to be counted.
    auto* under = d.newRect(nullptr, W() / 2, 0.85 * H(), 200, 60);
    under->addTapListener([&](plat::TapEvent&) { return ++taps, true; });
    QPointer<plat::Group> first = tk->toast("one");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->findById("toastText")) << first->numChildren();
    advance(1000);
    QPointer<plat::Group> second = tk->toast("two");
    advance(1000);
    // The second toast takes the same place as the first, even while that one is still showing.
    EXPECT_NEAR(first->findById("toastText")->contentBounds().center().y(),
                second->findById("toastText")->contentBounds().center().y(), 0.01);
    tapAt({W() / 2, 0.85 * H()});
    EXPECT_EQ(taps, 1);
    advance(1200);   // 3.2 s after the first
    EXPECT_TRUE(!first || first->isRemoved());
    EXPECT_TRUE(second && !second->isRemoved());
    // Each toast runs on its own clock: the first is gone at 3200 ms, while the second, started
    // 1000 ms later, lasts until 4200.
    advance(1000);
    EXPECT_TRUE(!second || second->isRemoved());
}

TEST_F(ToastTest, ALongTextWrapsInsideABoxTwentyWider) {
    auto* g = tk->toast("Select At Least 1 Pattern To Start Training, then press the start button again");
    auto* t = static_cast<plat::Text*>(g->findById("toastText"));
    auto* box = g->findById("toastBox");
    // The text wraps at 0.6 of the screen width. The box is sized from the text as laid out,
    // adding 20 to its width and 10 to its height.
    EXPECT_LE(t->width(), 0.6 * W() + 0.01);
    EXPECT_EQ(t->align(), "left");
    EXPECT_NEAR(box->width(), t->width() + 20, 0.01);
    EXPECT_NEAR(box->height(), t->height() + 10, 0.01);
}

// ---------------------------------------------------------------- tooltips

struct ToolTipTest : AlertTest {
    std::vector<bool> ticks;
    // Fills in all that both kinds of tooltip need and records button releases and checkbox
    // changes separately, so a test can tell which of the two was called.
    tavrik::ToolTipOptions tip(double x, double y) {
        tavrik::ToolTipOptions o;
        o.parent = &d.stage();
        o.x = x;
        o.y = y;
        o.title = QStringLiteral("Tap to display BFV Gauge");
        o.checkText = QStringLiteral("Don't show again");
        o.buttonLabel = QStringLiteral("Ok");
        o.onButton = [this](const ButtonRelease& r) { releases.push_back(r); };
        o.onCheck = [this](const tavrik::CheckBoxEvent& e) { ticks.push_back(e.isOn); };
        return o;
    }
};

TEST_F(ToolTipTest, TheCheckboxCallsBackAtOnceAndOnlyTheButtonCloses) {
    auto t = tk->showToolTipAlert(tip(200, 100));
    EXPECT_FALSE(app.isChartPageActive);
    ASSERT_TRUE(t->checkBox);
    // The tooltip's box starts unticked, whereas createCheckBox given no state starts ticked.
    EXPECT_FALSE(t->checkBox->isOn);
    tap(t->checkBox->object());
    ASSERT_EQ(ticks, std::vector<bool>{true});
    advance(5000);
    EXPECT_TRUE(t->group && !t->group->isRemoved());
    int own = 0;
    // Due at 50 ms, before the tooltip closes at 100 ms, so it stays silent only if the release
    // itself cancels it.
    t->timer = sched.performWithDelay(50, [&] { ++own; });
    tap(byId("toolTipButton"));
    advance(99);
    EXPECT_TRUE(releases.empty());
    advance(1);
    EXPECT_EQ(releases.size(), 1u);
    EXPECT_EQ(own, 0);
    EXPECT_TRUE(!t->group || t->group->isRemoved());
    EXPECT_TRUE(app.isChartPageActive);
}

TEST_F(ToolTipTest, ATooltipThatGoesWithItsPageNoLongerHoldsTheChartPage) {
    plat::Group* page = d.newGroup();
    auto o = tip(200, 100);
    o.parent = page;
    auto t = tk->showToolTipAlert(o);
    EXPECT_FALSE(app.isChartPageActive);
    page->removeSelf();   // the tooltip is not removed itself: it is deleted with the page
    // The group is deleted a little later, not inside removeSelf, so the page is still held here.
    // Advancing by 0 ms lets the pending deletion run, and that frees the chart page without
    // reporting a button.
    EXPECT_FALSE(app.isChartPageActive);
    advance(0);
    EXPECT_FALSE(t->group);
    EXPECT_TRUE(app.isChartPageActive);
    EXPECT_TRUE(releases.empty());
}

TEST_F(ToolTipTest, TappingTheTextBesideTheCheckboxTicksItLikeTheBox) {
    for (bool bottom : {false, true}) {
        SCOPED_TRACE(bottom);
        ticks.clear();
        auto t = bottom ? tk->showToolTipAlert2(tip(5, 5)) : tk->showToolTipAlert(tip(200, 100));
        ASSERT_TRUE(t->checkText && t->checkBox);
        // The label works as part of the checkbox: a tap on it flips the state and calls onCheck,
        // just as a tap on the box does. Three taps therefore give true, false, true.
        tap(t->checkText);
        EXPECT_TRUE(t->checkBox->isOn);
        tap(t->checkText);
        EXPECT_FALSE(t->checkBox->isOn);
        tap(t->checkBox->object());
        EXPECT_EQ(ticks, (std::vector<bool>{true, false, true}));
        t->group->removeSelf();
        advance(100);
    }
}

TEST_F(ToolTipTest, TheBubbleMovesRightOnlyWhenItsCentreWouldBeLeftOfFive) {
    struct Case { double x; double cx; };
    // The bubble is centred 72.8 left of the point. For 78 that gives 5.2, which is kept; for 77.7
    // it gives 4.9, below 5, so the centre jumps to 135.
    const Case cases[] = {{200, 200 - 72.8}, {78, 5.2}, {77.7, 135}, {10, 135}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto t = tk->showToolTipAlert(tip(c.x, 100));
        EXPECT_NEAR(centre(t->bubble).x(), c.cx, 0.01);
        EXPECT_NEAR(t->bubble->contentBounds().top(), 100, 0.01);
        t->group->removeSelf();
    }
    auto o = tip(160, 300);
    o.vertical = true;
    auto v = tk->showToolTipAlert(o);
    EXPECT_NEAR(centre(v->bubble).x(), 160, 0.01);
    // The vertical bubble is centred on the point's x and raised by 130 / 1.2, about 108.33, which
    // puts its middle at about 191.67 for a point at 300.
    EXPECT_NEAR(centre(v->bubble).y(), 300 - 130 / 1.2, 0.01);
    EXPECT_TRUE(v->bubble->file().endsWith("tooltip-bubble-v.png"));
}

TEST_F(ToolTipTest, TheBottomTooltipSitsAtTheBottomWhateverThePoint) {
    // The point near the top-left corner must have no effect: this kind spans the screen with a
    // margin of 10 and rests 10 above the bottom.
    auto o = tip(5, 5);
    o.text = QStringLiteral("Customize Then Start Session");
    auto t = tk->showToolTipAlert2(o);
    const QRectF box = t->box->contentBounds();
    EXPECT_NEAR(box.bottom(), H() - 10, 0.01);
    EXPECT_NEAR(box.width(), W() - 20, 0.01);
    EXPECT_NEAR(byId("toolTipButton")->contentBounds().bottom(), box.bottom() - 5, 0.01);
    tap(byId("toolTipButton"));
    advance(100);
    EXPECT_EQ(releases.size(), 1u);
}

// ---------------------------------------------------------------- readiness

TEST_F(AlertTest, ReadinessReportsTheFittingFirstThenTheBattery) {
    // The headband object's answers; the headset icon, once the top bar
    // shows it, decides the fitting in their place.
    bool contactLost = false;
    double battery = 100;
    // Both answers are read through references, so changing contactLost and battery in the loop
    // changes what the check sees. The handles are kept until the test ends.
    const plat::HookHandle hooks[] = {app.isContactLost.install([&] { return contactLost; }),
                                      app.batteryPercentage.install([&] { return battery; })};
    QImage sheet(20, 10, QImage::Format_ARGB32);
    sheet.fill(Qt::gray);
    plat::Sprite* icon = d.newSprite(nullptr, std::make_shared<plat::ImageSheet>(sheet, 10, 10, 2),
                                     {{"green", {1}, 0, 0}, {"paused", {2}, 0, 0}});
    struct Case { const char* icon; bool contactLost; double battery; bool refused; const char* message; const char* title; };
    // The first case has both troubles and must name the fitting alone. A battery of 9.9 is
    // refused and 10 accepted. In the last two cases the icon overrules the contact answer:
    // "paused" refuses although contact is good, and "green" accepts although it is lost.
    const Case cases[] = {{nullptr, true, 5, true, "ORVELL FITTING", "Orvell"},
                          {nullptr, false, 5, true, "ORVELL BATTERY LOW", "Low Battery"},
                          {nullptr, false, 9.9, true, "ORVELL BATTERY LOW", "Low Battery"},
                          {nullptr, false, 10, false, nullptr, nullptr},
                          {nullptr, true, 100, true, "ORVELL FITTING", "Orvell"},
                          {"paused", false, 100, true, "ORVELL FITTING", "Orvell"},
                          {"green", true, 100, false, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.battery) + (c.icon ? c.icon : ""));
        tavrik::EditBoxOptions note;
        note.buttons = {"Send"};
        // Opens a dialog with a native text box, so there is something for the alert to hide and
        // bring back.
        tk->showAlertWithEditBox(note);
        auto field = tk->onScreenNativeObjects().at(0);
        contactLost = c.contactLost;
        battery = c.battery;
        app.headsetIcon = c.icon ? icon : nullptr;
        if (c.icon) icon->setSequence(c.icon);
        EXPECT_EQ(tk->checkOrvellReadyWithAlert(), c.refused);
        if (c.refused) {
            EXPECT_FALSE(field->isVisible()) << "hidden while the alert is up";
            EXPECT_TRUE(d.findByText(c.message));
            EXPECT_TRUE(d.findByText(c.title));
            EXPECT_TRUE(d.findByText("Ok"));
            tap(button(1));
            advance(100);
        } else {
            EXPECT_EQ(tk->openAlertCount(), 0);
        }
        EXPECT_TRUE(field->isVisible());
        // Closes the note dialog before the next case. Its text box would otherwise stay in the
        // list, and at(0) could return the old one.
        tap(byId("editBoxButton1"));
        advance(100);
    }
}

} // namespace

namespace {

TEST_F(EditBoxTest, TheTypedTextIsCopiedIntoThePlainTextForTheCapture) {
    // The capture is tested with both switches on: the stored setting here and the screenshot
    // option of this dialog.
    settings.setInMemory("autoScreenshot", true);
    std::vector<QImage> shots;
    QPointer<plat::Text> plain;
    QString shownAtCapture;
    tk->setPhotoSaver([&](const plat::Picture& img) {
        shots.push_back(img.image());
        // Reads the plain text at the moment the picture is handed over, which shows that the copy
        // was made before the capture. The pointer is filled in after the dialog opens, hence the
        // null check.
        if (plain) shownAtCapture = plain->text();
        return true;
    });
    tavrik::EditBoxOptions o;
    o.title = QStringLiteral("Note");
    o.buttons = {"Send"};
    o.screenshot = true;
    tk->showAlertWithEditBox(o);
    plain = static_cast<plat::Text*>(byId("editBoxText"));
    d.capture(outDir() + "/toolkit_edit_box.png");
    field()->setText("felt calm today");
    tap(byId("editBoxButton1"));
    // One picture has arrived by the time the tap returns, without advancing the clock, and the
    // dialog is already gone.
    ASSERT_EQ(shots.size(), 1u) << "captured before the dialog went";
    EXPECT_EQ(shownAtCapture, "felt calm today");
    EXPECT_FALSE(byId("editBox"));
    shots[0].save(outDir() + "/toolkit_edit_box_capture.png");
}

} // namespace
