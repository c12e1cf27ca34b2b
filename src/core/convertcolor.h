#pragma once
// Colours written as six hexadecimal digits ("FF8A2B"), as the chart widgets
// and the BFV scale keep them, turned into the 0..1 components the display takes.
#include <QString>
#include <optional>
#include <vector>

namespace convertcolor {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    std::optional<double> a;   // present only when an opacity was given

    double alphaOr(double fallback = 1.0) const { return a.value_or(fallback); }
    // r, g, b, and a when present.
    std::vector<double> list() const;
    bool operator==(const Color&) const = default;
};

// Six hex digits (upper or lower case, an optional leading '#' is skipped);
// each pair becomes n / 255 cut down to two decimals. An opacity above 1 is a
// percentage. A pair that is missing or not hexadecimal reads as 0.
Color hex(const QString& text, std::optional<double> opacity = std::nullopt);

// Components from 0 to 255, cut down to two decimals the same way.
Color rgb(double r, double g, double b, std::optional<double> opacity = std::nullopt);

} // namespace convertcolor
