/*
 * Drives a SceneManager with scenes that write their phases to one shared log, and checks that log
 * together with the views' alpha, position and touches. The fixture registers factories for two
 * full-screen scenes and a small popup, all handing out the same log, so the order of phases
 * between scenes can be compared. A test asks for a change, steps virtual time with advanceBy,
 * then calls take, which compares the log and empties it; a phase nobody expected therefore fails
 * the next take. Without an effect a change finishes inside the call, "did" phases included, while
 * a timed effect needs advanceBy to reach them.
 */
#include "platform/scenes.h"
#include "display_fixture.h"

#include <gtest/gtest.h>

using namespace plat;
using namespace plat::testing;

namespace {

// Fills its view with one colour and a full-screen button; writes every phase to the log.
class RecordingScene : public Scene {
public:
    RecordingScene(std::vector<QString>& log, QColor colour, bool fullScreen = true)
        : log_(log), colour_(colour), fullScreen_(fullScreen) {}
    void create(Group& view, const QVariantMap& params) override {
        log_.push_back(name() + ":create" + (params.contains("n") ? " " + params["n"].toString() : QString()));
        Display& d = view.display();
        // Positions are centres, so the small button covers x 110 to 210 and y 75 to 125: a touch
        // at 160,100 hits it and one at 160,400 misses.
        auto* bg = fullScreen_ ? d.newRect(&view, 160, 240, 320, 480) : d.newRect(&view, 160, 100, 100, 50);
        bg->setFillColor(colour_.redF(), colour_.greenF(), colour_.blueF());
        bg->addTouchListener([this](TouchEvent& e) {
            if (e.phase == "began") log_.push_back(name() + ":touch");
            return true;
        });
    }
    void show(const QString& phase, const QVariantMap&) override {
        log_.push_back(name() + ":show " + phase);
        // Called after the phase is logged, so the phases of a scene change it starts come behind
        // this one.
        if (onShow) onShow(phase);
    }
    void hide(const QString& phase) override { log_.push_back(name() + ":hide " + phase); }
    void destroy() override { log_.push_back(name() + ":destroy"); }
    std::function<void(const QString&)> onShow;

private:
    std::vector<QString>& log_;
    QColor colour_;
    bool fullScreen_;
};

struct ScenesTest : DisplayFixture {
    Transitions transitions{sched, dispatcher};
    SceneManager scenes{display, transitions};
    std::vector<QString> log;

