// Saving the study record of a whole study: sixteen one-hour sessions of
// three twenty-minute sprints, a sample a second, each with its band data.
// The store rewrites the whole file on the app's thread, so it must stay
// short (at most 100 ms).
#include "cloud/brastelStudyModal.h"
#include "platform/platform.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QJsonObject sample(int i) {
    QJsonObject s;
    const char* bands[] = {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta", "highBeta", "gamma"};
    for (int b = 0; b < 9; ++b) s.insert(QLatin1String(bands[b]), QString::number(10 + (i * 7 + b * 3) % 40));
    s.insert("bfvSession", 12.34);
    s.insert("neurogramState", "Flow");
    s.insert("neurogramX", 0.5);
    s.insert("neurogramY", 0.25);
    s.insert("skillLevel", 20);
    s.insert("signalQuality", 95);
    for (const char* k : {"ch1", "ch2", "ch1Negative", "ch2Negative"}) s.insert(QLatin1String(k), "1");
    for (const char* k : {"zazovo", "leftBrain", "quietEye", "narrowFocus", "mediumFocus", "wideFocus", "faceTension", "blink"})
        s.insert(QLatin1String(k), false);
    return s;
}

void BM_StudyRecordSaveOfSixteenHours(benchmark::State& state) {
    QTemporaryDir dir;
    plat::PlatformOptions o;
    o.virtualTime = true;
    o.offscreen = true;
    o.documentsDir = dir.filePath("docs");
    o.temporaryDir = dir.filePath("tmp");
    o.cachesDir = dir.filePath("caches");
    plat::Platform platform(o);
    QRandomGenerator random(1);
    cloud::brastelStudyModal record({.storage = platform.storage(),
                                     .scheduler = platform.scheduler(),
                                     .random = random,
                                     .platformName = "Linux"});
    constexpr int kSprintSeconds = 20 * 60;
    for (int n = 1; n <= 16; ++n) {
        record.currentPowerHour = n;
        for (int k = 0; k < 3; ++k) {
            record.currentSprint = k;
            record.addNewSprint();
            record.resetSessionData();
            for (int i = 0; i < kSprintSeconds; ++i) record.addBrainTrainData(sample(i));
            record.saveToLocal();
            record.setSprintAsFinished();
        }
    }
    // The last sprint again, as the 30-second store of a running one.
    for (auto _ : state) record.saveToLocal();
    state.counters["samples"] = 16 * 3 * kSprintSeconds;
}
BENCHMARK(BM_StudyRecordSaveOfSixteenHours)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
