/*
 * Turns signal quality and numbered events into avatar states, and builds the layered face
 * picture. One update works from quality alone and the other from an event code with its text
 * value; they write separate fields, so their order does not matter. Reading the states reduces
 * the stored numbers to on/off flags. The face builder takes its geometry and picture names from
 * the layout function and shares no data with the states.
 */
#include "headband/avatarLib.h"

#include <algorithm>

#include "platform/display.h"

namespace headband {

// Any value above 0 counts as on, so a zazovo of 3 and one of 1 give the same flag.
AvatarFlags AvatarStates::getCurrentAvatarStates() const {
    AvatarFlags f;
    f.zazovo = currentZazovo > 0;
    f.leftBrain = currentLeftbrain > 0;
    f.quietEye = currentQuietEye > 0;
    f.narrowFocus = narrowFocus > 0;
    f.mediumFocus = mediumFocus > 0;
    f.wideFocus = wideFocus > 0;
    f.faceTension = currentFaceTension > 0;
    f.blink = currentBlinkEye > 0;
    return f;
}

// Quality from 45 to 47, above 90 or not a number matches no branch and keeps the previous states:
// going from 44 to 46 leaves zazovo on, and 48 switches to leftBrain.
void AvatarStates::processAvatarStates(double quality) {
    if (quality < 10) {
        currentZazovo = 3;
        currentLeftbrain = 0;
        currentQuietEye = 1;
    } else if (quality < 45) {
        currentZazovo = 1;
        currentLeftbrain = 0;
        currentQuietEye = 0;
    } else if (quality > 47 && quality <= 90) {
        currentZazovo = 0;
        currentQuietEye = 0;
        currentLeftbrain = 1;
    }
}

// The three focus codes share one slot: setting one clears the others, and a "0" from any of them
// clears whichever is set. Other texts leave the focus as it was.
void AvatarStates::processAllAvatarStates(int code, const QString& value, double quality) {
    const auto focus = [this](int f, int narrow, int medium, int wide) {
        currentFocus = f;
        narrowFocus = narrow;
        mediumFocus = medium;
        wideFocus = wide;
    };
    const bool oneOrTwo = value == QLatin1String("1") || value == QLatin1String("2");
    switch (code) {
    case 7004:
        if (oneOrTwo) focus(1, 1, 0, 0);
        else if (value == QLatin1String("0")) focus(0, 0, 0, 0);
        break;
    case 7005:
        if (value == QLatin1String("1")) focus(2, 0, 1, 0);
        else if (value == QLatin1String("0")) focus(0, 0, 0, 0);
        break;
    case 7006:
        if (value == QLatin1String("1")) focus(3, 0, 0, 1);
        else if (value == QLatin1String("0")) focus(0, 0, 0, 0);
        break;
    case 7008:
        // Unlike the focus codes, every text other than "1" switches this off.
        currentAnxiety = value == QLatin1String("1") ? 1 : 0;
        break;
    case 7009:
        currentFaceTension = value == QLatin1String("1") ? 1 : 0;
        break;
    case 7010:
        if (oneOrTwo) {
            // blinkEyeFlag lets one blink through per press: repeated "1" or "2" values do nothing
            // until another value arms it again. A value refused for its quality leaves it armed,
            // so the next one can still count.
            if (quality > 5 && quality < 70 && blinkEyeFlag) {
                blinkEyeFlag = false;
                currentBlinkEye = 1;
            }
        } else {
            blinkEyeFlag = true;
            currentBlinkEye = 0;
        }
        break;
    default:
        break;
    }
}

AvatarFaceLayout avatarFaceLayout(double screenWidth, double screenHeight, bool isTablet) {
    AvatarFaceLayout l;
    l.baseImage = QStringLiteral("images/avatar/0_base.png");
    l.spriteSheets = {QStringLiteral("images/avatar/6_rightbrain.png"), QStringLiteral("images/avatar/5_leftbrain.png"),
                      QStringLiteral("images/avatar/4_quite.png")};
    // Same order as spriteSheets; newAvatarFace pairs them by index and assigns its three sprite
    // fields from that order.
    l.spriteIds = {QStringLiteral("zazovo"), QStringLiteral("leftBrain"), QStringLiteral("quietEye")};
    l.centreX = screenWidth / 2;
    l.centreY = screenHeight * (isTablet ? 0.48 : 0.5);
    l.scale = isTablet ? 0.6 : 0.8;
    return l;
}

AvatarFace newAvatarFace(plat::Display& display, plat::Group* parent, bool isTablet) {
    const AvatarFaceLayout l = avatarFaceLayout(display.contentWidth(), display.contentHeight(), isTablet);
    AvatarFace face;
    face.group = display.newGroup(parent);
    face.faceImg = display.newImageRect(face.group, l.baseImage, l.frameWidth, l.frameHeight);
    face.faceImg->id = QStringLiteral("faceImg");
    face.faceImg->setPos(l.centreX, l.centreY);
    face.faceImg->setScale(l.scale, l.scale);

    std::vector<plat::SpriteSequence> sequences;
    // One single-frame sequence per frame, named by its number from "1", so a frame can be chosen
    // by name.
    for (int f = 1; f <= l.frames; ++f) sequences.push_back({QString::number(f), {f}});
    std::array<plat::Sprite*, 3> sprites{};
    for (size_t i = 0; i < sprites.size(); ++i) {
        // The sheets are drawn at a multiple of their content size: frames
        // are cut by the picture's own pixels and shown at the frame's size.
        const plat::Picture pic = display.loadPicture(l.spriteSheets[i]);
        const int fw = pic.isNull() ? l.frameWidth : std::max(1, pic.width());
        // Frames are stacked vertically: a sheet 800 pixels high with 4 frames gives 200 each. The
        // minimum of 1 prevents a zero frame size.
        const int fh = pic.isNull() ? l.frameHeight : std::max(1, pic.height() / l.frames);
        // The frames are cut from the picture already read: each sheet is decoded once.
        auto sheet = std::make_shared<plat::ImageSheet>(pic.image(), fw, fh, l.frames);
        plat::Sprite* s = display.newSprite(face.group, sheet, sequences);
        s->setSize(l.frameWidth, l.frameHeight);
        s->id = l.spriteIds[i];
        s->setPos(l.centreX, l.centreY);
        s->setScale(l.scale, l.scale);
        s->setVisible(false);
        sprites[i] = s;
    }
    face.zazovo = sprites[0];
    face.leftBrain = sprites[1];
    face.quietEye = sprites[2];
    return face;
}

} // namespace headband
