/*
 * Builds and maintains the editor panel for one assessment configuration, kept as a QJsonObject in
 * config_, along with the helper functions for its format. open() leads to createScene(), which
 * may read the file, repairs the result with normaliseConfig() and then lays out a row for each
 * page entry it finds. Ticks, steppers and time kinds write straight back into config_ through
 * entry() and setEntry() and show the unsaved mark; nothing here writes those edits to the file.
 * The order matters: the configuration must be normalised before rows are built, and an entry must
 * be stored before the apply functions read it again. opening_ ties delayed work to the opening
 * that started it.
 */
#include "assessments/assessmentConfig.h"

#include "assessments/assessment.h"
#include "assessments/baselineControl.h"
#include "assessments/enterGroupNameWithUserList.h"
#include "assessments/listWithYesNo.h"
#include "assessments/manageAdmins.h"
#include "assessments/saveConfig.h"
#include "assessments/selectConfig.h"
#include "assessments/selectGroupFromList.h"
#include "assessments/selectUsersFromList.h"
#include "assessments/sendListWithOK.h"
#include "assessments/setUserConfig.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "pages/meditation_lib.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "training/patterns.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcConfigEditor, "solvane.assessmentConfig")

namespace assessments {

namespace {

// These texts are stored as the "name" of each page entry, compared exactly, and also passed to
// GetAppString for the row title. Changing one would make entries in existing files unfindable.
const QString kPillars = QStringLiteral("Pillars");
const QString kBreathing = QStringLiteral("Breathing");
const QString kDrovana = QStringLiteral("Drovana");
const QString kBrainTraining = QStringLiteral("Brain Training");
const QString kInterventions = QStringLiteral("Interventions");
// The catalogue's first item, the medium the interventions page falls back to.
const QString kDefaultMedia = QString::fromLatin1(pages::media::kFallbackId);

// Only Breathing and Interventions carry a timeKind, and only Interventions a medium. stepperValue
// is left out on purpose of the format: buildRow fills it from time on the first build.
QJsonObject pageEntry(const QString& name, bool checked = true, double time = 2) {
    QJsonObject e{{"name", name}, {"time", time}, {"itemChecked", checked}};
    if (name == kBreathing || name == kInterventions) e.insert("timeKind", "Screen");
    if (name == kInterventions) e.insert("interventionName", kDefaultMedia);
    return e;
}

// The ids of a row's controls: the page's name without blanks.
QString idOf(const QString& page) {
    // "Brain Training" becomes "BrainTraining", so its controls get ids such as
    // "BrainTraining_plus".
    QString s = page;
    s.remove(QLatin1Char(' '));
    return s;
}

QString num(double v) { return utils::numberToText(v); }

} // namespace

// --- the format ---

const QStringList& configPageNames() {
    // The order is that of the rows on screen and of the entries in a new configuration. Brain
    // Training stands at index 3, the same place normaliseConfig uses when it adds a missing one.
    static const QStringList names{kPillars, kBreathing, kDrovana, kBrainTraining, kInterventions};
    return names;
}

QJsonObject newBreathingConfig() {
    // The rhythm is held twice, as four numbers and as the texts in customValues, and BreathRate
    // is stored beside them rather than computed here. A change to one of the defaults needs the
    // others changed to match.
    return {{"guided", "Voice"},
            {"duration", 1},
            {"rythmInhaleValue", 4},
            {"rythmInhaleHoldValue", 0},
            {"rythmExhaleValue", 6},
            {"rythmExhaleHoldValue", 0},
            {"BreathRate", 6},
            {"presetID", 4},
            {"customValues", QJsonArray{"4", "0", "6", "0"}},
            {"settingEnabled", true},
            {"breathingEnabled", true}};
}

QJsonObject newAssessmentConfig(const QJsonObject& pattern) {
    // Works on a copy, so the caller's pattern keeps its own name. The copy's name and
    // assessmentName below both start as "Assess 1". No baseline is set here; createScene or
    // normaliseConfig supplies it.
    QJsonObject p = pattern;
    p.insert("name", "Assess 1");
    QJsonArray items;
    for (const QString& name : configPageNames()) items.append(pageEntry(name));
    return {{"configItems", items},
            {"breathing", newBreathingConfig()},
            {"pattern", p},
            {"chartBars", true},
            {"chartThresholds", true},
            {"chartPheno", true},
            {"screenShot", false},
            {"rewardsFeedback", "Music"},
            {"assessmentName", "Assess 1"},
            {"modeKind", "Assess"}};
}

QStringList missingConfigEntries(const QJsonObject& config) {
    QStringList missing;
    // Brain Training is not checked because normaliseConfig can add it, while the other gaps cause
    // createScene to replace the whole configuration. An empty object yields seven names:
    // configItems, four pages, breathing and pattern.
    if (!config.value("configItems").isArray()) missing << QStringLiteral("configItems");
    QStringList names;
    // toArray() gives an empty array when configItems is absent or of another type, so the loop is
    // skipped and each required page is then reported as missing.
    for (const QJsonValue& v : config.value("configItems").toArray())
        if (v.isObject()) names << v.toObject().value("name").toString();
    for (const QString& page : {kPillars, kBreathing, kDrovana, kInterventions})
        if (!names.contains(page)) missing << page;
    if (!config.value("breathing").isObject()) missing << QStringLiteral("breathing");
    if (!config.value("pattern").isObject()) missing << QStringLiteral("pattern");
    return missing;
}

void normaliseConfig(QJsonObject& config) {
    // Each repair acts only on a value that is absent or of the wrong type, apart from "Guided",
    // so running this on every build leaves a repaired configuration as it is.
    if (config.value("modeKind").toString() == QLatin1String("Guided") || !config.value("modeKind").isString())
        config.insert("modeKind", "Assess");
    // A baseline that is already a number wins over the pattern's, which keeps a value chosen for
    // this configuration from being reset at the next rebuild.
    if (!config.value("baseline").isDouble()) {
        const Pattern p = Pattern::fromJson(config.value("pattern").toObject());
        config.insert("baseline", p.baseLine);
    }
    if (!config.value("assessmentName").isString()) config.insert("assessmentName", "Assess 1");
    if (!config.value("rewardsFeedback").isString()) config.insert("rewardsFeedback", "Music");
    QJsonArray items = config.value("configItems").toArray();
    bool hasBrainTraining = false;
    for (const QJsonValue& v : items)
        if (v.toObject().value("name").toString() == kBrainTraining) hasBrainTraining = true;
    if (!hasBrainTraining) {
        // With four entries the new one goes in at index 3, before the old fourth. The min() keeps
        // the index valid for shorter lists: with two entries it is appended at index 2. The array
        // is a copy, so it has to be inserted into config again.
        items.insert(std::min<qsizetype>(3, items.size()), pageEntry(kBrainTraining, false));
        config.insert("configItems", items);
    }
}

double mediaMinutes(int loops, double durationMs) {
    // Six loops of 10000 ms give (60 + 1) / 60 = 1.017, so 1.0 minutes. The added second counts
    // once, not once per loop.
    const double minutes = (loops * durationMs / 1000.0 + 1) / 60.0;
    return utils::round(minutes, 1);
}

// storedConfigName is the way back from this name to the one shown to the user.
QString configFileName(const QString& name) { return utils::safePathName(name) + QStringLiteral(".json"); }

QString storedConfigName(const QString& file) {
    // The 5 is the length of ".json", matched in either case. A stem that is not in the safe form
    // was not made by configFileName, so it is returned unchanged instead of being decoded.
    const QString stem = file.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? file.chopped(5) : file;
    return utils::isSafePathName(stem) ? utils::nameFromPath(stem) : stem;
}

bool isStoreEntryName(const QString& entry) {
    // The dot names are refused only as whole entries; a name such as "a..b" passes, since without
    // a separator it is still a single path element.
    return !entry.isEmpty() && entry != QLatin1String(".") && entry != QLatin1String("..") &&
           !entry.contains(QLatin1Char('/')) && !entry.contains(QLatin1Char('\\'));
}

// --- the editor ---

struct AssessmentConfig::RowView {
    // The key for finding the row's entry in config_. The row holds no copy of that entry, so each
    // edit starts from the current one. The pointers below are QPointers because the display
    // objects belong to the panel and can go before the row does; controls a page does not have
    // stay null.
    QString page;
    QPointer<tavrik::CheckBox> check;
    QPointer<plat::Button> minus, plus;
    QPointer<plat::Text> label;
    QPointer<plat::Rect> cover;
    QPointer<plat::SegmentedControl> kind;
    // Kept within kMinSteps to kMaxSteps. It counts minutes, except for Interventions with the
    // kind "Media", where it counts loops.
    int value = 2;   // the stepper's value
};

// deps has been moved from once the initialisers have run, so the body must use deps_. scope_ also
// takes its platform from deps_, which relies on deps_ being declared before it.
AssessmentConfig::AssessmentConfig(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    plat::Platform& p = deps_.platform;
    saveConfig_ = std::make_unique<SaveConfig>(SaveConfig::Deps{.platform = p, .toolkit = deps_.toolkit, .strings = deps_.strings});
    selectConfig_ = std::make_unique<SelectConfig>(SelectConfig::Deps{.platform = p,
                                                                      .toolkit = deps_.toolkit,
                                                                      .strings = deps_.strings,
                                                                      .busy = &deps_.busy,
                                                                      .cloudDeps = deps_.cloudDeps,
                                                                      .isiPad = deps_.layout.isiPad});
    baseline_ = std::make_unique<BaselineControl>(
        BaselineControl::Deps{.platform = p, .toolkit = deps_.toolkit, .strings = deps_.strings});
    sendList_ = std::make_unique<SendListWithOK>(SendListWithOK::Deps{.platform = p,
                                                                      .toolkit = deps_.toolkit,
                                                                      .strings = deps_.strings,
                                                                      .cloudDeps = deps_.cloudDeps,
                                                                      .isiPad = deps_.layout.isiPad});
}

// Defined here because the header only forward-declares RowView and the dialog classes, and
// unique_ptr needs the complete types to destroy them.
AssessmentConfig::~AssessmentConfig() = default;

void AssessmentConfig::open(plat::Group& view, bool reload) {
    // The new number makes work queued by an earlier opening drop itself. Clearing buttons_ makes
    // createScene build the buttons again, this time for the new view.
    ++opening_;
    view_ = &view;
    buttons_ = nullptr;
    createScene(reload);
}

void AssessmentConfig::detach() {
    // Raising the number also cancels a rebuild that onModeChosen has queued, which would
    // otherwise run for an overlay that is gone. The panel is only forgotten here, not removed;
    // that is left to the view's owner.
    ++opening_;
    rows_.clear();
    panel_ = nullptr;
    buttons_ = nullptr;
    view_ = nullptr;
}

bool AssessmentConfig::unsavedMarkShown() const { return mark_ && mark_->isVisible(); }

QString AssessmentConfig::lastMode() const { return deps_.settings.getString(QStringLiteral("lastMode")); }

bool AssessmentConfig::guided() const { return lastMode() == QLatin1String("guided"); }

// Returns a copy of the first entry with that name, so changes to it take effect only after
// setEntry. An absent page gives nullopt, which callers use to leave quietly.
std::optional<QJsonObject> AssessmentConfig::entry(const QString& page) const {
    for (const QJsonValue& v : config_.value("configItems").toArray())
        if (v.toObject().value("name").toString() == page) return v.toObject();
    return std::nullopt;
}

// Replaces an existing entry and never adds one: for an unknown page the list goes back unchanged.
// Like entry(), it takes the first match, so with duplicate names both work on the same one.
void AssessmentConfig::setEntry(const QString& page, const QJsonObject& e) {
    QJsonArray items = config_.value("configItems").toArray();
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).toObject().value("name").toString() == page) {
            items.replace(i, e);   // the first of that name
            break;
        }
    config_.insert("configItems", items);
}

