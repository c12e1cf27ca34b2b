/*
 * Runs the app against a local file store, signs a user in by writing the state directly, and lets
 * a test drive the configuration editor through the display. The order is start(), then
 * openEditor(), then the tapping and reading helpers, since start() creates the app and the store
 * they all use. Taps move virtual time on a little, while replies from the store need real time,
 * which pump() and settle() give. What the editor saved can be read from both sides, the store's
 * file and the local one.
 */
#pragma once
// The running app with a file-store peer and the configuration editor open
// for an administrator, as the home page's "Config" button opens it.
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include "assessments/assessmentConfig.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "peers/event_pump.h"
#include "peers/filestore_peer.h"
#include "platform/platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>
#include <string>

struct EditorFixture : AppFixture {
    std::unique_ptr<peers::FileStorePeer> store;

    // The app goes first, so the store is still running while its client is taken down. Without a
    // start() there is no store to stop.
    void TearDown() override {
        app.reset();
        if (store) store->stop();
    }

    // The app against a fresh peer, signed in as "jane" with that administrator level.
    void start(int level = 1) {
        store = std::make_unique<peers::FileStorePeer>();
        ASSERT_TRUE(store->start());
        AppOptions o = options();
        o.config = cloud::ServiceConfig(QJsonObject{{"fileStoreRpcUrl", store->rpcUrl()},
                                                    {"fileStoreContentUrl", store->contentUrl()},
                                                    {"fileStoreToken", QString::fromStdString(store->token())}});
        startApp(o);
        advance(0.3);
        signIn(level);
    }
    // Level 0 gives a signed-in user who is not an administrator, since isAdminUser follows from
    // level > 0. The two administrator lists are the same for every level.
    void signIn(int level) {
        AppState& s = app->state();
        s.isLogin = true;
        app->settings().set(QStringLiteral("userName"), QStringLiteral("jane"));
        s.adminUserLevel = level;
        s.isAdminUser = level > 0;
        s.adminUsers.level1 = {QStringLiteral("jane@example.com")};
        s.adminUsers.level2 = {QStringLiteral("lee")};
    }
    void openEditor() {
        plat::SceneOptions o;
        o.isModal = true;
        o.params.insert(QStringLiteral("reload"), true);
        app->platform().scenes().showOverlay(QString::fromLatin1(assessments::AssessmentConfig::kName), o);
        // Virtual time for the overlay to open; isOpen() is checked only after it.
        advance(0.6);
        ASSERT_TRUE(editor().isOpen());
    }

    assessments::AssessmentConfig& editor() { return *app->configEditor(); }
    plat::Display& display() { return app->platform().display(); }
    bool shows(const QString& id) { return probe::shows(display(), id); }
    QString text(const QString& id) { return probe::textOf(display(), id); }
    // A failed assertion ends only this helper, not the calling test. The 10 ms afterwards let
    // work queued by the tap run.
    void tap(const QString& id) {
        ASSERT_TRUE(probe::tap(display(), id)) << id.toStdString();
        advance(0.01);
    }
    // A dialog's button, then its 100 ms close.
    void press(const QString& id) {
        tap(id);
        advance(0.15);
    }
    // The alert on top: its title and lines, "" when none shows.
    QString alert() {
        if (!shows(QStringLiteral("alertTitle"))) return {};
        // Both separators are there whatever the lines hold, so a comparison with the whole string
        // must include them.
        return text(QStringLiteral("alertTitle")) + " / " + text(QStringLiteral("alertMessage1")) + " / " +
               text(QStringLiteral("alertMessage2"));
    }
    // Any value other than 1 means the second button.
    void closeAlert(int button = 1) {
        tap(button == 1 ? QStringLiteral("alertButton1") : QStringLiteral("alertButton2"));
        advance(0.2);
    }
    bool pump(const std::function<bool()>& done, int realMs = 8000) {
        return peers::pumpUntil(app->platform().scheduler(), done, realMs, 20);
    }
    // Lets the replies of the peer in (virtual time barely moves).
    void settle(int realMs = 300) {
        // The condition never holds, so the whole real time is spent; the false result is expected
        // and dropped.
        pump([] { return false; }, realMs);
    }

    // Empty both when the store has no such file and when its content is not a JSON object, such
    // as a list or broken text.
    std::optional<QJsonObject> storedObject(const std::string& path) {
        const auto bytes = store->file(path);
        if (!bytes) return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(*bytes));
        if (!doc.isObject()) return std::nullopt;
        return doc.object();
    }
    std::optional<QJsonObject> localObject(const QString& name) {
        return app->platform().storage().loadTable(name);
    }
    // Takes the first entry with that name. An unknown name or a configuration without configItems
    // gives an empty object.
    QJsonObject pageEntry(const QJsonObject& config, const QString& name) {
        for (const QJsonValue& v : config.value("configItems").toArray())
            if (v.toObject().value("name").toString() == name) return v.toObject();
        return {};
    }
};
