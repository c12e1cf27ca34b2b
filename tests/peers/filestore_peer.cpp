/*
 * Answers file-store requests from an in-memory tree that tests can also fill and read directly.
 * Requests on either HTTP host go through serve(), which checks host and endpoint, takes a due
 * fault, and passes the rest to answer() for the authorization and content-type checks before one
 * of four endpoint methods runs. Files and folders share entries_, keyed by lower-case path, while
 * a listing is a snapshot of such keys parked in cursors_ and handed out by page(). Both hosts'
 * handlers and the test's own calls meet on mutex_, which isn't recursive: public methods and
 * serve() lock it, and the private helpers rely on it being held.
 */
#include "peers/filestore_peer.h"

#include <QJsonArray>
#include <algorithm>
#include <cctype>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace peers {

namespace {

// Goes through QString so that letters outside ASCII fold too; lowering the UTF-8 bytes one by one
// would leave them unmatched. Every key and lookup in entries_ has to pass through here.
std::string lower(const std::string& path) { return QString::fromStdString(path).toLower().toStdString(); }

// The root is the empty string, never "/": "/a/b" gives "/a", and "/a" gives "". That ends the
// recursion in ensureFolders() and lets listFolder() compare a top-level entry's parent with the
// root's key.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

PeerResponse jsonReply(int status, const QJsonObject& o) { return PeerResponse::text(status, json(o), "application/json"); }

// The store's error body: {"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}}
PeerResponse pathError(const std::string& reason) {
    // The reason appears twice, as the nested .tag and inside error_summary, so a client may read
    // either. The status is 409 for every path error, whether "not_found", "conflict" or
    // "not_file".
    QJsonObject inner{{QStringLiteral(".tag"), QString::fromStdString(reason)}};
    QJsonObject error{{QStringLiteral(".tag"), QStringLiteral("path")}, {QStringLiteral("path"), inner}};
    QJsonObject o{{QStringLiteral("error_summary"), QString::fromStdString("path/" + reason + "/..")},
                  {QStringLiteral("error"), error}};
    return jsonReply(409, o);
}

PeerResponse badRequest(const std::string& function, const std::string& why) {
    return PeerResponse::text(400, "Error in call to API function \"" + function + "\": " + why);
}

// Valid JSON that is not an object, such as an array, counts as a failure too, so callers have a
// single case to turn into a 400.
std::optional<QJsonObject> parseObject(const std::string& text) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

// A path argument: "" (the root, where allowed) or "/..." without a trailing "/".
bool validPath(const std::string& p, bool rootAllowed) {
    if (p.empty()) return rootAllowed;
    // Reading front() and back() relies on the empty case having returned above. A lone "/" fails
    // here because it also ends in a slash, so the root can only be written as "".
    return p.front() == '/' && p.back() != '/';
}

} // namespace

FileStorePeer::FileStorePeer(std::string token) : token_(std::move(token)) {
    // The handlers capture this, which is why the class can't be copied. The flag tells serve()
    // which host a request came in on, as both share one handler.
    rpc_.setFallback([this](const PeerRequest& r) { return serve(false, r); });
    content_.setFallback([this](const PeerRequest& r) { return serve(true, r); });
}

// Stops both hosts while the mutex and the maps still exist. Those members are declared after the
// hosts and so are destroyed before them, and a request still running would otherwise reach into
// dead members.
FileStorePeer::~FileStorePeer() { stop(); }

// The content host is only tried once the RPC host is up; true means that both are running.
bool FileStorePeer::start() { return rpc_.start() && content_.start(); }

void FileStorePeer::stop() {
    rpc_.stop();
    content_.stop();
}

void FileStorePeer::setPageSize(int entries) {
    std::lock_guard lock(mutex_);
    // At least 1, because a page of 0 entries would never move the offset on, and a client
    // following has_more would loop for ever. The new size also applies to the remaining pages of
    // a listing already begun.
    pageSize_ = std::max(1, entries);
}

int FileStorePeer::pageSize() const {
    std::lock_guard lock(mutex_);
    return pageSize_;
}

void FileStorePeer::putFile(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    storeFile(path, bytes);
}

void FileStorePeer::addFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    ensureFolders(path);
}