void AssessmentConfig::markEdited() {
    if (mark_) mark_->setVisible(true);
}

QJsonArray AssessmentConfig::catalogue() const {
    // Loaded again on every call, nothing is cached. A file that does not load or is not an array
    // counts as an empty catalogue.
    const auto doc = deps_.platform.storage().loadJson(QString::fromLatin1(kMediaCatalogueFile));
    return doc && doc->isArray() ? doc->array() : QJsonArray();
}

// An unknown id falls back to the first medium, so the row still has a name and a length to show;
// found tells the two cases apart.
QJsonObject AssessmentConfig::mediaItem(const QString& id, bool* found) const {
    const QJsonArray items = catalogue();
    if (found) *found = false;
    for (const QJsonValue& v : items)
        if (v.toObject().value("id").toString() == id) {
            if (found) *found = true;
            return v.toObject();
        }
    QJsonObject first = items.isEmpty() ? QJsonObject() : items.first().toObject();
    // Ensures the fallback has a length even with an empty catalogue: one loop of 10000 ms then
    // gives 11 / 60, shown as 0.2 minutes.
    if (!first.value("duration").isDouble()) first.insert("duration", 10000);
    return first;
}

// With reload false the configuration in memory is kept and only the panel is rebuilt. With reload
// true config_ is replaced, so edits that were not saved are lost.
void AssessmentConfig::createScene(bool reload) {
    if (!view_) return;
    utils::updateFunctionTrace(deps_.state, deps_.platform.scheduler(), QStringLiteral("assessmentConfig:createScene"));
    // The old controls go before rows_ is cleared, because their handlers hold plain pointers to
    // the RowView objects.
    if (panel_) panel_->removeSelf();
    rows_.clear();
    plat::Display& d = deps_.platform.display();
    plat::Storage& storage = deps_.platform.storage();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.layout.topBarHeight;

    plat::Group* panel = d.newGroup(view_);
    panel->id = QStringLiteral("assessmentConfigPanel");
    panel_ = panel;
    plat::Rect* bg = d.newRect(panel, W / 2, top + (H - top) / 2, W, H - top);
    bg->id = QStringLiteral("assessmentConfigBg");
    bg->setFillColor(0.13, 0.08, 0.22);
    // Returning true consumes the event, so touches on empty parts of the panel do not reach the
    // page underneath.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    // The mode is stored on first use, so lastMode() gives "user" and not an empty text when the
    // mode control is set up below.
    if (!deps_.settings.has(QStringLiteral("lastMode")) && !deps_.settings.set(QStringLiteral("lastMode"), QStringLiteral("user")))
        qCWarning(lcConfigEditor) << "could not save the settings record";

    if (reload) {
        const auto stored = storage.loadTable(QString::fromLatin1(kConfigFile));
        // A file that could not be loaded is given the pseudo entry "file", so both failures take
        // the same path to a new configuration.
        QStringList missing = stored ? missingConfigEntries(*stored) : QStringList{QStringLiteral("file")};
        if (stored && missing.isEmpty()) {
            config_ = *stored;
        } else {
            if (stored)
                qCWarning(lcConfigEditor) << "the local configuration lacks" << missing.join(QStringLiteral(", "))
                                          << "and is replaced by a new one";
            // Bytes the editor cannot use are kept beside it, never lost.
            if (storage.exists(QString::fromLatin1(kConfigFile))) storage.keepAside(QString::fromLatin1(kConfigFile));
            config_ = newAssessmentConfig(deps_.patterns.getPatternName(QStringLiteral("Medium")).toJson());
            if (!storage.saveTable(config_, QString::fromLatin1(kConfigFile)))
                qCWarning(lcConfigEditor) << "could not save the new configuration";
            config_.insert("baseline", deps_.state.currentPattern.baseLine);
        }
    }
    // Must come before the title and the rows, which read assessmentName, rewardsFeedback,
    // baseline and the Brain Training entry. It also runs without a reload, for a configuration
    // that was put into memory by other means.
    normaliseConfig(config_);

    // The title and the unsaved mark.
    const QString titleText = deps_.strings.GetAppString(QStringLiteral("Assessment")) + QStringLiteral(": ") +
                              config_.value("assessmentName").toString();
    title_ = dialogText(d, panel, QStringLiteral("configTitle"), titleText, W / 2, top + 16, 17);
    plat::TextOptions mo;
    mo.text = QStringLiteral(" *");
    mo.font = deps_.layout.fontName;
    mo.fontSize = 17;
    mark_ = d.newText(panel, mo);
    mark_->id = QStringLiteral("unsavedMark");
    mark_->setFillColor(1, 0, 0);
    mark_->setAnchor(0, 0.5);
    // The title is centred, so half its measured width from the middle is its right edge, where
    // the left-anchored mark begins. The title has to be created first.
    mark_->setPos(W / 2 + title_->width() / 2, top + 16);
    // A fresh panel starts unmarked; from here on markEdited() is what shows the mark.
    mark_->setVisible(false);

    // The page list.
    const double listTop = top + 34;
    const double listH = H * (deps_.layout.isiPad ? 0.60 : 0.63);
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("configList");
    so.left = 0;
    so.top = listTop;
    so.width = W;
    so.height = listH;
    so.horizontalScrollDisabled = true;
    so.background = QColor(255, 255, 255, 18);
    list_ = plat::ScrollView::create(d, panel, std::move(so));
    double y = 0;
    // buildRow moves y on by the height of its row. With all five pages the rows take 36 + 116 +
    // 36 + 52 + 84 = 324.
    for (const QString& page : configPageNames()) buildRow(list_->content(), page, y);
    // The content is made at least as high as the view, also when few rows were built.
    list_->setScrollHeight(std::max(listH, y));
    auto* under = d.newLine(panel, 0, listTop + listH, W, listTop + listH);
    under->setStrokeColor(1, 1, 1, 0.5);
    under->setStrokeWidth(1);

    // The mode control, outside the level-2 cover.
    plat::SegmentedOptions seg;
    seg.id = QStringLiteral("modeControl");
    seg.x = W / 2;
    seg.y = listTop + listH + 20;
    seg.segmentWidth = 90;
    seg.height = 26;
    seg.segments = {QStringLiteral("Guided"), QStringLiteral("User")};
    // Segments count from 1. Any stored mode other than "user" selects "Guided".
    seg.defaultSegment = lastMode() == QLatin1String("user") ? 2 : 1;
    seg.font = deps_.layout.fontName;
    seg.color = QColor(166, 67, 218);
    seg.onPress = [this](plat::SegmentEvent& e) { onModeChosen(e.segmentLabel); };
    mode_ = plat::SegmentedControl::create(d, panel, std::move(seg));

    // Every level except 1 gets the cover. It is created after the list and so lies above it,
    // taking touches meant for the rows. It ends at the list's lower edge, which leaves the mode
    // control usable.
    if (deps_.state.adminUserLevel != 1) {
        plat::Rect* cover = d.newRect(panel, W / 2, listTop + listH / 2, W, listH);
        cover->id = QStringLiteral("level2Cover");
        cover->setFillColor(1, 1, 1, 0.35);
        cover->addTouchListener([](plat::TouchEvent&) { return true; });
        cover->addTapListener([](plat::TapEvent&) { return true; });
    }

    // createControls runs once per opening. On later rebuilds the surviving buttons are raised,
    // because the new panel was added on top of them.
    if (!buttons_) createControls();
    if (buttons_) buttons_->toFront();
}

