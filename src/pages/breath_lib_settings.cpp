// The breathing settings panel: presets, custom rhythm, rate, duration,
// guide, and for administrators the settings-button switch and the Send.
#include "pages/breath_lib.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"

#include <algorithm>
#include <cmath>

namespace pages {

namespace {

// A palette name that getColor does not know leaves the object with the fill it already has.
void paint(plat::DisplayObject* o, const QString& palette, double alpha = 1) {
    if (const auto c = tavrik::getColor(palette)) o->setFillColor((*c)[0], (*c)[1], (*c)[2], alpha);
}

const char* const kColumnNames[4] = {"Inhale", "Pause", "Exhale", "Pause"};
// The index into these ids is the index into customRow_, customSliders_, customTexts_ and
// config_.parts, so the order must stay the same everywhere. Even indexes are breaths, odd ones
// are holds.
const char* const kSliderIds[4] = {"inhale", "inhaleHold", "exhale", "exhaleHold"};

} // namespace

// Creates the panel once, hidden and parked to the left, and keeps pointers to the parts that
// change. What the widgets show here is provisional: slidePanel calls refreshPanel before each
// opening to bring them in line with the stored settings.
void BreathLib::buildPanel(plat::Group& page) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    panel_ = d.newGroup(&page);
    panel_->id = QStringLiteral("breathSettings");
    auto* bg = d.newRect(panel_, W / 2, H / 2, W, H);
    paint(bg, QStringLiteral("midnightBlue"));
    // The panel takes every touch over the page.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });
    auto* grad = d.newImageRect(panel_, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    grad->setPos(W / 2, H / 2);

    const double top = 12;
    auto* title = d.newText(panel_, QStringLiteral("Settings"), W / 2, top + 14, font, 20);
    title->id = QStringLiteral("breathSettingsTitle");
    auto* help = d.newImageRect(panel_, QStringLiteral("images/help.png"), 25, 25);
    help->id = QStringLiteral("breathSettingsHelp");
    help->setPos(22, top + 14);
    help->addTapListener([this](plat::TapEvent&) {
        plat::SceneManager& scenes = deps_.platform.scenes();
        if (scenes.hasScene(QStringLiteral("help_popup"))) {
            plat::SceneOptions o;
            o.effect = QStringLiteral("fade");
            o.time = 100;
            o.isModal = true;
            o.params.insert(QStringLiteral("from"), QStringLiteral("breathingPage"));
            scenes.showOverlay(QStringLiteral("help_popup"), o);
        }
        return true;
    });
    auto* close = d.newImageRect(panel_, QStringLiteral("images/popup_icons/close.png"), 25, 25);
    close->id = QStringLiteral("breathSettingsClose");
    close->setPos(W - 22, top + 14);
    close->addTapListener([this](plat::TapEvent&) {
        openSettings();
        return true;
    });

    // The preset table is rebuilt at every opening; the custom sliders sit under its number columns.
    presetTable_ = d.newGroup(panel_);
    // The group stays empty until buildPresetTable fills it. Because it is created before the
    // slider group, the rebuilt rows stay below the sliders in the drawing order.
    presetTable_->id = QStringLiteral("presetTable");
    // buildPresetTable computes the same two values for its texts. Change them in both places, or
    // the sliders no longer stand under their columns. With a width of 320 the columns are centred
    // at 128, 176, 224 and 272.
    const double colX0 = W * 0.40, colStep = W * 0.15;
    // This gives 12 + 40 + 140 + 60 = 252, so the 100 high frame reaches from 202 to 302. Table
    // rows start at 88 and go down in steps of 28, so a longer table needs a larger offset here.
    const double sliderY = top + 40 + 5 * 28 + 60;
    customGroup_ = d.newGroup(panel_);
    customGroup_->id = QStringLiteral("customSliders");
    auto* frame = d.newRoundedRect(customGroup_, colX0 + 1.5 * colStep, sliderY, 4 * colStep, 100, 6);
    frame->setFillColor(0, 0, 0, 0);
    frame->setStrokeColor(1, 1, 1);
    frame->setStrokeWidth(1);
    for (int i = 0; i < 4; ++i) {
        // Columns 1 and 3 are the two pauses; customPart is told so, since it turns the slider
        // value into a part for both kinds of column.
        const bool hold = i % 2 == 1;
        // The slider works in tens: part 4 stands at position 40. The same factor is used in the
        // listener and in refreshPanel.
        auto* sl = deps_.toolkit.createSlider(
            customGroup_, 10 * customRow_[size_t(i)], QString::fromLatin1(kSliderIds[i]),
            [this, i, hold](const tavrik::SliderEvent& e) {
                // Each event snaps the knob to a whole part and updates the row and its number, so
                // the table follows the finger. The rhythm itself changes at the end of the drag,
                // because applyCustomPart may save the configuration and restart the animation.
                const int part = breath::customPart(e.value, hold);
                customRow_[size_t(i)] = part;
                if (customTexts_[size_t(i)]) customTexts_[size_t(i)]->setText(QString::number(part));
                if (e.target) e.target->setValue(10 * part);
                if (e.phase == QLatin1String("ended")) applyCustomPart(i, part);
            },
            80);
        sl->group()->setPos(colX0 + i * colStep, sliderY);
        // The slider is built lying down and turned a quarter, so its length of 80 becomes its
        // height and fits inside the 100 high frame.
        sl->group()->setRotation(-90);
        if (sl->valueTxt) sl->valueTxt->setVisible(false);
        customSliders_[size_t(i)] = sl;
    }

    // Everything below hangs on this running y: each section adds its own distance, so a change in
    // one moves all the later ones.
    double y = sliderY + 62;
    auto* rule = d.newLine(panel_, 10, y, W - 10, y);
    rule->setStrokeColor(1, 1, 1, 0.6);
    rule->setStrokeWidth(1);

    // Rate with its minus and plus.
    y += 28;
    auto* rateLabel = d.newText(panel_, QStringLiteral("Rate"), 45, y, font, 16);
    rateLabel->id = QStringLiteral("rateLabel");
    rateTxt_ = d.newText(panel_, breath::rateText(phases), W / 2 + 20, y, font, 20);
    rateTxt_->id = QStringLiteral("rateTxt");
    auto* minus = d.newImageRect(panel_, QStringLiteral("images/breath_page/minus.png"), 30, 30);
    minus->id = QStringLiteral("rateMinus");
    minus->setPos(W / 2 - 40, y);
    // Both buttons go through stepRateBy, which works from the stored rate and not from the text
    // on the panel.
    minus->addTapListener([this](plat::TapEvent&) {
        stepRateBy(false);
        return true;
    });
    auto* plus = d.newImageRect(panel_, QStringLiteral("images/breath_page/plus.png"), 30, 30);
    plus->id = QStringLiteral("ratePlus");
    plus->setPos(W / 2 + 80, y);
    plus->addTapListener([this](plat::TapEvent&) {
        stepRateBy(true);
        return true;
    });

    // Duration: minutes, or the loop picture for continuous.
    y += 45;
    auto* durLabel = d.newText(panel_, QStringLiteral("Duration"), 45, y, font, 14);
    durLabel->id = QStringLiteral("durationLabel");
    durationSlider_ = deps_.toolkit.createSlider(
        panel_, breath::durationPosition(durationTime), QStringLiteral("durationSlider"),
        [this](const tavrik::SliderEvent& e) {
            // The position is snapped to one of the offered durations, and the knob is put back on
            // the snapped position. Zero minutes means continuous: the number is hidden and the
            // loop picture takes its place.
            const breath::Snap s = breath::durationForPosition(e.value);
            durationTime = s.minutes;
            if (e.target) e.target->setValue(s.position);
            if (durationValue_) {
                durationValue_->setText(QString::number(s.minutes));
                durationValue_->setVisible(s.minutes != 0);
            }
            if (loopImage_) loopImage_->setVisible(s.minutes == 0);
            // durationTime has followed the finger all along; the configuration takes the value
            // once, when the finger lifts.
            if (e.phase == QLatin1String("ended")) config_.duration = s.minutes;
        },
        W * 0.5);
    durationSlider_->group()->setPos(W * 0.55, y);
    if (durationSlider_->valueTxt) durationSlider_->valueTxt->setVisible(false);
    durationValue_ = d.newText(panel_, QString::number(durationTime), W - 22, y, font, 16);
    durationValue_->id = QStringLiteral("durationValue");
    // The picture and the minutes text share one place. Both exist as visible objects after the
    // build, and refreshPanel settles which of them is seen before the panel opens.
    loopImage_ = d.newImageRect(panel_, QStringLiteral("images/breath_page/loop.png"), 24, 24);
    loopImage_->id = QStringLiteral("durationLoop");
    loopImage_->setPos(W - 22, y);

    // The guide.
    y += 40;
    auto* guideLabel = d.newText(panel_, QStringLiteral("Guided"), 45, y, font, 14);
    guideLabel->id = QStringLiteral("guideLabel");
    guideSlider_ = deps_.toolkit.createSlider(
        panel_, breath::guidePosition(guidedState), QStringLiteral("guideSlider"),
        [this](const tavrik::SliderEvent& e) {
            // While the finger moves, the knob and its label change but guidedState does not. The
            // chosen guide is taken over and saved when the drag ends, so a drag across several
            // guides writes the configuration once.
            const breath::GuideSnap g = breath::guideForPosition(e.value);
            if (e.target) {
                e.target->setValue(g.position);
                if (e.target->valueTxt) e.target->valueTxt->setText(g.guide);
            }
            if (e.phase == QLatin1String("ended")) {
                guidedState = g.guide;
                config_.guided = g.guide;
                saveConfig();
            }
        },
        W * 0.5);
    guideSlider_->group()->setPos(W * 0.55, y);
    if (guideSlider_->valueTxt) {
        // The label moves out of the slider's group into the panel, so its position below is in
        // panel coordinates. With a width of 320 it lands at 176 + 80 + 8 = 264, just right of the
        // slider.
        panel_->insert(guideSlider_->valueTxt);
        guideSlider_->valueTxt->setFillColor(1, 1, 1);
        guideSlider_->valueTxt->setPos(W * 0.55 + W * 0.25 + 8, y);
        guideSlider_->valueTxt->setText(guidedState);
        guideSlider_->valueTxt->setFontSize(12);
    }

    // Administrators: the users' settings button, and the Send.
    y += 50;
    // These controls share a group so that openSettings can show or hide them together, according
    // to the administrator level at that moment.
    adminGroup_ = d.newGroup(panel_);
    adminGroup_->id = QStringLiteral("breathAdmin");
    auto* box = deps_.toolkit.createCheckBox(adminGroup_, true, QStringLiteral("settingButtonCheck"),
                                             [this](const tavrik::CheckBoxEvent& e) { config_.settingEnabled = e.isOn; },
                                             30, QStringLiteral("black"));
    box->object()->setPos(30, y);
    plat::TextOptions to;
    to.text = QStringLiteral("Settings\nButton");
    to.x = 50;
    to.y = y;
    to.font = font;
    to.fontSize = 12;
    auto* boxLabel = d.newText(adminGroup_, to);
    boxLabel->setAnchor(0, 0.5);
    auto* send = d.newRoundedRect(adminGroup_, W - 70, y, 100, 34, 8);
    send->id = QStringLiteral("breathSend");
    paint(send, QStringLiteral("purpleDark"));
    auto* sendLabel = d.newText(adminGroup_, QStringLiteral("Send"), W - 70, y, font, 15);
    sendLabel->setFillColor(1, 1, 1);
    // The listener refers to the object it is attached to. The guarded pointer turns null if the
    // button is deleted, and the listener then declines the touch.
    QPointer<plat::Rect> sendp = send;
    send->addTouchListener([this, sendp](plat::TouchEvent& e) {
        if (!sendp) return false;
        if (e.phase == QLatin1String("began")) {
            // Taking the focus brings the rest of this touch here even when the finger leaves the
            // button, so the colour is put back and the focus released in the branch below.
            deps_.platform.display().setFocus(sendp, e.id);
            paint(sendp, QStringLiteral("purpleLight"));
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            deps_.platform.display().setFocus(nullptr, e.id);
            paint(sendp, QStringLiteral("purpleDark"));
            // A cancelled touch, or a finger lifted outside the button, restores the look without
            // sending.
            if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*sendp, e)) askForSendAddress();
        }
        return true;
    });

    // One page width to the left is also where slidePanel leaves the panel after closing, so every
    // opening starts from the same place.
    panel_->setX(-W);
    panel_->setVisible(false);
}

