// The file-store client over real HTTP against the local file-store peer.
#include "cloud_fixture.h"

#include <QFile>
#include <QJsonArray>
#include <QMutex>
#include <QStringList>

using cloud::dropboxapi;
using cloud::FileStoreEvent;
using peers::FileStorePeer;
using Fault = peers::FileStorePeer::Fault;
using cloudtest::parse;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own. The
// peer, storage, scheduler, events and default api client used below all come from the base class.
class DropboxApiTest : public cloudtest::CloudFixture {};

// An unreadable or absent file yields a marker instead of an empty string, so a check on content
// can't confuse a file that was never written with one that is empty.
QString readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

// Runs one file through a full round trip: the upload is judged by the reply, by what the peer
// stored and by the raw request, and the download by the event, the local copy and the metadata
// header.
TEST_F(DropboxApiTest, UploadReplacesTheFileAndDownloadBringsItBack) {
    // A path with a blank and a non-ASCII letter travels percent-encoded in `arg`.
    const std::string remote = "/Jane Doe/reports/reportsData \xC3\xBC.json";
    // The target has to exist beforehand. Otherwise the later count of one file would also hold
    // for a client that cannot overwrite.
    peer.putFile(remote, "old content");
    ASSERT_TRUE(storage.writeText(QStringLiteral("reportsData.json"), QStringLiteral("[{\"n\":1}]")));

    api->upload(QStringLiteral("reportsData.json"), plat::Folder::Documents, QString::fromStdString(remote), collect());
    ASSERT_TRUE(waitForEvents(1));
    const FileStoreEvent& up = events[0];
    EXPECT_EQ(up.status, 200);
    EXPECT_FALSE(up.isError);
    EXPECT_EQ(parse(up.response).value("path_lower").toString(), QString::fromStdString(remote).toLower());
    EXPECT_EQ(peer.file(remote), std::optional<std::string>("[{\"n\":1}]"));
    EXPECT_EQ(peer.fileCount(), 1);   // replaced, not renamed beside it

    // The reply alone would not show how the arguments travelled, so the recorded request is
    // examined too: they are expected as JSON in the query value `arg`, with the body holding just
    // the file's bytes.
    const auto sent = peer.requests(FileStorePeer::kUpload);
    ASSERT_EQ(sent.size(), 1u);
    const QJsonObject arg = parse(sent[0].query.at("arg"));
    EXPECT_EQ(arg.value("path").toString(), QString::fromStdString(remote));
    EXPECT_EQ(arg.value("mode").toString(), "overwrite");
    // Comparing with a QJsonValue also demands that the key is present. A missing key gives an
    // undefined value, which differs from false, while toBool() would turn both into false.
    EXPECT_EQ(arg.value("autorename"), QJsonValue(true));
    EXPECT_EQ(arg.value("mute"), QJsonValue(false));
    EXPECT_EQ(arg.value("strict_conflict"), QJsonValue(false));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + peer.token());
    EXPECT_EQ(sent[0].body, "[{\"n\":1}]");

    // The upper-case path must still find the file, and the metadata below must show the spelling
    // used at upload. So lookup ignores case, but the display path keeps it.
    api->download(QStringLiteral("copy.json"), plat::Folder::Documents, QString::fromStdString(remote).toUpper(),
                  collect());
    ASSERT_TRUE(waitForEvents(2));
    const FileStoreEvent& down = events[1];
    EXPECT_EQ(down.status, 200);
    EXPECT_FALSE(down.isError);
    EXPECT_EQ(down.response, QStringLiteral("[{\"n\":1}]"));
    EXPECT_EQ(readFile(docs() + "/copy.json"), QStringLiteral("[{\"n\":1}]"));
    const QJsonObject meta = parse(down.header(QStringLiteral("dropbox-api-result")));
    EXPECT_EQ(meta.value("path_display").toString(), QString::fromStdString(remote));
    // The text [{"n":1}] is nine bytes long.
    EXPECT_EQ(meta.value("size").toInt(), 9);
}

