#include "platform/storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtDebug>
#include <filesystem>
#include <system_error>

#ifndef SOLVANE_RESOURCE_DIR
#define SOLVANE_RESOURCE_DIR "resources"
#endif

namespace plat {

namespace {

QString appFolderName() {
    const QString n = QCoreApplication::applicationName();
    return n.isEmpty() ? QStringLiteral("Solvane") : n;
}

QString absoluteClean(const QString& dir) { return QDir::cleanPath(QDir(dir).absolutePath()); }

bool ensureParent(const QString& file) {
    const QFileInfo fi(file);
    return QDir().mkpath(fi.absolutePath());
}

bool atomicWrite(const QString& file, const QByteArray& bytes) {
    if (!ensureParent(file)) {
        qWarning() << "storage: cannot make the folder of" << file;
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        qWarning() << "storage: cannot write" << file << out.errorString();
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        qWarning() << "storage: write failed for" << file << out.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        qWarning() << "storage: cannot replace" << file << out.errorString();
        return false;
    }
    return true;
}

// With onNewLine, a file whose last byte is not a line feed (its last line
// cut short by a crash or a power loss) gets one before the bytes, so they
// start a line of their own.
bool appendBytes(const QString& file, const QByteArray& bytes, bool onNewLine = false) {
    if (!ensureParent(file)) return false;
    QFile out(file);
    if (!out.open((onNewLine ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Append)) {
        qWarning() << "storage: cannot append to" << file << out.errorString();
        return false;
    }
    QByteArray text = bytes;
    if (onNewLine && out.size() > 0) {
        char last = 0;
        if (!out.seek(out.size() - 1) || !out.getChar(&last)) {
            qWarning() << "storage: cannot read the end of" << file << out.errorString();
            return false;
        }
        if (last != '\n') text.prepend('\n');
    }
    const bool ok = out.write(text) == text.size() && out.flush();
    if (!ok) qWarning() << "storage: append failed for" << file << out.errorString();
    return ok;
}

// A relative name that climbs out of its folder ("..", "a/../../b").
bool leavesFolder(const QString& name, const QString& folder, const QString& resolved) {
    return !QDir::isAbsolutePath(name) && resolved != folder && !resolved.startsWith(folder + QLatin1Char('/'));
}

} // namespace

Storage::Storage(StorageFolders folders) : folders_(std::move(folders)) {
    if (folders_.documents.isEmpty())
        folders_.documents = appDataFolder() + QStringLiteral("/Documents");
    if (folders_.temporary.isEmpty())
        folders_.temporary = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + QLatin1Char('/') + appFolderName();
    if (folders_.caches.isEmpty())
        folders_.caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folders_.caches.isEmpty()) folders_.caches = folders_.temporary + QStringLiteral("/caches");
    if (folders_.resources.isEmpty()) folders_.resources = QStringLiteral(SOLVANE_RESOURCE_DIR);

