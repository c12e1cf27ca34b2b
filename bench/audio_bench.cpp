// Mixing cost: 8 looping channels at different pitches for 10 s of audio.
#include "platform/audio.h"
#include "platform/audio_mixer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

plat::SoundHandle makeTone(double hz, double seconds) {
    auto s = std::make_shared<plat::SoundData>();
    s->file = QStringLiteral("tone");
    const qint64 n = static_cast<qint64>(seconds * plat::kAudioSampleRate);
    s->samples.resize(static_cast<size_t>(2 * n));
    for (qint64 i = 0; i < n; ++i) {
        const float v = 0.1f * float(std::sin(2 * std::numbers::pi * hz * double(i) / plat::kAudioSampleRate));
        s->samples[size_t(2 * i)] = v;
        s->samples[size_t(2 * i + 1)] = v;
    }
    return s;
}

constexpr int kVoices = 8;
constexpr qint64 kSeconds = 10;

// The bare mixer in 10 ms blocks, as the app's timer asks for them.
void BM_Mix8Channels10s(benchmark::State& state) {
    const plat::SoundHandle tone = makeTone(441.0, 1.0);
    for (auto _ : state) {
        plat::Mixer mixer;
        for (int c = 1; c <= kVoices; ++c) {
            mixer.start(c, {tone, -1, 3087, 0, {}});
            mixer.setPitch(c, 0.75f + 0.1f * float(c));   // fractional steps: the interpolating path
        }
        std::vector<float> block(441 * 2);
        std::vector<plat::Mixer::Ended> ended;
        for (qint64 f = 0; f < kSeconds * plat::kAudioSampleRate; f += 441) mixer.render(block.data(), 441, ended);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix8Channels10s)->Unit(benchmark::kMillisecond);

// The whole path on virtual time: scheduler ticks, catch-up and end timers.
void BM_Audio8Channels10sVirtualTime(benchmark::State& state) {
    const plat::SoundHandle tone = makeTone(441.0, 0.5);
    for (auto _ : state) {
        plat::FakeClock clock;
        plat::Dispatcher dispatcher;
        plat::Scheduler sched(clock, &dispatcher);
        plat::Audio audio(sched, dispatcher, false);
        int done = 0;
        for (int c = 1; c <= kVoices; ++c) {
            audio.play(tone, {.channel = c, .loops = 19, .fadeInMs = 70,
                              .onComplete = [&](const plat::AudioCompleteEvent&) { ++done; }});
            audio.setPitch(c, 1.0f + 0.01f * float(c));
        }
        sched.advanceBy(kSeconds * 1000);
        if (done != kVoices) state.SkipWithError("not every channel completed");
    }
    state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Audio8Channels10sVirtualTime)->Unit(benchmark::kMillisecond);

} // namespace

// All bench/*.cpp link into one program: a weak main, so that any other
// file's main (or a shared one) takes its place without a clash.
__attribute__((weak)) int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
