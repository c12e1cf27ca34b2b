// The display-side helpers of utils (blinks), the device export, the log
// uploads against a local HTTP peer, the function trace kept in AppState,
// the console dump and the colour ramp.
#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/scope.h"
#include "platform/scheduler.h"
#include "platform/secrets.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

namespace {

// --- blinks ---

struct BlinkTest : ::testing::Test {
    // Members are built in the order they are declared and torn down in reverse, so the clock and
    // dispatcher must stand before the scheduler, and all three before the display that is given
    // them. Time moves only when a test calls advanceBy, which makes each blink phase exact.
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Display display{sched, dispatcher, 320, 480};
    plat::Rect* rect = display.newRect(nullptr, 100, 100, 50, 20);

    // A blink keeps its timer id as an int in the object's props, under "trans" for opacity and
    // "colorTrans" for colour. This is false both when the property is gone and when its timer has
    // ended, so it does not matter which of the two a stop does.
    bool blinkRunning(const QString& key) const {
        return rect->props.contains(key) && sched.isActive(plat::TimerHandle{rect->props.value(key).toInt()});
    }
};

// Pins the phase of the blink: the object keeps its own opacity for one whole period and changes
// at the end of it. With a period of 300 that means 0.8 up to 299, 0.2 from 300 and 0.8 again from
// 600.
TEST_F(BlinkTest, AlphaAlternatesEachPeriodAndStopRestoresIt) {
    rect->setAlpha(0.8);
    utils::startBlink(rect, 300, 0.2);
    // {time after the start, opacity then}
    const std::pair<qint64, double> steps[] = {{299, 0.8}, {300, 0.2}, {599, 0.2}, {600, 0.8}, {900, 0.2}};
    qint64 now = 0;
    for (const auto& [t, alpha] : steps) {
        // The table holds absolute times while advanceBy takes a distance, so the difference is
        // passed: 299, 1, 299, 1 and 300. The pairs around 300 and 600 catch a change that comes
        // one millisecond early or late.
        sched.advanceBy(t - now);
        now = t;
        EXPECT_DOUBLE_EQ(rect->alpha(), alpha) << "at " << t;
    }

    // Called again while dimmed: the first call's opacities stay (the new
    // dimmed value is ignored), the new period applies.
    utils::startBlink(rect, 100, 0.5);
    // The loop ended at 900 with the object dimmed, so the first tick of the new 100 ms period
    // brings back 0.8 and the second dims to 0.2. Had the second call taken over its own values,
    // 0.5 would show here or 0.2 would count as the normal opacity.
    sched.advanceBy(100);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.8);
    sched.advanceBy(100);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.2);

    // The id is read before the stop, so the check below does not depend on the property still
    // being there afterwards.
    const plat::TimerHandle timer{rect->props.value("trans").toInt()};
    utils::stopBlink(rect);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.8);
    EXPECT_FALSE(sched.isActive(timer));
    // Ten of the 100 ms periods pass, so a timer that had survived would have had many chances to
    // change the opacity.
    sched.advanceBy(1000);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.8);

    // The next blink starts from the opacity of its own moment.
    rect->setAlpha(0.35);
    // A dimmed value of 0.1 and a start of 0.35 differ from every number used above, so a
    // remembered 0.8 or 0.2 from the earlier blink would be noticed.
    utils::startBlink(rect, 0, 0.1);   // the default period
    sched.advanceBy(300);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.1);
    utils::stopBlink(rect);
    EXPECT_DOUBLE_EQ(rect->alpha(), 0.35);
}

