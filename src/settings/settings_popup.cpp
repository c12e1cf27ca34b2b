// The overlay, its rules and the Settings tab.
#include "settings/settings_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/audio_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "headband/orvell_lib.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "training/patterns.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcSettings, "solvane.settings")

namespace settings {

// --------------------------------------------------------------- rules

namespace rules {

int nextBand(int band) { return band + 1 > 10 ? 1 : std::max(1, band + 1); }
int previousBand(int band) { return band - 1 < 1 ? 10 : std::min(10, band - 1); }

QString bandLabel(int band) {
    static const char* const kLabels[] = {"Delta", "Theta", "Low Alpha", "High Alpha", "SMR",
                                          "Low Beta", "Beta", "High Beta", "Gamma", "BFV"};
    return QString::fromLatin1(kLabels[(band >= 1 && band <= 10 ? band : 10) - 1]);
}

int relaxPosition(int sliderValue) { return sliderValue < 50 ? 0 : 100; }
QString relaxSound(int position) { return position == 0 ? QStringLiteral("Ambience") : QStringLiteral("Music"); }

QString shownPatternName(const QString& name) {
    constexpr int kBytes = 16;
    if (name.toUtf8().size() <= kBytes) return name;
    // Whole characters only: the longest start whose UTF-8 form fits.
    QString cut;
    for (int i = 0; i < name.size();) {
        const int len = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString next = cut + name.mid(i, len);
        if (next.toUtf8().size() > kBytes) break;
        cut = next;
        i += len;
    }
    return cut + QStringLiteral("...");
}

QString upTimeText(qint64 ms) {
    const qint64 s = std::llround(double(std::max<qint64>(0, ms)) / 1000.0);
    auto two = [](qint64 v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); };
    return two(s / 3600) + QLatin1Char(':') + two(s / 60 % 60) + QLatin1Char(':') + two(s % 60);
}

QString batteryStateWord(const QString& state, const QString& voltage) {
    if (state == QLatin1String("0")) return QStringLiteral("Discharging");
    if (state == QLatin1String("1")) return QStringLiteral("Charging");
    if (state == QLatin1String("2")) return QStringLiteral("Charged");
    bool ok = false;
    const double v = voltage.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v >= 4.5 ? QStringLiteral("Charging") : QStringLiteral("Unkown");
}

QString diagnosticsText(const std::vector<std::pair<QString, QString>>& rows) {
    QString out;
    for (const auto& [label, value] : rows) out += QLatin1Char('\n') + label + QStringLiteral(" : ") + value;
    return out;
}

} // namespace rules

// --------------------------------------------------------------- overlay

namespace {

tavrik::Color palette(const char* name, tavrik::Color fallback) {
    return tavrik::getColor(QString::fromLatin1(name)).value_or(std::move(fallback));
}

void fill(plat::DisplayObject* o, const tavrik::Color& c, double a = 1) {
    if (o && c.size() >= 3) o->setFillColor(c[0], c[1], c[2], a);
}

const QString kCloseImage = QStringLiteral("images/popup_icons/close.png");
constexpr double kPressScale = 0.8;
constexpr double kCheckSize = 30;

} // namespace

