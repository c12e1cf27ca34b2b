// The log-in, registration and log-out overlays and the legal texts, in the
// whole app against a local gateway peer; the e-mail rule on its own.
#include "app/main.h"
#include "cloud/brastelStudyModal.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/gateway_peer.h"
#include "platform/native_text.h"
#include "server/login_popup.h"
#include "server/logout_popup.h"
#include "server/privacy_popup.h"
#include "server/registration_popup.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"
#include "training/chart_screen.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

using peers::GatewayPeer;

// --- validemail ---

struct EmailCase {
    // `reason` is compared exactly, so a row that passes carries an empty string.
    QString address;
    bool ok;
    const char* reason;
};

// Where an address breaks more than one rule, the row also fixes which rule answers. "a@b@c" is
// charged to the local part, so the split is at the last @, with "a@b" before it and "c" after it.
// The quoted form "\"a@b\"@c" passes for the same split, because quotes allow an @ in the local
// part.
TEST(ValidEmail, TheRulesInTheirOrder) {
    // Local parts on both sides of the length limit: 62, 63 and 64 letters pass, 65 fail.
    const QString l62(62, 'a'), l63(63, 'a'), l64(64, 'a'), l65(65, 'a');
    const EmailCase cases[] = {
        {"a@b", true, ""},
        {"jane.doe@example.com", true, ""},
        {l62 + "@x.org", true, ""},
        {l63 + "@x.org", true, ""},   // the limit is 64 bytes
        {l64 + "@x.org", true, ""},
        {l65 + "@x.org", false, "Local name must be less than 64 characters"},
        {"\"a@b\"@c", true, ""},
        {"", false, "Invalid @ symbol usage"},
        {"jane@", false, "Invalid @ symbol usage"},
        {"@example.com", false, "Invalid @ symbol usage"},   // an empty local part
        {"a@" + QString(254, 'd'), false, "Domain must be less than 253 characters"},
        {"ab\"c\"@x", false, "Invalid usage of quotes"},
        {"a@b@c", false, "Invalid @ symbol usage in local part"},
        {"a@b..c", false, "Too many periods in domain"},
        {"plainaddress", false, "Email pattern test failed"},
        // Bytes, not characters: 32 two-byte letters make a local part of 64 bytes.
        {QString(32, QChar(0xE9)) + "@x", true, ""},
        {QString(33, QChar(0xE9)) + "@x", false, "Local name must be less than 64 characters"},
    };
    for (const EmailCase& c : cases) {
        const server::EmailCheck r = server::validemail(c.address);
        // The address is streamed into both checks because all rows share these lines; without it
        // a failure would not tell which row it came from.
        EXPECT_EQ(r.ok, c.ok) << c.address.toStdString();
        EXPECT_EQ(r.reason, c.reason) << c.address.toStdString();
    }
    // No address at all is not the same as an empty one: both are refused, but nullopt gives no
    // reason while "" gives "Invalid @ symbol usage".
    EXPECT_FALSE(server::validemail(std::nullopt).ok);
    EXPECT_EQ(server::validemail(std::nullopt).reason, "");
}

TEST(RegistrationChecks, ALaterFailingCheckReplacesTheMessage) {
    using server::RegistrationPopup;
    EXPECT_EQ(RegistrationPopup::checkFields("a@b", "pw", "pw"), "");
    EXPECT_EQ(RegistrationPopup::checkFields("bad", "pw", "pw"), "Please Enter A Valid Email Address");
    // The address is bad and the password is missing; the message about the missing field wins
    // over the one about the address.
    EXPECT_EQ(RegistrationPopup::checkFields("bad", "", "pw"), "Email And Password Are Mandatory!");
    EXPECT_EQ(RegistrationPopup::checkFields("a@b", "pw", ""), "Email And Password Are Mandatory!");
    EXPECT_EQ(RegistrationPopup::checkFields("a@b", "pw", "px"), "Password Fields should match!");
    // No field is empty here, yet a bad address together with differing passwords gives the
    // mandatory-fields text, not the message that either fault gives alone.
    EXPECT_EQ(RegistrationPopup::checkFields("bad", "pw", "px"), "Email And Password Are Mandatory!");
}

