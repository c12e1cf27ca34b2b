/*
 * Builds controls out of display objects laid out around the centre of their own group, and
 * repaints them from a few state fields. Controls that accept a touch claim the focus for it on
 * "began", follow the finger through "moved" and hand the focus back on "ended" or "cancelled".
 * State and drawing are brought up to date before a listener is called, so the listener can read
 * the control's current values. Setters called from code change the state silently; listeners hear
 * of touches only. Rows, columns and segments count from 1 for callers, with 0 for no selection.
 */
#include "platform/controls.h"

#include "platform/widget_scroll.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace plat {

namespace {

void fillOf(DisplayObject* o, const QColor& c) { o->setFillColor(c.redF(), c.greenF(), c.blueF(), c.alphaF()); }
void strokeOf(DisplayObject* o, const QColor& c, double w) {
    o->setStrokeColor(c.redF(), c.greenF(), c.blueF(), c.alphaF());
    o->setStrokeWidth(w);
}

constexpr double kDragSlop = 10.0;   // content units before a press turns into a drag

} // namespace

// ---------------------------------------------------------------- Control

Control::Control(Display& display, Group* parent, const QString& id)
    : display_(display), group_(display.newGroup(parent)), scope_(display.scheduler()) {
    group_->id = id;
    setParent(group_);
}

// Tests the group's bounding box in content units, edges included, so the cut-off corner of a
// rounded button still counts as inside.
bool Control::inside(double x, double y) const {
    const QRectF b = group_->contentBounds();
    return x >= b.left() && x <= b.right() && y >= b.top() && y <= b.bottom();
}

// ---------------------------------------------------------------- Button

Button* Button::create(Display& display, Group* parent, ButtonOptions options) {
    return new Button(display, parent, std::move(options));
}

// The base class is built before opts_, so o.id is still intact when it is read here, although o
// is moved from right after. The other constructors below rely on the same order.
Button::Button(Display& d, Group* parent, ButtonOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    group_->setPos(opts_.x, opts_.y);
    // Only one of the two looks is built: a pair of pictures or a drawn box. showPressed() tells
    // them apart by which pointers are set.
    if (!opts_.defaultFile.isEmpty()) {
        defaultImg_ = d.newImageRect(group_, opts_.defaultFile, opts_.width, opts_.height);
        // Without a picture for the pressed state the default one is used twice, so showPressed()
        // can swap the two with no special case.
        overImg_ = d.newImageRect(group_, opts_.overFile.isEmpty() ? opts_.defaultFile : opts_.overFile,
                                  opts_.width, opts_.height);
        overImg_->setVisible(false);
    } else {
        bg_ = d.newRoundedRect(group_, 0, 0, opts_.width, opts_.height, opts_.cornerRadius);
        fillOf(bg_, opts_.fill);
        if (opts_.strokeWidth > 0) strokeOf(bg_, opts_.strokeColor, opts_.strokeWidth);
    }
    TextOptions t;
    t.text = opts_.label;
    t.font = opts_.font;
    t.fontSize = opts_.fontSize;
    t.align = QStringLiteral("center");
    label_ = d.newText(group_, t);
    fillOf(label_, opts_.labelColor);
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && pressed_) {
        display_.setFocus(nullptr, touchId_);
        touchId_ = -1;
    }
    // Runs when enabling too, because showPressed() also picks the label colour. It reads enabled_
    // for that, which is why enabled_ is set first.
    showPressed(false);
}

void Button::setLabel(const QString& label) {
    opts_.label = label;
    label_->setText(label);
}

QString Button::label() const { return label_->text(); }

void Button::showPressed(bool pressed) {
    pressed_ = pressed;
    if (bg_) fillOf(bg_, pressed ? opts_.overFill : opts_.fill);
    if (defaultImg_) {
        defaultImg_->setVisible(!pressed);
        overImg_->setVisible(pressed);
    }
    // Disabled wins over pressed, and pressed over the normal colour.
    fillOf(label_, !enabled_ ? opts_.disabledLabelColor : pressed ? opts_.overLabelColor : opts_.labelColor);
}

