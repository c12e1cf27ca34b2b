/*
 * Checks how ScreenRecording turns a recorder's replies into callback words, a recording flag and
 * microphone grants. One recorder replays queued replies and logs the calls it gets; the other is
 * the platform's unavailable one. The scripted recorder replies before its call returns, so each
 * test can check the outcome on the next line without an event loop.
 */
#include "reports/screenRecording.h"

#include "platform/screen_recorder.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A recorder that answers each call with the next scripted response.
struct ScriptedRecorder : plat::ScreenRecorder {
    // takeFirst needs a non-empty list, so queue one reply for each start, stop or microphone
    // request that will reach the recorder.
    QStringList answers;
    QStringList calls;
    void setBroadcasting(bool on) override { calls << QStringLiteral("broadcasting %1").arg(on); }
    void startRecording(bool option, Answer a) override {
        calls << QStringLiteral("start %1").arg(option);
        a({{"response", answers.takeFirst()}});
    }
    void stopRecording(Answer a) override {
        calls << "stop";
        a({{"response", answers.takeFirst()}});
    }
    QString micAccess() const override { return "granted"; }
    void micRequest(Answer a) override { a({{"status", answers.takeFirst()}}); }
};

} // namespace

TEST(ScreenRecording, TheRecordersAnswersBecomeWordsAndTheRecordingFlag) {
    ScriptedRecorder rec;
    reports::ScreenRecording sr({.recorder = rec, .platform = "ios"});
    // Construction alone already sends one call, which turns broadcasting off; arg writes the bool
    // as 0.
    EXPECT_EQ(rec.calls, QStringList{"broadcasting 0"});
    QStringList words;
    auto cb = [&](const QString& w) { words << w; };
    rec.answers = {"recording started", "sharing video", "could not start recording", "something else"};
    sr.startScreenRecording(cb);
    EXPECT_TRUE(sr.isRecording());
    sr.stopScreenRecording(cb);
    EXPECT_FALSE(sr.isRecording());
    sr.startScreenRecording(cb);
    sr.startScreenRecording(cb);   // an unknown answer is ignored
    EXPECT_EQ(words, (QStringList{"start", "sharing", "cancelled"}));
    // Stopping while nothing records asks nothing.
    sr.stopScreenRecording(cb);
    // The replies are used up by now, so a second stop that reached the recorder would have none
    // to take.
    EXPECT_EQ(rec.calls.count("stop"), 1);
    rec.answers = {"recording started"};
    sr.startScreenRecording();   // without a callback
    EXPECT_TRUE(sr.isRecording());
    rec.answers = {"access granted", "denied"};
    std::vector<bool> granted;
    sr.micRequest([&](bool g) { granted.push_back(g); });
    sr.micRequest([&](bool g) { granted.push_back(g); });
    EXPECT_EQ(granted, (std::vector<bool>{true, false}));
}

TEST(ScreenRecording, AwayFromIosAStartIsCancelledAtOnce) {
    plat::UnavailableScreenRecorder rec;
    // The list includes ios as well: with this recorder a start is cancelled there too.
    for (const char* platform : {"android", "linux", "ios"}) {
        reports::ScreenRecording sr({.recorder = rec, .platform = platform});
        QStringList words;
        sr.startScreenRecording([&](const QString& w) { words << w; });
        EXPECT_EQ(words, QStringList{"cancelled"}) << platform;
        EXPECT_FALSE(sr.isRecording());
    }
}
