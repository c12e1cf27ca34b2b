// The group name entry against the local file store: blank and reserved
// names refused, the existence check over every page and without regard to
// case, "Overwrite?" before a group is replaced, and a failed or stalled
// check that ends in an error the administrator sees, never in a silent
// overwrite; a reply after the dialog closed changes nothing.
#include "assessments/adminDialogs.h"

#include "app/App.h"
#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/native_text.h"
#include "platform/widget_scroll.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <optional>

using namespace assessments;
using peers::FileStorePeer;
using Fault = FileStorePeer::Fault;

namespace {

// calls and result belong together: an empty result means either no answer yet or a cancelled
// dialog, and only calls tells the two apart.
struct GroupNameEntryTest : AppFixture {
    std::unique_ptr<FileStorePeer> store;
    int calls = 0;
    std::optional<GroupNameResult> result;
    std::vector<QJsonObject> errors;
    std::vector<plat::HookHandle> hooks;

    // Signs in by writing the state directly, as an administrator of level 1, after the app has
    // started against the store.
    void SetUp() override {
        store = std::make_unique<FileStorePeer>();
        ASSERT_TRUE(store->start());
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store->rpcUrl()},
                                                    {"fileStoreContentUrl", store->contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store->token())}});
        startApp(o);
        advance(0.3);
        app->state().isLogin = true;
        app->settings().setInMemory("userName", "root@example.com");
        app->state().adminUserLevel = 1;
        hooks.push_back(app->state().uploadErrorLog.install([this](const QJsonObject& r) { errors.push_back(r); }));
    }
    // The hook handles go while the app's state still exists, and the app before the store. One
    // test stops the store itself, so stop() may be called here a second time.
    void TearDown() override {
        hooks.clear();
        app.reset();
        if (store) store->stop();
    }
    plat::Display& d() { return app->platform().display(); }
    EnterGroupNameWithUserList& entry() { return app->adminDialogs()->enterGroupNameWithUserList; }
    void show(QStringList members = {"ann", "bob"}) {
        calls = 0;
        result.reset();
        // The callback gets an empty optional when the dialog is cancelled, and the name with the
        // members otherwise.
        entry().show({.callback = [this](std::optional<GroupNameResult> r) { ++calls, result = std::move(r); },
                      .titleText = "Enter A Name For The Group",
                      .list = members});
    }
    // Replaces the field's text and taps the button. It does not wait for the check, so the caller
    // pumps for the outcome.
    void create(const QString& name) {
        entry().nameField()->setText(name);
        ASSERT_TRUE(probe::tap(d(), "groupCreate"));
    }
    bool pump(const std::function<bool()>& done) { return peers::pumpUntil(app->platform().scheduler(), done, 8000, 50); }
    // Asks for an open alert as well as the text, so the same words elsewhere on the display are
    // not enough.
    bool alertShows(const QString& text) { return app->toolkit()->openAlertCount() > 0 && probe::showsText(d(), text); }
    void answerAlert(const QString& button) {
        ASSERT_TRUE(probe::tapText(d(), button)) << button.toStdString();
        advance(0.5);
    }
    // A dialog without a field counts as not showing it. Visibility takes in the parents, so a
    // field inside a hidden group is not visible either.
    bool fieldShows() { return entry().nameField() && entry().nameField()->group()->isEffectivelyVisible(); }
};

