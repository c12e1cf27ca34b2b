/*
 * Looks for layout faults in a display dump and returns them as lines of text. Tree flattens the
 * nested JSON into a vector in paint order, so comparing two indexes tells which object lies on
 * top. layoutFindings then runs several passes over the visible front part, comparing clipped
 * boxes with a tolerance. The order of the passes matters: the first works out the text boxes that
 * later ones read, and the edge pass marks objects that the passes on partial covering and
 * collisions skip. Findings merges repeated faults of one group.
 */
#include "layout.h"

#include <QJsonArray>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace e2e {

namespace {

// One display object with its inherited state worked out: alpha and visible already include the
// ancestors, and bounds and clips are compared in the same coordinates.
struct Node {
    // The links are positions in Tree::nodes, with -1 as the root's parent. last is the final
    // descendant, so idx to last spans the whole subtree.
    int idx = 0, parent = -1, last = 0;
    QString type, id, text;
    bool hasText = false;
    QRectF box;
    bool visible = true;
    double alpha = 1;
    bool touch = false;
    // fill is read for shapes and solid for pictures. By default a shape is taken as filled and a
    // picture as see-through, so a picture hides something only when the dump says so.
    double fill = 1, solid = 0;
    bool loaded = true;
    std::optional<QRectF> clip;          // what the ancestors clip this node to
    std::optional<QRectF> childClip;     // ... and its children
    std::vector<int> children;
};

QRectF rectOf(const QJsonValue& v) {
    const QJsonObject b = v.toObject();
    return QRectF(b.value(QStringLiteral("x")).toDouble(), b.value(QStringLiteral("y")).toDouble(),
                  b.value(QStringLiteral("w")).toDouble(), b.value(QStringLiteral("h")).toDouble());
}

// Intersection that stays a (possibly empty) rect at the overlap's place.
QRectF meet(const QRectF& a, const QRectF& b) {
    // Spans of 0 to 10 and 20 to 30 give an empty one at 20, not a negative width.
    const double x0 = std::max(a.left(), b.left()), y0 = std::max(a.top(), b.top());
    const double x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return QRectF(QPointF(x0, y0), QPointF(std::max(x0, x1), std::max(y0, y1)));
}
double area(const QRectF& r) { return std::max(0.0, r.width()) * std::max(0.0, r.height()); }
// The small limit makes slivers left by rounding count as empty.
bool isEmpty(const QRectF& r) { return r.width() <= 0.01 || r.height() <= 0.01; }
// slack widens the outer box on each side: with 1, an inner box that sticks out by 1 is still
// held.
bool holds(const QRectF& outer, const QRectF& inner, double slack) {
    return inner.left() >= outer.left() - slack && inner.top() >= outer.top() - slack &&
           inner.right() <= outer.right() + slack && inner.bottom() <= outer.bottom() + slack;
}
bool hasPoint(const QRectF& r, double x, double y) { return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom(); }
QString shown(const QRectF& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x(), 0, 'f', 1).arg(r.y(), 0, 'f', 1).arg(r.width(), 0, 'f', 1).arg(r.height(), 0, 'f', 1);
}

// The constructor fills the vector and the queries only read it. Nodes refer to each other by
// index, because the vector may move its contents while it grows.
class Tree {
public:
    explicit Tree(const QJsonObject& root) {
        build(root, -1, 1.0, true);
        screen = QRectF(0, 0, root.value(QStringLiteral("contentWidth")).toDouble(),
                        root.value(QStringLiteral("contentHeight")).toDouble());
        // A dump without a content size is measured against the root's own box.
        if (isEmpty(screen) && !nodes.empty()) screen = nodes[0].box;
    }
    std::vector<Node> nodes;
    QRectF screen;

    // The part of a node that its ancestors' clips let through. The second form clips another box,
    // such as the estimated glyphs, in the same way.
    QRectF region(const Node& n) const { return region(n, n.box); }
    QRectF region(const Node& n, const QRectF& b) const { return n.clip ? meet(b, *n.clip) : b; }

