// The configuration editor in the running app: its rows, marks and levels,
// and its save, load, baseline and import actions against the file-store
// peer (paged listings, a missing folder, failures and stalls).
#include "editor_fixture.h"

#include "assessments/baselineControl.h"
#include "assessments/dialogFrame.h"
#include "assessments/saveConfig.h"
#include "assessments/selectConfig.h"
#include "platform/controls.h"
#include "platform/native_text.h"

using assessments::kConfigFile;

namespace {

// The order of calls matters in these tests: start() brings up the app, files, settings and
// pattern values the editor should read are put in place next, and openEditor() then builds the
// rows from them. Work against the file store finishes later, so the tests pump until its effect
// shows before checking the outcome.
struct ConfigEditorTest : EditorFixture {
    // Writes the editor's local configuration file directly. An editor that is already open shows
    // the new content after a rebuild, which is why one test below calls createScene(true) after
    // seeding a second time.
    void seedConfig(const QJsonObject& config) { app->platform().storage().saveTable(config, kConfigFile); }
    QJsonObject freshConfig() {
        return assessments::newAssessmentConfig(QJsonObject{{"name", "Medium"}, {"baseLine", 15}});
    }
    // Returns a changed copy and leaves the caller's configuration alone. Qt's JSON values are
    // copies, so the edited entry has to be put back into the array and the array back into the
    // object; without either step the change would be lost. A name that matches no entry gives the
    // configuration back with its entries as they were.
    QJsonObject withEntry(QJsonObject config, const QString& name, const QJsonObject& fields) {
        QJsonArray items = config.value("configItems").toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject e = items.at(i).toObject();
            if (e.value("name").toString() != name) continue;
            for (auto it = fields.begin(); it != fields.end(); ++it) e.insert(it.key(), it.value());
            items.replace(i, e);
        }
        config.insert("configItems", items);
        return config;
    }
    // Widget ids carry the page name without its blanks, so "Brain Training" is looked up as
    // "BrainTraining_check". A row that is absent, or whose check is no sprite, reads as unticked.
    bool ticked(const QString& page) {
        QString id = page;
        id.remove(' ');
        auto* s = qobject_cast<plat::Sprite*>(display().findById(id + "_check"));
        return s && s->sequence() == "on";
    }
    // Returns as soon as OK is pressed, while the listing and upload are still to come, so callers
    // pump for the alert or the stored file. A failed ASSERT here ends this helper but not the
    // test that called it.
    void saveAs(const QString& name) {
        tap("saveAssessment_btn");
        ASSERT_TRUE(editor().saveConfigDialog().isOpen());
        editor().saveConfigDialog().field()->setText(name);
        press("saveConfigOK_btn");
    }
    // Takes the exact path in the store, so a name with escaped characters must be given in its
    // escaped form.
    bool uploaded(const std::string& path) { return store->file(path).has_value(); }
};

TEST_F(ConfigEditorTest, TheFirstOpeningShowsANewConfigurationAndSavesItWithoutBaseline) {
    start();
    // A value unlike the 15 used in freshConfig(), so that 37 in the feedback row and in the
    // editor's configuration can be traced to the app's current pattern.
    app->state().currentPattern.baseLine = 37;
    openEditor();
    EXPECT_EQ(text("configTitle"), "Assessment: Assess 1");
    EXPECT_FALSE(editor().unsavedMarkShown());
    for (const QString& page : assessments::configPageNames()) EXPECT_TRUE(ticked(page)) << page.toStdString();
    for (const char* id : {"Breathing_mins", "Drovana_mins", "BrainTraining_mins", "Interventions_mins"})
        EXPECT_EQ(text(id), "mins:2") << id;
    EXPECT_EQ(text("BrainTraining_feedback"), "Feedback: Music, Baseline: 37");
    EXPECT_EQ(text("Breathing_rhythm"), "Ryhthm:4-0-6-0");
    EXPECT_EQ(text("Breathing_rate"), "Rate:6.0");
    EXPECT_EQ(app->settings().getString("lastMode"), "user");
    const auto saved = localObject(kConfigFile);
    ASSERT_TRUE(saved);
    // The file is written before the baseline is filled in: the stored copy has no "baseline"
    // while the configuration held by the editor already shows 37. Filling it in does not count as
    // an edit either, since the unsaved mark stays off.
    EXPECT_FALSE(saved->contains("baseline"));
    EXPECT_EQ(editor().config().value("baseline").toDouble(), 37);
    EXPECT_EQ(plat::Control::of<plat::SegmentedControl>(display().findById("modeControl"))->segmentLabel(), "User");
    EXPECT_EQ(plat::Control::of<plat::SegmentedControl>(display().findById("Breathing_timeKind"))->segmentLabel(), "Screen");
    // Its medium is one the app's own catalogue holds, and the row shows that item.
    const QString media = pageEntry(editor().config(), "Interventions").value("interventionName").toString();
    const auto catalogue = app->platform().storage().loadJson("interventionMedia.json");
    ASSERT_TRUE(catalogue && catalogue->isArray());
    QString itemName;
    for (const QJsonValue& v : catalogue->array())
        if (v.toObject().value("id").toString() == media) itemName = v.toObject().value("name").toString().simplified();
    EXPECT_FALSE(itemName.isEmpty()) << media.toStdString() << " is not in the app's catalogue";
    EXPECT_EQ(text("Interventions_media"), itemName);
}