void AssessmentConfig::buildRow(plat::Group* content, const QString& page, double& y) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    auto found = entry(page);
    // A page without an entry takes no space: y is unchanged and the next row moves up.
    if (!found) return;
    QJsonObject e = *found;
    auto row = std::make_unique<RowView>();
    row->page = page;
    const QString id = idOf(page);
    const double rowTop = y;
    // lineY follows the centre of the last line placed. Breathing goes from 18 through three small
    // lines to 66, to 92 for its segments and to 98 below them; the closing 18 makes the row 116
    // high.
    double lineY = rowTop + 18;

    // Tick box and name.
    const QJsonValue checked = e.value("itemChecked");
    // An itemChecked that is missing or not a bool counts as ticked.
    row->check = deps_.toolkit.createCheckBox(content, checked.isBool() ? checked.toBool() : true, id + QStringLiteral("_check"),
                                              [this, page](const tavrik::CheckBoxEvent& ev) {
                                                  // Read again at the time of the tap, since the entry
                                                  // captured while building would overwrite later
                                                  // changes to the time or the kind.
                                                  auto cur = entry(page);
                                                  if (!cur) return;
                                                  QJsonObject c = *cur;
                                                  c.insert("itemChecked", ev.isOn);
                                                  setEntry(page, c);
                                                  markEdited();
                                              },
                                              20);
    if (row->check) row->check->object()->setPos(18, lineY);
    auto* name = dialogText(d, content, id + QStringLiteral("_name"), deps_.strings.GetAppString(page), 36, lineY, 15, 0,
                            QStringLiteral("left"));
    name->setAnchor(0, 0.5);

    auto smallLine = [&](const QString& text, const QString& suffix) {
        lineY += 16;
        auto* t = dialogText(d, content, id + suffix, text, 36, lineY, 11, 0, QStringLiteral("left"));
        t->setAnchor(0, 0.5);
        t->setFillColor(0.85, 0.85, 0.9);
    };

    // An entry without a stepperValue starts from its time. Keeping the two apart matters for
    // "Media", where time is a computed text and the stepper counts loops.
    if (!e.contains("stepperValue")) e.insert("stepperValue", e.value("time"));
    const double stepper = pageMinutes(e.value("stepperValue"));
    // Rounded, then limited to 1..60: 2.5 becomes 3, 0 becomes 1 and 90 becomes 60.
    row->value = std::clamp(int(std::lround(stepper)), kMinSteps, kMaxSteps);

    if (page == kBrainTraining) {
        smallLine(QStringLiteral("Feedback: ") + config_.value("rewardsFeedback").toString() + QStringLiteral(", Baseline: ") +
                      num(config_.value("baseline").toDouble()),
                  QStringLiteral("_feedback"));
    } else if (page == kBreathing) {
        const QJsonObject b = config_.value("breathing").toObject();
        smallLine(QStringLiteral("Ryhthm:") + num(b.value("rythmInhaleValue").toDouble()) + QLatin1Char('-') +
                      num(b.value("rythmInhaleHoldValue").toDouble()) + QLatin1Char('-') +
                      num(b.value("rythmExhaleValue").toDouble()) + QLatin1Char('-') +
                      num(b.value("rythmExhaleHoldValue").toDouble()),
                  QStringLiteral("_rhythm"));
        smallLine(QStringLiteral("Rate:") + utils::roundToString(b.value("BreathRate").toDouble(), 1), QStringLiteral("_rate"));
        smallLine(QStringLiteral("Guide:") + b.value("guided").toVariant().toString(), QStringLiteral("_guide"));
    } else if (page == kInterventions) {
        const QJsonObject item = mediaItem(e.value("interventionName").toString());
        // The catalogue breaks a name over two lines for its tiles; the row has one.
        smallLine(item.value("name").toString().simplified(), QStringLiteral("_media"));
    }

    // Pillars has no stepper, so its stored time is shown nowhere and stays as it was.
    if (page != kPillars) {
        // The stepper: "-" and "+" around nothing, its label at the right.
        const double sy = rowTop + 18;
        auto makeStep = [&](const QString& label, double x, int delta) {
            plat::ButtonOptions b;
            b.id = id + (delta < 0 ? QStringLiteral("_minus") : QStringLiteral("_plus"));
            b.label = label;
            b.x = x;
            b.y = sy;
            b.width = 30;
            b.height = 24;
            b.fill = QColor(166, 67, 218);
            b.overFill = QColor(110, 24, 155);
            b.font = deps_.layout.fontName;
            b.fontSize = 16;
            // A plain pointer is enough because the RowView lives on the heap: moving its
            // unique_ptr into rows_, or growing that vector, does not change the address.
            RowView* r = row.get();
            b.onRelease = [this, r, delta](plat::ButtonEvent& ev) {
                if (ev.inside) step(*r, delta);
            };
            return plat::Button::create(d, content, std::move(b));
        };
        row->minus = makeStep(QStringLiteral("-"), W - 134, -1);
        row->plus = makeStep(QStringLiteral("+"), W - 102, +1);
        row->label = dialogText(d, content, id + QStringLiteral("_mins"), QString(), W - 82, sy, 12, 0,
                                QStringLiteral("left"));
        row->label->setAnchor(0, 0.5);
        if (page == kBreathing || page == kInterventions) {
            lineY += 26;
            plat::SegmentedOptions seg;
            seg.id = id + QStringLiteral("_timeKind");
            seg.x = W / 2 + 18;
            seg.y = lineY;
            seg.segmentWidth = 72;
            seg.height = 24;
            seg.fontSize = 12;
            seg.font = deps_.layout.fontName;
            seg.color = QColor(166, 67, 218);
            seg.segments = page == kBreathing
                               ? QStringList{QStringLiteral("Duration"), QStringLiteral("Screen"), QStringLiteral("Continue")}
                               : QStringList{QStringLiteral("Media"), QStringLiteral("Screen"), QStringLiteral("Continue")};
            const QString kind = e.value("timeKind").toString(QStringLiteral("Screen"));
            // indexOf counts from 0 and the control from 1, so "Screen" at index 1 becomes 2. An
            // unlisted kind gives -1 + 1 = 0, which max() raises to the first segment.
            seg.defaultSegment = std::max<int>(1, int(seg.segments.indexOf(kind)) + 1);
            RowView* r = row.get();
            seg.onPress = [this, r, page](plat::SegmentEvent& ev) {
                auto cur = entry(page);
                if (!cur) return;
                QJsonObject c = *cur;
                // The segment's label itself is stored as the kind and later compared with
                // "Duration" or "Media", so these labels are part of the file format.
                c.insert("timeKind", ev.segmentLabel);
                setEntry(page, c);
                if (page == kBreathing) applyBreathingKind(*r, true);
                else applyInterventionsKind(*r, true);
                markEdited();
            };
            row->kind = plat::SegmentedControl::create(d, content, std::move(seg));
            lineY += 6;
            // The cover of the stepper in "Duration".
            row->cover = d.newRect(content, W - 118, sy, 68, 28);
            row->cover->id = id + QStringLiteral("_stepperCover");
            row->cover->setFillColor(0.13, 0.08, 0.22, 0.6);
            row->cover->addTouchListener([](plat::TouchEvent&) { return true; });
            row->cover->setVisible(false);
        }
    }
    // Stored before the kind is applied, because the apply functions fetch the entry again. For
    // Pillars this is the only write, and it saves the stepperValue filled in above.
    setEntry(page, e);
    // The reference is taken before the move and stays valid, since it refers to the object and
    // not to the unique_ptr.
    RowView& r = *row;
    rows_.push_back(std::move(row));
    if (page == kBreathing) {
        applyBreathingKind(r, false);
    } else if (page == kInterventions) {
        applyInterventionsKind(r, false);
    } else if (page != kPillars) {
        QJsonObject c = *entry(page);
        c.insert("time", r.value);
        c.insert("stepperValue", r.value);
        setEntry(page, c);
        if (r.label) r.label->setText(QStringLiteral("mins:") + QString::number(r.value));
    }

    y = lineY + 18;
    auto* sep = d.newLine(content, 8, y, W - 8, y);
    sep->setStrokeColor(1, 1, 1, 0.25);
    sep->setStrokeWidth(1);
}