TEST_F(DropboxApiTest, ListingFollowsTheCursorPageByPage) {
    // Five folders at two a page make three replies (2 + 2 + 1), hence the three events awaited
    // below: one from list_folder and two from list_folder_continue.
    peer.setPageSize(2);
    for (const char* name : {"/alice", "/bob", "/carol", "/dave", "/erin"}) peer.addFolder(name);
    // With recursive set to false this nested file must not turn up among the names.
    peer.putFile("/alice/notes.txt", "x");   // not at the root

    QStringList names;
    // The callback passes itself on for the next page, so it needs a named std::function that it
    // can capture by reference. That object, like `names`, has to outlive the last reply, which
    // the wait below sees to.
    std::function<void(const FileStoreEvent&)> onPage = [&](const FileStoreEvent& ev) {
        events.push_back(ev);
        const QJsonObject o = parse(ev.response);
        for (const auto& e : o.value("entries").toArray()) names << e.toObject().value("name").toString();
        // The cursor is taken from the page just received, so a further request starts only after
        // its predecessor has been answered. This keeps the names in listing order.
        if (o.value("has_more").toBool())
            api->list_folder_continue(QStringLiteral("root"), o.value("cursor").toString(), onPage);
    };
    api->list_folder(QString(), false, onPage);
    // Waiting for the pending count as well as the three events shows that the chain ended by
    // itself and no further page was requested.
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3 && api->pendingCount() == 0; }));
    for (const auto& ev : events) EXPECT_EQ(ev.status, 200);
    EXPECT_EQ(names, (QStringList{"alice", "bob", "carol", "dave", "erin"}));

    const auto first = peer.requests(FileStorePeer::kListFolder);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].header("Content-Type"), "application/json");
    const QJsonObject body = parse(first[0].body);
    EXPECT_EQ(body.value("path"), QJsonValue(QString()));
    EXPECT_EQ(body.value("recursive"), QJsonValue(false));
    for (const char* key : {"include_media_info", "include_deleted", "include_has_explicit_shared_members",
                            "include_mounted_folders"})
        EXPECT_EQ(body.value(key), QJsonValue(false)) << key;
    EXPECT_EQ(peer.hits(FileStorePeer::kListFolderContinue), 2);
}

TEST_F(DropboxApiTest, MissingPathGives409AndLeavesTheLocalFileAlone) {
    // Gives the failed download something it could damage; the last check compares this text.
    ASSERT_TRUE(storage.writeText(QStringLiteral("assessment.json"), QStringLiteral("local default")));
    api->download(QStringLiteral("assessment.json"), plat::Folder::Documents,
                  QStringLiteral("/nobody/config/assessment.json"), collect());
    api->list_folder(QStringLiteral("/nobody"), false, collect());
    ASSERT_TRUE(waitForEvents(2));
    // Both replies meet the same expectations, so the loop does not depend on which of the two
    // requests is answered first.
    for (const FileStoreEvent& ev : events) {
        EXPECT_EQ(ev.status, 409);
        // A 409 is a complete answer from the store, so isError stays false. Callers have to look
        // at the status as well to notice a missing path.
        EXPECT_FALSE(ev.isError);
        EXPECT_TRUE(parse(ev.response).value("error_summary").toString().startsWith("path/not_found")) << ev.response.toStdString();
    }
    EXPECT_EQ(readFile(docs() + "/assessment.json"), QStringLiteral("local default"));
}

