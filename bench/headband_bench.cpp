// The simulated headband: one minute of a sampling headband on virtual time,
// with every event delivered to a listener that reads its fields.
#include "platform/headband_sim.h"

#include <benchmark/benchmark.h>

namespace {

using namespace plat;

// Times a whole simulated minute, from set-up to teardown, with new objects in each iteration so
// that no state carries over. The listener drives the sequence itself: a Bluetooth update of "1"
// makes it connect, and a loaded profile makes it start sampling.
void BM_HeadbandSimOneMinute(benchmark::State& state) {
    qint64 events = 0;
    for (auto _ : state) {
        FakeClock clock;
        Dispatcher dispatcher;
        Scheduler sched(clock, &dispatcher);
        OrvBluetoothSim sim(sched, &dispatcher, 7);
        qint64 fields = 0;
        sim.init([&](const OrvellEvent& e) {
            // Counts comma-separated fields: "1,1" adds 2, and an empty record still adds 1.
            fields += e.data.count(u',') + 1;
            if (e.index == OrvellCode::BLUETOOTHUPDATE && e.data == QLatin1String("1")) sim.orvConnect();
            if (e.index == OrvellCode::LOADEDPROFILE) sim.orvStartSampling(22);
        });
        sim.orvOpen(0);
        sim.orvLoadProfile(QStringLiteral("EEG"));
        sched.advanceBy(60000);
        if (!sim.isSampling()) state.SkipWithError("the simulated headband did not sample");
        events += sim.eventsSent();
        benchmark::DoNotOptimize(fields);
    }
    state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
    // Each iteration stands for 60 simulated seconds, so 100 iterations in 2 s would show 3000
    // times real time.
    state.counters["x_realtime"] = benchmark::Counter(60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadbandSimOneMinute)->Unit(benchmark::kMillisecond);

void BM_EegModelAnalyse(benchmark::State& state) {
    // One model serves all iterations, so each analysis follows on from the signal generated
    // before it.
    EegModel model(3);
    for (auto _ : state) {
        model.generate(EegModel::kRate / 20);   // 50 ms of signal
        model.analyse();
        benchmark::DoNotOptimize(model.levels());
    }
}
BENCHMARK(BM_EegModelAnalyse);

}   // namespace
