/*
 * Runs the whole app offscreen and feeds it headband records through a plugin, checking each
 * against what isMalformed() predicts. A step first lets drive() move time, the session, alerts
 * and settings, then feed() sends one record and compares the headband object's ignored count
 * before and after. Mismatches go through fault(), and finalFaults() compares the run's totals
 * with the object's own. The constructor must have started the app and opened the link before the
 * first record is sent, and records must go through feed() for the totals to agree.
 */
#include "fuzz/event_harness.h"

#include "app/app_runner.h"
#include "app/App.h"
#include "app/main.h"
#include "headband/orvell_lib.h"
#include "platform/display.h"
#include "support/platform_options.h"
#include "support/status_sprite.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace fuzz {

namespace C = plat::OrvellCode;

// A plugin that does nothing but hand events to the link's listener.
class FeedPlugin final : public plat::OrvBluetoothInert {
public:
    void send(const plat::OrvellEvent& e) {
        // Without a listener the record goes nowhere, while feed() has already counted it as sent,
        // so finalFaults() would report the difference.
        if (listener()) listener()(e);
    }
};

namespace {

// Records that once found a fault.
struct Regression {
    int code;
    const char* data;
};
constexpr Regression kRegressions[] = {
    // A band level beyond the whole-number range reached the tone's key through a cast.
    {C::BANDLEVELS, "-1.7976931348623157e308,-1e300,-1e300,-1e300,-1e300,-1e300,-1e300,-1e300,-1e300"},
};

// The state dump without the two counts a dropped record does change.
QJsonObject dumpWithoutCounts(headband::Orvell& orv) {
    QJsonObject o = orv.fieldsForDump();
    o.remove(QStringLiteral("ignoredEvents"));
    o.remove(QStringLiteral("receivedEvents"));
    // The app state goes in as one nested entry, so a record that leaves the headband's fields
    // alone but alters the app's state still shows up as a change.
    o.insert(QStringLiteral("AppState"), orv.appStateForDump());
    return o;
}

} // namespace

QString describe(const plat::OrvellEvent& event) {
    QString data = event.data.left(120);
    QString shown;
    for (QChar ch : data) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7f) shown += ch;
        else shown += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
    }
    if (event.data.size() > 120) shown += QStringLiteral("... (%1 characters)").arg(event.data.size());
    // The data is filled in last, so a percent sign followed by a digit inside it is not taken for
    // a placeholder.
    return QStringLiteral("%1 \"%2\"").arg(event.index).arg(shown);
}

EventHarness::EventHarness() {
    AppOptions o;
    o.platform = offscreenPlatform(folder_);
    o.platform.secretsFile = folder_.filePath(QStringLiteral("private/secrets.json"));
    o.platform.audioOutput = false;
    o.platform.headbandPlugin = [this] {
        auto p = std::make_unique<FeedPlugin>();
        // Ownership leaves with the return; plugin_ is only a borrowed pointer through which
        // feed() sends, and is valid as long as the new owner keeps the plugin.
        plugin_ = p.get();
        return p;
    };
    o.config = cloud::ServiceConfig{};
    o.randomSeed = 1;
    app_ = std::make_unique<App>(std::move(o));
    app::registerScenes(*app_);
    startup::runStartup(*app_);
    startup::openHeadbandLink(*app_);
    installChartStandIns();
}

EventHarness::~EventHarness() = default;

// Gives the app state the icons, texts and handlers that the headband code reaches for, mostly as
// empty handlers. The chart handler also checks its input: a list without exactly kBandCount
// levels is a fault of the record being sent.
void EventHarness::installChartStandIns() {
    AppState& st = app_->state();
    plat::Display& d = app_->platform().display();
    headband::Orvell& orv = app_->orvell();
    st.headsetIcon = statusSprite(d);
    st.btIcon = statusSprite(d);
    st.batteryIcon = statusSprite(d);
    for (const char* row : {"Signal", "PF", "Library", "Firmware", "Orvell ID", "MF", "Contact", "Stability",
                            "Battery", "State"})
        st.AboutTxtTbl.insert(QString::fromLatin1(row), d.newText(nullptr, plat::TextOptions{}));
    st.lblMeanFrequency = d.newText(nullptr, plat::TextOptions{});
    st.contactTxt = d.newText(nullptr, plat::TextOptions{});
    // Both handlers share startEnabled_, so the button reads back the state last set.
    standIns_.push_back(st.StartStop_btn.setEnabled.install([this](bool on) { startEnabled_ = on; }));
    standIns_.push_back(st.StartStop_btn.isEnabled.install([this] { return startEnabled_; }));
    standIns_.push_back(st.updateChart.install([this](const QStringList& levels, const QString&) {
        if (levels.size() != headband::kBandCount)
            fault(QStringLiteral("the chart got %1 band levels").arg(levels.size()));
    }));
    standIns_.push_back(st.updateMeanFreqMeter_chart.install([](double, double) {}));
    standIns_.push_back(st.setSkillLevelSlider.install([](double) {}));
    st.currentPattern.playTone = true;
    st.currentPattern.feedbackFrequency = 3;
    standIns_.push_back(st.bandEnabled.install([](int) { return true; }));
    // A session can also be ended from the app's side. Clearing isSampling here keeps drive(),
    // secondTick() and feed() in step with that.
    standIns_.push_back(st.stopSession.install([&orv](bool) { orv.isSampling = false; }));
    standIns_.push_back(st.stopAssessment.install([&orv] { orv.isSampling = false; }));
    standIns_.push_back(st.setStartButton.install([] {}));
    standIns_.push_back(st.breathPauseSession.install([] {}));
    standIns_.push_back(st.breathResumeSession.install([] {}));
}