// Each failure reaches the callback once, as the HTTP client saw it, and a
// failed download never touches the local file.
TEST_F(DropboxApiTest, FailuresReachTheCallbackAsTheyAre) {
    // One row describes one way to fail. badToken changes the client, fault changes the peer, and
    // the last two fields say what the event should show.
    struct Case {
        const char* name;
        bool badToken;
        std::optional<Fault> fault;
        int status;
        bool isError;
    };
    // The rows separate two kinds of failure: 401 and 500 arrive as whole replies with isError
    // false, while a reply that breaks off is an error even though its status line may have said
    // 200.
    const Case cases[] = {
        {"wrong token", true, std::nullopt, 401, false},
        {"server error", false, Fault::ServerError, 500, false},
        {"reply cut short", false, Fault::CutShort, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Events and injected faults belong to the fixture and outlast a pass of the loop, so both
        // are cleared before the next case.
        events.clear();
        peer.clearFaults();
        // This one local file plays two parts: it is the target that the failed download must
        // leave alone and the source that the upload reads.
        ASSERT_TRUE(storage.writeText(QStringLiteral("media.mp4"), QStringLiteral("kept")));
        peer.putFile("/globals/media/a.mp4", "new bytes");
        // The wrong token is well formed, 64 times the letter x, so the client sends it and the
        // refusal comes from the peer. A token with a blank would be stopped before any request.
        auto client = c.badToken ? makeClient(QString(64, QLatin1Char('x'))) : makeClient(QString::fromStdString(peer.token()));
        if (c.fault) {
            // Faults are set per endpoint, so all three operations below need their own.
            peer.injectFault(FileStorePeer::kDownload, *c.fault);
            peer.injectFault(FileStorePeer::kListFolder, *c.fault);
            peer.injectFault(FileStorePeer::kUpload, *c.fault);
        }
        client->download(QStringLiteral("media.mp4"), plat::Folder::Documents, QStringLiteral("/globals/media/a.mp4"),
                         collect());
        client->list_folder(QStringLiteral("/globals"), false, collect());
        client->upload(QStringLiteral("media.mp4"), plat::Folder::Documents, QStringLiteral("/u/up.mp4"), collect());
        // The wait uses this client's own pending count, not the number of events. A missing or
        // doubled callback then shows up in the exact count that follows.
        ASSERT_TRUE(waitUntil([&] { return client->pendingCount() == 0; }));
        ASSERT_EQ(events.size(), 3u);
        for (const FileStoreEvent& ev : events) {
            // For a broken reply only the error flag and a non-empty message count; the status is
            // compared just for replies that arrived whole.
            if (c.isError) {
                EXPECT_TRUE(ev.isError);
                EXPECT_FALSE(ev.errorMessage.isEmpty());
            } else {
                EXPECT_EQ(ev.status, c.status);
                EXPECT_FALSE(ev.isError);
            }
        }
        if (c.badToken) {
            const QString summary = parse(events[0].response).value("error_summary").toString();
            EXPECT_TRUE(summary.startsWith("invalid_access_token")) << summary.toStdString();
        }
        EXPECT_EQ(readFile(docs() + "/media.mp4"), QStringLiteral("kept"));
        // A failed upload must leave nothing behind in the store either.
        EXPECT_FALSE(peer.file("/u/up.mp4").has_value());
    }
}

TEST_F(DropboxApiTest, StalledDownloadTimesOutAfter32SecondsWithOneCallback) {
    ASSERT_TRUE(storage.writeText(QStringLiteral("adminLevels.json"), QStringLiteral("local")));
    peer.putFile("/globals/adminLevels.json", "{}");
    peer.injectFault(FileStorePeer::kDownload, Fault::Stall);
    api->download(QStringLiteral("adminLevels.json"), plat::Folder::Documents, QStringLiteral("/globals/adminLevels.json"),
                  collect());
    // Real time only, until the request hangs in the peer.
    ASSERT_TRUE(waitUntil([&] { return peer.contentHost().stalledCount() == 1; }, 5000, 0));

    // Checks the limit from both sides: one millisecond before it there is no event, and the
    // single millisecond added below brings it. The short pump in between lets anything already
    // queued come through first.
    scheduler.advanceBy(dropboxapi::kDownloadTimeoutMs - 1);   // past the HTTP client's usual 30 s
    peers::pumpFor(50);
    EXPECT_TRUE(events.empty());

    scheduler.advanceBy(1);
    // No event loop runs between advancing the clock and this check, so the time-out callback has
    // to fire from within advanceBy.
    ASSERT_EQ(events.size(), 1u);
    // The client makes up this 500 itself. It differs from a 500 sent by the store in that isError
    // is true and both the response and the headers are empty.
    EXPECT_EQ(events[0].status, 500);
    EXPECT_TRUE(events[0].isError);
    EXPECT_TRUE(events[0].response.isEmpty());
    EXPECT_TRUE(events[0].responseHeaders.isEmpty());

    peer.stop();   // the stalled handler lets go; nothing more arrives
    peers::pumpFor(100);
    // Moves virtual time far beyond the limit once more, so a timer left running would show itself
    // as a second event.
    scheduler.advanceBy(60000);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(readFile(docs() + "/adminLevels.json"), QStringLiteral("local"));
    EXPECT_EQ(api->pendingCount(), 0);
}

TEST_F(DropboxApiTest, LateReplyAfterTheTimeOutIsNeverDelivered) {
    ASSERT_TRUE(storage.writeText(QStringLiteral("group.json"), QStringLiteral("local")));
    peer.putFile("/globals/groups/team.json", "[\"a\"]");
    peer.injectFault(FileStorePeer::kDownload, Fault::Late);
    api->download(QStringLiteral("group.json"), plat::Folder::Documents, QStringLiteral("/globals/groups/team.json"),
                  collect());
    // The time-out must strike while the request is already with the peer. The closing 0 keeps the
    // virtual clock still, so waiting does not use up any of the time-out.
    ASSERT_TRUE(waitUntil([&] { return peer.hits(FileStorePeer::kDownload) == 1; }, 5000, 0));
    scheduler.advanceBy(dropboxapi::kDownloadTimeoutMs);
    ASSERT_EQ(events.size(), 1u);
    // The peer's delay runs in real time, so this pumps for its full length plus a margin of 300
    // ms. An event that slipped through would be counted below.
    peers::pumpFor(FileStorePeer::kLateMs + 300);   // the reply has come and gone
    // One hit also shows that the time-out does not lead to another attempt.
    EXPECT_EQ(peer.hits(FileStorePeer::kDownload), 1);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 500);
    EXPECT_EQ(readFile(docs() + "/group.json"), QStringLiteral("local"));
}