// These names are refused before the store is asked: the busy indicator stays down, and the store
// has seen no folder listing by the end. The dialog keeps the refused text, so the user can
// correct it.
TEST_F(GroupNameEntryTest, BlankAndReservedNamesAreRefusedAndTheDialogStays) {
    show();
    EXPECT_EQ(entry().nameField()->placeholder(), "") << "the editor gives no placeholder";
    EXPECT_EQ(entry().nameField()->inputType(), "email");
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"", "Group Name Cannot Be Blank"},
        {"settingsData", "\"settingsData\" Is Reserved"},
        {"AdminLevels", "\"AdminLevels\" Is Reserved"},
        {"reportsData", "\"reportsData\" Is Reserved"},
        {"assessConfig", "\"assessConfig\" Is Reserved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        create(QString::fromUtf8(c.name));
        EXPECT_TRUE(alertShows(QString::fromUtf8(c.line)));
        EXPECT_FALSE(fieldShows()) << "the native field is out of the alert's way";
        EXPECT_FALSE(app->busy()->isUp()) << "no check is made";
        answerAlert("OK");
        EXPECT_TRUE(fieldShows());
        EXPECT_TRUE(entry().isShown());
        EXPECT_EQ(entry().nameField()->text(), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(store->hits(FileStorePeer::kListFolder), 0);
}

TEST_F(GroupNameEntryTest, ANewNameClosesWithTheNameAsTypedAndTheSameMembers) {
    // Another group exists, so the name is found free by comparison and not because the folder is
    // empty.
    store->putFile("/globals/groups/Other.json", "[]");
    show({"ann", "bob"});
    create("  Lab 2 ");   // only the empty text is blank
    EXPECT_TRUE(app->busy()->isUp());
    ASSERT_TRUE(pump([&] { return calls == 1; }));
    EXPECT_FALSE(app->busy()->isUp());
    ASSERT_TRUE(result.has_value());
    // The spaces are part of the name: it is neither trimmed for the check nor for the result.
    EXPECT_EQ(result->groupName, "  Lab 2 ");
    EXPECT_EQ(result->userList, (QStringList{"ann", "bob"}));
    EXPECT_FALSE(entry().isShown());
}

TEST_F(GroupNameEntryTest, AnExistingGroupOnALaterPageIsFoundIgnoringCase) {
    // With one entry per page the three files need one listing and two continuations, and the
    // match is on the last page. A check that stopped at the first page would call the name free.
    store->setPageSize(1);
    for (const char* f : {"/globals/groups/Alpha.json", "/globals/groups/Beta.json", "/globals/groups/Team A.json"})
        store->putFile(f, "[]");
    show();
    create("team a");
    ASSERT_TRUE(pump([&] { return alertShows("team a Exists!"); }));
    EXPECT_TRUE(probe::showsText(d(), "Overwrite?"));
    EXPECT_GE(store->hits(FileStorePeer::kListFolderContinue), 2);
    // "No" gives no result and leaves the dialog open. The second tap runs the whole check again
    // instead of relying on the first answer, and only "Yes" closes with a result.
    answerAlert("No");
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fieldShows());
    EXPECT_EQ(entry().nameField()->text(), "team a") << "kept for a change";
    ASSERT_TRUE(probe::tap(d(), "groupCreate"));
    ASSERT_TRUE(pump([&] { return alertShows("team a Exists!"); }));
    answerAlert("Yes");
    advance(0.2);
    ASSERT_EQ(calls, 1);
    // The result keeps the spelling that was typed, not the "Team A" of the stored file.
    EXPECT_EQ(result->groupName, "team a");
}

// The group really exists, so taking a failed check for "no such group" would lead straight to the
// overwrite.
TEST_F(GroupNameEntryTest, AFailedOrStalledCheckNeverOverwritesAndCanBeTriedAgain) {
    store->putFile("/globals/groups/Team A.json", "[]");
    struct Case {
        const char* what;
        Fault fault;
        const char* endpoint;
        double wait;
        const char* line2;
    };
    const Case cases[] = {
        {"500", Fault::ServerError, FileStorePeer::kListFolder, 0, "Failed:500"},
        {"stall", Fault::Stall, FileStorePeer::kListFolder, 31, nullptr},   // the request's own 30 s time-out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors.clear();
        // Faults of the previous case must not reach this one, as the same store serves both.
        store->clearFaults();
        store->injectFault(c.endpoint, c.fault);
        show();
        create("Team A");
        // For the stall, 31 - 2 = 29 s pass first and the check must still be running; 2 s more
        // lead to 31 s, past the 30 s limit. The 500 needs no virtual wait, only the pump for its
        // reply.
        if (c.wait > 0) {
            advance(c.wait - 2);
            EXPECT_TRUE(app->busy()->isUp()) << "still waiting";
            advance(2);
        }
        ASSERT_TRUE(pump([&] { return alertShows("Could Not Check The Group Name"); }));
        if (c.line2) {
            EXPECT_TRUE(probe::showsText(d(), c.line2));
        }
        EXPECT_FALSE(app->busy()->isUp());
        EXPECT_EQ(calls, 0) << "no result: the editor never writes over the group";
        answerAlert("OK");
        EXPECT_TRUE(fieldShows());
        // The next try succeeds and asks before replacing.
        if (c.fault != Fault::Stall) {   // a stalled peer answers nothing more until it stops
            ASSERT_TRUE(probe::tap(d(), "groupCreate"));
            ASSERT_TRUE(pump([&] { return alertShows("Team A Exists!"); }));
            answerAlert("No");
        } else {
            advance(0.1);
        }
        // Cancelling is an answer too: the callback runs once, with an empty optional. Since
        // show() sets calls to 0, the count of 1 belongs to this case.
        ASSERT_TRUE(probe::tap(d(), "groupCancel"));
        advance(0.2);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(result.has_value());
    }
    // The stalled reply, let go now, changes nothing.
    store->stop();
    // Gives the released request time to end. calls is still 1 from the last cancel, so a late
    // answer reaching the closed dialog would show as 2 or as an open alert.
    pump([&] { return app->dropboxapi().pendingCount() == 0; });
    advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(app->toolkit()->openAlertCount(), 0);
}

