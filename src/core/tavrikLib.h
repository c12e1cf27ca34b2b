#pragma once
// The UI toolkit every screen uses: the modal alert and its edit-box variant,
// help bubbles, the toast, the headband readiness check, sprite buttons and
// touch listeners, the checkbox and the slider, screen captures, the switch
// for the main screen's bottom bar, the named palette, the colour ramp, the
// small pie chart, the connectivity checks and the legacy protocol table.
//
// One TavrikLib object lives in the app context. Its dialogs and toasts are
// display groups in the scene manager's top layer, which stays above every
// scene and overlay, so an alert stays on top until it closes. Every callback the toolkit calls runs through
// the platform's Dispatcher, whose error sink (the app context's error log)
// records each escaping exception. Its text fields take the keyboard focus
// through the platform's Keyboard. Its timers, delayed calls and transitions
// run in its own scope and end with it; the shared state it keeps
// (isChartPageActive, allProtocolsTbl) and the bottom bar it switches
// (bottomBarGrp) are AppState fields.
//
// The sources are one per section beside this header: tavrikLib.cpp (the
// object, the dialogs' shared pieces and the utilities), tavrikLib_alerts,
// _tooltips (tooltips, toast, readiness), _buttons (buttons and touch),
// _controls (check box and slider), _screenshots, _palette (palette, colour
// ramp, pie chart), _protocols, _connectivity and _overlays (the overlays no
// screen opens yet).
#include "platform/display.h"
#include "platform/image_tools.h"
#include "platform/native_text.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppStrings;
class SettingsData;
struct AppState;

namespace plat {
class Platform;
class Reachability;
class TcpSocket;
class Transitions;
class WidgetHost;
} // namespace plat

namespace tavrik {

// ---------------------------------------------------------------- palette

// Red, green and blue from 0 to 1.
using Color = std::vector<double>;

// A new list with the colour's components, or nothing for a name the
// palette lacks. The 23 names are paletteNames().
std::optional<Color> getColor(const QString& name);
const QStringList& paletteNames();

// Green (low values) through yellow to red (high values) for 10..90: the
// ramp of utils::hsl as a colour list.
Color hsl(double value);

// ---------------------------------------------------------------- pie chart

struct PieSlice {
    double percentage = 0;
    Color color;
};

// Start angle and sweep in degrees (0 points right, clockwise on screen).
struct PieSector {
    double start = 0;
    double sweep = 0;
    Color color;
};

// Drops slices of 0 or less from the caller's list and turns a slice of
// exactly 100 into 99.9 (both in the caller's list), then lays the slices
// out clockwise from straight up.
std::vector<PieSector> layOutPie(std::vector<PieSlice>& values);

// The ray angles of a slice's outline: start, middle and end for a sweep up
// to 180 degrees; start, four intermediate rays and end for a larger one.
std::vector<double> pieRays(double start, double sweep);

// ---------------------------------------------------------------- legacy protocol table

// "Warm Up/Evaluate" and "Warm Up" become "Stabilize", "Evaluate" "Easy",
// "Train 2" "Medium", "Advanced" "Hard"; then the last entry named
// "Train 1" is removed.
QJsonArray migrateLegacyProtocols(QJsonArray table);

// The four built-in legacy protocols.
QJsonArray legacyFactoryProtocols();

// ---------------------------------------------------------------- distress score rows

struct SudRow {
    QString text;   // as listed
    int score;      // -1 for "Not entering a SUD Score"
};
const std::vector<SudRow>& sudRows();
// The row's words without the leading number, commas as semicolons.
QString sudTextForRow(const SudRow& row);
// The note that goes with a session: score words and note joined by " : ".
QString fullNoteFor(int sudScore, const QString& sudText, const QString& note);

// ---------------------------------------------------------------- records

// What a button release hands to a dialog's callback.
struct ButtonRelease {
    QString phase = QStringLiteral("ended");
    double x = 0, y = 0;
    int id = 0;                                   // the button: 1 (left or only) or 2
    QPointer<plat::DisplayObject> target;         // the button's display object
    // The session-note dialog's extras.
    QString SUDText;
    int SUDScore = -1;
};
using ReleaseCallback = std::function<void(const ButtonRelease&)>;

class CheckBox;
struct CheckBoxEvent {
    QString phase = QStringLiteral("ended");
    QPointer<CheckBox> target;
    bool isOn = false;                            // the new state
};
using CheckBoxCallback = std::function<void(const CheckBoxEvent&)>;

// The start-up's display globals the toolkit lays out with.
struct ToolkitConfig {
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
    double topBarHeight = 35;
    bool isiPad = false;
    QString appBuild;
    QString connectivityHost;                     // for the TCP test; empty: the test fails at once
    quint16 connectivityPort = 80;
    bool isiPhoneX = false;                       // tall phone: the menu panel follows the screen's top edge
    QString freeTrainingPage;                     // the maker's free-training page (a deployment setting)
};

// ---------------------------------------------------------------- dialogs

struct AlertOptions {
    std::optional<QString> title;                 // absent: "Orvell"; an empty text stays empty
    std::optional<QString> message1;              // absent: "Alert Message!"
    QString message2;
    QString button1;                              // looked up in the string table
    std::optional<QString> button2;               // absent: one button
    ReleaseCallback onComplete;
    bool largeText = false;
    QString placement;                            // "tr", "bc", "tc", "cc"; anything else: centred
    bool fitToText = false;
    bool warning = false;
    double autoCloseSeconds = 0;                  // 0: never
    QString message2Align = QStringLiteral("center");
    bool tall = false;
};

// A shown alert. Callers may restyle it while it is up.
struct Alert {
    QPointer<plat::Group> group;
    QPointer<plat::Rect> bg;
    QPointer<plat::Image> titleIcon;
    QPointer<plat::Text> titleText;
    QPointer<plat::Text> msgText1;
    QPointer<plat::Text> msgText2;
    plat::TimerHandle timer;                      // a caller's own timer; a button release cancels it
    // Replaces the title icon by "images/popup_icons/<file>".
    void updateTitleIcon(const QString& file);
    bool isOpen() const { return !closing && group && !group->isRemoved(); }

