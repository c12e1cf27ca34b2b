// The app binary seen from outside: its command line with and without a
// display, a failing script, and the runner that runs each script of
// tests/e2e/ as a test of its own (cmake/e2e.cmake).
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the built app and the script runner as child processes and judges them by exit status,
// printed text and files left behind. launch() prepares the environment, waits for the process and
// packs the outcome into an AppRun; runScript() and writeScript() are shorthands around it and the
// test's temporary folder. GoogleTest makes a new fixture for each test, so no folder is shared
// between tests. The last test starts the runner directly and hands it the app's path. An exit
// code of -1 covers a failed start, a crash and a time-out; the finished flag tells the crash from
// the other two.
struct AppRun {
    int exitCode = -1;
    bool finished = false;
    QString out, err;
};

struct E2eTest : ::testing::Test {
    QTemporaryDir work;   // the working directory: screenshots and dumps land here
    QString documents() const { return work.filePath("documents"); }

    // withDisplay false: as on a machine with no display server and no Qt
    // platform chosen.
    AppRun launch(const QStringList& args, bool withDisplay = true, int timeoutMs = 120000) {
        QProcess p;
        p.setWorkingDirectory(work.path());
        // The environment given to a QProcess replaces the inherited one as a whole, so it begins
        // as a copy of the test's own: PATH and library paths still reach the app.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (withDisplay) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
            // On a developer's desktop these variables are inherited, and one left in place would
            // let the app find a display and defeat the case.
            for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(var);
        }
        // Keep the app's other folders inside the test's own.
        env.insert("XDG_DATA_HOME", work.filePath("xdg-data"));
        env.insert("XDG_CACHE_HOME", work.filePath("xdg-cache"));
        p.setProcessEnvironment(env);
        p.start(SOLVANE_BINARY, args);
        AppRun r;
        if (!p.waitForStarted()) return r;
        r.finished = p.waitForFinished(timeoutMs);
        // Past the time limit the process is killed and waited for again, so that it is gone and
        // its exit status and remaining output can be read below.
        if (!r.finished) p.kill(), p.waitForFinished();
        // exitCode() has a meaning only after a normal exit; a crash or the kill above becomes -1,
        // which no test here expects.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    AppRun runScript(const QString& script) {
        return launch({"--offscreen", "--documents", documents(), "--script", script});
    }
    QString writeScript(const QString& name, const QByteArray& text) {
        QFile f(work.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // The full path is returned because the app puts it before the line number in its
        // messages. Leaving the function destroys f and so closes the file, which puts the text in
        // place before a process reads it.
        return f.fileName();
    }
};

TEST_F(E2eTest, AFailingCommandGivesItsLineAndExitStatusOne) {
    const QString script = writeScript("failing.txt",
                                       "wait 0.1\n"
                                       "tap id=no_such_button\n"
                                       "expect-text Tapped 1 time(s)\n"
                                       "dump after.json\n");
    const AppRun r = runScript(script);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(script + ":2: no object with id 'no_such_button'")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(script + ":3: expected the text \"Tapped 1 time(s)\"")) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.filePath("after.json")));   // the run went on to the end
}

