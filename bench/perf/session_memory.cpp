// Resident memory over a long simulated session: the app offscreen on
// virtual time with the simulated headband, a manual session started as a
// user would, then SECONDS (default 7200) of training. Prints VmRSS after the
// start, every half hour and at the end, and an estimate of the per-second
// records the session keeps in memory by design (the session record's
// samples and the live-data records), measured by building as many copies of
// real ones on the heap.
//   solvane_session_memory [SECONDS]
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "platform/automation.h"
#include "training/chart_screen.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

double vmRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double heapMb() { return double(mallinfo2().uordblks) / (1024.0 * 1024.0); }

// Heap taken by `count` separate copies of `record` (each parsed anew, so
// nothing is shared).
double recordsMb(const QJsonObject& record, int count) {
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const double before = heapMb();
    QJsonArray kept;
    for (int i = 0; i < count; ++i) kept.append(QJsonDocument::fromJson(bytes).object());
    return heapMb() - before;
}

// A live-data record of the shape the session logs each second.
QJsonObject liveRecordLike() {
    QJsonObject live{{"time", "2026-01-01 10:00:00"}};
    for (const char* k : {"Delta", "Theta", "Alpha", "SMR", "Beta1", "Beta2", "HiBeta", "Gamma1", "Gamma2",
                          "nineBandSA", "nineBandMA", "fullSpecSA", "fullSpecMA", "Ch1Contact", "Ch2Contact",
                          "Ch1Quality", "Ch2Quality", "crossOverCount", "bfvIndex", "breathingInhale",
                          "breathingInhalePause", "breathingExhale", "breathingExhalePause", "breathingRate",
                          "breathingDuration", "interventionDuration", "drovanaDuration", "drovanaScore",
                          "batteryLevel", "longitude", "latitude", "second"})
        live[k] = 12.345678;
    for (const char* k : {"breathing", "breathingGuide", "intervention", "drovana"}) live[k] = "false";
    live["interventionName"] = "";
    live["currentPage"] = "CT";
    return live;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(60, atoi(argv[1])) : 7200;

    QTemporaryDir dir;
    App app(benchAppOptions(dir));
    app::registerScenes(app);
    startup::runStartup(app);
    plat::AutomationDriver driver(app.platform());
    bool ok = true;
    for (const char* line : {"wait 4", "tap text=Brain Train", "wait 1.5", "tap id=StartStop_btn", "wait 0.5",
                             "tap text=Ok", "wait 0.3", "tap text=Manual", "wait 0.3", "tap id=StartStop_btn",
                             "wait 10"})
        ok = driver.runLine(QString::fromLatin1(line)) && ok;
    auto* screen = dynamic_cast<training::ChartScreen*>(
        app.platform().scenes().getScene(QString::fromLatin1(startup::kMainSceneName)));
    if (!ok || !screen || !screen->isSampling()) {
        std::fprintf(stderr, "session-memory: the session did not start\n");
        return 1;
    }
    const double start = vmRssMb();
    std::printf("VmRSS after the start: %.1f MB\n", start);
    for (int done = 0; done < seconds;) {
        const int step = std::min(1800, seconds - done);
        driver.runLine(QStringLiteral("wait %1").arg(step));
        done += step;
        std::printf("VmRSS at %5d s: %.1f MB\n", done + 10, vmRssMb());
        std::fflush(stdout);
    }
    const double end = vmRssMb();
    const int logged = screen->scores().sessionTimeCounter;
    const training::chart::SessionRecord* rec = screen->sessionRecord();
    const QJsonObject sample = rec && rec->rowCount() > 0 ? rec->rows().last().toObject() : QJsonObject{};
    const double samplesMb = recordsMb(sample, logged);
    const double liveMb = recordsMb(liveRecordLike(), logged);
    const double growth = end - start;
    std::printf("logged seconds: %d, session record rows: %d\n", logged, rec ? rec->rowCount() : 0);
    std::printf("records kept (estimate): samples %.1f MB + live data %.1f MB = %.1f MB\n", samplesMb, liveMb,
                samplesMb + liveMb);
    std::printf("VmRSS growth %.1f MB, apart from the records %.1f MB (target at most 20 MB)\n", growth,
                growth - samplesMb - liveMb);
    return screen->isSampling() ? 0 : 1;
}