SettingsPopup::SettingsPopup(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// The hide step has done the overlay's work; a scene destroyed with the
// scene manager at the app's end touches nothing.
SettingsPopup::~SettingsPopup() = default;

void SettingsPopup::create(plat::Group& view, const QVariantMap&) {
    view_ = &view;
    hidden_ = false;
    AppState& st = deps_.state;
    // "currentPattern.json" holds the pattern in use.
    deps_.patterns.saveCurrentPattern(st.currentPattern);
    deps_.toolkit.setVisibleGlobalGrp(false);
    // The interventions video is a native view that would show above the overlay.
    if (st.curScreen == QLatin1String("MT") && st.interventions.setVideoVisibility) st.interventions.setVideoVisibility(false);
    build(view);
    createSettingsGroup();
    clickOnTabButtons(QStringLiteral("Settings"));
}

void SettingsPopup::build(plat::Group& view) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), top = d.safeTop;

    auto* bg = d.newRect(&view, W / 2, H / 2, W, H);
    bg->id = QStringLiteral("settingsBg");
    fill(bg, palette("midnightBlue", {0.05, 0.03, 0.19}));
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    auto* title = d.newText(&view, deps_.strings.GetAppString(QStringLiteral("Settings")), W / 2, top + 26,
                            deps_.fontName, 22);
    title->id = QStringLiteral("settingsTitle");

    auto* close = d.newImageRect(&view, kCloseImage, 40, 40);
    close->id = QStringLiteral("settingsClose_btn");
    close->setPos(W - 26, top + 26);
    QPointer<plat::Image> closeRef(close);
    close->addTouchListener([this, closeRef](plat::TouchEvent& e) {
        if (!closeRef) return true;
        plat::Display& disp = deps_.platform.display();
        if (e.phase == QLatin1String("began")) {
            disp.setFocus(closeRef, e.id);
            closeRef->setScale(kPressScale, kPressScale);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            if (disp.focus() != closeRef) return true;
            disp.setFocus(nullptr, e.id);
            closeRef->setScale(1, 1);
            if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*closeRef, e)) closeSettings();
        }
        return true;
    });

    // The tabs, side by side with equal widths.
    const double tabY = top + 70, tabW = (W - 20) / 3;
    const QStringList tabs{QStringLiteral("Settings"), QStringLiteral("Patterns"), QStringLiteral("About")};
    for (int i = 0; i < tabs.size(); ++i) {
        const QString tab = tabs[i];
        plat::Group* g = d.newGroup(&view);
        g->id = QStringLiteral("tab") + tab;
        auto* r = d.newRoundedRect(g, 10 + tabW * (i + 0.5), tabY, tabW - 4, 32, 6);
        r->id = QStringLiteral("tab") + tab + QStringLiteral("Bg");
        auto* t = d.newText(g, deps_.strings.GetAppString(tab), r->x(), tabY, deps_.fontName, 15);
        t->id = QStringLiteral("tab") + tab + QStringLiteral("Txt");
        r->addTouchListener([this, tab, r](plat::TouchEvent& e) {
            plat::Display& disp = deps_.platform.display();
            if (e.phase == QLatin1String("began")) disp.setFocus(r, e.id);
            else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (disp.focus() == r) disp.setFocus(nullptr, e.id);
                if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*r, e)) clickOnTabButtons(tab);
            }
            return true;
        });
        tabButtons_.emplace_back(tab, r);
    }
    contentTop_ = tabY + 24;
}

void SettingsPopup::clickOnTabButtons(const QString& tab) {
    if (!view_ || hidden_) return;
    if (tab == QLatin1String("Patterns") && !patternsGroup_) createPatternsGroup();
    if (tab == QLatin1String("About") && !aboutGroup_) createAboutGroup();
    tab_ = tab;
    if (settingsGroup_) settingsGroup_->setVisible(tab == QLatin1String("Settings"));
    if (patternsGroup_) patternsGroup_->setVisible(tab == QLatin1String("Patterns"));
    if (aboutGroup_) aboutGroup_->setVisible(tab == QLatin1String("About"));
    const tavrik::Color light = palette("purpleLight", {0.65, 0.26, 0.85});
    for (auto& [name, button] : tabButtons_) {
        if (!button) continue;
        if (name == tab) fill(button, light);
        else button->setFillColor(1, 1, 1, 0.1);
    }
}

void SettingsPopup::closeSettings() {
    if (hidden_) return;
    scope_.performWithDelay(kCloseDelayMs, [this] {
        plat::SceneManager& scenes = deps_.platform.scenes();
        if (scenes.getSceneName(QStringLiteral("overlay")) != QLatin1String(kName)) return;
        AppState& st = deps_.state;
        if (st.curScreen == QLatin1String("MT") && st.interventions.setVideoVisibility) st.interventions.setVideoVisibility(true);
        scenes.hideOverlay(false, QStringLiteral("fade"), kFadeMs);
    });
}

void SettingsPopup::hide(const QString& phase) {
    if (phase == QLatin1String("will") && !hidden_) finishHide();
}

void SettingsPopup::destroy() {
    if (!hidden_) finishHide();
}

void SettingsPopup::finishHide() {
    hidden_ = true;
    // The About rows stop following the headband; the bottom bar comes back.
    deps_.state.AboutTxtTbl.clear();
    functionLabelsHook_.reset();
    deps_.toolkit.setVisibleGlobalGrp(true);
    if (batteryPanel_) batteryPanel_->removeSelf();
}

