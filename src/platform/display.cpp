/*
 * Draws a tree of groups, shapes, text, pictures, sprites and hosted widgets through a
 * QGraphicsScene and turns touches and taps into listener calls. Each object owns one scene item;
 * a group's child list decides the stacking, and the factory functions put new objects into a
 * group or on the stage. Changes of size or style refresh cached bounds and derived pictures,
 * which painting then reads. Touches go from the entry points through hit-testing to a route of
 * objects, unless one holds the focus. Removed objects leave the tree at once but are deleted
 * later, when the outermost callback ends or a timer fires.
 */
#include "platform/display.h"

#include <QLineEdit>
#include <QTextEdit>

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyleOptionGraphicsItem>
#include <QWidget>
#include <QtDebug>
#include <QtMath>
#include <cmath>

namespace plat {

namespace {
// Texts are laid out and drawn at this multiple of their size, so that
// fractional font sizes keep their exact metrics.
constexpr double kTextScale = 8.0;

constexpr double kTapSlop = 10.0;      // content units a tap may move
constexpr qint64 kTapMaxMs = 350;      // press to release of a tap; also the gap of a double tap

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// The channels are clamped first because QColor::fromRgbF() gives an invalid colour for values
// outside 0 to 1; a red of 1.2 becomes 1.
QColor rgbaF(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(clamp01(r)), float(clamp01(g)), float(clamp01(b)), float(clamp01(a)));
}

// Counts all four edges as inside. QRectF::contains() rejects a rectangle without width or height,
// whereas here a point exactly on a horizontal line's flat rectangle still hits.
bool containsClosed(const QRectF& r, const QPointF& p) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

// A strict test: the walk starts at the parent of obj, so an object is not its own ancestor, and a
// null obj gives false.
bool isAncestorOf(const DisplayObject* anc, const DisplayObject* obj) {
    for (const Group* p = obj ? obj->parentGroup() : nullptr; p; p = p->parentGroup())
        if (p == anc) return true;
    return false;
}
} // namespace

// The scene item of every display object: it draws through the object and
// caches its bounding rect, since Qt may ask for it while the object dies.
class ObjectItem final : public QGraphicsItem {
public:
    // Cleared by the object's destructor before the item goes, so paint() has to test it.
    DisplayObject* obj = nullptr;
    // Bounds in local coordinates, as last given to refresh(). They go stale if an object changes
    // its size without calling geometryChanged().
    QRectF br;
    bool clipping = false;
    QRectF clipRect;
    QPainterPath clipPath;

    QRectF boundingRect() const override { return br; }
    // Qt clips the children to this shape while ItemClipsChildrenToShape is set, so it must give
    // the clip region then: the path if there is one, otherwise the clip rectangle.
    QPainterPath shape() const override {
        if (clipping && !clipPath.isEmpty()) return clipPath;
        QPainterPath p;
        p.addRect(clipping ? clipRect : br);
        return p;
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (!obj) return;
        if (obj->antialiased_) {
            obj->paint(painter);
            return;
        }
        // Hints belong to the painter, which goes on to draw other items, so they are put back
        // after an object that wants hard edges.
        const QPainter::RenderHints was = painter->renderHints();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        obj->paint(painter);
        painter->setRenderHints(was);
    }
    void refresh(const QRectF& bounds) {
        // Qt must hear of a bounds change before it happens, otherwise the area of the old bounds
        // may keep stale pixels.
        prepareGeometryChange();
        br = bounds;
        update();
    }
};

// ---------------------------------------------------------------- DisplayObject

DisplayObject::DisplayObject(Display& display, QGraphicsItem* item) : display_(display), item_(item) {
    if (auto* oi = dynamic_cast<ObjectItem*>(item_)) oi->obj = this;
}

// Leaves the parent's list while the parent can still be reached, then cuts the item's way back
// before deleting it. Deleting a QGraphicsItem also deletes its child items, so a group has to be
// rid of its children before it gets here; see ~Group().
DisplayObject::~DisplayObject() {
    if (parent_) parent_->detach(this);
    if (auto* oi = dynamic_cast<ObjectItem*>(item_)) oi->obj = nullptr;
    delete item_;
}

// The scope is made on first use, so objects without timers of their own carry none.
Scope& DisplayObject::timers() {
    if (!timers_) timers_ = std::make_unique<Scope>(display_.scheduler());
    return *timers_;
}

void DisplayObject::setX(double v) { setPos(v, y_); }
void DisplayObject::setY(double v) { setPos(x_, v); }
// The position is that of the local origin in the parent. The anchor plays no part here:
// drawOffset() shifts the drawing around that origin instead.
void DisplayObject::setPos(double x, double y) {
    x_ = x;
    y_ = y;
    item_->setPos(x_, y_);
}

// The anchor moves the drawing and not the item, so the cached bounds have to be worked out again
// although the size is the same.
void DisplayObject::setAnchor(double ax, double ay) {
    anchorX_ = ax;
    anchorY_ = ay;
    geometryChanged();
}

void DisplayObject::setAlpha(double a) {
    alpha_ = clamp01(a);
    item_->setOpacity(alpha_);
}

void DisplayObject::setVisible(bool v) {
    visible_ = v;
    item_->setVisible(v);
}

void DisplayObject::setRotation(double degrees) {
    rotation_ = degrees;
    applyTransform();
}

void DisplayObject::setScale(double sx, double sy) {
    xScale_ = sx;
    yScale_ = sy;
    applyTransform();
}

double DisplayObject::width() const { return localRect().width(); }
double DisplayObject::height() const { return localRect().height(); }
// The default ignores the request; types with a size of their own override it. Setting Prop::Width
// or Prop::Height on a type without an override therefore changes nothing.
void DisplayObject::setSize(double, double) {}

double DisplayObject::prop(Prop p) const {
    switch (p) {
    case Prop::X: return x_;
    case Prop::Y: return y_;
    case Prop::Alpha: return alpha_;
    case Prop::XScale: return xScale_;
    case Prop::YScale: return yScale_;
    case Prop::Rotation: return rotation_;
    case Prop::Width: return width();
    case Prop::Height: return height();
    }
    return 0;
}

void DisplayObject::setProp(Prop p, double v) {
    switch (p) {
    case Prop::X: setX(v); break;
    case Prop::Y: setY(v); break;
    case Prop::Alpha: setAlpha(v); break;
    case Prop::XScale: setXScale(v); break;
    case Prop::YScale: setYScale(v); break;
    case Prop::Rotation: setRotation(v); break;
    // One dimension is set by handing the current value of the other back to setSize().
    case Prop::Width: setSize(v, height()); break;
    case Prop::Height: setSize(width(), v); break;
    }
}

void DisplayObject::setFillColor(double r, double g, double b, double a) {
    // An unchanged colour repaints nothing (live views set theirs often).
    const QColor c = rgbaF(r, g, b, a);
    if (c == fill_) return;
    fill_ = c;
    // The derived data (a tinted picture, stroke bands) depends on the colours, so it is rebuilt
    // before the repaint is asked for.
    applyStyle();
    item_->update();
}

void DisplayObject::setStrokeColor(double r, double g, double b, double a) {
    const QColor c = rgbaF(r, g, b, a);
    if (c == stroke_) return;
    stroke_ = c;
    applyStyle();
    item_->update();
}

void DisplayObject::setStrokeWidth(double w) {
    strokeWidth_ = std::max(0.0, w);
    applyStyle();
    // The stroke reaches half its width beyond the outline, so a new width changes the bounds too.
    geometryChanged();
}

void DisplayObject::setAntialiased(bool on) {
    antialiased_ = on;
    item_->update();
}

// The order of children_ is what counts, and restack() derives the z values from it. The erase
// relies on a rule that insert() and detach() keep: an object with a parent_ is in that parent's
// list exactly once.
void DisplayObject::toFront() {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    c.push_back(this);
    parent_->restack();
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    c.insert(c.begin(), this);
    parent_->restack();
}

// Safe to repeat, and refused for the stage. The object is only queued for deletion, so slots
// connected to removed() and the listener that made this call still meet a live object, though one
// already without a parent.
void DisplayObject::removeSelf() {
    if (removed_ || this == &display_.stage()) return;
    removed_ = true;
    if (parent_) parent_->detach(this);
    // detach() merely makes the item a top-level one, which would still be drawn, so it has to
    // leave the scene as well.
    if (item_->scene()) item_->scene()->removeItem(item_);
    display_.scheduleDelete(this);
    Q_EMIT removed();
}

QRectF DisplayObject::drawnRect() const { return localRect().translated(drawOffset()); }

// Puts the anchor point of the local rectangle on the local origin, which is also the pivot of
// scale and rotation. A 100 x 40 rectangle with anchor 0.5, 0.5 gets the offset (-50, -20) and
// spans -50 to 50 and -20 to 20. A circle of radius 10 with that anchor gets 0, as its rectangle
// is centred already.
QPointF DisplayObject::drawOffset() const {
    const QRectF r = localRect();
    return {-(r.left() + anchorX_ * r.width()), -(r.top() + anchorY_ * r.height())};
}

QRectF DisplayObject::localRect() const { return {}; }

// Maps through the whole chain of parents. For a rotated object this is the upright box around its
// corners, larger than the object itself.
QRectF DisplayObject::contentBounds() const { return item_->sceneTransform().mapRect(itemBounds()); }

