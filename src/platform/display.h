#pragma once
// The display tree: groups and drawable objects in content units over one
// QGraphicsScene. Coordinates follow the app's conventions: x grows to the
// right, y downwards, an object's (x, y) is where its anchor point sits in
// its parent's coordinates, and anchors default to the centre (0.5, 0.5)
// for everything but groups, whose origin is their (x, y).
//
// Ownership: a group owns its children. removeSelf() takes an object out of
// the tree at once (it is no longer drawn or touched) and deletes it when
// the current callback has returned, so an object may remove itself from
// inside its own listener. Code that keeps an object beyond the life of its
// group holds a QPointer.
#include "platform/dispatch.h"

#include "platform/image_tools.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGraphicsItem;
class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;
class QPainter;
class QWidget;

namespace plat {

class Display;
class Group;
class ImageSheet;

enum class Prop { X, Y, Alpha, XScale, YScale, Rotation, Width, Height };

struct TouchEvent {
    QString phase;              // "began", "moved", "ended", "cancelled"
    double x = 0, y = 0;        // content coordinates
    double xStart = 0, yStart = 0;
    int id = 0;                 // touch id (the mouse is 0)
    class DisplayObject* target = nullptr;
};

struct TapEvent {
    int numTaps = 1;
    double x = 0, y = 0;
    class DisplayObject* target = nullptr;
};

// Listeners return true when they handled the event; that stops it from
// reaching objects below.
using TouchListener = std::function<bool(TouchEvent&)>;
using TapListener = std::function<bool(TapEvent&)>;

class DisplayObject : public QObject {
    Q_OBJECT
public:
    ~DisplayObject() override;

    QString id;                 // the name tests, dumps and scripts find it by
    QVariantMap props;          // free fields that modules hang on an object

    virtual QString typeName() const = 0;

    double x() const { return x_; }
    double y() const { return y_; }
    void setX(double v);
    void setY(double v);
    void setPos(double x, double y);
    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    void setAnchor(double ax, double ay);
    double alpha() const { return alpha_; }
    void setAlpha(double a);
    bool isVisible() const { return visible_; }
    void setVisible(bool v);
    double rotation() const { return rotation_; }
    void setRotation(double degrees);
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    void setScale(double sx, double sy);
    void setXScale(double s) { setScale(s, yScale_); }
    void setYScale(double s) { setScale(xScale_, s); }
    // Local size before scaling (a group: the bounds of its children).
    virtual double width() const;
    virtual double height() const;
    virtual void setSize(double w, double h);

    double prop(Prop p) const;
    void setProp(Prop p, double v);

    // Fill and stroke, components 0..1 (no effect where an object has none).
    virtual void setFillColor(double r, double g, double b, double a = 1.0);
    virtual void setStrokeColor(double r, double g, double b, double a = 1.0);
    virtual void setStrokeWidth(double w);
    // Paints the outline with a picture (a brush) in the stroke colour; an
    // empty name paints the plain colour. No effect where there is no outline.
    virtual void setStrokeImage(const QString& file) {}
    virtual QString strokeImage() const { return {}; }
    QColor fillColor() const { return fill_; }
    QColor strokeColor() const { return stroke_; }
    double strokeWidth() const { return strokeWidth_; }

    Group* parentGroup() const { return parent_; }
    void toFront();
    void toBack();
    void removeSelf();
    bool isRemoved() const { return removed_; }
    // The object's own timers and frame listeners (a blink, a pulse): they
    // end when the object is deleted. Made at first use.
    Scope& timers();

    // Content-space bounds (after every transform up the tree).
    QRectF contentBounds() const;
    QPointF localToContent(double x, double y) const;
    QPointF contentToLocal(double x, double y) const;
    // Visible here and in every ancestor, with non-zero alpha along the way.
    bool isEffectivelyVisible() const;
    // By default only visible objects take touches; hit-testing also off-screen
    // objects with alpha 0 may be turned on (isHitTestable in the toolkit).
    bool hitTestable = false;
    // Off: edges fall on whole device pixels instead of blending into what
    // lies beneath, and pictures are scaled by their nearest pixel, so shapes
    // laid edge to edge, or narrower than a pixel, cover their area fully and
    // show no seams.
    void setAntialiased(bool on);
    bool antialiased() const { return antialiased_; }

