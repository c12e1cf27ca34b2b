// The downloads of the user's configuration mode, user configuration, task
// forms, report list and assessment record from "/<user>/config/".
#include "assessments/assessment.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/utils.h"
#include "platform/platform.h"
#include "training/chart_screen.h"

#include <QJsonDocument>

namespace assessments {

namespace {

// Gives nothing for a body that isn't well-formed JSON, an empty or cut-off one included, so
// callers test one optional instead of an error code.
std::optional<QJsonDocument> parse(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// The body as it stands when it is a JSON object that `valid` accepts.
std::function<std::optional<QByteArray>(const QByteArray&)> objectOf(bool (*valid)(const QJsonObject&)) {
    return [valid](const QByteArray& body) -> std::optional<QByteArray> {
        const auto doc = parse(body);
        // A top-level array is refused before `valid` is asked. The bytes handed back are the
        // received ones, not a re-serialised document, so keys that `valid` doesn't look at reach
        // the local file unchanged.
        if (!doc || !doc->isObject() || !valid(doc->object())) return std::nullopt;
        return body;
    };
}

} // namespace

bool isConfigMode(const QJsonObject& o) { return o.value("userMode").isString(); }

// An absent key passes; only a key present with the wrong type refuses the whole configuration.
// {"chartsEnabled": true} is accepted, {"chartsEnabled": "true"} is not, and an object with none
// of these keys passes too.
bool isUserConfig(const QJsonObject& o) {
    for (const char* key : {"isSUDUser", "shouldEnterStartSUD", "chartsEnabled", "timeFilterEnabled"})
        if (o.contains(key) && !o.value(key).isBool()) return false;
    for (const char* key : {"startFormToShow", "endFormToShow", "startTaskFormName", "endTaskFormName"})
        if (o.contains(key) && !o.value(key).isString()) return false;
    return true;
}

// Holds each key that isUserConfig checks, with the type it asks for, so a file written from here
// passes that check.
QJsonObject defaultUserConfig() {
    return {{"isSUDUser", false},         {"shouldEnterStartSUD", false}, {"chartsEnabled", false},
            {"timeFilterEnabled", false}, {"startFormToShow", "none"},    {"endFormToShow", "sudForm"},
            {"startTaskFormName", ""},    {"endTaskFormName", ""}};
}

// Tells whether there is a task form to ask for: a name of nothing but spaces and the kNoForm
// marker both mean there is none. fetchForms reads a missing key as an empty string, so that
// counts as no form as well.
bool namesForm(const QString& name) { return !name.trimmed().isEmpty() && name != QLatin1String(kNoForm); }

QString Assessment::userFolder() const {
    return utils::safePathName(deps_.settings.getString(QStringLiteral("userName")));
}

// Adds the step, the reason and the extras to the event's own fields and hands the record to the
// log hook; without a hook nothing happens. Later writes win: a non-empty `why` replaces an
// "error" the event brought, and a key in `extra` replaces either.
void Assessment::logFailure(const QString& step, const cloud::FileStoreEvent& ev, const QString& why,
                            const QJsonObject& extra) {
    AppState& st = deps_.state;
    if (!st.uploadErrorLog) return;
    QJsonObject record = ev.toJson();
    record["errorInFunction"] = step;
    if (!why.isEmpty()) record["error"] = why;
    for (auto it = extra.begin(); it != extra.end(); ++it) record[it.key()] = it.value();
    st.uploadErrorLog(record);
}

// `accept` turns the downloaded bytes into what is to be stored, or refuses them and so leaves the
// local file untouched. `done` gets replaced = true only when the status was 200, the staging file
// could be read, `accept` gave bytes and the write succeeded.
void Assessment::fetch(const QString& step, const QString& remotePath, const QString& localName,
                       std::optional<plat::Storage::JsonShape> localShape,
                       std::function<std::optional<QByteArray>(const QByteArray&)> accept,
                       std::function<void(const cloud::FileStoreEvent&, bool replaced)> done) {
    (void)step;
    // Into a staging file first: the local file changes only once the body is known good.
    const QString staging = QStringLiteral("download_%1_%2").arg(++fetchSerial_).arg(localName);
    // The answer can arrive after this object is gone, so the callback holds a weak reference to
    // alive_ and tests it before it touches `this`.
    std::weak_ptr<int> alive = alive_;
    // The serial number in the staging name keeps two downloads of the same file apart: the first
    // begins with download_1_, the next with download_2_.
    deps_.dropbox.download(staging, plat::Folder::Temporary, remotePath,
                           [this, alive, staging, localName, localShape, accept = std::move(accept),
                            done = std::move(done)](const cloud::FileStoreEvent& ev) {
                               if (alive.expired()) return;
                               plat::Storage& storage = deps_.platform.storage();
                               bool replaced = false;
                               if (ev.status == 200) {
                                   // keepAsideUnreadable runs before the write, and when it
                                   // returns false the write isn't made. With no localShape that
                                   // step is skipped and the accepted bytes are written straight
                                   // away.
                                   if (const auto bytes = storage.readBytes(staging, plat::Folder::Temporary))
                                       if (const auto keep = accept(*bytes))
                                           replaced = (!localShape || storage.keepAsideUnreadable(localName, *localShape)) &&
                                                      storage.writeBytes(localName, *keep);
                               }
                               // Runs after failed and refused downloads too, so the staging file
                               // is cleared whatever the outcome, and before the caller goes on.
                               storage.remove(staging, plat::Folder::Temporary);
                               done(ev, replaced);
                           });
}

// With no loadable mode file, writes one that says "user" and answers the same.
QString Assessment::getConfigMode() {
    plat::Storage& storage = deps_.platform.storage();
    const QString file = QString::fromLatin1(kModeFile);
    const std::optional<QJsonObject> mode = storage.loadTable(file);
    if (!mode) {
        storage.rewriteTable(QJsonObject{{"userMode", "user"}}, file);
        return QStringLiteral("user");
    }
    return mode->value("userMode").toString();
}

// The callback gets the downloaded mode only when the local file was replaced. Signed out, or
// after a failed or refused download, it gets "user" without a look at the local file.
void Assessment::downloadConfigMode(std::function<void(const QString& mode)> callback) {
    trace(QStringLiteral("downloadConfigMode"));
    if (!deps_.state.isLogin) {
        if (callback) callback(QStringLiteral("user"));
        return;
    }
    if (deps_.busy) {
        ActivityIndicatorOptions o;
        o.message = QStringLiteral("Downloading Configuration");
        deps_.busy->start(o);
    }
    // Started without waiting: its result isn't passed to the callback, and the busy indicator
    // stops on the mode's answer alone.
    downloadConfigUser();
    const QString step = QStringLiteral("downloadConfigMode");
    fetch(step, QLatin1Char('/') + userFolder() + QStringLiteral("/config/") + QString::fromLatin1(kModeFile),
          QString::fromLatin1(kModeFile), plat::Storage::JsonShape::Object, objectOf(isConfigMode),
          [this, step, callback](const cloud::FileStoreEvent& ev, bool replaced) {
              if (deps_.busy) deps_.busy->stop();
              QString mode = QStringLiteral("user");
              if (replaced) {
                  mode = getConfigMode();
              } else if (ev.status == 200) {
                  logFailure(step, ev, QStringLiteral("the reply is not a configuration mode"));
              } else if (ev.status != 409) {
                  // Dropbox answers 409 for errors such as a path that doesn't exist, so a user
                  // with no stored mode file leaves no log entry.
                  logFailure(step, ev);
              }
              if (callback) callback(mode);
          });
}

// Goes on with a configuration whatever the download brought: the new file, else the older local
// one, else the defaults. Forms and reports are therefore requested after a failed download as
// well.
void Assessment::downloadConfigUser() {
    trace(QStringLiteral("downloadConfigUser"));
    if (!deps_.state.isLogin) return;
    const QString step = QStringLiteral("downloadConfigUser");
    fetch(step, QLatin1Char('/') + userFolder() + QStringLiteral("/config/") + QString::fromLatin1(kUserConfigFile),
          QString::fromLatin1(kUserConfigFile), plat::Storage::JsonShape::Object, objectOf(isUserConfig),
          [this, step](const cloud::FileStoreEvent& ev, bool replaced) {
              if (!replaced && ev.status == 200)
                  logFailure(step, ev, QStringLiteral("the reply is not a user configuration"));
              else if (!replaced && ev.status != 409)
                  logFailure(step, ev);
              plat::Storage& storage = deps_.platform.storage();
              std::optional<QJsonObject> config = storage.loadTable(QString::fromLatin1(kUserConfigFile));
              if (!config) {
                  config = defaultUserConfig();
                  storage.rewriteTable(*config, QString::fromLatin1(kUserConfigFile));
              }
              fetchForms(*config);
              fetchReports();
          });
}

// Requests up to two layouts and saves each to its own file. With only an end form named, its
// request goes out at once; with both, it goes out from inside the start form's answer.
void Assessment::fetchForms(const QJsonObject& config) {
    if (!deps_.getFormLayout) return;
    const QString start = config.value("startTaskFormName").toString();
    const QString end = config.value("endTaskFormName").toString();
    std::weak_ptr<int> alive = alive_;
    // The form service keeps one pending answer: the end form waits for the start form's.
    auto fetchEnd = [this, alive, end] {
        // This may run long after fetchForms has returned, so it works on a copy of the name, not
        // on `config`, and tests `alive` before using `this`.
        if (alive.expired() || !namesForm(end)) return;
        deps_.getFormLayout(end, [this, alive](const QJsonObject& layout) {
            if (!alive.expired()) deps_.platform.storage().saveTable(layout, QString::fromLatin1(kEndTaskFormFile));
        });
    };
    if (!namesForm(start)) {
        fetchEnd();
        return;
    }
    deps_.getFormLayout(start, [this, alive, fetchEnd](const QJsonObject& layout) {
        if (alive.expired()) return;
        deps_.platform.storage().saveTable(layout, QString::fromLatin1(kStartTaskFormFile));
        fetchEnd();
    });
}

// What gets written is not the received body but its merge with the local list. No JsonShape goes
// to fetch, because `merge` reads the local list itself and refuses when it can't.
void Assessment::fetchReports() {
    const QString step = QStringLiteral("download User Report");
    const QString file = QString::fromLatin1(training::chart::kReportsFile);
    plat::Storage& storage = deps_.platform.storage();
    // The stored list joins the local one record by record: nothing local is lost.
    plat::BackgroundSaver& saver = deps_.platform.saver();
    auto merge = [&storage, &saver](const QByteArray& body) -> std::optional<QByteArray> {
        const auto doc = parse(body);
        // Saves still waiting in the background are written out first, so that the list read below
        // includes them and the merged file doesn't drop them.
        saver.flush();
        if (!doc || !doc->isArray()) return std::nullopt;
        const std::optional<QJsonArray> local = training::chart::readReportListForRewrite(storage);
        if (!local) return std::nullopt;
        return QJsonDocument(training::chart::mergeReportLists(*local, doc->array())).toJson(QJsonDocument::Compact);
    };
    fetch(step, QLatin1Char('/') + userFolder() + QStringLiteral("/reports/") + file, file, std::nullopt, merge,
          [this, step](const cloud::FileStoreEvent& ev, bool replaced) {
              if (!replaced && ev.status == 200)
                  logFailure(step, ev, QStringLiteral("the reply is not a report list"));
              else if (!replaced && ev.status != 409)
                  logFailure(step, ev);
          });
}

// The callback gets whatever getAssessmentData loads once the download has ended, after a failed
// download too.
void Assessment::downloadAssessment(const QString& fileName, std::function<void(const Loaded&)> callback) {
    trace(QStringLiteral("downloadAssessment"));
    if (!deps_.state.isLogin) return;
    if (deps_.busy) {
        ActivityIndicatorOptions o;
        o.message = QStringLiteral("Downloading Assessment");
        deps_.busy->start(o);
    }
    const QString step = QStringLiteral("downloadAssessment");
    // The name is the app's own; it stays one element of the path.
    const QString name = utils::safePathName(fileName);
    fetch(step, QLatin1Char('/') + userFolder() + QStringLiteral("/config/") + name, name,
          plat::Storage::JsonShape::Object, objectOf(isAssessmentRecord),
          [this, step, name, callback](const cloud::FileStoreEvent& ev, bool replaced) {
              if (deps_.busy) deps_.busy->stop();
              // Only a record that reached the local file clears the flag; a failed or refused
              // download leaves it as it was.
              if (replaced) undatedNotice_ = false;
              const QJsonObject extra{{"downloadFile", name}};
              if (!replaced && ev.status == 200)
                  logFailure(step, ev, QStringLiteral("the reply is not an assessment record"), extra);
              else if (!replaced && ev.status != 409)
                  logFailure(step, ev, {}, extra);
              const Loaded loaded = getAssessmentData();
              if (callback) callback(loaded);
          });
}

} // namespace assessments
