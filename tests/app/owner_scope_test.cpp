// Modules destroyed with timers, frame listeners and delayed calls pending:
// everything they started goes with them at once, and nothing of theirs runs
// when the clock moves on (under the sanitizers a callback that did would
// read freed memory).
#include "assessments/adminDialogs.h"
#include "assessments/assessment.h"
#include "assessments/baselineControl.h"
#include "assessments/saveConfig.h"
#include "assessments/home_lib.h"
#include "cloud/api.h"
#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "headband/selectOrvell_popup.h"
#include "cloud/serverAzureFile.h"
#include "pages/drovana_lib.h"
#include "pages/pillars_lib.h"
#include "server/serverPillars.h"
#include "server/serverSession.h"
#include "pages/breath_lib.h"
#include "pages/meditation_lib.h"
#include "pages/goNogoTest.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/headband_sim.h"
#include "platform/platform.h"
#include "platform/scope.h"
#include "platform/widget_scroll.h"
#include "reports/endSessionReport.h"
#include "reports/report_screen.h"
#include "reports/enterSudScore.h"
#include "reports/newCalendarView.h"
#include "server/login_popup.h"
#include "settings/sessionArchive.h"
#include "settings/springboard.h"
#include "study/MidiFeedbackPlayer.h"
#include "study/brastel_study_old.h"
#include "cloud/brastelStudyModal.h"
#include "study/brastel_study_popup.h"
#include "support/platform_options.h"
#include "training/chart_screen_views.h"
#include "training/xHairChart_lib.h"
#include "support/recording_plugin.h"
#include "training/googleImageCharts.h"
#include "training/patterns.h"
#include "training/signal_colorBar_lib.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

namespace C = plat::OrvellCode;

// Starts one module after another on an offscreen platform, destroys each while its timed work is
// pending, and moves the clock on to see that nothing of it still runs. A Case brings the three
// steps: start() builds the module and returns the function that destroys it, and untouched()
// looks for traces afterwards. The single test at the end drives the table and counts timers and
// frame listeners around each step. Platform, state, settings and the log `ran` are shared by all
// cases in one run, so a case that changes them has to leave them fit for the next.
struct OwnerScopeTest : ::testing::Test {
    QTemporaryDir tmp;
    // Declared after the temporary folder and before what uses the platform. Members are destroyed
    // in reverse order, so the platform goes before its folder, and settings and plugin go before
    // the platform.
    plat::Platform platform{offscreenPlatform(tmp)};
    // The platform's own scheduler, the one the modules are given: counting its timers and moving
    // its clock reaches their work without waiting in real time.
    plat::Scheduler& sched = platform.scheduler();
    AppState state;
    SettingsData settings{{.storage = platform.storage(), .secrets = platform.secrets()}};
    AppStrings strings{QString()};
    RecordingPlugin plugin;
    QStringList ran;   // what the modules' callbacks did

    // The state holds a bare pointer to the settings. Both are members of the fixture, so the
    // pointer stays good for the whole test.
    void SetUp() override { state.settingsData = &settings; }

    // One module: start() makes it and sets its timed work going; the
    // returned function destroys it; untouched() says that nothing its work
    // would have done has happened. platformWork: timers of the platform's
    // own that the case leaves running (a sound still playing to its end).
    struct Case {
        const char* name;
        // The returned function owns the module. A std::function must be copyable, so the modules
        // are held in shared_ptrs; the local ones vanish when start() returns, which leaves the
        // captured copy as the last owner, and its reset() really destroys the module. Keeping a
        // further copy elsewhere would leave the module alive and make the case fail.
        std::function<std::function<void()>(OwnerScopeTest&)> start;
        // Called after the clock has moved on. Some cases also use it to put shared state or the
        // screen back in order.
        std::function<void(OwnerScopeTest&)> untouched;
        // Added to the timer count expected after the destruction: with 4 timers before the case
        // and a platformWork of 1, exactly 5 must be left.
        int platformWork = 0;
    };
};

