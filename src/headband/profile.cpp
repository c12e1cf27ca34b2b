#include "headband/profile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace headband {

namespace {

double inRange(double v) {
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 100.0);
}

double r1(double x) { return profile_round(x, 1); }

} // namespace

double profile_round(double x, int n) {
    const double scale = std::pow(10.0, n);
    return std::floor(x * scale + 0.5) / scale;
}

double getCoherence(double x) { return std::clamp(100 - 20 * x, 0.0, 100.0); }

ProfileLevel getProfileLevel(double flowIn, double coherenceIn) {
    const double flow = inRange(flowIn);
    const double coherence = inRange(coherenceIn);
    ProfileLevel p;
    if (flow >= 70 && coherence >= 50) p = {1, r1(((coherence - 50) * 3.1 + (flow - 70)) / 185 * 100)};
    else if (flow < 70 && coherence >= 50) p = {2, r1(((coherence - 50) * 7 + flow) / 419 * 100)};
    else if (flow >= 2 && coherence >= 0) p = {3, r1((coherence * 9.9 + (flow - 2)) / 494 * 100)};
    else if (flow < 2 && coherence == 0) p = {4, flow == 0 ? 0.0 : 50.0};
    else return {0, -1};
    p.score = std::clamp(p.score, 0.0, 100.0);
    return p;
}

ProfileLevel getProfile(double flow, double coherence, double) { return getProfileLevel(flow, coherence); }

CoherencePercent getCoherencePercent(double count, double seconds) {
    if (!(seconds > 0)) return {0, 0};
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
    g.profile = *profileInfo(shown);
    const double s = inRange(*score);
    g.pointerAngle = g.profile.pointerStart + g.profile.pointerRange * s / 100;
    return g;
}

} // namespace headband
