#pragma once
// What a headless test or fuzz program sets before it makes its application
// object: offscreen unless told otherwise, a private runtime folder, and the
// standard folders kept away from the user's own app data.
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

inline void prepareHeadlessProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-xdg");
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toUtf8());
    }
    QStandardPaths::setTestModeEnabled(true);
}
