// The configuration downloads against a local file store: a local file is
// replaced only by a reply of status 200 whose body is the file's JSON;
// anything else keeps it, and every failure but a missing file is logged
// under its step's name.
#include "support/app_fixture.h"

#include "assessments/assessment.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

using peers::FileStorePeer;

namespace {

// Holds what outlives a single app: the logged errors, the hook handles and the store. A test may
// call start() many times; each call builds a new app and store, but errors carries over, so a
// loop clears it itself before each case.
struct DownloadsTest : AppFixture {
    std::vector<QJsonObject> errors;
    std::vector<plat::HookHandle> hooks;

    // The order matters. The handles came from a hook inside the app's state and their callback
    // writes to errors, so they go while the app still exists; the app goes before the store it
    // talks to. The store is null if start() never ran.
    void TearDown() override {
        hooks.clear();
        app.reset();
        if (store) store->stop();
    }
    // A fresh app and a fresh, empty store.
    void start(bool loggedIn = true) {
        hooks.clear();
        app.reset();
        if (store) store->stop();
        store = std::make_unique<FileStorePeer>();
        // The gtest ASSERT macros expand to a plain return, so a helper that uses them must return
        // void, and a failure here leaves start() only.
        ASSERT_TRUE(store->start());
        FileStorePeer& peer = *store;
        AppOptions o = options();
        // The URLs and the token belong to the store started just above, so a new store needs a
        // new app too; an app kept from before would still ask the old one.
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", peer.rpcUrl()},
                                                    {"fileStoreContentUrl", peer.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(peer.token())}});
        startApp(o);
        advance(0.3);
        app->state().isLogin = loggedIn;
        app->settings().setInMemory("userName", "jane");
        // Appends each logged record to errors through the captured fixture. It is installed after
        // start-up, so errors raised while the app starts are not collected.
        hooks.push_back(app->state().uploadErrorLog.install([this](const QJsonObject& r) { errors.push_back(r); }));
    }
    plat::Storage& storage() { return app->platform().storage(); }
    assessments::Assessment& seq() { return *app->assessment(); }
    // Runs the scheduler until done holds. The wait is bounded by 8000 ms of real time, after
    // which the result is false, so callers wrap it in ASSERT_TRUE.
    bool pump(const std::function<bool()>& done) {
        return peers::pumpUntil(app->platform().scheduler(), done, 8000, 50);
    }
    // True whenever no request is in flight at this moment, which is also the case before the
    // first one of a chain. Tests that expect a follow-up request therefore also wait for a
    // download count.
    bool settled() { return app->dropboxapi().pendingCount() == 0; }
    // Finds the step's name in any record collected since errors was last cleared; neither the
    // order nor the number of records matters.
    bool logged(const QString& step) const {
        for (const QJsonObject& e : errors)
            if (e["errorInFunction"].toString() == step) return true;
        return false;
    }
    QString text(const QString& file) { return storage().readText(file).value_or("<none>"); }

    std::unique_ptr<FileStorePeer> store;
};

// How the store answers.
enum class Reply { Json, NotJson, Missing, ServerError, Stall };
// One row of the matrix: replaced says whether the local file must take over the sent content,
// logged whether an error under the step's name is expected. A missing file is the one row where
// both are false.
struct ReplyCase {
    const char* what;
    Reply reply;
    bool replaced;
    bool logged;
};
const ReplyCase kReplies[] = {
    {"200 with the file's JSON", Reply::Json, true, false},
    {"200 with a body that is not the file's JSON", Reply::NotJson, false, true},
    {"409, no such file", Reply::Missing, false, false},
    {"500", Reply::ServerError, false, true},
    {"a stall, ended by the 32 s time-out", Reply::Stall, false, true},
};

// The path and the JSON count only for the replies that store a file. The two faults are set on
// the download endpoint as a whole, so they are not tied to the path under test.
void arrange(FileStorePeer& peer, Reply reply, const std::string& path, const std::string& json) {
    switch (reply) {
    case Reply::Json: peer.putFile(path, json); break;
    case Reply::NotJson: peer.putFile(path, "<html>Service Unavailable</html>"); break;
    // Nothing to prepare: the store is fresh, so the path does not exist and the request is
    // answered with 409.
    case Reply::Missing: break;
    case Reply::ServerError: peer.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError, 3); break;
    case Reply::Stall: peer.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::Stall, 3); break;
    }
}

