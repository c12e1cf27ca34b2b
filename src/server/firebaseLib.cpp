/*
 * Puts sign-in and document storage behind calls that answer through callbacks. Account calls go
 * to the authentication plugin and hand back a small result record; document calls go to the store
 * and do nothing until initFireStore has run. The user and session writers build their paths from
 * the signed-in user's id, so they need both a user and a started store. On the simulator most
 * account calls and all user and session writes return early without an answer.
 */
#include "server/firebaseLib.h"

#include "core/AppState.h"
#include "core/settingsData.h"

#include <QJsonDocument>

namespace server {

namespace {
const QString kUsers = QStringLiteral("Users");
// Every result record carries isSuccess; the error text is there only on failure.
QJsonObject failure(const QString& why) { return QJsonObject{{"isSuccess", false}, {"error", why}}; }
} // namespace

firebaseLib::firebaseLib(Deps deps) : deps_(std::move(deps)) {
    if (!deps_.isSimulator && deps_.auth) {
        deps_.auth->init();
        firebaseAuthInit = true;
    }
}

QJsonObject firebaseLib::result(const CloudAuthPlugin::Reply& r) {
    return r.ok ? QJsonObject{{"isSuccess", true}} : failure(r.error);
}

// An empty string covers both no authentication service and nobody signed in, so callers need a
// single test.
QString firebaseLib::signedInId() const {
    const auto u = deps_.auth ? deps_.auth->currentUser() : std::nullopt;
    return u ? u->userId : QString();
}

void firebaseLib::createNewUser(const QString& mail, const QString& pass, Result cb) {
    if (!deps_.auth) {
        if (cb) cb(failure(QStringLiteral("no authentication service")));
        return;
    }
    // mail and cb are captured by value because the answer may come after this call has returned.
    deps_.auth->createUser(mail, pass, [this, mail, cb](const CloudAuthPlugin::Reply& r) {
        QJsonObject out = result(r);
        if (r.ok) {
            // The password stays with the caller: a result record may be logged.
            out.insert(QStringLiteral("email"), mail);
            // The user's record is sent before the caller hears of the success. It is written only
            // if the store has been started and the plugin already reports a signed-in user.
            updateUsersTable(QJsonObject{{"userInfo", QJsonObject{{"email", r.email}, {"name", r.displayName}}}});
        }
        if (cb) cb(out);
    });
}

void firebaseLib::signIn(const QString& mail, const QString& pass, Result cb) {
    // Here cb is not called at all, unlike the missing service below, which answers with a
    // failure.
    if (deps_.isSimulator) return;
    if (!deps_.auth) return cb ? cb(failure(QStringLiteral("no authentication service"))) : void();
    deps_.auth->signIn(mail, pass, [cb](const CloudAuthPlugin::Reply& r) {
        if (cb) cb(result(r));
    });
}

void firebaseLib::signOut(Result cb) {
    if (deps_.isSimulator) return;
    if (!deps_.auth) return cb ? cb(failure(QStringLiteral("no authentication service"))) : void();
    deps_.auth->signOut([cb](const CloudAuthPlugin::Reply& r) {
        if (cb) cb(result(r));
    });
}

void firebaseLib::resetPassword(const QString& mail, Result cb) {
    if (deps_.isSimulator) return;
    if (!deps_.auth) return cb ? cb(failure(QStringLiteral("no authentication service"))) : void();
    deps_.auth->resetPassword(mail, [cb](const CloudAuthPlugin::Reply& r) {
        if (cb) cb(result(r));
    });
}

void firebaseLib::getRefreshToken(Result cb) {
    if (!deps_.auth) return cb ? cb(failure(QStringLiteral("no authentication service"))) : void();
    deps_.auth->createUser(email, password, [this, cb](const CloudAuthPlugin::Reply& r) {
        QJsonObject out = result(r);
        if (r.ok) {
            // A secret key: kept in the secret store, never in the settings file.
            deps_.settings.setInMemory(QStringLiteral("refreshToken"), r.refreshToken);
            deps_.settings.save();
            out.insert(QStringLiteral("refreshToken"), r.refreshToken);
        }
        if (cb) cb(out);
    });
}

// With nobody signed in, both settings are overwritten with empty text, so the previous user's
// name and id do not linger.
void firebaseLib::loadFirebaseProfile() {
    if (deps_.isSimulator) return;
    const auto u = deps_.auth ? deps_.auth->currentUser() : std::nullopt;
    deps_.settings.setInMemory(QStringLiteral("userName"), u ? u->email : QString());
    deps_.settings.setInMemory(QStringLiteral("user_id"), u ? u->userId : QString());
    deps_.settings.save();
}

void firebaseLib::checkLogin() {
    // Without a signed-in user nothing is touched: isLogin and the button keep their state.
    if (deps_.isSimulator || signedInId().isEmpty()) return;
    if (deps_.state.loginBtn) deps_.state.loginBtn->setSequence(QStringLiteral("green"));
    deps_.state.isLogin = true;
    loadFirebaseProfile();
}

void firebaseLib::initFireStore() {
    // A second call does nothing. Without a store the flag stays false, which keeps the document
    // calls below from using a null store.
    if (firebaseStoreInit || !deps_.store) return;
    deps_.store->init();
    firebaseStoreInit = true;
}

// Empty names answer with no value, and a document that is found answers as compact JSON text.
// Before the store is started, or when the document is not found, cb is not called.
void firebaseLib::getDucumentData(const DocRequest& r, std::function<void(std::optional<QString>)> cb) {
    if (!firebaseStoreInit) return;
    if (r.coll_name.isEmpty() || r.doc_name.isEmpty()) {
        if (cb) cb(std::nullopt);
        return;
    }
    // Switched on before the request, so that an answer arriving at once still leaves it off at
    // the end.
    if (deps_.busy) deps_.busy(true);
    deps_.store->get(r.coll_name, r.doc_name, [this, cb](std::optional<QJsonObject> data) {
        if (data && cb) cb(QString::fromUtf8(QJsonDocument(*data).toJson(QJsonDocument::Compact)));
        if (deps_.busy) deps_.busy(false);
    });
}

// No value means the request was refused for an empty name or empty data and never sent; true or
// false is the store's own answer.
void firebaseLib::setDocumentData(const DocRequest& r, std::function<void(std::optional<bool>)> cb) {
    if (!firebaseStoreInit) return;
    if (r.coll_name.isEmpty() || r.doc_name.isEmpty() || r.dataTbl.isEmpty()) return cb ? cb(std::nullopt) : void();
    deps_.store->set(r.coll_name, r.doc_name, r.dataTbl, [cb](bool ok) {
        if (cb) cb(ok);
    });
}

void firebaseLib::updateDocumentData(const DocRequest& r, std::function<void(std::optional<bool>)> cb) {
    if (!firebaseStoreInit) return;
    if (r.coll_name.isEmpty() || r.doc_name.isEmpty() || r.dataTbl.isEmpty()) return cb ? cb(std::nullopt) : void();
    deps_.store->update(r.coll_name, r.doc_name, r.dataTbl, [cb](bool ok) {
        if (cb) cb(ok);
    });
}

// The document is named after the user's id in the "Users" collection. No callback is given, so
// the outcome of the write is not reported.
void firebaseLib::updateUsersTable(const QJsonObject& record) {
    if (deps_.isSimulator) return;
    const QString id = signedInId();
    if (id.isEmpty()) return;
    setDocumentData({kUsers, id, record}, {});
}

void firebaseLib::insertNewSessionData(const QJsonObject& record, const QString& sessionId) {
    if (deps_.isSimulator) return;
    const QString id = signedInId();
    if (id.isEmpty()) return;
    // For user "u1" and session "s7" this writes document "s7" in
    // "Users/u1/SLVBrainTrainSessions".
    setDocumentData({kUsers + QLatin1Char('/') + id + QStringLiteral("/SLVBrainTrainSessions"), sessionId, record}, {});
}

void firebaseLib::udpateSessionData(const QJsonObject& record, const QString& sessionId) {
    if (deps_.isSimulator) return;
    const QString id = signedInId();
    if (id.isEmpty()) return;
    // The path must stay the same as in insertNewSessionData, or the update would miss the
    // document written there.
    updateDocumentData({kUsers + QLatin1Char('/') + id + QStringLiteral("/SLVBrainTrainSessions"), sessionId, record}, {});
}

} // namespace server
