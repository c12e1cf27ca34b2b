/*
 * Checks what the display draws, how it measures and finds its objects, and how touches travel
 * through them. Drawing tests build a small tree, render it to a QImage and compare single pixels,
 * with at() turning content units into pixels by the render scale. Rects, circles and pictures are
 * placed by their centre unless setAnchor says otherwise, so an edge lies half a size from the
 * position. Touch tests send began, moved and ended by hand and log which listeners ran. Time is
 * virtual: sched.advanceBy drives sprites, tap timing and late deletion.
 */
#include "platform/display.h"
#include "display_fixture.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace plat;
using namespace plat::testing;

namespace {

using DisplayTest = DisplayFixture;

// The scene test gives the display these same numbers as its background. Its checks for bare
// background and inkIn rest on the two agreeing.
const QColor kBg(13, 8, 48);

// Counts pixels in a content rect that differ clearly from the background.
int inkIn(const QImage& img, QRectF r, double scale) {
    // The rect is in content units, and has to lie inside the image, as QImage has no valid colour
    // to give beyond its edge. With a tolerance of 40 the faint rims of letters are not counted:
    // white must cover about 16 % of a pixel before a channel is that far off.
    int n = 0;
    for (int x = int(r.left() * scale); x < int(r.right() * scale); ++x)
        for (int y = int(r.top() * scale); y < int(r.bottom() * scale); ++y)
            if (!near(img.pixelColor(x, y), kBg, 40)) ++n;
    return n;
}

// One scene is rendered once and then probed at points chosen so that a wrong anchor, size, order
// or transform changes a colour. Apart from the stacking pairs the objects keep clear of each
// other, and a new one has to keep clear of the probed points.
TEST_F(DisplayTest, RendersEveryKindOfObjectWhereItBelongs) {
    display.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    auto* root = display.newGroup();

    auto* red = display.newRect(root, 40, 30, 60, 40);            // centred on 40,30
    red->setFillColor(1, 0, 0);
    auto* corner = display.newRect(root, 100, 10, 30, 20);        // top left at 100,10
    corner->setAnchor(0, 0);
    corner->setFillColor(0, 1, 0);
    auto* rounded = display.newRoundedRect(root, 200, 30, 80, 40, 12);
    rounded->setFillColor(0, 0, 1);
    rounded->setStrokeColor(1, 1, 0);
    // The outline straddles the edge: with the top at y 10, a width of 4 covers 8 to 12, which the
    // probe at 200,11 hits.
    rounded->setStrokeWidth(4);
    auto* circle = display.newCircle(root, 280, 100, 25);
    circle->setFillColor(1, 0, 1);
    auto* line = display.newLine(root, 10, 100, 150, 100);
    line->setStrokeColor(0, 1, 1);
    line->setStrokeWidth(4);
    line->append(150, 140);
    // The corners are relative to the position, which puts them at 200,100, 220,140 and 180,140.
    // At y 105 the shape is just 5 units wide, so the probe at 183,105 finds background.
    auto* tri = display.newPolygon(root, 200, 120, {{0, -20}, {20, 20}, {-20, 20}});
    tri->setFillColor(1, 0.5, 0);

    // Pictures: two bands, scaled to 60x20; a missing one draws nothing.
    auto* pic = display.newImageRect(root, makeBands("bands.png", 20, 10, {Qt::red, Qt::blue}), 60, 20);
    pic->setPos(50, 180);
    auto* missing = display.newImageRect(root, "images/none-such.png", 40, 40);
    missing->setPos(150, 180);
    auto sheet = display.newImageSheet(makeSheet("sheet.png", 10, 2, 2, {Qt::red, Qt::green, Qt::blue, Qt::yellow}), 10, 10, 4);
    // A sequence lists sheet frames from 1, counted row by row, so frame 4 is the bottom right
    // cell, the yellow one.
    auto* sprite = display.newSprite(root, sheet, {{"all", {1, 2, 3, 4}, 400, 0}});
    sprite->setSize(30, 30);
    sprite->setPos(250, 180);
    sprite->setFrame(4);

    // A clipping container: the child is wider than the clip.
    auto* box = display.newGroup(root);
    box->setPos(20, 230);
    // The clip is in the group's own units and lands at 20..70 across. The child reaches from 20
    // to 120, so the probe at 90,250 would be white without the clip.
    box->setClip(QRectF(0, 0, 50, 50));
    auto* wide = display.newRect(box, 50, 25, 100, 50);
    wide->setFillColor(1, 1, 1);

    // Transforms: a group moved and scaled, a rotated square, half opacity, a hidden one.
    auto* scaled = display.newGroup(root);
    scaled->setPos(120, 230);
    scaled->setScale(2, 2);
    auto* small = display.newRect(scaled, 0, 0, 10, 10);
    small->setAnchor(0, 0);
    small->setFillColor(0, 1, 0);
    auto* diamond = display.newRect(root, 230, 260, 40, 40);
    // Half the diagonal of a 40 unit square is about 28.3, so its top point rises from y 240 to
    // about 231.7. The probe at 230,236 is inside only when the square is turned, and the one at
    // 212,242 only when it is not.
    diamond->setRotation(45);
    diamond->setFillColor(1, 1, 1);
    auto* half = display.newRect(root, 290, 260, 30, 30);
    half->setFillColor(1, 1, 1);
    half->setAlpha(0.5);
    auto* hidden = display.newRect(root, 160, 330, 30, 30);
    hidden->setFillColor(1, 1, 1);
    hidden->setVisible(false);

    // Stacking: the later object is on top until sent back.
    auto* under = display.newRect(root, 60, 330, 40, 40);
    under->setFillColor(1, 0, 0);
    auto* over = display.newRect(root, 70, 330, 40, 40);
    over->setFillColor(0, 0, 1);
    auto* flipped = display.newRect(root, 260, 330, 40, 40);
    flipped->setFillColor(1, 0, 0);
    auto* flippedOver = display.newRect(root, 270, 330, 40, 40);
    flippedOver->setFillColor(0, 0, 1);
    // Now the earlier, red square has to win where the two overlap, from 250 to 280.
    flippedOver->toBack();

    // Texts: one line in the app font, and wrapped ones aligned in a 140 wide box.
    auto* title = display.newText(root, "Solvane", 160, 400, "Lexend-Regular.ttf", 24);
    title->setFillColor(1, 1, 1);
    // The same options are changed and used again for the second text. The first must keep the
    // alignment it was made with, which the ink checks further down show.
    TextOptions o;
    o.text = "right";
    o.width = 140;
    o.x = 80;
    o.y = 450;
    o.align = "right";
    o.fontSize = 14;
    auto* right = display.newText(root, o);
    o.text = "center";
    o.align = "center";
    o.x = 240;
    auto* centre = display.newText(root, o);

    const double s = 2;
    const QImage img = display.render(s);
    ASSERT_EQ(img.size(), QSize(640, 960));
    ASSERT_TRUE(img.save(outDir() + "/display_scene.png"));

    EXPECT_TRUE(near(at(img, 2, 2, s), kBg));
    EXPECT_TRUE(near(at(img, 40, 30, s), Qt::red));
    EXPECT_TRUE(near(at(img, 12, 12, s), Qt::red));                   // 10..70 x 10..50
    EXPECT_TRUE(near(at(img, 8, 30, s), kBg));
    EXPECT_TRUE(near(at(img, 102, 12, s), Qt::green));
    EXPECT_TRUE(near(at(img, 98, 12, s), kBg));
    EXPECT_TRUE(near(at(img, 200, 30, s), Qt::blue));
    EXPECT_TRUE(near(at(img, 200, 11, s), Qt::yellow));               // stroke on the top edge
    EXPECT_TRUE(near(at(img, 280, 100, s), Qt::magenta));
    EXPECT_TRUE(near(at(img, 258, 78, s), kBg));                      // inside the box, outside the circle
    EXPECT_TRUE(near(at(img, 80, 100, s), Qt::cyan));
    EXPECT_TRUE(near(at(img, 150, 125, s), Qt::cyan));                // the appended segment, down to 150,140
    EXPECT_TRUE(near(at(img, 150, 138, s), Qt::cyan));
    EXPECT_TRUE(near(at(img, 200, 130, s), QColor(255, 127, 0), 12));
    EXPECT_TRUE(near(at(img, 183, 105, s), kBg));                     // left of the triangle's top
    EXPECT_TRUE(near(at(img, 30, 180, s), Qt::red));                  // picture 20..80 x 170..190
    EXPECT_TRUE(near(at(img, 70, 180, s), Qt::blue));
    EXPECT_TRUE(near(at(img, 18, 180, s), kBg));
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_TRUE(near(at(img, 150, 180, s), kBg));
    EXPECT_TRUE(near(at(img, 250, 180, s), Qt::yellow));              // frame 4
    EXPECT_TRUE(near(at(img, 45, 250, s), Qt::white));                // clip 20..70 x 230..280
    EXPECT_TRUE(near(at(img, 90, 250, s), kBg));
    EXPECT_TRUE(near(at(img, 138, 248, s), Qt::green));               // 120..140 x 230..250
    EXPECT_TRUE(near(at(img, 143, 248, s), kBg));
    EXPECT_TRUE(near(at(img, 230, 236, s), Qt::white));               // the diamond's top point region
    EXPECT_TRUE(near(at(img, 212, 242, s), kBg));                     // the unrotated square's corner
    const QColor mid = at(img, 290, 260, s);
    // White at half alpha over the background's red of 13 gives 134, with a little room for
    // rounding.
    EXPECT_NEAR(mid.red(), (255 + 13) / 2, 4);
    EXPECT_TRUE(near(at(img, 160, 330, s), kBg));
    EXPECT_TRUE(near(at(img, 65, 330, s), Qt::blue));                 // the overlap of 40..80 and 50..90
    EXPECT_TRUE(near(at(img, 265, 330, s), Qt::red));                 // sent back below its neighbour

    EXPECT_EQ(title->fontFamily(), "Lexend");
    EXPECT_GT(inkIn(img, title->contentBounds(), s), 100);
    const QRectF rb = right->contentBounds();   // 10..150
    const QRectF cb = centre->contentBounds();  // 170..310
    // The left 60 % of the 140 unit box, 84 units, must be bare and the last 40 must hold ink. The
    // centred text has to leave 40 units bare on both sides.
    EXPECT_EQ(inkIn(img, QRectF(rb.left(), rb.top(), rb.width() * 0.6, rb.height()), s), 0);
    EXPECT_GT(inkIn(img, QRectF(rb.right() - 40, rb.top(), 40, rb.height()), s), 20);
    EXPECT_EQ(inkIn(img, QRectF(cb.left(), cb.top(), 40, cb.height()), s), 0);
    EXPECT_EQ(inkIn(img, QRectF(cb.right() - 40, cb.top(), 40, cb.height()), s), 0);
    EXPECT_GT(inkIn(img, QRectF(cb.center().x() - 20, cb.top(), 40, cb.height()), s), 20);
}

TEST_F(DisplayTest, ShapesWithoutAntialiasingTileWithoutSeams) {
    // Forty red rects, each a third of a pixel wide, edge to edge over white.
    display.setBackgroundColor(1, 1, 1);
    // Rect i runs from 20 + i / 3 to 20 + (i + 1) / 3, so three of them share a pixel and the
    // forty end at about 33.33.
    auto strip = [&](bool antialiased) {
        auto* g = display.newGroup();
        for (int i = 0; i < 40; ++i) {
            auto* r = display.newRect(g, 20 + (i + 0.5) / 3.0, 20, 1 / 3.0, 10);
            r->setFillColor(1, 0, 0);
            r->setAntialiased(antialiased);
            EXPECT_EQ(r->antialiased(), antialiased);
        }
        return g;
    };
    auto* blended = strip(true);
    QImage img = display.render(1);
    // Three blends of a third each leave (2/3)^3, about 30 % of the white, so green and blue sit
    // near 76, far beyond the tolerance of 20.
    EXPECT_FALSE(near(at(img, 25.5, 20.5, 1), Qt::red, 20));   // white shines through every pixel
    // The old strip has to go first, as its red would lie beneath the new one and tint any gap.
    // flushDeletes finishes the removal without waiting for a turn of the scheduler.
    blended->removeSelf();
    display.flushDeletes();
    strip(false);
    img = display.render(1);
    // Without blending a pixel is either painted or not. Pixels 20 to 32 are fully covered and
    // must be pure red; 33 is covered for just a third, so it is left out of the checks.
    for (int x = 20; x < 33; ++x) EXPECT_EQ(img.pixelColor(x, 20), QColor(Qt::red)) << x;
    EXPECT_EQ(img.pixelColor(34, 20), QColor(Qt::white));

    // A row of two pixels stretched over 20 units keeps its two colours apart.
    auto* pic = display.newPixelRow(nullptr, {0xffff0000u, 0xff0000ffu}, 20, 4);
    EXPECT_TRUE(pic->isLoaded());
    EXPECT_DOUBLE_EQ(pic->width(), 20);
    // The row now spans 40..60 and its colours meet at 50, so smoothing shows in the pixels on
    // both sides of that point.
    pic->setPos(50, 50);
    img = display.render(1);
    EXPECT_FALSE(near(img.pixelColor(49, 50), Qt::red, 20));   // smoothed into the blue
    pic->setAntialiased(false);
    img = display.render(1);
    EXPECT_EQ(img.pixelColor(49, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(41, 50), QColor(Qt::red));
}

TEST_F(DisplayTest, BandsDrawInOrderFromTheObjectsLeftEdge) {
    display.setBackgroundColor(1, 1, 1);
    auto* g = display.newGroup();
    g->setPos(10, 0);
    Bands* b = display.newBands(g, 20, 50, 10);   // bands from x 30, 45..55 high
    EXPECT_EQ(b->typeName(), "bands");
    EXPECT_TRUE(b->contentBounds().isEmpty());
    // A band is an offset from the left edge, a width and an ARGB colour. From 30 these cover
    // 30..34, 33..37 and 70..72. The bounds take in the gap between them, which makes 40 + 2 = 42
    // units.
    b->setBands({{0, 4, 0xffff0000u}, {3, 4, 0xff0000ffu}, {40, 2, 0x8000ff00u}});
    EXPECT_EQ(b->bands().size(), 3u);
    const QRectF bounds = b->contentBounds();
    EXPECT_DOUBLE_EQ(bounds.left(), 30);
    EXPECT_DOUBLE_EQ(bounds.width(), 42);
    EXPECT_DOUBLE_EQ(bounds.top(), 45);
    EXPECT_DOUBLE_EQ(bounds.height(), 10);
    const QImage img = display.render(1);
    EXPECT_EQ(img.pixelColor(31, 50), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(33, 50), QColor(Qt::blue));      // the later band on top
    EXPECT_EQ(img.pixelColor(36, 50), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(38, 50), QColor(Qt::white));
    EXPECT_TRUE(near(img.pixelColor(70, 50), QColor(127, 255, 127), 3));   // half-transparent green
    EXPECT_EQ(img.pixelColor(31, 44), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(31, 56), QColor(Qt::white));
    // Moved and narrowed with the group that holds it.
    g->setXScale(0.5);
    // The group's position stays at 10 while its contents are halved: 10 + 20 * 0.5 = 20 for the
    // left edge and 42 * 0.5 = 21 for the width.
    EXPECT_DOUBLE_EQ(b->contentBounds().left(), 20);
    EXPECT_DOUBLE_EQ(b->contentBounds().width(), 21);
}

TEST_F(DisplayTest, TheAppFontsAreRealFonts) {
    for (const char* file : {"Lexend-Regular.ttf", "Lexend-Medium.ttf"}) {
        // Qt quietly puts another font in place of one it cannot find. QFontInfo tells which font
        // is really used, while QFont itself would repeat the family asked for.
        const QFont f = display.font(file, 14);
        EXPECT_FALSE(QFontInfo(f).family().isEmpty()) << file;
        EXPECT_TRUE(QFontMetrics(f).inFont('A')) << file;
        EXPECT_TRUE(QFontInfo(f).family().startsWith("Lexend")) << file;
    }
    EXPECT_EQ(QFontInfo(display.font("Lexend-Medium.ttf", 14)).styleName(), "Medium");
    EXPECT_GT(display.font("Lexend-Medium.ttf", 14).weight(), display.font("Lexend-Regular.ttf", 14).weight());
    EXPECT_TRUE(display.loadFont("Missing-Font.ttf").isEmpty());
    EXPECT_TRUE(QFontMetrics(display.font("Missing-Font.ttf", 14)).inFont('A'));   // falls back to the default
}

TEST_F(DisplayTest, WrappedTextGrowsDownwardsAndKeepsItsWidth) {
    TextOptions o;
    o.text = "one two three four five six seven eight nine ten";
    o.width = 80;
    o.fontSize = 12;
    auto* t = display.newText(nullptr, o);
    // This text has no width set, so it stays on one line and serves as the measure of a line's
    // height.
    auto* line = display.newText(nullptr, "one", 0, 0, "", 12);
    EXPECT_DOUBLE_EQ(t->width(), 80);
    EXPECT_GT(t->height(), 3 * line->height());
    const double h = t->height();
    t->setFontSize(24);
    EXPECT_GT(t->height(), h);
    line->setText("one two");
    EXPECT_GT(line->width(), 30);
}

TEST_F(DisplayTest, BoundsFollowAnchorsGroupsAndScale) {
    auto* g = display.newGroup();
    g->setPos(100, 50);
    auto* r = display.newRect(g, 10, 20, 40, 30);
    // The centre is at 100 + 10, 50 + 20, and half the size taken off gives 90,55. With the anchor
    // at 1,1 the same point 110,70 becomes the bottom right corner, so the box then starts at
    // 70,40.
    EXPECT_EQ(r->contentBounds(), QRectF(90, 55, 40, 30));
    r->setAnchor(1, 1);
    EXPECT_EQ(r->contentBounds(), QRectF(70, 40, 40, 30));
    g->setScale(2, 2);
    // The scale doubles the offset inside the group as well as the size: the corner moves to
    // 120,90 and the box is 80 x 60, starting at 40,30. The group's own width, checked next, stays
    // in its unscaled units.
    EXPECT_EQ(r->contentBounds(), QRectF(100 - 60, 50 + 40 - 60, 80, 60));
    EXPECT_EQ(g->width(), 40);
    auto* c = display.newCircle(g, 0, 0, 5);
    c->setAnchor(0, 0);
    EXPECT_EQ(c->contentBounds(), QRectF(100, 50, 20, 20));
    EXPECT_EQ(r->localToContent(0, 0), QPointF(100 + 20, 50 + 40));   // the anchor point
    r->setProp(Prop::Width, 10);
    EXPECT_EQ(r->width(), 10);
}

// The dump is a tree of nested maps with the stage outermost and children in the order they were
// added. Hidden objects and pictures that failed to load are listed too, marked by their flags,
// and bounds are in content units.
TEST_F(DisplayTest, DumpDescribesTheTree) {
    auto* g = display.newGroup();
    g->id = "panel";
    auto* r = display.newRect(g, 50, 50, 20, 10);
    r->id = "box";
    r->setAlpha(0.5);
    auto* t = display.newText(g, "Hello", 10, 10, "", 12);
    t->setVisible(false);
    auto sheet = display.newImageSheet(makeSheet("s.png", 10, 3, 1, {Qt::red, Qt::green, Qt::blue}), 10, 10, 3);
    // Frame 2 is the place within the sequence {2, 3}, not the sheet's frame, and the dump reports
    // it the same way.
    display.newSprite(g, sheet, {{"on", {2, 3}, 0, 0}})->setFrame(2);
    display.newImageRect(g, "nothing.png", 10, 10);

    const QVariantMap d = display.dump();
    EXPECT_EQ(d["type"], "group");
    EXPECT_EQ(d["contentWidth"].toDouble(), 320);
    const QVariantMap panel = d["children"].toList().at(0).toMap();
    EXPECT_EQ(panel["id"], "panel");
    const QVariantList kids = panel["children"].toList();
    ASSERT_EQ(kids.size(), 4);
    const QVariantMap box = kids[0].toMap();
    EXPECT_EQ(box["type"], "rect");
    EXPECT_EQ(box["alpha"].toDouble(), 0.5);
    const QVariantMap bounds = box["bounds"].toMap();
    EXPECT_EQ(bounds["x"].toDouble(), 40);
    EXPECT_EQ(bounds["y"].toDouble(), 45);
    EXPECT_EQ(bounds["w"].toDouble(), 20);
    EXPECT_EQ(bounds["h"].toDouble(), 10);
    EXPECT_EQ(kids[1].toMap()["text"], "Hello");
    EXPECT_EQ(kids[1].toMap()["visible"], false);
    EXPECT_EQ(kids[2].toMap()["type"], "sprite");
    EXPECT_EQ(kids[2].toMap()["sequence"], "on");
    EXPECT_EQ(kids[2].toMap()["frame"], 2);
    EXPECT_EQ(kids[3].toMap()["loaded"], false);
}

// Two texts share an id, a wording and a place. The later one wins while it can be seen; an alpha
// of 0 on its group hides it too, and the search falls back to the one beneath. With both out of
// sight the result is null.
TEST_F(DisplayTest, FindReturnsTheTopMostVisibleMatch) {
    auto* a = display.newText(nullptr, "OK", 10, 10, "", 12);
    a->id = "ok";
    auto* g = display.newGroup();
    auto* b = display.newText(g, "OK", 10, 10, "", 12);
    b->id = "ok";
    EXPECT_EQ(display.findById("ok"), b);
    EXPECT_EQ(display.findByText("OK"), b);
    g->setAlpha(0);
    EXPECT_EQ(display.findById("ok"), a);
    a->setVisible(false);
    EXPECT_EQ(display.findByText("OK"), nullptr);
    EXPECT_EQ(display.stage().findById("ok"), b);   // the tree search ignores visibility
    EXPECT_EQ(display.findById("nothing"), nullptr);
}

TEST_F(DisplayTest, CapturesTheScreenAndOneGroup) {
    display.setBackgroundColor(0, 0, 0);
    auto* g = display.newGroup();
    auto* r = display.newRect(g, 100, 100, 40, 20);
    r->setFillColor(1, 0, 0);
    auto* other = display.newRect(nullptr, 100, 100, 10, 10);   // on top, outside the group
    other->setFillColor(0, 1, 0);

    const QString png = tmp.filePath("screen.png"), jpg = tmp.filePath("screen.jpg");
    ASSERT_TRUE(display.capture(png, 1));
    ASSERT_TRUE(display.capture(jpg, 2));
    EXPECT_EQ(QImage(png).size(), QSize(320, 480));
    EXPECT_EQ(QImage(jpg).size(), QSize(640, 960));
    EXPECT_FALSE(display.capture(tmp.filePath("no/such/folder/x.png")));

    const QString part = tmp.filePath("group.png");
    ASSERT_TRUE(display.captureGroup(*g, part, 2));
    const QImage gi(part);
    // The image is cut to the group's bounds: 40 x 20 units at 2 pixels each. Its middle is
    // content point 100,100, which the green square covers on the full screen.
    EXPECT_EQ(gi.size(), QSize(80, 40));
    EXPECT_TRUE(near(gi.pixelColor(40, 20), Qt::red));   // the green square on top is left out
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(near(at(display.render(1), 100, 100, 1), Qt::green));
}

// ---------------------------------------------------------------- touch

struct TouchLog {
    std::vector<QString> calls;
    // The listener returns handle, and true keeps the event from going on to further listeners. It
    // holds a pointer to this log, so the log must stay in place while touches are sent.
    TouchListener make(const QString& name, bool handle = false) {
        return [this, name, handle](TouchEvent& e) {
            calls.push_back(name + ":" + e.phase);
            return handle;
        };
    }
};

// Children are asked before their group, and the panel is asked once although two objects inside
// it lie under the point. label has no listener, so it does not keep the touch from the button
// beneath. As nobody handles the touch, it goes on to back and at last to the stage.
TEST_F(DisplayTest, TouchesBubbleUpThenDownTheStackUntilHandled) {
    TouchLog log;
    auto* back = display.newRect(nullptr, 100, 100, 100, 100);
    back->addTouchListener(log.make("back"));
    auto* panel = display.newGroup();
    panel->addTouchListener(log.make("panel"));
    auto* inner = display.newGroup(panel);
    inner->addTouchListener(log.make("inner"));
    auto* button = display.newRect(inner, 100, 100, 20, 20);
    button->addTouchListener(log.make("button"));
    auto* label = display.newRect(panel, 100, 100, 10, 10);   // above the button, no listener
    display.stage().addTouchListener(log.make("stage"));

    display.touchBegan(100, 100);
    EXPECT_EQ(log.calls, (std::vector<QString>{"button:began", "inner:began", "panel:began", "back:began", "stage:began"}));
    (void)label;

    log.calls.clear();
    inner->addTouchListener(log.make("inner2", true));
    display.touchMoved(101, 101);
    EXPECT_EQ(log.calls, (std::vector<QString>{"button:moved", "inner:moved", "inner2:moved"}));

    log.calls.clear();
    // Without a focus object, an event goes to what lies under its present position and not to
    // where the touch began.
    display.touchEnded(300, 400);   // nothing there but the stage
    EXPECT_EQ(log.calls, (std::vector<QString>{"stage:ended"}));
}

// Three objects lie above back at 50,50 and would handle the touch, but none can be seen there:
// one is hidden, one has an alpha of 0 and one is cut off by its group's clip.
TEST_F(DisplayTest, HiddenTransparentAndClippedObjectsTakeNoTouch) {
    TouchLog log;
    auto* back = display.newRect(nullptr, 50, 50, 100, 100);
    back->addTouchListener(log.make("back", true));
    auto* hidden = display.newRect(nullptr, 50, 50, 20, 20);
    hidden->addTouchListener(log.make("hidden", true));
    hidden->setVisible(false);
    auto* clear = display.newRect(nullptr, 50, 50, 20, 20);
    clear->addTouchListener(log.make("clear", true));
    clear->setAlpha(0);
    auto* box = display.newGroup();
    box->setClip(QRectF(0, 0, 10, 10));
    auto* clipped = display.newRect(box, 50, 50, 100, 100);
    clipped->addTouchListener(log.make("clipped", true));

    display.touchBegan(50, 50);
    EXPECT_EQ(log.calls, (std::vector<QString>{"back:began"}));
    display.touchBegan(5, 5);
    EXPECT_EQ(log.calls.back(), "clipped:began");
    // This flag lets a transparent object take touches all the same. hitTest then finds it and
    // back, and does not count the stage.
    clear->hitTestable = true;
    display.touchBegan(50, 50);
    EXPECT_EQ(log.calls.back(), "clear:began");
    EXPECT_EQ(display.topMostAt(50, 50), clear);
    EXPECT_EQ(display.hitTest(50, 50).size(), 2u);
    display.touchBegan(0, 50);   // the left edge counts as inside
    EXPECT_EQ(log.calls.back(), "back:began");
}

TEST_F(DisplayTest, FocusSendsTheRestOfTheTouchToOneObject) {
    TouchLog log;
    auto* a = display.newRect(nullptr, 50, 50, 40, 40);
    auto* b = display.newRect(nullptr, 200, 200, 40, 40);
    b->addTouchListener(log.make("b", true));
    std::vector<TouchEvent> seen;
    a->addTouchListener([&](TouchEvent& e) {
        seen.push_back(e);
        // With the focus set on began, the moved and ended events come here wherever they happen.
        // The listener gives it back on ended, and the next touch reaches b.
        if (e.phase == "began") display.setFocus(e.target);
        if (e.phase == "ended") display.setFocus(nullptr);
        return true;
    });
    display.touchBegan(50, 50);
    display.touchMoved(200, 200);   // over b, still a's
    display.touchEnded(210, 200);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].phase, "moved");
    EXPECT_EQ(seen[2].x, 210);
    EXPECT_EQ(seen[2].xStart, 50);
    EXPECT_EQ(seen[2].target, a);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(display.focus(), nullptr);
    display.touchBegan(200, 200);
    EXPECT_EQ(log.calls, (std::vector<QString>{"b:began"}));
}

