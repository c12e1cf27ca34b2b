// The training-protocol store: the built-in patterns, loading and saving the
// list, lookups by name, protection, renumbering and the current slot.
#include "training/patterns.h"

#include "platform/platform.h"
#include "support/platform_options.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using training::PatternList;
using training::PatternPtr;
using training::Patterns;

namespace {

// Nine entries each, matched by position. The four factory presets hold exactly these values, and
// user() reuses them, so a test pattern differs from a preset in its other fields.
constexpr Pattern::Thresholds kPreset = {59, 49, 37, 31, 27, 25, 23, 19, 19};
constexpr Pattern::Rewards kAll = {true, true, true, true, true, true, true, true, true};

// Members are built in the order they are declared: make() uses platform, which uses tmp, so store
// has to come last. The store is built but not loaded, which lets a test write patterns.json first
// and then call init() or restart().
struct PatternsTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    plat::Storage& storage = platform.storage();
    std::unique_ptr<Patterns> store = make();

    std::unique_ptr<Patterns> make() {
        return std::make_unique<Patterns>(Patterns::Deps{.storage = platform.storage()});
    }
    // The store as the next start of the app finds it.
    Patterns& restart() {
        // The old store is dropped with whatever it held only in memory, while the files stay.
        // References and raw pointers taken from the earlier store are dangling after this.
        store = make();
        store->init();
        return *store;
    }
    QJsonArray stored() const {
        const auto doc = storage.loadJson("patterns.json");
        // A failed check is recorded but does not stop the test. The next line therefore still has
        // to cope with a missing file and gives an empty array for it.
        EXPECT_TRUE(doc && doc->isArray());
        return doc ? doc->array() : QJsonArray();
    }
    QStringList storedNames() const {
        QStringList out;
        for (const QJsonValue& v : stored()) out << v.toObject().value("name").toString();
        return out;
    }
    QList<int> storedIndexes() const {
        QList<int> out;
        for (const QJsonValue& v : stored()) out << v.toObject().value("index").toInt();
        return out;
    }
    static QStringList names(const PatternList& list) {
        QStringList out;
        for (const PatternPtr& p : list) out << p->name;
        return out;
    }
    static QList<int> indexes(const PatternList& list) {
        QList<int> out;
        for (const PatternPtr& p : list) out << p->index;
        return out;
    }
    QStringList memoryNames() {
        QStringList out;
        // Positions count from 1. Walking them reaches assessment patterns too, which
        // getAllPatterns() leaves out, so this is the full list in memory.
        for (int i = 1; i <= store->getPatternCount(); ++i) out << store->getPatternAtIndex(i)->name;
        return out;
    }
    // Writes the list behind the store's back, with each index as it stands in the record. The
    // return type must be void because ASSERT_TRUE returns from the function without a value.
    void writeList(const QList<Pattern>& patterns) {
        QJsonArray a;
        for (const Pattern& p : patterns) a.append(p.toJson());
        ASSERT_TRUE(storage.saveJson(QJsonDocument(a), "patterns.json"));
    }
    void writeBytes(const char* file, const QByteArray& bytes) { ASSERT_TRUE(storage.writeBytes(file, bytes)); }
    QByteArray bytes(const QString& file) const { return storage.readBytes(file).value_or(QByteArray()); }
    // A user's own pattern.
    static Pattern user(const QString& name, int baseLine = 40, bool readOnly = false, bool assessment = false) {
        // The index is 0 because the record has no place in a list yet; loading or adding it gives
        // the number. It is not ticked, so a user pattern does not show up among the selected
        // ones.
        return Patterns::newPattern(name, 0, baseLine, 5, true, false, readOnly, 4, kPreset, kAll, assessment);
    }

    // The order counts: tests compare against factory + ratios, which puts the presets at
    // positions 1 to 4 and the six ratio patterns at 5 to 10. The commas belong to the names, so
    // "ADHD, NFDK, Attention" is one pattern.
    const QStringList factory{"Stabilize", "Easy", "Medium", "Hard"};
    const QStringList ratios{"ADHD, NFDK, Attention", "Learning 1", "Resilience",
                             "Sleep1, Learning 2",    "Learning 3", "ADHD, Sleep2"};
};

