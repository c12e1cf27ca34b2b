/*
 * Wraps one libzip handle: the archive is open exactly while zip_ is non-null, and failures to
 * open, add or close become text in error_. Added entries are only queued as libzip sources, and
 * the file is produced by close(), so a handle dropped earlier leaves the path as it was. The free
 * functions at the end each drive a local ZipArchive and leave it to the destructor to release a
 * handle they did not close. One name check serves both adding and extracting.
 */
#include "platform/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <cstring>
#include <zip.h>

namespace plat {

namespace {
QString zipError(zip_t* z) { return QString::fromUtf8(zip_strerror(z)); }

// Splits on both slash kinds, so "a\..\b" is refused on every platform, while "a..b" passes
// because only a whole part equal to ".." counts. A colon is refused anywhere in the name, which
// covers drive prefixes such as "C:".
bool safeName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}
} // namespace

ZipArchive::~ZipArchive() { discard(); }

bool ZipArchive::fail(const QString& what) {
    error_ = what;
    return false;
}

bool ZipArchive::open(const QString& path, Mode mode) {
    // Reopening drops whatever was open before, including entries queued but not yet written.
    discard();
    error_.clear();
    const int flags = mode == Mode::Create ? (ZIP_CREATE | ZIP_TRUNCATE) : ZIP_RDONLY;
    int code = 0;
    zip_ = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!zip_) {
        // No handle exists after a failed open, so the text must come from the returned code
        // through a temporary zip_error_t.
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        error_ = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(zip_error_strerror(&err)));
        zip_error_fini(&err);
        return false;
    }
    mode_ = mode;
    path_ = path;
    return true;
}

// Takes over source in every case: libzip owns it once zip_file_add succeeds, and it is freed here
// when that fails. A null source means its creation failed, and the reason is then still on zip_.
bool ZipArchive::addSource(const QString& nameInArchive, zip_source_t* source) {
    if (!source) return fail(zipError(zip_));
    const zip_int64_t index =
        zip_file_add(zip_, nameInArchive.toUtf8().constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return fail(QStringLiteral("%1: %2").arg(nameInArchive, zipError(zip_)));
    }
    zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    return true;
}

bool ZipArchive::addFile(const QString& nameInArchive, const QString& path) {
    if (!zip_ || mode_ != Mode::Create) return fail(QStringLiteral("archive not open for writing"));
    if (!safeName(nameInArchive)) return fail(QStringLiteral("bad entry name \"%1\"").arg(nameInArchive));
    // libzip reads the file only when the archive is written: check it now
    // so the caller hears which file is wrong.
    QFileInfo fi(path);
    if (!fi.isFile() || !fi.isReadable()) return fail(QStringLiteral("%1: cannot read the file").arg(path));
    // Start 0 and length -1 select the whole file. It must stay in place and readable until
    // close().
    return addSource(nameInArchive, zip_source_file(zip_, QFile::encodeName(path).constData(), 0, -1));
}

bool ZipArchive::addBytes(const QString& nameInArchive, const QByteArray& data) {
    if (!zip_ || mode_ != Mode::Create) return fail(QStringLiteral("archive not open for writing"));
    if (!safeName(nameInArchive)) return fail(QStringLiteral("bad entry name \"%1\"").arg(nameInArchive));
    // libzip owns (and frees) its copy of the bytes until the archive is written.
    void* copy = nullptr;
    if (!data.isEmpty()) {
        // The last argument of zip_source_buffer below hands the block to libzip, which releases
        // it with free(), so it has to come from malloc. Empty data keeps a null pointer with
        // length 0 and gives an empty entry.
        copy = malloc(static_cast<size_t>(data.size()));
        if (!copy) return fail(QStringLiteral("out of memory"));
        memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
    }
    zip_source_t* src = zip_source_buffer(zip_, copy, static_cast<zip_uint64_t>(data.size()), 1);
    // Without a source nobody has taken the block, so it is still ours to free; addSource then
    // reports the error.
    if (!src) free(copy);
    return addSource(nameInArchive, src);
}

bool ZipArchive::close() {
    if (!zip_) return fail(QStringLiteral("archive not open"));
    if (mode_ == Mode::Create && zip_get_num_entries(zip_, 0) == 0) {
        // libzip writes no file for an empty archive; write the empty zip ourselves.
        zip_discard(zip_);
        zip_ = nullptr;
        QFile f(path_);
        // The array size is explicit and the elements not listed are zero, so sizeof writes all 22
        // bytes, not just the four given.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(kEmptyZip, sizeof kEmptyZip) != sizeof kEmptyZip)
            return fail(QStringLiteral("%1: %2").arg(path_, f.errorString()));
        return true;
    }
    // When zip_close fails the handle stays valid. Its error text must be read before zip_discard
    // destroys it.
    if (zip_close(zip_) != 0) {
        error_ = QStringLiteral("%1: %2").arg(path_, zipError(zip_));
        zip_discard(zip_);
        zip_ = nullptr;
        return false;
    }
    zip_ = nullptr;
    return true;
}

