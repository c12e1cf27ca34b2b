#pragma once
// The platform's ready-made controls, drawn with display objects: button,
// switch (on/off, checkbox and radio styles), slider, picker wheel, spinner
// and segmented control. Scroll and table views are in widget_scroll.h, the
// native text fields in native_text.h, the alert in native_alert.h.
//
// A control is a small object that lives as a Qt child of its display group:
// the group is what goes into the tree (place it, hide it, removeSelf() it)
// and the control goes with it. Control::of(group) finds the control again.
// Every listener call goes through the display's Dispatcher; a control's
// timers and frame listeners run in its scope and end with it.
#include "platform/display.h"
#include "platform/scope.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class Control : public QObject {
    Q_OBJECT
public:
    Group* group() const { return group_; }
    Display& display() const { return display_; }
    QString id() const { return group_->id; }
    // The control whose group this is, or null.
    template <typename T> static T* of(const DisplayObject* group) {
        return group ? group->findChild<T*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }

protected:
    Control(Display& display, Group* parent, const QString& id);
    // True while the group is in the tree (not removed).
    bool alive() const { return !group_->isRemoved(); }
    template <typename F> void call(const char* where, F&& f) { display_.dispatcher().run(where, std::forward<F>(f)); }
    bool inside(double contentX, double contentY) const;

    Display& display_;
    Group* group_;
    Scope scope_;               // the control's timers and frame listeners
};

// ---------------------------------------------------------------- Button

class Button;

struct ButtonEvent {
    QString phase;              // "began", "moved", "ended", "cancelled"
    Button* target = nullptr;
    double x = 0, y = 0;        // content units
    bool inside = true;         // the touch is over the button
};
using ButtonListener = std::function<void(ButtonEvent&)>;

struct ButtonOptions {
    QString id;
    QString label;
    double x = 0, y = 0;                    // the button's centre
    double width = 140, height = 40;
    double cornerRadius = 6;
    // Picture buttons: default and pressed pictures (resource names or paths);
    // without them the button is a rounded rect in the fill colours.
    QString defaultFile, overFile;
    QColor fill = QColor::fromRgbF(0.20f, 0.45f, 0.90f);
    QColor overFill = QColor::fromRgbF(0.12f, 0.30f, 0.65f);
    QColor strokeColor = Qt::transparent;
    double strokeWidth = 0;
    QColor labelColor = Qt::white;
    QColor overLabelColor = QColor(255, 255, 255, 160);
    QColor disabledLabelColor = QColor(200, 200, 200);
    QString font;
    double fontSize = 16;
    ButtonListener onPress;     // the touch began on the button
    ButtonListener onRelease;   // the touch ended over the button
    ButtonListener onEvent;     // every phase (with onPress/onRelease, called after them)
};

class Button : public Control {
    Q_OBJECT
public:
    static Button* create(Display& display, Group* parent, ButtonOptions options);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setLabel(const QString& label);
    QString label() const;
    bool isPressed() const { return pressed_; }
    Text* labelText() const { return label_; }

private:
    Button(Display& d, Group* parent, ButtonOptions o);
    bool onTouch(TouchEvent& e);
    void showPressed(bool pressed);
    void notify(const ButtonListener& fn, const QString& phase, const TouchEvent& e, bool inside);

    ButtonOptions opts_;
    Rect* bg_ = nullptr;
    Image* defaultImg_ = nullptr;
    Image* overImg_ = nullptr;
    Text* label_ = nullptr;
    bool enabled_ = true;
    bool pressed_ = false;
    int touchId_ = -1;
};

// ---------------------------------------------------------------- Switch

class Switch;

struct SwitchEvent {
    QString phase;              // "began" (onPress), "ended" (onRelease, after the flip)
    Switch* target = nullptr;
    bool isOn = false;          // the state now
};
using SwitchListener = std::function<void(SwitchEvent&)>;

struct SwitchOptions {
    QString id;
    QString style = QStringLiteral("onOff");   // "onOff", "checkbox" or "radio"
    double x = 0, y = 0;        // centre
    double width = 0, height = 0;   // 0: the style's own size (onOff 52 x 32, others 28 x 28)
    bool initialState = false;
    // A two-frame sheet (frame 1 off, frame 2 on) drawn in place of the
    // default look, for checkbox and radio styles.
    std::shared_ptr<ImageSheet> sheet;
    SwitchListener onPress;
    SwitchListener onRelease;
};

class Switch : public Control {
    Q_OBJECT
public:
    static Switch* create(Display& display, Group* parent, SwitchOptions options);

    // Sets the state without calling a listener. A radio switch turned on
    // turns off the other radio switches of its parent group.
    void setState(bool on);
    bool isOn() const { return on_; }
    QString style() const { return opts_.style; }
    void setEnabled(bool enabled) { enabled_ = enabled; group_->setAlpha(enabled ? 1.0 : 0.5); }
    bool isEnabled() const { return enabled_; }

private:
    Switch(Display& d, Group* parent, SwitchOptions o);
    bool onTouch(TouchEvent& e);
    void redraw();

    SwitchOptions opts_;
    bool on_ = false;
    bool enabled_ = true;
    bool pressed_ = false;
    Rect* track_ = nullptr;
    Circle* knob_ = nullptr;
    Path* tick_ = nullptr;
    Circle* dot_ = nullptr;
    Sprite* sprite_ = nullptr;
};

// ---------------------------------------------------------------- Slider

class Slider;

