#pragma once
// The study's earlier live focus scorer: the same buffers, CV and median
// steps as the live scorer of the main screen, but every band rated against
// one ideal range with a dead zone around its middle, no range types, no
// spikes, and no score until the four core bands hold 15 values each.
#include "training/FocusSessionScoring.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace study::FocusSessionScoring_old {

using training::focus::BandBuffer;
using training::focus::EMA;

// The stabiliser of the earlier scorer: at most 8 down a push.
class ScoreStabilizer : public training::focus::ScoreStabilizer {
public:
    explicit ScoreStabilizer(double alpha = 0.2, double maxDrop = 8, double maxRise = 10)
        : training::focus::ScoreStabilizer(alpha, maxDrop, maxRise) {}
    double last() const { return lastPublic(); }
};

// A rating from 0 to 1: 1 within the dead zone (a fraction of half the range)
// around the middle, 0 at both ends, 1 / (1 + 4e^2) outside.
double scoreForIdealRange(std::optional<double> cv, std::optional<double> lo, std::optional<double> hi,
                          double deadZone = 0.1);

struct Entry {
    QString name;
    double weight = 0;
    double idealMin = 0, idealMax = 0.07;
};
// "Vorel2", "Vorel3", "Vorel4" select their tables; anything else Vorel1.
const std::vector<Entry>& levelTable(const QString& level);

class LiveFocusScorer {
public:
    static constexpr int kBufferSize = 15;
    LiveFocusScorer();
    // nullopt while the core bands fill, and for a row of fewer than nine values.
    std::optional<double> push(const std::vector<double>& row, const QString& level = QStringLiteral("Vorel1"));
    void reset();

private:
    training::focus::BandCvs cvs_{kBufferSize};
    ScoreStabilizer stabilizer{0.2, 8, 10};
};

} // namespace study::FocusSessionScoring_old

// A session score from whole columns of band values: each band's CV is the
// mean over fixed windows, sorted into nine CV groups, and rated by its
// distance from the band's ideal group.
namespace study::focusScoreCalculations {

struct CvGroup {
    const char* name;
    double min, max;
};
// fixed3, fixed2, fixed1, adaptable1..3, flexible1..3, indexes 1 to 9.
const std::array<CvGroup, 9>& cvGroups();
// The 1-based index of a CV's group (min <= cv < max), 0 when in none.
int groupIndex(double cv);
// A column's CV: windows of 15 values (under 300), 30 (under 900) or 45, the
// last incomplete one dropped, windows with mean 0 skipped; none when nothing counts.
std::optional<double> columnCv(const QJsonValue& column);
// A CV's rating against an ideal group by name ("fixed1", ...).
double rateCv(double cv, const QString& idealGroup);

// band name -> CV, scored against "Vorel 2"/"Vorel 3"/"Vorel 4" (else Vorel1).
double calculateFocusSessionScore(const QHash<QString, double>& cvs, const QString& level);
double calculateFocusScoreFromNineBandsData(const QJsonObject& columns, const QString& level);

} // namespace study::focusScoreCalculations
