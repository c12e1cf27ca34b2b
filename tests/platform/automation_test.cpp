/*
 * Runs short automation scripts against a platform on virtual time and checks what they do to the
 * display, the clock, text fields and written files. The parse tests turn text into commands and
 * errors without a platform. The driver tests build a scene in code, pass a script to driver.run,
 * and then look at its result, the touches logged by listeners and the messages the driver sent
 * out. Focus, clock and collected output carry over from one run to the next within a test. The
 * last tests check how the chosen device and options shape a platform.
 */
#include "peers/http_peer.h"
#include "platform/http.h"
#include "platform/automation.h"
#include "peers/http_peer.h"
#include "support/platform_options.h"
#include "platform/http.h"
#include "platform/platform.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace plat;

namespace {

// ---------------------------------------------------------------- parsing

TEST(ScriptParse, CommandsAndTheirArguments) {
    // args is compared as a whole list, so the number of arguments and their exact spelling both
    // count.
    struct Case { const char* line; const char* verb; QStringList args; };
    // drag takes its last two words as the offsets, so a text target may hold spaces. type drops
    // the quotes around its text and keeps the spaces inside them, while setting passes its value
    // on with the quotes. headband without data yields an empty second argument, so its list has
    // two entries either way.
    const Case cases[] = {
        {"wait 1.5", "wait", {"1.5"}},
        {"  wait 0  ", "wait", {"0"}},
        {"wait-real 0.25", "wait-real", {"0.25"}},
        {"tap id=StartStop_btn", "tap", {"id=StartStop_btn"}},
        {"tap text=Tap me", "tap", {"text=Tap me"}},
        {"press 10,20.5", "press", {"10,20.5"}},
        {"release  160 , 300", "release", {"160 , 300"}},
        {"drag id=slider 40 -10", "drag", {"id=slider", "40", "-10"}},
        {"drag text=Two words 0 120.5", "drag", {"text=Two words", "0", "120.5"}},
        {"type hello world", "type", {"hello world"}},
        {"type \" padded \"", "type", {" padded "}},
        {"key Return", "key", {"Return"}},
        {"key back", "key", {"back"}},
        {"suspend", "suspend", {}},
        {"resume", "resume", {}},
        {"headband 7 1,0.5,2", "headband", {"7", "1,0.5,2"}},
        {"headband 3", "headband", {"3", ""}},
        {"headband-sim contact left-off", "headband-sim", {"contact", "left-off"}},
        {"setting showCPT true", "setting", {"showCPT", "true"}},
        {"setting userName \"Ana Lee\"", "setting", {"userName", "\"Ana Lee\""}},
        {"screenshot out/main.png", "screenshot", {"out/main.png"}},
        {"dump tree.json", "dump", {"tree.json"}},
        {"state \"my state.json\"", "state", {"my state.json"}},
        {"expect-text Tapped 1 time(s)", "expect-text", {"Tapped 1 time(s)"}},
        {"expect-no-text Error", "expect-no-text", {"Error"}},
        {"quit", "quit", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ScriptError> errors;
        const auto cmds = parseScript(QString::fromUtf8(c.line), &errors);
        // The streamed message is evaluated when the check fails, so front() is not called on an
        // empty list.
        ASSERT_TRUE(errors.empty()) << errors.front().message.toStdString();
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].verb, c.verb);
        EXPECT_EQ(cmds[0].args, c.args);
    }
}

TEST(ScriptParse, MalformedLinesAreReportedWithTheirLineNumbers) {
    const QString script = QStringLiteral(
        "# a comment\n"
        "\n"
        "wait soon\n"          // 3
        "tap\n"                // 4
        "tap nowhere\n"        // 5
        "drag id=a 10\n"       // 6
        "key Hyper\n"          // 7
        "fly away\n"           // 8
        "quit now\n"           // 9
        "headband x 1\n"       // 10
        "headband-sim battery\n"  // 11
        "screenshot\n"         // 12
        "wait -1\n"            // 13
        "tap id=\n"            // 14
        "setting showCPT\n"    // 15
        "wait 2\n");
    std::vector<ScriptError> errors;
    // The parser goes on after a bad line, so one call reports them all and still returns the good
    // command. Lines count from 1 and include the comment and the blank line, which puts the first
    // error at 3.
    const auto cmds = parseScript(script, &errors);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].line, 16);
    std::vector<int> lines;
    for (const auto& e : errors) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(errors[5].message.contains("unknown command 'fly'")) << errors[5].message.toStdString();
    EXPECT_TRUE(errors[4].message.contains("Hyper"));
}

