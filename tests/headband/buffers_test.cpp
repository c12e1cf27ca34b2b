// The small queues and the numeric helpers the headband statistics build on.
#include "core/circular_buffer.h"
#include "core/fifo_buffer.h"
#include "headband/kalman.h"
#include "headband/movingAverage.h"
#include "headband/stdDev_buffer.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Exercises the containers and filters at their edges: filling past capacity, reading when empty,
// missing input, clearing and restarting. The expected numbers are exact enough to tell one
// formula from a similar one. A queue read hands back a value together with an error text, and str
// turns the value into a QString so that it can be compared with a literal.
QString str(const core::BufferRead& r) { return r.value.toString(); }

TEST(FifoBuffer, DropsTheOldestPastCapacityAndReadsOldestFirst) {
    core::FifoBuffer q(3);
    for (const char* v : {"a", "b", "c"}) q.write(QString::fromLatin1(v));
    EXPECT_TRUE(q.full());
    q.write(QStringLiteral("d"));
    EXPECT_TRUE(q.full());
    EXPECT_EQ(q.sizeOfData(), 3);
    EXPECT_EQ(str(q.read()), "b");
    EXPECT_FALSE(q.full());
    EXPECT_EQ(str(q.read()), "c");
    EXPECT_EQ(str(q.read()), "d");
    EXPECT_TRUE(q.empty());
}

TEST(FifoBuffer, MissingValueIgnoredAndEmptyReadReportsTheError) {
    core::FifoBuffer q(2);
    q.write(QVariant());
    EXPECT_TRUE(q.empty());
    const core::BufferRead r = q.read();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "buffer is empty");
    q.write(7);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.read().error, "buffer is empty");
}

// The two ways of writing part when the ring is full: forceWrite gives up the oldest entry, while
// write keeps the contents and returns an error text, which is empty on success.
TEST(CircularBuffer, ForceWriteDropsTheOldestWriteIsRefusedWhenFull) {
    core::CircularBuffer forced(2);
    for (const char* v : {"a", "b", "c"}) forced.forceWrite(QString::fromLatin1(v));
    EXPECT_EQ(forced.sizeOfData(), 2);
    EXPECT_EQ(str(forced.read()), "b");
    EXPECT_EQ(str(forced.read()), "c");
    EXPECT_EQ(forced.read().error, "buffer is empty");

    core::CircularBuffer ring(2);
    EXPECT_EQ(ring.write(QStringLiteral("a")), "");
    EXPECT_EQ(ring.write(QStringLiteral("b")), "");
    EXPECT_EQ(ring.write(QStringLiteral("c")), "buffer is full");
    // Head minus tail is the number held, so a full ring gives 2 here and cannot be taken for an
    // empty one, where the positions are equal.
    EXPECT_EQ(ring.head() - ring.tail(), 2);
    EXPECT_EQ(str(ring.read()), "a");
    EXPECT_EQ(str(ring.read()), "b");
}

TEST(CircularBuffer, WrapsAroundAndClearReturnsBothPositionsToOne) {
    core::CircularBuffer ring(2);
    ring.write(1);
    ring.write(2);
    EXPECT_EQ(ring.read().value.toInt(), 1);
    ring.write(3);   // reuses the first slot
    EXPECT_EQ(ring.read().value.toInt(), 2);
    EXPECT_EQ(ring.read().value.toInt(), 3);
    ring.write(QVariant());   // missing: ignored
    ring.forceWrite(QVariant());
    EXPECT_TRUE(ring.empty());
    ring.write(4);
    ring.clear();
    EXPECT_EQ(ring.head(), 1);
    EXPECT_EQ(ring.tail(), 1);
    EXPECT_TRUE(ring.empty());
}

TEST(Kalman, RestartedAtTenAndFedTwelveMovesAboutOnePercent) {
    headband::Kalman k(100, 10);
    // The estimate error starts at 1, so the first gain is 1 / (1 + 100) and the estimate moves by
    // 2 / 101 = 0.0198.
    EXPECT_NEAR(k.update(12), 10.019801980198, 1e-9);
    // The error after each step is 1 - gain, so the third step tells this form
    // apart from the textbook (1 - K) * P.
    EXPECT_NEAR(k.update(12), 10.0392156862745, 1e-9);
    EXPECT_NEAR(k.update(12), 10.0584409280652, 1e-9);
    EXPECT_NEAR(k.error(), 0.990195126686729, 1e-12);

    k.reset(10);   // the error survives a restart
    EXPECT_DOUBLE_EQ(k.getValue(), 10);
    EXPECT_NEAR(k.error(), 0.990195126686729, 1e-12);
    // The gain is the surviving error over that error plus the 100 given at construction.
    EXPECT_NEAR(k.gain(), 0.990195126686729 / 100.990195126686729, 1e-12);
}