// The callback's answer and the local file are checked apart because they differ when the download
// brings nothing: the answer falls back to "user" while the file keeps its "guided".
TEST_F(DownloadsTest, TheModeFileAcrossTheReplyMatrix) {
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.what);
        errors.clear();
        start();
        // The local mode is neither the sent "assess" nor the fallback "user", so each outcome can
        // be told from the others.
        storage().saveTable({{"userMode", "guided"}}, "mode.json");
        arrange(*store, c.reply, "/jane/config/mode.json", R"({"userMode":"assess"})");
        // A value no reply can produce, so the pump below can tell that the callback has run.
        QString answer = "<none>";
        seq().downloadConfigMode([&](const QString& mode) { answer = mode; });
        // The busy indicator must be up as soon as the call returns, before any reply, and down
        // again once the answer is in, after a failure as well.
        EXPECT_TRUE(app->busy()->isUp());
        ASSERT_TRUE(pump([&] { return answer != "<none>" && settled(); }));
        EXPECT_FALSE(app->busy()->isUp());
        EXPECT_EQ(answer, c.replaced ? "assess" : "user");
        EXPECT_EQ(seq().getConfigMode(), c.replaced ? "assess" : "guided") << "the local mode file";
        EXPECT_EQ(logged("downloadConfigMode"), c.logged);
    }
}

TEST_F(DownloadsTest, TheUserConfigurationAcrossTheReplyMatrix) {
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.what);
        errors.clear();
        start();
        // The local and the sent file disagree in isSUDUser, so that one flag shows which of them
        // survived.
        storage().saveTable({{"isSUDUser", false}, {"startFormToShow", "none"}}, "userConfig.json");
        arrange(*store, c.reply, "/jane/config/userConfig.json", R"({"isSUDUser":true,"startFormToShow":"sudForm"})");
        // This call takes no callback, so its end is seen from outside: the count starts at 0 in
        // the fresh store, the configuration makes it 1 and the report list 2, and then nothing
        // may be pending.
        seq().downloadConfigUser();
        // The report list follows the user configuration's reply.
        ASSERT_TRUE(pump([&] { return store->hits(FileStorePeer::kDownload) >= 2 && settled(); }));
        const QJsonObject local = *storage().loadTable("userConfig.json");
        EXPECT_EQ(local["isSUDUser"].toBool(), c.replaced);
        EXPECT_EQ(logged("downloadConfigUser"), c.logged);
    }
}

