#pragma once
// The app as the fuzz programs drive it: a fresh App started on virtual
// time in a temporary folder, its headband link opened over a plugin that
// only hands on events, and the chart page's status icons, texts and
// callbacks standing in on the app state, so that each event reaches as far
// as it does in the app. Between events the harness lets virtual time pass,
// runs the session's once-a-second reads, starts and stops sessions and
// switches pages and settings, all from the same choices as the events.
//
// Every record is checked against the event table's judgment
// (fuzz::isMalformed): a malformed record is counted as ignored and changes
// no field; a valid one is not counted.
#include "fuzz/orvell_events.h"
#include "platform/hook.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <map>
#include <memory>
#include <vector>

class App;

namespace fuzz {

class FeedPlugin;

struct Figures {
    qint64 events = 0;
    qint64 malformed = 0;                // the event table's count
    qint64 ignored = 0;                  // the headband object's count
    qint64 emptyStateTaken = 0;          // empty state records the object took
    qint64 emptyStateDropped = 0;        // and those it dropped
    qint64 unchangedChecks = 0;          // malformed records whose whole state dump was compared
    qint64 seconds = 0;                  // virtual seconds passed
    qint64 sessions = 0;
    std::array<qint64, size_t(Shape::kCount)> shapes{};
    std::map<int, qint64> perCode;
};

class EventHarness {
public:
    EventHarness();
    ~EventHarness();
    EventHarness(const EventHarness&) = delete;
    EventHarness& operator=(const EventHarness&) = delete;

    // Lets the session and the clock move on, then hands one generated event
    // to the headband link and checks the object's count against the event
    // table. False on a disagreement (see faults()).
    bool step(Choices& choices);
    // Hands one event to the link as it is and checks it.
    bool feed(const GeneratedEvent& generated, Choices& choices);

    // Records that once found a fault, each handed to a link that is
    // connected, fitted and sampling with the tone on: run first by every run.
    bool replayRegressions();

    // The checks over the whole run: the object's own totals per code and
    // of ignored records, and no error escaped a callback. Empty when all hold.
    QStringList finalFaults();

    const Figures& figures() const { return figures_; }
    // The first disagreements, each naming the event.
    const QStringList& faults() const { return faults_; }
    qint64 faultCount() const { return faultCount_; }

private:
    void installChartStandIns();
    void drive(Choices& choices);
    void advance(int ms);
    void secondTick();
    void fault(const QString& what);

    QTemporaryDir folder_;
    std::unique_ptr<App> app_;
    std::vector<plat::HookHandle> standIns_;   // the main screen's stand-ins in the app state
    FeedPlugin* plugin_ = nullptr;
    Figures figures_;
    QStringList faults_;
    qint64 faultCount_ = 0;
    int msToNextSecond_ = 1000;
    bool startEnabled_ = false;
};

// A record as a short printable text for reports.
QString describe(const plat::OrvellEvent& event);

} // namespace fuzz
