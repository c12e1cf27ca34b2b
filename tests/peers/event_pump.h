#pragma once
// Waiting in tests for work done on other threads (a peer server) while the
// client runs on the Qt event loop: process events and move virtual time on
// in small steps until a condition holds, within a real-time bound. The bound
// only ends a wait that would never end; it is stretched fourfold so that a
// machine busy with parallel builds (sanitizer builds run many times slower)
// does not turn a slow pass into a failure.
#include "platform/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

namespace peers {

template <typename Done>
bool pumpUntil(plat::Scheduler& scheduler, Done done, int realMs = 5000, qint64 stepMs = 1) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 4 * qint64(realMs)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (stepMs > 0) scheduler.advanceBy(stepMs);
        if (!done()) QThread::usleep(200);
    }
    return true;
}

// Events only, for a while of real time, with virtual time standing still.
inline void pumpFor(int realMs) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < realMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
    }
}

} // namespace peers