// Removing an object without stopping its blinks first must not leave timers that go on working on
// it.
TEST_F(BlinkTest, ARemovedObjectEndsItsBlinkTimers) {
    utils::startBlink(rect, 300, 0);
    utils::startColorBlink(rect, 500, "FF0000", "00FF00");
    // Both ids are copied out while the object still exists, because its props must not be read
    // after removeSelf.
    const plat::TimerHandle alphaTimer{rect->props.value("trans").toInt()};
    const plat::TimerHandle colorTimer{rect->props.value("colorTrans").toInt()};
    rect->removeSelf();
    // Clears the fixture's pointer so that nothing later in the test can reach the removed object
    // through it.
    rect = nullptr;
    // Long enough for three opacity ticks and two colour ticks. The timers are therefore allowed
    // to end at their next tick and need not stop at the moment of removal.
    sched.advanceBy(1000);
    EXPECT_FALSE(sched.isActive(alphaTimer));
    EXPECT_FALSE(sched.isActive(colorTimer));
}

TEST_F(BlinkTest, ColourAlternatesWithItsOpacityAndStopRestoresTheDefault) {
    // The props are set before the blink starts: "opacity" is the alpha expected with each blink
    // colour, and "defaultColor" is the fill expected after the stop.
    rect->props.insert("opacity", 0.5);
    rect->props.insert("defaultColor", "00FF00");
    utils::startColorBlink(rect, 500, "FF0000", "0000FF");
    // The first colour is noted in "myColor" at once, before any tick. That is why the first tick,
    // at 500, shows the second colour, blue, and red follows at 1000.
    EXPECT_EQ(rect->props.value("myColor").toString(), "FF0000");
    // {time, expected red, green, blue}
    struct Step {
        qint64 t;
        int r, g, b;
    };
    const Step steps[] = {{500, 0, 0, 255}, {1000, 255, 0, 0}, {1500, 0, 0, 255}};
    qint64 now = 0;
    for (const Step& s : steps) {
        sched.advanceBy(s.t - now);
        now = s.t;
        const QColor c = rect->fillColor();
        EXPECT_EQ(c.red(), s.r) << s.t;
        EXPECT_EQ(c.green(), s.g) << s.t;
        EXPECT_EQ(c.blue(), s.b) << s.t;
        // Alpha is compared loosely because a colour stores it in whole steps, so 0.5 need not
        // come back exactly.
        EXPECT_NEAR(c.alphaF(), 0.5, 0.01) << s.t;
    }
    utils::stopColorBlink(rect);
    EXPECT_FALSE(blinkRunning("colorTrans"));
    // rgb() leaves the alpha out, so the opacity needs its own check on the next line.
    EXPECT_EQ(rect->fillColor().rgb(), QColor(0, 255, 0).rgb());
    EXPECT_NEAR(rect->fillColor().alphaF(), 0.5, 0.01);
    sched.advanceBy(2000);
    EXPECT_EQ(rect->fillColor().rgb(), QColor(0, 255, 0).rgb());

    // Without colours of its own the object ends white.
    plat::Rect* plain = display.newRect(nullptr, 0, 0, 10, 10);
    // Starts black, so the white expected after the stop cannot simply be the fill the object had
    // before the blink.
    plain->setFillColor(0, 0, 0);
    // A period of 0 leaves the choice to the function; the checks expect the second colour to show
    // once 500 ms have passed.
    utils::startColorBlink(plain, 0, "123456", "654321");
    sched.advanceBy(500);
    // Through hex: each component cut down to two decimals.
    const convertcolor::Color b = convertcolor::hex("654321");
    // The expected value comes from the same hex conversion, not from the raw bytes: 0x65 is
    // 101/255 = 0.396, cut to 0.39, which is about 99 of 255. The tolerance of one step covers the
    // rounding when the fill is stored.
    EXPECT_NEAR(plain->fillColor().redF(), b.r, 1.0 / 255);
    EXPECT_NEAR(plain->fillColor().greenF(), b.g, 1.0 / 255);
    EXPECT_NEAR(plain->fillColor().blueF(), b.b, 1.0 / 255);
    EXPECT_NE(plain->fillColor().rgb(), QColor(0x12, 0x34, 0x56).rgb());
    utils::stopColorBlink(plain);
    EXPECT_EQ(plain->fillColor().rgb(), QColor(255, 255, 255).rgb());
    // No "opacity" property was set on this object, so the stop leaves it fully opaque.
    EXPECT_EQ(plain->fillColor().alpha(), 255);
}

