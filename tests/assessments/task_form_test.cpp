// The task form overlay: the built-in form for a missing or headless layout
// file, what counts as an answer (a check question once pressed, a text
// once it lost the focus), the refusal listing the unanswered headings, and
// a complete submit that stores the response, hands it to the legacy
// client and closes the overlay.
#include "assessments/adminDialogs.h"

#include "app/App.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/widget_scroll.h"
#include "support/app_fixture.h"
#include "support/display_probe.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace assessments;

namespace {

// Drives the form as a user would: open() shows the overlay, tap() and typeAndLeave() answer
// questions by their ids, and the tests read the scene's answers, the alert or the stored
// response. Ids are made from the question's number, as in q1Text for a text and q2_Mental for an
// option.
struct TaskFormTest : AppFixture {
    int submitted = 0;
    void SetUp() override {
        startApp();
        advance(0.3);
    }
    plat::Display& d() { return app->platform().display(); }
    plat::Storage& storage() { return app->platform().storage(); }
    TaskFormScene* scene() {
        // Null while no such scene exists, so it is looked up afresh for each use and not kept
        // over a close.
        return dynamic_cast<TaskFormScene*>(app->platform().scenes().getScene(TaskFormScene::kName));
    }
    // Resets the submit count, so it counts for the form just opened. The wait after show() lets
    // the overlay come up before its scene is asked for. Passing no location is allowed and
    // different from an empty one.
    void open(const QString& file = "startTaskForm.json", std::optional<QVariant> location = QVariant("home")) {
        submitted = 0;
        ASSERT_TRUE(app->adminDialogs()->taskForm.show(
            {.callback = [this] { ++submitted; }, .formFile = file, .location = location}));
        advance(0.6);
        ASSERT_NE(scene(), nullptr);
    }
    plat::DisplayObject* find(const QString& id) { return scene()->view()->findById(id); }
    // Scrolls the form so that the object is in the middle of the screen, and touches it there.
    void tap(const QString& id) {
        // The scroll position is zero at the top and negative further down. With a screen height
        // of 480, an object at y 900 and the scroll at -100, dy is 660 and the new position -760,
        // which puts the object at 240. The limit of 0 keeps the form from being pulled below its
        // top, so objects near the top stay above the middle. The bounds are therefore read again
        // for the touch.
        plat::DisplayObject* o = find(id);
        ASSERT_NE(o, nullptr) << id.toStdString();
        auto* scroll = plat::Control::of<plat::ScrollView>(find("taskFormScroll"));
        const double dy = o->contentBounds().center().y() - d().contentHeight() / 2;
        scroll->scrollToPosition(0, std::min(0.0, scroll->contentPosition().y() - dy));
        probe::touchAt(d(), o->contentBounds().center());
    }
    // Setting the text alone is no answer; the field has to gain and then lose the keyboard focus.
    // An empty text left this way counts as answered.
    void typeAndLeave(const QString& id, const QString& text) {
        plat::DisplayObject* o = find(id);   // the field's group, or its native view of the same id
        auto* field = plat::Control::of<plat::TextField>(o);
        // The lookup by id may return the native view inside the field, which is no control
        // itself; its parent group is then the field.
        if (!field && o) field = plat::Control::of<plat::TextField>(o->parentGroup());
        ASSERT_NE(field, nullptr) << id.toStdString();
        field->setText(text);
        app->platform().keyboard().setKeyboardFocus(field);
        app->platform().keyboard().setKeyboardFocus(nullptr);
    }
    // Answers all eight questions of the built-in form, with two ticks for the third and an empty
    // text for the fourth, so a submit after it is complete.
    void answerAll() {
        typeAndLeave("q1Text", "walked");
        tap("q2_Mental");
        tap("q3_Plan");
        tap("q3_Do");
        typeAndLeave("q4Text", "");
        for (const char* q : {"q5_3", "q6_4", "q7_1", "q8_5"}) tap(q);
    }
    // The text must be on screen while an alert is open; a form that happens to show the same
    // words does not count.
    bool alertSays(const QString& text) { return app->toolkit()->openAlertCount() > 0 && probe::showsText(d(), text); }
};

TEST_F(TaskFormTest, AMissingOrHeadlessLayoutGivesTheBuiltInFormAndIsWrittenOver) {
    // A layout with a heading of its own, which has to survive the opening unchanged.
    const QJsonObject own{{"heading", "Intake"},
                          {"questions", QJsonArray{QJsonObject{{"questionHeading", "Mood"}, {"questionKind", "text"}}}}};
    struct Case {
        const char* what;
        std::optional<QJsonObject> stored;
        QString shown;
    };
    const Case cases[] = {{"missing", std::nullopt, "Tavro Activity Form"},
                          {"headless", QJsonObject{{"questions", QJsonArray{}}}, "Tavro Activity Form"},
                          {"a layout", own, "Intake"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file of the case before is still there, and the "missing" case depends on its
        // absence.
        storage().remove("endTaskForm.json");
        if (c.stored) storage().saveTable(*c.stored, "endTaskForm.json");
        open("endTaskForm.json");
        EXPECT_EQ(probe::textOf(d(), "taskFormHeading"), c.shown);
        // The two unusable layouts are written over with the built-in form. The third is kept
        // exactly as stored.
        EXPECT_EQ(storage().loadTable("endTaskForm.json"), c.stored && c.stored->contains("heading") ? *c.stored
                                                                                                      : builtInTaskForm());
        EXPECT_TRUE(app->state().formShowing);
        app->platform().scenes().hideOverlay(false, {}, 0);
        advance(0.1);
        EXPECT_FALSE(app->state().formShowing);
    }
    const QJsonArray qs = builtInTaskForm()["questions"].toArray();
    // Stops here on a wrong size, before the lines below index the fifth question.
    ASSERT_EQ(qs.size(), 8);
    EXPECT_EQ(qs[4].toObject()["optionText"].toArray().size(), 5);
    EXPECT_EQ(qs[4].toObject()["direction"], "horizontal");
}

TEST_F(TaskFormTest, SubmitListsTheUnansweredHeadingsAndKeepsTheAnswers) {
    open();
    tap("q3_Think");
    // The answer appears with the first press and is emptied by the second, but it is not removed.
    // A check question can thus be answered with nothing ticked.
    tap("q3_Think");   // ticked and unticked again: answered, with ""
    typeAndLeave("q4Text", "");   // left empty, but it lost the focus: answered
    tap("q2_Both");
    // Unlike a check question, a second press on the chosen option does not clear it.
    tap("q2_Both");    // the chosen option again: unchanged
    tap("q5_2");
    auto on = [&](const char* id) { return plat::Control::of<plat::Switch>(find(id))->isOn(); };
    EXPECT_TRUE(on("q2_Both")) << "another question's choice leaves this one on";
    EXPECT_TRUE(on("q5_2"));
    // Within one question a new choice turns the old one off, while the choice in Q2 is left
    // alone.
    tap("q5_4");
    EXPECT_FALSE(on("q5_2"));
    tap("taskFormSubmit");
    EXPECT_TRUE(alertSays("Please Answer All Questions"));
    // Q2 to Q5 were touched above and are absent from the list, including the two whose answer is
    // an empty string.
    EXPECT_TRUE(probe::showsText(d(), "Q1. What was your activity\nQ6. Satisfaction\nQ7. Effort\nQ8. Engagement"));
    EXPECT_FALSE(find("q1Text")->isEffectivelyVisible()) << "text boxes out of the alert's way";
    EXPECT_EQ(scene()->answers().at("Q3. Activity Type"), "");
    EXPECT_EQ(scene()->answers().at("Q2. Nature Of Activity"), "Both");
    EXPECT_EQ(submitted, 0);
    EXPECT_FALSE(storage().exists("formResponses.json"));
    // The refusal does not end the form: once the alert is closed the text boxes return and the
    // answers are still there.
    ASSERT_TRUE(probe::tapText(d(), "Ok"));
    advance(0.5);
    EXPECT_TRUE(find("q1Text")->isEffectivelyVisible());
}

TEST_F(TaskFormTest, LongHeadingsAreCutInTheRefusal) {
    // The two lengths stand on either side of the limit. 27 characters are shown whole; 28 are cut
    // to the first 25 with three dots after them.
    const QString h27 = QString(27, 'a'), h28 = QString(27, 'b') + QStringLiteral("é");
    storage().saveTable(QJsonObject{{"heading", "Long"},
                                    {"questions", QJsonArray{QJsonObject{{"questionHeading", h27}, {"questionKind", "text"}},
                                                             QJsonObject{{"questionHeading", h28}, {"questionKind", "text"}},
                                                             // no kind the form knows: shown, never asked for
                                                             QJsonObject{{"questionHeading", "Scale"}, {"questionKind", "slider"}},
                                                             QJsonObject{{"questionHeading", "Pick"}, {"questionKind", "radio"}}}}},
                        "custom.json");
    open("custom.json");
    // The slider has an unknown kind and "Pick" has no options to choose from. Neither can be
    // answered, so neither may appear here.
    EXPECT_EQ(scene()->unanswered(), (QStringList{h27, QString(25, 'b') + "..."}));
    typeAndLeave("q1Text", "x");
    typeAndLeave("q2Text", "y");
    EXPECT_TRUE(scene()->unanswered().isEmpty()) << "a question that cannot be answered does not block the form";
    tap("taskFormSubmit");
    EXPECT_EQ(submitted, 1);
}

TEST_F(TaskFormTest, ACompleteSubmitStoresTheResponseAndCloses) {
    app->state().GUIDForForms = "ABCD-1234";
    // A number goes in, and the stored response carries it as the text "-100".
    app->settings().setInMemory("user_id", -100);
    open("startTaskForm.json", QVariant("home"));
    answerAll();
    tap("taskFormSubmit");
    // The callback has run before any time passes; the overlay takes until after the next wait to
    // go.
    EXPECT_EQ(submitted, 1);
    advance(0.6);
    EXPECT_FALSE(app->state().formShowing);
    EXPECT_EQ(app->platform().scenes().getSceneName("overlay"), "");
    const auto stored = storage().loadTable("formResponses.json");
    // Ends the test if nothing was stored, since the lines below read through the optional.
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ((*stored)["formName"], "Tavro Activity Form");
    EXPECT_EQ((*stored)["sessionGroupID"], "ABCD-1234");
    EXPECT_EQ((*stored)["user"], "-100");
    EXPECT_EQ((*stored)["location"], "home");
    // Ticked options are joined with a comma and no space. The empty fourth answer is stored as an
    // entry and not left out.
    EXPECT_EQ((*stored)["responses"].toObject(),
              (QJsonObject{{"Q1. What was your activity", "walked"}, {"Q2. Nature Of Activity", "Mental"},
                           {"Q3. Activity Type", "Plan,Do"}, {"Q4. How would you measure success", ""},
                           {"Q5. Importance", "3"}, {"Q6. Satisfaction", "4"}, {"Q7. Effort", "1"}, {"Q8. Engagement", "5"}}));
    // The app's clock supplies this time, so only its form is checked: weekday, month, day, year,
    // two spaces, then the time.
    EXPECT_TRUE(QRegularExpression(R"(^[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d{4}  \d\d:\d\d:\d\d$)")
                    .match((*stored)["timeStamp"].toString())
                    .hasMatch())
        << (*stored)["timeStamp"].toString().toStdString();
}

TEST(FormResponseTest, CarriesTheFieldsAndTheTimeAsWritten) {
    // Day, hour, minute and second are all single digits, which shows that each is padded to two.
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 3, 7));
    // One answer out of eight is accepted here: refusing an incomplete form is the work of the
    // submit, not of this function.
    const QJsonObject r = buildFormResponse(builtInTaskForm(), {{"Q1. What was your activity", "ran"}}, "G", "7", at, std::nullopt);
    EXPECT_EQ(r["timeStamp"], "Mon Jan 05 2026  09:03:07");
    EXPECT_FALSE(r.contains("location")) << "absent when the overlay was given none";
    EXPECT_EQ(r["user"], "7");
    EXPECT_EQ(r["responses"].toObject()["Q1. What was your activity"], "ran");
}

} // namespace
