/*
 * Runs HTTP requests over Qt's network access manager and hands each result to a listener, as text
 * or as a file on disk. A request lives in a Pending record found by its id; Qt's signals and the
 * timer carry the id and look the record up again, so a call that comes after the record is gone
 * does nothing. Success, failure and timeout all end the same way: take() removes the record and
 * cuts its connections, then deliver() sends the last progress report and calls the listener.
 * Cancelling stops after take(), so the listener hears nothing.
 */
#include "platform/http.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <cmath>

namespace plat {

// State of one request from request() until take(). The map owns it while it runs; afterwards
// whoever called take() does.
struct Http::Pending {
    int id = 0;
    Listener listener;
    std::function<void(const HttpProgress&)> progress;
    bool progressUpload = false;
    std::optional<HttpDownload> download;

    // Context of this request's signal connections and queued calls; going
    // away with the request cuts them all. Owned by Http::root_.
    QObject* guard = nullptr;
    QPointer<QNetworkReply> reply;
    TimerHandle timer;

    bool began = false;
    qint64 transferred = 0;
    // -1 while the total size is unknown.
    qint64 estimated = -1;

    // Where the reply body goes, decided when the status is known.
    bool sinkChosen = false;
    // Stays true when the file could not be opened; then file is null and writeError holds the
    // reason, which onFinished() turns into an error.
    bool toFile = false;
    std::unique_ptr<QSaveFile> file;
    QString writeError;
    QByteArray buffer;
    qint64 received = 0;   // body bytes read
    bool isHead = false;
};

namespace {

// Qt reports HTTP error statuses as reply errors; for us they are replies.
bool isStatusError(QNetworkReply::NetworkError e) {
    // Qt numbers its errors apart from the HTTP statuses: a 404 arrives as 203, a 500 as 401 and a
    // 400 as ProtocolInvalidOperationError. Connection failures have codes below 100 and stay
    // errors.
    const int c = int(e);
    return (c >= 201 && c <= 299) || c == int(QNetworkReply::ProtocolInvalidOperationError) || (c >= 401 && c <= 499);
}

} // namespace

// QDir::filePath returns an absolute filename unchanged, so baseDirectory counts only for relative
// ones.
QString HttpDownload::path() const { return QDir(baseDirectory).filePath(filename); }

// HTTP header names ignore case, hence the scan instead of a map lookup. An absent header and an
// empty one both give empty text; hasHeader() tells them apart.
QString HttpEvent::header(const QString& name) const {
    for (auto it = responseHeaders.cbegin(); it != responseHeaders.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}

bool HttpEvent::hasHeader(const QString& name) const {
    for (auto it = responseHeaders.cbegin(); it != responseHeaders.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

Http::Http(Scheduler& scheduler, Dispatcher& dispatcher)
    : scheduler_(scheduler), dispatcher_(dispatcher), nam_(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are followed only when they are not less safe (Qt's default
    // since 6.0); say so here so that nobody has to look it up.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Http::~Http() {
    for (auto& [id, p] : pending_) {
        if (p->reply) {
            // abort() emits finished at once. Disconnecting first keeps onFinished() from erasing
            // entries of the map this loop is walking, and from calling listeners during
            // destruction.
            QObject::disconnect(p->reply, nullptr, p->guard, nullptr);
            p->reply->abort();
        }
        if (p->file) p->file->cancelWriting();
    }
    pending_.clear();   // the replies go with the access manager, the guards with root_
}

int Http::request(const QString& url, const QString& method, Listener listener, HttpOptions options) {
    const int id = nextId_++;
    auto owned = std::make_unique<Pending>();
    Pending& p = *owned;
    p.id = id;
    p.guard = new QObject(&root_);
    p.listener = std::move(listener);
    p.progress = std::move(options.progress);
    p.progressUpload = options.progressUpload;
    p.download = options.response;
    // Stored before start(), because failLater() finds the record by its id.
    pending_[id] = std::move(owned);

    // Zero or less means no time limit. The limit covers the whole request, not the silence
    // between chunks; 1.5 seconds becomes 1500 ms.
    if (options.timeoutSeconds > 0) {
        const int ms = int(std::lround(options.timeoutSeconds * 1000.0));
        p.timer = scope_.performWithDelay(ms, [this, id] { onTimeout(id); });
    }
    start(p, url, method, options);
    // Queued, so the caller has the id before the first report. If a queued failure from start()
    // runs first, it sends "began" itself and this call finds no record.
    if (isPending(id) && p.progress)
        QMetaObject::invokeMethod(p.guard, [this, id] {
            auto it = pending_.find(id);
            if (it != pending_.end()) emitBegan(*it->second);
        }, Qt::QueuedConnection);
    return id;
}

// Checks the input and starts the transfer. Bad input is reported through failLater(), so the
// listener is never called from inside request().
void Http::start(Pending& p, const QString& url, const QString& method, HttpOptions& options) {
    const QUrl u(url);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != u"http" && scheme != u"https") || u.host().isEmpty()) {
        failLater(p.id, QStringLiteral("invalid URL: ") + url);
        return;
    }
    QNetworkRequest req(u);
    bool hasContentType = false;
    for (const HttpHeader& h : options.headers) {
        req.setRawHeader(h.name.toUtf8(), h.value.toUtf8());
        if (h.name.compare(u"Content-Type", Qt::CaseInsensitive) == 0) hasContentType = true;
    }

    QFile* bodyFile = nullptr;
    if (!options.bodyFile.isEmpty()) {
        bodyFile = new QFile(options.bodyFile);
        if (!bodyFile->open(QIODevice::ReadOnly)) {
            delete bodyFile;
            failLater(p.id, QStringLiteral("cannot read body file ") + options.bodyFile);
            return;
        }
    }
    // A body file takes precedence over an in-memory body when both are given.
    const bool hasBody = bodyFile || options.body.has_value();
    if (hasBody && !hasContentType)
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));

    const QByteArray verb = method.isEmpty() ? QByteArrayLiteral("GET") : method.toUpper().toLatin1();
    const QByteArray data = options.body.value_or(QByteArray());
    QNetworkReply* reply = nullptr;
    // Qt's get, head and deleteResource calls are used here without a body, so those verbs go
    // through sendCustomRequest when they have one. POST and PUT with neither file nor data send
    // an empty body.
    if (verb == "GET" && !hasBody) reply = nam_->get(req);
    else if (verb == "HEAD" && !hasBody) reply = nam_->head(req);
    else if (verb == "DELETE" && !hasBody) reply = nam_->deleteResource(req);
    else if (verb == "POST") reply = bodyFile ? nam_->post(req, bodyFile) : nam_->post(req, data);
    else if (verb == "PUT") reply = bodyFile ? nam_->put(req, bodyFile) : nam_->put(req, data);
    else if (bodyFile) reply = nam_->sendCustomRequest(req, verb, bodyFile);
    else if (hasBody) reply = nam_->sendCustomRequest(req, verb, data);
    else reply = nam_->sendCustomRequest(req, verb);
    // Qt reads the file while it uploads, so it must live as long as the reply; as its child it is
    // deleted with it.
    if (bodyFile) bodyFile->setParent(reply);
    p.reply = reply;
    p.isHead = verb == "HEAD";

    const int id = p.id;
    QObject* ctx = p.guard;
    QObject::connect(reply, &QNetworkReply::readyRead, ctx, [this, id] { onReadyRead(id); });
    QObject::connect(reply, &QNetworkReply::finished, ctx, [this, id] { onFinished(id); });
    if (p.progress) {
        if (p.progressUpload)
            QObject::connect(reply, &QNetworkReply::uploadProgress, ctx,
                             [this, id](qint64 done, qint64 total) { onProgress(id, done, total); });
        else
            QObject::connect(reply, &QNetworkReply::downloadProgress, ctx,
                             [this, id](qint64 done, qint64 total) { onProgress(id, done, total); });
    }
}

void Http::failLater(int id, const QString& message) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    QMetaObject::invokeMethod(it->second->guard, [this, id, message] {
        auto p = take(id);
        if (!p) return;
        HttpEvent ev;
        ev.isError = true;
        ev.errorMessage = message;
        deliver(std::move(p), std::move(ev));
    }, Qt::QueuedConnection);
}

