#pragma once
// An earlier form of the consciousness score: a session rated against one of
// four named state profiles, each a set of bands with weights, by how steady
// each band stays over blocks of 45 rows. The end-of-session report loads it;
// no screen shows its result.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace reports::consciousnessScore {

struct ProfileBand {
    QString band;      // a column name of the session record: "highAlpha", "smr", ...
    double weight = 0;
    QString trend;     // "↑" rising, "↓" falling, "↔" stable
};

struct ConsciousnessProfile {
    int id = 0;
    QString name;
    QString description;
    QString mentalState;
    QStringList bands;              // the scored bands
    std::vector<double> weights;    // the weight of each scored band
    std::vector<ProfileBand> eegProfile;
    double matchScoreWeight = 70;
    double engagementIndexWeight = 20;
    double durationBonusWeight = 10;
    QString neurofeedbackNotes;
    QStringList suggestedScripts;
};

// The four profiles, ids 1 to 4 in order.
const std::array<ConsciousnessProfile, 4>& profiles();

// A band column's steadiness: the mean over blocks of 45 values of each
// block's coefficient of variation (per cent) of its values above 0, cut to
// two decimals. Values that are not numbers drop out.
double bandCv(const QJsonValue& column);

// The score, a whole number from 0 to 100, of the column form of a session
// record (lists "date", "time" and one per band) against profile 1 to 4; a
// band without a column takes no part. 0 for an unknown profile or when no
// scored band has a column.
int calculate_consciousness_score(const QJsonObject& columns, int profile);

} // namespace reports::consciousnessScore

// The diagnostic variant: profile 1 scores theta too, and every call rates
// profile 1, writes the band CVs and the score to the console and returns nothing.
namespace reports::test_45s {
void calculate_consciousness_score(const QJsonObject& columns, int profile);
} // namespace reports::test_45s
