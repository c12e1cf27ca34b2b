// The pairing overlay and the shake-to-pair hint, driven by touches on a
// virtual-time platform: the discovered list with friendly names, renaming
// through "orvDevicesName.json", choosing, closing and the simulated headband.
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "headband/selectOrvell_popup.h"
#include "support/display_probe.h"
#include "headband/shakeToPair_popup.h"
#include "platform/platform.h"
#include "support/recording_plugin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using headband::PairingScene;
using headband::SelectOrvellPopup;
using headband::ShakeToPairPopup;

// The directory is fixed rather than per test, so captured images outlive the run, and a later
// capture with the same name goes to the same path. mkpath() also succeeds when the directory
// already exists, so calling this before each capture is harmless.
QString outDir() {
    const QString dir = QDir::tempPath() + QStringLiteral("/solvane-test-out");
    QDir().mkpath(dir);
    return dir;
}

// Member order matters here. Members are initialised from top to bottom: docs must exist before
// the platform's lambda asks for its path, and display is taken from platform. They are destroyed
// in reverse, so popup goes before the plugin, strings, app and platform that its dependencies
// refer to.
struct PairingTest : ::testing::Test {
    QTemporaryDir docs;
    // The lambda is called on the spot to fill the options. With virtual time, delays pass only
    // when a test calls advance(), which makes checks at 99 ms and 101 ms exact. Each test gets
    // its own documents directory, so a names file written by one cannot leak into another.
    plat::Platform platform{[this] {
        plat::PlatformOptions o;
        o.virtualTime = true;
        o.offscreen = true;
        o.documentsDir = docs.path();
        return o;
    }()};
    plat::Display& display = platform.display();
    AppState app;
    AppStrings strings{QString()};
    RecordingPlugin plugin;
    // The overlay can read this through the deviceListCsv dependency, while app.updateDeviceList
    // pushes the same text to it. deviceList() below keeps the two in step.
    QString deviceListCsv;              // the headband object's field
    // Keeping every call in order, rather than only the last value, lets a test compare the whole
    // history: a surplus or repeated call fails it as surely as a wrong value.
    std::vector<bool> bottomBar;        // every setVisibleGlobalGrp call
    std::vector<bool> simulatorMark;    // every simulated-headband mark change
    std::unique_ptr<SelectOrvellPopup> popup;
    // A QPointer does not own the sprite, and it turns null if the sprite is destroyed.
    QPointer<plat::Sprite> battery;

