// The profile gauge drawn from the app's own pictures.
#include "headband/profile.h"
#include "platform/display_fixture.h"

#include <QFileInfo>
#include <cmath>

namespace {

using plat::testing::at;

struct ProfileGaugeTest : plat::testing::DisplayFixture {
    void SetUp() override {
        display.setResourceDir(QStringLiteral(SOLVANE_RESOURCE_DIR));
        display.setBackgroundColor(0.08, 0.1, 0.18);
    }
    template <typename T = plat::DisplayObject>
    T* part(plat::Group* gauge, const char* id) {
        return dynamic_cast<T*>(gauge->findById(QString::fromLatin1(id)));
    }
};

TEST_F(ProfileGaugeTest, LaysOutFacePointerAndTextsForEachLevel) {
    struct Case {
        int level;
        double score;
        const char* face;
        const char* pointer;
        const char* name;
        double angle;
    };
    const Case cases[] = {
        {1, 0, "happy.png", "happy-pointer.png", "Flow", 157},
        {1, 100, "happy.png", "happy-pointer.png", "Flow", 201},
        {2, 83.5, "motivated.png", "motivated-pointer.png", "Coherent", 97.5 + 43 * 0.835},
        {3, 118, "calm.png", "calm-pointer.png", "Relax", 82.5},          // held at the end of the range
        {4, 50, "worry.png", "worry-pointer.png", "Stress", -20.5 + 21.5},
        {0, 50, "worry.png", "worry-pointer.png", "Stress", 1},           // no profile: never the Flow face
        {7, 0, "worry.png", "worry-pointer.png", "Stress", -20.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " score " << c.score);
        plat::Group* gauge = headband::getProfileGauge(display, nullptr, c.level, c.score);
        ASSERT_NE(gauge, nullptr);
        ASSERT_EQ(gauge->numChildren(), 4);

        auto* face = part<plat::Image>(gauge, headband::kProfileFaceId);
        auto* pivot = part<plat::Group>(gauge, headband::kProfilePivotId);
        auto* pointer = part<plat::Image>(gauge, headband::kProfilePointerId);
        auto* name = part<plat::Text>(gauge, headband::kProfileNameId);
        auto* desc = part<plat::Text>(gauge, headband::kProfileDescriptionId);
        ASSERT_TRUE(face && pivot && pointer && name && desc);
        EXPECT_EQ(gauge->child(0), face);
        EXPECT_EQ(gauge->child(1), pivot);
        EXPECT_EQ(gauge->child(2), name);
        EXPECT_EQ(gauge->child(3), desc);
        EXPECT_EQ(pointer->parentGroup(), pivot);

        // A third of the 600 x 600 face, one screen to the right.
        EXPECT_TRUE(face->isLoaded());
        EXPECT_EQ(QFileInfo(face->file()).fileName(), c.face);
        EXPECT_DOUBLE_EQ(face->width(), 200);
        EXPECT_DOUBLE_EQ(face->height(), 200);
        EXPECT_DOUBLE_EQ(face->x(), 480);
        EXPECT_DOUBLE_EQ(face->y(), 192);
        // The pivot a quarter of the face's height less 10 below its centre.
        EXPECT_DOUBLE_EQ(pivot->x(), 480);
        EXPECT_DOUBLE_EQ(pivot->y(), 232);
        EXPECT_NEAR(pivot->rotation(), c.angle, 1e-9);
        // A third of the 60 x 36 pointer, 58 to the left of the pivot.
        EXPECT_TRUE(pointer->isLoaded());
        EXPECT_EQ(QFileInfo(pointer->file()).fileName(), c.pointer);
        EXPECT_DOUBLE_EQ(pointer->width(), 20);
        EXPECT_DOUBLE_EQ(pointer->height(), 12);
        EXPECT_DOUBLE_EQ(pointer->x(), -58);
        EXPECT_DOUBLE_EQ(pointer->y(), 0);

        EXPECT_EQ(name->text(), c.name);
        EXPECT_DOUBLE_EQ(name->fontSize(), 18);
        EXPECT_EQ(name->fillColor().rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(name->contentBounds().center().x(), 480, 0.5);
        EXPECT_NEAR(name->contentBounds().top(), 292, 0.5);   // under the face
        EXPECT_EQ(desc->text(), headband::profileInfo(std::clamp(c.level, 1, 4) == c.level ? c.level : 4)->description);
        EXPECT_DOUBLE_EQ(desc->fontSize(), 13);
        EXPECT_DOUBLE_EQ(desc->width(), 100);                 // half the face, wrapped
        EXPECT_GT(desc->height(), 2 * 13);
        EXPECT_NEAR(desc->contentBounds().center().x(), 480, 0.5);
        EXPECT_NEAR(desc->contentBounds().top(), 312, 0.5);
        EXPECT_EQ(desc->align(), "center");
        gauge->removeSelf();
    }
}

TEST_F(ProfileGaugeTest, NothingWithoutBothArgumentsAndOnlyOnePivotAtATime) {
    EXPECT_EQ(headband::getProfileGauge(display, nullptr, std::nullopt, 50.0), nullptr);
    EXPECT_EQ(headband::getProfileGauge(display, nullptr, 2, std::nullopt), nullptr);
    EXPECT_EQ(display.stage().numChildren(), 0);

    plat::Group* first = headband::getProfileGauge(display, nullptr, 2, 40.0);
    ASSERT_NE(first, nullptr);
    // An absent argument draws nothing and leaves the pivot there.
    EXPECT_EQ(headband::getProfileGauge(display, nullptr, std::nullopt, 10.0), nullptr);
    EXPECT_NE(first->findById(headband::kProfilePivotId), nullptr);

    plat::Group* holder = display.newGroup();
    plat::Group* second = headband::getProfileGauge(display, holder, 3, 60.0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parentGroup(), holder);
    EXPECT_EQ(first->findById(headband::kProfilePivotId), nullptr);
    EXPECT_EQ(first->numChildren(), 3);
    EXPECT_NE(second->findById(headband::kProfilePivotId), nullptr);
}

TEST_F(ProfileGaugeTest, SlidInByOneScreenItShowsFaceAndPointer) {
    plat::Group* gauge = headband::getProfileGauge(display, nullptr, 2, 50.0);
    ASSERT_NE(gauge, nullptr);
    gauge->setX(-display.contentWidth());   // as the caller slides it in
    const QString file = outDir() + QStringLiteral("/profile_gauge_level2.png");
    ASSERT_TRUE(display.capture(file, 2.0));
    const QImage img = display.render(2.0);
    const QColor bg = at(img, 10, 10, 2);
    // The face covers its centre; the pointer sits on its ray from the pivot.
    EXPECT_NE(at(img, 160, 192, 2).rgb(), bg.rgb());
    const auto* pivot = gauge->findById(headband::kProfilePivotId);
    const QPointF shown = pivot->localToContent(-58, 0);
    EXPECT_NEAR(shown.x(), 160 - 58 * std::cos(119 * M_PI / 180), 1e-6);   // 97.5 + 43 / 2 degrees
    EXPECT_NEAR(shown.y(), 232 - 58 * std::sin(119 * M_PI / 180), 1e-6);
    EXPECT_FALSE(plat::testing::near(at(img, shown.x(), shown.y(), 2), bg, 30));
    // Where the pointer would sit unturned there is only background.
    EXPECT_TRUE(plat::testing::near(at(img, 160 - 58, 232, 2), bg, 4));
    // The texts below the face are drawn white on the background.
    bool whiteBelow = false;
    for (int x = 120; x < 200 && !whiteBelow; ++x)
        for (int y = 294; y < 312 && !whiteBelow; ++y) whiteBelow = at(img, x, y, 2).lightness() > 200;
    EXPECT_TRUE(whiteBelow);
}

} // namespace
