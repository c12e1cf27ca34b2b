#pragma once
// The BFV scale: a mean frequency in Hz becomes a colour of the BFV ramp
// (blue, cyan, green, yellow, red) and the needle angle of the BFV gauges.
#include <QString>

namespace headband {

// Six upper-case hexadecimal digits, red, green, blue.
QString getBFVColor(double value);

struct BfvGaugePoint {
    double angle = 0;           // degrees
    double value = 0;
};
// Mode "sAvg" (the session-average needle, the default) or any other text
// (the moving-average pointer). Callers clamp the value to 0..18 first.
BfvGaugePoint getBFVData(double value, const QString& mode = QStringLiteral("sAvg"));

// Advice text for a BFV range.
QString getDescriptor(double value);

} // namespace headband