TEST_F(DownloadsTest, TheAssessmentRecordAcrossTheReplyMatrix) {
    for (const ReplyCase& c : kReplies) {
        SCOPED_TRACE(c.what);
        errors.clear();
        start();
        // A complete record with a fixed date. The sent copy differs in its name only, so the name
        // tells which record won, and the date it needs to be accepted is there.
        QJsonObject mine = assessments::builtInRecord(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        mine["name"] = "Local";
        storage().saveTable(mine, "assessment.json");
        QJsonObject sent = mine;
        sent["name"] = "Sent";
        arrange(*store, c.reply, "/jane/config/assessment.json", QJsonDocument(sent).toJson().toStdString());
        // Empty until the callback runs. The callback is expected in all five cases; when the
        // download fails it delivers the local record.
        std::optional<assessments::Assessment::Loaded> got;
        seq().downloadAssessment("assessment.json", [&](const assessments::Assessment::Loaded& l) { got = l; });
        ASSERT_TRUE(pump([&] { return got.has_value(); }));
        EXPECT_EQ(got->record["name"].toString(), c.replaced ? "Sent" : "Local");
        EXPECT_EQ(storage().loadTable("assessment.json")->value("name").toString(), c.replaced ? "Sent" : "Local");
        EXPECT_EQ(logged("downloadAssessment"), c.logged);
        // A record under the step's name was found just above, so errors is not empty here and
        // back() is valid. The guard keeps the quiet cases away from it.
        if (c.logged) {
            EXPECT_EQ(errors.back()["downloadFile"].toString(), "assessment.json");
        }
    }
}

// Status 200 and well-formed JSON are not enough for an assessment record: without a "date" it is
// refused, the callback gets the local record, and the refusal is logged like a failed download.
TEST_F(DownloadsTest, ASentRecordWithoutADateDoesNotReplaceTheLocalOne) {
    start();
    QJsonObject mine = assessments::builtInRecord(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    mine["name"] = "Local";
    storage().saveTable(mine, "assessment.json");
    QJsonObject sent = mine;
    sent.remove("date");
    store->putFile("/jane/config/assessment.json", QJsonDocument(sent).toJson().toStdString());
    std::optional<assessments::Assessment::Loaded> got;
    seq().downloadAssessment("assessment.json", [&](const assessments::Assessment::Loaded& l) { got = l; });
    ASSERT_TRUE(pump([&] { return got.has_value(); }));
    EXPECT_EQ(got->record["name"].toString(), "Local");
    EXPECT_FALSE(got->replacedUndated);
    EXPECT_TRUE(logged("downloadAssessment"));
}

TEST_F(DownloadsTest, TheReportListIsMergedByRecordIdentity) {
    start();
    // The time is the same everywhere, so records differ by file and date. The b.csv record is
    // equal in all three fields on both sides and must be taken for one: two local and two sent
    // records give three.
    auto rec = [](const char* file, const char* date) {
        return QJsonObject{{"sessionDataFile", file}, {"date", date}, {"time", "08:00:00"}};
    };
    storage().saveJson(QJsonDocument(QJsonArray{rec("a.csv", "2026-01-01"), rec("b.csv", "2026-01-02")}),
                       "reportsData.json");
    store->putFile("/jane/reports/reportsData.json",
                 QJsonDocument(QJsonArray{rec("b.csv", "2026-01-02"), rec("c.csv", "2026-01-03")}).toJson().toStdString());
    seq().downloadConfigUser();
    ASSERT_TRUE(pump([&] { return store->hits(FileStorePeer::kDownload) >= 2 && settled(); }));
    const QJsonArray merged = storage().loadJson("reportsData.json")->array();
    ASSERT_EQ(merged.size(), 3);
    // Local records keep their place and new ones follow: a.csv stays at 0 and c.csv lands at 2,
    // which leaves index 1 for the shared b.csv.
    EXPECT_EQ(merged[0].toObject()["sessionDataFile"].toString(), "a.csv");
    EXPECT_EQ(merged[2].toObject()["sessionDataFile"].toString(), "c.csv");
    // A fresh device without a user configuration: the defaults are written.
    EXPECT_EQ(*storage().loadTable("userConfig.json"), assessments::defaultUserConfig());

    // A list that is not a list changes nothing and is logged.
    store->putFile("/jane/reports/reportsData.json", "{\"oops\":1}");
    seq().downloadConfigUser();
    // The store is the same as before, so its count goes on from 2; the second round's two
    // requests bring it to 4.
    ASSERT_TRUE(pump([&] { return store->hits(FileStorePeer::kDownload) >= 4 && settled(); }));
    EXPECT_EQ(storage().loadJson("reportsData.json")->array().size(), 3);
    EXPECT_TRUE(logged("download User Report"));
}

TEST_F(DownloadsTest, AnUnreadableLocalReportListIsKeptAsideBeforeTheMerge) {
    start();
    // Cut off in the middle of a key, so it does not parse, although a person could still read a
    // record in it.
    const QByteArray damaged = R"([{"sessionDataFile": "a.csv", "date": "2026-01-01", "ti)";
    // Written as raw bytes, since a JSON document could not hold this text.
    ASSERT_TRUE(storage().writeBytes("reportsData.json", damaged));
    store->putFile("/jane/reports/reportsData.json",
                   R"([{"sessionDataFile": "c.csv", "date": "2026-01-03", "time": "08:00:00"}])");
    seq().downloadConfigUser();
    ASSERT_TRUE(pump([&] { return store->hits(FileStorePeer::kDownload) >= 2 && settled(); }));
    // The damaged file is kept byte for byte under another name, so the merge that writes
    // reportsData.json does not destroy the only copy.
    EXPECT_EQ(storage().readBytes("reportsData_unreadable.json").value_or(""), damaged);
    const QJsonArray merged = storage().loadJson("reportsData.json")->array();
    // Nothing of the damaged list enters the merge: it starts from an empty list and ends with the
    // sent record alone.
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].toObject()["sessionDataFile"].toString(), "c.csv");
}

