/*
 * Builds the rating dialog from display objects, tracks the user's choice in member fields and
 * reports it after OK. A call to show(), made directly or through the showSudRating hook, resets
 * those fields and lays the panel out from top to bottom. Slider and step controls go through
 * setStep(), which moves the face, and then choose(), which fixes text and score and opens OK; the
 * check box goes through onCheck(). Finally onOk() freezes the result, and a delayed task on
 * scope_ removes the group before it calls back.
 */
#include "reports/enterSudScore.h"

#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "platform/native_text.h"
#include "platform/platform.h"

#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace reports {

namespace {
constexpr const char* kNotEntered = "SUD Not Entered";
constexpr const char* kFaceSheet = "images/sud/sud-sheet.png";
constexpr int kFaceFrames = 11;
constexpr double kFaceSize = 68;
} // namespace

const std::array<const char*, 11>& sudLevels() {
    static const std::array<const char*, 11> levels{
        "Feeling unbearably bad", "Feeling desperate", "Freaking out",      "Starting to freak out",
        "Feeling bad",            "Moderately upset",  "Somewhat upset",    "Mildly upset",
        "A little bit upset",     "No acute distress", "Total peace and relief",
    };
    return levels;
}

// Steps outside 0..10 are clamped first. Step 3 gives base 7, so a SUD user scores 7 and other
// users score 10 - 7 = 3; step 5 scores 5 in both directions.
int sudScoreFor(int step, bool isSUDUser) {
    const int base = 10 - std::clamp(step, 0, 10);
    return isSUDUser ? base : 10 - base;
}

// Substitution comes first and removal second, so "R&B, 50%" becomes "RandB 50pc". Removed
// characters leave no space behind: "a,b" becomes "ab", and two lines typed without a blank
// between them run together.
QString cleanSudNote(const QString& note) {
    QString s = note;
    s.replace(QLatin1Char('&'), QStringLiteral("and"));
    s.replace(QLatin1Char('%'), QStringLiteral("pc"));
    s.replace(QLatin1Char('='), QStringLiteral("eq"));
    QString out;
    out.reserve(s.size());
    // Control characters are matched by Unicode category, which covers line feed, carriage return
    // and tab without listing them.
    for (const QChar c : s) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char(',')) continue;
        // Line and paragraph separators break a CSV line as a line feed would.
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) continue;
        out.append(c);
    }
    return out;
}

// The hook lets other code open this dialog through AppState alone. Its caller receives just score
// and text, so an unticked rating arrives there as -1 with "SUD Not Entered". The hook lambda
// captures this, and its handle is held in hooks_ for the lifetime of the object.
EnterSudScore::EnterSudScore(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    hooks_.push_back(deps_.state.showSudRating.install(
        [this](bool showNoteInput, std::function<void(int, const QString&)> done) {
            show({.callback = [done](const SUDResult& r) {
                      if (done) done(r.SUDScore, r.SUDText);
                  },
                  .showNoteInput = showNoteInput});
        }));
}

// Destroying the dialog during the 250 ms after OK cancels the pending close, so the callback of
// that showing is not run.
EnterSudScore::~EnterSudScore() {
    scope_.cancelAll();
    if (group_) group_->removeSelf();
}

void EnterSudScore::dismissKeyboard() { deps_.platform.keyboard().setKeyboardFocus(nullptr); }

