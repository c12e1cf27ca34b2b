#pragma once
// The device's screen recorder, the recording plugin over the system's
// recorder. Its answers are records with a text `response` ("recording
// started", "sharing video", "could not start recording") or, for the
// microphone permission, a text `status` ("access granted", ...).
//
// This machine has no system screen recorder: UnavailableScreenRecorder
// answers every start with "could not start recording" and reports the
// microphone as not granted. Tests and device ports supply their own.
#include <QVariantMap>
#include <functional>

namespace plat {

class ScreenRecorder {
public:
    using Answer = std::function<void(const QVariantMap& answer)>;
    virtual ~ScreenRecorder() = default;
    // The recorder's broadcasting option.
    virtual void setBroadcasting(bool on) = 0;
    // Starts a recording; `option` is the recorder's one start option.
    virtual void startRecording(bool option, Answer answer) = 0;
    virtual void stopRecording(Answer answer) = 0;
    // The microphone permission: its state, and a request answered with `status`.
    virtual QString micAccess() const = 0;
    virtual void micRequest(Answer answer) = 0;
};

class UnavailableScreenRecorder final : public ScreenRecorder {
public:
    void setBroadcasting(bool) override {}
    void startRecording(bool, Answer answer) override;
    void stopRecording(Answer) override {}
    QString micAccess() const override { return QStringLiteral("not available"); }
    void micRequest(Answer answer) override;
};

} // namespace plat
