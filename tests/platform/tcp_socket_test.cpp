// TCP connects over loopback: a listening server, a closed port, and a
// listener whose queue is full so that the connect hangs until the time-out.
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/tcp_socket.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace plat;
using peers::pumpFor;
using peers::pumpUntil;
using Result = TcpSocket::ConnectResult;

namespace {

// A loopback listener that never accepts, with its accept queue filled, so
// that further connects get no answer (the kernel drops their SYNs).
class FullListener {
public:
    // Leaves full_ false if bind or listen fails, or if all 16 connects are answered. A test must
    // therefore check full() before it relies on a connect hanging.
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0) return;
        // The address was bound with port 0, which lets the kernel pick a free port; getsockname
        // reads back which one it chose.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Fill the queue until a connect stays unanswered.
        for (int i = 0; i < 16; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(c, F_SETFL, O_NONBLOCK);
            // From here the list owns the descriptor, and the destructor closes it.
            fillers_.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            // A non-blocking connect reports its outcome by becoming writable. If poll returns 0
            // after 100 ms there was no answer, so the queue is full and later connects will hang
            // too.
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 100) == 0) {
                full_ = true;
                return;
            }
        }
    }
    ~FullListener() {
        for (int c : fillers_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    quint16 port() const { return port_; }
    bool full() const { return full_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

// The declaration order matters: sched refers to clock and dispatcher, and socket to sched and
// dispatcher, so each must exist before its user and outlive it. Time-outs run on the fake clock,
// while the network traffic itself needs real time from the pump helpers.
struct TcpSocketTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    TcpSocket socket{sched, dispatcher};
    std::vector<Result> results;

    TcpSocket::ConnectCallback record() {
        return [this](Result r) { results.push_back(r); };
    }
    // Lets pending events run while the fixture's members still exist; TearDown comes before their
    // destruction.
    void TearDown() override { pumpFor(5); }
};

TEST_F(TcpSocketTest, ConnectsToAListeningServer) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // One pass uses a literal address and the other a name that has to be looked up. The same
    // socket serves both, so this also shows that it can connect again after close().
    for (const char* host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        results.clear();
        EXPECT_FALSE(socket.isWritable());
        socket.connect(host, server.serverPort(), 2000, record());
        EXPECT_TRUE(results.empty()) << "called back inside connect()";
        ASSERT_TRUE(pumpUntil(sched, [&] { return !results.empty(); }, 5000, 0));
        EXPECT_EQ(results, (std::vector<Result>{Result::Connected}));
        EXPECT_TRUE(socket.isWritable());
        ASSERT_NE(socket.socket(), nullptr);
        EXPECT_EQ(socket.socket()->peerPort(), server.serverPort());
        // Goes well past the 2000 ms limit; a time-out still armed would add a second result.
        sched.advanceBy(5000);   // the time-out was cancelled
        pumpFor(10);
        EXPECT_EQ(results.size(), 1u);
        socket.close();
        EXPECT_FALSE(socket.isWritable());
    }
}

TEST_F(TcpSocketTest, PollingOnVirtualTimeSeesTheConnection) {
    // The caller tests every 10 ms without waiting and without the event
    // loop running in between; the socket must still notice it is connected.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    socket.connect("127.0.0.1", server.serverPort(), 2000, record());
    int polls = 0;
    // advanceBy moves virtual time and no pump runs here, so isWritable() itself has to discover
    // the connection. 200 polls of 10 ms cover the 2000 ms limit.
    while (!socket.isWritable() && polls < 200) {
        sched.advanceBy(10);
        ++polls;
    }
    EXPECT_LT(polls, 200);
    EXPECT_TRUE(results.empty()) << "called back inside isWritable()";
    // The callback is still owed after isWritable() has turned true, and the event loop delivers
    // it.
    pumpFor(10);
    EXPECT_EQ(results, (std::vector<Result>{Result::Connected}));
}

TEST_F(TcpSocketTest, ClosedPortIsRefused) {
    socket.connect("127.0.0.1", quint16(peers::HttpPeer::unusedPort()), 2000, record());
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(pumpUntil(sched, [&] { return !results.empty(); }, 5000, 0));
    // Passes the time-out after the refusal, to show that one attempt gives one result.
    sched.advanceBy(5000);
    pumpFor(10);
    EXPECT_EQ(results, (std::vector<Result>{Result::Refused}));
    EXPECT_FALSE(socket.isWritable());
}

TEST_F(TcpSocketTest, UnansweredConnectTimesOutOnVirtualTime) {
    FullListener full;
    ASSERT_TRUE(full.full());
    socket.connect("127.0.0.1", full.port(), 2000, record());
    // Real time passes here but the fake clock stands still, so the attempt must stay pending.
    pumpFor(100);
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(socket.isWritable());
    // 1999 ms is one short of the limit, and the next single millisecond must trigger the
    // time-out.
    sched.advanceBy(1999);
    EXPECT_TRUE(results.empty());
    sched.advanceBy(1);
    EXPECT_EQ(results, (std::vector<Result>{Result::Timeout}));
    EXPECT_FALSE(socket.isConnecting());
    // Neither late network events nor more virtual time may add to the one result.
    pumpFor(50);
    sched.advanceBy(5000);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(socket.isWritable());
}

TEST_F(TcpSocketTest, ANewConnectDropsTheAttemptUnderWay) {
    FullListener full;
    ASSERT_TRUE(full.full());
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The first attempt has its own list, so a result shows which attempt it came from.
    std::vector<Result> first;
    socket.connect("127.0.0.1", full.port(), 2000, [&](Result r) { first.push_back(r); });
    pumpFor(20);
    socket.connect("127.0.0.1", server.serverPort(), 2000, record());
    ASSERT_TRUE(pumpUntil(sched, [&] { return !results.empty(); }, 5000, 0));
    // Runs past the first attempt's time-out too. A dropped attempt must stay silent: no result,
    // and no time-out later.
    sched.advanceBy(5000);
    pumpFor(10);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(results, (std::vector<Result>{Result::Connected}));
}

} // namespace