// Decides once, from the status, whether the body goes to the file or to memory. Returns false
// while no status is known. With a download set, a 200 goes to the file, but a 404 goes to the
// buffer and reaches the listener as text, unless keepAnyStatus is set. QSaveFile leaves an
// existing file at the path untouched until commit().
bool Http::chooseSink(Pending& p) {
    if (p.sinkChosen) return true;
    const QVariant statusAttr = p.reply ? p.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    if (!statusAttr.isValid()) return false;
    p.sinkChosen = true;
    const int status = statusAttr.toInt();
    p.toFile = p.download && ((status >= 200 && status < 300) || p.download->keepAnyStatus);
    if (!p.toFile) return true;
    const QString path = p.download->path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto file = std::make_unique<QSaveFile>(path);
    if (file->open(QIODevice::WriteOnly)) p.file = std::move(file);
    else p.writeError = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file->errorString();
    return true;
}

void Http::onReadyRead(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    Pending& p = *it->second;
    if (!p.reply || !chooseSink(p)) return;
    // Read even after a write error, so the transfer runs to its end and the error is reported
    // there.
    const QByteArray chunk = p.reply->readAll();
    p.received += chunk.size();
    if (!p.toFile) {
        p.buffer += chunk;
    } else if (p.file && p.writeError.isEmpty() && p.file->write(chunk) != chunk.size()) {
        p.writeError = QStringLiteral("cannot write ") + p.download->path() + QStringLiteral(": ") + p.file->errorString();
    }
}

