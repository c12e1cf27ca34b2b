#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "platform/platform.h"
#include "platform/scenes.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/reachability.h"
#include "platform/tcp_socket.h"
#include "platform/transition.h"
#include "platform/webview.h"

#include <QBitmap>
#include <QBuffer>
#include <QDebug>
#include <QJsonDocument>
#include <QRegion>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace tavrik {

namespace {

constexpr double kPressScale = 0.8;
constexpr double kDisabledAlpha = 0.35;

Color must(const char* name) { return *getColor(QString::fromLatin1(name)); }

void fill(plat::DisplayObject* o, const Color& c, double a = 1.0) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

QImage loadPicture(const plat::Display& d, const QString& file) { return QImage(d.resolveFile(file)); }

} // namespace

// ================================================================= palette

const QStringList& paletteNames() {
    static const QStringList names{
        "black",        "red",          "green",      "blue",      "white",        "greenLight",
        "purpleDark",   "purpleLight",  "purpleDisabled", "purpleExtraLight", "orangeDark", "orangeLight",
        "blueLight",    "blueDark",     "grey",       "greyLight", "greyLight2",   "greyDark",
        "greyLight3",   "midnightBlue", "burntOrange", "indigo",   "mediumPurple"};
    return names;
}

std::optional<Color> getColor(const QString& name) {
    const auto b = [](double v) { return v / 255.0; };
    struct Entry { const char* name; double r, g, b; };
    static const Entry table[] = {
        {"black", 0, 0, 0},
        {"red", 1, 0, 0},
        {"green", 0, 1, 0},
        {"blue", 0, 0, 1},
        {"white", 1, 1, 1},
        {"greenLight", 0.2, 0.8, 0.2},
        {"purpleDark", b(137), b(31), b(192)},
        {"purpleLight", b(166), b(67), b(218)},
        {"purpleDisabled", b(204), b(161), b(209)},
        {"purpleExtraLight", b(175), b(85), b(221)},
        {"orangeDark", 1, 0.6, 0},
        {"orangeLight", 1, b(169), b(41)},
        {"blueLight", b(15), b(111), b(139)},
        {"blueDark", 0, b(105), b(158)},
        {"grey", 0.3, 0.3, 0.3},
        {"greyLight", 0.55, 0.55, 0.55},
        {"greyLight2", 0.85, 0.85, 0.85},
        {"greyDark", 0.4, 0.4, 0.4},
        {"greyLight3", b(244), b(244), b(244)},
        {"midnightBlue", b(13), b(8), b(48)},
        {"burntOrange", b(226), b(123), b(28)},
        {"indigo", b(35), b(30), b(66)},
        {"mediumPurple", b(159), b(61), b(219)},
    };
    for (const Entry& e : table)
        if (name == QLatin1String(e.name)) return Color{e.r, e.g, e.b};
    return std::nullopt;
}

Color hsl(double value) {
    const double v = std::clamp(value, 10.0, 90.0);
    double hue = 110 - v;
    if (hue > 57 && hue < 63) hue = 60;
    // Saturation 100 %, lightness 36 %: chroma 0.72, no offset.
    const double c = 0.72;
    const double hp = hue / 60.0;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    if (hp < 1) return {c, x, 0};
    if (hp < 2) return {x, c, 0};
    return {0, c, x};   // hues stay between 20 and 100 degrees
}

// ================================================================= pie chart

std::vector<PieSector> layOutPie(std::vector<PieSlice>& values) {
    for (size_t i = values.size(); i-- > 0;) {
        if (values[i].percentage <= 0) values.erase(values.begin() + static_cast<std::ptrdiff_t>(i));
        else if (values[i].percentage == 100) values[i].percentage = 99.9;
    }
    std::vector<PieSector> out;
    double start = -90;
    for (const PieSlice& s : values) {
        const double sweep = s.percentage * 3.6;
        out.push_back({start, sweep, s.color});
        start += sweep;
    }
    return out;
}

std::vector<double> pieRays(double start, double sweep) {
    const double end = start + sweep;
    if (sweep <= 180) return {start, start + sweep / 2, end};
    const double p1 = start + (sweep - 180) / 2;
    const double p2 = p1 + (end - 90 - p1) / 2;
    const double p3 = p2 + (end - 90 - p2) / 2;
    const double p4 = p3 + (end - p3) / 2;
    return {start, p1, p2, p3, p4, end};
}

// ================================================================= legacy protocols

QJsonArray migrateLegacyProtocols(QJsonArray table) {
    static const std::pair<const char*, const char*> renames[] = {
        {"Warm Up/Evaluate", "Stabilize"}, {"Evaluate", "Easy"}, {"Train 2", "Medium"},
        {"Advanced", "Hard"},              {"Warm Up", "Stabilize"}};
    // Only named records are renamed; any other entry is saved back as it is.
    for (int i = 0; i < table.size(); ++i) {
        QJsonObject rec = table.at(i).toObject();
        const QJsonValue name = rec.value(QStringLiteral("name"));
        for (const auto& [from, to] : renames) {
            if (name.isString() && name.toString() == QLatin1String(from)) {
                rec.insert(QStringLiteral("name"), QString::fromLatin1(to));
                table.replace(i, rec);
                break;
            }
        }
    }
    for (int i = table.size() - 1; i >= 0; --i) {
        if (table.at(i).toObject().value(QStringLiteral("name")).toString() == QLatin1String("Train 1")) {
            table.removeAt(i);
            break;
        }
    }
    return table;
}

QJsonArray legacyFactoryProtocols() {
    struct Row { const char* name; int baseline; bool selected; int time; };
    static const Row rows[] = {{"Stabilize", 10, true, 1}, {"Easy", 15, true, 1}, {"Medium", 20, false, 5},
                               {"Hard", 30, false, 5}};
    QJsonArray out;
    for (const Row& r : rows) {
        QJsonArray averages{50, 43, 41, 37, 35, 34, 33, 32, 31};
        QJsonArray rewards;
        for (int i = 0; i < 9; ++i) rewards.append(true);
        out.append(QJsonObject{{"name", r.name},         {"baseline", r.baseline}, {"tonefreq", 3},
                               {"playTone", false},      {"isSelected", r.selected}, {"time", r.time},
                               {"averages", averages},   {"rewards", rewards}});
    }
    return out;
}

// ================================================================= distress rows

const std::vector<SudRow>& sudRows() {
    static const std::vector<SudRow> rows{
        {"Not entering a SUD Score", -1},   {"10. Feeling unbearably bad", 10}, {"9. Feeling desperate", 9},
        {"8. Freaking out", 8},             {"7. Starting to freak out", 7},    {"6. Feeling bad", 6},
        {"5. Moderately upset", 5},         {"4. Somewhat upset", 4},           {"3. Mildly upset", 3},
        {"2. A little bit upset", 2},       {"1. No acute distress", 1},        {"0. Total peace and relief", 0}};
    return rows;
}

QString sudTextForRow(const SudRow& row) {
    if (row.score < 0) return row.text;
    static const QRegularExpression lead(QStringLiteral("^\\d+\\. "));
    QString t = row.text;
    t.remove(lead);
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    return t;
}

QString fullNoteFor(int sudScore, const QString& sudText, const QString& note) {
    if (sudScore < 0) return note;
    if (note.isEmpty()) return sudText;
    return sudText + QStringLiteral(" : ") + note;
}

// ================================================================= buttons' own state

void Alert::updateTitleIcon(const QString& file) {
    if (!display || !group || !bg) return;
    if (titleIcon) titleIcon->removeSelf();
    const QRectF b = bg->contentBounds();
    const QPointF topCentre = group->contentToLocal(b.center().x(), b.top());
    titleIcon = display->newImageRect(group, QStringLiteral("images/popup_icons/") + file, 65, 65);
    titleIcon->id = QStringLiteral("alertIcon");
    titleIcon->setPos(topCentre.x(), topCentre.y() + 10 + 32.5);
}

void SpriteButton::show(const QString& picture) { sprite_->setSequence(picture); }

void SpriteButton::setEnabled(bool enabled) {
    isEnabled = enabled;
    show(enabled ? QStringLiteral("default") : QStringLiteral("disabled"));
}

void SpriteButton::releaseFocus() {
    if (sprite_->display().focus() == sprite_) sprite_->display().setFocus(nullptr);
    isFocus = false;
}

void TouchButton::setEnabled(bool enabled) {
    isEnabled = enabled;
    obj_->setAlpha(enabled ? 1.0 : kDisabledAlpha);
}

void TouchButton::releaseFocus() {
    if (obj_->display().focus() == obj_) obj_->display().setFocus(nullptr);
    isFocus = false;
}

void CheckBox::setState(bool on) {
    isOn = on;
    sprite_->setSequence(on ? QStringLiteral("on") : QStringLiteral("off"));
}

void Slider::setValue(int v) {
    value_ = std::clamp(v, 0, 100);
    layout();
}

void Slider::layout() {
    const double left = -width_ / 2;
    const double hx = left + width_ * value_ / 100.0;
    if (handle) handle->setX(hx);
    if (fill_) {
        const double w = std::max(0.0, hx - left);
        fill_->setSize(w, 20);
        fill_->setX(left + w / 2);
        fill_->setVisible(w > 0);
    }
}