// The count goes on past the 20 texts kept, because feed() detects a new fault by the count and
// not by the list.
void EventHarness::fault(const QString& what) {
    ++faultCount_;
    if (faults_.size() < 20) faults_ << what;
}

void EventHarness::advance(int ms) {
    app_->platform().scheduler().advanceBy(ms);
    msToNextSecond_ -= ms;
    // The remainder carries over between calls. With 150 ms left, an advance of 199 gives -49, so
    // one tick runs and 951 ms remain; landing exactly on 0 also ticks. The ticks run after the
    // scheduler has done the whole advance.
    while (msToNextSecond_ <= 0) {
        msToNextSecond_ += 1000;
        secondTick();
    }
}

// The session's once-a-second reads, as the training screen's tick makes them.
void EventHarness::secondTick() {
    ++figures_.seconds;
    headband::Orvell& orv = app_->orvell();
    // Seconds are counted with or without a session, but the averages are read only while
    // sampling. Their results are dropped: the calls are made to exercise the code on whatever the
    // records left behind.
    if (!orv.isSampling) return;
    ++orv.sessionTime;
    orv.getfrequencybandAverages();
    orv.getfrequencybandLevelsAverages();
    orv.getmovingaverageAverages();
    orv.getCoherences();
}

void EventHarness::drive(Choices& c) {
    headband::Orvell& orv = app_->orvell();
    if (c.oneIn(24)) advance(int(c.below(200)));
    if (c.oneIn(4000)) {
        if (orv.isSampling) {
            orv.stopSession();
            orv.isSampling = false;
        } else {
            orv.startSession();
            orv.isSampling = true;
            ++figures_.sessions;
        }
    }
    if (c.oneIn(200)) {
        // The user answers an alert that is up, the headband's or the system's.
        static const std::array<const char*, 2> answers{"Ok", "Cancel"};
        plat::Display& d = app_->platform().display();
        // With no such text on the display nothing is tapped.
        if (plat::DisplayObject* button = d.findByText(QString::fromLatin1(answers[c.below(2)]))) {
            const QPointF at = button->contentBounds().center();
            d.touchBegan(at.x(), at.y());
            d.touchEnded(at.x(), at.y());
        }
    }
    if (c.oneIn(3000)) {
        static const std::array<const char*, 4> pages{"Main", "DT", "HS", "CT"};
        app_->state().curScreen = QString::fromLatin1(pages[c.below(4)]);
    }
    if (c.oneIn(3000)) {
        app_->settings().setInMemory(QStringLiteral("isNewSensorSettingsOn"), c.oneIn(2));
        app_->settings().setInMemory(QStringLiteral("drovanaRunBy"),
                                     c.oneIn(2) ? QStringLiteral("Zazovo") : QStringLiteral("Beta/Theta"));
        // Draws 0 to 10, where 0 turns the tone off and the others are used as the feedback band.
        const int band = int(c.below(11));
        app_->state().currentPattern.playTone = band != 0;
        app_->state().currentPattern.feedbackFrequency = band;
    }
}

bool EventHarness::replayRegressions() {
    headband::Orvell& orv = app_->orvell();
    SeededChoices none(0);
    bool ok = true;
    auto send = [&](int code, const char* data) {
        // feed() stands before ok, so the remaining records are still sent after one has failed.
        ok = feed({{code, QString::fromLatin1(data)}, Shape::Wellformed}, none) && ok;
    };
    send(C::BLUETOOTHUPDATE, "1");
    send(C::LOADEDPROFILE, "EEG");
    send(C::ORVELLCONNECT, "1");
    send(C::SENSOROFF, "1,1");
    send(C::BATTERYLEVEL, "0,3.9,76");
    orv.startSession();
    orv.isSampling = true;
    // The same records are replayed with several feedback bands, since the tone depends on the
    // chosen one.
    for (int band : {1, 3, 9, 10}) {
        app_->state().currentPattern.playTone = true;
        app_->state().currentPattern.feedbackFrequency = band;
        for (const Regression& r : kRegressions) send(r.code, r.data);
    }
    orv.stopSession();
    orv.isSampling = false;
    // Puts back the pattern that installChartStandIns() set, so the steps that follow start from
    // the usual tone settings.
    app_->state().currentPattern.playTone = true;
    app_->state().currentPattern.feedbackFrequency = 3;
    return ok;
}

