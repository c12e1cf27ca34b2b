/*
 * Drives the simulated headband through its public calls, lets a fake clock run its timers, and
 * checks the events that reach a listener. The fixture's listener stamps each event with scheduler
 * time, stores it, and by default answers it as the app would, so connecting and sampling follow
 * from the events themselves. Tests move time only through the scheduler, which makes exact event
 * counts and arrival times checkable. A second fixture adds a storage in a temporary folder and
 * checks the raw samples written during recording sessions. The last test runs the inert plugin
 * and expects no events from it.
 */
#include "platform/headband_sim.h"

#include "platform/storage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

using namespace plat;
namespace C = OrvellCode;

namespace plat {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// OrvellEvent. Failed comparisons then show the index and text of an event instead of its raw
// bytes.
void PrintTo(const OrvellEvent& e, std::ostream* os) { *os << e.index << ":\"" << e.data.toStdString() << "\""; }
}   // namespace plat

namespace {

// An event with the scheduler time in ms at which the listener got it, so a test can check when it
// came as well as what it said.
struct Received {
    qint64 at;
    OrvellEvent event;
};

// Tells the events that repeat on their own from the ones that answer a call or a change of state.
// BATTERYLEVEL is not in the list although it repeats every 30 s, so a long run puts further
// battery reports among the control events.
bool isStream(int code) {
    return code == C::MEANFREQUENCY || code == C::BANDLEVELS || code == C::BANDDATA || code == C::STATES ||
           code == C::CONTACT || code == C::SIGNALQUALITY || code == C::RSSI || code == C::PEAKFREQUENCY;
}

std::vector<double> numbers(const QString& text) {
    std::vector<double> out;
    for (const QString& part : text.split(u',')) out.push_back(part.toDouble());
    return out;
}

// The members depend on their order: sim is declared after the clock, dispatcher and scheduler it
// uses, so it is destroyed before them. The listener captures this and calls back into sim.
struct HeadbandSimTest : ::testing::Test {
    FakeClock clock;
    Dispatcher dispatcher;
    Scheduler sched{clock, &dispatcher};
    std::unique_ptr<OrvBluetoothSim> sim;
    std::vector<Received> got;
    // When false, events are only recorded, and the test has to make every follow-up call itself.
    bool actLikeTheApp = true;   // answer events the way the headband object does
    bool profileLoaded = false, connected = false;

    void SetUp() override { make(1); }

    // Starts over with a new sim but keeps the clock and the events in got. Scheduler time runs on
    // from one sim to the next, so a test that compares two runs must clear got and leave the
    // times out.
    void make(quint64 seed, Storage* storage = nullptr) {
        profileLoaded = connected = false;
        // The old sim goes first; otherwise both would have timers on the same scheduler while the
        // new one is built.
        sim.reset();
        sim = std::make_unique<OrvBluetoothSim>(sched, &dispatcher, seed, storage);
        sim->init([this](const OrvellEvent& e) { onEvent(e); });
    }

    // Sampling needs both the connection and the profile, and either may come last, so both
    // branches test for the other. The event is stored before it is answered, which keeps got in
    // order of arrival.
    void onEvent(const OrvellEvent& e) {
        got.push_back({sched.getTimer(), e});
        if (!actLikeTheApp) return;
        if (e.index == C::BLUETOOTHUPDATE && e.data == "1") sim->orvConnect();
        if (e.index == C::ORVELLCONNECT) {
            connected = e.data == "1";
            if (connected) {
                sim->orvGetSignalGain();
                sim->orvGetFirmwareVersion();
                // profileLoaded stays true when the link drops, so a reconnection restarts
                // sampling here without a second LOADEDPROFILE.
                if (profileLoaded) sim->orvStartSampling(22);
            }
        }
        if (e.index == C::LOADEDPROFILE) {
            profileLoaded = true;
            if (connected) sim->orvStartSampling(22);
        }
    }

    // What the headband object does when it opens the link.
    void openLikeTheApp(int mode = 0) {
        // These calls are made back to back without waiting for answers. The connection is not
        // asked for here: onEvent does that once Bluetooth reports "1".
        sim->orvOpen(mode);
        sim->orvLoadProfile("EEG");
        sim->orvGetLibraryVersion();
        sim->orvGetMasterGain();
    }

    // Open, connect and run until data flows.
    void connectAndSample() {
        openLikeTheApp();
        sched.advanceBy(2000);
        // A failed ASSERT leaves only this helper, and the calling test still runs on.
        ASSERT_TRUE(sim->isSampling());
        // Drops the events of the opening, so that counts and means in the tests start from a
        // running stream.
        got.clear();
    }

    std::vector<OrvellEvent> of(int code) const {
        std::vector<OrvellEvent> out;
        for (const auto& r : got)
            if (r.event.index == code) out.push_back(r.event);
        return out;
    }

    // Keeps the order of arrival, so tests can compare a whole exchange with an expected list
    // without the stream records in between.
    std::vector<OrvellEvent> controlEvents() const {
        std::vector<OrvellEvent> out;
        for (const auto& r : got)
            if (!isStream(r.event.index)) out.push_back(r.event);
        return out;
    }

    // The placeholder differs from every value the tests expect, so an event that never came fails
    // the comparison instead of reading an empty vector.
    QString last(int code) const {
        auto v = of(code);
        return v.empty() ? QStringLiteral("<none>") : v.back().data;
    }

