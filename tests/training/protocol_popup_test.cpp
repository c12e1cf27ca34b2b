// The protocol choice overlay, driven by touches on a virtual-time platform
// under a stand-in main screen (a bottom bar with the start/stop button and a
// baseline group): the list of patterns with their ticks and minutes, the
// choice between a preset run and a manual session written into the button's
// label, the close button's cancel, and the texts that act like the controls
// beside them.
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/secrets.h"
#include "platform/widget_scroll.h"
#include "support/platform_options.h"
#include "training/patterns.h"
#include "training/selectTrainingProtocol_popup.h"
#include "support/display_probe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

using training::ProtocolScene;
using training::SelectTrainingProtocolPopup;

QString outDir() {
    const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
    QDir().mkpath(dir);
    return dir;
}

struct ProtocolPopupTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Display& d = platform.display();
    plat::FileSecretStore secrets{tmp.filePath("secrets/secrets.json")};
    SettingsData settings{{.storage = platform.storage(), .secrets = secrets}};
    AppStrings strings{QStringLiteral("portal.example")};
    AppState app;
    std::unique_ptr<tavrik::TavrikLib> tk;
    std::unique_ptr<training::Patterns> patterns;
    std::unique_ptr<SelectTrainingProtocolPopup> popup;
    bool sampling = false;
    // The stand-in main screen.
    QPointer<plat::Group> screen, bar, baseline;
    QPointer<tavrik::SpriteButton> startBtn;
    int presetStarts = 0;
    std::vector<double> baselines;   // every setSkillLevelSlider call
    plat::HookHandle baselineHook;
    std::vector<plat::HookHandle> headband;   // the headband's contact and battery as the readiness check reads them
    bool paused = false;
    double battery = 100;

    void SetUp() override {
        tk = std::make_unique<tavrik::TavrikLib>(tavrik::TavrikLib::Deps{.platform = platform, .state = app, .settings = settings, .strings = strings});
        headband.push_back(app.isContactLost.install([this] { return paused; }));
        headband.push_back(app.batteryPercentage.install([this] { return battery; }));
        patterns = std::make_unique<training::Patterns>(
            training::Patterns::Deps{.storage = platform.storage()});
        patterns->init();
        popup = std::make_unique<SelectTrainingProtocolPopup>(SelectTrainingProtocolPopup::Deps{
            .display = d,
            .scheduler = platform.scheduler(),
            .scenes = platform.scenes(),
            .state = app,
            .settings = settings,
            .strings = strings,
            .patterns = *patterns,
            .toolkit = *tk,
            .isSampling = [this] { return sampling; },
        });
        buildMainScreen();
    }
    void TearDown() override {
        popup.reset();
        tk.reset();
    }

    // A bottom bar with the start/stop button whose press acts as the session
    // driver's does on "Preset Session", and a hidden baseline group, both in
    // a screen group under the overlay.
    void buildMainScreen() {
        const double W = d.contentWidth(), H = d.contentHeight();
        screen = d.newGroup(&platform.scenes().sceneLayer());
        screen->id = "mainScreen";
        screen->toBack();
        bar = d.newGroup(screen);
        bar->id = "bottomBarGrp";
        auto* barBg = d.newRect(bar, W / 2, H - 25, W, 50);
        barBg->setFillColor(0.1, 0.05, 0.3);
        startBtn = tk->createWidgetSpriteButton(bar, "images/home/start.png", 40, 4, [this](tavrik::SpriteButton& b) {
            if (b.label == "Preset Session") {
                if (patterns->getSelectedPatterns().isEmpty()) tk->toast("Select At Least 1 Pattern To Start Training");
                else ++presetStarts;
            }
            b.releaseFocus();
        });
        startBtn->setEnabled(true);
        startBtn->sprite()->setPos(W / 2, H - 25);
        startBtn->sprite()->id = "StartStop_btn";
        startBtn->label = "Default";
        baseline = d.newGroup(screen);
        baseline->id = "baselineGrp";
        auto* title = d.newText(baseline, "Baseline", W / 2, H - 120, "", 16);
        title->setFillColor(1, 1, 1);
        tavrik::Slider* s = tk->createSlider(baseline, 10, "baselineSlider");
        s->group()->setPos(W / 2, H - 90);
        baseline->setVisible(false);
        app.bottomBarGrp = bar;
        app.baselineGrp = baseline;
        baselineHook = app.setSkillLevelSlider.install([this](double v) {
            baselines.push_back(v);
            app.currentPattern.baseLine = int(v);
        });
    }

    // What the start/stop handler does on "Default" with the headband ready.
    // The help bubble holds every touch until its "Ok"; unless asked to
    // keep it, it is closed here.
    ProtocolScene& open(bool keepHelp = false) {
        popup->show(SelectTrainingProtocolPopup::Params::forButton(*startBtn));
        startBtn->setLabel(SelectTrainingProtocolPopup::labelFor(settings.getBool("isPresetSession", true)));
        advance(250);   // the fade and the help bubble's delay
        EXPECT_TRUE(popup->isOpen());
        if (!keepHelp && app.configureHelpPopup) {
            tap("toolTipButton");
            advance(300);
        }
        return *popup->scene();
    }
    void advance(int ms) { platform.scheduler().advanceBy(ms); }
    plat::DisplayObject* byId(const QString& id) const { return d.findById(id); }
    QString textOf(const QString& id) const { return probe::textOf(d, id); }
    bool shows(const QString& id) const { return probe::shows(d, id); }
    void touchAt(QPointF p) { probe::touchAt(d, p); }
    void tap(const QString& id) { ASSERT_TRUE(probe::tap(d, id)) << id.toStdString(); }
    // The content point of a minutes slider's value.
    QPointF sliderPoint(int row, int value) {
        auto* g = qobject_cast<plat::Group*>(byId(QString("protocolSlider_%1").arg(row)));
        EXPECT_TRUE(g);
        if (!g) return {};
        return g->localToContent(-255.0 / 2 + 255.0 * value / 100.0, 0);
    }
    int sliderValue(int row) {
        auto* g = byId(QString("protocolSlider_%1").arg(row));
        auto* s = g ? g->findChild<tavrik::Slider*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return s ? s->value() : -1;
    }
    bool boxOn(int row) {
        auto* sp = byId(QString("protocolCheck_%1").arg(row));
        auto* cb = sp ? sp->findChild<tavrik::CheckBox*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        return cb && cb->isOn;
    }
    bool radioOn(const QString& id) {
        auto* sw = plat::Control::of<plat::Switch>(byId(id));
        return sw && sw->isOn();
    }
    // The stored list, name -> pattern record.
    QJsonObject storedPattern(const QString& name) {
        const auto doc = platform.storage().loadJson("patterns.json");
        if (doc)
            for (const QJsonValue& v : doc->array())
                if (v.toObject().value("name").toString() == name) return v.toObject();
        return {};
    }
    QJsonObject storedSettings() {
        const auto doc = platform.storage().loadJson(SettingsData::kFileName);
        return doc ? doc->object() : QJsonObject();
    }
    // The stage order: is a above b (both somewhere in the scene layer)?
    bool above(const plat::DisplayObject* a, const plat::DisplayObject* b) {
        const auto& kids = platform.scenes().sceneLayer().children();
        auto top = [&](const plat::DisplayObject* o) {
            while (o && o->parentGroup() != &platform.scenes().sceneLayer()) o = o->parentGroup();
            return std::find(kids.begin(), kids.end(), o) - kids.begin();
        };
        return top(a) > top(b);
    }
    void capture(const QString& name) { d.capture(outDir() + "/" + name, 2.0); }
};