// The lambdas capture nothing and get the fixture as an argument, because this table exists before
// any fixture does. What they return may capture it by reference, as it is used only while the
// test runs.
const OwnerScopeTest::Case kCases[] = {
    {"busy overlay",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto busy = std::make_shared<ActivityIndicator>(ActivityIndicator::Deps{.platform = t.platform});
         // The overlay counts and has a time-out, so it has work of its own under way when it is
         // destroyed.
         busy->start({.showCount = true, .startCount = 5, .withTimer = true, .timeOut = 3000});
         return [busy, &t]() mutable {
             // The module goes first and the flush follows, so that the deletion of the removed
             // group is finished before the tree is searched for it.
             busy.reset();
             t.platform.display().flushDeletes();   // its group, removed as it went
         };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.platform.display().findById("activityIndicator"), nullptr); }},

    {"pairing overlay closing",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto popup = std::make_shared<headband::SelectOrvellPopup>(
             headband::SelectOrvellPopup::Deps{.display = t.platform.display(),
                                               .scheduler = t.sched,
                                               .scenes = t.platform.scenes(),
                                               .storage = t.platform.storage(),
                                               .plugin = t.plugin,
                                               .state = t.state,
                                               .strings = t.strings,
                                               .keyboard = &t.platform.keyboard()});
         popup->show();
         EXPECT_TRUE(popup->isOpen());
         // The close button: the overlay hides 100 ms after the touch.
         plat::DisplayObject* close = t.platform.display().findById("pairClose_btn");
         // Recorded with EXPECT and guarded by the `if`: an ASSERT cannot be used in a lambda that
         // returns a value, and a missing button must not end in a null access.
         EXPECT_NE(close, nullptr);
         if (close) {
             const QPointF c = close->contentBounds().center();
             // The touch goes through the display at the button's centre, as a finger would, so
             // the button's own listener starts the delayed close. Nothing moves the clock before
             // the module is destroyed, so the 100 ms are still to run.
             t.platform.display().touchBegan(c.x(), c.y());
             t.platform.display().touchEnded(c.x(), c.y());
         }
         return [popup]() mutable { popup.reset(); };
     },
     [](OwnerScopeTest& t) {
         // The delayed close never ran: the overlay was not hidden by it.
         EXPECT_EQ(t.platform.scenes().getSceneName("overlay"), headband::SelectOrvellPopup::kName);
     }},

    {"feedback sounds",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // A note's stop, due in 500 ms, stops every channel: a loop elsewhere shows whether it ran.
         plat::Audio& audio = t.platform.audio();
         // Channel 6 loops without end, so it can only fall silent if something stops it. It does
         // not belong to the module, and a stop of every channel would reach it.
         const int loop = audio.play(audio.loadSound(AudioLib::kCueToneFile), {.channel = 6, .loops = -1});
         EXPECT_EQ(loop, 6);
         auto lib = std::make_shared<AudioLib>(
             AudioLib::Deps{.audio = audio, .scheduler = t.sched, .state = t.state, .settings = t.settings});
         // The note lasts 500 ms, and no time passes before the library is destroyed. The stop is
         // then still due, and the platform's own timer for the end of the note is the one that
         // may stay.
         lib->playNoteByName("A4", 500);
         return [lib]() mutable { lib.reset(); };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.platform.audio().isChannelActive(6));
         // The loop belongs to this case, not to the module, and must end here: the chord feedback
         // case further down expects no channel in use at all.
         t.platform.audio().stop(6);
     },
     1},   // the mixer's end of the note

    {"headband object awaiting the power-down",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto orv = std::make_shared<headband::Orvell>(headband::Orvell::Deps{
             .scheduler = t.sched, .plugin = t.plugin, .state = t.state, .settings = t.settings, .strings = t.strings});
         // The object is initialised before the plugin sends anything, so that the events below
         // find it listening.
         orv->initOrvell(0);
         t.plugin.send(C::BLUETOOTHUPDATE, "1");
         t.plugin.send(C::LOADEDPROFILE, "EEG");
         t.plugin.send(C::ORVELLCONNECT, "1");
         // Good contact is reported first, so that the "0,0" at the end is a loss of contact and
         // not merely the starting state. Only the loss starts the long countdown.
         t.plugin.send(C::SENSOROFF, "1,1");
         t.plugin.send(C::BATTERYLEVEL, "0,3.90,76");
         t.plugin.send(C::SENSOROFF, "0,0");   // contact lost: the headband goes off in 180 s
         // The power-down would go through the plugin, which outlives the headband object and
         // records its calls. The test then moves the clock by 200 s, past the 180 s, and the
         // count must still be 0.
         return [orv]() mutable { orv.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.plugin.count("orvPowerDown"), 0); }},

    {"controls",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // These controls belong to the display tree and not to a shared_ptr: both hang below one
         // holder, and removing the holder is what destroys them.
         plat::Display& d = t.platform.display();
         plat::Group* holder = d.newGroup();
         // A spinning wheel (a frame listener) and a table row held down ("press" after 110 ms).
         plat::Spinner::create(d, holder, {.x = 40, .y = 40})->start();
         plat::TableViewOptions o{.top = 100, .height = 200};
         // The phase is written to the log with the row. Only "row press" is looked for later, as
         // that one comes from the delay; other phases of the same touch do not count against the
         // case.
         o.onRowTouch = [&t](plat::RowTouchEvent& e) { t.ran << "row " + e.phase; };
         plat::TableView* table = plat::TableView::create(d, holder, o);
         table->insertRow();
         table->insertRow();
         // The touch lands 20 below the table's top at 100 and is not ended, so the row stays held
         // and its delayed press is pending when the table goes.
         d.touchBegan(160, 120);
         return [holder, &d] {
             // Removing the holder takes the wheel and the table with it, and the flush finishes
             // their deletion. The holder is a plain pointer and must not be used after this.
             holder->removeSelf();
             d.flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_FALSE(t.ran.contains("row press")) << t.ran.join(", ").toStdString(); }},

    {"simulated headband connecting",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto sim = std::make_shared<plat::OrvBluetoothSim>(t.sched, &t.platform.dispatcher());
         // Every event of the simulation lands in the log. The log must be empty at the end, so
         // this also shows that connecting delivers nothing from inside the calls below, only
         // later through the scheduler.
         sim->init([&t](const plat::OrvellEvent& e) { t.ran << QString("event %1").arg(e.index); });
         // Permission, opening and connecting follow each other as the app would call them. The
         // clock stands still in between, so the answers are all still to come.
         sim->orvGetPermission();
         sim->orvOpen(0);
         sim->orvConnect();
         return [sim]() mutable { sim.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString(); }},

    {"file-store client refusing without a token",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The default configuration carries no token, so the request is refused by the client
         // itself and the case needs no network.
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         // The refusal is not given inside the call but later. A reply in the log would mean
         // either that it came too early or that it outlived the client.
         api->get_metadata("/x", [&t](const cloud::FileStoreEvent&) { t.ran << "reply"; });
         return [api]() mutable { api.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()); }},

    {"chart-image client refusing without an address",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // With no base address the client cannot ask for an image. It has to report a failure,
         // and that pending report is the work under test.
         auto charts = std::make_shared<training::GoogleImageCharts>(training::GoogleImageCharts::Deps{
             .http = t.platform.http(), .storage = t.platform.storage(), .scheduler = t.sched, .baseUrl = {}});
         training::ChartImageOptions o;
         o.type = QStringLiteral("line");
         o.file = QStringLiteral("flow.png");
         // The listener refers to the fixture, not to the client, so a late call would be seen in
         // the log and not just crash.
         o.callBacklistener = [&t](const training::ChartImageEvent&) { t.ran << "chart"; };
         charts->newChart(o);   // the failure is reported on the next turn
         return [charts]() mutable { charts.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()); }},

    {"signal colour strip scrolling, with a delayed start pending",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto bar = std::make_shared<training::SignalColorBar>(training::SignalColorBar::Deps{
             .display = t.platform.display(), .scheduler = t.sched, .sigQual = [&t] {
                 t.ran << "update";
                 return 50.0;
             }});
         bar->new_();
         // Two kinds of work overlap here: the timer that is already running and a second start
         // 500 ms away. Destroying the strip has to cancel both, since the delayed one would
         // otherwise start the timer again on a strip that is gone.
         bar->startTimer();
         bar->startWithDelay(500);
         return [bar, &t]() mutable {
             bar.reset();   // the strip goes with it
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString(); }},
    {"gateway client without an address",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto api = std::make_shared<cloud::api>(cloud::api::Deps{.http = t.platform.http(),
                                                                  .scheduler = t.sched,
                                                                  .dispatcher = t.platform.dispatcher(),
                                                                  .storage = t.platform.storage(),
                                                                  .config = cloud::ServiceConfig{}});
         // As with the file store, the missing address is known at once but the reply is put off.
         // The log-in values do not matter, because no request can be made with them.
         api->userLogin(QString("a"), QString("b"), [&t](const cloud::GatewayResult&) { t.ran << "reply"; });
         return [api]() mutable { api.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()); }},

    {"log-in overlay closing",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The toolkit and the gateway client are made first and released last, because the
         // overlay is given both and may use them until it has gone.
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto api = std::make_shared<cloud::api>(cloud::api::Deps{.http = t.platform.http(),
                                                                  .scheduler = t.sched,
                                                                  .dispatcher = t.platform.dispatcher(),
                                                                  .storage = t.platform.storage(),
                                                                  .config = cloud::ServiceConfig{}});
         auto popup = std::make_shared<server::LoginPopup>(server::OverlayDeps{.display = t.platform.display(),
                                                                               .scheduler = t.sched,
                                                                               .scenes = t.platform.scenes(),
                                                                               .keyboard = t.platform.keyboard(),
                                                                               .storage = t.platform.storage(),
                                                                               .plugin = t.plugin,
                                                                               .state = t.state,
                                                                               .settings = t.settings,
                                                                               .strings = t.strings,
                                                                               .toolkit = *tk,
                                                                               .gateway = *api});
         t.platform.scenes().registerScene("privacy_popup", [&t] {
             t.ran << "privacy text";
             return std::unique_ptr<plat::Scene>();
         });
         // Called directly and not through a touch. It leaves the opening of the privacy text
         // pending, and that has to go with the overlay.
         popup->onHere();   // the privacy text opens 100 ms later
         return [popup, api, tk]() mutable {
             popup.reset();
             api.reset();
             tk.reset();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty());
         EXPECT_NE(t.platform.scenes().getSceneName("overlay"), "privacy_popup");
     }},

    {"cloud upload in its owner's scope",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The upload is a free function and has no object whose end could cancel its work. The
         // caller hands it a Scope for its timers, and that scope plays the part of the module
         // here.
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         auto scope = std::make_shared<plat::Scope>(t.sched);
         // The scheduler is given for the clock and the scope for ownership: what is started
         // through `timers` ends when the scope does, while the scheduler itself lives on.
         utils::CloudDeps deps{.fileStore = *api,
                               .storage = t.platform.storage(),
                               .scheduler = t.sched,
                               .timers = *scope,
                               .state = t.state};
         // The hook writes to the log, so both ways in which the upload could report back after
         // its owner's end, this one and the result below, leave a trace.
         deps.ui.hideBusy = [&t] { t.ran << "hideBusy"; };
         // Nothing to upload: the result comes on the next turn, the alert window closes after 10 s.
         utils::uploadCsvFileToDropBox(deps, "none.csv", "user", true,
                                       [&t](const utils::CsvUploadResult&) { t.ran << "done"; });
         return [api, scope]() mutable {
             // Destroying the scope is the step under test. The client is still there at that
             // moment and is released afterwards, so the scope alone has to drop the pending
             // calls.
             scope.reset();
             api.reset();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString(); }},

    {"assessment run with its pages pending",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The run needs a client, the patterns and a headband object. They are built from the
         // bottom up, and each is captured below so that it outlives the run.
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         auto patterns = std::make_shared<training::Patterns>(
             training::Patterns::Deps{.storage = t.platform.storage()});
         auto orv = std::make_shared<headband::Orvell>(headband::Orvell::Deps{
             .scheduler = t.sched, .plugin = t.plugin, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto run = std::make_shared<assessments::Assessment>(assessments::Assessment::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .patterns = *patterns,
             .orvell = *orv, .dropbox = *api});
         // The hook logs every page change asked for. Its handle is captured by the destroy
         // function but not reset there, and the test keeps that function until untouched() has
         // run. The hook is therefore still installed while the clock moves on, and a late page
         // change would be seen.
         auto pageChanges = std::make_shared<plat::HookHandle>(
             t.state.changeScreen.install([&t](const QString& code) { t.ran << code; }));
         // Set before the start, so that the run finds a session already sampling and goes on to
         // its first page.
         orv->isSampling = true;   // the run's session
         run->startAssessment(assessments::builtInRecord(t.sched.nowLocal()));   // the pillars page in 200 ms
         return [run, orv, patterns, api, pageChanges]() mutable {
             // The run is released before the headband object, the patterns and the client, in the
             // reverse of the order in which they were made: it was given all three.
             run.reset();
             orv.reset();
             patterns.reset();
             api.reset();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString(); }},

    {"home page with a menu row's page change pending",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         auto patterns = std::make_shared<training::Patterns>(
             training::Patterns::Deps{.storage = t.platform.storage()});
         auto orv = std::make_shared<headband::Orvell>(headband::Orvell::Deps{
             .scheduler = t.sched, .plugin = t.plugin, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto run = std::make_shared<assessments::Assessment>(assessments::Assessment::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .patterns = *patterns,
             .orvell = *orv, .dropbox = *api});
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         // A fixed seed makes the random choices of the page the same in every run of the test.
         auto random = std::make_shared<QRandomGenerator>(1);
         // The home page stands on top of all the objects above and therefore has to be the first
         // to go.
         auto home = std::make_shared<assessments::HomeLib>(assessments::HomeLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings,
             .orvell = *orv, .assessment = *run, .random = *random, .toolkit = tk.get()});
         // Installed as in the case before: the handle lives as long as the destroy function, so a
         // page change after the home page's end still reaches the log.
         auto pageChanges = std::make_shared<plat::HookHandle>(
             t.state.changeScreen.install([&t](const QString& code) { t.ran << code; }));
         plat::Display& d = t.platform.display();
         // A QPointer becomes null when the group is deleted, so the destroy function can tell
         // whether the page is still there after the home page has gone.
         QPointer<plat::Group> page = d.newGroup(nullptr);
         home->build(*page);
         // The row is touched where it lies after build() has laid it out, so the touch goes
         // through the row's own listener and its 100 ms delay.
         const QPointF row = d.findById("menu_Pillars")->contentBounds().center();
         d.touchBegan(row.x(), row.y());
         d.touchEnded(row.x(), row.y());   // the pillars page opens 100 ms later
         return [home, tk, run, orv, patterns, api, random, pageChanges, page, &t]() mutable {
             // The module goes while its page is still on the screen, which is the harder order:
             // the page's objects must not call back into it. Only then are the page and the
             // services removed.
             home.reset();
             if (page) page->removeSelf();
             tk.reset();
             run.reset();
             orv.reset();
             patterns.reset();
             api.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString(); }},

    {"toolkit with an alert closing by itself, a toast, a tooltip closing and a button held",
     [](OwnerScopeTest& t) -> std::function<void()> {
         plat::Display& d = t.platform.display();
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         // Begins and ends a touch at the centre of an object, with no time between the two. It is
         // used for the tooltip; the held button below needs a touch that does not end.
         auto tapAt = [&d](const plat::DisplayObject* o) {
             const QPointF c = o->contentBounds().center();
             d.touchBegan(c.x(), c.y());
             d.touchEnded(c.x(), c.y());
         };
         // A tooltip whose button was released: it closes and calls back 100 ms later.
         plat::Group* holder = d.newGroup();
         // The id lets untouched() find the holder again, since the pointer is local to this
         // function.
         holder->id = "toolkitHolder";
         tavrik::ToolTipOptions tip;
         tip.parent = holder;
         tip.x = 200;
         tip.y = 100;
         tip.buttonLabel = "Ok";
         tip.onButton = [&t](const tavrik::ButtonRelease&) { t.ran << "tooltip closed"; };
         tk->showToolTipAlert(tip);
         plat::DisplayObject* tipButton = d.findById("toolTipButton");
         EXPECT_NE(tipButton, nullptr);
         // The tap starts the tooltip's delayed close. The callback is due only after that delay,
         // so "tooltip closed" must not be in the log.
         if (tipButton) tapAt(tipButton);
         // A button held down: it counts the seconds held and reports two.
         plat::Group* top = d.newGroup(holder);
         plat::Rect* held = d.newRect(top, 100, 400, 80, 40);
         // The number 2 is the count of seconds after which the last callback reports the button
         // as held. Both callbacks write to the log, so neither the press nor the hold may arrive
         // once the toolkit is gone.
         tk->widgetTouchListener(held, [&t](plat::DisplayObject&) { t.ran << "pressed"; }, false, 2,
                                 [&t] { t.ran << "held"; });
         // The finger goes down at the position given to the rectangle and is not lifted, so the
         // count of seconds is running when the toolkit is destroyed.
         d.touchBegan(100, 400);
         // An alert closing by itself after 5 s and a toast fading out after 3 s.
         tavrik::AlertOptions alert;
         alert.button1 = "Ok";
         // The alert would close after 5 s and call onComplete. The clock later moves 200 s, so a
         // timer left behind would certainly fire.
         alert.autoCloseSeconds = 5;
         alert.onComplete = [&t](const tavrik::ButtonRelease&) { t.ran << "alert closed"; };
         tk->showAlert(alert);
         tk->toast("Saved");
         return [tk, &d]() mutable {
             // The objects on the screen are left alone on purpose. Only the toolkit goes, so the
             // check can tell its timers apart from the removal of its windows.
             tk.reset();
             d.flushDeletes();   // the toolkit's measuring texts
         };
     },
     [](OwnerScopeTest& t) {
         plat::Display& d = t.platform.display();
         EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(", ").toStdString();
         // What the toolkit's timers and transitions would have removed is still there.
         for (const char* id : {"toolTip", "alert", "toast"}) {
             plat::DisplayObject* o = d.stage().findById(id);   // the toast is still faded out
             // Finding the object is not enough, because a removed one can still be in the tree
             // until its deletion; it must also not be marked as removed.
             EXPECT_TRUE(o && !o->isRemoved()) << id;
         }
         // The screen is cleared for the next case: the touch listeners were the toolkit's.
         d.setFocus(nullptr, 0);
         for (const char* id : {"toolkitHolder", "alert", "toast"})
             if (plat::DisplayObject* o = d.stage().findById(id)) o->removeSelf();
         d.flushDeletes();
     }},

    {"chart page views sliding, with the avatar's see-saw moving and the swipe not yet ready",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // Bundles the chart views with all they refer to. Members are built in the order of their
         // declaration, so each can use the ones before it, and are destroyed in reverse: the
         // views go first, while headband object, audio and groups are still there.
         struct Views {
             explicit Views(OwnerScopeTest& t)
                 : orvell({.scheduler = t.sched, .plugin = t.plugin, .state = t.state, .settings = t.settings,
                           .strings = t.strings}),
                   audio({.audio = t.platform.audio(), .scheduler = t.sched, .state = t.state, .settings = t.settings}),
                   scene(t.platform.display().newGroup(nullptr)),
                   page(t.platform.display().newGroup(scene)),
                   graph(t.platform.display().newGroup(page)),
                   views(training::ChartViews::Deps{.platform = t.platform,
                                                    .state = t.state,
                                                    .settings = t.settings,
                                                    .strings = t.strings,
                                                    .orvell = orvell,
                                                    .audio = audio,
                                                    .sceneGroup = *scene,
                                                    .chartPage = *page,
                                                    .graphGrp = *graph,
                                                    .updateChartYRange = [&t](int) { t.ran << "zoom"; }}) {}
             headband::Orvell orvell;
             AudioLib audio;
             plat::Group* scene;
             plat::Group* page;
             plat::Group* graph;
             // Has to stay the last member: it is built from references to those above and must be
             // destroyed before them.
             training::ChartViews views;
         };
         auto v = std::make_shared<Views>(t);
         // Copied out of the bundle because the groups belong to the display. They outlive the
         // bundle, and the destroy function still has to remove them after it.
         plat::Group* scene = v->scene;
         t.state.curScreen = "CT";
         // The page is first shown and then told to change to the next view, which starts the
         // slide. No time passes, so the slide is still under way at the end.
         v->views.pageShown(true);
         v->views.changeBrainTrainScreen("next");
         // Sampling and a signal quality are set by hand, as no headband sends data here.
         // updateAvatar() reads them and sets the see-saw moving on top of the slide.
         v->orvell.isSampling = true;
         v->orvell.sigQual = 20;
         v->views.updateAvatar();
         return [v, scene, &t]() mutable {
             // The views go while their groups are still in the tree. The scene is removed
             // afterwards and takes page and graph with it, as they were made below it.
             v.reset();
             scene->removeSelf();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_EQ(t.platform.display().findById("xHairChart"), nullptr);
         EXPECT_TRUE(t.ran.isEmpty());
     }},

    {"neurogram scrolling its over-time strip",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The chart needs a hook for the music. It writes to the log, so a chart that switched
         // the music after its end would be noticed.
         auto chart = std::make_shared<training::XHairChart>(
             training::XHairChart::Deps{.display = t.platform.display(),
                                        .scheduler = t.sched,
                                        .transitions = t.platform.transitions(),
                                        .state = t.state,
                                        .toggleFlowAudio = [&t](bool) { t.ran << "music"; }},
             training::XHairChart::Options{.width = 315, .height = 300, .yPos = 300});
         // The loop adds 211 bars in one go, with no time in between, so the scroll set off by the
         // last of them has not moved yet when the chart is destroyed.
         for (int i = 0; i < 211; ++i) chart->addOtBar(1);   // past the last label: a 200 ms scroll
         return [chart, &t]() mutable {
             // The chart removes its own group; no parent is removed here. After the flush the
             // search for its id must find nothing.
             chart.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_EQ(t.platform.display().findById("xHairChart"), nullptr);
         EXPECT_TRUE(t.ran.isEmpty());
     }},

    {"aquarium game playing",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // A fixed seed, so that the fish and the course of the game are the same in each run.
         auto rng = std::make_shared<QRandomGenerator>(3);
         plat::Group* page = t.platform.display().newGroup(nullptr);
         // isSampling always answers true. The game therefore takes the session as running and
         // starts from new_() without a headband.
         auto game = std::make_shared<pages::DrovanaLib>(pages::DrovanaLib::Deps{.platform = t.platform,
                                                                                 .state = t.state,
                                                                                 .settings = t.settings,
                                                                                 .strings = t.strings,
                                                                                 .random = *rng,
                                                                                 .isSampling = [] { return true; }});
         game->new_(*page);   // a session samples: the game starts, its clock polls, the fish swim
         game->callBackFromNative("B3");   // the B3 counter and the sound's fade
         // Checks the premise: had the game not started, there would be no clock and no sound to
         // clean up, and the case would pass without showing anything.
         EXPECT_TRUE(game->isSessionRunning);
         return [game, page, rng, &t]() mutable {
             // The game goes first, while its page is still there. The random generator is
             // captured only to outlive the game, which was given a reference to it.
             game.reset();
             page->removeSelf();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_FALSE(t.platform.audio().isChannelActive(pages::DrovanaLib::kSoundChannel)); }},

    {"four-session study screen counting up its score",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto rng = std::make_shared<QRandomGenerator>(5);
         auto record = std::make_shared<cloud::brastelStudyModal>(cloud::brastelStudyModal::Deps{
             .storage = t.platform.storage(), .scheduler = t.sched, .random = *rng});
         // The state gets a bare pointer to a record owned by this case. It is set before the
         // screen is made and has to be cleared before the record is released.
         t.state.bsSession = record.get();
         t.state.curScreen = QStringLiteral("BS");
         // Holds the "ended" callback of the track now playing. It is shared between the fake
         // player below and the loop, which uses it to end each sprint at will.
         auto end = std::make_shared<std::function<void()>>();
         QJsonArray sprints;
         for (int k = 0; k < 3; ++k) sprints.append(QJsonObject{{"file", QString("t%1.wav").arg(k)}});
         // One entry, for week 1 and session 1, with the three files t0.wav to t2.wav. The popup
         // opened below asks for just that week and session.
         const QJsonArray media{QJsonObject{{"week", 1}, {"session", 1}, {"sprints", sprints}}};
         auto screen = std::make_shared<study::BrastelStudyOld>(study::BrastelStudyOld::Deps{
             .platform = t.platform,
             .state = t.state,
             .mediaList = [media] { return media; },
             .playTrack = [end](const QJsonObject&, int, std::function<void(std::optional<int>)> ready,
                                std::function<void()> ended) -> study::BrastelStudyOld::Stop {
                 *end = std::move(ended);
                 // The fake player reports the track as ready straight away and plays nothing. It
                 // returns no stop function, as there is nothing to stop.
                 ready(10);
                 return {};
             }});
         plat::Group* page = t.platform.display().newGroup(nullptr);
         screen->create(*page);
         screen->brastel_study_popup(1, 1);
         // Ends the three sprints one after the other. Only the middle one, k = 1, is fed data: 60
         // records in which each band lies from 40 up to, but not including, 52.
         for (int k = 0; k < 3; ++k) {
             if (k == 1)
                 for (int i = 0; i < 60; ++i) {
                     QJsonObject b;
                     for (const char* band : {"delta", "theta", "lowAlpha", "highAlpha", "smr", "lowBeta", "beta",
                                              "highBeta", "gamma"})
                         b.insert(band, 40 + rng->bounded(12.0));
                     record->addBrainTrainData(b);
                 }
             // Copied before it is called: ending a sprint may start the next one, which puts a
             // new callback into *end, and a function must not be overwritten while it runs.
             auto ended = *end;
             ended();
         }
         EXPECT_TRUE(screen->score().has_value());
         // The gauge counts up in steps, so a score of more than 4 makes sure that the counting is
         // still going on when the screen is destroyed.
         EXPECT_GT(*screen->score(), 4) << "a count-up of several steps is under way";
         return [screen, record, page, rng, &t]() mutable {
             screen.reset();
             // Cleared after the screen has gone and before the record does, so the shared state
             // at no time points to a deleted record.
             t.state.bsSession = nullptr;
             record.reset();
             page->removeSelf();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.platform.display().findById("studyOldScore"), nullptr); }},

    {"pillars page awaiting its assessment hint",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // Put in place before the page is built, because the hint belongs to an assessment. The
         // flag is shared, and untouched() sets it back.
         t.state.isAssessment = true;
         // This case makes an Http of its own and hands it to both stores, so it also has to
         // outlive both.
         auto http = std::make_shared<plat::Http>(t.sched, t.platform.dispatcher());
         auto store = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{.http = *http,
                                                                                  .scheduler = t.sched,
                                                                                  .dispatcher = t.platform.dispatcher(),
                                                                                  .storage = t.platform.storage(),
                                                                                  .config = {}});
         auto blob = std::make_shared<cloud::serverAzureFile>(
             cloud::serverAzureFile::Deps{.http = *http, .scheduler = t.sched, .config = {}});
         auto legacy = std::make_shared<server::serverPillars>(
             server::serverPillars::Deps{.platform = t.platform, .state = t.state, .settings = t.settings});
         auto toolkit = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         plat::Group* host = t.platform.display().newGroup(nullptr);
         auto page = std::make_shared<pages::PillarsLib>(pages::PillarsLib::Deps{.platform = t.platform,
                                                                                 .state = t.state,
                                                                                 .settings = t.settings,
                                                                                 .strings = t.strings,
                                                                                 .serverPillars = *legacy,
                                                                                 .blobStore = *blob,
                                                                                 .fileStore = *store,
                                                                                 .toolkit = toolkit.get()});
         page->new_(*host);   // the 5 s hint and the chart's fade
         return [page, legacy, blob, store, http, toolkit, host, &t]() mutable {
             // The page is the first to go, then the services it was given, and Http comes after
             // the two stores that use it. The host group is removed last, so the page is
             // destroyed with its display objects still in place.
             page.reset();
             legacy.reset();
             blob.reset();
             store.reset();
             toolkit.reset();
             http.reset();
             host->removeSelf();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         // Searched from the stage. The hint is an alert, so a title on the screen would mean that
         // its 5 s timer had survived the page.
         EXPECT_EQ(t.platform.display().stage().findById("alertTitle"), nullptr);
         // Later cases share this state and expect no assessment to be running.
         t.state.isAssessment = false;
     }},

    {"legacy live stream waiting for its start ticks",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto session = std::make_shared<server::serverSession>(server::serverSession::Deps{
             .platform = t.platform,
             .state = t.state,
             .settings = t.settings,
             .isSampling = [&t] {
                 // The tick asks this function whether the session samples, so the entry shows
                 // that a tick ran. A tick every 2 s that survived would write it about 100 times
                 // in the 200 s.
                 t.ran << "start tick";
                 return true;
             }});
         session->sendSolvaneStartNewSession();   // the repeating 2 s tick
         return [session]() mutable { session.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_FALSE(t.ran.contains("start tick")); }},

    {"breathing pacer running, its settings panel sliding",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         // The page is given the client and the toolkit, which are therefore released after it.
         auto lib = std::make_shared<pages::BreathLib>(pages::BreathLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .dropbox = *api, .toolkit = *tk});
         plat::Group* page = t.platform.display().newGroup(nullptr);
         lib->build(*page);
         // Starting the pacer and opening the panel at once gives two independent sets of work:
         // the session's clock and animation, and the slide of the panel.
         lib->handleStartBtnEnded_BT();   // clock, tint, animation and its cue
         lib->openSettings();             // the 10 ms slide
         return [lib, tk, api, page, &t]() mutable {
             // The page object goes before its group, so its animation must let go of objects that
             // are still there. Toolkit and client follow once the flush has cleared the screen.
             lib.reset();
             page->removeSelf();
             t.platform.display().flushDeletes();
             tk.reset();
             api.reset();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_FALSE(t.platform.audio().isChannelActive(pages::BreathLib::kCueChannel));
         EXPECT_FALSE(t.state.breathing.sessionRunning);   // its slots went with it
     },
     1},   // the audio engine's mixing, which its first cue started

    {"interventions audio fading out",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         // The busy overlay is a module of its own. It is only lent to the page and released after
         // it.
         auto busy = std::make_shared<ActivityIndicator>(ActivityIndicator::Deps{.platform = t.platform});
         auto lib = std::make_shared<pages::MeditationLib>(pages::MeditationLib::Deps{
             .platform = t.platform, .state = t.state, .dropbox = *api, .toolkit = *tk, .busy = *busy});
         // The media list is loaded before the page is built, and an entry is chosen before the
         // button is used, so that the first click has something to play.
         lib->load();
         plat::Group* page = t.platform.display().newGroup(nullptr);
         lib->build(*page);
         lib->setCurrentMedia("wel_haven_2");
         lib->audioButtonClickEnded();   // plays, the clock runs
         // The same call is a toggle: the second click finds the sound playing and begins the
         // fade. No time passes, so the stop at its end is still due when the page is destroyed.
         lib->audioButtonClickEnded();   // Pause: the channel stops 1000 ms later
         return [lib, tk, busy, api, page, &t]() mutable {
             lib.reset();
             page->removeSelf();
             t.platform.display().flushDeletes();
             busy.reset();
             tk.reset();
             api.reset();
         };
     },
     [](OwnerScopeTest& t) {
         // The delayed end of the fade never ran: the channel keeps the volume the fade left.
         EXPECT_FALSE(t.platform.audio().isChannelActive(pages::MeditationLib::kAudioChannel));
         // The sequence is a slot in the shared state that the page fills. It must be empty
         // afterwards, or another part of the app could call into a page that is gone.
         EXPECT_FALSE(t.state.interventions.audioButtonSequence);
     }},
    {"month calendar sliding to the next month",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The date is given and not read from the clock, so the case does not depend on the day
         // it runs. The next month after December 2026 also crosses into a new year.
         auto cal = std::make_shared<reports::NewCalendarView>(
             reports::NewCalendarView::Deps{.display = t.platform.display(),
                                            .scheduler = t.platform.scheduler(),
                                            .transitions = t.platform.transitions(),
                                            .today = QDate(2026, 12, 29)},
             nullptr, reports::NewCalendarView::Date{29, 12, 2026}, 12, 2026,
             [&t](int, int, int) { t.ran << "picked"; });
         // Starts the slide to the new month. With the clock standing still both months are in
         // motion when the calendar is destroyed.
         cal->nextObject();
         return [cal, &t]() mutable {
             cal.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.platform.display().findById("calendar"), nullptr); }},

    {"chord feedback gliding to a chord",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto player = std::make_shared<study::MidiFeedbackPlayer>(study::MidiFeedbackPlayer::Deps{
             .audio = t.platform.audio(), .scheduler = t.platform.scheduler(), .settings = t.settings});
         player->init();
         // A score of 90 after init() sends the chord gliding to its target, so its loops are
         // sounding and their change is in progress when the player goes.
         player->updateFocusScore(90);
         return [player]() mutable { player.reset(); };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.platform.audio().usedChannels(), 0) << "the loops stopped with it"; }},

    {"Go/No-Go test between trials",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The state names the chart page with the Go/No-Go view as the one on show before the
         // test is created and started.
         t.state.curScreen = "CT";
         t.state.curBrainTrainScreen = "GoNoGo";
         // The error sound is replaced by an entry in the log, so a trial that was still judged
         // after the end of the test would be noticed.
         auto test = std::make_shared<pages::GoNoGoTest>(pages::GoNoGoTest::Deps{
             .platform = t.platform, .state = t.state, .playErrorSound = [&t] { t.ran << "error sound"; }});
         test->create(t.platform.display().stage(), {});
         // Leaves the test waiting for a trial. The destroy function then has to remove that wait
         // together with the test's group on the stage.
         test->sessionStart();
         return [test, &t]() mutable {
             test.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty());
         EXPECT_EQ(t.platform.display().findById("goNogoTest"), nullptr);
         EXPECT_FALSE(t.state.goNogoTest.sessionStart) << "its slots empty with it";
     }},
    {"distress rating dialog closing after its OK",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto sud = std::make_shared<reports::EnterSudScore>(
             reports::EnterSudScore::Deps{.platform = t.platform, .state = t.state, .toolkit = *tk});
         sud->show({.callback = [&t](const reports::SUDResult&) { t.ran << "rated"; }});
         plat::Display& d = t.platform.display();
         // The step up comes first, so that a rating has been entered when OK is touched. The OK
         // begins the closing, and the callback "rated" is due only after it.
         for (const char* id : {"sudStepUp", "sudOk"}) {
             const QPointF c = d.findById(id)->contentBounds().center();
             d.touchBegan(c.x(), c.y());
             d.touchEnded(c.x(), c.y());
         }
         return [sud, tk, &t]() mutable {
             // The dialog is destroyed in the middle of its closing and before the toolkit it was
             // given. It must neither report a rating nor leave its group behind.
             sud.reset();
             tk.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty());
         EXPECT_EQ(t.platform.display().findById("enterSudScore"), nullptr);
     }},

    {"administration dialogs closing, the group name check waiting for its time-out",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto busy = std::make_shared<ActivityIndicator>(ActivityIndicator::Deps{.platform = t.platform});
         auto dialogs = std::make_shared<assessments::AdminDialogs>(assessments::AdminDialogs::Deps{
             .platform = t.platform, .state = t.state, .toolkit = *tk, .busy = *busy});
         // Makes a callback that writes a given word to the log. The inner lambda takes any
         // arguments, so one helper fits the differing signatures of all the dialogs; it keeps
         // only the pointer, which is good because the words are string literals.
         auto answered = [&t](const char* what) { return [&t, what](auto&&...) { t.ran << what; }; };
         dialogs->selectUsersFromList.show({.callback = answered("users"), .list = {"ann"}});
         dialogs->selectGroupFromList.show({.callback = answered("group"), .list = {"A.json"}});
         dialogs->setUserConfig.show({.callback = answered("config")});
         dialogs->enterEmail.show({.callback = answered("email")});
         // A check that never answers: only its time-out would end it.
         auto group = std::make_shared<assessments::EnterGroupNameWithUserList>(assessments::EnterGroupNameWithUserList::Deps{
             .platform = t.platform,
             .toolkit = *tk,
             .busy = *busy,
             .groupExists = [](const QString&, std::function<void(const assessments::GroupCheck&)>) {}});
         group->show({.callback = answered("group name"), .list = {"ann"}});
         // The name is entered before the create button is touched, so that the touch goes on to
         // the check of the name and does not stop at an empty field.
         group->nameField()->setText("Team");
         plat::Display& d = t.platform.display();
         // The group name dialog was shown last and is touched first. Its check never answers,
         // while the other buttons each set a dialog closing, so a time-out and several delayed
         // closes are pending together.
         for (const char* id : {"groupCreate", "selectUsersFromListContinue", "selectGroupFromListContinue",
                                "setUserConfigCancel", "enterEmailOK"}) {
             auto* o = d.findById(id);
             if (!o) {
                 // A missing button is reported by its id and skipped, so the remaining dialogs
                 // are still exercised and no null pointer is used.
                 ADD_FAILURE() << id;
                 continue;
             }
             const QPointF c = o->contentBounds().center();
             d.touchBegan(c.x(), c.y());
             d.touchEnded(c.x(), c.y());
         }
         return [dialogs, group, busy, tk, &t]() mutable {
             // All dialogs go before the busy overlay and the toolkit, which were lent to them.
             group.reset();
             dialogs.reset();
             busy.reset();
             tk.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty()) << t.ran.join(",").toStdString();
         // The list includes the busy overlay, because a name check that is waiting may have put
         // it up, and it must not stay on the screen without its owner.
         for (const char* id : {"selectUsersFromList", "selectGroupFromList", "setUserConfig", "enterEmail", "enterGroupName",
                                "activityIndicator"})
             EXPECT_EQ(t.platform.display().findById(id), nullptr) << id;
     }},

    {"configuration name entry and baseline dialog closing after their OK",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto tk = std::make_shared<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto name = std::make_shared<assessments::SaveConfig>(
             assessments::SaveConfig::Deps{.platform = t.platform, .toolkit = *tk, .strings = t.strings});
         auto baseline = std::make_shared<assessments::BaselineControl>(
             assessments::BaselineControl::Deps{.platform = t.platform, .toolkit = *tk, .strings = t.strings});
         name->show({.callback = [&t](const assessments::DialogAnswer&) { t.ran << "named"; }});
         // The field is filled before OK is touched, so the dialog has a name to accept and goes
         // on to close.
         name->field()->setText("Lab Check");
         baseline->show({.initialValue = 30, .callback = [&t](const assessments::BaselineAnswer&) { t.ran << "baseline"; }});
         plat::Display& d = t.platform.display();
         // Both dialogs are open at the same time. Each gets its own tap, and the callbacks
         // "named" and "baseline" must both stay out of the log.
         for (const char* id : {"saveConfigOK_btn", "baselineOK_btn"}) {
             const QPointF c = d.findById(id)->contentBounds().center();
             d.touchBegan(c.x(), c.y());
             d.touchEnded(c.x(), c.y());
         }
         return [name, baseline, tk, &t]() mutable {
             // Both dialogs are destroyed while closing, and only then the toolkit they share. The
             // flush at the end lets the search by id show that their groups have gone.
             name.reset();
             baseline.reset();
             tk.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty());
         EXPECT_EQ(t.platform.display().findById("saveConfig"), nullptr);
         EXPECT_EQ(t.platform.display().findById("baselineControl"), nullptr);
     }},

    {"end-of-session report in its one-time hint",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The hint is shown once and then remembered in the settings. Removing the entry makes
         // this run a first one, whatever came before.
         t.settings.remove("endSessionReportsAnimShow");
         // A single session with nine mean frequencies is stored under the name the report reads,
         // so that it has something to show.
         t.platform.storage().saveJson(
             QJsonDocument(QJsonArray{QJsonObject{{"sessionMeanFreqData", QJsonArray{1, 2, 3, 4, 5, 6, 7, 8, 9}}}}),
             "reportsData.json");
         auto orv = std::make_shared<headband::Orvell>(headband::Orvell::Deps{
             .scheduler = t.sched, .plugin = t.plugin, .state = t.state, .settings = t.settings, .strings = t.strings});
         auto report = std::make_shared<reports::EndSessionReport>(reports::EndSessionReport::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .orvell = *orv});
         plat::Group* view = t.platform.display().newGroup();
         QVariantMap params;
         // The callback travels in a QVariantMap and has to be wrapped as a ReportCallback: a
         // QVariant gives a value back only under the exact type it was stored with, and a bare
         // lambda would be another type.
         params.insert("callBack", QVariant::fromValue(reports::ReportCallback([&t](int) { t.ran << "closed"; })));
         report->create(*view, params);
         return [report, orv, view, &t]() mutable {
             // The report goes before its view and before the headband object it refers to, so it
             // is destroyed in the middle of the hint with everything still around it.
             report.reset();
             view->removeSelf();
             orv.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) {
         EXPECT_TRUE(t.ran.isEmpty());
         EXPECT_EQ(t.platform.display().findById("reportRatioTable"), nullptr);
     }},
    {"reports history sliding to its next page, chart replies pending",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // Replaces the file of the case before, which has the same name in the shared storage.
         // The date, time and score here are what the history is built from.
         t.platform.storage().saveJson(
             QJsonDocument(QJsonArray{QJsonObject{{"date", "2026-01-01"}, {"time", "08:00:00"}, {"neuroFlow", 40}}}),
             "reportsData.json");
         auto api = std::make_shared<cloud::dropboxapi>(cloud::dropboxapi::Deps{
             .http = t.platform.http(), .scheduler = t.sched, .dispatcher = t.platform.dispatcher(),
             .storage = t.platform.storage(), .config = cloud::ServiceConfig{}});
         // Charts without a base address fail without a network, and their replies come later.
         // They are therefore pending when the history is destroyed, along with the slide.
         auto charts = std::make_shared<training::GoogleImageCharts>(training::GoogleImageCharts::Deps{
             .http = t.platform.http(), .storage = t.platform.storage(), .scheduler = t.sched, .baseUrl = {}});
         auto history = std::make_shared<reports::ReportScreen>(reports::ReportScreen::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .dropbox = *api, .charts = *charts});
         plat::Group* view = t.platform.display().newGroup();
         history->create(*view, {});
         EXPECT_EQ(history->pageNames().size(), 4);
         // A tap on the page starts the 200 ms slide to the histogram.
         t.platform.display().touchBegan(5, 300);
         t.platform.display().touchEnded(5, 300);
         // The page name changes when the slide begins and not when it ends. This check confirms
         // that the tap was taken and that the slide is under way.
         EXPECT_EQ(history->currentPage(), "bfvChart");
         return [history, view, api, charts, &t]() mutable {
             // The history goes before the chart client and the file store, so replies that are
             // still due must find no listener of the history left.
             history.reset();
             view->removeSelf();
             charts.reset();
             api.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_EQ(t.platform.display().findById("historyPages"), nullptr); }},
    {"study sprint player counting its gauge up",
     [](OwnerScopeTest& t) -> std::function<void()> {
         auto player = std::make_shared<study::BrastelStudyPopup>(study::BrastelStudyPopup::Deps{
             .platform = t.platform, .state = t.state, .settings = t.settings, .mediaList = "/nonexistent.json"});
         player->brastel_study_popup(1, 1);   // no media entry: the bare frame
         // The gauge is started directly, since without media no sprint would get as far as a
         // score. Counting to 80 takes several steps, and the first ones are still due.
         player->startGauge(80);
         return [player, &t]() mutable {
             // The flag in the shared state that marks the player as open must be false
             // afterwards, though nobody closed the player.
             player.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_FALSE(t.state.isBrastelStuadyPopupOpen); }},

    {"blinking object",
     [](OwnerScopeTest& t) -> std::function<void()> {
         plat::Rect* r = t.platform.display().newRect(nullptr, 10, 10, 10, 10);
         // Blinking is started by a free function, and there is no module to end it. Removing the
         // rectangle is the only thing that can stop it, and that is what the case tries.
         utils::startBlink(r, 100, 0.2);
         return [r, &t] {
             r->removeSelf();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest&) {}},

    {"pager scrolling",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The callback reports the end of a scroll. It must not come, because the pager is
         // destroyed before its scroll to the last of the three pages has moved.
         auto pager = std::make_shared<settings::Springboard>(
             t.platform, nullptr, 320, 480, 3, [&t](settings::Springboard&) { t.ran << "scrolled"; });
         pager->goToPage(3);
         return [pager, &t]() mutable {
             // Here the view is removed before the pager, the other way round from most cases. The
             // pager has to cope with a view that has already gone, and view() may be null.
             if (pager->view()) pager->view()->removeSelf();
             pager.reset();
             t.platform.display().flushDeletes();
         };
     },
     [](OwnerScopeTest& t) { EXPECT_TRUE(t.ran.isEmpty()); }},

    {"session archive making its zip",
     [](OwnerScopeTest& t) -> std::function<void()> {
         // The archive needs a session file to pack, so a small one is written into the storage
         // folder first.
         QFile f(t.platform.storage().path(QStringLiteral("sessionData_260101_101010.csv")));
         f.open(QIODevice::WriteOnly);
         f.write("a\n");
         // Closed before the archive starts, so that the line is written out and the file is no
         // longer held open.
         f.close();
         auto archive = std::make_shared<settings::SessionArchive>(settings::SessionArchive::Deps{
             .storage = t.platform.storage(), .scheduler = t.sched, .device = t.platform.device()});
         // Only starts the work; the zip is made later through the scheduler. If that step
         // outlived the archive, a file ending in .zip would turn up in the listing.
         archive->clickOnArchive();
         return [archive]() mutable { archive.reset(); };
     },
     [](OwnerScopeTest& t) {
         for (const QString& name : t.platform.storage().list()) EXPECT_FALSE(name.endsWith(".zip")) << name.toStdString();
     }},
};

