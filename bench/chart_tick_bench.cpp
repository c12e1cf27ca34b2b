// One second's tick of a running session on the main screen (CSV row,
// live-data record, sample, scores) early and late in a session: nothing in
// the tick may grow with the session.
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct ChartRig {
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    training::ChartScreen* screen = nullptr;

    ChartRig() {
        app = std::make_unique<App>(benchAppOptions(dir));
        app::registerScenes(*app);
        startup::runStartup(*app);
        app->platform().scheduler().advanceBy(300);
        screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        app->patterns().setPatternSelected("Stabilize", false);
        headband::Orvell& ob = app->orvell();
        ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
        app->state().changeScreen("CT");
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();   // the protocol choice
        screen->sessionButtonClicked();   // "Manual Session"
    }
    void second() {
        app->orvell().signalBad = false;
        app->state().updateChart({"10", "12", "14", "16", "18", "20", "22", "24", "26"}, {});
        screen->onSessionSecond();
    }
};

void BM_ChartTick(benchmark::State& state) {
    ChartRig rig;
    for (int i = 0; i < state.range(0); ++i) rig.second();
    for (auto _ : state) rig.second();
    state.counters["rows"] = rig.screen->scores().csvRows;
}
BENCHMARK(BM_ChartTick)->Arg(10)->Arg(3600)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
