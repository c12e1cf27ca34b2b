// The reports history overlay in a whole app: opening from the home page,
// the tap-through pages with and without the ratio table, the range control,
// the neurogram's texts, the gauge, "No Data Available", the chart images
// from a local chart service (pictures, a non-image, no service), the
// opening's downloads against a local file store (the report list merged
// with cloud copies holding fewer, more and different records; the user
// configuration and its error record) and replies that come after hiding.
#include "reports/report_screen.h"
#include "reports/newCalendarView.h"
#include "training/rawBfvChart_lib.h"

#include "app/App.h"
#include "app/main.h"
#include "core/settingsData.h"
#include "headband/profile.h"
#include "peers/chart_peer.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

using peers::ChartPeer;
using peers::FileStorePeer;
using reports::ReportScreen;

namespace {

QJsonObject record(int day, double flow, double coherence, bool means = true, const QString& note = {}) {
    const QString date = QStringLiteral("2026-01-%1").arg(day, 2, 10, QLatin1Char('0'));
    QJsonObject r{{"date", date},
                  {"time", "08:00:00"},
                  {"neuroFlow", flow},
                  {"coherence", coherence},
                  {"sessionDuration", 300},
                  {"sessionDataFile", QStringLiteral("sessionData_2601%1_080000.csv").arg(day, 2, 10, QLatin1Char('0'))}};
    // Index 6 over index 0 is 4 / 10, so a record with band means has a Sleep ratio of 0.4, which
    // the chart request carries as 4.
    if (means) r["sessionMeanFreqData"] = QJsonArray{10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The key is left out when there is no note, so a record from the cloud and a local one with a
    // note can be told apart after a merge.
    if (!note.isEmpty()) r["note"] = note;
    return r;
}

// Flow is 10 plus the day, so day 5 has Flow 15. The day is what identifies a record in these
// tests.
QJsonArray days(std::initializer_list<int> list, bool means = true) {
    QJsonArray out;
    for (int d : list) out.append(record(d, 10.0 + d, 50, means));
    return out;
}

QStringList daysOf(const QJsonArray& a) {
    QStringList out;
    for (const QJsonValue& v : a) out << v.toObject()["date"].toString().right(2);
    return out;
}

// SetUp starts the two local services but not the app. A test calls start() itself, then
// saveList() and then open(), because the screen reads the stored list as it opens. The error
// records the app wants to upload are collected in errors through a hook.
struct ReportScreenTest : AppFixture {
    ChartPeer charts;
    FileStorePeer store;
    std::vector<QJsonObject> errors;
    std::vector<plat::HookHandle> hooks;

    void SetUp() override {
        ASSERT_TRUE(charts.start());
        ASSERT_TRUE(store.start());
    }
    void TearDown() override {
        // The order matters: the hook goes before the app state it is installed in, and the app
        // goes before the services it may still be talking to.
        hooks.clear();
        app.reset();
        charts.stop();
        store.stop();
    }
    // A test can call this again to get a new app while the services carry on with their files and
    // hit counts. Without charts the configuration has no chart address at all, which is a
    // different case from a service that answers with an error.
    void start(bool withCharts = true) {
        AppOptions o = options();
        QJsonObject config{{"fileStoreRpcUrl", store.rpcUrl()},
                           {"fileStoreContentUrl", store.contentUrl()},
                           {"fileStoreToken", QString::fromStdString(store.token())}};
        if (withCharts) config["chartImageUrl"] = charts.url();
        o.config = cloud::ServiceConfig(config);
        // The old handles belong to the app that startApp is about to replace, so they are
        // released first and a new hook is installed once the new app is up.
        hooks.clear();
        startApp(o);
        advance(1);
        hooks.push_back(app->state().uploadErrorLog.install([this](const QJsonObject& r) { errors.push_back(r); }));
    }
    // The user name picks the folder in the file store, as in "/jane/reports/reportsData.json".
    // With onlineSession off the report list is not fetched, but the user configuration still is.
    // The values are set in memory and have to be in place before the screen opens.
    void logIn(const QString& user, bool onlineSession = true) {
        app->state().isLogin = true;
        app->settings().setInMemory("userName", user);
        app->settings().setInMemory("onlineSession", onlineSession);
    }
    plat::Display& display() { return app->platform().display(); }
    plat::SceneManager& scenes() { return app->platform().scenes(); }
    // Null when no overlay is up or when it is another scene. Helpers ask for the screen anew each
    // time, since hiding the overlay ends the use of an earlier pointer.
    ReportScreen* screen() { return dynamic_cast<ReportScreen*>(scenes().overlayScene()); }
    void saveList(const QJsonArray& list) { app->platform().storage().saveJson(QJsonDocument(list), "reportsData.json"); }
    // A missing file and one that holds no array both read as an empty list, so a test that waits
    // for a certain size simply keeps waiting.
    QJsonArray localList() {
        const auto doc = app->platform().storage().loadJson("reportsData.json");
        return doc && doc->isArray() ? doc->array() : QJsonArray{};
    }
    // With downloads under way the screen returned here has no pages yet, and drawn() has to be
    // awaited before anything on them is checked. Without a login the pages are there on return.
    ReportScreen* open() {
        EXPECT_TRUE(scenes().showOverlay(ReportScreen::kName, {}));
        advance(0.05);
        return screen();
    }
    // The opening's downloads are answered and the pages drawn.
    bool drawn() {
        return peers::pumpUntil(app->platform().scheduler(), [&] { return screen() && !screen()->pageNames().isEmpty(); },
                                5000, 0);
    }
    plat::Group* slot(int i) {
        return screen() ? qobject_cast<plat::Group*>(screen()->view()->findById(QStringLiteral("historyChart%1").arg(i)))
                        : nullptr;
    }
    // A slot gets its first child when its request is answered, whether by a picture or by an
    // empty box. An unfilled slot therefore means the reply is still out.
    bool slotFilled(int i) { return slot(i) && !slot(i)->children().empty(); }
    // Until every slot holds its picture or box.
    bool chartsSettled() {
        return peers::pumpUntil(app->platform().scheduler(),
                                [&] { return slotFilled(1) && slotFilled(2) && slotFilled(3); });
    }
    // The child's id suffix tells the outcome. "none" is a slot that does not exist, "nothing" one
    // that is still empty, so a failure shows which of the two it was.
    QString slotKind(int i) {
        if (!slot(i)) return "none";
        if (slot(i)->findById(slot(i)->id + "Image")) return "image";
        if (slot(i)->findById(slot(i)->id + "Empty")) return "empty";
        return "nothing";
    }
    // Hidden from inside the app: the home button would also start the home
    // page's own downloads of a logged-in user.
    void close() {
        scenes().hideOverlay(false, {}, 0);
        advance(0.3);
    }
    // A tap on the page area, clear of the charts' own parts.
    void tapPage() {
        // The point lies 8 from the left edge and 3 above the bottom bar. The wait afterwards lets
        // the page step finish, so that positions read next are final.
        const double H = display().contentHeight();
        probe::touchAt(display(), {8, H - app->globals().bottomBarHeight - 3});
        advance(0.25);
    }
    QString textIn(const QString& id) {
        auto* t = screen() ? qobject_cast<plat::Text*>(screen()->view()->findById(id)) : nullptr;
        return t ? t->text() : QStringLiteral("<none>");
    }
};

TEST_F(ReportScreenTest, TheHomeRowOpensItBesideUsableBars) {
    start();
    saveList(days({1, 2}));
    ASSERT_TRUE(probe::tapText(display(), "Report"));
    advance(0.2);
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(scenes().getSceneName("overlay"), ReportScreen::kName);
    EXPECT_EQ(app->state().curScreen, "RT");
    EXPECT_EQ(probe::textOf(display(), "titleTxt"), "Reports");
    EXPECT_EQ(display().findById("modalLayer"), nullptr) << "the bars stay usable";
    // The trace is searched as text, so the entry names have to match letter for letter, including
    // the three e's in "report_screeen:show".
    const QString trace = QString::fromUtf8(QJsonDocument(app->functionTrace()).toJson());
    for (const char* entry : {"report_screen:create", "report_screeen:show", "getChartsConfig", "drawCharts"})
        EXPECT_TRUE(trace.contains(QLatin1String(entry))) << entry;
    // The top bar's home button closes it.
    ASSERT_TRUE(probe::tap(display(), "home_btn"));
    advance(0.3);
    EXPECT_EQ(scenes().getSceneName("overlay"), "");
    EXPECT_EQ(app->state().curScreen, "HS");
}

TEST_F(ReportScreenTest, ThePagesCycleAndTheRangeControlShowsOnGaugeAndCharts) {
    struct Case {
        bool means;
        QStringList pages;
    } cases[] = {
        {true, {"xHair", "bfvChart", "profile", "charts", "ratioTbl"}},
        {false, {"xHair", "bfvChart", "profile", "charts"}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.means);
        saveList(days({1, 2, 3}, c.means));
        ReportScreen* s = open();
        ASSERT_NE(s, nullptr);
        // Not logged in: nothing is downloaded and the pages are there at once.
        EXPECT_EQ(s->pageNames(), c.pages);
        EXPECT_EQ(store.hits(FileStorePeer::kDownload), 0);
        // The starting page is noted first and then one entry per tap. As many taps as pages make
        // a full round, so the list ends on the first page again.
        QStringList seen{s->currentPage()};
        QList<bool> control{s->rangeControlShows()};
        for (int i = 0; i < c.pages.size(); ++i) {
            tapPage();
            seen << s->currentPage();
            control << s->rangeControlShows();
        }
        EXPECT_EQ(seen, c.pages + QStringList{"xHair"});
        // The range control belongs to the profile and charts pages, third and fourth in both
        // lists. The last entry is the first page after the round.
        const QList<bool> expected = c.means ? QList<bool>{false, false, true, true, false, false}
                                             : QList<bool>{false, false, true, true, false};
        EXPECT_EQ(control, expected);
        EXPECT_EQ(s->rangeComputations(), 1) << "a page step works nothing out";
        // The page in view is the only one on screen.
        for (const QString& name : c.pages) {
            auto* g = s->view()->findById("historyPage_" + name);
            ASSERT_NE(g, nullptr);
            // A page out of view is parked one content width to the left or to the right, and
            // abs() accepts either side.
            EXPECT_EQ(std::abs(g->x()), name == "xHair" ? 0 : display().contentWidth()) << name.toStdString();
        }
        ASSERT_TRUE(probe::tap(display(), "home_btn"));
        advance(0.3);
    }
}

TEST_F(ReportScreenTest, ARangeChangeRebuildsThePagesAndKeepsThePageInView) {
    start();
    QJsonArray nine;
    // Day 9, the newest, is the one record without band means. At the opening the range is that
    // single session, so there is no ratio table; the wider ranges reach days that have means and
    // bring the page in.
    for (int d = 1; d <= 9; ++d) nine.append(record(d, 10.0 * d, 40, d != 9));
    saveList(nine);
    ReportScreen* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pageNames().size(), 4) << "the newest record carries no band means";
    ASSERT_TRUE(chartsSettled());
    // One request per chart goes out at the opening, although the charts page is not the one in
    // view.
    EXPECT_EQ(charts.hits(), 3);
    tapPage();
    tapPage();
    EXPECT_EQ(s->currentPage(), "profile");
    ASSERT_TRUE(probe::tapText(display(), "Last 7 Sessions"));
    advance(0.1);
    EXPECT_EQ(s->currentPage(), "profile");
    EXPECT_EQ(s->range(), 2);
    EXPECT_EQ(s->rangeData().count(), 7);
    // The last seven are days 3 to 9, and days 3 to 8 carry means.
    EXPECT_EQ(s->pageNames().size(), 5) << "the range's records carry band means";
    EXPECT_TRUE(s->rangeControlShows());
    tapPage();
    EXPECT_EQ(s->currentPage(), "charts");
    ASSERT_TRUE(probe::tapText(display(), "All Time"));
    advance(0.1);
    EXPECT_EQ(s->currentPage(), "charts");
    EXPECT_EQ(s->range(), 3);
    EXPECT_EQ(s->rangeData().count(), 9);
    // One computation for the opening and one for each of the two range changes; the page steps in
    // between add none.
    EXPECT_EQ(s->rangeComputations(), 3);
    ASSERT_TRUE(chartsSettled());
    // Three ranges with three charts each. The requests for the middle range count too, though its
    // pictures were not waited for.
    EXPECT_EQ(charts.hits(), 9);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(slotKind(i), "image") << i;
    EXPECT_EQ(s->view()->findById("historyPage_charts")->x(), 0);
    // The Sleep chart of all nine sessions, eight of them with band means.
    const auto requests = charts.requests();
    // The last three requests belong to All Time. They may arrive in any order, so the Sleep chart
    // is found by its title and not by its place.
    const auto sleep = std::find_if(requests.end() - 3, requests.end(),
                                    [](const peers::PeerRequest& r) { return r.query.at("chtt") == "Sleep"; });
    ASSERT_NE(sleep, requests.end());
    EXPECT_EQ(sleep->query.at("chd"), "t:4,4,4,4,4,4,4,4");
}

TEST_F(ReportScreenTest, TheNeurogramPageTellsTheNewestSession) {
    // The percentage is Flow over totalTime: 290 / 725 is 40, and 1 / 180 shows as 1. The duration
    // also comes from totalTime, not from the record's sessionDuration, which is 300 in these
    // records and would read "5m ". Without totals both fall back to zero and there is no Flow
    // box.
    struct Case {
        QJsonValue totals;
        const char* flow;
        const char* duration;
        const char* flowBox;
    } cases[] = {
        {QJsonObject{{"totalTime", 725}, {"Flow", 290}, {"Calm", 435}}, "40", "12m 5sec", "40%"},
        {QJsonObject{{"totalTime", 180}, {"Flow", 1}}, "1", "3m ", "1%"},
        {QJsonValue::Undefined, "0", "0m ", "<none>"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        QJsonArray list = days({1, 2});
        QJsonObject newest = list.last().toObject();
        if (!c.totals.isUndefined()) newest["xHairTimeVaues"] = c.totals;
        // QJsonArray hands out copies, so the changed record has to be put back before the list is
        // saved.
        list[1] = newest;
        saveList(list);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(textIn("historyFlowValue"), c.flow);
        EXPECT_EQ(textIn("historyDuration"), c.duration);
        EXPECT_EQ(textIn("boxPercent_Flow"), c.flowBox);
        EXPECT_EQ(textIn("historyFlowHint"), "40%-60% +");
        ASSERT_TRUE(probe::tap(display(), "home_btn"));
        advance(0.3);
    }
}

TEST_F(ReportScreenTest, AFlowAndCoherenceOfZeroGiveTheStressGauge) {
    start();
    QJsonArray list;
    list.append(record(1, 0, 0));
    list.append(record(2, 0, 0));
    saveList(list);
    ReportScreen* s = open();
    ASSERT_NE(s, nullptr);
    auto* name = qobject_cast<plat::Text*>(s->view()->findById(headband::kProfileNameId));
    ASSERT_NE(name, nullptr);
    // Both means are 0, and the gauge still has to name a profile instead of staying blank: number
    // 4 in the headband's table. The name is read from that table, so a new wording there does not
    // break the test.
    EXPECT_EQ(name->text(), headband::profileInfo(4)->name);
}

TEST_F(ReportScreenTest, WithoutAListOnlyNoDataAvailableShows) {
    start();
    ReportScreen* s = open();
    ASSERT_NE(s, nullptr);
    // Without records the charts page is the only page, so the two taps below have nowhere else to
    // go.
    EXPECT_EQ(s->pageNames(), QStringList{"charts"});
    EXPECT_TRUE(probe::shows(display(), "historyNoData"));
    EXPECT_EQ(textIn("historyNoData"), "No Data Available");
    tapPage();
    tapPage();
    EXPECT_TRUE(probe::shows(display(), "historyNoData"));
    EXPECT_FALSE(s->rangeControlShows());
    // Gives a stray request time to reach the chart service; without the wait a count of 0 would
    // prove little.
    peers::pumpFor(50);
    EXPECT_EQ(charts.hits(), 0);
}

TEST_F(ReportScreenTest, AChartThatDoesNotLoadShowsTheErrorAndAnEmptyBox) {
    start();
    saveList(days({1, 2, 3}));
    charts.injectFault(ChartPeer::Fault::NotAnImage);   // the Flow chart's reply is an error page
    ReportScreen* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(chartsSettled());
    // One of the three requests met the error page; the others show their pictures.
    QStringList kinds{slotKind(1), slotKind(2), slotKind(3)};
    // The fault hits whichever request arrives first, and that order is not fixed. The test
    // therefore counts outcomes and works out the failed slot from them.
    EXPECT_EQ(kinds.count("empty"), 1) << kinds.join(',').toStdString();
    EXPECT_EQ(kinds.count("image"), 2);
    advance(0.5);   // the toast fades in
    EXPECT_EQ(probe::textOf(display(), "toastText"), ReportScreen::kChartError);
    // indexOf counts from 0 and the slot ids from 1.
    const int failed = int(kinds.indexOf("empty")) + 1;
    auto* box = qobject_cast<plat::Rect*>(slot(failed)->findById(slot(failed)->id + "Empty"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fillColor(), QColor(Qt::white));
    EXPECT_EQ(box->width(), display().contentWidth() - 20);

    // Without a chart service every chart is an empty box.
    ASSERT_TRUE(probe::tap(display(), "home_btn"));
    advance(6);
    start(false);
    saveList(days({1, 2, 3}));
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(chartsSettled());
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(slotKind(i), "empty") << i;
}

// Logged in, the cloud copy joins the local list record by record: nothing
// local is lost, whatever the cloud holds.
TEST_F(ReportScreenTest, TheCloudListIsMergedIntoTheLocalOne) {
    // Days 3, 5 and 7 are on the device. Day 5 gets a note that the cloud's day 5 lacks, so the
    // "more" case shows that the local record wins when both sides hold the same session.
    QJsonArray local = days({3, 5, 7});
    local[1] = record(5, 15, 50, true, "kept from the device");
    // Each merged list is the union of both sides in date order: days 2 and 8 from the cloud join
    // 3, 5 and 7 as 2, 3, 5, 7, 8. A cloud copy that is missing or cannot be fetched leaves the
    // local list as it was.
    struct Case {
        const char* name;
        std::optional<QJsonArray> cloud;   // none: the store has no copy (409)
        QStringList merged;
        bool serverError = false;
    } cases[] = {
        {"fewer", days({3}), {"03", "05", "07"}},
        {"more", days({1, 3, 5, 7, 9}), {"01", "03", "05", "07", "09"}},
        {"different", days({2, 8}), {"02", "03", "05", "07", "08"}},
        {"none", std::nullopt, {"03", "05", "07"}},
        {"unreadable", days({1}), {"03", "05", "07"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        // The store outlives the app of a single case, so a user per case keeps the file of one
        // case out of the next. That matters most for "none", which needs an empty folder.
        const QString user = QStringLiteral("jane_") + QLatin1String(c.name);
        logIn(user);
        saveList(local);
        if (c.cloud)
            store.putFile("/" + user.toStdString() + "/reports/reportsData.json",
                          QJsonDocument(*c.cloud).toJson().toStdString());
        // Two faults, because the opening makes two downloads, the user configuration and the
        // report list. A single one would be used up by the configuration and the list would still
        // arrive.
        if (c.serverError) store.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError, 2);
        ASSERT_NE(open(), nullptr);
        EXPECT_TRUE(screen()->pageNames().isEmpty()) << "drawn only once the list is settled";
        ASSERT_TRUE(drawn());
        const QJsonArray after = localList();
        EXPECT_EQ(daysOf(after), c.merged);
        for (const QJsonValue& v : after)
            if (v.toObject()["date"] == "2026-01-05") {
                EXPECT_EQ(v.toObject()["note"], "kept from the device");
            }
        EXPECT_FALSE(app->busy()->isUp());
        EXPECT_FALSE(app->platform().storage().exists("reportsData_history.json", plat::Folder::Temporary))
            << "the staging copy goes";
        // The pages come from the merged list.
        screen()->drawCharts(3);
        // Range 3 is all time, so its count equals the size of the merged list.
        EXPECT_EQ(screen()->rangeData().count(), c.merged.size());
        close();
        peers::pumpFor(20);
    }
}

TEST_F(ReportScreenTest, TheOpeningsDownloads) {
    // The user configuration replaces the local one; the report list is not
    // fetched with the online-session setting off.
    start();
    logIn("jane", false);
    saveList(days({1}));
    store.putFile("/jane/config/userConfig.json", R"({"sudScoreDirection": "up"})");
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(drawn());
    // The single hit is the configuration. A second one would mean that the report list was
    // fetched although the setting is off.
    EXPECT_EQ(store.hits(FileStorePeer::kDownload), 1);
    const auto config = app->platform().storage().loadTable("userConfig.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->value("sudScoreDirection"), "up");
    EXPECT_TRUE(errors.empty());
    close();

    // A failed configuration download is logged; a missing one is not.
    struct Case {
        const char* user;
        bool fail;
        size_t errors;
    } cases[] = {{"jane", true, 1}, {"nobody", false, 0}};
    // The folder of "nobody" holds no file, which is the ordinary state of a new user and logs
    // nothing. The server error is a real failure and logs one record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        errors.clear();
        logIn(c.user, false);
        if (c.fail) store.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError);
        ASSERT_NE(open(), nullptr);
        ASSERT_TRUE(drawn());
        ASSERT_EQ(errors.size(), c.errors) << store.hits(FileStorePeer::kDownload);
        if (c.fail) {
            EXPECT_EQ(errors[0]["errorInFunction"], "downloadConfigUser");
            EXPECT_EQ(errors[0]["status"], 500);
        }
        // The value is still the one from the first opening: neither a failed nor a missing
        // download touches the local configuration.
        EXPECT_EQ(app->platform().storage().loadTable("userConfig.json")->value("sudScoreDirection"), "up");
        close();
    }

    // Logged in without a user name or address: no shared folder is read.
    const int before = store.hits(FileStorePeer::kDownload);
    // Both values have to be blank for the case to hold. The pages are then ready at once, as they
    // are without a login.
    app->settings().setInMemory("userName", "");
    app->settings().setInMemory("email", "");
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(screen()->pageNames().isEmpty());
    peers::pumpFor(50);
    EXPECT_EQ(store.hits(FileStorePeer::kDownload), before);
}

TEST_F(ReportScreenTest, RepliesAfterHidingChangeNothingOnScreen) {
    start();
    logIn("jane");
    saveList(days({1, 2}));
    store.putFile("/jane/reports/reportsData.json", QJsonDocument(days({4})).toJson().toStdString());
    // Two late replies, one for the configuration and one for the report list that follows it, so
    // the second is still out when the screen is hidden.
    store.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::Late, 2);
    ASSERT_NE(open(), nullptr);
    // Hidden while the report list's download is on its way.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return store.hits(FileStorePeer::kDownload) == 2; }));
    EXPECT_TRUE(app->busy()->isUp());
    // The busy overlay holds every touch meanwhile: the overlay goes from inside the app.
    scenes().hideOverlay(false, {}, 0);
    advance(0.3);
    // Hiding also takes the busy overlay down; left up, it would go on holding the touches of the
    // page underneath.
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(app->busy()->isUp());
    // Both late replies come in: the list is still merged, nothing is drawn.
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return localList().size() == 3; }));
    // A size of 3 is days 1 and 2 from the device plus day 4 from the cloud. The further wait
    // gives a wrong drawing time to show before its absence is checked.
    peers::pumpFor(100);
    EXPECT_FALSE(probe::shows(display(), "historyPages"));
    EXPECT_EQ(charts.hits(), 0);

    // Chart replies after hiding: no toast, no box.
    saveList(days({1, 2}));
    // Without a login there are no downloads, so the next opening draws at once and its three
    // chart requests are on their way when the home button is tapped.
    app->state().isLogin = false;
    // One fault per chart, so no reply brings a picture and each of them is a chance for the error
    // toast to appear wrongly.
    charts.injectFault(ChartPeer::Fault::ServerError, 3);
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(probe::tap(display(), "home_btn"));
    advance(0.3);
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return charts.hits() == 3; }));
    peers::pumpFor(100);
    EXPECT_NE(probe::textOf(display(), "toastText"), ReportScreen::kChartError);

    // A failed configuration download is logged also when it comes after hiding.
    logIn("jane");
    errors.clear();
    const int downloads = store.hits(FileStorePeer::kDownload);
    store.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError);
    ASSERT_NE(open(), nullptr);
    // The hiding comes before the failed reply is handled. The error record must arrive all the
    // same, so the logging cannot depend on the screen being up.
    scenes().hideOverlay(false, {}, 0);
    ASSERT_TRUE(peers::pumpUntil(app->platform().scheduler(), [&] { return errors.size() == 1; }));
    EXPECT_EQ(errors[0]["errorInFunction"], "downloadConfigUser");
    peers::pumpFor(100);
    // The one new hit is the configuration. The report list is requested after that reply, and by
    // then the screen is gone.
    EXPECT_EQ(store.hits(FileStorePeer::kDownload), downloads + 1) << "the report list is not fetched once hidden";
}

