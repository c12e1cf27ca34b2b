// The trend strip's cost per second of a session: adding the second's slice
// to a strip that already holds N slices (10, 3600 and 7200: a session's
// start, its first and its second hour), alone and with the scene's
// bookkeeping of the change that the event loop does next, and the repaint
// of the whole strip that follows each second. The second argument is the
// seconds between two taps on the strip (0: none); the marks, one per 300
// slices and one per tap, are what moves each second besides the newest
// slice.
#include "core/AppState.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/scheduler.h"
#include "training/trendBar.h"

#include <QCoreApplication>
#include <QGraphicsView>
#include <QImage>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

struct Strip {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Display display{sched, dispatcher, 320, 568};
    plat::Audio audio{sched, dispatcher, false};
    AppState state;
    training::TrendBar bar{{.display = display, .audio = audio, .state = state, .screenWidth = 320}};
    // The window's view over the scene, as the app has it (not shown).
    std::unique_ptr<QGraphicsView> view{display.makeView()};

    Strip() { bar.create({.xx = 10, .yy = 60}); }

    static QString colour(int slice) {
        static const char* ramp[] = {"2B6CE0", "2BB5E0", "3CC24A", "E0D02B", "E0792B", "D63A2B"};
        return QString::fromLatin1(ramp[(slice / 40) % 6]);
    }
    // Empties the strip and fills it to n slices, with a tap every tapEvery.
    void fillTo(int n, int tapEvery) {
        bar.resetTrendBar();
        display.flushDeletes();   // the removed slices go now, not at the next timer
        for (int k = 1; k <= n; ++k) {
            if (tapEvery > 0 && k % tapEvery == 0) display.touchEnded(100, 60);
            bar.addNewLineToTrendBar(colour(k));
            display.flushDeletes();
        }
        QCoreApplication::processEvents();
    }
};

// Seconds timed per refill of the strip: the cost is the mean over the
// seconds from N to N + kWindow, a window that holds one redraw of the
// older slices' picture.
constexpr int kWindow = training::TrendBar::kSlicesPerRun;

template <bool withEvents> void addSeconds(benchmark::State& state) {
    Strip s;
    const int n = static_cast<int>(state.range(0));
    auto window = [&] {
        s.fillTo(n, static_cast<int>(state.range(1)));
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 1; k <= kWindow; ++k) {
            s.bar.addNewLineToTrendBar(Strip::colour(n + k));
            s.display.flushDeletes();   // what the display's next timer does with removed objects
            if constexpr (withEvents) QCoreApplication::processEvents();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kWindow;
    };
    for (int i = 0; i < 20; ++i) window();   // warm up the caches and the allocator
    for (auto _ : state) state.SetIterationTime(window());
    state.counters["slices"] = n;
}

void BM_TrendBarAddSlice(benchmark::State& state) { addSeconds<false>(state); }
// Each iteration refills the strip untimed, so the count is fixed.
BENCHMARK(BM_TrendBarAddSlice)
    ->ArgsProduct({{10, 3600, 7200}, {0, 500}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

void BM_TrendBarAddSliceAndSceneUpdate(benchmark::State& state) { addSeconds<true>(state); }
BENCHMARK(BM_TrendBarAddSliceAndSceneUpdate)
    ->ArgsProduct({{10, 3600, 7200}, {0, 500}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The strip's repaint at the window's scale of 2, as the mean over one cycle
// of kSlicesPerRun slices from N on: the cost climbs with the live slices
// through the cycle and drops when they go into the picture, so a single
// point of the cycle (at N itself the cheapest) says little. The counter
// vsFirstCycle compares it with the same mean over the strip's first cycle
// (target: at most 2, the repaint does not grow with the session).
double renderCycle(Strip& s, int n) {
    s.fillTo(n, 500);
    double total = 0;
    for (int k = 1; k <= kWindow; ++k) {
        s.bar.addNewLineToTrendBar(Strip::colour(n + k));
        s.display.flushDeletes();
        QCoreApplication::processEvents();
        const auto t0 = std::chrono::steady_clock::now();
        QImage img = s.display.renderGroup(*s.bar.group(), 2);
        benchmark::DoNotOptimize(img.constBits());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / kWindow;
}

void BM_TrendBarRender(benchmark::State& state) {
    Strip s;
    const int n = static_cast<int>(state.range(0));
    renderCycle(s, 0);   // warms the caches
    double first = 0;
    for (int i = 0; i < 5; ++i) first += renderCycle(s, 0) / 5;
    double sum = 0;
    for (auto _ : state) {
        const double t = renderCycle(s, n);
        sum += t;
        state.SetIterationTime(t);
    }
    state.counters["slices"] = n;
    state.counters["vsFirstCycle"] = sum / double(state.iterations()) / first;
    state.counters["target"] = 2;
}
BENCHMARK(BM_TrendBarRender)->Arg(10)->Arg(3600)->Arg(7200)->UseManualTime()->Iterations(10)->Unit(benchmark::kMicrosecond);

} // namespace
