// The cloud-folder queries, the error log and the session uploads of utils,
// against the local file-store peer.
#include "cloud_fixture.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "platform/scope.h"
#include "platform/secrets.h"

#include <QJsonArray>

using cloud::FileStoreEvent;
using peers::FileStorePeer;
using Fault = peers::FileStorePeer::Fault;
using cloudtest::parse;

namespace {

// Adds the app state, settings and interface hooks that the queries need. The hooks just count
// calls or keep their arguments, so a test can check what the user would have seen. Nobody is
// logged in and the administrator level is untouched until a test sets them.
class CloudQueriesTest : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        // The base set-up has to run first, since it creates the client that ctx hands on.
        CloudFixture::SetUp();
        state.settingsData = &settings;
        state.versionNo = QStringLiteral("Version: 4.14.8 Build: 7");
        state.deviceInfo = QStringLiteral("linux 6.1, desktop ");
        state.defaultAdminUsers = AdminUsers{{QStringLiteral("root@example.com")}, {}};
        // The returned handle is released instead of stored, and the handler stays in place for
        // the rest of the test, as the play button check further down relies on.
        state.setPlayButtonVisible.install([this](bool visible) { playButtonCalls.push_back(visible); }).release();
    }

    // Builds a new bundle on each call, but over the same fixture members. Counters, alerts and
    // the trace therefore add up across the queries of one test, which must clear them or compare
    // with an earlier value.
    utils::CloudDeps ctx() {
        utils::CloudDeps c{.fileStore = *api,
                           .storage = storage,
                           .scheduler = scheduler,
                           .timers = timers,
                           .state = state,
                           .strings = &strings,
                           .functionTrace = &trace};
        c.ui.showBusy = [this] { ++busyShown; };
        c.ui.hideBusy = [this] { ++busyHidden; };
        c.ui.showAlert = [this](const utils::CloudAlert& a, std::function<void()> onClose) {
            alerts.push_back(a);
            // The close handler is kept and not run, so the test decides when the user dismisses
            // the alert. A later alert would overwrite it.
            closeAlert = std::move(onClose);
        };
        return c;
    }
    void logIn(const QString& name) {
        state.isLogin = true;
        // The name is set in memory alone, so no settings file is needed.
        settings.setInMemory(QStringLiteral("userName"), name);
    }
    // The error record the store received at this path.
    QJsonObject errorRecord(const std::string& path) {
        // A non-fatal check is used because a fatal one cannot return from a function with a
        // result; on failure the caller gets an empty object. The wait ends as soon as the path
        // exists, so an older record there would be returned at once. Callers that expect a
        // replacement first let all requests finish.
        EXPECT_TRUE(waitUntil([&] { return peer.file(path).has_value(); })) << path;
        return parse(peer.file(path).value_or("{}"));
    }
    bool settle() { return waitUntil([&] { return api->pendingCount() == 0; }); }

    plat::FileSecretStore secrets{QDir(dir.path()).filePath(QStringLiteral("secrets/secrets.json"))};
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    AppStrings strings{QStringLiteral("portal.invalid")};
    AppState state;
    QJsonArray trace;
    int busyShown = 0;
    int busyHidden = 0;
    std::vector<utils::CloudAlert> alerts;
    std::function<void()> closeAlert;
    std::vector<bool> playButtonCalls;
    plat::Scope timers{scheduler};
};

// One name has capitals to show how case is treated. With pages of two, the split is Alice and
// bob, carol and dave, then erin alone on the last page.
void addRootFolders(FileStorePeer& peer) {
    for (const char* name : {"Alice@Example.com", "bob@example.com", "carol@example.com", "dave@example.com",
                             "erin@example.com"})
        peer.addFolder(std::string("/") + name);
}

