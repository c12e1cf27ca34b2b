#pragma once
// The charging popup: a headband on its charger reports 4.5 V or more. While
// it does, a popup shows a running timer, the battery line and a guide to
// when 80, 90 and 100 % will be reached; between reports the battery line
// counts the charge up by the guide's rates. A report below 4.5 V or "Ok"
// closes it.
#include "headband/orvell_lib.h"
#include "platform/scope.h"

#include <QString>
#include <memory>
#include <optional>

namespace headband {

// The headband object's battery fields at a report.
struct BatteryReport {
    QString batteryLevel;                       // voltage text
    double batteryPercentage = 100;
    // The values before this report; none before the first.
    std::optional<QString> lastBatteryLevel;
    std::optional<double> lastBatteryPercentage;
    std::optional<QString> lastBatteryState;
};

class BatteryInfo {
public:
    static constexpr double kChargerVolts = 4.5;
    static constexpr int kSecondsPerPercentTo80 = 24;
    static constexpr int kSecondsPerStage = 4500;   // 80 to 90 %, and 90 to 100 %

    struct Deps {
        plat::Scheduler& scheduler;
        const AppStrings& strings;
        ShowAlert showAlert;   // the toolkit's modal alert (orvell_lib.h); empty: no popup
    };
    explicit BatteryInfo(Deps deps);
    BatteryInfo(const BatteryInfo&) = delete;
    BatteryInfo& operator=(const BatteryInfo&) = delete;

    // Shows, refreshes or removes the popup from a battery report.
    void updateBatteryInfo(const BatteryReport& report);

    // --- state ---
    bool isOpen() const { return static_cast<bool>(chargingDevicePopup_); }
    int chargingTime() const { return chargingTime_; }
    bool timerRunning() const;
    QString batteryPercentageTxt() const { return batteryPercentageTxt_; }
    // The simulated values of the count-up and the stages left, in seconds.
    QString voltage() const { return voltage_; }
    double percentage() const { return percentage_; }
    QString state() const { return state_; }
    int timeFor80() const { return timeFor80_; }
    int timeFor90() const { return timeFor90_; }
    int timeFor100() const { return timeFor100_; }

    // The guide text for a starting percentage ("" at 100 % or more).
    static QString chargingGuide(double percent);

private:
    void open(const BatteryReport& report);
    void tick();
    void close();
    void setBatteryLine(const QString& text);
    void stopTimer();

    plat::Scheduler& scheduler_;
    const AppStrings& strings_;
    ShowAlert showAlert_;

    QString voltage_ = QStringLiteral("0");
    double percentage_ = 0;
    QString state_ = QStringLiteral("unknown");
    int timeFor80_ = 0, timeFor90_ = 0, timeFor100_ = 0;
    int totalTime_ = 0;

    std::shared_ptr<AlertView> chargingDevicePopup_;
    QString batteryPercentageTxt_;
    plat::TimerHandle chargingTimer_;
    int chargingTime_ = 0;
    plat::Scope scope_{scheduler_};   // the charging count-up
};

} // namespace headband