// Throws away all rows and builds them again from the presets, customRow_ and selectedPresetId.
// Whoever changes one of these must call it afterwards, since no row is updated in place except
// the custom numbers during a drag.
void BreathLib::buildPresetTable() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const QString font = deps_.layout.fontName;
    if (!presetTable_) return;
    while (presetTable_->numChildren() > 0) presetTable_->child(0)->removeSelf();
    const double colX0 = W * 0.40, colStep = W * 0.15;
    double y = 12 + 48;
    for (int i = 0; i < 4; ++i) {
        auto* h = d.newText(presetTable_, QString::fromLatin1(kColumnNames[i]), colX0 + i * colStep, y, font, 12);
        h->setFillColor(0.8, 0.8, 0.9);
    }
    // Presets and the custom rhythm are brought into one shape, so that a single loop can lay out
    // every row.
    struct Row {
        int id;
        QString name;
        std::array<QString, 4> values;
    };
    std::vector<Row> rows;
    for (const breath::Preset& p : breath::presets()) {
        Row r{p.id, QString::fromLatin1(p.name), {}};
        for (int i = 0; i < 4; ++i) r.values[size_t(i)] = utils::numberToText(p.parts[size_t(i)]);
        rows.push_back(r);
    }
    // The id 4 marks the custom rhythm throughout: choosePreset, applyCustomPart and refreshPanel
    // test for the same number. Its numbers come from customRow_, so that must be up to date
    // first.
    Row custom{4, QStringLiteral("Custom"), {}};
    for (int i = 0; i < 4; ++i) custom.values[size_t(i)] = QString::number(customRow_[size_t(i)]);
    rows.push_back(custom);
    const QString sheetFile = QStringLiteral("images/radioButton_image/radioButtonSheet_blue.png");
    const plat::Picture pic = d.loadPicture(sheetFile);
    // The sheet holds two square frames side by side, so the picture's height is the side of a
    // frame: a 52 by 26 picture gives 26. If it cannot be loaded, 26 is assumed, and the lower
    // limit of 1 rules out empty frames.
    const int px = pic.isNull() ? 26 : std::max(1, pic.height());
    for (const Row& r : rows) {
        y += 28;
        auto sheet = d.newImageSheet(sheetFile, px, px, 2);
        auto* radio = d.newSprite(presetTable_, sheet, {{QStringLiteral("off"), {1}}, {QStringLiteral("on"), {2}}});
        radio->setSize(22, 22);
        radio->id = QStringLiteral("preset_") + r.name;
        radio->setSequence(selectedPresetId == r.id ? QStringLiteral("on") : QStringLiteral("off"));
        radio->setPos(20, y);
        // The tap comes long after the local rows are gone, so the listener gets its own copy of
        // the id.
        const int id = r.id;
        radio->addTapListener([this, id](plat::TapEvent&) {
            choosePreset(id);
            return true;
        });
        auto* name = d.newText(presetTable_, r.name, 0, y, font, 14);
        name->setAnchor(0, 0.5);
        name->setX(38);
        for (int i = 0; i < 4; ++i) {
            auto* v = d.newText(presetTable_, r.values[size_t(i)], colX0 + i * colStep, y, font, 14);
            // Only the custom row's texts are remembered, for the slider listeners to write into.
            // The previous ones were removed with the old table, so these pointers must be set
            // anew at each rebuild.
            if (r.id == 4) {
                v->id = QStringLiteral("custom_") + QString::fromLatin1(kSliderIds[i]);
                customTexts_[size_t(i)] = v;
            }
        }
    }
}

