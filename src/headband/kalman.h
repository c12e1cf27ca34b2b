#pragma once
// A one-value Kalman smoother for the headband's mean frequency. With the
// noise R at 100 its gain settles near 0.0098, so each value moves the
// estimate by about one percent of its distance.
#include <QString>

namespace headband {

class Kalman {
public:
    explicit Kalman(double r, double start = 0);

    // Back to `start`; the error P keeps its value, the gain follows it.
    void reset(double start = 0);
    // One measurement in; the new estimate out.
    double update(double z);
    double getValue() const { return x_; }

    double noise() const { return r_; }
    double error() const { return p_; }
    double gain() const { return k_; }

    // Console output.
    void print() const;
    void printState() const;
    QString stateText() const;

private:
    double x_;   // estimate
    double r_;   // measurement noise
    double p_;   // error
    double k_;   // gain
};

} // namespace headband
