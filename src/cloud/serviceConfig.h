#pragma once
// Deployment settings of the outside services: addresses and credentials
// that are never compiled in, shown or logged.
//
// They come from one JSON object in a configuration file, given on the
// command line as `--config FILE` (or `--config=FILE`), else read from
// "config.json" in the app's private data folder. Keys known so far:
//
//   fileStoreRpcUrl      cloud file store, RPC host and API version
//                        (default "https://api.dropboxapi.com/2")
//   fileStoreContentUrl  cloud file store, content host and API version
//                        (default "https://content.dropboxapi.com/2")
//   fileStoreToken       cloud file store access token (no default: without
//                        it every file-store operation fails cleanly)
//   connectivityProbeUrl the address the reachability state is kept fresh
//                        with (no default: without it the app reads as offline)
//   chartImageUrl        the chart-image service's base address (no default:
//                        without it no chart picture is requested)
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