// ================================================================= the toolkit

TavrikLib::TavrikLib(Deps deps)
    : platform_(deps.platform),
      display_(deps.platform.display()),
      scheduler_(deps.platform.scheduler()),
      app_(deps.appState),
      settings_(deps.settings),
      strings_(deps.strings),
      transitions_(deps.platform.transitions()),
      reachability_(deps.reachability),
      cfg_(std::move(deps.config)) {
    factoryPresetTbl_ = {QStringLiteral("Stabilize"), QStringLiteral("Easy"), QStringLiteral("Medium"),
                         QStringLiteral("Hard")};
    checkNewPatternNames();
    if (reachability_) {
        app_.isConnection = reachability_->isReachable();
        reachabilityListener_ = reachability_->addListener([this](bool up) { app_.isConnection = up; });
    }
}

TavrikLib::~TavrikLib() {
    if (reachability_ && reachabilityListener_) reachability_->removeListener(reachabilityListener_);
    for (auto& s : tcpTests_) s->close();
}

void TavrikLib::call(const char* where, const std::function<void()>& fn) {
    if (fn) platform_.dispatcher().run(where, fn);
}

plat::Group* TavrikLib::topLayer() {
    plat::Group& layer = platform_.scenes().topLayer();
    layer.toFront();
    return &layer;
}

std::shared_ptr<TavrikLib::Modal> TavrikLib::openModal(plat::DisplayObject* group) {
    modals_.erase(std::remove_if(modals_.begin(), modals_.end(),
                                 [](const auto& m) {
                                     return m->closed || (m->followGroup && (!m->group || m->group->isRemoved()));
                                 }),
                  modals_.end());
    auto m = std::make_shared<Modal>();
    m->group = group;
    modals_.push_back(m);
    return m;
}

bool TavrikLib::isChartPageActive() const {
    for (const auto& m : modals_) {
        if (m->closed) continue;
        if (!m->followGroup || (m->group && !m->group->isRemoved())) return false;
    }
    return true;
}

int TavrikLib::openAlertCount() const {
    return static_cast<int>(std::count_if(alerts_.begin(), alerts_.end(), [](const auto& a) { return a->isOpen(); }));
}

std::vector<QPointer<plat::WidgetHost>> TavrikLib::onScreenNativeObjects() const {
    std::vector<QPointer<plat::WidgetHost>> out;
    for (const auto& f : nativeFields_)
        if (f && !f->isRemoved()) out.push_back(f);
    return out;
}

plat::Group* TavrikLib::makeModalGroup(const QString& id) {
    plat::Group* g = display_.newGroup(topLayer());
    g->id = id;
    return g;
}

void TavrikLib::addVeil(plat::Group* g) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto* veil = display_.newRect(g, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("veil");
    veil->setFillColor(1, 1, 1, 0.6);
    auto* blocker = display_.newRect(g, W / 2, H / 2, W, H);
    blocker->id = QStringLiteral("touchBlocker");
    blocker->setAlpha(0);
    blocker->hitTestable = true;
    blocker->addTouchListener([](plat::TouchEvent&) { return true; });
    blocker->addTapListener([](plat::TapEvent&) { return true; });
}

plat::Text* TavrikLib::newText(plat::Group* parent, const QString& text, double size, double wrap, const QString& align,
                               const QString& font) {
    plat::TextOptions o;
    o.text = text;
    o.fontSize = size;
    o.width = wrap;
    o.align = align;
    o.font = font.isEmpty() ? cfg_.fontName : font;
    auto* t = display_.newText(parent, o);
    t->setFillColor(1, 1, 1);
    return t;
}

plat::Group* TavrikLib::makeButton(plat::Group* parent, const QString& id, const QString& label, double cx, double cy,
                                   double w, double h, const Color& colour,
                                   std::function<void(const ButtonRelease&)> onRelease, int buttonId) {
    plat::Group* g = display_.newGroup(parent);
    g->id = id + QStringLiteral("Group");
    auto* r = display_.newRoundedRect(g, cx, cy, w, h, 4);
    r->id = id;
    fill(r, colour);
    auto* t = newText(g, label, 16);
    t->id = id + QStringLiteral("Label");
    t->setPos(cx, cy);
    QPointer<plat::Text> text = t;
    QPointer<plat::Rect> rect = r;
    r->addTouchListener([this, rect, text, onRelease, buttonId](plat::TouchEvent& e) {
        if (!rect) return true;
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(rect, e.id);
            if (text) text->setAlpha(0.5);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (text) text->setAlpha(1);
            if (display_.focus() == rect) display_.setFocus(nullptr, e.id);
            if (e.phase == QLatin1String("ended") && isWithinBounds(*rect, e)) {
                ButtonRelease rel;
                rel.x = e.x;
                rel.y = e.y;
                rel.id = buttonId;
                rel.target = rect.data();
                onRelease(rel);
            }
        }
        return true;
    });
    return g;
}

// ----------------------------------------------------------------- alert

std::shared_ptr<Alert> TavrikLib::showAlert(const AlertOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto a = std::make_shared<Alert>();
    a->display = &display_;
    plat::Group* g = makeModalGroup(QStringLiteral("alert"));
    a->group = g;
    auto modal = openModal(g);
    addVeil(g);

    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    const QString msg1 = o.message1.value_or(QStringLiteral("Alert Message!"));
    const double size1 = o.largeText ? 16 : 12;
    const double size2 = o.largeText ? 14 : 16;

    double boxH = o.tall ? 0.65 * H : 0.5 * H;
    if (o.fitToText) boxH = getTextHeight(msg1, cfg_.fontName, size1, 0.7 * W) + 200;
    if (cfg_.isiPad) boxH += 50;
    boxH = std::min(boxH, H);
    const double boxW = 0.8 * W;

    const Color boxColour = must(o.warning ? "orangeLight" : "purpleLight");
    const Color buttonColour = must(o.warning ? "orangeDark" : "purpleDark");
    const QString icon = o.warning ? QStringLiteral("warning.png") : QStringLiteral("success.png");

    double cx = W / 2, cy = H / 2;
    if (o.placement == QLatin1String("tr")) cx = 0.7 * W, cy = 0.3 * H;
    else if (o.placement == QLatin1String("bc")) cx = 0.5 * W, cy = 0.6 * H;
    else if (o.placement == QLatin1String("tc")) cx = 0.5 * W, cy = 0.3 * H;
    else if (o.placement == QLatin1String("cc")) cx = 0.5 * W, cy = 0.5 * H;

    auto* box = display_.newRoundedRect(g, cx, cy, boxW, boxH, 4);
    box->id = QStringLiteral("alertBox");
    fill(box, boxColour);
    a->bg = box;
    const double top = cy - boxH / 2, bottom = cy + boxH / 2, left = cx - boxW / 2, right = cx + boxW / 2;

    auto* img = display_.newImageRect(g, QStringLiteral("images/popup_icons/") + icon, 65, 65);
    img->id = QStringLiteral("alertIcon");
    img->setPos(cx, top + 10 + 32.5);
    a->titleIcon = img;

    const int titleSize = fitTextToWidth(title, cfg_.fontName, boxW - 20, 18);
    auto* t = newText(g, title, titleSize);
    t->id = QStringLiteral("alertTitle");
    t->setAnchor(0.5, 0);
    t->setPos(cx, top + 10 + 65 + 10);
    a->titleText = t;
    const double titleBottom = t->y() + t->height();

    auto* m1 = newText(g, msg1, size1, 0.8 * boxW, QStringLiteral("center"));
    m1->id = QStringLiteral("alertMessage1");
    if (o.message2.isEmpty() && !o.fitToText) {
        m1->setPos(cx, cy - 12.5);
    } else {
        m1->setAnchor(0.5, 0);
        m1->setPos(cx, titleBottom + 15);
    }
    a->msgText1 = m1;
    const double m1Bottom = m1->y() + (1 - m1->anchorY()) * m1->height();

    auto* m2 = newText(g, o.message2, size2, 0.9 * boxW, o.message2Align);
    m2->id = QStringLiteral("alertMessage2");
    m2->setAnchor(0.5, 0);
    m2->setPos(cx, m1Bottom + 15);
    a->msgText2 = m2;

    const ReleaseCallback cb = o.onComplete;
    std::weak_ptr<Alert> weak = a;
    auto onRelease = [this, weak, cb, modal](const ButtonRelease& r) {
        if (auto al = weak.lock()) closeAlert(al, r, 100, cb, modal);
    };
    const double by = bottom - 17.5;
    plat::Group* b1 = nullptr;
    if (!o.button2) {
        b1 = makeButton(g, QStringLiteral("alertButton1"), strings_.GetAppString(o.button1), cx, by, boxW, 35,
                        buttonColour, onRelease, 1);
    } else {
        const double w = boxW / 2 - 2;
        b1 = makeButton(g, QStringLiteral("alertButton1"), strings_.GetAppString(o.button1), left + w / 2, by, w, 35,
                        buttonColour, onRelease, 1);
        makeButton(g, QStringLiteral("alertButton2"), strings_.GetAppString(*o.button2), right - w / 2, by, w, 35,
                   buttonColour, onRelease, 2);
    }

    if (o.autoCloseSeconds > 0) {
        QPointer<plat::DisplayObject> first = b1 ? b1->findById(QStringLiteral("alertButton1")) : nullptr;
        a->autoClose = scheduler_.performWithDelay(
            static_cast<int>(std::lround(o.autoCloseSeconds * 1000)), [this, weak, cb, modal, first] {
                auto al = weak.lock();
                if (!al || !al->isOpen()) return;
                ButtonRelease r;
                r.id = 1;
                r.target = first.data();
                if (first) {
                    const QRectF b = first->contentBounds();
                    r.x = b.center().x();
                    r.y = b.center().y();
                }
                closeAlert(al, r, 0, cb, modal);
            });
    }
    alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [](const auto& x) { return !x->isOpen(); }),
                  alerts_.end());
    alerts_.push_back(a);
    return a;
}