    void SetUp() override {
        popup = std::make_unique<SelectOrvellPopup>(deps(plugin));

        // An 8 by 16 sheet cut into 8 by 8 frames gives two frames, which is what the "pairing"
        // sequence needs with its frames 1 and 2.
        QImage sheet(8, 16, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        battery = display.newSprite(nullptr, std::make_shared<plat::ImageSheet>(sheet, 8, 8, 2),
                                    {{"unknown", {1}, 0, 0}, {"pairing", {1, 2}, 500, 0}});
        // The popup already exists at this point, so it must look the icon up in the state when it
        // acts, not when it is constructed.
        app.batteryIcon = battery;
    }
    // Drops the popup while everything it refers to is still alive, instead of leaving that to the
    // member order alone.
    void TearDown() override { popup.reset(); }

    // The overlay over a plugin, with the headband object's list and the bars recorded.
    SelectOrvellPopup::Deps deps(plat::OrvBluetooth& plug) {
        // The callbacks capture the fixture, so a popup built from these dependencies must not
        // outlive it. The plugin is a parameter because one test swaps the recording plugin for
        // the simulated headband.
        return {.display = display,
                .scheduler = platform.scheduler(),
                .scenes = platform.scenes(),
                .storage = platform.storage(),
                .plugin = plug,
                .state = app,
                .strings = strings,
                .keyboard = &platform.keyboard(),
                .deviceListCsv = [this] { return deviceListCsv; },
                .setVisibleGlobalGrp = [this](bool v) { bottomBar.push_back(v); },
                .setSimulatorMarkVisible = [this](bool v) { simulatorMark.push_back(v); }};
    }

    // The headband link's side of a device-list event.
    void deviceList(const QString& csv) {
        // The list is stored before the callback runs, so an overlay that reads deviceListCsv
        // during the refresh sees the new text. The callback is set only while the overlay is
        // open. At other times the event just updates the stored list.
        deviceListCsv = csv;
        if (app.updateDeviceList) app.updateDeviceList(csv);
    }
    void advance(int ms) { platform.scheduler().advanceBy(ms); }
    plat::DisplayObject* byId(const QString& id) const { return display.findById(id); }
    QString textOf(const QString& id) const { return probe::textOf(display, id); }
    bool shows(const QString& id) const { return probe::shows(display, id); }
    void touchAt(QPointF p) { probe::touchAt(display, p); }
    bool tap(const QString& id) { return probe::tap(display, id); }
    // A missing file, broken JSON and a top level that is not an object all come back as an empty
    // object, so an empty result alone does not tell which of them happened.
    QJsonObject namesFile() const {
        QFile f(docs.filePath(SelectOrvellPopup::kNamesFile));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    // ASSERT_TRUE leaves only this helper, not the calling test. The file is closed when f goes
    // out of scope, so the text is on disk before an overlay opened afterwards reads it.
    void writeNames(const QJsonObject& names) {
        QFile f(docs.filePath(SelectOrvellPopup::kNamesFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(names).toJson());
    }
    // The reference belongs to this one opening. After a hide() or another show(), fetch the scene
    // again through popup->scene().
    PairingScene& open() {
        popup->show();
        EXPECT_TRUE(popup->isOpen());
        return *popup->scene();
    }
    // Gives null when there is no scene, so a test that is unsure asserts on it before using the
    // field.
    plat::TextField* field() const { return popup->scene() ? popup->scene()->nameField() : nullptr; }
    void capture(const QString& name) { display.capture(outDir() + "/" + name, 2.0); }
};

TEST_F(PairingTest, OpensOnTheSwitchOnHintAndListsTheDeviceListWithFriendlyNames) {
    writeNames({{"ORV10001", "Kitchen band"}});
    PairingScene& s = open();
    EXPECT_TRUE(app.selectDeviceToPair);
    ASSERT_TRUE(static_cast<bool>(app.updateDeviceList));
    // Exactly one call, with false: opening hides the bottom bar once.
    EXPECT_EQ(bottomBar, std::vector<bool>{false});
    for (const char* t : {"Pairing", "Pelorin", "Below is a list of", "Pelorin Devices", "available for pairing",
                          "TAP ONE TO SELECT", "Turn Pelorin On"})
        EXPECT_TRUE(display.findByText(t) && display.findByText(t)->isEffectivelyVisible()) << t;
    EXPECT_TRUE(shows("pairTurnOnImg"));
    EXPECT_FALSE(s.hasList());
    capture("pairing_waiting.png");

    deviceList("ORV10001,ORV10002");
    EXPECT_EQ(s.serials(), QStringList({"ORV10001", "ORV10002"}));
    EXPECT_EQ(textOf("pairRowLabel_ORV10001"), "Kitchen band");
    EXPECT_EQ(textOf("pairRowLabel_ORV10002"), "ORV10002");
    EXPECT_TRUE(shows("pairEdit_ORV10001"));
    EXPECT_FALSE(shows("pairTurnOnImg"));
    EXPECT_FALSE(shows("pairTurnOnTxt"));
    // The rows sit in list order inside the panel, one under the other.
    const QRectF panel = byId("pairPanel")->contentBounds();
    const QRectF r1 = byId("pairRow_ORV10001")->contentBounds(), r2 = byId("pairRow_ORV10002")->contentBounds();
    EXPECT_TRUE(panel.contains(r1) && panel.contains(r2));
    // The extra 1 tolerates an overlap of less than one unit from rounding: a first row ending at
    // 50 passes with the second starting at 49.5, but not at 49.
    EXPECT_LT(r1.bottom(), r2.top() + 1);
    capture("pairing_list.png");

    // An empty list takes the rows away and brings the hint back.
    deviceList("");
    EXPECT_FALSE(s.hasList());
    // The lookup must give null, which shows that the row was removed and not merely hidden.
    EXPECT_EQ(byId("pairRow_ORV10001"), nullptr);
    EXPECT_TRUE(shows("pairTurnOnImg"));
    EXPECT_TRUE(shows("pairTurnOnTxt"));
}

TEST_F(PairingTest, EmptyEntriesGiveNoRowsAndEachRowPairsItsOwnSerial) {
    struct Case {
        const char* csv;
        QStringList rows;
    };
    const Case cases[] = {
        {"ORV1,,ORV2", {"ORV1", "ORV2"}},
        {",ORV1,", {"ORV1"}},
        {",", {}},
        {",,", {}},
        {"ORV1", {"ORV1"}},
    };
    PairingScene& s = open();
    // One overlay stays open for all cases, so each list must also clear the rows of the one
    // before: after ",ORV1," the list "," has to leave none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        deviceList(QString::fromLatin1(c.csv));
        EXPECT_EQ(s.hasList(), !c.rows.isEmpty());
        EXPECT_EQ(shows("pairTurnOnTxt"), c.rows.isEmpty());
        // Counting the children by prefix also finds a row built for an empty entry, which looking
        // up the expected serials would miss. Labels are not counted, because "pairRowLabel_" does
        // not begin with "pairRow_". When pairList does not exist, the count is 0.
        int rows = 0;
        for (auto* o : display.findById("pairList") ? static_cast<plat::Group*>(display.findById("pairList"))->children()
                                                    : std::vector<plat::DisplayObject*>{})
            rows += o->id.startsWith("pairRow_") ? 1 : 0;
        EXPECT_EQ(rows, c.rows.size());
        for (const QString& serial : c.rows) EXPECT_EQ(textOf("pairRowLabel_" + serial), serial);
    }
    deviceList("ORV1,,ORV2");
    // ORV2 is the third entry of the text but the second row. Taking the serial by row number from
    // the unfiltered entries would give the empty one.
    ASSERT_TRUE(tap("pairRow_ORV2"));
    EXPECT_EQ(plugin.calls, QStringList{"orvPairWith(ORV2)"});
}

TEST_F(PairingTest, ChoosingARowPairsAnimatesTheBatteryAndClosesAfter100Ms) {
    open();
    deviceList("ORV10001,ORV10002");
    ASSERT_TRUE(tap("pairRow_ORV10002"));
    EXPECT_EQ(plugin.calls, QStringList{"orvPairWith(ORV10002)"});
    EXPECT_EQ(battery->sequence(), "pairing");
    EXPECT_TRUE(battery->isPlaying());
    // Choosing a real device switches the simulator mark off. The triple tap is the case that
    // switches it on.
    EXPECT_EQ(simulatorMark, std::vector<bool>{false});
    // A second tap while the close is pending asks for nothing more.
    tap("pairRow_ORV10001");
    EXPECT_EQ(plugin.calls.size(), 1);

    // The close is due at 100 ms. After 99 the overlay must still be there, and 2 more bring the
    // clock to 101, just past it.
    advance(99);
    EXPECT_TRUE(popup->isOpen());
    advance(2);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_FALSE(app.selectDeviceToPair);
    EXPECT_FALSE(static_cast<bool>(app.updateDeviceList));
    EXPECT_EQ(bottomBar, (std::vector<bool>{false, true}));
    EXPECT_EQ(battery->sequence(), "pairing") << "the headband link sets it from its events";
}

TEST_F(PairingTest, CloseStopsDiscoveryLeavesTheBatteryUnknownAndDoesNothingWhileTheEditorIsOpen) {
    open();
    deviceList("ORV10001");
    ASSERT_TRUE(tap("pairEdit_ORV10001"));
    ASSERT_TRUE(popup->scene()->isEditorOpen());
    // The editor's shield takes the touch: the overlay's close button underneath is not reached,
    // and asked directly it is disabled.
    EXPECT_TRUE(tap("pairClose_btn"));
    // Twice the 100 ms close delay, so a close wrongly started by the tap would have taken effect
    // by now. tap() returned true although the button never acted, so its result alone does not
    // prove that a button did its work.
    advance(200);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_FALSE(popup->scene()->isCloseEnabled());
    EXPECT_TRUE(plugin.calls.isEmpty());

    ASSERT_TRUE(tap("pairEditorClose_btn"));
    // The editor's own close button is given its delay here, whereas the OK button in the renaming
    // test closes the editor at once.
    advance(101);
    EXPECT_FALSE(popup->scene()->isEditorOpen());
    EXPECT_TRUE(popup->scene()->isCloseEnabled());

    // Puts the icon into the playing state first, so that "unknown" below can only come from the
    // close button.
    battery->setSequence("pairing");
    battery->play();
    ASSERT_TRUE(tap("pairClose_btn"));
    EXPECT_EQ(plugin.calls, QStringList{"orvStopDiscovery"});
    EXPECT_EQ(battery->sequence(), "unknown");
    // Disabled as soon as it is tapped, before the overlay is gone, so the 100 ms wait leaves no
    // room for a second close.
    EXPECT_FALSE(popup->scene()->isCloseEnabled());
    advance(101);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_FALSE(app.selectDeviceToPair);
}

TEST_F(PairingTest, RenamingSavesTheWholeRecordAndTheRowAndTheNextBuildShowTheName) {
    // OLD999 never appears in a device list. It is there to show that a save keeps the entries of
    // devices that are not on screen.
    writeNames({{"ORV10001", "Kitchen band"}, {"OLD999", "kept"}});
    open();
    deviceList("ORV10001,ORV10002");

    ASSERT_TRUE(tap("pairEdit_ORV10001"));
    EXPECT_EQ(plugin.calls, QStringList()) << "the edit button does not pair";
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "Kitchen band");
    EXPECT_TRUE(field()->hasFocus()) << "the field has the keyboard focus";
    EXPECT_EQ(platform.keyboard().focused(), field()) << "through the platform's keyboard";
    EXPECT_EQ(textOf("pairEditorSerial"), "ORV10001");
    EXPECT_EQ(textOf("pairEditorLine1"), "Give this");
    EXPECT_EQ(textOf("pairEditorLine3"), "A Friendly Name");
    advance(150);

    EXPECT_TRUE(tap("pairEdit_ORV10002"));   // under the editor's shield: ignored
    EXPECT_EQ(popup->scene()->editorSerial(), "ORV10001");
    EXPECT_EQ(field()->maxLength(), SelectOrvellPopup::kMaxNameLength);

    // A device-list event while the editor is open rebuilds the list under it.
    deviceList("ORV10002,ORV10001");
    // The event also swapped the two rows. The editor must hold on to its serial and not to a row
    // position, or the name saved below would go to ORV10002.
    EXPECT_TRUE(popup->scene()->isEditorOpen());
    field()->setText("Blue one");
    capture("pairing_editor.png");
    ASSERT_TRUE(tap("pairOk_btn"));
    EXPECT_FALSE(popup->scene()->isEditorOpen());
    EXPECT_EQ(platform.keyboard().focused(), nullptr) << "the keyboard is dismissed";
    // Comparing the whole object catches a lost OLD999 as well as a stray entry for ORV10002.
    EXPECT_EQ(namesFile(), (QJsonObject{{"ORV10001", "Blue one"}, {"OLD999", "kept"}}));
    EXPECT_EQ(textOf("pairRowLabel_ORV10001"), "Blue one");
    EXPECT_TRUE(popup->scene()->isCloseEnabled());
    EXPECT_FALSE(QFile::exists(docs.filePath(SelectOrvellPopup::kNamesFile) + ".tmp"));
    capture("pairing_renamed.png");

    // An empty name is stored as "", and the row shows the serial again.
    ASSERT_TRUE(tap("pairEdit_ORV10001"));
    field()->setText("");
    ASSERT_TRUE(tap("pairOk_btn"));
    // A missing key would give an undefined value, which differs from "", so this tells a stored
    // empty name from a removed entry.
    EXPECT_EQ(namesFile().value("ORV10001"), QJsonValue(""));
    EXPECT_EQ(textOf("pairRowLabel_ORV10001"), "ORV10001");

    // Closing the editor saves nothing.
    ASSERT_TRUE(tap("pairEdit_ORV10002"));
    field()->setText("Never saved");
    ASSERT_TRUE(tap("pairEditorClose_btn"));
    advance(101);
    EXPECT_FALSE(namesFile().contains("ORV10002"));
    EXPECT_EQ(textOf("pairRowLabel_ORV10002"), "ORV10002");

    // Reopened, the overlay reads the file again.
    ASSERT_TRUE(tap("pairEdit_ORV10002"));
    field()->setText("Desk");
    ASSERT_TRUE(tap("pairOk_btn"));
    // A direct hide() closes at once, without the 100 ms that follow a tap.
    popup->hide();
    open();
    deviceList("ORV10002");
    EXPECT_EQ(textOf("pairRowLabel_ORV10002"), "Desk");
    // Reads the saved name straight from storage, independently of the row label.
    EXPECT_EQ(SelectOrvellPopup::loadNames(platform.storage()).value("ORV10002"), QJsonValue("Desk"));
}

// The cases cover text that is not JSON, an array in place of an object, a number as the name, a
// blank name and a very long one. The first four fall back to the serial, while the long name is
// kept whole.
TEST_F(PairingTest, ABrokenOrStrangeNamesFileCountsAsNoNames) {
    struct Case {
        QByteArray file;
        QString label;
    };
    const Case cases[] = {
        {"not json", "ORV1"},
        {"[\"ORV1\"]", "ORV1"},
        {"{\"ORV1\": 42}", "ORV1"},
        {"{\"ORV1\": \"   \"}", "ORV1"},
        {"{\"ORV1\": \"a name far too long to fit into one row of the list at all\"}",
         "a name far too long to fit into one row of the list at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile f(docs.filePath(SelectOrvellPopup::kNamesFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        // Closing flushes the buffered bytes. Without it the overlay opened next could read an
        // empty or partial file.
        f.close();
        open();
        deviceList("ORV1");
        EXPECT_EQ(textOf("pairRowLabel_ORV1"), c.label);
        // However long, the label stays inside its row.
        EXPECT_LE(byId("pairRowLabel_ORV1")->contentBounds().right(), byId("pairEdit_ORV1")->contentBounds().left());
        // The names are read when the overlay opens, so it has to be closed before the next case
        // writes its file.
        popup->hide();
    }
}

TEST_F(PairingTest, ANameSavedOverAnUnreadableNamesFileKeepsThatFileAside) {
    // The text breaks off inside the second entry. The first entry looks complete, but the
    // document as a whole does not parse, so no name is taken from it.
    const QByteArray broken("{\"ORV1\": \"Kitchen band\", \"ORV2\": \"De");
    QFile f(docs.filePath(SelectOrvellPopup::kNamesFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(broken);
    f.close();
    // The first round meets the broken file and sets it aside. The second meets the valid file
    // written by the first, so it must replace the name without making another copy.
    for (const char* name : {"Blue one", "Desk"}) {
        SCOPED_TRACE(name);
        open();
        deviceList("ORV3");
        ASSERT_TRUE(tap("pairEdit_ORV3"));
        field()->setText(name);
        ASSERT_TRUE(tap("pairOk_btn"));
        popup->hide();
        EXPECT_EQ(namesFile(), (QJsonObject{{"ORV3", name}}));
    }
    QFile aside(docs.filePath("orvDevicesName_unreadable.json"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), broken);
    // Once the file reads again, later saves make no more copies.
    EXPECT_FALSE(QFile::exists(docs.filePath("orvDevicesName_unreadable_2.json")));
}

TEST_F(PairingTest, TripleTapSwitchesToTheSimulatedHeadbandAndStudyPageKeepsTheBottomBarHidden) {
    app.curScreen = "BS";
    open();
    deviceList("ORV10001");
    for (int i = 0; i < 2; ++i) tap("pairTapOne");
    EXPECT_TRUE(plugin.calls.isEmpty()) << "two taps are not three";
    // Lets the run of two taps lapse. Without this pause the first tap of the next loop would
    // count as the third.
    advance(1000);
    for (int i = 0; i < 3; ++i) tap("pairTapOne");
    // The order is part of the check: discovery stops before the simulated headband is opened with
    // 1.
    EXPECT_EQ(plugin.calls, QStringList({"orvStopDiscovery", "orvOpen(1)"}));
    EXPECT_EQ(battery->sequence(), "pairing");
    EXPECT_EQ(simulatorMark, std::vector<bool>{true});
    advance(101);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(bottomBar, std::vector<bool>{false}) << "the study page keeps its bottom bar hidden";
}

TEST_F(PairingTest, HidingByTheHeadbandLinkEndsPendingClosesAndTheRefresh) {
    open();
    deviceList("ORV10001");
    // Starts the 100 ms close that the hide() below has to cancel.
    tap("pairRow_ORV10001");
    popup->hide();   // the plugin left pairing mode before the 100 ms were up
    EXPECT_FALSE(popup->isOpen());
    EXPECT_FALSE(static_cast<bool>(app.updateDeviceList));
    // A new pairing mode opens a fresh overlay; the old close must not hide it.
    open();
    // Runs well past the moment at which the first overlay's close was due.
    advance(200);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_TRUE(app.selectDeviceToPair);
    // deviceListCsv still holds ORV10001 from the earlier event, so the empty list shows that
    // opening does not fill the rows from it. They wait for the next event.
    EXPECT_EQ(popup->scene()->serials(), QStringList());
    // Showing it again while it is open builds it anew and keeps the fields set.
    popup->show();
    // Replacing an open overlay must not let the old one's closing clear the flag and callback
    // that the new one has just set.
    EXPECT_TRUE(app.selectDeviceToPair);
    EXPECT_TRUE(static_cast<bool>(app.updateDeviceList));
    // hide() leaves another overlay alone.
    popup->hide();
    EXPECT_FALSE(popup->isOpen());
}

TEST_F(PairingTest, TheSimulatedHeadbandListsItsDevicesAndPairsTheChosenOne) {
    plat::OrvBluetoothSim* sim = platform.headbandSim();
    ASSERT_NE(sim, nullptr);
    // Releases the first popup before the second is built. With the assignment alone, both would
    // exist for a moment over the same display and state.
    popup.reset();
    popup = std::make_unique<SelectOrvellPopup>(deps(platform.orvBluetooth()));
    // What the headband link does with the two events the overlay needs.
    sim->setListener([this](const plat::OrvellEvent& e) {
        // Mode "1" opens the overlay and any other value closes it, but only while the state says
        // that it is open.
        if (e.index == plat::OrvellCode::PAIRINGMODE) {
            if (e.data == "1") popup->show();
            else if (app.selectDeviceToPair) popup->hide();
        } else if (e.index == plat::OrvellCode::DEVICELIST) {
            deviceList(e.data);
        }
    });
    // Both knobs are set before orvOpen(), so the simulator starts with no paired device and with
    // these two to discover. An empty return means that the value was accepted.
    ASSERT_TRUE(sim->setKnob("paired", "none").isEmpty());
    ASSERT_TRUE(sim->setKnob("devices", "ORVA0001,ORVB0002").isEmpty());
    sim->orvOpen(0);
    advance(100);
    ASSERT_TRUE(popup->isOpen());
    // The overlay opens on the mode event, before any device is found. The list follows within the
    // next 2000 ms.
    EXPECT_FALSE(popup->scene()->hasList());
    advance(2000);
    EXPECT_EQ(popup->scene()->serials(), QStringList({"ORVA0001", "ORVB0002"}));
    ASSERT_TRUE(tap("pairRow_ORVB0002"));
    // Long enough for both the overlay's 100 ms close and the simulator's connection to finish.
    advance(3000);
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(sim->pairedSerial(), "ORVB0002");
    EXPECT_TRUE(sim->isConnected());
}

// ---------------------------------------------------------------- shake to pair

struct ShakeTest : PairingTest {
    std::unique_ptr<ShakeToPairPopup> shake;
    // The base SetUp() has to be called by hand, because overriding it replaces it. Both popups
    // record into the same bottomBar, but the pairing overlay is never opened here, so the entries
    // come from the shake hint alone.
    void SetUp() override {
        PairingTest::SetUp();
        shake = std::make_unique<ShakeToPairPopup>(
            ShakeToPairPopup::Deps{.display = display,
                                   .scenes = platform.scenes(),
                                   .state = app,
                                   .setVisibleGlobalGrp = [this](bool v) { bottomBar.push_back(v); }});
    }
    // Takes down in the reverse order of SetUp(), so the hint goes before the fixture parts it
    // refers to.
    void TearDown() override {
        shake.reset();
        PairingTest::TearDown();
    }
    // Asks the scene manager which overlay is showing, so it also turns false if a different
    // overlay takes the place.
    bool shakeOpen() {
        return platform.scenes().getSceneName("overlay") == QLatin1String(ShakeToPairPopup::kName);
    }
};

TEST_F(ShakeTest, OnlyATouchBeginningAndEndingOnTheSpotClosesItAndHidingShowsTheBottomBarEvenOnTheStudyPage) {
    app.curScreen = "BS";
    shake->show();
    ASSERT_TRUE(shakeOpen());
    EXPECT_TRUE(app.shakeToPairPopup);
    EXPECT_EQ(bottomBar, std::vector<bool>{false});
    const double w = display.contentWidth(), h = display.contentHeight();
    // The picture spans the full width, keeps a 1333 to 750 shape and is centred vertically. At a
    // width of 1333 it is 750 high.
    const QRectF pic = byId("shakeImage")->contentBounds();
    EXPECT_NEAR(pic.width(), w, 0.5);
    EXPECT_NEAR(pic.height(), w * 750 / 1333, 0.5);
    EXPECT_NEAR(pic.center().y(), h / 2, 0.5);
    // The spot is tied to the picture, not to the screen height: a tenth of the width from the
    // left, and 35% of the picture's height below the middle. At a width of 1333 that is x = 133.3
    // and y = h / 2 + 262.5.
    const QRectF spot = shake->closeSpot();
    EXPECT_NEAR(spot.center().x(), w * 0.1, 1e-9);
    EXPECT_NEAR(spot.center().y(), h / 2 + 0.35 * w * 750 / 1333, 1e-9);
    capture("shake_to_pair.png");

    // Elsewhere on the picture, outside it, and a touch that slides off the spot: still open.
    touchAt(QPointF(w / 2, h / 2));
    touchAt(QPointF(w / 2, 20));
    touchAt(QPointF(spot.right() + 3, spot.center().y()));
    // Begins on the spot and ends in the middle. Together with the reverse case below, this shows
    // that neither end of a touch is enough alone.
    display.touchBegan(spot.center().x(), spot.center().y());
    display.touchMoved(w / 2, h / 2);
    display.touchEnded(w / 2, h / 2);
    EXPECT_TRUE(shakeOpen());
    // Begins elsewhere, ends on the spot: still open.
    display.touchBegan(w / 2, h / 2);
    display.touchEnded(spot.center().x(), spot.center().y());
    EXPECT_TRUE(shakeOpen());

    touchAt(spot.center());
    EXPECT_FALSE(shakeOpen());
    EXPECT_FALSE(app.shakeToPairPopup);
    // The bar comes back although curScreen is "BS", where the pairing overlay leaves it hidden.
    EXPECT_EQ(bottomBar, (std::vector<bool>{false, true}));
}

} // namespace
