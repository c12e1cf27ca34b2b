/*
 * Builds the App under test and drives its clock by hand. Paths from options() lie inside the
 * fixture's QTemporaryDir, so a second App finds the first one's documents. startApp() goes
 * through makeApp(), then registers the scenes before start-up runs. advance() dereferences app,
 * so an App must be made first.
 */
#include "support/app_fixture.h"

#include "app/app_runner.h"
#include "app/main.h"

#include <cmath>

AppOptions AppFixture::options(const QString& device) const {
    AppOptions o;
    o.platform.documentsDir = documentsDir();
    o.platform.temporaryDir = tmp.filePath(QStringLiteral("tmp"));
    o.platform.cachesDir = tmp.filePath(QStringLiteral("caches"));
    o.platform.exportDir = tmp.filePath(QStringLiteral("exported"));
    o.platform.secretsFile = tmp.filePath(QStringLiteral("private/secrets.json"));
    o.platform.virtualTime = true;
    o.platform.offscreen = true;
    o.platform.audioOutput = false;
    o.platform.device = device;
    o.config = cloud::ServiceConfig{};
    o.randomSeed = 1;
    return o;
}

App& AppFixture::makeApp(AppOptions opts) {
    // The old App is destroyed before its successor is built, so the two never use the same
    // folders at once.
    app.reset();
    plugin = nullptr;
    if (opts.platform.headbandPlugin) {
        auto make = opts.platform.headbandPlugin;
        // The wrapper calls the copy in make, since the option itself is being overwritten. plugin
        // only borrows the object and is null for another plugin type.
        opts.platform.headbandPlugin = [this, make] {
            auto made = make();
            plugin = dynamic_cast<RecordingPlugin*>(made.get());
            return made;
        };
    }
    app = std::make_unique<App>(std::move(opts));
    return *app;
}

App& AppFixture::startApp(AppOptions opts) {
    App& a = makeApp(std::move(opts));
    app::registerScenes(a);
    startup::runStartup(a);
    return a;
}

AppOptions AppFixture::withRecordingPlugin(AppOptions opts) {
    opts.platform.headbandPlugin = [] { return std::make_unique<RecordingPlugin>(); };
    return opts;
}

void AppFixture::advance(double seconds) {
    // Rounds to whole milliseconds: 0.0166 s becomes 17 ms.
    app->platform().scheduler().advanceBy(static_cast<qint64>(std::llround(seconds * 1000)));
    // On virtual time the saves in the background are done by the time it ends.
    app->platform().saver().flush();
}