struct SliderEvent {
    QString phase;              // "moved" while the handle moves, "ended" on release
    Slider* target = nullptr;
    int value = 0;              // 0..100
};
using SliderListener = std::function<void(SliderEvent&)>;

struct SliderOptions {
    QString id;
    QString orientation = QStringLiteral("horizontal");   // or "vertical"
    double x = 0, y = 0;        // centre
    double length = 200;        // width when horizontal, height when vertical
    int value = 50;
    QColor fill = QColor::fromRgbF(0.20f, 0.45f, 0.90f);
    QColor track = QColor(200, 200, 205);
    SliderListener listener;
};

class Slider : public Control {
    Q_OBJECT
public:
    static Slider* create(Display& display, Group* parent, SliderOptions options);

    void setValue(int value);   // no listener call
    int value() const { return value_; }
    bool isVertical() const { return vertical_; }
    // The content point of a value along the track (for tests and scripts).
    QPointF pointOf(int value) const;

private:
    Slider(Display& d, Group* parent, SliderOptions o);
    bool onTouch(TouchEvent& e);
    int valueAt(double contentX, double contentY) const;
    void layout();

    SliderOptions opts_;
    bool vertical_;
    int value_;
    Rect* track_ = nullptr;
    Rect* fill_ = nullptr;
    Circle* handle_ = nullptr;
    bool dragging_ = false;
};

// ---------------------------------------------------------------- Picker wheel

class PickerWheel;

struct PickerColumn {
    QStringList labels;
    int startIndex = 1;         // 1-based
    double width = 0;           // 0: an equal share of the wheel
    QString align = QStringLiteral("center");
};

struct PickerValue {
    QString value;
    int index = 0;              // 1-based; 0 for an empty column
};

struct PickerEvent {
    PickerWheel* target = nullptr;
    int column = 0;             // 1-based column that changed
    int row = 0;                // its new 1-based selected row
};
using PickerListener = std::function<void(PickerEvent&)>;

struct PickerOptions {
    QString id;
    double x = 0, y = 0;        // centre
    double width = 280;
    double rowHeight = 36;
    int visibleRows = 5;        // odd; the middle row is the selection
    double fontSize = 18;
    QString font;
    QColor background = Qt::white;
    QColor textColor = QColor(150, 150, 150);
    QColor selectedColor = Qt::black;
    std::vector<PickerColumn> columns;
    PickerListener onValueSelected;
};

class PickerWheel : public Control {
    Q_OBJECT
public:
    static PickerWheel* create(Display& display, Group* parent, PickerOptions options);

    std::vector<PickerValue> values() const;
    int selectedIndex(int column) const;          // 1-based column and row
    void selectValue(int column, int row);        // no listener call
    int numColumns() const { return static_cast<int>(cols_.size()); }

private:
    struct Col {
        PickerColumn def;
        Group* clip = nullptr;
        Group* strip = nullptr;
        std::vector<Text*> texts;
        double left = 0, width = 0;
        int selected = 1;
        double offset = 0;                        // strip y
    };
    PickerWheel(Display& d, Group* parent, PickerOptions o);
    bool onTouch(TouchEvent& e);
    int columnAt(double localX) const;
    void place(Col& c, double offset);
    void settle(int column, int row, bool notify);
    double offsetFor(int row) const;

    PickerOptions opts_;
    std::vector<Col> cols_;
    int dragCol_ = -1;
    double dragStartOffset_ = 0;
    bool dragged_ = false;
};

// ---------------------------------------------------------------- Spinner

struct SpinnerOptions {
    QString id;
    double x = 0, y = 0;        // centre
    double width = 40, height = 40;
    QString file;               // a picture to turn; empty: a drawn ring of dots
    double deltaAngle = 30;     // degrees per step
    int incrementEvery = 50;    // ms per step
};

class Spinner : public Control {
    Q_OBJECT
public:
    static Spinner* create(Display& display, Group* parent, SpinnerOptions options);

    void start();
    void stop();
    bool isSpinning() const { return frameListener_ != 0; }
    double angle() const;

private:
    Spinner(Display& d, Group* parent, SpinnerOptions o);
    void onFrame(qint64 now);

    SpinnerOptions opts_;
    Group* wheel_ = nullptr;
    int frameListener_ = 0;
    qint64 lastStep_ = 0;
};

// ---------------------------------------------------------------- Segmented control

class SegmentedControl;

struct SegmentEvent {
    SegmentedControl* target = nullptr;
    int segmentNumber = 0;      // 1-based
    QString segmentLabel;
};
using SegmentListener = std::function<void(SegmentEvent&)>;

struct SegmentedOptions {
    QString id;
    double x = 0, y = 0;        // centre
    double segmentWidth = 90, height = 30;
    QStringList segments;
    int defaultSegment = 1;
    double fontSize = 13;
    QString font;
    QColor color = QColor::fromRgbF(0.20f, 0.45f, 0.90f);
    SegmentListener onPress;
};

class SegmentedControl : public Control {
    Q_OBJECT
public:
    static SegmentedControl* create(Display& display, Group* parent, SegmentedOptions options);

    void setActiveSegment(int number);   // no listener call
    int segmentNumber() const { return active_; }
    QString segmentLabel() const;

private:
    SegmentedControl(Display& d, Group* parent, SegmentedOptions o);
    bool onTouch(TouchEvent& e);
    void redraw();

    SegmentedOptions opts_;
    int active_ = 1;
    int touchId_ = -1;          // the touch that began on the control
    std::vector<Rect*> cells_;
    std::vector<Text*> labels_;
};

} // namespace plat
