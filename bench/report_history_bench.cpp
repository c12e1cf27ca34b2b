// The reports history over stored report lists of 10 and 1,000 sessions:
// opening it (not logged in) up to its first frame, the whole screen
// rendered at the screen's 2x scale, which must take at most 300 ms (the
// counter target_ms); and
// the tap that steps to the next page with its 200 ms slide, which must not
// grow with the list (the range's data is worked out once per range).
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "reports/report_screen.h"

#include <QGraphicsScene>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// One stored report of a session of `seconds` as the main screen writes it:
// the neurogram's totals with a path point and a box index a second.
QJsonObject session(int i, int seconds) {
    QJsonArray path, boxes, bins;
    for (int s = 0; s < seconds; ++s) {
        path.append(QJsonObject{{"x", 20 + (s * 7 + i) % 60 + 0.25}, {"y", 30 + (s * 3 + i) % 50 + 0.5}});
        boxes.append(1 + (s + i) % 9);
    }
    for (int b = 0; b < 28; ++b) bins.append((b * 13 + i) % 40);
    QJsonObject times{{"bfv", 11.2}, {"zazovo", 0}, {"totalTime", seconds}, {"pathValues", path}, {"overTimeBoxIndexes", boxes}};
    for (const char* box : {"Flow", "Focus", "Calm", "Creative", "Distracted", "Disengaged", "Bored", "Struggle", "Burn out"})
        times[QLatin1String(box)] = seconds / 9;
    const int day = i % 28 + 1, month = i / 28 % 12 + 1, year = 2020 + i / 336;
    return {{"date", QStringLiteral("%1-%2-%3").arg(year).arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))},
            {"time", "08:00:00"},
            {"flow", 30},
            {"neuroFlow", 20 + i % 50},
            {"flowTime", 100},
            {"ratioBetaDelta", 0.5},
            {"sessionDuration", seconds},
            {"bfv", 11.2},
            {"coherence", 40 + i % 30},
            {"groupID", ""},
            {"sessionDataFile", QStringLiteral("sessionData_%1.csv").arg(i)},
            {"sessionMeanFreqData", QJsonArray{12.5, 9.1, 7.7, 6.3, 5.2, 4.8, 4.1 + i % 5, 3.3, 2.2}},
            {"xHairTimeVaues", times},
            {"histogramBarValues", bins}};
}

struct HistoryRig {
    QTemporaryDir dir;
    std::unique_ptr<App> app;
    QImage frame;

    explicit HistoryRig(int records, int seconds = 600) {
        app = std::make_unique<App>(benchAppOptions(dir));
        app::registerScenes(*app);
        startup::runStartup(*app);
        app->platform().scheduler().advanceBy(1000);
        QJsonArray list;
        for (int i = 0; i < records; ++i) list.append(session(i, seconds));
        app->platform().storage().saveJson(QJsonDocument(list), "reportsData.json");
        plat::Display& d = app->platform().display();
        frame = QImage(int(d.contentWidth() * 2), int(d.contentHeight() * 2), QImage::Format_ARGB32_Premultiplied);
    }
    reports::ReportScreen* open() {
        app->platform().scenes().showOverlay(reports::ReportScreen::kName, {});
        return dynamic_cast<reports::ReportScreen*>(app->platform().scenes().overlayScene());
    }
    void render() {
        plat::Display& d = app->platform().display();
        QPainter p(&frame);
        d.scene()->render(&p, QRectF(0, 0, frame.width(), frame.height()), QRectF(0, 0, d.contentWidth(), d.contentHeight()));
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    void close() {
        app->platform().scenes().hideOverlay(false, {}, 0);
        app->platform().scheduler().advanceBy(10);
        app->platform().display().flushDeletes();
    }
};

void BM_ReportHistoryOpen(benchmark::State& state) {
    HistoryRig rig(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        reports::ReportScreen* s = rig.open();
        if (!s || s->pageNames().isEmpty()) state.SkipWithError("the history drew no pages");
        rig.render();
        state.PauseTiming();
        rig.close();
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 300;
}
// Lists of 10 and 1,000 records of ten- and thirty-minute sessions.
BENCHMARK(BM_ReportHistoryOpen)
    ->Args({10, 600})
    ->Args({1000, 600})
    ->Args({1000, 1800})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_ReportHistoryPageStep(benchmark::State& state) {
    HistoryRig rig(int(state.range(0)));
    reports::ReportScreen* s = rig.open();
    plat::Display& d = rig.app->platform().display();
    const double y = d.contentHeight() - rig.app->globals().bottomBarHeight - 3;
    for (auto _ : state) {
        d.touchBegan(8, y);
        d.touchEnded(8, y);
        rig.app->platform().scheduler().advanceBy(220);
    }
    state.counters["rangeComputations"] = s ? s->rangeComputations() : -1;
}
BENCHMARK(BM_ReportHistoryPageStep)->Arg(10)->Arg(1000)->Iterations(100)->Unit(benchmark::kMicrosecond);

} // namespace