// A tap needs a short press that does not stray: 9 units pass and 12 do not, 100 ms pass and 400
// do not.
TEST_F(DisplayTest, QuickShortPressesMakeTaps) {
    struct Case {
        const char* name;
        double moveTo;
        int holdMs;
        bool tap;
    } cases[] = {
        {"still and quick", 0, 100, true},
        {"small move", 9, 100, true},
        {"moved too far", 12, 100, false},
        {"held too long", 0, 400, false},
    };
    auto* r = display.newRect(nullptr, 100, 100, 100, 100);
    int taps = 0;
    r->addTapListener([&](TapEvent& e) {
        ++taps;
        EXPECT_EQ(e.target, r);
        return true;
    });
    for (const Case& c : cases) {
        taps = 0;
        sched.advanceBy(1000);   // no double tap across cases
        display.touchBegan(100, 100);
        display.touchMoved(100 + c.moveTo, 100);
        sched.advanceBy(c.holdMs);
        // The touch ends where it began in all cases, so "moved too far" fails for the distance
        // reached on the way, not for the end point.
        display.touchEnded(100, 100);
        EXPECT_EQ(taps, c.tap ? 1 : 0) << c.name;
    }
    int n = 0;
    r->addTapListener([&](TapEvent& e) {
        n = e.numTaps;
        return false;
    });
    display.stage().addTapListener([](TapEvent&) { return true; });
    sched.advanceBy(1000);
    for (int i = 0; i < 2; ++i) {
        display.touchBegan(100, 100);
        sched.advanceBy(50);
        display.touchEnded(100, 100);
        sched.advanceBy(100);
    }
    EXPECT_EQ(n, 0);   // the first tap listener handled it
    // The count of quick taps does not live in the listeners, so swapping them here leaves it
    // alone: the two taps above and the next one make three.
    r->removeAllListeners();
    r->addTapListener([&](TapEvent& e) {
        n = e.numTaps;
        return true;
    });
    display.touchBegan(100, 100);
    display.touchEnded(100, 100);
    EXPECT_EQ(n, 3);   // the third quick tap in a row
}