    // Averages each of the nine bands over all the level records now in got. Clear got first to
    // choose the window: 5 s of sampling give 50 records.
    std::array<double, 9> meanLevels() const {
        std::array<double, 9> sum{};
        auto records = of(C::BANDLEVELS);
        for (const auto& e : records) {
            auto v = numbers(e.data);
            for (int i = 0; i < 9; ++i) sum[i] += v[i];
        }
        // With no records the divisor is 1 and all means stay 0, rather than becoming NaN.
        for (double& s : sum) s /= std::max<size_t>(1, records.size());
        return sum;
    }
};

// The full exchange of a first connection. The profile is asked for before the link exists, yet
// its answer comes only after ORVELLCONNECT and the serial number.
TEST_F(HeadbandSimTest, OpeningGivesTheEventsOfARealConnectionInOrder) {
    openLikeTheApp();
    sched.advanceBy(3000);
    const std::vector<OrvellEvent> expected = {
        {C::BLUETOOTHUPDATE, "1"},
        {C::LIBRARYVERSION, OrvBluetoothSim::libraryVersion()},
        {C::MASTERGAIN, "50"},
        {C::ORVELLCONNECT, "1"},
        {C::FIRMWAREVERSION, OrvBluetoothSim::firmwareVersion()},
        {C::SERIALNUMBER, "ORV10001"},
        {C::LOADEDPROFILE, "EEG"},
        {C::BANDNAMES, "Delta,Theta,Low Alpha,High Alpha,SMR,Low Beta,Beta,High Beta,Gamma"},
        {C::SENSOROFF, "1,1"},
        {C::BATTERYLEVEL, "0,3.98,76"},
    };
    EXPECT_EQ(controlEvents(), expected);
    // Connected at 1 s after Bluetooth was ready, contact one second later.
    for (const auto& r : got) {
        // The list compared above already proves that both events came once, so this loop cannot
        // pass merely because it found nothing.
        if (r.event.index == C::ORVELLCONNECT) {
            EXPECT_EQ(r.at, OrvBluetoothSim::kReplyMs + OrvBluetoothSim::kConnectMs);
        }
        if (r.event.index == C::SENSOROFF) {
            EXPECT_EQ(r.at, OrvBluetoothSim::kReplyMs + 2000);
        }
    }
    // The first two of the twelve values belong to the left and right electrode.
    auto contact = numbers(last(C::CONTACT));
    ASSERT_EQ(contact.size(), 12u);
    EXPECT_GT(contact[0], 0.8);
    EXPECT_GT(contact[1], 0.8);
    // A lower figure means a better signal; 100 is what the contact and signal tests expect of a
    // bad one.
    const int quality = last(C::SIGNALQUALITY).toInt();
    EXPECT_GE(quality, 5);
    EXPECT_LE(quality, 60);
    EXPECT_TRUE(sim->isSampling());
}

// The counterpart of the opening test: there the profile is requested before the link is up, here
// after it, and the answer must take no longer than kProfileMs.
TEST_F(HeadbandSimTest, ProfileAskedAfterConnectionIsAnsweredThen) {
    actLikeTheApp = false;
    sim->orvOpen(0);
    sim->orvConnect();
    sched.advanceBy(1500);
    ASSERT_EQ(last(C::ORVELLCONNECT), "1");
    EXPECT_TRUE(of(C::LOADEDPROFILE).empty());
    sim->orvStartSampling(22);   // sampling does not need the profile in the headband
    sim->orvLoadProfile("EEG");
    sched.advanceBy(OrvBluetoothSim::kProfileMs);
    EXPECT_EQ(last(C::LOADEDPROFILE), "EEG");
}

// A caller may rely on its call returning before any listener runs, so each operation must leave
// got unchanged until the scheduler advances.
TEST_F(HeadbandSimTest, NoEventArrivesInsideACall) {
    actLikeTheApp = false;
    // The order matters. Opening and connecting come before the questions that need a link, the
    // empty step gives the connection more time, and disconnecting is last so that the final
    // ORVELLCONNECT is "0".
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"open", [&] { sim->orvOpen(0); }},
        {"permission", [&] { sim->orvGetPermission(); }},
        {"profile", [&] { sim->orvLoadProfile("EEG"); }},
        {"connect", [&] { sim->orvConnect(); }},
        {"wait", [] {}},
        {"gain", [&] { sim->orvGetMasterGain(); }},
        {"library", [&] { sim->orvGetLibraryVersion(); }},
        {"firmware", [&] { sim->orvGetFirmwareVersion(); }},
        {"login", [&] { sim->orvSetLogin({"u7", "a9"}); sim->orvGetLogin(); }},
        {"sampling", [&] { sim->orvStartSampling(22); }},
        {"knob", [&] { EXPECT_EQ(sim->setKnob("contact", "off"), ""); }},
        {"inject", [&] { sim->inject(9920, "0"); }},
        {"disconnect", [&] { sim->orvDisconnect(); }},
    };
    for (const auto& [name, op] : ops) {
        // The size is taken after the previous step's 1500 ms have run, so answers to earlier
        // calls are already counted and cannot be blamed on this one.
        const size_t before = got.size();
        op();
        EXPECT_EQ(got.size(), before) << name;
        sched.advanceBy(1500);
    }
    // Every asking operation was answered later.
    EXPECT_EQ(last(C::PERMISSION), "1");
    EXPECT_EQ(last(C::LOGININFO), "u7,a9");
    EXPECT_EQ(last(C::FIRMWAREVERSION), OrvBluetoothSim::firmwareVersion());
    EXPECT_EQ(last(C::SENSOROFF), "0,0");
    EXPECT_EQ(last(9920), "0");
    EXPECT_EQ(last(C::ORVELLCONNECT), "0");
}

