#pragma once
// A fresh App per test: a temporary documents folder, virtual time, a
// private secrets file, no audio output and no configuration file.
#include "core/App.h"
#include "platform/orv_bluetooth.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A headband plugin that records the name of every operation called, in order.
class RecordingPlugin final : public plat::OrvBluetooth {
public:
    QStringList calls;

#define SOLVANE_RECORD(name, params) \
    void name params override { calls << QStringLiteral(#name); }
    SOLVANE_RECORD(init, (Listener))
    SOLVANE_RECORD(registerCallback, (Listener))
    SOLVANE_RECORD(orvGetPermission, ())
    SOLVANE_RECORD(orvClose, ())
    SOLVANE_RECORD(orvLoadProfile, (const QString&))
    SOLVANE_RECORD(orvConnect, ())
    SOLVANE_RECORD(orvDisconnect, ())
    SOLVANE_RECORD(orvStartSampling, (int))
    SOLVANE_RECORD(orvStopSampling, ())
    SOLVANE_RECORD(orvbtnStartLoginput, ())
    SOLVANE_RECORD(orvConfig, (const QVariantMap&))
    SOLVANE_RECORD(orvSetMasterGain, (int))
    SOLVANE_RECORD(orvGetMasterGain, ())
    SOLVANE_RECORD(orvSetSignalGain, (int))
    SOLVANE_RECORD(orvGetSignalGain, ())
    SOLVANE_RECORD(orvSetInternalBoost, (bool))
    SOLVANE_RECORD(orvResetPair, ())
    SOLVANE_RECORD(orvPairWith, (const QString&))
    SOLVANE_RECORD(orvStopDiscovery, ())
    SOLVANE_RECORD(orvFindOrvell, ())
    SOLVANE_RECORD(orvaddWayPoint, (const QString&))
    SOLVANE_RECORD(orvPowerDown, ())
    SOLVANE_RECORD(orvGetLibraryVersion, ())
    SOLVANE_RECORD(orvGetFirmwareVersion, ())
    SOLVANE_RECORD(orvOpenWiFiSettings, ())
    SOLVANE_RECORD(orvGetLogin, ())
    SOLVANE_RECORD(orvSetLogin, (const plat::OrvLogin&))
    SOLVANE_RECORD(orvStartSession, ())
    SOLVANE_RECORD(orvStopSession, ())
    SOLVANE_RECORD(orvSetSaveRawDataFile, (bool))
    SOLVANE_RECORD(orvGetBFV, ())
#undef SOLVANE_RECORD
    void orvOpen(int mode) override { calls << QStringLiteral("orvOpen(%1)").arg(mode); }
};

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
    // Lets seconds of virtual time pass, running every timer and frame due.
    void advance(double seconds);

    // The recording plugin of the next App made with withRecordingPlugin.
    RecordingPlugin* plugin = nullptr;
    AppOptions withRecordingPlugin(AppOptions opts);

    QString documentsDir() const { return tmp.filePath(QStringLiteral("Documents")); }

    QTemporaryDir tmp;
    std::unique_ptr<App> app;
};