TEST_F(DropboxApiTest, AnswerWithinTheTimeOutCancelsIt) {
    peer.putFile("/u/a.json", "A");
    // Uses the same delay as the test before, but here the scheduler isn't advanced until the
    // answer is in, so the answer wins.
    peer.injectFault(FileStorePeer::kDownload, Fault::Late);
    api->download(QStringLiteral("a.json"), plat::Folder::Documents, QStringLiteral("/u/a.json"), collect());
    ASSERT_TRUE(waitUntil([&] { return !events.empty(); }, 5000, 0));   // virtual time stands still
    // Passes the moment at which the time-out would have fired; a timer that the answer had not
    // cancelled would add a second event.
    scheduler.advanceBy(60000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].status, 200);
    EXPECT_EQ(readFile(docs() + "/a.json"), QStringLiteral("A"));
}

TEST_F(DropboxApiTest, WithoutATokenNothingIsSentAndEveryOperationCallsBackOnce) {
    // Covers an absent token and one with a blank inside; hasToken() must refuse both alike.
    for (const QString& token : {QString(), QStringLiteral("two words")}) {
        SCOPED_TRACE(token.toStdString());
        events.clear();
        auto client = makeClient(token);
        EXPECT_FALSE(client->hasToken());
        // The source file exists, so the upload can't fail for want of it and the error has to be
        // about the token.
        ASSERT_TRUE(storage.writeText(QStringLiteral("x.csv"), QStringLiteral("1")));
        client->upload(QStringLiteral("x.csv"), plat::Folder::Documents, QStringLiteral("/u/x.csv"), collect());
        client->download(QStringLiteral("y.csv"), plat::Folder::Documents, QStringLiteral("/u/x.csv"), collect());
        client->list_folder(QString(), false, collect());
        client->list_folder_continue(QStringLiteral("root"), QStringLiteral("c"), collect());
        client->get_metadata(QStringLiteral("/u"), collect());
        EXPECT_TRUE(events.empty());   // never from inside the call
        ASSERT_TRUE(waitForEvents(5));
        // Five events have arrived by now. Real time and then 40 s of virtual time pass so that a
        // second callback, from the loop or from a leftover timer, would break the exact count.
        peers::pumpFor(20);
        scheduler.advanceBy(40000);
        ASSERT_EQ(events.size(), 5u);
        for (const FileStoreEvent& ev : events) {
            EXPECT_TRUE(ev.isError);
            // The status -1 lies outside the HTTP range, so a caller can tell a request that was
            // never sent from one that the store refused.
            EXPECT_EQ(ev.status, -1);
            EXPECT_TRUE(ev.errorMessage.contains("fileStoreToken")) << ev.errorMessage.toStdString();
        }
        EXPECT_FALSE(storage.exists(QStringLiteral("y.csv")));
    }
    // Checked after the loop, so it covers both tokens: neither host of the peer may have seen a
    // single request.
    EXPECT_TRUE(peer.rpcHost().requests().empty());
    EXPECT_TRUE(peer.contentHost().requests().empty());
}

