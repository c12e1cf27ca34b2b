// Pictures, masks, image strokes and the desktop photo album.
#include "platform/image_tools.h"
#include "platform/storage.h"
#include "platform/display_fixture.h"

#include <QImage>
#include <QPainter>

namespace plat::testing {
namespace {

struct ImageToolsTest : DisplayFixture {
    // A black picture with a white disc of radius r at its centre.
    QString makeDisc(const QString& name, int size, double r) {
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(size / 2.0, size / 2.0), r, r);
        p.end();
        const QString path = tmp.filePath(name);
        img.save(path);
        return path;
    }
};

TEST_F(ImageToolsTest, APictureCutsPartsAndEncodesWithoutTransparencyInJpeg) {
    const Picture bands = display.loadPicture(makeBands("bands.png", 90, 10, {Qt::red, Qt::green, Qt::blue}));
    ASSERT_FALSE(bands.isNull());
    EXPECT_EQ(bands.size(), QSize(90, 10));
    const Picture middle = bands.part(QRectF(30.4, 0, 29.8, 10));   // rounded to whole pixels
    EXPECT_EQ(middle.size(), QSize(30, 10));
    EXPECT_TRUE(near(middle.image().pixelColor(0, 5), Qt::green));
    EXPECT_TRUE(near(middle.image().pixelColor(29, 5), Qt::green));

    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage jpg = QImage::fromData(Picture(clear).encode("jpg", 95), "JPG");
    ASSERT_FALSE(jpg.isNull());
    EXPECT_TRUE(near(jpg.pixelColor(1, 1), Qt::black));
    const QImage png = QImage::fromData(Picture(clear).encode("PNG"), "PNG");
    EXPECT_EQ(png.pixelColor(1, 1).alpha(), 0) << "PNG keeps it";

    const Picture none = display.loadPicture(tmp.filePath("missing.png"));
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.part(QRectF(0, 0, 5, 5)).isNull());
    EXPECT_TRUE(none.encode("PNG").isEmpty());
    EXPECT_TRUE(none.image().isNull());
    EXPECT_TRUE(Picture(QImage()).isNull());
}

TEST_F(ImageToolsTest, AMaskShowsItsWhitePartCentredOnTheGroupAndScaled) {
    display.setBackgroundColor(0, 0, 1);
    const auto mask = display.newMask(makeDisc("disc.png", 40, 16));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->size(), QSize(40, 40));
    EXPECT_NEAR(mask->outline().boundingRect().center().x(), 0, 0.5) << "origin at the picture's centre";
    EXPECT_FALSE(display.newMask(tmp.filePath("missing.png")));

    auto* g = display.newGroup();
    g->setPos(100, 100);
    auto* r = display.newRect(g, 0, 0, 200, 200);
    r->setFillColor(1, 0, 0);
    r->addTouchListener([](TouchEvent&) { return true; });
    g->setMask(mask, 2, 0.5);   // the disc becomes an ellipse 32 across and 8 down from the centre
    EXPECT_EQ(g->mask(), mask.get());
    EXPECT_EQ(g->maskScaleX(), 2);
    EXPECT_EQ(g->maskScaleY(), 0.5);
    const QImage img = display.render(1);
    struct Case { double dx, dy; bool red; };
    const Case cases[] = {{0, 0, true}, {28, 0, true}, {36, 0, false}, {0, 6, true}, {0, 11, false}, {25, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.dx).arg(c.dy).toStdString());
        EXPECT_EQ(near(at(img, 100 + c.dx, 100 + c.dy, 1), Qt::red), c.red);
        EXPECT_EQ(display.topMostAt(100 + c.dx, 100 + c.dy) == r, c.red) << "touches follow the mask";
    }

    g->setClip(QRectF(-5, -5, 10, 10));
    EXPECT_EQ(g->mask(), nullptr) << "another clip replaces the mask";
    g->setMask(mask);
    g->setMask(nullptr);
    EXPECT_FALSE(g->clips());
    EXPECT_TRUE(near(at(display.render(1), 150, 150, 1), Qt::red));
}

TEST_F(ImageToolsTest, AnImageStrokeIsThePictureInTheStrokeColour) {
    display.setBackgroundColor(0, 0, 0);
    // Left half white, right half clear: the stroke is the picture's pattern, tinted.
    QImage half(8, 8, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 8; ++y) half.setPixelColor(x, y, Qt::white);
    const QString file = tmp.filePath("half.png");
    ASSERT_TRUE(half.save(file));

    auto* plain = display.newRect(nullptr, 80, 100, 100, 100);
    plain->setFillColor(0, 0, 0, 0);
    plain->setStrokeColor(0, 1, 0);
    plain->setStrokeWidth(16);
    auto* painted = display.newRect(nullptr, 240, 100, 100, 100);
    painted->setFillColor(0, 0, 0, 0);
    painted->setStrokeColor(0, 1, 0);
    painted->setStrokeWidth(16);
    painted->setStrokeImage(file);
    EXPECT_EQ(painted->strokeImage(), file);

    const QImage img = display.render(1);
    // Along the painted top edge (y = 50) the pattern repeats every 16 units: green, then clear.
    int green = 0, dark = 0;
    for (int x = 200; x < 280; ++x) {
        const QColor c = img.pixelColor(x, 50);
        if (near(c, Qt::green, 30)) ++green;
        else if (near(c, Qt::black, 30)) ++dark;
    }
    EXPECT_GT(green, 25);
    EXPECT_GT(dark, 25);
    for (int x = 40; x < 120; ++x) ASSERT_TRUE(near(img.pixelColor(x, 50), Qt::green)) << x;

    // A picture that cannot be read paints the plain colour.
    painted->setStrokeImage(tmp.filePath("missing.png"));
    const QImage again = display.render(1);
    for (int x = 200; x < 280; ++x) ASSERT_TRUE(near(again.pixelColor(x, 50), Qt::green)) << x;
}

TEST_F(ImageToolsTest, ThePhotoAlbumKeepsEveryPictureUnderItsOwnName) {
    Storage storage(StorageFolders{tmp.filePath("docs"), tmp.filePath("tmp"), tmp.filePath("caches"), {}});
    const Picture pic = display.captureScreen(0.5);
    ASSERT_EQ(pic.size(), QSize(160, 240));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(saveToPhotoAlbum(storage, pic, "250105_090000"));
    EXPECT_EQ(storage.list("Pictures"),
              (QStringList{"Solvane_250105_090000.png", "Solvane_250105_090000_2.png", "Solvane_250105_090000_3.png"}));
    EXPECT_EQ(QImage(storage.path("Pictures/Solvane_250105_090000_2.png")).size(), QSize(160, 240));
    EXPECT_FALSE(saveToPhotoAlbum(storage, Picture(), "250105_090001"));
    EXPECT_FALSE(storage.exists("Pictures/Solvane_250105_090001.png"));
}

} // namespace
} // namespace plat::testing