TEST_F(CloudQueriesTest, UserListingTakesEveryPageAndCallsBackOnce) {
    peer.setPageSize(2);   // 5 folders: 3 pages
    addRootFolders(peer);
    std::vector<utils::CloudNameList> first, second;
    // Both listings are started before either can finish, so names gathered in a shared place
    // would end up mixed or doubled.
    utils::getDropboxUsers(ctx(), [&](const utils::CloudNameList& r) { first.push_back(r); });
    utils::getDropboxUsers(ctx(), [&](const utils::CloudNameList& r) { second.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return first.size() + second.size() == 2 && api->pendingCount() == 0; }));
    // Moving well past the request time-outs gives a leftover timer the chance to call back a
    // second time, which the size checks below would catch.
    scheduler.advanceBy(40000);
    const QStringList all{"alice@example.com", "bob@example.com", "carol@example.com", "dave@example.com",
                          "erin@example.com"};
    for (const auto* calls : {&first, &second}) {
        ASSERT_EQ(calls->size(), 1u);
        EXPECT_TRUE(calls->front().ok);
        EXPECT_EQ(calls->front().names, all);   // each call keeps its own list
    }
    // Five folders in pages of two take one first request and two continuations; two listings make
    // four.
    EXPECT_EQ(peer.hits(FileStorePeer::kListFolderContinue), 4);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CloudQueriesTest, FolderListingsTakeEveryPageAsTheStoreNamesThem) {
    // With one entry per page, even the folder of two forms needs a continuation.
    peer.setPageSize(1);
    peer.putFile("/globals/taskForms/Intake.json", "{}");
    peer.putFile("/globals/taskForms/Weekly Check.json", "{}");
    peer.putFile("/globals/groups/Team A.json", "[]");
    std::vector<utils::CloudNameList> forms, tasks, files;
    utils::getDropBoxFormList(ctx(), [&](const utils::CloudNameList& r) { forms.push_back(r); });
    // Both form queries read the same folder, hence the shared expectation below.
    utils::getDropBoxTaskFormList(ctx(), [&](const utils::CloudNameList& r) { tasks.push_back(r); });
    utils::listFilesInDropBox(ctx(), QStringLiteral("/globals/groups"), [&](const utils::CloudNameList& r) { files.push_back(r); });
    ASSERT_TRUE(waitUntil([&] { return forms.size() + tasks.size() + files.size() == 3 && api->pendingCount() == 0; }));
    // File names keep their capitals and the .json ending, unlike user names, which the user
    // listing turns to lower case.
    const QStringList formNames{"Intake.json", "Weekly Check.json"};
    for (const auto* r : {&forms, &tasks}) {
        ASSERT_EQ(r->size(), 1u);
        EXPECT_TRUE(r->front().ok);
        EXPECT_EQ(r->front().names, formNames);
    }
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.front().names, QStringList{"Team A.json"});
}

TEST_F(CloudQueriesTest, UserLookupIgnoresCaseAsTheStoreDoes) {
    peer.setPageSize(2);
    addRootFolders(peer);
    // A percent sign in a user name is escaped as %25 in the folder name, so the lookup has to
    // accept both spellings.
    peer.addFolder("/50%25 fan");   // the folder of the user "50% fan"
    struct Case {
        QString name;
        bool exists;
    };
    // The entry ending in a slash and two dots must not be resolved like a path: bob exists, yet
    // the answer is no.
    const Case cases[] = {
        {QStringLiteral("alice@example.com"), true},
        {QStringLiteral("ALICE@Example.COM"), true},
        {QStringLiteral("Erin@example.com"), true},   // on the last page
        {QStringLiteral("zed@example.com"), false},
        {QStringLiteral("bob@example.com/.."), false},
        {QStringLiteral("50%25 fan"), true},   // a folder name as listed, not escaped again
        {QStringLiteral("50% fan"), true},     // the user name it stands for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        std::vector<utils::CloudUserExists> answers;
        utils::dropboxUserExists(ctx(), c.name, [&](const utils::CloudUserExists& a) { answers.push_back(a); });
        ASSERT_TRUE(waitUntil([&] { return !answers.empty() && api->pendingCount() == 0; }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].ok);
        // The answer repeats the name exactly as asked, capitals included, so a caller can match
        // it to its question.
        EXPECT_EQ(answers[0].name, c.name);
        EXPECT_EQ(answers[0].exists, c.exists);
    }
}

