// The Patterns tab: the tick and button rules, reordering, loading and deleting.
#include "settings_fixture.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "training/patterns.h"

namespace {

using settings::SettingsPopup;

// Tests fill the pattern store first and open the tab afterwards, so its rows are built from the
// finished list. Rows count from 1 in the ids and in selectedRow(), where 0 means that nothing is
// ticked; names() counts from 0, so row r is names()[r - 1]. setList({"Alpha", "Beta"}) gives row
// 1 Stabilize, row 2 Alpha and row 3 Beta.
struct PatternsTabTest : SettingsFixture {
    // The stored list: the factory "Stabilize" first, then patterns of the user's own.
    void setList(const QStringList& own) {
        training::Patterns& store = app->patterns();
        training::PatternList list{std::make_shared<Pattern>(store.getPatternName("Stabilize"))};
        // Each own pattern is a renamed copy of "Easy". readOnly is cleared on the copy because
        // the Delete button depends on it, whatever value came along with the original.
        for (const QString& name : own) {
            Pattern p = store.getPatternName("Easy");
            p.name = name;
            p.readOnly = false;
            list << std::make_shared<Pattern>(p);
        }
        store.updateAllPatterns(list);
    }
    QStringList names() {
        QStringList out;
        for (const auto& p : app->patterns().getAllPatterns()) out << p->name;
        return out;
    }
    void openPatterns() {
        openOverlay();
        tapId("tabPatterns");
    }
    void tick(int row) { tapId(QStringLiteral("patternTick_%1").arg(row)); }
    // Finds its target by the shown text, for dialog buttons such as "Yes" and "No". A failed
    // ASSERT_TRUE leaves this helper but not the calling test, which runs on to its next line.
    void tapText(const QString& text, double wait = 0.3) {
        auto* o = display().findByText(text);
        ASSERT_TRUE(o) << text.toStdString();
        probe::touchAt(display(), o->contentBounds().center());
        advance(wait);
    }
    bool textShows(const QString& part) {
        // Any visible text holding the part.
        std::function<bool(plat::DisplayObject*)> walk = [&](plat::DisplayObject* o) {
            // A hidden object ends the search of its branch, so text inside a hidden group is not
            // found even if the text itself is switched on. The part must lie within one text
            // object; words spread over two of them do not match.
            if (!o->isEffectivelyVisible()) return false;
            if (auto* t = qobject_cast<plat::Text*>(o)) return t->text().contains(part);
            if (auto* g = qobject_cast<plat::Group*>(o))
                for (auto* c : g->children())
                    if (walk(c)) return true;
            return false;
        };
        return walk(&display().stage());
    }
};

TEST(SettingsRules, PatternNamesAreCutAfterSixteenBytes) {
    // Sixteen letters fit and stay as they are; the seventeenth causes the cut, and the dots come
    // on top of the sixteen bytes kept. Nine "é" are 18 bytes, so eight of them, 16 bytes, remain.
    EXPECT_EQ(settings::rules::shownPatternName("abcdefghijklmnop"), "abcdefghijklmnop");
    EXPECT_EQ(settings::rules::shownPatternName("abcdefghijklmnopq"), "abcdefghijklmnop...");
    // Bytes, not characters, and never half a character: "é" takes two.
    EXPECT_EQ(settings::rules::shownPatternName(QString::fromUtf8("ééééééééé")), QString::fromUtf8("éééééééé..."));
}

TEST_F(PatternsTabTest, TickingEnablesLoadAndDeleteOnlyForAPatternOfTheUsersOwn) {
    start();
    setList({"Alpha", "Beta"});
    openPatterns();
    SettingsPopup* p = popup();
    EXPECT_EQ(p->selectedRow(), 0);
    EXPECT_FALSE(p->loadEnabled());
    EXPECT_FALSE(p->deleteEnabled());
    tick(1);   // the factory pattern
    EXPECT_EQ(p->selectedRow(), 1);
    EXPECT_TRUE(p->loadEnabled());
    EXPECT_FALSE(p->deleteEnabled());
    tick(2);
    EXPECT_EQ(p->selectedRow(), 2);
    EXPECT_TRUE(p->deleteEnabled());
    // The arrows go with the ticked row: while row 2 is ticked, row 1 has no up arrow in the
    // display at all, not even a greyed one.
    EXPECT_TRUE(probe::shows(display(), "patternUp_2"));
    EXPECT_FALSE(display().findById("patternUp_1"));
    tick(2);   // untick
    EXPECT_EQ(p->selectedRow(), 0);
    EXPECT_FALSE(p->loadEnabled());
    EXPECT_FALSE(p->deleteEnabled());
}

TEST_F(PatternsTabTest, WithASinglePatternTickingEnablesLoadOnly) {
    start();
    app->patterns().updateAllPatterns({std::make_shared<Pattern>(app->patterns().getPatternName("Easy"))});
    // With readOnly cleared, the factory rule can no longer be what disables Delete; the remaining
    // reason is that the list has a single pattern.
    Pattern only = *app->patterns().getAllPatterns().first();
    only.readOnly = false;
    // The store's index counts from 1, so this replaces the pattern that first() returned.
    app->patterns().updatePatternAtIndex(1, std::make_shared<Pattern>(only));
    openPatterns();
    tick(1);
    EXPECT_TRUE(popup()->loadEnabled());
    EXPECT_FALSE(popup()->deleteEnabled());
}

TEST_F(PatternsTabTest, MovingRowTwoUpRenumbersKeepsTheTickAndLeavesLoadDisabled) {
    start();
    setList({"Alpha", "Beta"});
    openPatterns();
    tick(3);
    tapId("patternUp_3");
    EXPECT_EQ(names(), (QStringList{"Stabilize", "Beta", "Alpha"}));
    // The tick follows the pattern and not the row number: Beta was ticked in row 3 and is still
    // ticked in row 2. Load goes off all the same, so a ticked row does not by itself mean that
    // Load is enabled.
    EXPECT_EQ(popup()->selectedRow(), 2);
    EXPECT_FALSE(popup()->loadEnabled());
    tapId("patternUp_2");
    EXPECT_EQ(names(), (QStringList{"Beta", "Stabilize", "Alpha"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app->patterns().getAllPatterns()[i]->index, i + 1);
    // Row 1's up arrow is greyed and does nothing.
    tapId("patternUp_1");
    EXPECT_EQ(names(), (QStringList{"Beta", "Stabilize", "Alpha"}));
    // The order is in the file.
    training::Patterns reread({.storage = app->platform().storage()});
    // A second store on the same storage has to read the file, so a new order held just in memory
    // would fail here.
    reread.init();
    EXPECT_EQ(reread.getAllPatterns().first()->name, "Beta");
}

TEST_F(PatternsTabTest, LoadingMakesThePatternCurrentClosesAndSaysSo) {
    start();
    setList({"Alpha", "Beta"});
    std::vector<double> baselines;
    auto h = app->state().setSkillLevelSlider.install([&](double v) { baselines.push_back(v); });
    openPatterns();
    tick(3);
    tapId("loadPatternBtn", 0.4);
    EXPECT_EQ(app->state().currentPattern.name, "Beta");
    EXPECT_EQ(stored().value("lastNormalPattern").toString(), "Beta");
    EXPECT_EQ(pattern::loadFile(app->platform().storage(), pattern::kLastUserModeFile)->name, "Beta");
    // Comparing the whole list also pins the number of calls: the slider callback runs once, with
    // the loaded pattern's baseline.
    EXPECT_EQ(baselines, std::vector<double>{double(app->state().currentPattern.baseLine)});
    EXPECT_FALSE(overlayOpen());
    EXPECT_TRUE(textShows("Beta is now loaded\nand will be used for your\nnext session"));
}

TEST_F(PatternsTabTest, APatternLoadedDuringASessionIsSaidToBeCurrentAtOnce) {
    start();
    setList({"Alpha"});
    openPatterns();
    // The flag is set by hand and stands in for a running session. It decides which of the two
    // messages appears, and it is put back at the end.
    app->orvell().isSampling = true;
    tick(2);
    tapId("loadPatternBtn", 0.4);
    EXPECT_EQ(app->state().currentPattern.name, "Alpha");
    EXPECT_TRUE(textShows("Alpha is now loaded\nand is used from now on\nin this session"));
    EXPECT_FALSE(textShows("next session"));
    app->orvell().isSampling = false;
}

TEST_F(PatternsTabTest, DeletingTheCurrentPatternMakesItsNeighbourCurrent) {
    struct Case {
        int row;          // of five
        QString becomes;
    };
    // The five rows are Stabilize, B, C, D, E. Deleting row 3 (C) hands over to the pattern that
    // moves up into its place, D. Row 5 (E) has nothing after it, so the one before takes over,
    // again D.
    for (const Case& c : {Case{3, "D"}, Case{5, "D"}}) {
        SCOPED_TRACE(c.row);
        start();
        setList({"B", "C", "D", "E"});
        app->state().currentPattern = app->patterns().getPatternName(names()[c.row - 1]);
        openPatterns();
        tick(c.row);
        ASSERT_TRUE(popup()->deleteEnabled());
        tapId("deletePatternBtn", 0.1);
        EXPECT_TRUE(textShows("Do you want to Delete Pattern "));
        tapText("Yes", 0.5);
        EXPECT_EQ(names().size(), 4);
        EXPECT_EQ(app->state().currentPattern.name, c.becomes);
        EXPECT_FALSE(overlayOpen());
        EXPECT_TRUE(textShows("is now loaded"));
        tapText("Ok");
    }
}

TEST_F(PatternsTabTest, DeletingAnotherPatternClosesWithoutALoadAndNoKeepsIt) {
    start();
    setList({"B", "C"});
    openPatterns();
    tick(3);
    tapId("deletePatternBtn", 0.1);
    tapText("No");
    EXPECT_EQ(names().size(), 3);
    EXPECT_TRUE(overlayOpen());
    // The row is not ticked again here: "No" leaves both the overlay and the tick as they were, so
    // Delete can be pressed straight away.
    tapId("deletePatternBtn", 0.1);
    tapText("Yes", 0.5);
    EXPECT_EQ(names(), (QStringList{"Stabilize", "B"}));
    EXPECT_FALSE(overlayOpen());
    EXPECT_FALSE(textShows("is now loaded"));
}

TEST_F(PatternsTabTest, ARefusedDeleteSaysWhyAndDeletesNothing) {
    start();
    // A pattern of the user's that shares its name with the factory one but
    // for the case: the store would remove the first of them, the factory pattern.
    setList({"stabilize"});
    openPatterns();
    tick(2);
    // The button goes by the ticked row, which is the user's own, and is therefore enabled; the
    // refusal comes after "Yes".
    ASSERT_TRUE(popup()->deleteEnabled());
    tapId("deletePatternBtn", 0.1);
    tapText("Yes", 0.5);
    EXPECT_EQ(names(), (QStringList{"Stabilize", "stabilize"}));
    EXPECT_TRUE(textShows("Pattern Not Deleted"));
    EXPECT_TRUE(overlayOpen());
}

TEST_F(PatternsTabTest, SaveNewPatternOpensThePatternNameEntryInTheOverlaysPlace) {
    start();
    openPatterns();
    ASSERT_TRUE(app->platform().scenes().hasScene("EnterName_popup"));
    tapId("savePatternBtn", 0.7);
    // The name entry takes over the one overlay slot, so the settings overlay is no longer the
    // current overlay.
    EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), "EnterName_popup");
    EXPECT_TRUE(app->state().AboutTxtTbl.isEmpty());
}

TEST_F(PatternsTabTest, SevenPatternsShowSixRowsOnAPhoneFewerOnATabletAndTheButtonsStayOnScreen) {
    for (const char* device : {"desktop", "ipad"}) {
        SCOPED_TRACE(device);
        startApp(withRecordingPlugin(options(device)));
        advance(1);
        setList({"B", "C", "D", "E", "F", "G"});
        openPatterns();
        auto* sv = plat::Control::of<plat::ScrollView>(display().findById("patternList"));
        ASSERT_TRUE(sv);
        // Seven patterns are one more than the six rows that fit at most, so the list has to
        // scroll on both devices. Ten units of the view's height are not counted as rows.
        const double rows = (sv->viewHeight() - 10) / SettingsPopup::kPatternRowHeight;
        if (QLatin1String(device) == QLatin1String("desktop")) EXPECT_DOUBLE_EQ(rows, 6);
        else EXPECT_LE(rows, 5);
        EXPECT_LE(display().findById("deletePatternBtn")->contentBounds().bottom(), display().contentHeight());
    }
}

} // namespace
