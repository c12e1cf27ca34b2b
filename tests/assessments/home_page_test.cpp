// The home page in the running app: its two looks, the headband switch, the
// administrator rule and the Start flow's order of checks.
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include "app/main.h"
#include "assessments/assessment.h"
#include "assessments/home_lib.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"

#include <QJsonArray>
#include <QJsonDocument>

using assessments::adminLevelFor;
using assessments::firstReadinessFailure;
using assessments::Readiness;
using peers::FileStorePeer;

namespace {

struct HomePageTest : AppFixture {
    std::vector<plat::HookHandle> hooks;
    std::unique_ptr<FileStorePeer> store;

    void TearDown() override {
        hooks.clear();
        app.reset();
        if (store) store->stop();
    }
    void start(bool withStore = false) {
        AppOptions o = withRecordingPlugin(options());
        if (withStore) {
            store = std::make_unique<FileStorePeer>();
            ASSERT_TRUE(store->start());
            o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store->rpcUrl()},
                                                        {"fileStoreContentUrl", store->contentUrl()},
                                                        {"fileStoreToken", QString::fromStdString(store->token())}});
        }
        startApp(o);
        advance(0.3);
    }
    AppState& st() { return app->state(); }
    assessments::HomeLib& home() { return *app->home(); }
    plat::Display& display() { return app->platform().display(); }
    bool shows(const QString& id) { return probe::shows(display(), id); }
    void touch(const QString& id) {
        auto* o = display().findById(id);
        ASSERT_NE(o, nullptr) << id.toStdString();
        probe::touchAt(display(), o->contentBounds().center());
    }
    QString alertText() {
        return shows("alertMessage2") ? probe::textOf(display(), "alertMessage2") : QString();
    }
    void closeAlert(int button = 1) {
        touch(button == 1 ? "alertButton1" : "alertButton2");
        advance(0.2);
    }
    bool pump(const std::function<bool()>& done) { return peers::pumpUntil(app->platform().scheduler(), done, 8000, 20); }
};

