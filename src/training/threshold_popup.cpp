/*
 * Shows a modal overlay in which sliders and check boxes edit the thresholds held in AppState. The
 * listeners write into the state at once, either into one of three records or, for the block
 * without a record, into the last three items of thresholdDataTbl. Closing copies the records into
 * the first three items, saves the list as JSON, runs the caller's callback and hides the overlay
 * after a delay. The module keeps plain pointers to its living scenes so that it can cut them
 * loose when it is destroyed first.
 */
#include "training/threshold_popup.h"

#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "platform/storage.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <memory>

Q_LOGGING_CATEGORY(lcThresholds, "solvane.thresholds")

namespace training {

namespace {

const QString kAudio = QStringLiteral("audio");
const QString kEnabled = QStringLiteral("isEnabled");
constexpr double kHeadingH = 18, kSliderRowH = 23, kCheckRowH = 26, kBlockGap = 6, kCheckSize = 20;

void labelColour(plat::Text* t, const char* name) {
    const QString n = QString::fromLatin1(name);
    if (n == QLatin1String("green")) t->setFillColor(0, 0.55, 0.1);
    else if (n == QLatin1String("red")) t->setFillColor(0.85, 0.1, 0.1);
    else t->setFillColor(0.1, 0.3, 0.9);
}

} // namespace

// The slider texts are labels and JSON keys at once, so changing one also changes where its value
// is stored. Record 0 means that the block has no record and uses items 3 to 5 of
// thresholdDataTbl.
const std::vector<ThresholdPopup::Block>& ThresholdPopup::blocks() {
    static const std::vector<Block> table{
        {"Protocol 1", 1, {{"38-42", "green"}, {"1-4", "red"}, {"23-32", "red"}}},
        {"Protocol 2", 2, {{"15-18", "green"}, {"2-7", "red"}, {"23-32", "red"}}},
        {"TAG", 3, {{"38-42", "green"}, {"4-7", "red"}, {"8-12", "red"}}},
        {"Theta > Alpha", 0, {{"Threshold", "blue"}}},
    };
    return table;
}

// The scene manager receives the scene from the factory, so scene and module can end in either
// order. module_ is null once the link is cut, and the listeners and the delayed hide test it
// before they use the module.
class ThresholdPopup::Scene : public plat::Scene {
public:
    explicit Scene(ThresholdPopup& module) : module_(&module), scope_(module.deps_.scheduler) {
        module.scenes_.push_back(this);
    }
    ~Scene() override { detach(); }
    // Runs from the scene's destructor and from the module's; the second call returns at once
    // because module_ is null. Pending timers are cancelled here, so the delayed hide does not run
    // after the module has gone.
    void detach() {
        if (!module_) return;
        scope_.cancelAll();
        std::erase(module_->scenes_, this);
        module_ = nullptr;
    }

    void create(plat::Group& view, const QVariantMap&) override {
        closing_ = false;
        // Must come before build, which reads its starting values from the records and the list.
        prepareRecords();
        build(view);
    }

private:
    // Returns a reference into AppState, so edits take effect there directly. Any number other
    // than 1 or 2 gives the third record, so callers must deal with record 0 first.
    QJsonObject& record(int n) {
        AppState& st = module_->deps_.state;
        return n == 1 ? st.thresholdTbl1 : n == 2 ? st.thresholdTbl2 : st.thresholdTbl3;
    }

    // Fills what the opener left out: thresholds 50, flags off, six list items.
    void prepareRecords() {
        // Values that already have the right type are kept; a missing one or, say, a threshold
        // stored as a string is replaced by the default.
        for (const Block& b : blocks()) {
            if (b.record == 0) continue;
            QJsonObject& r = record(b.record);
            for (const auto& [key, colour] : b.sliders)
                if (!r.value(QString::fromLatin1(key)).isDouble()) r.insert(QString::fromLatin1(key), kDefaultThreshold);
            if (!r.value(kAudio).isBool()) r.insert(kAudio, false);
            if (!r.value(kEnabled).isBool()) r.insert(kEnabled, false);
        }
        // Runs after the records are complete, so the copies are complete too. An empty list first
        // becomes six nulls, then three records, false for audio, false for enabled and the
        // default threshold. Objects already in the first three items stay as they are until
        // onClose overwrites them.
        QJsonArray& list = module_->deps_.state.thresholdDataTbl;
        while (list.size() < 6) list.append(QJsonValue());
        for (int i = 0; i < 3; ++i)
            if (!list.at(i).isObject()) list[i] = record(i + 1);
        if (!list.at(3).isBool()) list[3] = false;
        if (!list.at(4).isBool()) list[4] = false;
        if (!list.at(5).isDouble()) list[5] = kDefaultThreshold;
    }

