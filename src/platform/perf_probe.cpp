/*
 * Hooks measuring aids onto a view, each switched on by an environment variable that must hold an
 * integer above 0. The full-redraw aid drives the view from a timer, while the other two are event
 * filters on the viewport, the widget that receives the view's paint events. Both filters pass
 * every event on, so painting goes ahead as usual, and the timer and filters are children of the
 * view, deleted with it.
 */
#include "platform/perf_probe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QGraphicsView>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace plat {
namespace {

// Sees the viewport's first paint; once the event loop is back (the frame is
// flushed by then) reports the time and ends the run.
class FirstFrameExit final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            // Set before the timer is queued, so paints that arrive before it fires do not queue a
            // second report.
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

// Counts the viewport's paints and the share of the viewport they cover and
// prints both once a second.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QGraphicsView* view) : QObject(view), view_(view) {
        clock_.start();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints_;
            // Rectangles of a region do not overlap, so one paint counts a pixel once; repeated
            // paints add up and can pass 100 %.
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) area_ += double(r.width()) * r.height();
            if (clock_.elapsed() >= 1000) {
                const QSize s = view_->viewport()->size();
                // Scaled to one second: 30 full paints in 1500 ms give 100 * 30 * 1000 / 1500 =
                // 2000 %.
                std::fprintf(stderr, "paints %d/s, %.1f %% of the viewport\n", paints_,
                             100.0 * area_ / std::max(1.0, double(s.width()) * s.height()) * 1000.0 / clock_.elapsed());
                paints_ = 0;
                area_ = 0;
                clock_.restart();
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QGraphicsView* view_;
    QElapsedTimer clock_;
    int paints_ = 0;
    double area_ = 0;
};

} // namespace

void attachPerfProbes(QGraphicsView* view) {
    if (!view) return;
    if (qEnvironmentVariableIntValue("SOLVANE_FULL_REDRAW") > 0) {
        view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        auto* timer = new QTimer(view);   // ends with the view
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, view, [view] { view->viewport()->update(); });
        // Integer division gives 33 ms, slightly more than 30 repaints a second.
        timer->start(1000 / 30);
    }
    if (qEnvironmentVariableIntValue("SOLVANE_FIRST_FRAME_EXIT") > 0)
        view->viewport()->installEventFilter(new FirstFrameExit(view));
    if (qEnvironmentVariableIntValue("SOLVANE_PAINT_LOG") > 0) view->viewport()->installEventFilter(new PaintLog(view));
}

} // namespace plat
