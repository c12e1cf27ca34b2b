// The user picker, the checklist, the group and form picker and the
// administrator list editor as components: the selection belongs to the
// names (ticking order, filtering, re-ticking, scrolling), names are cut on
// character boundaries, the list's height, one answer per close, and the
// administrator list's "add" against the local file store.
#include "assessments/adminDialogs.h"
#include "assessments/checkListDialog.h"

#include "app/App.h"
#include "core/activityIndicator.h"
#include "core/tavrikLib.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/native_text.h"
#include "platform/widget_scroll.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QLineEdit>
#include <optional>

using namespace assessments;
using peers::FileStorePeer;

namespace {

// Drives the pickers as a person would, by tapping objects found by id, and checks the rows shown
// and the answer handed to the callback. Each fixture test gets its own local file store, started
// before the app because the app's configuration needs the store's addresses, and stopped after
// the app is gone. Answers go through record(), which clears the shared count and result and
// returns the callback that fills them, so it is called afresh for each show(). Closing a dialog
// takes virtual time, so an answer can be read only after the clock has been advanced. Two plain
// tests check the name helpers without an app.
struct PickersTest : AppFixture {
    std::unique_ptr<FileStorePeer> store;
    int calls = 0;
    // Empty both before an answer and after a cancel, so a test has to look at calls as well to
    // tell the two apart.
    std::optional<QStringList> picked;

    void SetUp() override {
        store = std::make_unique<FileStorePeer>();
        ASSERT_TRUE(store->start());
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store->rpcUrl()},
                                                    {"fileStoreContentUrl", store->contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store->token())}});
        startApp(o);
        advance(0.3);
    }
    void TearDown() override {
        // The app goes first, so that it never runs on with its store already stopped.
        app.reset();
        if (store) store->stop();
    }
    plat::Display& d() { return app->platform().display(); }
    AdminDialogs& dialogs() { return *app->adminDialogs(); }
    SelectUsersFromList::Callback record() {
        calls = 0;
        picked.reset();
        // Counts every call and keeps only the latest result; a second answer from one dialog
        // therefore shows up as a count of 2 even when both results are equal.
        return [this](std::optional<QStringList> r) { ++calls, picked = std::move(r); };
    }
    void tap(const QString& id) { EXPECT_TRUE(probe::tap(d(), id)) << id.toStdString(); }
    // Releases the button and lets the 100 ms close pass.
    void press(const QString& id) {
        tap(id);
        advance(0.15);
    }
    // Gives null when the name has no row on the display, for example when the filter hides it.
    // Tests that read isOn straight away must therefore ask for a name that is showing.
    tavrik::CheckBox* check(const QString& name) {
        auto* o = d().findById(QStringLiteral("check_") + name);
        return o ? o->findChild<tavrik::CheckBox*>() : nullptr;
    }
    // Types into the hidden filter as the keyboard would.
    static void type(plat::TextField* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        // Selecting everything first makes the new text replace the old filter instead of
        // extending it. For an empty text, backspace deletes that selection.
        field->lineEdit()->selectAll();
        if (text.isEmpty()) field->lineEdit()->backspace();
        else field->lineEdit()->insert(text);
    }
    bool pump(const std::function<bool()>& done) { return peers::pumpUntil(app->platform().scheduler(), done, 8000, 50); }
};

