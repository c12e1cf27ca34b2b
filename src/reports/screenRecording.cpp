/*
 * Passes start and stop requests to the device's recorder and turns its answer maps into short
 * words for the caller. The recording flag follows the recorder's answers, not the requests, and a
 * stop is passed on only while the flag is set. The start and stop answers use this object, so it
 * must outlive any answer still due.
 */
#include "reports/screenRecording.h"

#include "platform/screen_recorder.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecording, "solvane.reports.recording")

namespace reports {

ScreenRecording::ScreenRecording(Deps deps) : deps_(std::move(deps)) { deps_.recorder.setBroadcasting(false); }

void ScreenRecording::startScreenRecording(Callback onAnswer) {
    // Calling an empty std::function throws, so a missing callback is replaced by one that does
    // nothing.
    Callback cb = onAnswer ? std::move(onAnswer) : Callback([](const QString&) {});
    if (deps_.platform != QLatin1String("ios")) {
        cb(QStringLiteral("cancelled"));
        return;
    }
    deps_.recorder.startRecording(true, [this, cb](const QVariantMap& answer) {
        const QString response = answer.value(QStringLiteral("response")).toString();
        qCInfo(lcRecording).noquote() << "start:" << response;
        // A response other than these three leaves the flag as it was and does not reach the
        // caller.
        if (response == QLatin1String("recording started")) {
            isRecording_ = true;
            cb(QStringLiteral("start"));
        } else if (response == QLatin1String("sharing video")) {
            isRecording_ = false;
            cb(QStringLiteral("stop"));
        } else if (response == QLatin1String("could not start recording")) {
            isRecording_ = false;
            cb(QStringLiteral("cancelled"));
        }
    });
}

void ScreenRecording::stopScreenRecording(Callback onAnswer) {
    // The callback is not called on this path, so a caller must not wait for a word when nothing
    // is being recorded.
    if (!isRecording_ || deps_.platform != QLatin1String("ios")) return;
    Callback cb = onAnswer ? std::move(onAnswer) : Callback([](const QString&) {});
    deps_.recorder.stopRecording([this, cb](const QVariantMap& answer) {
        const QString response = answer.value(QStringLiteral("response")).toString();
        qCInfo(lcRecording).noquote() << "stop:" << response;
        if (response == QLatin1String("recording started")) {
            isRecording_ = true;
            cb(QStringLiteral("start"));
        } else if (response == QLatin1String("sharing video")) {
            isRecording_ = false;
            cb(QStringLiteral("sharing"));
        }
    });
}

QString ScreenRecording::micAccess() const { return deps_.recorder.micAccess(); }

void ScreenRecording::micRequest(std::function<void(bool granted)> onAnswer) {
    deps_.recorder.micRequest([onAnswer](const QVariantMap& answer) {
        // An answer without a status counts as not granted.
        if (onAnswer) onAnswer(answer.value(QStringLiteral("status")).toString() == QLatin1String("access granted"));
    });
}

} // namespace reports