// Drives the whole table with one fixture. Two things are checked for each case: that the counts
// of timers and frame listeners fall back at once when the module is destroyed, and that moving
// the clock afterwards brings nothing of it to life.
TEST_F(OwnerScopeTest, ADestroyedModuleLeavesNoTimerFrameOrDelayedCallBehind) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The log is shared, so entries that an earlier case was allowed to make are dropped
        // before the next one starts.
        ran.clear();
        // The counts are taken anew for each case and compared with each other, not with zero: the
        // platform may still have timers of its own running from before.
        const int timers = sched.activeTimerCount();
        const int frames = sched.frameListenerCount();
        const std::function<void()> destroy = c.start(*this);
        // The module has work under way...
        EXPECT_GT(sched.activeTimerCount() + sched.frameListenerCount(), timers + frames);
        // Runs before the clock moves, so all that start() left pending is still pending. The
        // function object itself stays alive to the end of this pass, and with it whatever it
        // captured but did not release.
        destroy();
        // ...and it went with the module, at once.
        EXPECT_EQ(sched.activeTimerCount(), timers + c.platformWork);
        // Frame listeners get no allowance: unlike the timers, none may be left over, not even one
        // of the platform's.
        EXPECT_EQ(sched.frameListenerCount(), frames);
        sched.advanceBy(200 * 1000);   // past the longest of them, the headband's 180 s power-down
        c.untouched(*this);
    }
}

} // namespace