    int addTouchListener(TouchListener fn);
    int addTapListener(TapListener fn);
    void removeTouchListener(int id);
    void removeTapListener(int id);
    void removeAllListeners();
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool dispatchTouch(TouchEvent& e);   // true when a listener handled it
    bool dispatchTap(TapEvent& e);

    QGraphicsItem* item() const { return item_; }
    Display& display() const { return display_; }

    // The drawn rect in the object's own (item) coordinates: localRect()
    // moved so that the anchor point sits at the origin.
    QRectF drawnRect() const;

Q_SIGNALS:
    // removeSelf took the object out of the tree; it is deleted once the
    // current callback is over (QObject::destroyed follows then).
    void removed();

protected:
    DisplayObject(Display& display, QGraphicsItem* item);
    void applyTransform();
    virtual QRectF localRect() const;      // drawn rect, in local units, before anchoring
    virtual void applyStyle() {}
    // Offset from local units to item coordinates (the anchoring); groups and lines have none.
    virtual QPointF drawOffset() const;
    virtual void paint(QPainter* p) const {}
    // Bounds of what the object draws, in its item coordinates (groups: the union of their children).
    virtual QRectF itemBounds() const { return drawnRect(); }
    void geometryChanged();                // call after anything that changes drawnRect()

    Display& display_;
    QGraphicsItem* item_ = nullptr;        // owned through the QGraphicsItem parent chain
    Group* parent_ = nullptr;
    double x_ = 0, y_ = 0, anchorX_ = 0.5, anchorY_ = 0.5, alpha_ = 1, rotation_ = 0, xScale_ = 1, yScale_ = 1;
    bool visible_ = true;
    bool removed_ = false;
    QColor fill_ = Qt::white, stroke_ = Qt::transparent;
    double strokeWidth_ = 0;
    bool antialiased_ = true;
    std::vector<std::pair<int, TouchListener>> touch_;
    std::vector<std::pair<int, TapListener>> tap_;
    int nextListenerId_ = 1;
    std::unique_ptr<Scope> timers_;

    friend class Group;
    friend class Display;
    friend class ObjectItem;
};

class Group : public DisplayObject {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("group"); }
    int numChildren() const { return static_cast<int>(children_.size()); }
    DisplayObject* child(int i) const;      // 0-based, bottom first
    const std::vector<DisplayObject*>& children() const { return children_; }
    // Moves obj into this group on top (or at index), keeping its x, y.
    void insert(DisplayObject* obj);
    void insert(int index, DisplayObject* obj);
    DisplayObject* findById(const QString& id, bool recursive = true) const;
    // Clips children to a rect in local units (a container / mask).
    void setClip(const QRectF& localRect);
    // Clips children to an outline in local units (a mask of any shape);
    // clipRect() is then the outline's bounds.
    void setClipPath(const QPainterPath& localPath);
    // Clips children to the mask's white part, its centre on the group's
    // origin and its pixels scaled to local units by the mask scale; null
    // clears the clip. Another clip replaces the mask.
    void setMask(std::shared_ptr<const Mask> mask, double scaleX = 1, double scaleY = 1);
    const Mask* mask() const { return mask_.get(); }
    double maskScaleX() const { return maskScaleX_; }
    double maskScaleY() const { return maskScaleY_; }
    void clearClip();
    bool clips() const { return clip_; }
    QRectF clipRect() const { return clipRect_; }
    QPainterPath clipPath() const { return clipPath_; }   // empty for a rect clip
    // Whether a local point lies inside the clip (a rect's edges included).
    bool clipContains(const QPointF& local) const;
    double width() const override;
    double height() const override;
    ~Group() override;

protected:
    Group(Display& d, QGraphicsItem* item);
    QRectF localRect() const override;
    QPointF drawOffset() const override { return {}; }
    QRectF itemBounds() const override;

private:
    void detach(DisplayObject* obj);
    void restack();
    std::vector<DisplayObject*> children_;
    bool clip_ = false;
    QRectF clipRect_;
    QPainterPath clipPath_;
    std::shared_ptr<const Mask> mask_;
    double maskScaleX_ = 1, maskScaleY_ = 1;
    friend class Display;
    friend class DisplayObject;
};

