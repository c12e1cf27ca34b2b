#pragma once
// The system alert: a modal box with a title, a message and up to a handful
// of buttons over a dimmed screen that takes every touch. It is drawn with
// display objects in a layer above everything else, so it shows in screen
// captures and scripts tap its buttons by their text. The permission
// request popup is such an alert in front of Device::requestPermission.
#include "platform/display.h"
#include "platform/scope.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace plat {

class Device;

struct NativeAlertEvent {
    QString action;             // "clicked", or "cancelled" by cancelNativeAlert
    int index = 0;              // 1-based button clicked; 0 when cancelled
};
using NativeAlertListener = std::function<void(const NativeAlertEvent&)>;

class NativeAlerts : public QObject {
    Q_OBJECT
public:
    explicit NativeAlerts(Display& display);
    ~NativeAlerts() override;

    // Shows an alert; returns its handle. Two buttons sit side by side,
    // more are stacked; no buttons gives a single "OK". The listener runs
    // once, after the alert has gone.
    int showNativeAlert(const QString& title, const QString& message, const QStringList& buttons,
                        NativeAlertListener listener = {});
    // Closes an open alert; its listener hears "cancelled". False when the
    // handle is not open.
    bool cancelNativeAlert(int handle);
    bool isOpen(int handle) const { return alerts_.count(handle) != 0; }
    int openCount() const { return static_cast<int>(alerts_.size()); }
    // The group an open alert is drawn in (tests and captures), or null.
    Group* alertGroup(int handle) const;

    // Asks the user through an alert before the device is asked: "Allow"
    // goes on to Device::requestPermission (which records the request and
    // gives the system's answer); "Don't Allow" answers false. done runs on
    // the scheduler either way.
    int requestPermission(Device& device, const QString& permission, const QString& message,
                          std::function<void(bool granted)> done);

private:
    struct Open {
        QPointer<Group> group;
        NativeAlertListener listener;
    };
    Group* layer();
    void close(int handle, const NativeAlertEvent& e);

    Display& display_;
    QPointer<Group> layer_;
    std::map<int, Open> alerts_;
    int nextHandle_ = 1;
    Scope scope_{display_.scheduler()};   // answers handed on later
};

} // namespace plat