TEST_F(ConfigEditorTest, ALocalFileItCannotBuildFromIsKeptAsideForANewConfiguration) {
    start();
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {{"cut short", "{\"configItems\": [{\"name\": \"Pil"},
                          {"no page entries", "{\"assessmentName\": \"Mine\"}"}};
    for (const Case& c : cases) {
        plat::Storage& s = app->platform().storage();
        // Both cases keep the unusable file under the same name, so everything with this prefix
        // goes first. Otherwise the copy kept aside by the first case would still be there when
        // the second one checks its own bytes.
        for (const QString& n : s.list())
            if (n.startsWith("assessConfig")) s.remove(n);
        s.writeBytes(QString::fromLatin1(kConfigFile), c.bytes);
        openEditor();
        EXPECT_EQ(text("configTitle"), "Assessment: Assess 1") << c.what;
        // The bytes kept aside must equal the input exactly, even where they do not parse as JSON,
        // so a user's damaged file can still be recovered. The local file itself is by then a
        // complete new configuration.
        EXPECT_EQ(s.readBytes("assessConfig_unreadable.json"), c.bytes) << c.what;
        EXPECT_TRUE(assessments::missingConfigEntries(*localObject(kConfigFile)).isEmpty()) << c.what;
        tap("close_btn");
        advance(0.1);
    }
}

TEST_F(ConfigEditorTest, BreathingInDurationTakesTheBreathingMinutesAndScreenFreesTheStepper) {
    start();
    // The stored 4 minutes are there to be overruled. With "Duration" the row follows the
    // breathing record, and a record duration of 0 comes out as 10 minutes, in the label and in
    // the entry's "time".
    QJsonObject c = withEntry(freshConfig(), "Breathing", {{"timeKind", "Duration"}, {"time", 4}, {"stepperValue", 4}});
    QJsonObject b = c.value("breathing").toObject();
    b.insert("duration", 0);   // a continuous breathing configuration
    c.insert("breathing", b);
    seedConfig(c);
    openEditor();
    EXPECT_EQ(text("Breathing_mins"), "mins:10");
    EXPECT_EQ(pageEntry(editor().config(), "Breathing").value("time").toDouble(), 10);
    EXPECT_TRUE(shows("Breathing_stepperCover"));
    tap("Breathing_plus");   // covered: nothing changes
    EXPECT_EQ(text("Breathing_mins"), "mins:10");
    // Replacing 4 by 10 while the rows are built is a derived change, so it must not raise the
    // unsaved mark; the tap on the covered stepper must not raise it either.
    EXPECT_FALSE(editor().unsavedMarkShown());
    const QRectF box = display().findById("Breathing_timeKind")->contentBounds();
    probe::touchAt(display(), box.center());   // "Screen", the middle segment
    advance(0.05);
    EXPECT_FALSE(shows("Breathing_stepperCover"));
    // Switching to "Screen" keeps the minutes reached under "Duration" as the stepper's starting
    // point: 10 stays 10, and the next plus gives 11 instead of going on from the stored 4.
    EXPECT_EQ(text("Breathing_mins"), "mins:10");
    tap("Breathing_plus");
    EXPECT_EQ(text("Breathing_mins"), "mins:11");
    EXPECT_EQ(pageEntry(editor().config(), "Breathing").value("time").toDouble(), 11);
    EXPECT_TRUE(editor().unsavedMarkShown());
}