// The counts over 60 s fix the periods: 1200 records mean one every 50 ms, 600 one every 100 ms,
// 240 one every 250 ms and 60 one a second.
TEST_F(HeadbandSimTest, StreamsArriveAtTheirRatesWhileSampling) {
    connectAndSample();
    sched.advanceBy(60000);
    EXPECT_EQ(of(C::MEANFREQUENCY).size(), 1200u);
    EXPECT_EQ(of(C::BANDLEVELS).size(), 600u);
    EXPECT_EQ(of(C::BANDDATA).size(), 600u);
    EXPECT_EQ(of(C::STATES).size(), 60u);
    EXPECT_EQ(of(C::PEAKFREQUENCY).size(), 60u);
    EXPECT_EQ(of(C::CONTACT).size(), 240u);
    EXPECT_EQ(of(C::SIGNALQUALITY).size(), 60u);
    EXPECT_EQ(of(C::BATTERYLEVEL).size(), 2u);   // the first after contact, then every 30 s

    // Forms: nine levels; the band data starts with the same nine, 23 in all;
    // nine mean frequencies; 23 states of 0..2.
    for (size_t i = 0; i < got.size(); ++i) {
        const OrvellEvent& e = got[i].event;
        if (e.index == C::BANDLEVELS) {
            ASSERT_EQ(e.data.split(u',').size(), 9);
            // Both records of a pair are sent at the same moment, so a level record is never the
            // last event of the run and its band data must be the very next one.
            ASSERT_LT(i + 1, got.size());
            ASSERT_EQ(got[i + 1].event.index, C::BANDDATA);
            const QStringList data = got[i + 1].event.data.split(u',');
            ASSERT_EQ(data.size(), 23);
            EXPECT_EQ(QStringList(data.mid(0, 9)).join(u','), e.data);
        } else if (e.index == C::MEANFREQUENCY) {
            ASSERT_EQ(e.data.split(u',').size(), 9);
        } else if (e.index == C::STATES) {
            auto v = numbers(e.data);
            ASSERT_EQ(v.size(), 23u);
            for (double s : v) EXPECT_TRUE(s == 0 || s == 1 || s == 2) << e.data.toStdString();
        }
    }

    // Stopping sampling stops the data, the link stays.
    sim->orvStopSampling();
    got.clear();
    sched.advanceBy(5000);
    EXPECT_TRUE(of(C::BANDLEVELS).empty());
    EXPECT_TRUE(of(C::MEANFREQUENCY).empty());
    // Contact goes on every 250 ms without sampling: 5000 / 250 = 20.
    EXPECT_EQ(of(C::CONTACT).size(), 20u);
}

// Checks the shape of the signal over five minutes, about 3000 level records, and not exact
// values, so the random model may change as long as it stays plausible.
TEST_F(HeadbandSimTest, BandLevelsAndMeanFrequencyLookLikeATrainee) {
    connectAndSample();
    std::array<double, 2> alphaSum{}, alphaCount{};
    // This listener records events and sorts the alpha level by the state of the eyes at that very
    // moment. It answers nothing, which is enough here because the link is already up and
    // sampling.
    sim->init([&](const OrvellEvent& e) {
        got.push_back({sched.getTimer(), e});
        if (e.index == C::BANDLEVELS) {
            const bool closed = sim->fieldsForDump().value("eyesClosed").toBool();
            // The flag serves as index: 0 holds eyes open, 1 eyes closed. Band 3 is High Alpha in
            // the order of BANDNAMES.
            alphaSum[closed] += numbers(e.data)[3];
            alphaCount[closed] += 1;
        }
    });
    sched.advanceBy(5 * 60000);

    int inRange = 0, total = 0;
    std::array<double, 9> lo, hi;
    // Starting values far outside the possible range, so the first record replaces both.
    lo.fill(1e9);
    hi.fill(-1e9);
    for (const auto& e : of(C::BANDLEVELS)) {
        auto v = numbers(e.data);
        for (int b = 0; b < 9; ++b) {
            ++total;
            if (v[b] >= 40 && v[b] <= 90) ++inRange;
            lo[b] = std::min(lo[b], v[b]);
            hi[b] = std::max(hi[b], v[b]);
        }
    }
    EXPECT_GT(double(inRange) / total, 0.9);
    for (int b = 0; b < 9; ++b) EXPECT_GT(hi[b] - lo[b], 25) << "band " << b << " hardly moves";
    for (const auto& e : of(C::MEANFREQUENCY))
        for (double f : numbers(e.data)) {
            ASSERT_GE(f, 9.0) << e.data.toStdString();
            ASSERT_LE(f, 15.0) << e.data.toStdString();
        }
    // Eyes closed now and then, and alpha rises while they are.
    ASSERT_GT(alphaCount[1], 50);
    ASSERT_GT(alphaCount[0], 50);
    EXPECT_GT(alphaSum[1] / alphaCount[1], alphaSum[0] / alphaCount[0] + 8);
}

// Both runs use seed 1, so the underlying signal is the same and the ratio of the means shows the
// gain alone: 100 against the default 50 gives 2.
TEST_F(HeadbandSimTest, MasterGainScalesTheLevels) {
    connectAndSample();
    sched.advanceBy(20000);
    const auto plain = meanLevels();

    // The same headband and seed with twice the gain.
    got.clear();
    make(1);
    // Set before the link is opened, so every record in the measured window already has the new
    // gain.
    sim->orvSetMasterGain(100);
    connectAndSample();
    sched.advanceBy(20000);
    const auto doubled = meanLevels();
    for (int b = 0; b < 9; ++b) EXPECT_NEAR(doubled[b] / plain[b], 2.0, 0.05) << "band " << b;

    // The gain stays within 5..100.
    for (auto [set, want] : {std::pair{150, "100"}, std::pair{1, "5"}, std::pair{37, "37"}}) {
        sim->orvSetMasterGain(set);
        sim->orvGetMasterGain();
        sched.advanceBy(OrvBluetoothSim::kReplyMs);
        EXPECT_EQ(last(C::MASTERGAIN), want);
    }
}