// A failure anywhere in a query calls back once, leaves an error record
// naming the query, and for the user queries shows the "DEBUG" alert.
TEST_F(CloudQueriesTest, FailedQueriesStillCallBackAndLeaveAnErrorRecord) {
    // Five user folders and three groups both exceed two per page, so the cases that fail on the
    // continuation endpoint really get that far.
    peer.setPageSize(2);
    addRootFolders(peer);
    // Level 1 points the group queries at the shared groups folder; without a level they would
    // send no request and the injected error would never be met.
    state.adminUserLevel = 1;
    peer.putFile("/globals/groups/Team A.json", "[\"bob@example.com\"]");
    peer.putFile("/globals/groups/Team B.json", "[]");
    peer.putFile("/globals/groups/Team C.json", "[]");

    struct Case {
        const char* function;
        const char* endpoint;       // where the 500 comes from
        const char* alertLine;      // nullptr: no alert
        bool hidesBusy;
        bool namesGroup;
        // The runner hides the different result types behind one flag. It reports success also
        // when a failed result still carries names, so a list that keeps its first page after the
        // second one failed is caught.
        std::function<void(utils::CloudDeps, std::function<void(bool)>)> run;   // reports success
    };
    const QString group = QStringLiteral("Team A");
    const Case cases[] = {
        {"getDropboxUsers", FileStorePeer::kListFolderContinue, "Get Group Users", true, false,
         [](utils::CloudDeps c, std::function<void(bool)> done) {
             utils::getDropboxUsers(c, [done](const utils::CloudNameList& r) { done(r.ok || !r.names.isEmpty()); });
         }},
        {"dropboxUserExists", FileStorePeer::kListFolder, "Check User Exists", false, false,
         [](utils::CloudDeps c, std::function<void(bool)> done) {
             utils::dropboxUserExists(c, QStringLiteral("bob@example.com"),
                                      [done](const utils::CloudUserExists& r) { done(r.ok || r.exists); });
         }},
        {"dropboxGroupExists", FileStorePeer::kListFolderContinue, nullptr, false, true,
         [group](utils::CloudDeps c, std::function<void(bool)> done) {
             // The type of the callback's parameter picks the overload: a plain bool here, the
             // result with ok and status in the next case.
             utils::dropboxGroupExists(c, group, [done](bool exists) { done(exists); });
         }},
        {"dropboxGroupExists", FileStorePeer::kListFolder, nullptr, false, true,
         [group](utils::CloudDeps c, std::function<void(bool)> done) {
             // The checked form: a failure is never "no such group".
             utils::dropboxGroupExists(c, group, [done](const utils::CloudGroupExists& r) {
                 EXPECT_EQ(r.status, 500);
                 done(r.ok || r.exists);
             });
         }},
        {"getDropBoxGroupList", FileStorePeer::kListFolder, nullptr, false, false,
         [](utils::CloudDeps c, std::function<void(bool)> done) {
             utils::getDropBoxGroupList(c, [done](const utils::CloudNameList& r) { done(r.ok || !r.names.isEmpty()); });
         }},
        {"listFilesInDropBox", FileStorePeer::kListFolderContinue, nullptr, false, false,
         [](utils::CloudDeps c, std::function<void(bool)> done) {
             utils::listFilesInDropBox(c, QStringLiteral("/globals/groups"),
                                       [done](const utils::CloudNameList& r) { done(r.ok || !r.names.isEmpty()); });
         }},
        {"getDropBoxTaskFormList", FileStorePeer::kListFolder, nullptr, false, false,
         [](utils::CloudDeps c, std::function<void(bool)> done) {
             utils::getDropBoxTaskFormList(c, [done](const utils::CloudNameList& r) { done(r.ok || !r.names.isEmpty()); });
         }},
        {"getDropboxGroupUsers", FileStorePeer::kDownload, nullptr, true, true,
         [group](utils::CloudDeps c, std::function<void(bool)> done) {
             // This query has no separate failure flag; an empty text is how it reports one.
             utils::getDropboxGroupUsers(c, group, [done](const QString& json) { done(!json.isEmpty()); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        alerts.clear();
        busyHidden = 0;
        peer.clearFaults();
        // The fault sits on a listing or download endpoint, so the error record, which goes out as
        // an upload, still reaches the store.
        peer.injectFault(c.endpoint, Fault::ServerError);
        std::vector<bool> calls;
        c.run(ctx(), [&](bool success) { calls.push_back(success); });
        ASSERT_TRUE(waitUntil([&] { return !calls.empty() && api->pendingCount() == 0; }));
        scheduler.advanceBy(40000);
        // Exactly one call is required even after the long jump in time, so neither a retry nor a
        // time-out may report again.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_FALSE(calls[0]);

        // With nobody logged in and no page date set, the record's name falls back to unknown and
        // appStart.
        const QJsonObject record = errorRecord("/errorLog/unknown_appStart.json");
        EXPECT_EQ(record.value("errorInFunction").toString(), c.function);
        EXPECT_EQ(record.value("status").toInt(), 500);
        EXPECT_EQ(record.value("errorType").toString(), "App Generated Error");
        // An absent groupName reads as an empty text, so queries not about a group pass when they
        // leave the field out.
        EXPECT_EQ(record.value("groupName").toString(), c.namesGroup ? group : QString());
        peer.putFile("/errorLog/unknown_appStart.json", "{}");   // ready for the next case

        if (c.alertLine) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].title, "DEBUG");
            EXPECT_EQ(alerts[0].lines, (QStringList{c.alertLine, "500"}));
            EXPECT_TRUE(alerts[0].warning);
            EXPECT_EQ(alerts[0].position, "tc");
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // The overlay is expected to go just for the two queries marked so in the table; the
        // others must leave it alone.
        EXPECT_EQ(busyHidden > 0, c.hidesBusy);
    }
}

TEST_F(CloudQueriesTest, GroupQueriesUseTheAdministratorsGroupsFolder) {
    // One group per page puts Team A behind Other, so finding it takes a second page.
    peer.setPageSize(1);
    peer.putFile("/globals/groups/Other.json", "[]");
    peer.putFile("/globals/groups/Team A.json", "[\"bob@example.com\"]");
    peer.putFile("/jane@example.com/groups/Mine.json", "[\"carol@example.com\"]");
    logIn(QStringLiteral("jane@example.com"));

    struct Case {
        int level;
        QString group;
        bool exists;
        QStringList list;
        QString members;
    };
    // The level chooses the folder: 1 reads the shared one, 2 the administrator's own below the
    // user name, and 0 reads none. That is why Mine is unknown at level 1 but found at level 2,
    // there in spite of the different case.
    const Case cases[] = {
        {1, QStringLiteral("team a"), true, {"Other.json", "Team A.json"}, "[\"bob@example.com\"]"},
        {1, QStringLiteral("Mine"), false, {"Other.json", "Team A.json"}, ""},
        {2, QStringLiteral("MINE"), true, {"Mine.json"}, "[\"carol@example.com\"]"},
        {0, QStringLiteral("Team A"), false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.group.toStdString());
        state.adminUserLevel = c.level;
        // Requests to both hosts are counted beforehand, because the peer keeps its history across
        // the cases of the loop.
        const int requestsBefore = int(peer.rpcHost().requests().size() + peer.contentHost().requests().size());
        std::vector<bool> exists;
        std::vector<utils::CloudNameList> lists;
        std::vector<QString> members;
        std::vector<utils::CloudGroupExists> checked;
        utils::dropboxGroupExists(ctx(), c.group, [&](bool e) { exists.push_back(e); });
        utils::dropboxGroupExists(ctx(), c.group, [&](const utils::CloudGroupExists& r) { checked.push_back(r); });
        utils::getDropBoxGroupList(ctx(), [&](const utils::CloudNameList& l) { lists.push_back(l); });
        utils::getDropboxGroupUsers(ctx(), c.group, [&](const QString& m) { members.push_back(m); });
        // The four queries run side by side, each adding one answer, so the sum of four means that
        // all have reported.
        ASSERT_TRUE(waitUntil([&] {
            return exists.size() + checked.size() + lists.size() + members.size() == 4 && api->pendingCount() == 0;
        }));
        EXPECT_EQ(exists, std::vector<bool>{c.exists});
        ASSERT_EQ(checked.size(), 1u);
        // At level 0 the answer is also no, which is why ok has to be checked next to it: it
        // separates a real no from a question that could not be asked.
        EXPECT_EQ(checked[0].exists, c.exists);
        EXPECT_EQ(checked[0].ok, c.level != 0) << "no administrator: no answer to trust";
        EXPECT_EQ(checked[0].name, c.group);
        EXPECT_EQ(lists.at(0).names, c.list);
        EXPECT_EQ(lists.at(0).ok, c.level != 0);
        EXPECT_EQ(members, std::vector<QString>{c.members});
        if (!c.members.isEmpty()) {
            // The downloaded member list is also kept locally, under the group name as the caller
            // typed it and not as the store spells it.
            EXPECT_EQ(storage.readText(utils::safePathName(c.group) + ".json").value_or(""), c.members);
        }
        if (c.level == 0) {
            // Without an administrator level the queries must answer without any traffic.
            EXPECT_EQ(int(peer.rpcHost().requests().size() + peer.contentHost().requests().size()), requestsBefore);
        }
    }
}

TEST_F(CloudQueriesTest, ALevelTwoAdministratorsGroupsLiveInTheFolderOfTheEntryThatNamesThem) {
    state.adminUserLevel = 2;
    // A level 1 list is present as well, so the level 2 entries have to be the ones that decide
    // the folder.
    state.adminUsers.level1 = {QStringLiteral("root@example.com")};
    struct Case {
        const char* what;
        QStringList level2;
        const char* email;
        const char* userName;
        const char* folder;
    };
    const Case cases[] = {
        {"named by e-mail", {"kim", " Lee@Example.com "}, "lee@example.com", "Lee Park", "/Lee@Example.com/groups"},
        {"named by user name", {"lee@other.org", "lee park"}, "lee@example.com", "Lee Park", "/Lee Park/groups"},
        {"a user name that is not safe for a path", {"x/y"}, "", "x/y", "/x%2Fy/groups"},
        {"named by neither (the user's own folder)", {"kim"}, "lee@example.com", "Lee Park", "/Lee Park/groups"},
    };
    for (const Case& c : cases) {
        state.adminUsers.level2 = c.level2;
        logIn(QString::fromUtf8(c.userName));
        settings.setInMemory(QStringLiteral("email"), QString::fromUtf8(c.email));
        // The folder is worked out from state and settings alone, so no waiting is needed.
        EXPECT_EQ(utils::adminGroupsFolder(ctx()), QString::fromUtf8(c.folder)) << c.what;
    }
}

TEST_F(CloudQueriesTest, AStoreWithoutAdministratorListsGivesTheBuiltInOnesQuietly) {
    std::vector<AdminUsers> got;
    utils::downloadAdminUsers(ctx(), [&](const AdminUsers* lists) {
        // A failed assertion leaves just this callback; the list then stays empty and the wait
        // below fails the test.
        ASSERT_TRUE(lists);
        got.push_back(*lists);
    });
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    EXPECT_EQ(got[0], state.defaultAdminUsers);
    EXPECT_TRUE(alerts.empty()) << "no list yet is no failure";
    EXPECT_EQ(busyHidden, 1);
    // Requests are given time to finish first, since an error record still under way would not
    // show in the file count.
    ASSERT_TRUE(settle());
    EXPECT_EQ(peer.fileCount(), 0) << "no error record";
    // The built-in lists are not saved locally, so they cannot later pass for ones that came from
    // the store.
    EXPECT_FALSE(storage.exists("adminLevels.json"));
}

TEST_F(CloudQueriesTest, AdministratorLevelsComeFromTheStoreOrFallBack) {
    peer.putFile("/globals/adminLevels.json", R"({"level1": ["a@example.com"], "level2": ["b@example.com", "c@example.com"]})");
    std::vector<std::optional<AdminUsers>> got;
    // The callback passes a pointer that is null when there are no lists. Copying into an optional
    // keeps that difference after the callback has returned.
    auto record = [&](const AdminUsers* lists) { got.push_back(lists ? std::optional<AdminUsers>(*lists) : std::nullopt); };

    utils::downloadAdminUsers(ctx(), record);
    // The overlay is already up when the call returns, before any reply can arrive.
    EXPECT_EQ(busyShown, 1);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0].has_value());
    EXPECT_EQ(got[0]->level1, QStringList{"a@example.com"});
    EXPECT_EQ(got[0]->level2, (QStringList{"b@example.com", "c@example.com"}));
    EXPECT_EQ(busyHidden, 1);
    EXPECT_TRUE(storage.exists("adminLevels.json"));
    ASSERT_EQ(trace.size(), 1);
    // The entry begins with a time stamp, so the test compares its ending.
    EXPECT_TRUE(trace[0].toString().endsWith("::utils:downloadAdminUsers"));

    // A reply that is not JSON gives no lists.
    peer.putFile("/globals/adminLevels.json", "<html>");
    // An unreadable reply is told apart from a missing file: it yields a null pointer, where the
    // missing file yields the built-in lists.
    utils::downloadAdminUsers(ctx(), record);
    ASSERT_TRUE(waitUntil([&] { return got.size() == 2; }));
    EXPECT_FALSE(got[1].has_value());

    // A time-out: after 32 s the overlay goes, the alert shows 500 and the built-in lists come back.
    peer.injectFault(FileStorePeer::kDownload, Fault::Stall);
    utils::downloadAdminUsers(ctx(), record);
    // Virtual time stands still until the peer holds the request. The steps below then measure the
    // time-out exactly: nothing one millisecond early, the callback on the last one.
    ASSERT_TRUE(waitUntil([&] { return peer.contentHost().stalledCount() == 1; }, 5000, 0));
    // The earlier downloads hid the overlay too, so the time-out is measured as a difference.
    const int hiddenBefore = busyHidden;
    scheduler.advanceBy(cloud::dropboxapi::kDownloadTimeoutMs - 1);
    EXPECT_EQ(got.size(), 2u);
    scheduler.advanceBy(1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2], std::optional<AdminUsers>(state.defaultAdminUsers));
    EXPECT_EQ(busyHidden, hiddenBefore + 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].lines, (QStringList{"Get Admin User List", "500"}));
    // The record carries the name getAdminUsers, which differs from the function called here;
    // searches in the error log depend on it.
    EXPECT_EQ(errorRecord("/errorLog/unknown_appStart.json").value("errorInFunction").toString(), "getAdminUsers");
}

