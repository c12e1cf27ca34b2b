#pragma once
// The brain-state profile: a flow percentage and a coherence value become
// one of four profiles with a score from 0 to 100, shown as a face with a
// pointer. This module decides the profile and draws the gauge.
#include <QString>
#include <optional>

namespace plat {
class Display;
class Group;
} // namespace plat

namespace headband {

struct ProfileInfo {
    int level = 0;              // 1 Flow, 2 Coherent, 3 Relax, 4 Stress
    QString name;
    QString faceImage;          // in "images/profile/"
    QString pointerImage;
    double pointerStart = 0;    // degrees
    double pointerRange = 0;    // degrees
    QString description;
};

struct ProfileLevel {
    int level = 0;              // 0 when the inputs match no profile
    double score = -1;          // 0..100, -1 with level 0
};

// x rounded half up to n decimals.
double profile_round(double x, int n = 0);
// 100 - 20 x, within 0..100.
double getCoherence(double x);
// Flow and coherence are taken within 0..100 (a value outside counts as the
// nearer end, a non-number as 0); the score stays within 0..100.
ProfileLevel getProfileLevel(double flow, double coherence);
// The same as getProfileLevel; the duration does not change the result.
ProfileLevel getProfile(double flow, double coherence, double durationSeconds);

struct CoherencePercent {
    double coherence = 0;
    double x = 0;
};
// x = count per 30 seconds to one decimal; coherence = getCoherence(x).
// No seconds give x 0 and coherence 0.
CoherencePercent getCoherencePercent(double count, double seconds);

// The profile of a level 1..4; nothing for any other.
std::optional<ProfileInfo> profileInfo(int level);

// What the profile gauge shows for a level and score.
struct ProfileGauge {
    ProfileInfo profile;
    double pointerAngle = 0;    // start + range * score / 100
};
// A level above 4 shows as 4, and any level below 1 (no matching profile)
// as "Stress" too, never as "Flow"; the score is held within 0..100 so the
// pointer stays inside its range. Nothing when an argument is absent.
std::optional<ProfileGauge> getProfileGauge(std::optional<int> level, std::optional<double> score);

// Ids of the gauge's parts, for finding them in the tree.
inline constexpr const char* kProfileFaceId = "profileFace";
inline constexpr const char* kProfilePivotId = "profilePivot";
inline constexpr const char* kProfilePointerId = "profilePointer";
inline constexpr const char* kProfileNameId = "profileName";
inline constexpr const char* kProfileDescriptionId = "profileDescription";

// The profile gauge as a display group in `parent` (the stage when null),
// laid out one screen to the right: the caller slides it in by moving the
// group one screen width to the left. Its children, bottom first:
//   the face ("images/profile/<face>") at a third of its natural size,
//     centred at (1.5 x screen width, screen height / 2.5);
//   the pivot group, at the face's centre and a quarter of the face's height
//     less 10 below it, turned to the pointer angle; it holds the pointer
//     picture at a third of its size, centred 58 to the left of the pivot;
//   the profile name, size 18, white, centred under the face;
//   the description 20 lower, wrapped to half the face's width, size 13 in
//     the medium font, centred, white.
// Only one pivot exists at a time: drawing a gauge removes the pivot of any
// earlier gauge still in the tree. Nothing (nullptr) when an argument is absent.
plat::Group* getProfileGauge(plat::Display& display, plat::Group* parent, std::optional<int> level,
                             std::optional<double> score);

} // namespace headband