// The sequence starts from electrodes that touch, so every step is a real change and has to be
// reported.
TEST_F(HeadbandSimTest, ContactKnobReportsEachElectrode) {
    connectAndSample();
    struct Case {
        const char* value;
        const char* sensors;
        bool bad;
    };
    for (const Case& c : {Case{"off", "0,0", true}, Case{"left-off", "0,1", true}, Case{"right-off", "1,0", true},
                          Case{"on", "1,1", false}}) {
        got.clear();
        ASSERT_EQ(sim->setKnob("contact", c.value), "");
        sched.advanceBy(OrvBluetoothSim::kReplyMs);
        EXPECT_EQ(last(C::SENSOROFF), c.sensors) << c.value;
        auto rec = numbers(last(C::CONTACT));
        ASSERT_EQ(rec.size(), 12u);
        // In a text such as "0,1" the digits stand at positions 0 and 2 with the comma between
        // them. "left-off" thus expects the first contact value at or below 0.5 and the second
        // above it.
        EXPECT_EQ(rec[0] > 0.5, c.sensors[0] == '1') << c.value;
        EXPECT_EQ(rec[1] > 0.5, c.sensors[2] == '1') << c.value;
        if (!c.bad) sched.advanceBy(3000);   // the signal settles once the electrodes touch
        // Holds in both directions: 100 exactly when an electrode is off. The bad figure is there
        // within kReplyMs, the good one only after the three seconds above.
        EXPECT_EQ(last(C::SIGNALQUALITY).toInt() == 100, c.bad) << c.value;
    }
    // Setting the same contact again reports nothing new.
    got.clear();
    ASSERT_EQ(sim->setKnob("contact", "on"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs);
    EXPECT_TRUE(of(C::SENSOROFF).empty());

    // A loose electrode swamps the bands.
    sim->setKnob("contact", "left-off");
    sched.advanceBy(3000);
    // The three seconds before this let the levels climb; they would pull the mean down if they
    // stayed in got.
    got.clear();
    sched.advanceBy(5000);
    const auto loose = meanLevels();
    EXPECT_GT(*std::max_element(loose.begin(), loose.end()), 100);
}

// The first field of a report is 0 without charging, 1 while charging and 2 when charging at 100
// percent; the last is the percentage. The steps build on each other: charging switched on in the
// second still holds in the third.
TEST_F(HeadbandSimTest, BatteryAndChargingKnobsReport) {
    connectAndSample();
    const std::vector<std::tuple<const char*, const char*, const char*>> steps = {
        {"battery", "42", "0,3.68,42"},
        {"charging", "on", "1,4.58,42"},
        {"battery", "100", "2,4.62,100"},
        {"charging", "off", "0,4.20,100"},
    };
    for (const auto& [knob, value, report] : steps) {
        got.clear();
        ASSERT_EQ(sim->setKnob(knob, value), "");
        sched.advanceBy(OrvBluetoothSim::kReplyMs);
        // One knob gives exactly one report, so a change that is both a new level and a new
        // charging state, as in the third step, is not sent twice.
        EXPECT_EQ(of(C::BATTERYLEVEL).size(), 1u) << knob << " " << value;
        EXPECT_EQ(last(C::BATTERYLEVEL), report) << knob << " " << value;
    }
    // A flat battery switches the headband off.
    ASSERT_EQ(sim->setKnob("battery", "0"), "");
    sched.advanceBy(100);
    EXPECT_EQ(last(C::ORVELLCONNECT), "0");
    EXPECT_FALSE(sim->isConnected());
}

// The clean mean is taken first from the same sim, so each band is compared with its own level
// before the disturbance.
TEST_F(HeadbandSimTest, BadSignalRaisesTheQualityFigureAndTheLevels) {
    connectAndSample();
    sched.advanceBy(5000);
    const auto clean = meanLevels();
    ASSERT_EQ(sim->setKnob("signal", "bad"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs);
    EXPECT_EQ(last(C::SIGNALQUALITY), "100");
    sched.advanceBy(3000);
    got.clear();
    sched.advanceBy(5000);
    const auto noisy = meanLevels();
    // Delta, High Beta and Gamma, the lowest band and the two highest, must rise by more than 15.
    for (int b : {0, 7, 8}) EXPECT_GT(noisy[b], clean[b] + 15) << "band " << b;
    ASSERT_EQ(sim->setKnob("signal", "good"), "");
    sched.advanceBy(2000);
    EXPECT_LT(last(C::SIGNALQUALITY).toInt(), 60);
}

// The test never calls orvConnect itself. After "connection" the sim restores the link on its own,
// while after "bluetooth" the listener asks for it when BLUETOOTHUPDATE "1" arrives.
TEST_F(HeadbandSimTest, ConnectionAndBluetoothKnobsDropAndRestoreTheLink) {
    connectAndSample();
    ASSERT_EQ(sim->setKnob("connection", "off"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs);
    EXPECT_EQ(controlEvents(), (std::vector<OrvellEvent>{{C::ORVELLCONNECT, "0"}}));
    got.clear();
    sched.advanceBy(5000);
    EXPECT_TRUE(got.empty()) << "a dropped headband sends nothing";

    ASSERT_EQ(sim->setKnob("connection", "on"), "");
    sched.advanceBy(OrvBluetoothSim::kConnectMs + 1500);
    EXPECT_EQ(of(C::ORVELLCONNECT).front().data, "1");
    EXPECT_TRUE(sim->isSampling()) << "the app restarts sampling on reconnection";

    got.clear();
    ASSERT_EQ(sim->setKnob("bluetooth", "off"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs);
    // Bluetooth going off is reported before the link it takes down.
    EXPECT_EQ(controlEvents(), (std::vector<OrvellEvent>{{C::BLUETOOTHUPDATE, "0"}, {C::ORVELLCONNECT, "0"}}));
    got.clear();
    ASSERT_EQ(sim->setKnob("bluetooth", "on"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs + OrvBluetoothSim::kConnectMs);
    EXPECT_EQ(controlEvents().at(0), (OrvellEvent{C::BLUETOOTHUPDATE, "1"}));
    EXPECT_EQ(last(C::ORVELLCONNECT), "1");
}

// The requests made while Bluetooth is off are not lost: once it comes on, the link and sampling
// follow without another orvOpen or orvLoadProfile.
TEST_F(HeadbandSimTest, OpeningWithBluetoothOffWaitsForIt) {
    ASSERT_EQ(sim->setKnob("bluetooth", "off"), "");
    openLikeTheApp();
    sched.advanceBy(3000);
    EXPECT_EQ(controlEvents().at(0), (OrvellEvent{C::BLUETOOTHUPDATE, "0"}));
    EXPECT_TRUE(of(C::ORVELLCONNECT).empty());
    ASSERT_EQ(sim->setKnob("bluetooth", "on"), "");
    sched.advanceBy(3000);
    EXPECT_EQ(last(C::BLUETOOTHUPDATE), "1");
    EXPECT_EQ(last(C::ORVELLCONNECT), "1");
    EXPECT_TRUE(sim->isSampling());
}

// Separates two ways of ending a link. After orvDisconnect a new orvOpen is enough, but after
// orvPowerDown even orvConnect fails until the connection knob switches the headband on.
TEST_F(HeadbandSimTest, PowerDownAndDisconnectEndTheLinkUntilAskedAgain) {
    connectAndSample();
    sim->orvDisconnect();
    sched.advanceBy(3000);
    EXPECT_EQ(controlEvents(), (std::vector<OrvellEvent>{{C::ORVELLCONNECT, "0"}}));
    got.clear();
    sim->orvOpen(0);   // what the app does on resume
    sched.advanceBy(3000);
    EXPECT_EQ(last(C::ORVELLCONNECT), "1");
    EXPECT_TRUE(sim->isSampling());

    sim->orvPowerDown();
    sched.advanceBy(100);
    EXPECT_EQ(last(C::ORVELLCONNECT), "0");
    got.clear();
    sim->orvConnect();   // switched off: the attempt fails
    // The failure is reported as ORVELLCONNECT "0", by the time a successful attempt would have
    // reported "1".
    sched.advanceBy(OrvBluetoothSim::kConnectMs);
    EXPECT_EQ(controlEvents(), (std::vector<OrvellEvent>{{C::ORVELLCONNECT, "0"}}));
    ASSERT_EQ(sim->setKnob("connection", "on"), "");   // switched on again
    sched.advanceBy(OrvBluetoothSim::kConnectMs);
    EXPECT_EQ(last(C::ORVELLCONNECT), "1");
}

// With the pairing forgotten, opening leads to discovery instead of a link, even though the
// listener still calls orvConnect when Bluetooth is ready.
TEST_F(HeadbandSimTest, DiscoveryListsDevicesAndPairingConnects) {
    connectAndSample();
    // The pair button: close, forget the pairing, open again.
    sim->orvClose();
    sim->orvResetPair();
    openLikeTheApp();
    sched.advanceBy(OrvBluetoothSim::kReplyMs + OrvBluetoothSim::kScanMs);
    EXPECT_EQ(controlEvents(), (std::vector<OrvellEvent>{{C::ORVELLCONNECT, "0"},
                                                         {C::BLUETOOTHUPDATE, "1"},
                                                         {C::PAIRINGMODE, "1"},
                                                         {C::LIBRARYVERSION, OrvBluetoothSim::libraryVersion()},
                                                         {C::MASTERGAIN, "50"},
                                                         {C::DEVICELIST, "ORV10001,ORV10002"}}));
    EXPECT_TRUE(sim->isDiscovering());
    EXPECT_FALSE(sim->isConnected()) << "no connection while no headband is paired";

    got.clear();
    // The empty entry between the commas is accepted and has to come through unchanged in the
    // reported list.
    ASSERT_EQ(sim->setKnob("devices", "ORV20001,,ORV20002"), "");
    sched.advanceBy(OrvBluetoothSim::kReplyMs);
    EXPECT_EQ(last(C::DEVICELIST), "ORV20001,,ORV20002");

    sim->orvPairWith("ORV99999");   // not found: nothing happens
    sched.advanceBy(2000);
    EXPECT_TRUE(sim->isDiscovering());

    got.clear();
    sim->orvPairWith("ORV20002");
    sched.advanceBy(2000);
    EXPECT_EQ(controlEvents().at(0), (OrvellEvent{C::PAIRINGMODE, "0"}));
    EXPECT_EQ(controlEvents().at(1), (OrvellEvent{C::ORVELLCONNECT, "1"}));
    EXPECT_EQ(last(C::SERIALNUMBER), "ORV20002");
    EXPECT_EQ(sim->pairedSerial(), "ORV20002");
    // The listener still holds profileLoaded from the first connection, so sampling starts as soon
    // as the new headband connects.
    EXPECT_TRUE(sim->isSampling());
}

// Covers two ways out of discovery other than orvPairWith: opening in mode 1, and a pairing set
// through the knob.
TEST_F(HeadbandSimTest, PairedKnobAndTheSimulatedHeadbandOfTheOverlay) {
    ASSERT_EQ(sim->setKnob("paired", "none"), "");
    openLikeTheApp();
    sched.advanceBy(2000);
    ASSERT_TRUE(sim->isDiscovering());

    // The overlay's "simulated headband": stop discovery, open in mode 1.
    got.clear();
    sim->orvStopDiscovery();
    sim->orvOpen(1);
    sched.advanceBy(2000);
    EXPECT_EQ(controlEvents().at(0), (OrvellEvent{C::PAIRINGMODE, "0"}));
    EXPECT_EQ(controlEvents().at(1), (OrvellEvent{C::BLUETOOTHUPDATE, "1"}));
    EXPECT_EQ(last(C::SERIALNUMBER), OrvBluetoothSim::simulatedSerial());

    // A headband paired from outside while discovering connects at once.
    sim->orvClose();
    // Opening in mode 1 left no pairing behind, so mode 0 goes back to discovery.
    sim->orvOpen(0);
    sched.advanceBy(500);
    ASSERT_TRUE(sim->isDiscovering());
    got.clear();
    ASSERT_EQ(sim->setKnob("paired", "ORV10002"), "");
    sched.advanceBy(2000);
    EXPECT_EQ(last(C::PAIRINGMODE), "0");
    EXPECT_EQ(last(C::SERIALNUMBER), "ORV10002");
}

// A refused knob must return a text that names it and leave the state alone. Values are matched
// exactly: "ON" is refused where "on" works, and 4.5 is no valid battery level.
TEST_F(HeadbandSimTest, MalformedKnobsAreRefusedAndChangeNothing) {
    connectAndSample();
    const QJsonObject before = sim->fieldsForDump();
    const std::vector<std::pair<QString, QString>> bad = {
        {"contact", "maybe"}, {"contact", ""},      {"battery", "101"},   {"battery", "-1"},
        {"battery", "half"},  {"battery", "4.5"},   {"charging", "yes"},  {"signal", "ok"},
        {"connection", "1"},  {"bluetooth", "ON"},  {"devices", "A B"},   {"devices", "ORV1;ORV2"},
        {"paired", ""},       {"paired", "a b"},    {"volume", "3"},      {"", "on"},
    };
    for (const auto& [name, value] : bad) {
        const QString err = sim->setKnob(name, value);
        EXPECT_FALSE(err.isEmpty()) << name.toStdString() << "=" << value.toStdString();
        // Every string contains the empty one, so this check would prove nothing for the empty
        // name.
        if (!name.isEmpty()) {
            EXPECT_TRUE(err.contains(name)) << err.toStdString();
        }
    }
    EXPECT_TRUE(sim->setKnobAssignment("contact").contains("KNOB=VALUE"));
    EXPECT_FALSE(sim->setKnobAssignment("volume=3").isEmpty());
    // The scheduler does not advance between the two dumps. Three fields are taken out of both
    // before the comparison, so a change in them goes unnoticed here.
    QJsonObject after = sim->fieldsForDump();
    after.remove("signalQuality");
    after.remove("eventsSent");
    after.remove("eyesClosed");
    QJsonObject was = before;
    was.remove("signalQuality");
    was.remove("eventsSent");
    was.remove("eyesClosed");
    EXPECT_EQ(QJsonDocument(after).toJson().toStdString(), QJsonDocument(was).toJson().toStdString());

    // Spaces around the name and the value are trimmed before the assignment is applied.
    EXPECT_EQ(sim->setKnobAssignment(" contact = left-off "), "");
    EXPECT_FALSE(sim->fieldsForDump().value("contact").toObject().value("left").toBool());
}

// The same seed must repeat the whole event sequence, also across a contact change in the middle
// of the run.
TEST_F(HeadbandSimTest, SameSeedSameRunOtherSeedOtherRun) {
    auto run = [&](quint64 seed) {
        got.clear();
        make(seed);
        connectAndSample();
        sim->setKnob("contact", "right-off");
        sched.advanceBy(10000);
        std::vector<OrvellEvent> out;
        // Only the events are kept. The clock is not set back between runs, so their arrival times
        // always differ.
        for (const auto& r : got) out.push_back(r.event);
        return out;
    };
    const auto a = run(5);
    const auto b = run(5);
    const auto c = run(6);
    // Ensures that the equality below compares real streams; two empty runs would be equal as
    // well.
    ASSERT_GT(a.size(), 300u);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

// A listener that throws must not end the timers that feed it. One second has ten level records,
// hence exactly ten errors.
TEST_F(HeadbandSimTest, ListenerFaultsAreCaughtAndTheStreamGoesOn) {
    connectAndSample();
    int calls = 0;
    sim->init([&](const OrvellEvent& e) {
        ++calls;
        if (e.index == C::BANDLEVELS) throw std::runtime_error("scoring failed");
    });
    sched.advanceBy(1000);
    EXPECT_EQ(dispatcher.errorCount(), 10);
    // The records that throw make up only 10 calls, so more than 30 shows that the other streams
    // went on.
    EXPECT_GT(calls, 30);
}

// Pending replies and running streams both hold timers here, and the destructor has to cancel all
// of them.
TEST_F(HeadbandSimTest, DestroyingTheSimLeavesNoTimerBehind) {
    connectAndSample();
    sim->setKnob("battery", "50");
    sim->orvGetMasterGain();
    ASSERT_GT(sched.activeTimerCount(), 0);
    sim.reset();
    EXPECT_EQ(sched.activeTimerCount(), 0);
    // A callback still waiting would now run on the destroyed sim, so this step would bring it to
    // light.
    sched.advanceBy(5000);
}

TEST_F(HeadbandSimTest, DumpShowsTheSimulatedWorld) {
    connectAndSample();
    sim->setKnob("charging", "on");
    sim->setKnob("devices", "X1,X2");
    const QJsonObject d = sim->fieldsForDump();
    EXPECT_TRUE(d.value("connected").toBool());
    EXPECT_TRUE(d.value("sampling").toBool());
    EXPECT_EQ(d.value("serial").toString(), "ORV10001");
    EXPECT_EQ(d.value("masterGain").toInt(), 50);
    EXPECT_TRUE(d.value("battery").toObject().value("charging").toBool());
    EXPECT_EQ(d.value("devices").toArray().size(), 2);
    EXPECT_EQ(d.value("hardwareVersion").toString(), OrvBluetoothSim::hardwareVersion());
}

// --- the raw-data file ---

struct RawDataTest : HeadbandSimTest {
    QTemporaryDir dir;
    // Built from dir, which is declared before it and so is removed after it.
    Storage storage{StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/caches", dir.path() + "/res"}};
    const QString file = QString::fromLatin1(OrvBluetoothSim::kRawDataFile);

    void SetUp() override { make(1, &storage); }
    // Members of this struct are destroyed before those of the base, so without the reset the sim
    // would outlive its storage.
    void TearDown() override { sim.reset(); }   // before the storage it writes to
    // ms since 1970 of a scheduler time
    qint64 wall(qint64 ms) const { return sched.nowUtc().toMSecsSinceEpoch() - sched.getTimer() + ms; }
    QStringList lines() const {
        const std::optional<QString> text = storage.readText(file);
        if (!text) return {};
        QStringList l = text->split(u'\n');
        // A file that ends in a newline splits into one empty string too many. A last line without
        // its newline is not empty and is kept. If there is no file the list is empty.
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    // The sample times of the file's data lines, each checked for its form.
    std::vector<qint64> times() const {
        std::vector<qint64> out;
        for (const QString& line : lines()) {
            if (line == QLatin1String(OrvBluetoothSim::kRawDataHeader)) continue;
            const QStringList f = line.split(u',');
            // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
            // returns a value. For the same reason value(i) is used below: a field that is absent
            // reads as empty and fails its conversion.
            EXPECT_EQ(f.size(), 3) << line.toStdString();
            bool okT = false, ok1 = false, ok2 = false;
            out.push_back(f.value(0).toLongLong(&okT));
            f.value(1).toDouble(&ok1);
            f.value(2).toDouble(&ok2);
            EXPECT_TRUE(okT && ok1 && ok2) << line.toStdString();
        }
        return out;
    }
    // Every sample of [from, to) of scheduler time, in order, each once.
    void expectSpan(const std::vector<qint64>& t, qint64 from, qint64 to) const {
        ASSERT_FALSE(t.empty());
        // Two seconds at 256 samples a second give 512 lines. One more or less is allowed, since
        // the span need not begin on a sample.
        const qint64 expected = (to - from) * EegModel::kRate / 1000;
        EXPECT_NEAR(double(t.size()), double(expected), 1.0);
        EXPECT_GE(t.front(), wall(from));
        EXPECT_LT(t.back(), wall(to));
        for (size_t i = 1; i < t.size(); ++i) {
            // Strictly rising times rule out samples written twice or out of order. One sample
            // takes about 3.9 ms, so neighbours lie 3 or 4 whole ms apart and a single lost sample
            // would show as 7 or more.
            ASSERT_GT(t[i], t[i - 1]);
            ASSERT_LE(t[i] - t[i - 1], 4);   // 256 a second: no gap
        }
    }
};

// A sample is saved only if a session runs and saving is on at that moment. Switching on at 1000
// ms leaves only the second half in the file, about 256 lines.
TEST_F(RawDataTest, ARecordingSessionWritesTheRawSamplesOnlyWhileSavingIsOn) {
    struct Case {
        const char* name;
        bool savingAtStart;
        qint64 switchAtMs;   // into the two-second session saving is switched over; -1: never
        qint64 fromMs, toMs; // the span in the file, from the session's start; fromMs -1: no file
    };
    const Case cases[] = {
        {"saving on", true, -1, 0, 2000},
        {"saving off", false, -1, -1, -1},
        {"saving switched on halfway", false, 1000, 1000, 2000},
        {"saving switched off halfway", true, 1000, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sessions append to an existing file, so each case needs the last one's file gone and a
        // new sim whose line count starts at 0.
        storage.remove(file);
        got.clear();
        make(1, &storage);
        connectAndSample();
        const qint64 t0 = sched.getTimer();
        sim->orvSetSaveRawDataFile(c.savingAtStart);
        sim->orvStartSession();
        if (c.switchAtMs >= 0) {
            sched.advanceBy(c.switchAtMs);
            sim->orvSetSaveRawDataFile(!c.savingAtStart);
            sched.advanceBy(2000 - c.switchAtMs);
        } else {
            sched.advanceBy(2000);
        }
        sim->orvStopSession();
        sched.advanceBy(3000);   // after the session nothing more is written
        if (c.fromMs < 0) {
            EXPECT_FALSE(storage.exists(file));
            EXPECT_EQ(sim->rawDataLines(), 0);
            continue;
        }
        ASSERT_EQ(lines().value(0), OrvBluetoothSim::kRawDataHeader);
        const std::vector<qint64> t = times();
        expectSpan(t, t0 + c.fromMs, t0 + c.toMs);
        // The counter covers the samples only, not the header.
        EXPECT_EQ(sim->rawDataLines(), qint64(t.size()));
    }
}

// Saving alone, without a session, creates no file, and a sim made with a null storage must get
// through a whole session without one.
TEST_F(RawDataTest, NothingIsWrittenOutsideARecordingSessionOrWithoutAStorage) {
    connectAndSample();
    sim->orvSetSaveRawDataFile(true);
    sched.advanceBy(3000);
    EXPECT_FALSE(storage.exists(file));

    make(1);   // no storage
    connectAndSample();
    sim->orvSetSaveRawDataFile(true);
    sim->orvStartSession();
    sched.advanceBy(3000);
    sim->orvStopSession();
    EXPECT_FALSE(storage.exists(file));
}

// The session lasts through the drop, so its samples fall into two unbroken spans of 1500 ms and
// 1000 ms, about 384 and 256 lines.
TEST_F(RawDataTest, AnOlderFileGrowsAndALinkThatDropsLeavesAGap) {
    ASSERT_TRUE(storage.writeText(file, QStringLiteral("timeMs,ch1,ch2\n1,0.50,-0.50\n")));
    connectAndSample();
    sim->orvSetSaveRawDataFile(true);
    const qint64 t0 = sched.getTimer();
    sim->orvStartSession();
    sched.advanceBy(1500);
    ASSERT_EQ(sim->setKnob("connection", "off"), "");
    const qint64 dropped = sched.getTimer();
    sched.advanceBy(2000);
    ASSERT_EQ(sim->setKnob("connection", "on"), "");
    sched.advanceBy(OrvBluetoothSim::kConnectMs);
    ASSERT_TRUE(sim->isConnected());
    const qint64 back = sched.getTimer();
    sched.advanceBy(1000);
    sim->orvStopSession();
    const qint64 stopped = sched.getTimer();

    const QStringList l = lines();
    ASSERT_GE(l.size(), 3);
    EXPECT_EQ(l.mid(0, 2), QStringList({"timeMs,ch1,ch2", "1,0.50,-0.50"}));   // kept, one header
    EXPECT_EQ(l.count(OrvBluetoothSim::kRawDataHeader), 1);
    std::vector<qint64> t = times();
    t.erase(t.begin());   // the older line
    // Before the drop, then from the reconnection on: the window the headband
    // measured before its link came back is not recorded.
    const auto split = std::find_if(t.begin(), t.end(), [&](qint64 v) { return v >= wall(dropped); });
    expectSpan(std::vector<qint64>(t.begin(), split), t0, dropped);
    expectSpan(std::vector<qint64>(split, t.end()), back, stopped);
}

// The file is written before the session starts, and the session has to append to whatever it
// finds there.
TEST_F(RawDataTest, AFileCutByACrashKeepsItsCutLineAndGetsWholeLinesAfterIt) {
    const struct {
        const char* name;
        QString left;          // the file as a power loss left it
        QStringList kept;      // its lines after the session, before the new samples
    } cases[] = {
        {"cut inside a line", "timeMs,ch1,ch2\n1,0.50,-0.50\n2,0.4", {"timeMs,ch1,ch2", "1,0.50,-0.50", "2,0.4"}},
        {"cut after a line", "timeMs,ch1,ch2\n1,0.50,-0.50\n", {"timeMs,ch1,ch2", "1,0.50,-0.50"}},
        {"emptied", "", {"timeMs,ch1,ch2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        make(1, &storage);
        ASSERT_TRUE(storage.writeText(file, c.left));
        connectAndSample();
        sim->orvSetSaveRawDataFile(true);
        const qint64 t0 = sched.getTimer();
        sim->orvStartSession();
        sched.advanceBy(2000);
        sim->orvStopSession();
        const qint64 stopped = sched.getTimer();

        const QStringList l = lines();
        ASSERT_GT(l.size(), c.kept.size());
        EXPECT_EQ(l.mid(0, c.kept.size()), c.kept);
        // Every line after the kept ones is a whole sample of the session.
        std::vector<qint64> t;
        // times() cannot be used here, because it would report the cut line with its two fields as
        // an error.
        for (const QString& line : l.mid(c.kept.size())) {
            const QStringList f = line.split(u',');
            ASSERT_EQ(f.size(), 3) << line.toStdString();
            bool ok = false;
            t.push_back(f[0].toLongLong(&ok));
            ASSERT_TRUE(ok) << line.toStdString();
        }
        expectSpan(t, t0, stopped);
    }
}

// Calls everything through the base class, as a user of the interface would, and then leaves a
// minute for late events.
TEST(OrvBluetoothInertTest, EveryOperationDoesNothing) {
    FakeClock clock;
    Scheduler sched(clock);
    OrvBluetoothInert inert;
    int events = 0;
    OrvBluetooth& plugin = inert;
    plugin.init([&](const OrvellEvent&) { ++events; });
    plugin.registerCallback([&](const OrvellEvent&) { ++events; });
    plugin.orvGetPermission();
    plugin.orvOpen(0);
    plugin.orvOpen(1);
    plugin.orvLoadProfile("EEG");
    plugin.orvConnect();
    plugin.orvStartSampling(22);
    plugin.orvStopSampling();
    plugin.orvbtnStartLoginput();
    plugin.orvConfig({{"a", 1}});
    plugin.orvSetMasterGain(40);
    plugin.orvGetMasterGain();
    plugin.orvSetSignalGain(3);
    plugin.orvGetSignalGain();
    plugin.orvSetInternalBoost(true);
    plugin.orvResetPair();
    plugin.orvPairWith("ORV1");
    plugin.orvStopDiscovery();
    plugin.orvFindOrvell();
    plugin.orvaddWayPoint("w");
    plugin.orvPowerDown();
    plugin.orvGetLibraryVersion();
    plugin.orvGetFirmwareVersion();
    plugin.orvOpenWiFiSettings();
    plugin.orvSetLogin({"u", "a"});
    plugin.orvGetLogin();
    plugin.orvStartSession();
    plugin.orvSetSaveRawDataFile(true);
    plugin.orvStopSession();
    plugin.orvGetBFV();
    plugin.orvDisconnect();
    plugin.orvClose();
    sched.advanceBy(60000);
    EXPECT_EQ(events, 0);
    // Both init and registerCallback were given a listener, and neither may keep it.
    EXPECT_FALSE(plugin.hasListener());
    EXPECT_EQ(sched.activeTimerCount(), 0);
}

}   // namespace