TEST_F(CloudQueriesTest, ErrorRecordsGoToOneNamePerPageVisit) {
    // Two records of one page visit, one after the other (overlapping uploads
    // to one path may reach the store in either order).
    utils::uploadErrorLog(ctx(), QJsonObject{{"status", 500}, {"errorInFunction", "first"}});
    // Waiting here fixes the order of the two uploads, without which the final content of the
    // shared path would be a matter of chance.
    ASSERT_TRUE(settle());
    EXPECT_EQ(errorRecord("/errorLog/unknown_appStart.json").value("errorInFunction").toString(), "first");
    utils::uploadErrorLog(ctx(), QJsonObject{{"status", 409}, {"errorInFunction", "second"}});
    ASSERT_TRUE(settle());
    QJsonObject record = errorRecord("/errorLog/unknown_appStart.json");
    EXPECT_EQ(record.value("errorInFunction").toString(), "second");   // the second replaced the first
    EXPECT_EQ(record.value("appVersion").toString(), state.versionNo);
    EXPECT_EQ(record.value("device").toString(), state.deviceInfo);
    EXPECT_EQ(record.value("errorType").toString(), "App Generated Error");
    // The same record is kept locally, so the local copy and the uploaded one must agree field by
    // field.
    EXPECT_EQ(storage.loadTable("errorLog.json").value_or(QJsonObject()), record);
    EXPECT_EQ(peer.fileCount(), 1);

    // A logged-in user's name is made safe for the path.
    logIn(QStringLiteral("jane/../doe"));
    // A page date replaces the appStart part of the name, so records from another page visit get a
    // file of their own.
    state.currentDate = QStringLiteral("260105_090000");
    utils::uploadErrorLog(ctx(), QJsonObject{{"status", -1}});
    ASSERT_TRUE(settle());
    const std::string safeName = utils::safePathName(QStringLiteral("jane/../doe")).toStdString();
    // With the slashes gone, the two dots inside the name can no longer lead out of the errorLog
    // folder.
    EXPECT_EQ(safeName.find('/'), std::string::npos);
    EXPECT_TRUE(peer.file("/errorLog/" + safeName + "_260105_090000.json").has_value());

    // Logged in, but the gateway gave no name: still "unknown", never an empty folder.
    logIn(QString());
    // The name is null here although the login flag is set, so the flag alone must not decide
    // which name is used.
    utils::uploadErrorLog(ctx(), QJsonObject{{"status", -2}});
    ASSERT_TRUE(settle());
    EXPECT_EQ(errorRecord("/errorLog/unknown_260105_090000.json").value("status").toInt(), -2);
}

