// Scheduler cost: an hour of virtual time with a 100 ms repeating timer and
// the 30 frames a second, the load of a long training session.
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// The same hour through owner scopes, as the modules run it: a dozen
// modules each with a repeating timer that starts a one-shot every tick.
void BM_VirtualHourInScopes(benchmark::State& state) {
    for (auto _ : state) {
        plat::FakeClock clock;
        plat::Dispatcher dispatcher;
        plat::Scheduler sched(clock, &dispatcher);
        std::vector<std::unique_ptr<plat::Scope>> modules;
        int ticks = 0, shots = 0;
        for (int i = 0; i < 12; ++i) {
            auto& scope = *modules.emplace_back(std::make_unique<plat::Scope>(sched));
            scope.performWithDelay(100 * (i + 1), [&] {
                ++ticks;
                scope.performWithDelay(50, [&] { ++shots; });
            }, 0);
        }
        modules.front()->addEnterFrame([&](const plat::FrameEvent&) { ++ticks; });
        sched.advanceBy(3600 * 1000);
        modules.clear();
        benchmark::DoNotOptimize(ticks + shots);
    }
}
BENCHMARK(BM_VirtualHourInScopes)->Unit(benchmark::kMillisecond);

} // namespace