std::optional<std::string> FileStorePeer::file(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(lower(path));
    // A folder counts as no file, though displayPath() does find folders.
    if (it == entries_.end() || it->second.isFolder) return std::nullopt;
    return it->second.bytes;
}

std::string FileStorePeer::displayPath(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(lower(path));
    return it == entries_.end() ? std::string() : it->second.displayPath;
}

int FileStorePeer::fileCount() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e.second.isFolder; }));
}

void FileStorePeer::injectFault(const std::string& endpoint, Fault fault, int times) {
    std::lock_guard lock(mutex_);
    // Replaces whatever was set for this endpoint, including a count not yet used up; faults don't
    // queue.
    faults_[endpoint] = {fault, times};
}

void FileStorePeer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

int FileStorePeer::hits(const std::string& endpoint) const { return rpc_.hits(endpoint) + content_.hits(endpoint); }

std::vector<PeerRequest> FileStorePeer::requests(const std::string& endpoint) const {
    std::vector<PeerRequest> out;
    // The hosts are walked one after the other, so the order of arrival holds within each host.
    // That is enough here, since an endpoint is served by just one of them.
    for (const HttpPeer* host : {&rpc_, &content_})
        for (auto& r : host->requests())
            if (r.path == endpoint) out.push_back(r);
    return out;
}

// --- model (mutex held) ---

void FileStorePeer::ensureFolders(const std::string& path) {
    if (path.empty()) return;
    // Parents first, down to the root: for "/A/b/c" the folders "/A", "/A/b" and "/A/b/c" are made
    // in that order, each taking the next id.
    ensureFolders(parentOf(path));
    auto& e = entries_[lower(path)];
    // operator[] has just made a blank entry if the key was new, and an empty displayPath is the
    // sign of that. An entry that exists keeps its spelling and id, so asking for "/DOCS" after
    // "/Docs" changes nothing.
    if (e.displayPath.empty()) {
        e.displayPath = path;
        e.isFolder = true;
        e.id = nextId_++;
    }
}

void FileStorePeer::storeFile(const std::string& path, const std::string& bytes) {
    ensureFolders(parentOf(path));
    auto& e = entries_[lower(path)];
    // Only a new entry takes its spelling and id from this call. Storing "/Notes.TXT" over
    // "/notes.txt" replaces the bytes and raises rev, but the path shown stays "/notes.txt".
    if (e.displayPath.empty()) {
        e.displayPath = path;
        e.id = nextId_++;
    }
    e.isFolder = false;
    e.bytes = bytes;
    // Starts from 0, so the first store gives revision 1, and storing the same bytes again still
    // counts as a change.
    ++e.rev;
}

std::optional<FileStorePeer::Fault> FileStorePeer::takeFault(const std::string& endpoint) {
    auto it = faults_.find(endpoint);
    // A used-up fault stays in the map with a count of 0 and reads as no fault. The count drops
    // when a request takes the fault, before any reply is built.
    if (it == faults_.end() || it->second.second == 0) return std::nullopt;
    --it->second.second;
    return it->second.first;
}

std::string FileStorePeer::metadata(const Entry& e, bool withTag) const {
    QJsonObject o;
    // Listings mix files and folders and need the tag to tell them apart; upload and download
    // replies describe a file by definition and go without it.
    if (withTag) o.insert(QStringLiteral(".tag"), e.isFolder ? QStringLiteral("folder") : QStringLiteral("file"));
    o.insert(QStringLiteral("name"), QString::fromStdString(nameOf(e.displayPath)));
    o.insert(QStringLiteral("path_lower"), QString::fromStdString(lower(e.displayPath)));
    o.insert(QStringLiteral("path_display"), QString::fromStdString(e.displayPath));
    o.insert(QStringLiteral("id"), QStringLiteral("id:peer%1").arg(e.id));
    if (!e.isFolder) {
        // Both times are constants, so the metadata doesn't depend on when a test runs. A change
        // to a file shows in rev and size instead.
        o.insert(QStringLiteral("client_modified"), QStringLiteral("2026-01-05T09:00:00Z"));
        o.insert(QStringLiteral("server_modified"), QStringLiteral("2026-01-05T09:00:00Z"));
        // Nine hexadecimal digits padded with zeros: revision 1 gives "000000001" and revision 26
        // gives "00000001a".
        o.insert(QStringLiteral("rev"), QStringLiteral("%1").arg(e.rev, 9, 16, QLatin1Char('0')));
        o.insert(QStringLiteral("size"), qint64(e.bytes.size()));
        o.insert(QStringLiteral("is_downloadable"), true);
    }
    return json(o);
}

