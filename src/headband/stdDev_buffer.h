#pragma once
// A bounded buffer of numbers (newest first) that gives the sample standard
// deviation of the values it holds, and a running deviation over every value
// written since the last clear.
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace headband {

// The mean of a list; 0 for an empty one.
double getBufferAverage(std::span<const double> values);

struct StdDevRead {
    std::optional<double> value;
    QString error;              // "buffer is empty" when nothing was held
};

class StdDevBuffer {
public:
    explicit StdDevBuffer(int capacity);

    // An absent value is ignored. The oldest value is dropped past capacity.
    void write(std::optional<double> value);
    // Removes and returns the oldest value.
    StdDevRead read();
    void clear();
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }
    int sizeOfData() const { return size_; }
    int capacity() const { return capacity_; }

    // Held values, newest first.
    std::vector<double> values() const;
    // Sample deviation of the held values (divides by held - 1); 0 below two values.
    double getStandardDeviation() const;
    // Running deviation over every value written since the last clear.
    double getSessionStdDev() const { return sessionDev_; }
    // Root of the mean squared step between neighbouring held values
    // (divided by held - 2, by 1 for exactly two); -1 below two values.
    double getRootMeanSquare() const;

    int sessionCount() const { return count_; }
    double sessionMean() const { return mean_; }

private:
    // i = 0 is the newest value.
    double at(int i) const { return ring_[static_cast<size_t>((newest_ - i + capacity_) % capacity_)]; }

    int capacity_;
    std::vector<double> ring_;
    int newest_ = -1;   // ring index of the newest value
    int size_ = 0;

    int count_ = 0;
    double sum_ = 0;
    double mean_ = 0;
    double squareSum_ = 0;
    double sessionDev_ = 0;
};

} // namespace headband
