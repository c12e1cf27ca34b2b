// The per-user settings dialog: its defaults, the covers that follow the
// update switch and the form kinds, the refusal of a task form without a
// name (whatever the update switch), the SUD direction, "Cancel", and the
// form picker fed by the legacy server's form names, whose late answer
// changes nothing.
#include "assessments/adminDialogs.h"

#include "app/App.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/controls.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <optional>

using namespace assessments;

namespace {

// Runs the dialog in an app whose legacy server is a local peer with a prepared list of form
// names. Tests open it with show(), touch its switches and buttons, and read either the dialog's
// current state or the choice handed to the callback at the end.
struct UserConfigDialogTest : AppFixture {
    peers::HttpPeer legacy;
    int calls = 0;
    // Empty until the callback has run, so the tests assert calls == 1 before they read through
    // it.
    std::optional<UserConfigChoice> choice;

    void SetUp() override {
        // The peer has to run before the app is built, because its address goes into the app's
        // configuration.
        ASSERT_TRUE(legacy.start());
        legacy.reply("POST", "/iOrvell/Session/GetFormNames",
                     peers::PeerResponse::text(200, R"({"status": {"statusId": 200}, "responseObject": ["weekly", "Intake", "exit"]})"));
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"legacyServerUrl", legacy.url("")}});
        startApp(o);
        advance(0.3);
        // The state of a signed-in administrator with a reachable server. Without
        // isServerAvailable the dialog asks for no form names, as the last test shows.
        AppState& st = app->state();
        st.isLogin = true;
        st.isConnection = true;
        st.isServerAvailable = true;
        app->settings().set("user_token", "LEGACY-TOKEN");
    }
    void TearDown() override {
        // The app goes first, so nothing in it can still be talking to the peer when that stops.
        app.reset();
        legacy.stop();
    }
    plat::Display& d() { return app->platform().display(); }
    SetUserConfig& dialog() { return app->adminDialogs()->setUserConfig; }
    void show() {
        // Both are cleared at each opening, so a result always belongs to the dialog opened last.
        calls = 0;
        choice.reset();
        dialog().show({.callback = [this](const UserConfigChoice& c) { ++calls, choice = c; }, .titleText = "User Configuration"});
    }
    void tap(const char* id) { EXPECT_TRUE(probe::tap(d(), id)) << id; }
    // For the buttons that end a dialog, which need a moment of app time after the touch. The
    // switches take effect at once and are used with tap().
    void press(const char* id) {
        tap(id);
        advance(0.15);
    }
    // A cover is an object of its own lying over the rows. Its being visible means that the rows
    // below do not react.
    bool covered(const char* id) { return probe::shows(d(), id); }
    bool alertSays(const QString& line) { return app->toolkit()->openAlertCount() > 0 && probe::showsText(d(), line); }
    void closeAlert() {
        ASSERT_TRUE(probe::tapText(d(), "Ok"));
        advance(0.5);
    }
    // Moves the app's clock and lets real replies in together; an answer from the peer needs both
    // before the app acts on it.
    bool pump(const std::function<bool()>& done) { return peers::pumpUntil(app->platform().scheduler(), done, 8000, 50); }
};

TEST_F(UserConfigDialogTest, ContinueAtOnceGivesTheDefaults) {
    show();
    EXPECT_EQ(probe::textOf(d(), "setUserConfigTitle"), "User Configuration");
    EXPECT_TRUE(covered("setUserConfigCover")) << "rows 3 to 7 wait for the update switch";
    press("setUserConfigContinue");
    ASSERT_EQ(calls, 1);
    // All fields are returned even though the update switch is off. It is up to the caller to look
    // at updateUserConfig before using the rest.
    EXPECT_EQ(choice->toJson(), (QJsonObject{{"updateUserConfig", false},
                                            {"isSUDUser", true},
                                            {"startFormToShow", "none"},
                                            {"endFormToShow", "none"},
                                            {"startTaskFormName", "Not Selected"},
                                            {"endTaskFormName", "Not Selected"}}));
    EXPECT_FALSE(dialog().isShown());
}

