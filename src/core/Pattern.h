#pragma once
// One training protocol ("pattern"): the nine band thresholds a trainee must
// meet, whether each band is rewarded or inhibited, the baseline (the
// headband's master gain), the band that drives the operant tone and the
// minutes the pattern lasts in a preset run.
//
// The pattern store (training/patterns.h) keeps the list of patterns; the
// pattern in use is the AppState field `currentPattern`. This header holds
// the record and its JSON form, which is the same in the three pattern files
// ("patterns.json" holds an array of them, "currentPattern.json" and
// "lastUserModePattern.json" one each).
#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>

namespace plat {
class Storage;
}

struct Pattern {
    static constexpr int kBandCount = 9;
    // The feedback band that stands for the BFV instead of a band (1..9 are
    // Delta, Theta, Low Alpha, High Alpha, SMR, Low Beta, Mid Beta, High Beta, Gamma).
    static constexpr int kBfvFeedback = 10;
    using Thresholds = std::array<int, kBandCount>;
    using Rewards = std::array<bool, kBandCount>;

    // The fields in their stored order; each is also its key in the JSON object.
    QString name;
    int index = 0;               // 1-based position in the pattern list
    int baseLine = 10;           // the headband's master gain; 5..100 once applied
    int feedbackFrequency = 2;   // the band of the operant tone: 1..9, or 10 for the BFV
    bool playTone = false;
    bool isSelected = false;     // takes part in preset runs
    bool readOnly = false;       // marks a built-in pattern
    int time = 2;                // minutes in a preset run
    Thresholds thresholds{};     // per band; below 2 switches the band off
    Rewards rewards{};           // per band: true rewarded, false inhibited
    bool assessment = false;     // belongs to an assessment run
    bool isActive = true;        // always true

    bool operator==(const Pattern&) const = default;

    QJsonObject toJson() const;
    // Reads a stored record tolerantly: a missing key or a value of the wrong
    // type takes the field's default (for `baseLine` the default baseline of
    // the name: 10, 15, 20, 30 for the four factory presets, 25 for a ratio
    // pattern); numbers are rounded to whole numbers and texts that hold a
    // number are read as that number; a band list shorter than nine is
    // filled up (threshold 0, not rewarded), a longer one is cut.
    static Pattern fromJson(const QJsonObject& record);
};

namespace pattern {

// The files of the patterns, in the documents folder.
inline constexpr const char* kListFile = "patterns.json";
inline constexpr const char* kCurrentFile = "currentPattern.json";
inline constexpr const char* kLastUserModeFile = "lastUserModePattern.json";

// The baseline a pattern of this name starts with: 10 "Stabilize", 15
// "Easy", 20 "Medium", 30 "Hard", 25 a ratio pattern, 10 any other name
// (names compared ignoring case).
int defaultBaseline(const QString& name);
// True when the name is exactly one of the six ratio patterns' names.
bool isRatioName(const QString& name);
// True when the name is exactly one of the four factory presets' names or
// the older name of the first one ("Warm Up").
bool isFactoryName(const QString& name);

// One pattern file through the table store: nothing when it is missing or
// not a JSON object; the save writes the record whole.
std::optional<Pattern> loadFile(const plat::Storage& storage, const QString& name);
// Saves the record whole; a file there that is no record the app reads
// whole (readsWhole) is kept aside first.
bool saveFile(plat::Storage& storage, const Pattern& record, const QString& name);
// Whether every value of a stored record is one the record reads: writing
// Pattern::fromJson(record) back loses nothing of it.
bool readsWhole(const QJsonObject& record);

} // namespace pattern