bool EventHarness::step(Choices& c) {
    drive(c);
    return feed(nextEvent(c), c);
}

bool EventHarness::feed(const GeneratedEvent& g, Choices& c) {
    headband::Orvell& orv = app_->orvell();
    const plat::OrvellEvent& e = g.event;
    ++figures_.events;
    ++figures_.shapes[size_t(g.shape)];
    ++figures_.perCode[e.index];

    // Must be worked out before sending: the verdict depends on isSampling, which the record
    // itself may change through the stop handlers.
    const bool malformed = isMalformed(e, orv.isSampling);
    const bool emptyState = e.data.isEmpty() && takesEmptyData(e.index);
    if (malformed) ++figures_.malformed;
    // Now and then a malformed record's whole effect is compared: none but the counts.
    const bool compare = malformed && c.oneIn(64);
    QJsonObject before;
    if (compare) before = dumpWithoutCounts(orv);

    const int ignoredBefore = orv.ignoredEvents();
    const qint64 faultsBefore = faultCount_;
    plugin_->send(e);
    // Exactly 1 is expected for a malformed record and 0 for a valid one. Going from 41 to 42 on a
    // valid record is a fault, and so is a rise of 2 on a malformed one.
    const int counted = orv.ignoredEvents() - ignoredBefore;
    figures_.ignored += counted;

    if (emptyState) {
        // Valid by the event table; the object may still drop the whole kind.
        ++(counted ? figures_.emptyStateDropped : figures_.emptyStateTaken);
    } else if (counted != (malformed ? 1 : 0)) {
        fault(QStringLiteral("%1 (%2, %3): the event table says %4, the headband object counted %5")
                  .arg(describe(e), QString::fromLatin1(shapeName(g.shape)),
                       orv.isSampling ? QStringLiteral("sampling") : QStringLiteral("not sampling"),
                       malformed ? QStringLiteral("malformed") : QStringLiteral("valid"))
                  .arg(counted));
    }
    if (compare) {
        ++figures_.unchangedChecks;
        const QJsonObject after = dumpWithoutCounts(orv);
        if (after != before) {
            QStringList changed;
            for (auto it = after.begin(); it != after.end(); ++it)
                if (before.value(it.key()) != it.value()) changed << it.key();
            fault(QStringLiteral("%1: a malformed record changed %2").arg(describe(e), changed.join(u',')));
        }
    }
    // Covers faults raised while the record was being handled, such as the chart handler's, but
    // not those from the drive() before it.
    return faultCount_ == faultsBefore;
}

QStringList EventHarness::finalFaults() {
    QStringList out;
    headband::Orvell& orv = app_->orvell();
    const QJsonObject dump = orv.fieldsForDump();
    const QJsonObject received = dump.value(QStringLiteral("receivedEvents")).toObject();
    for (const auto& [code, count] : figures_.perCode) {
        // A code the object never saw reads as 0 and is therefore reported.
        const qint64 theirs = qint64(received.value(QString::number(code)).toDouble());
        if (theirs != count) out << QStringLiteral("code %1: %2 records sent, %3 received").arg(code).arg(count).arg(theirs);
    }
    // Catches codes received but never sent, which the loop above cannot see: with 1 code sent and
    // 2 received, its counts could still all match.
    if (received.size() != qsizetype(figures_.perCode.size()))
        out << QStringLiteral("%1 codes sent, %2 received").arg(figures_.perCode.size()).arg(received.size());
    // A state record without data takes the branch of any other value: none is dropped.
    if (figures_.emptyStateDropped)
        out << QStringLiteral("empty state records: %1 taken but %2 dropped")
                   .arg(figures_.emptyStateTaken)
                   .arg(figures_.emptyStateDropped);
    if (orv.ignoredEvents() != figures_.malformed)
        out << QStringLiteral("%1 records ignored, %2 malformed").arg(orv.ignoredEvents()).arg(figures_.malformed);
    for (const QJsonObject& r : app_->errorRecords())
        out << QStringLiteral("an error escaped: ") + QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
    return out;
}

} // namespace fuzz
