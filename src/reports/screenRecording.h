#pragma once
// Screen recording on iOS through the device's recorder: start and stop,
// with the recorder's answers handed to the caller as short words ("start",
// "stop", "sharing", "cancelled"). Elsewhere a start is "cancelled" at once.
#include <QString>
#include <functional>

namespace plat {
class ScreenRecorder;
}

namespace reports {

class ScreenRecording {
public:
    using Callback = std::function<void(const QString& word)>;
    struct Deps {
        plat::ScreenRecorder& recorder;
        QString platform;     // the device's platform word; recording works on "ios" only
    };
    // Loading switches the recorder's broadcasting option off.
    explicit ScreenRecording(Deps deps);

    void startScreenRecording(Callback onAnswer = {});
    void stopScreenRecording(Callback onAnswer);
    QString micAccess() const;
    // true when the answer's status is "access granted".
    void micRequest(std::function<void(bool granted)> onAnswer);

    bool isRecording() const { return isRecording_; }

private:
    Deps deps_;
    bool isRecording_ = false;
};

} // namespace reports