    // --- internal ---
    plat::Display* display = nullptr;
    bool closing = false;
    plat::TimerHandle autoClose;
};

struct EditBoxOptions {
    std::optional<QString> title;                 // absent: "Orvell"; "Enter Email": the e-mail mode
    QString message;                              // not shown
    QStringList buttons;                          // one or two labels, shown as they are
    ReleaseCallback onComplete;
    bool screenshot = false;                      // capture the screen before the dialog goes
};

struct ToolTipOptions {
    plat::Group* parent = nullptr;                // required: the tooltip goes into it
    double x = 0, y = 0;                          // the point the bubble refers to
    std::optional<QString> title;                 // absent: "Orvell"
    QString checkText;
    QString buttonLabel;                          // shown as it is
    ReleaseCallback onButton;
    CheckBoxCallback onCheck;
    bool mirror = false;
    bool vertical = false;
    QString text;                                 // the bottom tooltip's text
};

struct ToolTip {
    QPointer<plat::Group> group;
    QPointer<plat::Image> bubble;
    QPointer<plat::Rect> box;                     // the bottom tooltip's box
    QPointer<plat::Text> titleText;
    QPointer<CheckBox> checkBox;
    QPointer<plat::Text> checkText;
    QPointer<plat::Group> button;
    plat::TimerHandle timer;                      // a caller's own timer; the button release cancels it
    bool closing = false;
};

// ---------------------------------------------------------------- buttons

// A button drawn from a sprite sheet whose frames show its states.
class SpriteButton : public QObject {
    Q_OBJECT
public:
    plat::Sprite* sprite() const { return sprite_; }
    bool isEnabled = false;
    QString label;
    QString lastFrame = QStringLiteral("disabled");
    QString myName;
    bool isFocus = false;

