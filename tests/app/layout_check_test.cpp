// The end-to-end runner's layout check on small display trees: what the dump
// says about clipping, fills and touch areas decides what counts as broken.
#include "layout.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Builds small display trees as JSON, in the shape of the app's dumps, and compares what
// e2e::layoutFindings() returns for them with the one finding expected, or with none. The builders
// stack up: box() gives node() its bounds, node() is the base of text(), rect() and group(), and
// screen() nests groups into a 320 x 480 stage around a case's objects. Nothing is drawn, so the
// numbers in a case are all the check has to go on.
QJsonObject box(double x, double y, double w, double h) { return {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; }

// The entries of `more` are inserted last and replace defaults of the same name. That is how
// okBtn, a group, gets the bounds of its button in place of the full screen.
QJsonObject node(const char* type, const char* id, double x, double y, double w, double h, QJsonObject more = {}) {
    QJsonObject n{{"type", type}, {"id", id}, {"bounds", box(x, y, w, h)}, {"visible", true}, {"alpha", 1}};
    for (auto it = more.begin(); it != more.end(); ++it) n.insert(it.key(), it.value());
    return n;
}
QJsonObject text(const char* id, const char* t, double x, double y, double w, double h) {
    return node("text", id, x, y, w, h, {{"text", t}});
}
QJsonObject rect(const char* id, double x, double y, double w, double h, double fill, bool touch = false) {
    QJsonObject more{{"fill", fill}};
    if (touch) more.insert("touch", true);
    return node("rect", id, x, y, w, h, more);
}
// A group covers the whole 320 x 480 screen unless `more` brings other bounds, so a plain wrapper
// does not itself cut or offset its children.
QJsonObject group(const char* id, QJsonArray children, QJsonObject more = {}) {
    QJsonObject g = node("group", id, 0, 0, 320, 480, more);
    g.insert("children", children);
    return g;
}
// A 320 x 480 screen: the stage, its scene layer and one scene holding the objects.
QJsonObject screen(QJsonArray objects) {
    QJsonObject root = group("", {group("sceneLayer", {group("page", objects)})});
    root.insert("contentWidth", 320);
    root.insert("contentHeight", 480);
    return root;
}

TEST(LayoutCheck, FindsWhatAUserSeesAsBrokenAndNothingElse) {
    struct Case {
        const char* name;
        QJsonArray objects;
        const char* finding;   // the start of the one finding, or empty for none
    };
    // The coordinates decide each case. A text at y 470 with height 20 ends at 490, past the edge
    // at 480; in the list clipped to y 100 to 400 the same text is not visible at all and is no
    // fault. The panel from x 100 covers part of a label spanning 10 to 210, but the one from 0 to
    // 150 swallows a label spanning 10 to 110. The two buttons share an area of 40 x 20, and the
    // last text runs to x 100 where its box ends at 70.
    const Case cases[] = {
        {"texts apart", {text("a", "Title", 10, 10, 100, 20), text("b", "Value", 10, 40, 100, 20)}, ""},
        {"texts over texts", {text("a", "Title", 10, 10, 100, 20), text("b", "Value", 30, 14, 100, 20)}, "[overlap]"},
        {"a text below the screen's edge", {text("a", "HERE", 100, 470, 40, 20)}, "[offscreen]"},
        {"the same text inside a clipping list", {group("list", {text("a", "HERE", 100, 470, 40, 20)}, {{"clip", box(0, 100, 320, 300)}})}, ""},
        {"a button cut by the edge",
         {group("okBtn", {rect("okBg", -30, 200, 80, 40, 1)}, {{"touch", true}, {"bounds", box(-30, 200, 80, 40)}})}, "[offscreen]"},
        {"a see-through touch area over a label", {text("a", "Label", 10, 10, 100, 20), rect("hit", 0, 0, 200, 40, 0, true)}, ""},
        {"an opaque shape over half a label", {text("a", "A long label", 10, 10, 200, 20), rect("panel", 100, 0, 150, 40, 1)}, "[covered]"},
        {"an opaque shape over a whole label", {text("a", "Label", 10, 10, 100, 20), rect("panel", 0, 0, 150, 40, 1)}, "[hidden]"},
        {"a faint veil over a label", {text("a", "Label", 10, 10, 100, 20), rect("veil", 0, 0, 150, 40, 0.3)}, ""},
        {"a control under the bottom bar",
         {rect("pageBtn", 100, 440, 80, 30, 1, true), group("bottomBarGrp", {rect("bottomBarBg", 0, 430, 320, 50, 1)})},
         "[underbar]"},
        {"two buttons painted over each other",
         {rect("guidedBtn", 100, 300, 80, 30, 1, true), rect("gridBtn", 140, 290, 80, 30, 1, true)}, "[collide]"},
        {"a text running out of its box", {rect("box", 10, 10, 60, 30, 1), text("a", "Wider than its box", 12, 14, 88, 20)}, "[overflow]"},
        {"what a modal overlay dims is left alone",
         {text("a", "Behind", 10, 10, 100, 20), text("b", "Behind too", 20, 14, 100, 20), rect("modalVeil", 0, 0, 320, 480, 0.5),
          text("c", "In front", 10, 200, 100, 20)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList found = e2e::layoutFindings(screen(c.objects));
        if (QString::fromLatin1(c.finding).isEmpty()) {
            EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
        } else {
            // Exactly one finding: a fault that is also reported under a second heading fails the
            // case. ASSERT, because found[0] is read next.
            ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
            EXPECT_TRUE(found[0].startsWith(QLatin1String(c.finding))) << found[0].toStdString();
        }
    }
}

// All three texts end at y 490, below the edge at 480, for the same reason and in the same group.
// One finding names one of them and counts the other 2.
TEST(LayoutCheck, ObjectsOfOneGroupFailingAlikeAreOneFinding) {
    const QJsonObject tree = screen({group("panel", {text("a", "One", 10, 470, 40, 20), text("b", "Two", 60, 470, 40, 20),
                                                     text("c", "Three", 110, 470, 40, 20)})});
    const QStringList found = e2e::layoutFindings(tree);
    ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
    EXPECT_TRUE(found[0].contains("and 2 more of the same group")) << found[0].toStdString();
}

} // namespace