TEST(ScriptParse, Targets) {
    auto id = parseTarget("id=headsetIcon");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->kind, ScriptTarget::Id);
    EXPECT_EQ(id->value, "headsetIcon");
    // The quotes are removed and the space inside them stays, so a label that ends in a space can
    // be matched.
    auto text = parseTarget("text=\"Start \"");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, ScriptTarget::Text);
    EXPECT_EQ(text->value, "Start ");
    // Coordinates may be negative, and a space may follow the comma.
    auto pt = parseTarget("-5, 12.25");
    ASSERT_TRUE(pt);
    EXPECT_EQ(pt->kind, ScriptTarget::Point);
    EXPECT_DOUBLE_EQ(pt->x, -5);
    EXPECT_DOUBLE_EQ(pt->y, 12.25);
    // Refused are a single number, a pair that is not numeric, and a key that is neither id nor
    // text. The result is then empty, so a caller must test it before use.
    EXPECT_FALSE(parseTarget("12"));
    EXPECT_FALSE(parseTarget("a,b"));
    EXPECT_FALSE(parseTarget("name=x"));
}

// ---------------------------------------------------------------- running

struct DriverTest : ::testing::Test {
    // The order matters: the platform's options are made from tmp, d refers to the platform's
    // display, and the driver refers to the platform. Destruction runs the other way, so the
    // folder goes after the platform.
    QTemporaryDir tmp;
    Platform platform{offscreenPlatform(tmp)};
    Display& d = platform.display();
    AutomationDriver driver{platform};
    QStringList output;
    std::vector<QString> touches;

    void SetUp() override {
        // The driver reports failures through this callback. A run without failures adds nothing,
        // which lets the tests count messages.
        driver.setOutput([this](const QString& line) { output << line; });
    }
    QString file(const QString& name) const { return tmp.filePath(name); }

    // A 100 x 60 button at (cx, cy) that logs its touches.
    Rect* button(const QString& id, double cx, double cy) {
        // The position is the centre, so the button covers cx - 50 to cx + 50 and cy - 30 to cy +
        // 30.
        Rect* r = d.newRect(nullptr, cx, cy, 100, 60);
        r->id = id;
        // id is copied into the listener, which outlives this call; the log it writes to belongs
        // to the fixture.
        r->addTouchListener([this, id](TouchEvent& e) {
            touches.push_back(QStringLiteral("%1 %2 %3,%4").arg(id, e.phase).arg(e.x).arg(e.y));
            return true;
        });
        return r;
    }
};

TEST_F(DriverTest, TapPressesAndReleasesAtTheCentreOfTheTopMostMatch) {
    button("a", 100, 100);
    Rect* b = button("b", 200, 300);
    int taps = 0;
    b->addTapListener([&](TapEvent&) { ++taps; return true; });
    EXPECT_TRUE(driver.run("tap id=b\n"));
    EXPECT_EQ(touches, (std::vector<QString>{"b began 200,300", "b ended 200,300"}));
    EXPECT_EQ(taps, 1);

    // A point goes through hit-testing: the top-most object there gets it.
    touches.clear();
    // The two overlap: in x, a reaches from 50 to 150 and cover from 70 to 170, and 110,105 lies
    // in both. cover was added later, so it is on top.
    Rect* cover = button("cover", 120, 110);
    EXPECT_TRUE(driver.run("tap 110,105"));
    EXPECT_EQ(touches, (std::vector<QString>{"cover began 110,105", "cover ended 110,105"}));

    // Hidden objects are not targets.
    cover->setVisible(false);
    // A hidden object is found but refused, with another message than an id that does not exist,
    // which tells the two cases apart.
    EXPECT_FALSE(driver.run("tap id=cover"));
    ASSERT_EQ(output.size(), 1);
    EXPECT_EQ(output[0], "script:1: the object with id 'cover' is not visible");
    // Blank lines count, so the command on the third line is reported as script:3.
    EXPECT_FALSE(driver.run("\n\ntap id=nothing"));
    EXPECT_EQ(output.last(), "script:3: no object with id 'nothing'");
}

