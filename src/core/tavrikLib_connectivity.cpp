// Whether the internet can be reached: the reachability state and the TCP test.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "platform/platform.h"
#include "platform/reachability.h"
#include "platform/tcp_socket.h"

#include <algorithm>

namespace tavrik {

// Without a reachability object the answer is false. The result is also stored in the app state,
// which is thus as fresh as the last call.
bool TavrikLib::isConnection() {
    const bool up = reachability_ ? reachability_->checkNow() : false;
    app_.isConnection = up;
    return up;
}

void TavrikLib::manual_connection_test(std::function<void(bool)> done, int budgetMs) {
    auto sock = std::make_unique<plat::TcpSocket>(scheduler_, platform_.dispatcher());
    plat::TcpSocket* s = sock.get();
    // The list owns the socket, and the raw pointer stays good until finish has its entry erased.
    tcpTests_.push_back(std::move(sock));
    struct Test {
        int budget;
        bool finished = false;
        plat::TimerHandle poll;
    };
    auto st = std::make_shared<Test>(Test{budgetMs});
    auto finish = [this, s, st, done](bool ok) {
        // A failed connect and the poll can both report; the flag lets the first one through, so
        // done runs once.
        if (st->finished) return;
        st->finished = true;
        if (st->poll) scope_.cancel(st->poll);
        s->close();
        // The socket goes once this callback is over.
        scope_.later([this, s] {
            tcpTests_.erase(std::remove_if(tcpTests_.begin(), tcpTests_.end(), [s](const auto& p) { return p.get() == s; }),
                            tcpTests_.end());
        });
        call("connection test", [&] {
            if (done) done(ok);
        });
    };
    if (cfg_.connectivityHost.isEmpty()) {
        // Even this immediate answer is posted, so done does not run before this method has
        // returned.
        scope_.later([finish] { finish(false); });
        return;
    }
    // Only failure is reported here; success is left to the poll, which waits for the socket to
    // become writable.
    s->connect(cfg_.connectivityHost, cfg_.connectivityPort, 2000, [finish](plat::TcpSocket::ConnectResult r) {
        if (r != plat::TcpSocket::ConnectResult::Connected) finish(false);
    });
    st->poll = scope_.performWithDelay(
        10,
        [s, st, finish] {
            if (st->finished) return;
            if (s->isWritable()) return finish(st->budget > 0);
            // A budget of 50 fails on the fifth poll that finds the socket not writable.
            st->budget -= 10;
            if (st->budget <= 0) finish(false);
        },
        0);
}

} // namespace tavrik
