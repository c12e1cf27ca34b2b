// The threshold editor: it opens on the records its opener provides (or
// defaults), stores a slider's value on release and a check box at once,
// and on close saves the list whole, calls back and hides.
#include "training/threshold_popup.h"

#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/secrets.h"
#include "support/display_probe.h"
#include "training/widget_fixture.h"

#include <QJsonDocument>

namespace {

using training::ThresholdPopup;

// Opens the threshold editor over a state, settings and storage of its own and works it through
// the display, as a user would. Values start in the records of app, go into the sliders and check
// boxes when the popup opens, return to app as these are used, and reach the file when it closes.
// The tests look at each stage: probe::textOf for the screen, app for the state, saved() for the
// file.
struct ThresholdPopupTest : widgets::WidgetFixture {
    plat::FileSecretStore secrets{tmp.filePath("secrets/secrets.json")};
    // Uses secrets, which has to be declared above it because members are built in the order of
    // declaration.
    SettingsData settings{{.storage = platform.storage(), .secrets = secrets}};
    AppStrings strings{QStringLiteral("portal.example")};
    AppState app;
    std::unique_ptr<tavrik::TavrikLib> tk;
    std::unique_ptr<ThresholdPopup> popup;
    int closed = 0;

    void SetUp() override {
        app.settingsData = &settings;
        tk = std::make_unique<tavrik::TavrikLib>(
            tavrik::TavrikLib::Deps{.platform = platform, .state = app, .settings = settings, .strings = strings});
        popup = std::make_unique<ThresholdPopup>(ThresholdPopup::Deps{.display = d,
                                                                      .scheduler = platform.scheduler(),
                                                                      .scenes = platform.scenes(),
                                                                      .storage = platform.storage(),
                                                                      .state = app,
                                                                      .toolkit = *tk});
    }
    void TearDown() override {
        // The popup was given a reference to the toolkit, so it goes first.
        popup.reset();
        tk.reset();
    }
    void open() {
        popup->show([this] { ++closed; });
        advance(10);
        ASSERT_TRUE(popup->isOpen());
    }
    QJsonArray saved() {
        const auto doc = platform.storage().loadJson(QString::fromLatin1(ThresholdPopup::kFile));
        // Without a file the result is an empty array, and the size check in the tests stops them
        // before they index it.
        return doc ? doc->array() : QJsonArray();
    }
    void closeIt() {
        // Closes by the button, since the save and the callback belong to that path.
        ASSERT_TRUE(probe::tap(d, QStringLiteral("thresholdClose_btn")));
        advance(100);
    }
};

TEST_F(ThresholdPopupTest, ClosingUntouchedSavesTheRecordsAsOpened) {
    app.thresholdTbl1 = QJsonObject{{"38-42", 70}, {"1-4", 20}, {"23-32", 35}, {"audio", true}, {"isEnabled", false}};
    app.thresholdTbl2 = QJsonObject{{"15-18", 60}, {"2-7", 25}, {"23-32", 30}, {"audio", false}, {"isEnabled", true}};
    app.thresholdTbl3 = QJsonObject{{"38-42", 55}, {"4-7", 45}, {"8-12", 40}, {"audio", false}, {"isEnabled", false}};
    // Slots 3 to 5 belong to the fourth section: two flags, then its threshold. The first three
    // are empty here because those records live in thresholdTbl1 to 3.
    app.thresholdDataTbl = QJsonArray{QJsonObject(), QJsonObject(), QJsonObject(), true, false, 65};
    open();
    EXPECT_EQ(probe::textOf(d, "thresholdSlider_1_38-42Value"), "70");
    // The fourth slider shows slot 5 of the list.
    EXPECT_EQ(probe::textOf(d, "thresholdSlider_4_ThresholdValue"), "65");
    EXPECT_EQ(probe::textOf(d, "thresholdHeading_3"), "TAG");
    screenshot(QStringLiteral("threshold_popup"));
    closeIt();
    // The callback has run exactly once.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(popup->isOpen());
    const QJsonArray file = saved();
    ASSERT_EQ(file.size(), 6);
    // The empty first slot has been filled with the whole record of table 1, flags included.
    EXPECT_EQ(file[0].toObject(), app.thresholdTbl1);
    EXPECT_EQ(file[1].toObject()["15-18"].toInt(), 60);
    EXPECT_EQ(file[2].toObject()["8-12"].toInt(), 40);
    // The two flags differ, so swapping slots 3 and 4 would show.
    EXPECT_EQ(file[3].toBool(), true);
    EXPECT_EQ(file[4].toBool(), false);
    EXPECT_EQ(file[5].toInt(), 65);
}

TEST_F(ThresholdPopupTest, SlidersStoreOnReleaseAndBoxesAtOnce) {
    open();   // no records: every threshold 50, every flag off
    // Opening writes the defaults into the state as well as the sliders; a missing key would read
    // as 0 here.
    EXPECT_EQ(app.thresholdTbl2["2-7"].toInt(), 50);
    // The id holds the section number and then the record's key: section 2, range 2-7.
    auto* handle = d.findById(QStringLiteral("thresholdSlider_2_2-7Handle"));
    ASSERT_TRUE(handle);
    // The drag has to begin on the handle, so its centre is taken from where it is drawn.
    const QPointF at = handle->contentBounds().center();
    d.touchBegan(at.x(), at.y());
    d.touchMoved(at.x() + 40, at.y());
    EXPECT_NE(probe::textOf(d, "thresholdSlider_2_2-7Value"), "50") << "the value shows while moving";
    EXPECT_EQ(app.thresholdTbl2["2-7"].toInt(), 50) << "stored only on release";
    d.touchEnded(at.x() + 40, at.y());
    // The exact number depends on the slider's length, so the test asks just for more than 50 and
    // keeps the value to compare with the text and the file.
    const int moved = app.thresholdTbl2["2-7"].toInt();
    EXPECT_GT(moved, 50);
    EXPECT_EQ(probe::textOf(d, "thresholdSlider_2_2-7Value"), QString::number(moved));

    ASSERT_TRUE(probe::tap(d, QStringLiteral("thresholdCheck_1_Audio")));
    // The flag is in the state straight after the tap, with the popup still open.
    EXPECT_TRUE(app.thresholdTbl1["audio"].toBool());
    ASSERT_TRUE(probe::tap(d, QStringLiteral("thresholdCheck_4_Enable")));
    // The Enable box of section 4 sets slot 4 of the list; its neighbour in slot 3 stays off.
    EXPECT_TRUE(app.thresholdDataTbl[4].toBool());
    EXPECT_FALSE(app.thresholdDataTbl[3].toBool());

    closeIt();
    const QJsonArray file = saved();
    ASSERT_EQ(file.size(), 6);
    // The value stored on release is the one that reaches the file.
    EXPECT_EQ(file[1].toObject()["2-7"].toInt(), moved);
    EXPECT_TRUE(file[0].toObject()["audio"].toBool());
    EXPECT_TRUE(file[4].toBool());
    // A threshold nobody touched is saved too, with its default of 50.
    EXPECT_EQ(file[5].toInt(), 50);
}

} // namespace