TEST_F(DriverTest, TapByTextAndPressReleaseDrag) {
    TextOptions t;
    t.text = QStringLiteral("Start");
    t.x = 160;
    t.y = 50;
    Text* label = d.newText(nullptr, t);
    label->addTouchListener([this](TouchEvent& e) { touches.push_back("label " + e.phase); return true; });
    EXPECT_TRUE(driver.run("tap text=Start"));
    EXPECT_EQ(touches, (std::vector<QString>{"label began", "label ended"}));

    touches.clear();
    button("knob", 100, 200);
    // The touch stays down across the wait while virtual time runs. Its release uses up the press,
    // so a second release has nothing to end and fails.
    EXPECT_TRUE(driver.run("press id=knob\nwait 0.2\nrelease id=knob"));
    EXPECT_EQ(touches, (std::vector<QString>{"knob began 100,200", "knob ended 100,200"}));
    EXPECT_FALSE(driver.run("release id=knob"));
    EXPECT_TRUE(output.last().endsWith("release without a press"));

    touches.clear();
    Rect* slider = d.newRect(nullptr, 100, 400, 60, 60);
    slider->id = "slider";
    slider->addTouchListener([this](TouchEvent& e) {
        touches.push_back(QStringLiteral("slider %1 %2,%3").arg(e.phase).arg(e.x).arg(e.y));
        // The focus keeps sending touches to the slider after the point has left it. The drag ends
        // at 100 + 80, 400 - 40 = 180,360, outside the 60 x 60 slider, so the end would miss it
        // without focus. Clearing the focus at the end lets later touches find their targets
        // again.
        if (e.phase == "began") d.setFocus(e.target);
        if (e.phase == "ended") d.setFocus(nullptr);
        return true;
    });
    const qint64 t0 = platform.scheduler().getTimer();
    EXPECT_TRUE(driver.run("drag id=slider 80 -40"));
    // One began, at least two moved and one ended. With four or more entries the middle one is
    // neither the first nor the last, so it has to be a move.
    ASSERT_GE(touches.size(), 4u);
    EXPECT_EQ(touches.front(), "slider began 100,400");
    EXPECT_EQ(touches[touches.size() / 2].left(12), "slider moved");
    EXPECT_EQ(touches.back(), "slider ended 180,360");
    EXPECT_GT(platform.scheduler().getTimer(), t0);   // a drag takes time, so speeds can be measured
}

TEST_F(DriverTest, WaitRunsVirtualTimeAndTheEventLoop) {
    int ticks = 0;
    // The last argument 0 means repeat without end. In 1550 ms a 100 ms timer fires 15 times; the
    // next is due at 1600.
    platform.scheduler().performWithDelay(100, [&] { ++ticks; }, 0);
    bool posted = false;
    // A Qt timer runs from the event loop and not from the virtual clock, so posted shows that
    // wait also processes Qt events.
    QTimer::singleShot(0, [&] { posted = true; });
    EXPECT_TRUE(driver.run("wait 1.55\n"));
    EXPECT_EQ(platform.scheduler().getTimer(), 1550);
    EXPECT_EQ(ticks, 15);
    EXPECT_TRUE(posted);
    // 0.001 s is one millisecond and must not be rounded down to nothing.
    EXPECT_TRUE(driver.run("wait 0.001"));
    EXPECT_EQ(platform.scheduler().getTimer(), 1551);
}

TEST_F(DriverTest, OnVirtualTimeAReplyUnderWayComesInBeforeTimeMovesOn) {
    peers::HttpPeer server;
    server.reply("GET", "/slow", peers::PeerResponse{.status = 200, .body = "late", .delayMs = 30});
    server.stall("GET", "/never");
    ASSERT_TRUE(server.start());
    // A virtual time-out of 100 ms against a reply that takes 30 ms of real time.
    HttpEvent got;
    HttpOptions o;
    o.timeoutSeconds = 0.1;
    platform.http().request(server.url("/slow"), "GET", [&](const HttpEvent& e) { got = e; }, o);
    // The wait covers 1000 ms of virtual time, ten times the time-out. If the clock simply ran on,
    // the time-out would come before the reply's 30 real milliseconds were over.
    EXPECT_TRUE(driver.run("wait 1"));
    EXPECT_EQ(got.status, 200) << "the reply, not the time-out";
    EXPECT_FALSE(got.isError);
    // A silent server costs its budget once, not once per slice.
    HttpEvent stalled;
    platform.http().request(server.url("/never"), "GET", [&](const HttpEvent& e) { stalled = e; }, o);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(driver.run("wait 2"));
    // Two virtual seconds with a silent server must take less than two real ones, so the driver
    // may hold the clock for a reply just for a limited time.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_TRUE(stalled.isError) << "the virtual time-out ended it";
    server.stop();
}

TEST_F(DriverTest, WaitRealLetsRealTimePassWhileAppTimeStands) {
    bool fired = false;
    QTimer::singleShot(120, [&] { fired = true; });   // work on real time, outside the app's clock
    const qint64 before = platform.scheduler().getTimer();
    QElapsedTimer real;
    real.start();
    EXPECT_TRUE(driver.run("wait-real 0.2\n"));
    // 190 rather than 200 leaves room for a timer that fires slightly early.
    EXPECT_GE(real.elapsed(), 190);
    EXPECT_TRUE(fired);
    // The app's clock must stand still, or the app's own timers would fire during a real wait.
    EXPECT_EQ(platform.scheduler().getTimer(), before);
    // The argument has to be a number here too.
    EXPECT_FALSE(driver.run("wait-real soon\n"));
}

