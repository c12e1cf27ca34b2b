#include "cloud/serverAzureFile.h"

#include "platform/crypto.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

namespace cloud {

QJsonObject BlobResult::toJson() const {
    return {{"ok", ok}, {"status", status}, {"isError", isError}, {"message", message}};
}

serverAzureFile::serverAzureFile(Deps deps) : deps_(std::move(deps)) {}

serverAzureFile::~serverAzureFile() {
    for (int id : pending_) deps_.http.cancel(id);
}

QString serverAzureFile::baseUrl() const {
    QString u = deps_.config.text(QString::fromLatin1(kUrlKey)).trimmed();
    while (u.endsWith(QLatin1Char('/'))) u.chop(1);
    return u;
}

bool serverAzureFile::isConfigured() const {
    const QString account = deps_.config.text(QString::fromLatin1(kAccountKey)).trimmed();
    const auto key = plat::base64Decode(deps_.config.text(QString::fromLatin1(kKeyKey)).trimmed());
    const QUrl url(baseUrl());
    return !account.isEmpty() && key && !key->isEmpty() && url.isValid() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QString serverAzureFile::requestDate(const QDateTime& utc) {
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + QStringLiteral(" GMT");
}

QString serverAzureFile::stringToSign(const Request& r, const QString& account) {
    auto headerValue = [&r](const char* name) {
        for (const auto& h : r.headers)
            if (h.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return h.second;
        return QString();
    };
    QString s = r.method + QLatin1Char('\n');
    static const char* standard[] = {"Content-Encoding", "Content-Language", "Content-Length", "Content-MD5",
                                     "Content-Type", "Date", "If-Modified-Since", "If-Match",
                                     "If-None-Match", "If-Unmodified-Since", "Range"};
    for (const char* name : standard) {
        QString v = headerValue(name);
        if (QLatin1String(name) == QLatin1String("Content-Length") && v == QLatin1String("0")) v.clear();
        s += v + QLatin1Char('\n');
    }
    QList<QPair<QString, QString>> ms;
    for (const auto& h : r.headers)
        if (h.first.startsWith(QLatin1String("x-ms-"), Qt::CaseInsensitive))
            ms.append({h.first.toLower(), h.second.trimmed()});
    std::sort(ms.begin(), ms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& h : ms) s += h.first + QLatin1Char(':') + h.second + QLatin1Char('\n');
    s += QLatin1Char('/') + account + r.path;
    QList<QPair<QString, QString>> q;
    for (const auto& p : r.query) q.append({p.first.toLower(), p.second});
    std::sort(q.begin(), q.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : q) s += QLatin1Char('\n') + p.first + QLatin1Char(':') + p.second;
    return s;
}

QString serverAzureFile::authorization(const QString& toSign, const QString& account, const QByteArray& key) {
    return QStringLiteral("SharedKey ") + account + QLatin1Char(':') +
           plat::base64Encode(plat::hmacSha256(key, toSign.toUtf8()));
}

void serverAzureFile::uploadSessionData(const QString& blobName, const QJsonObject& record, Callback callback) {
    azureUploadFile(blobName, QJsonDocument(record).toJson(QJsonDocument::Compact), std::move(callback));
}

void serverAzureFile::azureUploadFile(const QString& blobName, const QByteArray& text, Callback callback) {
    Request r;
    r.method = QStringLiteral("PUT");
    r.path = QStringLiteral("/%1/%2").arg(QLatin1String(kContainer), blobName);
    r.headers = {{QStringLiteral("Content-Length"), QString::number(text.size())},
                 {QStringLiteral("Content-Type"), QString::fromLatin1(kContentType)},
                 {QStringLiteral("x-ms-blob-type"), QStringLiteral("BlockBlob")}};
    send(std::move(r), text, std::move(callback));
}

void serverAzureFile::azureReadFile(const QString& blobName, Callback callback) {
    Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/%1/%2").arg(QLatin1String(kContainer), blobName);
    send(std::move(r), {}, std::move(callback));
}

void serverAzureFile::azureFileList(Callback callback) {
    Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/") + QLatin1String(kContainer);
    r.query = {{QStringLiteral("restype"), QStringLiteral("container")}, {QStringLiteral("comp"), QStringLiteral("list")}};
    send(std::move(r), {}, std::move(callback), [](BlobResult& res) {
        QXmlStreamReader xml(res.body);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Name"))
                res.names << xml.readElementText();
        }
        for (const QString& n : res.names) qInfo().noquote() << "blob:" << n;
    });
}

void serverAzureFile::azureShareList(Callback callback) {
    Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/");
    r.query = {{QStringLiteral("comp"), QStringLiteral("list")}};
    send(std::move(r), {}, std::move(callback));
}

void serverAzureFile::azureGetLease(Callback callback) {
    Request r;
    r.method = QStringLiteral("PUT");
    r.path = QStringLiteral("/%1/filename.png").arg(QLatin1String(kContainer));
    r.query = {{QStringLiteral("comp"), QStringLiteral("lease")}};
    r.headers = {{QStringLiteral("x-ms-lease-action"), QStringLiteral("acquire")},
                 {QStringLiteral("x-ms-lease-duration"), QStringLiteral("15")}};
    send(std::move(r), {}, std::move(callback));
}

void serverAzureFile::send(Request r, const QByteArray& body, Callback callback,
                           std::function<void(BlobResult&)> onSuccess) {
    auto refuse = [this, &callback](const QString& why) {
        qWarning().noquote() << "blob store:" << why;
        scope_.later([callback, why] {
            BlobResult res;
            res.isError = true;
            res.message = why;
            if (callback) callback(res);
        });
    };
    if (!isConfigured()) return refuse(QStringLiteral("not configured (blobUrl, blobAccount, blobKey)"));
    const QString account = deps_.config.text(QString::fromLatin1(kAccountKey)).trimmed();
    const QByteArray key = *plat::base64Decode(deps_.config.text(QString::fromLatin1(kKeyKey)).trimmed());
    const QString base = baseUrl();
    const QString basePath = QUrl(base).path();
    // The names the app writes need no escaping; anything else is refused
    // rather than sent under a path that differs from the signed one.
    static const QString allowed = QStringLiteral("-._/");
    for (QChar c : r.path)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !allowed.contains(c))
            return refuse(QStringLiteral("a blob name may hold only letters, digits, '-', '.' and '_'"));
    if (r.path.contains(QLatin1String(".."))) return refuse(QStringLiteral("a blob name may not hold '..'"));

    // The HTTP client gives a body without a type one of its own, which the
    // signature must then cover: name the type here instead.
    if (r.method == QLatin1String("PUT") &&
        std::none_of(r.headers.begin(), r.headers.end(), [](const auto& h) {
            return h.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
        }))
        r.headers.append({QStringLiteral("Content-Type"), QString::fromLatin1(kContentType)});
    r.headers.append({QStringLiteral("x-ms-date"), requestDate(deps_.scheduler.nowUtc())});
    r.headers.append({QStringLiteral("x-ms-version"), QString::fromLatin1(kVersion)});
    Request signedReq = r;
    signedReq.path = basePath + r.path;
    const QString auth = authorization(stringToSign(signedReq, account), account, key);

    QString url = base + r.path;
    for (int i = 0; i < r.query.size(); ++i)
        url += (i ? QLatin1Char('&') : QLatin1Char('?')) + r.query[i].first + QLatin1Char('=') + r.query[i].second;
    plat::HttpOptions o;
    o.timeoutSeconds = kTimeoutSeconds;
    for (const auto& h : r.headers) o.header(h.first, h.second);
    o.header(QStringLiteral("Authorization"), auth);
    if (r.method == QLatin1String("PUT")) o.body = body;

    auto id = std::make_shared<int>(0);
    *id = deps_.http.request(
        url, r.method,
        [this, id, callback, onSuccess](const plat::HttpEvent& ev) {
            pending_.remove(*id);
            BlobResult res;
            res.status = ev.status;
            res.isError = ev.isError;
            res.body = ev.response;
            res.ok = !ev.isError && ev.status >= 200 && ev.status < 300;
            if (ev.isError) {
                res.message = ev.errorMessage == QLatin1String("timeout") ? QStringLiteral("Time out")
                                                                           : QStringLiteral("Network error!");
                qWarning().noquote() << "blob store: Network error!";
            } else if (!res.ok) {
                // The service names its error code in a header and in the XML body.
                QString code = ev.header(QStringLiteral("x-ms-error-code"));
                if (code.isEmpty()) {
                    QXmlStreamReader xml(ev.response);
                    while (!xml.atEnd())
                        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Code")) {
                            code = xml.readElementText();
                            break;
                        }
                }
                res.message = QStringLiteral("refused with status %1%2")
                                  .arg(ev.status)
                                  .arg(code.isEmpty() ? QString() : QStringLiteral(" (") + code + QLatin1Char(')'));
                qWarning().noquote() << "blob store:" << res.message;
            } else if (onSuccess) {
                onSuccess(res);
            }
            if (callback) callback(res);
        },
        std::move(o));
    pending_.insert(*id);
}

} // namespace cloud
