// The headband object's event path: one band-levels record through the
// listener during a session (averagers, start gate, tone and chart update
// hooks), one mean-frequency record, and one second's reads early and late
// in a session.
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "platform/secrets.h"
#include "platform/storage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

namespace C = plat::OrvellCode;

// A secret store that keeps nothing: set and remove report success, yet get finds no value even
// right after a set. The settings can thus be built without a keychain or a secrets file.
class NoSecrets final : public plat::SecretStore {
public:
    bool set(const QString&, const QString&) override { return true; }
    std::optional<QString> get(const QString&) override { return std::nullopt; }
    bool remove(const QString&) override { return true; }
    QString backend() const override { return QStringLiteral("none"); }
};

// Rig builds a headband object in a running session around an inert plugin, so the benchmarks can
// pass records straight to its listener. Members are declared in dependency order, since orv
// refers to those above it. The installed hooks and playAudio capture this, so a Rig must stay
// where it was constructed and not be copied or moved.
struct Rig {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::OrvBluetoothInert plugin;
    QTemporaryDir dir;
    plat::Storage storage{plat::StorageFolders{dir.path() + "/d", dir.path() + "/t", dir.path() + "/c", dir.path() + "/r"}};
    NoSecrets secrets;
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    AppState app;
    AppStrings strings{QString()};
    // Gathers what the tone and chart hooks receive; the event benchmarks hand it to DoNotOptimize
    // so that this work keeps a visible result.
    double sink = 0;
    bool enabled = false;
    headband::Orvell orv{{.scheduler = sched,
                          .plugin = plugin,
                          .state = app,
                          .settings = settings,
                          .strings = strings,
                          .playAudio = [this](double v) { sink += v; }}};

    explicit Rig(int feedbackBand) {
        app.updateChart.install([this](const QStringList& levels, const QString&) { sink += levels.size(); }).release();
        app.currentPattern.playTone = true;
        app.currentPattern.feedbackFrequency = feedbackBand;
        app.bandEnabled.install([](int) { return true; }).release();
        // The two button hooks share one flag, so isEnabled answers with whatever setEnabled was
        // last given.
        app.StartStop_btn.setEnabled.install([this](bool on) { enabled = on; }).release();
        app.StartStop_btn.isEnabled.install([this] { return enabled; }).release();
        orv.preInitOrvell();
        // The connection, sensor and battery records go through the same listener as the timed
        // ones, before the session starts.
        orv.orvellListener({C::ORVELLCONNECT, "1"});
        orv.orvellListener({C::SENSOROFF, "1,1"});
        orv.orvellListener({C::BATTERYLEVEL, "0,3.9,76"});
        orv.startSession();
        // The sampling flag and the session time are set by hand, because nothing in these
        // benchmarks advances the virtual clock.
        orv.isSampling = true;
        orv.sessionTime = 200;
    }
};

const plat::OrvellEvent kBandLevels{C::BANDLEVELS, QStringLiteral("52,61,47,55,70,44,58,63,49")};
const plat::OrvellEvent kMeanFrequency{C::MEANFREQUENCY, QStringLiteral("11.21,11.40,11.62,12.10,11.50,11.93,11.70,12.02,11.88")};
// 23 fields, of which the first nine repeat the values of kBandLevels.
const plat::OrvellEvent kBandData{
    C::BANDDATA,
    QStringLiteral("52,61,47,55,70,44,58,63,49,12,33,41,20,18,77,31,1.2,40,42,44,46,48,50")};

void BM_OrvellBandLevelsEvent(benchmark::State& state) {
    Rig rig(3);
    for (auto _ : state) rig.orv.orvellListener(kBandLevels);
    benchmark::DoNotOptimize(rig.sink);
    // Checked once after the loop: the levels fed are all positive, so an average of zero or less
    // means that the listener did not sum the records and the timing would be of no use.
    if (rig.orv.getfrequencybandLevelsAverages() <= 0) state.SkipWithError("the levels were not summed");
}
BENCHMARK(BM_OrvellBandLevelsEvent);

void BM_OrvellMeanFrequencyEvent(benchmark::State& state) {
    Rig rig(10);
    for (auto _ : state) rig.orv.orvellListener(kMeanFrequency);
    benchmark::DoNotOptimize(rig.sink);
}
BENCHMARK(BM_OrvellMeanFrequencyEvent);

// One second of records (10 band-levels, 10 band-data, 20 mean-frequency)
// is fed untimed; the four reads of the per-second tick are timed at the
// given second of the session.
void BM_OrvellSecondReads(benchmark::State& state) {
    Rig rig(3);
    const int atSecond = int(state.range(0));
    auto second = [&] {
        for (int i = 0; i < 10; ++i) {
            rig.orv.orvellListener(kBandLevels);
            rig.orv.orvellListener(kBandData);
        }
        for (int i = 0; i < 20; ++i) rig.orv.orvellListener(kMeanFrequency);
    };
    // Starts at 1, so the warm-up runs one second fewer than the argument: 3600 gives 3599 seconds
    // of 40 records each, and the first timed reads then fall in second 3600. The four reads
    // follow every fed second here too, which brings the object to that point by the same calls as
    // the timed loop.
    for (int s = 1; s < atSecond; ++s) {
        second();
        rig.orv.getfrequencybandLevelsAverages();
        rig.orv.getfrequencybandAverages();
        rig.orv.getmovingaverageAverages();
        rig.orv.getCoherences();
    }
    for (auto _ : state) {
        // Only the reads are timed. Feeding another second before them gives each iteration new
        // records to average, and moves the session one second further on.
        state.PauseTiming();
        second();
        state.ResumeTiming();
        benchmark::DoNotOptimize(rig.orv.getfrequencybandLevelsAverages());
        benchmark::DoNotOptimize(rig.orv.getfrequencybandAverages());
        benchmark::DoNotOptimize(rig.orv.getmovingaverageAverages());
        benchmark::DoNotOptimize(rig.orv.getCoherences());
    }
}
BENCHMARK(BM_OrvellSecondReads)->Arg(10)->Arg(3600);

} // namespace
