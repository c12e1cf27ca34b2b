#pragma once
// Asynchronous HTTP over one QNetworkAccessManager.
//
// request() sends at once and returns an id; the listener is called exactly
// once per request, always later on the event loop (never inside request()),
// through the Dispatcher: on a reply (whatever its status), on a network
// failure (refused, reply cut short, unreadable body file, unwritable
// download), and on time-out. Time-outs run on the Scheduler, so virtual time
// drives them in tests; a late reply after a time-out is never delivered.
//
// cancel(id) ends a request silently: after cancel() neither the listener nor
// the progress listener is called for that request again.
//
// isError means the request failed at the network level. An HTTP error
// status (404, 409, 500 ...) is a reply: isError false, status set.
//
// Downloads stream into a temporary file beside the target and replace the
// target only when the reply came complete with a 2xx status (or any status
// when asked). A failed, cut, timed-out or cancelled download leaves the
// target as it was.
#include "platform/dispatch.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace plat {

struct HttpHeader {
    QString name;    // sent exactly as written
    QString value;
};
using HttpHeaders = QList<HttpHeader>;

struct HttpDownload {
    QString filename;        // may hold sub-folders; they are made when missing
    QString baseDirectory;   // absolute path of the folder the name is under
    // Write the body into the file whatever the status (else only on 2xx;
    // on other statuses the body comes back as text in HttpEvent::response).
    bool keepAnyStatus = false;

    QString path() const;
};

struct HttpProgress {
    QString phase;                // "began", "progress", "ended"
    qint64 bytesTransferred = 0;
    qint64 bytesEstimated = -1;   // -1 when unknown
    int requestId = 0;
};

struct HttpOptions {
    HttpHeaders headers;          // sent in this order; a repeated name replaces the earlier value
    std::optional<QByteArray> body;
    QString bodyFile;             // when set, the body is streamed from this file
    std::optional<HttpDownload> response;
    double timeoutSeconds = 30;   // <= 0: no time-out
    std::function<void(const HttpProgress&)> progress;
    bool progressUpload = false;  // report bytes sent instead of bytes received

    HttpOptions& header(const QString& name, const QString& value) {
        headers.append({name, value});
        return *this;
    }
    HttpOptions& text(const QString& t) {
        body = t.toUtf8();
        return *this;
    }
};

struct HttpEvent {
    bool isError = false;
    int status = -1;                          // HTTP status, -1 when no reply
    QString response;                         // body text, or the downloaded file's path
    QMap<QString, QString> responseHeaders;   // names as the server sent them
    QString errorMessage;                     // "timeout" after a time-out
    int requestId = 0;
    QString phase = QStringLiteral("ended");

    // Case-insensitive header lookup; empty when absent.
    QString header(const QString& name) const;
    bool hasHeader(const QString& name) const;
};

class Http {
public:
    using Listener = std::function<void(const HttpEvent&)>;

    Http(Scheduler& scheduler, Dispatcher& dispatcher);
    ~Http();   // drops every outstanding request without calling back; not from inside its own callbacks
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    int request(const QString& url, const QString& method, Listener listener, HttpOptions options = {});
    bool cancel(int requestId);   // false when unknown or already ended
    bool isPending(int requestId) const { return pending_.count(requestId) != 0; }
    int pendingCount() const { return int(pending_.size()); }

private:
    struct Pending;
    void start(Pending& p, const QString& url, const QString& method, HttpOptions& options);
    void failLater(int id, const QString& message);
    void onReadyRead(int id);
    void onProgress(int id, qint64 done, qint64 total);
    void onFinished(int id);
    void onTimeout(int id);
    void emitBegan(Pending& p);
    void emitProgress(Pending& p, const QString& phase);
    bool chooseSink(Pending& p);
    std::unique_ptr<Pending> take(int id);
    void deliver(std::unique_ptr<Pending> p, HttpEvent ev);

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    std::unique_ptr<QNetworkAccessManager> nam_;
    QObject root_;   // parent of the per-request guards
    std::map<int, std::unique_ptr<Pending>> pending_;
    int nextId_ = 1;
    Scope scope_{scheduler_};   // the requests' time-outs
};

} // namespace plat
