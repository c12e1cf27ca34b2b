// The headband statistics on the event path and at the once-a-second reads.
// The reads must cost the same at any point of a session.
#include "headband/orvell_stats.h"

#include <benchmark/benchmark.h>
#include <array>
#include <vector>

namespace {

using headband::BandValues;
using headband::OrvellStats;

// The headband's rates: band levels and band data at 10 Hz, mean frequency at 20 Hz.
constexpr int kBandEventsPerSecond = 10;
constexpr int kMeanFrequencyPerSecond = 20;

struct Feed {
    BandValues levels{52, 61, 47, 55, 70, 44, 58, 63, 49};
    std::vector<double> bandData = std::vector<double>(23);
    int tick = 0;

    Feed() {
        for (int c = 0; c < 23; ++c) bandData[static_cast<size_t>(c)] = 40 + c * 1.7;
    }

    void bandEvent(OrvellStats& s) {
        levels[static_cast<size_t>(tick % 9)] += (tick & 1) ? 3.5 : -3.5;
        s.addBandLevels(levels);
        s.addBandData(bandData);
        ++tick;
    }

    void meanFrequencyEvent(OrvellStats& s) {
        const double mf = 11 + (tick % 7) * 0.37;
        s.kalmanStep(mf);
        s.addBfvValue(mf - 0.2);
        s.addMeanFrequency(mf, 11.4, mf + 0.1, 11.9, 12.3);
        ++tick;
    }

    void second(OrvellStats& s) {
        for (int i = 0; i < kBandEventsPerSecond; ++i) bandEvent(s);
        for (int i = 0; i < kMeanFrequencyPerSecond; ++i) meanFrequencyEvent(s);
    }
};

struct Reads {
    static void run(OrvellStats& s) {
        benchmark::DoNotOptimize(s.getfrequencybandLevelsAverages());
        benchmark::DoNotOptimize(s.getfrequencybandAverages(true));
        benchmark::DoNotOptimize(s.getmovingaverageAverages());
        benchmark::DoNotOptimize(s.getCoherences());
    }
};

// One band-levels event (with its band-data record) and one mean-frequency event.
void BM_EventFeed(benchmark::State& state) {
    OrvellStats s;
    s.startSession();
    Feed feed;
    for (auto _ : state) {
        feed.bandEvent(s);
        feed.meanFrequencyEvent(s);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EventFeed);

// A session that has run for the given number of seconds.
void runSeconds(OrvellStats& s, Feed& feed, int64_t seconds) {
    s.startSession();
    for (int64_t sec = 0; sec < seconds; ++sec) {
        feed.second(s);
        Reads::run(s);
    }
}

// The four reads of one second, after the given number of session seconds.
// Each iteration first feeds one band and one mean-frequency event (about
// 35 ns, see BM_EventFeed) so that every read has sums to divide; pausing
// the timer instead would cost more than the reads.
void BM_SecondAveraging(benchmark::State& state) {
    OrvellStats s;
    Feed feed;
    runSeconds(s, feed, state.range(0));
    for (auto _ : state) {
        feed.bandEvent(s);
        feed.meanFrequencyEvent(s);
        Reads::run(s);
    }
}
BENCHMARK(BM_SecondAveraging)->Arg(10)->Arg(3600);

// A whole second: its 10 band and 20 mean-frequency events and the reads.
void BM_WholeSecond(benchmark::State& state) {
    OrvellStats s;
    Feed feed;
    runSeconds(s, feed, state.range(0));
    for (auto _ : state) {
        feed.second(s);
        Reads::run(s);
    }
}
BENCHMARK(BM_WholeSecond)->Arg(10)->Arg(3600);

} // namespace

// Every bench/*.cpp links into one program: the main is weak so that the
// files' mains do not clash.
__attribute__((weak)) int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