TEST_F(DropboxApiTest, AnOperationWithoutCallbackStillRuns) {
    ASSERT_TRUE(storage.writeText(QStringLiteral("errorLog.json"), QStringLiteral("{}")));
    // The callback argument is left out, so the pending count is the only sign of completion and
    // must fall to zero without one.
    api->upload(QStringLiteral("errorLog.json"), plat::Folder::Documents, QStringLiteral("/errorLog/unknown_appStart.json"));
    ASSERT_TRUE(waitUntil([&] { return api->pendingCount() == 0; }));
    EXPECT_EQ(peer.file("/errorLog/unknown_appStart.json"), std::optional<std::string>("{}"));
}

TEST_F(DropboxApiTest, DestroyingTheClientDropsItsRequests) {
    peer.injectFault(FileStorePeer::kDownload, Fault::Stall);
    // The event loop does not run between these calls and the reset, so both requests are still
    // open when the client is destroyed.
    api->download(QStringLiteral("a"), plat::Folder::Documents, QStringLiteral("/a"), collect());
    api->list_folder(QString(), false, collect());
    api.reset();
    // Gives late replies real time and time-outs virtual time to arrive. Neither may call into a
    // client that is gone.
    peers::pumpFor(200);
    scheduler.advanceBy(40000);
    EXPECT_TRUE(events.empty());
    // The HTTP client outlives the api object, so its count shows that the requests were given up
    // there too and not merely left without a listener.
    EXPECT_EQ(http->pendingCount(), 0);
}

// --- the token stays out of every log line ---

QMutex logMutex;
// Points at the running test's list while output is captured and is null otherwise. Access goes
// through logMutex.
QStringList* logLines = nullptr;

// Qt may call a message handler from several threads at once, hence the lock. Nothing in here may
// log, because the mutex is not recursive and a nested call would block on it.
void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg) {
    QMutexLocker lock(&logMutex);
    if (logLines) logLines->append(msg);
}