// --- the overlays in the app ---

struct AccountTest : AppFixture {
    // The peer has to run before the app starts, since start() puts the peer's URL into the app's
    // configuration. When an assertion fails here, GoogleTest skips the test body but still calls
    // TearDown().
    void SetUp() override {
        ASSERT_TRUE(peer.start());
        peer.addUser("jane@example.com", "secret");
        start();
    }
    // A start of the app over the documents folder as it is.
    void start() {
        AppOptions o = withRecordingPlugin(options());
        // Points the app's gateway at the local peer, so each request can be counted with hits()
        // and read back with requests().
        o.config = cloud::ServiceConfig(QJsonObject{{"gatewayUrl", peer.baseUrl()}});
        startApp(o);
        app->platform().reachability().setReachable(true);
        advance(1.2);
    }
    // The app must go first. `peer` belongs to this derived struct and is destroyed before the
    // members of the base, so without the explicit reset the app would outlive the peer it talks
    // to.
    void TearDown() override {
        app.reset();
        peer.stop();
    }
    plat::Display& d() { return app->platform().display(); }
    // Gives an empty string when no overlay is up, which is how the tests check that one has
    // closed.
    QString overlay() { return app->platform().scenes().getSceneName("overlay"); }
    // The field's host carries its id too: the control hangs on the host's group.
    plat::TextField* field(const QString& id) {
        // Returns null when the id is unknown or when neither the object nor its parent group
        // carries a text field. Tests that use the result directly need the right overlay to be
        // open first.
        plat::DisplayObject* o = d().findById(id);
        if (auto* f = plat::Control::of<plat::TextField>(o)) return f;
        return o ? plat::Control::of<plat::TextField>(o->parentGroup()) : nullptr;
    }
    void fill(const QString& id, const QString& text) {
        // ASSERT_TRUE returns from the enclosing function, so this helper has to be void, and a
        // failure leaves only the helper, not the calling test.
        ASSERT_TRUE(field(id)) << id.toStdString();
        field(id)->setText(text);
    }
    // Finds the target by its visible text, for buttons the tests have no id for. It reports a
    // missing text through its result, so the caller decides whether that is a failure.
    bool tapText(const QString& text) {
        auto* o = d().findByText(text);
        if (!o) return false;
        probe::touchAt(d(), o->contentBounds().center());
        return true;
    }
    // Works only while logged out and online: the same icon opens "logout_popup" for a logged-in
    // user and only rechecks the connection when it shows "NoInternet".
    void openLogin() {
        ASSERT_TRUE(probe::tap(d(), "loginBtn"));
        advance(0.5);
        ASSERT_EQ(overlay(), "login_popup");
    }
    // Runs the event loop and virtual time until the condition holds.
    template <typename F> bool until(F done) { return peers::pumpUntil(app->platform().scheduler(), done, 5000, 5); }
    QString setting(const char* key) { return app->settings().getString(key); }
    // Compares the whole text of the toast. A test that expects a second message first lets the
    // earlier toast run out, or it could read the old one.
    bool toastShows(const QString& text) { return probe::textOf(d(), "toastText") == text; }
    // Leaves the app logged in with the main screen free for touches: the overlay has closed and
    // the success alert has been answered.
    void logIn() {
        openLogin();
        fill("loginEmail", "jane@example.com");
        fill("loginPassword", "secret");
        ASSERT_TRUE(tapText("Log In"));
        // The answer comes through the event loop, so it is awaited with until(); advance() is
        // used for steps that depend on virtual time, such as the overlay closing.
        ASSERT_TRUE(until([&] { return app->state().isLogin; }));
        advance(0.5);
        tapText("Ok");
        advance(0.3);
    }

    // Lives as long as the test, not as long as the app: users, hit counts and received sessions
    // survive when a test resets the app and calls start() again.
    GatewayPeer peer;
};

