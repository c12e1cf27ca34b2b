// The Start flow of an assessment run: readiness, mode and record, the
// record's checks, the start question, the starting rating and the launch.
#include "assessments/assessment.h"
#include "assessments/home_lib.h"

#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "headband/orvell_lib.h"
#include "platform/platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace assessments {

namespace {

// The ids of the local interventions catalogue.
QStringList catalogueIds(const plat::Storage& storage) {
    QStringList ids;
    const auto doc = storage.loadJson(QString::fromLatin1(kMediaCatalogueFile));
    if (!doc || !doc->isArray()) return ids;
    for (const QJsonValue& v : doc->array()) {
        const QJsonValue id = v.toObject().value("id");
        ids << (id.isDouble() ? utils::numberToText(id.toDouble()) : id.toString());
    }
    return ids;
}

} // namespace

Readiness HomeLib::readiness() const {
    return {.internet = deps_.isConnection ? deps_.isConnection() : false,
            .loggedIn = deps_.state.isLogin,
            .connected = deps_.orvell.isORVConnected,
            .contactGood = deps_.orvell.isContactGood};
}

void HomeLib::showWarning(const QString& title, const QString& line1, const QString& line2,
                          std::function<void()> onClose) {
    if (!deps_.toolkit) {
        if (onClose) onClose();
        return;
    }
    tavrik::AlertOptions o;
    o.title = title;
    o.message1 = line1;
    o.message2 = line2;
    o.button1 = QStringLiteral("Ok");
    o.warning = true;
    if (onClose) o.onComplete = [onClose = std::move(onClose)](const tavrik::ButtonRelease&) { onClose(); };
    deps_.toolkit->showAlert(o);
}

void HomeLib::onStartButton() {
    if (!startEnabled_) {
        // A tap on the disabled button says why it is disabled.
        if (const auto why = firstReadinessFailure(readiness())) showWarning(QStringLiteral("Orvell"), QString(), *why);
        return;
    }
    if (flowBusy_) return;
    startFlow();
}

void HomeLib::startFlow() {
    AppState& st = deps_.state;
    trace(QStringLiteral("Start Guided/Assessment"));
    st.GUID.clear();
    if (const auto why = firstReadinessFailure(readiness())) {
        showWarning(QStringLiteral("Orvell"), QString(), *why);
        return;
    }
    flowBusy_ = true;
    std::weak_ptr<int> alive = alive_;
    deps_.assessment.downloadConfigMode([this, alive](const QString& mode) {
        if (alive.expired()) return;
        AppState& s = deps_.state;
        deps_.assessment.downloadAssessment(QString::fromLatin1(kAssessmentFile), [this, alive](const Assessment::Loaded& loaded) {
            if (alive.expired()) return;
            if (!loaded.replacedUndated) {
                checkRecord(loaded.record);
                return;
            }
            // A stored record without a date: the user hears that the built-in one stands in.
            deps_.assessment.clearUndatedNotice();
            const QJsonObject record = loaded.record;
            showWarning(QStringLiteral("Assessment"), QStringLiteral("The Stored Assessment Has No Date"),
                        QStringLiteral("The Built-In Assessment Is Used"), [this, alive, record] {
                            if (!alive.expired()) checkRecord(record);
                        });
        });
        // The flags are set before the record arrives, so a refusal already sees them.
        const bool user = mode == QLatin1String("user");
        s.isAssessment = !user;
        s.isCognitiveMode = user;
        s.finishingCognitiveMode = false;
    });
}

void HomeLib::checkRecord(const QJsonObject& record) {
    printDebugText();
    if (!codesRunnable(record)) {
        const QString version = record.value("versionNo").isString() ? record.value("versionNo").toString()
                                                                     : QStringLiteral("1.00");
        showWarning(QStringLiteral("Assessment"), version,
                    QStringLiteral("Is Not Compatible With ") + deps_.state.versionNo, [this] { refuseRun(); });
        return;
    }
    if (!mediaAvailable(record, catalogueIds(deps_.platform.storage()))) {
        showWarning(QStringLiteral("Intervention"), QStringLiteral("Media"), QStringLiteral("Does Not Exist"),
                    [this] { refuseRun(); });
        return;
    }
    deps_.state.startSUDScore = -1;
    deps_.state.startSUDText = QStringLiteral("SUD Not Entered");
    askToStart(record);
}

