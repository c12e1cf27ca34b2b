/*
 * Checks the two configured ids and, if both pass, starts the push plugin once from the
 * constructor. The outcome is kept in initialised_, on which sendUserName() depends.
 */
#include "server/oneSignal_lib.h"

#include "core/tavrikLib.h"

#include <QDebug>
#include <QRegularExpression>

namespace server {

void DidReceiveRemoteNotification(const QString& message) { qInfo().noquote() << message; }

// A missing token is shown as "nil"; without a toolkit nothing is shown.
void IdsAvailable(tavrik::TavrikLib* toolkit, const QString& userId, const std::optional<QString>& pushToken) {
    const QString text = QStringLiteral("userId: ") + userId + QStringLiteral("\n\npushToken: ") +
                         (pushToken ? *pushToken : QStringLiteral("nil"));
    if (toolkit) toolkit->showNativeAlert(QStringLiteral("Ids"), text, {QStringLiteral("Ok")});
}

// Checks only the 8-4-4-4-12 grouping of hex digits, in either case.
bool oneSignal_lib::validAppId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return re.match(id).hasMatch();
}

bool oneSignal_lib::validSenderId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{12}$"));
    return re.match(id).hasMatch();
}

oneSignal_lib::oneSignal_lib(Deps deps) : deps_(std::move(deps)) {
    const QString appId = deps_.config.text(QString::fromLatin1(kAppIdKey)).trimmed();
    const QString sender = deps_.config.text(QString::fromLatin1(kSenderIdKey)).trimmed();
    // Returning here leaves initialised_ false, with no message. The ids were trimmed above, so
    // stray spaces around a setting do not fail it.
    if (!deps_.plugin || !validAppId(appId) || !validSenderId(sender)) return;
    deps_.plugin->init(appId, sender, &DidReceiveRemoteNotification);
    deps_.plugin->enableInAppAlertNotification(false);
    deps_.plugin->enableVibrate(true);
    deps_.plugin->enableSound(true);
    initialised_ = true;
}

void oneSignal_lib::sendUserName(const QString& name) {
    // initialised_ implies a non-null plugin, so no separate check is needed.
    if (initialised_) deps_.plugin->sendTag(QStringLiteral("Username"), name);
}

} // namespace server
