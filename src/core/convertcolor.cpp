/*
 * Cuts colour components down to hundredths, from hex pairs in whole numbers and from doubles with
 * a small tolerance, and brings opacity to the same scale. In "FF8A2B" the pair 8A is 138, and
 * 13800 / 255 cuts to 54, so 0.54.
 */
#include "core/convertcolor.h"

#include <cmath>

namespace convertcolor {
namespace {

// The largest multiple of 0.01 not above n / 255, computed in whole numbers
// so that exact values (51 -> 0.2) do not drop a step through rounding.
double cutByte(int n) { return static_cast<double>(n * 100 / 255) / 100.0; }

double cutComponent(double v) {
    if (!std::isfinite(v) || v <= 0) return 0;
    // The tolerance keeps a value that lands a hair under a whole hundredth from losing a step.
    // There is no upper cap: 300 gives 1.17.
    return std::floor(v / 255.0 * 100.0 + 1e-9) / 100.0;
}

std::optional<double> opacityValue(std::optional<double> opacity) {
    if (!opacity) return std::nullopt;
    // Exactly 1 means fully opaque, not one percent; 50 becomes 0.5.
    return *opacity > 1 ? *opacity / 100.0 : *opacity;
}

int pairValue(const QString& digits, int at) {
    if (digits.size() < at + 2) return 0;
    bool ok = false;
    const int v = digits.mid(at, 2).toInt(&ok, 16);
    // toInt accepts a sign, so "-5" parses as a negative number and is turned into 0 here.
    return ok && v >= 0 ? v : 0;
}

} // namespace

std::vector<double> Color::list() const {
    std::vector<double> out{r, g, b};
    if (a) out.push_back(*a);
    return out;
}

Color hex(const QString& text, std::optional<double> opacity) {
    const QString digits = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    Color c;
    c.r = cutByte(pairValue(digits, 0));
    c.g = cutByte(pairValue(digits, 2));
    c.b = cutByte(pairValue(digits, 4));
    c.a = opacityValue(opacity);
    return c;
}

Color rgb(double r, double g, double b, std::optional<double> opacity) {
    Color c;
    c.r = cutComponent(r);
    c.g = cutComponent(g);
    c.b = cutComponent(b);
    c.a = opacityValue(opacity);
    return c;
}

} // namespace convertcolor
