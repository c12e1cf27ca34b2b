// The frame latency of a band-levels record during a session on the chart
// page: from the record reaching the headband object to the window's next
// frame drawn (the listener, the bars' update, the scene's bookkeeping of
// the change and the repaint of what changed at the window's scale of 2).
// Target: within one 33 ms frame (the counter target_ms).
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "headband/orvell_lib.h"
#include "training/chart_screen.h"
#include "training/patterns.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_BandLevelsEventToFrame(benchmark::State& state) {
    QTemporaryDir dir;
    App app(benchAppOptions(dir));
    app::registerScenes(app);
    startup::runStartup(app);
    app.platform().scheduler().advanceBy(300);
    auto* screen = dynamic_cast<training::ChartScreen*>(app.platform().scenes().getScene(startup::kMainSceneName));
    app.patterns().setPatternSelected("Stabilize", false);
    headband::Orvell& ob = app.orvell();
    ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
    app.state().changeScreen("CT");
    app.settings().setInMemory("isPresetSession", false);
    screen->sessionButtonClicked();   // the protocol choice
    screen->sessionButtonClicked();   // "Manual Session"
    app.platform().scheduler().advanceBy(2000);
    if (!screen->isSampling()) state.SkipWithError("the session did not start");

    plat::Display& d = app.platform().display();
    QImage frame(int(d.contentWidth() * 2), int(d.contentHeight() * 2), QImage::Format_ARGB32_Premultiplied);
    const QString levels[] = {QStringLiteral("52,61,47,55,70,44,58,63,49"), QStringLiteral("40,30,67,45,20,64,38,33,69")};
    // What changed since the last frame: the scene reports it once the event loop has run.
    QRectF dirty;
    QObject::connect(d.scene(), &QGraphicsScene::changed, [&](const QList<QRectF>& rects) {
        for (const QRectF& r : rects) dirty |= r;
    });
    auto drawChanged = [&] {
        QCoreApplication::processEvents();
        if (dirty.isEmpty()) return;
        QPainter p(&frame);
        const QRectF target(dirty.x() * 2, dirty.y() * 2, dirty.width() * 2, dirty.height() * 2);
        d.scene()->render(&p, target, dirty);
        dirty = {};
    };
    drawChanged();
    int i = 0;
    double worst = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ob.orvellListener({plat::OrvellCode::BANDLEVELS, levels[i++ % 2]});
        // The bars move on the display's next frame step.
        app.platform().scheduler().advanceBy(34);
        drawChanged();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["target_ms"] = 33;
}
BENCHMARK(BM_BandLevelsEventToFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

} // namespace