    ScenesTest() {
        reg("A", Qt::red);
        reg("B", Qt::blue);
        reg("Popup", Qt::green, false);
    }
    void reg(const QString& name, QColor c, bool full = true) {
        // A factory is registered, not a scene, so a scene that was removed can be made again by
        // name.
        scenes.registerScene(name, [this, c, full] { return std::make_unique<RecordingScene>(log, c, full); });
    }
    Group* view(const QString& name) const { return scenes.getScene(name) ? scenes.getScene(name)->view() : nullptr; }
    RecordingScene* scene(const QString& name) const { return static_cast<RecordingScene*>(scenes.getScene(name)); }
    void take(std::vector<QString> want) {
        EXPECT_EQ(log, want);
        log.clear();
    }
};

TEST_F(ScenesTest, FadeFadesTheOldSceneOutThenTheNewOneInWithPhasesInOrder) {
    EXPECT_TRUE(scenes.gotoScene("A", {.params = {{"n", 1}}}));
    take({"A:create 1", "A:show will", "A:show did"});
    EXPECT_EQ(scenes.getSceneName("current"), "A");

    // Each scene gets half the time: A fades out from 0 to 200 ms, B fades in from 200 to 400. At
    // 100 ms A is about half clear and B still at 0; at 300 ms A is at 0 and B about half.
    EXPECT_TRUE(scenes.gotoScene("B", {.effect = "fade", .time = 400}));
    take({"B:create", "A:hide will", "B:show will"});
    EXPECT_TRUE(scenes.isChanging());
    sched.advanceBy(100);
    EXPECT_GT(view("A")->alpha(), 0.3);
    EXPECT_LT(view("A")->alpha(), 0.7);
    EXPECT_EQ(view("B")->alpha(), 0);
    display.touchBegan(160, 240);   // touches wait for the change to end
    display.touchEnded(160, 240);
    sched.advanceBy(200);
    EXPECT_EQ(view("A")->alpha(), 0);
    EXPECT_GT(view("B")->alpha(), 0.3);
    EXPECT_LT(view("B")->alpha(), 0.7);
    EXPECT_TRUE(log.empty());
    sched.advanceBy(100);
    // The list holds no touch: one made during the change is dropped, not delivered when the
    // change ends.
    take({"A:hide did", "B:show did"});
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_FALSE(view("A")->isVisible());
    EXPECT_EQ(view("B")->alpha(), 1);
    EXPECT_EQ(scenes.getSceneName("current"), "B");
    EXPECT_EQ(scenes.getSceneName("previous"), "A");

    const QImage img = display.render(1);
    EXPECT_TRUE(near(at(img, 160, 240, 1), Qt::blue));
    display.touchBegan(160, 240);
    take({"B:touch"});
}

TEST_F(ScenesTest, EffectsMoveBothViewsAndLeaveThemInPlace) {
    // The stage is 320 by 480, so half of a full slide is 160 across or 240 down. In slideLeft the
    // old view is on its way to -320 while the new one comes from 320; in fromLeft the old view
    // stays where it is.
    struct Case {
        const char* effect;
        double oldAlpha, oldX, newAlpha, newX, newY;   // halfway
    } cases[] = {
        {"crossFade", 0.5, 0, 0.5, 0, 0},
        {"slideLeft", 1, -160, 1, 160, 0},
        {"slideRight", 1, 160, 1, -160, 0},
        {"fromBottom", 1, 0, 1, 0, 240},
        {"fromLeft", 1, 0, 1, -160, 0},
    };
    scenes.gotoScene("A");
    bool toB = true;
    for (const Case& c : cases) {
        // Going to the current scene is refused, so the cases alternate. Each view that was moved
        // out thus comes back in the next case, where the checks for 0 and 1 show that nothing of
        // the last effect is left on it.
        const QString from = toB ? "A" : "B", to = toB ? "B" : "A";
        toB = !toB;
        scenes.gotoScene(to, {.effect = c.effect, .time = 200});
        sched.advanceBy(100);   // a frame falls on 100 ms
        EXPECT_NEAR(view(from)->alpha(), c.oldAlpha, 0.01) << c.effect;
        EXPECT_NEAR(view(from)->x(), c.oldX, 0.5) << c.effect;
        EXPECT_NEAR(view(to)->alpha(), c.newAlpha, 0.01) << c.effect;
        EXPECT_NEAR(view(to)->x(), c.newX, 0.5) << c.effect;
        EXPECT_NEAR(view(to)->y(), c.newY, 0.5) << c.effect;
        sched.advanceBy(100);
        EXPECT_FALSE(scenes.isChanging()) << c.effect;
        EXPECT_EQ(view(to)->x(), 0) << c.effect;
        EXPECT_EQ(view(to)->y(), 0) << c.effect;
        EXPECT_EQ(view(to)->alpha(), 1) << c.effect;
        EXPECT_FALSE(view(from)->isVisible()) << c.effect;
    }
}

TEST_F(ScenesTest, HiddenScenesKeepTheirViewsUnlessRecycled) {
    scenes.gotoScene("A");
    scenes.gotoScene("B");
    scenes.gotoScene("A");
    EXPECT_EQ(std::count(log.begin(), log.end(), "A:create"), 1);
    log.clear();

    scenes.recycleOnSceneChange = true;
    Scene* a = scenes.getScene("A");
    scenes.gotoScene("B", {.effect = "crossFade", .time = 100});
    sched.advanceBy(100);
    // Recycling destroys the old view only after both "did" phases, when the change is over.
    take({"A:hide will", "B:show will", "A:hide did", "B:show did", "A:destroy"});
    EXPECT_EQ(view("A"), nullptr);
    EXPECT_EQ(scenes.getScene("A"), a);   // the scene object stays
    scenes.gotoScene("A");
    take({"A:create", "B:hide will", "A:show will", "B:hide did", "A:show did", "B:destroy"});

    EXPECT_FALSE(scenes.removeScene("A"));   // the current scene stays
    scenes.recycleOnSceneChange = false;
    // With recycling off again, A is hidden but keeps its view, which is why removeScene has one
    // to destroy.
    scenes.gotoScene("B");
    log.clear();
    EXPECT_TRUE(scenes.removeScene("A"));
    take({"A:destroy"});
    EXPECT_EQ(scenes.getScene("A"), nullptr);
    EXPECT_FALSE(scenes.gotoScene("B"));        // already current
    EXPECT_FALSE(scenes.gotoScene("Nowhere"));
    EXPECT_TRUE(scenes.gotoScene("A"));
    EXPECT_EQ(log.front(), "A:create");
}

TEST_F(ScenesTest, AModalOverlayBlocksTouchesBelowAndHidingRemovesIt) {
    scenes.gotoScene("A");
    log.clear();
    EXPECT_TRUE(scenes.showOverlay("Popup", {.effect = "fade", .time = 200, .isModal = true}));
    take({"Popup:create", "Popup:show will"});
    EXPECT_EQ(scenes.getSceneName("overlay"), "Popup");
    sched.advanceBy(200);
    take({"Popup:show did"});

    // A fills the screen and would log this touch if the modal overlay did not hold it back.
    display.touchBegan(160, 400);   // outside the popup, on the screen below
    display.touchBegan(160, 100);   // on the popup
    take({"Popup:touch"});
    // The first argument is the recycle flag: false drops the scene object along with its view,
    // while true, further down, keeps the object. The overlay still goes by its name until the
    // fade ends.
    EXPECT_TRUE(scenes.hideOverlay(false, "fade", 100));
    take({"Popup:hide will"});
    EXPECT_EQ(scenes.getSceneName("overlay"), "Popup");
    sched.advanceBy(100);
    take({"Popup:hide did", "Popup:destroy"});
    EXPECT_EQ(scenes.getSceneName("overlay"), "");
    EXPECT_EQ(scenes.getScene("Popup"), nullptr);
    display.touchBegan(160, 400);
    take({"A:touch"});
    EXPECT_FALSE(scenes.hideOverlay());

    // Not modal: touches beside the overlay reach the scene; recycling keeps the scene object.
    scenes.showOverlay("Popup");
    log.clear();
    display.touchBegan(160, 400);
    take({"A:touch"});
    scenes.hideOverlay(true);
    take({"Popup:hide will", "Popup:hide did", "Popup:destroy"});
    EXPECT_NE(scenes.getScene("Popup"), nullptr);
}

TEST_F(ScenesTest, ChangingSceneHidesTheOverlayFirst) {
    scenes.gotoScene("A");
    scenes.showOverlay("Popup", {.isModal = true});
    log.clear();
    scenes.gotoScene("B");
    // The overlay is hidden and destroyed in full before B is created, and its block on touches
    // goes with it.
    take({"Popup:hide will", "Popup:hide did", "Popup:destroy", "B:create", "A:hide will", "B:show will", "A:hide did",
          "B:show did"});
    display.touchBegan(160, 400);
    take({"B:touch"});
}

TEST_F(ScenesTest, ScenesMayChangeSceneFromTheirOwnPhases) {
    scenes.gotoScene("A");
    scenes.gotoScene("B");
    log.clear();
    // Asked for while a change is being made: carried out right after it.
    scene("A")->onShow = [&](const QString& phase) {
        // The change to A is still under way here, so the request has to wait; starting it at once
        // would mix the phases of two changes.
        if (phase == "will") scenes.gotoScene("B", {.effect = "fade", .time = 100});
    };
    scenes.gotoScene("A");
    take({"B:hide will", "A:show will", "B:hide did", "A:show did"});
    EXPECT_EQ(scenes.getSceneName("current"), "A");
    // Advancing by 0 runs what is already due, so the waiting change starts without any time
    // passing.
    sched.advanceBy(0);
    take({"A:hide will", "B:show will"});
    sched.advanceBy(100);
    take({"A:hide did", "B:show did"});

    // Asked for once the change is over ("did"): carried out at once.
    scene("A")->onShow = [&](const QString& phase) {
        if (phase == "did") scenes.gotoScene("B");
    };
    scenes.gotoScene("A");
    // All eight phases come from the one call above, because the second change runs nested inside
    // A's "did". B has no onShow, so the chain ends there.
    take({"B:hide will", "A:show will", "B:hide did", "A:show did", "A:hide will", "B:show will", "A:hide did",
          "B:show did"});
    EXPECT_EQ(scenes.getSceneName("current"), "B");
    EXPECT_EQ(scenes.getSceneName("previous"), "A");
}

TEST_F(ScenesTest, TheTopLayerStaysAboveEveryScene) {
    auto* toast = display.newRect(&scenes.topLayer(), 160, 240, 50, 50);
    bool touched = false;
    toast->addTouchListener([&](TouchEvent&) { return touched = true; });
    scenes.gotoScene("A");
    scenes.showOverlay("Popup", {.isModal = true});
    display.newRect(nullptr, 0, 0, 5, 5);   // something on the stage made later
    scenes.hideOverlay();
    scenes.gotoScene("B", {.effect = "crossFade", .time = 100});
    sched.advanceBy(100);
    // An overlay that came and went, a new object on the stage and a scene change all followed the
    // toast, and each could have ended up above it.
    EXPECT_EQ(display.topMostAt(160, 240), toast);
    display.touchBegan(160, 240);
    EXPECT_TRUE(touched);
}

} // namespace
