// The assessment run's two hooks of the main screen (its show phase is with the top bar).
#include "training/chart_screen.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"

namespace training {

void ChartScreen::beginAssessment() {
    label_ = QStringLiteral("Manual Session");
    setPairButtonEnabled(false);
    deps_.settings.setInMemory(QStringLiteral("isPresetSession"), false);
    sessionButtonClicked();
}

void ChartScreen::stopAssessment() {
    sessionButtonClicked();
    setPairButtonEnabled(true);
}

} // namespace training