class Shape : public DisplayObject {
    Q_OBJECT
public:
    void setFillColor(double r, double g, double b, double a = 1.0) override;
    void setStrokeColor(double r, double g, double b, double a = 1.0) override;
    void setStrokeWidth(double w) override;
    // Optional linear gradient fill, top to bottom or left to right.
    void setGradient(QColor from, QColor to, bool vertical = true);
    // The picture is a brush seen across the line: its middle column, top to
    // bottom, is the outline's opacity from one edge to the other (a soft
    // brush gives soft edges, a solid one a sharp line), in the stroke colour
    // times the picture's. A file that cannot be read paints the plain colour.
    void setStrokeImage(const QString& file) override;
    QString strokeImage() const override { return strokeFile_; }
    // How opaque the fill is where it is least so (0 without a fill; a
    // gradient counts its fainter end).
    double fillOpacity() const;

protected:
    Shape(Display& d, QGraphicsItem* item) : DisplayObject(d, item) {}
    void applyStyle() override;
    QBrush brush(const QRectF& r) const;
    QPen pen() const;
    // Fills with fillBrush and outlines with outline (or the stroke picture's
    // bands of it), drawing the shape with draw().
    void paintShape(QPainter* p, const QBrush& fillBrush, const QPen& outline, const std::function<void()>& draw) const;
    bool gradient_ = false, gradientVertical_ = true;
    QColor gradFrom_, gradTo_;
    QString strokeFile_;
    QImage strokePicture_;
    // The outline as nested strokes, widest first: a share of the stroke
    // width and its colour; empty for a plain outline.
    struct StrokeBand {
        double widthShare;
        QColor colour;
    };
    std::vector<StrokeBand> strokeBands_;
};

class Rect : public Shape {
    Q_OBJECT
public:
    QString typeName() const override { return radius_ > 0 ? QStringLiteral("roundedRect") : QStringLiteral("rect"); }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;
    double cornerRadius() const { return radius_; }
    void setCornerRadius(double r);

protected:
    Rect(Display& d, double w, double h, double radius);
    QRectF localRect() const override;
    void paint(QPainter* p) const override;
    double w_, h_, radius_;
    friend class Display;
};

class Circle : public Shape {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("circle"); }
    double radius() const { return r_; }
    void setRadius(double r);
    double width() const override { return 2 * r_; }
    double height() const override { return 2 * r_; }
    void setSize(double w, double h) override { setRadius(std::min(w, h) / 2); }

protected:
    Circle(Display& d, double r);
    QRectF localRect() const override;
    void paint(QPainter* p) const override;
    double r_;
    friend class Display;
};

// An open polyline (newLine) or a closed polygon (newPolygon), points in local units.
class Path : public Shape {
    Q_OBJECT
public:
    QString typeName() const override { return closed_ ? QStringLiteral("polygon") : QStringLiteral("line"); }
    void append(double x, double y);        // line:append
    const std::vector<QPointF>& points() const { return pts_; }
    void setPoints(std::vector<QPointF> pts);

protected:
    Path(Display& d, std::vector<QPointF> pts, bool closed);
    QPointF origin_;                        // a line's first point in its parent, for append
    QRectF localRect() const override;
    QPointF drawOffset() const override;
    void paint(QPainter* p) const override;
    QRectF itemBounds() const override;
    std::vector<QPointF> pts_;
    bool closed_;
    friend class Display;
};

// Vertical bands of one height, each with its own left edge, width and
// colour, drawn in order (later ones on top) by one object: many thin marks
// that move together change one object. Band edges are measured from the
// object's x; its y is where the anchor's height fraction sits (the centre
// by default).
class Bands : public DisplayObject {
    Q_OBJECT
public:
    struct Band {
        double left = 0;
        double width = 0;
        quint32 argb = 0xff000000u;   // 0xAARRGGBB
        bool operator==(const Band&) const = default;
    };
    QString typeName() const override { return QStringLiteral("bands"); }
    const std::vector<Band>& bands() const { return bands_; }
    void setBands(std::vector<Band> bands);
    double height() const override { return h_; }
    void setSize(double w, double h) override;   // only the height counts

protected:
    Bands(Display& d, double height);
    QRectF localRect() const override;
    QPointF drawOffset() const override;
    void paint(QPainter* p) const override;
    std::vector<Band> bands_;
    double h_;
    double left_ = 0, right_ = 0;
    friend class Display;
};

