// The named palette, the colour ramp and the pie chart.
#include "core/tavrikLib.h"

#include "core/utils.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace tavrik {

// ================================================================= palette

const QStringList& paletteNames() {
    // These are the 23 names of the table in getColor, in the same order. The two lists are
    // separate, so a colour added to one has to be added to the other as well.
    static const QStringList names{
        "black",        "red",          "green",      "blue",      "white",        "greenLight",
        "purpleDark",   "purpleLight",  "purpleDisabled", "purpleExtraLight", "orangeDark", "orangeLight",
        "blueLight",    "blueDark",     "grey",       "greyLight", "greyLight2",   "greyDark",
        "greyLight3",   "midnightBlue", "burntOrange", "indigo",   "mediumPurple"};
    return names;
}

// Compares the name with the table row by row, case included, so "Red" finds nothing. An unknown
// name gives nullopt, which keeps it apart from black.
std::optional<Color> getColor(const QString& name) {
    const auto b = [](double v) { return v / 255.0; };
    struct Entry { const char* name; double r, g, b; };
    static const Entry table[] = {
        {"black", 0, 0, 0},
        {"red", 1, 0, 0},
        {"green", 0, 1, 0},
        {"blue", 0, 0, 1},
        {"white", 1, 1, 1},
        {"greenLight", 0.2, 0.8, 0.2},
        {"purpleDark", b(137), b(31), b(192)},
        {"purpleLight", b(166), b(67), b(218)},
        {"purpleDisabled", b(204), b(161), b(209)},
        {"purpleExtraLight", b(175), b(85), b(221)},
        {"orangeDark", 1, 0.6, 0},
        {"orangeLight", 1, b(169), b(41)},
        {"blueLight", b(15), b(111), b(139)},
        {"blueDark", 0, b(105), b(158)},
        {"grey", 0.3, 0.3, 0.3},
        {"greyLight", 0.55, 0.55, 0.55},
        {"greyLight2", 0.85, 0.85, 0.85},
        {"greyDark", 0.4, 0.4, 0.4},
        {"greyLight3", b(244), b(244), b(244)},
        {"midnightBlue", b(13), b(8), b(48)},
        {"burntOrange", b(226), b(123), b(28)},
        {"indigo", b(35), b(30), b(66)},
        {"mediumPurple", b(159), b(61), b(219)},
    };
    for (const Entry& e : table)
        if (name == QLatin1String(e.name)) return Color{e.r, e.g, e.b};
    return std::nullopt;
}

Color hsl(double value) {
    const std::array<double, 3> rgb = utils::hsl(value);
    return {rgb[0], rgb[1], rgb[2]};
}

// ================================================================= pie chart

std::vector<PieSector> layOutPie(std::vector<PieSlice>& values) {
    // Works on the caller's own vector: zero and negative slices are erased from it, and walking
    // backwards keeps the indices still to come valid. A slice of 100 becomes 99.9, a sweep of
    // 359.64 degrees, so its first and last rays do not point the same way.
    for (size_t i = values.size(); i-- > 0;) {
        if (values[i].percentage <= 0) values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        else if (values[i].percentage == 100) values[i].percentage = 99.9;
    }
    std::vector<PieSector> out;
    // -90 is twelve o'clock, as y grows downwards. Slices of 25 and 75 get start -90 with sweep
    // 90, and start 0 with sweep 270.
    double start = -90;
    for (const PieSlice& s : values) {
        const double sweep = s.percentage * 3.6;
        out.push_back({start, sweep, s.color});
        start += sweep;
    }
    return out;
}

std::vector<double> pieRays(double start, double sweep) {
    const double end = start + sweep;
    if (sweep <= 180) return {start, start + sweep / 2, end};
    // Past 180 degrees a single middle ray would leave gaps of more than 90. For start 0 and sweep
    // 270 the rays are 0, 45, 112.5, 146.25, 208.125 and 270, with 67.5 as the widest gap.
    const double p1 = start + (sweep - 180) / 2;
    const double p2 = p1 + (end - 90 - p1) / 2;
    const double p3 = p2 + (end - 90 - p2) / 2;
    const double p4 = p3 + (end - p3) / 2;
    return {start, p1, p2, p3, p4, end};
}

plat::Group* TavrikLib::createPieChart(plat::Group* parent, std::vector<PieSlice>& values, double radius) {
    plat::Group* g = display_.newGroup(parent);
    g->id = QStringLiteral("pieChart");
    for (const PieSector& s : layOutPie(values)) {
        // The centre and points at twice the radius on the slice's rays: no
        // two rays are more than 90 degrees apart, so the polygon covers the
        // sector out to the radius, and the mask cuts it round.
        std::vector<QPointF> pts{{0, 0}};
        for (const double ray : pieRays(s.start, s.sweep)) {
            const double a = ray * M_PI / 180.0;
            pts.emplace_back(2 * radius * std::cos(a), 2 * radius * std::sin(a));
        }
        double l = 0, t = 0, r = 0, b = 0;
        for (const QPointF& p : pts) {
            l = std::min(l, p.x()), r = std::max(r, p.x());
            t = std::min(t, p.y()), b = std::max(b, p.y());
        }
        auto* poly = display_.newPolygon(g, 0, 0, pts);
        poly->id = QStringLiteral("pieSlice");
        // Puts the anchor on the pie's centre, wherever that lies in the slice's bounding box, so
        // that the slices meet in one point. For radius 50, start -90 and sweep 90 the box spans x
        // 0 to 100 and y -100 to 0, which gives the anchor (0, 1). The test avoids a division by
        // zero.
        if (r > l && b > t) poly->setAnchor(-l / (r - l), -t / (b - t));
        fillWith(poly, s.color);
        outlineWith(poly, QStringLiteral("images/brush.png"), s.color, 2);
    }
    if (pieMask_) g->setMask(pieMask_, PieMaskScale, PieMaskScale);
    return g;
}

} // namespace tavrik
