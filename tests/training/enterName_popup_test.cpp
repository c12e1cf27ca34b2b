// The pattern name entry "Save Brain Pattern", driven by touches over a
// virtual-time platform: a new name appends a copy of the current slot, the
// name of a writable pattern is overwritten after "Yes" and kept after "No",
// a factory preset's name is refused, an empty name does nothing.
#include "training/EnterName_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/secrets.h"
#include "support/display_probe.h"
#include "support/platform_options.h"
#include "training/patterns.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using training::EnterNamePopup;

// The folder sits beside the fixture's temporary directory rather than in it, so a picture written
// here is still there after QTemporaryDir deletes its own contents. mkpath also succeeds when the
// folder already exists, so repeated runs need no cleanup.
QString outDir() {
    const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
    QDir().mkpath(dir);
    return dir;
}

// GoogleTest builds a new fixture for each test, so no pattern or setting carries over between
// tests. Member order matters: tmp comes first because the platform and the secrets file take
// their paths from it, and members are destroyed in reverse, so the directory goes last.
struct EnterNameTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Display& d = platform.display();
    plat::FileSecretStore secrets{tmp.filePath("secrets/secrets.json")};
    SettingsData settings{{.storage = platform.storage(), .secrets = secrets}};
    AppStrings strings{QStringLiteral("portal.example")};
    AppState app;
    std::unique_ptr<tavrik::TavrikLib> tk;
    std::unique_ptr<training::Patterns> patterns;
    std::unique_ptr<EnterNamePopup> popup;
    QStringList titles;   // what the chart page's pattern title was asked to show
    plat::HookHandle titleHook;

    void SetUp() override {
        app.settingsData = &settings;
        tk = std::make_unique<tavrik::TavrikLib>(
            tavrik::TavrikLib::Deps{.platform = platform, .state = app, .settings = settings, .strings = strings});
        patterns = std::make_unique<training::Patterns>(
            training::Patterns::Deps{.storage = platform.storage()});
        patterns->init();
        // The current slot holds "Medium" at baseline 20; the pattern in use has moved to 33 since.
        Pattern slot = patterns->getPatternName(QStringLiteral("Medium"));
        // The two baselines show which source a save copied: 20 means the stored slot, 33 the
        // pattern in use. With equal values the tests could not tell a new name's copy from an
        // overwrite's.
        slot.baseLine = 20;
        patterns->saveCurrentPattern(slot);
        app.currentPattern = slot;
        app.currentPattern.baseLine = 33;
        titleHook = app.updatePatternText.install([this](const QString& n) { titles << n; });
        popup = std::make_unique<EnterNamePopup>(EnterNamePopup::Deps{.display = d,
                                                                      .scheduler = platform.scheduler(),
                                                                      .scenes = platform.scenes(),
                                                                      .keyboard = platform.keyboard(),
                                                                      .state = app,
                                                                      .settings = settings,
                                                                      .strings = strings,
                                                                      .patterns = *patterns,
                                                                      .toolkit = *tk});
        popup->show();
        advance(600);   // the slide from the right
        ASSERT_TRUE(popup->isOpen());
    }
    // The popup was given a reference to the toolkit, so it has to go first. Everything else both
    // of them refer to is a fixture member and outlives this call.
    void TearDown() override {
        popup.reset();
        tk.reset();
    }
    void advance(int ms) { platform.scheduler().advanceBy(ms); }
    // The text goes straight into the field, without key presses. A failed ASSERT here leaves only
    // this helper, and the calling test runs on.
    void typeAndSave(const QString& name) {
        ASSERT_TRUE(popup->field());
        popup->field()->setText(name);
        ASSERT_TRUE(probe::tap(d, QStringLiteral("enterNameSaveBg")));
        advance(10);
    }
    // Button 1 is "Yes" in the overwrite question and the button that dismisses the factory preset
    // notice; button 2 is "No".
    void answer(int button) {
        ASSERT_TRUE(probe::tap(d, QStringLiteral("alertButton%1").arg(button)));
        advance(150);   // the alert closes, then the overlay 100 ms later
        advance(100);
    }
    QStringList names() {
        QStringList out;
        for (const auto& p : patterns->getAllPatterns()) out << p->name;
        return out;
    }
};

TEST_F(EnterNameTest, ANewNameAppendsACopyOfTheCurrentSlot) {
    // Pattern positions count from 1, so the appended pattern is found at before + 1, which is
    // also the new count.
    const int before = patterns->getPatternCount();
    // Only the success of the capture is checked. It has to come before the save, which closes the
    // popup.
    ASSERT_TRUE(d.captureGroup(*platform.scenes().overlayScene()->view(), outDir() + "/enterName_popup.png", 2));
    typeAndSave(QStringLiteral("Evening calm"));
    advance(150);
    EXPECT_FALSE(popup->isOpen());
    ASSERT_EQ(patterns->getPatternCount(), before + 1);
    const auto added = patterns->getPatternAtIndex(before + 1);
    EXPECT_EQ(added->name, "Evening calm");
    EXPECT_EQ(added->index, before + 1);
    // The slot was filled from "Medium", which is read-only, so the copy must drop that mark.
    EXPECT_FALSE(added->readOnly);
    const Pattern medium = patterns->getPatternName(QStringLiteral("Medium"));
    EXPECT_EQ(added->thresholds, medium.thresholds);
    EXPECT_EQ(added->rewards, medium.rewards);
    EXPECT_EQ(added->baseLine, 20) << "the slot's baseline, not the slider's since";
    // Saving under a new name changes the title and the remembered pattern name, but both the
    // pattern in use and the slot stay "Medium".
    EXPECT_EQ(app.currentPattern.name, "Medium");
    EXPECT_EQ(patterns->loadCurrentPattern().name, "Medium");
    EXPECT_EQ(titles, QStringList{"Evening calm"});
    EXPECT_EQ(settings.getString(QStringLiteral("lastNormalPattern")), "Evening calm");

    // Stored: a fresh store reads the same list.
    training::Patterns again({.storage = platform.storage()});
    // The different capitals also show that the name lookup ignores case.
    EXPECT_TRUE(again.patternExists(QStringLiteral("evening CALM")));
}