void Button::notify(const ButtonListener& fn, const QString& phase, const TouchEvent& e, bool in) {
    if (!fn) return;
    ButtonEvent be{phase, this, e.x, e.y, in};
    call("button", [&] { fn(be); });
}

// One finger at a time works the button: touchId_ holds its id from "began" on, and -1 means that
// no finger is down.
bool Button::onTouch(TouchEvent& e) {
    if (!enabled_) return false;
    if (e.phase == QLatin1String("began")) {
        // A second finger on a button already held is swallowed without a new press, so it can
        // neither restart nor end the first one.
        if (touchId_ >= 0) return true;
        touchId_ = e.id;
        display_.setFocus(group_, e.id);
        showPressed(true);
        notify(opts_.onPress, e.phase, e, true);
        notify(opts_.onEvent, e.phase, e, true);
        return true;
    }
    if (e.id != touchId_) return false;
    const bool in = inside(e.x, e.y);
    if (e.phase == QLatin1String("moved")) {
        // A finger that starts to drag inside a scroll view scrolls it instead.
        for (Group* g = group_->parentGroup(); g; g = g->parentGroup()) {
            ScrollView* sv = Control::of<ScrollView>(g);
            // The walk goes outwards and passes over scroll views that do not scroll for this
            // movement, so an outer view can still get a drag that an inner one has no use for.
            if (!sv || !sv->scrollsFor(e.x - e.xStart, e.y - e.yStart)) continue;
            display_.setFocus(nullptr, e.id);
            touchId_ = -1;
            showPressed(false);
            // The listener gets a copy marked "cancelled", because the event itself goes on to the
            // scroll view and must keep its own phase. onRelease is not called: a press that
            // became a scroll is no click.
            TouchEvent cancel = e;
            cancel.phase = QStringLiteral("cancelled");
            notify(opts_.onEvent, cancel.phase, cancel, false);
            sv->takeFocus(e);
            return true;
        }
        // Sliding off the button drops the pressed look and sliding back restores it; the finger
        // stays tracked in both cases.
        showPressed(in);
        notify(opts_.onEvent, e.phase, e, in);
        return true;
    }
    // "ended" or "cancelled"
    display_.setFocus(nullptr, e.id);
    // The button is back at rest before the listeners run, so one that changes the label or the
    // enabled state works on a settled button.
    touchId_ = -1;
    showPressed(false);
    // Only a finger lifted inside is a release. One lifted outside, or a cancelled touch, reaches
    // onEvent alone, with its own phase.
    const bool released = e.phase == QLatin1String("ended") && in;
    if (released) notify(opts_.onRelease, e.phase, e, in);
    notify(opts_.onEvent, e.phase, e, in);
    return true;
}

// ---------------------------------------------------------------- Switch

Switch* Switch::create(Display& display, Group* parent, SwitchOptions options) {
    return new Switch(display, parent, std::move(options));
}