TEST_F(ReportScreenTest, EachCameraNamesItsPage) {
    start();
    saveList(days({1, 2}));
    ReportScreen* s = open();
    ASSERT_NE(s, nullptr);
    // The taps count from the camera before, not from the first page: none for the neurogram, one
    // on to the histogram, then three more past profile and charts to the ratio table. The rows
    // cannot be reordered without new counts.
    struct Case {
        const char* camera;
        const char* message;
        int taps;   // page steps before it
    } cases[] = {
        {"historyCamera_xHair", "Neurogram has been saved into your Pictures folder.", 0},
        {"historyCamera_bfvChart", "Histogram has been saved into your Pictures folder.", 1},
        {"historyCamera_ratioTbl", "Ratio Table has been saved into your Pictures folder.", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        for (int i = 0; i < c.taps; ++i) tapPage();
        ASSERT_TRUE(probe::tap(display(), c.camera));
        advance(0.3);
        EXPECT_TRUE(probe::showsText(display(), c.message));
        advance(5.5);   // the alert closes itself
        EXPECT_FALSE(probe::showsText(display(), c.message));
    }
    EXPECT_TRUE(app->platform().storage().exists("myfile.jpg"));
}

} // namespace

namespace {

// A session file whose "NBRawBFV" column (the 26th) holds these values.
QString sessionCsv(const std::vector<QString>& values) {
    QString text = QStringLiteral("header\n");
    for (const QString& v : values) {
        QStringList fields(57, QStringLiteral("1"));
        fields[25] = v;
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

TEST(ReportHistoryDates, ASessionFilesDateIsTheStampInItsName) {
    // The six digits are year, month and day with the year taken as 20xx, so 99 is 2099. A day
    // that does not exist, a stamp that is too short, a missing stamp or a letter among the digits
    // gives no date.
    const struct {
        const char* name;
        QDate date;
    } cases[] = {
        {"sessionData_260304_101500.csv", QDate(2026, 3, 4)},
        {"sessionData_991231_000000.csv", QDate(2099, 12, 31)},
        {"sessionData_260230_101500.csv", QDate()},   // no such day
        {"sessionData_2603_101500.csv", QDate()},
        {"sessionData.csv", QDate()},
        {"sessionData_26a304_101500.csv", QDate()},
    };
    // No date is turned into an invalid QDate, which equals the QDate() of the table, so a single
    // comparison serves both outcomes.
    for (const auto& c : cases)
        EXPECT_EQ(reports::history::sessionFileDate(c.name).value_or(QDate()), c.date) << c.name;
}

// The histogram page's date strip: both dates today at the opening; a day
// picked on the calendar becomes the box's date; "Apply" counts the
// histogram anew from the files of the sessions dated within the span.
TEST_F(ReportScreenTest, TheDateStripsApplyRecountsTheHistogramFromTheChosenSessions) {
    start(false);
    plat::Storage& storage = app->platform().storage();
    // Three sessions on 2, 3 and 5 January; the newest record's own counts are all in bin 1.
    saveList(days({2, 3, 5}));
    QJsonArray list = localList();
    QJsonObject newest = list.last().toObject();
    QJsonArray stored;
    // The 7 in bin 1 marks the stored counts. None of the files below puts a value there, so a 7
    // on screen shows that nothing has been recounted yet.
    for (int i = 0; i < 28; ++i) stored.append(i == 0 ? 7 : 0);
    newest["histogramBarValues"] = stored;
    list[2] = newest;
    saveList(list);
    // 10.1 counts in bin 5, 12.6 in bin 15, 9.0 and blanks not at all.
    ASSERT_TRUE(storage.writeText("sessionData_260102_080000.csv", sessionCsv({"10.1", "10.1", "9.0", ""})));
    ASSERT_TRUE(storage.writeText("sessionData_260103_080000.csv", sessionCsv({"12.6", "bad", "10.1"})));
    ASSERT_TRUE(storage.writeText("sessionData_260105_080000.csv", sessionCsv({"12.6", "12.6", "12.6"})));

    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(drawn());
    tapPage();
    ASSERT_EQ(screen()->currentPage(), ReportScreen::kHistogram);
    advance(0.3);
    const QDate today = app->platform().scheduler().nowLocal().date();
    EXPECT_EQ(screen()->fromDate(), today);
    EXPECT_EQ(textIn("historyFromText"), "From: " + today.toString("yyyy-MM-dd"));
    EXPECT_EQ(textIn("historyToText"), "To: " + today.toString("yyyy-MM-dd"));
    ASSERT_NE(screen()->histogram(), nullptr);
    EXPECT_EQ(screen()->histogram()->barvalues()[0], 7) << "the newest record's counts until Apply";

    // Bins are numbered from 1 and empty ones are left out, so an empty map means a histogram
    // without any counts.
    auto bins = [&] {
        std::map<int, int> out;
        for (int b = 0; b < 28; ++b)
            if (const int n = screen()->histogram()->barvalues()[size_t(b)]) out[b + 1] = n;
        return out;
    };
    auto tapApply = [&] {
        ASSERT_TRUE(probe::tap(display(), "historyApply"));
        advance(0.2);
    };
    // An ASSERT inside a lambda leaves the lambda and not the test, so after a failed pick the
    // remaining steps still run and may report failures that follow from it.
    auto pick = [&](const char* box, QDate date) {
        ASSERT_TRUE(probe::tap(display(), box));
        advance(0.1);
        ASSERT_NE(screen()->calendar(), nullptr) << box << " opens the calendar";
        EXPECT_TRUE(probe::shows(display(), "historyCalendarVeil"));
        // It opens on the box's month; step to the wanted month and pick the day.
        while (screen()->calendar()->shownYear() * 12 + screen()->calendar()->shownMonth() >
               date.year() * 12 + date.month()) {
            screen()->calendar()->prevObject();
            advance(0.3);
        }
        screen()->calendar()->onSelectDay(date.day());
        advance(0.2);
        EXPECT_EQ(screen()->calendar(), nullptr) << "a pick closes the calendar";
    };

    // Both dates are still today's, so if this tap did recount, the marker in bin 1 would be gone.
    tapApply();
    EXPECT_EQ(screen()->histogram()->barvalues()[0], 7) << "Apply without a change does nothing";

    // Both ends of a span count. For 2 to 3 January, 10.1 occurs twice in the first file and once
    // in the second, giving 3 in bin 5, and 12.6 once, giving 1 in bin 15. From the 3rd to the 5th
    // it is 1 and 1 + 3 = 4. No session is dated the 4th, so that histogram is empty.
    const struct {
        QDate from, to;
        std::map<int, int> bins;
    } cases[] = {
        {QDate(2026, 1, 2), QDate(2026, 1, 3), {{5, 3}, {15, 1}}},
        {QDate(2026, 1, 3), QDate(2026, 1, 5), {{5, 1}, {15, 4}}},
        {QDate(2026, 1, 4), QDate(2026, 1, 4), {}},
        {QDate(2026, 1, 1), QDate(2026, 1, 31), {{5, 3}, {15, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from.toString("MMdd") + "-" + c.to.toString("MMdd")).toStdString());
        pick("historyFromBox", c.from);
        pick("historyToBox", c.to);
        EXPECT_EQ(textIn("historyFromText"), "From: " + c.from.toString("yyyy-MM-dd"));
        EXPECT_EQ(textIn("historyToText"), "To: " + c.to.toString("yyyy-MM-dd"));
        tapApply();
        // The spans overlap from case to case, so counts added to the previous ones instead of
        // replacing them would show here.
        EXPECT_EQ(bins(), c.bins);
    }
    // A touch that ends outside the calendar closes it without a change.
    ASSERT_TRUE(probe::tap(display(), "historyFromBox"));
    advance(0.1);
    ASSERT_NE(screen()->calendar(), nullptr);
    // The point is near the left edge just above the bottom bar, where tapPage() would step the
    // page. The calendar has to take the touch, or the page would change as well.
    probe::touchAt(display(), {5, display().contentHeight() - app->globals().bottomBarHeight - 5});
    advance(0.2);
    EXPECT_EQ(screen()->calendar(), nullptr);
    // The From date is the one the last case picked, so closing this way has kept it.
    EXPECT_EQ(screen()->fromDate(), QDate(2026, 1, 1));
    EXPECT_EQ(screen()->currentPage(), ReportScreen::kHistogram) << "the strip's touches step no page";
}

} // namespace