    // Shows "default" when enabled, else "disabled".
    void setEnabled(bool enabled);
    QString getLabel() const { return label; }
    void setLabel(const QString& text) { label = text; }
    // Shows a picture: "disabled", "pressed", "default", "red", "yellow".
    void show(const QString& picture);
    // Ends the press: the touch focus goes and isFocus clears.
    void releaseFocus();

private:
    friend class TavrikLib;
    SpriteButton(plat::Sprite* sprite) : QObject(sprite), sprite_(sprite) {}
    plat::Sprite* sprite_;
};

// The state that widgetTouchListener hangs on an object.
class TouchButton : public QObject {
    Q_OBJECT
public:
    plat::DisplayObject* object() const { return obj_; }
    bool isEnabled = true;
    bool isFocus = false;
    int timeClickedSecond = 0;
    plat::TimerHandle timer;
    // Opacity 1 when enabled, 0.35 when not.
    void setEnabled(bool enabled);
    void releaseFocus();

private:
    friend class TavrikLib;
    TouchButton(plat::DisplayObject* obj) : QObject(obj), obj_(obj) {}
    plat::DisplayObject* obj_;
};

// ---------------------------------------------------------------- checkbox and slider

class CheckBox : public QObject {
    Q_OBJECT
public:
    plat::Sprite* object() const { return sprite_; }
    QString id;
    bool isOn = false;
    bool spriteMode = false;
    QString sheetFile;                            // the two-frame sheet it is drawn from
    // Sets the state without calling back.
    void setState(bool on);

private:
    friend class TavrikLib;
    CheckBox(plat::Sprite* s) : QObject(s), sprite_(s) {}
    plat::Sprite* sprite_;
};

struct SliderEvent {
    QString phase;                                // "began", "moved", "ended"
    int value = 0;                                // 0..100
    QPointer<class Slider> target;
};

class Slider : public QObject {
    Q_OBJECT
public:
    plat::Group* group() const { return group_; }
    QString id;
    int value() const { return value_; }
    void setValue(int v);                         // without calling back
    double width() const { return width_; }
    // Black, size 15, showing the value it was made with; not in the slider
    // but on the stage, its left edge at the slider's x + width - 15 and its
    // middle at y = 0. The caller inserts, places, colours and updates it;
    // one still on the stage goes with the slider.
    QPointer<plat::Text> valueTxt;
    QPointer<plat::DisplayObject> handle;
    QString picture;   // the picture of its parts

private:
    friend class TavrikLib;
    Slider(plat::Group* g) : QObject(g), group_(g) {}
    void layout();
    plat::Group* group_;
    QPointer<plat::Image> fill_;
    int value_ = 50;
    double width_ = 200;
    std::function<void(const SliderEvent&)> listener_;
};

// ---------------------------------------------------------------- the toolkit

class TavrikLib {
public:
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;
        const AppStrings& strings;
        plat::Reachability* reachability = nullptr;   // null: the internet counts as unreachable
        ToolkitConfig config = {};
    };
    // Loads the toolkit: loads the pie charts' mask, starts the native-field
    // list, sets the factory preset names, migrates the legacy protocol
    // table and registers the reachability listener.
    explicit TavrikLib(Deps deps);
    ~TavrikLib();
    TavrikLib(const TavrikLib&) = delete;
    TavrikLib& operator=(const TavrikLib&) = delete;

    // --- modal dialogs ---
    std::shared_ptr<Alert> showAlert(const AlertOptions& options);
    void showAlertWithEditBox(const EditBoxOptions& options);
    // The box-only frame (no text, no buttons).
    void showNativeAlert(const std::optional<QString>& title = {}, const QString& message = {},
                         const QStringList& buttons = {});
    // AppState::isChartPageActive is false while one of them, or a tooltip, is open.
    // Native text fields the toolkit's dialogs show now.
    std::vector<QPointer<plat::WidgetHost>> onScreenNativeObjects() const;
    int openAlertCount() const;

    // --- messages ---
    // A short text near the bottom; nothing for an empty text. Returns its group.
    plat::Group* toast(const QString& text);
    std::shared_ptr<ToolTip> showToolTipAlert(const ToolTipOptions& options);
    std::shared_ptr<ToolTip> showToolTipAlert2(const ToolTipOptions& options);
    // True when the headband is not fitted or its battery is low: a warning
    // alert is shown. Not fitted: the top bar's headset icon shows "paused"
    // (before the top bar exists: AppState::isContactLost); low: the
    // headband object's battery (AppState::batteryPercentage) below 10.
    bool checkOrvellReadyWithAlert();

    // --- buttons ---
    // A disabled button from a sheet of square frames (3 to 5). The callback
    // runs while "pressed" shows and the button holds the touch focus.
    SpriteButton* createWidgetSpriteButton(plat::Group* parent, const QString& sheetFile, int frameSize,
                                           int frames, std::function<void(SpriteButton&)> onPress);
    // Makes obj a button: onPress on a touch ending inside it; with hold
    // seconds above 0, onHold once when held that long.
    TouchButton* widgetTouchListener(plat::DisplayObject* obj, std::function<void(plat::DisplayObject&)> onPress,
                                     bool pressScale = false, int holdSeconds = 0,
                                     std::function<void()> onHold = {});
    // Passes the touch phases of obj to listener (an ending outside as
    // "cancelled"), or in long-press mode reports a 1.5 s press.
    void widgetTouchListenerNew(plat::DisplayObject* obj, std::function<void(const plat::TouchEvent&)> listener,
                                bool pressScale = false, bool longPress = false);
    static bool isWithinBounds(const plat::DisplayObject& obj, const plat::TouchEvent& e);

