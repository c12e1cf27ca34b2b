// Scheduler cost: an hour of virtual time with a 100 ms repeating timer and
// the 30 frames a second, the load of a long training session.
#include "platform/scheduler.h"

#include <benchmark/benchmark.h>

namespace {

void BM_VirtualHourTimerAndFrames(benchmark::State& state) {
    for (auto _ : state) {
        plat::FakeClock clock;
        plat::Dispatcher dispatcher;
        plat::Scheduler sched(clock, &dispatcher);
        int ticks = 0, frames = 0;
        sched.performWithDelay(100, [&] { ++ticks; }, 0);
        sched.addEnterFrame([&](const plat::FrameEvent&) { ++frames; });
        sched.advanceBy(3600 * 1000);
        benchmark::DoNotOptimize(ticks + frames);
    }
}
BENCHMARK(BM_VirtualHourTimerAndFrames)->Unit(benchmark::kMillisecond);

} // namespace
