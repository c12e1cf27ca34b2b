/*
 * Turns flow and coherence percentages into one of four profiles with a score, and draws that
 * profile as a face with a turned pointer. getProfileLevel() picks level and score; the
 * two-argument getProfileGauge() turns them into pictures, texts and an angle without drawing, and
 * the overload taking a display builds the group from that result. Inputs are brought within 0 to
 * 100 at both stages, so an unmatched level 0 with score -1 still gives a gauge.
 */
#include "headband/profile.h"

#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace headband {

namespace {

double inRange(double v) {
    // std::clamp would hand a NaN back unchanged, as its comparisons are false.
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 100.0);
}

double r1(double x) { return profile_round(x, 1); }

} // namespace

double profile_round(double x, int n) {
    const double scale = std::pow(10.0, n);
    // 0.25 to one decimal: 2.5 + 0.5 floors to 3, giving 0.3; -0.25 gives -0.2, since halves go
    // up.
    return std::floor(x * scale + 0.5) / scale;
}

double getCoherence(double x) { return std::clamp(100 - 20 * x, 0.0, 100.0); }

ProfileLevel getProfileLevel(double flowIn, double coherenceIn) {
    const double flow = inRange(flowIn);
    const double coherence = inRange(coherenceIn);
    ProfileLevel p;
    // Flow 90 with coherence 80 gives (30 * 3.1 + 20) / 185 * 100, so level 1 with 61.1; 185 is
    // the sum when both are 100. Flow under 2 with coherence between 0 and 50, both ends excluded,
    // fits no branch and returns level 0.
    if (flow >= 70 && coherence >= 50) p = {1, r1(((coherence - 50) * 3.1 + (flow - 70)) / 185 * 100)};
    else if (flow < 70 && coherence >= 50) p = {2, r1(((coherence - 50) * 7 + flow) / 419 * 100)};
    else if (flow >= 2 && coherence >= 0) p = {3, r1((coherence * 9.9 + (flow - 2)) / 494 * 100)};
    else if (flow < 2 && coherence == 0) p = {4, flow == 0 ? 0.0 : 50.0};
    else return {0, -1};
    // Needed because the sums can pass their divisors: flow 100 with coherence 45 reaches 543.5 /
    // 494 and is held at 100.
    p.score = std::clamp(p.score, 0.0, 100.0);
    return p;
}

ProfileLevel getProfile(double flow, double coherence, double) { return getProfileLevel(flow, coherence); }

CoherencePercent getCoherencePercent(double count, double seconds) {
    // Negated so that a NaN duration ends here as well.
    if (!(seconds > 0)) return {0, 0};
    // A count of 6 in 120 seconds is 1.5 per 30 seconds, which gives coherence 70.
    const double x = profile_round(count / (seconds / 30), 1);
    return {getCoherence(x), x};
}

std::optional<ProfileInfo> profileInfo(int level) {
    static const std::array<ProfileInfo, 4> kProfiles{{
        {1, QStringLiteral("Flow"), QStringLiteral("happy.png"), QStringLiteral("happy-pointer.png"), 157, 44,
         QStringLiteral("Coherent and Relaxed. Effortless power & in the ideal state.")},
        {2, QStringLiteral("Coherent"), QStringLiteral("motivated.png"), QStringLiteral("motivated-pointer.png"), 97.5, 43,
         QStringLiteral("Coherent but not Relaxed. A Creative state with energy to make decisions.")},
        {3, QStringLiteral("Relax"), QStringLiteral("calm.png"), QStringLiteral("calm-pointer.png"), 37.5, 45,
         QStringLiteral("Relaxed with minimum Coherence. A state enabling effective workflow.")},
        {4, QStringLiteral("Stress"), QStringLiteral("worry.png"), QStringLiteral("worry-pointer.png"), -20.5, 43,
         QStringLiteral("Incoherent & not Relaxed. A lot of effort for minimal results.")},
    }};
    if (level < 1 || level > 4) return std::nullopt;
    return kProfiles[static_cast<size_t>(level - 1)];
}

