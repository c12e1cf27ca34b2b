/*
 * Checks the table of interface texts: which keys it has and in what order, what a lookup returns,
 * and how the language is chosen. GetAppString() goes from a key to its record and on to the text
 * of the current language, with English as the fallback, and hands an unknown key back as its own
 * text. The portal host given to the constructor is worked into several texts. The key list is
 * spelled out in full here, so adding, renaming or moving an entry means changing it too.
 */
#include "core/appStrings_lib.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// A made-up host, so a text that names it can only have got it from the constructor.
const QString kHost = QStringLiteral("portal.example.test");

struct Lookup {
    const char16_t* key;
    const char16_t* expected;
};

TEST(AppStrings, LookupsFollowTheTableAndPassUnknownKeysThrough) {
    const AppStrings strings(kHost);
    // Several keys look like their texts, which hides whether a lookup found anything: LogOut is a
    // key with the text Log Out, while Log Out is no key and comes back as written.
    const Lookup cases[] = {
        {u"Orvell", u"Orvell"},
        {u"Bars_n_Thresholds", u"Bars & Thresholds"},
        {u"Zazovo", u"Zazovo"},                       // English, not the Japanese placeholder
        {u"EmailAndPasswordMandatory", u""},          // an empty text, not the key
        {u"Low Battery", u"Low Battery"},             // not in the table: shown as written
        {u"LogOut", u"Log Out"},
        {u"Log Out", u"Log Out"},
        {u"Move_n_Delete", u"Move &\nDelete"},
        {u"patternLoadedAndUsedInNextSession", u" is now loaded\nand will be used for your\nnext session"},
        {u"PressKeyFor2Sec", u"Press Key For 2 Seconds To Unlock"},
        {u"doNotHaveAccount", u"Don't have an account?"},
        {u"UploadSessionData", u"Save Session Data"},
        {u"Time(Min.)", u"Time(Min.)"},
        {u"Warm Up/Evaluate", u"Warm Up/Evaluate"},
        {u"", u""},
        {u"OrvellDataCanViewedAt", u"Your Orvell Data Can Be Viewed At portal.example.test"},
        {u"ByLoggingOutDataWillNot", u"By Logging Out Your Orvell Data Will Not Be Available On portal.example.test"},
        {u"orvell", u"orvell"},                        // keys are case-sensitive
    };
    for (const Lookup& c : cases) {
        const QString key = QString::fromUtf16(c.key);
        EXPECT_EQ(strings.GetAppString(key), QString::fromUtf16(c.expected)) << key.toStdString();
    }
}

// Null and empty are told apart: a null key gives a null string, while a record whose text is
// empty gives an empty string that is not null. The empty key is itself an entry in the table.
TEST(AppStrings, NoKeyGivesNoTextButAnEmptyRecordGivesAnEmptyText) {
    const AppStrings strings(kHost);
    EXPECT_TRUE(strings.GetAppString(QString()).isNull());
    EXPECT_FALSE(strings.GetAppString(QStringLiteral("EmailAndPasswordMandatory")).isNull());
    EXPECT_FALSE(strings.GetAppString(QStringLiteral("")).isNull());
}

