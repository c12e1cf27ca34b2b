/*
 * Three independent lookups on the BFV scale: a colour ramp, a needle angle and an advice text.
 * They share no state and do not call each other. The colour and advice ranges have different
 * borders, so a change to one does not carry over to the other.
 */
#include "headband/bfvLib.h"

#include <algorithm>
#include <cmath>

namespace headband {

namespace {

// Whole part of n (fraction dropped), held within 0..255, as two hex digits.
QString hex2(double n) {
    const int v = static_cast<int>(std::clamp(std::trunc(n), 0.0, 255.0));
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

double capped(double f) { return std::min(f, 255.0); }

} // namespace

QString getBFVColor(double value) {
    // Rounding to hundredths comes first, so 1.996 counts as 2.00 and already belongs to the next
    // range.
    const double x = std::floor(value * 100 + 0.5) / 100;
    if (x < 2) return QStringLiteral("0000FF");
    // Green rises from 0 at 2 to full at 4.9, and the cap holds it there up to 5. At 3.45 the
    // share is one half, giving "007FFF".
    if (x < 5) return QStringLiteral("00") + hex2(capped((2.9 - (4.9 - x)) / 2.9 * 255)) + QStringLiteral("FF");
    if (x < 8) return QStringLiteral("00FFFF");
    // Here blue fades out instead, from FF at 8 to 00 at 9.9; red and green ramps further down
    // work the same way.
    if (x < 10) return QStringLiteral("00FF") + hex2(255 - capped((1.9 - (9.9 - x)) / 1.9 * 255));
    if (x < 11.5) return QStringLiteral("00FF00");
    if (x < 13) return hex2(capped((1.4 - (12.9 - x)) / 1.4 * 255)) + QStringLiteral("FF00");
    if (x < 15) return QStringLiteral("FFFF00");
    if (x < 17) return QStringLiteral("FF") + hex2(255 - capped((1.9 - (16.9 - x)) / 1.9 * 255)) + QStringLiteral("00");
    return QStringLiteral("FF0000");
}

BfvGaugePoint getBFVData(double value, const QString& mode) {
    double angle;
    if (mode == QLatin1String("sAvg")) {
        // The scale bends at 10: 12 degrees per unit below it, 15 above. So 0 gives 150, 10 gives
        // 270, and 18 gives 390, wrapped to 30.
        angle = value > 10 ? 270 + 15 * (value - 10) : 150 + 12 * value;
        if (angle >= 360) angle -= 360;
    } else {
        // This pointer turns the other way, from 210 at 0 through 90 at 10. It is not wrapped, so
        // 18 gives -30.
        angle = value > 10 ? 90 - 15 * (value - 10) : 210 - 12 * value;
    }
    return {angle, value};
}

// Upper borders belong to the lower range here: exactly 7 still gets the text for 5 to 7.
QString getDescriptor(double value) {
    if (value <= 5) return QStringLiteral("Abnormally parasympathetic stimulation. Seek medical attention.");
    if (value <= 7)
        return QStringLiteral("Elevated parasympathetic stimulation. The body is getting more than ample rest & digest and needs exercise.");
    if (value <= 9)
        return QStringLiteral("Trending to elevated parasympathetic stimulation. The body is getting ample rest & digest.");
    if (value <= 13) return QStringLiteral("Great Job. You will be able to extend yourself at work.");
    if (value <= 16)
        return QStringLiteral("Trending to elevated sympathetic stimulation. May need to look at slowing down activities.");
    if (value <= 20) return QStringLiteral("Elevated sympathetic stimulation. Suggest slow down activities and rest.");
    if (value <= 24) return QStringLiteral("Elevated sympathetic stimulation. Suggest seek medical attention.");
    return QStringLiteral("Abnormally sympathetic stimulation. Seek medical attention.");
}

} // namespace headband