TEST_F(HomePageTest, TheLookFollowsTheAdministratorLevelTheModeAndTheRunFlags) {
    struct Case {
        const char* what;
        int level;
        bool isAssessment;   // the mode: true for "guided" or "assess"
        bool cognitive, finishing;
        bool assessmentLook;
    };
    const Case cases[] = {
        {"a user in the user mode", 0, false, false, false, false},
        {"a user in a guided mode", 0, true, false, false, true},
        {"a user who opened a run from the menu", 0, false, true, false, true},
        {"that run's session has stopped", 0, false, true, true, false},
        {"a guided user whose run has stopped keeps the look", 0, true, true, true, true},
        {"an administrator with a guided mode sees the menu", 1, true, false, false, false},
        {"an administrator of groups, guided", 2, true, false, false, false},
        {"an administrator in the user mode", 1, false, false, false, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st().adminUserLevel = c.level;
        st().isAdminUser = c.level > 0;
        st().isCognitiveMode = c.cognitive;
        st().finishingCognitiveMode = c.finishing;
        home().setMode(c.isAssessment);
        EXPECT_EQ(home().isAssessmentLook(), c.assessmentLook);
        EXPECT_EQ(st().isAssessment, c.isAssessment && c.level == 0) << "never true for an administrator";
        EXPECT_EQ(shows("startButton"), c.assessmentLook);
        EXPECT_EQ(shows("assessBg"), c.assessmentLook);
        EXPECT_EQ(shows("menu_BrainTrain"), !c.assessmentLook);
        EXPECT_EQ(shows("statusLine"), c.assessmentLook);
        EXPECT_EQ(shows("settings_btn"), !c.assessmentLook);
        EXPECT_EQ(shows("orv_on"), !c.assessmentLook);
        EXPECT_EQ(shows("configButton"), c.level > 0);
        EXPECT_EQ(shows("configInfoImg"), c.assessmentLook || c.level == 0);
        EXPECT_FALSE(shows("StartStop_btn"));
    }
    st().adminUserLevel = 0;
    st().isAdminUser = false;
    home().setMode(true);
    EXPECT_EQ(probe::textOf(display(), "statusLine"), "Assessment:Assess 1") << "no record fetched yet";
}

TEST_F(HomePageTest, ALocalGuidedModeShowsTheAssessmentLookBeforeAnyAnswer) {
    {
        plat::Storage storage(plat::StorageFolders{documentsDir(), tmp.filePath("tmp"), tmp.filePath("caches"), {}});
        storage.makeFolder({});
        storage.saveTable({{"userMode", "guided"}}, "mode.json");
    }
    start();
    st().changeScreen("HS");
    EXPECT_TRUE(home().isAssessmentLook());
    EXPECT_TRUE(st().isAssessment);
    // Logged out and not fitted: the Start button is disabled; good contact
    // while logged in enables it.
    EXPECT_FALSE(home().startEnabled());
    EXPECT_NEAR(display().findById("startButton")->alpha(), 0.35, 1e-9);
    // A tap on the disabled button says why.
    app->platform().reachability().setReachable(true);
    touch("startButton");
    advance(0.1);
    EXPECT_EQ(alertText(), "You Must Be Logged In To Start Assessment");
    closeAlert();
    st().isLogin = true;
    app->orvell().isContactGood = true;
    st().setStartButton();
    EXPECT_TRUE(home().startEnabled());
    EXPECT_NEAR(display().findById("startButton")->alpha(), 1, 1e-9);
}

TEST_F(HomePageTest, TheDemonstrationSwitchClosesThePluginAndLeavesOnlyWhatWorksWithoutTheHeadband) {
    start();
    app->orvell().profileLoaded = true;
    const int opens = plugin->count("orvOpen(0)");
    touch("orv_na_off");
    EXPECT_EQ(plugin->count("orvClose"), 1);
    EXPECT_FALSE(app->settings().getBool("orvellEnabled", true));
    EXPECT_EQ(app->platform().storage().loadTable("settingsData.json")->value("orvellEnabled"), QJsonValue(false));
    EXPECT_TRUE(shows("orv_na_on"));
    EXPECT_FALSE(shows("orv_on"));
    for (const char* row : {"Drovana", "Brain Train", "Brastel Study", "Assessment", "Report"}) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(home().rowEnabled(row));
        const QString id = QString(row).remove(' ');
        EXPECT_NEAR(display().findById("menuIcon_" + id)->alpha(), 0.35, 1e-9);
        EXPECT_NEAR(display().findById("menuLabel_" + id)->alpha(), 0.35, 1e-9);
    }
    for (const char* row : {"Pillars", "Breathing", "Interventions"}) EXPECT_TRUE(home().rowEnabled(row)) << row;
    // The top bar keeps only its background, title, log-in button and help icon.
    QStringList visible;
    for (plat::DisplayObject* item : st().topbarGrp->children())
        if (item->isVisible()) visible << item->id;
    for (const QString& id : visible)
        EXPECT_TRUE(QStringList({"topBarBg", "titleTxt", "login", "pillarsHelp"}).contains(id)) << id.toStdString();
    // A disabled row ignores touches; its help icon still opens its help.
    touch("menu_Drovana");
    advance(0.3);
    EXPECT_EQ(st().curScreen, "HS");
    touch("menuHelp_Drovana");
    advance(0.6);
    EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), "pageHelp");
    EXPECT_EQ(probe::textOf(display(), "pageHelpTitle"), "Drovana Help");
    app->platform().scenes().hideOverlay(false, {}, 0);
    advance(0.2);
    // An enabled row opens its page 100 ms after the release.
    touch("menu_Pillars");
    advance(0.05);
    EXPECT_EQ(st().curScreen, "HS");
    advance(0.1);
    EXPECT_EQ(st().curScreen, "PT");
    st().changeScreen("HS");

    // Back to the headband: the rows work again and the link is not opened a second time.
    touch("orv_off");
    EXPECT_TRUE(app->settings().getBool("orvellEnabled", false));
    EXPECT_TRUE(home().rowEnabled("Drovana"));
    EXPECT_EQ(plugin->count("orvOpen(0)"), opens);
    // A tap on the lit half applies it again and saves again.
    app->platform().storage().remove("settingsData.json");
    touch("orv_on");
    EXPECT_TRUE(app->platform().storage().exists("settingsData.json"));
}

