#include "assessments/setUserConfig.h"

#include <algorithm>

#include "assessments/selectGroupFromList.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "server/serverForms.h"

namespace assessments {

namespace {
const QString kNotSelected = QStringLiteral("Not Selected");
const QString kTaskForm = QStringLiteral("taskForm");

struct KindButton {
    const char* label;
    const char* kind;
};
constexpr KindButton kKinds[] = {{"None", "none"}, {"SUD", "sudForm"}, {"Form", "taskForm"}};

} // namespace

QJsonObject UserConfigChoice::toJson() const {
    if (cancelled) return QJsonObject{{QStringLiteral("updateUserConfig"), false}};
    QJsonObject o = userConfigFields();
    o.insert(QStringLiteral("updateUserConfig"), updateUserConfig);
    return o;
}

QJsonObject UserConfigChoice::userConfigFields() const {
    return QJsonObject{
        {QStringLiteral("isSUDUser"), isSUDUser},
        {QStringLiteral("startFormToShow"), startFormToShow},
        {QStringLiteral("endFormToShow"), endFormToShow},
        {QStringLiteral("startTaskFormName"), startTaskFormName},
        {QStringLiteral("endTaskFormName"), endTaskFormName},
    };
}

SetUserConfig::SetUserConfig(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

SetUserConfig::~SetUserConfig() { dismiss(); }

bool SetUserConfig::isShown() const { return group_ && !group_->isRemoved(); }
plat::Group* SetUserConfig::group() const { return group_.data(); }

void SetUserConfig::dismiss() {
    ++generation_;
    alive_.reset();
    if (group_) group_->removeSelf();
    group_ = nullptr;
}

void SetUserConfig::show(Params params) {
    dismiss();
    params_ = std::move(params);
    choice_ = UserConfigChoice{};
    closing_ = false;
    alive_ = std::make_shared<int>(generation_);
    start_ = FormRow{&choice_.startFormToShow, &choice_.startTaskFormName};
    end_ = FormRow{&choice_.endFormToShow, &choice_.endTaskFormName};

    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const double W = d.contentWidth();
    const QString font = deps_.layout.fontName;
    const QString id = QStringLiteral("setUserConfig");
    group_ = newDialogGroup(p, id);
    plat::Group* g = group_;
    const double pw = 0.8 * W, top = 20, left = (W - pw) / 2;
    const double y1 = top + 70, y2 = top + 115, y3 = top + 165, y4 = top + 215, y5 = top + 270, y6 = top + 320;
    const double bottom = y6 + 20 + 80;
    auto* panel = addDialogPanel(p, g, id + QStringLiteral("Panel"), pw, top, bottom - top, QStringLiteral("purpleLight"));
    (void)panel;

    addDialogText(p, g, id + QStringLiteral("Title"), params_.titleText, W / 2, top + 22, 17, font);
    auto* rule = d.newLine(g, 0, top + 42, W, top + 42);
    rule->setStrokeColor(1, 1, 1);
    rule->setStrokeWidth(1);

    auto rowLabel = [&](const QString& lid, const QString& text, double y) {
        auto* t = addDialogText(p, g, lid, text, 0, y, 15, font);
        t->setAnchor(0, 0.5);
        t->setPos(left + 14, y);
        return t;
    };
    auto onOff = [&](const QString& sid, double y, std::function<void(bool)> onRelease) {
        plat::SwitchOptions so;
        so.id = sid;
        so.x = left + pw - 44;
        so.y = y;
        so.onRelease = [onRelease](plat::SwitchEvent& e) { onRelease(e.isOn); };
        return plat::Switch::create(d, g, std::move(so));
    };

    rowLabel(QStringLiteral("updateUserConfigLabel"), QStringLiteral("Update User Config"), y1);
    onOff(QStringLiteral("updateUserConfig"), y1, [this](bool on) { setUpdate(on); });

    sudLabel_ = rowLabel(QStringLiteral("sudDirectionLabel"), QStringLiteral("SUD Direction: 10...0"), y2);
    onOff(QStringLiteral("sudDirection"), y2, [this](bool on) {
        if (closing_) return;
        choice_.isSUDUser = !on;
        if (sudLabel_) sudLabel_->setText(on ? QStringLiteral("SUD Direction: 0...10") : QStringLiteral("SUD Direction: 10...0"));
    });

    rowLabel(QStringLiteral("startFormLabel"), QStringLiteral("Start Form"), y3);
    buildFormRow(g, start_, QStringLiteral("startForm"), QStringLiteral("Start Form"), y3, left, pw);
    rowLabel(QStringLiteral("endFormLabel"), QStringLiteral("End Form"), y5);
    buildFormRow(g, end_, QStringLiteral("endForm"), QStringLiteral("End Form"), y5, left, pw);
    (void)y4;
    (void)y6;

    // The cover over rows 3 to 7 while "Update User Config" is off; it takes their touches.
    auto* cover = d.newRect(g, W / 2, (y2 - 24 + y6 + 24) / 2, pw - 4, (y6 + 24) - (y2 - 24));
    cover->id = id + QStringLiteral("Cover");
    fillPaletteColour(cover, QStringLiteral("purpleLight"), 0.65, 0.26, 0.85);
    cover->addTouchListener([](plat::TouchEvent&) { return true; });
    cover->addTapListener([](plat::TapEvent&) { return true; });
    cover_ = cover;

    addButtonPair(p, g, left, pw, bottom - 20, font, id + QStringLiteral("Continue"), QStringLiteral("Continue"),
                  [this] { onContinue(); }, id + QStringLiteral("Cancel"), QStringLiteral("Cancel"),
                  [this] { close(false); });
    setUpdate(false);
}

void SetUserConfig::buildFormRow(plat::Group* g, FormRow& row, const QString& id, const QString&, double y,
                                 double left, double width) {
    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const QString font = deps_.layout.fontName;
    // Three radio buttons, "None", "SUD" and "Form", each with its label in small text under it. They
    // share a group of their own: a radio button turns off only the radio buttons beside it.
    plat::Group* radios = d.newGroup(g);
    for (int i = 0; i < 3; ++i) {
        const QString kind = QString::fromLatin1(kKinds[i].kind);
        const QString label = QString::fromLatin1(kKinds[i].label);
        const double x = left + width - 150 + i * 55;
        plat::SwitchOptions so;
        so.id = id + label;   // "startFormNone", "endFormSUD", ...
        so.style = QStringLiteral("radio");
        so.x = x;
        so.y = y - 6;
        so.width = 25;
        so.height = 25;
        so.initialState = kind == *row.kind;
        FormRow* r = &row;
        so.onPress = [this, r, kind](plat::SwitchEvent&) { setKind(*r, kind); };
        row.radios.push_back(plat::Switch::create(d, radios, std::move(so)));
        auto* t = addDialogText(p, g, id + label + QStringLiteral("Label"), label, x, y + 14, 10, font);
        (void)t;
    }
    // "Select Form" and the picked name in a box half the panel wide.
    const double sy = y + 50;
    FormRow* r = &row;
    // The button ends a gap before the box on a narrow panel.
    const double selectW = std::min(120.0, width * 0.45 - 16);
    addDialogButton(p, g, id + QStringLiteral("Select"), QStringLiteral("Select Form"), left + 10 + selectW / 2, sy, selectW,
                    font, [this, r] { selectForm(*r); }, 36, selectW < 110 ? 12 : 14);
    auto* box = d.newRect(g, left + width * 0.7, sy, width / 2, 40);
    box->setFillColor(1, 1, 1, 0.15);
    box->setStrokeColor(1, 1, 1);
    box->setStrokeWidth(1);
    plat::TextOptions to;
    to.text = *row.name;
    to.x = left + width * 0.7;
    to.y = sy;
    to.width = width / 2 - 8;
    to.height = 38;
    to.font = font;
    to.fontSize = 13;
    to.align = QStringLiteral("center");
    row.nameText = d.newText(g, to);
    row.nameText->id = id + QStringLiteral("Name");
    row.nameText->setFillColor(1, 1, 1);
    auto* cover = d.newRect(g, d.contentWidth() / 2, sy, width - 4, 44);
    cover->id = id + QStringLiteral("SelectCover");
    fillPaletteColour(cover, QStringLiteral("purpleLight"), 0.65, 0.26, 0.85);
    cover->addTouchListener([](plat::TouchEvent&) { return true; });
    cover->addTapListener([](plat::TapEvent&) { return true; });
    row.cover = cover;
}

void SetUserConfig::setKind(FormRow& row, const QString& kind) {
    if (closing_) return;
    *row.kind = kind;
    for (int i = 0; i < int(row.radios.size()); ++i)
        if (row.radios[i]) row.radios[i]->setState(QString::fromLatin1(kKinds[i].kind) == kind);
    if (row.cover) row.cover->setVisible(kind != kTaskForm);
}

void SetUserConfig::setUpdate(bool on) {
    if (closing_) return;
    choice_.updateUserConfig = on;
    if (cover_) {
        cover_->setVisible(!on);
        cover_->toFront();
    }
    for (FormRow* row : {&start_, &end_})
        if (row->cover) row->cover->setVisible(*row->kind != kTaskForm);
}

void SetUserConfig::selectForm(FormRow& row) {
    if (closing_ || !deps_.forms) return;
    std::weak_ptr<int> weak = alive_;
    FormRow* r = &row;
    deps_.forms->getFormNames([this, weak, r](const server::FormReply& reply, const QStringList& names) {
        // A list that arrives after the dialog closed changes nothing and opens nothing.
        if (weak.expired() || closing_ || !reply.ok) return;
        deps_.formPicker.show({.callback =
                                   [this, weak, r](std::optional<ListChoice> choice) {
                                       if (weak.expired() || closing_) return;
                                       if (!choice || choice->result != QLatin1String("OK")) return;
                                       *r->name = choice->input;
                                       if (r->nameText) r->nameText->setText(choice->input);
                                   },
                               .titleText = QStringLiteral("Select A Form"),
                               .list = sortedIgnoringCase(names),
                               .prefill = QStringLiteral("Form Name")});
    });
}

void SetUserConfig::refuse(const QString& line) {
    tavrik::AlertOptions a;
    a.title = QStringLiteral("User Config");
    a.message1 = line;
    a.button1 = QStringLiteral("Ok");
    a.warning = true;
    deps_.toolkit.showAlert(a);
}

void SetUserConfig::onContinue() {
    if (closing_ || !group_) return;
    // The checks run whatever the position of "Update User Config".
    if (choice_.startTaskFormName == kNotSelected && choice_.startFormToShow == kTaskForm) {
        refuse(QStringLiteral("Start Form Is Not Selected"));
        return;
    }
    if (choice_.endTaskFormName == kNotSelected && choice_.endFormToShow == kTaskForm) {
        refuse(QStringLiteral("End Form Is Not Selected"));
        return;
    }
    close(true);
}

void SetUserConfig::close(bool accepted) {
    if (closing_ || !group_) return;   // a second release before the close does nothing
    closing_ = true;
    const int gen = generation_;
    scope_.performWithDelay(kCloseDelayMs, [this, gen, accepted] {
        if (gen != generation_) return;
        UserConfigChoice answer = choice_;
        if (!accepted) answer = UserConfigChoice{.cancelled = true};
        Callback callback = params_.callback;
        dismiss();
        if (callback) callback(answer);
    });
}

} // namespace assessments
