/*
 * Stands in for the headband by turning each operation into a line of text and doing nothing else.
 * Commands from the app end up in calls, where a test reads them back in order. Events go the
 * other way: init() stores the listener, and send() passes it a code and data. No operation
 * answers by itself, so a test must send each reply it wants the app to see.
 */
#pragma once
// A headband plugin for tests: records every operation as "name" or
// "name(argument)", in order, and hands events to the listener on demand.
#include "platform/orv_bluetooth.h"

#include <QStringList>

class RecordingPlugin final : public plat::OrvBluetooth {
public:
    // Grows for the plugin's whole life unless a test clears it, so counts include operations from
    // start-up.
    QStringList calls;

    // Runs the listener before returning, so its effects, including new entries in calls, are
    // there on the next line. Before init() has stored a listener the event is dropped.
    void send(int code, const QString& data) {
        if (listener()) listener()({code, data});
    }
    // Matches whole entries, argument included: after orvOpen(1) and orvOpen(2),
    // count("orvOpen(1)") is 1 and count("orvOpen") is 0.
    int count(const QString& call) const { return int(calls.count(call)); }

    void init(Listener l) override { calls << "init"; setListener(std::move(l)); }
    // Leaves the listener from init() in place; the one passed here is not kept.
    void registerCallback(Listener) override { calls << "registerCallback"; }
    void orvGetPermission() override { calls << "orvGetPermission"; }
    void orvOpen(int m) override { calls << QString("orvOpen(%1)").arg(m); }
    void orvClose() override { calls << "orvClose"; }
    void orvLoadProfile(const QString& p) override { calls << "orvLoadProfile(" + p + ")"; }
    void orvConnect() override { calls << "orvConnect"; }
    void orvDisconnect() override { calls << "orvDisconnect"; }
    void orvStartSampling(int n) override { calls << QString("orvStartSampling(%1)").arg(n); }
    void orvStopSampling() override { calls << "orvStopSampling"; }
    void orvbtnStartLoginput() override { calls << "orvbtnStartLoginput"; }
    // The map's contents are not recorded, only that the call came.
    void orvConfig(const QVariantMap&) override { calls << "orvConfig"; }
    void orvSetMasterGain(int g) override { calls << QString("orvSetMasterGain(%1)").arg(g); }
    void orvGetMasterGain() override { calls << "orvGetMasterGain"; }
    void orvSetSignalGain(int g) override { calls << QString("orvSetSignalGain(%1)").arg(g); }
    void orvGetSignalGain() override { calls << "orvGetSignalGain"; }
    // arg() formats the bool as a number, so the entry ends in (1) or (0).
    void orvSetInternalBoost(bool on) override { calls << QString("orvSetInternalBoost(%1)").arg(on); }
    void orvResetPair() override { calls << "orvResetPair"; }
    void orvPairWith(const QString& s) override { calls << "orvPairWith(" + s + ")"; }
    void orvStopDiscovery() override { calls << "orvStopDiscovery"; }
    void orvFindOrvell() override { calls << "orvFindOrvell"; }
    void orvaddWayPoint(const QString& w) override { calls << "orvaddWayPoint(" + w + ")"; }
    void orvPowerDown() override { calls << "orvPowerDown"; }
    void orvGetLibraryVersion() override { calls << "orvGetLibraryVersion"; }
    void orvGetFirmwareVersion() override { calls << "orvGetFirmwareVersion"; }
    void orvOpenWiFiSettings() override { calls << "orvOpenWiFiSettings"; }
    void orvGetLogin() override { calls << "orvGetLogin"; }
    void orvSetLogin(const plat::OrvLogin&) override { calls << "orvSetLogin"; }
    void orvStartSession() override { calls << "orvStartSession"; }
    void orvStopSession() override { calls << "orvStopSession"; }
    void orvSetSaveRawDataFile(bool on) override { calls << QString("orvSetSaveRawDataFile(%1)").arg(on); }
    void orvGetBFV() override { calls << "orvGetBFV"; }
};