void BreathLib::showCustomSliders(bool visible) {
    if (customGroup_) customGroup_->setVisible(visible);
}

// Carries the current settings into the widgets. customRow_ has to be loaded before
// buildPresetTable runs, because the custom row of the table is read from it.
void BreathLib::refreshPanel() {
    if (guideSlider_) {
        guideSlider_->setValue(breath::guidePosition(guidedState));
        if (guideSlider_->valueTxt) guideSlider_->valueTxt->setText(guidedState);
    }
    if (durationSlider_) durationSlider_->setValue(breath::durationPosition(durationTime));
    if (durationValue_) {
        durationValue_->setText(QString::number(durationTime));
        durationValue_->setVisible(durationTime != 0);
    }
    if (loopImage_) loopImage_->setVisible(durationTime == 0);
    for (int i = 0; i < 4; ++i) {
        // A list with fewer than four entries, or an entry that is not a number, gives 0.
        // Fractions are rounded, so "2.5" becomes 3.
        customRow_[size_t(i)] = int(std::lround(config_.customValues.value(i).toDouble()));
        if (customSliders_[size_t(i)]) customSliders_[size_t(i)]->setValue(10 * customRow_[size_t(i)]);
    }
    derivePhaseDurations();
    buildPresetTable();
    showCustomSliders(selectedPresetId == 4);
}