    // toInt falls back to the default for a number that is not whole too, so a stored 42.5 reads
    // as kDefaultThreshold.
    int valueOf(int rec, const QString& key) {
        if (rec == 0) return module_->deps_.state.thresholdDataTbl.at(5).toInt(kDefaultThreshold);
        return record(rec).value(key).toInt(kDefaultThreshold);
    }
    void storeValue(int rec, const QString& key, int v) {
        if (rec == 0) module_->deps_.state.thresholdDataTbl[5] = v;
        else record(rec).insert(key, v);
    }
    // For record 0, audio is item 3 and any other flag is item 4; storeFlag uses the same mapping,
    // and the two must stay in step.
    bool flagOf(int rec, const QString& flag) {
        if (rec == 0) return module_->deps_.state.thresholdDataTbl.at(flag == kAudio ? 3 : 4).toBool();
        return record(rec).value(flag).toBool();
    }
    void storeFlag(int rec, const QString& flag, bool on) {
        if (rec == 0) module_->deps_.state.thresholdDataTbl[flag == kAudio ? 3 : 4] = on;
        else record(rec).insert(flag, on);
    }

    plat::Text* text(plat::Group* g, const QString& s, double size) {
        auto* t = module_->deps_.display.newText(g, s, 0, 0, module_->deps_.fontName, size);
        t->setFillColor(0, 0, 0);
        return t;
    }

    // Lays the blocks out from top to bottom with y as a running position. A block with three
    // sliders takes 18 + 3 * 23 + 26 + 6 = 119 units and the last one, with a single slider, 73,
    // so the content ends 482 units below the safe top.
    void build(plat::Group& view) {
        ThresholdPopup& m = *module_;
        plat::Display& d = m.deps_.display;
        tavrik::TavrikLib& tk = m.deps_.toolkit;
        const double w = d.contentWidth(), h = d.contentHeight(), top = d.safeTop;

        auto* bg = d.newRect(&view, w / 2, h / 2, w, h);
        bg->id = QStringLiteral("thresholdBg");
        bg->setFillColor(0.5, 0.5, 0.5);
        bg->addTouchListener([](plat::TouchEvent&) { return true; });
        bg->addTapListener([](plat::TapEvent&) { return true; });

        auto* title = text(&view, QStringLiteral("Thresholds"), 18);
        title->id = QStringLiteral("thresholdTitle");
        title->setPos(w / 2, top + 24);

        auto* close = d.newImageRect(&view, QStringLiteral("images/close.png"), 45, 45);
        close->id = QStringLiteral("thresholdClose_btn");
        close->setPos(w - 26, top + 26);
        QPointer<plat::Image> closeP(close);
        // Acts as a button: the touch takes the focus when it begins and closes the popup when it
        // ends inside the picture. Sliding off before letting go, or a cancelled touch, gives the
        // focus back without closing. closeP turns null if the picture is destroyed.
        close->addTouchListener([this, closeP](plat::TouchEvent& e) {
            if (!closeP || !module_) return true;
            plat::Display& disp = module_->deps_.display;
            if (e.phase == QLatin1String("began")) disp.setFocus(closeP, e.id);
            else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
                // An end that did not begin on this button is ignored, and the focus of another
                // object is left alone.
                if (disp.focus() != closeP) return true;
                disp.setFocus(nullptr, e.id);
                if (e.phase == QLatin1String("ended") && closeP->contentBounds().contains(QPointF(e.x, e.y))) onClose();
            }
            return true;
        });