TEST_F(CloudQueriesTest, TheSimulatorSendsNoErrorRecords) {
    utils::CloudDeps c = ctx();
    // The flag is set on this test's own bundle and does not affect later calls to ctx.
    c.isSimulator = true;
    utils::uploadErrorLog(c, QJsonObject{{"status", 500}});
    // Nothing is expected to happen, so there is no condition to wait for; a short stretch of real
    // time lets a wrongly sent request show itself.
    peers::pumpFor(100);
    EXPECT_EQ(api->pendingCount(), 0);
    EXPECT_EQ(peer.hits(FileStorePeer::kUpload), 0);
    EXPECT_FALSE(storage.exists("errorLog.json"));
}

TEST(FunctionTrace, KeepsTheTenNewestEntriesNewestFirst) {
    QJsonArray trace;
    // Eleven entries go in with times 100 to 1100. New ones are put in front and the list is cut
    // at ten, so 100 falls off and 200 becomes the last.
    for (int i = 1; i <= 11; ++i) utils::updateFunctionTrace(trace, i * 100, QStringLiteral("step%1").arg(i));
    ASSERT_EQ(trace.size(), 10);
    EXPECT_EQ(trace.first().toString(), "1100::step11");
    EXPECT_EQ(trace.last().toString(), "200::step2");

    // Without a message the text nil takes its place.
    utils::updateFunctionTrace(trace, 1200);
    EXPECT_EQ(trace.first().toString(), "1200::nil");
    // An object is kept as an object and gets the time as an extra timeStamp field, where plain
    // text is joined to the time with two colons.
    utils::updateFunctionTrace(trace, 1300, QJsonObject{{"name", "chart"}});
    EXPECT_EQ(trace.first().toObject(), (QJsonObject{{"name", "chart"}, {"timeStamp", 1300}}));
    EXPECT_EQ(trace.size(), 10);
}

