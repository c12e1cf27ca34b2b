#include "server/serverPillars.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/serverUtils.h"

#include <QDebug>
#include <QJsonDocument>

namespace server {

serverPillars::serverPillars(Deps deps) : deps_(std::move(deps)) {}

serverPillars::~serverPillars() {
    for (int id : pending_) deps_.platform.http().cancel(id);
}

bool serverPillars::inAssessment() const { return deps_.state.isAssessment || deps_.state.isCognitiveMode; }

QString serverPillars::csvField(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return t;
}

void serverPillars::sendPillarsData(QJsonObject entry, bool askNote, std::function<void()> done) {
    AppState& st = deps_.state;
    if (serverUtils::isServerOk(st, deps_.settings)) {
        if (askNote && deps_.toolkit) {
            tavrik::EditBoxOptions o;
            o.title = QStringLiteral("Note");
            o.buttons = {QStringLiteral("Send")};
            o.onComplete = [this, entry, done](const tavrik::ButtonRelease&) mutable {
                AppState& s = deps_.state;
                const QString note = s.sessionNote;
                entry.insert(QStringLiteral("notes"), note);
                post(entry);
                s.pillarsStr += QLatin1Char(',') + csvField(note);
                plat::Storage& storage = deps_.platform.storage();
                if (!s.pillarsFilefName.isEmpty() && utils::writeToCsvFile(storage, s.pillarsStr, s.pillarsFilefName) &&
                    deps_.cloudDeps) {
                    const utils::CloudDeps cd = deps_.cloudDeps();
                    utils::uploadCsvFileToDropBox(cd, s.pillarsFilefName, utils::cloudUserFolder(cd), false);
                }
                if (done) done();
            };
            deps_.toolkit->showAlertWithEditBox(o);
            return;
        }
        entry.insert(QStringLiteral("notes"), QString());
        post(entry);
        if (done) done();
        return;
    }
    if (!inAssessment()) {
        QString line;
        if (!st.isLogin) line = QStringLiteral("Lifestyle Pillars Not Uploaded, You Are Not Logged In.");
        else if (!st.isServerAvailable) line = QStringLiteral("Lifestyle Pillars Not Uploaded, Server Is Not Available.");
        else if (!st.isConnection) line = QStringLiteral("Lifestyle Pillars Not Uploaded, No Internet Connection.");
        else line = QStringLiteral("Lifestyle Pillars Not Uploaded, You Are Not Signed In To The Server.");
        outcomeAlert(QStringLiteral("Alert"), line, true);
    }
    if (done) done();
}

void serverPillars::post(const QJsonObject& entry) {
    const QString url = serverUrl::getURL(deps_.config, QStringLiteral("sendPillarData"));
    if (url.isEmpty()) {
        qWarning().noquote() << "Network error! (no legacy server address)";
        deps_.state.isConnection = false;
        return;
    }
    plat::HttpOptions o;
    o.header(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    o.header(QStringLiteral("Accept-Language"), QStringLiteral("en-US"));
    o.header(QStringLiteral("auth-token"), deps_.settings.getString(QStringLiteral("user_token")));
    o.body = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    auto id = std::make_shared<int>(0);
    *id = deps_.platform.http().request(
        url, QStringLiteral("POST"),
        [this, id](const plat::HttpEvent& ev) {
            pending_.remove(*id);
            if (ev.isError) {
                qWarning().noquote() << "Network error!";
                deps_.state.isConnection = false;
                lastPacketState_ = QStringLiteral("Network Error");
                return;
            }
            const auto reply = serverUtils::decodeReply(ev.response);
            lastPacketState_ = serverUtils::getPacketState(reply);
            if (serverUtils::isPacketOk(reply)) {
                if (!inAssessment()) outcomeAlert(QStringLiteral("Orvell"), QStringLiteral("Lifestyle Pillars Uploaded"), false);
            } else {
                qWarning().noquote() << "pillars post:" << lastPacketState_;
            }
        },
        std::move(o));
    pending_.insert(*id);
}

void serverPillars::outcomeAlert(const QString& title, const QString& line, bool warning) {
    if (!deps_.toolkit) {
        qInfo().noquote() << title << ":" << line;
        return;
    }
    tavrik::AlertOptions o;
    o.title = title;
    o.message1 = line;
    o.message2 = QString();
    o.button1 = QStringLiteral("Ok");
    o.largeText = true;
    o.warning = warning;
    o.autoCloseSeconds = kOutcomeAlertMs / 1000.0;
    deps_.toolkit->showAlert(o);
}

} // namespace server