// --------------------------------------------------------------- Settings tab

void SettingsPopup::saveSetting(const QString& key, bool on) {
    if (!deps_.settings.set(key, on)) qCWarning(lcSettings) << "could not save the settings record";
}

tavrik::CheckBox* SettingsPopup::checkRow(plat::Group* parent, double x, double y, const QString& id,
                                          const QString& label, bool on,
                                          std::function<void(tavrik::CheckBox&, bool)> onChange) {
    plat::Display& d = deps_.platform.display();
    tavrik::CheckBox* box = deps_.toolkit.createCheckBox(
        parent, on, id,
        [onChange](const tavrik::CheckBoxEvent& e) {
            if (e.target && onChange) onChange(*e.target, e.isOn);
        },
        kCheckSize);
    box->object()->setPos(x + kCheckSize / 2, y);
    auto* t = d.newText(parent, deps_.strings.GetAppString(label), 0, y, deps_.fontName, 15);
    t->id = id + QStringLiteral("Txt");
    t->setAnchor(0, 0.5);
    t->setPos(x + kCheckSize + 8, y);
    return box;
}

void SettingsPopup::createSettingsGroup() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    SettingsData& s = deps_.settings;
    AppState& st = deps_.state;

    settingsGroup_ = d.newGroup(view_);
    settingsGroup_->id = QStringLiteral("settingsGroup");
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("settingsScroll");
    so.left = 0;
    so.top = contentTop_;
    so.width = W;
    so.height = std::max(1.0, H - contentTop_ - d.safeBottom);
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    settingsScroll_ = plat::ScrollView::create(d, settingsGroup_, so);
    plat::Group* g = settingsScroll_->content();

    const tavrik::Color orange = palette("burntOrange", {0.89, 0.48, 0.11});
    const double x0 = 20, step = 40;
    double y = 22;

    auto* current = d.newText(g, QStringLiteral("Current Pattern:") + st.currentPattern.name, 0, y, deps_.fontName, 15);
    current->id = QStringLiteral("settingsCurrentPattern");
    current->setAnchor(0, 0.5);
    current->setPos(x0, y);
    fill(current, orange);
    y += step;

    auto plainBox = [this](const QString& key) {
        return [this, key](tavrik::CheckBox&, bool on) { saveSetting(key, on); };
    };
    checkRow(g, x0, y, QStringLiteral("autoScreenshot"), QStringLiteral("Capture"), s.getBool(QStringLiteral("autoScreenshot"), true),
             plainBox(QStringLiteral("autoScreenshot")));
    y += step;
    checkRow(g, x0, y, QStringLiteral("onlineSession"), QStringLiteral("Online Session"),
             s.getBool(QStringLiteral("onlineSession"), true), plainBox(QStringLiteral("onlineSession")));
    y += step;
    checkRow(g, x0, y, QStringLiteral("autoGain"), QStringLiteral("Auto-Baseline"), s.getBool(QStringLiteral("autoGain")),
             plainBox(QStringLiteral("autoGain")));
    y += step;

    // CPT, with the Assess / Train switch beside it while CPT is on.
    checkRow(g, x0, y, QStringLiteral("showCPT"), QStringLiteral("CPT"), s.getBool(QStringLiteral("showCPT")),
             [this](tavrik::CheckBox& box, bool on) { onCptChanged(box, on); });
    cptControls_ = d.newGroup(g);
    cptControls_->id = QStringLiteral("cptControls");
    auto* assess = d.newText(cptControls_, deps_.strings.GetAppString(QStringLiteral("Assess")), 150, y, deps_.fontName, 14);
    assess->id = QStringLiteral("cptAssessTxt");
    plat::SwitchOptions sw;
    sw.id = QStringLiteral("CPTAudioFeedback");
    sw.x = 205;
    sw.y = y;
    sw.initialState = s.getBool(QStringLiteral("CPTAudioFeedback"), true);
    sw.onRelease = [this](plat::SwitchEvent& e) {
        deps_.settings.setInMemory(QStringLiteral("CPTAudioFeedback"), e.isOn);
        if (!e.isOn) deps_.audio.stopToneAudio();
        if (!deps_.settings.save()) qCWarning(lcSettings) << "could not save the settings record";
    };
    cptSwitch_ = plat::Switch::create(d, cptControls_, sw);
    auto* train = d.newText(cptControls_, deps_.strings.GetAppString(QStringLiteral("Train")), 260, y, deps_.fontName, 14);
    train->id = QStringLiteral("cptTrainTxt");
    cptControls_->setVisible(s.getBool(QStringLiteral("showCPT")));
    y += step;

    auto divider = [&](double at) {
        auto* line = d.newLine(g, x0, at, W - x0, at);
        line->setStrokeColor(1, 1, 1, 0.4);
        line->setStrokeWidth(1);
    };
    auto section = [&](const QString& text, const QString& id) {
        auto* t = d.newText(g, deps_.strings.GetAppString(text), 0, y, deps_.fontName, 17);
        t->id = id;
        t->setAnchor(0, 0.5);
        t->setPos(x0, y);
        fill(t, orange);
        y += step * 0.8;
    };

    divider(y - step / 2 + 4);
    section(QStringLiteral("Neurogram"), QStringLiteral("sectionNeurogram"));
    checkRow(g, x0, y, QStringLiteral("drawFPS"), QStringLiteral("FPS"), s.getBool(QStringLiteral("drawFPS")),
             plainBox(QStringLiteral("drawFPS")));
    auto* caption = d.newText(g, deps_.strings.GetAppString(QStringLiteral("Audio Feedback")), 210, y - 22,
                              deps_.fontName, 11);
    caption->id = QStringLiteral("flowCaption");
    checkRow(g, 160, y, QStringLiteral("neuroAudioFeedback"), QStringLiteral("Flow"),
             s.getBool(QStringLiteral("neuroAudioFeedback")), [this](tavrik::CheckBox&, bool on) { onFlowChanged(on); });
    y += step;

    divider(y - step / 2 + 4);
    section(QStringLiteral("Spectrogram"), QStringLiteral("sectionSpectrogram"));
    checkRow(g, x0, y, QStringLiteral("showMarkers"), QStringLiteral("Bars_n_Thresholds"),
             s.getBool(QStringLiteral("showMarkers"), true), [this](tavrik::CheckBox&, bool on) {
                 deps_.settings.setInMemory(QStringLiteral("DotsBars"), on);
                 if (deps_.state.toggleMarkers) deps_.state.toggleMarkers(on);
                 saveSetting(QStringLiteral("showMarkers"), on);
             });
    y += step;
    checkRow(g, x0, y, QStringLiteral("pheno"), QStringLiteral("Pheno"), s.getBool(QStringLiteral("pheno"), true),
             [this](tavrik::CheckBox&, bool on) {
                 if (deps_.state.togglePheno) deps_.state.togglePheno(on);
                 saveSetting(QStringLiteral("pheno"), on);
             });
    y += step;

    section(QStringLiteral("Audio Feedback"), QStringLiteral("sectionAudioFeedback"));
    // A missing choice reads as "Music"; it is stored with the next save.
    if (!s.has(QStringLiteral("rewardsFeedback"))) s.setInMemory(QStringLiteral("rewardsFeedback"), QStringLiteral("Music"));
    const QString reward = s.getString(QStringLiteral("rewardsFeedback"), QStringLiteral("Music"));
    relaxOn_ = reward != QLatin1String("Off");
    sValue = reward == QLatin1String("Ambience") ? 0 : 100;
    checkRow(g, x0, y, QStringLiteral("rewardsFeedback"), QStringLiteral("Relax"), relaxOn_,
             [this](tavrik::CheckBox&, bool on) { onRewardsFeedbackListener(on); });
    relaxSlider_ = deps_.toolkit.createSlider(
        g, sValue, QStringLiteral("relaxSlider"),
        [this](const tavrik::SliderEvent& e) { onRelaxSlider(e.phase, e.value); }, 150);
    relaxSlider_->group()->setPos(205, y);
    if (relaxSlider_->valueTxt) relaxSlider_->valueTxt->setVisible(false);
    relaxCaption_ = d.newText(g, deps_.strings.GetAppString(rules::relaxSound(sValue)), 270, y - 20, deps_.fontName, 11);
    relaxCaption_->id = QStringLiteral("relaxCaption");
    // While Relax is off a cover over the slider takes every touch.
    auto* cover = d.newRect(g, 205, y, 170, 34);
    cover->id = QStringLiteral("relaxCover");
    cover->setFillColor(0, 0, 0, 0);
    cover->hitTestable = true;
    cover->addTouchListener([](plat::TouchEvent&) { return true; });
    relaxCover_ = cover;
    showRelaxCover(!relaxOn_);
    y += step;

    checkRow(g, x0, y, QStringLiteral("cohoFeedback"), QStringLiteral("Coherence"), s.getBool(QStringLiteral("cohoFeedback"), true),
             plainBox(QStringLiteral("cohoFeedback")));
    y += step;

    section(QStringLiteral("Operant Tone Feedback"), QStringLiteral("sectionTone"));
    checkRow(g, x0, y, QStringLiteral("playTone"), QStringLiteral("Tone"), st.currentPattern.playTone,
             [this](tavrik::CheckBox&, bool on) {
                 deps_.state.currentPattern.playTone = on;
                 plat::Audio& audio = deps_.platform.audio();
                 if (!on && audio.isChannelActive(AudioLib::kToneChannel)) audio.stop(AudioLib::kToneChannel);
                 storePatternEdit();
             });
    checkRow(g, 160, y, QStringLiteral("autoGainVolume"), QStringLiteral("Volume"),
             s.getBool(QStringLiteral("autoGainVolume")), plainBox(QStringLiteral("autoGainVolume")));
    y += step;

    section(QStringLiteral("Choose Band"), QStringLiteral("sectionBand"));
    auto* label = d.newRoundedRect(g, W / 2, y, 150, 32, 6);
    label->id = QStringLiteral("bandLabelBg");
    fill(label, palette("purpleDark", {0.54, 0.12, 0.75}));
    bandLabel_ = d.newText(g, deps_.strings.GetAppString(rules::bandLabel(st.currentPattern.feedbackFrequency)), W / 2, y,
                           deps_.fontName, 15);
    bandLabel_->id = QStringLiteral("bandLabel");
    auto arrow = [&](const QString& id, const QString& text, double x, int stepBy) {
        auto* b = d.newRoundedRect(g, x, y, 40, 32, 6);
        b->id = id;
        fill(b, palette("purpleLight", {0.65, 0.26, 0.85}));
        auto* t = d.newText(g, text, x, y, deps_.fontName, 18);
        t->id = id + QStringLiteral("Txt");
        b->addTouchListener([this, b, stepBy](plat::TouchEvent& e) {
            plat::Display& disp = deps_.platform.display();
            if (e.phase == QLatin1String("began")) {
                disp.setFocus(b, e.id);
                b->setScale(kPressScale, kPressScale);
            } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                if (disp.focus() != b) return true;
                disp.setFocus(nullptr, e.id);
                b->setScale(1, 1);
                if (e.phase == QLatin1String("ended") && tavrik::TavrikLib::isWithinBounds(*b, e)) stepBand(stepBy);
            }
            return true;
        });
        t->addTouchListener([b](plat::TouchEvent& e) { return b->dispatchTouch(e); });
    };
    arrow(QStringLiteral("bandPrev"), QStringLiteral("<"), W / 2 - 100, -1);
    arrow(QStringLiteral("bandNext"), QStringLiteral(">"), W / 2 + 100, +1);
    y += step;

    settingsScroll_->setScrollHeight(1.1 * y);
}

