#include "core/fifo_buffer.h"

#include <algorithm>

namespace core {

FifoBuffer::FifoBuffer(int capacity) : capacity_(std::max(0, capacity)) {}

void FifoBuffer::write(const QVariant& value) {
    if (!value.isValid()) return;
    items_.push_back(value);
    while (static_cast<int>(items_.size()) > capacity_) items_.pop_front();
}

BufferRead FifoBuffer::read() {
    if (items_.empty()) return {QVariant(), QStringLiteral("buffer is empty")};
    BufferRead r{items_.front(), QString()};
    items_.pop_front();
    return r;
}

void FifoBuffer::clear() { items_.clear(); }

} // namespace core
