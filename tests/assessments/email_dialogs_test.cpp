// The two e-mail entry dialogs as components: "OK" with the placeholder as
// the fallback answer, the close button's "Cancelled", the small panel in
// the user mode, and the configuration summary.
#include "assessments/adminDialogs.h"

#include "app/App.h"
#include "platform/native_text.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QJsonArray>
#include <optional>

using namespace assessments;

namespace {

// Only the tick of Breathing varies. The entries are uneven on purpose of coverage: Interventions
// has its time as a string and no itemChecked, and Breathing takes its rhythm from the separate
// "breathing" object.
QJsonObject sampleConfig(bool breathingTicked) {
    return QJsonObject{
        {"assessmentName", "Assess 1"},
        {"modeKind", "Assess"},
        {"baseline", 20},
        {"breathing", QJsonObject{{"rythmInhaleValue", 4}, {"rythmInhaleHoldValue", 0}, {"rythmExhaleValue", 6},
                                  {"rythmExhaleHoldValue", 0}, {"BreathRate", 6}, {"guided", "Voice"}}},
        {"configItems",
         QJsonArray{QJsonObject{{"name", "Pillars"}, {"time", 2}, {"itemChecked", true}},
                    QJsonObject{{"name", "Breathing"}, {"time", 3}, {"itemChecked", breathingTicked}, {"timeKind", "Screen"}},
                    QJsonObject{{"name", "Drovana"}, {"time", 2}, {"itemChecked", false}},
                    QJsonObject{{"name", "Brain Training"}, {"time", 2}, {"itemChecked", true}},
                    QJsonObject{{"name", "Interventions"}, {"time", "6.0"}, {"interventionName", "wel_med_1"}}}},
    };
}

struct EmailDialogsTest : AppFixture {
    std::optional<EmailEntryResult> result;
    int calls = 0;
    void SetUp() override {
        startApp();
        advance(0.3);
    }
    plat::Display& d() { return app->platform().display(); }
    // Clears the previous answer and returns the callback that records the next one, so it is
    // called anew for each showing; otherwise an old answer could satisfy a check.
    EnterEmail::Callback record() {
        calls = 0;
        result.reset();
        return [this](const EmailEntryResult& r) { ++calls, result = r; };
    }
    // Pins the delay of the answer: none 50 ms after the tap, and by 150 ms it should have come.
    // The count must be 0 beforehand, which record() sees to.
    void press(const QString& id) {
        ASSERT_TRUE(probe::tap(d(), id)) << id.toStdString();
        advance(0.05);
        EXPECT_EQ(calls, 0) << "100 ms after the release";
        advance(0.1);
    }
};

// Both dialogs follow the same rule, so each case runs through the plain one and then the one with
// a configuration.
TEST_F(EmailDialogsTest, OkAnswersTheTextOrThePlaceholder) {
    struct Case {
        const char* typed;
        const char* prefill;
        std::optional<QString> input;
    };
    // Typed text wins over the placeholder, and the placeholder stands in for empty text. With
    // both empty the answer is still "OK", but its input has no value rather than an empty string.
    const Case cases[] = {
        {"jane@example.com", "user@example.com", QStringLiteral("jane@example.com")},
        {"", "user@example.com", QStringLiteral("user@example.com")},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SCOPED_TRACE(c.prefill);
        EnterEmail& e = app->adminDialogs()->enterEmail;
        e.show({.callback = record(), .titleText = "Enter Email", .prefill = c.prefill});
        // The prefill becomes the placeholder and not the field's text; the fallback on "OK"
        // depends on that.
        EXPECT_EQ(e.field()->placeholder(), c.prefill);
        EXPECT_EQ(e.field()->inputType(), "email");
        e.field()->setText(c.typed);
        press("enterEmailOK");
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->result, "OK");
        EXPECT_EQ(result->input, c.input);
        EXPECT_FALSE(e.isShown());

        EnterEmailWithConfig& w = app->adminDialogs()->enterEmailWithConfig;
        // record() has emptied result again, so the input checked below can only come from this
        // second dialog.
        w.show({.callback = record(), .prefill = c.prefill, .formMode = "user"});
        w.field()->setText(c.typed);
        press("enterEmailWithConfigOK");
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->input, c.input);
    }
}