TEST_F(ProtocolPopupTest, TheDefaultListOpensInPresetModeWithTheTicksAndMinutesOfTheStore) {
    ProtocolScene& s = open(true);
    EXPECT_TRUE(s.isPresetMode());
    EXPECT_EQ(startBtn->label, "Preset Session");
    EXPECT_EQ(textOf("protocolTitle"), "Customize Your Session");
    EXPECT_TRUE(radioOn("protocolPreset"));
    EXPECT_FALSE(radioOn("protocolManual"));

    const training::PatternList all = patterns->getAllPatterns();
    ASSERT_EQ(s.rows().size(), all.size());
    ASSERT_EQ(s.list()->numRows(), all.size());
    const std::vector<int> minutes{2, 2, 6, 6, 2, 2, 2, 2, 2, 2};
    ASSERT_EQ(all.size(), qsizetype(minutes.size()));
    for (int i = 1; i <= int(all.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textOf(QString("protocolName_%1").arg(i)),
                  SelectTrainingProtocolPopup::shownName(strings, all[i - 1]->name));
        EXPECT_EQ(boxOn(i), i <= 2);   // Stabilize and Easy
        EXPECT_EQ(textOf(QString("protocolMinutes_%1").arg(i)), QString::number(minutes[size_t(i - 1)]));
        EXPECT_EQ(sliderValue(i), minutes[size_t(i - 1)] * 5);
        EXPECT_EQ(textOf(QString("protocolTime_%1").arg(i)), "Time:");
        EXPECT_EQ(byId(QString("protocolSeparator_%1").arg(i)) != nullptr, i < int(all.size()));
    }
    EXPECT_EQ(textOf("protocolName_1"), "Stabilize");
    EXPECT_EQ(textOf("protocolNote_1"), "Data Is Not Saved\n...tap for more info");
    EXPECT_EQ(byId("protocolNote_2"), nullptr);

    // Four rows show; the last ticked of them (Easy) stands at the top.
    EXPECT_DOUBLE_EQ(s.list()->viewHeight(), 4 * 85);
    EXPECT_DOUBLE_EQ(s.list()->contentPosition().y(), -85);
    // The list ends above the line over the bottom bar.
    const QRectF list = s.list()->group()->contentBounds();
    EXPECT_LE(list.top() + s.list()->viewHeight(), byId("protocolRuleBottom")->contentBounds().top() + 1);

    // The bottom bar sits above the overlay; the baseline group is lifted but hidden.
    EXPECT_TRUE(above(bar, popup->scene()->view()));
    EXPECT_TRUE(above(baseline, popup->scene()->view()));
    EXPECT_FALSE(baseline->isVisible());
    EXPECT_TRUE(shows("protocolList"));

    // The "Start Session Now" bubble lives in the bottom bar and is kept in AppState.
    ASSERT_TRUE(app.configureHelpPopup);
    EXPECT_EQ(app.configureHelpPopup->parentGroup(), bar.data());
    EXPECT_EQ(textOf("toolTipTitle"), "Start Session Now");
    capture("protocol_preset_help.png");
    tap("toolTipButton");
    advance(300);
    EXPECT_FALSE(app.configureHelpPopup);
    capture("protocol_preset.png");
}