Switch::Switch(Display& d, Group* parent, SwitchOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    on_ = opts_.initialState;
    const bool onOff = opts_.style == QLatin1String("onOff");
    // A size of zero or less means the default for the style. The result is written back into
    // opts_, since redraw() computes the knob's place from it.
    if (opts_.width <= 0) opts_.width = onOff ? 52 : 28;
    if (opts_.height <= 0) opts_.height = onOff ? 32 : 28;
    const double w = opts_.width, h = opts_.height;
    group_->setPos(opts_.x, opts_.y);
    // A loaded sheet takes precedence over the style, with frame 1 for off and frame 2 for on. A
    // sheet that is not loaded falls through to the drawn looks, where a style other than "onOff"
    // and "radio" becomes a tick box.
    if (opts_.sheet && opts_.sheet->isLoaded()) {
        sprite_ = d.newSprite(group_, opts_.sheet,
                              {SpriteSequence{QStringLiteral("off"), {1}}, SpriteSequence{QStringLiteral("on"), {2}}});
        sprite_->setSize(w, h);
    } else if (onOff) {
        track_ = d.newRoundedRect(group_, 0, 0, w, h, h / 2);
        // The knob stays 2 units clear of the track's edge: at a height of 32 the track's ends
        // have radius 16 and the knob 14.
        knob_ = d.newCircle(group_, 0, 0, h / 2 - 2);
        knob_->setFillColor(1, 1, 1);
        strokeOf(knob_, QColor(0, 0, 0, 40), 0.5);
    } else if (opts_.style == QLatin1String("radio")) {
        auto* ring = d.newCircle(group_, 0, 0, std::min(w, h) / 2 - 1);
        ring->setFillColor(1, 1, 1);
        strokeOf(ring, QColor(120, 120, 130), 1.5);
        dot_ = d.newCircle(group_, 0, 0, std::min(w, h) / 4);
        fillOf(dot_, QColor::fromRgbF(0.20f, 0.45f, 0.90f));
    } else {
        track_ = d.newRoundedRect(group_, 0, 0, w - 2, h - 2, 4);
        // The tick is one bent line. In a box of 28 by 28 it runs from (-7.84, 0) down to (-2.24,
        // 6.16) and up to (8.4, -7), as y grows downwards.
        tick_ = d.newLine(group_, -w * 0.28, 0, -w * 0.08, h * 0.22);
        tick_->append(w * 0.3, -h * 0.25);
        strokeOf(tick_, Qt::white, std::max(2.0, w / 9));
    }
    redraw();
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

// Repaints whichever parts the constructor made. The track belongs to both the sliding switch and
// the tick box, so the knob and the tick, not the track, decide how it is coloured.
void Switch::redraw() {
    const double w = opts_.width, h = opts_.height;
    if (sprite_) sprite_->setSequence(on_ ? QStringLiteral("on") : QStringLiteral("off"));
    if (knob_) {
        fillOf(track_, on_ ? QColor(76, 217, 100) : QColor(215, 215, 220));
        // The knob's centre stops half a height short of the end, which puts it on the centre of
        // the track's round end. At 52 by 32 that is x = 10 for on and x = -10 for off.
        knob_->setX(on_ ? w / 2 - h / 2 : -w / 2 + h / 2);
    }
    if (tick_) {
        fillOf(track_, on_ ? QColor::fromRgbF(0.20f, 0.45f, 0.90f) : QColor(Qt::white));
        strokeOf(track_, on_ ? QColor::fromRgbF(0.20f, 0.45f, 0.90f) : QColor(120, 120, 130), 1.5);
        tick_->setVisible(on_);
    }
    if (dot_) dot_->setVisible(on_);
}

// Turning a radio switch on turns off the other radio switches directly under the same parent
// group, so the parent group is what defines a set. Turning one off leaves the others alone, and a
// set can then have none on.
void Switch::setState(bool on) {
    on_ = on;
    redraw();
    if (on && opts_.style == QLatin1String("radio") && group_->parentGroup()) {
        for (DisplayObject* sibling : group_->parentGroup()->children()) {
            Switch* other = Control::of<Switch>(sibling);
            if (other && other != this && other->style() == QLatin1String("radio") && other->on_) {
                // The field is set directly instead of through setState(), and no listener hears
                // of it. The owner of the set learns of the change from the switch that was turned
                // on.
                other->on_ = false;
                other->redraw();
            }
        }
    }
}

bool Switch::onTouch(TouchEvent& e) {
    if (!enabled_) {
        // Turned off under the finger: the touch ends here without a flip,
        // and the focus goes back to the screen.
        if (!pressed_ || e.phase == QLatin1String("began") || e.phase == QLatin1String("moved")) return false;
        pressed_ = false;
        display_.setFocus(nullptr, e.id);
        return true;
    }
    if (e.phase == QLatin1String("began")) {
        pressed_ = true;
        display_.setFocus(group_, e.id);
        if (opts_.onPress) {
            // onPress reports the state before the flip, onRelease the state after it.
            SwitchEvent se{e.phase, this, on_};
            call("switch", [&] { opts_.onPress(se); });
        }
        return true;
    }
    // Without a "began" of its own the switch ignores the event, so a finger sliding in from
    // elsewhere cannot flip it.
    if (!pressed_) return false;
    if (e.phase == QLatin1String("moved")) return true;
    pressed_ = false;
    display_.setFocus(nullptr, e.id);
    if (e.phase == QLatin1String("ended") && inside(e.x, e.y)) {
        const bool radio = opts_.style == QLatin1String("radio");
        // A tap never turns a radio switch off; that happens through a sibling or from code.
        // onRelease is called even when the radio switch was on already.
        setState(radio ? true : !on_);
        if (opts_.onRelease) {
            SwitchEvent se{e.phase, this, on_};
            call("switch", [&] { opts_.onRelease(se); });
        }
    }
    return true;
}

// ---------------------------------------------------------------- Slider

Slider* Slider::create(Display& display, Group* parent, SliderOptions options) {
    return new Slider(display, parent, std::move(options));
}

// vertical_ and value_ are computed from opts_, so opts_ has to be declared before both of them in
// the class.
Slider::Slider(Display& d, Group* parent, SliderOptions o)
    : Control(d, parent, o.id), opts_(std::move(o)), vertical_(opts_.orientation == QLatin1String("vertical")),
      value_(std::clamp(opts_.value, 0, 100)) {
    group_->setPos(opts_.x, opts_.y);
    const double len = opts_.length;
    // A clear strip wider than the track takes the touches.
    auto* hit = vertical_ ? d.newRect(group_, 0, 0, 32, len + 24) : d.newRect(group_, 0, 0, len + 24, 32);
    hit->setFillColor(0, 0, 0, 0);
    track_ = vertical_ ? d.newRoundedRect(group_, 0, 0, 6, len, 3) : d.newRoundedRect(group_, 0, 0, len, 6, 3);
    fillOf(track_, opts_.track);
    fill_ = d.newRoundedRect(group_, 0, 0, 6, 6, 3);
    fillOf(fill_, opts_.fill);
    handle_ = d.newCircle(group_, 0, 0, 12);
    handle_->setFillColor(1, 1, 1);
    strokeOf(handle_, QColor(0, 0, 0, 60), 1);
    layout();
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

// Places the fill and the handle from value_ alone. The fill is anchored at the zero end and grows
// from there: with a length of 200 and a value of 25 it is 50 long, and the handle sits at x =
// -50, or at y = 50 when vertical.
void Slider::layout() {
    const double len = opts_.length;
    const double f = value_ / 100.0;
    if (vertical_) {
        // 0 at the bottom, 100 at the top.
        fill_->setAnchor(0.5, 1.0);
        fill_->setPos(0, len / 2);
        fill_->setSize(6, std::max(0.0, f * len));
        handle_->setPos(0, len / 2 - f * len);
    } else {
        fill_->setAnchor(0.0, 0.5);
        fill_->setPos(-len / 2, 0);
        fill_->setSize(std::max(0.0, f * len), 6);
        handle_->setPos(-len / 2 + f * len, 0);
    }
    fill_->setVisible(value_ > 0);
}

void Slider::setValue(int value) {
    value_ = std::clamp(value, 0, 100);
    layout();
}

// Gives the content position of the handle's centre for a value, the reverse of valueAt(), without
// moving the handle.
QPointF Slider::pointOf(int value) const {
    const double f = std::clamp(value, 0, 100) / 100.0, len = opts_.length;
    return vertical_ ? group_->localToContent(0, len / 2 - f * len) : group_->localToContent(-len / 2 + f * len, 0);
}

// Converts to the group's own coordinates first, so the slider's place on the screen drops out.
// With a length of 200, a local x of -50 gives (-50 + 100) / 200 = 0.25 and so 25; an x of 130
// gives 1.15, which is cut to 1 and so 100. The length is a divisor and must be greater than zero.
int Slider::valueAt(double cx, double cy) const {
    const QPointF p = group_->contentToLocal(cx, cy);
    const double len = opts_.length;
    const double f = vertical_ ? (len / 2 - p.y()) / len : (p.x() + len / 2) / len;
    return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * 100));
}

