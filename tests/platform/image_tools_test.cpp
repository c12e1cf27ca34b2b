// Pictures, masks, image strokes and the desktop photo album.
#include "platform/image_tools.h"
#include "platform/storage.h"
#include "platform/display_fixture.h"

#include <QImage>
#include <QPainter>
#include <cmath>

namespace plat::testing {
namespace {

struct ImageToolsTest : DisplayFixture {
    // A black picture with a white disc of radius r at its centre.
    QString makeDisc(const QString& name, int size, double r) {
        // No alpha channel here: the mask has to tell shown from hidden by white and black alone.
        QImage img(size, size, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        // Edge pixels turn grey by how much of them the disc covers, so the picture holds the
        // circle's position more finely than whole pixels do.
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
    // 30.4 becomes 30 and the far edge 60.2 becomes 60, so the part is columns 30 to 59. Green in
    // both its first and last column rules out a cut that is one pixel off.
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

    // A failed load gives a null picture, and cutting or encoding that gives a null or empty
    // result in turn, so one check at the end of a chain of calls is enough.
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
    // A point is inside when (dx/32)^2 + (dy/8)^2 < 1. 28,0 lies beyond the unscaled radius of 16
    // and 0,11 within it, so each scale must act on its own axis. For 25,6 the sum is 0.61 + 0.56
    // = 1.17: outside the ellipse but inside its bounding box, which a rectangular clip would get
    // wrong.
    const Case cases[] = {{0, 0, true}, {28, 0, true}, {36, 0, false}, {0, 6, true}, {0, 11, false}, {25, 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.dx).arg(c.dy).toStdString());
        EXPECT_EQ(near(at(img, 100 + c.dx, 100 + c.dy, 1), Qt::red), c.red);
        EXPECT_EQ(display.topMostAt(100 + c.dx, 100 + c.dy) == r, c.red) << "touches follow the mask";
    }

    // The outline follows the drawn disc more finely than the mask's pixels.
    auto* fine = display.newGroup();
    fine->setPos(200, 300);
    display.newRect(fine, 0, 0, 100, 100)->addTouchListener([](TouchEvent&) { return true; });
    fine->setMask(mask);
    // clipContains takes points in the group's own coordinates, so the circle is probed round 0,0
    // although the group stands at 200,300. The radii leave 0.4 on either side of 16, and the
    // slanted angles are where an outline made of pixel steps would stray.
    for (double angle : {0.0, 30.0, 45.0, 60.0}) {
        const double a = angle * M_PI / 180;
        EXPECT_TRUE(fine->clipContains({15.6 * std::cos(a), 15.6 * std::sin(a)})) << angle;
        EXPECT_FALSE(fine->clipContains({16.4 * std::cos(a), 16.4 * std::sin(a)})) << angle;
    }

    g->setClip(QRectF(-5, -5, 10, 10));
    EXPECT_EQ(g->mask(), nullptr) << "another clip replaces the mask";
    g->setMask(mask);
    g->setMask(nullptr);
    // The mask had replaced the rectangle, and clearing the mask does not bring the rectangle
    // back: the group ends with no clip at all.
    EXPECT_FALSE(g->clips());
    EXPECT_TRUE(near(at(display.render(1), 150, 150, 1), Qt::red));
}

TEST_F(ImageToolsTest, AnImageStrokeIsTheBrushSeenAcrossTheLineInTheStrokeColour) {
    display.setBackgroundColor(0, 0, 0);
    // A brush 8 high: the outer quarter on each side clear, the middle half
    // white, the rows in between half opaque.
    QImage brush(4, 8, QImage::Format_ARGB32);
    // Opacity by row, across the line. At stroke width 16 each of the 8 rows covers 2 pixels,
    // which gives 4 clear pixels, 2 half opaque, 4 full, 2 half opaque and 4 clear.
    const int alpha[8] = {0, 0, 128, 255, 255, 128, 0, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) brush.setPixelColor(x, y, QColor(255, 255, 255, alpha[y]));
    const QString file = tmp.filePath("brush.png");
    ASSERT_TRUE(brush.save(file));

    // Positions are centres: with sides of 100 the top edge runs at y 70 and the left edge at x -
    // 50. The clear fill leaves the inner half of the stroke visible against black.
    auto outlined = [&](double x, const QString& image) {
        auto* r = display.newRect(nullptr, x, 120, 100, 100);
        r->setFillColor(0, 0, 0, 0);
        r->setStrokeColor(0, 1, 0);
        r->setStrokeWidth(16);
        r->setStrokeImage(image);
        return r;
    };
    auto* plain = outlined(80, {});
    auto* painted = outlined(240, file);
    EXPECT_EQ(painted->strokeImage(), file);
    EXPECT_EQ(plain->strokeImage(), QString());
    auto* line = display.newLine(nullptr, 20, 300, 300, 300);
    line->setStrokeColor(0, 1, 0);
    line->setStrokeWidth(16);
    line->setStrokeImage(file);

    const QImage img = display.render(1);
    img.save(outDir() + "/platform_image_stroke.png");
    // Across an edge (at 0) from outside to inside: the plain outline is green
    // over its whole width, the painted one only where the brush is opaque,
    // and the same along a horizontal and a vertical edge and a line.
    struct Case { double offset; bool plainGreen; int paintedGreen; };   // paintedGreen: 0 none, 1 half, 2 full
    // The brush row hit is (offset + 8) / 2 rounded down: -7.5 gives row 0, clear; -3.5 gives
    // 2.25, so row 2 with alpha 128; 1.5 gives 4.75, so row 4 with alpha 255.
    const Case cases[] = {{-7.5, true, 0}, {-5.5, true, 0}, {-3.5, true, 1}, {-1.5, true, 2},
                          {1.5, true, 2},  {3.5, true, 1},  {5.5, true, 0},  {7.5, true, 0}};
    // Dropping the fraction picks the pixel whose centre is probed: 70 - 7.5 = 62.5 is pixel 62,
    // the outermost of a stroke that spans 62 to 78.
    auto greenOf = [&](double x, double y) { return img.pixelColor(int(x), int(y)).green(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(greenOf(80, 70 + c.offset) > 240, c.plainGreen) << "top edge, plain";
        for (auto [x, y] : {std::pair{240.0, 70 + c.offset}, std::pair{190 + c.offset, 120.0},
                            std::pair{160.0, 300 + c.offset}}) {
            const int g = greenOf(x, y);
            if (c.paintedGreen == 2) EXPECT_GT(g, 240) << x << "," << y;
            else if (c.paintedGreen == 1) EXPECT_TRUE(g > 80 && g < 180) << x << "," << y << ": " << g;
            else EXPECT_LT(g, 20) << x << "," << y;
        }
    }

    // A picture that cannot be read paints the plain colour.
    painted->setStrokeImage(tmp.filePath("missing.png"));
    // Pixel 63 lies in the outer part that the brush left clear, so full green there shows a plain
    // stroke over the whole width.
    EXPECT_GT(display.render(1).pixelColor(240, 63).green(), 240);
}

TEST_F(ImageToolsTest, ThePhotoAlbumKeepsEveryPictureUnderItsOwnName) {
    Storage storage(StorageFolders{tmp.filePath("docs"), tmp.filePath("tmp"), tmp.filePath("caches"), {}});
    const Picture pic = display.captureScreen(0.5);
    ASSERT_EQ(pic.size(), QSize(160, 240));
    // The same name three times: the first file gets no number and the next two get _2 and _3, so
    // no earlier picture is overwritten.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(saveToPhotoAlbum(storage, pic, "250105_090000"));
    EXPECT_EQ(storage.list("Pictures"),
              (QStringList{"Solvane_250105_090000.png", "Solvane_250105_090000_2.png", "Solvane_250105_090000_3.png"}));
    EXPECT_EQ(QImage(storage.path("Pictures/Solvane_250105_090000_2.png")).size(), QSize(160, 240));
    EXPECT_FALSE(saveToPhotoAlbum(storage, Picture(), "250105_090001"));
    EXPECT_FALSE(storage.exists("Pictures/Solvane_250105_090001.png"));
}

TEST_F(ImageToolsTest, DecodingTakesOnlyWholePicturesOfTheFormat) {
    QImage img(12, 8, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    const QByteArray png = Picture(img).encode("PNG");
    const Picture whole = Picture::decode(png, "PNG");
    ASSERT_FALSE(whole.isNull());
    EXPECT_EQ(whole.size(), QSize(12, 8));
    EXPECT_TRUE(near(whole.image().pixelColor(3, 3), Qt::blue));

    EXPECT_TRUE(Picture::decode({}, "PNG").isNull());
    EXPECT_TRUE(Picture::decode("<html>Service unavailable</html>", "PNG").isNull());
    // The first half still holds the header with the right size, so a reader that accepts partial
    // data would return a picture here.
    EXPECT_TRUE(Picture::decode(png.left(png.size() / 2), "PNG").isNull()) << "cut short";
    // Complete JPEG data must fail too: the format asked for decides, not what the bytes turn out
    // to be.
    EXPECT_TRUE(Picture::decode(Picture(img).encode("JPG"), "PNG").isNull()) << "another format";
}

} // namespace
} // namespace plat::testing
