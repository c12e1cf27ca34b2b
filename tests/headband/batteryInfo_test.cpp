// The charging popup: guide texts, the count-up between reports, the
// charged look and closing.
#include "headband/batteryInfo.h"

#include "orvell_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace orvtest;
using headband::BatteryInfo;
using headband::BatteryReport;

// Drives the popup by feeding it battery reports and moving a fake clock, then reads what it
// showed from the recorded alert. The test shares each alert object, so one taken from
// alerts.last() keeps showing later changes to its texts. The info member comes last because it is
// built from sched, strings and the alerts hook, which captures a pointer to alerts.
struct BatteryInfoTest : ::testing::Test {
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler sched{clock, &dispatcher};
    AppStrings strings{QString()};
    FakeAlerts alerts;
    BatteryInfo info{{.scheduler = sched, .strings = strings, .showAlert = alerts.hook()}};

    // A report at the charger after one at `before` percent.
    static BatteryReport charging(double percent, double before, const QString& beforeVolts = "3.70") {
        return {"4.60", percent, beforeVolts, before, "0"};
    }
};

// The expected times follow two rates: 24 seconds per percent up to 80 and 450 seconds per percent
// above it. From 50, 30 * 24 = 720 s gives 00:12:00, and 10 * 450 = 4500 s more gives 01:27:00.
// From 85, 5 * 450 = 2250 s gives 00:37:30. Stages already passed are left out, so 100 gives an
// empty text.
TEST_F(BatteryInfoTest, TheGuideCountsTheStagesFromTheStartingCharge) {
    struct Case {
        double percent;
        const char* guide;
    };
    const Case cases[] = {
        {50, "Charging Guide\n00:12:00 = 80%  \n01:27:00 = 90%\n02:42:00 = 100%"},
        {85, "Charging Guide\n00:37:30 = 90%\n01:52:30 = 100%"},
        {95, "Charging Guide\n00:37:30 = 100%"},
        {100, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BatteryInfo::chargingGuide(c.percent), c.guide) << c.percent;
}

TEST_F(BatteryInfoTest, OpensAtTheChargerAndCountsUpEachSecond) {
    // Same 50 percent and same last "0" as the report that opens the popup, but 3.90 in place of
    // 4.60 as the first value.
    info.updateBatteryInfo({"3.90", 50, "3.95", 51, "0"});   // not on the charger
    EXPECT_FALSE(info.isOpen());
    info.updateBatteryInfo(charging(50, 50, "3.72"));
    ASSERT_TRUE(info.isOpen());
    auto a = alerts.last();
    EXPECT_EQ(a->title, "ORVELL RECHARGING");
    EXPECT_TRUE(a->request.warning);
    EXPECT_TRUE(a->request.largeText);
    EXPECT_EQ(a->message1, "Timer (00:00:00)");
    EXPECT_EQ(a->message2, "Charging Guide\n00:12:00 = 80%  \n01:27:00 = 90%\n02:42:00 = 100%");
    EXPECT_EQ(a->noteLine, "Battery : 50% , 3.72v");
    // One second short of the 24 that a percent takes at this level, so the charge still reads 50;
    // the volts have already changed from the reported 3.72 to 3.3.
    sched.advanceBy(23000);
    EXPECT_EQ(a->noteLine, "Battery : 50% , 3.3v");
    sched.advanceBy(1000);
    EXPECT_EQ(a->message1, "Timer (00:00:24)");
    EXPECT_EQ(a->noteLine, "Battery : 51% , 3.3v");
    EXPECT_EQ(info.chargingTime(), 24);

    // A report in between shows the reported value until the next second.
    info.updateBatteryInfo(charging(53, 51));
    // The reported 53 is only displayed: the count-up keeps its own 51 and writes it back on the
    // next tick.
    EXPECT_EQ(a->noteLine, "Battery : 53%");
    sched.advanceBy(1000);
    EXPECT_EQ(a->noteLine, "Battery : 51% , 3.3v");
    EXPECT_EQ(alerts.shown.size(), 1u);
}

TEST_F(BatteryInfoTest, FromNinetyFivePercentTheCountUpReachesOneHundred) {
    info.updateBatteryInfo(charging(95, 95));
    auto a = alerts.last();
    EXPECT_EQ(a->message2, "Charging Guide\n00:37:30 = 100%");
    sched.advanceBy(450 * 1000);
    EXPECT_EQ(a->noteLine, "Battery : 96% , 3.7v");
    // Four more percent at 450 s each: 96 + 1800 / 450 = 100.
    sched.advanceBy(1800 * 1000);
    EXPECT_EQ(info.percentage(), 100);
    sched.advanceBy(60 * 1000);   // no stage left: stays at 100
    EXPECT_EQ(a->noteLine, "Battery : 100% , 3.7v");
}

TEST_F(BatteryInfoTest, AFullReportSwitchesToTheChargedLookAndStopsTheTimer) {
    info.updateBatteryInfo(charging(85, 85));
    auto a = alerts.last();
    EXPECT_EQ(a->message2, "Charging Guide\n00:37:30 = 90%\n01:52:30 = 100%");
    sched.advanceBy(5000);
    // Restyles the alert that is already open, which is why a sees the new title and icon.
    info.updateBatteryInfo(charging(100, 85));
    EXPECT_EQ(a->title, "ORVELL CHARGED");
    EXPECT_EQ(a->background, "purpleLight");
    EXPECT_EQ(a->titleIcon, "success.png");
    EXPECT_EQ(a->message1, "Timer (00:00)");
    EXPECT_EQ(a->noteLine, "Battery : 100%");
    EXPECT_FALSE(info.timerRunning());
    sched.advanceBy(5000);
    EXPECT_EQ(a->message1, "Timer (00:00)");
}

TEST_F(BatteryInfoTest, OffTheChargerOrOkClosesAndTheNextChargerReportOpensAnew) {
    info.updateBatteryInfo(charging(60, 60));
    auto first = alerts.last();
    info.updateBatteryInfo({"4.10", 60, "4.60", 60, "1"});
    EXPECT_FALSE(info.isOpen());
    EXPECT_TRUE(first->removed);
    EXPECT_FALSE(info.timerRunning());
    EXPECT_EQ(info.batteryPercentageTxt(), "");

    info.updateBatteryInfo(charging(70, 60));
    ASSERT_EQ(alerts.shown.size(), 2u);
    // The fake marks itself closed and calls onClose with button 1, which is how info learns of
    // it.
    alerts.last()->press(1);
    EXPECT_FALSE(info.isOpen());
    EXPECT_FALSE(info.timerRunning());
    info.updateBatteryInfo(charging(71, 70, "4.60"));
    ASSERT_EQ(alerts.shown.size(), 3u);
    EXPECT_EQ(alerts.last()->noteLine, "Battery : 70% , 4.60v");   // the latest values before it
}

TEST_F(BatteryInfoTest, TheFirstReportEverAtTheChargerStartsFromItsOwnValues) {
    // Before any report the headband's values are the initial 100 % and
    // "Unknown"; a popup from them would call a half-empty battery charged.
    info.updateBatteryInfo({"4.60", 40, std::nullopt, std::nullopt, std::nullopt});
    auto a = alerts.last();
    // last() is null when nothing was shown, so this has to stop the test before a is
    // dereferenced.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->title, "ORVELL RECHARGING");
    EXPECT_EQ(a->noteLine, "Battery : 40% , 4.60v");
    EXPECT_TRUE(info.timerRunning());
}

} // namespace