TEST_F(ConfigEditorTest, InterventionsInMediaCountLoopsOfTheCataloguesItem) {
    start();
    // Replaces the app's catalogue before the editor opens. The first item has duration 0 and
    // serves the fallback at the end of this test; the second lasts 120000 ms, so each loop adds
    // two minutes.
    app->platform().storage().saveJson(
        QJsonDocument(QJsonArray{QJsonObject{{"id", "first"}, {"name", "First Track"}, {"duration", 0}},
                                 QJsonObject{{"id", "calm"}, {"name", "Calm Lake"}, {"duration", 120000}}}),
        "interventionMedia.json");
    seedConfig(withEntry(freshConfig(), "Interventions", {{"interventionName", "calm"}}));
    openEditor();
    EXPECT_EQ(text("Interventions_media"), "Calm Lake");
    auto* kinds = plat::Control::of<plat::SegmentedControl>(display().findById("Interventions_timeKind"));
    ASSERT_TRUE(kinds);
    // "Media" of the Interventions row: its first segment.
    const QRectF box = display().findById("Interventions_timeKind")->contentBounds();
    // The control has three equal segments, so a sixth of its width from the left edge is the
    // middle of the first one.
    probe::touchAt(display(), QPointF(box.left() + box.width() / 6, box.center().y()));
    advance(0.05);
    EXPECT_EQ(kinds->segmentLabel(), "Media");
    // The stepper's 2 now counts loops instead of minutes: 2 loops of 120 seconds are 4.0 minutes,
    // and the third loop makes 6.0.
    EXPECT_EQ(text("Interventions_mins"), "Loops:2\nmins:4.0");
    tap("Interventions_plus");
    EXPECT_EQ(text("Interventions_mins"), "Loops:3\nmins:6.0");
    const QJsonObject e = pageEntry(editor().config(), "Interventions");
    // In "Media" the entry's time is stored as text with one decimal, while the loop count stays a
    // number in stepperValue. Code that reads "time" has to accept both forms, as the conversion
    // to a user's record does with "6.0".
    EXPECT_EQ(e.value("time"), "6.0");
    EXPECT_EQ(e.value("stepperValue").toDouble(), 3);
    EXPECT_EQ(e.value("timeKind"), "Media");
    EXPECT_TRUE(editor().unsavedMarkShown());
    // An id the catalogue lacks: its first item, whose audio is not here, gives 0 minutes.
    seedConfig(withEntry(freshConfig(), "Interventions", {{"interventionName", "gone"}, {"timeKind", "Media"}}));
    editor().createScene(true);
    EXPECT_EQ(text("Interventions_media"), "First Track");
    EXPECT_EQ(text("Interventions_mins"), "Loops:2\nmins:0.0");
    // The fallback changes what the row shows and not what is stored: the unknown id "gone" stays
    // in the entry, so opening a configuration on a device with another catalogue does not rewrite
    // its medium.
    EXPECT_EQ(pageEntry(editor().config(), "Interventions").value("interventionName"), "gone");
}

TEST_F(ConfigEditorTest, EditsShowTheMarkAndAModeChangeDropsThem) {
    start();
    openEditor();
    tap("Drovana_check");
    EXPECT_FALSE(ticked("Drovana"));
    EXPECT_TRUE(editor().unsavedMarkShown());
    EXPECT_FALSE(pageEntry(editor().config(), "Drovana").value("itemChecked").toBool());
    ASSERT_TRUE(probe::tapText(display(), "Guided"));
    advance(0.05);
    EXPECT_EQ(app->settings().getString("lastMode"), "guided");
    EXPECT_TRUE(editor().guided());
    // A mode change builds the editor again from the local file. The unticked Drovana was held in
    // memory alone, so both the edit and its mark are gone afterwards.
    EXPECT_FALSE(editor().unsavedMarkShown());
    EXPECT_TRUE(ticked("Drovana")) << "the stored configuration was read again";
    ASSERT_TRUE(probe::tapText(display(), "User"));
    advance(0.05);
    EXPECT_EQ(app->settings().getString("lastMode"), "user");
}