void TavrikLib::closeAlert(const std::shared_ptr<Alert>& a, const ButtonRelease& r, int delayMs,
                           const ReleaseCallback& cb, const std::shared_ptr<Modal>& modal) {
    if (a->closing) return;
    a->closing = true;
    if (a->timer) scheduler_.cancel(a->timer);
    if (a->autoClose) scheduler_.cancel(a->autoClose);
    a->timer = {};
    a->autoClose = {};
    auto finish = [this, a, r, cb, modal] {
        if (a->group && !a->group->isRemoved()) a->group->removeSelf();
        modal->closed = true;
        alerts_.erase(std::remove(alerts_.begin(), alerts_.end(), a), alerts_.end());
        call("alert callback", [&] {
            if (cb) cb(r);
        });
    };
    if (delayMs > 0) scheduler_.performWithDelay(delayMs, finish);
    else finish();
}

TavrikLib::NoteBox TavrikLib::makeNoteBox(plat::Group* g, double cx, double top, double w, double h,
                                           const QString& idPrefix, const QString& text, const QString& inputType) {
    plat::TextOptions po;
    po.fontSize = 16;
    po.width = w - 16;
    po.height = std::max(1.0, h - 10);
    po.font = cfg_.fontName;
    auto* plain = display_.newText(g, po);
    plain->id = idPrefix + QStringLiteral("Text");
    plain->setFillColor(0, 0, 0);
    plain->setAnchor(0, 0);
    plain->setPos(cx - w / 2 + 8, top + 5);

    plat::TextFieldOptions fo;
    fo.id = idPrefix + QStringLiteral("Input");
    fo.x = cx;
    fo.y = top + h / 2;
    fo.width = w;
    fo.height = h;
    fo.multiline = true;
    fo.hasBackground = false;
    fo.font = cfg_.fontName;
    fo.fontSize = 16;
    fo.text = text;
    if (!inputType.isEmpty()) fo.inputType = inputType;
    plat::TextField* field = plat::TextField::create(platform_.keyboard(), g, std::move(fo));
    nativeFields_.emplace_back(field->host());
    return NoteBox{field, field->host(), plain};
}

QString TavrikLib::closeNoteBox(const NoteBox& box, bool screenshot, const QPointer<plat::Group>& dialog,
                                const std::shared_ptr<Modal>& modal) {
    const QString typed = box.field ? box.field->text() : QString();
    if (box.field && box.field->hasFocus()) platform_.keyboard().setKeyboardFocus(nullptr);
    nativeFields_.erase(std::remove(nativeFields_.begin(), nativeFields_.end(), box.host), nativeFields_.end());
    if (box.plain) box.plain->setText(typed);
    if (box.host) box.host->setVisible(false);
    if (screenshot) takeScreenshot();
    modal->followGroup = false;
    if (dialog) dialog->removeSelf();
    scheduler_.performWithDelay(100, [modal] { modal->closed = true; });
    return typed;
}

void TavrikLib::showAlertWithEditBox(const EditBoxOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    const bool emailMode = title == QLatin1String("Enter Email");
    plat::Group* g = makeModalGroup(QStringLiteral("editBoxAlert"));
    auto modal = openModal(g);
    addVeil(g);

    const double boxW = 0.8 * W, boxH = 0.32 * H, cx = 0.5 * W, cy = 0.25 * H;
    auto* box = display_.newRoundedRect(g, cx, cy, boxW, boxH, 4);
    box->id = QStringLiteral("editBox");
    fill(box, must("purpleLight"));
    const double left = cx - boxW / 2, top = cy - boxH / 2, bottom = cy + boxH / 2;

    auto* t = newText(g, title, 18);
    t->id = QStringLiteral("editBoxTitle");
    t->setAnchor(0, 0);
    t->setPos(left + 15, top + 10);
    const double titleBottom = t->y() + t->height();

    const double fw = 0.8 * W - 30, fh = 0.15 * H, fieldTop = titleBottom + 5;
    auto* field = display_.newRect(g, cx, fieldTop + fh / 2, fw, fh);
    field->id = QStringLiteral("editBoxField");
    field->setFillColor(1, 1, 1);

    const NoteBox note = makeNoteBox(g, cx, fieldTop, fw, fh, QStringLiteral("editBox"),
                                     emailMode ? app_.configEmail : app_.sessionNote,
                                     emailMode ? QStringLiteral("email") : QString());
    QPointer<plat::Group> gp = g;

    auto done = std::make_shared<bool>(false);
    const ReleaseCallback cb = o.onComplete;
    const bool shot = o.screenshot;
    auto onRelease = [this, done, cb, shot, emailMode, note, gp, modal](const ButtonRelease& r) {
        if (*done) return;
        *done = true;
        const QString typed = closeNoteBox(note, shot, gp, modal);
        if (emailMode) app_.configEmail = typed;
        else app_.sessionNote = typed;
        call("edit box callback", [&] {
            if (cb) cb(r);
        });
    };
    const QString l1 = o.buttons.value(0, QStringLiteral("Ok"));
    const QString l2 = o.buttons.value(1);
    const Color bc = must("purpleDark");
    const double by = bottom - 17.5;
    if (o.buttons.size() < 2) {
        makeButton(g, QStringLiteral("editBoxButton1"), l1, cx, by, boxW, 35, bc, onRelease, 1);
    } else {
        const double w = boxW / 2;
        makeButton(g, QStringLiteral("editBoxButton1"), l1, cx - w / 2, by, w, 35, bc, onRelease, 1);
        makeButton(g, QStringLiteral("editBoxButton2"), l2, cx + w / 2, by, w, 35, bc, onRelease, 2);
    }
}

void TavrikLib::showNativeAlert(const std::optional<QString>& title, const QString& message, const QStringList&) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = makeModalGroup(QStringLiteral("nativeAlert"));
    openModal(g);
    addVeil(g);
    Q_UNUSED(title);
    const double h = getTextHeight(message, cfg_.fontName, 16, 100) + 100;
    auto* box = display_.newRoundedRect(g, W / 2, H / 2, 0.8 * W, h, 4);
    box->id = QStringLiteral("nativeAlertBox");
    fill(box, must("purpleLight"));
}

// ----------------------------------------------------------------- toast

plat::Group* TavrikLib::toast(const QString& text) {
    if (text.isEmpty()) return nullptr;
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = display_.newGroup(topLayer());
    g->id = QStringLiteral("toast");
    plat::Text* t = newText(g, text, 14);
    t->setPos(0.5 * W, 0.85 * H);
    if (t->width() > 0.6 * W) {
        t->removeSelf();
        t = newText(g, text, 14, 0.6 * W, QStringLiteral("left"));
        t->setPos(0.5 * W, 0.85 * H);
    }
    t->id = QStringLiteral("toastText");
    auto* bg = display_.newRoundedRect(g, 0.5 * W, 0.85 * H, t->width() + 20, t->height() + 10, 7);
    bg->id = QStringLiteral("toastBox");
    fill(bg, must("purpleLight"));
    const Color dark = must("purpleDark");
    bg->setStrokeColor(dark[0], dark[1], dark[2]);
    bg->setStrokeWidth(1);
    g->insert(0, bg);

    plat::TransitionParams in;
    in.time = 1000;
    in.props = {{plat::Prop::Alpha, 0.0}, {plat::Prop::Y, 50.0}};
    in.easing = plat::easing::inOutElastic;
    transitions_.from(g, in);

    plat::TransitionParams out;
    out.time = 200;
    out.delay = 3000;
    out.props = {{plat::Prop::Alpha, 0.0}};
    out.onComplete = [](plat::DisplayObject* o) {
        if (o) o->removeSelf();
    };
    transitions_.to(g, out);
    return g;
}

// ----------------------------------------------------------------- tooltips