TEST_F(PatternsTest, FirstStartStoresTheFourFactoryPresetsAndHoldsTenUntilTheNextSave) {
    store->init();
    EXPECT_EQ(storedNames(), factory);
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3, 4}));
    // File and memory differ here on purpose: four records are stored, ten are held. A test that
    // reads the file straight after init() must not expect the ratio patterns in it.
    EXPECT_EQ(memoryNames(), factory + ratios);
    EXPECT_EQ(indexes(store->getAllPatterns()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(names(store->getSelectedPatterns()), (QStringList{"Stabilize", "Easy"}));

    // Until a save, each start appends the ratio patterns again, once.
    restart();
    EXPECT_EQ(memoryNames(), factory + ratios);
    EXPECT_EQ(storedNames(), factory);

    // The user ticks a ratio pattern in the protocol overlay: all ten are stored.
    store->setPatternSelected("learning 1", true);
    // Ticking one pattern saves the whole list rather than the changed record, so the six appended
    // patterns reach the file along with it. The name was given in lower case and still matched
    // "Learning 1".
    EXPECT_EQ(storedNames(), factory + ratios);
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // JSON positions count from 0: "Learning 1" has index 6, four presets plus the second ratio
    // pattern, and so sits at 5.
    EXPECT_TRUE(stored().at(5).toObject().value("isSelected").toBool());
    restart();
    // The ratio patterns now come from the file and are not appended again; otherwise sixteen
    // names would be held.
    EXPECT_EQ(memoryNames(), factory + ratios);
}

TEST_F(PatternsTest, TheTenBuiltInPatternsHoldTheirTable) {
    struct Row {
        const char* name;
        int baseLine, time;
        bool selected;
        Pattern::Thresholds thresholds;
        Pattern::Rewards rewards;
    };
    constexpr bool T = true, F = false;
    // In the ratio rows a threshold is set exactly where its reward is on, with the value kPreset
    // has at that position. "Learning 1" has 49 and 19 at positions 1 and 8, and its rewards are
    // on at 1 and 8.
    const Row rows[] = {
        {"Stabilize", 10, 2, T, kPreset, kAll},
        {"Easy", 15, 2, T, kPreset, kAll},
        {"Medium", 20, 6, F, kPreset, kAll},
        {"Hard", 30, 6, F, kPreset, kAll},
        {"ADHD, NFDK, Attention", 25, 2, F, {0, 49, 0, 0, 0, 0, 23, 0, 0}, {F, T, F, F, F, F, T, F, F}},
        {"Learning 1", 25, 2, F, {0, 49, 0, 0, 0, 0, 0, 0, 19}, {F, T, F, F, F, F, F, F, T}},
        {"Resilience", 25, 2, F, {0, 49, 0, 0, 27, 0, 0, 0, 0}, {F, T, F, F, T, F, F, F, F}},
        {"Sleep1, Learning 2", 25, 2, F, {59, 49, 0, 0, 0, 0, 0, 0, 0}, {T, T, F, F, F, F, F, F, F}},
        {"Learning 3", 25, 2, F, {0, 49, 0, 31, 0, 0, 0, 0, 0}, {F, T, F, T, F, F, F, F, F}},
        {"ADHD, Sleep2", 25, 2, F, {59, 0, 0, 0, 0, 0, 23, 0, 0}, {T, F, F, F, F, F, T, F, F}},
    };
    store->init();
    // A shorter list has to stop the test here, because the loop below dereferences the record at
    // each position from 1 to 10.
    ASSERT_EQ(store->getPatternCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        // The seventh argument marks all ten as read-only, the ratio patterns included. That mark
        // alone does not protect a pattern; isPatternReadOnly() answers false for "Resilience"
        // although its record carries it.
        const Pattern expected = Patterns::newPattern(r.name, i + 1, r.baseLine, 2, false, r.selected, true, r.time,
                                                      r.thresholds, r.rewards, false);
        EXPECT_EQ(*store->getPatternAtIndex(i + 1), expected);
        EXPECT_TRUE(expected.isActive);
        EXPECT_EQ(Patterns::getDefaultBaseline(r.name), r.baseLine);
    }
}

// The stored form of a pattern, pinned by a golden file: every key of the
// record with its JSON type.
TEST_F(PatternsTest, TheStoredRecordMatchesTheGoldenFile) {
    QFile f(QStringLiteral(SOLVANE_TEST_DIR "/golden/pattern_stabilize.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject golden = QJsonDocument::fromJson(f.readAll()).object();
    // A golden file that does not parse gives an empty object. Checking the size first reports
    // that directly instead of as a mismatch with the store's output.
    ASSERT_EQ(golden.size(), 12);

    store->init();
    // This call creates currentPattern.json, so it has to run before the file is read below.
    // init() alone writes just the list.
    const Pattern slot = store->loadCurrentPattern();
    const auto written = storage.loadTable("currentPattern.json");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, golden);
    // The slot is a full copy of the first list entry, index included, so one golden record serves
    // for both files.
    EXPECT_EQ(stored().at(0).toObject(), golden);
    // Going through the keys one by one lets the trace name the key whose JSON type has changed,
    // such as a number that became a string.
    for (auto it = golden.begin(); it != golden.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(written->value(it.key()).type(), it.value().type());
    }
    EXPECT_EQ(Pattern::fromJson(golden), slot);
    EXPECT_EQ(Pattern::fromJson(slot.toJson()), slot);
}

TEST_F(PatternsTest, AStoredListGetsWarmUpRenamedAndTheRatioPatternsAppendedAfterIt) {
    Pattern warmUp = *Patterns::factoryPresets().at(0);
    warmUp.name = "Warm Up";
    warmUp.index = 7;   // an index that is not its position is renumbered
    Pattern mine = user("Mine");
    mine.index = 1;
    // Two entries differ in name by case alone. The one written "Warm Up" becomes "Stabilize",
    // while this user pattern keeps its name.
    Pattern lowerWarmUp = user("warm up");
    writeList({warmUp, mine, lowerWarmUp});

    store->init();
    const QStringList kept{"Stabilize", "Mine", "warm up"};
    // init() writes the renamed and renumbered list back at once, but without the ratio patterns:
    // three names in the file, 3 + 6 = 9 in memory.
    EXPECT_EQ(storedNames(), kept);
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3}));
    EXPECT_EQ(memoryNames(), kept + ratios);
    EXPECT_EQ(indexes(store->getAllPatterns()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The user's record comes through loading with one change, its index going from 1 to its
    // position 2.
    EXPECT_EQ(store->getPatternName("mine"), [&] { Pattern p = mine; p.index = 2; return p; }());

    // With the first ratio pattern stored, in any case, nothing is appended.
    Pattern adhd = user("adhd, nfdk, attention");
    // The search for the first ratio pattern ignores case, so this user pattern counts as it. The
    // list stays at two entries instead of growing to eight.
    writeList({mine, adhd});
    restart();
    EXPECT_EQ(memoryNames(), (QStringList{"Mine", "adhd, nfdk, attention"}));
}

TEST_F(PatternsTest, OnlyFactoryPresetsAreProtectedAndAskingChangesNothing) {
    Pattern copied = *Patterns::factoryPresets().at(0);   // a copy of a preset stored under the user's name
    copied.name = "Copied";
    writeList({*Patterns::factoryPresets().at(0), *Patterns::factoryPresets().at(1), *Patterns::factoryPresets().at(2),
               *Patterns::factoryPresets().at(3), user("Mine"), copied, user("Assess 1", 20, false, true)});
    store->init();
    store->setPatternSelected("Mine", true);   // the ten are stored
    const QByteArray before = bytes("patterns.json");

    struct Case {
        const char* name;
        bool readOnly;
    };
    // "copied" is the telling case: its record has the preset's read-only mark, yet the answer is
    // false because its name is not a preset's. Preset names match in any case, and an unknown
    // name counts as not protected.
    const Case cases[] = {{"easy", true},      {"STABILIZE", true}, {"Hard", true},  {"Resilience", false},
                          {"learning 3", false}, {"Mine", false},     {"copied", false}, {"Nobody", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store->isPatternReadOnly(c.name), c.readOnly);
    }
    // A question writes nothing and leaves every mark as it was.
    EXPECT_EQ(bytes("patterns.json"), before);
    // The record still says read-only although the question above was answered with false, so the
    // answer must be worked out without clearing the mark.
    EXPECT_TRUE(store->getPatternAtIndex(store->getPatternIndex("Resilience"))->readOnly);

    // Deleting: presets and assessment patterns are refused; the rest go.
    for (const char* name : {"Hard", "easy", "Assess 1", "Nobody"}) store->deletePattern(name);
    // Refused and unknown names leave the file the same byte for byte, so a refusal neither
    // renumbers nor drops anything.
    EXPECT_EQ(bytes("patterns.json"), before);
    store->deletePattern("Copied");
    store->deletePattern("resilience");
    EXPECT_FALSE(store->patternExists("Copied"));
    EXPECT_FALSE(store->patternExists("Resilience"));
    // Seven entries were written and six ratio patterns appended; two deletions leave 13 - 2 = 11.
    EXPECT_EQ(storedNames(), (QStringList{"Stabilize", "Easy", "Medium", "Hard", "Mine", "Assess 1",
                                          "ADHD, NFDK, Attention", "Learning 1", "Sleep1, Learning 2", "Learning 3",
                                          "ADHD, Sleep2"}));
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Position 6 belongs to "Assess 1". getAllPatterns() skips it but the others keep their
    // numbers, so an index taken from this list is a position in the store, not in the list
    // returned.
    EXPECT_EQ(indexes(store->getAllPatterns()), (QList<int>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11}));
    EXPECT_EQ(names(store->getAllAssessmentPatterns()), QStringList{"Assess 1"});

    // Overwriting by name: refused for presets and assessment patterns.
    store->updatePattern("medium", std::make_shared<Pattern>(user("Medium", 99)));
    store->updatePattern("assess 1", std::make_shared<Pattern>(user("Assess 1", 99)));
    EXPECT_EQ(store->getPatternName("Medium").baseLine, 20);
    EXPECT_EQ(store->getPatternName("Assess 1").baseLine, 20);
    // Ratio patterns may be overwritten despite their read-only mark. The new record came with
    // index 0 and takes over position 8: four presets, "Mine", "Assess 1", the first ratio
    // pattern, then this one.
    store->updatePattern("learning 1", std::make_shared<Pattern>(user("Learning 1", 99)));
    EXPECT_EQ(store->getPatternName("Learning 1").baseLine, 99);
    EXPECT_EQ(store->getPatternIndex("Learning 1"), 8);
    EXPECT_EQ(stored().at(7).toObject().value("baseLine").toInt(), 99);
}

