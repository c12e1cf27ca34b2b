/*
 * Puts a platform on a temporary folder, with settings, strings and app state beside it, and makes
 * a new toolkit from them before each test. Members are declared in dependency order: the
 * initializers read members above them, and destruction runs in reverse, so the toolkit goes
 * before what it was given. Tests then find objects by id, send touches through the display and
 * move the scheduler forward.
 */
#pragma once
// A whole platform on virtual time with the toolkit on top, and helpers to
// touch the screen and move time.
#include "core/AppState.h"
#include "support/platform_options.h"
#include "core/activityIndicator.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/secrets.h"
#include "platform/transition.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace toolkit_test {

struct ToolkitFixture : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Display& d = platform.display();
    plat::Scheduler& sched = platform.scheduler();
    plat::FileSecretStore secrets{tmp.filePath("secrets/secrets.json")};
    SettingsData settings{{.storage = platform.storage(), .secrets = secrets}};
    AppStrings strings{QStringLiteral("portal.example")};
    AppState app;
    std::unique_ptr<tavrik::TavrikLib> tk;

    void SetUp() override { makeToolkit(); }

    // A test may call this again to bring in a reachability source or another config; platform,
    // settings and state carry over.
    void makeToolkit(plat::Reachability* reach = nullptr, tavrik::ToolkitConfig cfg = {}) {
        // Without this, make_unique would build the second toolkit while the first still lives on
        // the same platform.
        tk.reset();
        tk = std::make_unique<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{.platform = platform,
                                                                          .state = app,
                                                                          .settings = settings,
                                                                          .strings = strings,
                                                                          .reachability = reach,
                                                                          .config = cfg});
    }

    double W() const { return d.contentWidth(); }
    double H() const { return d.contentHeight(); }
    void advance(qint64 ms) { sched.advanceBy(ms); }

    QPointF centre(const plat::DisplayObject* o) const { return o->contentBounds().center(); }
    // No virtual time passes between the two touches.
    void tapAt(QPointF p) {
        d.touchBegan(p.x(), p.y());
        d.touchEnded(p.x(), p.y());
    }
    void tap(const plat::DisplayObject* o) { tapAt(centre(o)); }
    plat::DisplayObject* byId(const QString& id) const { return d.findById(id); }

    // Pictures of the tests are kept for a look.
    static QString outDir() {
        // Outside tmp, so the pictures outlive the fixture.
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        return dir;
    }
};

} // namespace toolkit_test
