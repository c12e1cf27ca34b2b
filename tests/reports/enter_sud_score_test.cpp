// The distress rating dialog: arming and choosing with the slider and the
// step controls, the two directions of the scale, the rating check box, the
// note's cleaning and the one callback 250 ms after OK.
#include "reports/enterSudScore.h"
#include "core/tavrikLib.h"

#include "app/App.h"
#include "platform/native_text.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

using reports::EnterSudScore;
using reports::SUDResult;

namespace {

struct EnterSudScoreTest : AppFixture {
    // Empty until the callback runs, so a missing call cannot be taken for a result.
    std::optional<SUDResult> result;
    int calls = 0;

    EnterSudScore& dialog() { return *app->enterSudScore(); }
    plat::Display& display() { return app->platform().display(); }
    void SetUp() override { startApp(); }
    // Clears what the last round left, so one test can open the dialog several times and still
    // expect exactly one call.
    void show(bool note = false) {
        result.reset();
        calls = 0;
        dialog().show({.callback = [this](const SUDResult& r) { result = r, ++calls; }, .showNoteInput = note});
    }
    // A touch on the slider that ends at the value's place.
    void releaseAt(int value) {
        // The slider's origin is its middle, so values run from -w / 2 to w / 2: on a track 200
        // wide, 43 lies at -100 + 86 = -14. Leaving out the 20 would push the ends beyond the
        // track.
        auto* g = static_cast<plat::Group*>(display().findById("sudSlider"));
        ASSERT_NE(g, nullptr);
        const double w = g->width() - 20;   // the track's touch area is 20 wider
        const QPointF at = g->localToContent(-w / 2 + w * value / 100.0, 0);
        display().touchBegan(at.x(), at.y());
        display().touchEnded(at.x(), at.y());
    }
    void ok() {
        probe::tap(display(), "sudOk");
        // Just past the 250 ms between OK and the callback.
        advance(0.3);
    }
    // Call it before show(), as the tests do.
    void setUserConfig(bool isSUDUser) {
        app->platform().storage().saveJson(QJsonDocument(QJsonObject{{"isSUDUser", isSUDUser}}), "userConfig.json");
    }
};

} // namespace

TEST_F(EnterSudScoreTest, OkOpensOnceTheUserHasChosen) {
    show();
    // The dialog starts at step 5. Faces are numbered from 1, so the face is always one above the
    // step here.
    EXPECT_EQ(probe::textOf(display(), "sudScore"), "5");
    EXPECT_EQ(qobject_cast<plat::Sprite*>(display().findById("sudFace"))->sequence(), "face6");
    EXPECT_FALSE(dialog().okOpen());
    auto* slider = display().findById("sudSlider")->findChild<tavrik::Slider*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->picture, "images/slider_image/4.png");
    // Checks that the picture can really be loaded, not only that its path is set.
    EXPECT_FALSE(display().loadPicture(slider->picture).isNull());
    ok();
    EXPECT_EQ(calls, 0) << "OK is blocked under its cover";
    releaseAt(55);   // the middle: still blocked
    // 55 falls on step 5, not 6, so it equals the starting step and does not count as a choice
    // yet.
    EXPECT_EQ(dialog().step(), 5);
    EXPECT_FALSE(dialog().okOpen());
    releaseAt(43);   // step 4 arms and chooses
    EXPECT_EQ(dialog().step(), 4);
    EXPECT_TRUE(dialog().okOpen());
    EXPECT_EQ(probe::textOf(display(), "sudScore"), "4");
    EXPECT_EQ(qobject_cast<plat::Sprite*>(display().findById("sudFace"))->sequence(), "face5");
    releaseAt(51);   // armed: the middle is a choice now
    ok();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(result->result, "OK");
    EXPECT_EQ(result->SUDScore, 5);
    EXPECT_EQ(result->SUDText, "Moderately upset");
    EXPECT_FALSE(dialog().isShown());
}

TEST_F(EnterSudScoreTest, TheScaleRunsEitherWay) {
    // Without the setting, or with it false, the score is the step. With it true the score is 10
    // minus the step: 73 is step 7, so 3. The text follows the slider's place either way, which is
    // why 100 reads the same in all three cases.
    struct Case {
        std::optional<bool> isSUDUser;
        int value, score;
        const char* text;
    } cases[] = {
        {std::nullopt, 100, 10, "Total peace and relief"}, {false, 100, 10, "Total peace and relief"},
        {true, 100, 0, "Total peace and relief"},          {true, 0, 10, "Feeling unbearably bad"},
        {std::nullopt, 0, 0, "Feeling unbearably bad"},    {true, 73, 3, "Mildly upset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Removes what the previous case wrote, so a case without a value really runs without the
        // file.
        app->platform().storage().remove("userConfig.json");
        if (c.isSUDUser) setUserConfig(*c.isSUDUser);
        show();
        releaseAt(c.value);
        ok();
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->SUDScore, c.score);
        EXPECT_EQ(result->SUDText, c.text);
    }
}