QPointF DisplayObject::localToContent(double x, double y) const { return item_->mapToScene(QPointF(x, y)); }

QPointF DisplayObject::contentToLocal(double x, double y) const { return item_->mapFromScene(QPointF(x, y)); }

// True when neither the object nor an ancestor is removed, hidden or fully transparent and the
// chain ends at the stage. An object in a detached group fails the last test even if its own flags
// are fine.
bool DisplayObject::isEffectivelyVisible() const {
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (o->removed_ || !o->visible_ || o->alpha_ <= 0) return false;
        if (!o->parent_) return o == &display_.stage();
    }
    return false;
}

int DisplayObject::addTouchListener(TouchListener fn) {
    // Touch and tap listeners share one counter, so an id is unique across both lists of an
    // object.
    const int id = nextListenerId_++;
    touch_.emplace_back(id, std::move(fn));
    return id;
}

int DisplayObject::addTapListener(TapListener fn) {
    const int id = nextListenerId_++;
    tap_.emplace_back(id, std::move(fn));
    return id;
}

void DisplayObject::removeTouchListener(int id) {
    std::erase_if(touch_, [id](const auto& l) { return l.first == id; });
}

void DisplayObject::removeTapListener(int id) {
    std::erase_if(tap_, [id](const auto& l) { return l.first == id; });
}

void DisplayObject::removeAllListeners() {
    touch_.clear();
    tap_.clear();
}

// Stops at the first listener that returns true. One that throws is reported by the dispatcher and
// leaves handled at false, so the next one gets its turn. As the loop runs on a copy, a listener
// taken off during the event is still called for it.
bool DisplayObject::dispatchTouch(TouchEvent& e) {
    const auto listeners = touch_;   // a listener may add or remove listeners, or the object
    for (const auto& [id, fn] : listeners) {
        bool handled = false;
        e.target = this;
        display_.dispatcher().run("touch", [&, &listener = fn] { handled = listener(e); });
        if (handled) return true;
        // Reading removed_ after the call is possible because removeSelf() merely queues the
        // deletion; the delivery functions hold a callback open around this, so the queue waits
        // for them.
        if (removed_) break;
    }
    return false;
}

bool DisplayObject::dispatchTap(TapEvent& e) {
    const auto listeners = tap_;
    for (const auto& [id, fn] : listeners) {
        bool handled = false;
        e.target = this;
        display_.dispatcher().run("tap", [&, &listener = fn] { handled = listener(e); });
        if (handled) return true;
        if (removed_) break;
    }
    return false;
}

// Scale comes first and rotation second, since Qt applies the left factor of a product first. With
// xScale 2 and rotation 90 the point (1, 0) goes to (2, 0) and then to (0, 2). The other order
// would skew a rotated object with unequal scales.
void DisplayObject::applyTransform() {
    QTransform r;
    r.rotate(rotation_);
    item_->setTransform(QTransform::fromScale(xScale_, yScale_) * r);
    item_->setPos(x_, y_);
}

// Must run after each change of size, anchor or stroke width, as it is what brings the item's
// cached bounds up to date.
void DisplayObject::geometryChanged() {
    if (auto* oi = dynamic_cast<ObjectItem*>(item_)) {
        // Half the stroke lies outside the outline, and one unit more leaves room for smoothed
        // edges: a stroke of 4 gives a margin of 3.
        const double m = strokeWidth_ / 2 + 1;
        const auto* g = dynamic_cast<const Group*>(this);
        // A group draws nothing itself, so without a clip its bounds stay empty; the children
        // report their own.
        if (g) oi->refresh(g->clips() ? g->clipRect() : QRectF());
        else oi->refresh(itemBounds().adjusted(-m, -m, m, m));
    }
    // A hosted widget sits in a proxy item with its own position and size, which must follow the
    // new rectangle.
    if (auto* w = dynamic_cast<WidgetHost*>(this)) w->applyGeometry();
}

// ---------------------------------------------------------------- Group

Group::Group(Display& d, QGraphicsItem* item) : DisplayObject(d, item) {
    // Tells Qt to skip painting the group item; setClip() and clearClip() switch this flag.
    item_->setFlag(QGraphicsItem::ItemHasNoContents, true);
}

// Deletes the children while the group's item still exists: each child deletes its own item, and
// the group's item goes afterwards in the base destructor. The other way round Qt would delete the
// child items first and the children would delete them again. The list is emptied and parent_
// cleared beforehand so that no child calls detach() on the dying group.
Group::~Group() {
    auto kids = std::move(children_);
    children_.clear();
    for (DisplayObject* c : kids) {
        c->parent_ = nullptr;
        delete c;
    }
}

DisplayObject* Group::child(int i) const {
    return i >= 0 && i < numChildren() ? children_[static_cast<size_t>(i)] : nullptr;
}

void Group::insert(DisplayObject* obj) { insert(numChildren(), obj); }

// Adds an object or moves it, taking it from its present parent first. Null, removed objects, the
// stage, the group itself and ancestors of the group are ignored without a message.
void Group::insert(int index, DisplayObject* obj) {
    if (!obj || obj == this || obj->removed_ || obj == &display_.stage()) return;
    if (isAncestorOf(obj, this)) return;   // would make a cycle
    if (obj->parent_ == this) {
        auto it = std::find(children_.begin(), children_.end(), obj);
        children_.erase(it);
    } else if (obj->parent_) {
        obj->parent_->detach(obj);
    }
    // The clamp comes after the removal because the list may have become shorter. In a group of
    // three, moving the first child to index 3 leaves two children, so the index becomes 2 and the
    // child ends up last, which is on top.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, obj);
    obj->parent_ = this;
    obj->item_->setParentItem(item_);
    // Indices after the insertion point have shifted, so the z values are given out anew for the
    // whole list.
    restack();
    obj->applyTransform();
}

// Cuts the link on both sides but leaves the object alive and its item in the scene as a top-level
// item. The caller has to give it a new parent, remove it or delete it.
void Group::detach(DisplayObject* obj) {
    auto it = std::find(children_.begin(), children_.end(), obj);
    if (it != children_.end()) children_.erase(it);
    obj->parent_ = nullptr;
    obj->item_->setParentItem(nullptr);
}

// Z value equals list index, so later children are drawn over earlier ones.
void Group::restack() {
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->item_->setZValue(static_cast<double>(i));
}

// Searches from the top-most child down and looks inside a group before testing the group, so a
// nested match wins over its container. Hidden objects are found too, which differs from
// Display::findById().
DisplayObject* Group::findById(const QString& id, bool recursive) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject* c = *it;
        if (recursive)
            if (auto* g = dynamic_cast<Group*>(c))
                if (DisplayObject* found = g->findById(id, true)) return found;
        if (c->id == id) return c;
    }
    return nullptr;
}

// Replaces whatever clip was there, including a path or mask. The rectangle is in the group's
// local coordinates and is copied into the item, whose shape() Qt consults when it clips the
// children.
void Group::setClip(const QRectF& localRect) {
    clip_ = true;
    mask_.reset();
    clipRect_ = localRect;
    clipPath_ = QPainterPath();
    auto* oi = static_cast<ObjectItem*>(item_);
    oi->clipping = true;
    oi->clipRect = localRect;
    oi->clipPath = QPainterPath();
    item_->setFlag(QGraphicsItem::ItemHasNoContents, false);
    item_->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
    geometryChanged();
}

void Group::setClipPath(const QPainterPath& localPath) {
    // setClip() empties the path, so the path can be stored only after this call. The bounding
    // rectangle stays as clipRect_ for the bounds and the layout dump.
    setClip(localPath.boundingRect());
    clipPath_ = localPath;
    static_cast<ObjectItem*>(item_)->clipPath = localPath;
    geometryChanged();
}

void Group::setMask(std::shared_ptr<const Mask> mask, double scaleX, double scaleY) {
    maskScaleX_ = scaleX;
    maskScaleY_ = scaleY;
    if (!mask) {
        clearClip();
        return;
    }
    // The outline is scaled from the mask's own units to local ones. mask_ is assigned last
    // because the calls below reset it through setClip().
    setClipPath(QTransform::fromScale(scaleX, scaleY).map(mask->outline()));
    mask_ = std::move(mask);
}

// A point on the edge of a rectangular clip counts as inside. Without a clip the group lets each
// point through.
bool Group::clipContains(const QPointF& local) const {
    if (!clip_) return true;
    if (clipPath_.isEmpty()) return containsClosed(clipRect_, local);
    return clipPath_.contains(local);
}

void Group::clearClip() {
    clip_ = false;
    mask_.reset();
    clipPath_ = QPainterPath();
    auto* oi = static_cast<ObjectItem*>(item_);
    oi->clipping = false;
    oi->clipPath = QPainterPath();
    item_->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    item_->setFlag(QGraphicsItem::ItemHasNoContents, true);
    geometryChanged();
}

