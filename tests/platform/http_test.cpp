// HTTP over loopback against a peer server running on its own thread.
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/http.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace plat;
using peers::HttpPeer;
using peers::PeerResponse;
using peers::pumpFor;
using peers::pumpUntil;

namespace {

// A file that cannot be opened reads as "<missing>", so a check for an empty file fails when the
// file is not there at all.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes the parent folders first, because opening a file does not. Old content is truncated. The
// ASSERT leaves only this helper: the calling test is marked as failed but runs on.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Lists files at any depth as sorted paths relative to dir, so a test can compare the whole tree
// at once. Each level puts its folder name in front: clip.bin becomes new/clip.bin, then
// media/new/clip.bin. Folders without files do not show up.
QStringList filesIn(const QString& dir) {
    QStringList out;
    QDir d(dir);
    // Hidden entries are listed so that a leftover dot file is noticed too. Without NoDotAndDotDot
    // the recursion would enter "." again and again.
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Dirs)) {
        if (fi.isDir())
            for (const QString& f : filesIn(fi.absoluteFilePath())) out << fi.fileName() + "/" + f;
        else
            out << fi.fileName();
    }
    out.sort();
    return out;
}

// Holds each byte value once, starting with 0, so a body handled as a C string would end at once
// and one forced through UTF-8 would change.
std::string bytesOfAll256() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(char(i));
    return s;
}

// Gives each test its own client and peer. The scheduler refers to the clock and the dispatcher,
// so both are declared before it. Two kinds of time are at work: socket traffic needs real time
// and the pump functions, while time-outs move only when the test advances the scheduler.
struct HttpTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    HttpPeer peer;
    std::unique_ptr<Http> http;
    QTemporaryDir dir;
    std::vector<HttpEvent> events;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        http = std::make_unique<Http>(sched, dispatcher);
    }
    void TearDown() override {
        // The client goes before the peer stops, so requests still open are dropped and do not end
        // as errors in a listener. The short pump then lets remaining event-loop work run while
        // the fixture still exists.
        http.reset();
        peer.stop();
        pumpFor(5);
    }
    Http::Listener record() {
        // The listener holds the fixture's address, so the client must not call it once the
        // fixture is gone; TearDown sees to that.
        return [this](const HttpEvent& e) { events.push_back(e); };
    }
    // Sends and waits for the one event (virtual time stands still).
    HttpEvent send(const QString& path, const QString& method, HttpOptions options = {}) {
        // Starting from an empty list lets a test call send() repeatedly and still count one event
        // per request.
        events.clear();
        const int id = http->request(peer.url(path), method, record(), std::move(options));
        // A callback from inside request() would reach the caller before it has the id to match
        // the event with.
        EXPECT_TRUE(events.empty()) << "called back inside request()";
        EXPECT_TRUE(pumpUntil(sched, [&] { return !events.empty(); }, 5000, 0));
        // Pumps on after the first event, so that a second callback would show up in the count
        // below.
        pumpFor(20);
        EXPECT_EQ(events.size(), 1u);
        // EXPECT does not leave the function, so without this an empty list would be indexed.
        if (events.empty()) return {};
        EXPECT_EQ(events[0].requestId, id);
        EXPECT_EQ(events[0].phase, "ended");
        return events[0];
    }
    // Waits until the peer is holding requests, so that a test cancels or times out a request the
    // server has really received. n is compared with the peer's total, not with new arrivals: a
    // second stalled request in the same test needs 2.
    void waitStalled(int n = 1) {
        ASSERT_TRUE(pumpUntil(sched, [&] { return peer.stalledCount() >= n; }, 5000, 0));
    }
};