// The button and its group are both removed while the touch is still being passed on. Deletion
// waits until the listener has returned, so code after removeSelf can still use the object, but it
// is done by the time touchBegan returns, without a turn of the scheduler.
TEST_F(DisplayTest, AnObjectMayRemoveItselfFromItsOwnListener) {
    auto* below = display.newRect(nullptr, 50, 50, 40, 40);
    auto* g = display.newGroup();
    int belowCalls = 0;
    below->addTouchListener([&](TouchEvent&) { return ++belowCalls, true; });
    auto* button = display.newRect(g, 50, 50, 20, 20);
    QPointer<DisplayObject> watch = button;
    QPointer<DisplayObject> watchGroup = g;
    int calls = 0;
    button->addTouchListener([&, button](TouchEvent& e) {
        ++calls;
        button->removeSelf();
        button->id = "still alive";   // the object lives until the callback is over
        g->removeSelf();
        return false;
    });
    display.touchBegan(50, 50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(belowCalls, 1);   // propagation went on below
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(watchGroup.isNull());
    EXPECT_EQ(display.stage().numChildren(), 1);
    display.touchBegan(50, 50);
    EXPECT_EQ(calls, 1);

    // Removed outside a callback: gone from the tree at once, deleted on the next turn.
    QPointer<DisplayObject> r = display.newRect(nullptr, 0, 0, 5, 5);
    r->removeSelf();
    EXPECT_EQ(display.stage().numChildren(), 1);
    EXPECT_FALSE(r.isNull());
    sched.advanceBy(0);
    EXPECT_TRUE(r.isNull());
}

// A listener that throws counts as one that did not handle the touch. The sink learns the place,
// "touch", and the object below still gets its turn.
TEST_F(DisplayTest, AThrowingListenerIsReportedAndTheTouchGoesOn) {
    QString where;
    dispatcher.setErrorSink([&](const QString& w, const QString&) { where = w; });
    auto* below = display.newRect(nullptr, 50, 50, 40, 40);
    bool reached = false;
    below->addTouchListener([&](TouchEvent&) { return reached = true; });
    auto* top = display.newRect(nullptr, 50, 50, 40, 40);
    top->addTouchListener([](TouchEvent&) -> bool { throw std::runtime_error("boom"); });
    display.touchBegan(50, 50);
    EXPECT_EQ(dispatcher.errorCount(), 1);
    EXPECT_EQ(where, "touch");
    EXPECT_TRUE(reached);
}

TEST_F(DisplayTest, InsertMovesObjectsBetweenGroupsAndKeepsOrder) {
    auto* a = display.newGroup();
    auto* b = display.newGroup();
    auto* r1 = display.newRect(a, 10, 10, 5, 5);
    auto* r2 = display.newRect(a, 20, 10, 5, 5);
    b->insert(r1);
    EXPECT_EQ(r1->parentGroup(), b);
    EXPECT_EQ(a->numChildren(), 1);
    EXPECT_EQ(r1->x(), 10);
    // Index 0 is the back of the group and the last child is its front. Inserting also takes the
    // object out of the group it was in.
    a->insert(0, r1);
    EXPECT_EQ(a->child(0), r1);
    EXPECT_EQ(a->child(1), r2);
    r1->toFront();
    EXPECT_EQ(a->child(1), r1);
    b->insert(a);
    a->insert(b);   // would make a cycle: ignored
    EXPECT_EQ(b->parentGroup(), &display.stage());
}

TEST_F(DisplayTest, SpritesPlayTheirSequencesOnFrameEvents) {
    auto sheet = display.newImageSheet(makeSheet("run.png", 10, 3, 2, {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan}), 10, 10, 5);
    ASSERT_EQ(sheet->numFrames(), 5);
    auto* s = display.newSprite(nullptr, sheet, {{"idle", {1}, 0, 0}, {"run", {2, 3, 4}, 300, 2}, {"spin", {5, 4}, 200, 0}});
    std::vector<QString> phases;
    s->setSpriteListener([&](Sprite&, const QString& p) { phases.push_back(p); });
    EXPECT_EQ(s->sequence(), "idle");
    // frame() counts from 1 within the sequence, sheetFrame() from 0 within the sheet. So idle,
    // which shows sheet frame 1, gives 0 here, and the second frame of run, sheet frame 3, gives 2
    // further down.
    EXPECT_EQ(s->sheetFrame(), 0);
    s->setSequence("run");
    s->play();
    sched.advanceBy(99);
    EXPECT_EQ(s->frame(), 1);
    sched.advanceBy(34);   // first frame event after 100 ms
    EXPECT_EQ(s->frame(), 2);
    EXPECT_EQ(s->sheetFrame(), 2);
    sched.advanceBy(300);
    // The three frames of run share 300 ms, 100 each. At 433 ms the first round is over, and 133
    // ms into the next one is the second frame again.
    EXPECT_EQ(s->frame(), 2);   // the second round
    sched.advanceBy(1000);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->frame(), 3);
    EXPECT_EQ(phases, (std::vector<QString>{"began", "next", "next", "loop", "next", "next", "ended"}));

    s->setSequence("spin");
    s->play();
    sched.advanceBy(150);
    EXPECT_EQ(s->frame(), 2);
    s->pause();
    sched.advanceBy(500);
    EXPECT_EQ(s->frame(), 2);
    // Time spent paused does not count. The 150 ms before and the 100 after make 250, which is 50
    // ms into the second round of 200, so frame 1 is due.
    s->play();
    sched.advanceBy(100);
    EXPECT_EQ(s->frame(), 1);   // loops for ever
    EXPECT_TRUE(s->isPlaying());

    const QImage img = display.render(1);
    EXPECT_TRUE(near(at(img, 0, 0, 1), Qt::cyan));   // frame 5, centred on 0,0
}

