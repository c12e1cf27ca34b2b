/*
 * Keeps numbers in a fixed ring and derives two spreads: one by walking the held values, one from
 * totals that write() updates. read() shrinks the ring but leaves those totals alone, while
 * clear() resets both.
 */
#include "headband/stdDev_buffer.h"

#include <algorithm>
#include <cmath>

namespace headband {

double getBufferAverage(std::span<const double> values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

StdDevBuffer::StdDevBuffer(int capacity)
    : capacity_(std::max(1, capacity)), ring_(static_cast<size_t>(capacity_), 0.0) {}

void StdDevBuffer::write(std::optional<double> value) {
    if (!value) return;
    const double v = *value;
    // Starting from -1, the first value lands in slot 0; once full, the next slot is the oldest
    // value's.
    newest_ = (newest_ + 1) % capacity_;
    ring_[static_cast<size_t>(newest_)] = v;
    if (size_ < capacity_) ++size_;

    // The running part measures each value against the mean that already
    // includes it.
    ++count_;
    sum_ += v;
    mean_ = sum_ / count_;
    // Earlier squares are not recomputed: 2 then 4 add 0 and 1, giving 1, where
    // getStandardDeviation() gives about 1.41.
    squareSum_ += (v - mean_) * (v - mean_);
    sessionDev_ = count_ > 1 ? std::sqrt(squareSum_ / (count_ - 1)) : 0.0;
}

StdDevRead StdDevBuffer::read() {
    if (size_ == 0) return {std::nullopt, QStringLiteral("buffer is empty")};
    const double oldest = at(size_ - 1);
    // at() counts back from the newest value, so shrinking the size drops the oldest.
    --size_;
    return {oldest, QString()};
}

void StdDevBuffer::clear() {
    newest_ = -1;
    size_ = 0;
    count_ = 0;
    sum_ = mean_ = squareSum_ = sessionDev_ = 0;
}

std::vector<double> StdDevBuffer::values() const {
    std::vector<double> out;
    out.reserve(static_cast<size_t>(size_));
    for (int i = 0; i < size_; ++i) out.push_back(at(i));
    return out;
}

double StdDevBuffer::getStandardDeviation() const {
    if (size_ < 2) return 0;
    double mean = 0;
    for (int i = 0; i < size_; ++i) mean += at(i);
    mean /= size_;
    double sq = 0;
    for (int i = 0; i < size_; ++i) sq += (at(i) - mean) * (at(i) - mean);
    return std::sqrt(sq / (size_ - 1));
}

double StdDevBuffer::getRootMeanSquare() const {
    if (size_ < 2) return -1;
    double sq = 0;
    for (int i = 0; i + 1 < size_; ++i) sq += (at(i) - at(i + 1)) * (at(i) - at(i + 1));
    return std::sqrt(sq / std::max(1, size_ - 2));
}

} // namespace headband