std::shared_ptr<ToolTip> TavrikLib::finishToolTip(std::shared_ptr<ToolTip> t, const ToolTipOptions& o, double cx,
                                                  double buttonW, double buttonBottom) {
    const ReleaseCallback cb = o.onButton;
    auto modal = openModal(t->group);
    std::weak_ptr<ToolTip> weak = t;
    auto onRelease = [this, weak, cb, modal](const ButtonRelease& r) {
        auto tip = weak.lock();
        if (!tip || tip->closing) return;
        tip->closing = true;
        if (tip->timer) scheduler_.cancel(tip->timer);
        tip->timer = {};
        scheduler_.performWithDelay(100, [this, tip, cb, r, modal] {
            if (tip->group && !tip->group->isRemoved()) tip->group->removeSelf();
            modal->closed = true;
            call("tooltip callback", [&] {
                if (cb) cb(r);
            });
        });
    };
    t->button = makeButton(t->group, QStringLiteral("toolTipButton"), o.buttonLabel, cx, buttonBottom - 15, buttonW,
                           30, must("purpleDark"), onRelease, 1);
    // The tooltip keeps itself alive until its button is released or its group goes.
    auto keep = std::make_shared<std::shared_ptr<ToolTip>>(t);
    QObject::connect(t->group.data(), &QObject::destroyed, [keep] { keep->reset(); });
    return t;
}

std::shared_ptr<ToolTip> TavrikLib::showToolTipAlert(const ToolTipOptions& o) {
    auto t = std::make_shared<ToolTip>();
    plat::Group* g = display_.newGroup(o.parent);
    g->id = QStringLiteral("toolTip");
    t->group = g;
    addVeil(g);

    const double bw = 260, bh = 130;
    double cx = o.x - 0.28 * bw, cy = o.y + bh / 2;
    if (o.vertical) cx = o.x, cy = o.y - bh / 1.2;
    if (cx < 5) cx = bw / 2 + 5;
    const QString file = o.vertical ? QStringLiteral("images/popup_icons/tooltip-bubble-v.png")
                                    : QStringLiteral("images/popup_icons/tooltip-bubble.png");
    auto* bubble = display_.newImageRect(g, file, bw, bh);
    bubble->id = QStringLiteral("toolTipBubble");
    bubble->setPos(cx, cy);
    if (o.mirror) bubble->setXScale(-1);
    t->bubble = bubble;
    const double top = cy - bh / 2, left = cx - bw / 2, bottom = cy + bh / 2;

    auto* title = newText(g, o.title.value_or(QStringLiteral("Orvell")), 17);
    title->id = QStringLiteral("toolTipTitle");
    title->setAnchor(0.5, 0);
    title->setPos(cx, top + (o.vertical ? 5 : 25));
    t->titleText = title;

    double boxY = cy + 5;
    if (o.vertical) boxY = title->y() + title->height() + title->height() / 2 + 12.5;
    t->checkBox = createCheckBox(g, false, QStringLiteral("toolTipCheck"), o.onCheck, 25, QStringLiteral("white"));
    t->checkBox->object()->setPos(left + 60, boxY);
    auto* ct = newText(g, o.checkText, 14, bw / 2, QStringLiteral("center"));
    ct->id = QStringLiteral("toolTipCheckText");
    ct->setAnchor(0, 0.5);
    ct->setPos(left + 60 + 12.5, boxY);
    t->checkText = ct;

    return finishToolTip(t, o, cx, bw / 3, bottom - (o.vertical ? 25 : 5));
}

std::shared_ptr<ToolTip> TavrikLib::showToolTipAlert2(const ToolTipOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    auto t = std::make_shared<ToolTip>();
    plat::Group* g = display_.newGroup(o.parent);
    g->id = QStringLiteral("toolTip2");
    t->group = g;
    addVeil(g);

    const double bw = W - 20, bh = 250, cx = W / 2, cy = H - 10 - bh / 2;
    auto* box = display_.newRoundedRect(g, cx, cy, bw, bh, 4);
    box->id = QStringLiteral("toolTipBox");
    fill(box, must("purpleLight"));
    t->box = box;
    const double top = cy - bh / 2, left = cx - bw / 2, bottom = cy + bh / 2;

    auto* title = newText(g, o.title.value_or(QStringLiteral("Orvell")), 18);
    title->id = QStringLiteral("toolTipTitle");
    title->setAnchor(0.5, 0);
    title->setPos(cx, top + 15);
    t->titleText = title;

    auto* text = newText(g, o.text, 16, bw - 30, QStringLiteral("center"));
    text->id = QStringLiteral("toolTipText");
    text->setPos(cx, cy - bh / 10);

    const double buttonCy = bottom - 5 - 15;
    t->checkBox = createCheckBox(g, false, QStringLiteral("toolTipCheck"), o.onCheck, 25, QStringLiteral("white"));
    t->checkBox->object()->setPos(left + 60, buttonCy - 35);
    auto* ct = newText(g, o.checkText, 14, bw / 2, QStringLiteral("center"));
    ct->id = QStringLiteral("toolTipCheckText");
    ct->setAnchor(0, 0.5);
    ct->setPos(left + 60 + 12.5, buttonCy - 35);
    t->checkText = ct;

    return finishToolTip(t, o, cx, bw / 3, bottom - 5);
}

// ----------------------------------------------------------------- readiness

void TavrikLib::setHeadbandState(std::function<bool()> headsetPaused, std::function<double()> batteryPercentage) {
    headsetPaused_ = std::move(headsetPaused);
    batteryPercentage_ = std::move(batteryPercentage);
}

void TavrikLib::setNativeFieldsVisible(bool visible) {
    for (const auto& f : onScreenNativeObjects()) f->setVisible(visible);
}

bool TavrikLib::checkOrvellReadyWithAlert() {
    setNativeFieldsVisible(false);
    const bool paused = headsetPaused_ && headsetPaused_();
    const double battery = batteryPercentage_ ? batteryPercentage_() : 100;
    AlertOptions a;
    if (paused) {
        a.title = strings_.GetAppString(QStringLiteral("Orvell"));
        a.message1 = QStringLiteral("ORVELL FITTING");
        a.message2 = QStringLiteral("Ensure Orvell Is Fitted Correctly Before Starting Session");
    } else if (battery < 10) {
        a.title = QStringLiteral("Low Battery");
        a.message1 = QStringLiteral("ORVELL BATTERY LOW");
        a.message2 = QStringLiteral("Ensure Orvell Battery Is Charged Before Starting Session");
    } else {
        setNativeFieldsVisible(true);
        return false;
    }
    a.button1 = QStringLiteral("Ok");
    a.largeText = true;
    a.warning = true;
    a.onComplete = [this](const ButtonRelease&) { setNativeFieldsVisible(true); };
    showAlert(a);
    return true;
}

// ----------------------------------------------------------------- sprite buttons and touch listeners

bool TavrikLib::isWithinBounds(const plat::DisplayObject& obj, const plat::TouchEvent& e) {
    const QRectF b = obj.contentBounds();
    if (b.isNull() || !std::isfinite(b.left()) || !std::isfinite(b.right()) || !std::isfinite(b.top()) ||
        !std::isfinite(b.bottom()))
        return true;
    return e.x >= b.left() && e.x <= b.right() && e.y >= b.top() && e.y <= b.bottom();
}

SpriteButton* TavrikLib::createWidgetSpriteButton(plat::Group* parent, const QString& sheetFile, int frameSize,
                                                  int frames, std::function<void(SpriteButton&)> onPress) {
    frames = std::clamp(frames, 3, 5);
    const int rows = frames == 5 ? 2 : 1;
    const QImage pic = loadPicture(display_, sheetFile);
    const int px = pic.isNull() ? frameSize : std::max(1, pic.height() / rows);
    auto sheet = display_.newImageSheet(sheetFile, px, px, frames);
    std::vector<plat::SpriteSequence> seqs{{QStringLiteral("disabled"), {1}},
                                           {QStringLiteral("pressed"), {2}},
                                           {QStringLiteral("default"), {3}}};
    if (frames >= 4) seqs.push_back({QStringLiteral("red"), {4}});
    if (frames >= 5) seqs.push_back({QStringLiteral("yellow"), {5}});
    plat::Sprite* s = display_.newSprite(parent, sheet, seqs);
    s->setSize(frameSize, frameSize);
    auto* b = new SpriteButton(s);
    b->myName = sheetFile;
    b->show(QStringLiteral("disabled"));
    QPointer<SpriteButton> bp = b;
    s->addTouchListener([this, bp, onPress](plat::TouchEvent& e) {
        if (!bp || !bp->isEnabled) return false;
        plat::Sprite* sp = bp->sprite();
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(sp, e.id);
            bp->isFocus = true;
            bp->lastFrame = sp->sequence();
            bp->show(QStringLiteral("pressed"));
            sp->setScale(kPressScale, kPressScale);
            return true;
        }
        if (!bp->isFocus || e.phase == QLatin1String("moved")) return true;
        if (e.phase == QLatin1String("cancelled")) {
            sp->setScale(1, 1);
            bp->show(bp->lastFrame);
            bp->releaseFocus();
        } else if (e.phase == QLatin1String("ended")) {
            sp->setScale(1, 1);
            if (isWithinBounds(*sp, e)) {
                call("sprite button", [&] {
                    if (onPress) onPress(*bp);
                });
            } else {
                bp->show(bp->lastFrame);
                bp->releaseFocus();
            }
        }
        return true;
    });
    return b;
}