// --- requests (on the peer's threads) ---

PeerResponse FileStorePeer::serve(bool contentHost, const PeerRequest& r) {
    const bool isContent = r.path == kUpload || r.path == kDownload;
    const bool isRpc = r.path == kListFolder || r.path == kListFolderContinue;
    // An endpoint asked for on the wrong host is a 404, just like an unknown path, so a client
    // that mixes up its two base addresses is noticed. This comes before takeFault(), so such a
    // request uses up no fault.
    if (r.method != "POST" || (contentHost ? !isContent : !isRpc)) return PeerResponse::text(404, "not found");
    // Drops the leading "/2/", so "/2/files/upload" becomes "files/upload". The check above has
    // left only the four known endpoints, each longer than that prefix.
    const std::string function = r.path.substr(3);   // "files/..."

    std::unique_lock lock(mutex_);
    const auto fault = takeFault(r.path);
    // These faults replace the answer altogether, and the request never reaches the model: an
    // upload that meets one stores nothing. Late is kept out because it needs the real answer.
    if (fault && *fault != Fault::Late) {
        lock.unlock();
        switch (*fault) {
        case Fault::Stall:
            return PeerResponse::stalled();
        case Fault::ServerError:
            return PeerResponse::text(500, "Internal Server Error");
        case Fault::CutShort:
            // Announces 4096 bytes but sends only the start of a JSON text, so the client sees
            // both a short body and JSON that can't be parsed.
            return PeerResponse::cut("{\"entries\": [{\".tag\": \"fi", 4096);
        case Fault::Late:
            break;
        }
    }
    PeerResponse out = answer(contentHost, r, function);
    // The answer is already complete, so a late upload has stored its file before the client hears
    // of it. The wait is only noted in the reply instead of slept here, where the mutex is still
    // held.
    if (fault == Fault::Late) out.delayMs = kLateMs;
    return out;
}

