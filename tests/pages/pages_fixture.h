#pragma once
// The whole app on virtual time with the headband ready, for the pages the
// main screen hosts: open a page, run a manual session beside it.
#include "support/app_fixture.h"

#include "app/main.h"
#include "core/settingsData.h"
#include "training/chart_screen.h"

#include <QStringList>

namespace pagestest {

struct PagesFixture : AppFixture {
    training::ChartScreen* screen = nullptr;

    void start(AppOptions opts) {
        startApp(withRecordingPlugin(std::move(opts)));
        advance(0.3);
        screen = dynamic_cast<training::ChartScreen*>(app->platform().scenes().getScene(startup::kMainSceneName));
        ASSERT_NE(screen, nullptr);
        app->patterns().setPatternSelected("Stabilize", false);
        app->state().isAssessment = false;
        // The training pages' start-help bubble holds the touches until its "Ok".
        app->settings().set("showStartStopHelp", false);
        headband::Orvell& o = app->orvell();
        o.isORVConnected = true;
        o.isContactGood = true;
        o.hasReceivedBatteryState = true;
        o.batteryPercentage = 80;
        if (app->state().headsetIcon) app->state().headsetIcon->setSequence("green");
        app->state().StartStop_btn.setEnabled(true);
    }
    void start() { start(options()); }
    void page(const QString& code) {
        app->state().changeScreen(code);
        advance(0.2);
    }
    // A manual session from the current page.
    void startManual() {
        app->settings().setInMemory("isPresetSession", false);
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Manual Session");
        screen->sessionButtonClicked();
        ASSERT_EQ(screen->startStopLabel(), "Stop");
    }
    void bandSecond(const QString& levels = "10,10,10,10,10,10,10,10,10") {
        plugin->send(plat::OrvellCode::BANDLEVELS, levels);
        advance(1.0);
    }
    plat::DisplayObject* byId(const QString& id) const { return app->platform().display().stage().findById(id); }
    QString textOf(const QString& id) const {
        auto* t = dynamic_cast<plat::Text*>(byId(id));
        return t ? t->text() : QStringLiteral("<none>");
    }
};

} // namespace pagestest
