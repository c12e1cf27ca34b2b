/*
 * Turns file store operations into HTTP POSTs and hands the outcome to the caller's callback. A
 * public operation builds its JSON arguments and passes them to rpc() or content(), which add
 * headers and, for content, the local file; send() then files a Pending entry under a new number
 * and starts the request. An entry ends through a reply, a download time-out or the delayed
 * refusal for want of a token, and these three meet in finish(). The number is the link between
 * them: whichever comes first removes the entry, and a later one finds nothing and returns.
 */
#include "cloud/dropboxapi.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>

namespace cloud {

namespace {

QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// The store quotes a malformed "Authorization" value back in its error text,
// at times cut short; neither the token nor a piece of it may travel on in a
// reply, an error record or a log line.
QString hideToken(QString text, const QString& token) {
    // The whole token goes first, wherever it stands in the text. An empty token is skipped, since
    // replacing an empty string would insert the mark between all characters.
    if (!token.isEmpty()) text.replace(token, QStringLiteral("<token>"));
    static const QRegularExpression bearer(QStringLiteral("Bearer\\s+\\S*"));
    // Catches what the exact match misses, such as a token cut short: "Bearer abc" becomes "Bearer
    // <token>". Text already replaced above matches again and comes out the same.
    text.replace(bearer, QStringLiteral("Bearer <token>"));
    return text;
}

} // namespace

// Keys keep the spelling they arrived in, so a plain map lookup could miss; the scan compares
// without case and returns the first match in key order.
QString FileStoreEvent::header(const QString& name) const {
    for (auto it = responseHeaders.cbegin(); it != responseHeaders.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return {};
}

// status, isError and response are present in every record, errorMessage and responseHeaders just
// when they hold something. A download time-out gives {"isError":true,"response":"","status":500}.
QJsonObject FileStoreEvent::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("status"), status);
    o.insert(QStringLiteral("isError"), isError);
    o.insert(QStringLiteral("response"), response);
    if (!errorMessage.isEmpty()) o.insert(QStringLiteral("errorMessage"), errorMessage);
    QJsonObject headers;
    for (auto it = responseHeaders.cbegin(); it != responseHeaders.cend(); ++it) headers.insert(it.key(), it.value());
    if (!headers.isEmpty()) o.insert(QStringLiteral("responseHeaders"), headers);
    return o;
}

// One unfinished operation. httpId is non-zero while a request is in flight and 0 for a refusal,
// which has nothing to cancel. name is a bare pointer that is not copied, so it must point at text
// that outlives the entry, as the string literals in the Call records do.
struct dropboxapi::Pending {
    const char* name = "";
    QString label;
    Callback callback;
    int httpId = 0;
    plat::TimerHandle timer;
    bool isDownload = false;
};

// The token is read from config_, not from deps.config, which has been moved from by then; config_
// must therefore stay declared before token_. It is read once, so a new token needs a new client.
dropboxapi::dropboxapi(Deps deps)
    : http_(deps.http), scheduler_(deps.scheduler), dispatcher_(deps.dispatcher), storage_(deps.storage),
      config_(std::move(deps.config)), token_(config_.fileStoreToken()) {}

// The reply handlers hold this object's address, so requests still in flight are cancelled before
// it goes.
dropboxapi::~dropboxapi() {
    for (auto& [op, p] : pending_)
        if (p.httpId) http_.cancel(p.httpId);
}

QString dropboxapi::urlencode(const QString& text) {
    QString normalised = text;
    // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into
    // CR CR LF. "a\r\nb\nc" ends as "a%0D%0Ab%0D%0Ac".
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    static const char* hex = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = normalised.toUtf8();
    // Three characters per byte is the longest possible result, so the string does not grow again
    // in the loop.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // char may be signed; without the cast a byte above 0x7F could give a negative index into
        // hex. The letter é is the bytes C3 A9 and becomes "%C3%A9".
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                          b == '.' || b == '_' || b == '~';
        if (keep) {
            out += QLatin1Char(char(b));
        } else if (b == ' ') {
            out += QStringLiteral("%20");
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0xF]);
        }
    }
    return out;
}