// A prefill is given here too, yet the input stays empty: falling back to the placeholder belongs
// to "OK" alone.
TEST_F(EmailDialogsTest, TheCloseButtonCancels) {
    for (const char* id : {"enterEmail", "enterEmailWithConfig"}) {
        SCOPED_TRACE(id);
        // Compares the characters; == on two plain char pointers would compare addresses.
        if (QLatin1String(id) == QLatin1String("enterEmail"))
            app->adminDialogs()->enterEmail.show({.callback = record(), .titleText = "Email", .prefill = "x"});
        else
            app->adminDialogs()->enterEmailWithConfig.show({.callback = record(), .prefill = "x", .formMode = "user"});
        const QString close = QString::fromLatin1(id) + "Close";
        press(close);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->result, "Cancelled");
        EXPECT_FALSE(result->input.has_value());
        // The closed dialog is gone from the display, not just hidden, so a lookup by id finds
        // nothing.
        EXPECT_EQ(d().findById(QString::fromLatin1(id)), nullptr);
    }
}

// The summary needs both a mode other than "user" and a configuration. The first two cases each
// lack one of them and get the small panel.
TEST_F(EmailDialogsTest, TheSummaryShowsOutsideTheUserModeWhenAConfigurationIsGiven) {
    struct Case {
        const char* mode;
        bool withConfig;
        bool summary;
    };
    const Case cases[] = {{"user", true, false}, {"guided", false, false}, {"guided", true, true}, {"assess", true, true}};
    const double H = d().contentHeight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.withConfig);
        EnterEmailWithConfig& w = app->adminDialogs()->enterEmailWithConfig;
        std::optional<QJsonObject> config;
        if (c.withConfig) config = sampleConfig(true);
        // The dialog is shown again while the previous showing is still open, so each call must
        // rebuild the panel. The change from small to large happens between the second and the
        // third case.
        w.show({.callback = record(), .formMode = c.mode, .config = config});
        EXPECT_EQ(w.showsSummary(), c.summary);
        EXPECT_EQ(probe::textOf(d(), "enterEmailWithConfigTitle"), "Enter User Email");
        const QRectF panel = d().findById("enterEmailWithConfigPanel")->contentBounds();
        if (c.summary) {
            // With a summary the panel takes 0.9 of the content height around the middle; without
            // one it is 140 high around a quarter of the height. The tolerance is 1 unit.
            EXPECT_NEAR(panel.height(), 0.9 * H, 1);
            EXPECT_NEAR(panel.center().y(), H / 2, 1);
            EXPECT_EQ(probe::textOf(d(), "enterEmailWithConfigSummary"), configSummaryText(*config));
            EXPECT_TRUE(probe::shows(d(), "enterEmailWithConfigHideKeypad"));
        } else {
            EXPECT_NEAR(panel.height(), 140, 1);
            EXPECT_NEAR(panel.center().y(), 0.25 * H, 1);
            EXPECT_EQ(d().findById("enterEmailWithConfigSummary"), nullptr);
        }
    }
}

// A page normally gives its name, its tick and a divider, and details depend on the page. Pillars
// has a time of 2 that is not printed, while Breathing prints its own. The rhythm 4-0-6-0 is
// inhale, hold, exhale, hold, and the rate 6 comes out as 6.0. Interventions counts as true
// although it has no itemChecked.
TEST(ConfigSummaryTest, ListsThePagesTheirTimesAndTheBaseline) {
    EXPECT_EQ(configSummaryText(sampleConfig(true)),
              "Name:Assess 1\nMode:Assess\n------------\n"
              "Pillars:true\n------------\n"
              "Breathing:true\n\tTime:3\n\tRyhthm:4-0-6-0\n\tRate:6.0\n\tGuide:Voice\n------------\n"
              "Drovana:false\n------------\n"
              "------------\n"   // Brain Training adds no line of its own
              "Interventions:true\n\tTime:6.0\n\tMedia:wel_med_1\n------------\n"
              "Baseline:20");
    // Without the tick the Breathing details disappear, although the "breathing" object is still
    // in the configuration.
    const QString unticked = configSummaryText(sampleConfig(false));
    EXPECT_TRUE(unticked.contains("Breathing:false\n------------\n"));
    EXPECT_FALSE(unticked.contains("Ryhthm"));
}

} // namespace
