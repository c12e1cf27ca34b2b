// Every administration dialog drawn over the home page and saved as a
// picture: each one must draw (a picture that is not one colour). The
// pictures go to the folder named by SOLVANE_SCREENSHOT_DIR when it is set,
// to be looked at; otherwise into the test's temporary folder.
#include "assessments/adminDialogs.h"

#include "app/App.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>

using namespace assessments;

namespace {

// Opens the administration dialogs one after another in a single running app, saves the display as
// a PNG each time and reads the file back to see whether its pixels differ. The test walks a table
// of named open and close functions, while the fixture chooses the folder and does the waiting,
// capturing and checking. The app and its display are shared by the whole run, so what one entry
// opened has to be hidden before the next opens, or it would stay in the following pictures.
struct AdminDialogScreensTest : AppFixture {
    void SetUp() override {
        startApp();
        advance(1);
    }
    // An unset variable and one set to nothing both read as an empty string, so either way the
    // pictures land in the temporary folder.
    QString folder() const {
        const QString dir = qEnvironmentVariable("SOLVANE_SCREENSHOT_DIR");
        return dir.isEmpty() ? tmp.filePath("shots") : dir;
    }
    // The 0.6 s lets the dialog settle before the capture. A failed ASSERT leaves only this
    // function, so the loop in the test still hides the dialog and goes on to the next one.
    void shoot(const QString& name) {
        advance(0.6);
        QDir().mkpath(folder());
        const QString file = QDir(folder()).filePath(name + ".png");
        ASSERT_TRUE(app->platform().display().capture(file)) << file.toStdString();
        const QImage img(file);
        ASSERT_FALSE(img.isNull());
        // Not one colour: the dialog drew something.
        const QRgb first = img.pixel(img.width() / 2, img.height() / 4);
        bool varies = false;
        // Compares every seventh pixel in both directions with one reference pixel, taken halfway
        // across and a quarter of the way down, and stops at the first difference. On a 700 by 700
        // picture that is at most 100 × 100 reads instead of 490,000.
        for (int y = 0; y < img.height() && !varies; y += 7)
            for (int x = 0; x < img.width() && !varies; x += 7) varies = img.pixel(x, y) != first;
        EXPECT_TRUE(varies) << name.toStdString();
    }
};

TEST_F(AdminDialogScreensTest, EachDialogDraws) {
    AdminDialogs& a = *app->adminDialogs();
    // The fourth name is 30 characters long, so the pictures also show how a row deals with a name
    // too long for it.
    const QStringList users{"ann", "bob", "carl", "a-very-long-user-name-of-30-by", "dora", "eve"};
    struct Shot {
        const char* name;
        std::function<void()> open;
        std::function<void()> close;
    };
    // The functions capture the dialogs by reference and run only inside this test. Most close
    // functions are empty because the loop below hides those dialogs by their groups.
    const Shot shots[] = {
        {"selectUsersFromList",
         [&] {
             a.selectUsersFromList.show({.callback = [](auto) {}, .titleText = "Create Group",
                                         .subTitleText = "Select Users To Add To Group", .list = users});
         },
         [] {}},
        {"listWithYesNo",
         [&] {
             a.listWithYesNo.show({.callback = [](auto) {}, .titleText = "Send Assess 1",
                                   .subTitleText = "Select Users To Update", .list = users});
         },
         [] {}},
        {"selectGroupFromList",
         [&] { a.selectGroupFromList.show({.callback = [](auto) {}, .titleText = "Select Group", .list = {"Lab 2.json", "Team A.json"}}); },
         [] {}},
        {"manageAdmins",
         [&] {
             a.manageAdmins.show({.callback = [](auto) {}, .titleText = "Manage Level2 Admins",
                                  .subTitleText = "Untick to remove or [add]", .list = {"ann", "Bob@Example.com"}});
         },
         [] {}},
        {"setUserConfig", [&] { a.setUserConfig.show({.titleText = "User Configuration"}); }, [] {}},
        {"setUserConfigUpdating",
         [&] {
             a.setUserConfig.show({.titleText = "User Configuration"});
             // Presses and releases at the centre of each control, so the picture shows the form
             // after its settings were changed. A missing control ends only this function, and the
             // picture is still taken.
             for (const char* id : {"updateUserConfig", "startFormForm", "endFormSUD"}) {
                 auto* o = app->platform().display().findById(id);
                 ASSERT_NE(o, nullptr) << id;
                 const QPointF c = o->contentBounds().center();
                 app->platform().display().touchBegan(c.x(), c.y());
                 app->platform().display().touchEnded(c.x(), c.y());
             }
         },
         [] {}},
        {"enterGroupNameWithUserList",
         [&] { a.enterGroupNameWithUserList.show({.callback = [](auto) {}, .titleText = "Enter A Name For The Group", .list = users}); },
         [] {}},
        {"enterEmail", [&] { a.enterEmail.show({.callback = [](auto&) {}, .titleText = "Enter Email", .prefill = "user@example.com"}); },
         [] {}},
        {"enterEmailWithConfig",
         [&] {
             const QJsonObject config{
                 {"assessmentName", "Assess 1"}, {"modeKind", "Assess"}, {"baseline", 20},
                 {"breathing", QJsonObject{{"rythmInhaleValue", 4}, {"rythmInhaleHoldValue", 0}, {"rythmExhaleValue", 6},
                                           {"rythmExhaleHoldValue", 0}, {"BreathRate", 6}, {"guided", "Voice"}}},
                 {"configItems", QJsonArray{QJsonObject{{"name", "Pillars"}, {"itemChecked", true}},
                                            QJsonObject{{"name", "Breathing"}, {"time", 2}, {"itemChecked", true}},
                                            QJsonObject{{"name", "Interventions"}, {"time", 2}, {"interventionName", "wel_med_1"}}}}};
             a.enterEmailWithConfig.show({.callback = [](auto&) {}, .prefill = "user@example.com", .formMode = "assess", .config = config});
         },
         [] {}},
        {"taskForm", [&] { a.taskForm.show({.formFile = "startTaskForm.json"}); },
         [&] { app->platform().scenes().hideOverlay(false, {}, 0); }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        s.open();
        shoot(QString::fromLatin1(s.name));
        s.close();
        // Hides every listed dialog, not just the last one, so the loop needs no link between an
        // entry and its group. A dialog without a group is passed over.
        for (plat::Group* g : {a.selectUsersFromList.group(), a.listWithYesNo.group(), a.selectGroupFromList.group(),
                               a.manageAdmins.group(), a.setUserConfig.group(), a.enterGroupNameWithUserList.group(),
                               a.enterEmail.group(), a.enterEmailWithConfig.group()})
            if (g) g->setVisible(false);
        advance(0.2);
    }
}

} // namespace