TEST_F(DriverTest, WaitOnVirtualTimeGivesALocalPeerRealTimeToAnswer) {
    peers::HttpPeer peer;
    ASSERT_TRUE(peer.start());
    peers::PeerResponse slow = peers::PeerResponse::text(200, "late but here");
    slow.delayMs = 40;   // real milliseconds
    peer.reply("GET", "/slow", slow);
    // The optional tells no reply at all from a reply with empty fields, so it is checked before
    // it is read.
    std::optional<HttpEvent> got;
    HttpOptions o;
    o.timeoutSeconds = 2;   // app time: far less than the wait
    platform.http().request(peer.url("/slow"), "GET", [&](const HttpEvent& e) { got = e; }, o);
    // The 2 s time-out falls within these 5 virtual seconds, so the reply, 40 ms of real time
    // away, has to be let in before the clock gets there.
    EXPECT_TRUE(driver.run("wait 5"));
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->isError) << got->errorMessage.toStdString();
    EXPECT_EQ(got->response, "late but here");
    peer.stop();
}

TEST_F(DriverTest, WaitRunsThePlatformsTransitions) {
    Rect* r = button("fader", 100, 100);
    bool done = false;
    TransitionParams tp;
    tp.time = 500;
    tp.props = {{Prop::Alpha, 0.0}, {Prop::X, 200.0}};
    tp.onComplete = [&](DisplayObject*) { done = true; };
    platform.transitions().to(r, tp);
    EXPECT_TRUE(driver.run("wait 0.25"));
    // Halfway through the 500 ms, x is about midway between 100 and 200, and onComplete must not
    // have run yet.
    EXPECT_NEAR(r->x(), 150, 8);
    EXPECT_FALSE(done);
    EXPECT_TRUE(driver.run("wait 0.3\nexpect-no-text anything"));
    EXPECT_TRUE(done);
    // At 550 ms the transition is over. The end values are compared exactly, so the last step has
    // to land on the target and not just near it.
    EXPECT_DOUBLE_EQ(r->x(), 200);
    EXPECT_DOUBLE_EQ(r->alpha(), 0);
}

TEST_F(DriverTest, TypeAndKeysReachTheFocusedField) {
    auto* field = new QLineEdit;
    d.newWidget(nullptr, field, 160, 100, 200, 30);
    bool submitted = false;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { submitted = true; });
    QStringList keys;
    platform.addKeyListener([&](const QString& name, const QString& phase) {
        keys << name + " " + phase;
        return true;
    });

    // The tap gives the field the focus that type and key need. Typing "Ana 2" and removing the 2
    // leaves the space, so "b!" makes "Ana b!"; Return then submits the line.
    EXPECT_TRUE(driver.run("tap 160,100\ntype Ana 2\nkey Backspace\ntype \"b!\"\nkey Return"));
    EXPECT_EQ(field->text(), "Ana b!");
    EXPECT_TRUE(submitted);
    // Back is the app's key, not the text field's.
    EXPECT_TRUE(driver.run("key Back"));
    // Backspace and Return went to the field and do not appear here. Back passes the focused field
    // by and reaches the listener as a down and an up.
    EXPECT_EQ(keys, (QStringList{"back down", "back up"}));
    EXPECT_TRUE(driver.run("expect-text Ana b!"));
}

TEST_F(DriverTest, TapMovesTheKeyboardToTheTappedField) {
    auto* top = new QLineEdit;
    auto* bottom = new QLineEdit;
    d.newWidget(nullptr, top, 160, 100, 200, 30);
    d.newWidget(nullptr, bottom, 160, 200, 200, 30);
    // Each tap moves the focus, and typing goes on after the text already there: "low" and "er"
    // make "lower", while the other field keeps its "high".
    EXPECT_TRUE(driver.run("tap 160,200\ntype low\ntap 160,100\ntype high\ntap 160,200\ntype er"));
    EXPECT_EQ(top->text(), "high");
    EXPECT_EQ(bottom->text(), "lower");

    // A press and release on a field is a touch like a tap.
    EXPECT_TRUE(driver.run("press 160,100\nrelease 160,100\ntype !"));
    EXPECT_EQ(top->text(), "high!");
    EXPECT_FALSE(driver.run("release 160,100"));
    EXPECT_TRUE(output.last().endsWith("release without a press"));
}