// Runs both while building and after an edit, and does the same in both cases; the unsaved mark is
// left to the callers.
void AssessmentConfig::applyBreathingKind(RowView& row, bool) {
    auto cur = entry(kBreathing);
    if (!cur) return;
    QJsonObject c = *cur;
    const QString kind = c.value("timeKind").toString(QStringLiteral("Screen"));
    if (kind == QLatin1String("Duration")) {
        double dmin = config_.value("breathing").toObject().value("duration").toDouble();
        if (dmin == 0) dmin = 10;   // a continuous breathing configuration
        c.insert("time", dmin);
        c.insert("stepperValue", dmin);
        // The entry keeps the exact duration while the row takes the rounded one. A duration of
        // 2.5 is stored and shown as 2.5, but the row holds 3, which becomes the time when the
        // kind changes to "Screen".
        row.value = std::clamp(int(std::lround(dmin)), kMinSteps, kMaxSteps);
        if (row.label) row.label->setText(QStringLiteral("mins:") + num(dmin));
        if (row.cover) {
            row.cover->setVisible(true);
            row.cover->toFront();
        }
    } else {
        c.insert("time", row.value);
        c.insert("stepperValue", row.value);
        if (row.label) row.label->setText(QStringLiteral("mins:") + QString::number(row.value));
        if (row.cover) row.cover->setVisible(false);
    }
    setEntry(kBreathing, c);
}