TEST_F(AccountTest, TheIconOpensTheLogInOverlayWhoseSuccessStoresTheAccount) {
    // The icon's sequence doubles as the account state: "grey" is logged out, "green" logged in,
    // "NoInternet" offline.
    EXPECT_EQ(app->state().loginBtn->sequence(), "grey");
    // Kept from before the log-in so that the check further down can prove the value did not
    // change.
    const QJsonValue userId = app->settings().value("user_id");
    openLogin();
    EXPECT_FALSE(probe::shows(d(), "bottomBarBg")) << "the bottom bar hides while it is up";
    EXPECT_TRUE(probe::shows(d(), "loginEmail"));
    EXPECT_EQ(field("loginEmail")->inputType(), "email");
    EXPECT_TRUE(field("loginPassword")->isSecure());
    // Empty fields: a toast, nothing sent.
    ASSERT_TRUE(tapText("Log In"));
    advance(1);   // the toast comes in
    EXPECT_TRUE(toastShows("Email And Password Are Mandatory!"));
    EXPECT_EQ(peer.hits("login"), 0);
    advance(3);
    fill("loginEmail", "jane@example.com");
    fill("loginPassword", "secret");
    ASSERT_TRUE(tapText("Log In"));
    ASSERT_TRUE(tapText("Log In"));   // a second press while it runs does nothing
    ASSERT_TRUE(until([&] { return app->state().isLogin; }));
    EXPECT_EQ(peer.hits("login"), 1);
    EXPECT_EQ(app->state().loginBtn->sequence(), "green");
    EXPECT_EQ(setting("userName"), "jane@example.com");
    EXPECT_EQ(setting("email"), "jane@example.com");
    EXPECT_FALSE(setting("idToken").isEmpty());
    EXPECT_FALSE(setting("refreshToken").isEmpty());
    EXPECT_EQ(app->settings().value("user_id"), userId) << "the log-in leaves the legacy keys alone";
    advance(0.2);
    EXPECT_EQ(overlay(), "");
    EXPECT_EQ(probe::textOf(d(), "alertMessage1"), "Log In Success!");
    EXPECT_EQ(probe::textOf(d(), "alertMessage2"), "Your Orvell Data Can Be Viewed At Web Dashboard.");
    EXPECT_TRUE(probe::shows(d(), "bottomBarBg"));
    // The tokens never reach the settings file.
    const QString file = app->platform().storage().readText("settingsData.json").value_or("");
    // The tokens were checked to be non-empty above. That matters here, because every string
    // contains the empty string and this check would then fail for the wrong reason.
    EXPECT_FALSE(file.contains(setting("idToken")));
    EXPECT_FALSE(file.contains(setting("refreshToken")));
}

TEST_F(AccountTest, AFailedLogInToastsTheGatewaysReasonAndWritesNothing) {
    openLogin();
    fill("loginEmail", "jane@example.com");
    fill("loginPassword", "   ");   // blanks count as a password and are sent
    ASSERT_TRUE(tapText("Log In"));
    ASSERT_TRUE(until([&] { return toastShows("Invalid email or password"); }));
    // Reads the raw request body to show that the three blanks arrive untrimmed.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(peer.requests("login")[0].body))
                  .object()
                  .value("password"),
              "   ");
    EXPECT_EQ(overlay(), "login_popup");
    EXPECT_EQ(field("loginEmail")->text(), "jane@example.com");
    EXPECT_FALSE(app->state().isLogin);
    // No token is stored after a refusal; the state flag alone would not show that.
    EXPECT_EQ(setting("idToken"), "");
    // The button works again after the answer.
    fill("loginPassword", "secret");
    ASSERT_TRUE(tapText("Log In"));
    ASSERT_TRUE(until([&] { return app->state().isLogin; }));
}

TEST_F(AccountTest, AReplyWithoutNameOrAddressStoresAnEmptyNameAndTheTypedAddress) {
    // The canned answer stands in for the peer's own log-in handling, so the typed address needs
    // no registered user. It holds tokens but no name and no address, which forces both fallbacks.
    peer.http().reply("POST", "/v1/login",
                      peers::PeerResponse::text(200, R"({"status":"success","data":{"idToken":"i","refreshToken":"r"}})",
                                                "application/json"));
    openLogin();
    fill("loginEmail", "Typed@Example.com");
    fill("loginPassword", "x");
    ASSERT_TRUE(tapText("Log In"));
    ASSERT_TRUE(until([&] { return app->state().isLogin; }));
    EXPECT_EQ(setting("userName"), "");
    // The capitals are kept: the stored address is the text as typed.
    EXPECT_EQ(setting("email"), "Typed@Example.com");
}

