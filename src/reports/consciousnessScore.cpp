/*
 * Rates a recorded session by how little each band varies, weighted by a chosen state profile.
 * bandCv() splits a column into blocks and averages their variation; score() turns each band's
 * figure into a share from 0 to 1 and takes the weighted mean. The public entry picks its profile
 * from a fixed table, while the diagnostic entry in the second namespace scores a changed copy and
 * logs what score() collects.
 */
#include "reports/consciousnessScore.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcConsciousness, "solvane.reports.consciousness")

namespace reports::consciousnessScore {

namespace {

constexpr int kBlock = 45;
constexpr double kCvLimit = 35;

ConsciousnessProfile make(int id, const char* name, const char* description, const char* state,
                          std::vector<ProfileBand> scored, std::vector<ProfileBand> extra, const char* notes,
                          QStringList scripts) {
    ConsciousnessProfile p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.description = QString::fromUtf8(description);
    p.mentalState = QString::fromUtf8(state);
    // bands and weights are filled side by side, because score() looks up a weight by the band's
    // position. Bands in extra go into eegProfile alone and don't count towards the score.
    for (const ProfileBand& b : scored) {
        p.bands << b.band;
        p.weights.push_back(b.weight);
        p.eegProfile.push_back(b);
    }
    for (const ProfileBand& b : extra) p.eegProfile.push_back(b);
    p.neurofeedbackNotes = QString::fromUtf8(notes);
    p.suggestedScripts = std::move(scripts);
    return p;
}

// profiles() uses these when it first builds its table, so it must not be called from another
// file's global initialiser, which might run before them.
const QString up = QStringLiteral("↑"), down = QStringLiteral("↓"), steady = QStringLiteral("↔");

// A number of a column's entry: a number, or a text that reads as one.
bool toNumber(const QJsonValue& v, double* out) {
    if (v.isDouble()) {
        *out = v.toDouble();
        return std::isfinite(*out);
    }
    if (v.isString()) {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(*out);
    }
    return false;
}

// Zero and negative values are left out. The deviation divides by the count, not the count less
// one: 10 and 20 have mean 15 and deviation 5, so 33.3 per cent. A lone value gives 0, as does a
// block with none above 0.
double blockCv(const std::vector<double>& values) {
    std::vector<double> kept;
    for (double v : values)
        if (v > 0) kept.push_back(v);
    if (kept.empty()) return 0;
    double sum = 0;
    for (double v : kept) sum += v;
    const double mean = sum / double(kept.size());
    if (mean == 0) return 0;
    double sd = 0;
    if (kept.size() >= 2) {
        double sq = 0;
        for (double v : kept) sq += (v - mean) * (v - mean);
        sd = std::sqrt(sq / double(kept.size()));
    }
    return sd / std::abs(mean) * 100;
}

int score(const ConsciousnessProfile& p, const QJsonObject& columns, std::vector<std::pair<QString, double>>* cvs) {
    double total = 0, weights = 0;
    for (qsizetype i = 0; i < p.bands.size(); ++i) {
        const QString& band = p.bands[i];
        // Such a band is left out of the weight sum too, so it doesn't pull the mean down.
        if (!columns.contains(band)) continue;
        const double cv = bandCv(columns.value(band));
        if (cvs) cvs->emplace_back(band, cv);
        const double w = p.weights[size_t(i)];
        // A CV of 0 earns the full weight, and 35 or more earns none. CVs of 7 and 21 with weights
        // 10 and 8 give shares of 0.8 and 0.4, so 11.2 / 18 and a score of 62.
        total += std::max(0.0, std::min(1.0, 1 - cv / kCvLimit)) * w;
        weights += w;
    }
    if (weights <= 0) return 0;
    const double cut = std::floor(1000 * (total / weights)) / 10;
    return int(std::floor(cut + 0.5));
}

} // namespace

const std::array<ConsciousnessProfile, 4>& profiles() {
    static const std::array<ConsciousnessProfile, 4> table = {
        make(1, "Relaxed Wakefulness", "A calm, alert state with the mind at ease and the body still.",
             "calm and alert",
             {{"highAlpha", 10, up}, {"smr", 8, steady}, {"lowBeta", 5, down}}, {{"theta", 6, up}},
             "Reward high alpha while keeping low beta quiet.",
             {"Body Scan", "Calm Breathing", "Open Eyes Rest"}),
        make(2, "Absorbed Awareness", "A deep, inward absorption with attention resting on one object.",
             "deeply absorbed",
             {{"theta", 10, up}, {"highAlpha", 8, up}, {"smr", 6, steady}}, {},
             "Reward theta and high alpha together while SMR holds steady.",
             {"Vorel 1", "Inner Focus", "Slow Breathing"}),
        make(3, "Transpersonal Observation", "A witnessing state in which thoughts pass without holding attention.",
             "open witnessing",
             {{"gamma", 10, up}, {"theta", 8, up}, {"delta", 6, steady}, {"highAlpha", 5, steady}}, {},
             "Reward gamma with theta while delta and high alpha stay level.",
             {"Vorel 3", "Open Monitoring", "Spacious Awareness"}),
        make(4, "Unity / Non-Dual Presence", "A state without a felt boundary between observer and observed.",
             "boundless presence",
             {{"gamma", 10, up}, {"delta", 9, up}, {"highAlpha", 6, up}}, {},
             "Reward gamma, delta and high alpha rising together.",
             {"Vorel 4", "Non-Dual Rest", "Silent Presence"}),
    };
    return table;
}

double bandCv(const QJsonValue& column) {
    const QJsonArray values = column.toArray();
    std::vector<double> blockMeans;
    // Blocks go by position in the column, so an entry that isn't a number shortens its block and
    // takes none from the next. 100 entries give blocks of 45, 45 and 10, which count equally in
    // the mean.
    for (qsizetype start = 0; start < values.size(); start += kBlock) {
        std::vector<double> block;
        for (qsizetype i = start; i < std::min<qsizetype>(start + kBlock, values.size()); ++i) {
            double v = 0;
            if (toNumber(values.at(i), &v)) block.push_back(v);
        }
        // Collects the blocks' CVs; a block without numbers adds none.
        if (!block.empty()) blockMeans.push_back(blockCv(block));
    }
    if (blockMeans.empty()) return 0;
    double sum = 0;
    for (double cv : blockMeans) sum += cv;
    return std::floor(100 * (sum / double(blockMeans.size()))) / 100;
}

int calculate_consciousness_score(const QJsonObject& columns, int profile) {
    if (profile < 1 || profile > int(profiles().size())) return 0;
    return score(profiles()[size_t(profile - 1)], columns, nullptr);
}

} // namespace reports::consciousnessScore

namespace reports::test_45s {

void calculate_consciousness_score(const QJsonObject& columns, int) {
    using namespace consciousnessScore;
    // A copy, since the shared table is const and the other entry scores profile 1 without theta.
    // bands and weights must grow together.
    ConsciousnessProfile p = profiles()[0];
    p.bands << QStringLiteral("theta");
    p.weights.push_back(6);
    std::vector<std::pair<QString, double>> cvs;
    const int result = score(p, columns, &cvs);
    for (const auto& [band, cv] : cvs) qCInfo(lcConsciousness).noquote() << band << "CV" << cv;
    qCInfo(lcConsciousness).noquote() << "score" << result;
}

} // namespace reports::test_45s