TEST_F(ConfigEditorTest, RowsKeepTheirOrderWhateverTheStoredOrder) {
    start();
    QJsonObject c = freshConfig();
    QJsonArray reversed;
    // Prepending each entry turns the list round, so Interventions comes first in the file. The
    // rows must still run downwards in the editor's own order, which the strictly growing y values
    // show.
    for (const QJsonValue& v : c.value("configItems").toArray()) reversed.prepend(v);
    c.insert("configItems", reversed);
    seedConfig(c);
    openEditor();
    double last = -1;
    for (const char* id : {"Pillars_name", "Breathing_name", "Drovana_name", "BrainTraining_name", "Interventions_name"}) {
        const double y = display().findById(id)->contentBounds().center().y();
        EXPECT_GT(y, last) << id;
        last = y;
    }
}

TEST_F(ConfigEditorTest, ALevelTwoAdministratorSeesTheListCoveredAndThreeButtons) {
    // Starts the app with an administrator of level 2, who may load and send to a group but not
    // edit. The taps below land on the cover, so the tick, the minutes and the mark stay as they
    // were; the mode control still works.
    start(2);
    openEditor();
    for (const char* id : {"loadAssessment_btn", "sendGroup_btn", "close_btn"}) EXPECT_TRUE(shows(id)) << id;
    for (const char* id : {"saveAssessment_btn", "setGroupToAdmin_btn", "setBaseline_btn", "createGroup_btn", "setAdmins_btn",
                           "sendUser_btn", "importAllSettings_btn"})
        EXPECT_FALSE(shows(id)) << id;
    EXPECT_TRUE(shows("level2Cover"));
    tap("Pillars_check");
    tap("Drovana_plus");
    EXPECT_TRUE(ticked("Pillars"));
    EXPECT_EQ(text("Drovana_mins"), "mins:2");
    EXPECT_FALSE(editor().unsavedMarkShown());
    ASSERT_TRUE(probe::tapText(display(), "Guided"));
    advance(0.05);
    EXPECT_EQ(app->settings().getString("lastMode"), "guided");
}

TEST_F(ConfigEditorTest, CloseBringsTheBottomBarBackAndSavesNothing) {
    start();
    openEditor();
    tap("Drovana_check");
    tap("close_btn");
    advance(0.1);
    EXPECT_FALSE(editor().isOpen());
    EXPECT_FALSE(shows("assessmentConfigButtons"));
    ASSERT_TRUE(app->state().bottomBarGrp);
    EXPECT_TRUE(app->state().bottomBarGrp->isVisible());
    // The edit is checked in the file, not on the screen: Drovana was unticked in the editor, but
    // the local configuration still has it ticked because closing writes nothing.
    EXPECT_TRUE(pageEntry(*localObject(kConfigFile), "Drovana").value("itemChecked").toBool());
}

TEST_F(ConfigEditorTest, AnotherOverlayInItsPlaceBringsTheBottomBarBack) {
    start();
    app->state().bottomBarGrp->setVisible(false);   // as the "Config" button leaves it
    openEditor();
    plat::SceneOptions o;
    o.params.insert("titleText", "Help");
    app->platform().scenes().showOverlay("pageHelp", o);
    // Gives the change of overlays time to run out. The bottom bar was hidden before the editor
    // opened, so its return shows that the editor puts it back even when it is replaced and not
    // closed by its own button.
    advance(0.6);
    EXPECT_FALSE(editor().isOpen());
    EXPECT_TRUE(app->state().bottomBarGrp->isVisible());
    EXPECT_FALSE(shows("assessmentConfigButtons"));
}

// --- Save ---

TEST_F(ConfigEditorTest, SaveWithNoPageTickedSaysNotSavingAndOpensNothing) {
    start();
    openEditor();
    for (const char* id : {"Pillars_check", "Breathing_check", "Drovana_check", "BrainTraining_check", "Interventions_check"})
        tap(id);
    tap("saveAssessment_btn");
    EXPECT_EQ(alert(), "Not Saving / You Must Select One Or More Pages / ");
    EXPECT_FALSE(editor().saveConfigDialog().isOpen());
}

