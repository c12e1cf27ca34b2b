#pragma once
// The training-protocol store: the ordered list of patterns, persisted as
// "patterns.json", the current slot "currentPattern.json" (the pattern the
// next session uses) and the ten built-in patterns.
//
// Records and who owns them. The list holds shared records
// (std::shared_ptr<Pattern>): the getters that return PatternPtr or
// PatternList hand out the list's own records, so a change through one of
// them is a change of the stored pattern in memory, written with the list's
// next save. updatePatternAtIndex, updatePattern, updateAllPatterns and
// addPatternFromPattern keep the record (or records) they are given, which
// the caller may go on changing. getPatternName and loadCurrentPattern
// return independent copies (plain Pattern values), and so does everything
// that reads a file. The pattern in use (AppState::currentPattern) is a
// plain value, never a list record: to store it in the list, hand over a
// copy (std::make_shared<Pattern>(state.currentPattern)).
//
// Names are compared ignoring case unless an operation says otherwise; "the
// first match" is the first pattern in list order whose name matches. Every
// operation that changes the list saves "patterns.json" whole at once
// unless it says otherwise. The list loads on first use (init), and holds at
// least one pattern from then on.
//
// Protection: a pattern is protected when it carries the read-only mark and
// its own name is one of the four factory presets ("Stabilize", "Easy",
// "Medium", "Hard", or the older "Warm Up"). A protected pattern is never
// overwritten by name or deleted; an assessment pattern neither. The mark on
// any other pattern (the ratio patterns, or a copy of a factory preset stored
// under another name) protects nothing. Asking (isPatternReadOnly) never
// changes a pattern or the file.
//
// Every record stored at a position of the list carries that position as its
// `index` (1..n), except after setPatternIndex, which sets it on purpose.
#include "core/Pattern.h"

#include <QList>
#include <QString>
#include <memory>

namespace plat {
class Scheduler;
class Storage;
} // namespace plat

namespace training {

using PatternPtr = std::shared_ptr<Pattern>;
using PatternList = QList<PatternPtr>;

class Patterns {
public:
    struct Deps {
        plat::Storage& storage;   // the table store (documents folder)
    };
    explicit Patterns(Deps deps);

    // The built-in patterns: the four factory presets and the six ratio patterns.
    static PatternList factoryPresets();
    static PatternList ratioPatterns();

    // A new record with these values and isActive true; the list is not touched.
    static Pattern newPattern(const QString& name, int index, int baseLine, int feedbackFrequency, bool playTone,
                              bool isSelected, bool readOnly, int time, const Pattern::Thresholds& thresholds,
                              const Pattern::Rewards& rewards, bool assessment);

    // Loads the list from "patterns.json"; a missing file gives the four
    // factory presets, saved at once. A stored list gets every pattern named
    // exactly "Warm Up" renamed "Stabilize", its indexes renumbered by
    // position, and is saved. Then, when no pattern is named "ADHD, NFDK,
    // Attention", the six ratio patterns are appended in memory only (they
    // reach the file with the list's next save). A file that cannot be read
    // as a list of patterns is kept aside as "patterns_unreadable.json"
    // (then _2, ...) before the factory presets replace it.
    void init();
    bool isLoaded() const { return loaded_; }

    // --- reading ---
    PatternList getAllPatterns();             // every pattern that is no assessment pattern, in list order
    PatternList getSelectedPatterns();        // every pattern with isSelected: the preset-run queue
    PatternList getAllAssessmentPatterns();   // the assessment patterns, in list order
    int getPatternCount();
    bool patternExists(const QString& name);
    // The 1-based position of the first match; 0 when none matches.
    int getPatternIndex(const QString& name);
    // A copy of the first match; when none matches, a copy of the first pattern.
    Pattern getPatternName(const QString& name);
    // The pattern at a 1-based position; the last one when the position is
    // beyond the count; null below 1.
    PatternPtr getPatternAtIndex(int position);
    // The first match's assessment flag; false when none matches.
    bool isPatternAssessment(const QString& name);
    // Whether the first match is protected (see above); false when none matches.
    bool isPatternReadOnly(const QString& name);
    // Exactly one of the six ratio patterns' names (case counts).
    static bool isRatioPattern(const QString& name) { return pattern::isRatioName(name); }
    // 10 "Stabilize", 15 "Easy", 20 "Medium", 30 "Hard", 25 a ratio pattern,
    // 10 any other name (ignoring case).
    static int getDefaultBaseline(const QString& name) { return pattern::defaultBaseline(name); }

    // --- changing ---
    // The first match's flag, minutes or baseline, saved; nothing when none matches.
    void setPatternSelected(const QString& name, bool flag);
    void setPatternTime(const QString& name, int minutes);
    void setPatternBaseline(const QString& name, int baseLine);
    // Sets the first match's index without saving.
    void setPatternIndex(const QString& name, int index);
    // Stores the record at a 1-based position (1..count; others are ignored)
    // and saves. The record takes the position as its index.
    void updatePatternAtIndex(int position, PatternPtr record);
    // Takes the given records, in their order, as the list and saves. The
    // stored assessment patterns that the given list leaves out (the list
    // from getAllPatterns holds none) stay stored, after the given ones.
    // Every index is renumbered by position.
    void updateAllPatterns(const PatternList& list);
    // Clears the record's read-only mark, appends it and saves.
    void addPatternFromPattern(PatternPtr record);
    // Replaces the first match, unless it is protected or an assessment
    // pattern, and saves.
    void updatePattern(const QString& name, PatternPtr record);
    // Finds the pattern of exactly this name; refuses when it is protected or
    // an assessment pattern; otherwise builds a writable record (odd minutes
    // rounded up to the next even number) that replaces it in place, or is
    // appended when there is none; saves.
    void addPattern(const QString& name, int baseLine, int feedbackFrequency, bool playTone, bool isSelected,
                    int minutes, const Pattern::Thresholds& thresholds, const Pattern::Rewards& rewards);
    // Removes the first match unless it is protected or an assessment
    // pattern, renumbers the rest and saves; nothing when none matches.
    void deletePattern(const QString& name);
    // Every pattern's baseline back to its name's default, saved; nothing
    // while the list is not loaded.
    void resetBaseline();

    // --- the current slot ---
    // Saves the record whole as "currentPattern.json".
    bool saveCurrentPattern(const Pattern& record);
    // A fresh record read from "currentPattern.json". When the file is
    // missing it is first made from the copy getPatternName gives for
    // "Stabilize"; a file that cannot be read is kept aside as
    // "currentPattern_unreadable.json" (then _2, ...) and made afresh the same way.
    Pattern loadCurrentPattern();

private:
    void ensureLoaded();
    bool save();
    int firstMatch(const QString& name) const;   // 0-based, -1 when none
    void renumber();

    Deps deps_;
    PatternList list_;
    bool loaded_ = false;
    // The stored list could not be read nor kept aside: the list is never
    // written this run, so the file stays as it is.
    bool listFileLocked_ = false;
};

} // namespace training