TEST(AdminDialogKitTest, NamesAreCutOnCharacterBoundaries) {
    struct Case {
        const char* name;
        int maxBytes;
        const char* shown;
    };
    // The limit counts UTF-8 bytes of the name and leaves out the three dots, so a cut name may
    // show 24 bytes plus "...". In the é case, a to w take 23 bytes and é needs two, which makes
    // 25, so the cut falls after w. In the emoji case, 21 letters and a four-byte character also
    // make 25, so the whole emoji goes.
    const Case cases[] = {
        {"abcdefghijklmnopqrstuvwx", 24, "abcdefghijklmnopqrstuvwx"},       // exactly 24 bytes: whole
        {"abcdefghijklmnopqrstuvwxy", 24, "abcdefghijklmnopqrstuvwx..."},   // 25 bytes
        {"abcdefghijklmnopqrstuvwé", 24, "abcdefghijklmnopqrstuvw..."},     // é would end at byte 25
        {"ééééééééééééé", 24, "éééééééééééé..."},                          // 26 bytes: 12 whole letters
        {"abcdefghijklmnopqrstu😀x", 24, "abcdefghijklmnopqrstu..."},      // never half a surrogate pair
        {"abcdefghijklmnopqrstuvwxyz01", 28, "abcdefghijklmnopqrstuvwxyz01"},
        {"abcdefghijklmnopqrstuvwxyz012", 28, "abcdefghijklmnopqrstuvwxyz01..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = listRowText(QString::fromUtf8(c.name), c.maxBytes);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_TRUE(shown.isValidUtf16());
    }
}

TEST(AdminDialogKitTest, TheAppsOwnFileNamesAreReserved) {
    // The second name shows that upper and lower case make no difference to the check.
    for (const char* name : {"settingsData", "SETTINGSDATA", "adminLevels", "reportsData", "assessConfig", "userConfig",
                             "_userConfig", "mode", "patterns"})
        EXPECT_TRUE(isAppOwnFileName(QString::fromLatin1(name))) << name;
    // Only a whole name is reserved: an added digit or a space inside makes it free again, and an
    // empty name does not count as reserved.
    for (const char* name : {"Team A", "settingsData2", "settings Data", "", "admins"})
        EXPECT_FALSE(isAppOwnFileName(QString::fromLatin1(name))) << name;
}

// The ticks are made as carl, ann, then bob while the filter hides the first two. The answer has
// to be carl, ann, bob; reading the visible rows would give only bob, and list order would give
// ann, bob, carl.
TEST_F(PickersTest, UserPickerReturnsTheTicksInTheirOrderWhateverTheFilterHides) {
    dialogs().selectUsersFromList.show(
        {.callback = record(), .titleText = "Create Group", .subTitleText = "Select Users To Add To Group",
         .list = {"ann", "bea", "bob", "carl"}});
    EXPECT_EQ(probe::textOf(d(), "selectUsersFromListTitle"), "Create Group");
    for (const char* n : {"ann", "bea", "bob", "carl"}) EXPECT_FALSE(check(n)->isOn) << n;
    tap("check_carl");
    tap("check_ann");
    plat::TextField* filter = dialogs().selectUsersFromList.checkList().filterField();
    EXPECT_EQ(filter->placeholder(), "Enter Name");
    EXPECT_EQ(filter->inputType(), "email");
    tap("selectUsersFromListFilterButton");   // "f" gives the field the keyboard
    EXPECT_TRUE(filter->hasFocus());
    // The capital letter checks that the filter ignores case, since both matching names are in
    // lower case.
    type(filter, "B");
    EXPECT_EQ(dialogs().selectUsersFromList.checkList().shown(), (QStringList{"bea", "bob"}));
    EXPECT_EQ(check("ann"), nullptr) << "hidden by the filter";
    tap("check_bob");
    tap("selectUsersFromListFilterButton");   // the next press takes it away
    EXPECT_FALSE(filter->hasFocus());
    press("selectUsersFromListContinue");
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(picked, (QStringList{"carl", "ann", "bob"}));
    EXPECT_FALSE(dialogs().selectUsersFromList.isShown());
}

TEST_F(PickersTest, ClearShowsTheWholeListAndKeepsTheTicks) {
    dialogs().selectUsersFromList.show({.callback = record(), .list = {"ann", "bea", "bob"}});
    tap("check_ann");
    // Hides the ticked name on purpose, so that the check after Clear proves the tick outlived its
    // row.
    type(dialogs().selectUsersFromList.checkList().filterField(), "bo");
    EXPECT_EQ(dialogs().selectUsersFromList.checkList().shown(), QStringList{"bob"});
    tap("selectUsersFromListClearButton");
    EXPECT_EQ(dialogs().selectUsersFromList.checkList().shown(), (QStringList{"ann", "bea", "bob"}));
    EXPECT_TRUE(check("ann")->isOn);
    type(dialogs().selectUsersFromList.checkList().filterField(), "");
    EXPECT_EQ(dialogs().selectUsersFromList.checkList().shown().size(), 3);
}

// All three start ticked in list order. Unticking ann and bea leaves carl, and ticking ann again
// puts her behind him, so the answer is carl, ann and not the list's own order.
TEST_F(PickersTest, ChecklistStartsTickedAndReTickedNamesGoLast) {
    dialogs().listWithYesNo.show({.callback = record(), .titleText = "Send", .list = {"ann", "bea", "carl"}});
    for (const char* n : {"ann", "bea", "carl"}) EXPECT_TRUE(check(n)->isOn) << n;
    EXPECT_EQ(d().findById("listWithYesNoFilterButton"), nullptr) << "no filter and no round buttons";
    tap("check_ann");
    tap("check_bea");
    tap("check_ann");
    press("listWithYesNoContinue");
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(picked, (QStringList{"carl", "ann"}));
}

TEST_F(PickersTest, CancelAndContinueAnswerOnceEvenWhenReleasedTwice) {
    struct Case {
        const char* button;
        std::optional<QStringList> answer;
    };
    // Continue answers with the ticked names, Cancel with no list at all, which differs from an
    // empty list.
    const Case cases[] = {{"listWithYesNoContinue", QStringList{"ann"}}, {"listWithYesNoCancel", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        dialogs().listWithYesNo.show({.callback = record(), .list = {"ann"}});
        tap(c.button);
        advance(0.05);
        EXPECT_EQ(calls, 0) << "removed 100 ms after the release";
        EXPECT_TRUE(dialogs().listWithYesNo.isShown());
        // The second release comes 50 ms after the first, while the dialog is still up. If each
        // release started a close of its own, the count below would reach 2.
        tap(c.button);
        advance(0.2);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(picked, c.answer);
        EXPECT_EQ(d().findById("listWithYesNo"), nullptr);
    }
}

TEST_F(PickersTest, ListHeightFollowsTheNamesUpToTwelveOrTenRows) {
    auto names = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i) out << QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0'));
        return out;
    };
    struct Case {
        const char* device;
        int names;
        bool isiPad;
        double height;   // 0: as much as the panel has room for, at least 30 above the buttons
    };
    // A negative height selects the check against the buttons, while zero is a real height, that
    // of an empty list. Rows are 35 high, so 3 names give 3 × 35 = 105 on both layouts.
    const Case cases[] = {{"desktop", 3, false, 105}, {"ipad", 3, true, 105}, {"desktop", 0, false, 0},
                          {"desktop", 13, false, -1}, {"ipad", 13, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        SCOPED_TRACE(c.names);
        SCOPED_TRACE(c.isiPad);
        startApp(options(c.device));
        // Built here and not taken from the app's dialogs, so that the layout flag can be set for
        // each case. It goes out of scope before the next round starts another app.
        SelectUsersFromList picker({.platform = app->platform(), .toolkit = *app->toolkit(), .layout = {.isiPad = c.isiPad}});
        picker.show({.callback = record(), .list = names(c.names)});
        plat::TableView* table = picker.checkList().table();
        if (c.height >= 0) {
            EXPECT_DOUBLE_EQ(table->viewHeight(), c.height);
        } else {
            // These screens have no room for 12 (10) rows: the list stops 30 above the buttons and scrolls.
            const double buttonsTop = d().findById("selectUsersFromListContinue")->contentBounds().top();
            EXPECT_NEAR(table->group()->contentBounds().top() + table->viewHeight(), buttonsTop - 30, 1);
            // Twelve full rows would take 12 × 35 = 420, so a smaller height shows that the
            // panel's room set the limit and not the row count.
            EXPECT_LT(table->viewHeight(), 12 * 35);
        }
        // Rows scrolled out of view count too: the height is limited, the number of rows is not.
        EXPECT_EQ(table->numRows(), c.names);
    }
}

TEST_F(PickersTest, RowsCutLongNamesAndScrollWithoutLosingTheirTicks) {
    QStringList list;
    for (int i = 0; i < 20; ++i) list << QStringLiteral("u%1").arg(i, 2, 10, QLatin1Char('0'));
    // The 21st name has 30 bytes; the row shows its first 24 and three dots.
    list << QStringLiteral("a-very-long-user-name-of-30-by");
    dialogs().selectUsersFromList.show({.callback = record(), .list = list});
    EXPECT_TRUE(probe::showsText(d(), "a-very-long-user-name-of..."));
    tap("check_u00");
    plat::TableView* table = dialogs().selectUsersFromList.checkList().table();
    // Indexes start at 1, so 21 is the last row. Going to the end and back moves the ticked row
    // out of the way and in again, and check() then looks it up anew.
    table->scrollToIndex(21);
    advance(0.5);
    table->scrollToIndex(1);
    advance(0.5);
    EXPECT_TRUE(check("u00")->isOn);
    press("selectUsersFromListContinue");
    EXPECT_EQ(picked, QStringList{"u00"});
}

// "myjsonteam.json" holds the letters of the ending in the middle of the name as well, so a
// removal of "json" wherever it stands would spoil it. Continue with no row chosen still answers
// "OK", with an empty input, while Cancel gives no choice even after a row was pressed.
TEST_F(PickersTest, GroupPickerShowsAndReturnsNamesWithoutTheirEnding) {
    std::optional<ListChoice> choice;
    int n = 0;
    auto show = [&] {
        n = 0;
        choice.reset();
        dialogs().selectGroupFromList.show({.callback = [&](std::optional<ListChoice> c) { ++n, choice = c; },
                                            .titleText = "Select Group",
                                            .list = {"Alpha.json", "myjsonteam.json", "Beta.json"}});
    };
    show();
    EXPECT_TRUE(probe::showsText(d(), "myjsonteam"));
    EXPECT_FALSE(probe::showsText(d(), "Alpha.json"));
    press("selectGroupFromListContinue");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(choice->result, "OK");
    EXPECT_EQ(choice->input, "") << "no row chosen";

    show();
    tap("radio_Alpha");
    tap("radio_myjsonteam");
    // Looks the switch up at each call, so every check reads the object on display at that moment.
    auto radio = [&](const char* id) { return plat::Control::of<plat::Switch>(d().findById(id)); };
    EXPECT_FALSE(radio("radio_Alpha")->isOn());
    EXPECT_TRUE(radio("radio_myjsonteam")->isOn());
    tap("radio_myjsonteam");   // pressing the chosen one keeps it
    EXPECT_TRUE(radio("radio_myjsonteam")->isOn());
    press("selectGroupFromListContinue");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(choice->input, "myjsonteam");

    show();
    tap("radio_Beta");
    press("selectGroupFromListCancel");
    ASSERT_EQ(n, 1);
    EXPECT_FALSE(choice.has_value());
}

TEST_F(PickersTest, AdministratorListReturnsTheOpenedNamesAtOnce) {
    ManageAdmins& admins = dialogs().manageAdmins;
    admins.show({.callback = record(), .titleText = "Manage Level2 Admins", .subTitleText = "Untick to remove or [add]",
                 .list = {"ann@example.com", "Bob@Example.com", "carl"}});
    // Seven rows of 35 make 245, although only three are filled.
    EXPECT_DOUBLE_EQ(admins.checkList().table()->viewHeight(), 245) << "(3 + 4) rows of room for added names";
    EXPECT_EQ(qobject_cast<plat::Text*>(d().findById("manageAdminsTitle"))->fontSize(), 16);
    EXPECT_EQ(qobject_cast<plat::Text*>(d().findById("manageAdminsSubTitle"))->fontSize(), 12);
    // Nothing was touched since opening, so the answer must be the given names, all ticked, with
    // their order and capitals unchanged.
    press("manageAdminsContinue");
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(picked, (QStringList{"ann@example.com", "Bob@Example.com", "carl"}));
}

TEST_F(PickersTest, AddOffersOnlyUsersWhoAreNoAdministratorsOverEveryPage) {
    // Eight folders at two to a page need at least four pages, so a listing that stopped after the
    // first could not offer the right names.
    store->setPageSize(2);
    for (const char* f : {"/globals", "/errorLog", "/unknown", "/ann", "/bob@example.com", "/carl", "/dora", "/eve"})
        store->addFolder(f);
    app->state().adminUsers = AdminUsers{{"ANN"}, {"Bob@Example.com", "carl"}};
    ManageAdmins& admins = dialogs().manageAdmins;
    admins.show({.callback = record(), .list = {"Bob@Example.com", "carl"}});
    tap("manageAdminsAddButton");
    // The wait indicator is up directly after the tap, before any reply has been handled; the pump
    // then runs until the user picker opens.
    EXPECT_TRUE(app->busy()->isUp());
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    EXPECT_FALSE(app->busy()->isUp());
    EXPECT_EQ(probe::textOf(d(), "selectUsersFromListTitle"), "Select Users To");
    EXPECT_EQ(probe::textOf(d(), "selectUsersFromListSubTitle"), "Add As Administrator");
    EXPECT_EQ(dialogs().selectUsersFromList.checkList().shown(), (QStringList{"dora", "eve"}));
    tap("check_eve");
    press("selectUsersFromListContinue");
    EXPECT_EQ(admins.checkList().shown(), (QStringList{"Bob@Example.com", "carl", "eve"}));
    EXPECT_TRUE(check("eve")->isOn);
    tap("check_carl");   // untick
    type(admins.checkList().filterField(), "e");
    EXPECT_EQ(admins.checkList().shown(), QStringList{"eve"}) << "added names take part in the filter";
    tap("manageAdminsClearButton");
    EXPECT_EQ(admins.checkList().shown(), (QStringList{"Bob@Example.com", "carl", "eve"}));
    press("manageAdminsContinue");
    ASSERT_EQ(calls, 1);
    // The added name comes after those already there, and carl is missing because he was unticked
    // before the filter was used.
    EXPECT_EQ(picked, (QStringList{"Bob@Example.com", "eve"}));
}

TEST_F(PickersTest, AFailedOrStalledListingEndsTheWaitAndLeavesTheListAsItWas) {
    // Gives the listing a user who could be offered, so a picker opened by mistake would have
    // something to show.
    store->addFolder("/dora");
    struct Case {
        const char* what;
        FileStorePeer::Fault fault;
        double wait;   // seconds of virtual time before the wait has ended
    };
    // The stalled case has to stay last, because it stops the store and nothing in the loop starts
    // it again. The server error needs no virtual time, while the stall must first be waited out.
    const Case cases[] = {{"500", FileStorePeer::Fault::ServerError, 0}, {"stall", FileStorePeer::Fault::Stall, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the fault of the round before, so that each round meets only its own.
        store->clearFaults();
        store->injectFault(FileStorePeer::kListFolder, c.fault);
        ManageAdmins& admins = dialogs().manageAdmins;
        admins.show({.callback = record(), .list = {"carl"}});
        // Alerts are compared with the count before the tap, so one that was already open is not
        // taken for the message about this failure.
        const int alertsBefore = app->toolkit()->openAlertCount();
        tap("manageAdminsAddButton");
        if (c.wait > 0) {
            advance(c.wait);
        }
        ASSERT_TRUE(pump([&] { return !app->busy()->isUp(); }));
        EXPECT_GT(app->toolkit()->openAlertCount(), alertsBefore) << "the administrator sees why";
        EXPECT_FALSE(dialogs().selectUsersFromList.isShown());
        EXPECT_TRUE(admins.isShown());
        EXPECT_EQ(admins.checkList().shown(), QStringList{"carl"});
        if (c.fault == FileStorePeer::Fault::Stall) {
            // The stalled reply let go now changes nothing: the wait is over.
            store->stop();
            pump([&] { return app->dropboxapi().pendingCount() == 0; });
            advance(1);
            EXPECT_FALSE(dialogs().selectUsersFromList.isShown());
            EXPECT_FALSE(app->busy()->isUp());
        }
        // Closes the alerts one by one before the dialog's own button is pressed, so none is left
        // open for the next round.
        while (app->toolkit()->openAlertCount() > 0) {
            ASSERT_TRUE(probe::tapText(d(), "Ok"));
            advance(0.5);
        }
        press("manageAdminsCancel");
        // The failed listing itself must not answer the caller: the one call counted here comes
        // from Cancel, and it carries no list.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(picked.has_value());
    }
}

} // namespace