TEST_F(ConfigEditorTest, TheFirstSaveIntoANewStoreUploadsTheNamedConfiguration) {
    start();
    openEditor();
    tap("Drovana_plus");
    saveAs("Lab Check");
    // The test puts no file into the assess folder first, so the listing that precedes the upload
    // has no earlier configuration to find. It must lead on to the upload instead of ending as a
    // failure.
    ASSERT_TRUE(pump([&] { return uploaded("/globals/assess/Lab Check.json"); }));
    settle();
    EXPECT_EQ(alert(), "Config Upload / Lab Check / Successful");
    const auto stored = storedObject("/globals/assess/Lab Check.json");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value("assessmentName"), "Lab Check");
    EXPECT_EQ(stored->value("pattern").toObject().value("name"), "Lab Check");
    EXPECT_EQ(stored->value("source"), "server");
    EXPECT_FALSE(stored->value("date").toString().isEmpty());
    // One tap on plus took Drovana from its 2 minutes to 3, so the uploaded copy holds the edit
    // made before saving.
    EXPECT_EQ(pageEntry(*stored, "Drovana").value("time").toDouble(), 3);
    EXPECT_EQ(app->settings().getString("lastMode"), "assess");
    EXPECT_EQ(text("configTitle"), "Assessment: Lab Check");
    EXPECT_FALSE(editor().unsavedMarkShown());
    // After a save the last mode is "assess". The mode control shows this as "Guided", yet
    // guided() stays false, so neither of the two can be used to stand in for the other.
    EXPECT_EQ(plat::Control::of<plat::SegmentedControl>(display().findById("modeControl"))->segmentLabel(), "Guided");
    EXPECT_FALSE(editor().guided()) << "\"assess\" is sent as it stands";
}

TEST_F(ConfigEditorTest, ANameStoredOnALaterPageInOtherCaseAsksBeforeOverwriting) {
    start();
    // At one entry a page the three files need several listing requests. A check that stopped
    // after the first page would see a single name and could overwrite the stored file without
    // asking.
    store->setPageSize(1);
    store->putFile("/globals/assess/Alpha.json", "{}");
    store->putFile("/globals/assess/Beta.json", "{}");
    store->putFile("/globals/assess/lab check.json", "{\"keep\": true}");
    openEditor();
    saveAs("Lab Check");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Orvell"); }));
    EXPECT_EQ(alert(), "Orvell / Lab Check Exists / Overwrite?");
    closeAlert(2);   // "No"
    settle();
    // "No" must leave the stored bytes alone and also skip the rebuild of the editor, so the title
    // still names the old configuration.
    EXPECT_EQ(storedObject("/globals/assess/lab check.json")->value("keep"), true);
    EXPECT_EQ(text("configTitle"), "Assessment: Assess 1");
    saveAs("Lab Check");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Orvell"); }));
    closeAlert(1);   // "Yes"
    ASSERT_TRUE(pump([&] { return alert().startsWith("Config Upload"); }));
    // The new content is read back under the lower-case path: a name that differs in case alone
    // overwrites the existing file and does not leave the old content beside it.
    EXPECT_EQ(storedObject("/globals/assess/lab check.json")->value("assessmentName"), "Lab Check");
}

TEST_F(ConfigEditorTest, AFailedListingOrUploadNeverReportsSuccess) {
    start();
    openEditor();
    store->injectFault(peers::FileStorePeer::kListFolder, peers::FileStorePeer::Fault::ServerError);
    saveAs("Lab Check");
    // An empty alert is the starting state, so waiting for any text at all catches a false success
    // as well as the expected failure; the exact text is compared afterwards.
    ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
    EXPECT_EQ(alert(), "Config Upload / Lab Check / Failed:500");
    EXPECT_FALSE(uploaded("/globals/assess/Lab Check.json"));
    EXPECT_FALSE(app->busy()->isUp());
    closeAlert();
    // Without this wait the upload fault injected next could hit the error record's own upload,
    // and the configuration's upload would then go through.
    settle();   // the error record's upload is in first
    store->injectFault(peers::FileStorePeer::kUpload, peers::FileStorePeer::Fault::ServerError);
    saveAs("Lab Check");
    ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
    EXPECT_EQ(alert(), "Config Upload / Lab Check / Failed:500");
    EXPECT_EQ(text("configTitle"), "Assessment: Assess 1") << "no rebuild after a failure";
    EXPECT_FALSE(app->busy()->isUp());
}