QString dropboxapi::baseUrl(Host host) const {
    return host == Host::Rpc ? config_.fileStoreRpcUrl() : config_.fileStoreContentUrl();
}

// --- operations ---

void dropboxapi::upload(const QString& localName, plat::Folder localFolder, const QString& remotePath,
                        Callback callback) {
    // The Call record steers the shared code: host and endpoint form the URL, and kind decides
    // whether the local file is the request's body or the reply's target.
    static const Call call{"upload", Host::Content, "/files/upload", Kind::Upload};
    QJsonObject arg;
    arg.insert(QStringLiteral("path"), remotePath);
    arg.insert(QStringLiteral("mode"), QStringLiteral("overwrite"));
    arg.insert(QStringLiteral("autorename"), true);
    arg.insert(QStringLiteral("mute"), false);
    arg.insert(QStringLiteral("strict_conflict"), false);
    content(call, arg, localName, localFolder, std::move(callback));
}

void dropboxapi::download(const QString& localName, plat::Folder localFolder, const QString& remotePath,
                          Callback callback, Progress progress) {
    static const Call call{"download", Host::Content, "/files/download", Kind::Download};
    QJsonObject arg;
    arg.insert(QStringLiteral("path"), remotePath);
    content(call, arg, localName, localFolder, std::move(callback), std::move(progress));
}

void dropboxapi::download_zip(const QString& localName, plat::Folder localFolder, const QString& remoteFolder,
                              Callback callback) {
    static const Call call{"download_zip", Host::Content, "/files/download_zip", Kind::Download};
    QJsonObject arg;
    arg.insert(QStringLiteral("path"), remoteFolder);
    content(call, arg, localName, localFolder, std::move(callback));
}

void dropboxapi::list_folder(const QString& path, bool recursive, Callback callback) {
    static const Call call{"list_folder", Host::Rpc, "/files/list_folder", Kind::Rpc};
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    body.insert(QStringLiteral("recursive"), recursive);
    body.insert(QStringLiteral("include_media_info"), false);
    body.insert(QStringLiteral("include_deleted"), false);
    body.insert(QStringLiteral("include_has_explicit_shared_members"), false);
    body.insert(QStringLiteral("include_mounted_folders"), false);
    rpc(call, body, std::move(callback), path);
}

// The body holds the cursor alone, since the store keeps the listing's path and options behind it;
// label stands in for the path in debug output.
void dropboxapi::list_folder_continue(const QString& label, const QString& cursor, Callback callback) {
    static const Call call{"list_folder_continue", Host::Rpc, "/files/list_folder/continue", Kind::Rpc};
    QJsonObject body;
    body.insert(QStringLiteral("cursor"), cursor);
    rpc(call, body, std::move(callback), label);
}

void dropboxapi::create_folder_v2(const QString& path, Callback callback) {
    static const Call call{"create_folder_v2", Host::Rpc, "/files/create_folder_v2", Kind::Rpc};
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    // If the name is taken, the store creates the folder under another name instead of reporting a
    // conflict, so the real path is the one in the reply.
    body.insert(QStringLiteral("autorename"), true);
    rpc(call, body, std::move(callback), path);
}

void dropboxapi::delete_(const QString& path, Callback callback) {
    static const Call call{"delete", Host::Rpc, "/files/delete_v2", Kind::Rpc};
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    rpc(call, body, std::move(callback), path);
}

void dropboxapi::get_metadata(const QString& path, Callback callback) {
    static const Call call{"get_metadata", Host::Rpc, "/files/get_metadata", Kind::Rpc};
    QJsonObject body;
    body.insert(QStringLiteral("path"), path);
    body.insert(QStringLiteral("include_media_info"), false);
    body.insert(QStringLiteral("include_deleted"), false);
    body.insert(QStringLiteral("include_has_explicit_shared_members"), false);
    rpc(call, body, std::move(callback), path);
}