// The union of the children's boxes in this group's coordinates, cut to the clip. A 10 x 10 child
// with anchor 0 at (5, 5), scaled by 2, contributes (5, 5, 20, 20). Nothing is cached, so each
// call walks the whole subtree.
QRectF Group::itemBounds() const {
    QRectF u;
    bool any = false;
    for (const DisplayObject* c : children_) {
        const QRectF r = c->item_->mapRectToParent(c->itemBounds());
        // The first box is taken as it is, because united() would treat an initial null rectangle
        // as no rectangle at all.
        u = any ? u.united(r) : r;
        any = true;
    }
    if (clip_) u = any ? u.intersected(clipRect_) : QRectF();
    return u;
}

QRectF Group::localRect() const { return itemBounds(); }
double Group::width() const { return itemBounds().width(); }
double Group::height() const { return itemBounds().height(); }

// ---------------------------------------------------------------- Shapes

void Shape::setFillColor(double r, double g, double b, double a) {
    // An invalid colour differs from the one about to be set, so the equality test in the base
    // class cannot skip the repaint that drops the gradient.
    if (gradient_) fill_ = QColor();   // the plain colour replaces the gradient even when it is the same
    gradient_ = false;
    DisplayObject::setFillColor(r, g, b, a);
}
void Shape::setStrokeColor(double r, double g, double b, double a) { DisplayObject::setStrokeColor(r, g, b, a); }
void Shape::setStrokeWidth(double w) { DisplayObject::setStrokeWidth(w); }

void Shape::setGradient(QColor from, QColor to, bool vertical) {
    gradient_ = true;
    gradFrom_ = from;
    gradTo_ = to;
    gradientVertical_ = vertical;
    item_->update();
}

void Shape::setStrokeImage(const QString& file) {
    strokeFile_ = file;
    strokePicture_ = QImage();
    // When the file is missing or unreadable the picture stays null, applyStyle() leaves the bands
    // empty and the stroke is drawn plain in its own colour.
    if (!file.isEmpty()) {
        const QString path = display_.resolveFile(file);
        if (QFileInfo(path).isFile()) strokePicture_ = QImage(path).convertToFormat(QImage::Format_ARGB32);
        if (strokePicture_.isNull()) qWarning().noquote() << "display: no stroke picture" << file;
    }
    applyStyle();
    item_->update();
}

// Turns the picture's opacity profile into a stack of strokes, widest first. With a height of 4,
// an opaque stroke colour and row opacities 0.2 and 0.6 from the edge inwards, the first band has
// the full width and opacity 0.2; the second has width share 0.5 and opacity 1 - 0.4 / 0.8 = 0.5,
// and together they show 0.2 + 0.8 * 0.5 = 0.6.
void Shape::applyStyle() {
    strokeBands_.clear();
    const QImage& pic = strokePicture_;
    if (pic.isNull()) return;
    // The opacity from the edges inwards: row k and its mirror row, in the middle column.
    const int h = pic.height(), mid = pic.width() / 2;
    const QColor centre = pic.pixelColor(mid, h / 2);
    // The picture gives one colour, that of its centre, multiplied channel by channel with the
    // stroke colour; a white stroke leaves it unchanged.
    const QColor tint = QColor::fromRgbF(stroke_.redF() * centre.redF(), stroke_.greenF() * centre.greenF(),
                                         stroke_.blueF() * centre.blueF());
    // Each band is drawn over the wider ones, so its own opacity is what
    // takes the composite from the outer row's opacity to this row's.
    double shown = 0;
    // Rounding up includes the middle row of an odd height: 5 rows give k = 0, 1, 2 and width
    // shares 1, 0.6 and 0.2.
    for (int k = 0; k < (h + 1) / 2; ++k) {
        const double row = (pic.pixelColor(mid, k).alphaF() + pic.pixelColor(mid, h - 1 - k).alphaF()) / 2;
        const double want = row * stroke_.alphaF();
        // Painting over cannot make the stroke less opaque, so a row that is no denser than what
        // lies outside it adds no band. The margin also keeps 1 - shown above zero for the
        // division below.
        if (want <= shown + 1e-3) continue;
        QColor c = tint;
        c.setAlphaF(float(1 - (1 - want) / (1 - shown)));
        strokeBands_.push_back({double(h - 2 * k) / h, c});
        shown = want;
        if (shown >= 1) break;
    }
}

// Runs draw once for a plain stroke, or once for the fill and once per band. The fill is separate
// so that a translucent one is not laid down several times, and it comes first so that the bands
// lie over it.
void Shape::paintShape(QPainter* p, const QBrush& fillBrush, const QPen& outline,
                       const std::function<void()>& draw) const {
    if (strokeBands_.empty() || outline.style() == Qt::NoPen) {
        p->setPen(outline);
        p->setBrush(fillBrush);
        draw();
        return;
    }
    if (fillBrush.style() != Qt::NoBrush) {
        p->setPen(Qt::NoPen);
        p->setBrush(fillBrush);
        draw();
    }
    p->setBrush(Qt::NoBrush);
    for (const StrokeBand& band : strokeBands_) {
        QPen pen = outline;
        pen.setWidthF(outline.widthF() * band.widthShare);
        pen.setColor(band.colour);
        p->setPen(pen);
        draw();
    }
}

// The gradient is spanned over the rectangle being painted, so it follows the size and needs no
// rebuilding. A fully transparent fill gives no brush at all.
QBrush Shape::brush(const QRectF& r) const {
    if (gradient_) {
        QLinearGradient g(r.topLeft(), gradientVertical_ ? r.bottomLeft() : r.topRight());
        g.setColorAt(0, gradFrom_);
        g.setColorAt(1, gradTo_);
        return QBrush(g);
    }
    return fill_.alpha() > 0 ? QBrush(fill_) : QBrush(Qt::NoBrush);
}

// For a gradient the weaker end counts, so the result never claims more opacity than some part of
// the fill has.
double Shape::fillOpacity() const {
    if (gradient_) return std::min(gradFrom_.alphaF(), gradTo_.alphaF());
    return fill_.alphaF();
}