TouchButton* TavrikLib::widgetTouchListener(plat::DisplayObject* obj, std::function<void(plat::DisplayObject&)> onPress,
                                            bool pressScale, int holdSeconds, std::function<void()> onHold) {
    auto* tb = new TouchButton(obj);
    tb->isEnabled = true;
    QPointer<TouchButton> bp = tb;
    obj->addTouchListener([this, bp, onPress, pressScale, holdSeconds, onHold](plat::TouchEvent& e) {
        if (!bp || !bp->isEnabled) return false;
        plat::DisplayObject* o = bp->object();
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(o, e.id);
            bp->isFocus = true;
            const double s = pressScale ? kPressScale : 1.0;
            o->setScale(s, s);
            bp->timeClickedSecond = 0;
            if (bp->timer) scheduler_.cancel(bp->timer);
            bp->timer = {};
            if (holdSeconds > 0) {
                bp->timer = scheduler_.performWithDelay(
                    1000,
                    [this, bp, holdSeconds, onHold](const plat::TimerEvent& ev) {
                        // The object may go while held (the unlock key's hold removes the lock).
                        if (!bp || bp->object()->isRemoved()) {
                            scheduler_.cancel(ev.source);
                            return;
                        }
                        ++bp->timeClickedSecond;
                        if (bp->timeClickedSecond == holdSeconds) call("hold", onHold);
                    },
                    0);
            }
            return true;
        }
        if (!bp->isFocus || e.phase == QLatin1String("moved")) return true;
        if (e.phase == QLatin1String("cancelled") || e.phase == QLatin1String("ended")) {
            o->setScale(1, 1);
            if (bp->timer) scheduler_.cancel(bp->timer);
            bp->timer = {};
            bp->timeClickedSecond = 0;
            bp->releaseFocus();
            if (e.phase == QLatin1String("ended") && isWithinBounds(*o, e)) {
                call("touch button", [&] {
                    if (onPress) onPress(*o);
                });
            }
        }
        return true;
    });
    return tb;
}

void TavrikLib::widgetTouchListenerNew(plat::DisplayObject* obj,
                                       std::function<void(const plat::TouchEvent&)> listener, bool pressScale,
                                       bool longPress) {
    QPointer<plat::DisplayObject> op = obj;
    auto focus = std::make_shared<bool>(false);
    auto timer = std::make_shared<plat::TimerHandle>();
    obj->addTouchListener([this, op, listener, pressScale, longPress, focus, timer](plat::TouchEvent& e) {
        if (!op) return false;
        const double s = pressScale ? kPressScale : 1.0;
        auto release = [&] {
            if (display_.focus() == op) display_.setFocus(nullptr, e.id);
            *focus = false;
        };
        if (e.phase == QLatin1String("began")) {
            display_.setFocus(op, e.id);
            *focus = true;
            op->setScale(s, s);
            if (longPress) {
                if (*timer) scheduler_.cancel(*timer);
                plat::TouchEvent began = e;
                const int touchId = e.id;
                *timer = scheduler_.performWithDelay(1500, [this, op, listener, focus, began, touchId] {
                    if (!op) return;
                    if (display_.focus() == op) display_.setFocus(nullptr, touchId);
                    *focus = false;
                    op->setScale(1, 1);
                    if (listener) listener(began);
                });
            } else if (listener) {
                listener(e);
            }
            return true;
        }
        if (!*focus || e.phase == QLatin1String("moved")) return true;
        if (longPress) {
            if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (*timer) scheduler_.cancel(*timer);
                *timer = {};
                op->setScale(1, 1);
                release();
            }
            return true;
        }
        if (e.phase == QLatin1String("cancelled")) {
            op->setScale(1, 1);
            if (listener) listener(e);
            release();
        } else if (e.phase == QLatin1String("ended")) {
            op->setScale(1, 1);
            plat::TouchEvent out = e;
            if (!isWithinBounds(*op, e)) out.phase = QStringLiteral("cancelled");
            if (listener) listener(out);
            release();
        }
        return true;
    });
}

// ----------------------------------------------------------------- checkbox and slider

CheckBox* TavrikLib::createCheckBox(plat::Group* parent, std::optional<bool> initial, const QString& id,
                                    CheckBoxCallback onChange, double size, const QString& colour, bool spriteMode) {
    QString sheetName = QStringLiteral("white");
    if (spriteMode) sheetName = QStringLiteral("purple");
    else if (colour == QLatin1String("black") || colour == QLatin1String("purple") || colour == QLatin1String("green"))
        sheetName = colour;
    const QString file = QStringLiteral("images/checkboxSheet_%1.png").arg(sheetName);
    const QImage pic = loadPicture(display_, file);
    const int px = pic.isNull() ? std::max(1, int(size)) : std::max(1, pic.height());
    auto sheet = display_.newImageSheet(file, px, px, 2);
    plat::Sprite* s = display_.newSprite(parent, sheet, {{QStringLiteral("off"), {1}}, {QStringLiteral("on"), {2}}});
    s->setSize(size, size);
    s->setPos(250 + size / 2, 200 + size / 2);
    s->id = id;
    auto* cb = new CheckBox(s);
    cb->id = id;
    cb->spriteMode = spriteMode;
    cb->sheetFile = file;
    cb->setState(initial.value_or(true));
    QPointer<CheckBox> cp = cb;
    auto flip = [this, cp, onChange](const QString& phase) {
        if (!cp) return;
        cp->setState(!cp->isOn);
        CheckBoxEvent ev;
        ev.phase = phase;
        ev.target = cp;
        ev.isOn = cp->isOn;
        call("checkbox", [&] {
            if (onChange) onChange(ev);
        });
    };
    if (spriteMode) {
        s->addTapListener([flip](plat::TapEvent&) {
            flip(QStringLiteral("tap"));
            return true;
        });
    } else {
        s->addTouchListener([this, cp, flip](plat::TouchEvent& e) {
            if (!cp) return false;
            plat::Sprite* sp = cp->object();
            if (e.phase == QLatin1String("began")) {
                display_.setFocus(sp, e.id);
                return true;
            }
            if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (display_.focus() == sp) display_.setFocus(nullptr, e.id);
                if (e.phase == QLatin1String("ended") && isWithinBounds(*sp, e)) flip(QStringLiteral("ended"));
            }
            return true;
        });
    }
    return cb;
}

Slider* TavrikLib::createSlider(plat::Group* parent, int value, const QString& id,
                                std::function<void(const SliderEvent&)> listener, double width) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = display_.newGroup(parent);
    g->id = id;
    g->setPos(W / 2, H / 2);
    auto* sl = new Slider(g);
    sl->id = id;
    sl->width_ = width;
    sl->listener_ = std::move(listener);

    const QString file = QStringLiteral("images/widget-slider.png");
    const QImage pic = loadPicture(display_, file);
    const double k = pic.isNull() ? 1.0 : pic.width() / 220.0;
    auto frame = [&](double x, double w) {
        return pic.isNull() ? QImage() : pic.copy(QRectF(x * k, 0, w * k, 20 * k).toRect());
    };
    const double left = -width / 2;
    auto* l = display_.newImageRect(g, frame(5, 30), 10, 20);
    l->setPos(left + 5, 0);
    auto* m = display_.newImageRect(g, frame(40, 30), std::max(0.0, width - 20), 20);
    m->setPos(0, 0);
    auto* r = display_.newImageRect(g, frame(75, 30), 10, 20);
    r->setPos(-left - 5, 0);
    sl->fill_ = display_.newImageRect(g, frame(112, 30), 1, 20);
    auto* h = display_.newImageRect(g, frame(178, 30), 30, 20);
    h->id = id + QStringLiteral("Handle");
    sl->handle = h;
    sl->value_ = std::clamp(value, 0, 100);
    sl->layout();

    plat::TextOptions vo;
    vo.text = QString::number(sl->value_);
    vo.fontSize = 15;
    vo.font = cfg_.fontName;
    auto* vt = display_.newText(g, vo);
    vt->setFillColor(0, 0, 0);
    vt->setAnchor(0, 0.5);
    vt->setPos(-left - 15, 0);
    vt->setVisible(false);
    sl->valueTxt = vt;

    // The whole track takes touches; the handle follows the finger.
    auto* hit = display_.newRect(g, 0, 0, width + 20, 30);
    hit->setAlpha(0);
    hit->hitTestable = true;
    QPointer<Slider> sp = sl;
    QPointer<plat::Rect> hp = hit;
    hit->addTouchListener([this, sp, hp](plat::TouchEvent& e) {
        if (!sp || !hp) return false;
        if (e.phase == QLatin1String("began")) display_.setFocus(hp, e.id);
        else if (display_.focus() != hp) return true;
        const QPointF local = sp->group()->contentToLocal(e.x, e.y);
        const int v = static_cast<int>(std::lround((local.x() + sp->width_ / 2) / sp->width_ * 100));
        sp->setValue(v);
        if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled"))
            display_.setFocus(nullptr, e.id);
        SliderEvent ev;
        ev.phase = e.phase == QLatin1String("cancelled") ? QStringLiteral("ended") : e.phase;
        ev.value = sp->value();
        ev.target = sp;
        call("slider", [&] {
            if (sp->listener_) sp->listener_(ev);
        });
        return true;
    });
    return sl;
}

// ----------------------------------------------------------------- screen captures

