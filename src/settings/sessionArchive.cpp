#include "settings/sessionArchive.h"

#include "core/activityIndicator.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/archive.h"
#include "platform/device.h"
#include "platform/scheduler.h"
#include "platform/storage.h"

#include <QPointer>
#include <QRegularExpression>
#include <QtDebug>

namespace settings {

namespace {
const QString kEmail = QStringLiteral("email");
const QString kFiles = QStringLiteral("files");
} // namespace

SessionArchive::SessionArchive(Deps deps) : deps_(std::move(deps)) {}

bool SessionArchive::isSessionCsv(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^sessionData_\\d{6}_\\d{6}(_\\d+)?\\.csv$"));
    return re.match(name).hasMatch();
}

QString SessionArchive::archiveName(const QString& stamp, const std::function<bool(const QString&)>& exists) {
    return utils::firstFreeName(QStringLiteral("sessionData_") + stamp, QStringLiteral(".zip"), exists);
}

void SessionArchive::startBusy() {
    if (deps_.busy) deps_.busy->start();
}

void SessionArchive::stopBusy() {
    if (deps_.busy) deps_.busy->stop();
}

void SessionArchive::clickOnArchive() {
    if (deps_.isSampling && deps_.isSampling()) return;
    // The busy overlay takes every touch meanwhile; a press from elsewhere
    // (a script, a second link) must not start a second archive either.
    if (stage_ != Stage::Idle) return;
    startBusy();
    const QStringList files = utils::getCsvFileNameList(deps_.storage);
    if (files.isEmpty()) {
        stopBusy();
        if (deps_.toolkit) {
            tavrik::AlertOptions o;
            o.title = QStringLiteral("Alert");
            o.message1 = QString();
            o.message2 = QStringLiteral("No Session Data Available To Archive");
            o.button1 = QStringLiteral("Ok");
            o.warning = true;
            deps_.toolkit->showAlert(o);
        }
        return;
    }
    stage_ = Stage::Archiving;
    archived_.clear();
    zipName_ = archiveName(deps_.scheduler.date(QStringLiteral("%y%m%d_%H%M%S")),
                           [this](const QString& n) { return deps_.storage.exists(n); });
    // The archiver reports later, once the present touch is over.
    scope_.later([this, files] {
        std::vector<plat::ZipSource> sources;
        for (const QString& f : files) sources.push_back({f, deps_.storage.path(f)});
        const QString zipPath = deps_.storage.path(zipName_);
        QString error;
        if (!plat::createZip(zipPath, sources, &error)) {
            qWarning().noquote() << "archive: could not make" << zipName_ << ":" << error;
            return onArchiveCompressed(std::nullopt);
        }
        // What went in, as the archive itself lists it.
        const auto entries = plat::listZip(zipPath, &error);
        if (!entries) return onArchiveCompressed(std::nullopt);
        QStringList names;
        for (const plat::ZipEntryInfo& e : *entries) names << e.name;
        onArchiveCompressed(names);
    });
}

void SessionArchive::onArchiveCompressed(const std::optional<QStringList>& archived) {
    stopBusy();
    if (!archived) return finish();
    archived_ = *archived;
    if (deps_.isAndroid || !deps_.toolkit) return shareZipFileNow(kEmail);
    stage_ = Stage::Choosing;
    tavrik::AlertOptions o;
    o.title = QStringLiteral("Share");
    o.message1 = QString();
    o.message2 = QStringLiteral("How you want to share session data file?");
    o.button1 = QStringLiteral("Email");
    o.button2 = QStringLiteral("Files");
    QPointer<QObject> alive(&receiver_);
    o.onComplete = [this, alive](const tavrik::ButtonRelease& r) {
        if (alive) shareZipFileNow(r.id == 2 ? kFiles : kEmail);
    };
    deps_.toolkit->showAlert(o);
}

void SessionArchive::shareZipFileNow(const QString& how) {
    if (zipName_.isEmpty() || archived_.isEmpty()) return finish();
    stage_ = Stage::HandingOver;
    const QString zipPath = deps_.storage.path(zipName_);
    QPointer<QObject> alive(&receiver_);
    if (how == kFiles) {
        startBusy();
        deps_.device.exportFile(zipPath, zipName_, [this, alive](const QString& destination) {
            if (!alive) return;
            stopBusy();
            if (!destination.isEmpty()) removeArchivedFiles();
            finish();
        });
        return;
    }
    plat::MailMessage mail;
    if (!deps_.archiveMailAddress.isEmpty()) mail.to << deps_.archiveMailAddress;
    mail.subject = QString::fromLatin1(kMailSubject);
    mail.attachments << zipPath;
    deps_.device.composeMail(mail, [this, alive](bool sent) {
        if (!alive) return;
        // A discarded mail, or a composer that could not open, keeps every file.
        if (sent) removeArchivedFiles();
        finish();
    });
}

void SessionArchive::removeArchivedFiles() {
    for (const QString& name : archived_) {
        if (!isSessionCsv(name) || !deps_.storage.exists(name)) continue;
        if (!deps_.storage.remove(name)) qWarning().noquote() << "archive: could not delete" << name;
    }
}

void SessionArchive::finish() { stage_ = Stage::Idle; }

} // namespace settings