TEST_F(DisplayTest, TheViewTurnsMouseInputIntoTouchesAndFeedsWidgets) {
    std::unique_ptr<QGraphicsView> view(display.makeView(nullptr, 2));
    view->show();
    // Keys reach an embedded widget only in an active window, so the view is shown and activated,
    // and waiting events are run, before any input is sent.
    QApplication::setActiveWindow(view.get());
    auto* r = display.newRect(nullptr, 100, 100, 50, 50);
    std::vector<TouchEvent> seen;
    r->addTouchListener([&](TouchEvent& e) {
        seen.push_back(e);
        return true;
    });
    auto* edit = new QLineEdit;
    auto* host = display.newWidget(nullptr, edit, 160, 300, 200, 30);
    ASSERT_EQ(host->widget(), edit);
    QCoreApplication::processEvents();

    const QPoint p = view->mapFromScene(QPointF(110, 90));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, p);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].x, 110, 0.6);
    EXPECT_NEAR(seen[0].y, 90, 0.6);
    EXPECT_EQ(seen[1].phase, "ended");

    // The click gives the line edit the focus, so keys sent to the view end up in it. The rect's
    // listener must not see this click, hence still two events.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(QPointF(160, 300)));
    QTest::keyClicks(view.get(), "abc");
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

namespace {

// A picture drawn on a sharper screen takes its "@2x" or "@4x" file when one
// exists, and the named file otherwise; sheets always take the named file.
TEST_F(DisplayTest, PicturesTakeTheVariantForTheScreensScale) {
    makeBands("dot.png", 8, 8, {Qt::red});
    makeBands("dot@2x.png", 16, 16, {Qt::green});
    makeBands("dot@4x.png", 32, 32, {Qt::blue});
    makeBands("only2.png", 8, 8, {Qt::red});
    makeBands("only2@2x.png", 16, 16, {Qt::green});
    struct Case { double scale; const char* file; QColor expected; };
    // The turning points are 1.5 and 3: 1.49 takes the named file, 1.5 and 2.9 take @2x, and 3
    // takes @4x. At 3.375 there is no @4x file for only2, so its @2x one is used. Each file has
    // its own colour, which shows the choice.
    const Case cases[] = {
        {1.0, "dot.png", Qt::red},    {1.49, "dot.png", Qt::red},   {1.5, "dot.png", Qt::green},
        {2.9, "dot.png", Qt::green},  {3.0, "dot.png", Qt::blue},   {3.375, "only2.png", Qt::green},
        {1.0, "only2.png", Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.file << " at " << c.scale);
        display.setImageScale(c.scale);
        Image* img = display.newImageRect(nullptr, c.file, 8, 8, tmp.path());
        ASSERT_TRUE(img->isLoaded());
        EXPECT_EQ(img->file(), QString::fromLatin1(c.file));
        EXPECT_EQ(display.renderGroup(*img).pixelColor(4, 4), c.expected);
        img->removeSelf();
        display.flushDeletes();
    }
    display.setImageScale(3.0);
    // A sheet is cut into frames by sizes in pixels, here 8 x 8, and a sharper file would not
    // match them.
    auto sheet = display.newImageSheet("dot.png", 8, 8, 1, tmp.path());
    ASSERT_TRUE(sheet->isLoaded());
    EXPECT_EQ(sheet->frame(0).width(), 8);
}

// Setting a colour or a size again repaints nothing, yet the look always
// follows the latest call: a plain colour replaces a gradient even when it is
// the colour the rectangle had before.
TEST_F(DisplayTest, RepeatedColoursAndSizesKeepTheLatestLook) {
    auto* r = display.newRect(nullptr, 160, 240, 100, 100);
    r->setFillColor(1, 0, 0);
    r->setFillColor(1, 0, 0);
    EXPECT_TRUE(near(at(display.render(1), 160, 240, 1), Qt::red));

    r->setGradient(Qt::blue, Qt::blue);
    EXPECT_TRUE(near(at(display.render(1), 160, 240, 1), Qt::blue));
    // The last plain colour was red as well. Comparing just the colours would take this call for a
    // repeat and leave the gradient showing.
    r->setFillColor(1, 0, 0);
    EXPECT_TRUE(near(at(display.render(1), 160, 240, 1), Qt::red));

    r->setStrokeWidth(6);
    r->setStrokeColor(0, 1, 0);
    r->setStrokeColor(0, 1, 0);
    EXPECT_TRUE(near(at(display.render(1), 160, 191, 1), Qt::green));

    r->setSize(100, 100);
    // The call before repeats the present size; this one shrinks the rect to 140..180 by 220..260,
    // so the point 160,200, red until now, falls outside it.
    r->setSize(40, 40);
    const QImage img = display.render(1);
    EXPECT_TRUE(near(at(img, 160, 240, 1), Qt::red));
    EXPECT_FALSE(near(at(img, 160, 200, 1), Qt::red));
}

} // namespace
