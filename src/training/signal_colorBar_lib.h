#pragma once
// The signal colour strip: 300 columns of one unit, 10 high, that scroll by
// one column every 50 ms; each new column takes the left end in the colour
// of the headband's signal quality at that moment (green when low, through
// yellow, to red when high), and every 300th update paints a white mark two
// columns wide (15 seconds apart). The module keeps one strip at a time; a
// new one replaces the one before. The caller inserts and places the strip.
//
// The strip's children are its columns, oldest (right end) first. An update
// removes the oldest, moves the whole group one unit right and adds the new
// column one unit left of the newest, so the columns stay where they are on
// screen while the picture moves right.
#include "platform/display.h"
#include "platform/scope.h"

#include <QPointer>
#include <functional>

namespace training {

class SignalColorBar {
public:
    static constexpr int kColumns = 300;
    static constexpr int kMarkEvery = 300;
    static constexpr int kStepMs = 50;
    static constexpr double kHeight = 10;
    static constexpr double kRestGrey = 195.0 / 255;

    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        // The headband object's signal quality (sigQual), 0..100; empty: 0.
        std::function<double()> sigQual;
        // In the simulator each update first sets the signal quality to a
        // random whole number from 1 to 100 (given through setSigQual).
        bool isSimulator = false;
        std::function<void(double)> setSigQual;
        std::function<int(int lo, int hi)> randomInt;   // lo..hi inclusive
    };
    explicit SignalColorBar(Deps deps);
    ~SignalColorBar();
    SignalColorBar(const SignalColorBar&) = delete;
    SignalColorBar& operator=(const SignalColorBar&) = delete;

    // Removes the strip made before, if any, and builds a grey one (its
    // props carry fromAV true) in parent (the stage when null).
    plat::Group* new_(plat::Group* parent = nullptr);
    plat::Group* strip() const { return strip_.data(); }

    void updateBar();
    void setVisibility(bool visible);
    // A repeating update every 50 ms; a running one is replaced, not doubled.
    void startTimer();
    // Cancels a pending delayed start and the update timer.
    void stopTimer();
    // Starts the updates after the delay; a pending delayed start is replaced.
    void startWithDelay(int delayMs);
    // Stops the updates and greys every column; the mark counter stays.
    void resetColorBar();

    int counter() const { return counter_; }
    bool isRunning() const { return scope_.isActive(barTimer_); }
    bool isStartPending() const { return scope_.isActive(delayTimer_); }

private:
    Deps deps_;
    QPointer<plat::Group> strip_;
    int counter_ = 0;
    plat::TimerHandle barTimer_;
    plat::TimerHandle delayTimer_;
    plat::Scope scope_;   // the update timer and the delayed start
};

} // namespace training
