// The sending dialog against the file-store peer: what each mode stores
// where, one file after another per recipient, and how missing folders,
// failed uploads and failed or stalled checks end, so "OK" always comes.
#include "editor_fixture.h"

#include "assessments/sendListWithOK.h"

using assessments::SendListWithOK;
using peers::FileStorePeer;

namespace {

// Each test starts with three user folders in the store and four files in local storage. A test
// calls send(), lets finish() run until the recipients have their outcomes, then compares the row
// states with what reached the store. The dialog works on timers and replies, so nothing can be
// checked right after send() except that it is still waiting.
struct SendListTest : EditorFixture {
    void SetUp() override {
        start();
        // A recipient without a folder here, such as "nobody" in the tests below, ends as nouser.
        for (const char* user : {"bob", "carol", "lee"}) store->addFolder(std::string("/") + user);
        plat::Storage& s = app->platform().storage();
        s.saveTable(QJsonObject{{"name", "Lab Check"}, {"date", "2026-01-01 00:00:00"}}, "assessment.json");
        s.saveTable(QJsonObject{{"userMode", "guided"}}, "mode.json");
        s.saveTable(QJsonObject{{"isSUDUser", false}}, "_userConfig.json");
        // This file is a plain array and not a table, so the groups case can compare the uploaded
        // text with the same array written out again.
        s.saveJson(QJsonDocument(QJsonArray{"bob", "carol"}), "Lab 2.json");
    }
    SendListWithOK& dialog() { return editor().sendListDialog(); }
    int closed = 0;
    // Opens the dialog anew; a second call while one is open replaces the first sending. The
    // callback adds to closed, which therefore counts finished dialogs over the whole test and is
    // not reset here.
    void send(const QStringList& users, const QString& mode, bool userConfig = false,
              const QString& file = QStringLiteral("assessment.json")) {
        dialog().show({.titleText = "Sending To Users",
                       .list = users,
                       .fileName = file,
                       .mode = mode,
                       .updateUserConfig = userConfig,
                       .callback = [this] { ++closed; }});
    }
    // Compares counts per entry and not per name, so a list with "bob" twice needs two outcomes
    // for him. An empty list would count as done at once.
    bool allDone() { return dialog().outcomes() == int(dialog().entries().size()); }
    // Lets the checks' timer and the replies run until every recipient has an outcome.
    bool finish() { return pump([&] { return allDone(); }, 15000); }
    QStringList states() {
        QStringList out;
        for (const auto& e : dialog().entries()) out << e.name + ":" + e.state;
        return out;
    }
    // The upload's argument may come as the query parameter "arg" or as a header, and the query
    // wins. The paths keep the order of the request log, so comparing the list checks order and
    // number together. An argument that is not valid JSON still adds an empty string and makes the
    // comparison fail.
    QStringList uploadedPaths() {
        QStringList out;
        for (const auto& r : store->requests(FileStorePeer::kUpload)) {
            const QString arg = QString::fromStdString(r.query.count("arg") ? r.query.at("arg") : r.header("Dropbox-API-Arg"));
            out << QJsonDocument::fromJson(arg.toUtf8()).object().value("path").toString();
        }
        return out;
    }
};

TEST_F(SendListTest, EachModeStoresItsFilesInOrderAndTheRowsTurnGreen) {
    struct Case {
        const char* mode;
        bool userConfig;
        QString file;
        QStringList paths;
    };
    const Case cases[] = {
        {"user", false, "assessment.json", {"/bob/config/assessment.json", "/bob/config/mode.json"}},
        {"guided", true, "assessment.json",
         {"/bob/config/assessment.json", "/bob/config/userConfig.json", "/bob/config/mode.json"}},
        {"assess", false, "assessment.json", {"/bob/config/assessment.json", "/bob/config/mode.json"}},
        {"groups", false, "Lab 2.json", {"/bob/groups/Lab 2.json"}},
    };
    for (const Case& c : cases) {
        // Both logs are emptied because uploadedPaths() returns whatever they hold; the second
        // case would otherwise see five paths, two of them from the first.
        store->rpcHost().clearLog();
        store->contentHost().clearLog();
        send({"bob"}, c.mode, c.userConfig, c.file);
        ASSERT_TRUE(finish()) << c.mode;
        // Extra time after the last outcome lets a surplus upload reach the log before the exact
        // comparison.
        settle(150);
        EXPECT_EQ(uploadedPaths(), c.paths) << c.mode;
        EXPECT_EQ(states(), QStringList{"bob:finished"}) << c.mode;
        EXPECT_TRUE(dialog().okShown());
        EXPECT_TRUE(shows("sendIcon1_finished"));
        press("sendListOK_btn");
        EXPECT_FALSE(dialog().isOpen());
    }
    // One callback for each of the four cases, each closed by one press of OK.
    EXPECT_EQ(closed, 4);
    EXPECT_EQ(storedObject("/bob/config/assessment.json")->value("name"), "Lab Check");
    // The last upload of this file came from the "assess" case, yet it says "guided": the content
    // is the local mode.json, not the mode handed to the dialog.
    EXPECT_EQ(storedObject("/bob/config/mode.json")->value("userMode"), "guided");
    // The local file is _userConfig.json; it is stored without the leading underscore.
    EXPECT_EQ(storedObject("/bob/config/userConfig.json")->value("isSUDUser"), false);
    EXPECT_EQ(*store->file("/bob/groups/Lab 2.json"), QJsonDocument(QJsonArray{"bob", "carol"}).toJson().toStdString());
}

TEST_F(SendListTest, OkWaitsForEveryOutcomeWhateverItsKind) {
    // The list mixes two good recipients, one without a folder and a repeated name, which gets a
    // row and an outcome of its own.
    send({"bob", "carol", "nobody", "bob"}, "assess");
    EXPECT_FALSE(dialog().okShown());
    // Enough app time for the first check only. With 1500 ms between checks the fourth starts 4500
    // ms after the first, so three outcomes are still open below.
    advance(0.05);
    peers::pumpFor(300);   // replies in, app time standing still
    EXPECT_EQ(dialog().outcomes(), 1) << "the later checks follow 1500 ms apart";
    EXPECT_FALSE(dialog().okShown());
    ASSERT_TRUE(finish());
    EXPECT_EQ(states(), (QStringList{"bob:finished", "carol:finished", "nobody:nouser", "bob:finished"}));
    EXPECT_TRUE(dialog().okShown());
    EXPECT_TRUE(shows("sendIcon3_nouser"));
    // A missing folder must not be created by an upload to it.
    EXPECT_FALSE(store->file("/nobody/config/mode.json").has_value());
    // Outside the dialog's frame nothing reacts, and the veil takes the touches.
    tap("sendListVeil");
    EXPECT_TRUE(dialog().isOpen());
}

TEST_F(SendListTest, AFailedUploadStopsThatRecipientOnly) {
    // The fault hits one upload, the first one, which is bob's record. His mode file is then never
    // stored, while carol's uploads meet a working store again.
    store->injectFault(FileStorePeer::kUpload, FileStorePeer::Fault::ServerError);
    send({"bob", "carol"}, "user");
    ASSERT_TRUE(finish());
    EXPECT_EQ(states(), (QStringList{"bob:error", "carol:finished"}));
    EXPECT_FALSE(store->file("/bob/config/mode.json").has_value()) << "no mode without its record";
    EXPECT_TRUE(store->file("/carol/config/mode.json").has_value());
    EXPECT_TRUE(shows("sendIcon1_error"));
}

TEST_F(SendListTest, AFailedOrStalledExistenceCheckWritesNothingAndEndsInAnError) {
    struct Case {
        const char* what;
        FileStorePeer::Fault fault;
        // A 500 is an answer and ends the check by itself, so it needs no wait. A stall brings no
        // answer, and only app time can end the check; 31 seconds are enough for that.
        double wait;   // seconds of app time for the check to end
    };
    const Case cases[] = {{"a 500", FileStorePeer::Fault::ServerError, 0}, {"a stall", FileStorePeer::Fault::Stall, 31}};
    for (const Case& c : cases) {
        store->injectFault(FileStorePeer::kListFolder, c.fault);
        send({"bob"}, "assess");
        settle(200);
        if (c.wait > 0) {
            EXPECT_FALSE(dialog().okShown()) << c.what;
            advance(c.wait);
        }
        ASSERT_TRUE(finish()) << c.what;
        EXPECT_EQ(states(), QStringList{"bob:error"}) << c.what;
        EXPECT_TRUE(dialog().okShown()) << c.what;
        EXPECT_TRUE(alert().startsWith("DEBUG")) << c.what << ": the administrator sees the failure";
        closeAlert();
        // Holds for the second case too, because the first one stored nothing either.
        EXPECT_FALSE(store->file("/bob/config/assessment.json").has_value()) << c.what;
        press("sendListOK_btn");
    }
    // Once the store answers again the same sending goes through.
    send({"bob"}, "assess");
    ASSERT_TRUE(finish());
    EXPECT_EQ(states(), QStringList{"bob:finished"});
    EXPECT_TRUE(store->file("/bob/config/mode.json").has_value());
}

TEST_F(SendListTest, RepliesOfAnEarlierOpeningChangeNothing) {
    // No time passes between the two openings, so bob's sending is still under way when the second
    // list takes its place.
    send({"bob"}, "assess");
    // A new sending replaces the dialog before the first one's replies come.
    send({"nobody"}, "assess");
    ASSERT_TRUE(finish());
    // Bob's replies get time to arrive after the new list is done. Had they counted, outcomes()
    // would be 2 or the row's state would have changed.
    settle(300);
    EXPECT_EQ(states(), QStringList{"nobody:nouser"});
    EXPECT_EQ(dialog().outcomes(), 1);
    EXPECT_FALSE(store->file("/bob/config/assessment.json").has_value());
}

} // namespace
