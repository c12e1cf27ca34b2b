/*
 * Holds the list of training patterns in memory, loads it from storage on first use and writes the
 * whole list back after most changes. Public calls find records by name through firstMatch or by
 * 1-based position, and list getters hand out the shared records themselves, so an edit through
 * such a pointer changes the list without saving it. Read-only records with a factory name, and
 * assessment records, are shielded from replacement and deletion by name. A separate file holds
 * one current pattern, which falls back to a copy from the list.
 */
#include "training/patterns.h"

#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtDebug>
#include <algorithm>

namespace training {

namespace {

const QString kListFile = QString::fromLatin1(pattern::kListFile);
const QString kCurrentFile = QString::fromLatin1(pattern::kCurrentFile);
const QString kFirstRatioName = QStringLiteral("ADHD, NFDK, Attention");

// One entry per band, with band n at index n - 1.
constexpr Pattern::Thresholds kPresetThresholds = {59, 49, 37, 31, 27, 25, 23, 19, 19};
constexpr Pattern::Rewards kAllRewarded = {true, true, true, true, true, true, true, true, true};

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Both conditions count: a read-only record whose name is no factory name can still be replaced or
// deleted.
bool isProtected(const Pattern& p) { return p.readOnly && pattern::isFactoryName(p.name); }

// Fixes what built-in patterns share: feedback frequency 2, no tone, read-only, no assessment.
PatternPtr builtIn(const char* name, int index, int baseLine, int time, bool selected,
                   const Pattern::Thresholds& thresholds, const Pattern::Rewards& rewards) {
    return std::make_shared<Pattern>(Patterns::newPattern(QString::fromLatin1(name), index, baseLine, 2, false,
                                                          selected, true, time, thresholds, rewards, false));
}

// A ratio pattern: the two bands (1..9) switched on, with the factory
// presets' thresholds, both rewarded; every other band off and not rewarded.
PatternPtr ratio(const char* name, int index, int bandA, int bandB) {
    // The empty braces set every band to 0 and false, so only the two named bands need filling.
    // Bands 2 and 7 give t[1] = 49 and t[6] = 23.
    Pattern::Thresholds t{};
    Pattern::Rewards r{};
    for (int band : {bandA, bandB}) {
        t[size_t(band - 1)] = kPresetThresholds[size_t(band - 1)];
        r[size_t(band - 1)] = true;
    }
    return builtIn(name, index, 25, 2, false, t, r);
}

} // namespace

Patterns::Patterns(Deps deps) : deps_(deps) {}

// Each call makes new records, so edits to the loaded list never reach a later set of presets.
PatternList Patterns::factoryPresets() {
    return {
        builtIn("Stabilize", 1, 10, 2, true, kPresetThresholds, kAllRewarded),
        builtIn("Easy", 2, 15, 2, true, kPresetThresholds, kAllRewarded),
        builtIn("Medium", 3, 20, 6, false, kPresetThresholds, kAllRewarded),
        builtIn("Hard", 4, 30, 6, false, kPresetThresholds, kAllRewarded),
    };
}

PatternList Patterns::ratioPatterns() {
    return {
        ratio("ADHD, NFDK, Attention", 5, 2, 7),   // Theta, Mid Beta
        ratio("Learning 1", 6, 2, 9),              // Theta, Gamma
        ratio("Resilience", 7, 2, 5),              // Theta, SMR
        ratio("Sleep1, Learning 2", 8, 1, 2),      // Delta, Theta
        ratio("Learning 3", 9, 2, 4),              // Theta, High Alpha
        ratio("ADHD, Sleep2", 10, 1, 7),           // Delta, Mid Beta
    };
}

// The record always starts active; the caller chooses every other field set here. Nothing is added
// to the list or saved.
Pattern Patterns::newPattern(const QString& name, int index, int baseLine, int feedbackFrequency, bool playTone,
                             bool isSelected, bool readOnly, int time, const Pattern::Thresholds& thresholds,
                             const Pattern::Rewards& rewards, bool assessment) {
    Pattern p;
    p.name = name;
    p.index = index;
    p.baseLine = baseLine;
    p.feedbackFrequency = feedbackFrequency;
    p.playTone = playTone;
    p.isSelected = isSelected;
    p.readOnly = readOnly;
    p.time = time;
    p.thresholds = thresholds;
    p.rewards = rewards;
    p.assessment = assessment;
    p.isActive = true;
    return p;
}

// --- loading and saving ---

void Patterns::init() {
    // A repeated init starts from an empty list, since the stored entries are appended below.
    list_.clear();
    listFileLocked_ = false;
    // An entry that is no pattern would be lost by the next save: such a list is kept aside too.
    const plat::Storage::Rewrite stored = deps_.storage.readForRewrite(kListFile, [](const QJsonDocument& d) {
        // An empty array passes this test, as all_of is true for no entries.
        if (!d.isArray()) return false;
        const QJsonArray entries = d.array();
        return std::all_of(entries.begin(), entries.end(),
                           [](const QJsonValue& v) { return v.isObject() && pattern::readsWhole(v.toObject()); });
    });
    const std::optional<QJsonDocument>& doc = stored.doc;
    if (doc && doc->isArray())
        for (const QJsonValue& entry : doc->array())
            if (entry.isObject()) list_.push_back(std::make_shared<Pattern>(Pattern::fromJson(entry.toObject())));
    if (!stored.writable) {
        qWarning("patterns: patterns.json cannot be read as a list of patterns and could not be kept aside; it stays unchanged this run");
        // From here on save refuses to write, so changes last only for this run and the stored
        // file is not overwritten.
        listFileLocked_ = true;
    }
    // Must be set before patternExists below: that calls ensureLoaded, which would otherwise start
    // init again without end.
    loaded_ = true;
    if (!doc || !doc->isArray()) {
        // Missing or unreadable: the four factory presets.
        list_ = factoryPresets();
    } else {
        // Stored lists may still carry the name "Warm Up"; loadCurrentPattern looks for
        // "Stabilize", so the record is renamed before the save. The comparison is case-sensitive.
        for (const PatternPtr& p : std::as_const(list_))
            if (p->name == QLatin1String("Warm Up")) p->name = QStringLiteral("Stabilize");
        renumber();
    }
    save();
    // One name stands for all six ratio patterns: if it is present, none are added. They join
    // after the save, so they reach the file only with the next successful one. Their index
    // follows the list's length, replacing the number given in ratioPatterns: after four presets
    // they become 5 to 10.
    if (!patternExists(kFirstRatioName)) {
        for (const PatternPtr& p : ratioPatterns()) {
            list_.push_back(p);
            p->index = int(list_.size());
        }
    }
}

void Patterns::ensureLoaded() {
    if (!loaded_) init();
}

// Writes the whole list, assessments included. The changing methods ignore the result, so after a
// failed save the change still holds in memory.
bool Patterns::save() {
    if (listFileLocked_) return false;
    QJsonArray array;
    for (const PatternPtr& p : std::as_const(list_)) array.append(p->toJson());
    if (deps_.storage.saveJson(QJsonDocument(array), kListFile)) return true;
    qWarning("patterns: patterns.json could not be saved");
    return false;
}

// Restores the rule that a record's index is its position counted from 1, needed after the list is
// loaded, replaced or shortened.
void Patterns::renumber() {
    for (qsizetype i = 0; i < list_.size(); ++i) list_[i]->index = int(i + 1);
}

// Gives a position counted from 0, or -1 for no match. Case is ignored, and among equal names the
// earliest record wins, so a later duplicate can't be reached by name.
int Patterns::firstMatch(const QString& name) const {
    for (qsizetype i = 0; i < list_.size(); ++i)
        if (sameName(list_[i]->name, name)) return int(i);
    return -1;
}

// --- reading ---

PatternList Patterns::getAllPatterns() {
    ensureLoaded();
    PatternList out;
    for (const PatternPtr& p : std::as_const(list_))
        if (!p->assessment) out.push_back(p);
    return out;
}

PatternList Patterns::getSelectedPatterns() {
    ensureLoaded();
    PatternList out;
    for (const PatternPtr& p : std::as_const(list_))
        if (p->isSelected) out.push_back(p);
    return out;
}

PatternList Patterns::getAllAssessmentPatterns() {
    ensureLoaded();
    PatternList out;
    for (const PatternPtr& p : std::as_const(list_))
        if (p->assessment) out.push_back(p);
    return out;
}

int Patterns::getPatternCount() {
    ensureLoaded();
    return int(list_.size());
}

bool Patterns::patternExists(const QString& name) {
    ensureLoaded();
    return firstMatch(name) >= 0;
}

// The -1 of a failed search becomes 0, so 0 means not found and 1 is the first record.
int Patterns::getPatternIndex(const QString& name) {
    ensureLoaded();
    return firstMatch(name) + 1;
}

// Returns a copy, so changing it leaves the list alone. An unknown name gives the first record
// rather than a failure, and an empty list a default Pattern; call patternExists first where the
// difference matters.
Pattern Patterns::getPatternName(const QString& name) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i >= 0) return *list_[i];
    return list_.isEmpty() ? Pattern{} : *list_.front();
}