struct TextOptions {
    QString text;
    double x = 0, y = 0;
    double width = 0, height = 0;     // width > 0 wraps; height > 0 clips
    QString font;                     // resource font file ("Lexend-Regular.ttf") or family; empty: the app font
    double fontSize = 14;
    QString align = QStringLiteral("left");   // "left", "center", "right"
    bool bold = false;
};

class Text : public DisplayObject {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("text"); }
    QString text() const { return text_; }
    void setText(const QString& t);
    double fontSize() const { return opts_.fontSize; }
    void setFontSize(double s);
    QString align() const { return opts_.align; }
    void setFillColor(double r, double g, double b, double a = 1.0) override;
    double width() const override;
    double height() const override;
    QString fontFamily() const { return family_; }

protected:
    Text(Display& d, TextOptions opts);
    QRectF localRect() const override;
    void paint(QPainter* p) const override;
    void relayout();
    QFont scaledFont() const;
    TextOptions opts_;
    QString text_;
    QString family_;
    QFont font_;                           // at kTextScale times the font size
    double w_ = 0, h_ = 0;
    friend class Display;
};

class Image : public DisplayObject {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("image"); }
    QString file() const { return file_; }
    bool isLoaded() const { return loaded_; }
    // The picture's own size in pixels (0 when not loaded).
    int naturalWidth() const;
    int naturalHeight() const;
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;
    void setFillColor(double r, double g, double b, double a = 1.0) override;   // tints
    // The share of the picture's area that is opaque (alpha 0.9 or more),
    // sampled on a coarse grid; 0 when not loaded.
    double solidShare() const;

protected:
    Image(Display& d, const QString& file, const QImage& img, double w, double h);
    QRectF localRect() const override;
    void applyStyle() override;
    void paint(QPainter* p) const override;
    QString file_;
    QImage image_;
    QImage tinted_;
    bool loaded_;
    double w_, h_;
    friend class Display;
};

// Frames cut from one picture: a grid of equal frames, left to right, top to bottom.
class ImageSheet {
public:
    ImageSheet(QImage sheet, int frameWidth, int frameHeight, int numFrames);
    // Frames at given places of the picture (sheets whose frames differ in size or spacing).
    ImageSheet(const QImage& sheet, const std::vector<QRect>& frames);
    int numFrames() const { return static_cast<int>(frames_.size()); }
    int frameWidth() const { return fw_; }
    int frameHeight() const { return fh_; }
    const QImage& frame(int i) const { return frames_.at(static_cast<size_t>(i)); }   // 0-based
    bool isLoaded() const { return !frames_.empty(); }

private:
    std::vector<QImage> frames_;
    int fw_, fh_;
};

struct SpriteSequence {
    QString name;
    std::vector<int> frames;       // 1-based frame numbers of the sheet
    int time = 0;                  // ms for the whole sequence; 0: no animation
    int loopCount = 0;             // 0 for ever
};

// "began" when play starts, "next" at each new frame, "loop" when a sequence
// starts again, "ended" when a sequence with a loop count has played out.
using SpriteListener = std::function<void(class Sprite&, const QString& phase)>;

class Sprite : public DisplayObject {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("sprite"); }
    void setSequence(const QString& name);   // picks a sequence, frame 1, stops
    QString sequence() const { return seq_ < sequences_.size() ? sequences_[seq_].name : QString(); }
    void setFrame(int frame);                // 1-based within the sequence
    int frame() const { return frame_; }
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    double width() const override;
    double height() const override;
    void setSize(double w, double h) override;
    void setSpriteListener(SpriteListener fn) { listener_ = std::move(fn); }
    const ImageSheet* sheet() const { return sheet_.get(); }
    int sheetFrame() const;                  // 0-based frame of the sheet shown now, or -1
    double solidShare() const;               // as Image's, of the frame shown now