TEST_F(EnterNameTest, AFactoryPresetsNameIsRefusedAndTheUserMayTypeAgain) {
    const QStringList before = names();
    typeAndSave(QStringLiteral("easy"));
    EXPECT_EQ(probe::textOf(d, QStringLiteral("alertMessage2")), "Cannot overwrite\nFactory Presets");
    // The input field is hidden while the alert is up, and comes back empty and focused once it is
    // answered.
    EXPECT_FALSE(popup->field()->host()->isVisible());
    answer(1);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_TRUE(popup->field()->host()->isVisible());
    EXPECT_TRUE(popup->field()->text().isEmpty());
    EXPECT_TRUE(popup->field()->hasFocus());
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(titles.isEmpty());
}

// The cases share one popup and one pattern list, so their order counts: "No" runs first and must
// leave "Resilience" intact for the "Yes" that follows.
TEST_F(EnterNameTest, AWritablePatternIsOverwrittenAfterYesAndKeptAfterNo) {
    struct Case {
        const char* typed;
        const char* stored;   // the name it matches
        int button;
    } cases[] = {
        {"Resilience", "Resilience", 2},   // a ratio pattern asks too
        {"Resilience", "Resilience", 1},
        {"my OWN", "My own", 1},           // capitals as typed
    };
    patterns->addPatternFromPattern(std::make_shared<Pattern>(patterns->getPatternName(QStringLiteral("Hard"))));
    // The added copy is last, so the count is its position. The rename goes through the returned
    // pointer and relies on that being the list's own entry.
    patterns->getPatternAtIndex(patterns->getPatternCount())->name = QStringLiteral("My own");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        titles.clear();
        // The factory pattern "Medium" is in use, the slider moved since.
        app.currentPattern = patterns->loadCurrentPattern();
        app.currentPattern.baseLine = 33;
        // Without a read-only source, the later checks that the mark is not copied would pass
        // trivially.
        ASSERT_TRUE(app.currentPattern.readOnly);
        // Either answer closes the popup, so every case after the first has to open it again and
        // wait out the slide.
        if (!popup->isOpen()) {
            popup->show();
            advance(600);
        }
        // The position is taken before the save because an overwrite may change the spelling: "My
        // own" becomes "my OWN" at the same place.
        const int at = patterns->getPatternIndex(QString::fromLatin1(c.stored));
        // This is a copy by value, since an overwrite could alter the pointed-to pattern and make
        // the comparison after "No" meaningless.
        const Pattern old = *patterns->getPatternAtIndex(at);
        const int count = patterns->getPatternCount();
        typeAndSave(QString::fromLatin1(c.typed));
        EXPECT_EQ(probe::textOf(d, QStringLiteral("alertMessage2")),
                  QStringLiteral("Pattern %1  Exists\n Overwrite?").arg(QString::fromLatin1(c.typed)));
        answer(c.button);
        EXPECT_FALSE(popup->isOpen());
        EXPECT_EQ(patterns->getPatternCount(), count);
        const auto now = patterns->getPatternAtIndex(at);
        if (c.button == 1) {
            EXPECT_EQ(now->name, QString::fromLatin1(c.typed));
            EXPECT_EQ(now->baseLine, 33) << "the pattern in use, slider and all";
            EXPECT_EQ(now->thresholds, app.currentPattern.thresholds);
            // Unlike a new name, an overwrite also renames the pattern in use.
            EXPECT_EQ(app.currentPattern.name, QString::fromLatin1(c.typed));
            EXPECT_EQ(titles, QStringList{QString::fromLatin1(c.typed)});
            EXPECT_EQ(patterns->loadCurrentPattern().name, "Medium") << "the slot is not written";
            // The user's pattern never takes the factory's read-only mark: it can be deleted.
            EXPECT_FALSE(now->readOnly);
            EXPECT_FALSE(app.currentPattern.readOnly);
            // A second store on the same storage shows that the cleared mark was saved, not just
            // changed in memory.
            training::Patterns again({.storage = platform.storage()});
            EXPECT_FALSE(again.getPatternName(QString::fromLatin1(c.typed)).readOnly);
        } else {
            EXPECT_EQ(now->name, old.name);
            EXPECT_EQ(now->thresholds, old.thresholds);
            EXPECT_TRUE(titles.isEmpty());
        }
    }
}

TEST_F(EnterNameTest, AnEmptyNameDoesNothingAndTheCloseButtonCloses) {
    const int count = patterns->getPatternCount();
    typeAndSave(QString());
    // A valid new name closes the popup within 160 ms, so 300 ms would reveal a late close.
    advance(300);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_EQ(patterns->getPatternCount(), count);
    ASSERT_TRUE(probe::tap(d, QStringLiteral("enterNameClose_btn")));
    // The two steps pin the closing delay to 100 ms: still open at 99, closed one later.
    advance(99);
    EXPECT_TRUE(popup->isOpen());
    advance(1);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(patterns->getPatternCount(), count);
}

} // namespace