TEST_F(HttpTest, RequestsCarryMethodHeadersAndBodies) {
    peer.echo("*", "/echo");
    const QString bodyPath = dir.filePath("body.bin");
    std::string fileBody;
    for (int i = 0; i < 3000; ++i) fileBody += bytesOfAll256();   // 768 000 bytes
    writeFile(bodyPath, QByteArray::fromStdString(fileBody));

    struct Case {
        const char* method;
        int kind;   // 0 none, 1 text, 2 bytes, 3 file
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"GET", 0, ""},
        {"POST", 1, "{\"path\":\"/Ärger über/x\"}"},
        {"PUT", 2, bytesOfAll256()},
        {"POST", 3, fileBody},
        {"PATCH", 1, "patched"},
        {"DELETE", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " kind " + std::to_string(c.kind));
        // The log must hold this case's request alone, or the size check below fails from the
        // second case on.
        peer.clearLog();
        HttpOptions o;
        o.header("Authorization", "Bearer abc-123")
            .header("Dropbox-API-Arg", "{\"path\": \"/a b\"}")
            .header("x-lower-case", "v1");
        // The text is decoded from UTF-8 here and compared as raw bytes below, so it must leave
        // the client as UTF-8 again, with two bytes for each umlaut.
        if (c.kind == 1) o.text(QString::fromStdString(c.expected));
        if (c.kind == 2) {
            o.body = QByteArray::fromStdString(c.expected);
            o.header("Content-Type", "application/octet-stream");
        }
        if (c.kind == 3) o.bodyFile = bodyPath;
        const HttpEvent ev = send("/echo", c.method, o);
        EXPECT_FALSE(ev.isError) << ev.errorMessage.toStdString();
        EXPECT_EQ(ev.status, 200);

        const auto log = peer.requests();
        ASSERT_EQ(log.size(), 1u);
        const auto& r = log[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.path, "/echo");
        // The lookup ignores case but returns the name as it was sent, which proves that the
        // client keeps the caller's spelling.
        EXPECT_EQ(r.headerNameAsSent("dropbox-api-arg"), "Dropbox-API-Arg");
        EXPECT_EQ(r.headerNameAsSent("X-LOWER-CASE"), "x-lower-case");
        EXPECT_EQ(r.header("Dropbox-API-Arg"), "{\"path\": \"/a b\"}");
        EXPECT_EQ(r.header("Authorization"), "Bearer abc-123");
        EXPECT_EQ(r.body.size(), c.expected.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing 768 000 bytes; the size
        // check before it gives the readable hint.
        EXPECT_TRUE(r.body == c.expected);
        if (c.kind == 2) { EXPECT_EQ(r.header("Content-Type"), "application/octet-stream"); }

        // The reply body comes back as text.
        const QJsonObject echo = QJsonDocument::fromJson(ev.response.toUtf8()).object();
        EXPECT_EQ(echo["method"].toString(), c.method);
        // Only text is compared through the JSON echo, since arbitrary bytes do not pass through a
        // JSON string unchanged. The other kinds rely on the peer's log.
        if (c.kind == 1) { EXPECT_EQ(echo["body"].toString(), QString::fromStdString(c.expected)); }
        EXPECT_EQ(ev.header("content-type"), "application/json");
    }
}

TEST_F(HttpTest, ResponseHeadersKeepTheirNamesAndAreFoundIgnoringCase) {
    PeerResponse r = PeerResponse::text(200, "content", "application/octet-stream");
    r.headers = {{"dropbox-api-result", "{\"name\":\"a.json\"}"}, {"X-Mixed-Case", "yes"}};
    peer.reply("POST", "/2/files/download", r);
    const HttpEvent ev = send("/2/files/download", "POST");
    // The stored names are looked up in the peer's own spelling, while header() and hasHeader()
    // below are asked in a different case.
    EXPECT_TRUE(ev.responseHeaders.contains("dropbox-api-result"));
    EXPECT_TRUE(ev.responseHeaders.contains("X-Mixed-Case"));
    EXPECT_EQ(ev.header("Dropbox-API-Result"), "{\"name\":\"a.json\"}");
    EXPECT_EQ(ev.header("x-mixed-case"), "yes");
    EXPECT_TRUE(ev.hasHeader("CONTENT-LENGTH"));
    EXPECT_FALSE(ev.hasHeader("x-absent"));
    // An absent header reads as an empty string, so it takes hasHeader() to tell it from a header
    // sent without a value.
    EXPECT_EQ(ev.header("x-absent"), "");
    EXPECT_EQ(ev.response, "content");
}