TEST_F(DriverTest, TextTargetsFindAFieldByItsHintAndTheTopMostOfEqualTexts) {
    auto* email = new QLineEdit;
    email->setPlaceholderText(QStringLiteral("Email"));
    auto* password = new QLineEdit;
    password->setPlaceholderText(QStringLiteral("Password"));
    // Password mode masks the content, not the hint, so the field can still be found by its text
    // target.
    password->setEchoMode(QLineEdit::Password);
    d.newWidget(nullptr, email, 160, 100, 200, 30);
    d.newWidget(nullptr, password, 160, 150, 200, 30);
    EXPECT_TRUE(driver.run("tap text=Email\ntype ana@example.com\ntap text=Password\ntype pw"));
    EXPECT_EQ(email->text(), "ana@example.com");
    EXPECT_EQ(password->text(), "pw");
    // The hint still finds the field once it holds text.
    EXPECT_TRUE(driver.run("tap text=Email\ntype !"));
    EXPECT_EQ(email->text(), "ana@example.com!");

    // A title and a button with the same text: the tap goes to the top-most, the button.
    TextOptions t;
    t.text = QStringLiteral("Log In");
    t.x = 160;
    t.y = 40;
    t.fontSize = 20;
    // The title is added before the button and so lies below it.
    d.newText(nullptr, t);
    Group* button = d.newGroup(nullptr);
    Rect* bg = d.newRect(button, 160, 250, 120, 40);
    t.y = 250;
    // The options are used again with a new y, so title and label differ in place but not in text.
    d.newText(button, t);
    int presses = 0;
    // The listener sits on the group and not on the label, so a tap that finds the label by its
    // text has to reach the parent.
    button->addTapListener([&](TapEvent&) {
        ++presses;
        return true;
    });
    (void)bg;
    EXPECT_TRUE(driver.run("tap text=Log In"));
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(driver.run("tap text=Phone"));
}

TEST_F(DriverTest, ExpectTextSeesWhatNativeFieldsShowButNeverAClearPassword) {
    auto* name = new QLineEdit(QStringLiteral("ana"));
    auto* password = new QLineEdit(QStringLiteral("hunter2"));
    password->setEchoMode(QLineEdit::Password);
    d.newWidget(nullptr, name, 160, 100, 200, 30);
    // The field has no hint and its content is masked, so it gets an id for the script to tap.
    d.newWidget(nullptr, password, 160, 200, 200, 30)->id = QStringLiteral("password");
    // The 9 is added to the end of hunter2, so the last check covers typed text as well as text
    // that was set from code.
    EXPECT_TRUE(driver.run("expect-text ana\nexpect-no-text hunter\ntap id=password\ntype 9\nexpect-no-text hunter29"));
    EXPECT_EQ(password->text(), "hunter29");
    EXPECT_FALSE(driver.run("expect-text hunter"));
    ASSERT_EQ(output.size(), 1);
    // The message may repeat the word the script looked for, but not the rest of what the field
    // holds.
    EXPECT_FALSE(output[0].contains("hunter29"));

    // A text box shows its text.
    d.newWidget(nullptr, new QTextEdit(QStringLiteral("felt calm\ntoday")), 160, 300, 200, 80);
    // A command ends at its line break, so the two lines of the box are looked for one by one.
    EXPECT_TRUE(driver.run("expect-text felt calm\nexpect-text today"));

    // Nor does the dump hold it.
    const QString tree = file("tree.json");
    ASSERT_TRUE(driver.run("dump " + tree));
    QFile f(tree);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searching for the shorter "hunter" makes even a part of the password in the file fail the
    // test.
    EXPECT_FALSE(f.readAll().contains("hunter"));
}

TEST_F(DriverTest, TypeWithoutAFocusedFieldFails) {
    // With no field to take it, the text must not be dropped in silence: the command fails and
    // says why.
    EXPECT_FALSE(driver.run("type hello"));
    EXPECT_EQ(output, QStringList{"script:1: type: no text field has the focus"});
}