// --- the session upload ---

class CsvUploadTest : public CloudQueriesTest {
protected:
    // Both source files exist and both settings are on, so the normal case is two uploads; tests
    // switch off what they do not want.
    void SetUp() override {
        CloudQueriesTest::SetUp();
        ASSERT_TRUE(storage.writeText(kCsv, QStringLiteral("h1,h2\n1,2")));
        ASSERT_TRUE(storage.writeText(QStringLiteral("OrvellRawData.csv"), QStringLiteral("raw")));
        settings.setInMemory(QStringLiteral("saveSessionData"), true);
        settings.setInMemory(QStringLiteral("saveRawData"), true);
    }
    void upload(bool showAlert) {
        // The target folder is passed in directly, so these tests need no login.
        utils::uploadCsvFileToDropBox(ctx(), kCsv, QStringLiteral("jane@example.com"), showAlert,
                                      [this](const utils::CsvUploadResult& r) { results.push_back(r); });
    }
    bool waitDone() { return waitUntil([&] { return !results.empty() && api->pendingCount() == 0; }); }
    // The raw file's upload name holds the virtual date down to the second. It matches as long as
    // it is worked out in the same virtual second as the upload.
    std::string rawName() const {
        return ("OrvellRawData_" + scheduler.date(QStringLiteral("%y%m%d_%H%M%S")) + ".csv").toStdString();
    }