TEST_F(AccountTest, RegisterNowTakesTheLogInsPlaceAndRegistrationLogsTheNewUserIn) {
    openLogin();
    ASSERT_TRUE(tapText("Register Now"));
    advance(0.5);
    ASSERT_EQ(overlay(), "registration_popup");
    // The e-mail field takes the focus by itself, with no touch from the test.
    EXPECT_TRUE(field("registrationEmail")->hasFocus());
    EXPECT_FALSE(probe::shows(d(), "bottomBarBg"));
    fill("registrationEmail", "new@example.com");
    fill("registrationPassword", "pw1");
    fill("registrationConfirm", "pw2");
    ASSERT_TRUE(tapText("Register"));
    advance(1);
    EXPECT_TRUE(toastShows("Password Fields should match!"));
    // The mismatch is caught in the app, before any request is made.
    EXPECT_EQ(peer.hits("register"), 0);
    advance(3);
    fill("registrationConfirm", "pw1");
    fill("registrationLastName", "Doe");
    ASSERT_TRUE(tapText("Register"));
    ASSERT_TRUE(tapText("Register"));   // ignored while the request runs
    // Checked right after the press, with no time advanced, so the spinner must appear in the
    // touch handler itself and not with the answer.
    EXPECT_TRUE(probe::shows(d(), "registrationSpinner"));
    ASSERT_TRUE(until([&] { return app->state().isLogin; }));
    EXPECT_EQ(peer.hits("register"), 1);
    // The user never pressed Log In: this one request was sent by the registration, after the peer
    // had accepted the new user.
    EXPECT_EQ(peer.hits("login"), 1);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(peer.requests("register")[0].body)).object();
    // The whole object is compared, so an extra key would fail too. The blank first name is sent
    // as "" instead of being left out, and the confirmation is not sent.
    EXPECT_EQ(body, (QJsonObject{{"firstName", ""}, {"lastName", "Doe"}, {"email", "new@example.com"},
                                 {"password", "pw1"}, {"accountType", "Normal"}}));
    EXPECT_EQ(setting("firstName"), "");
    EXPECT_EQ(setting("lastName"), "Doe");
    EXPECT_EQ(setting("userName"), "new@example.com");
    advance(0.2);
    EXPECT_EQ(overlay(), "");
    EXPECT_EQ(probe::textOf(d(), "alertMessage1"), "Registered Successfully!");
    EXPECT_TRUE(probe::shows(d(), "bottomBarBg"));
}

// Covers both places where the sequence can stop: first the registration itself is refused, then
// it succeeds and the log-in that follows it fails.
TEST_F(AccountTest, ALogInThatFailsAfterTheRegistrationKeepsTheOverlayOpen) {
    openLogin();
    ASSERT_TRUE(tapText("Register Now"));
    advance(0.5);
    fill("registrationEmail", "jane@example.com");   // taken
    fill("registrationPassword", "pw");
    fill("registrationConfirm", "pw");
    ASSERT_TRUE(tapText("Register"));
    ASSERT_TRUE(until([&] { return toastShows("Email already registered"); }));
    EXPECT_FALSE(probe::shows(d(), "registrationSpinner"));
    fill("registrationEmail", "fresh@example.com");
    peer.injectFault("login", GatewayPeer::Fault::ServerError);
    advance(3.5);   // the first toast goes
    ASSERT_TRUE(tapText("Register"));
    // The two waits are in this order on purpose. The hit shows that the registration went through
    // and the log-in was tried; the spinner's end shows that the failed answer was handled. Only
    // then do the checks for "still open" and "not logged in" mean anything.
    ASSERT_TRUE(until([&] { return peer.hits("login") == 1; }));
    ASSERT_TRUE(until([&] { return !probe::shows(d(), "registrationSpinner"); }));
    // The account exists on the peer although the app is not logged in.
    EXPECT_TRUE(peer.hasUser("fresh@example.com"));
    EXPECT_EQ(overlay(), "registration_popup");
    EXPECT_FALSE(app->state().isLogin);
    EXPECT_EQ(setting("idToken"), "");
}