TEST_F(DropboxApiTest, TheTokenNeverAppearsInLogOutput) {
    QStringList lines;
    {
        // The lock ends with this block. Held any longer, it would block the first message logged
        // below, as captureLog takes the same mutex.
        QMutexLocker lock(&logMutex);
        logLines = &lines;
    }
    QtMessageHandler previous = qInstallMessageHandler(captureLog);

    api->IsDebug = true;
    ASSERT_TRUE(storage.writeText(QStringLiteral("s.csv"), QStringLiteral("a,b")));
    api->upload(QStringLiteral("s.csv"), plat::Folder::Documents, QStringLiteral("/u/s.csv"), collect());
    api->download(QStringLiteral("t.csv"), plat::Folder::Documents, QStringLiteral("/u/s.csv"), collect());
    // This file does not exist in the store, which produces the "status: 409" line looked for at
    // the end.
    api->download(QStringLiteral("t.csv"), plat::Folder::Documents, QStringLiteral("/u/none.csv"), collect());
    api->list_folder(QString(), false, collect());
    ASSERT_TRUE(waitForEvents(4));

    // A wrong token, an unusable one, and a configuration file that cannot be read.
    const QString secret = QString::fromStdString(peer.token());
    // Keeps the first 40 characters of the real token, so the search for that prefix below also
    // notices a rejected token being logged.
    auto wrong = makeClient(secret.left(40) + QStringLiteral("-wrong"));
    wrong->IsDebug = true;
    wrong->list_folder(QString(), false, collect());
    // The real token with a trailing blank and line break is refused before sending, and the
    // message about it must not quote the value.
    auto unusable = makeClient(secret + QStringLiteral(" \n"));
    unusable->IsDebug = true;
    unusable->list_folder(QString(), false, collect());
    ASSERT_TRUE(waitForEvents(6));
    QFile bad(dir.path() + QStringLiteral("/config.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The syntax error comes after the token, so the parser has already passed the secret when it
    // gives up. An error text that quoted its input would reveal it.
    bad.write(QStringLiteral("{\"fileStoreToken\": \"%1\", oops}").arg(secret).toUtf8());
    bad.close();
    const auto loaded = cloud::ServiceConfig::load(storage, bad.fileName());
    // Sends the load error through the captured log, so the searches below cover it as well.
    qWarning().noquote() << loaded.error;

    // Capturing ends before the checks, so the list can be read without the lock and messages from
    // the checks don't land in it.
    qInstallMessageHandler(previous);
    {
        QMutexLocker lock(&logMutex);
        logLines = nullptr;
    }
    EXPECT_FALSE(loaded.error.isEmpty());
    EXPECT_GT(lines.size(), 10);   // the debug output was there to look at
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("status: 409"));
    EXPECT_FALSE(all.contains(secret)) << all.toStdString();
    EXPECT_FALSE(all.contains(secret.left(40))) << all.toStdString();
}

// The store quotes a malformed "Authorization" value back in its 400 text;
// the token must not travel on in the event, an error record made from it,
// or the debug output.
TEST_F(DropboxApiTest, ATokenQuotedBackByTheStoreIsHidden) {
    QStringList lines;
    {
        QMutexLocker lock(&logMutex);
        logLines = &lines;
    }
    QtMessageHandler previous = qInstallMessageHandler(captureLog);

    // The braces and the quote are characters that JSON or a simple pattern could treat specially,
    // so hiding must work for them too. There is no blank, so the client accepts the token and
    // really sends it.
    const QString token = QStringLiteral("tok{en}-0123456789abcdefghij\"KLMNOPQRSTUVWXYZ-quoted");
    auto client = makeClient(token);
    ASSERT_TRUE(client->hasToken());
    client->IsDebug = true;
    ASSERT_TRUE(storage.writeText(QStringLiteral("e.json"), QStringLiteral("{}")));
    client->list_folder(QString(), false, collect());
    client->upload(QStringLiteral("e.json"), plat::Folder::Documents, QStringLiteral("/errorLog/x.json"), collect());
    client->download(QStringLiteral("d.json"), plat::Folder::Documents, QStringLiteral("/u/d.json"), collect());
    ASSERT_TRUE(waitUntil([&] { return events.size() == 3 && client->pendingCount() == 0; }));

    qInstallMessageHandler(previous);
    {
        QMutexLocker lock(&logMutex);
        logLines = nullptr;
    }
    // The first twelve characters, tok{en}-0123, end before the quote. JSON would write that quote
    // as \", so a search for the whole token in the record could miss a leak that this piece
    // finds.
    const QString piece = token.left(12);
    for (const FileStoreEvent& ev : events) {
        EXPECT_EQ(ev.status, 400);
        // The store's own wording has to survive; only the token is taken out, so the message
        // remains useful.
        EXPECT_TRUE(ev.response.contains("Invalid authorization value")) << ev.response.toStdString();
        const QString record = QString::fromUtf8(QJsonDocument(ev.toJson()).toJson());
        EXPECT_FALSE(record.contains(piece)) << record.toStdString();
    }
    const QString all = lines.join('\n');
    EXPECT_TRUE(all.contains("status: 400"));
    EXPECT_FALSE(all.contains(piece)) << all.toStdString();
}

// Characters that mean something in a URL, a query or JSON reach the store
// as the very path the caller gave.
TEST_F(DropboxApiTest, AwkwardPathsArriveExactly) {
    // Each path would break at a different layer: a raw + in a query can be read as a blank, &
    // would end the argument, # would start a fragment, and quotes, tabs and backslashes need
    // escapes in JSON. The last character before .csv in the fourth path takes two UTF-16 units
    // and four UTF-8 bytes.
    const QString paths[] = {
        QStringLiteral("/a+b/c&d=e.csv"),
        QStringLiteral("/O'Brien \"Jo\"/x#1?.json"),
        QStringLiteral("/100% sure/~tilde;semi,comma.csv"),
        QString::fromUtf8("/Jos\xC3\xA9 M\xC3\xBCller/\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.csv"),
        QStringLiteral("/tab\there/back\\slash.csv"),
    };
    ASSERT_TRUE(storage.writeText(QStringLiteral("p.csv"), QStringLiteral("1,2")));
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        events.clear();
        api->upload(QStringLiteral("p.csv"), plat::Folder::Documents, path, collect());
        ASSERT_TRUE(waitForEvents(1));
        EXPECT_EQ(events[0].status, 200) << events[0].response.toStdString();
        EXPECT_EQ(parse(events[0].response).value("path_display").toString(), path);
        EXPECT_EQ(peer.file(path.toStdString()), std::optional<std::string>("1,2"));
        // The download tests a second route, since here the path comes back in a response header
        // and not in the body.
        api->download(QStringLiteral("q.csv"), plat::Folder::Documents, path, collect());
        ASSERT_TRUE(waitForEvents(2));
        EXPECT_EQ(events[1].status, 200);
        EXPECT_EQ(parse(events[1].header(QStringLiteral("dropbox-api-result"))).value("path_display").toString(), path);
    }
}