TEST(AppStrings, EveryKeyIsPresentInTableOrder) {
    // The list is split at the bars. The two bars after EmailAndPasswordMandatory enclose an empty
    // key; split() keeps empty parts by default, so it counts towards the 146.
    const QStringList expected = QString::fromUtf16(
        u"Solvane|CustomiseYourSession|Home|Session Report|Drovana|Orvell|Zazovo|Pattern|RESULTS|BFV Index|Count|"
        u"time|Magnitude|Baseline|PressKeyFor2Sec|Demonstration Mode|Warm Up/Evaluate|Warm Up|Stabilize|Evaluate|"
        u"Easy|Medium|Hard|Delta|Theta|Low Alpha|High Alpha|SMR|Low Beta|Beta|High Beta|Gamma|Manual Training|"
        u"Preset Session|Setting Thresholds|Setting Thresholds Paused|Finding Baseline|Discover|Pairing|Orvells|"
        u"BelowIsListOf|availableForPairing|tapOneToSelect|Give this|aFriendlyName|turnOrvellOn|About|Settings|"
        u"Delete Selected Pattern|Load Selected Pattern|Save New Pattern|Discover Orvells|Bars_n_Thresholds|Pheno|"
        u"Tone Feedback|Auto Baseline|Screen Capture|Rewards Feedback|Feedback Frequency|Manage Patterns|Patterns|"
        u"Load|Save|Move_n_Delete|Ambience|Off|Music|ManageBrainPattern|LoadBrainPattern|SaveBrainPattern|Version|"
        u"Platform|Library|Orvell ID|Firmware|Contact|Signal|Battery|State|Internet|No Internet|Server|MF|PF|"
        u"EmailSessionData|UploadSessionData|Medical|Privacy|Support|SaveRawEEGData|Archive|Log In|"
        u"doNotHaveAccount|DataCollectionConsent|dataConsentStr|HERE|Current User|EmailAndPassMandatory|"
        u"networkError|wrongUserNameOrPass|EmailMandatory|ForgotYourPassword|RegisterNow|LogInSuccess|"
        u"OrvellDataCanViewedAt|OrvellDataCanViewedAtFirebase|OrvellDataCanViewedAtWebDashboard|"
        u"ByLoggingOutDataWillNot|ByLoggingOutDataWillNotAtFirebase|ByLoggingOutDataWillNotAtWebDashboard|LogOut|"
        u"RegisteredSuccessfully|UserRegistrationFailed|EnterValidEmail|EmailAndPasswordMandatory||Breathing|"
        u"Inhale|Pause|Exhale|Relax|Balance|Energy|Custom|Hold|Rate|Voice|Breath|LifestylePillars|Reports|"
        u"NoLifestylePillarsData|Save Pillars|Interventions|ComingSoon|ExcellentWork|GreatWork|GoodWork|"
        u"DontGiveUp|Ok|SelectTrainingPattern|Time(Min.)|patternLoadedAndUsedInNextSession|LoadedPattern|Pelorin|"
        u"PelorinDevices|turnPelorinOn")
                                     .split(QLatin1Char('|'));
    // Checks the list above before the table is compared with it, so a slip in the typed text
    // stops the test here.
    ASSERT_EQ(expected.size(), 146);
    const AppStrings strings(kHost);
    EXPECT_EQ(strings.keys(), expected);
    for (const QString& key : expected) EXPECT_NE(strings.record(key), nullptr) << key.toStdString();
}

TEST(AppStrings, JapaneseRepeatsEnglishExceptTwentySixPlaceholders) {
    const AppStrings strings(kHost);
    QStringList differing;
    for (const QString& key : strings.keys()) {
        const AppStrings::Texts* t = strings.record(key);
        ASSERT_NE(t, nullptr);
        // The 26 keys collected here run without a break from Zazovo to Gamma in table order.
        if (t->ja != t->en) differing.push_back(key);
    }
    const QStringList expected = QString::fromUtf16(
        u"Zazovo|Pattern|RESULTS|BFV Index|Count|time|Magnitude|Baseline|PressKeyFor2Sec|Demonstration Mode|"
        u"Warm Up/Evaluate|Warm Up|Stabilize|Evaluate|Easy|Medium|Hard|Delta|Theta|Low Alpha|High Alpha|SMR|"
        u"Low Beta|Beta|High Beta|Gamma")
                                     .split(QLatin1Char('|'));
    // Compared as sets because membership is what matters here; the order of the keys is pinned by
    // the test before.
    EXPECT_EQ(QSet<QString>(differing.begin(), differing.end()), QSet<QString>(expected.begin(), expected.end()));

    AppStrings japanese(kHost, QStringLiteral("ja"));
    EXPECT_NE(japanese.GetAppString(QStringLiteral("Zazovo")), QStringLiteral("Zazovo"));
    // An empty text stays empty in Japanese too, rather than giving way to the key.
    EXPECT_EQ(japanese.GetAppString(QStringLiteral("EmailAndPasswordMandatory")), QString());
    EXPECT_EQ(japanese.GetAppString(QStringLiteral("Low Battery")), QStringLiteral("Low Battery"));
    japanese.setLanguage(QStringLiteral("fr"));   // no text in that language: English
    EXPECT_EQ(japanese.GetAppString(QStringLiteral("Zazovo")), QStringLiteral("Zazovo"));
}

TEST(AppStrings, ConsentParagraphNamesTheAppAndThePortalHost) {
    const AppStrings strings(kHost);
    const QString text = strings.GetAppString(QStringLiteral("dataConsentStr"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Solvane "))) << text.toStdString();
    EXPECT_TRUE(text.contains(kHost));
    EXPECT_TRUE(text.endsWith(QStringLiteral("The complete privacy policy can be viewed")));
    // Loose bounds on the length catch a lost or doubled part without repeating the paragraph in
    // the test.
    EXPECT_GT(text.size(), 250);
    EXPECT_LT(text.size(), 380);
    EXPECT_EQ(strings.record(QStringLiteral("dataConsentStr"))->ja, text);
}

} // namespace