// --- requests ---

bool dropboxapi::refuseWithoutToken(const Call& call, Callback& callback) {
    // On false the callback is left untouched, so the caller can still move it into the request;
    // on true it has been moved away.
    if (!token_.isEmpty()) return false;
    // token_ is empty both for a missing setting and for one the configuration rejected. Raw text
    // that is not blank means the second; a setting of just spaces counts as missing.
    const bool malformed = !config_.text(QString::fromLatin1(ServiceConfig::kTokenKey)).trimmed().isEmpty();
    FileStoreEvent ev;
    ev.isError = true;
    ev.errorMessage = malformed
                          ? QStringLiteral("the cloud file store's access token (fileStoreToken) holds characters "
                                           "that cannot be sent; nothing was sent")
                          : QStringLiteral("no access token for the cloud file store: set fileStoreToken in the "
                                           "configuration file; nothing was sent");
    qWarning().noquote() << "dropboxapi:" << call.name << "-" << ev.errorMessage;
    const int op = nextOp_++;
    Pending& p = pending_[op];
    p.name = call.name;
    p.callback = std::move(callback);
    // Call back later, as a sent request would.
    p.timer = scope_.later([this, op, ev] {
        auto it = pending_.find(op);
        if (it == pending_.end()) return;
        // This timer has just fired, so its handle is dropped before the entry is finished.
        it->second.timer = {};
        finish(op, ev);
    });
    return true;
}

