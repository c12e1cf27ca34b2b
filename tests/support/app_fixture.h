#pragma once
// A fresh App per test: a temporary documents folder, virtual time, a
// private secrets file, no audio output and no configuration file.
#include "app/App.h"
#include "platform/orv_bluetooth.h"
#include "support/recording_plugin.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class AppFixture : public ::testing::Test {
protected:
    // Options for an App in this test's folders: documents under the
    // temporary folder, virtual time, the named device.
    AppOptions options(const QString& device = QStringLiteral("desktop")) const;
    // Makes a fresh App (replacing the one before; the documents folder stays).
    App& makeApp(AppOptions opts);
    App& makeApp() { return makeApp(options()); }
    // Makes a fresh App with the app's scenes and runs its start-up.
    App& startApp(AppOptions opts);
    App& startApp() { return startApp(options()); }
    // Lets seconds of virtual time pass, running every timer and frame due;
    // the platform's background saves are on disk when it returns.
    void advance(double seconds);

    // The recording plugin of the next App made with withRecordingPlugin.
    RecordingPlugin* plugin = nullptr;
    AppOptions withRecordingPlugin(AppOptions opts);

    QString documentsDir() const { return tmp.filePath(QStringLiteral("Documents")); }

    QTemporaryDir tmp;
    std::unique_ptr<App> app;
};