// A position past the end gives the last record: 99 in a list of ten returns the tenth. Below 1,
// or with an empty list, the result is null.
PatternPtr Patterns::getPatternAtIndex(int position) {
    ensureLoaded();
    if (position < 1 || list_.isEmpty()) return nullptr;
    return list_[std::min<qsizetype>(position, list_.size()) - 1];
}

bool Patterns::isPatternAssessment(const QString& name) {
    ensureLoaded();
    const int i = firstMatch(name);
    return i >= 0 && list_[i]->assessment;
}

bool Patterns::isPatternReadOnly(const QString& name) {
    ensureLoaded();
    const int i = firstMatch(name);
    return i >= 0 && isProtected(*list_[i]);
}

// --- changing ---

void Patterns::setPatternSelected(const QString& name, bool flag) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i < 0) return;
    list_[i]->isSelected = flag;
    save();
}

// Like the selection and baseline setters, this doesn't test for protection, so the factory
// patterns can be adjusted too.
void Patterns::setPatternTime(const QString& name, int minutes) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i < 0) return;
    list_[i]->time = minutes;
    save();
}

void Patterns::setPatternBaseline(const QString& name, int baseLine) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i < 0) return;
    list_[i]->baseLine = baseLine;
    save();
}

// Neither moves the record nor saves. The number lasts until the next renumber, which sets it back
// to the position.
void Patterns::setPatternIndex(const QString& name, int index) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i >= 0) list_[i]->index = index;
}

