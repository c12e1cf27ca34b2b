// The page help and the help bubble: the topic of every page code and menu
// row, what the overlays show and how they close.
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include "assessments/home_lib.h"
#include "assessments/pageHelp.h"
#include "core/utils.h"

using assessments::HelpTopic;

namespace {

struct PageHelpTest : AppFixture {
    void SetUp() override {
        startApp(withRecordingPlugin(options()));
        advance(0.3);
    }
    AppState& st() { return app->state(); }
    plat::Display& display() { return app->platform().display(); }
    plat::SceneManager& scenes() { return app->platform().scenes(); }
    QString overlay() { return scenes().getSceneName("overlay"); }
    QString text(const QString& id) { return probe::textOf(display(), id); }
    void touchAt(double x, double y) { probe::touchAt(display(), {x, y}); }
    void closeOverlay() {
        if (!overlay().isEmpty()) scenes().hideOverlay(false, {}, 0);
        advance(0.1);
    }
};

TEST_F(PageHelpTest, TheTopBarIconOpensTheHelpOfEveryPage) {
    struct Case {
        const char* page;
        bool run;
        const char* overlay;
        const char* title;
    };
    const Case cases[] = {
        {"CT", false, "pageHelp", "Brain Training Help"},
        {"DT", false, "pageHelp", "Drovana Help"},
        {"BT", false, "pageHelp", "Breathing Help"},
        {"MT", false, "pageHelp", "Interventions Help"},
        {"HS", false, "pageHelp", "Home Page Help"},
        {"HS", true, "pageHelp", "Assessment Help"},
        {"PT", false, "help_popup", "Help"},
    };
    plat::DisplayObject* icon = st().topbarGrp->findById("pillarsHelp", false);
    ASSERT_NE(icon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.page) + (c.run ? " in a run" : ""));
        st().changeScreen(c.page);
        advance(1.1);
        st().isCognitiveMode = c.run;
        plat::TapEvent tap;
        icon->dispatchTap(tap);
        advance(0.5);
        EXPECT_EQ(overlay(), c.overlay);
        if (QLatin1String(c.overlay) == QLatin1String("pageHelp")) {
            EXPECT_EQ(text("pageHelpTitle"), c.title);
            EXPECT_FALSE(text("pageHelpText").isEmpty());
        }
        if (QLatin1String(c.overlay) == QLatin1String("help_popup")) {
            EXPECT_EQ(text("helpBubbleTitle"), c.title);
            EXPECT_EQ(text("helpBubbleLabel_0"), "Mood") << "the pillars list";
        }
        closeOverlay();
        st().isCognitiveMode = false;
    }
}

TEST_F(PageHelpTest, EveryRowsTopicHasItsTextAmongTheResources) {
    const std::pair<const char*, const char*> rows[] = {
        {"Pillars", "LifeStyle Pillars Help"}, {"Breathing", "Breathing Help"},
        {"Drovana", "Drovana Help"},           {"Brain Train", "Brain Training Help"},
        {"Brastel Study", "Home Page Help"},   {"Interventions", "Interventions Help"},
        {"Assessment", "Assessment Help"},     {"Report", "Report Help"},
    };
    QStringList files;
    for (const auto& [row, title] : rows) {
        const HelpTopic t = assessments::rowHelpTopic(row);
        EXPECT_EQ(t.title, title) << row;
        files << t.file;
    }
    files.removeDuplicates();
    EXPECT_EQ(files.size(), 8);
    for (const QString& f : files)
        EXPECT_FALSE(utils::readTextFile(app->platform().storage(), f, "helpText").trimmed().isEmpty()) << f.toStdString();
}

