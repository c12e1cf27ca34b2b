// The avatar face group drawn from small stand-in pictures.
#include "headband/avatarLib.h"
#include "platform/display_fixture.h"

#include <QDir>
#include <QPainter>

namespace {

using plat::testing::at;
using plat::testing::near;

// Writes its own pictures into a temporary folder, builds the face from them and checks it through
// the object tree and through rendered pixels. The base is plain grey and each sheet has a
// different colour per frame, so one sampled pixel tells which layer and which frame is on show.
// The pictures have to be on disk before a test calls newAvatarFace.
struct AvatarFaceTest : plat::testing::DisplayFixture {
    void SetUp() override {
        // QImage::save does not create folders, so without this the pictures would not be written.
        QDir(tmp.path()).mkpath(QStringLiteral("images/avatar"));
        display.setResourceDir(tmp.path());
        QImage base(480, 270, QImage::Format_ARGB32);
        base.fill(QColor(90, 90, 90));
        base.save(tmp.filePath(QStringLiteral("images/avatar/0_base.png")));
        // Each sheet: three 480 x 270 frames stacked; a centre patch per frame.
        const char* sheets[] = {"6_rightbrain.png", "5_leftbrain.png", "4_quite.png"};
        for (const char* name : sheets) {
            QImage sheet(480, 810, QImage::Format_ARGB32);
            // A new QImage holds uninitialised pixels; clearing them lets the base show around the
            // patches.
            sheet.fill(Qt::transparent);
            QPainter p(&sheet);
            const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
            // The patch is centred in its frame: 190 + 50 = 240 of 480 across, 85 + 50 = 135 of
            // 270 down.
            for (int f = 0; f < 3; ++f) p.fillRect(190, f * 270 + 85, 100, 100, colours[f]);
            p.end();
            sheet.save(tmp.filePath(QStringLiteral("images/avatar/") + QString::fromLatin1(name)));
        }
    }
};

TEST_F(AvatarFaceTest, BaseShowsAndSpritesWaitHiddenWithThreeSequences) {
    const headband::AvatarFace face = headband::newAvatarFace(display, nullptr, false);
    ASSERT_TRUE(face.group && face.faceImg && face.zazovo && face.leftBrain && face.quietEye);
    EXPECT_TRUE(face.faceImg->isLoaded());
    EXPECT_EQ(face.group->numChildren(), 4);
    EXPECT_EQ(face.group->child(1), face.zazovo.data());    // drawn in this order above the base
    EXPECT_EQ(face.group->child(3), face.quietEye.data());
    EXPECT_DOUBLE_EQ(face.faceImg->xScale(), 0.8);
    EXPECT_DOUBLE_EQ(face.zazovo->y(), 240);
    EXPECT_FALSE(face.zazovo->isVisible());

    QImage img = display.render(2);
    EXPECT_TRUE(near(at(img, 160, 240, 2), QColor(90, 90, 90)));   // base only

    face.zazovo->setVisible(true);
    // Sequence names count from 1, so "3" is the frame drawn with f = 2.
    face.zazovo->setSequence(QStringLiteral("3"));
    img = display.render(2);
    img.save(outDir() + QStringLiteral("/avatar_face.png"));
    EXPECT_TRUE(near(at(img, 160, 240, 2), QColor(Qt::blue)));     // frame 3 of the sheet
    face.zazovo->setSequence(QStringLiteral("1"));
    EXPECT_TRUE(near(at(display.render(2), 160, 240, 2), QColor(Qt::red)));
}

TEST_F(AvatarFaceTest, TabletScalesEveryPieceToSixTenths) {
    const headband::AvatarFace face = headband::newAvatarFace(display, nullptr, true);
    const std::vector<plat::DisplayObject*> pieces{face.faceImg.data(), face.zazovo.data(), face.leftBrain.data(),
                                                   face.quietEye.data()};
    for (plat::DisplayObject* o : pieces) {
        EXPECT_DOUBLE_EQ(o->xScale(), 0.6);
        // The tablet position is 480 * 0.48 = 230.4, against 240 in the other layout.
        EXPECT_DOUBLE_EQ(o->y(), 480 * 0.48);
    }
}

} // namespace