bool TavrikLib::savePhoto(const QImage& img) {
    if (photoSaver_) return photoSaver_(img);
    // The desktop's photo album: a Pictures folder next to the documents.
    plat::Storage& st = platform_.storage();
    if (!st.makeFolder(QStringLiteral("Pictures"))) return false;
    const QString stamp = scheduler_.date(QStringLiteral("%y%m%d_%H%M%S"));
    QString name = QStringLiteral("Pictures/Solvane_%1.png").arg(stamp);
    for (int i = 2; st.exists(name); ++i) name = QStringLiteral("Pictures/Solvane_%1_%2.png").arg(stamp).arg(i);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (img.isNull() || !img.save(&buf, "PNG")) return false;
    return st.writeBytes(name, bytes);
}

bool TavrikLib::takeScreenshot() {
    if (!settings_.getBool(QStringLiteral("autoScreenshot"))) return false;
    const double W = display_.contentWidth();
    plat::Group* layer = topLayer();
    auto* name = newText(layer, settings_.getString(QStringLiteral("userName")), 8);
    name->setFillColor(0, 0, 0);
    name->setAnchor(0, 0);
    name->setPos(10, cfg_.topBarHeight - 1);
    auto* time = newText(layer, scheduler_.date(QStringLiteral("%a %b %d %Y  %H:%M:%S")), 8);
    time->setFillColor(0, 0, 0);
    time->setAnchor(1, 0);
    time->setPos(W - 10, cfg_.topBarHeight - 1);
    const bool ok = savePhoto(display_.render(2.0));
    name->removeSelf();
    time->removeSelf();
    if (!ok) toast(QStringLiteral("Screenshot could not be saved"));
    return ok;
}

bool TavrikLib::saveImageToPhotoGallary(plat::DisplayObject& button, const plat::TouchEvent& e) {
    if (e.phase == QLatin1String("began")) {
        button.setScale(kPressScale, kPressScale);
        return true;
    }
    if (e.phase != QLatin1String("ended") && e.phase != QLatin1String("cancelled")) return true;
    button.setScale(1, 1);
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* parent = button.parentGroup() ? button.parentGroup() : &display_.stage();
    auto* serial = newText(parent, app_.serialNumber, 8);
    serial->setFillColor(1, 1, 1, 0.8);
    serial->setAnchor(0, 0);
    serial->setPos(2, 2);
    auto* time = newText(parent, scheduler_.date(QStringLiteral("%a %b %d %Y  %H:%M:%S")), 8);
    time->setFillColor(1, 1, 1, 0.8);
    time->setAnchor(0.5, 0);
    time->setPos(0.35 * W, 2);

    const QImage shot = display_.render(2.0);
    const bool album = savePhoto(shot);
    QByteArray jpg;
    QBuffer buf(&jpg);
    buf.open(QIODevice::WriteOnly);
    const bool file = !shot.isNull() && shot.save(&buf, "JPG") &&
                      platform_.storage().writeBytes(QStringLiteral("myfile.jpg"), jpg);

    auto* capture = display_.newImageRect(topLayer(), shot, W, H);
    capture->id = QStringLiteral("capturePreview");
    capture->setPos(W / 2, H / 2);
    QPointer<plat::Text> sp = serial, tp = time;
    const bool ok = album && file;
    plat::TransitionParams shrink;
    shrink.time = 150;
    shrink.props = {{plat::Prop::XScale, 0.2}, {plat::Prop::YScale, 0.2}};
    shrink.onComplete = [this, sp, tp, ok](plat::DisplayObject* o) {
        if (o) o->removeSelf();
        if (sp) sp->removeSelf();
        if (tp) tp->removeSelf();
        AlertOptions a;
        a.title = QStringLiteral("Orvell");
        a.message1 = ok ? QStringLiteral("Ratio Table has been saved into your Pictures folder.")
                        : QStringLiteral("Ratio Table could not be saved into your Pictures folder.");
        a.button1 = QStringLiteral("Ok");
        a.largeText = true;
        a.fitToText = true;
        a.autoCloseSeconds = 5;
        a.warning = !ok;
        showAlert(a);
    };
    transitions_.to(capture, shrink);
    return true;
}

void TavrikLib::setVisibleGlobalGrp(bool visible) {
    if (!bottomBarGrp_ || bottomBarGrp_->isRemoved() || app_.isAssessment) return;
    bottomBarGrp_->setVisible(visible);
}

// ----------------------------------------------------------------- utilities

bool TavrikLib::removeThisFile(const QString& name) {
    if (name.isEmpty()) return false;
    const QStringList parts = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || parts.contains(QStringLiteral("..")) ||
        name.contains(QLatin1Char(':'))) {
        qInfo().noquote() << "removeThisFile: refused" << name;
        return false;
    }
    plat::Storage& st = platform_.storage();
    if (!st.exists(name)) {
        qInfo().noquote() << "removeThisFile: no file" << name;
        return false;
    }
    return st.remove(name);
}

void TavrikLib::fitImage(plat::DisplayObject* image, double width, double height, bool allowEnlarge) {
    if (!image || image->width() <= 0 || image->height() <= 0) return;
    double f = height / image->height();
    if (image->width() * f > width) f = width / image->width();
    if (f > 1 && !allowEnlarge) return;
    image->setScale(image->xScale() * f, image->yScale() * f);
}

double TavrikLib::getTextHeight(const QString& text, const QString& font, double size, double wrapWidth) {
    plat::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = size;
    o.width = wrapWidth;
    auto* t = display_.newText(nullptr, o);
    const double h = t->height();
    t->removeSelf();
    return h;
}

int TavrikLib::fitTextToWidth(const QString& text, const QString& font, double width, int maxSize) {
    plat::TextOptions o;
    o.text = text;
    o.font = font;
    o.fontSize = 1;
    auto* t = display_.newText(nullptr, o);
    int size = 1;
    for (; size < maxSize; ++size) {
        t->setFontSize(size);
        if (t->width() >= width) break;
    }
    t->removeSelf();
    return size;
}

void TavrikLib::setSharpStroke(plat::DisplayObject* obj, const Color& colour, double width) {
    if (!obj || colour.size() < 3) return;
    obj->setStrokeColor(colour[0], colour[1], colour[2]);
    obj->setStrokeWidth(width);
}

// ----------------------------------------------------------------- pie chart

plat::Group* TavrikLib::createPieChart(plat::Group* parent, std::vector<PieSlice>& values, double radius) {
    plat::Group* g = display_.newGroup(parent);
    g->id = QStringLiteral("pieChart");
    for (const PieSector& s : layOutPie(values)) {
        // A sector: the centre and points on the arc no more than 5 degrees apart.
        std::vector<QPointF> pts{{0, 0}};
        const int steps = std::max(1, static_cast<int>(std::ceil(s.sweep / 5.0)));
        for (int i = 0; i <= steps; ++i) {
            const double a = (s.start + s.sweep * i / steps) * M_PI / 180.0;
            pts.emplace_back(radius * std::cos(a), radius * std::sin(a));
        }
        double l = 0, t = 0, r = 0, b = 0;
        for (const QPointF& p : pts) {
            l = std::min(l, p.x()), r = std::max(r, p.x());
            t = std::min(t, p.y()), b = std::max(b, p.y());
        }
        auto* poly = display_.newPolygon(g, 0, 0, pts);
        poly->id = QStringLiteral("pieSlice");
        if (r > l && b > t) poly->setAnchor(-l / (r - l), -t / (b - t));
        fill(poly, s.color);
        setSharpStroke(poly, s.color, 0);
    }
    return g;
}

// ----------------------------------------------------------------- connectivity

bool TavrikLib::isConnection() {
    const bool up = reachability_ ? reachability_->checkNow() : false;
    app_.isConnection = up;
    return up;
}

void TavrikLib::manual_connection_test(std::function<void(bool)> done, int budgetMs) {
    auto sock = std::make_unique<plat::TcpSocket>(scheduler_, platform_.dispatcher());
    plat::TcpSocket* s = sock.get();
    tcpTests_.push_back(std::move(sock));
    struct Test {
        int budget;
        bool finished = false;
        plat::TimerHandle poll;
    };
    auto st = std::make_shared<Test>(Test{budgetMs});
    auto finish = [this, s, st, done](bool ok) {
        if (st->finished) return;
        st->finished = true;
        if (st->poll) scheduler_.cancel(st->poll);
        s->close();
        // The socket goes once this callback is over.
        scheduler_.performWithDelay(0, [this, s] {
            tcpTests_.erase(std::remove_if(tcpTests_.begin(), tcpTests_.end(), [s](const auto& p) { return p.get() == s; }),
                            tcpTests_.end());
        });
        call("connection test", [&] {
            if (done) done(ok);
        });
    };
    if (cfg_.connectivityHost.isEmpty()) {
        scheduler_.performWithDelay(0, [finish] { finish(false); });
        return;
    }
    s->connect(cfg_.connectivityHost, cfg_.connectivityPort, 2000, [finish](plat::TcpSocket::ConnectResult r) {
        if (r != plat::TcpSocket::ConnectResult::Connected) finish(false);
    });
    st->poll = scheduler_.performWithDelay(
        10,
        [s, st, finish] {
            if (st->finished) return;
            if (s->isWritable()) return finish(st->budget > 0);
            st->budget -= 10;
            if (st->budget <= 0) finish(false);
        },
        0);
}

