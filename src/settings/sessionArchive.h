#pragma once
// The session-data archive behind the About tab's "Archive" link: every CSV
// file of the documents folder goes into one zip archive
// "sessionData_<yymmdd_HHMMSS>.zip" in the documents folder, which is handed
// to the mail composer (Android at once; elsewhere the user chooses "Email"
// or "Files") or to the device's file export.
//
// The session files are deleted only once the archive holding them has been
// handed on for good: the export reported where the file went, or the mail
// composer reported the mail sent (a discarded mail, a failed export or a
// composer that could not open deletes nothing). Only the session CSV files
// ("sessionData_<yymmdd_HHMMSS>.csv") that are in the archive are deleted;
// the pillars table, the headband's raw-data file and any other CSV file go
// into the archive but stay on the device. An archive never replaces another:
// a second one made in the same second is "..._2.zip", and so on.
//
// The app context owns the module, so a hand-over that completes after the
// settings overlay closed still finishes its deletion.
#include "platform/scope.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ActivityIndicator;

namespace plat {
class Device;
class Scheduler;
class Storage;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace settings {

class SessionArchive {
public:
    static constexpr const char* kMailSubject = "My Archived Session Data";
    static constexpr const char* kZipType = "application/zip";

    struct Deps {
        plat::Storage& storage;              // the documents folder
        plat::Scheduler& scheduler;          // the local time of the archive's name
        plat::Device& device;                // mail composer and file export
        tavrik::TavrikLib* toolkit = nullptr;   // the alerts; absent: "Email" is taken at once
        ActivityIndicator* busy = nullptr;   // the busy overlay; may be absent
        std::function<bool()> isSampling;    // a session runs: the link does nothing
        bool isAndroid = false;              // the mail composer opens at once, without a choice
        QString archiveMailAddress;          // the recipient proposed in the mail (configuration)
    };

    // Idle; Archiving (the zip is being made, the busy overlay is up);
    // Choosing (the "Share" alert waits); HandingOver (mail or export open).
    enum class Stage { Idle, Archiving, Choosing, HandingOver };

    explicit SessionArchive(Deps deps);
    SessionArchive(const SessionArchive&) = delete;
    SessionArchive& operator=(const SessionArchive&) = delete;

    // The "Archive" link: nothing while a session runs or an archive is
    // under way; the alert "No Session Data Available To Archive" when there
    // is no CSV file; otherwise the archive is made and handed on.
    void clickOnArchive();
    // "email" or "files": hands the latest archive on.
    void shareZipFileNow(const QString& how);

    Stage stage() const { return stage_; }
    // The latest archive's file name, and the files that went into it.
    QString lastArchive() const { return zipName_; }
    QStringList archivedFiles() const { return archived_; }

    // --- rules ---
    // A session CSV file of the training screen: "sessionData_" + six digits
    // + "_" + six digits + ".csv", or with "_N" before ".csv" for a later
    // session that started in the same second.
    static bool isSessionCsv(const QString& name);
    // "sessionData_<stamp>.zip", or "sessionData_<stamp>_N.zip" with the
    // smallest N from 2 that no file takes, so no archive is replaced.
    static QString archiveName(const QString& stamp, const std::function<bool(const QString&)>& exists);

private:
    void onArchiveCompressed(const std::optional<QStringList>& archived);
    void removeArchivedFiles();
    void finish();
    void startBusy();
    void stopBusy();

    Deps deps_;
    Stage stage_ = Stage::Idle;
    QString zipName_;
    QStringList archived_;
    // The liveness of the answers that the device and the alert give later.
    QObject receiver_;
    plat::Scope scope_{deps_.scheduler};   // last: the archiver's report and the hand-over's answer
};

} // namespace settings
