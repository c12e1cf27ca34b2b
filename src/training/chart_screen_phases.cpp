// The main screen's scene phases and the assessment run's two hooks.
#include "training/chart_screen.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"

namespace training {

namespace {
constexpr int kTokenRenewalDelayMs = 900;

plat::Sprite* loginIcon(plat::Group* topBar) {
    if (!topBar) return nullptr;
    return qobject_cast<plat::Sprite*>(topBar->findById(QStringLiteral("login"), true));
}
} // namespace

void ChartScreen::show(const QString& phase, const QVariantMap&) {
    if (phase != QLatin1String("did")) return;
    if (plat::Sprite* icon = loginIcon(topBar_)) icon->setSequence(QStringLiteral("grey"));
    scope_.performWithDelay(kTokenRenewalDelayMs, [this] {
        AppState& st = deps_.state;
        // The toolkit's check refreshes isConnection; without the toolkit the last known state stands.
        const bool online = deps_.toolkit ? deps_.toolkit->isConnection() : st.isConnection;
        plat::Sprite* icon = loginIcon(topBar_);
        if (online && st.isLogin) {
            if (icon) icon->setSequence(QStringLiteral("green"));
            if (st.refreshToken) st.refreshToken();
        }
        if (!st.isConnection && icon) {
            icon->setVisible(true);
            icon->setSequence(QStringLiteral("NoInternet"));
        }
    });
}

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
