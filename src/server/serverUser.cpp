/*
 * Turns log-in, forgotten-password and availability calls into HTTP requests and records the
 * results in AppState, the settings record and the log-in button. The probe, isServerAvailable,
 * has to succeed first, because gate() tests the flag it sets before the other requests go out.
 * Requests pass through send(), which tracks their ids and hands the event to a listener. The
 * probe and loginWithToken act on their own answers, while userLogin and forgotPassword leave that
 * to the caller. Registration skips this path and goes to deps_.cloudAuth.
 */
#include "server/serverUser.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "server/firebaseLib.h"
#include "server/serverUtils.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace server {

serverUser::serverUser(Deps deps) : deps_(std::move(deps)) {}

// Handlers made in send() capture this, so open requests are cancelled before the object goes.
serverUser::~serverUser() {
    for (int id : pending_) deps_.platform.http().cancel(id);
}

void serverUser::toast(const QString& text) {
    if (deps_.toolkit) deps_.toolkit->toast(text);
    else qInfo().noquote() << text;
}

// The server flag is tested first, so when both are down just the server toast appears. The probe
// does not call this, since it is what sets that flag.
bool serverUser::gate() {
    if (!deps_.state.isServerAvailable) {
        toast(QStringLiteral("Server Not Available!"));
        return false;
    }
    if (!deps_.state.isConnection) {
        toast(QStringLiteral("No Internet Connection!"));
        return false;
    }
    return true;
}

