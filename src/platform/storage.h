#pragma once
// The app's file system: four base folders and the table store.
//
// Names are relative to a base folder and may hold sub-folders
// ("sessions/250105_090000.csv"); an absolute name is used as it stands.
// The resource folder holds the app's own read-only files: nothing here
// writes, renames or removes inside it.
//
// Whole-file writes (saveTable, saveJson, writeText, writeBytes, copyFile)
// go to a temporary file next to the target that replaces it only once it is
// complete and synced, so a crash or a full disk never leaves a half-written
// file: the old one stays. appendLine, appendText and appendOnNewLine open the
// file in append mode and only add bytes at its end.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace plat {

enum class Folder { Documents, Temporary, Caches, Resource };

struct StorageFolders {
    // Empty means the default: documents under the platform's app-data
    // location ("<AppData>/Documents"), temporary and caches under the
    // platform's temporary and cache locations, resources in the folder the
    // build fills.
    QString documents;
    QString temporary;
    QString caches;
    QString resources;
};

class Storage {
public:
    explicit Storage(StorageFolders folders = {});

    // The absolute path of a base folder (without a trailing slash).
    QString folder(Folder f) const;
    // The platform's private data folder of the app, which holds the default
    // documents folder (and the deployment's configuration file).
    static QString appDataFolder();
    // The absolute path of a name inside a base folder.
    QString path(const QString& name, Folder f = Folder::Documents) const;

    bool exists(const QString& name, Folder f = Folder::Documents) const;
    bool isFolder(const QString& name, Folder f = Folder::Documents) const;
    // Entries (files and folders) of a folder, sorted by name; empty when it is missing.
    QStringList list(const QString& subfolder = {}, Folder f = Folder::Documents) const;
    // Moves a file or folder; an existing file at `to` is replaced.
    bool rename(const QString& from, const QString& to, Folder f = Folder::Documents);
    // Removes a file, or a folder with everything in it. The base folder itself is never removed.
    bool remove(const QString& name, Folder f = Folder::Documents);
    // Makes a folder and any missing parents; true when it exists afterwards.
    bool makeFolder(const QString& name, Folder f = Folder::Documents);
    // Copies a file (atomically replacing the target).
    bool copyFile(const QString& from, Folder fromFolder, const QString& to, Folder toFolder = Folder::Documents);
    // Copies a file the app cannot read beside it before the app writes its
    // own in its place: "name_unreadable.ext", or "name_unreadable_2.ext"
    // and so on when that is taken, so that no earlier copy is replaced.
    // The copy's name; nothing when it could not be made.
    std::optional<QString> keepAside(const QString& name, Folder f = Folder::Documents);

    // --- the table store ---
    // A JSON object; nothing when the file is missing, unreadable, not JSON or not an object.
    std::optional<QJsonObject> loadTable(const QString& name, Folder f = Folder::Documents) const;
    // Any JSON document (object or array); nothing when missing, unreadable or not JSON.
    std::optional<QJsonDocument> loadJson(const QString& name, Folder f = Folder::Documents) const;
    // Saves the record whole, atomically; false when it could not be written.
    bool saveTable(const QJsonObject& record, const QString& name, Folder f = Folder::Documents);
    bool saveJson(const QJsonDocument& doc, const QString& name, Folder f = Folder::Documents);

    // --- text and bytes ---
    std::optional<QString> readText(const QString& name, Folder f = Folder::Documents) const;
    std::optional<QByteArray> readBytes(const QString& name, Folder f = Folder::Documents) const;
    bool writeText(const QString& name, const QString& text, Folder f = Folder::Documents);
    bool writeBytes(const QString& name, const QByteArray& bytes, Folder f = Folder::Documents);
    // Adds line + "\n" at the end of the file (made when missing).
    bool appendLine(const QString& name, const QString& line, Folder f = Folder::Documents);
    bool appendText(const QString& name, const QString& text, Folder f = Folder::Documents);
    // Adds text at the end of the file (made when missing) on a line of its
    // own: a file whose last byte is not a line feed (its last line cut
    // short) gets one first, so the cut line stays one line and the text's
    // lines are whole.
    bool appendOnNewLine(const QString& name, const QString& text, Folder f = Folder::Documents);

private:
    bool writable(Folder f, const QString& what, const QString& name) const;
    StorageFolders folders_;
};

} // namespace plat
