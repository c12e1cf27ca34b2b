// The yardstick for the app's start-up: a bare Qt window with one graphics
// view over a small scene. With SOLVANE_FIRST_FRAME_EXIT=1 it prints
// "first-frame-epoch-ns N" once its first frame is on screen and ends, as the
// app does (platform/perf_probe.h); scripts/perf/startup.sh compares the two.
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTimer>
#include <cstdio>

namespace {

class FirstFrame final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [] {
                const qint64 ns = QDateTime::currentMSecsSinceEpoch() * 1000000;
                std::fprintf(stderr, "first-frame-epoch-ns %lld\n", static_cast<long long>(ns));
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, e);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGraphicsScene scene(0, 0, 320, 480);
    scene.addRect(20, 20, 280, 440, QPen(Qt::white), QBrush(QColor(13, 8, 48)));
    QGraphicsView view(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    view.resize(640, 960);
    view.setTransform(QTransform::fromScale(2, 2));
    FirstFrame probe;
    if (qEnvironmentVariableIntValue("SOLVANE_FIRST_FRAME_EXIT") > 0) view.viewport()->installEventFilter(&probe);
    view.show();
    return app.exec();
}
