#pragma once
// The study's focus score: from the nine per-second band levels, a score
// from 0 to 100 that rewards steadiness. For each dominant band of the study
// level it takes the coefficient of variation (CV) of that band's last 15
// values, smooths it with a median of three and rates it against the band's
// ideal CV range; the weighted mean of the ratings, times 100, is smoothed
// and limited in how fast it may move.
//
// The main screen owns the live scorer (one push per good second on the study
// page); the study page scores a whole Focus sprint once at the end.
#include <QJsonValue>
#include <QString>
#include <QVariantList>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace training::focus {

inline constexpr int kBands = 9;
inline constexpr double kCvCeiling = 0.65;
inline constexpr double kNearZeroMean = 0.000001;
inline constexpr double kTiny = 1e-9;

// The scorer's names of the nine positions, in row order.
const std::array<QString, kBands>& bandNames();
// The position (0-based) of a scorer's band name, or -1.
int positionOf(const QString& name);

enum class RangeType { Fixed, Adaptable, Flexible };

struct LevelEntry {
    QString name;
    double weight = 0;
    double idealMin = 0, idealMax = 0;
    RangeType rangeType = RangeType::Fixed;
};
using LevelTable = std::vector<LevelEntry>;

// "Vorel 2"/"Vorel2" .. "Vorel 4"/"Vorel4" select their table; anything else Vorel1.
const LevelTable& levelTable(const QString& level);

class BandBuffer {
public:
    explicit BandBuffer(int maxLen = 15) : maxLen_(maxLen) {}
    void add(double v);
    struct SdCv {
        double sd = 0, cv = 0;
    };
    // Population SD and the CV clamped to 0..0.65; both 0 without values, for
    // a mean within 0.000001 of zero, or a CV that is not finite.
    SdCv getSafeSDAndCV() const;
    void reset() { values_.clear(); }
    int count() const { return int(values_.size()); }

private:
    std::deque<double> values_;
    int maxLen_;
};

class EMA {
public:
    explicit EMA(double alpha = 0.2) : alpha_(alpha) {}
    double add(double x);
    void reset() { y_.reset(); }

private:
    double alpha_;
    std::optional<double> y_;
};

class ScoreStabilizer {
public:
    explicit ScoreStabilizer(double alpha = 0.2, double maxDrop = 1, double maxRise = 10)
        : ema(alpha), maxDrop_(maxDrop), maxRise_(maxRise) {}
    double push(double x);
    void reset();
    double lastPublic() const { return lastPublic_; }

private:
    EMA ema;
    double lastPublic_ = 0;
    double maxDrop_, maxRise_;
};

// The nine bands' steadiness: a buffer of the latest values per band and the
// CVs of the last three pushes, whose median is the band's CV.
class BandCvs {
public:
    explicit BandCvs(int bufferSize = 15);
    // Adds a row's nine values (row holds at least nine) and gives each band's median CV.
    std::array<double, kBands> push(const std::vector<double>& row);
    void reset();
    int count(int position) const { return bandBuffers[size_t(position)].count(); }

private:
    std::array<BandBuffer, kBands> bandBuffers;
    std::array<std::deque<double>, kBands> cvRing;
};

struct RangeRating {
    std::optional<double> cv;
    RangeType rangeType = RangeType::Fixed;
    double edgeFloor = 0.7;
    double idealMin = 0, idealMax = 0;
    double minCV = 0;
    double maxCV = kCvCeiling;
    bool isSpike = false;
};
// A band's rating from 0 to 1 of one CV against its ideal range.
double scoreForIdealRangeV3(const RangeRating& r);

class LiveFocusScorer {
public:
    struct Options {
        int bufferSize = 15;
        int deepLookbackSeconds = 25;
        QString focusLevel = QStringLiteral("Vorel1");
        double edgeFloor = 0.7;
        double maxCV = kCvCeiling;
        double minCV = 0;
    };
    LiveFocusScorer() : LiveFocusScorer(Options{}) {}
    explicit LiveFocusScorer(Options options);

    // The published score (0..100) of one row of nine band values, rated
    // against `level` when given, else the scorer's own level. A row of fewer
    // than nine values (or one holding a value that is not a number) returns 0
    // and changes nothing.
    double push(const std::vector<double>& row, const std::optional<QString>& level = std::nullopt);
    // The same for a row of numbers or numeric texts.
    double push(const QVariantList& row, const std::optional<QString>& level = std::nullopt);
    void reset();

    int tick() const { return tick_; }
    const QString& focusLevel() const { return options_.focusLevel; }

private:
    Options options_;
    const LevelTable* bands_;
    BandCvs cvs_;
    std::array<long long, kBands> cvLastDeepTick;
    int tick_ = 0;
    ScoreStabilizer stabilizer{0.2, 1, 10};
};

// The session score of a sprint's rows: a fresh scorer at `level` pushes every
// row; the mean of the scores after the first `skip` (0 when none remain).
double calculateFocusSessionScoreMethod4(const std::vector<std::vector<double>>& rows,
                                         const QString& level = QStringLiteral("Vorel1"), int skip = 0,
                                         double edgeFloor = 0.7);

} // namespace training::focus
