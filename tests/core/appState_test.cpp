/*
 * Checks the values a fresh AppState holds and the text helpers that clean a device name, describe
 * the device and word the version. The helpers are plain calls without shared state, so these
 * tests do not depend on their order.
 */
#include "core/AppState.h"

#include <gtest/gtest.h>

namespace {

TEST(AppStateFirstValues, HoldTheStartUpValues) {
    const AppState s;
    EXPECT_EQ(s.curScreen, QStringLiteral("Main"));
    EXPECT_TRUE(s.isAssessment);
    EXPECT_TRUE(s.isServerReady);
    EXPECT_FALSE(s.isLogin);
    EXPECT_FALSE(s.isConnection);
    EXPECT_EQ(s.sudScore, -1);
    EXPECT_EQ(s.totalSessionsToday, 1);
    EXPECT_EQ(s.currentDate, QStringLiteral("appStart"));
    EXPECT_FALSE(s.session_id.has_value());
    EXPECT_FALSE(s.stopSession);
    EXPECT_EQ(s.settingsData, nullptr);
}

// A name is cut at the first cut point that is not its first character, and leftover punctuation
// and non-ASCII letters are then dropped.
TEST(AppStateFirstValues, DeviceNameCleaning) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"Lab's iPhone", u"Lab"},
        {u"My iPhone", u"My"},
        {u"iPad", u"iPad"},
        {u"'Work' phone", u"Work"},     // punctuation first is no cut point; the blank is
        {u"Café-Tab", u"Caf"},          // the hyphen cuts, the non-ASCII letter goes
        {u" lead", u"lead"},            // a blank first is no cut point either
        {u"", u""},
    };
    for (const auto& [name, cleaned] : cases)
        EXPECT_EQ(appstate::cleanDeviceName(QString::fromUtf16(name)), QString::fromUtf16(cleaned))
            << QString::fromUtf16(name).toStdString();
}

TEST(AppStateFirstValues, DeviceDescription) {
    // An iPad with 2048 gets the word air. The other rows get no such word, yet the blank before
    // it stays.
    EXPECT_EQ(appstate::deviceDescription("iPhone OS", "16.7", "iPad", 2048), QStringLiteral("ios 16.7, iPad air"));
    EXPECT_EQ(appstate::deviceDescription("iPhone OS", "17.0", "iPhone", 2436), QStringLiteral("ios 17.0, iPhone "));
    EXPECT_EQ(appstate::deviceDescription("Android", "13", "Pixel", 1334), QStringLiteral("Android 13, Pixel "));
    EXPECT_EQ(appstate::deviceDescription("", "", "", 0), QStringLiteral(" ,  "));
}

TEST(AppStateFirstValues, VersionText) {
    // With false first, 578 is the build and the version is a fixed 4.14.8; with true, the text is
    // the version and the number, 412, is the build.
    EXPECT_EQ(appstate::versionText(false, "578", 0, true), QStringLiteral("Version: 4.14.8 Build: 578 (Beta)"));
    EXPECT_EQ(appstate::versionText(true, "4.15.0", 412, true), QStringLiteral("Version: 4.15.0 Build: 412 (Beta)"));
    EXPECT_EQ(appstate::versionText(false, "578", 0, false), QStringLiteral("Version: 4.14.8 Build: 578"));
}

} // namespace
