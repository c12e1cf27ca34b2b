// One frame of the aquarium game beside a running session: the frame's
// logic (ten fish moved, the game's and the session's timers that fall
// due) and the repaint of what moved, the fish's old and new places, at
// the screen's 2x scale. The game runs at the content's 30 frames per
// second, so a frame has 33 ms; it must cost at most 3.
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "pages/drovana_lib.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>
#include <benchmark/benchmark.h>

namespace {

struct AquariumRig {
    QTemporaryDir dir;
    std::unique_ptr<App> app;

    AquariumRig() {
        app = std::make_unique<App>(benchAppOptions(dir));
        app::registerScenes(*app);
        startup::runStartup(*app);
        app->platform().scheduler().advanceBy(300);
        auto* screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        app->patterns().setPatternSelected("Stabilize", false);
        headband::Orvell& ob = app->orvell();
        ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
        app->state().changeScreen("DT");
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();   // the protocol choice
        screen->sessionButtonClicked();   // "Manual Session": the game starts with it
        app->state().orvellStatesCallback(QString("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0").split(','));
    }
    std::vector<QRectF> fishAreas() const {
        std::vector<QRectF> r;
        for (const auto& f : app->drovana()->fish()) r.push_back(f.group->contentBounds());
        return r;
    }
};

void BM_AquariumFrame(benchmark::State& state) {
    AquariumRig rig;
    plat::Display& d = rig.app->platform().display();
    const double scale = 2;
    QImage target(int(d.contentWidth() * scale), int(d.contentHeight() * scale), QImage::Format_ARGB32_Premultiplied);
    double covered = 0;
    for (auto _ : state) {
        const std::vector<QRectF> before = rig.fishAreas();
        rig.app->platform().scheduler().advanceBy(33);
        const std::vector<QRectF> after = rig.fishAreas();
        QPainter p(&target);
        for (size_t i = 0; i < before.size(); ++i) {
            // Each fish's old and new place, as a view updates them.
            const QRectF moved = before[i] | after[i];
            d.scene()->render(&p, QRectF(moved.topLeft() * scale, moved.size() * scale), moved);
            covered += moved.width() * moved.height();
        }
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["repaintShare"] =
        covered / double(state.iterations()) / (d.contentWidth() * d.contentHeight());
    state.counters["gameTime"] = rig.app->drovana()->gameTime;
}
BENCHMARK(BM_AquariumFrame)->Iterations(900)->Unit(benchmark::kMillisecond);

} // namespace
