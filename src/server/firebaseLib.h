#pragma once
// The cloud authentication wrapper: account operations through a
// cloud-authentication plugin and user and session documents in a document
// store. Nothing in the app loads it (the app core's stand-in record of the
// same name does nothing); the legacy registration would call createNewUser.
//
// The plugin and the document store are interfaces handed in by the owner;
// without them every operation reports failure (account operations) or
// nothing (document operations). In the simulator the account operations
// other than createNewUser and getRefreshToken do nothing, as do the
// three session and user document writes.
#include "platform/platform.h"

#include <QJsonObject>
#include <functional>
#include <optional>

struct AppState;
class SettingsData;

namespace server {

// The platform's cloud-authentication plugin, as the wrapper uses it.
class CloudAuthPlugin {
public:
    struct Reply {
        bool ok = false;
        QString error;
        QString userId, email, displayName, refreshToken;
    };
    using Callback = std::function<void(const Reply&)>;
    virtual ~CloudAuthPlugin() = default;
    virtual void init() = 0;
    virtual void createUser(const QString& email, const QString& password, Callback cb) = 0;
    virtual void signIn(const QString& email, const QString& password, Callback cb) = 0;
    virtual void signOut(Callback cb) = 0;
    virtual void resetPassword(const QString& email, Callback cb) = 0;
    // The signed-in user, if any.
    virtual std::optional<Reply> currentUser() const = 0;
};

// A document store of collections of named JSON documents.
class DocumentStore {
public:
    virtual ~DocumentStore() = default;
    virtual void init() = 0;
    virtual void get(const QString& coll, const QString& doc, std::function<void(std::optional<QJsonObject>)> cb) = 0;
    virtual void set(const QString& coll, const QString& doc, const QJsonObject& data, std::function<void(bool)> cb) = 0;
    virtual void update(const QString& coll, const QString& doc, const QJsonObject& data, std::function<void(bool)> cb) = 0;
};

class firebaseLib {
public:
    struct Deps {
        AppState& state;                   // isLogin, loginBtn
        SettingsData& settings;            // userName, user_id, refreshToken
        CloudAuthPlugin* auth = nullptr;
        DocumentStore* store = nullptr;
        bool isSimulator = false;
        std::function<void(bool visible)> busy;   // the platform's busy indicator; may be empty
    };
    explicit firebaseLib(Deps deps);

    using Result = std::function<void(QJsonObject)>;   // {isSuccess, error?, ...}

    bool firebaseStoreInit = false;
    bool firebaseAuthInit = false;
    // The account used by getRefreshToken (nothing in the app sets them).
    QString email, password;

    void createNewUser(const QString& email, const QString& password, Result cb);
    void signIn(const QString& email, const QString& password, Result cb);
    void signOut(Result cb);
    void resetPassword(const QString& email, Result cb);
    void getRefreshToken(Result cb);
    void loadFirebaseProfile();
    void checkLogin();

    void initFireStore();
    struct DocRequest {
        QString coll_name, doc_name;
        QJsonObject dataTbl;
    };
    void getDucumentData(const DocRequest& r, std::function<void(std::optional<QString> json)> cb);
    void setDocumentData(const DocRequest& r, std::function<void(std::optional<bool>)> cb);
    void updateDocumentData(const DocRequest& r, std::function<void(std::optional<bool>)> cb);
    void updateUsersTable(const QJsonObject& record);
    void insertNewSessionData(const QJsonObject& record, const QString& sessionId);
    void udpateSessionData(const QJsonObject& record, const QString& sessionId);

private:
    static QJsonObject result(const CloudAuthPlugin::Reply& r);
    QString signedInId() const;
    Deps deps_;
};

} // namespace server
