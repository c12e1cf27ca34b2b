#pragma once
// The one client of the cloud file store (version 2 of the Dropbox HTTP API).
//
// It only performs the HTTP calls: callers choose the paths and decide what
// a reply means. Every operation is asynchronous, issues one POST and later
// calls its callback (when one is given) exactly once with a FileStoreEvent:
// the HTTP client's reply unchanged, except
//   - after a download time-out (32 s): status 500 and isError true, nothing
//     else, and the local file untouched; a late reply is never delivered;
//   - after a successful download: `response` holds the downloaded file's
//     text (files above kMaxDownloadTextBytes are left in the file only).
// Status 200 is success, 409 a missing path; network failures come with
// isError true and status -1. Nothing retries.
//
// The hosts and the access token come from the ServiceConfig. The token is
// sent as "Authorization: Bearer <token>" and never printed, not even with
// IsDebug on; a failed reply that quotes the header back (as the store does
// for a malformed value) reaches the callback with "Bearer <token>" in its
// place, so no error record can carry it. Without a usable token no request is sent: each operation
// calls back (later, never inside the call) with isError true, status -1 and
// an errorMessage that says which setting is missing.
//
// RPC operations send their arguments as a JSON body on the RPC host; the
// content operations (upload, download, download_zip) send them as JSON in
// the URL parameter `arg`, encoded by urlencode(), on the content host.
//
// Destroying the client drops every outstanding request without calling back.
#include "cloud/serviceConfig.h"
#include "platform/dispatch.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/scope.h"
#include "platform/storage.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <functional>
#include <map>

namespace cloud {

struct FileStoreEvent {
    int status = -1;                          // HTTP status, -1 without a reply
    bool isError = false;                     // failed at the network level (or timed out)
    QString response;                         // reply body as text; the file's text after a download
    QMap<QString, QString> responseHeaders;   // "dropbox-api-result" after a download
    QString errorMessage;                     // why it failed at the network level, else empty

    // Case-insensitive header lookup; empty when absent.
    QString header(const QString& name) const;
    // The record as JSON, for error records: status, isError, response,
    // errorMessage and the reply headers.
    QJsonObject toJson() const;
};

class dropboxapi {
public:
    using Callback = std::function<void(const FileStoreEvent&)>;

    static constexpr int kDownloadTimeoutMs = 32000;
    static constexpr qint64 kMaxDownloadTextBytes = 8 * 1024 * 1024;

    struct Deps {
        plat::Http& http;
        plat::Scheduler& scheduler;
        plat::Dispatcher& dispatcher;     // runs the callbacks
        const plat::Storage& storage;     // local files of uploads and downloads
        ServiceConfig config;             // the store's addresses and token
    };
    explicit dropboxapi(Deps deps);
    ~dropboxapi();
    dropboxapi(const dropboxapi&) = delete;
    dropboxapi& operator=(const dropboxapi&) = delete;

    // When on, each operation also prints its name and every reply record,
    // field by field, on the console (never the token).
    bool IsDebug = false;

    // Uploads the local file to `remotePath`, replacing what is there
    // (mode "overwrite"). The reply is the stored file's metadata.
    void upload(const QString& localName, plat::Folder localFolder, const QString& remotePath, Callback callback = {});
    // Downloads `remotePath`; on status 200 the body becomes the whole local
    // file (created or replaced) before the callback runs; on any other
    // outcome the local file stays as it was.
    // `progress`, when given, hears the bytes received so far and the total
    // (-1 while unknown) as they arrive; the body streams into the file.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    void download(const QString& localName, plat::Folder localFolder, const QString& remotePath,
                  Callback callback = {}, Progress progress = {});
    // Lists a folder ("" is the root). Replies carry entries, has_more, cursor.
    void list_folder(const QString& path, bool recursive, Callback callback = {});
    // The next page of a listing. `label` is only printed in debug output.
    void list_folder_continue(const QString& label, const QString& cursor, Callback callback = {});
    void create_folder_v2(const QString& path, Callback callback = {});
    // The store's "delete" operation ("delete" is a C++ keyword).
    void delete_(const QString& path, Callback callback = {});
    void get_metadata(const QString& path, Callback callback = {});
    // Downloads a folder as a zip file; like download, the local file is
    // written only on status 200.
    void download_zip(const QString& localName, plat::Folder localFolder, const QString& remoteFolder,
                      Callback callback = {});

    // The encoding of the `arg` parameter: line breaks become CR LF, every
    // byte other than ASCII letters, digits, "-", ".", "_", "~" and the space
    // becomes %XX (upper case), then every space becomes %20.
    static QString urlencode(const QString& text);

    bool hasToken() const { return !token_.isEmpty(); }
    int pendingCount() const { return int(pending_.size()); }

private:
    struct Pending;
    enum class Host { Rpc, Content };
    enum class Kind { Rpc, Upload, Download };
    struct Call {
        const char* name;
        Host host;
        const char* endpoint;   // after the host's version prefix
        Kind kind;
    };

    void rpc(const Call& call, const QJsonObject& body, Callback callback, const QString& label = {});
    void content(const Call& call, const QJsonObject& arg, const QString& localName, plat::Folder localFolder,
                 Callback callback, Progress progress = {});
    bool refuseWithoutToken(const Call& call, Callback& callback);
    void send(const Call& call, const QString& url, Callback callback, plat::HttpOptions options, bool timeOut,
              const QString& label);
    void onReply(int op, const plat::HttpEvent& ev);
    void onTimeout(int op);
    void finish(int op, FileStoreEvent ev);
    void debugPrint(const char* name, const QString& label, const FileStoreEvent& ev) const;
    QString baseUrl(Host host) const;

    plat::Http& http_;
    plat::Scheduler& scheduler_;
    plat::Dispatcher& dispatcher_;
    const plat::Storage& storage_;
    ServiceConfig config_;
    QString token_;
    std::map<int, Pending> pending_;
    int nextOp_ = 1;
    plat::Scope scope_{scheduler_};   // the refusals' replies and the download time-outs
};

} // namespace cloud