QPen Shape::pen() const {
    if (strokeWidth_ <= 0 || stroke_.alpha() == 0) return QPen(Qt::NoPen);
    QPen p(stroke_, strokeWidth_);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

Rect::Rect(Display& d, double w, double h, double radius)
    : Shape(d, new ObjectItem), w_(std::max(0.0, w)), h_(std::max(0.0, h)), radius_(std::max(0.0, radius)) {}

void Rect::setSize(double w, double h) {
    w = std::max(0.0, w);
    h = std::max(0.0, h);
    // Setting the present size again costs nothing, which matters for callers that set it often.
    if (w == w_ && h == h_) return;
    w_ = w;
    h_ = h;
    geometryChanged();
}

void Rect::setCornerRadius(double r) {
    radius_ = std::max(0.0, r);
    // The corners stay inside the same rectangle, so a repaint is enough and the bounds are left
    // alone.
    item_->update();
}

QRectF Rect::localRect() const { return {0, 0, w_, h_}; }

void Rect::paint(QPainter* p) const {
    const QRectF r = drawnRect();
    paintShape(p, brush(r), pen(), [&] {
        if (radius_ > 0) p->drawRoundedRect(r, radius_, radius_);
        else p->drawRect(r);
    });
}

Circle::Circle(Display& d, double r) : Shape(d, new ObjectItem), r_(std::max(0.0, r)) {}

void Circle::setRadius(double r) {
    r_ = std::max(0.0, r);
    geometryChanged();
}

// Centred on the origin, unlike a rectangle's, so with anchor 0.5 the circle's position is its
// centre.
QRectF Circle::localRect() const { return {-r_, -r_, 2 * r_, 2 * r_}; }

void Circle::paint(QPainter* p) const {
    const QRectF r = drawnRect();
    paintShape(p, brush(r), pen(), [&] { p->drawEllipse(r); });
}

Path::Path(Display& d, std::vector<QPointF> pts, bool closed) : Shape(d, new ObjectItem), pts_(std::move(pts)), closed_(closed) {
    // An open path is painted without a fill, so it starts with a white stroke 1 wide; with no
    // stroke there would be nothing to see.
    if (!closed_) {
        stroke_ = Qt::white;
        strokeWidth_ = 1;
    }
}

void Path::append(double x, double y) {
    // The caller's point is in the coordinates given to newLine(), whereas pts_ is relative to the
    // first point. After newLine(10, 20, 30, 20) the list holds (0, 0) and (20, 0), and append(30,
    // 50) adds (20, 30).
    pts_.push_back(QPointF(x, y) - origin_);
    geometryChanged();
}

void Path::setPoints(std::vector<QPointF> pts) {
    pts_ = std::move(pts);
    geometryChanged();
}

QRectF Path::localRect() const {
    if (pts_.empty()) return {};
    double l = pts_[0].x(), r = l, t = pts_[0].y(), b = t;
    for (const QPointF& p : pts_) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// The anchor applies to closed paths only; an open one keeps its first points where they were
// given, however far later points extend its box.
QPointF Path::drawOffset() const { return closed_ ? DisplayObject::drawOffset() : QPointF(); }

// An open path counts half its stroke on each side, so a level line from (0, 0) to (20, 0) with
// stroke 4 has the box (-2, -2, 24, 4) instead of one without height.
QRectF Path::itemBounds() const {
    const double m = closed_ ? 0 : strokeWidth_ / 2;
    return drawnRect().adjusted(-m, -m, m, m);
}

void Path::paint(QPainter* p) const {
    if (pts_.size() < 2) return;
    const QPointF off = drawOffset();
    QPolygonF poly;
    for (const QPointF& pt : pts_) poly << pt + off;
    QPen pn = pen();
    if (closed_) {
        paintShape(p, brush(poly.boundingRect()), pn, [&] { p->drawPolygon(poly); });
    } else {
        // Flat caps end the line exactly at its end points, and round joins avoid the long spikes
        // that mitred ones make at sharp angles.
        pn.setCapStyle(Qt::FlatCap);
        pn.setJoinStyle(Qt::RoundJoin);
        paintShape(p, QBrush(Qt::NoBrush), pn, [&] { p->drawPolyline(poly); });
    }
}

// ---------------------------------------------------------------- Bands

Bands::Bands(Display& d, double height) : DisplayObject(d, new ObjectItem), h_(std::max(0.0, height)) {}

// Works out the horizontal extent once here, as localRect() needs it often. The bands need not be
// sorted and may overlap; later ones are painted over earlier ones.
void Bands::setBands(std::vector<Band> bands) {
    bands_ = std::move(bands);
    left_ = right_ = 0;
    for (size_t i = 0; i < bands_.size(); ++i) {
        const Band& b = bands_[i];
        left_ = i == 0 ? b.left : std::min(left_, b.left);
        right_ = i == 0 ? b.left + b.width : std::max(right_, b.left + b.width);
    }
    geometryChanged();
}

// The width follows from the bands, so a requested width is ignored.
void Bands::setSize(double, double h) {
    h_ = std::max(0.0, h);
    geometryChanged();
}

QRectF Bands::localRect() const { return bands_.empty() ? QRectF() : QRectF(left_, 0, right_ - left_, h_); }

// Horizontally the bands stay at their own left values whatever anchorX is. Vertically the anchor
// works as usual: height 20 with anchorY 0.5 puts the top at -10.
QPointF Bands::drawOffset() const { return {0, -anchorY_ * h_}; }

void Bands::paint(QPainter* p) const {
    const double top = drawOffset().y();
    for (const Band& b : bands_)
        if (b.width > 0) p->fillRect(QRectF(b.left, top, b.width, h_), QColor::fromRgba(b.argb));
}

// ---------------------------------------------------------------- Text

namespace {
// Anything but "center" or "right", including an empty text, means left.
int alignFlags(const QString& align) {
    if (align == QLatin1String("center")) return Qt::AlignHCenter | Qt::AlignTop;
    if (align == QLatin1String("right")) return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}
} // namespace

Text::Text(Display& d, TextOptions opts) : DisplayObject(d, new ObjectItem), opts_(std::move(opts)) {
    text_ = opts_.text;
    // The font is made at the enlarged size because pixel sizes are whole numbers: 12.3 becomes
    // 98.4, rounded to 98, which is 12.25 after scaling back instead of 12.
    font_ = d.font(opts_.font, opts_.fontSize * kTextScale, opts_.bold);
    family_ = font_.family();
    relayout();
}

void Text::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    relayout();
}

void Text::setFontSize(double s) {
    opts_.fontSize = s;
    font_.setPixelSize(std::max(1, qRound(s * kTextScale)));
    relayout();
}

void Text::setFillColor(double r, double g, double b, double a) { DisplayObject::setFillColor(r, g, b, a); }

QFont Text::scaledFont() const { return font_; }

// Measures at the enlarged size and stores the results in content units. With a width the text
// wraps and that width is the box; without one the box fits the text, with breaks only where the
// text has them. An empty text keeps the height of one line, so a layout does not collapse while
// it is empty. A fixed height replaces the measured one.
void Text::relayout() {
    const QFontMetricsF fm(font_);
    if (opts_.width > 0) {
        // The height of 1e7 merely stands for unlimited, so that a long text is measured in full.
        const QRectF r = fm.boundingRect(QRectF(0, 0, opts_.width * kTextScale, 1e7),
                                         alignFlags(opts_.align) | Qt::TextWordWrap, text_);
        w_ = opts_.width;
        h_ = text_.isEmpty() ? fm.height() / kTextScale : r.height() / kTextScale;
    } else if (text_.isEmpty()) {
        w_ = 0;
        h_ = fm.height() / kTextScale;
    } else {
        const QRectF r = fm.boundingRect(QRectF(0, 0, 1e7, 1e7), Qt::AlignLeft | Qt::AlignTop, text_);
        w_ = r.width() / kTextScale;
        h_ = r.height() / kTextScale;
    }
    if (opts_.height > 0) h_ = opts_.height;
    geometryChanged();
}

QRectF Text::localRect() const { return {0, 0, w_, h_}; }
double Text::width() const { return w_; }
double Text::height() const { return h_; }

void Text::paint(QPainter* p) const {
    if (text_.isEmpty()) return;
    const QRectF r = drawnRect();
    p->save();
    // The painter moves to the box first and shrinks afterwards, so the offset is in content units
    // and what follows is in enlarged ones.
    p->translate(r.topLeft());
    p->scale(1 / kTextScale, 1 / kTextScale);
    const QRectF box(0, 0, w_ * kTextScale, h_ * kTextScale);
    // With a fixed height the text is laid out in a box as tall as needed and cut off here.
    if (opts_.height > 0) p->setClipRect(box, Qt::IntersectClip);
    p->setFont(font_);
    p->setPen(fill_);
    int flags = alignFlags(opts_.align);
    // The flags and the width have to match those in relayout(), otherwise the lines would break
    // at other places than the ones measured.
    if (opts_.width > 0) flags |= Qt::TextWordWrap;
    p->drawText(opts_.height > 0 ? QRectF(0, 0, box.width(), 1e7) : box, flags, text_);
    p->restore();
}

// ---------------------------------------------------------------- Image

Image::Image(Display& d, const QString& file, const QImage& img, double w, double h)
    : DisplayObject(d, new ObjectItem), file_(file), image_(img), loaded_(!img.isNull()), w_(w), h_(h) {
    // If either dimension is missing both come from the picture: 100 x 0 for a picture of 64 x 32
    // gives 64 x 32. When loading failed the requested size stays, so the object still takes up
    // its place in the layout.
    if (loaded_ && (w_ <= 0 || h_ <= 0)) {
        w_ = image_.width();
        h_ = image_.height();
    }
    w_ = std::max(0.0, w_);
    h_ = std::max(0.0, h_);
}

void Image::setSize(double w, double h) {
    w_ = std::max(0.0, w);
    h_ = std::max(0.0, h);
    geometryChanged();
}

void Image::setFillColor(double r, double g, double b, double a) { DisplayObject::setFillColor(r, g, b, a); }

QRectF Image::localRect() const { return {0, 0, w_, h_}; }

// Keeps a tinted copy so that painting need not multiply each time. A white fill means no tint and
// leaves the copy null, and paint() then takes the original. The fill's alpha is not part of the
// copy; paint() applies it.
void Image::applyStyle() {
    tinted_ = QImage();
    if (!loaded_) return;
    if (fill_.red() == 255 && fill_.green() == 255 && fill_.blue() == 255) return;
    // Multiply by the tint, keeping the picture's own alpha.
    QImage t = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&t);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    // An opaque pixel of value 200 under a tint of 128 becomes 200 * 128 / 255, about 100.
    p.fillRect(t.rect(), QColor(fill_.red(), fill_.green(), fill_.blue()));
    // The opaque fill has made the transparent parts opaque as well, so the original picture is
    // used once more to cut them out.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, image_);
    p.end();
    tinted_ = t;
}

void Image::paint(QPainter* p) const {
    if (!loaded_ || w_ <= 0 || h_ <= 0) return;
    const double o = p->opacity();
    // The painter's opacity already includes that of the object and its groups, so the two are
    // multiplied: 0.5 for each gives 0.25.
    if (fill_.alpha() < 255) p->setOpacity(o * fill_.alphaF());
    p->drawImage(drawnRect(), tinted_.isNull() ? image_ : tinted_);
    p->setOpacity(o);
}

// ---------------------------------------------------------------- ImageSheet, Sprite

ImageSheet::ImageSheet(QImage sheet, int frameWidth, int frameHeight, int numFrames) : fw_(frameWidth), fh_(frameHeight) {
    if (sheet.isNull() || fw_ <= 0 || fh_ <= 0) return;
    const int cols = sheet.width() / fw_;
    const int rows = sheet.height() / fh_;
    if (cols <= 0 || rows <= 0) return;
    const int n = numFrames > 0 ? std::min(numFrames, cols * rows) : cols * rows;
    for (int i = 0; i < n; ++i) frames_.push_back(sheet.copy((i % cols) * fw_, (i / cols) * fh_, fw_, fh_));
}

ImageSheet::ImageSheet(const QImage& sheet, const std::vector<QRect>& frames) : fw_(0), fh_(0) {
    if (sheet.isNull()) return;
    for (const QRect& r : frames) frames_.push_back(sheet.copy(r));
    // Frames may differ in size; the first one gives the size that sprites start with.
    if (!frames.empty()) {
        fw_ = frames.front().width();
        fh_ = frames.front().height();
    }
}

