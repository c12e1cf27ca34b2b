// End-to-end runs of the app binary under the automation driver: each
// script of tests/e2e/ runs offscreen on a fresh documents folder.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRectF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (withDisplay) {
            env.insert("QT_QPA_PLATFORM", "offscreen");
        } else {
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
        if (!r.finished) p.kill(), p.waitForFinished();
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
        return f.fileName();
    }
    static QJsonObject findId(const QJsonObject& node, const QString& id) {
        if (node.value("id").toString() == id) return node;
        for (const auto& c : node.value("children").toArray()) {
            const QJsonObject hit = findId(c.toObject(), id);
            if (!hit.isEmpty()) return hit;
        }
        return {};
    }
};

TEST_F(E2eTest, PlaceholderButtonCountsTapsOnScreenAndInTheDump) {
    const AppRun r = runScript(QStringLiteral(SOLVANE_TEST_DIR "/e2e/placeholder_tap.txt"));
    ASSERT_TRUE(r.finished);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(documents()).isDir());

    QFile f(work.filePath("placeholder.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject tree = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_EQ(findId(tree, "placeholder_status").value("text").toString(), "Tapped 3 time(s)");
    const QJsonObject button = findId(tree, "placeholder_btn");
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.value("type").toString(), "roundedRect");
    EXPECT_TRUE(button.value("visible").toBool());
    const QJsonObject b = button.value("bounds").toObject();
    EXPECT_NEAR(b.value("x").toDouble() + b.value("w").toDouble() / 2, 160, 1);
    EXPECT_NEAR(b.value("w").toDouble(), 180, 4);
    EXPECT_NEAR(tree.value("contentHeight").toDouble(), 568.889, 0.01);

    const QImage shot(work.filePath("shots/placeholder.png"));
    ASSERT_FALSE(shot.isNull());
    const double s = shot.width() / 320.0;
    EXPECT_NEAR(shot.height() / s, 568.9, 1);
    EXPECT_EQ(shot.pixelColor(int(5 * s), int(5 * s)), QColor(13, 8, 48));   // the dark blue background
    const QColor inButton = shot.pixelColor(int(90 * s), int(370 * s));     // inside the button, left of its label
    EXPECT_GT(inButton.blue(), 150);
    EXPECT_GT(inButton.red(), 80);
}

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
        if (!c.err.isNull()) {
            EXPECT_EQ(r.err.toStdString(), c.err.toStdString());
        }
    }
    const AppRun refused = launch({"--device", "nokia"}, false);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("Unknown device 'nokia'")) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains("--headband-sim")) << "the usage follows the reason";
}

// The command-line options a script asks for in a comment line of its own:
// "# options: --device android-phone".
QStringList scriptOptions(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.startsWith(QLatin1String("# options:")))
            out << text.mid(10).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return out;
}

// The app's own exit (the Quit of the permission alert) ends a script as
// `quit` does: the lines after it never run and the run succeeds.
TEST_F(E2eTest, TheAppsExitEndsTheScript) {
    const QString script = QStringLiteral(SOLVANE_TEST_DIR "/e2e/native_alert_exit.txt");
    const AppRun r = launch(QStringList{"--offscreen", "--documents", documents(), "--script", script} +
                            scriptOptions(script));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("never runs")) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work.filePath("shots/native_alert_permission.png")));
}

// The charging guide, the alert, the toast and the busy overlay on each
// device class: everything inside the screen, the guide's last line clear of
// the Ok button and below the battery line.
TEST_F(E2eTest, TheDialogsFitTheScreenOnEveryDevice) {
    struct Case {
        const char* script;
        const char* chargingDump;
        QStringList otherDumps;
    };
    const Case cases[] = {
        {"headband_alerts.txt", "headband_charging.json", {}},
        {"toolkit_devices_iphone.txt", "devices_iphone_charging.json",
         {"devices_iphone_alert.json", "devices_iphone_toast.json", "devices_iphone_busy.json"}},
        {"toolkit_devices_ipad.txt", "devices_ipad_charging.json",
         {"devices_ipad_alert.json", "devices_ipad_toast.json", "devices_ipad_busy.json"}},
        {"toolkit_devices_android-tablet.txt", "devices_android-tablet_charging.json",
         {"devices_android-tablet_alert.json", "devices_android-tablet_toast.json",
          "devices_android-tablet_busy.json"}},
    };
    auto load = [&](const QString& name) {
        QFile f(work.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    auto rect = [](const QJsonObject& node) {
        const QJsonObject b = node.value("bounds").toObject();
        return QRectF(b.value("x").toDouble(), b.value("y").toDouble(), b.value("w").toDouble(),
                      b.value("h").toDouble());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const QString script = QStringLiteral(SOLVANE_TEST_DIR "/e2e/") + c.script;
        QTemporaryDir docs;
        const AppRun r = launch(QStringList{"--offscreen", "--documents", docs.path(), "--script", script} +
                                scriptOptions(script));
        ASSERT_TRUE(r.finished);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

        const QJsonObject tree = load(c.chargingDump);
        const QRectF screen(0, 0, tree.value("contentWidth").toDouble(), tree.value("contentHeight").toDouble());
        const QRectF box = rect(findId(tree, "alertBox"));
        const QRectF note = rect(findId(tree, "alertNoteLine"));
        const QRectF guide = rect(findId(tree, "alertMessage2"));
        const QRectF ok = rect(findId(tree, "alertButton1"));
        ASSERT_FALSE(guide.isEmpty());
        EXPECT_TRUE(screen.contains(box));
        EXPECT_GE(guide.top(), note.bottom() + 10) << "the guide sits under the battery line";
        EXPECT_LE(guide.bottom(), ok.top() - 6) << "the guide's last line keeps clear of the Ok button";

        for (const QString& name : c.otherDumps) {
            SCOPED_TRACE(name.toStdString());
            const QJsonObject t = load(name);
            for (const char* id : {"alertBox", "alertButton2", "toastBox", "toastText", "activityMessage"}) {
                const QJsonObject node = findId(t, id);
                if (node.isEmpty()) continue;
                EXPECT_TRUE(screen.contains(rect(node))) << id;
            }
        }
    }
}

// Every script of tests/e2e/ passes.
TEST_F(E2eTest, EveryScriptPasses) {
    const QDir dir(QStringLiteral(SOLVANE_TEST_DIR "/e2e"));
    const QStringList scripts = dir.entryList({"*.txt"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString& name : scripts) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir docs;
        const AppRun r = launch(QStringList{"--offscreen", "--documents", docs.path(), "--script", dir.filePath(name)} +
                                scriptOptions(dir.filePath(name)));
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
}

} // namespace