TEST_F(EnterSudScoreTest, StepControlsArmAndStayWithinTheScale) {
    show();
    probe::tap(display(), "sudStepUp");
    EXPECT_TRUE(dialog().okOpen()) << "a tap on a step control chooses at once";
    EXPECT_EQ(dialog().step(), 6);
    // Six more taps from 6 would lead to 12; the step stops at 10.
    for (int i = 0; i < 6; ++i) probe::tap(display(), "sudStepUp");
    EXPECT_EQ(dialog().step(), 10);
    EXPECT_EQ(probe::textOf(display(), "sudScore"), "10");
    // Four taps more than the ten needed, to show it stops at 0.
    for (int i = 0; i < 14; ++i) probe::tap(display(), "sudStepDown");
    EXPECT_EQ(dialog().step(), 0);
    EXPECT_EQ(qobject_cast<plat::Sprite*>(display().findById("sudFace"))->sequence(), "face1");
    ok();
    EXPECT_EQ(result->SUDScore, 0);
    EXPECT_EQ(result->SUDText, "Feeling unbearably bad");
}

TEST_F(EnterSudScoreTest, UntickingGivesNoScoreAndTickingAgainBlocks) {
    show();
    // Without a rating there is nothing left to choose, so OK opens at once.
    probe::tap(display(), "sudCheck");
    EXPECT_TRUE(dialog().okOpen());
    EXPECT_TRUE(probe::shows(display(), "sudRatingCover"));
    probe::tap(display(), "sudStepUp");   // under the cover: nothing
    EXPECT_EQ(dialog().step(), 5);
    // Ticked again: blocked until a new choice.
    probe::tap(display(), "sudCheck");
    EXPECT_FALSE(dialog().okOpen());
    ok();
    EXPECT_EQ(calls, 0);
    probe::tap(display(), "sudCheck");
    ok();
    ASSERT_EQ(calls, 1);
    // -1 lies outside the scale, so it cannot be mistaken for a rating of 0.
    EXPECT_EQ(result->SUDScore, -1);
    EXPECT_EQ(result->SUDText, "SUD Not Entered");
}

TEST_F(EnterSudScoreTest, TheNoteKeepsItsLettersAndLosesControlsAndCommas) {
    // Signs become letters (= to eq, & to and, % to pc), while commas and control characters
    // vanish without a space in their place, so the words around a line break join up. Accents,
    // other scripts and the emoji must come through whole.
    struct Case {
        QString typed, cleaned;
    } cases[] = {
        {"a=b & 5%", "aeqb and 5pc"},
        {"Très bien, merci\nà demain", "Très bien mercià demain"},
        {"Привет мир 日本語 😀", "Привет мир 日本語 😀"},
        {"\t\n\r", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(reports::cleanSudNote(c.typed), c.cleaned);
        // A known old value, so the check below sees the note being replaced.
        app->state().sessionNote = "before";
        show(true);
        ASSERT_NE(dialog().noteField(), nullptr);
        dialog().noteField()->setText(c.typed);
        probe::tap(display(), "sudCheck");
        ok();
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(result->SUDScore, -1);
        EXPECT_EQ(result->SUDText, "SUD Not Entered : " + c.cleaned);
        EXPECT_EQ(app->state().sessionNote, c.cleaned);
    }
    // An empty note leaves the session note and the text alone.
    app->state().sessionNote = "before";
    show(true);
    probe::tap(display(), "sudStepDown");
    ok();
    // Step 4, with no " : " and note added.
    EXPECT_EQ(result->SUDText, "Feeling bad");
    EXPECT_EQ(app->state().sessionNote, "before");
}

TEST_F(EnterSudScoreTest, OkCallsBackOnce250msLaterThroughTheAppStateSlot) {
    // A value the dialog cannot return, so a callback that never ran would show.
    int score = -5;
    QString text;
    int n = 0;
    ASSERT_TRUE(app->state().showSudRating);
    app->state().showSudRating(false, [&](int s, const QString& t) { score = s, text = t, ++n; });
    EXPECT_EQ(dialog().noteField(), nullptr);
    probe::tap(display(), "sudStepUp");
    // The second tap falls within the 250 ms wait and must not queue another callback.
    probe::tap(display(), "sudOk");
    probe::tap(display(), "sudOk");
    // 240 ms, then 260: one look on each side of the 250. The dialog stays up until the callback
    // runs.
    advance(0.24);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(dialog().isShown());
    advance(0.02);
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(dialog().isShown());
    EXPECT_EQ(score, 6);
    EXPECT_EQ(text, "Somewhat upset");
    // Long enough for a second callback to arrive if the second tap had started one.
    advance(1);
    EXPECT_EQ(n, 1);
    // A look at it (set SOLVANE_TEST_SHOTS to a folder to keep the pictures).
    if (const QByteArray dir = qgetenv("SOLVANE_TEST_SHOTS"); !dir.isEmpty()) {
        // Opened again because the dialog has closed by now. Nothing is expected of the picture,
        // so this part cannot fail the test by its looks.
        show(true);
        probe::tap(display(), "sudStepUp");
        display().capture(QString::fromLocal8Bit(dir) + "/sud_dialog.png", 2);
    }
}
