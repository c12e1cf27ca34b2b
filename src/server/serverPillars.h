#pragma once
// Posts a lifestyle-pillars entry to the legacy server ("/PerformancePillars"),
// asking first for a note when told to, keeps the pillars CSV file and tells
// the user the outcome. Every call is gated by the server state
// (serverUtils): while it is not "Server OK", outside assessment mode a
// warning alert names the first missing condition; the entry then exists
// only on the device.
//
// The completion callback runs exactly once per call: at once when the gate
// is closed or no note is asked, else once the note is sent. A note never
// shifts the CSV's columns: commas and line breaks in it become blanks.
#include "cloud/serviceConfig.h"
#include "core/utils.h"
#include "platform/platform.h"
#include "platform/scope.h"

#include <QJsonObject>
#include <QSet>
#include <functional>

struct AppState;
class SettingsData;
namespace tavrik {
class TavrikLib;
}

namespace server {

class serverPillars {
public:
    static constexpr int kOutcomeAlertMs = 5000;
    struct Deps {
        plat::Platform& platform;      // http, storage
        AppState& state;
        SettingsData& settings;        // user_token, userName, saveSessionData
        cloud::ServiceConfig config;   // legacyServerUrl
        tavrik::TavrikLib* toolkit = nullptr;          // alerts and the note box; may be absent
        std::function<utils::CloudDeps()> cloudDeps;   // the CSV upload; may be empty
    };
    explicit serverPillars(Deps deps);
    ~serverPillars();
    serverPillars(const serverPillars&) = delete;
    serverPillars& operator=(const serverPillars&) = delete;

    void sendPillarsData(QJsonObject entry, bool askNote, std::function<void()> done = {});

    // The note as one CSV field.
    static QString csvField(const QString& text);
    // What the last post's reply was classified as ("" before any).
    QString lastPacketState() const { return lastPacketState_; }

private:
    void post(const QJsonObject& entry);
    void outcomeAlert(const QString& title, const QString& line, bool warning);
    bool inAssessment() const;

    Deps deps_;
    QSet<int> pending_;
    QString lastPacketState_;
    plat::Scope scope_{deps_.platform};
};

} // namespace server