    const QString kCsv = QStringLiteral("sessionData_260105_090000.csv");
    std::vector<utils::CsvUploadResult> results;
};

TEST_F(CsvUploadTest, BothFilesUploadedThenTheAlertAndThePlayButton) {
    // The name is taken before the upload, because waiting moves virtual time on.
    const std::string raw = rawName();
    upload(true);
    ASSERT_TRUE(waitDone());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].uploads, 2);
    EXPECT_TRUE(results[0].ok());
    EXPECT_EQ(peer.file("/jane@example.com/sessionData_260105_090000.csv"), std::optional<std::string>("h1,h2\n1,2"));
    EXPECT_EQ(peer.file("/jane@example.com/" + raw), std::optional<std::string>("raw"));
    // The raw data is renamed locally to its dated name, so the fixed name is free for the next
    // session.
    EXPECT_TRUE(storage.exists(QString::fromStdString(raw)));
    EXPECT_FALSE(storage.exists("OrvellRawData.csv"));

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Orvell");
    EXPECT_EQ(alerts[0].lines, (QStringList{"", "Session Data Has Been Uploaded Successfully"}));
    EXPECT_EQ(alerts[0].buttons, QStringList{"Ok"});
    EXPECT_FALSE(alerts[0].warning);
    // The alert closes by itself after ten seconds if nobody presses the button.
    EXPECT_EQ(alerts[0].autoCloseMs, 10000);
    EXPECT_GE(busyHidden, 1);
    // The play button must not return while the alert is still up; closing the alert is what
    // brings it back.
    EXPECT_TRUE(playButtonCalls.empty());
    closeAlert();
    EXPECT_EQ(playButtonCalls, std::vector<bool>{true});
}

