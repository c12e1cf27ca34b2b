// The yardstick for the app's start-up: a bare Qt window with one graphics
// view over a small scene. With SOLVANE_FIRST_FRAME_EXIT=1 it prints
// "first-frame-epoch-ns N" once its first frame is on screen and ends, as the
// app does (platform/perf_probe.h); scripts/perf/startup.sh compares the two.
#include "platform/perf_probe.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGraphicsScene scene(0, 0, 320, 480);
    scene.addRect(20, 20, 280, 440, QPen(Qt::white), QBrush(QColor(13, 8, 48)));
    QGraphicsView view(&scene);
    view.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    view.resize(640, 960);
    view.setTransform(QTransform::fromScale(2, 2));
    plat::attachPerfProbes(&view);   // the app's own probes, so both are timed alike
    view.show();
    return app.exec();
}