void SettingsPopup::onCptChanged(tavrik::CheckBox& box, bool on) {
    // CPT adds or removes a view of the chart page: not during a session.
    if (deps_.orvell.isSampling) {
        box.setState(!on);
        return;
    }
    SettingsData& s = deps_.settings;
    s.setInMemory(QStringLiteral("showCPT"), on);
    if (on) {
        deps_.audio.toggleFlowAudio(false);
        if (!s.getBool(QStringLiteral("CPTAudioFeedback"), true)) deps_.audio.stopToneAudio();
    } else if (deps_.state.curBrainTrainScreen == QLatin1String("GoNoGo") && deps_.state.changeBrainTrainScreen) {
        deps_.state.changeBrainTrainScreen(QStringLiteral("next"));
    }
    if (cptControls_) cptControls_->setVisible(on);
    if (!s.save()) qCWarning(lcSettings) << "could not save the settings record";
}

void SettingsPopup::onFlowChanged(bool on) {
    SettingsData& s = deps_.settings;
    s.setInMemory(QStringLiteral("neuroAudioFeedback"), on);
    if (on) {
        reloadRewardSound();
    } else if (s.getString(QStringLiteral("rewardsFeedback"), QStringLiteral("Music")) == QLatin1String("Off")) {
        deps_.audio.toggleFlowAudio(false);
        deps_.state.audio_reward = nullptr;
    }
    if (!s.save()) qCWarning(lcSettings) << "could not save the settings record";
}

