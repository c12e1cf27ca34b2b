// Resident memory over a long simulated session: the app offscreen on
// virtual time with the simulated headband, a manual session started as a
// user would, then SECONDS (default 3600) of training. Prints VmRSS after the
// start, every half hour and at the end, the heap's growth per logged second
// (target at most 1 KB over an hour) and the heap after the stop, when the
// session's rows have gone.
//   solvane_session_memory [SECONDS]   (default 3600)
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "cloud/sessionModal.h"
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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int seconds = argc > 1 ? std::max(60, atoi(argv[1])) : 3600;

    QTemporaryDir dir;
    App app(benchAppOptions(dir));
    app::registerScenes(app);
    startup::runStartup(app);
    plat::AutomationDriver driver(app.platform());
    bool ok = true;
    // The start-help bubble holds the screen's touches until its "Ok"; then
    // the readiness check's "Ok" and a manual session.
    for (const char* line : {"wait 4", "tap text=Brain Train", "wait 1.5", "tap text=Ok", "wait 0.3",
                             "tap id=StartStop_btn", "wait 0.5", "tap text=Ok", "wait 0.3", "tap text=Manual",
                             "wait 0.3", "tap id=StartStop_btn", "wait 10"})
        ok = driver.runLine(QString::fromLatin1(line)) && ok;
    auto* screen = dynamic_cast<training::ChartScreen*>(
        app.platform().scenes().getScene(QString::fromLatin1(startup::kMainSceneName)));
    if (!ok || !screen || !screen->isSampling()) {
        std::fprintf(stderr, "session-memory: the session did not start\n");
        return 1;
    }
    malloc_trim(0);
    const double start = vmRssMb();
    const double heapStart = heapMb();
    std::printf("VmRSS after the start: %.1f MB, heap %.1f MB\n", start, heapStart);
    for (int done = 0; done < seconds;) {
        const int step = std::min(1800, seconds - done);
        driver.runLine(QStringLiteral("wait %1").arg(step));
        done += step;
        std::printf("VmRSS at %5d s: %.1f MB\n", done + 10, vmRssMb());
        std::fflush(stdout);
    }
    const double end = vmRssMb();
    const double heapEnd = heapMb();
    const int logged = screen->scores().sessionTimeCounter;
    const cloud::SessionRecord* rec = screen->sessionRecord();
    std::printf("logged seconds: %d, session record rows: %d\n", logged, rec ? rec->rowCount() : 0);
    std::printf("heap growth %.1f MB: %.2f KB per logged second (target at most 1 KB); VmRSS growth %.1f MB: "
                "%.2f KB per logged second\n",
                heapEnd - heapStart, (heapEnd - heapStart) * 1024.0 / std::max(1, logged), end - start,
                (end - start) * 1024.0 / std::max(1, logged));
    // After the stop the session's rows go.
    driver.runLine(QStringLiteral("tap id=StartStop_btn"));
    driver.runLine(QStringLiteral("wait 2"));
    malloc_trim(0);
    std::printf("heap after the stop: %.1f MB beyond the start's\n", heapMb() - heapStart);
    return screen->isSampling() ? 1 : 0;
}
