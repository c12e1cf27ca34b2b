/*
 * Turns stored session records into a table of band ratios with three columns: all sessions, the
 * last seven and the last one. endSessionInputs() gathers the band means, computeCells() averages
 * them, divides and spells the numbers, and drawRatioTable() lays out the result. A ratio that
 * cannot be formed travels as an empty optional until it is spelled, so the comparison can still
 * tell it from a real zero.
 */
#include "reports/ratioTable.h"

#include "core/convertcolor.h"
#include "platform/display.h"

#include <cmath>

namespace reports {

// The two numbers in a row are indexes into BandMeans, so kBandCount has to stay above the largest
// of them. The order of the rows also sets the ids in the drawn table, where the first row is
// "ratio_1_...".
const std::array<RatioRow, 7>& ratioRows() {
    static const std::array<RatioRow, 7> rows{{
        {"CREATIVITY", "G/T", 8, 1},
        {"CALM & ALERT", "B/T", 6, 1},
        {"RESILIENCE", "S/T", 4, 1},
        {"STILLNESS", "A/T", 3, 1},
        {"BALANCE", "B/D", 6, 0},
        {"YOGA NIDRA", "T/D", 1, 0},
        {"WELLNESS", "B/A", 6, 2},
    }};
    return rows;
}

// All or nothing: a missing array, a wrong length or one entry that is not a finite number rejects
// the whole record, so no half-filled means get into an average.
std::optional<BandMeans> bandMeansOf(const QJsonObject& record) {
    const QJsonValue v = record.value(QStringLiteral("sessionMeanFreqData"));
    if (!v.isArray()) return std::nullopt;
    const QJsonArray a = v.toArray();
    if (a.size() != kBandCount) return std::nullopt;
    BandMeans out{};
    for (int i = 0; i < kBandCount; ++i) {
        if (!a[i].isDouble() || !std::isfinite(a[i].toDouble())) return std::nullopt;
        out[size_t(i)] = a[i].toDouble();
    }
    return out;
}

// An empty list gives zeros and avoids dividing by 0. Those zeros then make ratio() return
// nothing, and the cells read "0.00".
BandMeans meanOf(const std::vector<BandMeans>& lists) {
    BandMeans out{};
    if (lists.empty()) return out;
    for (const BandMeans& l : lists)
        for (int i = 0; i < kBandCount; ++i) out[size_t(i)] += l[size_t(i)];
    for (double& v : out) v /= double(lists.size());
    return out;
}

std::optional<double> ratio(double upper, double lower) {
    if (lower == 0) return std::nullopt;
    const double q = upper / lower;
    // Catches quotients that overflow, for instance when a very small divisor yields infinity.
    if (!std::isfinite(q)) return std::nullopt;
    return q;
}

QString ratioText(std::optional<double> value) { return QString::number(value.value_or(0.0), 'f', 2); }

Trend compareLast(std::optional<double> last, std::optional<double> last7) {
    if (!last || !last7) return Trend::Same;
    // The numbers the two cells spell.
    const double l = ratioText(last).toDouble(), r = ratioText(last7).toDouble();
    if (l < r - 0.01) return Trend::Lower;
    if (l > r + 0.01) return Trend::Higher;
    return Trend::Same;
}

QString trendColour(Trend t) {
    switch (t) {
    case Trend::Lower: return QStringLiteral("38761D");
    case Trend::Higher: return QStringLiteral("FFFF00");
    case Trend::Same: break;
    }
    return QStringLiteral("ff8a2b");
}

// Expects the newest record at the end of the array. If that one is unreadable there is no result
// at all, whereas unreadable older records are merely skipped.
std::optional<RatioInputs> endSessionInputs(const QJsonArray& records) {
    const qsizetype n = records.size();
    if (n == 0) return std::nullopt;
    const auto newest = bandMeansOf(records[n - 1].toObject());
    if (!newest) return std::nullopt;
    RatioInputs in;
    in.last = {*newest};
    std::vector<BandMeans> all;
    for (qsizetype i = 0; i < n; ++i) {
        const auto m = bandMeansOf(records[i].toObject());
        if (!m) continue;
        all.push_back(*m);
        // The window goes by position, not by readable records: of 10 records it covers indexes 3
        // to 9, and one unreadable among them leaves six. With fewer than seven records n - 7 is
        // zero or negative, so all of them qualify.
        if (i >= n - 7) in.last7.push_back(*m);
    }
    // avg is already a mean here, while last and last7 stay lists that computeCells() averages.
    in.avg = meanOf(all);
    return in;
}

// Bands are averaged first and divided afterwards. Sessions with 4/1 and 4/4 give 4 / 2.5 = 1.60,
// not 2.50, the mean of the two ratios.
std::array<RatioCells, 7> computeCells(const RatioInputs& in) {
    const BandMeans last = meanOf(in.last), last7 = meanOf(in.last7);
    std::array<RatioCells, 7> out;
    for (size_t r = 0; r < out.size(); ++r) {
        const RatioRow& row = ratioRows()[r];
        const auto u = size_t(row.upper), d = size_t(row.lower);
        const auto a = ratio(in.avg[u], in.avg[d]), s = ratio(last7[u], last7[d]), l = ratio(last[u], last[d]);
        out[r] = {ratioText(a), ratioText(s), ratioText(l), compareLast(l, s)};
    }
    return out;
}

plat::Group* drawRatioTable(plat::Display& d, plat::Group* parent, const RatioInputs& in, double width,
                            const QString& font) {
    auto* g = d.newGroup(parent);
    g->id = QStringLiteral("ratioTable");
    const auto cells = computeCells(in);
    // Columns: label, code, AVG, LAST 7, LAST (centres as fractions of the width).
    const double labelX = 8, codeX = width * 0.42, avgX = width * 0.58, last7X = width * 0.75, lastX = width * 0.91;
    const double rowH = 34, headerY = 14;
    auto text = [&](const QString& s, double x, double y, double size, const QString& align) {
        plat::TextOptions o;
        o.text = s;
        o.x = x;
        o.y = y;
        o.font = font;
        o.fontSize = size;
        o.align = align;
        auto* t = d.newText(g, o);
        // For left-aligned text x is the left edge; the other cells are centred on their column's
        // x.
        if (align == QLatin1String("left")) t->setAnchor(0, 0.5);
        return t;
    };
    auto* band = d.newRoundedRect(g, width / 2, headerY, width, 26, 6);
    band->setFillColor(1, 1, 1, 0.12);
    text(QStringLiteral("CLASSIFIERS"), labelX, headerY, 11, QStringLiteral("left"));
    text(QStringLiteral("AVG"), avgX, headerY, 11, QStringLiteral("center"));
    text(QStringLiteral("LAST 7"), last7X, headerY, 11, QStringLiteral("center"));
    text(QStringLiteral("LAST"), lastX, headerY, 11, QStringLiteral("center"));
    for (size_t r = 0; r < cells.size(); ++r) {
        // Centre of the row: the first lies at 14 + 24 + 17 = 55 and its stripe covers 38 to 72,
        // with each further row 34 lower.
        const double y = headerY + 24 + rowH * double(r) + rowH / 2;
        if (r % 2 == 0) {
            auto* stripe = d.newRect(g, width / 2, y, width, rowH);
            stripe->setFillColor(1, 1, 1, 0.05);
        }
        const RatioRow& row = ratioRows()[r];
        text(QString::fromLatin1(row.label), labelX, y, 11, QStringLiteral("left"));
        auto* code = text(QString::fromLatin1(row.code), codeX, y, 11, QStringLiteral("center"));
        code->setFillColor(0.75, 0.72, 0.9);
        const QString n = QString::number(r + 1);
        text(cells[r].avg, avgX, y, 13, QStringLiteral("center"))->id = QStringLiteral("ratio_%1_AVG").arg(n);
        text(cells[r].last7, last7X, y, 13, QStringLiteral("center"))->id = QStringLiteral("ratio_%1_LAST7").arg(n);
        auto* last = text(cells[r].last, lastX, y, 13, QStringLiteral("center"));
        last->id = QStringLiteral("ratio_%1_LAST").arg(n);
        // Only the LAST cell carries the trend colour, since the trend compares that column with
        // LAST 7.
        const auto c = convertcolor::hex(trendColour(cells[r].trend));
        last->setFillColor(c.r, c.g, c.b);
    }
    return g;
}

} // namespace reports