void ZipArchive::discard() {
    if (zip_) zip_discard(zip_);
    zip_ = nullptr;
}

std::vector<ZipEntryInfo> ZipArchive::entries() const {
    std::vector<ZipEntryInfo> out;
    if (!zip_) return out;
    const zip_int64_t n = zip_get_num_entries(zip_, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry that cannot be queried is left out, so positions in the result need not match
        // libzip's indexes.
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        ZipEntryInfo info;
        info.name = QString::fromUtf8(st.name);
        // libzip fills only the fields flagged in valid; an unknown size is reported as 0.
        info.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? static_cast<qint64>(st.comp_size) : 0;
        out.push_back(info);
    }
    return out;
}

std::optional<QByteArray> ZipArchive::read(const QString& nameInArchive) const {
    if (!zip_) return std::nullopt;
    const QByteArray name = nameInArchive.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be known up front because it fixes the buffer length. An empty entry gives an
    // empty array, which differs from std::nullopt for a missing or unreadable one.
    if (zip_stat(zip_, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
    zip_file_t* f = zip_fopen(zip_, name.constData(), 0);
    if (!f) return std::nullopt;
    QByteArray data;
    data.resize(static_cast<qsizetype>(st.size));
    qint64 got = 0;
    // zip_fread may return less than asked, so reading goes on until the buffer is full; an error
    // or an early end breaks out and leaves got short.
    while (got < data.size()) {
        const zip_int64_t n = zip_fread(f, data.data() + got, static_cast<zip_uint64_t>(data.size() - got));
        if (n <= 0) break;
        got += n;
    }
    const bool ok = got == data.size() && zip_fclose(f) == 0;
    if (!ok) return std::nullopt;
    return data;
}

bool createZip(const QString& zipPath, const std::vector<ZipSource>& files, QString* error) {
    ZipArchive zip;
    bool ok = zip.open(zipPath, ZipArchive::Mode::Create);
    for (const ZipSource& f : files) {
        if (!ok) break;
        ok = zip.addFile(f.nameInArchive, f.path);
    }
    // The disk file is written only here, after every add succeeded. An empty list still gets this
    // far and yields an empty zip.
    if (ok) ok = zip.close();
    if (!ok) {
        if (error) *error = zip.errorString();
        // discard() keeps error_ and does nothing when close() has already dropped the handle. It
        // comes before the removal so that no archive is open on the path.
        zip.discard();
        QFile::remove(zipPath);
    }
    return ok;
}

std::optional<std::vector<ZipEntryInfo>> listZip(const QString& zipPath, QString* error) {
    ZipArchive zip;
    if (!zip.open(zipPath, ZipArchive::Mode::ReadOnly)) {
        if (error) *error = zip.errorString();
        return std::nullopt;
    }
    // An archive without entries gives an empty vector, not std::nullopt.
    return zip.entries();
}

bool extractZip(const QString& zipPath, const QString& destDir, QString* error) {
    auto setError = [&](const QString& e) {
        if (error) *error = e;
        return false;
    };
    ZipArchive zip;
    if (!zip.open(zipPath, ZipArchive::Mode::ReadOnly)) return setError(zip.errorString());
    const auto list = zip.entries();
    // All names are checked before anything is created, so one bad name refuses the whole archive
    // and leaves the disk untouched. A later failure stops at once and keeps what was already
    // extracted.
    for (const ZipEntryInfo& e : list)
        if (!safeName(e.name)) return setError(QStringLiteral("refusing entry \"%1\"").arg(e.name));
    QDir dest(destDir);
    if (!QDir().mkpath(destDir)) return setError(QStringLiteral("%1: cannot make the folder").arg(destDir));
    for (const ZipEntryInfo& e : list) {
        const QString target = dest.filePath(e.name);
        // A trailing slash marks a folder entry, which has no data to write.
        if (e.name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target)) return setError(QStringLiteral("%1: cannot make the folder").arg(target));
            continue;
        }
        // Archives need not list a folder before the files in it, so the parent of each file is
        // made here.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            return setError(QStringLiteral("%1: cannot make the folder").arg(QFileInfo(target).absolutePath()));
        const auto data = zip.read(e.name);
        if (!data) return setError(QStringLiteral("%1: cannot read the entry").arg(e.name));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(*data) != data->size())
            return setError(QStringLiteral("%1: %2").arg(target, out.errorString()));
    }
    return true;
}

} // namespace plat
