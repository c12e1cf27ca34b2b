#pragma once
// A bounded queue: the newest item goes in, the oldest comes out, and once
// more than `capacity` items are held the oldest is dropped. The legacy
// live-data upload holds its waiting samples in one.
#include <QString>
#include <QVariant>
#include <deque>

namespace core {

// The outcome of a read: the value, or the reason there is none.
struct BufferRead {
    QVariant value;
    QString error;              // "" when a value was read
    bool ok() const { return error.isEmpty(); }
};

class FifoBuffer {
public:
    explicit FifoBuffer(int capacity);

    // An invalid (missing) value is ignored.
    void write(const QVariant& value);
    // The oldest item, removed; error "buffer is empty" when none is held.
    BufferRead read();
    void clear();
    bool empty() const { return items_.empty(); }
    bool full() const { return static_cast<int>(items_.size()) == capacity_; }
    int sizeOfData() const { return static_cast<int>(items_.size()); }
    int capacity() const { return capacity_; }

private:
    int capacity_;
    std::deque<QVariant> items_;   // oldest at the front
};

} // namespace core