Sprite::Sprite(Display& d, std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> seqs)
    : DisplayObject(d, new ObjectItem), sheet_(std::move(sheet)), sequences_(std::move(seqs)) {
    // Later code indexes sequences_[seq_] without a test, so there must be at least one sequence.
    // The default holds the frames of the sheet in order with a time of 0, so play() does not
    // start it and setFrame() selects the picture.
    if (sequences_.empty()) {
        SpriteSequence all{QStringLiteral("default"), {}, 0, 0};
        for (int i = 1; sheet_ && i <= sheet_->numFrames(); ++i) all.frames.push_back(i);
        sequences_.push_back(all);
    }
    if (sheet_) {
        w_ = sheet_->frameWidth();
        h_ = sheet_->frameHeight();
    }
}

// Goes from the position in the sequence to the index in the sheet; both are counted from 1
// outside and the result from 0. With frames {3, 4} and frame_ 2 the result is 3. A result of -1
// means there is nothing to draw.
int Sprite::sheetFrame() const {
    if (!sheet_ || seq_ >= sequences_.size()) return -1;
    const auto& fr = sequences_[seq_].frames;
    if (frame_ < 1 || frame_ > static_cast<int>(fr.size())) return -1;
    const int i = fr[static_cast<size_t>(frame_ - 1)] - 1;
    return i >= 0 && i < sheet_->numFrames() ? i : -1;
}

void Sprite::setSequence(const QString& name) {
    for (size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name == name) {
            seq_ = i;
            break;
        }
    }
    // The rewind and the stop happen for an unknown name too; in that case the current sequence
    // stays selected.
    frame_ = 1;
    playing_ = false;
    pausedElapsed_ = 0;
    item_->update();
}

// At least 1 even for an empty sequence or a time shorter than its number of frames, so the result
// can serve as a divisor.
qint64 Sprite::frameMs() const {
    const auto& s = sequences_[seq_];
    const qint64 n = std::max<qint64>(1, static_cast<qint64>(s.frames.size()));
    return std::max<qint64>(1, s.time / n);
}

void Sprite::setFrame(int frame) {
    const int n = static_cast<int>(sequences_[seq_].frames.size());
    // A sequence without frames still gets frame 1, for which sheetFrame() gives -1 and paint()
    // draws nothing.
    frame_ = std::clamp(frame, 1, std::max(1, n));
    const auto& s = sequences_[seq_];
    pausedElapsed_ = n > 0 ? qint64(frame_ - 1) * s.time / n : 0;
    if (playing_) playStart_ = display_.scheduler().getTimer() - pausedElapsed_;
    item_->update();
}

void Sprite::play() {
    const auto& s = sequences_[seq_];
    // onFrame() divides by the time and by the number of frames, and this test is what keeps both
    // above zero while a sprite plays.
    if (playing_ || s.time <= 0 || s.frames.size() < 2) return;
    playing_ = true;
    // Dates the start back by the time already played, so a paused sprite goes on from where it
    // was instead of from the beginning.
    playStart_ = display_.scheduler().getTimer() - pausedElapsed_;
    emitPhase(QStringLiteral("began"));
}

void Sprite::pause() {
    if (!playing_) return;
    pausedElapsed_ = display_.scheduler().getTimer() - playStart_;
    playing_ = false;
}

void Sprite::emitPhase(const QString& phase) {
    if (!listener_) return;
    // A copy, because the listener may replace or clear listener_ while it is running.
    auto fn = listener_;
    display_.dispatcher().run("sprite", [&] { fn(*this, phase); });
}

// Derives the frame from the time since the start and not from a count of ticks, so slow frames
// skip pictures without slowing the animation. With 4 frames in 1000 ms, 600 ms gives idx 2 and
// frame 3; 1300 ms gives idx 5, one full loop and frame 2. With loopCount 1, anything from 1000 ms
// on holds frame 4 and ends.
void Sprite::onFrame(qint64 nowMs) {
    if (!playing_ || removed_) return;
    const auto& s = sequences_[seq_];
    const qint64 n = static_cast<qint64>(s.frames.size());
    const qint64 idx = (nowMs - playStart_) * n / s.time;
    const qint64 loops = idx / n;
    int f;
    bool ended = false;
    if (s.loopCount > 0 && loops >= s.loopCount) {
        f = static_cast<int>(n);
        ended = true;
        // The state is settled before the listener hears of the end, so it can call play() again
        // and start from the beginning.
        playing_ = false;
        pausedElapsed_ = 0;
    } else {
        f = static_cast<int>(idx % n) + 1;
    }
    if (f != frame_) {
        // A lower number than before means the sequence has wrapped round; several skipped frames
        // still give a single event.
        const bool looped = f < frame_;
        frame_ = f;
        item_->update();
        emitPhase(looped ? QStringLiteral("loop") : QStringLiteral("next"));
    }
    if (ended) emitPhase(QStringLiteral("ended"));
}

double Sprite::width() const { return w_; }
double Sprite::height() const { return h_; }
void Sprite::setSize(double w, double h) {
    w_ = std::max(0.0, w);
    h_ = std::max(0.0, h);
    geometryChanged();
}

QRectF Sprite::localRect() const { return {0, 0, w_, h_}; }

void Sprite::paint(QPainter* p) const {
    const int i = sheetFrame();
    if (i < 0) return;
    p->drawImage(drawnRect(), sheet_->frame(i));
}

// ---------------------------------------------------------------- WidgetHost

WidgetHost::WidgetHost(Display& d, QWidget* w, double width, double height)
    : DisplayObject(d, new ObjectItem), w_(width), h_(height) {
    // The proxy is a child of the object's item, so it moves, scales and hides with it and is
    // deleted with it. It takes ownership of the widget.
    proxy_ = new QGraphicsProxyWidget(item_);
    proxy_->setWidget(w);
    item_->setFlag(QGraphicsItem::ItemHasNoContents, true);
}

QWidget* WidgetHost::widget() const { return proxy_ ? proxy_->widget() : nullptr; }

void WidgetHost::setSize(double w, double h) {
    w_ = std::max(0.0, w);
    h_ = std::max(0.0, h);
    geometryChanged();
    applyGeometry();
}

QRectF WidgetHost::localRect() const { return {0, 0, w_, h_}; }

void WidgetHost::applyGeometry() {
    if (!proxy_) return;
    const QRectF r = drawnRect();
    proxy_->setPos(r.topLeft());
    proxy_->resize(r.size());
}

// ---------------------------------------------------------------- Display

struct Display::TouchState {
    struct Touch {
        double xStart = 0, yStart = 0, x = 0, y = 0;
        qint64 t0 = 0;
        // The farthest distance from the starting point so far, so a finger that moves away and
        // comes back does not count as a tap.
        double maxMove = 0;
    };
    std::map<int, Touch> touches;
    // Weak pointers, since an object may be deleted while it still holds the focus of a touch.
    std::map<int, QPointer<DisplayObject>> focus;
    // Far enough in the past that a first tap near time 0 is not taken for the second half of a
    // double tap.
    qint64 lastTapMs = -1000000;
    double lastTapX = 0, lastTapY = 0;
    int tapCount = 0;
};

Display::Display(Scheduler& scheduler, Dispatcher& dispatcher, double contentWidth, double contentHeight)
    : scheduler_(scheduler), dispatcher_(dispatcher), cw_(contentWidth), ch_(contentHeight),
      touchState_(std::make_unique<TouchState>()) {
    scene_ = new QGraphicsScene(0, 0, cw_, ch_);
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    scene_->setBackgroundBrush(bg_);
    // A scene without a view keeps every changed area until someone listens
    // to them, so an offscreen run would grow without end: listen until the
    // first view takes over (makeView), which repaints only what changed.
    connect(scene_, &QGraphicsScene::changed, this, [] {});
    auto* stageItem = new ObjectItem;
    stage_ = new Group(*this, stageItem);
    stage_->id = QStringLiteral("stage");
    scene_->addItem(stageItem);
    resourceDir_ = QStringLiteral(SOLVANE_RESOURCE_DIR);
    scope_.addEnterFrame([this](const FrameEvent& e) {
        // Holds back deletions until the last sprite has had its turn, as a listener may remove
        // sprites, including the one being advanced.
        beginCallback();
        std::erase_if(sprites_, [](const QPointer<Sprite>& s) { return s.isNull(); });
        // A copy, because a listener may call newSprite(), which adds to sprites_ and could move
        // its storage during the loop.
        const auto sprites = sprites_;
        for (const auto& s : sprites)
            if (s) s->onFrame(e.time);
        endCallback();
    });
}

// The objects must go before the scene: deleting the scene deletes the items in it, and the
// objects would then delete them a second time.
Display::~Display() {
    flushDeletes();
    delete stage_;
    stage_ = nullptr;
    delete scene_;
}

void Display::setContentSize(double w, double h) {
    cw_ = w;
    ch_ = h;
    scene_->setSceneRect(0, 0, cw_, ch_);
}

void Display::setBackgroundColor(double r, double g, double b) {
    bg_ = rgbaF(r, g, b, 1);
    scene_->setBackgroundBrush(bg_);
}

QString Display::resolveFile(const QString& file, const QString& baseDir) const {
    if (file.isEmpty()) return {};
    if (QDir::isAbsolutePath(file)) return file;
    const QString base = baseDir.isEmpty() ? resourceDir_ : baseDir;
    return base.isEmpty() ? file : QDir(base).filePath(file);
}