// There is no drag threshold: the handle jumps to the finger on "began", and each later event sets
// the value from the finger's position, even beside the track.
bool Slider::onTouch(TouchEvent& e) {
    const bool began = e.phase == QLatin1String("began");
    if (began) {
        dragging_ = true;
        display_.setFocus(group_, e.id);
    }
    if (!dragging_) return false;
    const bool done = e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled");
    const int before = value_;
    // A cancelled touch brings no usable position, so the value stays where the last move left it;
    // it does not return to where the drag began.
    if (e.phase != QLatin1String("cancelled")) setValue(valueAt(e.x, e.y));
    if (done) {
        dragging_ = false;
        display_.setFocus(nullptr, e.id);
    }
    // The first and the last event are reported even if the value is unchanged, the moves between
    // them only when the rounded value differs. The listener sees two phases: "began" arrives as
    // "moved" and "cancelled" as "ended".
    if (opts_.listener && (done || began || value_ != before)) {
        SliderEvent se{done ? QStringLiteral("ended") : QStringLiteral("moved"), this, value_};
        call("slider", [&] { opts_.listener(se); });
    }
    return true;
}

// ---------------------------------------------------------------- Picker wheel

PickerWheel* PickerWheel::create(Display& display, Group* parent, PickerOptions options) {
    return new PickerWheel(display, parent, std::move(options));
}

