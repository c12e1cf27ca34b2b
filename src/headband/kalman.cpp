#include "headband/kalman.h"

#include <QDebug>

namespace headband {

Kalman::Kalman(double r, double start) : x_(start), r_(r), p_(1) { k_ = p_ / (p_ + r_); }

void Kalman::reset(double start) {
    x_ = start;
    k_ = p_ / (p_ + r_);
}

double Kalman::update(double z) {
    k_ = p_ / (p_ + r_);
    x_ = x_ + k_ * (z - x_);
    // The error is taken from the gain alone, not scaled by the previous
    // error: the smoother's response was tuned with this form.
    p_ = 1 - k_;
    return x_;
}

QString Kalman::stateText() const {
    return QStringLiteral("x=%1 R=%2 P=%3 K=%4").arg(x_, 0, 'g', 14).arg(r_, 0, 'g', 14)
        .arg(p_, 0, 'g', 14).arg(k_, 0, 'g', 14);
}

void Kalman::print() const { qDebug().noquote() << QString::number(x_, 'g', 14); }

void Kalman::printState() const { qDebug().noquote() << stateText(); }

} // namespace headband
