// The report record of a long enough session, its cloud copy and the
// end-of-session report overlay.
#include "training/chart_screen.h"
#include "training/chart_screen_views.h"
#include "training/rawBfvChart_lib.h"
#include "training/trendBar.h"
#include "training/xHairChart_lib.h"

#include <QtDebug>

#include "cloud/dropboxapi.h"
#include "cloud/sessionModal.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/json_list.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace training {

namespace {

QJsonArray loadList(const plat::Storage& storage, const QString& name, plat::Folder folder) {
    const auto doc = storage.loadJson(name, folder);
    return doc && doc->isArray() ? doc->array() : QJsonArray{};
}

constexpr const char* kCloudCopy = "reportsData_cloud.json";

QJsonValue bandMeansOf(const QJsonValue& record) {
    return record.toObject().value(QStringLiteral("sessionMeanFreqData"));
}

} // namespace

namespace chart {

std::pair<qint64, qint64> ReportListSummary::stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {-1, -1};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool ReportListSummary::current(const QString& path) {
    const auto stamp = stampOf(path);
    std::lock_guard lock(mutex);
    return stamp == std::pair(size, modified);
}

void ReportListSummary::set(std::pair<qint64, qint64> stamp, QJsonArray means) {
    std::lock_guard lock(mutex);
    size = stamp.first;
    modified = stamp.second;
    bandMeans = std::move(means);
}

void ReportListSummary::scan(const QString& path) {
    const auto before = stampOf(path);
    QJsonArray means;
    QFile file(path);
    if (before.first > 0 && file.open(QIODevice::ReadOnly)) {
        const uchar* mapped = file.map(0, before.first);
        if (!mapped) return;
        const QByteArrayView text(reinterpret_cast<const char*>(mapped), before.first);
        if (!plat::jsonlist::forEachItem(text, [&](const QJsonValue& v) { means.append(bandMeansOf(v)); }))
            means = {};
        file.unmap(const_cast<uchar*>(mapped));
    } else if (before.first > 0) {
        return;   // there but unreadable for now: try again later
    }
    // A file that changed while it was read is read again next time.
    if (stampOf(path) == before) set(before, std::move(means));
}

} // namespace chart

void ChartScreen::refreshReportSummary() {
    const QString path = deps_.platform.storage().path(QString::fromLatin1(chart::kReportsFile));
    if (reportSummary_->current(path)) return;
    deps_.platform.saver().run([summary = reportSummary_, path] {
        summary->scan(path);
        return true;
    });
}