TEST_F(CsvUploadTest, OneFailedUploadFailsTheBatch) {
    // The first upload (the session file) fails, the last one succeeds.
    peer.injectFault(FileStorePeer::kUpload, Fault::ServerError);
    // The fault is used up by the first upload, so the second one gets through and shows that a
    // late success does not hide an earlier failure.
    upload(true);
    ASSERT_TRUE(waitUntil([&] { return peer.hits(FileStorePeer::kUpload) == 1; }, 5000, 0));
    ASSERT_TRUE(waitDone());
    ASSERT_EQ(results.size(), 1u);
    // This counts the uploads tried, failed ones included: two tried and one failed makes the
    // batch not ok.
    EXPECT_EQ(results[0].uploads, 2);
    EXPECT_EQ(results[0].failed, 1);
    EXPECT_FALSE(results[0].ok());
    EXPECT_TRUE(peer.file("/jane@example.com/" + rawName()).has_value());
    // A failed batch must not announce success, yet the overlay still has to go.
    EXPECT_TRUE(alerts.empty());
    EXPECT_GE(busyHidden, 1);
}

TEST_F(CsvUploadTest, RepliesAfterTenSecondsShowNoAlert) {
    // With raw data off there is a single upload, so the delayed reply is the last one the batch
    // waits for.
    settings.setInMemory(QStringLiteral("saveRawData"), false);
    peer.injectFault(FileStorePeer::kUpload, Fault::Late);
    upload(true);
    // Virtual time is held until the peer has the request, so the ten seconds below pass while the
    // reply is still outstanding.
    ASSERT_TRUE(waitUntil([&] { return peer.hits(FileStorePeer::kUpload) == 1; }, 5000, 0));
    scheduler.advanceBy(10000);
    EXPECT_EQ(busyHidden, 1);   // the ten-second timer
    ASSERT_TRUE(waitDone());
    // The late reply still counts as a successful upload and the callback still comes; what has
    // lapsed is the alert.
    EXPECT_TRUE(results[0].ok());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CsvUploadTest, WithBothSettingsOffNothingIsUploaded) {
    settings.setInMemory(QStringLiteral("saveSessionData"), false);
    settings.setInMemory(QStringLiteral("saveRawData"), false);
    upload(true);
    // The callback comes even when there is nothing to send, so a caller waiting for it is not
    // left hanging.
    ASSERT_TRUE(waitUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results[0].uploads, 0);
    // With no reply to trigger it, hiding the overlay is left entirely to the ten-second timer.
    EXPECT_EQ(busyHidden, 0);
    scheduler.advanceBy(10000);
    EXPECT_EQ(busyHidden, 1);   // an overlay that is up still goes after ten seconds
    peers::pumpFor(50);
    EXPECT_EQ(peer.hits(FileStorePeer::kUpload), 0);
    EXPECT_TRUE(alerts.empty());
    // The raw file keeps its fixed name, since the rename belongs to an upload that did not take
    // place.
    EXPECT_TRUE(storage.exists("OrvellRawData.csv"));
}

} // namespace