void EnterSudScore::show(Params params) {
    // Must come before params_ is replaced. The delayed close reads group_ and params_ when it
    // runs, so one left over from an earlier showing would remove the new dialog and hand the old
    // result to the new callback.
    scope_.cancelAll();
    if (group_) group_->removeSelf();
    params_ = std::move(params);
    // The direction is read anew at every showing; a missing file or key counts as false.
    const auto cfg = deps_.platform.storage().loadJson(QStringLiteral("userConfig.json"));
    isSUDUser_ = cfg && cfg->isObject() && cfg->object().value(QStringLiteral("isSUDUser")).toBool(false);
    step_ = 5;
    armed_ = false;
    ticked_ = true;
    okOpen_ = false;
    okPressed_ = false;
    // Text and score start in line with the middle step, although OK stays blocked. The score is 5
    // for both directions of the scale, which is why the number can be drawn as a fixed "5"
    // further down.
    levelText_ = QString::fromLatin1(sudLevels()[5]);
    levelScore_ = sudScoreFor(5, isSUDUser_);

    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.fontName;
    auto* g = d.newGroup(&deps_.platform.scenes().topLayer());
    g->id = QStringLiteral("enterSudScore");
    group_ = g;

    // The veil takes every touch and tap; a tap also dismisses the keyboard.
    auto* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->setFillColor(1, 1, 1, 0.6);
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([this](plat::TapEvent&) {
        dismissKeyboard();
        return true;
    });

    const double pw = 0.9 * W, left = (W - pw) / 2;
    const double top = 10;
    // Height and centre are provisional here: the panel has to be created before its contents to
    // lie behind them, but its final size is known only once y has passed the last row.
    auto* panel = d.newRoundedRect(g, W / 2, 0, pw, 0.4 * H, 12);
    panel->id = QStringLiteral("sudPanel");
    if (const auto c = tavrik::getColor(QStringLiteral("indigo")); c && c->size() >= 3)
        panel->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    else
        panel->setFillColor(0.14, 0.12, 0.26);
    panel->setStrokeColor(0.79, 0.72, 1.0);
    panel->setStrokeWidth(2);
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
    panel->addTapListener([this](plat::TapEvent&) {
        dismissKeyboard();
        return true;
    });

    // Title and rating check box.
    double y = top + 24;
    auto* title = d.newText(g, QStringLiteral("Rate How You Feel"), W / 2 - 14, y, font, 18);
    title->id = QStringLiteral("sudTitle");
    tavrik::CheckBox* check = deps_.toolkit.createCheckBox(
        g, true, QStringLiteral("sudCheck"), [this](const tavrik::CheckBoxEvent& e) { onCheck(e.isOn); }, 26);
    check->object()->setPos(title->x() + title->width() / 2 + 22, y);

    // The face of the chosen step.
    auto sheet = d.newImageSheet(QString::fromLatin1(kFaceSheet), 136, 136, kFaceFrames);
    std::vector<plat::SpriteSequence> seqs;
    // Each sequence holds a single frame, so setting "face6" shows a still picture. Names count
    // from 1 while steps count from 0.
    for (int i = 1; i <= kFaceFrames; ++i) seqs.push_back({QStringLiteral("face%1").arg(i), {i}});
    y += 24 + kFaceSize / 2;
    // Upper edge of the cover that hides the rating. It lies below the check box (centred at y 34,
    // 26 high, cover from 54), so the box can still be reached to tick the rating again.
    const double ratingTop = y - kFaceSize / 2 - 4;
    auto* face = d.newSprite(g, sheet, seqs);
    face->id = QStringLiteral("sudFace");
    face->setSize(kFaceSize, kFaceSize);
    face->setPos(W / 2, y);
    face->setSequence(QStringLiteral("face6"));
    face_ = face;

    // The slider between its two step controls.
    y += kFaceSize / 2 + 24;
    const double sliderW = pw - 110;
    tavrik::Slider* slider = deps_.toolkit.createSlider(
        g, 50, QStringLiteral("sudSlider"),
        [this](const tavrik::SliderEvent& e) {
            dismissKeyboard();
            // Integer division drops the units: a slider value of 57 gives step 5, and setStep()
            // then snaps the slider back to 50. The face follows during the drag, whereas the
            // score number waits for choose() on release.
            const int s = std::clamp(e.value / 10, 0, 10);
            setStep(s);
            if (e.phase != QLatin1String("ended")) return;
            // Letting go at the middle does not count as a choice until the slider has once been
            // released elsewhere or a step control was tapped. From then on, armed_ stays set for
            // this showing and step 5 is accepted like the others.
            if (!armed_ && s != 5) armed_ = true;
            if (armed_) choose();
        },
        sliderW, QStringLiteral("images/slider_image/4.png"));
    slider->group()->setPos(W / 2, y);
    if (slider->valueTxt) slider->valueTxt->removeSelf();
    slider_ = slider;
    for (int dir : {-1, 1}) {
        auto* ctl = d.newSprite(g, sheet, {{QStringLiteral("face"), {dir < 0 ? 1 : 10}}});
        ctl->id = dir < 0 ? QStringLiteral("sudStepDown") : QStringLiteral("sudStepUp");
        ctl->setSize(34, 34);
        ctl->setPos(W / 2 + dir * (sliderW / 2 + 28), y);
        ctl->addTapListener([this, dir](plat::TapEvent&) {
            if (!slider_) return true;
            // One tap moves a whole step: from 50 up to 60, which is step 6, "Somewhat upset". At
            // either end the clamp keeps the value, yet the tap still counts as a choice and opens
            // OK.
            const int v = std::clamp(slider_->value() + 10 * dir, 0, 100);
            slider_->setValue(v);
            setStep(v / 10);
            armed_ = true;
            choose();
            return true;
        });
        ctl->addTouchListener([](plat::TouchEvent&) { return true; });
    }

    // The score number.
    y += 34;
    scoreTxt_ = d.newText(g, QStringLiteral("5"), W / 2, y, font, 22);
    scoreTxt_->id = QStringLiteral("sudScore");
    const double ratingBottom = y + 16;

    // The cover laid over the rating while it is unticked.
    auto* cover = d.newRect(g, W / 2, (ratingTop + ratingBottom) / 2, pw - 8, ratingBottom - ratingTop);
    cover->id = QStringLiteral("sudRatingCover");
    cover->setFillColor(1, 1, 1, 0.8);
    cover->setVisible(false);
    cover->addTouchListener([](plat::TouchEvent&) { return true; });
    cover->addTapListener([](plat::TapEvent&) { return true; });
    ratingCover_ = cover;

    y += 26;
    auto* divider = d.newLine(g, left + 12, y, left + pw - 12, y);
    divider->setStrokeColor(1, 1, 1, 0.4);
    divider->setStrokeWidth(1);

    // note_ is a plain pointer to a field that went away with the previous group, so it has to be
    // cleared even when this showing has no note box.
    note_ = nullptr;
    if (params_.showNoteInput) {
        y += 8;
        plat::TextFieldOptions fo;
        fo.id = QStringLiteral("sudNote");
        fo.x = W / 2;
        fo.y = y + 40;
        fo.width = pw - 24;
        fo.height = 80;
        fo.multiline = true;
        fo.placeholder = QStringLiteral("Enter Your Notes");
        fo.font = font;
        fo.fontSize = 16;
        note_ = plat::TextField::create(deps_.platform.keyboard(), g, std::move(fo));
        y += 80;
    }

    // OK across the panel, blocked under a dimmed cover at first.
    y += 34;
    auto* ok = d.newRoundedRect(g, W / 2, y, pw - 24, 40, 8);
    ok->id = QStringLiteral("sudOk");
    ok->setFillColor(0.54, 0.12, 0.75);
    d.newText(g, QStringLiteral("OK"), W / 2, y, font, 18)->id = QStringLiteral("sudOkLabel");
    // OK reacts to the end of a touch. The cover created next lies on top and swallows touches
    // while OK is blocked; onOk() checks okOpen_ as well.
    ok->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) onOk();
        return true;
    });
    auto* okCover = d.newRoundedRect(g, W / 2, y, pw - 24, 40, 8);
    okCover->id = QStringLiteral("sudOkCover");
    okCover->setFillColor(0.1, 0.1, 0.1, 0.6);
    okCover->addTouchListener([](plat::TouchEvent&) { return true; });
    okCover->addTapListener([](plat::TapEvent&) { return true; });
    okCover_ = okCover;

    // The panel grows to fit what it holds.
    const double bottom = std::max(0.4 * H * (deps_.isiPad ? 1.25 : 1.0), y + 32);
    panel->setSize(pw, bottom);
    panel->setY(bottom / 2);
}