// ----------------------------------------------------------------- legacy protocol table

void TavrikLib::checkNewPatternNames() {
    plat::Storage& st = platform_.storage();
    const auto doc = st.loadJson(QString::fromLatin1(AllPatternFileName));
    if (!doc || !doc->isArray()) return;
    allProtocolsTbl_ = migrateLegacyProtocols(doc->array());
    st.saveJson(QJsonDocument(allProtocolsTbl_), QString::fromLatin1(AllPatternFileName));
}

} // namespace tavrik

// --- The toolkit's overlays that no screen opens yet: the web page overlay, the
// session-note dialog with its distress score wheel, the drop-down menu and
// the mask maker.
namespace tavrik {

namespace {

Color paletteColour(const char* name) { return *getColor(QString::fromLatin1(name)); }

void fillWith(plat::DisplayObject* o, const Color& c, double a = 1.0) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

// The smallest power of two not below v (at least 1).
int powerOfTwoAtLeast(double v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

// The white part of a mask picture (grey above half) as a region of pixels.
QRegion whiteRegion(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QImage bits(grey.size(), QImage::Format_MonoLSB);
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});   // index 1 is what the region takes
    bits.fill(0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (row[x] > 127) bits.setPixel(x, y, 1);
    }
    return QRegion(QBitmap::fromImage(bits));
}

} // namespace

// ----------------------------------------------------------------- web page overlay

plat::Group* TavrikLib::showWebPagePopup() {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* g = makeModalGroup(QStringLiteral("webPagePopup"));
    addVeil(g);
    auto* bg = display_.newRoundedRect(g, W / 2, H / 2, W, H, 4);
    bg->id = QStringLiteral("webPageBox");
    fillWith(bg, paletteColour("purpleLight"));

    auto* close = display_.newImageRect(g, QStringLiteral("images/popup_icons/close.png"), 35, 35);
    close->id = QStringLiteral("webPageClose");
    close->setPos(W - 5 - 17.5, 5 + 17.5);
    QPointer<plat::Group> gp = g;
    auto closing = std::make_shared<bool>(false);
    close->addTouchListener([this, gp, closing](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && !*closing) {
            *closing = true;
            scheduler_.performWithDelay(100, [gp] {
                if (gp && !gp->isRemoved()) gp->removeSelf();
            });
        }
        return true;
    });

    const double boxSize = 30;
    CheckBox* box = createCheckBox(
        g, !settings_.getBool(QStringLiteral("showWebPageOnStart")), QStringLiteral("webPageCheckBox"),
        [this](const CheckBoxEvent& ev) { settings_.set(QStringLiteral("showWebPageOnStart"), !ev.isOn); }, boxSize);
    box->object()->setPos(10 + boxSize / 2, close->y());
    auto* label = newText(g, QStringLiteral("Don't Show Again"), 20);
    label->id = QStringLiteral("webPageCheckText");
    label->setAnchor(0, 0.5);
    label->setPos(10 + boxSize + 5, close->y());

    plat::WebViewOptions wo;
    wo.id = QStringLiteral("webPageView");
    wo.x = W / 2;
    wo.y = H / 2 + 23;
    wo.width = W;
    wo.height = H - 45;
    plat::WebView* view = plat::WebView::create(display_, &platform_.device(), g, std::move(wo));
    const QString page = cfg_.freeTrainingPage;
    const QUrl url(page);
    const bool outside = !url.scheme().isEmpty() && !url.isLocalFile() && url.scheme().size() > 1;
    if (page.isEmpty()) {
        view->loadHtml(QStringLiteral("<p>No free-training page is set.</p>"));
    } else if (outside) {
        view->loadHtml(QStringLiteral("<p><a href=\"%1\">Open the free-training page</a></p>")
                           .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped()));
    } else {
        view->request(page);
    }
    return g;
}

// ----------------------------------------------------------------- session-note dialog

void TavrikLib::showAlertWithEditBoxAndPresets(const EditBoxOptions& o) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const QString title = o.title.value_or(QStringLiteral("Orvell"));
    app_.presetNote.clear();
    app_.sudText = sudRows().front().text;

    plat::Group* g = makeModalGroup(QStringLiteral("presetsAlert"));
    auto modal = openModal(g);
    addVeil(g);

    const double boxW = 0.8 * W, cx = 0.5 * W, boxTop = 5;
    const double firstH = cfg_.isiPad ? 0.7 * H : 0.6 * H;
    auto* box = display_.newRoundedRect(g, cx, boxTop + firstH / 2, boxW, firstH, 4);
    box->id = QStringLiteral("presetsBox");
    fillWith(box, paletteColour("purpleLight"));

    auto* t = newText(g, title, 18);
    t->id = QStringLiteral("presetsTitle");
    t->setAnchor(0.5, 0);
    t->setPos(cx, boxTop + 5);
    const double titleTop = t->y(), titleH = t->height(), titleBottom = titleTop + titleH;

    // The distress score wheel.
    const double wheelW = 0.8 * W - 30, rowH = 36;
    const int visibleRows = 5;
    const double wheelH = rowH * visibleRows, wheelTop = titleBottom + 5, wheelCy = wheelTop + wheelH / 2;
    plat::PickerColumn col;
    for (const SudRow& r : sudRows()) col.labels << r.text;
    col.startIndex = 1;
    plat::PickerOptions po;
    po.id = QStringLiteral("presetsWheel");
    po.x = cx;
    po.y = wheelCy;
    po.width = wheelW;
    po.rowHeight = rowH;
    po.visibleRows = visibleRows;
    po.fontSize = 18;
    po.font = cfg_.fontName;
    po.background = Qt::white;
    po.textColor = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    po.selectedColor = Qt::black;
    po.columns = {col};
    // The row this dialog's wheel stands at (1-based), and the "SCROLL"
    // hints that show at the first and the last row.
    auto selected = std::make_shared<int>(1);
    auto hints = std::make_shared<std::pair<QPointer<plat::Group>, QPointer<plat::Group>>>();
    auto showHints = [hints](int row) {
        if (hints->first) hints->first->setVisible(row == 1);
        if (hints->second) hints->second->setVisible(row == static_cast<int>(sudRows().size()));
    };
    po.onValueSelected = [this, selected, showHints](plat::PickerEvent& e) {
        const int row = std::clamp(e.row, 1, static_cast<int>(sudRows().size()));
        *selected = row;
        const SudRow& r = sudRows()[static_cast<size_t>(row - 1)];
        app_.sudScore = r.score;
        app_.sudText = sudTextForRow(r);
        showHints(row);
    };
    plat::PickerWheel* wheel = plat::PickerWheel::create(display_, g, std::move(po));
    // A row keeps to one line, as on a phone's wheel: a row too long for the
    // column at size 18 takes the largest size that fits.
    std::function<void(plat::DisplayObject*)> fitRows = [&](plat::DisplayObject* o) {
        if (auto* grp = dynamic_cast<plat::Group*>(o)) {
            for (plat::DisplayObject* c : grp->children()) fitRows(c);
        } else if (auto* txt = dynamic_cast<plat::Text*>(o)) {
            const int size = fitTextToWidth(txt->text(), cfg_.fontName, wheelW - 12, 19) - 1;
            if (size < 18) txt->setFontSize(std::max(1, size));
        }
    };
    fitRows(wheel->group());
    // The band of the selected row: two grey lines 43.2 apart in place of the wheel's own.
    for (plat::DisplayObject* c : wheel->group()->children())
        if (c->typeName() == QLatin1String("line")) c->setVisible(false);
    for (double dy : {-21.6, 21.6}) {
        auto* line = display_.newLine(g, cx - wheelW / 2, wheelCy + dy, cx + wheelW / 2, wheelCy + dy);
        line->id = QStringLiteral("presetsBandLine");
        line->setStrokeColor(0.6, 0.6, 0.6);
        line->setStrokeWidth(1);
    }
    auto makeHint = [&](const QString& id, double y, bool turned) {
        plat::Group* h = display_.newGroup(g);
        h->id = id;
        h->setPos(cx, y);
        auto* tri = display_.newPolygon(h, -45, 0, {{0, -16.5}, {15, 16.5}, {-15, 16.5}});
        tri->id = id + QStringLiteral("Triangle");
        tri->setFillColor(0.7, 0.7, 0.7);
        if (turned) tri->setRotation(180);
        auto* word = newText(h, QStringLiteral("SCROLL"), 18);
        word->id = id + QStringLiteral("Text");
        word->setFillColor(0.7, 0.7, 0.7);
        word->setPos(10, 0);
        return h;
    };
    hints->first = makeHint(QStringLiteral("presetsScrollTop"), wheelTop + 16.5 + 4, false);
    hints->second = makeHint(QStringLiteral("presetsScrollBottom"), wheelTop + wheelH - 16.5 - 4, true);
    showHints(1);

    // The note field: a framed plain text under the native text box.
    const double fw = 0.8 * W - 30, fh = 0.06 * H, fieldTop = wheelTop + wheelH + 15;
    auto* frame = display_.newRect(g, cx, fieldTop + fh / 2, fw, fh);
    frame->id = QStringLiteral("presetsField");
    frame->setFillColor(1, 1, 1);
    const Color dark = paletteColour("purpleDark");
    frame->setStrokeColor(dark[0], dark[1], dark[2]);
    frame->setStrokeWidth(2);

    const NoteBox noteBox = makeNoteBox(g, cx, fieldTop, fw, fh, QStringLiteral("presets"), app_.sessionNote);
    QPointer<plat::Group> gp = g;

    // The button, and the box's final height.
    const double buttonCy = fieldTop + fh + 5 + 17.5;
    const double finalH = buttonCy - (titleTop - titleH / 2);
    box->setSize(boxW, finalH);
    box->setY(boxTop + finalH / 2);

    auto done = std::make_shared<bool>(false);
    const ReleaseCallback cb = o.onComplete;
    const bool shot = o.screenshot;
    auto onRelease = [this, done, cb, shot, selected, noteBox, gp, modal](const ButtonRelease& r) {
        if (*done) return;
        *done = true;
        const QString typed = closeNoteBox(noteBox, shot, gp, modal);
        QString note = typed;
        note.replace(QLatin1Char('&'), QStringLiteral("and"));
        app_.sessionNote = note;
        // A score counts only when this dialog's wheel stands on a scored row.
        const int score = sudRows()[static_cast<size_t>(*selected - 1)].score;
        app_.fullNote = fullNoteFor(score, app_.sudText, note);
        ButtonRelease out = r;
        out.SUDText = app_.fullNote;
        out.SUDScore = app_.sudScore;
        call("presets dialog callback", [&] {
            if (cb) cb(out);
        });
    };
    makeButton(g, QStringLiteral("presetsButton"), o.buttons.value(0, QStringLiteral("Ok")), cx, buttonCy, boxW, 35,
               dark, onRelease, 1);
}