// The auth-token header is left out for an empty token, as in userLogin, where no token exists
// yet.
plat::HttpOptions serverUser::postOptions(const QJsonObject& body, const QString& token) const {
    plat::HttpOptions o;
    o.header(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    o.header(QStringLiteral("Accept-Language"), QStringLiteral("en-US"));
    if (!token.isEmpty()) o.header(QStringLiteral("auth-token"), token);
    o.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return o;
}

// Returns the request id, or 0 when no URL can be built. The listener is told in both cases, so a
// caller waiting to stop a busy overlay still hears back.
int serverUser::send(const QString& name, const QString& method, Listener listener, plat::HttpOptions o,
                     const QString& query) {
    const QString url = serverUrl::getURL(deps_.config, name);
    if (url.isEmpty()) {
        qWarning().noquote() << "Network error! (no legacy server address)";
        plat::HttpEvent ev;
        ev.isError = true;
        // Deferred through scope_ instead of called here, so the listener gets this error outside
        // the caller's own call. It looks the same to the listener as a failed request.
        if (listener) scope_.later([listener, ev] { listener(ev); });
        return 0;
    }
    // Shared with the handler, which is built before request() has returned the id it must remove.
    auto id = std::make_shared<int>(0);
    *id = deps_.platform.http().request(
        url + query, method,
        [this, id, listener](const plat::HttpEvent& ev) {
            // Done before the listener runs, as the listener may send again: the probe's listener
            // can start loginWithToken, which adds a new id to pending_.
            std::erase(pending_, *id);
            if (listener) listener(ev);
        },
        std::move(o));
    pending_.push_back(*id);
    return *id;
}

// The enabled flag is kept even when there is no button yet, so loginButtonEnabled() still answers
// correctly.
void serverUser::setLoginButton(const QString& look, bool enabled) {
    loginEnabled_ = enabled;
    if (!deps_.state.loginBtn) return;
    deps_.state.loginBtn->setVisible(true);
    deps_.state.loginBtn->setSequence(look);
}

// Without the wrapper the callback runs at once, before this method returns, with isSuccess false.
// With it, the wrapper's own result is passed on with isFirebaseEnabled added.
void serverUser::createNewUser(const QString& email, const QString& password, std::function<void(QJsonObject)> callback) {
    if (!kUseCloudAuth || !deps_.cloudAuth) {
        if (callback) callback(QJsonObject{{"isSuccess", false}, {"isFirebaseEnabled", kUseCloudAuth}});
        return;
    }
    deps_.cloudAuth->createNewUser(email, password, [callback](QJsonObject result) {
        result.insert(QStringLiteral("isFirebaseEnabled"), true);
        if (callback) callback(result);
    });
}

// The token is tested before gate(), so a user with no stored token sees no toast.
void serverUser::loginWithToken(const QString& token, const QString& userId) {
    if (token.isEmpty() || !gate()) return;
    send(QStringLiteral("auth"), QStringLiteral("POST"),
         [this](const plat::HttpEvent& ev) {
             AppState& st = deps_.state;
             // A failed request says nothing about the token, so isLogin keeps its value and just
             // the connection flag is cleared.
             if (ev.isError) {
                 st.isConnection = false;
                 return;
             }
             const auto reply = serverUtils::decodeReply(ev.response);
             // An unreadable body or a missing status gives 0, which counts as a refused log-in
             // below.
             const int id = reply ? reply->value(QStringLiteral("status")).toObject().value(QStringLiteral("statusId")).toInt() : 0;
             if (id != 200) {
                 st.isLogin = false;
                 return;
             }
             setLoginButton(QStringLiteral("green"), true);
             st.isLogin = true;
             const QJsonObject r = reply->value(QStringLiteral("responseObject")).toObject();
             const QString email = r.value(QStringLiteral("email")).toString();
             deps_.settings.setInMemory(QStringLiteral("userName"), email);
             deps_.settings.setInMemory(QStringLiteral("user_token"), r.value(QStringLiteral("authToken")).toString());
             // The id may come as text or as a number; 42 is stored as "42", so user_id is text
             // either way.
             const QJsonValue uid = r.value(QStringLiteral("userId"));
             deps_.settings.setInMemory(QStringLiteral("user_id"),
                                        uid.isString() ? uid.toString() : QString::number(uid.toVariant().toLongLong()));
             // One save covers the three values set above, and it comes before the hooks below
             // run.
             deps_.settings.save();
             if (deps_.recordLogin) deps_.recordLogin(email);
             if (st.checkUserMode) st.checkUserMode();
             getUserFunction();
         },
         postOptions(QJsonObject{{"userId", userId}}, token));
}

// Changes no log-in state itself; the listener receives the raw event. If gate() refuses, the
// listener is not called.
void serverUser::userLogin(const QString& email, const QString& password, Listener listener) {
    if (!gate()) return;
    send(QStringLiteral("login"), QStringLiteral("POST"), std::move(listener),
         postOptions(QJsonObject{{"email", email}, {"password", password}}));
}

void serverUser::forgotPassword(const QString& email, Listener listener) {
    if (!gate()) return;
    // Started after gate(), because a refused request never reaches the listener that would stop
    // the overlay.
    if (deps_.startBusy) deps_.startBusy();
    // The address is one query value, whole: "+" and "&" are encoded.
    const QString query = QStringLiteral("?email=") + QString::fromLatin1(QUrl::toPercentEncoding(email));
    send(QStringLiteral("forgotPassword"), QStringLiteral("GET"), std::move(listener), plat::HttpOptions{}, query);
}

// Does nothing until isServerReady is set. The callback runs after a 200 answer, not after a
// failure.
void serverUser::isServerAvailable(std::function<void()> callback) {
    AppState& st = deps_.state;
    if (!st.isServerReady) return;
    if (!st.isConnection) {
        // On Android the toolkit's check can overrule a cleared flag. The flag is set before the
        // repeated call, which therefore gets past this test and does not recurse further.
        if (deps_.isAndroid && deps_.toolkit && deps_.toolkit->isConnection()) {
            st.isConnection = true;
            isServerAvailable();
            return;
        }
        // Same look as after a failed probe, but there the button is left enabled and here it is
        // not.
        setLoginButton(QStringLiteral("NoInternet"), false);
        return;
    }
    send(QStringLiteral("isServerAvailable"), QStringLiteral("GET"),
         [this, callback](const plat::HttpEvent& ev) {
             AppState& s = deps_.state;
             if (ev.isError) {
                 s.isConnection = false;
                 setLoginButton(QStringLiteral("NoInternet"), true);
                 toast(QStringLiteral("Cannot Connect To Server, Check Internet Connection!"));
                 return;
             }
             const auto reply = serverUtils::decodeReply(ev.response);
             // This is the statusId inside the body. Values other than 200 and 404, and unreadable
             // bodies, change neither flag nor button.
             const int id = reply ? reply->value(QStringLiteral("status")).toObject().value(QStringLiteral("statusId")).toInt() : 0;
             if (reply && id == 200) {
                 // Must precede loginWithToken below, whose gate() reads this flag.
                 s.isServerAvailable = true;
                 setLoginButton(QStringLiteral("grey"), true);
                 const QString token = deps_.settings.getString(QStringLiteral("user_token"));
                 if (deps_.isSimulator && !token.isEmpty())
                     loginWithToken(token, deps_.settings.getString(QStringLiteral("user_id")));
                 deps_.platform.orvBluetooth().orvGetLogin();
                 if (callback) callback();
             } else if (reply && id == 404) {
                 s.isServerAvailable = false;
                 setLoginButton(QStringLiteral("NoServer"), true);
                 toast(QStringLiteral("Server Not Available!"));
             }
         },
         plat::HttpOptions{});
}

} // namespace server