TEST_F(HomePageTest, TheStudyRowOpensTheStudyOnlyWithTheHeadbandConnectedAndFitted) {
    struct Case {
        const char* connected;
        bool contact;
        const char* alert;
    };
    const Case cases[] = {
        {"No", true, "Pelorin Band is not connected"},
        {"Unknown", false, "Pelorin Band is not connected"},
        {"Yes", false, "Ensure Pelorin Band is fitted correctly on your head"},
        {"Yes", true, ""},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.connected) + (c.contact ? " fitted" : " not fitted"));
        st().changeScreen("HS");
        app->orvell().orvconnected = c.connected;
        app->orvell().isContactGood = c.contact;
        touch("menu_BrastelStudy");
        advance(0.2);
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(st().curScreen, *c.alert ? "HS" : "BS");
        if (*c.alert) closeAlert();
    }
}

TEST_F(HomePageTest, BuiltInTheDemonstrationModeThePagePointsAtTheHeadbandHalf) {
    {
        plat::Storage storage(plat::StorageFolders{documentsDir(), tmp.filePath("tmp"), tmp.filePath("caches"), {}});
        storage.makeFolder({});
        storage.saveTable({{"orvellEnabled", false}, {"logOutFromORVServer", true}}, "settingsData.json");
    }
    start();
    EXPECT_TRUE(display().findByText("Tap To Use Orvell") != nullptr);
    EXPECT_FALSE(home().rowEnabled("Brain Train"));
    EXPECT_TRUE(shows("orv_na_on"));
    // The tooltip takes every touch until its button is released.
    touch("menu_Pillars");
    advance(0.3);
    EXPECT_EQ(st().curScreen, "HS");
    probe::tap(display(), "toolTipButton");
    advance(0.3);
    EXPECT_EQ(display().findByText("Tap To Use Orvell"), nullptr);
}