TEST_F(ConfigEditorTest, NamesBecomeOneSafeElementOfTheAssessFolder) {
    start();
    openEditor();
    saveAs("../adminLevels");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Config Upload"); }));
    // Dots and slash are escaped, so "../adminLevels" becomes a single file name inside the assess
    // folder. Unescaped, the path would lead to adminLevels.json one folder up, which the next
    // check rules out.
    EXPECT_TRUE(uploaded("/globals/assess/%2E%2E%2FadminLevels.json"));
    EXPECT_FALSE(uploaded("/globals/adminLevels.json"));
}

// --- Load ---

TEST_F(ConfigEditorTest, LoadListsEveryPageSortedAndReplacesTheConfiguration) {
    start();
    // Four files at two a page make two pages, so the rows prove that the listing is followed to
    // its end. The text file is filtered out, which leaves three.
    store->setPageSize(2);
    QJsonObject stored = withEntry(freshConfig(), "Drovana", {{"time", 7}, {"stepperValue", 7}});
    stored.insert("assessmentName", "beta check");
    const std::string bytes = QJsonDocument(stored).toJson().toStdString();
    store->putFile("/globals/assess/Zulu.json", bytes);
    store->putFile("/globals/assess/beta check.json", bytes);
    store->putFile("/globals/assess/Alpha.json", bytes);
    store->putFile("/globals/assess/notes.txt", "x");
    openEditor();
    tap("Drovana_check");   // an unsaved edit, replaced by the load
    tap("loadAssessment_btn");
    ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == 3; }));
    // The order ignores case: "beta check" stands between "Alpha" and "Zulu", where a plain
    // comparison of character codes would put the lower-case name last.
    EXPECT_EQ(editor().selectConfigDialog().rows(), (QStringList{"Alpha", "beta check", "Zulu"}));
    EXPECT_FALSE(app->busy()->isUp());
    tap("configRowBg_beta check");
    press("selectConfigOK_btn");
    ASSERT_TRUE(pump([&] { return alert().startsWith("Config Download"); }));
    EXPECT_EQ(alert(), "Config Download / Successful / ");
    EXPECT_EQ(text("configTitle"), "Assessment: beta check");
    EXPECT_EQ(text("Drovana_mins"), "mins:7");
    EXPECT_TRUE(ticked("Drovana"));
    EXPECT_FALSE(editor().unsavedMarkShown());
    // A load also replaces the local file, so a later reopening or mode change builds from the
    // downloaded configuration.
    EXPECT_EQ(localObject(kConfigFile)->value("assessmentName"), "beta check");
}

TEST_F(ConfigEditorTest, NamesWithEscapedCharactersAreStoredOnceEscapedAndListedAndLoadedAsTyped) {
    start();
    store->putFile("/globals/assess/Alpha.json", QJsonDocument(freshConfig()).toJson().toStdString());
    openEditor();
    struct Case {
        const char* name;
        const char* stored;   // one file of the folder, escaped once
    };
    const Case cases[] = {
        {"50% Test", "/globals/assess/50%25 Test.json"},
        {"Lab 1/2", "/globals/assess/Lab 1%2F2.json"},
        {"v..2", "/globals/assess/v%2E%2E2.json"},
    };
    // Grows by one name with each case, because the files saved by earlier cases stay in the
    // store. Its size is therefore the row count to wait for after each listing.
    QStringList listed{"Alpha"};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        saveAs(name);
        ASSERT_TRUE(pump([&] { return alert().startsWith("Config Upload"); }));
        EXPECT_EQ(alert(), "Config Upload / " + name + " / Successful");
        closeAlert();
        // Escaping twice would turn the "%25" of the first case into "%2525", so the exact path is
        // compared. The dialog has to undo the escaping once, to show the name as it was typed.
        EXPECT_TRUE(uploaded(c.stored));
        listed << name;
        // Unticks Drovana so that the load has something to undo. The copy just saved has it
        // ticked, so a tick at the end of the round can come from the downloaded file but not from
        // the editor's state.
        tap("Drovana_check");
        tap("loadAssessment_btn");
        ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == listed.size(); }));
        EXPECT_EQ(assessments::sortedIgnoringCase(editor().selectConfigDialog().rows()), assessments::sortedIgnoringCase(listed));
        EXPECT_TRUE(probe::showsText(display(), name));
        tap("configRowBg_" + name);
        press("selectConfigOK_btn");
        ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
        EXPECT_EQ(alert(), "Config Download / Successful / ");
        closeAlert();
        EXPECT_EQ(text("configTitle"), "Assessment: " + name);
        EXPECT_TRUE(ticked("Drovana")) << "the stored configuration replaced the edit";
    }
}