TEST_F(HttpTest, CompressedRepliesArriveWhole) {
    // The peer compresses text when the client accepts it; short bodies grow.
    for (const std::string& body : {std::string("a"), std::string(100000, 'z')}) {
        SCOPED_TRACE(body.size());
        peer.reply("GET", "/t", PeerResponse::text(200, body, "text/plain"));
        const HttpEvent ev = send("/t", "GET");
        EXPECT_FALSE(ev.isError) << ev.errorMessage.toStdString();
        // The 100 000 equal letters travel as far fewer bytes than they decode to, while the
        // single letter takes more. The length on the wire must therefore not be used as the
        // length of the text in either direction.
        EXPECT_TRUE(ev.response.toStdString() == body);
        // Proves that the reply really was compressed; otherwise the comparison above would show
        // nothing.
        EXPECT_FALSE(ev.header("Content-Encoding").isEmpty());   // gzip or br
    }
}

TEST_F(HttpTest, ErrorStatusesAreRepliesNotFailures) {
    for (int status : {201, 400, 401, 404, 409, 500, 503}) {
        SCOPED_TRACE(status);
        const std::string body = "{\"error_summary\": \"status " + std::to_string(status) + "\"}";
        peer.reply("POST", "/s", PeerResponse::text(status, body, "application/json"));
        const HttpEvent ev = send("/s", "POST", HttpOptions().text("{}"));
        // A status such as 404 or 500 does not set isError, so callers have to look at status as
        // well.
        EXPECT_FALSE(ev.isError) << ev.errorMessage.toStdString();
        EXPECT_EQ(ev.status, status);
        EXPECT_EQ(ev.response.toStdString(), body);
        EXPECT_TRUE(ev.errorMessage.isEmpty());
    }
}

TEST_F(HttpTest, NetworkFailuresReportOnceAsErrors) {
    peer.cut("GET", "/cut", std::string(1000, 'x'), 50000);
    struct Case {
        const char* what;
        QString url;
        HttpOptions options;
    };
    HttpOptions missingFile;
    // The file is never created, so this request has to fail on the client's side; the hit count
    // at the end confirms that it did not reach the peer.
    missingFile.bodyFile = dir.filePath("no-such-file");
    const std::vector<Case> cases = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(HttpPeer::unusedPort()), {}},
        {"cut short", peer.url("/cut"), {}},
        {"missing body file", peer.url("/x"), missingFile},
        {"bad url", QStringLiteral("not a url"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        const int id = http->request(c.url, c.options.bodyFile.isEmpty() ? "GET" : "POST", record(), c.options);
        EXPECT_TRUE(events.empty()) << "called back inside request()";
        ASSERT_TRUE(pumpUntil(sched, [&] { return !events.empty(); }, 5000, 0));
        pumpFor(30);
        // 60 000 ms is more than the default limit of 30 000, so a timer left behind by the
        // finished request would fire here.
        sched.advanceBy(60000);   // a time-out after the end must not call again
        pumpFor(10);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].isError);
        EXPECT_FALSE(events[0].errorMessage.isEmpty());
        // "timeout" is the exact message of an expired request, so no other failure may use it.
        EXPECT_NE(events[0].errorMessage, "timeout");
        EXPECT_EQ(events[0].requestId, id);
        EXPECT_TRUE(events[0].response.isEmpty());
        // A reply that is cut short may already have delivered its status. The other cases never
        // got a reply and report -1.
        if (std::string(c.what) != "cut short") { EXPECT_EQ(events[0].status, -1); }
        EXPECT_FALSE(http->isPending(id));
    }
    EXPECT_EQ(peer.hits("/x"), 0);
}

