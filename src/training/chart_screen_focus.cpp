// The live focus score of the study page: each good second's nine band
// values, rated against the study level in force.
#include "training/chart_screen.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "platform/platform.h"

namespace training {

void ChartScreen::ensureStudyRecord() {
    if (bsSession_) return;
    bsSession_ = std::make_unique<cloud::brastelStudyModal>(
        cloud::brastelStudyModal::Deps{.storage = deps_.platform.storage(),
                                       .scheduler = deps_.platform.scheduler(),
                                       .random = deps_.random,
                                       .platformName = deps_.platform.device().facts().platformName});
    deps_.state.bsSession = bsSession_.get();
}

void ChartScreen::pushLiveFocus(const chart::BrainTrainSample& sample) {
    // The second goes into the study record first, then the scorer rates it.
    ensureStudyRecord();
    bsSession_->addBrainTrainData(sample.toJson());
    std::vector<double> row;
    row.reserve(chart::kBandCount);
    for (const QString& band : sample.bands) row.push_back(chart::toNumber(band));
    deps_.state.focusScoreLive = liveFocusScorer_.push(row, deps_.state.currentFocusLevel);
}

} // namespace training