    bool isShape(const Node& n) const {
        return n.type == QLatin1String("rect") || n.type == QLatin1String("roundedRect") || n.type == QLatin1String("circle");
    }
    bool isPicture(const Node& n) const { return n.type == QLatin1String("image") || n.type == QLatin1String("sprite"); }
    // Whether the node can hide what lies beneath it. Shapes narrower or lower than 4 units do not
    // count, nor do pictures that are not loaded.
    bool opaque(const Node& n) const {
        if (!n.visible || n.alpha < 0.9) return false;
        if (isShape(n)) return n.fill >= 0.9 && n.box.width() >= 4 && n.box.height() >= 4;
        if (isPicture(n)) return n.loaded && n.solid >= 0.9;
        return false;
    }
    // A button, tick, row or field: it takes touches and is not a page-wide touch area.
    bool control(const Node& n) const {
        if (n.type == QLatin1String("native")) return true;
        // The limit is 40 % of the screen: on 480 x 320 a touch area of 61440 square units or more
        // counts as page-wide.
        return n.touch && n.type != QLatin1String("text") && area(n.box) < 0.4 * area(screen) && area(n.box) > 0;
    }
    bool inToast(const Node& n) const {
        // Starts at the node itself and compares only the beginning of the id, so toastBox and
        // toastText both match.
        for (int a = n.idx; a >= 0; a = nodes[size_t(a)].parent)
            if (nodes[size_t(a)].id.startsWith(QLatin1String("toast"))) return true;
        return false;
    }
    // The scene or overlay a node belongs to: the child of a stage layer above it,
    // or for the main screen its page (or bar).
    int sceneOf(const Node& n) const {
        // Runs from the node up to the root. For root > sceneLayer > main > page > label the chain
        // is label, page, main, sceneLayer, root; main is found at k = 2 and the page at k = 1 is
        // returned.
        std::vector<int> chain;
        for (int a = n.idx; a >= 0; a = nodes[size_t(a)].parent) chain.push_back(a);
        for (size_t k = 0; k < chain.size(); ++k) {
            const Node& a = nodes[size_t(chain[k])];
            if (a.parent < 0) continue;
            const QString& p = nodes[size_t(a.parent)].id;
            // For main the step down keeps its pages apart as separate scenes. When the node is
            // main itself there is nothing below it in the chain, and it stands for itself.
            if (p == QLatin1String("sceneLayer") || p == QLatin1String("topLayer"))
                return a.id == QLatin1String("main") && k >= 1 ? chain[k - 1] : chain[k];
        }
        // Without a stage layer above, the root is the answer, so such nodes all share one scene.
        return chain.back();
    }
    // The nearest ancestor with an id: the widget or panel an object is part of.
    QString groupOf(const Node& n) const {
        // The ids skipped here hold whole screens; grouping by them would merge unrelated faults
        // into one finding. Without a fitting ancestor the node's own id is used, even when empty.
        for (int a = n.parent; a >= 0; a = nodes[size_t(a)].parent) {
            const QString& id = nodes[size_t(a)].id;
            if (!id.isEmpty() && id != QLatin1String("main") && id != QLatin1String("sceneLayer") &&
                id != QLatin1String("topLayer") && id != QLatin1String("stage"))
                return id;
        }
        return n.id;
    }
    QString name(const Node& n) const {
        QString label = n.type + (n.id.isEmpty() ? QString() : QLatin1Char('#') + n.id);
        if (n.hasText) {
            QString t = n.text;
            // Keeps a finding on one line. Texts over 40 characters are then cut to 37 and three
            // dots.
            t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            label += QStringLiteral(" '") + (t.size() <= 40 ? t : t.left(37) + QStringLiteral("...")) + QLatin1Char('\'');
        }
        if (n.id.isEmpty())
            for (int a = n.parent; a >= 0; a = nodes[size_t(a)].parent)
                if (!nodes[size_t(a)].id.isEmpty()) {
                    label += QStringLiteral(" in ") + nodes[size_t(a)].id;
                    break;
                }
        return label;
    }
    // Strict: a node is not its own ancestor.
    bool ancestorOf(int a, const Node& n) const {
        for (int p = n.parent; p >= 0; p = nodes[size_t(p)].parent)
            if (p == a) return true;
        return false;
    }

private:
    // Appends the node before its children, which gives the paint order: a parent has a lower
    // index than its descendants, and an earlier sibling's subtree ends before the next begins.
    int build(const QJsonObject& raw, int parent, double parentAlpha, bool parentVisible) {
        Node n;
        n.idx = int(nodes.size());
        n.parent = parent;
        n.type = raw.value(QStringLiteral("type")).toString();
        n.id = raw.value(QStringLiteral("id")).toString();
        n.hasText = raw.contains(QStringLiteral("text"));
        n.text = raw.value(QStringLiteral("text")).toString();
        n.box = rectOf(raw.value(QStringLiteral("bounds")));
        // Alpha multiplies down the tree: 0.5 inside 0.5 gives 0.25. Below, a node at 0.05 or less
        // counts as invisible, and so do its children.
        n.alpha = parentAlpha * raw.value(QStringLiteral("alpha")).toDouble(1.0);
        n.visible = parentVisible && raw.value(QStringLiteral("visible")).toBool(true) && n.alpha > 0.05;
        n.touch = raw.value(QStringLiteral("touch")).toBool(false);
        n.fill = raw.value(QStringLiteral("fill")).toDouble(1.0);
        n.solid = raw.value(QStringLiteral("solid")).toDouble(0.0);
        n.loaded = raw.value(QStringLiteral("loaded")).toBool(true);
        // A node's own clip limits its children, not the node itself, hence the two separate
        // fields.
        if (parent >= 0) n.clip = nodes[size_t(parent)].childClip;
        n.childClip = n.clip;
        if (raw.contains(QStringLiteral("clip"))) {
            const QRectF c = rectOf(raw.value(QStringLiteral("clip")));
            // Nested clips narrow each other. Where they do not meet the result is empty, and so
            // is the region of each child.
            n.childClip = n.clip ? meet(*n.clip, c) : c;
        }
        n.last = n.idx;
        nodes.push_back(n);
        const int at = n.idx;
        for (const QJsonValue& c : raw.value(QStringLiteral("children")).toArray()) {
            // The recursion may reallocate the vector, so the parent is looked up by index again
            // after each call; a reference held across it would dangle.
            const int child = build(c.toObject(), at, nodes[size_t(at)].alpha, nodes[size_t(at)].visible);
            nodes[size_t(at)].children.push_back(child);
            // Children come in order, so the last one leaves the end of the whole subtree here.
            nodes[size_t(at)].last = nodes[size_t(child)].last;
        }
        return at;
    }
};

