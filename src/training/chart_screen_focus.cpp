// The live focus score of the study page: each good second's nine band
// values, rated against the study level in force.
#include "training/chart_screen.h"

#include "core/AppState.h"

namespace training {

void ChartScreen::pushLiveFocus(const chart::BrainTrainSample& sample) {
    std::vector<double> row;
    row.reserve(chart::kBandCount);
    for (const QString& band : sample.bands) row.push_back(chart::toNumber(band));
    deps_.state.focusScoreLive = liveFocusScorer_.push(row, deps_.state.currentFocusLevel);
}

} // namespace training
