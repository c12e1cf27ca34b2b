#pragma once
// The headband plugin: the app's link to the EEG headband.
//
// Every operation is fire-and-forget. Answers and data come back later, on
// the app's event loop, as OrvellEvent records handed to the listener; never
// inside the call that asked for them. Implementations: the inert object
// (every operation does nothing, no events), the simulated headband
// (headband_sim.h) and, later, a real Bluetooth LE link behind the same
// interface.
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>

namespace plat {

struct OrvellEvent {
    int index = 0;   // the event code (OrvellCode)
    QString data;    // a number, a flag or comma-separated values
    bool operator==(const OrvellEvent&) const = default;
};

// Event codes and the form of their data text.
namespace OrvellCode {
inline constexpr int BLUETOOTHUPDATE = 1000;   // Bluetooth state "0".."5", "1" ready
inline constexpr int ORVELLCONNECT = 1500;     // "1" connected, "0" not
inline constexpr int LOADEDPROFILE = 2100;     // the profile name, e.g. "EEG"
inline constexpr int STATES = 7300;            // 23 whole numbers 0..2
inline constexpr int BANDLEVELS = 7400;        // nine band levels
inline constexpr int BANDNAMES = 7425;         // nine band names
inline constexpr int BANDDATA = 7450;          // 23 values, "delta".."deepAlpha"
inline constexpr int BATTERYLEVEL = 8000;      // "state,voltage,percent"
inline constexpr int SIGNALQUALITY = 8100;     // a number 0..100
inline constexpr int SENSOROFF = 8200;         // "left,right", "1" touching
inline constexpr int CONTACT = 8300;           // 12 comma values per record
inline constexpr int MASTERGAIN = 8400;        // the gain 5..100
inline constexpr int MEANFREQUENCY = 8500;     // nine comma numbers
inline constexpr int PEAKFREQUENCY = 8600;     // Hz as text
inline constexpr int RSSI = 8800;              // dBm
inline constexpr int LIBRARYVERSION = 9000;
inline constexpr int FIRMWAREVERSION = 9100;
inline constexpr int SERIALNUMBER = 9400;
inline constexpr int DEVICELIST = 9800;        // serials, comma-separated
inline constexpr int LOGININFO = 9900;         // "userID,authID"
inline constexpr int PERMISSION = 9910;        // "0" refused, else granted
inline constexpr int LOCATIONSERVICE = 9920;   // "0" off
inline constexpr int PAIRINGMODE = 9950;       // "1" entered, "0" left
}   // namespace OrvellCode

// The log-in record handed to the plugin after log-in (two empty texts after log-out).
struct OrvLogin {
    QString userID;
    QString authID;
};

class OrvBluetooth {
public:
    using Listener = std::function<void(const OrvellEvent&)>;

    virtual ~OrvBluetooth() = default;

    // Where events go from now on (the app-wide "orvell" listener).
    void setListener(Listener listener) { listener_ = std::move(listener); }
    bool hasListener() const { return static_cast<bool>(listener_); }

    virtual void init(Listener listener) = 0;
    virtual void registerCallback(Listener listener) = 0;
    virtual void orvGetPermission() = 0;
    virtual void orvOpen(int mode) = 0;                      // 0 the headband, 1 the plugin's simulated one
    virtual void orvClose() = 0;
    virtual void orvLoadProfile(const QString& profile) = 0; // "EEG"
    virtual void orvConnect() = 0;
    virtual void orvDisconnect() = 0;
    virtual void orvStartSampling(int profileSize) = 0;      // 22
    virtual void orvStopSampling() = 0;
    virtual void orvbtnStartLoginput() = 0;
    virtual void orvConfig(const QVariantMap& config) = 0;
    virtual void orvSetMasterGain(int gain) = 0;             // 5..100
    virtual void orvGetMasterGain() = 0;
    virtual void orvSetSignalGain(int gain) = 0;
    virtual void orvGetSignalGain() = 0;
    virtual void orvSetInternalBoost(bool on) = 0;
    virtual void orvResetPair() = 0;
    virtual void orvPairWith(const QString& serial) = 0;
    virtual void orvStopDiscovery() = 0;
    virtual void orvFindOrvell() = 0;
    virtual void orvaddWayPoint(const QString& label) = 0;
    virtual void orvPowerDown() = 0;
    virtual void orvGetLibraryVersion() = 0;
    virtual void orvGetFirmwareVersion() = 0;
    virtual void orvOpenWiFiSettings() = 0;
    virtual void orvGetLogin() = 0;
    virtual void orvSetLogin(const OrvLogin& login) = 0;
    virtual void orvStartSession() = 0;
    virtual void orvStopSession() = 0;
    virtual void orvSetSaveRawDataFile(bool on) = 0;
    virtual void orvGetBFV() = 0;

protected:
    const Listener& listener() const { return listener_; }

private:
    Listener listener_;
};

// Stands in for the plugin in the desktop simulator, where the app makes its
// own synthetic feed: every operation does nothing and no event ever comes.
class OrvBluetoothInert : public OrvBluetooth {
public:
    void init(Listener) override {}
    void registerCallback(Listener) override {}
    void orvGetPermission() override {}
    void orvOpen(int) override {}
    void orvClose() override {}
    void orvLoadProfile(const QString&) override {}
    void orvConnect() override {}
    void orvDisconnect() override {}
    void orvStartSampling(int) override {}
    void orvStopSampling() override {}
    void orvbtnStartLoginput() override {}
    void orvConfig(const QVariantMap&) override {}
    void orvSetMasterGain(int) override {}
    void orvGetMasterGain() override {}
    void orvSetSignalGain(int) override {}
    void orvGetSignalGain() override {}
    void orvSetInternalBoost(bool) override {}
    void orvResetPair() override {}
    void orvPairWith(const QString&) override {}
    void orvStopDiscovery() override {}
    void orvFindOrvell() override {}
    void orvaddWayPoint(const QString&) override {}
    void orvPowerDown() override {}
    void orvGetLibraryVersion() override {}
    void orvGetFirmwareVersion() override {}
    void orvOpenWiFiSettings() override {}
    void orvGetLogin() override {}
    void orvSetLogin(const OrvLogin&) override {}
    void orvStartSession() override {}
    void orvStopSession() override {}
    void orvSetSaveRawDataFile(bool) override {}
    void orvGetBFV() override {}
};

// The band names as the headband reports them (BANDNAMES), in band order.
QString orvBandNamesText();

}   // namespace plat