TEST_F(E2eTest, ABadCommandLineIsRefused) {
    const AppRun r = launch({"--offscreen", "--device", "nokia"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Unknown device 'nokia'")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("--headband-sim")) << "the usage follows the reason";
}

TEST_F(E2eTest, ABadHeadbandKnobIsRefused) {
    // The script only quits, so an app that accepted the bad value would end soon with another
    // status and not run into the time limit.
    const QString script = writeScript("q.txt", "quit\n");
    const AppRun r = launch({"--offscreen", "--documents", documents(), "--script", script, "--headband-sim", "battery=lots"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("battery")) << r.err.toStdString();
}

// Without a display the help still prints, an offscreen run still runs, and
// a window run says in one line what to do instead.
TEST_F(E2eTest, WithoutADisplayTheHelpPrintsAndAWindowRunSaysWhatToDo) {
    const QString quit = writeScript("quit.txt", "quit\n");
    const QString noDisplay = "solvane: no display: run with --offscreen --script FILE, or use make run\n";
    struct Case {
        QStringList args;
        int status;
        QString out;   // contained in standard output
        QString err;   // standard error as a whole, when given
    };
    const Case cases[] = {
        {{"--help"}, 0, "--headband-sim", ""},
        {{"--help", "--device", "ipad"}, 0, "--offscreen", ""},
        {{}, 2, "", noDisplay},
        {{"--device", "iphone", "--script", quit}, 2, "", noDisplay},
        {{"--offscreen", "--documents", documents(), "--script", quit}, 0, "", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const AppRun r = launch(c.args, false);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        // A null string means the case does not care about standard error, as for the offscreen
        // run. Otherwise the whole text must match, so one extra warning line fails the case.
        if (!c.err.isNull()) {
            EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        }
    }
    // The arguments are judged before the display is looked for: an unknown device gives its own
    // message here, not the no-display line.
    const AppRun refused = launch({"--device", "nokia"}, false);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("Unknown device 'nokia'")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--headband-sim")) << "the usage follows the reason";
}

// The script runner of tests/e2e reports every header check that does not
// hold, each with its line, and passes only when all of them hold.
TEST_F(E2eTest, TheScriptRunnerReportsEveryCheckThatFails) {
    struct Case {
        const char* name;
        QByteArray script;
        int status;
        QStringList reported;
        QStringList notReported;
    };
    // These commands leave s.json and d.json for the header checks to read. They follow the
    // header, so they do not shift its line numbers.
    const QByteArray body = "wait 0.5\nstate s.json\ndump d.json\nquit\n";
    const Case cases[] = {
        {"checks", "# Header checks, right and wrong.\n"
                   "# options: --device ipad\n"
                   "# expect-file: documents\n"
                   "# expect-file: shots/none_*.png\n"
                   "# expect-state: s.json AppState.curScreen = HS\n"
                   "# expect-state: s.json AppState.curScreen = Settings\n"
                   "# expect-state: s.json globals.isiPad = false\n"
                   "# expect-state: s.json globals._W > 1000\n"
                   "# expect-state: s.json orvell.nothing = 1\n"
                   "# expect-dump: d.json #home_btn.visible = true\n"
                   "# expect-dump: d.json #no_such.visible = true\n"
                   "# expect-output: never printed\n"
                   "# check: event-rates s.json s.json 10 7400=10\n" + body,
         1,
         {":4: expect-file: no shots/none_*.png", ":6: expect-state: s.json AppState.curScreen: expected = \"Settings\"",
          ":7: expect-state: s.json globals.isiPad: expected = false; found true", ":8: expect-state: s.json globals._W",
          ":9: expect-state: s.json: orvell.nothing: no such field", ":11: expect-dump: d.json: no object with id 'no_such'",
          ":12: expect-output: the app never printed \"never printed\"", ":13: check: event 7400: 0 records in 10 s",
          "failed (8 failure(s))"},
         {":3:", ":5:", ":10:"}},
        {"all_hold", "# options: --simulator\n# expect-state: s.json globals.isSimulator = true\n" + body, 0, {}, {"failed"}},
        {"exit", "tap id=nothing\n" + body, 1, {"exit status 1, expected 0"}, {}},
        {"expected_exit", "# expect-exit: 1\ntap id=nothing\n" + body, 0, {}, {"exit status"}},
        {"bad_header", "# expect-fil: documents\n" + body, 2, {":1: unknown header line 'expect-fil'"}, {}},
        // A device the script leaves out with its reason is a skip; a reason is required.
        {"skipped", "# skip-device: desktop iphone -- shows nothing here\n" + body, 77,
         {"is not run on desktop: shows nothing here"}, {"failed"}},
        {"no_reason", "# skip-device: desktop\n# layout-exempt: ipad d.json\n" + body, 2,
         {":1: skip-device needs PRESET... -- REASON", ":2: layout-exempt needs PRESET DUMP -- REASON"}, {}},
        {"pinned", "# options: --device ipad\n# skip-device: iphone -- a tablet's screen\n" + body, 0, {}, {"failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = writeScript(QString::fromLatin1(c.name) + ".txt", c.script);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // Each case gets a work folder named after it, so files left by one case cannot satisfy
        // the checks of another.
        p.start(SOLVANE_E2E_RUNNER, {"--app", SOLVANE_BINARY, "--work", work.filePath(c.name), script});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_EQ(p.exitCode(), c.status) << out.toStdString();
        for (const QString& text : c.reported) EXPECT_TRUE(out.contains(text)) << text.toStdString() << "\n" << out.toStdString();
        for (const QString& text : c.notReported) EXPECT_FALSE(out.contains(text)) << text.toStdString() << "\n" << out.toStdString();
    }
}

} // namespace