TEST_F(DriverTest, SystemEventsHeadbandAndStateGoThroughTheirHooks) {
    QStringList events;
    platform.device().addSystemListener([&](SystemEvent e) { events << systemEventName(e); });
    EXPECT_TRUE(driver.run("suspend\nresume"));
    EXPECT_EQ(events, (QStringList{"applicationSuspend", "applicationResume"}));

    // Without hooks these fail with a clear message, and the run goes on.
    driver.setHeadbandHooks({}, {});
    EXPECT_FALSE(driver.run("headband 7 1\nheadband-sim battery 20\nstate s.json\nsuspend"));
    EXPECT_EQ(output, (QStringList{"script:1: headband: no headband is attached to the driver",
                                   "script:2: headband-sim: no simulated headband is attached to the driver",
                                   "script:3: state: no state provider is registered"}));
    // The suspend after the three failures still ran: two events from the first run and one more.
    EXPECT_EQ(events.size(), 3);

    std::vector<std::pair<int, QString>> injected;
    QStringList knobs;
    // The first hook takes a code with its data, the second a knob with its value. When a hook
    // returns false, the text it put into why ends up after the command in the driver's message.
    driver.setHeadbandHooks(
        [&](int code, const QString& data, QString*) { injected.emplace_back(code, data); return true; },
        [&](const QString& k, const QString& v, QString* why) {
            knobs << k + "=" + v;
            if (k == "battery" && v.toInt() > 100) { *why = "battery must be 0 to 100"; return false; }
            return true;
        });
    driver.setStateProvider([] { return QJsonObject{{"isRecording", true}, {"userName", "Ana"}}; });
    output.clear();
    const QString stateFile = file("out/state.json");
    // The refused battery value fails the run as a whole, yet the state command after it still
    // writes its file. The folder out does not exist before, so the driver has to create it.
    EXPECT_FALSE(driver.run("headband 12 0,1\nheadband-sim contact off\nheadband-sim battery 300\nstate " + stateFile));
    EXPECT_EQ(injected, (std::vector<std::pair<int, QString>>{{12, "0,1"}}));
    // The refused value is in the list too, because the hook logs before it checks.
    EXPECT_EQ(knobs, (QStringList{"contact=off", "battery=300"}));
    EXPECT_EQ(output, QStringList{"script:3: headband-sim battery 300: battery must be 0 to 100"});
    QFile f(stateFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("userName").toString(), "Ana");
}

TEST_F(DriverTest, SettingsGoThroughTheirWriterAndARefusalFailsTheCommand) {
    output.clear();
    // Without a writer the command must fail and not be ignored, or a script would go on with a
    // setting that was not made.
    EXPECT_FALSE(driver.run("setting showCPT true"));
    EXPECT_EQ(output, QStringList{"script:1: setting: no settings are attached to the driver"});
    QStringList written;
    driver.setSettingWriter([&](const QString& key, const QString& value, QString* why) {
        // Logged before the refusal, so written shows all three commands and proves that the third
        // ran after the second had failed.
        written << key + "=" + value;
        if (key == "locked") { *why = "not writable"; return false; }
        return true;
    });
    output.clear();
    EXPECT_FALSE(driver.run("setting showCPT true\nsetting locked 1\nsetting userName \"Ana Lee\""));
    // The writer gets the value as it stands in the script, quotes included, and has to interpret
    // it itself.
    EXPECT_EQ(written, (QStringList{"showCPT=true", "locked=1", "userName=\"Ana Lee\""}));
    EXPECT_EQ(output, QStringList{"script:2: setting locked 1: not writable"});
}

TEST_F(DriverTest, HeadbandCommandsReachThePlatformsSimulatedHeadband) {
    OrvBluetoothSim* sim = platform.headbandSim();
    ASSERT_NE(sim, nullptr);
    std::vector<OrvellEvent> events;
    sim->setListener([&](const OrvellEvent& e) { events.push_back(e); });
    // The listener has to be set before this run to see the injected event, and the wait gives the
    // simulation virtual time to deliver it.
    EXPECT_TRUE(driver.run("headband-sim battery 20\nheadband 9950 1\nwait 0.1"));
    EXPECT_EQ(sim->fieldsForDump().value("battery").toObject().value("percent").toInt(), 20);
    // Looks for the event anywhere in the list, so other events before or after it do not matter.
    EXPECT_NE(std::find(events.begin(), events.end(), OrvellEvent{OrvellCode::PAIRINGMODE, "1"}), events.end());

    EXPECT_FALSE(driver.run("headband-sim battery lots"));
    ASSERT_EQ(output.size(), 1);
    // Compares the start of the message alone, so the wording of the permitted values can change
    // without breaking the test.
    EXPECT_TRUE(output[0].startsWith("script:1: headband-sim battery lots: expected")) << output[0].toStdString();
}

