#pragma once
// The blob store client: small JSON documents as block blobs in the
// container "queue" of one storage account (Azure Blob Storage REST API),
// every request signed with the Shared Key scheme.
//
// Settings (run configuration, never compiled in, shown or logged):
//   blobUrl      the blob service's base address without a trailing "/"
//                (a real account: "https://ACCOUNT.blob.core.windows.net";
//                the local emulator: "http://127.0.0.1:PORT/ACCOUNT")
//   blobAccount  the account name
//   blobKey      the account key, standard Base64
//
// Every request calls its callback exactly once, later on the event loop:
// with ok true only for a 2xx answer. A refused request (a bad signature,
// a missing container, a wrong key) and a transport failure are both
// failures with the status and a short message that never carries the key
// or the signature. Without the three settings, or with a key that is not
// Base64, nothing is sent and the callback reports that.
#include "cloud/serviceConfig.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace cloud {

struct BlobResult {
    bool ok = false;
    int status = -1;            // HTTP status, -1 without an answer
    bool isError = false;       // failed at the network level, or not sent
    QString message;            // why it failed; empty on success
    QString body;               // the answer's body (an error's XML, a listing)
    QStringList names;          // azureFileList: the blobs of the container

    QJsonObject toJson() const; // for error records
};

class serverAzureFile {
public:
    static constexpr const char* kUrlKey = "blobUrl";
    static constexpr const char* kAccountKey = "blobAccount";
    static constexpr const char* kKeyKey = "blobKey";
    static constexpr const char* kVersion = "2018-03-28";
    static constexpr const char* kContainer = "queue";
    static constexpr const char* kContentType = "text/plain; charset=UTF-8";
    static constexpr double kTimeoutSeconds = 30;

    using Callback = std::function<void(const BlobResult&)>;

    struct Deps {
        plat::Http& http;
        plat::Scheduler& scheduler;   // the request date
        ServiceConfig config;
    };
    explicit serverAzureFile(Deps deps);
    ~serverAzureFile();   // drops outstanding requests without calling back
    serverAzureFile(const serverAzureFile&) = delete;
    serverAzureFile& operator=(const serverAzureFile&) = delete;

    bool isConfigured() const;

    // Encodes the record as JSON text and uploads it under blobName.
    void uploadSessionData(const QString& blobName, const QJsonObject& record, Callback callback = {});
    // PUT of a block blob holding the text; creates or replaces it.
    void azureUploadFile(const QString& blobName, const QByteArray& text, Callback callback = {});
    // Signed GET of a blob (reads back what an upload wrote).
    void azureReadFile(const QString& blobName, Callback callback);
    // The container's blob names.
    void azureFileList(Callback callback = {});
    // The account's containers (the answer's XML in body).
    void azureShareList(Callback callback = {});
    // Acquires a 15-second lease on "filename.png".
    void azureGetLease(Callback callback = {});

    // --- the signing rules ---
    struct Request {
        QString method;
        QString path;                                 // the URL path as sent, from "/"
        QList<QPair<QString, QString>> query;         // name, value
        QList<QPair<QString, QString>> headers;       // standard and x-ms-* headers
    };
    // The Shared Key string to sign: the method, the eleven standard
    // header lines (Content-Length empty when 0), the x-ms-* headers
    // lower-cased and sorted, then "/" + account + path and one
    // "\nname:value" line per query parameter, sorted.
    static QString stringToSign(const Request& request, const QString& account);
    // "SharedKey ACCOUNT:" + Base64(HMAC-SHA256(key, stringToSign)).
    static QString authorization(const QString& stringToSign, const QString& account, const QByteArray& key);
    // "%a, %d %b %Y %H:%M:%S GMT" with English names.
    static QString requestDate(const QDateTime& utc);

private:
    void send(Request request, const QByteArray& body, Callback callback,
              std::function<void(BlobResult&)> onSuccess = {});
    QString baseUrl() const;

    Deps deps_;
    QSet<int> pending_;
    plat::Scope scope_{deps_.scheduler};   // later "not sent" answers
};

} // namespace cloud