void AssessmentConfig::applyInterventionsKind(RowView& row, bool) {
    auto cur = entry(kInterventions);
    if (!cur) return;
    QJsonObject c = *cur;
    const QString kind = c.value("timeKind").toString(QStringLiteral("Screen"));
    // The raw step count is kept for every kind, so the loops are restored at the next build
    // instead of being guessed from the minutes.
    c.insert("stepperValue", row.value);
    if (kind == QLatin1String("Media")) {
        const double L = mediaItem(c.value("interventionName").toString()).value("duration").toDouble();
        // Here row.value means loops: 3 loops of 10000 ms give 31 / 60, stored as the text "0.5".
        // Back on "Screen" the same 3 is stored as minutes.
        const double minutes = mediaMinutes(row.value, L);
        c.insert("time", utils::roundToString(minutes, 1));
        if (row.label)
            row.label->setText(QStringLiteral("Loops:") + QString::number(row.value) + QStringLiteral("\nmins:") +
                               utils::roundToString(minutes, 1));
    } else {
        c.insert("time", row.value);
        if (row.label) row.label->setText(QStringLiteral("mins:") + QString::number(row.value));
    }
    setEntry(kInterventions, c);
}

void AssessmentConfig::step(RowView& row, int delta) {
    const int next = std::clamp(row.value + delta, kMinSteps, kMaxSteps);
    // A press at either limit changes nothing, so it must not show the unsaved mark either.
    if (next == row.value) return;
    row.value = next;
    if (row.page == kBreathing) {
        applyBreathingKind(row, true);
    } else if (row.page == kInterventions) {
        applyInterventionsKind(row, true);
    } else {
        QJsonObject c = *entry(row.page);
        c.insert("time", next);
        c.insert("stepperValue", next);
        setEntry(row.page, c);
        if (row.label) row.label->setText(QStringLiteral("mins:") + QString::number(next));
    }
    markEdited();
}

