#pragma once
// A started app with a headband that reports nothing unless a test says so,
// and the settings overlay opened from the main screen's bottom bar.
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include "platform/widget_scroll.h"
#include "settings/settings_popup.h"
#include "training/chart_screen.h"

#include <QJsonObject>

struct SettingsFixture : AppFixture {
    App& start() {
        App& a = startApp(withRecordingPlugin(options()));
        advance(1);
        return a;
    }
    plat::Display& display() { return app->platform().display(); }
    settings::SettingsPopup* popup() {
        return dynamic_cast<settings::SettingsPopup*>(
            app->platform().scenes().getScene(QString::fromLatin1(settings::SettingsPopup::kName)));
    }
    bool overlayOpen() {
        return app->platform().scenes().getSceneName(QStringLiteral("overlay")) ==
               QLatin1String(settings::SettingsPopup::kName);
    }
    training::ChartScreen* screen() {
        return dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(QStringLiteral("main")));
    }
    // The bottom bar's settings button, as a finger presses it.
    settings::SettingsPopup* openOverlay() {
        EXPECT_TRUE(probe::tap(display(), QStringLiteral("settings_btn")));
        advance(0.3);
        return popup();
    }
    // A tap on the object with that id, then the 100 ms delays.
    void tapId(const QString& id, double wait = 0.05) {
        ASSERT_TRUE(probe::tap(display(), id)) << id.toStdString();
        advance(wait);
    }
    // Scrolls a tab's list so that its end (or its start) shows.
    void scroll(const QString& scrollId, const QString& edge) {
        auto* sv = plat::Control::of<plat::ScrollView>(display().findById(scrollId));
        ASSERT_TRUE(sv) << scrollId.toStdString();
        sv->scrollTo(edge);
        advance(0.05);
    }
    // The settings record as stored in "settingsData.json".
    QJsonObject stored() {
        return app->platform().storage().loadTable(QStringLiteral("settingsData.json")).value_or(QJsonObject{});
    }
    void headband(int code, const QString& data) { app->orvell().orvellListener({code, data}); }
};
