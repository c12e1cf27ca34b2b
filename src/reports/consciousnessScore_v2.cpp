/*
 * Scores a session by how often each of three bands holds steady over a sliding window of rows.
 * Rows with band data are kept in the order given, the time from the first to the last sets the
 * limit for steady, and each band's share of steady windows goes into a weighted score.
 */
#include "reports/consciousnessScore_v2.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <cmath>
#include <vector>

namespace reports {

namespace {

constexpr int kWindow = 10;
const std::array<const char*, 3> kBands{"theta", "highAlpha", "gamma"};

// A reading's number: a decimal text or a number; anything else is 0.
double numberOf(const QJsonValue& v) {
    if (v.isDouble()) return std::isfinite(v.toDouble()) ? v.toDouble() : 0.0;
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

// A reading that holds band data: present, and not the number 0 (the text "0" counts).
bool holdsData(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull()) return false;
    return !(v.isDouble() && v.toDouble() == 0);
}

struct Row {
    QDateTime when;
    std::array<std::optional<double>, 3> values;   // theta, high alpha, gamma; none when absent
};

} // namespace

double cvThreshold(double minutes) {
    // The upper bounds are exclusive: exactly 10 minutes gives 5 and exactly 30 gives 6.
    if (minutes < 10) return 4.5;
    if (minutes < 30) return 5;
    return 6;
}

int scoreFromShares(double theta, double highAlpha, double gamma) {
    // The weights add up to 9.5, so three shares of 1 give 100 before the deduction. That
    // deduction changes at 80: 80 becomes 79, while 79 becomes 77.
    const double weighted = (3 * theta + 2.5 * highAlpha + 4 * gamma) / 9.5;
    const int score = int(std::floor(100 * weighted + 0.5));
    return score < 80 ? score - 2 : score - 1;
}

std::optional<int> calculateConsciousnessScore(const QJsonArray& rows) {
    std::vector<Row> kept;
    for (const QJsonValue& rv : rows) {
        const QJsonObject o = rv.toObject();
        bool retained = false;
        Row r;
        for (size_t b = 0; b < kBands.size(); ++b) {
            const QJsonValue v = o.value(QLatin1String(kBands[b]));
            if (holdsData(v)) retained = true;
            // An absent band stays empty and is skipped in the window means, while a 0 in a kept
            // row counts as a value.
            if (!v.isUndefined() && !v.isNull()) r.values[b] = numberOf(v);
        }
        if (!retained) continue;
        r.when = QDateTime::fromString(o.value(QStringLiteral("date")).toString() + QLatin1Char(' ') +
                                           o.value(QStringLiteral("time")).toString(),
                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        kept.push_back(r);
    }
    if (kept.empty()) return std::nullopt;

    const QDateTime first = kept.front().when, last = kept.back().when;
    // If either end has a date or time that doesn't parse, the session counts as 0 minutes and
    // gets the lowest threshold.
    const double minutes = first.isValid() && last.isValid() ? double(first.secsTo(last)) / 60.0 : 0.0;
    const double threshold = cvThreshold(minutes);

    std::array<double, 3> shares{};
    for (size_t b = 0; b < kBands.size(); ++b) {
        int windows = 0, steady = 0;
        // Windows overlap, moving on by one kept row: 23 rows give 14 windows. Fewer than 10 rows
        // give none, and the shares are then 0.
        for (size_t end = kWindow - 1; end < kept.size(); ++end) {
            double sum = 0;
            int k = 0;
            for (size_t i = end + 1 - kWindow; i <= end; ++i)
                if (kept[i].values[b]) sum += *kept[i].values[b], ++k;
            if (k == 0) continue;
            const double mean = sum / k;
            if (mean == 0) continue;   // no CV for this window
            double sq = 0;
            for (size_t i = end + 1 - kWindow; i <= end; ++i)
                if (kept[i].values[b]) sq += (*kept[i].values[b] - mean) * (*kept[i].values[b] - mean);
            const double cv = std::sqrt(sq / k) / mean * 100;
            ++windows;
            if (cv < threshold) ++steady;
        }
        shares[b] = windows > 0 ? double(steady) / windows : 0.0;
    }
    return scoreFromShares(shares[0], shares[1], shares[2]);
}

} // namespace reports