TEST_F(ProtocolPopupTest, LongNamesAreCutToElevenCharactersAndThreeDots) {
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJK..."},   // 15 characters
        {"ABCDEFGHIJKL", "ABCDEFGHIJK..."},      // 12
        {"ABCDEFGHIJK", "ABCDEFGHIJK"},          // 11: as it is
        {"Stabilize", "Stabilize"},
    };
    for (const Case& c : cases) EXPECT_EQ(SelectTrainingProtocolPopup::shownName(strings, c.name), c.shown) << c.name;

    auto mine = std::make_shared<Pattern>(patterns->getPatternName("Easy"));
    mine->name = "Evening Session";   // 15 characters
    mine->isSelected = false;
    patterns->addPatternFromPattern(mine);
    open();
    EXPECT_EQ(textOf("protocolName_11"), "Evening Ses...");
}

TEST_F(ProtocolPopupTest, TheMinutesSliderSnapsToWholeMinutesAndStoresThemOnRelease) {
    for (auto [v, m] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {3, 1}, {5, 1}, {6, 2}, {10, 2}, {51, 11},
                                                        {95, 19}, {96, 20}, {100, 20}})
        EXPECT_EQ(SelectTrainingProtocolPopup::minutesFor(v), m) << v;

    open();
    // Row 3 ("Medium", 6 minutes) is on screen.
    d.touchBegan(sliderPoint(3, 30).x(), sliderPoint(3, 30).y());
    d.touchMoved(sliderPoint(3, 3).x(), sliderPoint(3, 3).y());
    EXPECT_EQ(textOf("protocolMinutes_3"), "1");
    EXPECT_EQ(sliderValue(3), 5);
    d.touchMoved(sliderPoint(3, 51).x(), sliderPoint(3, 51).y());
    EXPECT_EQ(textOf("protocolMinutes_3"), "11");
    EXPECT_EQ(sliderValue(3), 55);
    // Nothing is stored while the handle moves.
    EXPECT_EQ(storedPattern("Medium").value("time").toInt(), 6);
    d.touchMoved(sliderPoint(3, 100).x(), sliderPoint(3, 100).y());
    d.touchEnded(sliderPoint(3, 100).x(), sliderPoint(3, 100).y());
    EXPECT_EQ(textOf("protocolMinutes_3"), "20");
    EXPECT_EQ(storedPattern("Medium").value("time").toInt(), 20);
    EXPECT_EQ(patterns->getPatternName("Medium").time, 20);
}

