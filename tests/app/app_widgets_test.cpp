// The training widgets the running app carries for screens still to come:
// the pattern name entry and the threshold editor open by name over the
// main screen, and the chart-image client takes its address from the run's
// configuration.
#include "app/main.h"
#include "platform/native_text.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QDir>

namespace {

struct AppWidgetsTest : AppFixture {
    static QString outDir() {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
        QDir().mkpath(dir);
        return dir;
    }
};

TEST_F(AppWidgetsTest, TheNameEntryOpensOverTheChartPageAndRetitlesIt) {
    App& a = startApp();
    advance(1);
    a.state().changeScreen("CT");
    advance(1);
    plat::SceneManager& scenes = a.platform().scenes();
    ASSERT_TRUE(scenes.hasScene(training::EnterNamePopup::kName));
    ASSERT_TRUE(scenes.hasScene(training::ThresholdPopup::kName));
    ASSERT_TRUE(a.enterName());
    a.enterName()->show();
    advance(0.6);
    ASSERT_TRUE(a.enterName()->isOpen());
    ASSERT_TRUE(a.platform().display().capture(outDir() + "/app_enterName.png", 2));
    a.enterName()->field()->setText("Morning focus");
    ASSERT_TRUE(probe::tap(a.platform().display(), "enterNameSaveBg"));
    advance(0.2);
    EXPECT_FALSE(a.enterName()->isOpen());
    EXPECT_TRUE(a.patterns().patternExists("Morning focus"));
    EXPECT_EQ(probe::textOf(a.platform().display(), "patternTxt"), "Morning focu...");
    EXPECT_EQ(a.settings().getString("lastNormalPattern"), "Morning focus");

    a.thresholdPopup()->show();
    advance(0.1);
    EXPECT_TRUE(a.thresholdPopup()->isOpen());
    ASSERT_TRUE(probe::tap(a.platform().display(), "thresholdClose_btn"));
    advance(0.2);
    EXPECT_FALSE(a.thresholdPopup()->isOpen());
    EXPECT_TRUE(a.platform().storage().exists("thresholdsData.json"));
}

TEST_F(AppWidgetsTest, TheChartImageAddressComesFromTheConfiguration) {
    AppOptions o = options();
    o.config = cloud::ServiceConfig(QJsonObject{{"chartImageUrl", " http://charts.test/chart "}});
    App& a = startApp(std::move(o));
    EXPECT_EQ(a.chartImages().baseUrl(), "http://charts.test/chart");
}

} // namespace