PeerResponse FileStorePeer::answer(bool isContent, const PeerRequest& r, const std::string& function) {

    const std::string auth = r.header("Authorization");
    if (auth.empty())
        return badRequest(function, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
    // A value that is not "Bearer" and a token of the token alphabet is
    // refused with the value itself quoted back, as the real store does.
    const std::string bearer = "Bearer ";
    // The form is judged before the value: a token with a space or a line break in it gets the 400
    // below, while a well-formed but wrong one goes on to the 401.
    const bool wellFormed =
        auth.rfind(bearer, 0) == 0 && auth.size() > bearer.size() &&
        std::all_of(auth.begin() + long(bearer.size()), auth.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
        });
    if (!wellFormed) {
        std::string quoted;
        // Quotes and backslashes get a backslash in front, so the value stays readable inside its
        // own quotes: Bearer a"b is quoted as Bearer a\"b.
        for (const char c : auth) quoted += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return badRequest(function, "Invalid authorization value in HTTP header \"Authorization\": \"" + quoted +
                                        "\".  Expecting \"Bearer <oauth2-access-token>\".");
    }
    if (auth != bearer + token_) {
        QJsonObject o{{QStringLiteral("error_summary"), QStringLiteral("invalid_access_token/..")},
                      {QStringLiteral("error"), QJsonObject{{QStringLiteral(".tag"), QStringLiteral("invalid_access_token")}}}};
        return jsonReply(401, o);
    }

    // serve() has already matched endpoint and host, so this flag is enough to choose between the
    // two pairs of endpoints.
    if (isContent) {
        // The content types the store takes on its content endpoints.
        const std::string type = r.header("Content-Type");
        const bool isUpload = r.path == kUpload;
        const bool typeOk = isUpload ? type == "application/octet-stream" || type == "text/plain; charset=dropbox-cors-hack"
                                     : type.empty() || type == "application/octet-stream" || type == "text/plain" ||
                                           type == "application/octet-stream; charset=utf-8" ||
                                           type == "text/plain; charset=utf-8";
        if (!typeOk)
            return badRequest(function, "Bad HTTP \"Content-Type\" header: \"" + type + "\".  Expecting one of " +
                                            (isUpload ? "\"application/octet-stream\", \"text/plain; charset=dropbox-cors-hack\"."
                                                      : "\"text/plain\", \"application/octet-stream\"."));
        std::string arg;
        // The URL parameter wins over the header when both are there, and being decoded already,
        // it may hold any characters; the ASCII check applies to the header alone.
        if (auto it = r.query.find("arg"); it != r.query.end()) arg = it->second;
        else {
            arg = r.header("Dropbox-API-Arg");
            // In the header the JSON must be plain ASCII, anything else
            // written as \uXXXX; the store cannot read raw UTF-8 there.
            if (std::any_of(arg.begin(), arg.end(), [](unsigned char c) { return c < 0x20 || c >= 0x7F; }))
                return badRequest(function, "HTTP header \"Dropbox-API-Arg\": could not decode input as JSON");
        }
        if (arg.empty()) return badRequest(function, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return r.path == kUpload ? upload(r, arg) : download(arg);
    }
    const std::string type = r.header("Content-Type");
    // Only the beginning is compared, so "application/json; charset=utf-8" passes as well.
    if (type.rfind("application/json", 0) != 0)
        return badRequest(function, "Bad HTTP \"Content-Type\" header: \"" + type + "\". Expecting \"application/json\".");
    return r.path == kListFolder ? listFolder(r.body) : listFolderContinue(r.body);
}

PeerResponse FileStorePeer::upload(const PeerRequest& r, const std::string& argText) {
    const auto arg = parseObject(argText);
    if (!arg) return badRequest("files/upload", "could not decode input as JSON");
    const std::string path = arg->value(QStringLiteral("path")).toString().toStdString();
    if (!validPath(path, false)) return badRequest("files/upload", "HTTP header \"Dropbox-API-Arg\": path: '" + path + "' did not match pattern");
    const QJsonValue modeValue = arg->value(QStringLiteral("mode"));
    // The mode comes either as a plain string or as an object with a .tag. When it is missing it
    // means "add", which never replaces a file.
    const QString mode = modeValue.isObject() ? modeValue.toObject().value(QStringLiteral(".tag")).toString()
                                              : modeValue.toString(QStringLiteral("add"));
    const bool autorename = arg->value(QStringLiteral("autorename")).toBool(false);

    std::string target = path;
    auto it = entries_.find(lower(target));
    // A folder in the way is a conflict whatever the mode, and autorename doesn't help, as this is
    // checked before it.
    if (it != entries_.end() && it->second.isFolder) return pathError("conflict");
    if (it != entries_.end() && mode != QStringLiteral("overwrite")) {
        if (!autorename) return pathError("conflict");
        const auto dot = path.rfind('.');
        // The dot must come after the last slash to start an extension. "/v1.2/readme" has its
        // only dot in a folder name, so its copy becomes "/v1.2/readme (1)", not "/v1
        // (1).2/readme".
        const bool hasExt = dot != std::string::npos && dot > path.rfind('/');
        // Tries numbers from 1 until a name is free: with "/a.txt" and "/a (1).txt" stored, the
        // next upload lands in "/a (2).txt". Each try starts from the original path, so suffixes
        // don't pile up.
        for (int n = 1; entries_.count(lower(target)); ++n)
            target = hasExt ? path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot)
                            : path + " (" + std::to_string(n) + ")";
    }
    storeFile(target, r.body);
    // Describes the entry as stored, so after a rename the client learns the new name from here,
    // and after an overwrite it sees the first spelling.
    return PeerResponse::text(200, metadata(entries_[lower(target)], false), "application/json");
}

PeerResponse FileStorePeer::download(const std::string& argText) {
    const auto arg = parseObject(argText);
    if (!arg) return badRequest("files/download", "could not decode input as JSON");
    const std::string path = arg->value(QStringLiteral("path")).toString().toStdString();
    if (!validPath(path, false)) return badRequest("files/download", "path: '" + path + "' did not match pattern");
    auto it = entries_.find(lower(path));
    if (it == entries_.end()) return pathError("not_found");
    if (it->second.isFolder) return pathError("not_file");
    PeerResponse out = PeerResponse::text(200, it->second.bytes, "application/octet-stream");
    // The body is taken up by the file, so the metadata travels in a header. Compact JSON has no
    // line breaks, which a header value couldn't carry.
    out.headers.emplace_back("Dropbox-API-Result", metadata(it->second, false));
    return out;
}

