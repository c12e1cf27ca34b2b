/*
 * Answers a recording start or a microphone request with a fixed refusal inside the call itself,
 * skipping empty callbacks.
 */
#include "platform/screen_recorder.h"

namespace plat {

void UnavailableScreenRecorder::startRecording(bool, Answer answer) {
    if (answer) answer({{QStringLiteral("response"), QStringLiteral("could not start recording")}});
}

void UnavailableScreenRecorder::micRequest(Answer answer) {
    if (answer) answer({{QStringLiteral("status"), QStringLiteral("not available")}});
}

} // namespace plat