TEST(Kalman, ConstantInputAtTheEstimateStaysPut) {
    headband::Kalman k(100, 10);
    // The input differs from the estimate by 0 each time, so the gain, whatever its size, adds
    // nothing.
    for (int i = 0; i < 50; ++i) EXPECT_DOUBLE_EQ(k.update(10), 10);
    headband::Kalman fresh(100);
    EXPECT_DOUBLE_EQ(fresh.getValue(), 0);
}

// The session figure adds, for each new value, its squared distance from the mean that already
// includes it, then divides by the count less one. It is therefore not the sample deviation, which
// for 2 and 4 would be root 2 and not 1.
TEST(StdDevBuffer, SampleAndSessionDeviationsByHand) {
    headband::StdDevBuffer b(3);
    b.write(2.0);
    EXPECT_DOUBLE_EQ(b.getSessionStdDev(), 0);
    EXPECT_DOUBLE_EQ(b.getStandardDeviation(), 0);
    b.write(4.0);
    // mean 3 (the new value included): (4 - 3)^2 = 1, root of 1 / 1
    EXPECT_DOUBLE_EQ(b.getSessionStdDev(), 1);
    b.write(9.0);
    // mean 5: square sum 1 + 16 = 17, root of 17 / 2
    EXPECT_NEAR(b.getSessionStdDev(), 2.9154759474227, 1e-12);
    // held 9, 4, 2: mean 5, squares 16 + 1 + 9 = 26, root of 26 / 2
    EXPECT_NEAR(b.getStandardDeviation(), 3.605551275464, 1e-12);
    // steps 9 -> 4 -> 2: 25 + 4 over (3 - 2)
    EXPECT_NEAR(b.getRootMeanSquare(), 5.3851648071345, 1e-12);
    EXPECT_TRUE(b.full());
    b.write(std::nullopt);
    EXPECT_EQ(b.sessionCount(), 3);
}

TEST(StdDevBuffer, KeepsTheNewestAtCapacityWhileTheSessionPartSeesAll) {
    headband::StdDevBuffer b(2);
    for (double v : {2.0, 4.0, 9.0}) b.write(v);
    // values() lists the newest first, whereas read() below takes the oldest first.
    EXPECT_EQ(b.values(), (std::vector<double>{9, 4}));
    EXPECT_NEAR(b.getStandardDeviation(), 3.5355339059327, 1e-12);   // of 9 and 4
    EXPECT_NEAR(b.getSessionStdDev(), 2.9154759474227, 1e-12);       // of 2, 4 and 9
    EXPECT_EQ(b.read().value, 4.0);
    EXPECT_EQ(b.read().value, 9.0);
    const headband::StdDevRead none = b.read();
    EXPECT_FALSE(none.value.has_value());
    EXPECT_EQ(none.error, "buffer is empty");
    // The reads above emptied the buffer, and the result is then -1 and not 0, which steps of no
    // size would give.
    EXPECT_DOUBLE_EQ(b.getRootMeanSquare(), -1);
    b.clear();
    EXPECT_EQ(b.sessionCount(), 0);
    EXPECT_DOUBLE_EQ(b.getSessionStdDev(), 0);
    EXPECT_TRUE(b.empty());
}

TEST(StdDevBuffer, BufferAverage) {
    const std::vector<double> v{1, 2, 3, 6};
    EXPECT_DOUBLE_EQ(headband::getBufferAverage(v), 3);
    EXPECT_DOUBLE_EQ(headband::getBufferAverage({}), 0);
}

TEST(MovingAverage, WindowDropsTheOldestValue) {
    headband::MovingAverage m(3);
    EXPECT_DOUBLE_EQ(m.getAverage(), 0);
    EXPECT_DOUBLE_EQ(m.update(3), 3);
    // While the window is filling, the sum is divided by the values held: (3 + 6) / 2 = 4.5, not 9
    // / 3.
    EXPECT_DOUBLE_EQ(m.update(6), 4.5);
    EXPECT_DOUBLE_EQ(m.update(9), 6);
    EXPECT_DOUBLE_EQ(m.update(12), 9);    // 3 leaves
    EXPECT_DOUBLE_EQ(m.update(15), 12);   // 6 leaves
    EXPECT_DOUBLE_EQ(m.getAverage(), 12);
    m.reset();
    EXPECT_DOUBLE_EQ(m.getAverage(), 0);
    // Called without a value, update enters a 0 that takes a place in the window, so the next mean
    // is (0 + 5) / 2 = 2.5.
    EXPECT_DOUBLE_EQ(m.update(), 0);
    EXPECT_DOUBLE_EQ(m.update(5), 2.5);
}

} // namespace
