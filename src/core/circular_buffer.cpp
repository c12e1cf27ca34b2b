/*
 * Keeps unread values between two positions that only grow until clear(), while slot() wraps them
 * onto the fixed storage.
 */
#include "core/circular_buffer.h"

#include <algorithm>

namespace core {

// At least one slot is kept, since slot() takes a remainder by capacity_.
CircularBuffer::CircularBuffer(int capacity)
    : capacity_(std::max(1, capacity)), items_(static_cast<size_t>(capacity_)) {}

QString CircularBuffer::write(const QVariant& value) {
    if (!value.isValid()) return {};
    if (sizeOfData() >= capacity_) return QStringLiteral("buffer is full");
    slot(head_) = value;
    ++head_;
    return {};
}

void CircularBuffer::forceWrite(const QVariant& value) {
    if (!value.isValid()) return;
    if (sizeOfData() >= capacity_) {
        // When full, both positions share a slot: with capacity 3, positions 1 and 4 are index 0.
        slot(tail_) = QVariant();
        ++tail_;
    }
    slot(head_) = value;
    ++head_;
}

BufferRead CircularBuffer::read() {
    if (empty()) return {QVariant(), QStringLiteral("buffer is empty")};
    QVariant& s = slot(tail_);
    BufferRead r{s, QString()};
    s = QVariant();
    ++tail_;
    return r;
}

void CircularBuffer::clear() {
    std::fill(items_.begin(), items_.end(), QVariant());
    head_ = 1;
    tail_ = 1;
}

} // namespace core