// The estimated box of a text's glyphs: its box less the line spacing.
QRectF ink(const Node& n) {
    const QRectF& b = n.box;
    // At least 1, as the count is used as a divisor below.
    const int chars = std::max<int>(1, int(n.text.trimmed().size()));
    const int lines = int(n.text.count(QLatin1Char('\n'))) + 1;
    if (b.width() <= 0 || b.height() <= 0) return b;
    const double ratio = b.height() / b.width();
    // A single short line in a box too tall for its width is taken as rotated. For 5 characters
    // the limit is 2.6 / 5 + 0.35 = 0.87, and from 0.32 x 5 = 1.6 on it counts as turned a
    // quarter. So 12 x 60 is turned, and 30 x 33 with ratio 1.1 is slanted.
    if (lines == 1 && chars >= 3 && b.width() < 40 && ratio > 2.6 / chars + 0.35) {
        if (ratio >= 0.32 * chars) {   // turned a quarter: the line height lies across
            const double l = b.width();
            return QRectF(QPointF(b.left() + 0.2 * l, b.top() + 0.5), QPointF(b.right() - 0.15 * l, b.bottom() - 0.5));
        }
        const QPointF c = b.center();   // slanted: keep the middle
        // The bounding box of slanted text is largely empty at the corners, so only the middle 30
        // % of each side is kept.
        return QRectF(QPointF(c.x() - 0.15 * b.width(), c.y() - 0.15 * b.height()),
                      QPointF(c.x() + 0.15 * b.width(), c.y() + 0.15 * b.height()));
    }
    // Estimates the line height. The second term assumes glyphs 0.4 of a line wide and finds lines
    // wrapped without a newline. A 100 x 40 box with 10 characters gives min(40, 31.6) = 31.6, so
    // about 6.3 is cut off above and 4.7 below.
    double l = std::min(b.height() / lines, std::sqrt(b.width() * b.height() / (0.4 * chars)));
    l = std::max(4.0, std::min(l, b.height()));
    return QRectF(QPointF(b.left() + 0.5, b.top() + 0.2 * l), QPointF(b.right() - 0.5, b.bottom() - 0.15 * l));
}