// The three calls behave differently without a user: the mode is answered within the call itself,
// while the assessment callback is not run at all. A caller must not wait for the latter.
TEST_F(DownloadsTest, NothingIsRequestedWithoutALoggedInUser) {
    start(false);
    QString answer;
    seq().downloadConfigMode([&](const QString& mode) { answer = mode; });
    EXPECT_EQ(answer, "user") << "at once";
    bool called = false;
    seq().downloadAssessment("assessment.json", [&](const assessments::Assessment::Loaded&) { called = true; });
    seq().downloadConfigUser();
    // Real time and then virtual time pass, so that a request sent by mistake could still reach
    // the store before the count is checked.
    peers::pumpFor(200);
    advance(1);
    EXPECT_FALSE(called);
    EXPECT_EQ(store->hits(FileStorePeer::kDownload), 0);
    // The local mode of a fresh device is written as "user".
    EXPECT_EQ(seq().getConfigMode(), "user");
    EXPECT_EQ(storage().loadTable("mode.json")->value("userMode").toString(), "user");
}

// Uses its own Assessment with a layout source that holds each answer back, which makes the order
// and the overlap of the requests visible.
TEST_F(DownloadsTest, TaskFormsAreFetchedOnlyWhenNamedAndOneAtATime) {
    struct Case {
        const char* start;
        const char* end;
        QStringList requested;
    };
    // Both "Not Selected" and the empty name stand for no form. When both forms are named, the
    // start form is asked for first.
    const Case cases[] = {
        {"Intake", "Exit", {"Intake", "Exit"}},
        {"Not Selected", "Exit", {"Exit"}},
        {"Not Selected", "Not Selected", {}},
        {"", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + std::string("/") + c.end);
        start();
        QStringList requested;
        std::function<void(const QJsonObject&)> pending;
        auto forms = std::make_unique<assessments::Assessment>(assessments::Assessment::Deps{
            .platform = app->platform(),
            .state = app->state(),
            .settings = app->settings(),
            .patterns = app->patterns(),
            .orvell = app->orvell(),
            .dropbox = app->dropboxapi(),
            .busy = app->busy(),
            .getFormLayout =
                [&](const QString& name, std::function<void(const QJsonObject&)> done) {
                    // The loop below empties pending before it answers, so a request made from
                    // within an answer passes this check, while one made too early fails it.
                    EXPECT_FALSE(pending) << "a second layout request while one is pending";
                    requested << name;
                    pending = std::move(done);
                },
        });
        store->putFile("/jane/config/userConfig.json",
                     QJsonDocument(QJsonObject{{"startTaskFormName", c.start}, {"endTaskFormName", c.end}})
                         .toJson()
                         .toStdString());
        forms->downloadConfigUser();
        ASSERT_TRUE(pump([&] { return settled() && store->hits(FileStorePeer::kDownload) >= 2; }));
        while (pending) {
            // Emptied before the call, because the answer may ask for the next form at once and
            // refill pending. With Intake and Exit, answering Intake stores the request for Exit,
            // the loop runs a second time, and then pending stays empty.
            auto answer = std::exchange(pending, {});
            // The layout carries the name last asked for, so the saved endTaskForm.json shows
            // below whose answer it holds.
            answer(QJsonObject{{"form", requested.last()}});
        }
        EXPECT_EQ(requested, c.requested);
        if (c.requested.contains("Exit")) {
            EXPECT_EQ(storage().loadTable("endTaskForm.json")->value("form").toString(), "Exit");
        }
        // It is built on parts of the app, so it must be gone before the next start() destroys
        // that app.
        forms.reset();
    }
}

} // namespace
