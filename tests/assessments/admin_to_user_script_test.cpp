// An administrator's configuration reaching a user, driven by scripts as the
// two people would: a level-1 administrator builds a configuration, saves
// it, and sends it to a user with the user's configuration; then that user,
// on another device (a second documents folder, the same file store), signs
// in, sees the assessment on the home page and runs it. On a new store, a
// level-1 administrator saves the editor's defaults, makes the store's
// administrator list and hands a group to a level-2 administrator named by
// e-mail, who sends the configuration to the group, whose member runs it to
// its end. The apps run one after another in-process against one file-store
// peer; the scripts' screenshots stay in the build folder
// (assessments-shots/) for a look.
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
    // A device: its own documents folder holding the signed-in user's settings
    // (and the tests' small media catalogue unless the app's own is wanted).
    AppOptions device(const QString& folder, const QString& settingsFile, bool testCatalogue = true,
                      const QJsonObject& builtInAdmins = {}) {
        AppOptions o = options();
        o.platform.documentsDir = tmp.filePath(folder);
        QDir().mkpath(o.platform.documentsDir);
        QFile::copy(QStringLiteral(SOLVANE_TEST_DIR "/e2e/data/") + settingsFile,
                    o.platform.documentsDir + QStringLiteral("/settingsData.json"));
        if (testCatalogue)
            QFile::copy(QStringLiteral(SOLVANE_TEST_DIR "/e2e/data/interventionMedia.json"),
                        o.platform.documentsDir + QStringLiteral("/interventionMedia.json"));
        QJsonObject config{{"fileStoreRpcUrl", store.rpcUrl()},
                           {"fileStoreContentUrl", store.contentUrl()},
                           {"fileStoreToken", QString::fromStdString(store.token())},
                           {"connectivityProbeUrl", store.rpcUrl()}};
        if (!builtInAdmins.isEmpty()) config.insert("defaultAdminUsers", builtInAdmins);
        o.config = cloud::ServiceConfig(config);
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

TEST_F(AdminToUserScriptTest, OnANewStoreTheDefaultsReachAGroupThroughALevelTwoAdministratorNamedByEmail) {
    ASSERT_TRUE(store.start());
    // A new store: the users' folders, nothing of the app's own.
    for (const char* user : {"/bob", "/carol"}) store.addFolder(user);
    // The deployment's built-in lists, e-mail addresses as the configuration documents them.
    const QJsonObject builtIn{{"level1", QJsonArray{"ann@example.com"}}, {"level2", QJsonArray{"lee@example.com"}}};
    shots = QCoreApplication::applicationDirPath() + "/assessments-shots";
    QDir().mkpath(shots);

    // The level-1 administrator: the defaults saved, the list made, the group handed over.
    startApp(device("admin", "settings_ann.json", false, builtIn));
    runScript("new_store_admin.txt");
    const auto config = stored("/globals/assess/Start 100%25.json");
    ASSERT_TRUE(config) << "saved under its name, escaped once";
    EXPECT_EQ(config->value("assessmentName"), "Start 100%");
    EXPECT_EQ(stored("/globals/adminLevels.json"),
              (QJsonObject{{"level1", QJsonArray{"ann@example.com"}}, {"level2", QJsonArray{"lee@example.com", "carol"}}}))
        << "the first save created the store's list";
    const auto handed = store.file("/lee@example.com/groups/Team A%2FB.json");
    ASSERT_TRUE(handed) << "the group went to the folder of the administrator's e-mail entry";
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*handed)).array(), QJsonArray{"bob"});
    app.reset();

    // The level-2 administrator: display name "Lee Park", listed by e-mail.
    startApp(device("level2", "settings_lee_park.json", false, builtIn));
    runScript("new_store_level2.txt");
    EXPECT_EQ(app->state().adminUserLevel, 2);
    const auto record = stored("/bob/config/assessment.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("name"), "Start 100%");
    EXPECT_TRUE(stored("/bob/config/mode.json").has_value());
    app.reset();

    // bob runs it to its end with the app's own media catalogue.
    startApp(device("user", "settings_bob.json", false, builtIn));
    runScript("new_store_user_runs.txt");
    EXPECT_EQ(app->state().curScreen, "HS");
    EXPECT_FALSE(app->orvell().isSampling) << "the run's home step ended the session";
    EXPECT_FALSE(app->state().isCognitiveMode) << "the run came to its end";
    const auto reports = app->platform().storage().loadJson("reportsData.json");
    ASSERT_TRUE(reports && reports->isArray());
    EXPECT_EQ(reports->array().size(), 1) << "the run's session made its report";
    for (const char* shot : {"new_admin_editor.png", "new_admin_level2_list.png", "new_admin_group_to_admin.png",
                             "new_admin_group_sent.png", "new_level2_load.png", "new_level2_group_picker.png",
                             "new_level2_sent.png", "new_user_interventions.png", "new_user_done.png"})
        EXPECT_TRUE(QFile::exists(shots + "/" + shot)) << shot;
}

} // namespace
