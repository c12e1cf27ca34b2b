/*
 * Builds the gauge as display objects under one group and works out the colour of either half for
 * a given tilt. The shorter newSeeSaw() only picks a top and hands over to the longer one, which
 * returns weak pointers for the caller to move. getSeeSawColor() keeps no state.
 */
#include "training/seeSawLib.h"

#include "platform/display.h"

#include <algorithm>
#include <cmath>

namespace training {

SeeSaw newSeeSaw(plat::Display& display, const SeeSawLayout& layout, plat::Group* parent) {
    return newSeeSaw(display, layout, layout.screenHeight * 0.85, parent);
}

SeeSaw newSeeSaw(plat::Display& display, const SeeSawLayout& layout, double top, plat::Group* parent) {
    SeeSaw s;
    const double W = layout.screenWidth;
    const double beam = W * (layout.isiPad ? 0.65 : 0.75);
    s.blockWidth = beam / 2;
    // With the defaults and top 408, room is 480 - 50 - 408 = 22, so cy is 408 + 22 * 0.6 = 421.2
    // and the apex lies at 406.2.
    const double room = layout.screenHeight - layout.bottomBarHeight - top;
    const double cx = W / 2;
    const double cy = top + room * (layout.isiPad ? 0.5 : 0.6);

    s.group = display.newGroup(parent);
    const double half = SeeSaw::kFulcrumSize / 2;
    s.fulcrum = display.newPolygon(s.group, cx, cy,
                                   {QPointF(0, -SeeSaw::kFulcrumSize), QPointF(half, 0), QPointF(-half, 0)});
    s.fulcrum->setFillColor(SeeSaw::kFulcrumGrey, SeeSaw::kFulcrumGrey, SeeSaw::kFulcrumGrey);

    // The beam lies on the apex: its centre half a beam height above the fulcrum's top.
    const double apex = cy - half;
    s.poleGrp = display.newGroup(s.group);
    s.poleGrp->setPos(cx, apex - SeeSaw::kBeamHeight / 2);

    s.greenBlock = display.newRect(s.poleGrp, -s.blockWidth, 0, s.blockWidth, SeeSaw::kBeamHeight);
    // Anchored at its outer edge, so a change of width moves only the edge towards the middle.
    s.greenBlock->setAnchor(0, 0.5);
    s.greenBlock->setFillColor(kSeeSawGreen[0] / 255, kSeeSawGreen[1] / 255, kSeeSawGreen[2] / 255);
    s.redBlock = display.newRect(s.poleGrp, s.blockWidth, 0, s.blockWidth, SeeSaw::kBeamHeight);
    s.redBlock->setAnchor(1, 0.5);
    s.redBlock->setFillColor(kSeeSawRed[0] / 255, kSeeSawRed[1] / 255, kSeeSawRed[2] / 255);
    s.frame = display.newRect(s.poleGrp, 0, 0, beam, SeeSaw::kBeamHeight);
    s.frame->setFillColor(0, 0, 0, 0);
    s.frame->setStrokeColor(0, 0, 0);
    s.frame->setStrokeWidth(1);
    return s;
}

std::array<double, 3> getSeeSawColor(double tilt, const QString& side) {
    const bool red = side == QLatin1String("red");
    const std::array<double, 3>& base = red ? kSeeSawRed : kSeeSawGreen;
    const std::array<double, 3> slope = red ? std::array<double, 3>{1, 3.5, 3.25} : std::array<double, 3>{4, 3.5, 3.5};
    // A NaN would pass through std::clamp, so a tilt that is not finite gives the rest colour. At
    // tilt 10 green's first component is (125 - 40) / 255 = 0.33 and red's is (237 + 10) / 255 =
    // 0.97.
    const double t = !std::isfinite(tilt) ? 0 : red ? -tilt : tilt;
    std::array<double, 3> out{};
    for (size_t i = 0; i < 3; ++i) out[i] = std::clamp((base[i] - t * slope[i]) / 255, 0.0, 1.0);
    return out;
}

} // namespace training