// --- export ---

TEST(UtilsExport, HandsTheFileToTheDeviceAndReportsWhereItWent) {
    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    plat::Storage storage{plat::StorageFolders{dir.filePath("docs"), dir.filePath("tmp"), dir.filePath("caches"),
                                               dir.filePath("res")}};
    ASSERT_TRUE(storage.writeText("sessionData_260105_090000.csv", "h\n1"));
    plat::Device device(sched, dispatcher, plat::desktopFacts("1.0"));

    // An injected answer: the exporter sees the documents-folder path and the name.
    std::vector<plat::ExportRequest> seen;
    QString answer = QStringLiteral("/picked/sessionData.csv");
    // The lambda holds answer by reference, so changing that variable later changes what the
    // exporter returns without installing it again.
    device.setFileExporter([&](const plat::ExportRequest& r) {
        seen.push_back(r);
        return answer;
    });
    std::vector<QString> results;
    utils::exportFileToDevice(device, storage, "sessionData_260105_090000.csv", plat::Folder::Documents,
                              [&](const QString& dest) { results.push_back(dest); });
    EXPECT_TRUE(results.empty());   // the answer comes later
    // The result is delivered through the scheduler, so virtual time has to move before either
    // vector may be looked at.
    sched.advanceBy(1);
    ASSERT_EQ(seen.size(), 1u);
    // The exporter gets a full path, while the caller gave just a name and a folder.
    EXPECT_EQ(seen[0].sourcePath, storage.path("sessionData_260105_090000.csv"));
    EXPECT_EQ(seen[0].suggestedName, "sessionData_260105_090000.csv");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], answer);

    // Cancelled by the user.
    answer.clear();
    // An empty path from the exporter means cancelled. The callback still runs, with an empty
    // destination, so a caller always learns in this case that the export is over.
    utils::exportFileToDevice(device, storage, "sessionData_260105_090000.csv", plat::Folder::Documents,
                              [&](const QString& dest) { results.push_back(dest); });
    sched.advanceBy(1);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[1].isEmpty());

    // The desktop: a copy in the export folder.
    device.setFileExporter({});
    // With the injected exporter taken away, the device copies into this folder, which is not
    // created by the test beforehand.
    device.setExportFolder(dir.filePath("exported"));
    utils::exportFileToDevice(device, storage, "sessionData_260105_090000.csv", plat::Folder::Documents,
                              [&](const QString& dest) { results.push_back(dest); });
    sched.advanceBy(1);
    ASSERT_EQ(results.size(), 3u);
    // The reported destination is opened as it stands, which proves both that the path is usable
    // and that the content arrived whole.
    QFile copy(results[2]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << results[2].toStdString();
    EXPECT_EQ(copy.readAll(), "h\n1");
}

// --- log uploads ---

class LogUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(peer.start());
        // The state keeps a bare pointer to the fixture's settings and does not own them; uploads
        // find the list of waiting files through it.
        state.settingsData = &settings;
        state.myDeviceName = QStringLiteral("Lab");
        // The handler captures the fixture and reads replies under the mutex, because setReplies
        // may swap them while the peer is serving. An empty list means that each upload is
        // accepted with 200.
        peer.handle("PUT", "/files/upload_new.php", [this](const peers::PeerRequest& r) {
            std::lock_guard lock(mutex);
            return replies.empty() ? peers::PeerResponse::text(200, "ok") : replyFor(r);
        });
    }
    void TearDown() override {
        // The client goes first, so no request is still open when the peer stops. The peer must
        // stop here and not in its destructor: mutex and replies are declared after it and are
        // destroyed before it, yet the handler uses both.
        http.reset();
        peer.stop();
    }
    // Takes no lock itself, so the caller must hold the mutex, and replies must not be empty.
    // Replies are used up in order except the last, which stays: a single 500 answers every
    // request that follows.
    peers::PeerResponse replyFor(const peers::PeerRequest&) {
        peers::PeerResponse r = replies.front();
        if (replies.size() > 1) replies.erase(replies.begin());
        return r;
    }
    void setReplies(std::vector<peers::PeerResponse> r) {
        std::lock_guard lock(mutex);
        replies = std::move(r);
    }
    utils::LogUploadDeps deps(const QString& url) {
        return {.http = *http, .storage = storage, .scheduler = sched, .timers = timers, .state = state, .uploadUrl = url};
    }
    // Runs an upload to its end (virtual time in steps of `stepMs`).
    utils::LogUploadResult run(const std::optional<QString>& name, const QString& url, qint64 stepMs = 1) {
        // The callback below writes to these locals by reference, so it must have finished before
        // the function returns.
        std::optional<utils::LogUploadResult> result;
        int calls = 0;
        utils::uploadFile(deps(url), name, [&](const utils::LogUploadResult& r) {
            result = r;
            ++calls;
        });
        EXPECT_TRUE(peers::pumpUntil(sched, [&] { return result.has_value(); }, 10000, stepMs));
        // Keeps pumping for a while after the result, so that a callback wrongly called twice is
        // counted before the check.
        peers::pumpFor(20);
        EXPECT_EQ(calls, 1);
        // If the wait ran out there is no result; an empty one is returned and the test goes on to
        // fail in its own checks.
        return result.value_or(utils::LogUploadResult{});
    }
    QStringList listed() const {
        QStringList out;
        for (const QJsonValue& v : settings.value("uploadFileList").toArray()) out << v.toString();
        return out;
    }
    // Reads the list back from the settings file, where listed() asks the settings object.
    // Comparing the two shows that a change was saved and not just held in memory. A missing file
    // gives an empty list.
    QStringList storedList() const {
        const auto stored = storage.loadTable(SettingsData::kFileName);
        QStringList out;
        if (stored)
            for (const QJsonValue& v : stored->value("uploadFileList").toArray()) out << v.toString();
        return out;
    }
    // The peer's address without a trailing "/".
    QString url() const {
        QString u = peer.url(QStringLiteral("/"));
        u.chop(1);
        return u;
    }

    // The folder comes first because the storage and secret paths below are built from it while
    // the members are initialised, and it is removed last.
    QTemporaryDir dir;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    std::unique_ptr<plat::Http> http = std::make_unique<plat::Http>(sched, dispatcher);
    plat::Scope timers{sched};
    plat::Storage storage{plat::StorageFolders{dir.filePath("docs"), dir.filePath("tmp"), dir.filePath("caches"),
                                               dir.filePath("res")}};
    plat::FileSecretStore secrets{QDir(dir.path()).filePath("secrets/secrets.json")};
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    AppState state;
    peers::HttpPeer peer;
    std::mutex mutex;
    std::vector<peers::PeerResponse> replies;
};