void SettingsPopup::reloadRewardSound() {
    deps_.audio.toggleFlowAudio(false);
    // The settings choose the sound ("Music" while Relax is off and Flow on).
    deps_.audio.loadRewardAudio();
    scope_.performWithDelay(kRewardRestartMs, [this] { deps_.audio.toggleFlowAudio(true); });
}

void SettingsPopup::onRewardsFeedbackListener(bool on) {
    SettingsData& s = deps_.settings;
    relaxOn_ = on;
    if (on) {
        s.setInMemory(QStringLiteral("rewardsFeedback"), rules::relaxSound(sValue));
        reloadRewardSound();
    } else {
        s.setInMemory(QStringLiteral("rewardsFeedback"), QStringLiteral("Off"));
        deps_.audio.toggleFlowAudio(false);
        if (!s.getBool(QStringLiteral("neuroAudioFeedback"))) deps_.state.audio_reward = nullptr;
    }
    showRelaxCover(!on);
    if (!s.save()) qCWarning(lcSettings) << "could not save the settings record";
}

void SettingsPopup::showRelaxCover(bool shown) {
    if (!relaxCover_) return;
    // Hit-testable even though it draws nothing: only while it is shown.
    relaxCover_->setVisible(shown);
    relaxCover_->hitTestable = shown;
}