TEST_F(ConfigEditorTest, AReopenedSelectionStartsWithNothingChosen) {
    start();
    store->putFile("/globals/assess/Alpha.json", QJsonDocument(freshConfig()).toJson().toStdString());
    openEditor();
    tap("loadAssessment_btn");
    ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == 1; }));
    tap("configRowBg_Alpha");
    press("selectConfigCancel_btn");
    tap("loadAssessment_btn");
    ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == 1; }));
    // OK is pressed without choosing a row in the second opening. The choice made before Cancel
    // must have been dropped, so the dialog closes and no download is requested.
    press("selectConfigOK_btn");
    settle();
    EXPECT_FALSE(editor().selectConfigDialog().isOpen());
    EXPECT_EQ(store->hits(peers::FileStorePeer::kDownload), 0);
}

TEST_F(ConfigEditorTest, LoadRefusesWhatIsNoConfigurationAndKeepsTheLocalFile) {
    start();
    QJsonObject broken = freshConfig();
    QJsonArray items;
    for (const QJsonValue& v : broken.value("configItems").toArray())
        if (v.toObject().value("name") != "Breathing") items.append(v);
    broken.insert("configItems", items);
    store->putFile("/globals/assess/Broken.json", QJsonDocument(broken).toJson().toStdString());
    store->putFile("/globals/assess/Junk.json", "[1, 2");
    openEditor();
    // Compared as a whole after each refusal: a download is checked before it is written, so
    // neither a record without an entry nor unparsable text may touch the local file.
    const auto before = localObject(kConfigFile);
    struct Case {
        const char* row;
        QString alert;
    };
    const Case cases[] = {
        {"configRowBg_Broken", "Config Download / Failed / Not A Configuration, Missing: Breathing"},
        {"configRowBg_Junk", "Config Download / Failed / Not A Configuration, Missing: a JSON record"},
    };
    for (const Case& c : cases) {
        tap("loadAssessment_btn");
        ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == 2; }));
        tap(c.row);
        press("selectConfigOK_btn");
        ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
        EXPECT_EQ(alert(), c.alert) << c.row;
        closeAlert();
        EXPECT_EQ(localObject(kConfigFile), before);
        EXPECT_EQ(text("configTitle"), "Assessment: Assess 1");
    }
}

TEST_F(ConfigEditorTest, AFailedDownloadOrListingEndsWithAMessageAndNoBusyOverlay) {
    start();
    store->putFile("/globals/assess/Alpha.json", QJsonDocument(freshConfig()).toJson().toStdString());
    openEditor();
    tap("loadAssessment_btn");
    ASSERT_TRUE(pump([&] { return editor().selectConfigDialog().rows().size() == 1; }));
    tap("configRowBg_Alpha");
    store->injectFault(peers::FileStorePeer::kDownload, peers::FileStorePeer::Fault::ServerError);
    press("selectConfigOK_btn");
    ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
    EXPECT_EQ(alert(), "Config Download / Failed / 500");
    closeAlert();
    // The listing stalls: its time-out ends the wait with a message.
    store->injectFault(peers::FileStorePeer::kListFolder, peers::FileStorePeer::Fault::Stall);
    tap("loadAssessment_btn");
    // Handles what is ready without passing the time-out, so the busy overlay must still be up
    // here. The 31 seconds that follow are enough to end the stalled listing.
    settle(200);
    EXPECT_TRUE(app->busy()->isUp());
    advance(31);
    ASSERT_TRUE(pump([&] { return !alert().isEmpty(); }));
    EXPECT_EQ(alert(), "Load Assessment / Failed / No Reply");
    EXPECT_FALSE(app->busy()->isUp());
    // The earlier listing filled one row. After a failed listing that row must be gone, or the
    // user could choose from an outdated list; Cancel must still work on the empty dialog.
    EXPECT_TRUE(editor().selectConfigDialog().rows().isEmpty());
    closeAlert();
    press("selectConfigCancel_btn");
    EXPECT_FALSE(editor().selectConfigDialog().isOpen());
}

