/*
 * Averages the latest values in constant time by swapping one value in the running sum per update,
 * without walking the ring.
 */
#include "headband/movingAverage.h"

#include <QDebug>
#include <algorithm>

namespace headband {

MovingAverage::MovingAverage(int window)
    : window_(std::max(1, window)), ring_(static_cast<size_t>(window_), 0.0) {}

// The ring keeps its old numbers; with stored_ at 0 they are overwritten before they can be
// subtracted.
void MovingAverage::reset() {
    position_ = 0;
    stored_ = 0;
    sum_ = 0;
}

double MovingAverage::update(double value) {
    position_ = position_ >= window_ ? 1 : position_ + 1;
    double& slot = ring_[static_cast<size_t>(position_ - 1)];
    // Only a full ring has an old value to remove; until then the divisor grows.
    if (stored_ == window_) sum_ -= slot;
    else ++stored_;
    slot = value;
    sum_ += value;
    return sum_ / stored_;
}

double MovingAverage::getAverage() const { return stored_ > 0 ? sum_ / stored_ : 0.0; }

QString MovingAverage::stateText() const {
    return QStringLiteral("window=%1 stored=%2 position=%3 sum=%4 average=%5")
        .arg(window_).arg(stored_).arg(position_).arg(sum_, 0, 'g', 14).arg(getAverage(), 0, 'g', 14);
}

void MovingAverage::print() const { qDebug().noquote() << QString::number(getAverage(), 'g', 14); }

void MovingAverage::printState() const { qDebug().noquote() << stateText(); }

} // namespace headband
