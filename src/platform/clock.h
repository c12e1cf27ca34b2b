#pragma once
// The app's only source of time. Everything outside src/platform/ asks the
// Scheduler, which asks a Clock: the real one in the app, a fake one in tests
// and scripted runs, so that a whole session runs on virtual time.
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QtGlobal>

namespace plat {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the clock started; never goes backwards.
    virtual qint64 monotonicMs() const = 0;
    // Wall-clock time in UTC, moving in step with monotonicMs().
    virtual QDateTime wallUtc() const = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    qint64 monotonicMs() const override;
    QDateTime wallUtc() const override;

private:
    QElapsedTimer elapsed_;
};

// Virtual time: starts at a fixed wall-clock instant and only moves when told.
class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime startUtc = QDateTime(QDate(2026, 1, 5), QTime(9, 0, 0), Qt::UTC));
    qint64 monotonicMs() const override { return nowMs_; }
    QDateTime wallUtc() const override { return startUtc_.addMSecs(nowMs_); }
    void setMs(qint64 ms) { if (ms > nowMs_) nowMs_ = ms; }
    void setWallStart(const QDateTime& utc) { startUtc_ = utc.toUTC(); }

private:
    QDateTime startUtc_;
    qint64 nowMs_ = 0;
};

} // namespace plat