TEST_F(PatternsTest, DeletingAUserPatternRemovesExactlyItAndRenumbersTheRest) {
    writeList({user("One"), user("Two"), user("two"), user("Three")});
    store->init();
    ASSERT_EQ(store->getPatternCount(), 10);
    // "TWO" matches both "Two" and "two". The first match goes and the second stays, so a delete
    // by name takes one record even when names collide without regard to case.
    store->deletePattern("TWO");
    EXPECT_EQ(memoryNames(), QStringList({"One", "two", "Three"}) + ratios);
    EXPECT_EQ(indexes(store->getAllPatterns()), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(storedNames(), QStringList({"One", "two", "Three"}) + ratios);
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(PatternsTest, NameRulesOfTheBaselineAndTheRatioTest) {
    struct Case {
        const char* name;
        int baseline;
        bool ratio;
    };
    // The two rules treat case differently. "learning 1" still gets the baseline 25, but
    // isRatioPattern() wants the exact spelling and answers false. Names that are not built in,
    // the empty one too, fall back to 10.
    const Case cases[] = {
        {"Stabilize", 10, false}, {"easy", 15, false},       {"MEDIUM", 20, false},
        {"Hard", 30, false},      {"Learning 1", 25, true},  {"learning 1", 25, false},
        {"ADHD, Sleep2", 25, true}, {"adhd, sleep2", 25, false}, {"My Own", 10, false},
        {"Warm Up", 10, false},   {"", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Patterns::getDefaultBaseline(c.name), c.baseline);
        EXPECT_EQ(Patterns::isRatioPattern(c.name), c.ratio);
    }
}

TEST_F(PatternsTest, ResetBaselineWaitsForTheListAndThenRestoresEveryDefault) {
    writeList({user("Stabilize", 77), user("learning 3", 66), user("Mine", 55)});
    const QByteArray before = bytes("patterns.json");
    // Called before init(), the reset neither loads the list nor touches the file. Saving at this
    // point would replace the user's three patterns with an empty list.
    store->resetBaseline();
    EXPECT_FALSE(store->isLoaded());
    EXPECT_EQ(bytes("patterns.json"), before);

    store->init();
    store->setPatternBaseline("Mine", 70);
    EXPECT_EQ(stored().at(2).toObject().value("baseLine").toInt(), 70);
    store->resetBaseline();
    QList<int> baselines;
    for (const QJsonValue& v : stored()) baselines << v.toObject().value("baseLine").toInt();
    // Nine values: "Stabilize" goes from 77 to 10, "learning 3" from 66 to 25, "Mine" from 70 to
    // the fallback 10, and the six appended patterns have 25. A stored "learning 3" does not keep
    // "Learning 3" from being appended, since the check looks for the first ratio pattern.
    EXPECT_EQ(baselines, (QList<int>{10, 25, 10, 25, 25, 25, 25, 25, 25}));
}

TEST_F(PatternsTest, TheCurrentSlotStartsAsACopyOfStabilizeAndEachLoadIsAFreshRecord) {
    store->init();
    // Loading the list does not create the slot; the first loadCurrentPattern() does, and stores
    // the copy it hands out.
    EXPECT_FALSE(storage.exists("currentPattern.json"));
    Pattern a = store->loadCurrentPattern();
    EXPECT_EQ(a, store->getPatternName("Stabilize"));
    EXPECT_EQ(storage.loadTable("currentPattern.json").value(), a.toJson());

    Pattern b = store->loadCurrentPattern();
    EXPECT_EQ(a, b);
    a.baseLine = 55;   // one caller's change reaches neither the other's record, the list nor the slot
    EXPECT_EQ(b.baseLine, 10);
    EXPECT_EQ(store->getPatternAtIndex(1)->baseLine, 10);
    EXPECT_EQ(store->loadCurrentPattern().baseLine, 10);

    a.name = "Mine";
    // The slot is independent of the list: "Mine" with baseline 55 is not a pattern in the store,
    // yet it is saved and comes back unchanged.
    ASSERT_TRUE(store->saveCurrentPattern(a));
    EXPECT_EQ(store->loadCurrentPattern(), a);
}

TEST_F(PatternsTest, WithoutStabilizeTheSlotStartsFromTheFirstPattern) {
    writeList({user("First"), user("Second")});
    // The slot is asked for before the list was loaded: it loads it first.
    const Pattern slot = store->loadCurrentPattern();
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(slot.name, "First");
    EXPECT_EQ(slot, store->getPatternName("First"));
    // An unknown name gives the first pattern rather than an empty record. A caller that must tell
    // the two apart has to ask patternExists().
    EXPECT_EQ(store->getPatternName("Nobody").name, "First");
}

TEST_F(PatternsTest, GettersShareTheListsRecordsAndCopiesStayApart) {
    store->init();
    // A record handed out is the list's own: a change is seen by the store
    // and written with the next save.
    const PatternList all = store->getAllPatterns();
    all.at(2)->isSelected = true;
    EXPECT_EQ(names(store->getSelectedPatterns()), (QStringList{"Stabilize", "Easy", "Medium"}));
    // Setting the time saves the whole list, and that is what carries the tick set directly on the
    // record above into the file. Without a later save such a change stays in memory.
    store->setPatternTime("Medium", 12);
    EXPECT_TRUE(stored().at(2).toObject().value("isSelected").toBool());
    EXPECT_EQ(stored().at(2).toObject().value("time").toInt(), 12);

    // getPatternName gives a copy.
    Pattern copy = store->getPatternName("easy");
    copy.baseLine = 99;
    EXPECT_EQ(store->getPatternAtIndex(2)->baseLine, 15);

    // A record stored at a position is kept as it is given, and takes the
    // position as its index.
    auto record = std::make_shared<Pattern>(user("Learning 1", 33));
    record->index = 1;
    store->updatePatternAtIndex(store->getPatternIndex("LEARNING 1"), record);
    // This compares pointers: the store keeps the caller's own record and not a copy, which is why
    // the baseline 44 set on it afterwards shows up in the lookup.
    EXPECT_EQ(store->getPatternAtIndex(6), record);
    EXPECT_EQ(record->index, 6);
    record->baseLine = 44;
    EXPECT_EQ(store->getPatternName("Learning 1").baseLine, 44);
    // Positions outside the list are ignored.
    store->updatePatternAtIndex(0, std::make_shared<Pattern>(user("Zero")));
    store->updatePatternAtIndex(11, std::make_shared<Pattern>(user("Eleven")));
    EXPECT_EQ(store->getPatternCount(), 10);
    // The two ends behave differently. A position past the end gives the last pattern, while 0
    // gives a null pointer, which the caller has to check for.
    EXPECT_EQ(store->getPatternAtIndex(99)->name, "ADHD, Sleep2");
    EXPECT_EQ(store->getPatternAtIndex(0), nullptr);
}

TEST_F(PatternsTest, AddingAPatternMakesItWritableAtTheEnd) {
    store->init();
    auto p = std::make_shared<Pattern>(store->loadCurrentPattern());   // a copy of Stabilize, read-only
    p->name = "Evening";
    store->addPatternFromPattern(p);
    // The caller's record itself is changed and then held by the list: its read-only mark is
    // cleared and its index becomes 10 + 1 = 11. Pass a copy if the original must stay as it was.
    EXPECT_FALSE(p->readOnly);
    EXPECT_EQ(p->index, 11);
    EXPECT_EQ(store->getPatternAtIndex(11), p);
    EXPECT_EQ(storedNames().last(), "Evening");
    EXPECT_FALSE(store->isPatternReadOnly("evening"));

    // addPattern: exact names; odd minutes go up to even; presets are refused.
    store->addPattern("Evening", 50, 10, true, true, 5, kPreset, kAll);
    // The name exists, so addPattern() overwrites that pattern in place: the count stays at 11 and
    // the index is kept. "Night" below is new and goes to position 12.
    EXPECT_EQ(store->getPatternCount(), 11);
    const Pattern evening = store->getPatternName("Evening");
    EXPECT_EQ(evening.baseLine, 50);
    EXPECT_EQ(evening.time, 6);
    EXPECT_EQ(evening.index, 11);
    EXPECT_FALSE(evening.readOnly);
    store->addPattern("Easy", 50, 10, true, true, 4, kPreset, kAll);
    EXPECT_EQ(store->getPatternName("Easy").baseLine, 15);
    store->addPattern("Night", 12, 1, false, false, 2, kPreset, kAll);
    EXPECT_EQ(store->getPatternIndex("night"), 12);
    EXPECT_EQ(storedNames().size(), 12);
}

TEST_F(PatternsTest, ReorderingKeepsTheAssessmentPatternsTheListLeavesOut) {
    writeList({user("A"), user("Assess 1", 20, false, true), user("B"), user("C")});
    store->init();
    PatternList mine = store->getAllPatterns();
    ASSERT_EQ(names(mine).mid(0, 3), (QStringList{"A", "B", "C"}));
    // The swap reorders this copy of the list. The store keeps its own order until
    // updateAllPatterns() is called.
    mine.swapItemsAt(0, 1);   // "B" moves up
    store->updateAllPatterns(mine);
    // The list passed in has nine records, since "Assess 1" was not among them. The store puts the
    // missing assessment pattern back at the end, which makes ten; without that step a reorder
    // would delete it.
    EXPECT_EQ(memoryNames(), QStringList({"B", "A", "C"}) + ratios + QStringList{"Assess 1"});
    EXPECT_EQ(storedNames(), memoryNames());
    EXPECT_EQ(storedIndexes(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(store->isPatternAssessment("assess 1"));
    EXPECT_FALSE(store->isPatternAssessment("A"));
}

// A damaged list must not cost the user's patterns: the file is kept aside
// before anything replaces it.
TEST_F(PatternsTest, AnUnreadableListIsKeptAsideBeforeThePresetsReplaceIt) {
    struct Case {
        const char* name;
        QByteArray content;
        QStringList kept;   // the patterns the store goes on with (before the ratio patterns)
    };
    const QByteArray good = QJsonDocument(QJsonArray{user("Mine").toJson()}).toJson();
    // Valid JSON of the wrong shape counts as damage too. A lone object brings the presets back,
    // while an array with one bad entry keeps its good ones, and the original file is still put
    // aside. The garbled bytes need an explicit length because they begin with a zero byte, which
    // would end a C string.
    const Case cases[] = {
        {"truncated", good.left(good.size() / 2), factory},
        {"garbled", QByteArray("\x00\xff\x13garbage", 10), factory},
        {"an object", QJsonDocument(user("Mine").toJson()).toJson(), factory},
        {"an entry that is no pattern", "[" + QJsonDocument(user("Mine").toJson()).toJson() + ", 42]",
         QStringList{"Mine"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies put aside by the previous case have to go first, or the count of exactly one
        // below would include them.
        for (const QString& f : storage.list()) storage.remove(f);
        writeBytes("patterns.json", c.content);
        restart();
        EXPECT_EQ(memoryNames(), c.kept + ratios);
        EXPECT_EQ(storedNames(), c.kept);
        QStringList aside;
        for (const QString& f : storage.list())
            if (f.startsWith("patterns_unreadable")) aside << f;
        // This stops the test before at(0) reads from an empty list, and prints the files that are
        // there.
        ASSERT_EQ(aside.size(), 1) << storage.list().join(", ").toStdString();
        EXPECT_EQ(storage.readBytes(aside.at(0)).value(), c.content);
    }
    // A second damaged file the same second keeps its own copy.
    writeBytes("patterns.json", "[{");
    restart();
    int copies = 0;
    for (const QString& f : storage.list()) copies += f.startsWith("patterns_unreadable");
    // One copy is left from the last case of the loop and one comes from this start, so the second
    // must not have overwritten the first.
    EXPECT_EQ(copies, 2);
}

TEST_F(PatternsTest, AnUnreadableSlotIsKeptAsideAndStartsAgainFromStabilize) {
    store->init();
    writeBytes("currentPattern.json", "{\"name\": \"Mine\", ");
    const Pattern slot = store->loadCurrentPattern();
    EXPECT_EQ(slot, store->getPatternName("Stabilize"));
    // The damaged slot file has been replaced with the new copy of Stabilize, so the next load
    // reads a valid record.
    EXPECT_EQ(Pattern::fromJson(storage.loadTable("currentPattern.json").value()), slot);
    bool kept = false;
    for (const QString& f : storage.list())
        kept |= f.startsWith("currentPattern_unreadable") && bytes(f) == "{\"name\": \"Mine\", ";
    EXPECT_TRUE(kept);
}

TEST_F(PatternsTest, AStoredRecordIsReadTolerantly) {
    // Each field holds a value of an unexpected type or is missing, so a single record shows the
    // conversions. The thresholds are too few, with four of nine, and the rewards too many, with
    // eleven.
    const QJsonObject odd{
        {"name", 42},
        {"index", true},
        {"feedbackFrequency", "7"},
        {"playTone", 1},
        {"isSelected", "TRUE"},
        {"readOnly", "yes"},
        {"time", 3.5},
        {"thresholds", QJsonArray{10, "20", 30.4, QJsonValue::Null}},
        {"rewards", QJsonArray{true, 0, "true", false, true, true, true, true, true, true, true}},
        {"assessment", QJsonObject{}},
    };
    const Pattern p = Pattern::fromJson(odd);
    EXPECT_EQ(p.name, "42");
    // A boolean is not taken for a number, so the index falls back to 0, while the numeric text
    // "7" below is read as 7.
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.baseLine, 10);
    EXPECT_EQ(p.feedbackFrequency, 7);
    EXPECT_TRUE(p.playTone);
    // The text "true" counts in any case, whereas "yes" does not and reads as false.
    EXPECT_TRUE(p.isSelected);
    EXPECT_FALSE(p.readOnly);
    // Fractions are rounded, not cut: 3.5 becomes 4, and the threshold 30.4 becomes 30.
    EXPECT_EQ(p.time, 4);
    // The null entry and the five missing ones become 0. Rewards past the ninth are dropped.
    EXPECT_EQ(p.thresholds, (Pattern::Thresholds{10, 20, 30, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(p.rewards, (Pattern::Rewards{true, false, true, false, true, true, true, true, true}));
    EXPECT_FALSE(p.assessment);
    EXPECT_TRUE(p.isActive);

    // A missing baseline takes the name's default; nothing at all gives a plain record.
    EXPECT_EQ(Pattern::fromJson({{"name", "hard"}}).baseLine, 30);
    EXPECT_EQ(Pattern::fromJson({}), Pattern{});

    // A stored list with such records loads, and saves them back whole.
    QJsonArray a{odd};
    ASSERT_TRUE(storage.saveJson(QJsonDocument(a), "patterns.json"));
    store->init();
    Pattern expected = p;
    // Index 1 in the file shows that init() numbered the record and wrote it back, since it was
    // read as 0 above.
    expected.index = 1;
    EXPECT_EQ(Pattern::fromJson(stored().at(0).toObject()), expected);
}

} // namespace
