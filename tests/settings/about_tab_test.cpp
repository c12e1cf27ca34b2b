// The About tab: its rows at build and live, the battery panel, the
// diagnostics and support mails and the contact switch.
#include "settings_fixture.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "platform/device.h"
#include "platform/orv_bluetooth.h"

namespace {

using settings::SettingsPopup;
namespace rules = settings::rules;

struct AboutTabTest : SettingsFixture {
    void openAbout() {
        openOverlay();
        tapId("tabAbout");
    }
    QString row(const QString& label) { return probe::textOf(display(), "aboutValue_" + label); }
};

TEST(SettingsRules, UpTimeIsRoundedToWholeSecondsInTwoDigitParts) {
    EXPECT_EQ(rules::upTimeText(3725 * 1000), "01:02:05");
    EXPECT_EQ(rules::upTimeText(59600), "00:01:00");
    EXPECT_EQ(rules::upTimeText(100LL * 3600 * 1000), "100:00:00");
    EXPECT_EQ(rules::upTimeText(499), "00:00:00");
}

TEST(SettingsRules, BatteryStateWords) {
    struct Case {
        const char* state;
        const char* volts;
        const char* word;
    };
    for (const Case& c : {Case{"0", "3.9", "Discharging"}, Case{"1", "3.9", "Charging"}, Case{"2", "4.1", "Charged"},
                          Case{"3", "4.6", "Charging"}, Case{"3", "4.5", "Charging"}, Case{"3", "4.49", "Unkown"},
                          Case{"Unknown", "Unknown", "Unkown"}, Case{"3", "", "Unkown"}})
        EXPECT_EQ(rules::batteryStateWord(c.state, c.volts), c.word) << c.state << " " << c.volts;
}

TEST_F(AboutTabTest, BeforeAnyEventTheRowsShowTheInitialFormsAndThePanelTheUnknownBattery) {
    App& a = start();
    advance(3725 - 1);   // up 3725 s when the tab is built
    openAbout();
    EXPECT_EQ(row("Up Time"), "01:02:05");
    EXPECT_EQ(row("State"), "Unknown");
    EXPECT_EQ(row("Battery"), "Unknown");
    EXPECT_EQ(row("Contact"), "0,0");
    EXPECT_EQ(row("Signal"), "000,000");
    EXPECT_EQ(row("PF"), "0");
    EXPECT_EQ(row("Internet"), a.state().isConnection ? "Yes" : "No");
    EXPECT_EQ(row("Baseline"), QString::number(a.state().currentPattern.baseLine));
    EXPECT_EQ(row("Version"), a.state().versionNo);

    tapId("batteryUtility_btn");
    EXPECT_EQ(probe::textOf(display(), "batteryLine1"), "Battery  100 %");
    EXPECT_EQ(probe::textOf(display(), "batteryLine2"), "Battery Voltage  Unknown v");
    EXPECT_EQ(probe::textOf(display(), "batteryLine3"), "Battery State  Unkown");
    EXPECT_EQ(probe::textOf(display(), "batteryLine6"), "Shut Down (0%)");
    tapId("batteryPanelClose_btn");
    EXPECT_FALSE(display().findById("batteryPanel"));
}

TEST_F(AboutTabTest, TheHeadbandRowsFollowItsEventsUntilTheOverlayHides) {
    App& a = start();
    openAbout();
    headband(plat::OrvellCode::BATTERYLEVEL, "3,4.6,80");
    EXPECT_EQ(row("Battery"), "4.6");
    EXPECT_EQ(row("State"), "Charging");
    // The headband link's charging alert may cover the tab now: the panel opens from the button's handler.
    popup()->showBatteryUtility();
    EXPECT_EQ(probe::textOf(display(), "batteryLine3"), "Battery State  Charging");
    EXPECT_EQ(probe::textOf(display(), "batteryLine1"), "Battery  80 %");
    // The panel keeps the values of its opening.
    headband(plat::OrvellCode::BATTERYLEVEL, "0,3.9,70");
    EXPECT_EQ(probe::textOf(display(), "batteryLine1"), "Battery  80 %");
    EXPECT_EQ(row("State"), "Discharging");
    popup()->showBatteryUtility();
    EXPECT_EQ(probe::textOf(display(), "batteryLine1"), "Battery  70 %");
    tapId("batteryPanelClose_btn");
    EXPECT_FALSE(display().findById("batteryPanel"));

    headband(plat::OrvellCode::PEAKFREQUENCY, "11.5");
    EXPECT_EQ(row("PF"), "11.5");
    headband(plat::OrvellCode::SIGNALQUALITY, "77");
    EXPECT_EQ(row("Signal"), "77");
    // Another tab keeps the rows live.
    tapId("tabSettings");
    headband(plat::OrvellCode::SERIALNUMBER, "ORV42");
    tapId("tabAbout");
    EXPECT_EQ(row("Orvell ID"), "ORV42");

    EXPECT_FALSE(a.state().AboutTxtTbl.isEmpty());
    tapId("settingsClose_btn", 0.4);
    EXPECT_TRUE(a.state().AboutTxtTbl.isEmpty());
}

TEST_F(AboutTabTest, TheDiagnosticsMailListsTheSixteenRowsAsShown) {
    App& a = start();
    std::vector<plat::MailMessage> mails;
    a.platform().device().setMailer([&](const plat::MailMessage& m, plat::ComposedMail&) {
        mails.push_back(m);
        return true;
    });
    openAbout();
    headband(plat::OrvellCode::PEAKFREQUENCY, "9.25");
    const QString text = popup()->buildDiagnosticsText();
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 17);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(lines[1].startsWith("Version : Version: "));
    EXPECT_EQ(lines[10], "PF : 9.25");
    EXPECT_TRUE(lines[16].startsWith("Up Time : 00:00:0"));
    tapId("aboutMail_btn");
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].subject, "Orvell Diagnostics");
    EXPECT_EQ(mails[0].body, "Here is my Orvell Diagnostics \n" + popup()->buildDiagnosticsText());

    tapId("aboutLinkSupport", 0.2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].subject, "Orvell Solvane Support Request");
    EXPECT_EQ(mails[1].body, "I have a question about the Orvell Solvane App:");
}

