#pragma once
// A local stand-in for the cloud file store on 127.0.0.1, speaking the part
// of version 2 of the Dropbox HTTP API that the app uses:
//
//   content host  POST /2/files/upload         argument in the `arg` URL parameter
//                                              (or the Dropbox-API-Arg header, JSON in
//                                              plain ASCII with \uXXXX escapes), body = file
//                 POST /2/files/download       file in the body, metadata in the
//                                              Dropbox-API-Result header
//   RPC host      POST /2/files/list_folder    JSON body; entries, cursor, has_more,
//                 POST /2/files/list_folder/continue   pages of pageSize() entries
//
// Files live in memory; paths are matched case-insensitively and keep the
// spelling of their first upload, as the real store does. Missing paths give
// 409 with the store's error body (error_summary "path/not_found/..."), a
// wrong bearer token 401 "invalid_access_token", a missing one 400, and a
// malformed one (characters outside the token alphabet) 400 with the
// header's value quoted back in the reply text, as the real store does. A
// content request with a "Content-Type" the store refuses gets its 400.
//
// Faults on demand, per endpoint, for the next N requests: a stall (no
// answer until the peer stops), a 500, a reply cut short (a Content-Length
// longer than the bytes sent), or a late reply (the right answer, after
// lateMs of real time).
#include "peers/http_peer.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace peers {

class FileStorePeer {
public:
    // 64 characters of letters, digits and "-", like a real access token.
    static constexpr const char* kToken = "peer-token-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNO";

    static constexpr const char* kUpload = "/2/files/upload";
    static constexpr const char* kDownload = "/2/files/download";
    static constexpr const char* kListFolder = "/2/files/list_folder";
    static constexpr const char* kListFolderContinue = "/2/files/list_folder/continue";

    enum class Fault { Stall, ServerError, CutShort, Late };
    static constexpr int kLateMs = 300;

    explicit FileStorePeer(std::string token = kToken);
    ~FileStorePeer();
    FileStorePeer(const FileStorePeer&) = delete;
    FileStorePeer& operator=(const FileStorePeer&) = delete;

    bool start();   // both hosts
    void stop();    // releases stalled requests

    // Base addresses with the API version, as the client's settings want them.
    QString rpcUrl() const { return rpc_.url(QStringLiteral("/2")); }
    QString contentUrl() const { return content_.url(QStringLiteral("/2")); }
    const std::string& token() const { return token_; }

    // --- content ---
    void setPageSize(int entries);
    int pageSize() const;
    // Stores a file (its parent folders appear too).
    void putFile(const std::string& path, const std::string& bytes);
    void addFolder(const std::string& path);
    // A stored file's bytes; nothing when there is none at that path.
    std::optional<std::string> file(const std::string& path) const;
    // The stored spelling of a path, empty when absent.
    std::string displayPath(const std::string& path) const;
    int fileCount() const;

    // --- faults ---
    // The next `times` requests to `endpoint` (e.g. kDownload) meet the fault.
    void injectFault(const std::string& endpoint, Fault fault, int times = 1);
    void clearFaults();

    // --- what arrived ---
    HttpPeer& rpcHost() { return rpc_; }
    HttpPeer& contentHost() { return content_; }
    int hits(const std::string& endpoint) const;   // on either host
    // Requests to an endpoint, oldest first.
    std::vector<PeerRequest> requests(const std::string& endpoint) const;

private:
    struct Entry {
        std::string displayPath;
        bool isFolder = false;
        std::string bytes;
        int rev = 0;
        int id = 0;
    };
    struct Listing {
        std::vector<std::string> paths;   // lower-case keys, in listing order
        size_t offset = 0;
    };

    PeerResponse serve(bool contentHost, const PeerRequest& r);
    PeerResponse answer(bool isContent, const PeerRequest& r, const std::string& function);   // mutex held
    PeerResponse upload(const PeerRequest& r, const std::string& arg);
    PeerResponse download(const std::string& arg);
    PeerResponse listFolder(const std::string& body);
    PeerResponse listFolderContinue(const std::string& body);
    PeerResponse page(const std::string& cursorKey);
    std::string metadata(const Entry& e, bool withTag) const;
    void ensureFolders(const std::string& path);
    void storeFile(const std::string& path, const std::string& bytes);
    std::optional<Fault> takeFault(const std::string& endpoint);

    std::string token_;
    HttpPeer rpc_;
    HttpPeer content_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;   // by lower-case path
    std::map<std::string, Listing> cursors_;
    std::map<std::string, std::pair<Fault, int>> faults_;
    int pageSize_ = 100;
    int nextId_ = 1;
    int nextCursor_ = 1;
};

} // namespace peers