// ----------------------------------------------------------------- drop-down menu

plat::Group* TavrikLib::createMenu(const QStringList& labels, std::function<void(const QString&)> onChoose) {
    const double W = display_.contentWidth(), H = display_.contentHeight();
    const double topBar = cfg_.topBarHeight;
    const double originY = cfg_.isiPhoneX ? platform_.screenOriginY() : 0;
    plat::Group* g = display_.newGroup(nullptr);
    g->id = QStringLiteral("menu");

    struct State {
        bool open = false;
        bool sliding = false;
        bool enabled = true;       // the menu button
        qint64 lastChoice = -1;    // ms of the previous choice, -1 before the first
        plat::TransitionHandle slide;
    };
    auto st = std::make_shared<State>();

    // Under the panel: closes the open menu at the end of a touch elsewhere.
    auto* catcher = display_.newRect(g, W / 2, H / 2, W, H);
    catcher->id = QStringLiteral("menuCatcher");
    catcher->setAlpha(0);
    catcher->hitTestable = true;
    catcher->setVisible(false);

    const double panelW = 0.35 * W, panelH = 30.0 * labels.size();
    const double shownY = topBar + originY, hiddenY = -panelH - topBar - 10 + originY;
    plat::Group* panel = display_.newGroup(g);
    panel->id = QStringLiteral("menuPanel");
    panel->setPos(W / 2, hiddenY);
    auto* panelBg = display_.newRoundedRect(panel, 0, panelH / 2, panelW, panelH, 4);
    panelBg->id = QStringLiteral("menuPanelBox");
    fillWith(panelBg, paletteColour("purpleLight"));

    auto* button = display_.newImageRect(g, QStringLiteral("images/menu.png"), 31, 25);
    button->id = QStringLiteral("menuButton");
    button->setPos(W / 2, topBar / 2 + originY);

    QPointer<plat::Group> panelP = panel;
    QPointer<plat::Rect> catcherP = catcher;
    auto toggle = std::make_shared<std::function<void()>>();
    *toggle = [this, st, panelP, catcherP, shownY, hiddenY] {
        if (!panelP || !st->enabled) return;
        const bool opening = !st->open;
        st->open = opening;
        st->enabled = false;
        st->sliding = true;
        if (opening) app_.isMenuOpen = true;
        if (catcherP) catcherP->setVisible(opening);
        plat::TransitionParams p;
        p.time = 200;
        p.props = {{plat::Prop::Y, opening ? shownY : hiddenY}};
        p.onComplete = [this, st](plat::DisplayObject*) {
            st->sliding = false;
            st->enabled = true;
            app_.isMenuOpen = st->open;
        };
        st->slide = transitions_.to(panelP, p);
    };

    button->addTouchListener([st, toggle](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && st->enabled) (*toggle)();
        return true;
    });
    catcher->addTouchListener([st, toggle](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && st->open && st->enabled) (*toggle)();
        return true;
    });
    catcher->addTapListener([](plat::TapEvent&) { return true; });

    const Color dark = paletteColour("purpleDark"), light = paletteColour("purpleLight");
    for (int i = 0; i < labels.size(); ++i) {
        const QString label = labels[i];
        const double cy = 30.0 * i + 15;
        auto* item = display_.newRoundedRect(panel, 0, cy, panelW - 2, 29, 4);
        item->id = QStringLiteral("menuItem%1").arg(i + 1);
        fillWith(item, dark);
        auto* text = newText(panel, label, 16);
        text->id = QStringLiteral("menuItemLabel%1").arg(i + 1);
        text->setPos(0, cy);
        QPointer<plat::Rect> itemP = item;
        item->addTouchListener([this, st, toggle, itemP, label, onChoose, dark, light](plat::TouchEvent& e) {
            if (!itemP) return true;
            if (e.phase == QLatin1String("began")) {
                display_.setFocus(itemP, e.id);
                fillWith(itemP, light);
                return true;
            }
            if (e.phase != QLatin1String("ended") && e.phase != QLatin1String("cancelled")) return true;
            fillWith(itemP, dark);
            if (display_.focus() == itemP) display_.setFocus(nullptr, e.id);
            if (e.phase != QLatin1String("ended") || !isWithinBounds(*itemP, e) || !st->enabled) return true;
            const qint64 now = scheduler_.getTimer();
            if (st->lastChoice >= 0 && now - st->lastChoice <= 500) return true;
            st->lastChoice = now;
            call("menu choice", [&] {
                if (onChoose) onChoose(label);
            });
            if (st->open) (*toggle)();
            return true;
        });
    }
    // A menu that goes while open or sliding leaves the chart page's touches on.
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(g, &QObject::destroyed, [this, alive, st] {
        if (alive.expired()) return;
        if (st->slide) transitions_.cancel(st->slide);
        if (st->open || st->sliding) app_.isMenuOpen = false;
    });
    return g;
}

// ----------------------------------------------------------------- masks

bool TavrikLib::applyMaskFromPolygon(plat::DisplayObject* obj, plat::Path* shape, const QString& maskFile) {
    if (!obj || !shape) return false;
    const double W = display_.contentWidth();
    const int pixelWidth = platform_.device().facts().pixelWidth;
    // Device pixels per content unit; the mask is drawn at the screen's resolution.
    const double pixelsPerUnit = pixelWidth > 0 ? pixelWidth / W : 1.0;

    plat::Group* canvas = display_.newGroup(nullptr);
    canvas->id = QStringLiteral("maskCanvas");
    const int cw = powerOfTwoAtLeast(shape->width()), ch = powerOfTwoAtLeast(shape->height());
    auto* black = display_.newRect(canvas, 0, 0, cw, ch);
    black->setFillColor(0, 0, 0);
    canvas->insert(shape);
    shape->setFillColor(1, 1, 1);
    shape->setStrokeWidth(0);
    shape->setAnchor(0.5, 0.5);
    shape->setPos(0, 0);
    canvas->setPos(cw / 2.0, ch / 2.0);

    const QImage drawn = display_.renderGroup(*canvas, pixelsPerUnit);
    QByteArray jpg;
    QBuffer buf(&jpg);
    buf.open(QIODevice::WriteOnly);
    const bool saved = !drawn.isNull() && drawn.convertToFormat(QImage::Format_RGB32).save(&buf, "JPG", 95) &&
                       platform_.storage().writeBytes(QStringLiteral("mask.jpg"), jpg);
    canvas->removeSelf();   // the shape goes with it
    if (!saved) qWarning().noquote() << "applyMaskFromPolygon: mask.jpg could not be saved";

    QImage mask;
    if (maskFile.isEmpty()) {
        if (saved) mask = QImage::fromData(jpg, "JPG");
    } else {
        mask = QImage(display_.resolveFile(maskFile));
        if (mask.isNull()) mask = QImage(platform_.storage().path(maskFile));
    }
    auto* group = dynamic_cast<plat::Group*>(obj);
    if (mask.isNull() || !group) {
        qWarning().noquote() << "applyMaskFromPolygon:" << (group ? "no mask picture" : "only groups take a mask");
        return false;
    }
    // Mask pixels to content units: the full content width over the screen's width in pixels.
    const double maskScale = pixelWidth > 0 ? W / pixelWidth : 1.0;
    QPainterPath outline;
    outline.addRegion(whiteRegion(mask));
    QTransform toLocal;
    toLocal.scale(maskScale, maskScale);
    toLocal.translate(-mask.width() / 2.0, -mask.height() / 2.0);
    group->setClipPath(toLocal.map(outline.simplified()));
    return true;
}

} // namespace tavrik
