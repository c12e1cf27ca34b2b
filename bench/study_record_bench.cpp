// Saving the study record of a whole study: sixteen one-hour sessions of
// three twenty-minute sprints, a sample a second, each with its band data.
// The app's thread only hands a snapshot to the background saver (at most
// 100 ms is what the screen can spare); the whole-file write itself runs on
// the saver's thread and must stay well inside the 30 s between stores of a
// running sprint.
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

// The record of a whole study, its last sprint still running.
template <typename Body>
void withSixteenHours(benchmark::State& state, Body body) {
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
    record.flush();
    body(state, record);
    state.counters["samples"] = 16 * 3 * kSprintSeconds;
}

// The app thread's share: the last sprint stored again, as the 30-second
// store of a running one does.
void BM_StudyRecordSaveOfSixteenHours(benchmark::State& state) {
    withSixteenHours(state, [](benchmark::State& st, cloud::brastelStudyModal& record) {
        for (auto _ : st) {
            record.saveToLocal();
            st.PauseTiming();
            record.flush();   // each round starts with the saver idle
            st.ResumeTiming();
        }
    });
}
BENCHMARK(BM_StudyRecordSaveOfSixteenHours)->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole write, until the file is on disk.
void BM_StudyRecordWriteToDiskOfSixteenHours(benchmark::State& state) {
    withSixteenHours(state, [](benchmark::State& st, cloud::brastelStudyModal& record) {
        for (auto _ : st) {
            record.saveToLocal();
            record.flush();
        }
    });
}
BENCHMARK(BM_StudyRecordWriteToDiskOfSixteenHours)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