TEST_F(AccountTest, HereOpensThePrivacyTextInTheLogInsPlace) {
    openLogin();
    ASSERT_TRUE(tapText("HERE"));
    advance(0.5);
    ASSERT_EQ(overlay(), "privacy_popup");
    EXPECT_TRUE(probe::shows(d(), "privacy_popupClose_btn"));
    EXPECT_FALSE(probe::shows(d(), "bottomBarBg"));
    auto* scroll = dynamic_cast<server::PrivacyPopup*>(app->platform().scenes().overlayScene())->scrollView();
    ASSERT_TRUE(scroll);
    // Taken before the scroll and compared afterwards, to show that the close button stays in
    // place and does not move with the text.
    const QRectF closeBefore = d().findById("privacy_popupClose_btn")->contentBounds();
    scroll->scrollTo("bottom");
    // The position turns negative as the content moves up, so -200 asks for more than 200 units of
    // text beyond the visible part.
    EXPECT_LT(scroll->contentPosition().y(), -200) << "the text is longer than the screen";
    EXPECT_EQ(d().findById("privacy_popupClose_btn")->contentBounds(), closeBefore);
    EXPECT_TRUE(d().findByText("13. Questions or Comments?"));
    ASSERT_TRUE(probe::tap(d(), "privacy_popupClose_btn"));
    advance(0.5);
    EXPECT_EQ(overlay(), "");
    EXPECT_TRUE(probe::shows(d(), "bottomBarBg"));
}

TEST_F(AccountTest, TheMedicalTextShowsItsBlocks) {
    // The overlay is opened directly through the scene manager, with a transition time of 0,
    // instead of by a tap.
    plat::SceneOptions o;
    o.isModal = true;
    o.time = 0;
    ASSERT_TRUE(app->platform().scenes().showOverlay("medical_popup", o));
    advance(0.2);
    EXPECT_TRUE(d().findByText("Disclaimer for Orvell Headset and associated Apps"));
    EXPECT_TRUE(d().findByText("Disclaimer"));
    ASSERT_TRUE(probe::tap(d(), "medical_popupClose_btn"));
    advance(0.3);
    EXPECT_EQ(overlay(), "");
}

TEST_F(AccountTest, LogOutSetsTheReportsAsideClearsEveryTokenAndReturnsToTheUserMode) {
    logIn();
    int gates = 0, modes = 0;
    // Both hooks are replaced by counters. The test presses Log Out twice and answers No the first
    // time, so a final count of 1 shows that only the confirmed log-out calls them.
    auto h1 = app->state().setStartButton.install([&] { ++gates; });
    auto h2 = app->state().checkUserMode.install([&] { ++modes; });
    plat::Storage& storage = app->platform().storage();
    ASSERT_TRUE(storage.writeText("reportsData.json", "[1]"));
    // Occupies the name the log-out would pick first, which forces the numbered one: the current
    // "[1]" must end up in the file with "_2" while "[0]" stays as it is.
    ASSERT_TRUE(storage.writeText("reportsData_jane@example.com.json", "[0]"));   // set aside before
    ASSERT_TRUE(probe::tap(d(), "loginBtn"));
    advance(0.5);
    ASSERT_EQ(overlay(), "logout_popup");
    EXPECT_EQ(probe::textOf(d(), "logoutUser"), "jane@example.com");
    EXPECT_EQ(probe::textOf(d(), "logoutLabel"), "Current User :");
    ASSERT_TRUE(tapText("Log Out"));
    advance(0.2);
    EXPECT_EQ(probe::textOf(d(), "alertMessage2"), "Log Out?");
    ASSERT_TRUE(tapText("No"));
    advance(0.3);
    EXPECT_EQ(overlay(), "logout_popup") << "No only closes the alert";
    ASSERT_TRUE(tapText("Log Out"));
    advance(0.2);
    ASSERT_TRUE(tapText("Yes"));
    advance(0.3);
    EXPECT_EQ(overlay(), "");
    EXPECT_FALSE(app->state().isLogin);
    EXPECT_EQ(app->state().loginBtn->sequence(), "grey");
    // The keys are set to an empty string, not removed: a QJsonValue holding "" differs from null
    // and from undefined.
    for (const char* key : {"user_token", "userName", "user_id", "idToken", "refreshToken"})
        EXPECT_EQ(app->settings().value(key), QJsonValue(QString())) << key;
    // The address is the one account value checked here that outlives the log-out.
    EXPECT_EQ(setting("email"), "jane@example.com");
    EXPECT_FALSE(storage.exists("reportsData.json"));
    EXPECT_EQ(storage.readText("reportsData_jane@example.com.json").value_or(""), "[0]") << "never replaced";
    EXPECT_EQ(storage.readText("reportsData_jane@example.com_2.json").value_or(""), "[1]");
    EXPECT_EQ(gates, 1);
    EXPECT_EQ(modes, 1);
    EXPECT_EQ(plugin->count("orvSetLogin"), 1);
    // The secret store holds no token any more.
    const QString secrets = QString::fromUtf8(app->platform().storage().readBytes(tmp.filePath("private/secrets.json"))
                                                  .value_or(QByteArray()));
    // Looks for fragments of tokens, since the full values can no longer be read through
    // setting(), which is empty by now.
    EXPECT_FALSE(secrets.contains("refresh-")) << secrets.toStdString();
    EXPECT_FALSE(secrets.contains("id-"));
    // Logged out, the icon opens the log-in overlay again.
    ASSERT_TRUE(probe::tap(d(), "loginBtn"));
    advance(0.5);
    EXPECT_EQ(overlay(), "login_popup");
}