    // --- checkbox and slider ---
    CheckBox* createCheckBox(plat::Group* parent, std::optional<bool> initial = {},
                             const QString& id = QStringLiteral("checkbox"), CheckBoxCallback onChange = {},
                             double size = 50, const QString& colour = {}, bool spriteMode = false);
    // The slider's look comes from a picture of its five parts (left end,
    // track, right end, filled track, handle, as in "images/widget-slider.png");
    // each slider may have its own.
    Slider* createSlider(plat::Group* parent, int value = 50, const QString& id = QStringLiteral("slider"),
                         std::function<void(const SliderEvent&)> listener = {}, double width = 200,
                         const QString& picture = QStringLiteral("images/widget-slider.png"));

    // --- screen captures ---
    // Saves a picture into the photo album; true when it was saved.
    using PhotoSaver = std::function<bool(const plat::Picture&)>;
    void setPhotoSaver(PhotoSaver saver) { photoSaver_ = std::move(saver); }
    // Only while the setting autoScreenshot is on: stamps the user name and
    // the time and saves the screen into the photo album. A failed save says
    // so in a toast. True when a picture was saved.
    bool takeScreenshot();
    // The camera button's touch handler. Its alert names what was saved
    // ("<subject> has been saved into your Pictures folder.") only when the
    // picture went into the album and "myfile.jpg"; otherwise it is a
    // warning that it could not be saved.
    bool saveImageToPhotoGallary(plat::DisplayObject& button, const plat::TouchEvent& e,
                                 const QString& subject = QStringLiteral("Ratio Table"));

    // --- the main screen's bottom bar (AppState::bottomBarGrp) ---
    // Shows or hides it; nothing while it is absent or an assessment mode is in force.
    void setVisibleGlobalGrp(bool visible);

    // --- utilities ---
    // Deletes a file of the documents folder; names reaching outside it are refused.
    bool removeThisFile(const QString& name);
    static void fitImage(plat::DisplayObject* image, double width, double height, bool allowEnlarge);
    double getTextHeight(const QString& text, const QString& font, double size, double wrapWidth = 100);
    int fitTextToWidth(const QString& text, const QString& font, double width, int maxSize = 200);
    // An outline of that width painted with the sharp brush "images/stroke.png" in the colour.
    static void setSharpStroke(plat::DisplayObject* obj, const Color& colour = {1, 1, 1}, double width = 3);

    // --- pie chart ---
    // Slices drawn out to twice the radius, each filled and outlined 2 wide
    // with the soft brush "images/brush.png" in its colour, in a group whose
    // origin is the centre, masked by "images/mask.png" at a mask scale of
    // 0.52: the disc that shows is the mask's opening scaled by 0.52 (10
    // across the radius).
    plat::Group* createPieChart(plat::Group* parent, std::vector<PieSlice>& values, double radius);
    static constexpr const char* PieMaskFile = "images/mask.png";
    static constexpr double PieMaskScale = 0.52;

    // --- connectivity ---
    // Answers at once from the platform's reachability state and stores it
    // in AppState::isConnection.
    bool isConnection();
    // Connects to the connectivity host and tests every 10 ms whether the
    // socket is writable; calls back true when it was before the budget ran out.
    void manual_connection_test(std::function<void(bool)> done, int budgetMs = 1000);

    // --- legacy protocol table (AppState::allProtocolsTbl) ---
    static constexpr const char* AllPatternFileName = "allProtocolsNew.json";
    const QStringList& factoryPresetTbl() const { return factoryPresetTbl_; }
    // Migrates the stored table into AppState::allProtocolsTbl and saves it back.
    void checkNewPatternNames();
    // AppState::allProtocolsTbl becomes the built-in records.
    void SetUpAllProtocolTable();

    // --- overlays no screen opens yet ---
    // A full-screen overlay showing the free-training page under a strip
    // with a "Don't Show Again" box (the opposite of showWebPageOnStart) and
    // a close button. The view shows local pages itself; an outside address
    // is offered as a link that the device opens.
    plat::Group* showWebPagePopup();
    // The session-note dialog with the distress (SUD) score wheel. Its
    // release record carries the full note (SUDText) and the score (SUDScore).
    void showAlertWithEditBoxAndPresets(const EditBoxOptions& options);
    // A drop-down menu: the top bar's menu button and a panel of one button
    // per label; a choice calls back with its label.
    plat::Group* createMenu(const QStringList& labels, std::function<void(const QString& label)> onChoose);
    // Draws the shape white on a black canvas, saves it as "mask.jpg" in the
    // documents folder and clips obj to the white part of maskFile (default
    // that "mask.jpg"), centred on obj. Only groups can be clipped: false for
    // any other object, or when the mask picture cannot be read.
    bool applyMaskFromPolygon(plat::DisplayObject* obj, plat::Path* shape, const QString& maskFile = {});

