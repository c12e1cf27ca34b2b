#pragma once
// Deployment settings of the outside services: addresses and credentials
// that are never compiled in, shown or logged.
//
// They come from one JSON object in a configuration file, given on the
// command line as `--config FILE` (or `--config=FILE`), else read from
// "config.json" in the app's private data folder. The keys:
//
//   gatewayUrl           the REST gateway's base address; each operation's
//                        path ("login", "register", "refresh", "session") is
//                        appended to it (a missing "/" at its end is added).
//                        No default: without it every gateway request fails
//                        at once as a network failure.
//   fileStoreRpcUrl      cloud file store, RPC host and API version
//                        (default "https://api.dropboxapi.com/2")
//   fileStoreContentUrl  cloud file store, content host and API version
//                        (default "https://content.dropboxapi.com/2")
//   fileStoreToken       cloud file store access token (no default: without
//                        it every file-store operation fails cleanly)
//   blobUrl              the blob store's address (Azure Blob Storage REST
//                        API; for a local emulator the path-style address
//                        "http://127.0.0.1:PORT/ACCOUNT"); read by the blob
//                        store client
//   blobAccount          the blob store's account name
//   blobKey              the blob store's account key (Base64), for the
//                        Shared Key signature; never shown or logged
//   chartImageUrl        the chart-image service's address (Google Image
//                        Charts URL API); read by the chart-image client
//   legacyServerUrl      the legacy session server's base address; read by
//                        the legacy server clients
//   connectivityProbeUrl the address the reachability state is kept fresh
//                        with (no default: without it the app reads as offline)
//   chartImageUrl        the chart-image service's base address (no default:
//                        without it no chart picture is requested)
//   freeTrainingPageUrl  the maker's free-training page
//   portalHost           the maker's web portal named in the string table
//   defaultAdminUsers    the built-in administrator lists
//                        ({"level1": [...], "level2": [...]})
//
// Unknown keys are kept, so later services add their keys without changing
// the loader. A missing file gives the defaults; a file that is not a JSON
// object gives the defaults and an error text. Nothing here ever prints a
// value.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace plat {
class Storage;
}

namespace cloud {

class ServiceConfig {
public:
    static constexpr const char* kRpcUrlKey = "fileStoreRpcUrl";
    static constexpr const char* kContentUrlKey = "fileStoreContentUrl";
    static constexpr const char* kTokenKey = "fileStoreToken";
    static constexpr const char* kConnectivityProbeUrlKey = "connectivityProbeUrl";
    static constexpr const char* kFreeTrainingPageUrlKey = "freeTrainingPageUrl";
    static constexpr const char* kGatewayUrlKey = "gatewayUrl";
    static constexpr const char* kBlobUrlKey = "blobUrl";
    static constexpr const char* kBlobAccountKey = "blobAccount";
    static constexpr const char* kBlobKeyKey = "blobKey";
    static constexpr const char* kChartImageUrlKey = "chartImageUrl";
    static constexpr const char* kLegacyServerUrlKey = "legacyServerUrl";
    static constexpr const char* kDefaultRpcUrl = "https://api.dropboxapi.com/2";
    static constexpr const char* kDefaultContentUrl = "https://content.dropboxapi.com/2";

    ServiceConfig() = default;
    explicit ServiceConfig(QJsonObject values) : values_(std::move(values)) {}

    struct LoadResult;
    // Reads the file through the app's storage; a relative path is taken
    // from the working folder, as on a command line. `error` is empty when
    // the file was read or is absent (`found` tells which), else says what
    // was wrong, without any value.
    static LoadResult load(const plat::Storage& storage, const QString& path);
    // The file named by `--config FILE` / `--config=FILE` in the program's
    // arguments, else defaultPath().
    static QString pathFromArguments(const QStringList& arguments);
    // "config.json" in the app's private data folder.
    static QString defaultPath();

    // --- the cloud file store ---
    QString fileStoreRpcUrl() const;       // without a trailing "/"
    QString fileStoreContentUrl() const;   // without a trailing "/"
    // The access token, trimmed; empty when none is configured or when it
    // holds characters that cannot go in an HTTP header.
    QString fileStoreToken() const;
    bool hasFileStoreToken() const { return !fileStoreToken().isEmpty(); }

    // --- the REST gateway ---
    // The base address, trimmed, ending in "/"; empty when none is configured.
    QString gatewayUrl() const;

    // --- any key ---
    // A text value; `fallback` when the key is missing or not a text.
    QString text(const QString& key, const QString& fallback = {}) const;
    const QJsonObject& values() const { return values_; }
    void set(const QString& key, const QJsonValue& value) { values_.insert(key, value); }

private:
    QString url(const char* key, const char* fallback) const;
    QJsonObject values_;
};

struct ServiceConfig::LoadResult {
    ServiceConfig config;
    bool found = false;   // the file existed
    QString error;        // empty when all is well
};

} // namespace cloud