TEST_F(GroupNameEntryTest, AReplyAfterTheDialogClosedChangesNothing) {
    // The check's reply is held back while the dialog goes (another showing replaces it).
    std::function<void(const GroupCheck&)> pending;
    // A dialog of the test's own, whose check only stores its answer function, so the test decides
    // when the reply arrives.
    EnterGroupNameWithUserList own({.platform = app->platform(),
                                    .toolkit = *app->toolkit(),
                                    .busy = *app->busy(),
                                    .groupExists = [&](const QString&, std::function<void(const GroupCheck&)> answer) {
                                        pending = std::move(answer);
                                    }});
    int first = 0, second = 0;
    own.show({.callback = [&](std::optional<GroupNameResult>) { ++first; }, .list = {"ann"}});
    own.nameField()->setText("Team");
    ASSERT_TRUE(probe::tap(d(), "groupCreate"));
    ASSERT_TRUE(pending);
    // The first check is still unanswered and left the indicator up, so it is taken down by hand
    // before the second showing.
    app->busy()->stop();
    own.show({.callback = [&](std::optional<GroupNameResult>) { ++second; }, .list = {"bob"}});
    // A successful check that found no such group. Taken for the second showing, it would close
    // that dialog with a result, which is why both counters must stay 0.
    pending(GroupCheck{true, false, 200});
    advance(0.5);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(own.isShown());
    EXPECT_FALSE(app->busy()->isUp());
}

// The check here never reaches a request with a time-out of its own, so only the dialog's
// checkTimeoutMs can end the wait.
TEST_F(GroupNameEntryTest, ACheckThatNeverAnswersEndsAfterItsTimeOut) {
    std::function<void(const GroupCheck&)> pending;
    EnterGroupNameWithUserList own({.platform = app->platform(),
                                    .toolkit = *app->toolkit(),
                                    .busy = *app->busy(),
                                    .groupExists = [&](const QString&, std::function<void(const GroupCheck&)> answer) {
                                        pending = std::move(answer);
                                    },
                                    .checkTimeoutMs = 5000});
    // Hides the fixture's counter of the same name, since this dialog answers through its own
    // lambda.
    int calls = 0;
    own.show({.callback = [&](std::optional<GroupNameResult>) { ++calls; }, .list = {"ann"}});
    own.nameField()->setText("Team");
    ASSERT_TRUE(probe::tap(d(), "groupCreate"));
    // Either side of the 5000 ms limit: at 4.9 s the indicator is still up, at 5.1 s it is down
    // and the error shows.
    advance(4.9);
    EXPECT_TRUE(app->busy()->isUp());
    advance(0.2);
    EXPECT_FALSE(app->busy()->isUp());
    EXPECT_TRUE(alertShows("Could Not Check The Group Name"));
    EXPECT_TRUE(probe::showsText(d(), "No answer, try again"));
    answerAlert("OK");
    pending(GroupCheck{true, false, 200});   // too late: not taken for "no such group"
    advance(0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(own.isShown());
    // The next check answers: the group exists, and replacing it is asked first.
    ASSERT_TRUE(probe::tap(d(), "groupCreate"));
    ASSERT_TRUE(pending);
    // The answer is handled within the call, so the alert can be checked without moving time on.
    pending(GroupCheck{true, true, 200});
    EXPECT_TRUE(alertShows("Team Exists!"));
    answerAlert("Yes");
    advance(0.2);
    EXPECT_EQ(calls, 1);
}

// The limit is counted in bytes: 26 letters and 2 digits make 28 and stay whole, while the name
// with 29 loses its last character and gets "..." instead.
TEST_F(GroupNameEntryTest, MembersAreCutAfterTwentyEightBytesAndTheListScrolls) {
    QStringList members{"abcdefghijklmnopqrstuvwxyz01", "abcdefghijklmnopqrstuvwxyz012"};
    for (int i = 0; i < 11; ++i) members << QStringLiteral("m%1").arg(i);
    show(members);
    EXPECT_TRUE(probe::showsText(d(), "abcdefghijklmnopqrstuvwxyz01"));
    EXPECT_TRUE(probe::showsText(d(), "abcdefghijklmnopqrstuvwxyz01..."));
    auto* table = plat::Control::of<plat::TableView>(d().findById("enterGroupNameMembers"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numRows(), 13);
    // Two long names and eleven short ones make 13 rows, 455 units at 35 each. The visible part
    // must be smaller than that, so the rest is reached by scrolling.
    EXPECT_LT(table->viewHeight(), 13 * 35);
    const double panelBottom = d().findById("enterGroupNamePanel")->contentBounds().bottom();
    // The list has to end at least 50 units above the panel's lower edge; the 0.5 allows for
    // rounding.
    EXPECT_LE(table->group()->contentBounds().top() + table->viewHeight(), panelBottom - 50 + 0.5);
}

} // namespace