TEST_F(UserConfigDialogTest, ATaskFormWithoutANameIsRefusedWhateverTheUpdateSwitch) {
    show();
    tap("startFormForm");
    // The touch lands on the cover, so the state stays at its default.
    EXPECT_EQ(dialog().state().startFormToShow, "none") << "under the cover nothing reacts";
    tap("updateUserConfig");
    EXPECT_FALSE(covered("setUserConfigCover"));
    EXPECT_TRUE(covered("startFormSelectCover"));
    tap("startFormForm");
    EXPECT_FALSE(covered("startFormSelectCover")) << "a task form needs its name";
    // Each form's buttons turn off only their own neighbours.
    auto on = [&](const char* id) { return plat::Control::of<plat::Switch>(d().findById(id))->isOn(); };
    EXPECT_TRUE(on("startFormForm"));
    EXPECT_FALSE(on("startFormNone"));
    EXPECT_TRUE(on("endFormNone"));
    EXPECT_TRUE(covered("endFormSelectCover"));
    tap("updateUserConfig");   // off again: the choices stay, and so does the check
    EXPECT_TRUE(covered("setUserConfigCover"));
    press("setUserConfigContinue");
    // The update switch is off and the rows are covered, but the task form chosen before still
    // lacks a name and the dialog stays open.
    EXPECT_TRUE(alertSays("Start Form Is Not Selected"));
    EXPECT_EQ(calls, 0);
    closeAlert();
    // The rows must be uncovered again before another kind can be touched.
    tap("updateUserConfig");
    tap("startFormSUD");
    // Any kind but the task form needs no name, so the name row is covered again and the start
    // form now passes the check.
    EXPECT_TRUE(covered("startFormSelectCover"));
    // With the start form in order, the same fault in the end form becomes the one reported.
    tap("endFormForm");
    press("setUserConfigContinue");
    EXPECT_TRUE(alertSays("End Form Is Not Selected")) << "the start form is checked first, then the end form";
    closeAlert();
    tap("endFormNone");
    press("setUserConfigContinue");
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(choice->updateUserConfig);
    EXPECT_EQ(choice->startFormToShow, "sudForm");
    EXPECT_EQ(choice->startTaskFormName, "Not Selected");
    EXPECT_EQ(choice->endFormToShow, "none");
    // These are the fields without updateUserConfig, which steers the sending and is not part of
    // the settings. The keys of a QJsonObject come sorted, hence the alphabetical list.
    EXPECT_EQ(choice->userConfigFields().keys(),
              (QStringList{"endFormToShow", "endTaskFormName", "isSUDUser", "startFormToShow", "startTaskFormName"}));
}

TEST_F(UserConfigDialogTest, TheSudSwitchTurnsTheScaleAndItsLabel) {
    show();
    tap("updateUserConfig");
    // The label follows isSUDUser: true reads 10...0 and is the default, false reads 0...10.
    EXPECT_EQ(probe::textOf(d(), "sudDirectionLabel"), "SUD Direction: 10...0");
    tap("sudDirection");
    EXPECT_EQ(probe::textOf(d(), "sudDirectionLabel"), "SUD Direction: 0...10");
    EXPECT_FALSE(dialog().state().isSUDUser);
    tap("sudDirection");
    EXPECT_EQ(probe::textOf(d(), "sudDirectionLabel"), "SUD Direction: 10...0");
    EXPECT_TRUE(dialog().state().isSUDUser);
    // Leaves a changed setting behind on purpose, to show that Cancel drops it.
    tap("sudDirection");
    press("setUserConfigCancel");
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(choice->cancelled);
    EXPECT_EQ(choice->toJson(), (QJsonObject{{"updateUserConfig", false}})) << "Cancel returns nothing else";
}