TEST_F(DriverTest, ScreenshotAndDumpWriteTheirFilesRelativeToTheWorkingDirectory) {
    d.setBackgroundColor(0, 0, 1);
    Rect* r = button("StartStop_btn", 160, 100);
    r->setFillColor(1, 0, 0);
    const QString oldCwd = QDir::currentPath();
    // Relative paths depend on the working directory, which the whole process shares, so the old
    // one is saved first.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    const bool ok = driver.run("screenshot shots/main.png\ndump tree.json");
    // Restored before the next ASSERT: a failed ASSERT leaves the function at once, and later
    // tests would then run in a temporary folder that is gone.
    QDir::setCurrent(oldCwd);
    ASSERT_TRUE(ok) << output.join("\n").toStdString();

    QImage img(file("shots/main.png"));
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(double(img.width()) / img.height(), d.contentWidth() / d.contentHeight(), 0.01);
    // Image pixels per content unit, since the picture need not have the size of the content area.
    // The red button spans 110 to 210 and 70 to 130, so 160,100 is inside it, while 10,400 shows
    // the blue background.
    const double s = img.width() / d.contentWidth();
    EXPECT_EQ(img.pixelColor(int(160 * s), int(100 * s)), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(int(10 * s), int(400 * s)), QColor(0, 0, 255));

    QFile f(file("tree.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject tree = QJsonDocument::fromJson(f.readAll()).object();
    // The button is the stage's top child, above the scene manager's layers.
    const QJsonArray kids = tree.value("children").toArray();
    ASSERT_FALSE(kids.isEmpty());
    const QJsonObject top = kids.last().toObject();
    EXPECT_EQ(top.value("id").toString(), "StartStop_btn");
    EXPECT_EQ(top.value("type").toString(), "rect");
    // bounds gives the left edge and not the centre: 160 - 100 / 2 = 110.
    EXPECT_NEAR(top.value("bounds").toObject().value("x").toDouble(), 110, 0.01);
}

TEST_F(DriverTest, AFileThatCannotBeWrittenFailsItsCommandAndNamesTheFile) {
    // A plain file where a folder should be.
    QFile blocker(file("blocker"));
    // Opening for writing creates the empty file. While it exists, no folder of that name can be
    // made, so a path below it cannot be written.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Without a provider the state command would fail for that reason and not get as far as
    // writing its file.
    driver.setStateProvider([] { return QJsonObject{{"a", 1}}; });
    const QString bad = file("blocker/out");
    EXPECT_FALSE(driver.run(QStringLiteral("screenshot %1.png\ndump %1.json\nstate %1.json").arg(bad)));
    ASSERT_EQ(output.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // A failed write does not stop the commands after it, so message i belongs to script line
        // i + 1.
        EXPECT_TRUE(output[i].startsWith(QStringLiteral("script:%1: ").arg(i + 1))) << output[i].toStdString();
        EXPECT_TRUE(output[i].contains(bad)) << output[i].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(bad + ".png"));
}

TEST_F(DriverTest, ExpectTextLooksAtTheVisibleTreeOnly) {
    Group* g = d.newGroup();
    TextOptions t;
    t.text = QStringLiteral("Tapped 1 time(s)");
    t.x = 100;
    t.y = 100;
    d.newText(g, t);
    t.text = QStringLiteral("Secret");
    // Made from the same options as the shown text, so place and parent are equal and visibility
    // alone makes the difference.
    Text* hidden = d.newText(g, t);
    hidden->setVisible(false);

    // A part of a text is enough: "Tapped" matches "Tapped 1 time(s)".
    EXPECT_TRUE(driver.run("expect-text Tapped 1 time(s)\nexpect-text Tapped\nexpect-no-text Secret"));
    EXPECT_FALSE(driver.run("expect-text Secret\nexpect-no-text Tapped 1"));
    EXPECT_EQ(output, (QStringList{"script:1: expected the text \"Secret\" on the screen; it is not shown",
                                   "script:2: expected no text \"Tapped 1\" on the screen; it is shown"}));
    // Alpha 0 on the group hides its children as well, although the text object itself has not
    // changed.
    g->setAlpha(0);
    EXPECT_TRUE(driver.run("expect-no-text Tapped"));
}

TEST_F(DriverTest, AFailedCommandFailsTheRunButTheRestStillRuns) {
    int ticks = 0;
    // Repeats each 1000 ms without end, so ticks counts the virtual seconds that went by.
    platform.scheduler().performWithDelay(1000, [&] { ++ticks; }, 0);
    EXPECT_FALSE(driver.run("expect-text nothing here\nwait 3\nquit\nwait 5"));
    EXPECT_EQ(ticks, 3);                     // the wait after the failure ran, the one after quit did not
    EXPECT_TRUE(driver.quitRequested());
    // The single message comes from the failed expectation; quit adds none.
    EXPECT_EQ(output.size(), 1);
}

TEST_F(DriverTest, AMalformedScriptRunsNothing) {
    // The whole script is parsed before its first command runs, so the good wait in front of the
    // bad line does not move the clock. The second argument takes the place of "script" at the
    // start of messages.
    EXPECT_FALSE(driver.run("wait 2\nbogus\nwait 2", "tests/e2e/x.txt"));
    EXPECT_EQ(platform.scheduler().getTimer(), 0);
    EXPECT_EQ(output, QStringList{"tests/e2e/x.txt:2: unknown command 'bogus'"});
}

TEST_F(DriverTest, AnExceptionInAppCodeFailsTheCommand) {
    Rect* r = button("boom", 100, 100);
    // The return type is written out because the body just throws, from which void would be
    // deduced.
    r->addTapListener([](TapEvent&) -> bool { throw std::runtime_error("bad state"); });
    // The exception does not come out of run; it becomes a failure of the command during which it
    // was thrown. The wait after it adds no second message.
    EXPECT_FALSE(driver.run("tap id=boom\nwait 1"));
    ASSERT_EQ(output.size(), 1);
    EXPECT_EQ(output[0], "script:1: tap: the app reported 1 error(s)");
}

// ---------------------------------------------------------------- platform

TEST(PlatformContentArea, FollowsTheDevice) {
    struct Case { const char* model; int w, h; double cw, ch; };
    // The iPhone, iPad and iPod sizes do not follow the screen's exact ratio: at width 320, 1125 x
    // 2436 would give a height of 692.9, but 640 is expected, and 750 x 1334 gives 568 and not
    // 569.2. The other models keep a width of 320 and take the height from the screen: 320 * 2340
    // / 1080 = 693.333.
    const Case cases[] = {
        {"iPhone", 1125, 2436, 320, 640},
        {"iPad", 1536, 2048, 360, 480},
        {"iPad Pro", 2048, 2732, 360, 480},
        {"iPhone", 750, 1334, 320, 568},
        {"iPod touch", 640, 960, 320, 480},
        {"Pixel", 1600, 2560, 320, 512},
        {"Pixel", 1080, 2340, 320, 693.333},
        {"Desktop", 1080, 1920, 320, 568.889},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const QSizeF s = contentAreaFor(c.model, c.w, c.h);
        EXPECT_NEAR(s.width(), c.cw, 0.001);
        EXPECT_NEAR(s.height(), c.ch, 0.001);
    }
}

TEST(PlatformDevice, TheNamedDeviceSetsTheContentAreaAndSafeArea) {
    struct Case { const char* device; double cw, ch; bool insetTop; };
    const Case cases[] = {
        {"desktop", 320, 568.889, false},
        {"iphone", 320, 640, true},
        {"ipad", 360, 480, false},
        {"android-phone", 320, 693.333, true},
        {"android-tablet", 320, 512, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        // Each case gets its own folder, declared before the platform so that it is removed after
        // the platform is gone.
        QTemporaryDir tmp;
        PlatformOptions o;
        o.virtualTime = true;
        o.documentsDir = tmp.filePath("d");
        o.device = c.device;
        Platform p(o);
        EXPECT_NEAR(p.display().contentWidth(), c.cw, 0.001);
        EXPECT_NEAR(p.display().contentHeight(), c.ch, 0.001);
        // Checks whether there is a top inset, not how large it is.
        EXPECT_EQ(p.display().safeTop > 0, c.insetTop);
        EXPECT_EQ(p.device().facts().presetName, c.device);
        EXPECT_TRUE(p.scheduler().isVirtual());
        EXPECT_EQ(p.storage().folder(Folder::Documents), tmp.filePath("d"));
        EXPECT_EQ(p.display().resourceDir(), p.storage().folder(Folder::Resource));
    }
    PlatformOptions sim;
    sim.virtualTime = true;
    sim.simulator = true;
    QTemporaryDir tmp;
    sim.documentsDir = tmp.path();
    // The temporary platform lives until the end of the statement, long enough to read the fact
    // from it.
    EXPECT_EQ(Platform(sim).device().facts().environment, "simulator");
    EXPECT_EQ(Platform(sim).headbandSim(), nullptr);   // the simulator's inert plugin
    // Simulator mode gives no simulated headband, so it is switched off before the knobs are
    // tried.
    sim.simulator = false;
    sim.headbandSim = QStringList{"battery=35", "contact=left-off"};
    Platform withKnobs(sim);
    ASSERT_NE(withKnobs.headbandSim(), nullptr);
    EXPECT_EQ(withKnobs.headbandSim()->fieldsForDump().value("battery").toObject().value("percent").toInt(), 35);
    // Knobs are key=value texts that are applied while the platform is built, so a value that is
    // not a number makes the constructor throw.
    sim.headbandSim = QStringList{"battery=many"};
    EXPECT_THROW(Platform{sim}, std::invalid_argument);
    // Cleared first, because the bad knob throws the same exception type and would hide whether
    // the device name is refused.
    sim.headbandSim.clear();
    sim.device = "nokia";
    EXPECT_THROW(Platform{sim}, std::invalid_argument);
}

} // namespace
