/*
 * Gives cloud tests a file-store client that talks over real local connections to a peer in the
 * same process, while timers run on a fake clock. The peer starts first, because the client's
 * configuration takes its addresses and token. Requests then finish only while a test pumps the
 * event loop, and events gathered by the collect callback pile up in one list. Teardown runs the
 * other way: client, connections, peer.
 */
#pragma once
// A file-store client wired to a local file-store peer, on virtual time,
// with a temporary documents folder.
#include "cloud/dropboxapi.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/clock.h"
#include "platform/dispatch.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace cloudtest {

// Text that is not JSON, or whose top level is not an object, gives an empty object and no error.
inline QJsonObject parse(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }
inline QJsonObject parse(const std::string& text) { return parse(QString::fromStdString(text)); }

class CloudFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends the set-up, and the test body is then skipped, so tests may
        // rely on a valid folder and a running peer.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        api = makeClient(QString::fromStdString(peer.token()));
    }
    void TearDown() override {
        // The client was built on this Http object and so has to go before it.
        api.reset();
        // Closing the client's connections first lets the peer stop at once
        // instead of waiting out its keep-alive.
        http.reset();
        peer.stop();
    }

    cloud::ServiceConfig configWith(const QString& token) const {
        QJsonObject o{{QStringLiteral("fileStoreRpcUrl"), peer.rpcUrl()},
                      {QStringLiteral("fileStoreContentUrl"), peer.contentUrl()}};
        // A null string leaves the token out of the configuration altogether, while an empty but
        // non-null one is still written.
        if (!token.isNull()) o.insert(QStringLiteral("fileStoreToken"), token);
        return cloud::ServiceConfig(o);
    }
    std::unique_ptr<cloud::dropboxapi> makeClient(const QString& token) {
        return std::make_unique<cloud::dropboxapi>(cloud::dropboxapi::Deps{.http = *http,
                                                                           .scheduler = scheduler,
                                                                           .dispatcher = dispatcher,
                                                                           .storage = storage,
                                                                           .config = configWith(token)});
    }

    cloud::dropboxapi::Callback collect() {
        return [this](const cloud::FileStoreEvent& ev) { events.push_back(ev); };
    }
    // Runs the event loop (and virtual time in 1 ms steps) until n events came.
    bool waitForEvents(size_t n, int realMs = 5000) {
        // The count covers all events since the test began, as nothing clears the list in between.
        return peers::pumpUntil(scheduler, [&] { return events.size() >= n; }, realMs);
    }
    // A stepMs of 0 holds virtual time still while real traffic proceeds, for tests that need an
    // exact time-out.
    template <typename Done>
    bool waitUntil(Done done, int realMs = 5000, qint64 stepMs = 1) {
        return peers::pumpUntil(scheduler, done, realMs, stepMs);
    }

    QString docs() const { return dir.path() + QStringLiteral("/docs"); }

    // Declaration order matters: storage takes its folders from dir, the scheduler uses clock and
    // dispatcher, and http uses both of the latter two.
    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler scheduler{clock, &dispatcher};
    std::unique_ptr<plat::Http> http = std::make_unique<plat::Http>(scheduler, dispatcher);
    plat::Storage storage{plat::StorageFolders{dir.path() + QStringLiteral("/docs"), dir.path() + QStringLiteral("/tmp"),
                                               dir.path() + QStringLiteral("/caches"),
                                               dir.path() + QStringLiteral("/res")}};
    peers::FileStorePeer peer;
    std::unique_ptr<cloud::dropboxapi> api;
    std::vector<cloud::FileStoreEvent> events;
};

} // namespace cloudtest