    folders_.documents = absoluteClean(folders_.documents);
    folders_.temporary = absoluteClean(folders_.temporary);
    folders_.caches = absoluteClean(folders_.caches);
    folders_.resources = absoluteClean(folders_.resources);
    for (const QString* d : {&folders_.documents, &folders_.temporary, &folders_.caches})
        if (!QDir().mkpath(*d)) qWarning() << "storage: cannot make" << *d;
}

QString Storage::appDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString Storage::folder(Folder f) const {
    switch (f) {
    case Folder::Documents: return folders_.documents;
    case Folder::Temporary: return folders_.temporary;
    case Folder::Caches: return folders_.caches;
    case Folder::Resource: return folders_.resources;
    }
    return folders_.documents;
}

QString Storage::path(const QString& name, Folder f) const {
    if (name.isEmpty()) return folder(f);
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    return QDir::cleanPath(folder(f) + QLatin1Char('/') + name);
}

bool Storage::writable(Folder f, const QString& what, const QString& name) const {
    if (f != Folder::Resource) return true;
    qWarning() << "storage:" << what << "refused in the resource folder:" << name;
    return false;
}

bool Storage::exists(const QString& name, Folder f) const { return QFileInfo::exists(path(name, f)); }

bool Storage::isFolder(const QString& name, Folder f) const { return QFileInfo(path(name, f)).isDir(); }

QStringList Storage::list(const QString& subfolder, Folder f) const {
    QDir dir(path(subfolder, f));
    if (!dir.exists()) return {};
    return dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool Storage::rename(const QString& from, const QString& to, Folder f) {
    if (!writable(f, QStringLiteral("rename"), from)) return false;
    const QString src = path(from, f), dst = path(to, f);
    if (src == folder(f) || dst == folder(f)) return false;
    if (leavesFolder(from, folder(f), src) || leavesFolder(to, folder(f), dst)) {
        qWarning() << "storage: rename outside the folder refused:" << from << "to" << to;
        return false;
    }
    if (!QFileInfo::exists(src) || !ensureParent(dst)) return false;
    std::error_code ec;
    std::filesystem::rename(src.toStdString(), dst.toStdString(), ec);
    if (ec) qWarning() << "storage: rename" << src << "to" << dst << "failed:" << ec.message().c_str();
    return !ec;
}

bool Storage::remove(const QString& name, Folder f) {
    if (!writable(f, QStringLiteral("remove"), name)) return false;
    const QString p = path(name, f);
    if (p == folder(f)) return false;
    if (leavesFolder(name, folder(f), p)) {
        qWarning() << "storage: remove outside the folder refused:" << name;
        return false;
    }
    const QFileInfo fi(p);
    if (fi.isDir() && !fi.isSymLink()) return QDir(p).removeRecursively();
    if (!fi.exists() && !fi.isSymLink()) return false;
    return QFile::remove(p);
}

bool Storage::makeFolder(const QString& name, Folder f) {
    if (!writable(f, QStringLiteral("makeFolder"), name)) return false;
    return QDir().mkpath(path(name, f));
}

bool Storage::copyFile(const QString& from, Folder fromFolder, const QString& to, Folder toFolder) {
    if (!writable(toFolder, QStringLiteral("copyFile"), to)) return false;
    const auto bytes = readBytes(from, fromFolder);
    if (!bytes) return false;
    return atomicWrite(path(to, toFolder), *bytes);
}

std::optional<QString> Storage::keepAside(const QString& name, Folder f) {
    const QFileInfo info(name);
    const QString dir = info.path() == QLatin1String(".") ? QString() : info.path() + QLatin1Char('/');
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = dir + info.completeBaseName() + QStringLiteral("_unreadable");
    for (int n = 1; n < 1000; ++n) {
        const QString aside = stem + (n == 1 ? QString() : QStringLiteral("_%1").arg(n)) + suffix;
        if (exists(aside, f)) continue;
        if (!copyFile(name, f, aside, f)) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

std::optional<QJsonDocument> Storage::loadJson(const QString& name, Folder f) const {
    const auto bytes = readBytes(name, f);
    if (!bytes) return std::nullopt;
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(*bytes, &err);
    if (err.error != QJsonParseError::NoError || doc.isNull()) {
        qWarning() << "storage: not JSON:" << path(name, f) << err.errorString();
        return std::nullopt;
    }
    return doc;
}

std::optional<QJsonObject> Storage::loadTable(const QString& name, Folder f) const {
    const auto doc = loadJson(name, f);
    if (!doc || !doc->isObject()) return std::nullopt;
    return doc->object();
}

bool Storage::saveTable(const QJsonObject& record, const QString& name, Folder f) {
    return saveJson(QJsonDocument(record), name, f);
}

bool Storage::saveJson(const QJsonDocument& doc, const QString& name, Folder f) {
    if (!writable(f, QStringLiteral("save"), name)) return false;
    return atomicWrite(path(name, f), doc.toJson(QJsonDocument::Indented));
}

std::optional<QByteArray> Storage::readBytes(const QString& name, Folder f) const {
    QFile in(path(name, f));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

std::optional<QString> Storage::readText(const QString& name, Folder f) const {
    const auto bytes = readBytes(name, f);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

bool Storage::writeText(const QString& name, const QString& text, Folder f) {
    return writeBytes(name, text.toUtf8(), f);
}

bool Storage::writeBytes(const QString& name, const QByteArray& bytes, Folder f) {
    if (!writable(f, QStringLiteral("write"), name)) return false;
    return atomicWrite(path(name, f), bytes);
}

bool Storage::appendLine(const QString& name, const QString& line, Folder f) {
    return appendText(name, line + QLatin1Char('\n'), f);
}

bool Storage::appendText(const QString& name, const QString& text, Folder f) {
    if (!writable(f, QStringLiteral("append"), name)) return false;
    return appendBytes(path(name, f), text.toUtf8());
}

bool Storage::appendOnNewLine(const QString& name, const QString& text, Folder f) {
    if (!writable(f, QStringLiteral("append"), name)) return false;
    return appendBytes(path(name, f), text.toUtf8(), true);
}

} // namespace plat