void ChartScreen::showAlertAfterCompleteSession() {
    AppState& st = deps_.state;
    headband::Orvell& o = deps_.orvell;
    plat::Storage& storage = deps_.platform.storage();
    const QDateTime now = deps_.platform.scheduler().nowLocal();
    stopGoNoGoTest();

    chart::ReportRecord r;
    r.user = deps_.settings.getString(QStringLiteral("userName"));
    r.date = now.toString(QStringLiteral("yyyy-MM-dd"));
    r.time = now.toString(QStringLiteral("HH:mm:ss"));
    r.flow = scores_.rewardPercent;
    r.neuroFlow = neuroFlowPercent_;
    r.flowTime = scores_.episodeTotal;
    // The ratio is summed over the good seconds of the whole session (of a
    // preset run, all its patterns), so it is averaged over them.
    r.ratioBetaDelta =
        utils::round(chart::safeRatio(scores_.totalRatioBetaDelta, scores_.currentSessionGroupTime), 2);
    r.sessionDuration = o.sessionTime;
    r.bfv = st.last_meanFrequencySessionAverage;
    r.coherence = o.stats().coherencePercent();
    r.groupID = st.GUID;
    r.sessionDataFile = csvFile_;
    r.sessionMeanFreqData = utils::calculateMeanFreqAvgForOneSession(storage, csvFile_);
    if (views_ && views_->xHairChart()) {
        r.xHairTimeVaues = views_->xHairChart()->timeValues().toJson();
        // The record keeps the session's counts; the chart starts an empty one.
        views_->xHairChart()->resetBarValues();
    }
    if (views_ && views_->bfvChart()) r.histogramBarValues = views_->bfvChart()->barvaluesCopy();

    // The record joins the list on the saver's thread, which reads the list
    // item by item and keeps its summary; the report takes the new record and
    // the summary, so the list is never read here while it is as last seen.
    const QJsonObject record = r.toJson();
    const QString listName = QString::fromLatin1(chart::kReportsFile);
    const QString listPath = storage.path(listName);
    plat::BackgroundSaver& saver = deps_.platform.saver();
    if (!reportSummary_->current(listPath)) {
        saver.flush();
        reportSummary_->scan(listPath);
    }
    QJsonArray bandMeans;
    {
        std::lock_guard lock(reportSummary_->mutex);
        bandMeans = reportSummary_->bandMeans;
    }
    bandMeans.append(bandMeansOf(record));
    saver.run([&storage, summary = reportSummary_, record, listName, listPath] {
        QJsonArray means;
        const bool ok = storage.appendToList(record, listName, plat::Folder::Documents,
                                             [&means](qsizetype at, const QJsonValue& v) {
                                                 while (means.size() > at) means.removeLast();
                                                 means.append(bandMeansOf(v));
                                             });
        if (ok) summary->set(chart::ReportListSummary::stampOf(listPath), std::move(means));
        return ok;
    });
    ++reportsMade_;
    if (st.isLogin) uploadReports();

    QJsonObject header = sessionLog_.value("sessionHeader").toObject();
    header["endTime"] = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    header["rewardPercent"] = scores_.rewardPercent;
    header["rewardCount"] = scores_.episodeCount;
    header["rewardTime"] = st.varRewardTime;
    header["bfvIndex"] = scores_.bfvIndexPercent;
    header["coherence"] = o.stats().totalCoherence();
    // The session log keeps no starting note or rating of its own.
    header["startNote"] = QString();
    header["sudStartText"] = QString();
    header["sudStartScore"] = -1;
    header["endNote"] = st.sessionNote;
    header["sudEndText"] = st.sudText;
    header["sudEndScore"] = st.sudScore;
    sessionLog_["sessionHeader"] = header;

    if (!(st.isAssessment || st.isCognitiveMode)) {
        // The report pages show the session's strip as "trendBar.png".
        if (trendBar_ && !deps_.layout.isSimulator &&
            !trendBar_->saveImage(deps_.platform.storage().path(QStringLiteral("trendBar.png"))))
            qWarning("chart: the trend strip's picture could not be saved");
        showReportOverlay(r, record, bandMeans, scores_.sessionDuration);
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
        deps_.platform.saver().flush();
        if (ev.status == 200) {
            // The cloud's copy is the user's list too: one it cannot read is
            // kept beside the local list before the upload replaces it.
            const auto cloudList = storage.loadJson(cloudCopy, plat::Folder::Temporary);
            if (!(cloudList && plat::Storage::holds(*cloudList, plat::Storage::JsonShape::ListOfObjects)) &&
                !storage.keepAsideAs(cloudCopy, plat::Folder::Temporary, local))
                return;
            if (!chart::mergeIntoStoredReports(storage, loadList(storage, cloudCopy, plat::Folder::Temporary)))
                return;
        } else if (ev.status != 409) {
            // The cloud copy could not be read (and does not plainly not
            // exist): uploading now could replace records it holds.
            return;
        }
        store.upload(local, plat::Folder::Documents, remote);
    });
}

// The hand-off: the report overlay, modal, with a 400 ms fade. The caller's
// callback does nothing with the button it is handed.
void ChartScreen::showReportOverlay(const chart::ReportRecord& r, const QJsonObject& record,
                                    const QJsonArray& bandMeans, int sessionTime) {
    plat::SceneManager& scenes = deps_.platform.scenes();
    const QString name = QString::fromLatin1(kReportOverlayId);
    if (!scenes.hasScene(name)) return;
    // The chart page's BFV histogram counts, when the page built its histogram.
    QVariantList bins;
    if (r.histogramBarValues)
        for (int v : *r.histogramBarValues) bins << v;
    QVariantMap params{
        {"sessionTime", sessionTime},
        {"flow", scores_.rewardPercent},
        {"neuroFlow", neuroFlowPercent_},
        {"coherence", deps_.orvell.stats().totalCoherence()},
        // The session's BFV as the meter last showed it.
        {"bfv", deps_.state.bfvSessionAverage},
        {"bfvBarValues", bins},
        {"nineBandsData", record_ ? record_->getNineFreqBandDataV2() : QJsonArray{}},
        {"reportRecord", record},
        {"bandMeans", bandMeans},
    };
    params.insert(QStringLiteral("callBack"), QVariant::fromValue(std::function<void(int)>([](int) {})));
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 400;
    o.isModal = true;
    o.params = params;
    scenes.showOverlay(name, o);
}

} // namespace training