TEST_F(ProtocolPopupTest, TheKindSwitchesByTheRadioOrItsTextAndIsSavedAtOnce) {
    struct Case {
        const char* tapManual;
        const char* tapPreset;
    } cases[] = {{"protocolManual", "protocolPreset"}, {"protocolManualTxt", "protocolPresetTxt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tapManual);
        ProtocolScene& s = open();
        tap(c.tapManual);
        EXPECT_FALSE(s.isPresetMode());
        EXPECT_TRUE(radioOn("protocolManual"));
        EXPECT_FALSE(radioOn("protocolPreset"));
        EXPECT_EQ(startBtn->label, "Manual Session");
        EXPECT_FALSE(storedSettings().value("isPresetSession").toBool(true));
        // The baseline slider shows above the overlay; the list is gone.
        EXPECT_TRUE(baseline->isEffectivelyVisible());
        EXPECT_TRUE(above(baseline, popup->scene()->view()));
        EXPECT_FALSE(shows("protocolList"));
        if (c.tapManual == std::string("protocolManual")) capture("protocol_manual.png");
        // A second tap on the chosen kind changes nothing.
        tap(c.tapManual);
        EXPECT_EQ(startBtn->label, "Manual Session");

        tap(c.tapPreset);
        EXPECT_TRUE(s.isPresetMode());
        EXPECT_EQ(startBtn->label, "Preset Session");
        EXPECT_TRUE(storedSettings().value("isPresetSession").toBool(false));
        EXPECT_FALSE(baseline->isVisible());
        EXPECT_TRUE(shows("protocolList"));
        popup->hide();
        advance(50);
    }
    // Opened again after a manual choice, the overlay starts in manual mode.
    open();
    tap("protocolManual");
    popup->hide();
    advance(50);
    EXPECT_FALSE(baseline->isVisible());   // hiding the overlay hides the baseline group
    ProtocolScene& again = open();
    EXPECT_FALSE(again.isPresetMode());
    EXPECT_EQ(startBtn->label, "Manual Session");
    EXPECT_TRUE(baseline->isEffectivelyVisible());
}

TEST_F(ProtocolPopupTest, TheCheckBoxOrTheNameBesideItTicksThePatternAndSavesTheList) {
    open();
    ASSERT_FALSE(boxOn(3));
    for (const char* id : {"protocolCheck_3", "protocolName_3"}) {
        SCOPED_TRACE(id);
        const bool before = boxOn(3);
        tap(id);
        EXPECT_EQ(boxOn(3), !before);
        EXPECT_EQ(storedPattern("Medium").value("isSelected").toBool(before), !before);
        EXPECT_EQ(patterns->getPatternName("Medium").isSelected, !before);
    }
}

TEST_F(ProtocolPopupTest, PressingStartWithNothingTickedToastsAndTheOverlayStays) {
    ProtocolScene& s = open();
    s.list()->scrollTo("top");
    tap("protocolCheck_1");
    tap("protocolName_2");
    ASSERT_TRUE(patterns->getSelectedPatterns().isEmpty());

    // The start/stop button above the overlay takes the press.
    tap("StartStop_btn");
    EXPECT_EQ(presetStarts, 0);
    advance(1000);   // the toast has come in
    EXPECT_EQ(textOf("toastText"), "Select At Least 1 Pattern To Start Training");
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(startBtn->label, "Preset Session");

    tap("protocolCheck_2");
    tap("StartStop_btn");
    EXPECT_EQ(presetStarts, 1);
}

TEST_F(ProtocolPopupTest, TheCloseButtonAsksThenRestoresDefaultAndTheChoicesOfTheOpening) {
    app.currentPattern.baseLine = 15;
    ProtocolScene& s = open();
    // Changes: Medium ticked, its minutes 20, the baseline moved, manual chosen.
    tap("protocolCheck_3");
    d.touchBegan(sliderPoint(3, 100).x(), sliderPoint(3, 100).y());
    d.touchEnded(sliderPoint(3, 100).x(), sliderPoint(3, 100).y());
    app.setSkillLevelSlider(40);
    tap("protocolManual");
    ASSERT_EQ(startBtn->label, "Manual Session");
    ASSERT_TRUE(storedPattern("Medium").value("isSelected").toBool());

    tap("protocolClose_btn");
    EXPECT_EQ(textOf("alertMessage1"), "CANCELLING CUSTOMIZE SESSION");
    EXPECT_EQ(textOf("alertMessage2"), "Your Changes Wont Be Saved");
    EXPECT_TRUE(popup->isOpen());
    EXPECT_FALSE(s.isPresetMode());
    tap("alertButton1");
    advance(150);   // the alert closes, then the overlay 100 ms later
    EXPECT_TRUE(popup->isOpen());
    advance(100);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(startBtn->label, "Default");
    EXPECT_EQ(startBtn->sprite()->sequence(), "default");
    EXPECT_FALSE(baseline->isVisible());
    // As the alert said: nothing of the visit is kept.
    EXPECT_FALSE(storedPattern("Medium").value("isSelected").toBool(true));
    EXPECT_EQ(storedPattern("Medium").value("time").toInt(), 6);
    EXPECT_TRUE(storedSettings().value("isPresetSession").toBool(false));
    EXPECT_EQ(baselines.back(), 15);
    // The next press of the button opens the overlay again from "Default".
    EXPECT_TRUE(open().isPresetMode());
}

TEST_F(ProtocolPopupTest, ClosingFromElsewhereKeepsTheChoicesAndTheLabelWhileASessionRuns) {
    open();
    tap("protocolCheck_3");
    tap("protocolManual");
    // The home or settings button closes it: label "Default", changes kept.
    popup->dismiss();
    advance(50);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(startBtn->label, "Default");
    EXPECT_TRUE(storedPattern("Medium").value("isSelected").toBool());
    EXPECT_FALSE(storedSettings().value("isPresetSession").toBool(true));

    // A session start closes it with hide(): the label is the driver's.
    open();
    startBtn->setLabel("Stop");
    popup->hide();
    advance(50);
    EXPECT_EQ(startBtn->label, "Stop");
    // Closed from elsewhere while the close alert is up: its "Ok" then does nothing.
    open();
    tap("protocolClose_btn");
    ASSERT_EQ(textOf("alertMessage1"), "CANCELLING CUSTOMIZE SESSION");
    startBtn->setLabel("Preset Session");
    popup->hide();
    advance(50);
    tap("alertButton1");
    advance(300);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(startBtn->label, "Preset Session");
    EXPECT_FALSE(storedSettings().value("isPresetSession").toBool(true));
    // While a session runs, the close leaves the label alone.
    open();
    startBtn->setLabel("Stop");
    sampling = true;
    tap("protocolClose_btn");
    tap("alertButton1");
    advance(300);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(startBtn->label, "Stop");
}

TEST_F(ProtocolPopupTest, TheWarmUpNoteExplainsAndTheHelpBubbleRemembersDontShowAgain) {
    ProtocolScene& s = open(true);
    ASSERT_TRUE(app.configureHelpPopup);
    // "Don't show again": the box or the text beside it.
    tap("toolTipCheck");
    EXPECT_FALSE(storedSettings().value("configureStartStopHelp").toBool(true));
    tap("toolTipCheckText");
    EXPECT_TRUE(storedSettings().value("configureStartStopHelp").toBool(false));
    tap("toolTipCheckText");
    EXPECT_FALSE(storedSettings().value("configureStartStopHelp").toBool(true));
    tap("toolTipButton");
    advance(300);

    s.list()->scrollTo("top");
    capture("protocol_preset_top.png");
    tap("protocolNote_1");
    EXPECT_EQ(textOf("alertTitle"), "Stabilize");
    EXPECT_EQ(textOf("alertMessage1"),
              "Data is not saved.\n\nUse the Stabilize preset to allow both yourself and the headband sensors to "
              "stabilize before commencing a session.");
    tap("alertButton1");
    advance(300);
    EXPECT_TRUE(popup->isOpen());
    popup->hide();
    advance(50);

    // With the key off the bubble no longer comes.
    open();
    EXPECT_FALSE(app.configureHelpPopup);
    EXPECT_EQ(byId("toolTipTitle"), nullptr);
}

TEST_F(ProtocolPopupTest, OnATabletThreeAndAHalfRowsShowAndFewerPatternsMakeAShorterList) {
    popup->setLayout({.isiPad = true});
    ProtocolScene& s = open();
    EXPECT_DOUBLE_EQ(s.list()->viewHeight(), 3.5 * 85);
    popup->hide();
    advance(50);

    popup->setLayout({});
    training::PatternList two{patterns->getPatternAtIndex(1), patterns->getPatternAtIndex(2)};
    patterns->updateAllPatterns(two);
    ProtocolScene& shortList = open();
    EXPECT_EQ(shortList.list()->numRows(), 2);
    EXPECT_DOUBLE_EQ(shortList.list()->viewHeight(), 2 * 85);
    EXPECT_EQ(byId("protocolSeparator_2"), nullptr);
}

} // namespace

namespace {

TEST_F(ProtocolPopupTest, OpeningChecksTheHeadbandAgainAndWarnsOverTheOverlay) {
    struct Case {
        bool paused;
        double battery;
        const char* message;   // empty: no alert
    } cases[] = {{false, 100, ""}, {true, 100, "ORVELL FITTING"}, {false, 5, "ORVELL BATTERY LOW"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        paused = c.paused;
        battery = c.battery;
        popup->show(SelectTrainingProtocolPopup::Params::forButton(*startBtn));
        advance(250);
        EXPECT_TRUE(popup->isOpen());
        EXPECT_EQ(textOf("alertMessage1"), *c.message ? QString(c.message) : QString("<none>"));
        if (*c.message) {
            tap("alertButton1");
            advance(300);
        }
        popup->hide();
        advance(50);
    }
}

} // namespace