void AssessmentConfig::onModeChosen(const QString& label) {
    // The setting is saved before the rebuild, because createScene picks the selected segment from
    // lastMode().
    const QString mode = label == QLatin1String("User") ? QStringLiteral("user") : QStringLiteral("guided");
    if (!deps_.settings.set(QStringLiteral("lastMode"), mode)) qCWarning(lcConfigEditor) << "could not save the settings record";
    // Rebuilt later, outside the control's own touch handler.
    const int opening = opening_;
    scope_.later([this, opening] {
        // The number was captured at the press. If the editor was closed or opened again before
        // this runs, it no longer matches and the rebuild is dropped.
        if (opening == opening_) createScene(true);
    });
}

void AssessmentConfigScene::create(plat::Group& view, const QVariantMap& params) {
    // Without the parameter the file is read, so an overlay opened with no arguments starts from
    // the stored configuration.
    editor_.open(view, params.value(QStringLiteral("reload"), true).toBool());
}

void AssessmentConfig::overlayGone() {
    // isOpen() depends on panel_, so the test has to come before detach(). A second call finds no
    // panel and leaves the bottom bar alone.
    if (isOpen() && deps_.state.bottomBarGrp) deps_.state.bottomBarGrp->setVisible(true);
    detach();
}

void AssessmentConfigScene::hide(const QString& phase) {
    // Acts in the "will" phase only; other phases are ignored.
    if (phase == QLatin1String("will")) editor_.overlayGone();
}

// Covers a scene destroyed without a hide. After a hide it is harmless, since the panel has
// already been forgotten.
void AssessmentConfigScene::destroy() { editor_.overlayGone(); }

} // namespace assessments
