// An administrator's configuration reaching a user, driven by scripts as the
// two people would: a level-1 administrator builds a configuration, saves
// it, and sends it to a user with the user's configuration; then that user,
// on another device (a second documents folder, the same file store), signs
// in, sees the assessment on the home page and runs it. Both apps run
// in-process against one file-store peer; the scripts' screenshots stay in
// the build folder (assessments-shots/) for a look.
#include "support/app_fixture.h"

#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/automation.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

struct AdminToUserScriptTest : AppFixture {
    peers::FileStorePeer store;
    QString shots;

    void TearDown() override {
        app.reset();
        store.stop();
    }
    static std::string fileText(const QString& name) {
        QFile f(QStringLiteral(SOLVANE_TEST_DIR "/e2e/data/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll().toStdString();
    }
    // A device: its own documents folder holding the signed-in user's settings.
    AppOptions device(const QString& folder, const QString& settingsFile) {
        AppOptions o = options();
        o.platform.documentsDir = tmp.filePath(folder);
        QDir().mkpath(o.platform.documentsDir);
        QFile::copy(QStringLiteral(SOLVANE_TEST_DIR "/e2e/data/") + settingsFile,
                    o.platform.documentsDir + QStringLiteral("/settingsData.json"));
        QFile::copy(QStringLiteral(SOLVANE_TEST_DIR "/e2e/data/interventionMedia.json"),
                    o.platform.documentsDir + QStringLiteral("/interventionMedia.json"));
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store.rpcUrl()},
                                                    {"fileStoreContentUrl", store.contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store.token())},
                                                    {"connectivityProbeUrl", store.rpcUrl()}});
        return o;
    }
    // Runs one script of tests/assessments/scripts/ in the running app.
    void runScript(const char* name) {
        const QString before = QDir::currentPath();
        QDir::setCurrent(shots);
        QFile script(QStringLiteral(SOLVANE_TEST_DIR "/assessments/scripts/") + QString::fromLatin1(name));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << name;
        plat::AutomationDriver driver(app->platform());
        QStringList failures;
        driver.setOutput([&](const QString& line) { failures << line; });
        const bool ok = driver.run(QString::fromUtf8(script.readAll()), QString::fromLatin1(name));
        QDir::setCurrent(before);
        EXPECT_TRUE(ok) << failures.join('\n').toStdString();
    }
    std::optional<QJsonObject> stored(const std::string& path) {
        const auto bytes = store.file(path);
        if (!bytes) return std::nullopt;
        return QJsonDocument::fromJson(QByteArray::fromStdString(*bytes)).object();
    }
};

TEST_F(AdminToUserScriptTest, AConfigurationBuiltSavedAndSentIsRunByItsUser) {
    ASSERT_TRUE(store.start());
    store.putFile("/globals/adminLevels.json", fileText("adminLevels_admins.json"));
    store.putFile("/bob/config/userConfig.json", fileText("userConfig_none.json"));
    shots = QCoreApplication::applicationDirPath() + "/assessments-shots";
    QDir().mkpath(shots);

    // The administrator's device.
    startApp(device("admin", "settings_ann.json"));
    runScript("admin_build_send.txt");
    const auto config = stored("/globals/assess/Lab Check.json");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->value("assessmentName"), "Lab Check");
    const auto record = stored("/bob/config/assessment.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("name"), "Lab Check");
    EXPECT_FALSE(record->value("date").toString().isEmpty());
    EXPECT_EQ(stored("/bob/config/mode.json")->value("userMode"), "assess");
    const auto userConfig = stored("/bob/config/userConfig.json");
    ASSERT_TRUE(userConfig);
    EXPECT_EQ(userConfig->value("isSUDUser"), false) << "the sent per-user settings replaced the old ones";
    EXPECT_EQ(userConfig->value("endFormToShow"), "none");
    app.reset();

    // The user's device, the same store.
    startApp(device("user", "settings_bob.json"));
    runScript("user_runs_sent.txt");
    const auto local = app->platform().storage().loadTable("assessment.json");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->value("name"), "Lab Check");
    EXPECT_EQ(app->state().curScreen, "HS");
    EXPECT_FALSE(app->orvell().isSampling) << "the run's home step ended the session";
    for (const char* shot : {"admin_editor.png", "admin_edited.png", "admin_name.png", "admin_saved.png", "admin_users.png",
                             "admin_user_config.png", "admin_sending.png", "user_home.png", "user_breathing.png",
                             "user_drovana.png", "user_brain_training.png", "user_done.png"})
        EXPECT_TRUE(QFile::exists(shots + "/" + shot)) << shot;
}

} // namespace