TEST_F(AccountTest, ANameThatIsNoFileNameIsMadeSafeAndAnEmptyOneShowsTheAddress) {
    plat::Storage& storage = app->platform().storage();
    EXPECT_EQ(server::LogoutPopup::setAsideName(storage, "../evil/x"),
              "reportsData_" + utils::safePathName("../evil/x") + ".json");
    // Does not rely on safePathName() as the check above does: with no slash in the result, the
    // name cannot point into another folder.
    EXPECT_FALSE(server::LogoutPopup::setAsideName(storage, "../evil/x").contains('/'));
    // The third argument is the user's name. Left empty, it makes the log-in store an empty
    // "userName".
    peer.addUser("anon@example.com", "pw", "");
    openLogin();
    fill("loginEmail", "anon@example.com");
    fill("loginPassword", "pw");
    ASSERT_TRUE(tapText("Log In"));
    ASSERT_TRUE(until([&] { return app->state().isLogin; }));
    advance(0.5);
    tapText("Ok");
    advance(0.3);
    // There must be a reports file, or the log-out would have nothing to set aside.
    ASSERT_TRUE(storage.writeText("reportsData.json", "[]"));
    ASSERT_TRUE(probe::tap(d(), "loginBtn"));
    advance(0.5);
    EXPECT_EQ(probe::textOf(d(), "logoutUser"), "anon@example.com");
    ASSERT_TRUE(tapText("Log Out"));
    advance(0.2);
    ASSERT_TRUE(tapText("Yes"));
    advance(0.3);
    // The address is only shown in the overlay; the file name still uses the stored name, so
    // "reportsData_" + "" + ".json" is expected.
    EXPECT_TRUE(storage.exists("reportsData_.json"));
}

TEST_F(AccountTest, TheIconIgnoresTouchesWhileASessionRunsAndRechecksWhenOffline) {
    app->orvell().isSampling = true;
    ASSERT_TRUE(probe::tap(d(), "loginBtn"));
    advance(0.5);
    EXPECT_EQ(overlay(), "");
    app->orvell().isSampling = false;
    // Only the icon is changed; the platform still reports a connection. The recheck therefore
    // succeeds and the icon goes back to grey, and the tap opens no overlay.
    app->state().loginBtn->setSequence("NoInternet");
    ASSERT_TRUE(probe::tap(d(), "loginBtn"));
    advance(0.1);
    EXPECT_TRUE(toastShows("Checking Internet Connection"));
    EXPECT_EQ(app->state().loginBtn->sequence(), "grey");
    EXPECT_EQ(overlay(), "");
}

// --- the main screen's show and the session upload ---

