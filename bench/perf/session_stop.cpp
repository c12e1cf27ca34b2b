// The session stop with a long report list, through the app as a user would:
// offscreen on virtual time with the simulated headband, a manual session
// started from the chart page, MINUTES (default 30) of training, the stop and
// its end-of-session report. The first session makes one real record; the
// report list is then that record copied once a day, RECORDS long (default
// 10, 365 and 1000 in turn), and each length gets a session of its own.
// Prints for each (the median of three stops) the app thread's time in the
// stop's tap and in the report's first frame, the list's size on disk and the
// highest peak of resident memory from a stop until the list is on disk,
// beyond what the app held just before the stop, with their targets.
//   solvane_session_stop [MINUTES] [RECORDS...]
#include "bench_app.h"
#include "app/app_runner.h"
#include "app/main.h"
#include "platform/automation.h"
#include "training/chart_screen.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <algorithm>
#include <vector>

namespace {

double statusMb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts the kernel's peak of resident memory (VmHWM) again from now.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Run {
    App& app;
    plat::AutomationDriver driver{app.platform()};
    training::ChartScreen* screen = nullptr;

    bool line(const char* l) { return driver.runLine(QString::fromLatin1(l)); }
    bool startSession() {
        bool ok = true;
        for (const char* l : {"tap id=StartStop_btn", "wait 0.5", "tap text=Ok", "wait 0.3", "tap text=Manual",
                              "wait 0.3", "tap id=StartStop_btn", "wait 5"})
            ok = line(l) && ok;
        return ok && screen && screen->isSampling();
    }
    void train(int minutes) { driver.runLine(QStringLiteral("wait %1").arg(minutes * 60)); }
};

QString listPath(App& app) { return app.platform().storage().path(QStringLiteral("reportsData.json")); }

// Waits (in real time) until the list on disk holds `records` records' worth
// of bytes or more, at most 60 s.
void waitForList(App& app, qint64 atLeast) {
    QElapsedTimer t;
    t.start();
    while (QFileInfo(listPath(app)).size() < atLeast && t.elapsed() < 60000) QThread::msleep(20);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int minutes = argc > 1 ? std::max(2, atoi(argv[1])) : 30;
    std::vector<int> lengths;
    for (int i = 2; i < argc; ++i) lengths.push_back(std::max(1, atoi(argv[i])));
    if (lengths.empty()) lengths = {10, 365, 1000};

    QTemporaryDir dir;
    App app(benchAppOptions(dir));
    app::registerScenes(app);
    startup::runStartup(app);
    Run run{app};
    bool ok = true;
    // The start-help bubble holds the screen's touches until its "Ok".
    for (const char* l : {"wait 4", "tap text=Brain Train", "wait 1.5", "tap text=Ok", "wait 0.3"}) ok = run.line(l) && ok;
    run.screen = dynamic_cast<training::ChartScreen*>(
        app.platform().scenes().getScene(QString::fromLatin1(startup::kMainSceneName)));
    if (!ok || !run.startSession()) {
        std::fprintf(stderr, "session-stop: the session did not start\n");
        return 1;
    }
    run.train(minutes);
    run.line("tap id=StartStop_btn");
    run.line("wait 1");
    waitForList(app, 2);
    run.line("tap id=reportOk");
    run.line("wait 1");
    QJsonObject record;
    {
        QFile f(listPath(app));
        if (f.open(QIODevice::ReadOnly)) {
            const QJsonArray list = QJsonDocument::fromJson(f.readAll()).array();
            if (!list.isEmpty()) record = list.last().toObject();
        }
    }
    if (record.isEmpty()) {
        std::fprintf(stderr, "session-stop: the first session made no report record\n");
        return 1;
    }
    const qint64 recordBytes = QJsonDocument(QJsonArray{record}).toJson().size();
    std::printf("one %d-minute record: %.0f KB as stored\n", minutes, double(recordBytes) / 1024.0);

    // Each length is stopped three times (the list written anew each time):
    // the median of the app thread's times and the highest peak count.
    double baseTap = -1;
    for (int n : lengths) {
        std::vector<double> taps, frames;
        double peakBeyond = 0, steadyMb = 0, listMb = 0;
        for (int rep = 0; rep < 3; ++rep) {
            {
                QJsonArray list;
                for (int i = 0; i < n; ++i) {
                    QJsonObject r = record;
                    r[QStringLiteral("date")] = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
                    list.append(r);
                }
                QFile f(listPath(app));
                if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(list).toJson()) < 0) return 1;
            }
            const qint64 listBytes = QFileInfo(listPath(app)).size();
            if (!run.startSession()) {
                std::fprintf(stderr, "session-stop: session %d did not start\n", n);
                return 1;
            }
            run.train(minutes);
            const double steady = statusMb("VmRSS:");
            resetPeak();
            QElapsedTimer t;
            t.start();
            run.line("tap id=StartStop_btn");
            taps.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            // The report fades in over 400 ms: its first frame is the first step's,
            // the whole screen drawn at the window's scale of 2.
            app.platform().scheduler().advanceBy(17);
            QCoreApplication::processEvents();
            {
                plat::Display& d = app.platform().display();
                QImage frame(int(d.contentWidth() * 2), int(d.contentHeight() * 2), QImage::Format_ARGB32_Premultiplied);
                QPainter p(&frame);
                d.scene()->render(&p, QRectF(0, 0, frame.width(), frame.height()),
                                  QRectF(0, 0, d.contentWidth(), d.contentHeight()));
            }
            frames.push_back(double(t.nsecsElapsed()) / 1e6);
            waitForList(app, listBytes + recordBytes - 64);
            peakBeyond = std::max(peakBeyond, statusMb("VmHWM:") - steady);
            steadyMb = steady;
            listMb = double(QFileInfo(listPath(app)).size()) / (1024.0 * 1024.0);
            run.line("wait 1");
            run.line("tap id=reportOk");
            run.line("wait 1");
        }
        std::sort(taps.begin(), taps.end());
        std::sort(frames.begin(), frames.end());
        const double tapMs = taps[1], frameMs = frames[1];
        if (baseTap < 0) baseTap = tapMs + frameMs;
        std::printf("%5d records (%.1f MB on disk): stop %.1f ms + report's first frame %.1f ms on the app's thread "
                    "(%+.1f ms against the first length; target at most +50 ms); peak %.1f MB beyond %.1f MB "
                    "(target at most %.1f MB, twice the list)\n",
                    n, listMb, tapMs, frameMs, tapMs + frameMs - baseTap, peakBeyond, steadyMb, 2 * listMb);
        std::fflush(stdout);
    }
    return 0;
}