TEST_F(HttpTest, TimeOutRunsOnVirtualTimeAndCallsBackOnce) {
    peer.stall("GET", "/stall");
    struct Case {
        double seconds;   // 0: the default
        qint64 expectMs;
    };
    for (const Case c : {Case{32, 32000}, Case{0, 30000}}) {
        SCOPED_TRACE(c.expectMs);
        events.clear();
        HttpOptions o;
        if (c.seconds > 0) o.timeoutSeconds = c.seconds;
        // Virtual time is not set back between the cases, so each one measures from its own start.
        const qint64 t0 = sched.getTimer();
        http->request(peer.url("/stall"), "GET", record(), o);
        waitStalled(c.seconds > 0 ? 1 : 2);
        // Stops one millisecond early: at 31 999 of 32 000 nothing may have happened, and the
        // single step further down must end the request.
        sched.advanceBy(c.expectMs - 1);
        pumpFor(30);
        EXPECT_TRUE(events.empty());
        sched.advanceBy(1);
        // There is no pump between the step and this check, so the time-out has to reach the
        // listener within advanceBy() itself.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].isError);
        EXPECT_EQ(events[0].status, -1);
        EXPECT_EQ(events[0].errorMessage, "timeout");
        EXPECT_EQ(sched.getTimer() - t0, c.expectMs);
        pumpFor(30);
        sched.advanceBy(100000);
        EXPECT_EQ(events.size(), 1u);
        EXPECT_EQ(http->pendingCount(), 0);
    }
}

TEST_F(HttpTest, CancelEndsSilently) {
    peer.stall("GET", "/stall");
    std::vector<HttpProgress> progress;
    HttpOptions o;
    o.progress = [&](const HttpProgress& p) { progress.push_back(p); };

    // Cancelled while the server sits on it.
    const int a = http->request(peer.url("/stall"), "GET", record(), o);
    waitStalled();
    // Some progress may rightly have been reported before the cancel, so only growth after this
    // point counts as wrong.
    const size_t progressBefore = progress.size();
    EXPECT_TRUE(http->cancel(a));
    // The first cancel has already removed the request, so a second one finds nothing and returns
    // false.
    EXPECT_FALSE(http->cancel(a));
    // Cancelled before the event loop ever saw it.
    const int b = http->request(peer.url("/stall"), "GET", record(), o);
    EXPECT_TRUE(http->cancel(b));

    pumpFor(50);
    // Goes far past the default time-out, which would expose a timer that survived its cancelled
    // request.
    sched.advanceBy(120000);
    pumpFor(20);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(progress.size(), progressBefore);
    // The second request was cancelled before the event loop ran, so it may not even have reported
    // "began".
    for (const auto& p : progress) EXPECT_NE(p.requestId, b);
    EXPECT_EQ(http->pendingCount(), 0);
    EXPECT_FALSE(http->cancel(12345));
}

TEST_F(HttpTest, DownloadStreamsIntoTheFile) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content += bytesOfAll256();
    PeerResponse r = PeerResponse::text(200, content, "application/octet-stream");
    r.headers = {{"dropbox-api-result", "{\"size\":256000}"}};
    peer.reply("POST", "/dl", r);
    peer.reply("POST", "/empty", PeerResponse::text(200, "", "application/octet-stream"));

    HttpOptions o;
    // The path is relative to the given folder, and media/new does not exist yet, so the download
    // has to create it.
    o.response = HttpDownload{"media/new/clip.bin", dir.path()};
    const HttpEvent ev = send("/dl", "POST", o);
    EXPECT_FALSE(ev.isError) << ev.errorMessage.toStdString();
    EXPECT_EQ(ev.status, 200);
    // For a download that succeeds, response holds the full path of the file and not the body.
    EXPECT_EQ(ev.response, dir.filePath("media/new/clip.bin"));
    EXPECT_TRUE(readAll(ev.response).toStdString() == content);
    EXPECT_EQ(ev.header("Dropbox-Api-Result"), "{\"size\":256000}");

    // An empty body still makes (or empties) the file.
    writeFile(dir.filePath("e.txt"), "old");
    o.response = HttpDownload{"e.txt", dir.path()};
    const HttpEvent empty = send("/empty", "POST", o);
    EXPECT_FALSE(empty.isError);
    // An empty result also proves that the file exists, as readAll() would otherwise return
    // "<missing>".
    EXPECT_EQ(readAll(dir.filePath("e.txt")), "");
    // Compares the whole tree, so a temporary file left behind by either download would fail the
    // test.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"e.txt", "media/new/clip.bin"}));
}

