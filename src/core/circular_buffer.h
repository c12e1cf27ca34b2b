#pragma once
// A ring buffer of fixed capacity. `write` refuses a new value while
// `capacity` unread values are held; `forceWrite` drops the oldest instead.
// Positions count from 1; head() - tail() is the number of unread values.
#include "core/fifo_buffer.h"   // BufferRead

#include <QString>
#include <QVariant>
#include <vector>

namespace core {

class CircularBuffer {
public:
    explicit CircularBuffer(int capacity);

    // An invalid (missing) value is ignored and gives "". A full buffer
    // refuses the value with "buffer is full"; otherwise "".
    QString write(const QVariant& value);
    // An invalid value is ignored; when full, the oldest unread value goes first.
    void forceWrite(const QVariant& value);
    // The oldest unread value, marked read; error "buffer is empty" when none.
    BufferRead read();
    void clear();
    bool empty() const { return head_ == tail_; }
    int sizeOfData() const { return static_cast<int>(head_ - tail_); }
    int capacity() const { return capacity_; }
    qint64 head() const { return head_; }
    qint64 tail() const { return tail_; }

private:
    QVariant& slot(qint64 position) { return items_[static_cast<size_t>((position - 1) % capacity_)]; }

    int capacity_;
    std::vector<QVariant> items_;
    qint64 head_ = 1;   // next write
    qint64 tail_ = 1;   // next read
};

} // namespace core