protected:
    Sprite(Display& d, std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> seqs);
    QRectF localRect() const override;
    void paint(QPainter* p) const override;
    void onFrame(qint64 nowMs);
    void emitPhase(const QString& phase);
    qint64 frameMs() const;
    SpriteListener listener_;
    qint64 pausedElapsed_ = 0;
    std::shared_ptr<ImageSheet> sheet_;
    std::vector<SpriteSequence> sequences_;
    size_t seq_ = 0;
    int frame_ = 1;
    bool playing_ = false;
    qint64 playStart_ = 0;
    double w_ = 0, h_ = 0;
    friend class Display;
};

// Hosts a QWidget (a native text field, a web view) inside the tree.
class WidgetHost : public DisplayObject {
    Q_OBJECT
public:
    QString typeName() const override { return QStringLiteral("native"); }
    QWidget* widget() const;
    double width() const override { return w_; }
    double height() const override { return h_; }
    void setSize(double w, double h) override;

protected:
    WidgetHost(Display& d, QWidget* w, double width, double height);
    QRectF localRect() const override;
    void applyGeometry();
    QGraphicsProxyWidget* proxy_ = nullptr;   // child item of item_, at the anchored top left
    double w_, h_;
    friend class Display;
    friend class DisplayObject;
};


// The content area and the factory of display objects. Content units: 320
// wide, the height following the device's aspect ratio ("letterBox").
class Display : public QObject {
    Q_OBJECT
public:
    Display(Scheduler& scheduler, Dispatcher& dispatcher, double contentWidth, double contentHeight);
    ~Display() override;

    double contentWidth() const { return cw_; }
    double contentHeight() const { return ch_; }
    double contentCenterX() const { return cw_ / 2; }
    double contentCenterY() const { return ch_ / 2; }
    void setContentSize(double w, double h);
    // Safe-area insets and letterbox offsets in content units.
    double safeTop = 0, safeBottom = 0, safeLeft = 0, safeRight = 0;

    Group& stage() const { return *stage_; }
    void setBackgroundColor(double r, double g, double b);
    QColor backgroundColor() const { return bg_; }

    // Folders images are looked up in: the resource folder first for bare
    // names, or an absolute path.
    void setResourceDir(const QString& dir) { resourceDir_ = dir; }
    QString resourceDir() const { return resourceDir_; }
    QString resolveFile(const QString& file, const QString& baseDir = {}) const;
    // Pixels per content unit of the screen. Pictures made by newImageRect take
    // the "@4x" variant of their file from 3 and the "@2x" one from 1.5 when it
    // exists (sheets are cut by pixel frames and always take the named file).
    void setImageScale(double pixelsPerUnit) { imageScale_ = pixelsPerUnit; }
    double imageScale() const { return imageScale_; }
    QString resolveImageVariant(const QString& file, const QString& baseDir = {}) const;
    // Registers a font file from the resource folder; returns the family, or empty.
    QString loadFont(const QString& fontFile);

    // --- factories; parent nullptr means the stage ---
    Group* newGroup(Group* parent = nullptr);
    Rect* newRect(Group* parent, double x, double y, double w, double h);
    Rect* newRoundedRect(Group* parent, double x, double y, double w, double h, double radius);
    Circle* newCircle(Group* parent, double x, double y, double r);
    Path* newLine(Group* parent, double x1, double y1, double x2, double y2);
    Path* newPolygon(Group* parent, double x, double y, std::vector<QPointF> vertices);
    Bands* newBands(Group* parent, double x, double y, double height);
    Text* newText(Group* parent, const TextOptions& opts);
    Text* newText(Group* parent, const QString& text, double x, double y, const QString& font, double fontSize);
    // A missing file gives an empty, unloaded image (drawn as nothing) rather than a null.
    Image* newImageRect(Group* parent, const QString& file, double w, double h, const QString& baseDir = {});
    Image* newImageRect(Group* parent, const QImage& img, double w, double h);
    Image* newImageRect(Group* parent, const Picture& picture, double w, double h) {
        return newImageRect(parent, picture.image(), w, h);
    }
    // A picture of one row of pixels (0xAARRGGBB each) drawn over w x h:
    // bands of equal width, one per pixel.
    Image* newPixelRow(Group* parent, const std::vector<quint32>& pixels, double w, double h);
    std::shared_ptr<ImageSheet> newImageSheet(const QString& file, int frameWidth, int frameHeight, int numFrames,
                                              const QString& baseDir = {});
    std::shared_ptr<ImageSheet> newImageSheet(const QString& file, const std::vector<QRect>& frames,
                                              const QString& baseDir = {});
    Sprite* newSprite(Group* parent, std::shared_ptr<ImageSheet> sheet, std::vector<SpriteSequence> sequences);
    WidgetHost* newWidget(Group* parent, QWidget* widget, double x, double y, double w, double h);

