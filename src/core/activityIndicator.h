#pragma once
// The busy overlay: one full-screen, touch-blocking wheel with an optional
// message, an optional number that can count down by itself, and optionally
// the launch screen behind it. At most one is up; it is a display group put
// on top of whatever is on screen when it starts (what is made later lies
// above it). Its timers run in its scope: they end with the overlay and
// with the module.
#include "platform/display.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <QVariant>

namespace plat {
class Platform;
}

struct ActivityIndicatorOptions {
    bool showCount = false;            // a number in the wheel's centre
    int startCount = 0;                // the first number shown
    bool withTimer = true;             // with showCount: down by one a second, closing after 0
    int timeOut = 0;                   // ms after which it closes itself; 0 never
    QString message;                   // a line over the wheel; hidden when empty
    bool showBackground = false;       // an opaque "purpleDark" veil in place of the grey one
    bool showSplashBackground = false; // the launch screen behind the veil; turns showBackground off
};

class ActivityIndicator {
public:
    struct Deps {
        plat::Platform& platform;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");   // the app font of the number
        QString appBuild;                                          // shown on the launch screen
    };
    explicit ActivityIndicator(Deps deps);
    ~ActivityIndicator();
    // The build is known only once the device facts are read, after loading.
    void setAppBuild(QString appBuild) { appBuild_ = std::move(appBuild); }
    ActivityIndicator(const ActivityIndicator&) = delete;
    ActivityIndicator& operator=(const ActivityIndicator&) = delete;

    // Shows the overlay; does nothing while one is up, whatever the options.
    void start(const ActivityIndicatorOptions& options = {});
    // Cancels its timers and removes it; harmless when none is up.
    void stop();
    // Shows the value as the number; nothing unless an overlay with a number is up.
    void updateText(const QString& value);
    void updateText(double value);
    // Shows the text as the message; nothing unless an overlay is up.
    void updateMessage(const QString& text);

    bool isUp() const { return group_ && !group_->isRemoved(); }
    plat::Group* group() const { return group_; }
    // The number shown, empty without one.
    QString countText() const;
    QString messageText() const;

private:
    plat::Platform& platform_;
    plat::Display& display_;
    plat::Scheduler& scheduler_;
    QString fontName_;
    QString appBuild_;
    QPointer<plat::Group> group_;
    QPointer<plat::Text> count_;
    QPointer<plat::Text> message_;
    QPointer<plat::Image> wheel_;
    int number_ = 0;
    plat::Scope scope_{scheduler_};   // the wheel, the countdown and the time-out of the overlay up
};