void dropboxapi::rpc(const Call& call, const QJsonObject& body, Callback callback, const QString& label) {
    if (refuseWithoutToken(call, callback)) return;
    plat::HttpOptions options;
    options.header(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
    options.header(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    send(call, baseUrl(call.host) + QLatin1String(call.endpoint), std::move(callback), std::move(options), false,
         label);
}

void dropboxapi::content(const Call& call, const QJsonObject& arg, const QString& localName, plat::Folder localFolder,
                         Callback callback, Progress progress) {
    if (refuseWithoutToken(call, callback)) return;
    plat::HttpOptions options;
    options.header(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token_);
    const QString localPath = storage_.path(localName, localFolder);
    // Both downloads share one Kind, so the name tells them apart: a zip keeps the HTTP client's
    // own time limit and gets no timer here.
    const bool isZip = QLatin1String(call.name) == QLatin1String("download_zip");
    // Also on download_zip, which has no body: the network stack would else
    // send a form type on the POST, which the store refuses.
    options.header(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    bool timeOut = false;
    if (call.kind == Kind::Upload) {
        options.bodyFile = localPath;
    } else {
        // localName may contain folders, so name and directory are taken from the resolved path.
        const QFileInfo info(localPath);
        plat::HttpDownload target;
        target.filename = info.fileName();
        target.baseDirectory = info.absolutePath();
        options.response = target;
        if (progress)
            options.progress = [progress = std::move(progress)](const plat::HttpProgress& p) {
                progress(p.bytesTransferred, p.bytesEstimated);
            };
        if (!isZip) {
            // The download runs its own clock; the HTTP client's is off.
            timeOut = true;
            options.timeoutSeconds = 0;
        }
    }
    // The path "/a b" gives the JSON {"path":"/a b"} and so
    // "?arg=%7B%22path%22%3A%22%2Fa%20b%22%7D".
    const QString url = baseUrl(call.host) + QLatin1String(call.endpoint) + QStringLiteral("?arg=") +
                        urlencode(compact(arg));
    send(call, url, std::move(callback), std::move(options), timeOut, arg.value(QStringLiteral("path")).toString());
}

void dropboxapi::send(const Call& call, const QString& url, Callback callback, plat::HttpOptions options,
                      bool timeOut, const QString& label) {
    // Numbers are not reused, so a stale callback cannot hit a newer operation. The reference p
    // stays valid while other entries come and go, because std::map does not move its elements.
    const int op = nextOp_++;
    Pending& p = pending_[op];
    p.name = call.name;
    p.label = label;
    p.callback = std::move(callback);
    p.isDownload = call.kind == Kind::Download;
    if (IsDebug) qDebug().noquote() << "dropboxapi:" << call.name << label;
    // The HTTP client never calls back from inside request(), so the entry is
    // complete before any reply can look for it.
    p.httpId = http_.request(url, QStringLiteral("POST"), [this, op](const plat::HttpEvent& ev) { onReply(op, ev); },
                             std::move(options));
    if (timeOut) p.timer = scope_.performWithDelay(kDownloadTimeoutMs, [this, op] { onTimeout(op); });
}

void dropboxapi::onReply(int op, const plat::HttpEvent& ev) {
    auto it = pending_.find(op);
    if (it == pending_.end()) return;
    Pending& p = it->second;
    // The request is over, so there is nothing left to cancel; the time-out is stopped too, before
    // the reply is worked on.
    p.httpId = 0;
    scope_.cancel(p.timer);
    p.timer = {};
    FileStoreEvent out;
    out.status = ev.status;
    out.isError = ev.isError;
    out.response = ev.response;
    out.errorMessage = hideToken(ev.errorMessage, token_);
    for (auto h = ev.responseHeaders.cbegin(); h != ev.responseHeaders.cend(); ++h)
        out.responseHeaders.insert(h.key(), hideToken(h.value(), token_));
    const bool success = !ev.isError && ev.status >= 200 && ev.status < 300;
    if (p.isDownload && success) {
        // The HTTP client hands over the file's path; callers read the content.
        const QFileInfo file(ev.response);
        out.response.clear();
        // A file of exactly 8388608 bytes is still read. An empty response with a 2xx status can
        // thus mean an empty file, one over the limit or one that could not be read.
        if (file.size() <= kMaxDownloadTextBytes) out.response = storage_.readText(file.absoluteFilePath()).value_or(QString());
    } else if (!success) {
        // Just failed replies are searched for the token; a successful body passes through
        // unchanged.
        out.response = hideToken(out.response, token_);
    }
    finish(op, std::move(out));
}

void dropboxapi::onTimeout(int op) {
    auto it = pending_.find(op);
    if (it == pending_.end()) return;
    Pending& p = it->second;
    p.timer = {};
    // Cancelling comes before finish(), which erases the entry and with it the request's id.
    if (p.httpId) http_.cancel(p.httpId);   // the local file is only replaced by a complete reply
    p.httpId = 0;
    FileStoreEvent ev;
    ev.status = 500;
    ev.isError = true;
    finish(op, std::move(ev));
}

void dropboxapi::finish(int op, FileStoreEvent ev) {
    auto it = pending_.find(op);
    if (it == pending_.end()) return;
    // The entry is moved out and erased before the callback runs, so the callback may start new
    // operations, and pendingCount() no longer counts this one.
    Pending p = std::move(it->second);
    pending_.erase(it);
    if (IsDebug) debugPrint(p.name, p.label, ev);
    if (!p.callback) return;
    // The lambda refers to the locals p and ev, so this relies on run() calling it before it
    // returns.
    dispatcher_.run("dropboxapi callback", [&] { p.callback(ev); });
}

// Runs after onReply() has passed error texts and headers through hideToken(); a new field printed
// here that may quote the request needs the same treatment first.
void dropboxapi::debugPrint(const char* name, const QString& label, const FileStoreEvent& ev) const {
    qDebug().noquote() << "dropboxapi:" << name << label << "reply";
    qDebug().noquote() << "  status:" << ev.status;
    qDebug().noquote() << "  isError:" << ev.isError;
    qDebug().noquote() << "  response:" << ev.response;
    if (!ev.errorMessage.isEmpty()) qDebug().noquote() << "  errorMessage:" << ev.errorMessage;
    for (auto it = ev.responseHeaders.cbegin(); it != ev.responseHeaders.cend(); ++it)
        qDebug().noquote() << "  responseHeaders." + it.key() + ":" << it.value();
}

} // namespace cloud