struct SessionUploadTest : AccountTest {
    // Looked up on each call and never kept, because a test may reset the app and start a new one,
    // which has its own screen.
    training::ChartScreen* screen() {
        return dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
    }
    // Runs a whole session of about `seconds` virtual seconds and stops it. Whether it is uploaded
    // depends on the log-in state and on the length: 62 is enough, 30 is not.
    void trainSeconds(int seconds) {
        app->patterns().setPatternSelected("Stabilize", false);
        app->settings().setInMemory("showStartStopHelp", false);   // no start-help bubble over the bars
        headband::Orvell& ob = app->orvell();
        // The plugin only records and sends what the test tells it, so the signs of a connected
        // headset are set by hand.
        ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
        app->state().changeScreen("CT");
        advance(1.1);
        app->settings().setInMemory("isPresetSession", false);
        screen()->sessionButtonClicked();
        screen()->sessionButtonClicked();
        // Makes sure that the two clicks really started the session; otherwise the click after the
        // loop would not be a stop.
        ASSERT_EQ(screen()->startStopLabel(), "Stop");
        for (int i = 0; i < seconds; ++i) {
            // One set of nine band levels per virtual second, so the number of recorded rows
            // follows `seconds`.
            plugin->send(plat::OrvellCode::BANDLEVELS, "10,10,10,10,10,10,10,10,10");
            advance(1.0);
        }
        screen()->sessionButtonClicked();
    }
};

TEST_F(SessionUploadTest, TheShowRenewsTheTokenOfALoggedInUserAndTurnsTheIconGreen) {
    logIn();
    const QString before = setting("idToken");
    screen()->show("did", {});
    EXPECT_EQ(app->state().loginBtn->sequence(), "grey");
    advance(0.8);
    // The renewal is delayed after the show: for the first 0.8 virtual seconds the icon is grey
    // and nothing has been sent.
    EXPECT_EQ(peer.hits("refresh"), 0);
    advance(0.2);
    // Waits for a changed token and not for the hit count, since the count can rise before the app
    // has handled the answer.
    ASSERT_TRUE(until([&] { return setting("idToken") != before; }));
    EXPECT_EQ(app->state().loginBtn->sequence(), "green");
    EXPECT_EQ(peer.hits("refresh"), 1);
    // Offline: no renewal, the icon says so.
    app->platform().reachability().setReachable(false);
    screen()->show("did", {});
    advance(1.0);
    EXPECT_EQ(app->state().loginBtn->sequence(), "NoInternet");
    // The count is still the 1 from the online show.
    EXPECT_EQ(peer.hits("refresh"), 1);
}

TEST_F(SessionUploadTest, ALongEnoughSessionIsUploadedAtTheStop) {
    logIn();
    trainSeconds(62);
    ASSERT_TRUE(until([&] { return peer.sessions().size() == 1; }));
    const QJsonObject s = peer.sessions()[0];
    EXPECT_EQ(s.value("activity"), "BrainTrain");
    EXPECT_EQ(s.value("appName"), "Solvane");
    EXPECT_TRUE(s.value("sessionId").toString().contains('_'));
    const int rows = int(s.value("sessionData").toArray().size());
    // 62 samples are sent; asking for 55 leaves room for a few that the start or the stop of the
    // session does not record.
    EXPECT_GE(rows, 55);
    // The duration is worked out from the number of rows, one per second, so it always agrees with
    // the data sent along with it.
    EXPECT_EQ(s.value("duration"), cloud::sec2HourMin(rows));
    EXPECT_TRUE(s.value("sessionData").toArray()[0].toObject().value("UTCTime").toString().endsWith(".000Z"));
    ASSERT_TRUE(until([&] { return toastShows("Session data uploaded successfully!"); }));
}

TEST_F(SessionUploadTest, ShortOrLoggedOutSessionsAreNotUploaded) {
    trainSeconds(62);   // logged out
    advance(1);
    // The end-of-session report is modal: its Ok gives the screen back.
    ASSERT_TRUE(probe::tap(d(), "reportOk"));
    advance(0.6);
    logIn();
    trainSeconds(30);   // too short
    advance(1);
    // Gives a request that should not exist time to arrive; without this the zero below could
    // simply be read too early. It covers both sessions, and also shows that the log-in does not
    // send the earlier one afterwards.
    peers::pumpFor(100);
    EXPECT_EQ(peer.hits("session"), 0);
}