// Opens or closes the panel, for the settings button and for the close picture alike. The button's
// isEnabled doubles as a lock: it is cleared here and set again when the slide has finished, so a
// tap during the movement cannot start a second slide.
void BreathLib::openSettings() {
    if (!panel_ || !settingBtn_) return;
    const bool admin = deps_.state.adminUserLevel > 0;
    if (!settingBtn_->isEnabled) {
        if (adminGroup_) adminGroup_->setVisible(admin);
        return;
    }
    settingBtn_->isEnabled = false;
    slidePanel(!panelOpen_);
    if (adminGroup_) adminGroup_->setVisible(admin);
}

void BreathLib::slidePanel(bool open) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    AppState& st = deps_.state;
    plat::TransitionParams t;
    t.time = kSlideMs;
    if (open) {
        // The widgets are refreshed while the panel is still out of sight.
        refreshPanel();
        if (st.trendBarGroup) st.trendBarGroup->setVisible(false);
        deps_.toolkit.setVisibleGlobalGrp(false);
        panel_->setVisible(true);
        panel_->toFront();
        // panelOpen_ changes when the slide starts, in both directions. The start button is
        // updated after the movement on opening, but before it on closing.
        panelOpen_ = true;
        t.props[plat::Prop::X] = 0;
        t.onComplete = [this](plat::DisplayObject*) {
            if (settingBtn_) settingBtn_->isEnabled = true;
            updateStartButtonVisibility();
            if (deps_.state.hideStatusBar) deps_.state.hideStatusBar();
        };
    } else {
        if (st.showStatusBar) st.showStatusBar();
        panelOpen_ = false;
        updateStartButtonVisibility();
        t.props[plat::Prop::X] = -W;
        t.onComplete = [this](plat::DisplayObject*) {
            AppState& s = deps_.state;
            // The trend bar comes back only if its setting allows it; with no stored value it
            // counts as enabled.
            if (s.trendBarGroup && deps_.settings.getBool(QStringLiteral("orvellEnabled"), true))
                s.trendBarGroup->setVisible(true);
            deps_.toolkit.setVisibleGlobalGrp(true);
            // Hiding waits for the end of the slide, otherwise the panel would vanish instead of
            // moving out.
            if (panel_) panel_->setVisible(false);
            if (settingBtn_) settingBtn_->isEnabled = true;
        };
    }
    scope_.to(panel_, t);
}