        // At a width of 320 the slider is 128 wide around x 170, so the label ends at 96 and the
        // value text is placed at 244.
        const double sliderW = w * 0.4, sliderX = w / 2 + 10;
        double y = top + 52;
        int blockNo = 0;
        for (const Block& b : blocks()) {
            ++blockNo;
            auto* heading = text(&view, QString::fromLatin1(b.heading), 14);
            heading->id = QStringLiteral("thresholdHeading_%1").arg(blockNo);
            heading->setAnchor(0, 0.5);
            heading->setPos(5, y + kHeadingH / 2);
            y += kHeadingH;
            for (const auto& [keyText, colour] : b.sliders) {
                const QString key = QString::fromLatin1(keyText);
                const int rec = b.record;
                const double cy = y + kSliderRowH / 2;
                auto* label = text(&view, key, 15);
                labelColour(label, colour);
                label->setAnchor(1, 0.5);
                label->setPos(sliderX - sliderW / 2 - 10, cy);
                const QString id = QStringLiteral("thresholdSlider_%1_%2").arg(blockNo).arg(key);
                // The value text exists once the slider does: the listener finds it through the holder.
                auto valueText = std::make_shared<QPointer<plat::Text>>();
                // The number follows the slider on every event, but the state is written when the
                // movement ends. Saving to storage waits for onClose.
                auto* slider = tk.createSlider(&view, valueOf(rec, key), id,
                                               [this, rec, key, valueText](const tavrik::SliderEvent& e) {
                                                   if (!module_) return;
                                                   if (*valueText) (*valueText)->setText(QString::number(e.value));
                                                   if (e.phase == QLatin1String("ended")) storeValue(rec, key, e.value);
                                               },
                                               sliderW);
                slider->group()->setPos(sliderX, cy);
                *valueText = slider->valueTxt;
                // The text is moved out of the slider into the view, so the position set below
                // counts in view coordinates, like the label's.
                if (*valueText) {
                    view.insert(*valueText);
                    (*valueText)->id = id + QStringLiteral("Value");
                    (*valueText)->setPos(sliderX + sliderW / 2 + 10, cy);
                }
                y += kSliderRowH;
            }
            const double cy = y + kCheckRowH / 2;
            const QString flags[] = {kAudio, kEnabled};
            const QString names[] = {QStringLiteral("Audio"), QStringLiteral("Enable")};
            for (int i = 0; i < 2; ++i) {
                const int rec = b.record;
                const QString flag = flags[i];
                // A change is stored at once. rec and flag are captured by value because the
                // listener outlives this loop.
                auto* box = tk.createCheckBox(&view, flagOf(rec, flag),
                                              QStringLiteral("thresholdCheck_%1_%2").arg(blockNo).arg(names[i]),
                                              [this, rec, flag](const tavrik::CheckBoxEvent& e) {
                                                  if (module_) storeFlag(rec, flag, e.isOn);
                                              },
                                              kCheckSize, QStringLiteral("black"));
                const double bx = w * (i == 0 ? 0.22 : 0.58);
                box->object()->setPos(bx, cy);
                auto* t = text(&view, names[i], 14);
                t->setAnchor(0, 0.5);
                t->setPos(bx + kCheckSize / 2 + 6, cy);
            }
            y += kCheckRowH;
            auto* line = d.newRect(&view, w / 2, y + 1, w * 0.9, 2);
            // The line under the fourth block gets alpha 0, so separators show between blocks but
            // not after the last one. The 4 has to follow the number of blocks.
            line->setFillColor(0, 0, 0, blockNo < 4 ? 1 : 0);
            y += kBlockGap;
        }
    }

    void onClose() {
        if (closing_ || !module_) return;
        // Set before anything else, so further taps during the close delay neither save nor call
        // back a second time.
        closing_ = true;
        ThresholdPopup& m = *module_;
        AppState& st = m.deps_.state;
        // The list holds its own copies of the records, so slider and check box edits reach items
        // 0 to 2 only through these lines. Items 3 to 5 are edited in place and need no copy.
        st.thresholdDataTbl[0] = st.thresholdTbl1;
        st.thresholdDataTbl[1] = st.thresholdTbl2;
        st.thresholdDataTbl[2] = st.thresholdTbl3;
        // A failed save is logged and nothing more: the values stay in AppState, the callback runs
        // and the popup closes.
        if (!m.deps_.storage.saveJson(QJsonDocument(st.thresholdDataTbl), QString::fromLatin1(kFile)))
            qCWarning(lcThresholds) << "could not save" << kFile;
        // Runs after the state is complete and before the hide, so isOpen() is still true when the
        // callback starts.
        if (m.callback_) m.callback_();
        scope_.performWithDelay(kCloseDelayMs, [this] {
            if (!module_) return;
            plat::SceneManager& scenes = module_->deps_.scenes;
            // Another overlay may have taken this one's place during the delay, for instance from
            // the callback; the name test keeps it from being hidden.
            if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName)) scenes.hideOverlay(false, {}, 0);
        });
    }

    ThresholdPopup* module_;
    bool closing_ = false;
    plat::Scope scope_;   // the delayed hide
};

ThresholdPopup::ThresholdPopup(Deps deps) : deps_(std::move(deps)) {
    // The factory captures this, which is why the destructor has to replace it.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [this] { return std::make_unique<Scene>(*this); });
}

ThresholdPopup::~ThresholdPopup() {
    // Loops over a copy because detach erases the scene from scenes_, which would invalidate the
    // iterators.
    const std::vector<Scene*> alive = scenes_;
    for (Scene* s : alive) s->detach();
    // Overwrites the factory with one that yields no scene, so that a later request for this name
    // cannot reach the destroyed module.
    deps_.scenes.registerScene(QString::fromLatin1(kName), [] { return std::unique_ptr<plat::Scene>(); });
}

void ThresholdPopup::show(std::function<void()> callback) {
    // Stored before the overlay opens. It is kept after closing, until the next show replaces it;
    // an empty function means that nothing is called.
    callback_ = std::move(callback);
    plat::SceneOptions opts;
    opts.isModal = true;
    opts.time = 0;
    deps_.scenes.showOverlay(QString::fromLatin1(kName), opts);
}

bool ThresholdPopup::isOpen() const {
    return deps_.scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName);
}

} // namespace training