TEST_F(LogUploadTest, AFailedUploadKeepsTheFileAndASuccessfulOneDeletesItThenTheNextFollows) {
    // The log under its plain name is the one still being written; the upload renames it to device
    // name, log name and time. The older one stands for a log left over from an earlier failure.
    ASSERT_TRUE(storage.writeText("OrvellLog.csv", "t,event\n1,connect"));
    ASSERT_TRUE(storage.writeText("Lab_OrvellLog_251231_080000.csv", "older log"));
    ASSERT_TRUE(settings.set("uploadFileList", QJsonArray{"Lab_OrvellLog_251231_080000.csv"}));
    // Worked out before the run, because pumping moves the virtual clock on and the name carries
    // the time at which the upload began.
    const QString stamped = "Lab_OrvellLog_" + sched.date("%y%m%d_%H%M%S") + ".csv";

    // The server fails: the renamed log stays, on disk and on the list (saved).
    setReplies({peers::PeerResponse::text(500, "server error")});
    utils::LogUploadResult r = run(std::nullopt, url());
    // The failed name is the fresh log, so it is sent ahead of the older one although it is added
    // at the end of the list.
    EXPECT_EQ(r.failed, stamped);
    EXPECT_TRUE(r.uploaded.isEmpty());
    EXPECT_FALSE(storage.exists("OrvellLog.csv"));
    EXPECT_EQ(storage.readText(stamped).value_or(""), "t,event\n1,connect");
    EXPECT_TRUE(storage.exists("Lab_OrvellLog_251231_080000.csv"));
    EXPECT_EQ(listed(), (QStringList{"Lab_OrvellLog_251231_080000.csv", stamped}));
    EXPECT_EQ(storedList(), listed());
    // One request in all: after the first failure the older log is not tried.
    ASSERT_EQ(peer.requests().size(), 1u);
    const peers::PeerRequest sent = peer.requests()[0];
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.header("filename"), stamped.toStdString());
    // Finding the text at position 0 is a prefix test, so a charset may follow the type.
    EXPECT_EQ(sent.header("Content-Type").rfind("text/plain", 0), 0u);
    EXPECT_EQ(sent.body, "t,event\n1,connect");

    // Now the server takes them: every listed log goes, each deleted after its upload.
    setReplies({});
    // Forgets the failed request, so the count of two below covers this run alone.
    peer.clearLog();
    // There is no plain-named log any more, so this run is fed by the list alone and follows its
    // order, older log first.
    r = run(std::nullopt, url());
    EXPECT_TRUE(r.failed.isEmpty());
    EXPECT_EQ(r.uploaded, (QStringList{"Lab_OrvellLog_251231_080000.csv", stamped}));
    EXPECT_FALSE(storage.exists(stamped));
    EXPECT_FALSE(storage.exists("Lab_OrvellLog_251231_080000.csv"));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(storedList().isEmpty());
    ASSERT_EQ(peer.requests().size(), 2u);
    EXPECT_EQ(peer.requests()[0].body, "older log");
}

TEST_F(LogUploadTest, EveryKindOfFailureKeepsTheFile) {
    struct Case {
        const char* what;
        // A function and not a string, so the address is worked out when its case is reached; an
        // unused port is thus picked just before it is needed.
        std::function<QString()> url;
        std::vector<peers::PeerResponse> replies;
        // Virtual milliseconds per pump step. Steps of 500 reach the 60 s limit in 120 rounds,
        // where steps of 1 would take 60000.
        qint64 stepMs;
    };
    const Case cases[] = {
        {"refused", [] { return QStringLiteral("http://127.0.0.1:%1").arg(peers::HttpPeer::unusedPort()); }, {}, 1},
        {"no host set", [] { return QString(); }, {}, 1},
        {"not found", [this] { return url(); }, {peers::PeerResponse::text(404, "no")}, 1},
        // No answer: the 60 s time-out on virtual time ends it.
        {"stalled", [this] { return url(); }, {peers::PeerResponse::stalled()}, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(storage.writeText("Lab_OrvellLog_260101_000000.csv", "log"));
        setReplies(c.replies);
        const qint64 before = sched.getTimer();
        // A name is given here, so that one file is sent as it is, without renaming and without
        // the list being filled first.
        const utils::LogUploadResult r = run(QStringLiteral("Lab_OrvellLog_260101_000000.csv"), c.url(), c.stepMs);
        EXPECT_EQ(r.failed, "Lab_OrvellLog_260101_000000.csv");
        EXPECT_EQ(storage.readText("Lab_OrvellLog_260101_000000.csv").value_or(""), "log");
        // Wrapped in a string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.what) == "stalled") {
            // The upper bound leaves room for one 500 ms step past the limit and for the extra
            // pumping in run().
            EXPECT_GE(sched.getTimer() - before, 60000);
            EXPECT_LT(sched.getTimer() - before, 61000);
        }
    }
}