void EnterSudScore::setStep(int step) {
    step_ = std::clamp(step, 0, 10);
    if (face_) face_->setSequence(QStringLiteral("face%1").arg(step_ + 1));
    if (slider_) slider_->setValue(step_ * 10);
}

// Relies on setStep() having run first, since text and score are taken from step_.
void EnterSudScore::choose() {
    setOkOpen(true);
    levelText_ = QString::fromLatin1(sudLevels()[size_t(step_)]);
    levelScore_ = sudScoreFor(step_, isSUDUser_);
    if (scoreTxt_) scoreTxt_->setText(QString::number(levelScore_));
}

void EnterSudScore::setOkOpen(bool open) {
    okOpen_ = open;
    if (okCover_) okCover_->setVisible(!open);
}

// Unticking counts as an answer and opens OK at once. Ticking again blocks OK until choose() runs,
// which also replaces the "SUD Not Entered" text left in levelText_.
void EnterSudScore::onCheck(bool on) {
    ticked_ = on;
    if (ratingCover_) ratingCover_->setVisible(!on);
    if (!on) {
        levelText_ = QString::fromLatin1(kNotEntered);
        setOkOpen(true);
    } else {
        setOkOpen(false);
    }
}

void EnterSudScore::onOk() {
    // okPressed_ keeps a second press during the 250 ms delay from scheduling another callback.
    if (!okOpen_ || okPressed_ || !group_) return;
    okPressed_ = true;
    SUDResult r;
    if (ticked_) {
        r.SUDScore = levelScore_;
        r.SUDText = levelText_;
    } else {
        r.SUDScore = -1;
        r.SUDText = QString::fromLatin1(kNotEntered);
    }
    // sessionNote is written at once, ahead of the callback. An empty note box leaves the value
    // already there untouched.
    if (note_ && !note_->text().isEmpty()) {
        const QString note = cleanSudNote(note_->text());
        deps_.state.sessionNote = note;
        r.SUDText += QStringLiteral(" : ") + note;
    }
    dismissKeyboard();
    // The result is captured by value, so touching the controls during the delay cannot change
    // what is reported.
    scope_.performWithDelay(250, [this, r] {
        if (group_) group_->removeSelf();
        group_ = nullptr;
        note_ = nullptr;
        // Copied to a local because the callback may call show() again, which overwrites params_
        // while the function is still running. The group is cleared beforehand, so isShown() is
        // already false inside the callback.
        const auto callback = params_.callback;
        if (callback) callback(r);
    });
}

} // namespace reports