// Collects findings by kind and key; the first one supplies the full message and later ones add
// just their label.
class Findings {
public:
    // Objects of one group failing the same way are one finding.
    void add(const QString& kind, const QString& key, const QString& message, const QString& label) {
        // The control character keeps the two parts apart, so different pairs cannot run together
        // into the same key.
        const QString k = kind + QLatin1Char('\x1f') + key;
        const auto it = groups_.find(k);
        if (it == groups_.end()) {
            groups_[k] = {message, {}};
            order_.push_back(k);
        } else {
            it->second.second << (label.size() < 60 ? label : label.left(57) + QStringLiteral("..."));
        }
    }
    QStringList lines() const {
        QStringList out;
        for (const QString& k : order_) {
            const auto& [first, more] = groups_.at(k);
            QString line = first;
            // With six further objects the line says 6 more, names four and ends in dots.
            if (!more.isEmpty())
                line += QStringLiteral(" (and %1 more of the same group: %2%3)")
                            .arg(more.size())
                            .arg(more.mid(0, 4).join(QStringLiteral(", ")), more.size() > 4 ? QStringLiteral(", ...") : QString());
            out << line;
        }
        return out;
    }

private:
    std::map<QString, std::pair<QString, QStringList>> groups_;
    // The map sorts by key; this list keeps the order in which the findings first turned up.
    std::vector<QString> order_;
};

} // namespace