TEST_F(HttpTest, FailedDownloadLeavesTheTargetAsItWas) {
    peer.reply("POST", "/409", PeerResponse::text(409, "{\"error_summary\": \"path/not_found/\"}", "application/json"));
    peer.cut("POST", "/cut", std::string(70000, 'n'), 200000);
    peer.stall("POST", "/stall");
    const QString target = dir.filePath("assessment.json");

    struct Case {
        const char* path;
        bool cancel;
        bool isError;
        int status;
    };
    // The 409 is a reply and not an error, the cut one had its 200 before it broke off, and the
    // stalled one ends by time-out with -1. The cancelled case produces no event, so its last two
    // values are never compared.
    for (const Case& c : {Case{"/409", false, false, 409}, Case{"/cut", false, true, 200},
                          Case{"/stall", false, true, -1}, Case{"/stall", true, false, 0}}) {
        SCOPED_TRACE(std::string(c.path) + (c.cancel ? " cancelled" : ""));
        writeFile(target, "old content");
        events.clear();
        HttpOptions o;
        o.response = HttpDownload{"assessment.json", dir.path()};
        o.timeoutSeconds = 32;
        const int id = http->request(peer.url(c.path), "POST", record(), o);
        if (std::string(c.path) == "/stall") {
            // The peer's count carries over from case to case, so the target is one more than
            // before: 1 for the time-out and 2 for the cancel.
            waitStalled(peer.stalledCount() + 1);
            if (c.cancel) http->cancel(id);
            else sched.advanceBy(32000);
            pumpFor(30);
        } else {
            ASSERT_TRUE(pumpUntil(sched, [&] { return !events.empty(); }, 5000, 0));
        }
        // The cut reply fails after its 200 has come in, so a good status alone is no reason to
        // replace the target: the old content must stay until the body is complete.
        EXPECT_EQ(readAll(target), "old content");
        EXPECT_EQ(filesIn(dir.path()), QStringList{"assessment.json"});
        if (c.cancel) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].isError, c.isError);
        EXPECT_EQ(events[0].status, c.status);
        // The error body arrives as text in response, so the caller can read the reason although
        // it asked for a file.
        if (c.status == 409) { EXPECT_EQ(events[0].response, "{\"error_summary\": \"path/not_found/\"}"); }
    }
}

TEST_F(HttpTest, DownloadCanKeepAnErrorBody) {
    peer.reply("POST", "/zip", PeerResponse::text(404, "not there", "application/octet-stream"));
    HttpOptions o;
    // The third value asks for the body to be saved whatever the status. The 404 text then lands
    // in the file and response holds its path, unlike the 409 above, which left the target
    // untouched.
    o.response = HttpDownload{"all.zip", dir.path(), true};
    const HttpEvent ev = send("/zip", "POST", o);
    EXPECT_FALSE(ev.isError);
    EXPECT_EQ(ev.status, 404);
    EXPECT_EQ(ev.response, dir.filePath("all.zip"));
    EXPECT_EQ(readAll(dir.filePath("all.zip")), "not there");
}

TEST_F(HttpTest, UnwritableDownloadIsAnError) {
    peer.reply("GET", "/f", PeerResponse::text(200, "data", "application/octet-stream"));
    // An ordinary file takes the name the download needs for a folder, so the target can be
    // neither created nor opened.
    writeFile(dir.filePath("blocker"), "a file where a folder should be");
    HttpOptions o;
    o.response = HttpDownload{"blocker/inner.txt", dir.path()};
    const HttpEvent ev = send("/f", "GET", o);
    EXPECT_TRUE(ev.isError);
    // The reply itself was fine, so its status stays 200 although the event is an error. A status
    // of 200 alone therefore does not mean that the file was written.
    EXPECT_EQ(ev.status, 200);
    EXPECT_TRUE(ev.errorMessage.contains("cannot write"));
    EXPECT_EQ(filesIn(dir.path()), QStringList{"blocker"});
}