    // The layer the dialogs live in: the scene manager's top layer, brought to the front.
    plat::Group* topLayer();
    const ToolkitConfig& config() const { return cfg_; }
    // The device flags and the build are known only after loading.
    void setConfig(ToolkitConfig config) { cfg_ = std::move(config); }

private:
    static constexpr double kPressScale = 0.8;   // a pressed button's size
    // A colour of the palette the toolkit knows it has.
    static Color paletteColour(const char* name);
    static void fillWith(plat::DisplayObject* o, const Color& c, double a = 1.0);
    // An outline painted with a brush picture in the colour.
    static void outlineWith(plat::DisplayObject* obj, const QString& brushFile, const Color& colour, double width);

    struct Modal {
        QPointer<plat::DisplayObject> group;
        bool closed = false;
        bool followGroup = true;   // open while the group is in the tree
        bool isOpen() const { return !closed && (!followGroup || (group && !group->isRemoved())); }
    };
    // A dialog opens: AppState::isChartPageActive becomes false until every open one has closed.
    std::shared_ptr<Modal> openModal(plat::DisplayObject* group);
    void closeModal(const std::shared_ptr<Modal>& modal);
    void updateChartPageActive();
    // The note box of the edit-box and presets dialogs: a native multi-line
    // field over a plain text that stands in for it in screenshots.
    struct NoteBox {
        QPointer<plat::TextField> field;
        QPointer<plat::WidgetHost> host;
        QPointer<plat::Text> plain;
    };
    NoteBox makeNoteBox(plat::Group* g, double cx, double top, double w, double h, const QString& idPrefix,
                        const QString& text, const QString& inputType = {});
    // Ends a dialog with a note box: takes the typed text, puts it into the
    // plain text, takes the screenshot when asked and removes the dialog; the
    // modal layer closes 100 ms later. Returns the typed text.
    QString closeNoteBox(const NoteBox& box, bool screenshot, const QPointer<plat::Group>& dialog,
                         const std::shared_ptr<Modal>& modal);
    plat::Group* makeModalGroup(const QString& id);
    void addVeil(plat::Group* g);
    plat::Group* makeButton(plat::Group* parent, const QString& id, const QString& label, double cx, double cy,
                            double w, double h, const Color& fill, std::function<void(const ButtonRelease&)> onRelease,
                            int buttonId);
    plat::Text* newText(plat::Group* parent, const QString& text, double size, double wrap = 0,
                        const QString& align = QStringLiteral("center"), const QString& font = {});
    void closeAlert(const std::shared_ptr<Alert>& a, const ButtonRelease& r, int delayMs,
                    const ReleaseCallback& cb, const std::shared_ptr<Modal>& modal);
    std::shared_ptr<ToolTip> finishToolTip(std::shared_ptr<ToolTip> t, const ToolTipOptions& o, double cx,
                                           double buttonW, double buttonBottom);
    void setNativeFieldsVisible(bool visible);
    bool savePhoto(const plat::Picture& picture);
    void call(const char* where, const std::function<void()>& fn);

    plat::Platform& platform_;
    plat::Display& display_;
    plat::Scheduler& scheduler_;
    AppState& app_;
    SettingsData& settings_;
    const AppStrings& strings_;
    plat::Reachability* reachability_;
    ToolkitConfig cfg_;
    std::shared_ptr<const plat::Mask> pieMask_;
    std::vector<std::shared_ptr<Modal>> modals_;
    std::vector<QPointer<plat::WidgetHost>> nativeFields_;
    std::vector<std::shared_ptr<Alert>> alerts_;
    PhotoSaver photoSaver_;
    QStringList factoryPresetTbl_;
    int reachabilityListener_ = 0;
    std::vector<std::unique_ptr<plat::TcpSocket>> tcpTests_;
    // The receiver of the toolkit's connections to display objects that may
    // outlive it (a menu group's end): they go with the toolkit.
    QObject receiver_;
    // Every timer, delayed call and transition the toolkit starts: they end with it.
    plat::Scope scope_{platform_};
};

} // namespace tavrik