// tol is in layout units: an intrusion has to exceed it before it is reported. Each pass reads
// lists that hold pointers into the tree, which stays unchanged for the whole call.
QStringList layoutFindings(const QJsonObject& dump, double tol) {
    const Tree tree(dump);
    const auto& nodes = tree.nodes;
    const QRectF& screen = tree.screen;
    // Without a screen area the shares computed below would mean nothing, so such a dump yields no
    // findings.
    if (nodes.empty() || isEmpty(screen)) return {};

    std::vector<const Node*> opaque;
    for (const Node& n : nodes)
        if (tree.opaque(n)) opaque.push_back(&n);
    // Only what is painted after the last shape over (nearly) the whole screen that is opaque, or
    // a modal overlay's dimming veil, is examined: what lies behind is the business of the dump
    // taken without the overlay.
    int start = 0;
    for (const Node& n : nodes) {
        // Fill and alpha multiply: a fill of 0.5 at alpha 0.6 gives 0.3 and counts as a veil.
        const bool veil = tree.isShape(n) && n.visible && n.fill * n.alpha >= 0.25;
        if ((veil || tree.opaque(n)) && area(meet(tree.region(n), screen)) >= 0.95 * area(screen)) start = std::max(start, n.idx);
    }
    // The covering shape itself stays in the list, as its index equals start.
    std::erase_if(opaque, [&](const Node* n) { return n->idx < start; });
    // front holds the visible nodes from start on, and hiders the opaque ones without the bars,
    // which have a finding of their own. solid further leaves out toasts, so a toast can hide a
    // text but is not blamed for it.
    std::vector<const Node*> front, bars, hiders, solid;
    for (const Node& n : nodes)
        if (n.visible && n.idx >= start) front.push_back(&n);
    for (const Node* n : front)
        if (n->type == QLatin1String("rect") && (n->id == QLatin1String("topBarBg") || n->id == QLatin1String("bottomBarBg")))
            bars.push_back(n);
    for (const Node* n : opaque)
        if (std::find(bars.begin(), bars.end(), n) == bars.end()) hiders.push_back(n);
    // A toast floats over a page by design.
    for (const Node* n : hiders)
        if (!tree.inToast(*n)) solid.push_back(n);

    // The share of a box (sampled on a 7 x 5 grid) that shapes of the pool painted after `after` hide.
    auto covered = [&](const QRectF& box, int after, const std::vector<const Node*>& pool) {
        // A box outside the screen counts as not covered. Callers pass a node's last index as
        // after, so its own children are not taken for something lying over it.
        const QRectF b = meet(box, screen);
        if (isEmpty(b)) return 0.0;
        std::vector<QRectF> over;
        for (const Node* c : pool)
            if (c->idx > after) {
                const QRectF r = tree.region(*c);
                if (!isEmpty(meet(r, b))) over.push_back(r);
            }
        if (over.empty()) return 0.0;
        int hit = 0;
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 5; ++j) {
                // The samples sit at the centres of the cells: over a width of 70 at 5, 15 and so
                // on to 65. A point under several shapes counts once, so 14 hits give 0.4.
                const double x = b.left() + (i + 0.5) * b.width() / 7, y = b.top() + (j + 0.5) * b.height() / 5;
                if (std::any_of(over.begin(), over.end(), [&](const QRectF& r) { return hasPoint(r, x, y); })) ++hit;
            }
        return hit / 35.0;
    };

    Findings out;
    // Being in this map also tells the edge pass that a text is worth checking there.
    std::map<int, QRectF> inks;           // texts that are not wholly hidden
    std::vector<const Node*> texts;       // ... and of them those on the screen
    for (const Node* n : front) {
        if (n->type != QLatin1String("text") || n->text.trimmed().isEmpty() || isEmpty(tree.region(*n))) continue;
        const QRectF i = ink(*n);
        const QRectF on = meet(tree.region(*n, i), screen);
        // With 35 samples this asks for all of them, as 34 of 35 is 0.971.
        if (!isEmpty(on) && covered(on, n->last, hiders) >= 0.999) {
            // Wholly hidden behind something painted later: an overlay's business,
            // unless what hides it is a part of the text's own screen.
            const Node* own = nullptr;
            // The shape has to cover over half of the visible glyph box and less than half of the
            // screen, and its id must not contain "over". The last match wins, which is the one
            // painted on top.
            for (const Node* c : solid)
                if (c->idx > n->last && tree.sceneOf(*c) == tree.sceneOf(*n) &&
                    area(meet(tree.region(*c), on)) > 0.5 * area(on) && area(meet(tree.region(*c), screen)) < 0.5 * area(screen) &&
                    !c->id.contains(QLatin1String("over")))
                    own = c;
            // Remnants below 20 square units are not worth a finding.
            if (own && area(on) >= 20)
                out.add(QStringLiteral("hidden"), tree.groupOf(*n),
                        QStringLiteral("[hidden] %1 %2 wholly under %3 %4 of the same screen")
                            .arg(tree.name(*n), shown(n->box), tree.name(*own), shown(own->box)),
                        tree.name(*n));
            // Reported or not, a wholly hidden text enters neither list and drops out of the later
            // passes.
            continue;
        }
        inks[n->idx] = i;
        // A text off the screen stays in inks, where the edge pass finds it, but takes no part in
        // the comparisons between texts.
        if (!isEmpty(on)) texts.push_back(n);
    }

    // Overlapping texts.
    for (size_t k = 0; k < texts.size(); ++k) {
        const Node& a = *texts[k];
        const QRectF ra = tree.region(a), ia = tree.region(a, inks[a.idx]);
        // Starting after k visits each pair once, with a painted before b.
        for (size_t m = k + 1; m < texts.size(); ++m) {
            const Node& b = *texts[m];
            // The same wording twice, ignoring case and outer blanks, is not treated as an
            // overlap.
            if (a.text.trimmed().compare(b.text.trimmed(), Qt::CaseInsensitive) == 0) continue;
            const QRectF raw = meet(ra, tree.region(b));
            // The full boxes are compared first, with tol; then the narrower glyph boxes have to
            // meet by more than 0.5 both ways. Line spacing that overlaps is thus no finding.
            if (raw.width() <= tol || raw.height() <= tol) continue;
            const QRectF inner = meet(ia, tree.region(b, inks[b.idx]));
            if (inner.width() <= 0.5 || inner.height() <= 0.5) continue;
            if (covered(inner, a.idx, hiders) >= 0.999) continue;   // the earlier text is hidden there
            // The key names the pair, so overlaps are listed one by one and need no label for
            // merging.
            out.add(QStringLiteral("overlap"), QStringLiteral("%1/%2").arg(a.idx).arg(b.idx),
                    QStringLiteral("[overlap] %1 %2 x %3 %4: %5 x %6")
                        .arg(tree.name(a), shown(a.box), tree.name(b), shown(b.box))
                        .arg(inner.width(), 0, 'f', 1)
                        .arg(inner.height(), 0, 'f', 1),
                    {});
        }
    }

    // Cut by the screen's edge, or under a bar.
    std::vector<const Node*> flagged;
    // flagged grows while the loop below runs. Parents come before their children in front, so a
    // reported container silences its contents.
    auto isFlagged = [&](int idx) { return std::any_of(flagged.begin(), flagged.end(), [&](const Node* f) { return f->idx == idx; }); };
    for (const Node* n : front) {
        const bool isText = n->type == QLatin1String("text");
        // Texts need an entry in inks, which leaves out blank and wholly hidden ones; other nodes
        // have to be controls.
        if (isText ? !inks.count(n->idx) : !tree.control(*n)) continue;
        bool underFlagged = false;
        for (int a = n->parent; a >= 0 && !underFlagged; a = nodes[size_t(a)].parent) underFlagged = isFlagged(a);
        if (underFlagged) continue;
        if (isText && std::any_of(flagged.begin(), flagged.end(),
                                  [&](const Node* f) { return f->parent == n->parent && holds(f->box, n->box, 1.0); }))
            continue;   // the label of a control already reported
        const QRectF r = isText ? tree.region(*n, inks[n->idx]) : tree.region(*n);
        if (isEmpty(r)) continue;
        const QRectF vis = meet(r, screen);
        if (isEmpty(vis)) {
            // Wholly off the screen: broken only when the rest of its group shows.
            if (n->parent < 0) continue;
            const Node& p = nodes[size_t(n->parent)];
            // When the parent does not show either, the whole group lies off the screen and
            // nothing is reported.
            if (area(meet(tree.region(p), screen)) < 1) continue;
            const bool restShows = std::any_of(p.children.begin(), p.children.end(), [&](int s) {
                const Node& sib = nodes[size_t(s)];
                return sib.idx != n->idx && sib.visible && !isEmpty(meet(tree.region(sib), screen)) &&
                       (sib.type == QLatin1String("text") || tree.control(sib) || tree.isShape(sib));
            });
            if (!restShows) continue;
        } else if (covered(vis, n->last, hiders) >= 0.999) {
            continue;   // hidden anyway
        }
        // Pictures carry a transparent margin round their drawing.
        const double limit = isText || n->type == QLatin1String("native")
                                 ? tol
                                 : std::max(tol, 0.15 * std::min(n->box.width(), n->box.height()));
        // Positive values measure how far the region passes an edge: a right side at 486 on a 480
        // wide screen gives 6. A 60 x 40 control may pass by 0.15 x 40 = 6 when tol is smaller.
        const std::pair<const char*, double> sides[] = {{"left", screen.left() - r.left()},
                                                         {"right", r.right() - screen.right()},
                                                         {"top", screen.top() - r.top()},
                                                         {"bottom", r.bottom() - screen.bottom()}};
        // One finding per object, for the side that sticks out furthest.
        const auto worst = *std::max_element(std::begin(sides), std::end(sides),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        if (worst.second > limit) {
            out.add(QStringLiteral("offscreen"), tree.groupOf(*n) + QLatin1Char('/') + QLatin1String(worst.first),
                    QStringLiteral("[offscreen] %1 %2: %3 beyond the %4 edge of %5%6")
                        .arg(tree.name(*n), shown(n->box))
                        .arg(worst.second, 0, 'f', 1)
                        .arg(QLatin1String(worst.first), shown(screen),
                             isEmpty(vis) ? QStringLiteral(" (wholly off the screen)") : QString()),
                    tree.name(*n));
            flagged.push_back(n);
            continue;
        }
        for (const Node* bar : bars) {
            // What is painted after the bar lies over it, and what shares the bar's parent belongs
            // to the bar; neither can be under it.
            if (n->idx > bar->idx || tree.ancestorOf(bar->parent, *n)) continue;
            const QRectF under = meet(r, tree.region(*bar));
            if (under.width() > tol && under.height() > tol) {
                const QString where = bar->id == QLatin1String("topBarBg") ? QStringLiteral("top") : QStringLiteral("bottom");
                out.add(QStringLiteral("underbar"), tree.groupOf(*n) + QLatin1Char('/') + where,
                        QStringLiteral("[underbar] %1 %2: %3 x %4 under the %5 bar %6")
                            .arg(tree.name(*n), shown(n->box))
                            .arg(under.width(), 0, 'f', 1)
                            .arg(under.height(), 0, 'f', 1)
                            .arg(where, shown(bar->box)),
                        tree.name(*n));
                // One bar is enough; the mark also keeps the object out of the next two passes.
                flagged.push_back(n);
                break;
            }
        }
    }

    // A text partly hidden by a shape or picture painted over it (the rest still shows).
    for (const Node* t : texts) {
        if (isFlagged(t->idx)) continue;
        const QRectF it = tree.region(*t, inks[t->idx]);
        // Shapes of another scene are left out, so an overlay that covers part of a page is no
        // finding.
        std::vector<const Node*> own;
        for (const Node* c : solid)
            if (tree.sceneOf(*c) == tree.sceneOf(*t)) own.push_back(c);
        const double share = covered(it, t->last, own);
        // Needs at least 6 of the 35 samples, since 5 make only 0.143.
        if (share <= 0.15) continue;
        const Node* culprit = nullptr;
        for (const Node* c : solid) {
            if (c->idx <= t->last || tree.sceneOf(*c) != tree.sceneOf(*t)) continue;
            const QRectF part = meet(tree.region(*c), it);
            // Keeps the last match, the shape on top. When each shape only grazes the text within
            // tol there is no culprit and no finding.
            if (part.width() > tol && part.height() > tol) culprit = c;
        }
        if (!culprit) continue;
        // Shares its kind with the wholly hidden texts and the colliding controls, so faults of
        // the same group merge across these passes under the first message.
        out.add(QStringLiteral("hidden"), tree.groupOf(*t),
                QStringLiteral("[covered] %1 %2 %3% hidden by %4 %5")
                    .arg(tree.name(*t), shown(t->box))
                    .arg(qRound(100 * share))
                    .arg(tree.name(*culprit), shown(culprit->box)),
                tree.name(*t));
    }

    // Two controls that collide: one partly painted over by the other, neither holding the other.
    auto inControl = [&](const Node& c) {
        // Counts the node itself too, so the background shape inside a button stands for the
        // button.
        for (int a = c.idx; a >= 0; a = nodes[size_t(a)].parent)
            if (tree.control(nodes[size_t(a)])) return true;
        return false;
    };
    for (const Node* n : front) {
        if (!tree.control(*n) || isFlagged(n->idx)) continue;
        bool skip = false;
        for (int a = n->parent; a >= 0 && !skip; a = nodes[size_t(a)].parent)
            skip = isFlagged(a) || tree.control(nodes[size_t(a)]);
        if (skip) continue;   // the outermost control only
        const QRectF r = meet(tree.region(*n), screen);
        // Small remnants under 100 square units, a 10 x 10 patch, are ignored.
        if (isEmpty(r) || area(r) < 100 || covered(r, n->last, solid) >= 0.999) continue;   // under an overlay
        std::vector<const Node*> pool;
        for (const Node* c : solid) {
            const QRectF cr = tree.region(*c);
            // A box that holds the other within 3 units is nesting, not a collision. Shapes over
            // half the screen are overlays, not rival controls.
            if (c->idx > n->last && tree.sceneOf(*c) == tree.sceneOf(*n) && area(meet(cr, screen)) < 0.5 * area(screen) &&
                !c->id.contains(QLatin1String("over")) && !holds(r, cr, 3.0) && !holds(cr, r, 3.0) && inControl(*c))
                pool.push_back(c);
        }
        const double share = covered(r, n->last, pool);
        // An empty pool gives a share of 0 and leaves here, so the search for a maximum below has
        // an element to return.
        if (share <= 0.15) continue;
        // Blames the shape with the largest overlap, unlike the text pass, which names the
        // topmost.
        const Node* culprit = *std::max_element(pool.begin(), pool.end(), [&](const Node* a, const Node* b) {
            return area(meet(tree.region(*a), r)) < area(meet(tree.region(*b), r));
        });
        // A group is named by its own id, so its finding is not merged with those of its
        // neighbours.
        out.add(QStringLiteral("hidden"), n->type == QLatin1String("group") ? n->id : tree.groupOf(*n),
                QStringLiteral("[collide] %1 %2 %3% hidden by %4 %5")
                    .arg(tree.name(*n), shown(n->box))
                    .arg(qRound(100 * share))
                    .arg(tree.name(*culprit), shown(culprit->box)),
                tree.name(*n));
    }

    // A text running out of its own box.
    for (const Node* t : texts) {
        if (t->parent < 0) continue;
        const QRectF ib = tree.region(*t, inks[t->idx]);
        const QPointF c = ib.center();
        const Node* box = nullptr;
        // Looks for the box behind the text among the siblings painted before it. The last match
        // is kept, as it lies directly under the text.
        for (int s : nodes[size_t(t->parent)].children) {
            const Node& sib = nodes[size_t(s)];
            if (sib.idx >= t->idx) break;
            if (!sib.visible || sib.idx < start) continue;
            // Looser than opaque(): a faint panel with a fill of 0.3 already frames a text,
            // although it would hide nothing.
            const bool drawn = tree.isShape(sib) ? sib.fill * sib.alpha >= 0.3 : tree.isPicture(sib) && sib.loaded && sib.solid >= 0.5;
            if (!drawn) continue;
            const QRectF sr = tree.region(sib);
            // The frame must be smaller than 60 % of the screen, at least 0.8 times as high as the
            // glyphs and hold their centre: glyphs 20 high need a box of 16.
            if (area(sr) >= 0.6 * area(screen) || sr.height() < 0.8 * ib.height() || !hasPoint(sr, c.x(), c.y())) continue;
            box = &sib;
        }
        if (!box) continue;
        const QRectF sr = tree.region(*box);
        // Negative while the text fits. Glyphs from 10 to 95 in a box from 12 to 90 run out by 2
        // on the left and 5 on the right, so 5 is reported.
        const double over = std::max({sr.left() - ib.left(), ib.right() - sr.right(), sr.top() - ib.top(), ib.bottom() - sr.bottom()});
        if (over > tol)
            out.add(QStringLiteral("overflow"), QString::number(t->idx),
                    QStringLiteral("[overflow] %1 %2 runs %3 out of %4 %5")
                        .arg(tree.name(*t), shown(t->box))
                        .arg(over, 0, 'f', 1)
                        .arg(tree.name(*box), shown(box->box)),
                    {});
    }
    return out.lines();
}

} // namespace e2e