TEST_F(LogUploadTest, ListedNamesWithoutAFileAreDroppedAndTheRestGoes) {
    ASSERT_TRUE(storage.writeText("b.csv", "b"));
    // "gone.csv" is never written. It must neither count as a failure, which would stop the run
    // before "b.csv", nor cost a request, and it must leave the list as well.
    ASSERT_TRUE(settings.set("uploadFileList", QJsonArray{"gone.csv", "b.csv"}));
    const utils::LogUploadResult r = run(std::nullopt, url());
    EXPECT_EQ(r.uploaded, QStringList{"b.csv"});
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(peer.requests().size(), 1u);
}

// --- function trace ---

TEST(UtilsFunctionTrace, KeepsTheTenNewestInAppStateAlsoThroughTheCloudDeps) {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    AppState state;
    // Eleven entries, one more than the trace holds, at 100, 200 and so on to 1100 ms. The entry
    // of page1 at 100 has to fall out.
    for (int i = 1; i <= 11; ++i) {
        sched.advanceBy(100);
        utils::updateFunctionTrace(state, sched, QStringLiteral("page%1").arg(i));
    }
    ASSERT_EQ(state.functionTrace.size(), 10);
    // The newest entry stands first, written as the scheduler's time, two colons and the name.
    EXPECT_EQ(state.functionTrace.first().toString(), "1100::page11");
    EXPECT_EQ(state.functionTrace.last().toString(), "200::page2");
    sched.advanceBy(5);
    // Without a name the entry reads "nil". The trace was full, so page2 drops out and the size
    // stays at ten.
    utils::updateFunctionTrace(state, sched);
    EXPECT_EQ(state.functionTrace.first().toString(), "1105::nil");
    EXPECT_EQ(state.functionTrace.size(), 10);

    // The cloud operations write the same trace unless told otherwise.
    QTemporaryDir dir;
    plat::Http http(sched, dispatcher);
    plat::Storage storage{plat::StorageFolders{dir.filePath("docs"), dir.filePath("tmp"), dir.filePath("caches"),
                                               dir.filePath("res")}};
    cloud::dropboxapi api({.http = http, .scheduler = sched, .dispatcher = dispatcher, .storage = storage, .config = {}});
    plat::Scope timers(sched);
    const utils::CloudDeps deps{.fileStore = api, .storage = storage, .scheduler = sched, .timers = timers, .state = state};
    // This overload takes its state and scheduler from the deps. The clock has not moved since the
    // last entry, so the time is 1105 again.
    utils::updateFunctionTrace(deps, QStringLiteral("utils:downloadAdminUsers"));
    EXPECT_EQ(state.functionTrace.first().toString(), "1105::utils:downloadAdminUsers");
    EXPECT_EQ(state.functionTrace.size(), 10);
}

// --- console dump ---

QStringList* g_console = nullptr;   // the capture of one test, set while it runs
// Qt takes a plain function pointer as message handler, which cannot carry captured variables;
// hence the global pointer. Messages that arrive while it is null are dropped.
void captureConsole(QtMsgType, const QMessageLogContext&, const QString& msg) {
    if (g_console) g_console->append(msg);
}

