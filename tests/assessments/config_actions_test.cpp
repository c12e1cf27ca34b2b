// The editor's sending and administration actions through their dialogs,
// against the file-store peer: what lands where in each mode, groups made
// and handed to level-2 administrators, the administrator list, and the
// refusals and failures on the way.
#include "editor_fixture.h"

#include "assessments/adminDialogs.h"
#include "assessments/saveConfig.h"
#include "assessments/sendListWithOK.h"
#include "platform/controls.h"
#include "platform/native_text.h"

using peers::FileStorePeer;

namespace {

// Common ground for the tests below: a started app with the editor open, a peer store they can
// fill and inspect, and helpers that wait for a send to end and read back its results.
struct ConfigActionsTest : EditorFixture {
    void SetUp() override {
        start();
        // A top folder of the store stands for a user. Some of these exist to be left out by the
        // user picker: globals, errorlog and unknown belong to nobody, and lee and the e-mail name
        // are administrators.
        for (const char* user : {"bob", "carol", "lee", "globals", "errorlog", "unknown", "jane@example.com"})
            store->addFolder(std::string("/") + user);
        openEditor();
    }
    assessments::AdminDialogs& dialogs() { return *app->adminDialogs(); }
    // Puts one administrator on each level into the store. Tests that skip this call make the
    // administrator actions fall back on the lists built into the app.
    void putAdminLevels() {
        store->putFile("/globals/adminLevels.json", R"({"level1": ["jane@example.com"], "level2": ["lee"]})");
    }
    // Uploads of error records (to "/errorLog/...").
    int errorRecords() {
        // Failures may upload error records of their own. Counting them apart lets a test subtract
        // them and still claim that nothing else was written.
        int n = 0;
        for (const auto& r : store->requests(FileStorePeer::kUpload)) {
            // The upload's argument may come in the query or in a header, so both places are read,
            // the query first. The target path is part of that text, hence the plain substring
            // search.
            const std::string arg = r.query.count("arg") ? r.query.at("arg") : r.header("Dropbox-API-Arg");
            if (arg.find("/errorLog/") != std::string::npos) ++n;
        }
        return n;
    }
    assessments::SendListWithOK& sending() { return editor().sendListDialog(); }
    // True when the list is open and has an outcome for each entry. An outcome need not be a
    // success: a missing user counts as well, so tests read sendStates() afterwards. A finished
    // list left open would satisfy the next wait at once.
    bool sentAll() {
        return sending().isOpen() && sending().outcomes() == int(sending().entries().size());
    }
    QStringList sendStates() {
        QStringList out;
        for (const auto& e : sending().entries()) out << e.name + ":" + e.state;
        return out;
    }
    // Saves through the dialog and waits for the upload's message. Closing that message matters,
    // because later waits look at alert() and would otherwise find this one.
    void saveAs(const QString& name) {
        tap("saveAssessment_btn");
        editor().saveConfigDialog().field()->setText(name);
        press("saveConfigOK_btn");
        ASSERT_TRUE(pump([&] { return alert().startsWith("Config Upload"); }));
        closeAlert();
    }
    // The user picker's names in the order offered.
    QStringList pickerNames() {
        // Looks up the check box of each known name by its id, so the result follows the order of
        // this list and a name outside it does not appear.
        QStringList out;
        plat::Group* picker = dialogs().selectUsersFromList.group();
        // Without a picker on screen the answer is an empty list, which makes a comparison fail
        // instead of crashing.
        if (!picker) return out;
        for (const char* n : {"bob", "carol", "lee", "globals", "errorlog", "unknown", "jane@example.com"})
            if (picker->findById(QStringLiteral("check_") + n)) out << n;
        return out;
    }
};

TEST_F(ConfigActionsTest, SendUserOffersOnlyUsersAndSendsWithThePerUserSettings) {
    // Saving first decides two things checked below: the picker's title carries the saved name,
    // and the mode sent is "assess".
    saveAs("Lab Check");
    tap("sendUser_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    EXPECT_TRUE(probe::showsText(display(), "Send Lab Check"));
    EXPECT_EQ(pickerNames(), (QStringList{"bob", "carol"})) << "no store folders, no administrators";
    tap("check_carol");
    press("selectUsersFromListContinue");
    ASSERT_TRUE(dialogs().setUserConfig.isShown());
    // This box switches the per-user settings on. When it stays unticked, as in the next test, no
    // userConfig.json is written for the user.
    tap("updateUserConfig");
    tap("sudDirection");
    press("setUserConfigContinue");
    ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
    EXPECT_EQ(sendStates(), QStringList{"carol:finished"});
    // The file is compared as a whole, so the untouched form fields must be written too, with
    // their placeholders, and no extra field may slip in.
    EXPECT_EQ(storedObject("/carol/config/userConfig.json"),
              (QJsonObject{{"isSUDUser", false},
                           {"startFormToShow", "none"},
                           {"endFormToShow", "none"},
                           {"startTaskFormName", "Not Selected"},
                           {"endTaskFormName", "Not Selected"}}));
    // A saved configuration goes out in its own mode, neither user nor guided, and the record sent
    // with it has both of its enabling flags off.
    EXPECT_EQ(storedObject("/carol/config/mode.json")->value("userMode"), "assess");
    const auto record = storedObject("/carol/config/assessment.json");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->value("name"), "Lab Check");
    EXPECT_FALSE(record->value("assessmentEnabled").toBool());
    EXPECT_FALSE(record->value("demoEnabled").toBool());
    // The user who was offered but not ticked must receive nothing.
    EXPECT_FALSE(store->file("/bob/config/assessment.json").has_value());
}

TEST_F(ConfigActionsTest, EachModeOfTheEditorGoesOutAsItStands) {
    struct Case {
        const char* segment;   // the mode control's choice before sending; none: after a save
        const char* mode;
        bool guided;
        const char* title;
    };
    // Nothing is saved in this test, so the built-in name shows up in the guided title. User mode
    // names the mode change and not the record.
    const Case cases[] = {{"User", "user", false, "Set Mode To User"},
                          {"Guided", "guided", true, "Send Assess 1"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(probe::tapText(display(), c.segment));
        advance(0.05);
        tap("sendUser_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
        EXPECT_TRUE(probe::showsText(display(), c.title)) << c.mode;
        tap("check_bob");
        press("selectUsersFromListContinue");
        press("setUserConfigContinue");   // no per-user settings
        ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
        // Both rows send to the same user, so the second also proves that the files from the first
        // are replaced.
        EXPECT_EQ(storedObject("/bob/config/mode.json")->value("userMode"), c.mode);
        const auto record = storedObject("/bob/config/assessment.json");
        EXPECT_EQ(record->value("assessmentEnabled").toBool(), c.guided) << c.mode;
        EXPECT_FALSE(record->value("date").toString().isEmpty()) << "an unsaved configuration goes out dated";
        EXPECT_FALSE(store->file("/bob/config/userConfig.json").has_value());
        // Closes the finished list. Left open, it would make sentAll() true in the next round
        // before anything was sent.
        press("sendListOK_btn");
    }
}

TEST_F(ConfigActionsTest, CancelledPickersStillAskForUserSettingsAndSendOnlyWithUsers) {
    tap("sendUser_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    press("selectUsersFromListCancel");
    EXPECT_TRUE(dialogs().setUserConfig.isShown()) << "asked whatever the picker answered";
    tap("updateUserConfig");
    press("setUserConfigContinue");
    // Gives a wrongly started send time to show itself. Checked straight away, the two
    // expectations below could pass too early.
    settle();
    EXPECT_FALSE(sending().isOpen());
    EXPECT_EQ(store->hits(FileStorePeer::kUpload), 0);
    // Users chosen, the settings cancelled: sent without them.
    tap("sendUser_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    tap("check_bob");
    press("selectUsersFromListContinue");
    // Cancelling here drops the settings file and nothing else; the users already picked still get
    // the configuration.
    press("setUserConfigCancel");
    ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
    EXPECT_TRUE(store->file("/bob/config/mode.json").has_value());
    EXPECT_FALSE(store->file("/bob/config/userConfig.json").has_value());
}

TEST_F(ConfigActionsTest, CreateGroupStoresTheMembersAndRefusesTheAppsOwnFileNames) {
    struct Case {
        const char* name;
        const char* path;     // where it lands; none: refused
    };
    // A group is also saved locally under its own name, so one called settingsData would land on
    // the app's settings file. The capital A in the last row shows that the comparison with
    // reserved names ignores case.
    const Case cases[] = {{"Lab Team", "/globals/groups/Lab Team.json"}, {"settingsData", nullptr},
                          {"AdminLevels", nullptr}};
    for (const Case& c : cases) {
        tap("createGroup_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
        EXPECT_TRUE(probe::showsText(display(), "Create Group"));
        // Ticks carol before bob on purpose: the stored array below has them in that order, so
        // members are kept as ticked.
        tap("check_carol");
        tap("check_bob");
        press("selectUsersFromListContinue");
        ASSERT_TRUE(dialogs().enterGroupNameWithUserList.isShown());
        dialogs().enterGroupNameWithUserList.nameField()->setText(c.name);
        tap("groupCreate");
        // Waits for either result, since an accepted name closes the dialog while a refused one
        // may leave it open under a message.
        ASSERT_TRUE(pump([&] { return !dialogs().enterGroupNameWithUserList.isShown() || !alert().isEmpty(); }));
        if (c.path) {
            ASSERT_TRUE(pump([&] { return alert().startsWith("Group Created"); })) << c.name;
            EXPECT_EQ(alert(), "Group Created / Successfully / ");
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*store->file(c.path))).array(),
                      (QJsonArray{"carol", "bob"}));
            EXPECT_TRUE(app->platform().storage().exists("Lab Team.json"));
        } else {
            // Lets a late upload arrive before the store is checked for the file that must not
            // exist.
            settle();
            EXPECT_FALSE(alert().isEmpty()) << c.name << ": refused with a message";
            EXPECT_EQ(store->file(std::string("/globals/groups/") + c.name + ".json"), std::nullopt);
            // The refused group must not have replaced the local settings: the file still has to
            // load as an object with content.
            EXPECT_TRUE(localObject("settingsData.json").has_value());
            EXPECT_FALSE(localObject("settingsData.json")->isEmpty());
            // A refusal may keep the dialog open for another name. The message is closed first,
            // then the dialog, so the next row can start from the editor.
            if (dialogs().enterGroupNameWithUserList.isShown()) {
                closeAlert();
                press("groupCancel");
            }
        }
        while (!alert().isEmpty()) closeAlert();
    }
}

TEST_F(ConfigActionsTest, AFailedGroupUploadSaysSo) {
    tap("createGroup_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    tap("check_bob");
    press("selectUsersFromListContinue");
    dialogs().enterGroupNameWithUserList.nameField()->setText("Lab Team");
    // Lets earlier requests finish before the fault is set, so that it strikes the group's own
    // upload.
    settle();
    store->injectFault(FileStorePeer::kUpload, FileStorePeer::Fault::ServerError);
    tap("groupCreate");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Group Creation"); }));
    // The status of the failed upload is part of the message, here the 500 of the injected fault.
    EXPECT_EQ(alert(), "Group Creation / Failed:500 / ");
}

TEST_F(ConfigActionsTest, SendGroupFindsAGroupOnALaterPageAndSendsToItsTickedMembers) {
    // One entry per page forces the folder listing to be continued. With two groups stored, a
    // picker that read just the first page would miss one of them.
    store->setPageSize(1);
    store->putFile("/globals/groups/Alpha.json", R"(["carol"])");
    // The last member has no folder in the store and so tests a group that names someone unknown.
    store->putFile("/globals/groups/Lab Team.json", R"(["carol", "bob", "nobody"])");
    tap("sendGroup_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    // Continuing without a choice ends the action with a message, so the button has to be tapped
    // again afterwards.
    press("selectGroupFromListContinue");   // no group chosen
    EXPECT_EQ(alert(), "Send Assessment To Group / You Must Select A Group / ");
    closeAlert();
    tap("sendGroup_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    tap("radio_Lab Team");
    press("selectGroupFromListContinue");
    ASSERT_TRUE(pump([&] { return dialogs().listWithYesNo.isShown(); }));
    EXPECT_TRUE(probe::showsText(display(), "Set Mode To User"));
    // Members start out ticked, so this tap takes carol off the list.
    tap("check_carol");   // left out
    press("listWithYesNoContinue");
    ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
    // The unknown member is reported as "nouser" and does not stop the run or spoil the result for
    // bob.
    EXPECT_EQ(sendStates(), (QStringList{"bob:finished", "nobody:nouser"}));
    EXPECT_FALSE(store->file("/carol/config/mode.json").has_value());
    EXPECT_FALSE(store->file("/bob/config/userConfig.json").has_value()) << "no per-user settings for a group";
    EXPECT_TRUE(app->platform().storage().exists("Lab Team.json"));
}

TEST_F(ConfigActionsTest, AGroupThatIsGoneOrUnreadableIsSaidSo) {
    // The file is listed by its name, so the group can be picked; the bad content shows up when it
    // is read after the choice.
    store->putFile("/globals/groups/Broken.json", "not json");
    tap("sendGroup_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    tap("radio_Broken");
    press("selectGroupFromListContinue");
    ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
    EXPECT_EQ(alert(), "Broken / Not A Group File / ");
    closeAlert();
    EXPECT_FALSE(dialogs().listWithYesNo.isShown());
    // The busy indicator has to come down on this early exit as well, not just after a completed
    // send.
    EXPECT_FALSE(app->busy()->isUp());
}

TEST_F(ConfigActionsTest, SetGroupToAdminPutsTheGroupIntoTheChosenAdministratorsFolder) {
    putAdminLevels();
    store->putFile("/globals/groups/Lab Team.json", R"(["carol", "bob"])");
    tap("setGroupToAdmin_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    // Cancels once before the real run. This shows that backing out clears the busy indicator and
    // that the action can be started again.
    press("selectGroupFromListCancel");
    settle(100);
    EXPECT_FALSE(app->busy()->isUp());
    tap("setGroupToAdmin_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    tap("radio_Lab Team");
    press("selectGroupFromListContinue");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    EXPECT_TRUE(probe::showsText(display(), "Send Group To Admins"));
    // The choice comes from level 2 of the stored list. The level 1 name has a folder too but is
    // not offered.
    EXPECT_EQ(pickerNames(), QStringList{"lee"});
    tap("check_lee");
    press("selectUsersFromListContinue");
    ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
    EXPECT_EQ(sendStates(), QStringList{"lee:finished"});
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*store->file("/lee/groups/Lab Team.json"))).array(),
              (QJsonArray{"carol", "bob"}));
    // Handing over a group writes the group file alone. The administrator's own mode stays
    // untouched.
    EXPECT_FALSE(store->file("/lee/config/mode.json").has_value());
}

TEST_F(ConfigActionsTest, SetAdminsStartsFromTheStoresListAndKeepsItsLevelOne) {
    // The local copy is stale: the store has gained an administrator since.
    app->platform().storage().saveTable(QJsonObject{{"level1", QJsonArray{}}, {"level2", QJsonArray{"old"}}},
                                        "adminLevels.json");
    // The second level 1 name is missing from the stale local copy, so it survives the save only
    // if the store's list was the starting point. Kim has no user folder and must still be shown,
    // because the dialog lists administrators and not folders.
    store->putFile("/globals/adminLevels.json",
                   R"({"level1": ["jane@example.com", "chief@example.com"], "level2": ["lee", "Kim"]})");
    tap("setAdmins_btn");
    ASSERT_TRUE(pump([&] { return dialogs().manageAdmins.isShown(); }));
    EXPECT_TRUE(probe::showsText(display(), "Manage Level2 Admins"));
    // One name exists just in the store's list and the other just in the stale copy, so the pair
    // tells which of the two was read.
    EXPECT_TRUE(display().findById("check_Kim"));
    EXPECT_FALSE(display().findById("check_old"));
    tap("check_lee");   // removed
    // "add": the store's users less every administrator.
    tap("manageAdminsAddButton");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    // lee was unticked a moment ago but is still left out here: the picker goes by the list as
    // loaded, not by the current ticks.
    EXPECT_EQ(pickerNames(), (QStringList{"bob", "carol"}));
    tap("check_carol");
    press("selectUsersFromListContinue");
    press("manageAdminsContinue");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Change Admins"); }));
    EXPECT_EQ(alert(), "Change Admins / Successful / ");
    // Level 2 was lee and Kim; lee is taken off and carol is appended, which gives Kim, carol.
    // Level 1 goes back as it came.
    const QJsonObject expected{{"level1", QJsonArray{"jane@example.com", "chief@example.com"}},
                               {"level2", QJsonArray{"Kim", "carol"}}};
    EXPECT_EQ(storedObject("/globals/adminLevels.json"), expected);
    // A successful save also replaces the stale local copy, so both places now agree.
    EXPECT_EQ(localObject("adminLevels.json"), expected);
}

TEST_F(ConfigActionsTest, SetAdminsWithEveryNameUntickedUploadsAnEmptyLevelTwo) {
    putAdminLevels();
    tap("setAdmins_btn");
    ASSERT_TRUE(pump([&] { return dialogs().manageAdmins.isShown(); }));
    tap("check_lee");
    // Removing the last level 2 administrator is allowed and stored as an empty array. An empty
    // level 1 is treated differently and refused, as the next test shows.
    press("manageAdminsContinue");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Change Admins"); }));
    EXPECT_EQ(storedObject("/globals/adminLevels.json"),
              (QJsonObject{{"level1", QJsonArray{"jane@example.com"}}, {"level2", QJsonArray{}}}));
}

TEST_F(ConfigActionsTest, SetAdminsRefusesWithoutTheStoresCurrentList) {
    struct Case {
        const char* what;
        std::function<void(FileStorePeer&)> arrange;
        QString alert;
    };
    // The order of the rows matters. The first needs a store without the file, and the last one
    // puts a file there that stays. A missing file leads to the built-in lists, while a server
    // error is reported by its status with no such fallback.
    const Case cases[] = {
        {"no list in the store (409) and no built-in level 1", [](FileStorePeer&) {},
         "Change Admins / Failed:No Level1 Administrators Built In / "},
        {"a 500", [](FileStorePeer& s) { s.injectFault(FileStorePeer::kDownload, FileStorePeer::Fault::ServerError); },
         "Change Admins / Failed:500 / "},
        {"a list without level 1",
         [](FileStorePeer& s) { s.putFile("/globals/adminLevels.json", R"({"level1": [], "level2": ["lee"]})"); },
         "Change Admins / Failed:No Level1 Administrators In The Store / "},
    };
    // Empties the built-in lists. With a level 1 name in them, the missing file of the first row
    // would be accepted as a new store.
    app->state().defaultAdminUsers = {};
    for (const Case& c : cases) {
        c.arrange(*store);
        tap("setAdmins_btn");
        ASSERT_TRUE(pump([&] { return !alert().isEmpty(); })) << c.what;
        EXPECT_EQ(alert(), c.alert) << c.what;
        EXPECT_FALSE(dialogs().manageAdmins.isShown()) << c.what;
        EXPECT_FALSE(app->busy()->isUp()) << c.what;
        closeAlert();
        settle(100);
    }
    // The failures may have sent error records, which are subtracted here. What remains must be
    // zero: a refused change writes no list.
    EXPECT_EQ(store->hits(FileStorePeer::kUpload) - errorRecords(), 0);
}

TEST_F(ConfigActionsTest, SetGroupToAdminRefusesUnderItsOwnTitle) {
    store->putFile("/globals/groups/Lab Team.json", R"(["bob"])");
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString alert;
    };
    // Level 2 has a name in both rows, so there would be someone to offer. The action refuses all
    // the same, because a list without level 1 is not accepted as a basis.
    const Case cases[] = {
        {"no list in the store (409) and no built-in level 1",
         [&] { app->state().defaultAdminUsers = {.level1 = {}, .level2 = {"lee"}}; },
         "Set Group To Admin / Failed:No Level1 Administrators Built In / "},
        {"a list without level 1",
         [&] { store->putFile("/globals/adminLevels.json", R"({"level1": [], "level2": ["lee"]})"); },
         "Set Group To Admin / Failed:No Level1 Administrators In The Store / "},
    };
    for (const Case& c : cases) {
        c.arrange();
        // The group is chosen before the administrator list is judged, so the refusal appears
        // after the first picker and takes the place of the second.
        tap("setGroupToAdmin_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); })) << c.what;
        tap("radio_Lab Team");
        press("selectGroupFromListContinue");
        ASSERT_TRUE(pump([&] { return !alert().isEmpty(); })) << c.what;
        EXPECT_EQ(alert(), c.alert) << c.what;
        EXPECT_FALSE(dialogs().selectUsersFromList.isShown()) << c.what;
        EXPECT_FALSE(app->busy()->isUp()) << c.what;
        closeAlert();
        settle(100);
    }
    EXPECT_FALSE(store->file("/lee/groups/Lab Team.json").has_value());
}

TEST_F(ConfigActionsTest, OnANewStoreBothAdministratorActionsStartFromTheBuiltInListsAndTheFirstSaveCreatesTheFile) {
    app->state().defaultAdminUsers = {.level1 = {"jane@example.com"}, .level2 = {"lee@example.com"}};
    store->putFile("/globals/groups/Lab Team.json", R"(["carol", "bob"])");
    // Makes sure the store really has no list. Otherwise the test would pass without touching the
    // built-in ones.
    ASSERT_FALSE(store->file("/globals/adminLevels.json").has_value());

    // Set Group To Admin offers the built-in level 2, here an administrator named by e-mail.
    tap("setGroupToAdmin_btn");
    ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
    tap("radio_Lab Team");
    press("selectGroupFromListContinue");
    // Also stops waiting on a message, so a refusal fails at the next line with its text and not
    // as a bare timeout.
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown() || !alert().isEmpty(); }));
    ASSERT_TRUE(dialogs().selectUsersFromList.isShown()) << alert().toStdString();
    tap("check_lee@example.com");
    press("selectUsersFromListContinue");
    ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
    // This administrator has no folder in the store, yet the hand-over finishes. A configuration
    // sent to a name without a folder would end as "nouser".
    EXPECT_EQ(sendStates(), QStringList{"lee@example.com:finished"});
    const auto handed = store->file("/lee@example.com/groups/Lab Team.json");
    ASSERT_TRUE(handed.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(*handed)).array(), (QJsonArray{"carol", "bob"}));
    press("sendListOK_btn");
    EXPECT_FALSE(store->file("/globals/adminLevels.json").has_value()) << "handing a group writes no list";

    // Set Admins starts from the built-in lists too; its first save creates the store's file.
    tap("setAdmins_btn");
    ASSERT_TRUE(pump([&] { return dialogs().manageAdmins.isShown() || !alert().isEmpty(); }));
    ASSERT_TRUE(dialogs().manageAdmins.isShown()) << alert().toStdString();
    EXPECT_TRUE(display().findById("check_lee@example.com"));
    tap("manageAdminsAddButton");
    ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
    tap("check_carol");
    press("selectUsersFromListContinue");
    press("manageAdminsContinue");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Change Admins"); }));
    EXPECT_EQ(alert(), "Change Admins / Successful / ");
    // The built-in level 2 name stays in front and carol is added behind it; level 1 is written
    // from the built-in list.
    const QJsonObject expected{{"level1", QJsonArray{"jane@example.com"}}, {"level2", QJsonArray{"lee@example.com", "carol"}}};
    EXPECT_EQ(storedObject("/globals/adminLevels.json"), expected);
    EXPECT_EQ(localObject("adminLevels.json"), expected);
}

TEST_F(ConfigActionsTest, ALevelTwoAdministratorNamedEitherWayIsHandedAGroupAndSendsToIt) {
    struct Case {
        const char* entry;      // how the level-2 list names them
        const char* email;      // their account
        const char* userName;
        const char* group;
    };
    // The first entry differs from the account's e-mail in case alone, and the second from the
    // user name. Both must be recognised. Each row has its own group name, so a file handed over
    // in the first cannot satisfy the second.
    const Case cases[] = {
        {"Lee@Example.com", "lee@example.com", "Lee Park", "Team Mail"},
        {"kim", "kim@example.com", "Kim", "Team Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const QString entry = QString::fromUtf8(c.entry), group = QString::fromUtf8(c.group);
        store->putFile("/globals/adminLevels.json",
                       QJsonDocument(QJsonObject{{"level1", QJsonArray{"jane@example.com"}}, {"level2", QJsonArray{entry}}})
                           .toJson()
                           .toStdString());
        store->putFile("/globals/groups/" + std::string(c.group) + ".json", R"(["carol", "bob"])");
        store->addFolder("/kim");
        // The level-1 administrator hands the group over.
        signIn(1);
        // Set by hand so that the app's own lists name the same person as the store's file in this
        // row.
        app->state().adminUsers.level2 = {entry};
        // The role has just changed, and in the second row it goes back from level 2 to level 1,
        // so the editor is closed and opened anew under it.
        editor().close();
        openEditor();
        tap("setGroupToAdmin_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
        tap("radio_" + group);
        press("selectGroupFromListContinue");
        ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
        tap("check_" + entry);
        press("selectUsersFromListContinue");
        ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
        EXPECT_EQ(sendStates(), QStringList{entry + ":finished"});
        press("sendListOK_btn");
        editor().close();

        // That administrator, on their own device, sees it under Send Group and sends to its members.
        AppState& st = app->state();
        // Turns the same app into the administrator's device by replacing the identity and the
        // level. The editor was closed before and is opened again after these lines, so it does
        // not span two roles.
        app->settings().set(QStringLiteral("userName"), QString::fromUtf8(c.userName));
        app->settings().set(QStringLiteral("email"), QString::fromUtf8(c.email));
        st.adminUsers.level1 = {QStringLiteral("jane@example.com")};
        st.adminUsers.level2 = {entry};
        st.adminUserLevel = 2;
        openEditor();
        tap("sendGroup_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
        ASSERT_TRUE(display().findById("radio_" + group)) << "the handed group is offered";
        tap("radio_" + group);
        press("selectGroupFromListContinue");
        ASSERT_TRUE(pump([&] { return dialogs().listWithYesNo.isShown() || !alert().isEmpty(); }));
        ASSERT_TRUE(dialogs().listWithYesNo.isShown()) << alert().toStdString();
        press("listWithYesNoContinue");
        ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
        // The group file names carol first, but the send list has bob first, so the order of
        // sending is not that of the file.
        EXPECT_EQ(sendStates(), (QStringList{"bob:finished", "carol:finished"}));
        press("sendListOK_btn");
        editor().close();
    }
}

TEST_F(ConfigActionsTest, GroupNamesWithEscapedCharactersAreShownPickedAndSentAsTyped) {
    // The hand-over at the end of each round needs a stored list with a level 2 name to offer.
    putAdminLevels();
    struct Case {
        const char* name;
        const char* stored;   // the file name in the store, escaped once
    };
    // Slash, percent sign and double dot are the characters that would change a path or be
    // mistaken for an escape. Escaping "50% Lab" once gives "50%25 Lab"; a second pass would turn
    // it into "50%2525 Lab".
    const Case cases[] = {{"x/y", "x%2Fy.json"}, {"50% Lab", "50%25 Lab.json"}, {"a..b", "a%2E%2Eb.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        tap("createGroup_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown(); }));
        tap("check_bob");
        press("selectUsersFromListContinue");
        dialogs().enterGroupNameWithUserList.nameField()->setText(name);
        tap("groupCreate");
        ASSERT_TRUE(pump([&] { return alert().startsWith("Group Created"); }));
        closeAlert();
        ASSERT_TRUE(store->file(std::string("/globals/groups/") + c.stored).has_value()) << "inside the groups folder";

        // Send Group lists it as typed and finds it again.
        tap("sendGroup_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
        EXPECT_TRUE(probe::showsText(display(), name));
        // The ids in the picker use the name as typed, so the escaped file name has to be decoded
        // before the list is built.
        tap("radio_" + name);
        press("selectGroupFromListContinue");
        ASSERT_TRUE(pump([&] { return dialogs().listWithYesNo.isShown() || !alert().isEmpty(); }));
        ASSERT_TRUE(dialogs().listWithYesNo.isShown()) << alert().toStdString();
        press("listWithYesNoContinue");
        ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
        EXPECT_EQ(sendStates(), QStringList{"bob:finished"});
        press("sendListOK_btn");

        // Set Group To Admin hands it over under the same store name, never escaped twice.
        tap("setGroupToAdmin_btn");
        ASSERT_TRUE(pump([&] { return dialogs().selectGroupFromList.isShown(); }));
        tap("radio_" + name);
        press("selectGroupFromListContinue");
        ASSERT_TRUE(pump([&] { return dialogs().selectUsersFromList.isShown() || !alert().isEmpty(); }));
        ASSERT_TRUE(dialogs().selectUsersFromList.isShown()) << alert().toStdString();
        tap("check_lee");
        press("selectUsersFromListContinue");
        ASSERT_TRUE(pump([&] { return sentAll(); }, 15000));
        EXPECT_EQ(sendStates(), QStringList{"lee:finished"});
        // The same escaped name must appear in the administrator's folder, which proves that
        // reading, showing and writing the name again adds no second escape.
        EXPECT_TRUE(store->file(std::string("/lee/groups/") + c.stored).has_value());
        press("sendListOK_btn");
    }
}

} // namespace