// Makes a preset the current rhythm and keeps selectedPresetId, config_ and rythmValues in
// agreement. The parts are settled before the save, and the phase durations are derived before the
// animation restarts with them.
void BreathLib::choosePreset(int id) {
    selectedPresetId = id;
    config_.presetID = id;
    if (id == 4) {
        for (int i = 0; i < 4; ++i) config_.parts[size_t(i)] = customRow_[size_t(i)];
    } else {
        config_.parts = breath::presetParts(id, config_.customValues);
    }
    rythmValues = config_.parts;
    saveConfig();
    derivePhaseDurations();
    startAnimation();
    buildPresetTable();
    showCustomSliders(id == 4);
}

void BreathLib::applyCustomPart(int index, int part) {
    // Nothing is saved or restarted if the drag ended on the part already in use, or if the custom
    // rhythm is not the chosen one.
    if (int(std::lround(rythmValues[size_t(index)])) == part || selectedPresetId != 4) return;
    QStringList values;
    for (int v : customRow_) values << QString::number(v);
    // The whole row is stored as text before choosePreset, whose save then includes it.
    config_.customValues = values;
    choosePreset(4);
}

void BreathLib::stepRateBy(bool up) {
    // The step starts from the configuration's rate; BreathRate is the copy in use and must be
    // given the same value.
    const double rate = breath::stepRate(config_.breathRate, up);
    BreathRate = rate;
    config_.breathRate = rate;
    saveConfig();
    derivePhaseDurations();
    startAnimation();
}