TEST_F(UserConfigDialogTest, APickedFormNameStaysWhenTheKindChanges) {
    show();
    tap("updateUserConfig");
    tap("startFormForm");
    tap("startFormSelect");
    // The picker opens when the server's answer arrives, not with the touch, so the test has to
    // wait for it.
    ASSERT_TRUE(pump([&] { return app->adminDialogs()->selectTaskFormFromList.isShown(); }));
    EXPECT_EQ(probe::textOf(d(), "selectGroupFromListTitle"), "Select A Form");
    const auto* table = app->adminDialogs()->selectTaskFormFromList.table();
    // The peer sent weekly, Intake, exit, and rows count from 1. A sort by character code would
    // put the capital "Intake" first; here "exit" comes before it.
    ASSERT_EQ(table->numRows(), 3);
    EXPECT_EQ(table->rowParams(1).value("name").toString(), "exit") << "sorted ignoring case";
    EXPECT_EQ(table->rowParams(2).value("name").toString(), "Intake");
    tap("radio_Intake");
    press("selectGroupFromListContinue");
    EXPECT_EQ(probe::textOf(d(), "startFormName"), "Intake");
    // The new kind has no use for a name, but the picked one is kept and returned with the choice,
    // where a never-picked name would read "Not Selected".
    tap("startFormSUD");
    press("setUserConfigContinue");
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(choice->startFormToShow, "sudForm");
    EXPECT_EQ(choice->startTaskFormName, "Intake");
    // Opening the picker and changing the kind afterwards cost a single request.
    EXPECT_EQ(legacy.hits("/iOrvell/Session/GetFormNames"), 1);
}

TEST_F(UserConfigDialogTest, FormNamesThatComeAfterTheDialogClosedChangeNothing) {
    // Takes the place of the answer from SetUp; a list with "late" in it could only come from this
    // request.
    legacy.reply("POST", "/iOrvell/Session/GetFormNames",
                 peers::PeerResponse::text(200, R"({"status": {"statusId": 200}, "responseObject": ["late"]})"));
    show();
    tap("updateUserConfig");
    tap("endFormForm");
    // The request goes out while the dialog is open, and the Cancel comes before its answer is
    // waited for.
    tap("endFormSelect");
    press("setUserConfigCancel");
    // A hit means that the peer has received the request, not that the app has its answer yet.
    ASSERT_TRUE(pump([&] { return legacy.hits("/iOrvell/Session/GetFormNames") == 1 && app->serverForms(); }));
    advance(1);
    // The condition is never true, so this runs for its whole length. Checking straight after the
    // hit could pass merely because the answer was still on its way.
    peers::pumpUntil(app->platform().scheduler(), [] { return false; }, 1000, 50);   // let the reply come in
    EXPECT_FALSE(app->adminDialogs()->selectTaskFormFromList.isShown()) << "no list opens for a closed dialog";
    // Only the Cancel called back; the late answer did not do so a second time.
    EXPECT_EQ(calls, 1);
}

TEST_F(UserConfigDialogTest, WithoutTheServerSelectFormOpensNothing) {
    // Cleared before the dialog opens, while login and connection stay as SetUp left them, so this
    // flag alone decides.
    app->state().isServerAvailable = false;
    show();
    tap("updateUserConfig");
    tap("startFormForm");
    tap("startFormSelect");
    advance(1);
    EXPECT_FALSE(app->adminDialogs()->selectTaskFormFromList.isShown());
    EXPECT_EQ(probe::textOf(d(), "startFormName"), "Not Selected");
    // The touch is dropped before any request is made, so there is no failed call to wait for.
    EXPECT_EQ(legacy.hits("/iOrvell/Session/GetFormNames"), 0);
    EXPECT_TRUE(dialog().isShown()) << "the administrator can still choose another kind or cancel";
}

} // namespace