QString Display::resolveImageVariant(const QString& file, const QString& baseDir) const {
    const QString path = resolveFile(file, baseDir);
    if (path.isEmpty() || imageScale_ < 1.5) return path;
    const QFileInfo info(path);
    const QString stem = info.path() + u'/' + info.completeBaseName();
    const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QStringList suffixes;
    if (imageScale_ >= 3) suffixes << QStringLiteral("@4x");
    suffixes << QStringLiteral("@2x");
    for (const QString& s : suffixes) {
        const QString variant = stem + s + ext;
        if (QFileInfo(variant).isFile()) return variant;
    }
    return path;
}

// Registers a font file once and remembers it under the name it was asked for by. Failures give an
// empty text and are not remembered, so the next call tries again.
QString Display::loadFont(const QString& fontFile) {
    auto it = fonts_.find(fontFile);
    if (it != fonts_.end()) return it->second.family;
    const QString path = resolveFile(fontFile);
    if (!QFileInfo::exists(path)) return {};
    const int fid = QFontDatabase::addApplicationFont(path);
    const QStringList fams = fid >= 0 ? QFontDatabase::applicationFontFamilies(fid) : QStringList();
    if (fams.isEmpty()) return {};
    FontFace face;
    face.family = fams.front();
    // Files of one family can differ in style, and the family name alone would not tell them
    // apart; the raw font gives the style name of this very file.
    const QRawFont raw(path, 12);
    if (raw.isValid()) face.style = raw.styleName();
    fonts_.emplace(fontFile, face);
    return face.family;
}

QFont Display::font(const QString& fontFileOrFamily, double pixelSize, bool bold) {
    QFont f;
    const QString lower = fontFileOrFamily.toLower();
    if (lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".otf"))) {
        if (!loadFont(fontFileOrFamily).isEmpty()) {
            const FontFace& face = fonts_.at(fontFileOrFamily);
            // The 12 is a size the call demands; setPixelSize() below replaces it.
            f = face.style.isEmpty() ? QFont(face.family) : QFontDatabase::font(face.family, face.style, 12);
        } else {
            f = QFont(QStringLiteral("Sans Serif"));
        }
    } else {
        f = QFont(fontFileOrFamily.isEmpty() ? QStringLiteral("Sans Serif") : fontFileOrFamily);
    }
    if (bold) f.setBold(true);
    f.setPixelSize(std::max(1, qRound(pixelSize)));
    // Hinting would fit glyphs to whole pixels at the enlarged size, whereas the text is scaled
    // down afterwards and needs unaltered widths.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The last step of the factories, which write x_ and y_ directly beforehand. The transform carries
// those to the item, geometryChanged() fills the cached bounds, which are empty until then, and
// applyStyle() builds what depends on the colours. Without a parent the object goes on the stage;
// either way the tree owns it.
template <typename T> T* Display::adopt(T* obj, Group* parent) {
    (parent ? parent : stage_)->insert(obj);
    obj->applyTransform();
    obj->geometryChanged();
    obj->applyStyle();
    return obj;
}

Group* Display::newGroup(Group* parent) { return adopt(new Group(*this, new ObjectItem), parent); }

Rect* Display::newRect(Group* parent, double x, double y, double w, double h) {
    return newRoundedRect(parent, x, y, w, h, 0);
}

Rect* Display::newRoundedRect(Group* parent, double x, double y, double w, double h, double radius) {
    auto* r = new Rect(*this, w, h, radius);
    r->x_ = x;
    r->y_ = y;
    return adopt(r, parent);
}

Circle* Display::newCircle(Group* parent, double x, double y, double r) {
    auto* c = new Circle(*this, r);
    c->x_ = x;
    c->y_ = y;
    return adopt(c, parent);
}

Path* Display::newLine(Group* parent, double x1, double y1, double x2, double y2) {
    // Points are stored relative to the first one, which becomes the object's position, so the
    // line turns and scales around its start.
    auto* p = new Path(*this, {QPointF(0, 0), QPointF(x2 - x1, y2 - y1)}, false);
    p->origin_ = QPointF(x1, y1);
    p->x_ = x1;
    p->y_ = y1;
    return adopt(p, parent);
}

Path* Display::newPolygon(Group* parent, double x, double y, std::vector<QPointF> vertices) {
    auto* p = new Path(*this, std::move(vertices), true);
    p->x_ = x;
    p->y_ = y;
    return adopt(p, parent);
}

Bands* Display::newBands(Group* parent, double x, double y, double height) {
    auto* b = new Bands(*this, height);
    b->x_ = x;
    b->y_ = y;
    return adopt(b, parent);
}

Text* Display::newText(Group* parent, const TextOptions& opts) {
    auto* t = new Text(*this, opts);
    t->x_ = opts.x;
    t->y_ = opts.y;
    return adopt(t, parent);
}

Text* Display::newText(Group* parent, const QString& text, double x, double y, const QString& font, double fontSize) {
    TextOptions o;
    o.text = text;
    o.x = x;
    o.y = y;
    o.font = font;
    o.fontSize = fontSize;
    return newText(parent, o);
}

Image* Display::newImageRect(Group* parent, const QString& file, double w, double h, const QString& baseDir) {
    const QString path = resolveImageVariant(file, baseDir);
    QImage img;
    // A missing file still gives an object: it is not loaded, draws nothing and keeps the
    // requested size.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        img = reader.read();
    }
    return adopt(new Image(*this, file, img, w, h), parent);
}

Image* Display::newImageRect(Group* parent, const QImage& img, double w, double h) {
    return adopt(new Image(*this, QString(), img, w, h), parent);
}

Picture Display::loadPicture(const QString& file, const QString& baseDir) const {
    const QString path = resolveFile(file, baseDir);
    return path.isEmpty() ? Picture() : Picture(QImage(path));
}

std::shared_ptr<const Mask> Display::newMask(const QString& file, const QString& baseDir) const {
    const Picture picture = loadPicture(file, baseDir);
    // A null mask passed to Group::setMask() removes the clip, so a missing mask file leaves the
    // group unclipped.
    if (picture.isNull()) return nullptr;
    return std::make_shared<const Mask>(picture);
}

// Makes a picture one pixel high, which painting then stretches to w x h. An empty list gives an
// image that is not loaded.
Image* Display::newPixelRow(Group* parent, const std::vector<quint32>& pixels, double w, double h) {
    QImage img;
    if (!pixels.empty()) {
        img = QImage(static_cast<int>(pixels.size()), 1, QImage::Format_ARGB32);
        // One 32-bit value per pixel fills the single row without padding, so the values can be
        // copied in one go.
        std::copy(pixels.begin(), pixels.end(), reinterpret_cast<quint32*>(img.bits()));
    }
    return newImageRect(parent, img, w, h);
}

std::shared_ptr<ImageSheet> Display::newImageSheet(const QString& file, int frameWidth, int frameHeight, int numFrames,
                                                   const QString& baseDir) {
    const QString path = resolveFile(file, baseDir);
    QImage img = path.isEmpty() ? QImage() : QImage(path);
    return std::make_shared<ImageSheet>(img, frameWidth, frameHeight, numFrames);
}

std::shared_ptr<ImageSheet> Display::newImageSheet(const QString& file, const std::vector<QRect>& frames,
                                                   const QString& baseDir) {
    const QString path = resolveFile(file, baseDir);
    QImage img = path.isEmpty() ? QImage() : QImage(path);
    return std::make_shared<ImageSheet>(img, frames);
}

Sprite* Display::newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences) {
    auto* s = adopt(new Sprite(*this, std::move(sheet), std::move(sequences)), parent);
    // Only sprites in this list are advanced by the frame handler. The entries are weak and drop
    // out at a later frame once the sprite is gone.
    sprites_.emplace_back(s);
    return s;
}

WidgetHost* Display::newWidget(Group* parent, QWidget* widget, double x, double y, double w, double h) {
    auto* wh = new WidgetHost(*this, widget, w, h);
    wh->x_ = x;
    wh->y_ = y;
    adopt(wh, parent);
    wh->applyGeometry();
    return wh;
}

// ---------------------------------------------------------------- deletion

void Display::scheduleDelete(DisplayObject* obj) {
    pendingDelete_.emplace_back(obj);
    if (callbackDepth_ == 0 && !flushTimer_) {
        flushTimer_ = scope_.later([this] {
            flushTimer_ = {};
            flushDeletes();
        });
    }
}

// Repeats until nothing is left, as deleting an object may queue more. Each batch is moved out
// first so that additions do not disturb the loop. The pointers are weak: a child deleted along
// with its group reads as null, and deleting null does nothing.
void Display::flushDeletes() {
    scope_.cancel(flushTimer_);   // nothing left for it to do
    flushTimer_ = {};
    while (!pendingDelete_.empty()) {
        auto batch = std::move(pendingDelete_);
        pendingDelete_.clear();
        for (auto& p : batch) delete p.data();
    }
}

void Display::endCallback() {
    // Callbacks can nest, and an inner one must not delete objects that an outer one is still
    // using.
    if (--callbackDepth_ == 0) flushDeletes();
}

// ---------------------------------------------------------------- hit-testing and touch

