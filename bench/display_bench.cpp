// Display cost: a screen of 500 objects (rects, circles, texts, pictures and
// lines in nested groups) rendered offscreen, and hit-tested.
#include "platform/display.h"
#include "platform/scheduler.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// Screen holds a virtual-time display of 320 by 568 filled with a repeatable mix of objects; the
// benchmarks below draw it, hit-test it or time its construction. The members depend on their
// order: the scheduler takes the clock and the dispatcher, and the display takes the scheduler, so
// each is built after what it refers to and destroyed before it.
struct Screen {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Display display{sched, dispatcher, 320, 568};

    explicit Screen(int objects) {
        QImage pic(64, 64, QImage::Format_ARGB32);
        pic.fill(QColor(40, 160, 220, 200));
        plat::Group* row = nullptr;
        for (int i = 0; i < objects; ++i) {
            // Every tenth object opens a new group, and i = 0 does so before row is first used.
            // 500 objects give 50 rows, the last at y = 49 * 11 = 539, still inside the height of
            // 568.
            if (i % 10 == 0) {
                row = display.newGroup();
                row->setPos(0, (i / 10) * 11.0);
            }
            const double x = 16 + (i % 10) * 30;
            // Ten columns over five kinds put each kind twice in a row: object 13 is a text in the
            // second row, at x = 16 + 3 * 30 = 106.
            switch (i % 5) {
            case 0: display.newRect(row, x, 5, 26, 9)->setFillColor(0.2, 0.4, 0.8); break;
            case 1: display.newRoundedRect(row, x, 5, 26, 9, 3)->setStrokeWidth(1); break;
            case 2: display.newCircle(row, x, 5, 4)->setFillColor(0.9, 0.3, 0.1, 0.7); break;
            case 3: display.newText(row, QStringLiteral("Text %1").arg(i), x, 5, QStringLiteral("Lexend-Regular.ttf"), 8); break;
            case 4: display.newImageRect(row, pic, 20, 9)->setPos(x, 5); break;
            }
        }
    }
};

void BM_Render500Objects(benchmark::State& state) {
    Screen s(500);
    const double scale = static_cast<double>(state.range(0));
    for (auto _ : state) {
        QImage img = s.display.render(scale);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Render500Objects)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_HitTest500Objects(benchmark::State& state) {
    Screen s(500);
    int i = 0;
    for (auto _ : state) {
        // The steps 37 and 53 share no factor with 320 and 568, so the points spread over the
        // whole screen instead of repeating a few: i = 9 tests (13, 477).
        auto* top = s.display.topMostAt((i * 37) % 320, (i * 53) % 568);
        benchmark::DoNotOptimize(top);
        ++i;
    }
}
BENCHMARK(BM_HitTest500Objects)->Unit(benchmark::kMicrosecond);

void BM_Build500Objects(benchmark::State& state) {
    // The screen's destruction at the end of each pass is timed along with its building.
    for (auto _ : state) {
        Screen s(500);
        benchmark::DoNotOptimize(s.display.stage().numChildren());
    }
}
BENCHMARK(BM_Build500Objects)->Unit(benchmark::kMillisecond);

} // namespace

// The display needs a QApplication, so this main (not weak) runs every
// benchmark of the program under an offscreen one.
int main(int argc, char** argv) {
    // Qt picks its platform plugin when the QApplication is constructed, so the variable must be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
