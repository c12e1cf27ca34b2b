/*
 * Drives a popup that follows a charge: reports open, refresh or close it, and a one-second timer
 * counts a simulated charge up in between. updateBatteryInfo is the way in, and whether
 * chargingDevicePopup_ is set decides if a report opens a popup or refreshes it. open() splits the
 * missing charge into up to three countdowns in seconds, which tick() empties in order, deriving
 * percentage and voltage from the seconds left. close() serves both a report below the charger
 * voltage and the popup's own button, so it must stand being entered twice.
 */
#include "headband/batteryInfo.h"

#include "core/appStrings_lib.h"
#include "core/utils.h"

#include <cmath>

namespace headband {

namespace {

QString T(int seconds) { return utils::sec2HourMin(seconds); }
QString num(double v) { return utils::numberToText(v); }
// Text that is no number gives 0, which is below kChargerVolts, so an unreadable level counts as
// off the charger.
double volts(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

BatteryInfo::BatteryInfo(Deps deps)
    : scheduler_(deps.scheduler), strings_(deps.strings), showAlert_(std::move(deps.showAlert)) {}

bool BatteryInfo::timerRunning() const { return scope_.isActive(chargingTimer_); }

// The times are cumulative from now, not per stage. At 50 % the first is 30 * 24 = 720 s, then 720
// + 4500 = 5220 s for 90 % and 9720 s for 100 %.
QString BatteryInfo::chargingGuide(double p) {
    const QString head = QStringLiteral("Charging Guide\n");
    if (p < 80) {
        const int t80 = int(std::lround((80 - p) * kSecondsPerPercentTo80));
        return head + T(t80) + QStringLiteral(" = 80%  \n") + T(t80 + kSecondsPerStage) + QStringLiteral(" = 90%\n") +
               T(t80 + 2 * kSecondsPerStage) + QStringLiteral(" = 100%");
    }
    if (p < 90) {
        // 450 s per percent is kSecondsPerStage spread over ten percent: from 85 % it takes 2250 s
        // to 90 % and 6750 s to 100 %.
        const int t90 = int(std::lround((90 - p) * 450));
        return head + T(t90) + QStringLiteral(" = 90%\n") + T(t90 + kSecondsPerStage) + QStringLiteral(" = 100%");
    }
    if (p < 100) return head + T(int(std::lround((100 - p) * 450))) + QStringLiteral(" = 100%");
    return {};
}

void BatteryInfo::updateBatteryInfo(const BatteryReport& report) {
    if (volts(report.batteryLevel) < kChargerVolts) {
        if (isOpen()) close();
        return;
    }
    if (!isOpen()) {
        open(report);
        return;
    }
    // Only the text changes here: percentage_ and the stage countdowns keep their course, so the
    // next tick writes the simulated figure again.
    setBatteryLine(QStringLiteral("Battery : ") + num(report.batteryPercentage) + QStringLiteral("%"));
    if (report.batteryPercentage >= 100) {
        chargingDevicePopup_->setTitle(strings_.GetAppString(QStringLiteral("ORVELL CHARGED")));
        chargingDevicePopup_->setBackground(QStringLiteral("purpleLight"));
        chargingDevicePopup_->setTitleIcon(QStringLiteral("success.png"));
        // The timer has to stop here, or the next tick would write a running time over the zero
        // shown below.
        chargingTime_ = 0;
        stopTimer();
        chargingDevicePopup_->setMessage1(QStringLiteral("Timer (00:00)"));
    }
}

void BatteryInfo::open(const BatteryReport& report) {
    if (!showAlert_) return;
    // The count-up starts from the values before this report. Before the
    // first report there are none to go by, so this report's own serve
    // (the initial 100 % would open the popup as charged).
    const bool hadEarlier = report.lastBatteryPercentage.has_value();
    voltage_ = hadEarlier ? report.lastBatteryLevel.value_or(QString()) : report.batteryLevel;
    percentage_ = hadEarlier ? *report.lastBatteryPercentage : report.batteryPercentage;
    state_ = report.lastBatteryState.value_or(QStringLiteral("unknown"));
    const double p = percentage_;

    if (p < 80) {
        // At 76 % this is 4 * 24 = 96 s, and with two full stages after it totalTime_ becomes 9096
        // s.
        timeFor80_ = int(std::lround((80 - p) * kSecondsPerPercentTo80));
        timeFor90_ = kSecondsPerStage;
        timeFor100_ = kSecondsPerStage;
    } else if (p < 90) {
        timeFor80_ = 0;
        timeFor90_ = int(std::lround((90 - p) * 450));
        timeFor100_ = kSecondsPerStage;
    } else if (p < 100) {
        timeFor80_ = timeFor90_ = 0;
        timeFor100_ = int(std::lround((100 - p) * 450));
    } else {
        timeFor80_ = timeFor90_ = timeFor100_ = 0;
    }
    totalTime_ = timeFor80_ + timeFor90_ + timeFor100_;

    const bool charged = p >= 100;
    AlertRequest r;
    r.title = strings_.GetAppString(charged ? QStringLiteral("ORVELL CHARGED") : QStringLiteral("ORVELL RECHARGING"));
    r.message1 = QStringLiteral("Timer (00:00:00)");
    r.message2 = chargingGuide(p);
    r.button1 = QStringLiteral("Ok");
    r.largeText = true;
    r.warning = !charged;
    r.onClose = [this](int) { close(); };
    chargingDevicePopup_ = showAlert_(r);
    // With no popup made, isOpen() stays false and the next report at charger voltage tries again.
    if (!chargingDevicePopup_) return;
    setBatteryLine(QStringLiteral("Battery : ") + num(p) + QStringLiteral("% , ") + voltage_ + QStringLiteral("v"));
    chargingTime_ = 0;
    // The count of 0 repeats the tick until stopTimer(); a charge already at 100 % has nothing to
    // count and gets no timer.
    if (p < 100) chargingTimer_ = scope_.performWithDelay(1000, [this] { tick(); }, 0);
}

void BatteryInfo::tick() {
    if (!isOpen()) return;
    ++chargingTime_;
    chargingDevicePopup_->setMessage1(QStringLiteral("Timer (") + T(chargingTime_) + QStringLiteral(")"));
    if (timeFor80_ > 0) {
        --timeFor80_;
        // Rounding up holds a percent until its 24 s are used up: 95 s left gives 80 - 4 = 76, and
        // 72 s left gives 80 - 3 = 77.
        percentage_ = 80 - std::ceil(timeFor80_ / double(kSecondsPerPercentTo80));
        const double p = percentage_;
        voltage_ = p < 13 ? "3.0" : p < 27 ? "3.1" : p < 41 ? "3.2" : p < 56 ? "3.3" : p < 70 ? "3.4" : "3.5";
    } else if (timeFor90_ > 0) {
        --timeFor90_;
        percentage_ = 90 - std::ceil(timeFor90_ / 450.0);
        voltage_ = percentage_ < 83 ? QStringLiteral("3.5") : QStringLiteral("3.6");
    } else if (timeFor100_ > 0) {
        --timeFor100_;
        percentage_ = 100 - std::ceil(timeFor100_ / 450.0);
        voltage_ = percentage_ < 94 ? QStringLiteral("3.6") : QStringLiteral("3.7");
    }
    setBatteryLine(QStringLiteral("Battery : ") + num(percentage_) + QStringLiteral("% , ") + voltage_ +
                   QStringLiteral("v"));
}

void BatteryInfo::close() {
    batteryPercentageTxt_.clear();
    chargingTime_ = 0;
    stopTimer();
    // Forget the popup first: removing it may call back into close().
    const std::shared_ptr<AlertView> popup = std::move(chargingDevicePopup_);
    chargingDevicePopup_.reset();
    // The local pointer keeps the view alive through remove(), and a nested close() finds no popup
    // and ends here.
    if (popup) popup->remove();
}

void BatteryInfo::setBatteryLine(const QString& text) {
    batteryPercentageTxt_ = text;
    if (chargingDevicePopup_) chargingDevicePopup_->setNoteLine(text);
}

// Clearing the handle as well lets open() start from an empty one next time.
void BatteryInfo::stopTimer() {
    scope_.cancel(chargingTimer_);
    chargingTimer_ = {};
}

} // namespace headband
