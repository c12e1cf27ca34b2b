/*
 * Computes gauge rows on demand from thirty anchors instead of storing the whole table.
 * bfvDataRow() checks a text key and splits it into an anchor and a tenth; row() then interpolates
 * angle and BFV towards the next anchor, while advice and colour stay those of the anchor.
 * getValues() formats a number as such a key and falls back to a plain anchor when the table has
 * no row for it.
 */
#include "headband/bfvDataLib.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace headband {

namespace {

struct Anchor {
    double bfv;
    double angle;
    int advice;
    int r, g, b;
};

// The order is the key: anchor n is element n - 1. BFV climbs from 1 to 10, stays there for two
// anchors and falls to 0, while the angle decreases throughout and passes 0 degrees between
// anchors 21 and 22.
constexpr std::array<Anchor, 30> kAnchors{{
    {1, 210, 1, 255, 42, 0},      {2, 201.25, 1, 254, 78, 0},   {3, 192.25, 1, 253, 124, 1},
    {4, 183.75, 1, 252, 169, 0},  {5, 175, 2, 249, 213, 0},     {6, 158.33, 2, 236, 251, 2},
    {7, 141.66, 2, 217, 251, 4},  {8, 125, 3, 194, 251, 5},     {9, 107.5, 3, 171, 250, 9},
    {10, 90, 4, 157, 244, 11},    {10, 90, 5, 156, 244, 12},    {9, 72.25, 5, 160, 247, 10},
    {8, 63.75, 5, 169, 250, 10},  {7, 55, 5, 181, 250, 9},      {6, 46.66, 6, 193, 251, 0},
    {6, 38.33, 6, 205, 251, 0},   {5, 29.99, 6, 219, 251, 0},   {5, 21.66, 6, 230, 251, 0},
    {4, 13.33, 6, 239, 252, 0},   {4, 5, 6, 246, 235, 0},       {3, 1.5, 7, 248, 222, 0},
    {3, 358, 7, 248, 207, 0},     {2, 354.5, 7, 251, 186, 0},   {2, 351, 7, 252, 167, 0},
    {2, 347.5, 7, 253, 146, 0},   {1, 344, 7, 253, 126, 0},     {1, 340.5, 7, 253, 106, 0},
    {1, 337, 7, 254, 84, 0},      {0, 333.5, 7, 254, 65, 0},    {0, 330, 7, 254, 50, 0},
}};

QString adviceText(int n) {
    switch (n) {
    case 1: return QStringLiteral("Abnormally parasympathetic activities. Seek medical attention");
    case 2: return QStringLiteral("Elevated parasympathetic activities. Suggest slow down activities and rest.");
    case 3: return QStringLiteral("Trending to elevated parasympathetic activities. May need to look at slowing down");
    case 4: return QStringLiteral("Great Work. You will be able to extend yourself at work.");
    case 5: return QStringLiteral("Trending to elevated sympathetic activities. May need to look at slowing down.");
    case 6: return QStringLiteral("Elevated sympathetic activities. Suggest slow down activities and rest.");
    default: return QStringLiteral("Abnormally symathetic activities. Seek medical attention");
    }
}

// Each channel is padded to two digits, so 255, 42, 0 becomes "FF2A00".
QString colorText(const Anchor& a) {
    return QStringLiteral("%1%2%3").arg(a.r, 2, 16, QLatin1Char('0')).arg(a.g, 2, 16, QLatin1Char('0'))
        .arg(a.b, 2, 16, QLatin1Char('0')).toUpper();
}

double oneDecimal(double v) { return std::round(v * 10) / 10; }

// Row j (0..9) after anchor i (1..29); j 0 with i 30 is the last anchor.
BfvDataRow row(int i, int j) {
    const Anchor& a = kAnchors[static_cast<size_t>(i - 1)];
    BfvDataRow r;
    r.descriptor = adviceText(a.advice);
    r.color = colorText(a);
    // The last anchor has no neighbour; returning here keeps the lookup below from reading past
    // the array.
    if (i == 30) {
        r.bfv = a.bfv;
        r.angle = a.angle;
        return r;
    }
    const Anchor& next = kAnchors[static_cast<size_t>(i)];
    // Past anchor 21 the needle runs down through 0 degrees in even steps.
    const double step = i >= 21 ? 0.35 : (a.angle - next.angle) / 10;
    // The fixed step is needed because 1.5 to 358 would otherwise look like a huge climb. Row 21.5
    // gives 1.5 - 1.75 = -0.25, which wraps to 359.75.
    r.angle = a.angle - step * j;
    if (r.angle < 0) r.angle += 360;
    // The tenths follow the anchors' direction: 3.4 gives BFV 3.4, 12.3 gives 9 - 0.3 = 8.7. From
    // anchor 15 on, BFV falls only where the next anchor is lower, so 15.4 stays at 6 and 16.4
    // gives 5.6.
    if (i < 10) r.bfv = a.bfv + 0.1 * j;
    else if (i == 10) r.bfv = a.bfv;
    else if (i <= 14) r.bfv = a.bfv - 0.1 * j;
    else r.bfv = a.bfv > next.bfv ? a.bfv - 0.1 * j : a.bfv;
    r.bfv = oneDecimal(r.bfv);
    // Nine decimals are enough to drop the residue of the repeated binary fractions without moving
    // the needle.
    r.angle = std::round(r.angle * 1e9) / 1e9;
    return r;
}

} // namespace

std::optional<BfvDataRow> bfvDataRow(const QString& key) {
    const QStringList parts = key.split(QLatin1Char('.'));
    if (parts.size() != 2 || parts[1].size() != 1) return std::nullopt;
    bool okI = false, okJ = false;
    const int i = parts[0].toInt(&okI);
    const int j = parts[1].toInt(&okJ);
    // Comparing with the number's own text refuses spellings such as "01.0" or "+1.0", so a row
    // has a single key.
    if (!okI || !okJ || parts[0] != QString::number(i)) return std::nullopt;
    if (i >= 1 && i <= 29 && j >= 0 && j <= 9) return row(i, j);
    if (i == 30 && j == 0) return row(30, 0);
    return std::nullopt;
}

BfvDataRow getValues(double value) {
    // NaN needs its own test, since it compares false with everything and would slip past the
    // lower limit.
    if (std::isnan(value) || value < 1) value = 1;
    if (const auto r = bfvDataRow(QString::number(value, 'f', 1))) return *r;
    const double nearest = std::floor(value + 0.5);
    // The limit is tested before the cast because infinity or a huge value does not fit an int. A
    // value of 31.2 has no row and ends at anchor 30.
    const int anchor = nearest >= 30 ? 30 : std::max(1, static_cast<int>(nearest));
    return row(anchor, 0);
}

} // namespace headband