TEST_F(PageHelpTest, ThePageHelpShowsItsTextAndClosesByOkOrBesideThePanel) {
    app->pageHelp()->show("Breathing Help", "breathing.txt");
    advance(0.5);
    ASSERT_EQ(overlay(), "pageHelp");
    EXPECT_FALSE(text("pageHelpText").isEmpty());
    plat::DisplayObject* panel = display().findById("pageHelpPanel");
    plat::DisplayObject* body = display().findById("pageHelpText");
    plat::DisplayObject* ok = display().findById("pageHelpOk");
    EXPECT_NEAR(panel->contentBounds().width(), display().contentWidth() * 0.9, 0.5);
    EXPECT_GE(ok->contentBounds().top(), body->contentBounds().bottom()) << "the panel grows with the text";
    EXPECT_NEAR(panel->contentBounds().bottom(), ok->contentBounds().bottom(), 0.5);
    // A touch on the panel does nothing.
    probe::touchAt(display(), body->contentBounds().center());
    advance(0.3);
    EXPECT_EQ(overlay(), "pageHelp");
    // "OK": 100 ms later, with a fade.
    probe::tap(display(), "pageHelpOk");
    advance(0.05);
    EXPECT_EQ(overlay(), "pageHelp");
    advance(0.6);
    EXPECT_EQ(overlay(), "");

    // Beside the panel: closes at once after 100 ms.
    app->pageHelp()->show("Home Page Help", "home.txt");
    advance(0.5);
    const QRectF p = display().findById("pageHelpPanel")->contentBounds();
    touchAt(p.left() / 2, p.center().y());
    advance(0.15);
    EXPECT_EQ(overlay(), "");
}

TEST_F(PageHelpTest, AMissingOrStrayFileShowsOnlyTheTitleTheRuleAndOk) {
    for (const char* file : {"nothere.txt", "../../settingsData.json", "/etc/hostname", ""}) {
        SCOPED_TRACE(file);
        app->pageHelp()->show("Some Help", file);
        advance(0.5);
        ASSERT_EQ(overlay(), "pageHelp");
        EXPECT_EQ(text("pageHelpTitle"), "Some Help");
        EXPECT_TRUE(text("pageHelpText").isEmpty());
        EXPECT_TRUE(probe::shows(display(), "pageHelpRule"));
        EXPECT_TRUE(probe::shows(display(), "pageHelpOk"));
        closeOverlay();
    }
}

TEST_F(PageHelpTest, TheHelpBubbleListsItsSourceAndLeavesTheBottomBarAsItsSourceWants) {
    plat::Group* bar = st().bottomBarGrp;
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* from;
        const char* firstLabel;
        int items;
        bool barAfter;
    };
    const Case cases[] = {
        {"pillars", "Mood", 6, true},
        {"breathingPage", "Relax/Balance/Energy", 5, false},
        {"", "Relax/Balance/Energy", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        bar->setVisible(true);
        app->pageHelp()->showBubble(c.from);
        advance(0.3);
        ASSERT_EQ(overlay(), "help_popup");
        EXPECT_FALSE(bar->isVisible()) << "hidden while the bubble shows";
        EXPECT_EQ(text("helpBubbleLabel_0"), c.firstLabel);
        EXPECT_NE(display().findById(QString("helpBubbleLabel_%1").arg(c.items - 1)), nullptr);
        EXPECT_EQ(display().findById(QString("helpBubbleLabel_%1").arg(c.items)), nullptr);
        // A touch on the panel does nothing; beside it the bubble closes 100 ms later.
        probe::tap(display(), "helpBubbleTitle");
        advance(0.3);
        EXPECT_EQ(overlay(), "help_popup");
        const QRectF p = display().findById("helpBubblePanel")->contentBounds();
        touchAt(5, p.bottom() + 30);
        advance(0.05);
        EXPECT_EQ(overlay(), "help_popup");
        advance(0.1);
        EXPECT_EQ(overlay(), "");
        EXPECT_EQ(bar->isVisible(), c.barAfter);
    }
    // While an assigned mode is in force the bubble leaves the bar alone.
    st().isAssessment = true;
    bar->setVisible(true);
    app->pageHelp()->showBubble("pillars");
    advance(0.3);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(PageHelpTest, TheTopBarIconDoesNothingWhileTheScreenIsLocked) {
    plat::DisplayObject* icon = st().topbarGrp->findById("pillarsHelp", false);
    ASSERT_NE(icon, nullptr);
    plat::TapEvent tap;
    icon->dispatchTap(tap);
    advance(0.5);
    EXPECT_EQ(overlay(), "pageHelp");
    EXPECT_EQ(text("pageHelpTitle"), "Home Page Help");
    closeOverlay();
    st().changeScreen("CT");
    advance(1.1);
    auto* lock = display().findById("lockBtn");
    ASSERT_NE(lock, nullptr);
    plat::TapEvent lockTap;
    lock->dispatchTap(lockTap);
    advance(0.1);
    probe::tap(display(), "alertButton1");   // "Lock Screen?" Yes
    advance(0.3);
    icon->dispatchTap(tap);
    advance(0.5);
    EXPECT_EQ(overlay(), "");
}

} // namespace