void HomeLib::refuseRun() {
    AppState& st = deps_.state;
    flowBusy_ = false;
    st.isCognitiveMode = false;
    st.finishingCognitiveMode = false;
    setMode(st.isAssessment);
}

void HomeLib::askToStart(const QJsonObject& record) {
    std::weak_ptr<int> alive = alive_;
    auto answer = [this, alive, record](int button) {
        if (alive.expired()) return;
        AppState& st = deps_.state;
        st.GUID = makeRunGuid(deps_.random);
        st.GUIDForForms = st.GUID;
        if (button != 1) {
            refuseRun();
            return;
        }
        const QJsonObject config =
            deps_.platform.storage().loadTable(QString::fromLatin1(kUserConfigFile)).value_or(QJsonObject{});
        const bool rating = config.value("startFormToShow").toString() == QLatin1String("sudForm") ||
                            config.value("shouldEnterStartSUD").toBool();
        if (rating && st.showSudRating) {
            st.showSudRating(false, [this, alive, record](int score, const QString& text) {
                if (alive.expired()) return;
                deps_.state.startSUDScore = score;
                deps_.state.startSUDText = text;
                launchRun(record);
            });
            return;
        }
        launchRun(record);
    };
    if (!deps_.toolkit) {
        answer(1);
        return;
    }
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Orvell");
    o.message1 = QStringLiteral("Start Assessment");
    o.message2 = record.value("name").toString();
    o.button1 = QStringLiteral("Yes");
    o.button2 = QStringLiteral("No");
    o.placement = QStringLiteral("tc");
    o.onComplete = [answer](const tavrik::ButtonRelease& r) { answer(r.id); };
    deps_.toolkit->showAlert(o);
}

void HomeLib::launchRun(const QJsonObject& record) {
    AppState& st = deps_.state;
    if (st.bottomBarGrp) st.bottomBarGrp->setVisible(false);
    if (statusLine_) statusLine_->setVisible(true);
    // The media of every interventions page, one after the other; then the
    // checked record runs, once.
    auto ids = std::make_shared<QStringList>(runMediaIds(record));
    auto next = std::make_shared<std::function<void()>>();
    std::weak_ptr<int> alive = alive_;
    std::weak_ptr<std::function<void()>> weakNext = next;
    *next = [this, alive, ids, record, weakNext] {
        if (alive.expired()) return;
        AppState& s = deps_.state;
        if (ids->isEmpty() || !s.makeSureMediaIsAvailable) {
            flowBusy_ = false;
            deps_.assessment.startAssessment(record);
            return;
        }
        const QString id = ids->takeFirst();
        auto self = weakNext.lock();
        s.makeSureMediaIsAvailable(id, [self](bool) {
            if (self) (*self)();
        });
    };
    // Each pending media step holds the chain until it has answered.
    (*next)();
}

void HomeLib::getAssessmentFile(std::function<void(const QJsonObject& record)> callback) {
    trace(QStringLiteral("Home:getAssessmentFile"));
    std::weak_ptr<int> alive = alive_;
    deps_.assessment.downloadAssessment(QString::fromLatin1(kAssessmentFile), [this, alive, callback](const Assessment::Loaded& loaded) {
        if (alive.expired()) return;
        AppState& st = deps_.state;
        const QJsonObject record = loaded.record;
        const QStringList ids = runMediaIds(record);
        if (st.makeSureMediaIsAvailable)
            for (const QString& id : ids) st.makeSureMediaIsAvailable(id, [](bool) {});
        if (callback && firstPage(record, QStringLiteral("MT"))) callback(record);
        printDebugText();
    });
}

} // namespace assessments