TEST_F(AboutTabTest, TheContactSwitchWritesItsKeyAndShowsTheContactReadout) {
    App& a = start();
    plat::Group* holder = display().newGroup();
    a.state().contactTxt = display().newText(holder, "contact", 10, 10, QString(), 12);
    a.state().contactTxt->setVisible(false);
    openAbout();
    tapId("isNewSensorSettingsOn");
    EXPECT_TRUE(stored().value("isNewSensorSettingsOn").toBool());
    EXPECT_TRUE(a.state().contactTxt->isVisible());
    tapId("isNewSensorSettingsOn");
    EXPECT_FALSE(stored().value("isNewSensorSettingsOn").toBool());
    EXPECT_FALSE(a.state().contactTxt->isVisible());
}

TEST_F(AboutTabTest, RawDataRowOnlyWhileRawDataIsSavedAndTheLegalLinksOpenTheirOverlayInTheSettingsPlace) {
    App& a = start();
    openAbout();
    EXPECT_FALSE(probe::shows(display(), "aboutSaveRawData"));
    EXPECT_TRUE(probe::shows(display(), "aboutSaveSessionData"));
    EXPECT_TRUE(probe::shows(display(), "archiveLink"));
    tapId("settingsClose_btn", 0.4);

    a.settings().set("saveRawData", true);
    for (const char* link : {"Privacy", "Medical"}) {
        SCOPED_TRACE(link);
        openAbout();
        EXPECT_TRUE(probe::shows(display(), "aboutSaveRawData"));
        tapId(QStringLiteral("aboutLink") + link, 0.4);
        EXPECT_EQ(a.platform().scenes().getSceneName("overlay"),
                  QLatin1String(link) == QLatin1String("Privacy") ? SettingsPopup::kPrivacyOverlay
                                                                  : SettingsPopup::kMedicalOverlay);
        // The settings overlay's hide step ran.
        EXPECT_TRUE(a.state().AboutTxtTbl.isEmpty());
        a.platform().scenes().hideOverlay(false, {}, 0);
        advance(0.3);
    }
}

// The user's function bits, when they arrive, show or hide the two rows;
// the slot is empty once the overlay is gone.
TEST_F(AboutTabTest, TheFunctionLabelsFollowTheSavedDataSwitches) {
    App& a = start();
    openAbout();
    ASSERT_TRUE(a.state().setFunctionLabels);
    const struct {
        bool session, raw;
    } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        a.settings().setInMemory("saveSessionData", c.session);
        a.settings().setInMemory("saveRawData", c.raw);
        a.state().setFunctionLabels();
        for (const char* id : {"aboutSaveSessionData", "archiveLink", "archive_btn"})
            EXPECT_EQ(probe::shows(display(), id), c.session) << id;
        EXPECT_EQ(probe::shows(display(), "aboutSaveRawData"), c.raw);
    }
    tapId("settingsClose_btn", 0.4);
    EXPECT_FALSE(a.state().setFunctionLabels);
}

} // namespace