TEST(UtilsPrintR, DumpsNestedTablesAndNeverASecret) {
    // Secrets sit at the top level, in a nested table and in a table inside an array, so hiding
    // them at the first level alone would not pass.
    const QJsonObject record{
        {"userName", "jane"},
        {"idToken", "eyJ-id-secret"},
        {"refreshToken", "refresh-secret"},
        {"sound", QJsonObject{{"volume", 0.5}, {"user_token", "legacy-secret"}}},
        {"patterns", QJsonArray{"Alpha", QJsonObject{{"idToken", "nested-secret"}}}},
        {"onlineSession", false},
    };
    QStringList console;
    g_console = &console;
    // Installed around the one call and put back before the checks, so test failures are reported
    // through the normal handler. The global pointer is cleared too, as it points to a local list.
    const QtMessageHandler previous = qInstallMessageHandler(captureConsole);
    utils::print_r(record);
    qInstallMessageHandler(previous);
    g_console = nullptr;

    const QString out = console.join('\n');
    // Looks for the secret values themselves, so a leak is reported by name, apart from any
    // difference in layout found by the full comparison below.
    for (const char* secret : {"eyJ-id-secret", "refresh-secret", "legacy-secret", "nested-secret"})
        EXPECT_FALSE(out.contains(secret)) << secret;
    // Keys come out sorted because QJsonObject keeps them so, not in the order written above.
    // Array items count from 1, and each level adds two spaces.
    EXPECT_EQ(out, "{\n"
                   "  [idToken] => (hidden)\n"
                   "  [onlineSession] => false\n"
                   "  [patterns] => {\n"
                   "    [1] => Alpha\n"
                   "    [2] => {\n"
                   "      [idToken] => (hidden)\n"
                   "    }\n"
                   "  }\n"
                   "  [refreshToken] => (hidden)\n"
                   "  [sound] => {\n"
                   "    [user_token] => (hidden)\n"
                   "    [volume] => 0.5\n"
                   "  }\n"
                   "  [userName] => jane\n"
                   "}");
}

// --- colours and copies ---

TEST(UtilsHsl, RampsFromGreenThroughYellowToRed) {
    struct Case {
        double v, r, g, b;
    };
    // From 10 to 47 red climbs by 0.012 per unit: 30 gives 0.24 + 20 * 0.012 = 0.48. Between 48
    // and 52 both stay at 0.72; the slope alone would give 0.696 at 48. Above that green falls at
    // the same rate from 50: 70 gives 0.72 - 20 * 0.012 = 0.48. Below 10 and above 90 the end
    // values hold.
    const Case cases[] = {
        {0, 0.24, 0.72, 0},  {10, 0.24, 0.72, 0}, {30, 0.48, 0.72, 0}, {47, 0.684, 0.72, 0}, {48, 0.72, 0.72, 0},
        {50, 0.72, 0.72, 0}, {52, 0.72, 0.72, 0}, {70, 0.72, 0.48, 0}, {90, 0.72, 0.24, 0},  {95, 0.72, 0.24, 0},
    };
    for (const Case& c : cases) {
        const auto rgb = utils::hsl(c.v);
        EXPECT_NEAR(rgb[0], c.r, 1e-9) << c.v;
        EXPECT_NEAR(rgb[1], c.g, 1e-9) << c.v;
        EXPECT_NEAR(rgb[2], c.b, 1e-9) << c.v;
    }
}

TEST(UtilsCopies, ChangingACopyAtAnyDepthLeavesTheOriginal) {
    const QJsonObject original{{"a", QJsonObject{{"b", QJsonArray{1, 2}}}}};
    QJsonObject copy = utils::copyTable(original).toObject();
    // toObject and toArray return values, not views into the copy, so the change has to be written
    // back from the inside out: array into "a", then "a" into the copy.
    QJsonObject a = copy["a"].toObject();
    QJsonArray b = a["b"].toArray();
    b[0] = 99;
    a["b"] = b;
    copy["a"] = a;
    EXPECT_EQ(original["a"].toObject()["b"].toArray()[0].toInt(), 1);
    // Shows that the change really reached the copy; otherwise the untouched original would prove
    // nothing.
    EXPECT_EQ(copy["a"].toObject()["b"].toArray()[0].toInt(), 99);

    // The same rule for variant maps, where the inner map is also taken out, changed and put back.
    QVariantMap map{{"inner", QVariantMap{{"x", 1}}}};
    QVariantMap mapCopy = utils::deepCopy(map);
    QVariantMap inner = mapCopy["inner"].toMap();
    inner["x"] = 2;
    mapCopy["inner"] = inner;
    EXPECT_EQ(map["inner"].toMap()["x"].toInt(), 1);
}

} // namespace
