/*
 * Builds a dialog with a slider, its value as text and an OK button, and answers with one number
 * once OK has closed it. The text follows the slider at each event, but the value to be answered
 * changes only when the handle is released. The static conversions hold slider and value to the
 * same limits. Showing again replaces the dialog and cancels the earlier one's delayed work.
 */
#include "assessments/baselineControl.h"

#include "core/appStrings_lib.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/platform.h"

#include <algorithm>

namespace assessments {

BaselineControl::BaselineControl(Deps deps) : deps_(deps), scope_(deps.platform.scheduler()) {}

BaselineControl::~BaselineControl() {
    if (frame_.group) frame_.group->removeSelf();
}

// Below the minimum the baseline stays put while the slider moves on: position 3 gives 5, 40 gives
// 40.
int BaselineControl::baselineAt(int position) { return std::clamp(position, kMinBaseline, kMaxBaseline); }

int BaselineControl::positionOf(int baseline) { return std::clamp(baseline, kMinBaseline, kMaxBaseline); }

void BaselineControl::show(Params params) {
    if (frame_.group) frame_.group->removeSelf();
    // A close still waiting from the earlier dialog would otherwise act on the new frame_.
    scope_.cancelAll();
    params_ = std::move(params);
    value_ = baselineAt(params_.initialValue);
    plat::Display& d = deps_.platform.display();
    frame_ = makeDialogFrame(d, *deps_.toolkit.topLayer(),
                             {.id = QStringLiteral("baselineControl"),
                              .title = deps_.strings.GetAppString(QStringLiteral("Baseline")),
                              .panelHeight = 150,
                              .panelCentreY = d.contentHeight() * 0.35});
    plat::SliderOptions so;
    so.id = QStringLiteral("baselineSlider");
    so.x = frame_.centreX();
    so.y = frame_.top + 58;
    so.length = frame_.width - 40;
    so.value = positionOf(value_);
    so.fill = QColor(255, 255, 255);
    so.listener = [this](plat::SliderEvent& e) {
        const int v = baselineAt(e.value);
        if (valueText_) valueText_->setText(QString::number(v));
        if (e.phase == QLatin1String("ended")) value_ = v;
    };
    slider_ = plat::Slider::create(d, frame_.group, std::move(so));
    valueText_ = dialogText(d, frame_.group, QStringLiteral("baselineValue"), QString::number(value_), frame_.centreX(),
                            frame_.top + 85, 16);
    addDialogButton(d, frame_, QStringLiteral("baselineOK_btn"), QStringLiteral("OK"), frame_.centreX(), frame_.width,
                    [this] {
                        // Callback and answer are copied at the tap, so a later show() that
                        // replaces params_ and value_ can't change them.
                        auto cb = params_.callback;
                        const BaselineAnswer answer{QStringLiteral("OK"), value_};
                        closeDialog(frame_, scope_, [cb, answer] {
                            if (cb) cb(answer);
                        });
                    });
}

} // namespace assessments