TEST_F(SessionUploadTest, AnAcceptedStudyUploadMarksTheStudyRecordsSprints) {
    logIn();
    cloud::brastelStudyModal study({.storage = app->platform().storage(),
                                    .scheduler = app->platform().scheduler(),
                                    .random = app->random(),
                                    .platformName = "linux"});
    // The power hour counts from 1, so its data is found at index 0 of "powerHours" below.
    study.currentPowerHour = 1;
    study.currentSprint = 0;
    study.addNewSprint();
    for (int i = 0; i < 3; ++i) study.addBrainTrainData(QJsonObject{{"delta", "4"}});
    study.saveToLocal();
    study.setSprintAsFinished();
    study.saveToLocal();
    // The app state holds a plain pointer and `study` is a local that is gone before TearDown()
    // resets the app, so the former pointer is put back at the end.
    cloud::brastelStudyModal* before = app->state().bsSession;
    app->state().bsSession = &study;
    int calls = 0;
    app->gateway().uploadSessionData(std::optional<QJsonObject>(study.getApiPayload()), [&] { ++calls; });
    ASSERT_TRUE(until([&] { return calls == 1; }));
    EXPECT_EQ(peer.sessions().size(), 1u);
    EXPECT_TRUE(study.getBSSessionData()["powerHours"][0]["sprints"][0]["syncToServer"].toBool());
    // The payload leaves out sprints already marked as synced. The only sprint was marked by the
    // accepted upload, so nothing remains to be sent a second time.
    EXPECT_TRUE(study.getApiPayload()["powerHours"].toArray().isEmpty());
    app->state().bsSession = before;
}

TEST_F(SessionUploadTest, AFailedUploadWaitsInTheOutboxUntilTheNextRenewal) {
    logIn();
    // The fault is used up by the first post: the later one succeeds without the test taking the
    // fault away.
    peer.injectFault("session", GatewayPeer::Fault::ServerError);
    trainSeconds(62);
    ASSERT_TRUE(until([&] { return app->gateway().outboxLength() == 1; }));
    EXPECT_TRUE(until([&] { return toastShows("Session data not uploaded yet: it will be sent again later."); }));
    EXPECT_TRUE(peer.sessions().empty());
    // Showing the screen starts a token renewal, and the renewal sends what waits in the outbox.
    screen()->show("did", {});
    ASSERT_TRUE(until([&] { return peer.sessions().size() == 1; }));
    // A wait of its own, because the peer has the session before the app has read the answer and
    // dropped the entry.
    ASSERT_TRUE(until([&] { return app->gateway().outboxLength() == 0; }));
}

TEST_F(SessionUploadTest, ASessionWhosePostStallsAtTheExitGoesOutAfterTheNextStart) {
    logIn();
    peer.injectFault("session", GatewayPeer::Fault::Stall);
    trainSeconds(62);
    ASSERT_TRUE(until([&] { return peer.http().stalledCount() == 1; }));
    // The entry is in the outbox while its post is still unanswered, not only after a failure.
    // This is what lets the session survive the end of the app.
    EXPECT_EQ(app->gateway().outboxLength(), 1);
    // Taken from the raw request, as a stalled post does not count among the peer's accepted
    // sessions.
    const QString id = QJsonDocument::fromJson(QByteArray::fromStdString(peer.requests("session")[0].body))
                           .object()
                           .value("sessionId")
                           .toString();
    ASSERT_FALSE(id.isEmpty());
    app.reset();   // the app ends while the post stalls
    start();
    // No log-in is made after the restart, so the stored tokens must have been enough to restore
    // the account.
    ASSERT_TRUE(app->state().isLogin);
    screen()->show("did", {});   // its renewal sends the outbox
    ASSERT_TRUE(until([&] { return peer.sessions().size() == 1 && app->gateway().outboxLength() == 0; }));
    // The same id shows that this is the session from before the exit and not a new one.
    EXPECT_EQ(peer.sessions()[0].value("sessionId"), id);
    EXPECT_GE(peer.sessions()[0].value("sessionData").toArray().size(), 55);
}

} // namespace