namespace {
// hitTestable lets a hidden or transparent object take touches all the same. For a group the
// answer decides whether its children are looked at.
bool takesHits(const DisplayObject* o) { return (o->isVisible() && o->alpha() > 0) || o->hitTestable; }

// Collects the objects under a point, top-most first. Groups are not added themselves; they pass
// the search on, and touchRoute() brings them in later as ancestors. The test uses the upright
// rectangle in local coordinates, so a rotated object is hit correctly, but the corners outside a
// circle count as the circle.
void collectHits(const Group* g, const QPointF& pt, std::vector<DisplayObject*>& out) {
    const auto& kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        DisplayObject* c = *it;
        if (!takesHits(c)) continue;
        bool ok = false;
        const QTransform inv = c->item()->sceneTransform().inverted(&ok);
        // An object scaled to 0 has no inverse transform, so no point can be on it.
        if (!ok) continue;
        const QPointF local = inv.map(pt);
        if (auto* sub = dynamic_cast<const Group*>(c)) {
            if (!sub->clipContains(local)) continue;
            collectHits(sub, pt, out);
        } else if (containsClosed(c->drawnRect(), local)) {
            out.push_back(c);
        }
    }
}

// Like Group::findById(), children come before their group, but hidden or transparent branches are
// left out. The starting group itself is not tested.
template <typename Pred> DisplayObject* findTopMost(const Group* g, Pred pred) {
    const auto& kids = g->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        DisplayObject* c = *it;
        if (!c->isVisible() || c->alpha() <= 0) continue;
        if (auto* sub = dynamic_cast<const Group*>(c))
            if (DisplayObject* found = findTopMost(sub, pred)) return found;
        if (pred(c)) return c;
    }
    return nullptr;
}
} // namespace

std::vector<DisplayObject*> Display::hitTest(double x, double y) const {
    std::vector<DisplayObject*> out;
    collectHits(stage_, QPointF(x, y), out);
    return out;
}

DisplayObject* Display::topMostAt(double x, double y) const {
    const auto hits = hitTest(x, y);
    return hits.empty() ? nullptr : hits.front();
}

// Suppose group G holds a and b, b on top, and c lies below G on the stage. With all three hit the
// route is b, a, G, c, stage: G waits until its last hit child has been passed, and so does the
// stage.
std::vector<QPointer<DisplayObject>> Display::touchRoute(double x, double y) const {
    // Each hit object, top-most first, followed by those of its ancestors that
    // hold no further hit objects below it: the event bubbles up and then
    // goes down the stack.
    const auto hits = hitTest(x, y);
    std::vector<QPointer<DisplayObject>> route;
    for (size_t i = 0; i < hits.size(); ++i) {
        route.emplace_back(hits[i]);
        const DisplayObject* next = i + 1 < hits.size() ? hits[i + 1] : nullptr;
        for (Group* p = hits[i]->parentGroup(); p; p = p->parentGroup()) {
            if (next && isAncestorOf(p, next)) break;
            route.emplace_back(p);
        }
    }
    // A touch on empty ground still reaches listeners on the stage.
    if (route.empty()) route.emplace_back(stage_);
    return route;
}

// Focus is kept for each touch id, and a null object releases it. focus_ repeats the entry of
// touch 0.
void Display::setFocus(DisplayObject* obj, int touchId) {
    if (obj) touchState_->focus[touchId] = obj;
    else touchState_->focus.erase(touchId);
    focus_ = touchState_->focus.count(0) ? touchState_->focus[0] : QPointer<DisplayObject>();
}

// A focused object receives the touch alone, wherever it is and whether or not it handles it.
// Otherwise the route is walked until somebody returns true. The route is fixed before the first
// listener runs, hence the tests for objects that have gone in the meantime.
bool Display::deliverTouch(TouchEvent& e, int touchId) {
    QPointer<DisplayObject> f;
    if (auto it = touchState_->focus.find(touchId); it != touchState_->focus.end()) {
        f = it->second;
        if (!f || f->isRemoved()) {
            // A focus on a removed object is released here, so this event already takes the normal
            // route.
            setFocus(nullptr, touchId);
            f = nullptr;
        }
    }
    bool handled = false;
    beginCallback();
    if (f) {
        handled = f->dispatchTouch(e);
    } else {
        for (const auto& o : touchRoute(e.x, e.y)) {
            if (!o || o->isRemoved() || !o->hasTouchListeners()) continue;
            if (o->dispatchTouch(e)) {
                handled = true;
                break;
            }
        }
    }
    endCallback();
    return handled;
}

// Follows the same rules as deliverTouch(), but leaves an outdated focus entry in place.
void Display::deliverTap(TapEvent& e, int touchId) {
    beginCallback();
    QPointer<DisplayObject> f;
    if (auto it = touchState_->focus.find(touchId); it != touchState_->focus.end()) f = it->second;
    if (f && !f->isRemoved()) {
        f->dispatchTap(e);
    } else {
        for (const auto& o : touchRoute(e.x, e.y)) {
            if (!o || o->isRemoved() || !o->hasTapListeners()) continue;
            if (o->dispatchTap(e)) break;
        }
    }
    endCallback();
}

void Display::touchBegan(double x, double y, int touchId) {
    auto& t = touchState_->touches[touchId];
    // Overwrites whatever an earlier touch with the same id left behind.
    t = TouchState::Touch{x, y, x, y, scheduler_.getTimer(), 0};
    TouchEvent e{QStringLiteral("began"), x, y, x, y, touchId, nullptr};
    deliverTouch(e, touchId);
}

void Display::touchMoved(double x, double y, int touchId) {
    auto it = touchState_->touches.find(touchId);
    // A move without a press is still delivered, with its own position as the start.
    double xs = x, ys = y;
    if (it != touchState_->touches.end()) {
        auto& t = it->second;
        t.x = x;
        t.y = y;
        t.maxMove = std::max(t.maxMove, std::hypot(x - t.xStart, y - t.yStart));
        xs = t.xStart;
        ys = t.yStart;
    }
    TouchEvent e{QStringLiteral("moved"), x, y, xs, ys, touchId, nullptr};
    deliverTouch(e, touchId);
}

void Display::touchEnded(double x, double y, int touchId) {
    auto it = touchState_->touches.find(touchId);
    const bool known = it != touchState_->touches.end();
    TouchState::Touch t = known ? it->second : TouchState::Touch{x, y, x, y, 0, 0};
    // The entry is copied and erased before listeners run, as one of them may start or end touches
    // itself and invalidate the iterator.
    if (known) touchState_->touches.erase(it);
    TouchEvent e{QStringLiteral("ended"), x, y, t.xStart, t.yStart, touchId, nullptr};
    deliverTouch(e, touchId);

    const qint64 now = scheduler_.getTimer();
    const double move = std::max(t.maxMove, std::hypot(x - t.xStart, y - t.yStart));
    // The tap follows the "ended" event, and only if the press was known, stayed within the slop
    // the whole time and was short enough.
    if (!known || move >= kTapSlop || now - t.t0 > kTapMaxMs) return;
    auto& s = *touchState_;
    // Time is measured from one tap to the next, not from the first. Taps at the same place at
    // 1000, 1300 and 1600 ms count 1, 2 and 3, as each gap is 300 ms.
    const bool again = now - s.lastTapMs <= kTapMaxMs && std::hypot(x - s.lastTapX, y - s.lastTapY) < kTapSlop;
    s.tapCount = again ? s.tapCount + 1 : 1;
    s.lastTapMs = now;
    s.lastTapX = x;
    s.lastTapY = y;
    TapEvent tap{s.tapCount, x, y, nullptr};
    deliverTap(tap, touchId);
}

// Reports the last known position, as a cancellation brings none; an unknown id gives zeros. No
// tap can follow.
void Display::touchCancelled(int touchId) {
    auto it = touchState_->touches.find(touchId);
    TouchState::Touch t;
    if (it != touchState_->touches.end()) {
        t = it->second;
        touchState_->touches.erase(it);
    }
    TouchEvent e{QStringLiteral("cancelled"), t.x, t.y, t.xStart, t.yStart, touchId, nullptr};
    deliverTouch(e, touchId);
}

// ---------------------------------------------------------------- find

DisplayObject* Display::findById(const QString& id) const {
    return findTopMost(stage_, [&](const DisplayObject* o) { return o->id == id; });
}

// A text shows it, or a native text field has it as its hint (placeholder).
bool showsOrHints(const DisplayObject* o, const QString& text) {
    if (auto* t = dynamic_cast<const Text*>(o)) return t->text() == text;
    if (auto* host = dynamic_cast<const WidgetHost*>(o)) {
        const QWidget* w = host->widget();
        if (auto* line = qobject_cast<const QLineEdit*>(w)) return line->placeholderText() == text;
        if (auto* box = qobject_cast<const QTextEdit*>(w)) return box->placeholderText() == text;
    }
    return false;
}

DisplayObject* Display::findByText(const QString& text) const {
    return findTopMost(stage_, [&](const DisplayObject* o) { return showsOrHints(o, text); });
}

// ---------------------------------------------------------------- pictures