TEST(AdministratorRule, EntriesWithAnAtSignMatchTheAccountsEmailOthersTheUsersFolder) {
    const AdminUsers lists{.level1 = {"boss@example.com", "chief"}, .level2 = {"Lead@Example.com", "team.lead", "Ops/Team"}};
    struct Case {
        const char* what;
        const char* email;
        const char* userName;
        int level;
    };
    const Case cases[] = {
        {"the account's e-mail on level 1", "boss@example.com", "Boss", 1},
        {"the e-mail compared without regard to case", "BOSS@example.COM", "x", 1},
        {"a display name equal to a listed address gives no rights", "someone@else.com", "boss@example.com", 0},
        {"a display name equal to a listed address, no e-mail", "", "Lead@Example.com", 0},
        {"a folder entry matches the user's folder name", "a@b.c", "Chief", 1},
        {"a folder entry never matches an e-mail", "chief", "someone", 0},
        {"level 2 by e-mail", "lead@example.com", "anyone", 2},
        {"level 2 by folder name", "", "TEAM.LEAD", 2},
        {"a name that is not safe for a path is compared in its safe form", "", "team/lead", 0},
        {"a user-name entry written as the name was typed", "", "ops/team", 2},
        {"nobody", "", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(adminLevelFor(lists, c.email, c.userName), c.level) << c.what;
    // Level 1 wins over level 2.
    EXPECT_EQ(adminLevelFor({.level1 = {"x@y.z"}, .level2 = {"x@y.z"}}, "x@y.z", ""), 1);
}

TEST_F(HomePageTest, TheAdministratorCheckUsesTheStoredListsOrTheBuiltInOnes) {
    start(true);
    store->putFile("/globals/adminLevels.json", R"({"level1":["jane@example.com"],"level2":[]})");
    st().isLogin = true;
    app->settings().setInMemory("userName", "jane@example.com");   // a display name, not the account
    app->settings().setInMemory("email", "jane@elsewhere.org");
    st().checkUserMode();
    ASSERT_TRUE(pump([&] { return app->dropboxapi().pendingCount() == 0 && !app->busy()->isUp(); }));
    EXPECT_EQ(st().adminUserLevel, 0);
    EXPECT_FALSE(shows("configButton"));

    app->settings().setInMemory("email", "JANE@example.com");
    st().checkUserMode();
    ASSERT_TRUE(pump([&] { return st().adminUserLevel == 1; }));
    EXPECT_TRUE(st().isAdminUser);
    EXPECT_TRUE(app->settings().getBool("isAdminUser"));
    EXPECT_TRUE(shows("configButton"));
    EXPECT_FALSE(shows("configInfoImg"));
    // The "Assessment" row is refused to an administrator.
    touch("menu_Assessment");
    advance(0.2);
    EXPECT_EQ(alertText(), "Assessment Is Disabled For Administrator ");
    EXPECT_FALSE(st().isCognitiveMode);
}

TEST(StartReadiness, TheFirstFailingCheckSpeaksInItsOrder) {
    struct Case {
        Readiness r;
        const char* alert;
    };
    const Case cases[] = {
        {{false, false, false, false}, "You Must Connected To Internet To Continue"},
        {{false, true, true, true}, "You Must Connected To Internet To Continue"},
        {{true, false, false, false}, "You Must Be Logged In To Start Assessment"},
        {{true, true, false, false}, "You Must Be Paired With Orvell To Start Assessment"},
        {{true, true, true, false}, "You Must Be Wearing Orvell Correctly To Start Assessment"},
    };
    for (const Case& c : cases) EXPECT_EQ(firstReadinessFailure(c.r).value_or("none"), c.alert);
    EXPECT_FALSE(firstReadinessFailure({true, true, true, true}));
}

// The Start flow against the file store: no connection first, then the
// record's page codes, then its media, then the start question and the rating.
TEST_F(HomePageTest, TheStartFlowChecksInOrderAndRunsTheRecordItChecked) {
    start(true);
    plat::Storage& storage = app->platform().storage();
    storage.saveJson(QJsonDocument(QJsonArray{QJsonObject{{"id", "wel_med_1"}}}), "interventionMedia.json");
    st().isLogin = true;
    app->settings().setInMemory("userName", "jane");
    headband::Orvell& ob = app->orvell();
    ob.isORVConnected = ob.isContactGood = ob.hasReceivedBatteryState = true;
    app->patterns().setPatternSelected("Stabilize", false);
    int ratings = 0;
    hooks.push_back(st().showSudRating.install([&](bool note, std::function<void(int, const QString&)> done) {
        EXPECT_FALSE(note);
        ++ratings;
        done(7, "Feeling bad");
    }));
    touch("menu_Assessment");
    ASSERT_TRUE(home().isAssessmentLook());
    ASSERT_TRUE(home().startEnabled());

    // 1: no connection.
    app->platform().reachability().setReachable(false);
    touch("startButton");
    EXPECT_EQ(alertText(), "You Must Connected To Internet To Continue");
    closeAlert();
    app->platform().reachability().setReachable(true);

    QJsonObject record = assessments::builtInRecord(app->platform().scheduler().nowLocal());
    auto send = [&](const QJsonObject& r) {
        store->putFile("/jane/config/assessment.json", QJsonDocument(r).toJson().toStdString());
    };
    auto press = [&] {
        touch("startButton");
        return pump([&] { return !alertText().isEmpty(); });
    };
    // 2: a page code this app cannot run, even with its media missing too.
    QJsonObject bad = record;
    QJsonArray steps = bad["assessmentPage"].toArray();
    steps.append(assessments::newAssessment("XX", 10));
    QJsonObject mt = steps[4].toObject();
    mt["param1"] = "gone";
    steps[4] = mt;
    bad["assessmentPage"] = steps;
    bad.remove("versionNo");
    send(bad);
    ASSERT_TRUE(press());
    EXPECT_EQ(alertText(), "Is Not Compatible With " + st().versionNo);
    EXPECT_EQ(probe::textOf(display(), "alertMessage1"), "1.00");
    closeAlert();
    EXPECT_FALSE(st().isCognitiveMode) << "the run is refused";

    // 3: the media.
    touch("menu_Assessment");
    steps.removeLast();
    bad["assessmentPage"] = steps;
    send(bad);
    ASSERT_TRUE(press());
    EXPECT_EQ(alertText(), "Does Not Exist");
    closeAlert();
    EXPECT_TRUE(home().isAssessmentLook() == false) << "the user mode gets the menu back";

    // 4: a good record with two media pages, a rating asked by the user's configuration.
    touch("menu_Assessment");
    QJsonObject good = record;
    good["name"] = "Sent Run";
    QJsonArray two = good["assessmentPage"].toArray();
    two.insert(5, assessments::newAssessment("MT", 30, true, "wel_med_1", 0));
    good["assessmentPage"] = two;
    send(good);
    store->putFile("/jane/config/userConfig.json", R"({"startFormToShow":"sudForm"})");
    ASSERT_TRUE(press());
    EXPECT_EQ(alertText(), "Sent Run");
    EXPECT_EQ(probe::textOf(display(), "alertMessage1"), "Start Assessment");
    EXPECT_TRUE(st().isCognitiveMode);
    EXPECT_EQ(st().startSUDScore, -1);
    // The record changes in the store after the check: the checked one runs.
    QJsonObject later = good;
    later["name"] = "Changed Later";
    send(later);
    QStringList ensured;
    hooks.push_back(st().makeSureMediaIsAvailable.install(
        [&](const QString& id, std::function<void(bool)> done) {
            ensured << id;
            done(true);
        }));
    ASSERT_TRUE(pump([&] { return app->dropboxapi().pendingCount() == 0; }));
    closeAlert(1);
    EXPECT_EQ(st().GUID.size(), 36);
    EXPECT_EQ(st().GUID, st().GUIDForForms);
    EXPECT_EQ(ratings, 1);
    EXPECT_EQ(st().startSUDScore, 7);
    EXPECT_EQ(st().startSUDText, "Feeling bad");
    EXPECT_EQ(ensured, QStringList{"wel_med_1"}) << "each media once";
    EXPECT_TRUE(app->assessment()->runInProgress());
    EXPECT_TRUE(app->orvell().isSampling) << "one session for the run";
    EXPECT_EQ(storage.loadTable("assessment.json")->value("name").toString(), "Sent Run");
    advance(0.3);
    EXPECT_EQ(st().curScreen, "PT");
    EXPECT_FALSE(st().bottomBarGrp->isVisible());
}

TEST_F(HomePageTest, AStoredRecordWithoutADateIsToldBeforeTheBuiltInOneRuns) {
    start(true);
    QJsonObject undated = assessments::builtInRecord(app->platform().scheduler().nowLocal());
    undated.remove("date");
    undated["name"] = "Undated";
    app->platform().storage().saveTable(undated, "assessment.json");
    app->platform().storage().saveJson(QJsonDocument(QJsonArray{QJsonObject{{"id", "wel_med_1"}}}),
                                       "interventionMedia.json");
    st().isLogin = true;
    app->settings().setInMemory("userName", "jane");
    app->orvell().isORVConnected = app->orvell().isContactGood = true;
    app->platform().reachability().setReachable(true);
    touch("menu_Assessment");
    touch("startButton");
    ASSERT_TRUE(pump([&] { return !alertText().isEmpty(); }));
    EXPECT_EQ(alertText(), "The Built-In Assessment Is Used");
    closeAlert();
    EXPECT_EQ(alertText(), "Assess 1") << "then the start question for the built-in record";
}

} // namespace