// The caller's own record enters the list and has its index overwritten. Unlike getPatternAtIndex,
// a position past the end is refused, not clamped; protected records are replaced as well.
void Patterns::updatePatternAtIndex(int position, PatternPtr record) {
    ensureLoaded();
    if (!record || position < 1 || position > list_.size()) return;
    record->index = position;
    list_[position - 1] = std::move(record);
    save();
}

void Patterns::updateAllPatterns(const PatternList& list) {
    ensureLoaded();
    PatternList next;
    for (const PatternPtr& p : list)
        if (p) next.push_back(p);
    // getAllPatterns leaves assessments out, so a caller that passes back an edited copy of that
    // list would drop them; they are appended here instead. contains compares pointers, so only
    // the same record object counts as already present.
    for (const PatternPtr& p : std::as_const(list_))
        if (p->assessment && !next.contains(p)) next.push_back(p);
    list_ = std::move(next);
    renumber();
    save();
}

// Clearing readOnly lifts the protection even if the record bears a factory name. Names aren't
// compared, so a second record of the same name may arise.
void Patterns::addPatternFromPattern(PatternPtr record) {
    ensureLoaded();
    if (!record) return;
    record->readOnly = false;
    list_.push_back(std::move(record));
    // record is empty after the move, so the index is set through the list.
    list_.back()->index = int(list_.size());
    save();
}

// The new record keeps the old one's place but may bring another name, which makes this the way to
// rename. An unknown name adds nothing.
void Patterns::updatePattern(const QString& name, PatternPtr record) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (!record || i < 0 || isProtected(*list_[i]) || list_[i]->assessment) return;
    record->index = i + 1;
    list_[i] = std::move(record);
    save();
}

void Patterns::addPattern(const QString& name, int baseLine, int feedbackFrequency, bool playTone, bool isSelected,
                          int minutes, const Pattern::Thresholds& thresholds, const Pattern::Rewards& rewards) {
    ensureLoaded();
    // This match is exact, while firstMatch ignores case: "easy" doesn't replace "Easy" but is
    // added as a new record.
    const auto it = std::find_if(list_.cbegin(), list_.cend(), [&](const PatternPtr& p) { return p->name == name; });
    if (it != list_.cend() && (isProtected(**it) || (*it)->assessment)) return;
    // Times are kept even by rounding up: 5 becomes 6.
    if (minutes % 2 != 0) ++minutes;
    // A found name is replaced in place; otherwise at equals the size and the record is appended.
    // The replacement is a new object, so pointers handed out earlier still refer to the old one.
    const qsizetype at = it != list_.cend() ? it - list_.cbegin() : list_.size();
    auto record = std::make_shared<Pattern>(newPattern(name, int(at + 1), baseLine, feedbackFrequency, playTone,
                                                       isSelected, false, minutes, thresholds, rewards, false));
    if (at < list_.size()) {
        list_[at] = std::move(record);
    } else {
        list_.push_back(std::move(record));
    }
    save();
}

void Patterns::deletePattern(const QString& name) {
    ensureLoaded();
    const int i = firstMatch(name);
    if (i < 0 || isProtected(*list_[i]) || list_[i]->assessment) return;
    list_.removeAt(i);
    // Closes the gap: after the third record goes, the former fourth gets index 3.
    renumber();
    save();
}

void Patterns::resetBaseline() {
    // Doesn't load the list, unlike the other changing methods: before first use it does nothing.
    if (!loaded_) return;
    for (const PatternPtr& p : std::as_const(list_)) p->baseLine = getDefaultBaseline(p->name);
    save();
}

// --- the current slot ---

bool Patterns::saveCurrentPattern(const Pattern& record) {
    if (pattern::saveFile(deps_.storage, record, kCurrentFile)) return true;
    qWarning("patterns: currentPattern.json could not be saved");
    return false;
}

Pattern Patterns::loadCurrentPattern() {
    // A readable slot is returned without loading the pattern list.
    if (std::optional<Pattern> stored = pattern::loadFile(deps_.storage, kCurrentFile)) return *stored;
    // An unreadable file is kept aside by the save (pattern::saveFile); when
    // it cannot be, the file stays and the slot is Stabilize this time.
    const Pattern fresh = getPatternName(QStringLiteral("Stabilize"));
    // Without a successful write there is no new content to read back, so the copy from the list
    // is returned directly.
    if (!saveCurrentPattern(fresh)) return fresh;
    // Read back, as every caller gets the slot's own content.
    return pattern::loadFile(deps_.storage, kCurrentFile).value_or(fresh);
}

} // namespace training
