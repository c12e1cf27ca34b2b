#pragma once
// Zip archives over libzip: write a new archive from files and bytes, list
// and read an existing one, and extract it into a folder.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

struct zip;
struct zip_source;

namespace plat {

struct ZipSource {
    QString nameInArchive;   // "folder/name.ext", always with "/"
    QString path;            // file on disk
};

struct ZipEntryInfo {
    QString name;
    qint64 size = 0;            // uncompressed
    qint64 compressedSize = 0;
};

class ZipArchive {
public:
    enum class Mode { Create, ReadOnly };   // Create replaces an existing file

    ZipArchive() = default;
    ~ZipArchive();   // an archive still open for writing is discarded, not written
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool open(const QString& path, Mode mode);
    bool isOpen() const { return zip_ != nullptr; }

    // Writing (Mode::Create). Entries are compressed with deflate; a second
    // entry of the same name replaces the first.
    bool addFile(const QString& nameInArchive, const QString& path);
    bool addBytes(const QString& nameInArchive, const QByteArray& data);
    // Writes the archive to disk (Create) or just closes it (ReadOnly).
    bool close();
    void discard();

    // Reading.
    std::vector<ZipEntryInfo> entries() const;
    std::optional<QByteArray> read(const QString& nameInArchive) const;

    QString errorString() const { return error_; }

private:
    bool addSource(const QString& nameInArchive, ::zip_source* source);
    bool fail(const QString& what);

    struct zip* zip_ = nullptr;
    Mode mode_ = Mode::ReadOnly;
    QString path_;
    QString error_;
};

// Builds the archive at zipPath from the files given; on failure nothing is
// left at zipPath and *error says why.
bool createZip(const QString& zipPath, const std::vector<ZipSource>& files, QString* error = nullptr);
// Lists the archive; std::nullopt when it cannot be read.
std::optional<std::vector<ZipEntryInfo>> listZip(const QString& zipPath, QString* error = nullptr);
// Extracts every entry under destDir (made if missing). Entries whose names
// would land outside destDir (absolute or with "..") are refused.
bool extractZip(const QString& zipPath, const QString& destDir, QString* error = nullptr);

} // namespace plat