void Http::onProgress(int id, qint64 done, qint64 total) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    Pending& p = *it->second;
    // Qt closes with (0, 0) once the bytes are through; keep the real counts.
    if (done == 0 && total == 0 && p.transferred > 0) return;
    // Skips a repeat of the last counts, but lets the first report through even when it equals the
    // initial 0 and -1.
    if (done == p.transferred && (total < 0 ? -1 : total) == p.estimated && p.began) return;
    p.transferred = done;
    p.estimated = total < 0 ? -1 : total;
    emitProgress(p, QStringLiteral("progress"));
}

void Http::onFinished(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end() || !it->second->reply) return;
    // Collects what is still unread before the body is measured and the file committed.
    onReadyRead(id);
    Pending& p = *it->second;
    QNetworkReply* reply = p.reply;
    chooseSink(p);   // an empty body never saw readyRead

    HttpEvent ev;
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // -1 means that no HTTP status came in.
    ev.status = statusAttr.isValid() ? statusAttr.toInt() : -1;
    const QNetworkReply::NetworkError err = reply->error();
    ev.isError = err != QNetworkReply::NoError && !(statusAttr.isValid() && isStatusError(err));
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name);
        const QString v = QString::fromUtf8(value);
        auto existing = ev.responseHeaders.find(key);
        if (existing == ev.responseHeaders.end()) ev.responseHeaders.insert(key, v);
        else *existing += QStringLiteral(", ") + v;
    }

    // Qt now and then ends a reply whose connection closed early without an
    // error: a plain body shorter than its Content-Length is no reply.
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // Qt unpacks compressed bodies itself, so the bytes read cannot be compared with
    // Content-Length, which counts the packed ones.
    const bool encoded = !reply->rawHeader("Content-Encoding").isEmpty() &&
                         reply->rawHeader("Content-Encoding").compare("identity", Qt::CaseInsensitive) != 0;
    // HEAD, 204 and 304 replies may declare a length without sending a body. Otherwise 700 bytes
    // read of 1000 declared makes the reply an error.
    const bool cutShort = !p.isHead && !encoded && declared.isValid() && ev.status != 204 && ev.status != 304 &&
                          p.received < declared.toLongLong();
    if (!ev.isError && cutShort) {
        ev.isError = true;
        ev.errorMessage = QStringLiteral("reply cut short: %1 of %2 bytes")
                              .arg(p.received)
                              .arg(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    } else if (ev.isError) {
        ev.errorMessage = reply->errorString();
    }
    if (ev.isError) {
        // the body, if any, is dropped
    } else if (p.toFile) {
        // commit() puts the finished file in place; until then nothing appears under the final
        // name. It must come before take(), which discards an uncommitted file.
        if (p.writeError.isEmpty() && p.file && p.file->commit()) {
            ev.response = p.download->path();
        } else {
            ev.isError = true;
            ev.errorMessage = !p.writeError.isEmpty() ? p.writeError
                                                      : QStringLiteral("cannot write ") + p.download->path();
        }
    } else {
        ev.response = QString::fromUtf8(p.buffer);
    }
    deliver(take(id), std::move(ev));
}