TEST_F(HttpTest, ProgressRunsFromBeganToEndedBeforeTheListener) {
    const std::string content(400000, 'p');
    peer.reply("GET", "/big", PeerResponse::text(200, content, "application/octet-stream"));
    std::vector<QString> order;
    std::vector<HttpProgress> progress;
    HttpOptions o;
    // Both callbacks append to the same list, which makes their relative order visible.
    o.progress = [&](const HttpProgress& p) {
        progress.push_back(p);
        order.push_back(p.phase);
    };
    events.clear();
    const int id = http->request(peer.url("/big"), "GET", [&](const HttpEvent& e) {
        events.push_back(e);
        order.push_back("listener");
    }, o);
    // Progress must not run inside request() either, not even "began".
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(pumpUntil(sched, [&] { return !events.empty(); }, 5000, 0));
    pumpFor(20);

    // The least possible sequence is began, one progress, ended, listener. It also keeps the index
    // size() - 2 below within range.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(order.front(), "began");
    EXPECT_EQ(order[order.size() - 2], "ended");
    EXPECT_EQ(order.back(), "listener");
    EXPECT_EQ(std::count(order.begin(), order.end(), "began"), 1);
    EXPECT_EQ(std::count(order.begin(), order.end(), "ended"), 1);
    EXPECT_GE(std::count(order.begin(), order.end(), "progress"), 1);
    qint64 last = 0;
    for (const auto& p : progress) {
        EXPECT_EQ(p.requestId, id);
        // Counts may repeat but never fall, and the last one must equal the full 400 000 bytes.
        EXPECT_GE(p.bytesTransferred, last);
        last = p.bytesTransferred;
    }
    EXPECT_EQ(progress.back().bytesTransferred, qint64(content.size()));
    EXPECT_EQ(progress.back().bytesEstimated, qint64(content.size()));
    EXPECT_EQ(events[0].response.size(), qsizetype(content.size()));
}

TEST_F(HttpTest, UploadProgressCountsBytesSent) {
    peer.echo("POST", "/up");
    std::vector<HttpProgress> progress;
    HttpOptions o;
    o.body = QByteArray(300000, 'u');
    // Switches the counts from the reply to the request body. The echo answers with a JSON object
    // of a different length, so the exact 300 000 at the end shows that sent bytes were counted.
    o.progressUpload = true;
    o.progress = [&](const HttpProgress& p) { progress.push_back(p); };
    const HttpEvent ev = send("/up", "POST", o);
    EXPECT_FALSE(ev.isError);
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front().phase, "began");
    EXPECT_EQ(progress.back().phase, "ended");
    EXPECT_EQ(progress.back().bytesTransferred, 300000);
    EXPECT_EQ(progress.back().bytesEstimated, 300000);
}

TEST_F(HttpTest, ListenerMayThrowOrStartTheNextRequest) {
    peer.reply("GET", "/a", PeerResponse::text(200, "a"));
    peer.reply("GET", "/b", PeerResponse::text(200, "b"));
    std::vector<QString> got;
    http->request(peer.url("/a"), "GET", [&](const HttpEvent& e) {
        got.push_back(e.response);
        // The next request starts while the listener of the first is still running, so the client
        // must allow request() to be entered from a callback.
        http->request(peer.url("/b"), "GET", [&](const HttpEvent& e2) { got.push_back(e2.response); });
        // The exception must not escape into the event loop or take the new request down with it.
        // The dispatcher catches and counts it, hence the error count of 1 below.
        throw std::runtime_error("listener failed");
    });
    ASSERT_TRUE(pumpUntil(sched, [&] { return got.size() == 2; }, 5000, 0));
    EXPECT_EQ(got, (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(dispatcher.errorCount(), 1);
}

TEST_F(HttpTest, DestroyingTheClientDropsOutstandingRequests) {
    peer.stall("GET", "/stall");
    http->request(peer.url("/stall"), "GET", record());
    waitStalled();
    // Destroys the client while the peer still holds its request. The reset in TearDown then finds
    // an empty pointer and does nothing.
    http.reset();
    sched.advanceBy(60000);
    pumpFor(30);
    EXPECT_TRUE(events.empty());
    // The request's time-out must go together with the client, or it would later fire for an
    // object that no longer exists.
    EXPECT_EQ(sched.activeTimerCount(), 0);
}

} // namespace
