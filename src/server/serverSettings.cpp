/*
 * Asks the legacy server for one user's settings and spreads the reply over the in-memory settings
 * record and the protocol table. getUserSettings checks the connection flags, posts the request
 * and, on a good answer, passes the reply's responseObject to applySettings. That method can also
 * be called directly, as it needs no network. Request ids stay in pending_ from sending to answer,
 * so that the destructor can cancel what is still open.
 */
#include "server/serverSettings.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/serverUtils.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace server {

namespace {
// One copy rule: the value at group/replyKey in the reply goes to settingsKey in the settings
// record.
struct Mapping {
    const char* group;
    const char* replyKey;
    const char* settingsKey;
};
// The group is part of the lookup because reply keys repeat: "Enabled" occurs under breathing,
// intervention and drovana, and each goes to a different setting.
const Mapping kMappings[] = {
    {"main", "Orvell", "orvellEnabled"},          {"main", "SessionKind", "isAutoTraining"},
    {"main", "ProcessCSV", "emailCSV"},           {"main", "UserKind", "UserKind"},
    {"main", "DefaultPage", "DefaultPage"},       {"main", "MainScreenMode", "MainScreenMode"},
    {"main", "BaseLine", "baseline"},             {"setting", "Pheno", "pheno"},
    {"setting", "ScreenCapture", "autoScreenshot"}, {"setting", "ResultsFeedback", "rewardsFeedback"},
    {"setting", "BarsThresholds", "showMarkers"}, {"setting", "ToneFeedback", "playTone"},
    {"setting", "FeedbackFrequency", "toneFreq"}, {"breathing", "Guided", "guided"},
    {"breathing", "Duration", "duration"},        {"breathing", "Inhale", "rythmInhaleValue"},
    {"breathing", "InhalePause", "rythmInhaleHoldValue"}, {"breathing", "Exhale", "rythmExhaleValue"},
    {"breathing", "ExhalePause", "rythmExhaleHoldValue"}, {"breathing", "Rate", "BreathRate"},
    {"breathing", "Enabled", "breathingEnabled"}, {"intervention", "Enabled", "interventionEnabled"},
    {"intervention", "Name", "interventionAudioName"}, {"drovana", "Enabled", "drovanaEnabled"},
};
// The order matters: applySettings stores the index plus one as presetID, so moving a name changes
// the number it stands for.
const char* const kPresets[] = {"Relax", "Balance", "Energy", "Custom"};
const char* const kBuiltInProtocols[] = {"Stabilize", "Easy", "Medium", "Hard"};
} // namespace

serverSettings::serverSettings(Deps deps) : deps_(std::move(deps)) {}

// The answer handlers capture this, so requests still open must not outlive the object.
serverSettings::~serverSettings() {
    for (int id : pending_) deps_.platform.http().cancel(id);
}

// An empty token returns silently, a cleared flag shows a toast, and a missing server address is
// only logged. In each of these cases nothing is sent.
void serverSettings::getUserSettings(const QString& token, const QString& userId) {
    AppState& st = deps_.state;
    if (token.isEmpty()) return;
    const auto toast = [this](const QString& t) {
        if (deps_.toolkit) deps_.toolkit->toast(t);
        else qInfo().noquote() << t;
    };
    if (!st.isServerAvailable) return toast(QStringLiteral("Server Not Available!"));
    if (!st.isConnection) return toast(QStringLiteral("No Internet Connection!"));
    const QString url = serverUrl::getURL(deps_.config, QStringLiteral("settings"));
    if (url.isEmpty()) {
        qWarning().noquote() << "Network error! (no legacy server address)";
        return;
    }
    plat::HttpOptions o;
    o.header(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    o.header(QStringLiteral("Accept-Language"), QStringLiteral("en-US"));
    o.header(QStringLiteral("auth-token"), token);
    o.body = QJsonDocument(QJsonObject{{"userId", userId}, {"appName", "Solvane"}}).toJson(QJsonDocument::Compact);
    // The handler needs the id that request() returns after the handler has been built, so both
    // share this int. It must be filled before the handler reads it.
    auto id = std::make_shared<int>(0);
    *id = deps_.platform.http().request(
        url, QStringLiteral("POST"),
        [this, id](const plat::HttpEvent& ev) {
            // Removed first, on failure too, so that the destructor does not cancel a finished
            // request.
            std::erase(pending_, *id);
            // Clearing the flag makes later calls stop at the isConnection check until something
            // sets it again.
            if (ev.isError) {
                deps_.state.isConnection = false;
                return;
            }
            const auto reply = serverUtils::decodeReply(ev.response);
            // A missing status or statusId reads as 0, so such a reply is ignored like any other
            // that is not 200.
            if (reply && reply->value(QStringLiteral("status")).toObject().value(QStringLiteral("statusId")).toInt() == 200)
                applySettings(reply->value(QStringLiteral("responseObject")).toObject());
        },
        std::move(o));
    pending_.push_back(*id);
}

void serverSettings::applySettings(const QJsonObject& groups) {
    SettingsData& s = deps_.settings;
    for (const Mapping& m : kMappings) {
        const QJsonObject g = groups.value(QLatin1String(m.group)).toObject();
        // A key absent from the reply keeps its present setting, and a missing group reads as an
        // empty object, so all its keys are kept.
        if (g.contains(QLatin1String(m.replyKey)))
            s.setInMemory(QLatin1String(m.settingsKey), g.value(QLatin1String(m.replyKey)));
    }
    // The preset arrives as a name but is stored as a number: "Balance" is found at index 1 and
    // gives presetID 2. An unknown name leaves presetID as it was.
    const QJsonObject breathing = groups.value(QStringLiteral("breathing")).toObject();
    if (breathing.contains(QStringLiteral("Name"))) {
        const QString name = breathing.value(QStringLiteral("Name")).toString();
        for (int i = 0; i < 4; ++i)
            if (name == QLatin1String(kPresets[i])) s.setInMemory(QStringLiteral("presetID"), i + 1);
    }
    // A reference, so the replacements below change the table in AppState itself.
    QJsonArray& table = deps_.state.allProtocolsTbl;
    const QJsonObject defaults = groups.value(QStringLiteral("defaultProtocols")).toObject();
    const QJsonObject custom = groups.value(QStringLiteral("customProtocols")).toObject();
    for (int i = 0; i < table.size(); ++i) {
        // This is a copy; edits to it take effect only through table.replace.
        QJsonObject p = table.at(i).toObject();
        const QString name = p.value(QStringLiteral("name")).toString();
        bool builtIn = false;
        for (const char* b : kBuiltInProtocols) builtIn = builtIn || name == QLatin1String(b);
        // For a built-in protocol just time and isSelected are merged in, and the row's other
        // fields stay.
        if (builtIn && defaults.contains(name)) {
            const QJsonObject d = defaults.value(name).toObject();
            if (d.contains(QStringLiteral("time"))) p.insert(QStringLiteral("time"), d.value(QStringLiteral("time")));
            if (d.contains(QStringLiteral("isSelected")))
                p.insert(QStringLiteral("isSelected"), d.value(QStringLiteral("isSelected")));
            table.replace(i, p);
        }
        // Runs after the merge and swaps the whole row, so a custom entry wins over a default of
        // the same name. Names that have no row in the table are not added.
        if (custom.contains(name) && custom.value(name).isObject()) table.replace(i, custom.value(name).toObject());
    }
}

} // namespace server
