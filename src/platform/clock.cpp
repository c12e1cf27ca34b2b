/*
 * Starts the real clock's timer at construction and turns the virtual clock's start into UTC.
 */
#include "platform/clock.h"

namespace plat {

RealClock::RealClock() { elapsed_.start(); }

qint64 RealClock::monotonicMs() const { return elapsed_.elapsed(); }

QDateTime RealClock::wallUtc() const { return QDateTime::currentDateTimeUtc(); }

FakeClock::FakeClock(QDateTime startUtc) : startUtc_(startUtc.toUTC()) {}

} // namespace plat