void BreathLib::askForSendAddress() {
    tavrik::EditBoxOptions o;
    o.title = QStringLiteral("Enter Email");
    o.message = deps_.state.configEmail;
    o.buttons = {QStringLiteral("Send"), QStringLiteral("Cancel")};
    o.onComplete = [this](const tavrik::ButtonRelease& r) {
        // Button id 1 starts the sending, with the address that configEmail holds at that moment;
        // any other id ends the dialog without an upload.
        if (r.id == 1) sendConfigTo(deps_.state.configEmail);
    };
    deps_.toolkit.showAlertWithEditBox(o);
}

// Sends the configuration in three steps: look up the user, save the file, upload it. The cleaned
// address is remembered even when it is empty, but an empty one, or a missing cloudDeps, ends the
// work there.
void BreathLib::sendConfigTo(const QString& typed) {
    AppState& st = deps_.state;
    const QString address = typed.trimmed().toLower();
    st.configEmail = address;
    if (!deps_.cloudDeps || address.isEmpty()) return;
    // The answers arrive later, possibly after this object is gone. lifeline_ is destroyed with
    // it, which empties the guarded pointer, so both callbacks must test it before they touch a
    // member.
    QPointer<QObject> alive = &lifeline_;
    utils::dropboxUserExists(deps_.cloudDeps(), address, [this, alive, address](const utils::CloudUserExists& r) {
        if (!alive || !r.ok) return;   // a failed listing has shown its own alert
        if (!r.exists) {
            tavrik::AlertOptions a;
            a.title = address;
            a.message1 = QStringLiteral("Doesn't Exist In Dropbox");
            a.message2 = deps_.portalAddress.isEmpty()
                             ? QStringLiteral("Please check that the user has registered on the web portal.")
                             : QStringLiteral("Please check that the user has registered on ") + deps_.portalAddress;
            a.button1 = QStringLiteral("Ok");
            a.warning = true;
            deps_.toolkit.showAlert(a);
            return;
        }
        breath::Config sent = config_;
        // The sent file carries no breathingEnabled value, and the local configuration gives it up
        // as well.
        sent.breathingEnabled.reset();
        config_ = sent;
        // The upload takes the file by name from the documents folder, not from memory, so the
        // save has to come first.
        saveConfig();
        const QString file = QString::fromLatin1(breath::kConfigFile);
        const QString remote = QLatin1Char('/') + utils::safePathName(address) + QStringLiteral("/config/") + file;
        deps_.dropbox.upload(file, plat::Folder::Documents, remote, [this, alive, address](const cloud::FileStoreEvent& ev) {
            if (!alive) return;
            tavrik::AlertOptions a;
            a.title = QStringLiteral("Config Upload To");
            a.message1 = address;
            // Success needs both the absence of an error and status 200; a status of 507, for
            // instance, is shown as "Failed:507".
            const bool ok = !ev.isError && ev.status == 200;
            a.message2 = ok ? QStringLiteral("Successful") : QStringLiteral("Failed:") + QString::number(ev.status);
            a.button1 = QStringLiteral("Ok");
            a.warning = !ok;
            deps_.toolkit.showAlert(a);
        });
    });
}

} // namespace pages