QImage Display::render(double scale) const {
    // Rounded up so that a fraction of a pixel at the edge is kept, and at least 1 x 1 so that the
    // painter has something to draw on.
    const QSize size(std::max(1, qCeil(cw_ * scale)), std::max(1, qCeil(ch_ * scale)));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(bg_);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    scene_->render(&p, QRectF(0, 0, size.width(), size.height()), QRectF(0, 0, cw_, ch_), Qt::IgnoreAspectRatio);
    p.end();
    return img;
}

// Draws one object with its subtree on a transparent ground by hiding the rest of the scene for a
// moment. Gives a null image if the object has no area or is not in the scene. Although const, it
// changes the scene while it runs and has to restore it in full.
QImage Display::renderGroup(const DisplayObject& obj, double scale) const {
    const QRectF b = obj.contentBounds();
    if (b.isEmpty() || !obj.item()->scene()) return {};
    // Hide whatever is not on the way from the stage to the object.
    std::vector<QGraphicsItem*> hidden;
    for (const DisplayObject* o = &obj; o->parentGroup(); o = o->parentGroup()) {
        for (const DisplayObject* s : o->parentGroup()->children()) {
            // Just the items that were showing are noted, so those hidden before stay hidden
            // afterwards. The items are switched directly, which leaves the objects' own visible_
            // flags alone.
            if (s != o && s->item()->isVisible()) {
                s->item()->setVisible(false);
                hidden.push_back(s->item());
            }
        }
    }
    const QBrush bgBrush = scene_->backgroundBrush();
    scene_->setBackgroundBrush(Qt::NoBrush);
    const QSize size(std::max(1, qCeil(b.width() * scale)), std::max(1, qCeil(b.height() * scale)));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    scene_->render(&p, QRectF(0, 0, size.width(), size.height()), b, Qt::IgnoreAspectRatio);
    p.end();
    scene_->setBackgroundBrush(bgBrush);
    for (QGraphicsItem* it : hidden) it->setVisible(true);
    return img;
}

namespace {
bool saveImage(const QImage& img, const QString& file) {
    if (img.isNull() || file.isEmpty()) return false;
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
        // JPEG has no transparency, so the picture is laid on white first. Other suffixes, or
        // none, are written as PNG.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        return flat.save(file, "JPG", 92);
    }
    return img.save(file, "PNG");
}
} // namespace

bool Display::capture(const QString& file, double scale) const { return saveImage(render(scale), file); }

bool Display::captureGroup(const DisplayObject& obj, const QString& file, double scale) const {
    return saveImage(renderGroup(obj, scale), file);
}

namespace {
// The share of a picture's pixels that are opaque, on a grid of at most 24 x 24 samples.
double opaqueShare(const QImage& img) {
    if (img.isNull() || img.width() <= 0 || img.height() <= 0) return 0;
    if (!img.hasAlphaChannel()) return 1;
    const int nx = std::min(24, img.width()), ny = std::min(24, img.height());
    int solid = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            // Samples the middle of each grid cell: for a width of 48 the columns are 1, 3 and so
            // on up to 47. Small pictures are sampled pixel by pixel.
            const int x = int((i + 0.5) * img.width() / nx), y = int((j + 0.5) * img.height() / ny);
            if (qAlpha(img.pixel(x, y)) >= 230) ++solid;
        }
    return double(solid) / double(nx * ny);
}
} // namespace

// Judges the original picture; neither the tint nor the fill's alpha enters into it.
double Image::solidShare() const { return loaded_ ? opaqueShare(image_) : 0.0; }

double Sprite::solidShare() const {
    const int i = sheetFrame();
    return i >= 0 && sheet_ ? opaqueShare(sheet_->frame(i)) : 0.0;
}

namespace {
// Layout facts a check needs beyond the bounds: what takes touches, what
// clips its children, how opaque a fill or picture is.
void dumpLayoutFacts(const DisplayObject* o, QVariantMap& m) {
    if (o->hasTouchListeners() || o->hasTapListeners()) m[QStringLiteral("touch")] = true;
    if (auto* s = dynamic_cast<const Shape*>(o)) m[QStringLiteral("fill")] = s->fillOpacity();
    if (auto* i = dynamic_cast<const Image*>(o)) m[QStringLiteral("solid")] = i->solidShare();
    if (auto* s = dynamic_cast<const Sprite*>(o)) m[QStringLiteral("solid")] = s->solidShare();
    if (auto* g = dynamic_cast<const Group*>(o); g && g->clips()) {
        // In content units, like the bounds. For a path or mask this is the box around it and not
        // its exact outline.
        const QRectF c = g->item()->sceneTransform().mapRect(g->clipRect());
        m[QStringLiteral("clip")] = QVariantMap{{QStringLiteral("x"), c.x()},
                                                {QStringLiteral("y"), c.y()},
                                                {QStringLiteral("w"), c.width()},
                                                {QStringLiteral("h"), c.height()}};
    }
}

// Describes an object and, for groups, its children from the bottom up. Keys that apply to some
// types only are left out for the others, so a reader has to test for them.
QVariantMap dumpObject(const DisplayObject* o) {
    QVariantMap m;
    m[QStringLiteral("type")] = o->typeName();
    m[QStringLiteral("id")] = o->id;
    if (auto* t = dynamic_cast<const Text*>(o)) m[QStringLiteral("text")] = t->text();
    const QRectF b = o->contentBounds();
    m[QStringLiteral("bounds")] = QVariantMap{{QStringLiteral("x"), b.x()},
                                              {QStringLiteral("y"), b.y()},
                                              {QStringLiteral("w"), b.width()},
                                              {QStringLiteral("h"), b.height()}};
    m[QStringLiteral("visible")] = o->isVisible();
    m[QStringLiteral("alpha")] = o->alpha();
    dumpLayoutFacts(o, m);
    if (auto* s = dynamic_cast<const Sprite*>(o)) {
        m[QStringLiteral("sequence")] = s->sequence();
        m[QStringLiteral("frame")] = s->frame();
    }
    if (auto* i = dynamic_cast<const Image*>(o)) {
        m[QStringLiteral("file")] = i->file();
        m[QStringLiteral("loaded")] = i->isLoaded();
    }
    if (auto* g = dynamic_cast<const Group*>(o)) {
        QVariantList kids;
        for (const DisplayObject* c : g->children()) kids.push_back(dumpObject(c));
        m[QStringLiteral("children")] = kids;
    }
    return m;
}
} // namespace

QVariantMap Display::dump() const {
    QVariantMap m = dumpObject(stage_);
    m[QStringLiteral("contentWidth")] = cw_;
    m[QStringLiteral("contentHeight")] = ch_;
    return m;
}

// ---------------------------------------------------------------- desktop view

namespace {
// Shows the content area letterboxed in a window; the mouse drives the same
// touch entry points that scripts and tests use. Presses on a hosted widget
// go to the widget.
class ContentView final : public QGraphicsView {
public:
    ContentView(Display& d, QWidget* parent) : QGraphicsView(d.scene(), parent), d_(d) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        setAlignment(Qt::AlignCenter);
        setBackgroundBrush(Qt::black);
        setSceneRect(0, 0, d.contentWidth(), d.contentHeight());
    }

protected:
    // Undoes the view's scaling and centring, so positions match the content units that the touch
    // functions expect.
    QPointF content(const QMouseEvent* e) const { return viewportTransform().inverted().map(e->position()); }

    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const QPointF p = content(e);
        if (dynamic_cast<WidgetHost*>(d_.topMostAt(p.x(), p.y()))) {
            // Remembered until the release, so a drag that starts on a widget and leaves it, such
            // as selecting text, still goes to the widget.
            toWidget_ = true;
            QGraphicsView::mousePressEvent(e);
            return;
        }
        d_.touchBegan(p.x(), p.y(), 0);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (toWidget_) {
            QGraphicsView::mouseMoveEvent(e);
            return;
        }
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPointF p = content(e);
        d_.touchMoved(p.x(), p.y(), 0);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        if (toWidget_) {
            toWidget_ = false;
            QGraphicsView::mouseReleaseEvent(e);
            return;
        }
        const QPointF p = content(e);
        d_.touchEnded(p.x(), p.y(), 0);
    }
    // Qt sends this instead of a second press. Without passing it on, the second release would
    // belong to an unknown touch and no double tap could arise.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void resizeEvent(QResizeEvent* e) override {
        QGraphicsView::resizeEvent(e);
        // Runs after the base class has taken the new size, and keeps the proportions, which
        // leaves bars on two sides when they differ from the window's.
        fitInView(sceneRect(), Qt::KeepAspectRatio);
    }

private:
    Display& d_;
    bool toWidget_ = false;
};
} // namespace

// The view belongs to the given parent, or to the caller if there is none. It keeps a reference to
// this display, so it must not outlive it.
QGraphicsView* Display::makeView(QWidget* parent, double scale) {
    disconnect(scene_, &QGraphicsScene::changed, this, nullptr);
    auto* v = new ContentView(*this, parent);
    v->resize(qCeil(cw_ * scale), qCeil(ch_ * scale));
    v->setTransform(QTransform::fromScale(scale, scale));
    return v;
}

} // namespace plat

namespace plat {
// The size in pixels of the loaded picture, whatever size it is drawn at; 0 tells the caller that
// nothing was loaded.
int Image::naturalWidth() const { return loaded_ ? image_.width() : 0; }
int Image::naturalHeight() const { return loaded_ ? image_.height() : 0; }
} // namespace plat