    // --- touch ---
    // Objects at a content point, top-most first (visible and hit-testable only).
    std::vector<DisplayObject*> hitTest(double x, double y) const;
    DisplayObject* topMostAt(double x, double y) const;
    // While focus is set, every phase of the touch goes to that object only.
    void setFocus(DisplayObject* obj, int touchId = 0);
    DisplayObject* focus() const { return focus_.data(); }
    // Synthetic or mouse input in content units. A press followed by a release
    // without much movement also makes a tap.
    void touchBegan(double x, double y, int touchId = 0);
    void touchMoved(double x, double y, int touchId = 0);
    void touchEnded(double x, double y, int touchId = 0);
    void touchCancelled(int touchId = 0);

    // --- find (scripts and tests) ---
    DisplayObject* findById(const QString& id) const;     // top-most visible first
    // The top-most visible text showing exactly that text, or native text
    // field with it as its hint.
    DisplayObject* findByText(const QString& text) const;

    // --- pictures ---
    QImage render(double scale = 1.0) const;            // the whole content area
    QImage renderGroup(const DisplayObject& obj, double scale = 1.0) const;
    // The same as pictures for the modules (image_tools.h).
    Picture captureScreen(double scale = 1.0) const { return Picture(render(scale)); }
    Picture captureObject(const DisplayObject& obj, double scale = 1.0) const { return Picture(renderGroup(obj, scale)); }
    // The named file as it stands (no "@2x" variant); null when it cannot be read.
    Picture loadPicture(const QString& file, const QString& baseDir = {}) const;
    // A mask from the named file; null when it cannot be read.
    std::shared_ptr<const Mask> newMask(const QString& file, const QString& baseDir = {}) const;
    bool capture(const QString& file, double scale = 2.0) const;           // screen to a PNG/JPG
    bool captureGroup(const DisplayObject& obj, const QString& file, double scale = 2.0) const;

    // The tree as JSON: type, id, text, bounds, visible, alpha, sprite sequence/frame, children.
    QVariantMap dump() const;

    QGraphicsScene* scene() const { return scene_; }
    // A phone-shaped window over the scene (only made when there is a screen).
    QGraphicsView* makeView(QWidget* parent = nullptr, double scale = 2.0);

    Scheduler& scheduler() const { return scheduler_; }
    Dispatcher& dispatcher() const { return dispatcher_; }

    // Called by removeSelf: deletion happens once the current callback is over.
    void scheduleDelete(DisplayObject* obj);
    void flushDeletes();

    // The font for a font file or family name at a pixel size (content units).
    QFont font(const QString& fontFileOrFamily, double pixelSize, bool bold = false);

private:
    template <typename T> T* adopt(T* obj, Group* parent);
    std::vector<QPointer<DisplayObject>> touchRoute(double x, double y) const;
    bool deliverTouch(TouchEvent& e, int touchId);
    void deliverTap(TapEvent& e, int touchId);
    void beginCallback() { ++callbackDepth_; }
    void endCallback();
    int callbackDepth_ = 0;
    TimerHandle flushTimer_;
    struct FontFace { QString family; QString style; };
    std::map<QString, FontFace> fonts_;
    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    QGraphicsScene* scene_;
    Group* stage_;
    double cw_, ch_;
    QColor bg_ = Qt::black;
    QString resourceDir_;
    double imageScale_ = 1.0;
    QPointer<DisplayObject> focus_;
    struct TouchState;
    std::unique_ptr<TouchState> touchState_;
    std::vector<QPointer<DisplayObject>> pendingDelete_;
    std::vector<QPointer<Sprite>> sprites_;
    Scope scope_{scheduler_};   // the sprites' frames and the deferred deletes
    friend class Sprite;
};

} // namespace plat