PeerResponse FileStorePeer::listFolder(const std::string& bodyText) {
    const auto body = parseObject(bodyText);
    if (!body) return badRequest("files/list_folder", "could not decode input as JSON");
    const std::string path = body->value(QStringLiteral("path")).toString().toStdString();
    if (!validPath(path, true)) return badRequest("files/list_folder", "request body: path: '" + path + "' did not match pattern");
    const bool recursive = body->value(QStringLiteral("recursive")).toBool(false);
    const std::string key = lower(path);
    // The root has no entry of its own and so can't be looked up; it always exists, even in an
    // empty store.
    if (!key.empty()) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return pathError("not_found");
        if (!it->second.isFolder) return pathError("not_folder");
    }
    Listing listing;
    for (const auto& [k, e] : entries_) {
        // The added slash keeps neighbours out: for "/a" it takes "/a/x" but neither "/ab" nor the
        // folder "/a" itself.
        const bool inside = key.empty() ? true : k.rfind(key + "/", 0) == 0;
        if (!inside) continue;
        // Without recursive only direct children count: for "/a", "/a/x" is listed and "/a/x/y" is
        // not. The map is sorted by key, so a folder comes before its contents.
        if (recursive || parentOf(k) == key) listing.paths.push_back(k);
    }
    // This cursor never reaches the client. page() spends it at once and returns a fresh one, so
    // the first page already goes the same way as the later ones.
    const std::string cursor = "peer-cursor-" + std::to_string(nextCursor_++);
    cursors_[cursor] = std::move(listing);
    return page(cursor);
}

PeerResponse FileStorePeer::listFolderContinue(const std::string& bodyText) {
    const auto body = parseObject(bodyText);
    if (!body) return badRequest("files/list_folder/continue", "could not decode input as JSON");
    const std::string cursor = body->value(QStringLiteral("cursor")).toString().toStdString();
    // A cursor that was never given out and one already spent look the same here, and both get the
    // "reset" that tells a client to list from the start.
    if (!cursors_.count(cursor)) {
        QJsonObject o{{QStringLiteral("error_summary"), QStringLiteral("reset/..")},
                      {QStringLiteral("error"), QJsonObject{{QStringLiteral(".tag"), QStringLiteral("reset")}}}};
        return jsonReply(409, o);
    }
    return page(cursor);
}

PeerResponse FileStorePeer::page(const std::string& cursorKey) {
    // Copied before the erase, which would destroy the original. Callers must have made sure that
    // the key exists, as operator[] would otherwise make an empty listing.
    Listing listing = cursors_[cursorKey];
    cursors_.erase(cursorKey);
    QJsonArray entries;
    // With 250 paths and 100 to a page, end goes 100, 200, 250, and has_more turns false on the
    // third page. Paths are looked up again for each page, so a file overwritten in between shows
    // its new metadata.
    size_t end = std::min(listing.paths.size(), listing.offset + size_t(pageSize_));
    for (size_t i = listing.offset; i < end; ++i) {
        auto it = entries_.find(listing.paths[i]);
        if (it == entries_.end()) continue;   // removed since the listing began
        entries.append(QJsonDocument::fromJson(QByteArray::fromStdString(metadata(it->second, true))).object());
    }
    listing.offset = end;
    const bool hasMore = end < listing.paths.size();
    // Every page hands out a fresh cursor; an old one is spent.
    const std::string next = "peer-cursor-" + std::to_string(nextCursor_++);
    // Kept even after the last page, so continuing from the final cursor gives an empty page with
    // has_more false, not a "reset".
    cursors_[next] = std::move(listing);
    QJsonObject o{{QStringLiteral("entries"), entries},
                  {QStringLiteral("cursor"), QString::fromStdString(next)},
                  {QStringLiteral("has_more"), hasMore}};
    return jsonReply(200, o);
}

} // namespace peers