PickerWheel::PickerWheel(Display& d, Group* parent, PickerOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    if (opts_.visibleRows < 1) opts_.visibleRows = 1;
    // The number of rows has to be odd for one to sit in the middle of the band: 4 becomes 5, and
    // 0 has already become 1.
    if (opts_.visibleRows % 2 == 0) ++opts_.visibleRows;
    group_->setPos(opts_.x, opts_.y);
    const double H = opts_.rowHeight * opts_.visibleRows, W = opts_.width;
    auto* bg = d.newRect(group_, 0, 0, W, H);
    fillOf(bg, opts_.background);

    double fixed = 0;
    int flexible = 0;
    for (const auto& c : opts_.columns) {
        if (c.width > 0) fixed += c.width;
        else ++flexible;
    }
    // Columns without a width share what the fixed ones leave. In a wheel 300 wide with one column
    // of 100 and two flexible ones, each of the two gets 100. If the fixed columns fill the wheel,
    // the share is 0, not negative.
    const double share = flexible ? std::max(0.0, W - fixed) / flexible : 0;
    double left = -W / 2;
    for (const auto& def : opts_.columns) {
        Col c;
        c.def = def;
        c.left = left;
        c.width = def.width > 0 ? def.width : share;
        left += c.width;
        c.clip = d.newGroup(group_);
        // The clip group's origin is the column's left edge at the wheel's middle height. The
        // strip of rows moves inside it, and the clip hides the rows beyond the wheel.
        c.clip->setPos(c.left, 0);
        c.clip->setClip(QRectF(0, -H / 2, c.width, H));
        c.strip = d.newGroup(c.clip);
        for (int i = 0; i < def.labels.size(); ++i) {
            TextOptions t;
            t.text = def.labels[i];
            t.font = opts_.font;
            t.fontSize = opts_.fontSize;
            t.align = def.align;
            t.width = std::max(1.0, c.width - 12);
            Text* text = d.newText(c.strip, t);
            const double ax = def.align == QLatin1String("left") ? 0.0 : def.align == QLatin1String("right") ? 1.0 : 0.5;
            text->setAnchor(ax, 0.5);
            // Row i lies i row heights below the strip's origin, so a strip at y = 0 shows the
            // first row in the band. The anchor follows the alignment inside a margin of 6: in a
            // column 100 wide, x is 6 for left, 50 for centre and 94 for right.
            text->setPos(6 + ax * (c.width - 12), i * opts_.rowHeight);
            c.texts.push_back(text);
        }
        // An empty column keeps 0 as its selection; values() and selectedIndex() rely on that.
        c.selected = def.labels.isEmpty() ? 0 : std::clamp(def.startIndex, 1, int(def.labels.size()));
        cols_.push_back(std::move(c));
    }
    // The selection band.
    for (double y : {-opts_.rowHeight / 2, opts_.rowHeight / 2}) {
        auto* line = d.newLine(group_, -W / 2, y, W / 2, y);
        strokeOf(line, QColor(150, 150, 150), 1);
    }
    // Moves each strip to its start row and colours the rows, without calling the listener.
    for (size_t i = 0; i < cols_.size(); ++i) settle(int(i) + 1, cols_[i].selected, false);
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

// The strip's y that brings a row into the band: with rows 40 high, row 1 needs 0 and row 3 needs
// -80.
double PickerWheel::offsetFor(int row) const { return -(row - 1) * opts_.rowHeight; }

// Moves the strip and highlights the row nearest the band, but leaves c.selected alone, so a drag
// can still be cancelled. With rows 40 high, an offset of -70 gives 1.75, rounded to 2, and so
// highlights row 3.
void PickerWheel::place(Col& c, double offset) {
    c.offset = offset;
    c.strip->setY(offset);
    const int centre = static_cast<int>(std::lround(-offset / opts_.rowHeight)) + 1;
    for (size_t i = 0; i < c.texts.size(); ++i) {
        fillOf(c.texts[i], int(i) + 1 == centre ? opts_.selectedColor : opts_.textColor);
    }
}

// The one place after construction where a selection changes, for touches and for code. A column
// out of range or without rows is ignored, while a row out of range is moved to the nearest end.
// The listener is called only if asked for and if the row really changed.
void PickerWheel::settle(int column, int row, bool notify) {
    if (column < 1 || column > numColumns()) return;
    Col& c = cols_[size_t(column - 1)];
    if (c.texts.empty()) return;
    row = std::clamp(row, 1, int(c.texts.size()));
    const bool changed = row != c.selected;
    c.selected = row;
    place(c, offsetFor(row));
    if (notify && changed && opts_.onValueSelected) {
        PickerEvent pe{this, column, row};
        call("picker", [&] { opts_.onValueSelected(pe); });
    }
}

// Returns an index from 0, unlike the column numbers that settle() takes, or -1 outside the
// columns. A point on the border of two columns belongs to the left one.
int PickerWheel::columnAt(double localX) const {
    for (size_t i = 0; i < cols_.size(); ++i)
        if (localX >= cols_[i].left && localX <= cols_[i].left + cols_[i].width) return int(i);
    return -1;
}

bool PickerWheel::onTouch(TouchEvent& e) {
    const QPointF p = group_->contentToLocal(e.x, e.y);
    if (e.phase == QLatin1String("began")) {
        dragCol_ = columnAt(p.x());
        if (dragCol_ < 0) return false;
        display_.setFocus(group_, e.id);
        // Moves are measured from the start of the touch, so the offset at that moment is kept as
        // their base.
        dragStartOffset_ = cols_[size_t(dragCol_)].offset;
        dragged_ = false;
        return true;
    }
    if (dragCol_ < 0) return false;
    Col& c = cols_[size_t(dragCol_)];
    const double dy = e.y - e.yStart;
    // Once set, this stays set until the next touch: a finger that moved 10 units and came back
    // still ends a drag, not a tap.
    if (std::abs(dy) >= kDragSlop) dragged_ = true;
    // The strip may be pulled half a row past either end. With 5 rows 40 high the range is -180 to
    // 20. Releasing at 20 computes row 0 and at -180 row 6, which settle() brings back to 1 and 5.
    // For an empty column lo equals hi, so the range stays valid for std::clamp.
    const double lo = offsetFor(int(c.texts.size())) - opts_.rowHeight / 2, hi = opts_.rowHeight / 2;
    if (e.phase == QLatin1String("moved")) {
        if (dragged_) place(c, std::clamp(dragStartOffset_ + dy, lo, hi));
        return true;
    }
    const int col = dragCol_ + 1;
    dragCol_ = -1;
    display_.setFocus(nullptr, e.id);
    if (e.phase == QLatin1String("cancelled")) {
        // The drag never touched c.selected, so the strip can return to the row chosen before, and
        // no listener is called.
        place(c, offsetFor(c.selected));
        return true;
    }
    if (dragged_) {
        const double off = std::clamp(dragStartOffset_ + dy, lo, hi);
        settle(col, static_cast<int>(std::lround(-off / opts_.rowHeight)) + 1, true);
    } else {
        // A tap on a row above or below the band turns that row to the middle.
        settle(col, c.selected + static_cast<int>(std::lround(p.y() / opts_.rowHeight)), true);
    }
    return true;
}

// Gives one entry per column in order. An empty column yields a default entry, so that the
// positions still match the columns.
std::vector<PickerValue> PickerWheel::values() const {
    std::vector<PickerValue> out;
    for (const Col& c : cols_)
        out.push_back(c.selected > 0 ? PickerValue{c.def.labels[c.selected - 1], c.selected} : PickerValue{});
    return out;
}

int PickerWheel::selectedIndex(int column) const {
    return column >= 1 && column <= numColumns() ? cols_[size_t(column - 1)].selected : 0;
}

void PickerWheel::selectValue(int column, int row) { settle(column, row, false); }

// ---------------------------------------------------------------- Spinner

Spinner* Spinner::create(Display& display, Group* parent, SpinnerOptions options) {
    return new Spinner(display, parent, std::move(options));
}

Spinner::Spinner(Display& d, Group* parent, SpinnerOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    group_->setPos(opts_.x, opts_.y);
    wheel_ = d.newGroup(group_);
    if (!opts_.file.isEmpty()) {
        d.newImageRect(wheel_, opts_.file, opts_.width, opts_.height);
    } else {
        const double r = std::min(opts_.width, opts_.height) / 2;
        constexpr int kDots = 12;
        for (int i = 0; i < kDots; ++i) {
            // Starting at -90 degrees puts the first dot at the top, and the rest follow
            // clockwise. Their opacity climbs from 0.15 to 1, which gives the ring its fading
            // tail.
            const double a = qDegreesToRadians(i * 360.0 / kDots - 90);
            auto* dot = d.newCircle(wheel_, std::cos(a) * r * 0.75, std::sin(a) * r * 0.75, r * 0.13);
            dot->setFillColor(0.45, 0.45, 0.5, 0.15 + 0.85 * i / (kDots - 1));
        }
    }
}

// A second start is ignored, so the wheel never turns at double speed. Taking the time anew keeps
// the pause since stop() from being caught up in one jump.
void Spinner::start() {
    if (frameListener_) return;
    lastStep_ = display_.scheduler().getTimer();
    frameListener_ = scope_.addEnterFrame([this](const FrameEvent& e) { onFrame(e.time); });
}

void Spinner::stop() {
    if (!frameListener_) return;
    scope_.removeEnterFrame(frameListener_);
    frameListener_ = 0;
}

double Spinner::angle() const { return wheel_->rotation(); }

// Turns in whole steps and carries the rest over, so the speed does not depend on the frame rate.
// With a step every 50 ms, 120 ms make 2 steps, lastStep_ moves on by 100 and 20 ms count towards
// the next one. An interval of zero or less leaves the wheel still and is kept out of the
// division.
void Spinner::onFrame(qint64 now) {
    if (!alive() || opts_.incrementEvery <= 0) return;
    const qint64 steps = (now - lastStep_) / opts_.incrementEvery;
    if (steps <= 0) return;
    lastStep_ += steps * opts_.incrementEvery;
    wheel_->setRotation(std::fmod(wheel_->rotation() + steps * opts_.deltaAngle, 360.0));
}

// ---------------------------------------------------------------- Segmented control

SegmentedControl* SegmentedControl::create(Display& display, Group* parent, SegmentedOptions options) {
    return new SegmentedControl(display, parent, std::move(options));
}

SegmentedControl::SegmentedControl(Display& d, Group* parent, SegmentedOptions o)
    : Control(d, parent, o.id), opts_(std::move(o)) {
    group_->setPos(opts_.x, opts_.y);
    const int n = int(opts_.segments.size());
    const double total = n * opts_.segmentWidth;
    for (int i = 0; i < n; ++i) {
        // The row of cells is centred on the group: three segments 80 wide have their centres at
        // -80, 0 and 80.
        const double cx = -total / 2 + (i + 0.5) * opts_.segmentWidth;
        Rect* cell = d.newRect(group_, cx, 0, opts_.segmentWidth, opts_.height);
        strokeOf(cell, opts_.color, 1);
        cells_.push_back(cell);
        TextOptions t;
        t.text = opts_.segments[i];
        t.font = opts_.font;
        t.fontSize = opts_.fontSize;
        t.align = QStringLiteral("center");
        Text* label = d.newText(group_, t);
        label->setPos(cx, 0);
        labels_.push_back(label);
    }
    // 0 is kept for a control without segments; otherwise a default out of range moves to the
    // nearest segment.
    active_ = n ? std::clamp(opts_.defaultSegment, 1, n) : 0;
    redraw();
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

void SegmentedControl::redraw() {
    for (size_t i = 0; i < cells_.size(); ++i) {
        const bool on = int(i) + 1 == active_;
        fillOf(cells_[i], on ? opts_.color : QColor(Qt::white));
        fillOf(labels_[i], on ? QColor(Qt::white) : opts_.color);
    }
}

// Unlike the default segment, a number out of range is ignored and the active segment stays.
void SegmentedControl::setActiveSegment(int number) {
    if (number < 1 || number > int(cells_.size())) return;
    active_ = number;
    redraw();
}

QString SegmentedControl::segmentLabel() const {
    return active_ >= 1 && active_ <= opts_.segments.size() ? opts_.segments[active_ - 1] : QString();
}

bool SegmentedControl::onTouch(TouchEvent& e) {
    if (e.phase == QLatin1String("began")) {
        touchId_ = e.id;
        display_.setFocus(group_, e.id);
        return true;
    }
    // A finger that began elsewhere and only ends here selects nothing.
    if (e.id != touchId_) return false;
    if (e.phase == QLatin1String("moved")) return true;
    touchId_ = -1;
    display_.setFocus(nullptr, e.id);
    if (e.phase != QLatin1String("ended")) return true;
    const QPointF p = group_->contentToLocal(e.x, e.y);
    const double total = cells_.size() * opts_.segmentWidth;
    // A finger lifted outside the cells changes nothing, but the event still counts as handled,
    // since the touch began here.
    if (std::abs(p.y()) > opts_.height / 2 || p.x() < -total / 2 || p.x() > total / 2) return true;
    // With three segments 80 wide, x = 10 gives 130 / 80, cut to 1, and so segment 2. The right
    // edge at x = 120 would give 4, which the clamp turns into 3.
    const int n = std::clamp(int((p.x() + total / 2) / opts_.segmentWidth) + 1, 1, int(cells_.size()));
    setActiveSegment(n);
    // Called for a tap on the segment already active too, so a listener that wants changes only
    // has to compare for itself.
    if (opts_.onPress) {
        SegmentEvent se{this, n, segmentLabel()};
        call("segmented control", [&] { opts_.onPress(se); });
    }
    return true;
}

} // namespace plat
