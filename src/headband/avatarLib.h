#pragma once
// The avatar face: its eight state flags and the layout of the face group
// (a base image with three three-frame sprites above it). The states are
// set from signal quality and the headband's state codes 7004..7010.
#include <QPointer>
#include <QString>
#include <array>

namespace plat {
class Display;
class Group;
class Image;
class Sprite;
}

namespace headband {

struct AvatarFlags {
    bool zazovo = false;
    bool leftBrain = false;
    bool quietEye = false;
    bool narrowFocus = false;
    bool mediumFocus = false;
    bool wideFocus = false;
    bool faceTension = false;
    bool blink = false;
    bool operator==(const AvatarFlags&) const = default;
};

class AvatarStates {
public:
    AvatarFlags getCurrentAvatarStates() const;
    // By signal quality: below 10, 10 to 44, 45 to 47 (unchanged), above 47
    // up to 90, above 90 (unchanged).
    void processAvatarStates(double quality);
    // A headband state code 7004..7010 with its value text; other codes do nothing.
    void processAllAvatarStates(int code, const QString& value, double quality);

    int currentZazovo = 0;
    int currentLeftbrain = 0;
    int currentQuietEye = 0;
    int currentFocus = 0;
    int narrowFocus = 0;
    int mediumFocus = 0;
    int wideFocus = 0;
    int currentAnxiety = 0;
    int currentFaceTension = 0;
    int currentBlinkEye = 0;
    bool blinkEyeFlag = false;
};

// Where the face group's pieces go. All four share one centre and scale.
struct AvatarFaceLayout {
    QString baseImage;                      // 480 x 270
    std::array<QString, 3> spriteSheets;    // zazovo, leftBrain, quietEye, drawn in that order above the base
    std::array<QString, 3> spriteIds;
    int frameWidth = 480;
    int frameHeight = 270;
    int frames = 3;                         // sequences "1", "2", "3" show frames 1, 2, 3
    double centreX = 0;
    double centreY = 0;
    double scale = 0.8;
};
AvatarFaceLayout avatarFaceLayout(double screenWidth, double screenHeight, bool isTablet);

// The face group: the base image with the three sprites above it, hidden at
// first, each offering the sequences "1", "2" and "3". The caller inserts,
// shows and animates it.
struct AvatarFace {
    QPointer<plat::Group> group;
    QPointer<plat::Image> faceImg;
    QPointer<plat::Sprite> zazovo;
    QPointer<plat::Sprite> leftBrain;
    QPointer<plat::Sprite> quietEye;
};
AvatarFace newAvatarFace(plat::Display& display, plat::Group* parent, bool isTablet);

} // namespace headband
