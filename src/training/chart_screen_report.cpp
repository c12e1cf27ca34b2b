// The report record of a long enough session, its cloud copy and the
// end-of-session report overlay.
#include "training/chart_screen.h"
#include "training/chart_screen_views.h"
#include "training/rawBfvChart_lib.h"
#include "training/trendBar.h"
#include "training/xHairChart_lib.h"

#include <QtDebug>

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"

#include <QJsonDocument>

namespace training {

namespace {

QJsonArray loadList(const plat::Storage& storage, const QString& name, plat::Folder folder) {
    const auto doc = storage.loadJson(name, folder);
    return doc && doc->isArray() ? doc->array() : QJsonArray{};
}

constexpr const char* kCloudCopy = "reportsData_cloud.json";

} // namespace

void ChartScreen::showAlertAfterCompleteSession() {
    AppState& st = deps_.state;
    headband::Orvell& o = deps_.orvell;
    plat::Storage& storage = deps_.platform.storage();
    const QDateTime now = deps_.platform.scheduler().nowLocal();

    chart::ReportRecord r;
    r.user = deps_.settings.getString(QStringLiteral("userName"));
    r.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    r.time = now.toString(QStringLiteral("HH:mm:ss"));
    r.flow = scores_.rewardPercent;
    r.neuroFlow = neuroFlowPercent_;
    r.flowTime = scores_.episodeTotal;
    // The ratio is summed over good seconds, so it is averaged over them.
    r.ratioBetaDelta = utils::round(chart::safeRatio(scores_.totalRatioBetaDelta, scores_.sessionTimeCounter), 2);
    r.sessionDuration = o.sessionTime;
    r.bfv = st.last_meanFrequencySessionAverage;
    r.coherence = o.stats().coherencePercent();
    r.groupID = guid_;
    r.sessionDataFile = csvFile_;
    r.sessionMeanFreqData = utils::calculateMeanFreqAvgForOneSession(storage, csvFile_);
    if (views_ && views_->xHairChart()) {
        r.xHairTimeVaues = views_->xHairChart()->timeValues().toJson();
        // The record keeps the session's counts; the chart starts an empty one.
        views_->xHairChart()->resetBarValues();
    }
    if (views_ && views_->bfvChart()) r.histogramBarValues = views_->bfvChart()->barvaluesCopy();

    QJsonArray list = loadList(storage, QString::fromLatin1(chart::kReportsFile), plat::Folder::Documents);
    list.append(r.toJson());
    storage.saveJson(QJsonDocument(list), QString::fromLatin1(chart::kReportsFile));
    ++reportsMade_;
    if (st.isLogin) uploadReports();

    QJsonObject header = sessionLog_.value("sessionHeader").toObject();
    header["endTime"] = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    header["rewardPercent"] = scores_.rewardPercent;
    header["rewardCount"] = scores_.episodeCount;
    header["bfvIndex"] = scores_.bfvIndexPercent;
    header["coherence"] = o.stats().totalCoherence();
    header["endNote"] = st.sessionNote;
    header["sudEndText"] = st.sudText;
    header["sudEndScore"] = st.sudScore;
    sessionLog_["sessionHeader"] = header;

    if (!(st.isAssessment || st.isCognitiveMode)) {
        // The report pages show the session's strip as "trendBar.png".
        if (trendBar_ && !deps_.layout.isSimulator &&
            !trendBar_->saveImage(deps_.platform.storage().path(QStringLiteral("trendBar.png"))))
            qWarning("chart: the trend strip's picture could not be saved");
        showReportOverlay(r, scores_.sessionDuration);
    }
    st.isCognitiveMode = false;
}

// The cloud copy: fetch what the cloud holds, merge it with the local list
// by record identity, keep the merge locally and upload it, so neither side
// loses a record.
void ChartScreen::uploadReports() {
    const QString user = deps_.settings.getString(QStringLiteral("userName"));
    if (user.isEmpty()) return;
    const QString remote = QLatin1Char('/') + utils::safePathName(user) + QStringLiteral("/reports/reportsData.json");
    plat::Storage& storage = deps_.platform.storage();
    const QString cloudCopy = QString::fromLatin1(kCloudCopy);
    storage.remove(cloudCopy, plat::Folder::Temporary);
    cloud::dropboxapi& store = deps_.dropbox;
    QPointer<plat::Group> alive = view_;
    store.download(cloudCopy, plat::Folder::Temporary, remote, [this, alive, remote, cloudCopy, &store,
                                                                  &storage](const cloud::FileStoreEvent& ev) {
        if (!alive) return;
        const QString local = QString::fromLatin1(chart::kReportsFile);
        if (ev.status == 200) {
            const QJsonArray merged = chart::mergeReportLists(loadList(storage, local, plat::Folder::Documents),
                                                              loadList(storage, cloudCopy, plat::Folder::Temporary));
            storage.saveJson(QJsonDocument(merged), local);
        } else if (ev.status != 409) {
            // The cloud copy could not be read (and does not plainly not
            // exist): uploading now could replace records it holds.
            return;
        }
        store.upload(local, plat::Folder::Documents, remote);
    });
}

void ChartScreen::showReportOverlay(const chart::ReportRecord& r, int sessionTime) {
    plat::Display& d = deps_.platform.display();
    if (!view_) return;
    if (auto* old = view_->findById(QString::fromLatin1(kReportOverlayId), false)) old->removeSelf();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.layout.fontName;
    auto* g = d.newGroup(view_);
    g->id = QString::fromLatin1(kReportOverlayId);
    auto* veil = d.newRect(g, W / 2, H / 2, W, H);
    veil->setFillColor(0, 0, 0, 0.6);
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    auto* box = d.newRoundedRect(g, W / 2, H / 2, W - 40, 300, 12);
    if (const auto c = tavrik::getColor(QStringLiteral("indigo"))) box->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    box->setStrokeColor(0.75, 0.68, 1.0);
    box->setStrokeWidth(2);
    auto* title = d.newText(g, QStringLiteral("Session Report"), W / 2, H / 2 - 120, font, 20);
    title->id = QStringLiteral("reportTitle");
    const QString lines[] = {
        QStringLiteral("Session Time  %1").arg(utils::sec2Min(sessionTime)),
        QStringLiteral("Flow  %1%").arg(chart::numberText(r.flow)),
        QStringLiteral("Neuro Flow  %1%").arg(chart::numberText(r.neuroFlow)),
        QStringLiteral("Coherence  %1%").arg(chart::numberText(r.coherence)),
        QStringLiteral("BFV  %1").arg(chart::numberText(utils::round(r.bfv, 2))),
    };
    const char* ids[] = {"reportSessionTime", "reportFlow", "reportNeuroFlow", "reportCoherence", "reportBfv"};
    double y = H / 2 - 75;
    for (int i = 0; i < 5; ++i) {
        auto* t = d.newText(g, lines[i], W / 2, y, font, 16);
        t->id = QString::fromLatin1(ids[i]);
        y += 32;
    }
    auto* ok = d.newRoundedRect(g, W / 2, H / 2 + 110, 100, 36, 8);
    ok->id = QStringLiteral("reportOk");
    ok->setFillColor(0.42, 0.30, 0.85);
    d.newText(g, QStringLiteral("OK"), W / 2, H / 2 + 110, font, 16);
    QPointer<plat::Group> gp = g;
    ok->addTapListener([this, gp](plat::TapEvent&) {
        if (gp) gp->removeSelf();
        if (title_) title_->setText(QStringLiteral("Brain Training"));
        return true;
    });
    if (topBar_) topBar_->toFront();
    if (title_) title_->setText(QStringLiteral("Session Report"));
}

} // namespace training
