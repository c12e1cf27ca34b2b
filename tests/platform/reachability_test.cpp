// Reachability kept by background probes against a loopback peer.
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/reachability.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace plat;
using peers::HttpPeer;
using peers::PeerResponse;
using peers::pumpFor;
using peers::pumpUntil;

namespace {

// Time is virtual and moves with advanceBy, while requests go over a real loopback connection and
// need the event loop to be pumped. Members are declared in order of use, so reach is destroyed
// before the http, dispatcher and scheduler it was built on.
struct ReachabilityTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    HttpPeer peer;
    Http http{sched, dispatcher};
    Reachability reach{sched, dispatcher, http};
    std::vector<bool> changes;

    void SetUp() override {
        ASSERT_TRUE(peer.start());
        reach.addListener([this](bool r) { changes.push_back(r); });
    }
    void TearDown() override {
        peer.stop();
        pumpFor(5);
    }
    void waitProbeDone() { ASSERT_TRUE(pumpUntil(sched, [&] { return !reach.isProbing(); }, 5000, 0)); }
};

// Without a URL neither start nor checkNow sends a request. The state comes from setReachable
// alone, and each such call stamps the check time even when the state stays the same.
TEST_F(ReachabilityTest, WithoutAProbeUrlOnlyTheInjectedStateCounts) {
    EXPECT_FALSE(reach.isReachable());
    EXPECT_EQ(reach.lastCheckedMs(), -1);
    EXPECT_FALSE(reach.lastChecked().isValid());
    reach.start();
    EXPECT_FALSE(reach.checkNow());
    EXPECT_FALSE(reach.isProbing());

    sched.advanceBy(1500);
    reach.setReachable(true);
    EXPECT_TRUE(reach.checkNow());
    EXPECT_EQ(reach.lastCheckedMs(), 1500);
    EXPECT_EQ(reach.lastChecked(), clock.wallUtc());
    sched.advanceBy(500);
    reach.setReachable(true);   // no change: checked again, nobody told
    EXPECT_EQ(reach.lastCheckedMs(), 2000);
    reach.setReachable(false);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    sched.advanceBy(120000);
    pumpFor(20);
    EXPECT_EQ(peer.requests().size(), 0u);
}

TEST_F(ReachabilityTest, AnyReplyMeansReachableAndAFailureNot) {
    peer.reply("GET", "/", PeerResponse::text(200, "<html></html>", "text/html"));
    peer.fail("GET", "/broken", 503);
    struct Case {
        QString url;
        bool before;
        bool expected;
    };
    // The state before is the opposite of the one expected, so each probe must report exactly one
    // change. Nothing listens at the last address, so there the connection itself fails.
    const std::vector<Case> cases = {
        {peer.url("/"), false, true},
        {peer.url("/broken"), false, true},   // an error status is still a reply
        {peer.url("/missing"), false, true},  // 404 likewise
        {QStringLiteral("http://127.0.0.1:%1/").arg(HttpPeer::unusedPort()), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        reach.setReachable(c.before);
        // Setting the starting state may have reported a change of its own.
        changes.clear();
        reach.setProbeUrl(c.url);
        const qint64 t = sched.getTimer();
        reach.probeNow();
        EXPECT_TRUE(reach.isProbing());
        EXPECT_EQ(reach.isReachable(), c.before);   // nothing changes inside the call
        waitProbeDone();
        EXPECT_EQ(reach.isReachable(), c.expected);
        EXPECT_EQ(changes, (std::vector<bool>{c.expected}));
        EXPECT_EQ(reach.lastCheckedMs(), t);
    }
}

TEST_F(ReachabilityTest, ProbesRunInTheBackgroundAtTheInterval) {
    peer.reply("GET", "/", PeerResponse::text(200, "up"));
    reach.setProbeUrl(peer.url("/"));
    reach.setProbeIntervalMs(10000);
    reach.start();
    waitProbeDone();
    EXPECT_TRUE(reach.isReachable());
    EXPECT_EQ(peer.hits("/"), 1);
    for (int i = 0; i < 3; ++i) {
        // One interval, then a wait for the answer: advancing by 30000 in one go would give the
        // event loop no chance to finish a probe before the next falls due.
        sched.advanceBy(10000);
        waitProbeDone();
    }
    // One probe at the start, without waiting for the interval, and one for each of the three
    // intervals.
    EXPECT_EQ(peer.hits("/"), 4);

    // The site goes away: the next probe notices.
    peer.stop();
    sched.advanceBy(10000);
    waitProbeDone();
    EXPECT_FALSE(reach.isReachable());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    // Three intervals with the peer up and one with it gone make 4 x 10000: a failed probe counts
    // as a check too.
    EXPECT_EQ(reach.lastCheckedMs(), 40000);

    reach.stop();
    sched.advanceBy(100000);
    EXPECT_FALSE(reach.isProbing());
}

TEST_F(ReachabilityTest, TheCheckAnswersAtOnceWhileAProbeHangs) {
    peer.stall("GET", "/");
    reach.setProbeUrl(peer.url("/"));
    reach.setProbeTimeoutMs(5000);
    reach.setReachable(true);
    changes.clear();

    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(reach.checkNow());   // starts a probe, answers from the state
    EXPECT_TRUE(reach.checkNow());   // one probe at a time
    // Measured in real time, not virtual: neither call may wait for the hanging request.
    EXPECT_LT(t.elapsed(), 100);
    // The hit count below means something only once the request has reached the peer.
    ASSERT_TRUE(pumpUntil(sched, [&] { return peer.stalledCount() == 1; }, 5000, 0));
    EXPECT_TRUE(reach.checkNow());
    EXPECT_EQ(peer.hits("/"), 1);

    sched.advanceBy(5000);   // the probe times out on virtual time
    EXPECT_FALSE(reach.isReachable());
    EXPECT_EQ(changes, (std::vector<bool>{false}));
    EXPECT_FALSE(reach.isProbing());
}

TEST_F(ReachabilityTest, ListenersMayLeaveAndThrow) {
    int calls = 0;
    int id = 0;
    // id is captured by reference and filled when addListener returns, before the first change
    // calls the listener. The listener then removes itself while the change is being told, and
    // throws: the dispatcher counts the error, setReachable returns normally, and the listener
    // from SetUp still hears both changes.
    id = reach.addListener([&](bool) {
        ++calls;
        reach.removeListener(id);
        throw std::runtime_error("listener failed");
    });
    reach.setReachable(true);
    reach.setReachable(false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dispatcher.errorCount(), 1);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

} // namespace