void SettingsPopup::onRelaxSlider(const QString& phase, int value) {
    sValue = rules::relaxPosition(value);
    if (relaxSlider_) relaxSlider_->setValue(sValue);
    if (relaxCaption_) relaxCaption_->setText(deps_.strings.GetAppString(rules::relaxSound(sValue)));
    if (phase != QLatin1String("ended") || !relaxOn_) return;
    const QString before = deps_.settings.getString(QStringLiteral("rewardsFeedback"), QStringLiteral("Music"));
    const QString chosen = rules::relaxSound(sValue);
    if (!deps_.settings.set(QStringLiteral("rewardsFeedback"), chosen))
        qCWarning(lcSettings) << "could not save the settings record";
    if (chosen != before) reloadRewardSound();
}

void SettingsPopup::stepBand(int step) {
    Pattern& p = deps_.state.currentPattern;
    p.feedbackFrequency = step < 0 ? rules::previousBand(p.feedbackFrequency) : rules::nextBand(p.feedbackFrequency);
    if (deps_.state.updateFrequencyBandMarkerPosition) deps_.state.updateFrequencyBandMarkerPosition();
    storePatternEdit();
    if (bandLabel_) bandLabel_->setText(deps_.strings.GetAppString(rules::bandLabel(p.feedbackFrequency)));
}

void SettingsPopup::storePatternEdit() {
    const AppState& st = deps_.state;
    const Pattern& p = st.currentPattern;
    deps_.patterns.saveCurrentPattern(p);
    // During an assessment run the pattern in use is the run's: the user's own stays as it was.
    if (!(st.isAssessment || st.isCognitiveMode))
        pattern::saveFile(deps_.platform.storage(), p, QString::fromLatin1(pattern::kLastUserModeFile));
    const int at = deps_.patterns.getPatternIndex(p.name);
    if (at == 0) return;
    // A factory pattern stays as it was made: the edit lives in the user's
    // own pattern (the current and last-user-mode files) only.
    if (deps_.patterns.isPatternReadOnly(p.name)) return;
    deps_.patterns.updatePatternAtIndex(at, std::make_shared<Pattern>(p));
}

} // namespace settings
