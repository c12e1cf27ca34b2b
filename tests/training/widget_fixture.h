#pragma once
// A whole platform on virtual time for the chart widgets (their pictures and
// fonts come from the build's resources), with the app's dark stage and a
// helper that saves the screen for a look afterwards.
#include "platform/display.h"
#include "platform/platform.h"
#include "support/platform_options.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace widgets {

struct WidgetFixture : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Display& d = platform.display();

    WidgetFixture() { d.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0); }

    void advance(int ms) { platform.scheduler().advanceBy(ms); }

    // Saves the whole screen as solvane-test-out/<name>.png in the temporary folder.
    void screenshot(const QString& name) {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        ASSERT_TRUE(d.capture(dir + QLatin1Char('/') + name + QStringLiteral(".png"), 2));
    }

    template <typename T = plat::DisplayObject> T* byId(const QString& id) const {
        return qobject_cast<T*>(d.findById(id));
    }
};

} // namespace widgets