std::optional<ProfileGauge> getProfileGauge(std::optional<int> level, std::optional<double> score) {
    if (!level || !score) return std::nullopt;
    const int shown = (*level >= 1 && *level <= 4) ? *level : 4;
    ProfileGauge g;
    // shown is within 1..4 by now, so profileInfo() has a value to dereference.
    g.profile = *profileInfo(shown);
    const double s = inRange(*score);
    g.pointerAngle = g.profile.pointerStart + g.profile.pointerRange * s / 100;
    return g;
}

namespace {

// A picture at a third of its natural size; `fallback` is the natural size
// used when the picture is missing, so the layout stays the same.
plat::Image* thirdSizeImage(plat::Display& display, plat::Group* parent, const QString& file, QSizeF fallback) {
    plat::Image* img = display.newImageRect(parent, QStringLiteral("images/profile/") + file, 0, 0);
    const QSizeF natural = img->isLoaded() ? QSizeF(img->width(), img->height()) : fallback;
    img->setSize(natural.width() / 3, natural.height() / 3);
    return img;
}

} // namespace

plat::Group* getProfileGauge(plat::Display& display, plat::Group* parent, std::optional<int> level,
                             std::optional<double> score) {
    const std::optional<ProfileGauge> gauge = getProfileGauge(level, score);
    // Returns before the tree is touched, so an earlier gauge keeps its pivot.
    if (!gauge) return nullptr;

    // The removal loop must run before the new pivot exists, as it takes out whatever carries this
    // id.
    const QString pivotId = QString::fromLatin1(kProfilePivotId);
    while (plat::DisplayObject* old = display.stage().findById(pivotId, true)) old->removeSelf();

    const double w = display.contentWidth();
    const double h = display.contentHeight();
    plat::Group* group = display.newGroup(parent);
    group->id = QStringLiteral("profileGauge");

    plat::Image* face = thirdSizeImage(display, group, gauge->profile.faceImage, QSizeF(600, 600));
    face->id = QString::fromLatin1(kProfileFaceId);
    face->setPos(1.5 * w, h / 2.5);

    plat::Group* pivot = display.newGroup(group);
    pivot->id = pivotId;
    pivot->setPos(face->x(), face->y() + face->height() / 4 - 10);
    plat::Image* pointer = thirdSizeImage(display, pivot, gauge->profile.pointerImage, QSizeF(60, 36));
    pointer->id = QString::fromLatin1(kProfilePointerId);
    // Placed off the pivot's origin, so turning the group swings the pointer along an arc.
    pointer->setPos(-58, 0);
    pivot->setRotation(gauge->pointerAngle);

    // The face is positioned by its centre, so half its height reaches the lower edge; with the
    // 600 fallback that is 100 below the centre.
    const double faceBottom = face->y() + face->height() / 2;
    plat::TextOptions nameOpts;
    nameOpts.text = gauge->profile.name;
    nameOpts.x = face->x();
    nameOpts.y = faceBottom;
    nameOpts.fontSize = 18;
    nameOpts.align = QStringLiteral("center");
    plat::Text* name = display.newText(group, nameOpts);
    name->id = QString::fromLatin1(kProfileNameId);
    name->setAnchor(0.5, 0);
    name->setPos(nameOpts.x, nameOpts.y);
    name->setFillColor(1, 1, 1);

    plat::TextOptions descOpts;
    descOpts.text = gauge->profile.description;
    descOpts.x = face->x();
    descOpts.y = faceBottom + 20;
    descOpts.width = face->width() / 2;
    descOpts.font = QStringLiteral("Lexend-Medium.ttf");
    descOpts.fontSize = 13;
    descOpts.align = QStringLiteral("center");
    plat::Text* desc = display.newText(group, descOpts);
    desc->id = QString::fromLatin1(kProfileDescriptionId);
    desc->setAnchor(0.5, 0);
    desc->setPos(descOpts.x, descOpts.y);
    desc->setFillColor(1, 1, 1);
    return group;
}

} // namespace headband