// The network stack gives a POST without a type a form type, which the
// store's content endpoints refuse; the zip download has no body either.
TEST_F(DropboxApiTest, ContentRequestsWithoutABodyStillCarryATypeTheStoreTakes) {
    // The folder is never created in the peer and the reply's status is not checked, because only
    // the request that went out matters here.
    api->download_zip(QStringLiteral("u.zip"), plat::Folder::Documents, QStringLiteral("/u"), collect());
    ASSERT_TRUE(waitForEvents(1));
    const auto sent = peer.contentHost().requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/2/files/download_zip");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/octet-stream");
    EXPECT_TRUE(sent[0].body.empty());
}

// The argument header of the content endpoints takes plain ASCII only, so a
// client that sent raw UTF-8 there would fail against the store too.
TEST_F(DropboxApiTest, ThePeerTakesOnlyHeaderSafeJsonInTheArgumentHeader) {
    peer.putFile(QString::fromUtf8("/Jos\xC3\xA9/a.csv").toStdString(), "x");
    const QByteArray raw = QByteArray("{\"path\":\"/Jos\xC3\xA9/a.csv\"}");
    const QByteArray escaped = QByteArray("{\"path\":\"/Jos\\u00e9/a.csv\"}");
    std::vector<int> statuses;
    for (const QByteArray& arg : {raw, escaped}) {
        const size_t before = statuses.size();
        plat::HttpOptions o;
        o.header(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + QString::fromStdString(peer.token()));
        o.header(QStringLiteral("Dropbox-API-Arg"), QString::fromUtf8(arg));
        // Goes straight through the HTTP client, since the test is about the peer's strictness and
        // the raw form has to be sent on purpose.
        http->request(peer.contentUrl() + QStringLiteral("/files/download"), QStringLiteral("POST"),
                      [&](const plat::HttpEvent& ev) { statuses.push_back(ev.status); }, o);
        // Waits for this request's status before the next one starts, so the results stay in the
        // order raw, escaped.
        ASSERT_TRUE(waitUntil([&] { return statuses.size() > before; }));
    }
    EXPECT_EQ(statuses, (std::vector<int>{400, 200}));
}

// --- pure parts ---

TEST(DropboxApiEncoding, ArgumentsArePercentEncoded) {
    struct Case {
        QString in;
        QString out;
    };
    // Letters, digits and - . _ ~ stay as they are; everything else becomes %XX per UTF-8 byte, so
    // one letter may give two groups, as in %C3%BC. A blank becomes %20, not +. A lone \n is first
    // widened to CR LF, while an existing \r\n is not doubled: both rows give a%0D%0Ab.
    const Case cases[] = {
        {QStringLiteral("a b"), QStringLiteral("a%20b")},
        {QStringLiteral("AZaz09-._~"), QStringLiteral("AZaz09-._~")},
        {QStringLiteral("/x+y&z=%"), QStringLiteral("%2Fx%2By%26z%3D%25")},
        {QString::fromUtf8("\xC3\xBC"), QStringLiteral("%C3%BC")},
        {QStringLiteral("a\nb"), QStringLiteral("a%0D%0Ab")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a%0D%0Ab")},
        {QStringLiteral("{\"path\":\"/Lab 2\"}"), QStringLiteral("%7B%22path%22%3A%22%2FLab%202%22%7D")},
    };
    for (const Case& c : cases) EXPECT_EQ(dropboxapi::urlencode(c.in), c.out) << c.in.toStdString();
}

} // namespace