void Http::onTimeout(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    it->second->timer = {};   // it has fired
    auto p = take(id);
    HttpEvent ev;
    ev.isError = true;
    ev.errorMessage = QStringLiteral("timeout");
    deliver(std::move(p), std::move(ev));
}

bool Http::cancel(int requestId) { return take(requestId) != nullptr; }

// Ends a request's life in the map; the first caller gets the record, later ones get null. That is
// what keeps a timeout, a finish and a cancel from each reporting the same request.
std::unique_ptr<Http::Pending> Http::take(int id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return nullptr;
    std::unique_ptr<Pending> p = std::move(it->second);
    pending_.erase(it);
    scope_.cancel(p->timer);
    p->timer = {};
    if (p->reply) {
        // Disconnected before abort(), whose finished signal would otherwise lead back into
        // onFinished().
        QObject::disconnect(p->reply, nullptr, p->guard, nullptr);
        if (p->reply->isRunning()) p->reply->abort();
        p->reply->deleteLater();
    }
    // We may be inside one of the guard's own queued calls: let it go later
    // (or with root_, whichever comes first).
    p->guard->deleteLater();
    p->guard = nullptr;
    if (p->file) {
        p->file->cancelWriting();   // no-op after a commit
        p->file.reset();
    }
    return p;
}

void Http::emitBegan(Pending& p) {
    if (p.began) return;
    p.began = true;
    if (!p.progress) return;
    // Copied because the callback may cancel the request, which destroys the record and the
    // function stored in it.
    auto fn = p.progress;
    const HttpProgress info{QStringLiteral("began"), p.transferred, p.estimated, p.id};
    dispatcher_.run("http progress", [&] { fn(info); });
}

// Sends "began" first if it has not gone out yet, so even a request that fails at once reports
// "began" and then "ended".
void Http::emitProgress(Pending& p, const QString& phase) {
    // Kept apart from p, which may be destroyed during emitBegan(). At "ended" the record has left
    // the map but deliver() still holds it, so the pending check does not apply.
    const int id = p.id;
    if (!p.began) {
        emitBegan(p);
        // The listener may have cancelled the request.
        if (phase != u"ended" && !isPending(id)) return;
    }
    if (!p.progress) return;
    auto fn = p.progress;
    const HttpProgress info{phase, p.transferred, p.estimated, id};
    dispatcher_.run("http progress", [&] { fn(info); });
}

// Owns the record until the listener returns. The id is no longer pending by then, so cancel()
// from inside the listener returns false.
void Http::deliver(std::unique_ptr<Pending> p, HttpEvent ev) {
    if (!p) return;
    ev.requestId = p->id;
    ev.phase = QStringLiteral("ended");
    emitProgress(*p, QStringLiteral("ended"));
    if (!p->listener) return;
    dispatcher_.run("http listener", [&] { p->listener(ev); });
}

} // namespace plat