// --- Set Baseline, Import ---

TEST_F(ConfigEditorTest, SetBaselineChangesOnlyForAnotherValue) {
    start();
    openEditor();
    const int before = int(editor().config().value("baseline").toDouble());
    tap("setBaseline_btn");
    ASSERT_TRUE(editor().baselineDialog().isOpen());
    EXPECT_EQ(text("baselineValue"), QString::number(before));
    // OK on an unchanged value counts as no edit, so the mark stays off and the second half of the
    // test starts from an unmarked editor.
    press("baselineOK_btn");
    EXPECT_FALSE(editor().unsavedMarkShown());
    tap("setBaseline_btn");
    // The handle released at the far left gives the smallest baseline.
    auto* slider = editor().baselineDialog().slider();
    ASSERT_TRUE(slider);
    const QRectF box = slider->group()->contentBounds();
    display().touchBegan(box.center().x(), box.center().y());
    // Moves 20 beyond the left edge, so the position is held at the end of the track. Position 0
    // stands for a baseline of 5, not 0.
    display().touchMoved(box.left() - 20, box.center().y());
    display().touchEnded(box.left() - 20, box.center().y());
    advance(0.05);
    EXPECT_EQ(editor().baselineDialog().value(), 5);
    press("baselineOK_btn");
    EXPECT_EQ(editor().config().value("baseline").toDouble(), 5);
    EXPECT_TRUE(editor().unsavedMarkShown());
    EXPECT_EQ(text("BrainTraining_feedback"), "Feedback: Music, Baseline: 5");
}

TEST_F(ConfigEditorTest, ImportTakesThisDevicesSettingsUnderTheReservedNameNew) {
    start();
    // These three values are set apart from the defaults so that each can be recognised after the
    // import: the last medium, the feedback kind and the pattern's baseline.
    app->platform().storage().saveTable(QJsonObject{{"id", "calm"}}, "lastMedia.json");
    app->settings().set("rewardsFeedback", "Ambience");
    app->state().currentPattern.baseLine = 44;
    openEditor();
    tap("importAllSettings_btn");
    EXPECT_EQ(text("configTitle"), "Assessment: new");
    EXPECT_TRUE(editor().unsavedMarkShown());
    EXPECT_EQ(editor().config().value("pattern").toObject().value("name"), "new");
    EXPECT_EQ(pageEntry(editor().config(), "Interventions").value("interventionName"), "calm");
    EXPECT_EQ(text("BrainTraining_feedback"), "Feedback: Ambience, Baseline: 44");
    // "new" cannot be saved: the name entry refuses it.
    saveAs("new");
    EXPECT_EQ(alert(), "Enter Assessment Config / new / Is A Reserved Name");
    closeAlert();
    saveAs("");
    EXPECT_EQ(alert(), "Enter Assessment Config /  / You Must Enter A Name Or Cancel");
    settle();
    // Both refusals come from the name dialog itself. After settle() an upload started by mistake
    // would have reached the store, so a count of 0 shows that none was sent.
    EXPECT_EQ(store->hits(peers::FileStorePeer::kUpload), 0);
}

TEST_F(ConfigEditorTest, NothingIsSentWhileTheMarkShows) {
    start();
    openEditor();
    tap("Drovana_plus");
    for (const char* id : {"sendUser_btn", "sendGroup_btn"}) {
        tap(id);
        EXPECT_EQ(alert(), "Save Assessment / Assess 1 / Save Assessment Before Sending") << id;
        closeAlert();
    }
    settle();
    // The refusal has to come before the list of recipients is fetched, so the store sees no
    // folder listing from either button.
    EXPECT_EQ(store->hits(peers::FileStorePeer::kListFolder), 0);
}

} // namespace
