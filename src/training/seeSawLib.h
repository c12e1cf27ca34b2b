#pragma once
// The see-saw gauge under the avatar face: a beam with a green left half and
// a red right half, balanced on a grey triangle. The avatar view turns the
// beam, resizes the halves and recolours them with getSeeSawColor.
#include <QPointer>
#include <QString>
#include <array>

namespace plat {
class Display;
class Group;
class Path;
class Rect;
} // namespace plat

namespace training {

// The screen facts the gauge is laid out with (the start-up's display globals).
struct SeeSawLayout {
    double screenWidth = 320;      // _W
    double screenHeight = 480;     // _H
    double bottomBarHeight = 50;
    bool isiPad = false;
};

struct SeeSaw {
    static constexpr double kBeamHeight = 18;
    static constexpr double kFulcrumSize = 30;     // the triangle's width and height
    static constexpr double kFulcrumGrey = 0.7;

    QPointer<plat::Group> group;        // the gauge; the caller inserts and places it
    QPointer<plat::Path> fulcrum;
    QPointer<plat::Group> poleGrp;      // the beam, turned about its centre by the caller
    QPointer<plat::Rect> greenBlock;    // left half, its left edge fixed at -blockWidth
    QPointer<plat::Rect> redBlock;      // right half, its right edge fixed at +blockWidth
    QPointer<plat::Rect> frame;         // the outline over both halves
    double blockWidth = 0;              // one half's width at rest
};

// The gauge with its top at y = top (the caller passes the avatar face's
// lower edge; the default is 0.85 of the screen height), in parent (the
// stage when null). Beam 0.75 of the screen wide (0.65 on a tablet); the
// fulcrum's centre sits 0.6 (tablet 0.5) of the way from top down to the
// bottom bar.
SeeSaw newSeeSaw(plat::Display& display, const SeeSawLayout& layout, plat::Group* parent = nullptr);
SeeSaw newSeeSaw(plat::Display& display, const SeeSawLayout& layout, double top, plat::Group* parent = nullptr);

// The rest colours of the halves, of 255.
inline constexpr std::array<double, 3> kSeeSawGreen{125, 189, 121};
inline constexpr std::array<double, 3> kSeeSawRed{237, 84, 93};

// The colour of one half ("red", or anything else for the green one) at a
// tilt in degrees, components 0..1: a positive tilt darkens the green half
// and lightens the red one, a negative tilt the opposite. Each component is
// base - tilt x slope (green 4, 3.5, 3.5 per degree; red 1, 3.5, 3.25 per
// degree of the opposite tilt) over 255, kept within 0..1.
std::array<double, 3> getSeeSawColor(double tilt, const QString& side);

} // namespace training
