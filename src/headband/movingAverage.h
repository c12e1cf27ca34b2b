#pragma once
// A moving average over the last `window` values, kept as a ring and a
// running sum.
#include <QString>
#include <vector>

namespace headband {

class MovingAverage {
public:
    explicit MovingAverage(int window);

    void reset();
    // Adds a value (the one it replaces leaves the sum) and returns the average.
    double update(double value = 0);
    // The average of the stored values; 0 while none is stored.
    double getAverage() const;
    int window() const { return window_; }
    int stored() const { return stored_; }

    void print() const;
    void printState() const;
    QString stateText() const;

private:
    int window_;
    std::vector<double> ring_;
    int position_ = 0;   // 1-based position of the last write; 0 before any
    int stored_ = 0;
    double sum_ = 0;
};

} // namespace headband
