/*
 * Runs SettingsData against a real JSON file in a temporary folder and a secret store, and checks
 * what each start and each write leaves in both. A typical test stores a record, builds a
 * SettingsData, calls loadAtStart before any other use, and then compares reads from the object
 * with the file and the secrets. All objects of one test share the fixture's storage and secrets,
 * so a second SettingsData plays the next start of the program. The rule behind many of the tests
 * is that tokens belong in the secret store and everything else in the file, and that neither a
 * failing store nor a damaged file may lose data.
 */
#include "core/settingsData.h"

#include "platform/secrets.h"
#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <map>
#include <gtest/gtest.h>

namespace {

// A fresh record keeps this text as versionNo. A stored record that lacks versionNo does not get
// it from a start.
const QString kVersion = QStringLiteral("Version: 4.14.8 Build: 578 (Beta)");

// Holds the secrets in a map that tests can fill and inspect directly, with switches that make
// reads or writes fail halfway through a test.
class MemorySecrets final : public plat::SecretStore {
public:
    bool set(const QString& key, const QString& value) override {
        // Counted before the failure check, so a refused write is counted too. A test that expects
        // no write at all can then compare the counter with 0.
        ++writes;
        if (failWrites) return false;
        values[key] = value;
        return true;
    }
    std::optional<QString> get(const QString& key) override {
        const auto it = values.find(key);
        // A failed read returns the same empty result as a missing key. Only readable() tells the
        // two apart.
        if (failReads) return std::nullopt;
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    // Succeeds for a missing key as well and ignores failWrites; the counter records each call,
    // whether or not an entry was erased.
    bool remove(const QString& key) override {
        ++removes;
        values.erase(key);
        return true;
    }
    QString backend() const override { return QStringLiteral("memory"); }
    // Answers for the whole store and ignores the key, so a key without an entry still counts as
    // readable unless failReads is set.
    bool readable(const QString&) override { return !failReads; }
    // An entry with an empty text and an erased key are different states here: at() returns the
    // first and throws for the second, and count() is 1 or 0.
    std::map<QString, QString> values;
    bool failWrites = false;
    bool failReads = false;   // a locked or failing keychain
    int writes = 0;
    int removes = 0;
};

struct SettingsTest : ::testing::Test {
    // Must stay declared before storage, whose initializer calls dir.path(); members are built in
    // declaration order. It is also destroyed last, which deletes the folder with all files of the
    // test.
    QTemporaryDir dir;
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/cache",
                                               dir.path() + "/res"}};
    MemorySecrets secrets;

    // A fatal failure here keeps the test body from running with paths below a folder that was
    // never created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Replaces the settings file of an earlier call. A failing ASSERT returns only from this
    // helper: the test is marked as failed, but its body goes on.
    void store(const QJsonObject& record) { ASSERT_TRUE(storage.saveTable(record, "settingsData.json")); }
    // A file that is missing or cannot be loaded gives an empty object, in which each lookup
    // yields Undefined.
    QJsonObject onDisk() const { return storage.loadTable("settingsData.json").value_or(QJsonObject()); }
    // The raw bytes let a test search for a token anywhere in the file, not just under its own
    // key.
    QByteArray fileBytes() const { return storage.readBytes("settingsData.json").value_or(QByteArray()); }
    // A record as an older version left it: everything fresh, minus some keys.
    QJsonObject storedRecord(const QStringList& without, const QJsonObject& overrides = {}) {
        QJsonObject o;
        // Secret keys are left out because a file written by SettingsData does not hold them; of
        // the fresh keys this drops user_token.
        for (const auto& [key, value] : SettingsData::freshRecord(kVersion))
            if (!without.contains(key) && !SettingsData::isSecret(key)) o.insert(key, value);
        // Replaces the fresh marker, with which the one-time log-out would run and empty the user
        // fields, so that only tests that ask for the log-out get it.
        if (!without.contains("logOutFromORVServer")) o.insert("logOutFromORVServer", true);
        // Inserted last, so an override wins over a fresh value, over the marker and over the
        // without list. It also bypasses the secret filter: {"idToken", "old-clear-id"} really
        // lands in the file as clear text.
        for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
        return o;
    }
};

// The folder is empty at first, so the start has to build the whole record itself. The order is
// checked through keys(), because QJsonObject sorts its keys and cannot show the order of
// creation.
TEST_F(SettingsTest, FreshRecordHasEveryKeyInCreationOrderWithItsType) {
    const QStringList order = QString::fromLatin1(
        "lastNormalPattern versionNo doSettle averageBaseline OperantConditioning lblFreqNames user_id user_token "
        "userName showWebPageOnStart userAcceptTerms isZazovo drovanaLevelTime showChartToolTip showGaugeToolTip "
        "showStartStopHelp configureStartStopHelp configurePillarsHelp orvellEnabled isAutoTraining saveRawData "
        "saveSessionData emailCSV UserKind DefaultPage MainScreenMode pheno autoScreenshot rewardsFeedback toneFreq "
        "showMarkers playTone breathingEnabled interventionEnabled interventionAudioName drovanaEnabled "
        "isPresetSession showOnBoarding cohoFeedback autoGain autoGainVolume drawFPS neuroAudioFeedback "
        "isNewSensorSettingsOn endSessionReportsAnimShow showCPT CPTAudioFeedback logOutFromORVServer onlineSession "
        "drovanaRunBy brastelStudyMidiFeedbackOn chordFeedback volumeFeedback brastelStudyMidiVolumeMin "
        "brastelStudyMidiVolumeMax")
                                  .split(' ');
    // Guards the list above: a space lost between two of the joined literals would merge two names
    // and leave 54.
    ASSERT_EQ(order.size(), 55);

    SettingsData settings{{.storage = storage, .secrets = secrets}};
    const SettingsData::StartResult start = settings.loadAtStart(kVersion);
    // No file was found, yet loggedOut is true: the one-time log-out also runs on a record that
    // was just created, and the result is saved in the same call.
    EXPECT_FALSE(start.existed);
    EXPECT_TRUE(start.loggedOut);
    EXPECT_FALSE(start.isLogin);
    EXPECT_TRUE(start.saved);
    EXPECT_EQ(settings.keys(), order);

    // Types and values, after the one-time log-out of the first start.
    const QJsonObject r = settings.toJson();
    // logOutFromORVServer is expected as true because the log-out has already run, and that
    // log-out leaves user_id as an empty text. The volumes 25 and 70 are the fresh defaults; the
    // repair of a stored record uses 20 and 80 instead.
    const std::map<QString, QJsonValue> expected = {
        {"lastNormalPattern", "Stabilize"}, {"versionNo", kVersion}, {"doSettle", 1}, {"averageBaseline", 10},
        {"OperantConditioning", false}, {"lblFreqNames", true}, {"user_id", ""}, {"user_token", ""},
        {"userName", ""}, {"showWebPageOnStart", false}, {"userAcceptTerms", false}, {"isZazovo", "Zazovo"},
        {"drovanaLevelTime", 1}, {"showChartToolTip", true}, {"showGaugeToolTip", true},
        {"showStartStopHelp", true}, {"configureStartStopHelp", true}, {"configurePillarsHelp", true},
        {"orvellEnabled", true}, {"isAutoTraining", true}, {"saveRawData", false}, {"saveSessionData", false},
        {"emailCSV", false}, {"UserKind", "NormalUser"}, {"DefaultPage", "Breathing"},
        {"MainScreenMode", "BFVGauge"}, {"pheno", true}, {"autoScreenshot", true}, {"rewardsFeedback", "Music"},
        {"toneFreq", 3}, {"showMarkers", true}, {"playTone", true}, {"breathingEnabled", true},
        {"interventionEnabled", false}, {"interventionAudioName", "Orvell Meditation Vol 1"},
        {"drovanaEnabled", false}, {"isPresetSession", true}, {"showOnBoarding", true}, {"cohoFeedback", true},
        {"autoGain", false}, {"autoGainVolume", false}, {"drawFPS", true}, {"neuroAudioFeedback", true},
        {"isNewSensorSettingsOn", false}, {"endSessionReportsAnimShow", false}, {"showCPT", false},
        {"CPTAudioFeedback", true}, {"logOutFromORVServer", true}, {"onlineSession", true},
        {"drovanaRunBy", "Zazovo"}, {"brastelStudyMidiFeedbackOn", true}, {"chordFeedback", "positive"},
        {"volumeFeedback", "lowToHigh"}, {"brastelStudyMidiVolumeMin", 25}, {"brastelStudyMidiVolumeMax", 70},
    };
    // A key listed twice would be dropped silently by the map and show up here as a size of 54.
    ASSERT_EQ(expected.size(), 55u);
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(r.value(key), value) << key.toStdString();
        // JSON has one number type, so 3 and 3.0 match here, while the text "3" or a switch does
        // not.
        EXPECT_EQ(r.value(key).type(), value.type()) << key.toStdString();
    }
    // The file holds the same minus the one secret key of a fresh record.
    QJsonObject file = r;
    file.remove("user_token");
    EXPECT_EQ(onDisk(), file);
    // The empty token is written as an entry of its own; at() would throw if the start had skipped
    // it.
    EXPECT_EQ(secrets.values.at("user_token"), QString());
}

// Repairs work on stored records only and differ from the fresh defaults: drawFPS is true in a
// fresh record but is repaired to false. Two groups hang on one key each, UserKind and
// brastelStudyMidiFeedbackOn. If that key is missing, the whole group is overwritten, stored
// values included; if it is there, the group is left as it is, gaps included.
TEST_F(SettingsTest, RepairsFillMissingKeysOfAStoredRecord) {
    const struct {
        const char* what;
        QStringList without;
        // Laid over the fresh values, so a row names just the keys in which its record differs.
        QJsonObject stored;
        std::map<QString, QJsonValue> after;   // undefined: stays missing
    } cases[] = {
        {"drawFPS gets its repair, not its default", {"drawFPS"}, {}, {{"drawFPS", false}}},
        {"neuroAudioFeedback the same", {"neuroAudioFeedback"}, {}, {{"neuroAudioFeedback", false}}},
        {"toneFreq", {"toneFreq"}, {}, {{"toneFreq", 3}}},
        {"user_id", {"user_id"}, {}, {{"user_id", -100}}},
        {"keys without repair stay missing",
         {"endSessionReportsAnimShow", "pheno", "showMarkers", "versionNo", "doSettle", "logOutFromORVServer"},
         {},
         {{"endSessionReportsAnimShow", QJsonValue::Undefined}, {"pheno", QJsonValue::Undefined},
          {"showMarkers", QJsonValue::Undefined}, {"versionNo", QJsonValue::Undefined},
          {"doSettle", QJsonValue::Undefined}, {"logOutFromORVServer", QJsonValue::Undefined}}},
        {"isZazovo is forced", {}, {{"isZazovo", "Beta"}}, {{"isZazovo", "Zazovo"}}},
        {"stored values are kept", {}, {{"toneFreq", 7}, {"drawFPS", false}, {"rewardsFeedback", "Off"}},
         {{"toneFreq", 7}, {"drawFPS", false}, {"rewardsFeedback", "Off"}}},
        {"group one replaces the six others when UserKind is missing",
         {"UserKind"},
         {{"breathingEnabled", false}, {"DefaultPage", "Home"}, {"interventionAudioName", "Other"},
          {"drovanaEnabled", true}},
         {{"UserKind", "NormalUser"}, {"DefaultPage", "Breathing"}, {"MainScreenMode", "BFVGauge"},
          {"breathingEnabled", true}, {"interventionEnabled", false}, {"interventionAudioName", "Orvell Meditation"},
          {"drovanaEnabled", false}}},
        {"group one leaves stored values while UserKind is there",
         {"DefaultPage"},
         {{"breathingEnabled", false}},
         {{"DefaultPage", QJsonValue::Undefined}, {"breathingEnabled", false}}},
        {"group two replaces the four others when the chord switch is missing",
         {"brastelStudyMidiFeedbackOn"},
         {{"brastelStudyMidiVolumeMin", 40}, {"chordFeedback", "negative"}},
         {{"brastelStudyMidiFeedbackOn", true}, {"brastelStudyMidiVolumeMin", 20}, {"brastelStudyMidiVolumeMax", 80},
          {"chordFeedback", "positive"}, {"volumeFeedback", "lowToHigh"}}},
        {"group two leaves them while the switch is there",
         {"brastelStudyMidiVolumeMax"},
         {{"brastelStudyMidiVolumeMin", 40}},
         {{"brastelStudyMidiVolumeMin", 40}, {"brastelStudyMidiVolumeMax", QJsonValue::Undefined}}},
    };
    // Each row overwrites the file of the row before, while the secrets map is carried along.
    for (const auto& c : cases) {
        store(storedRecord(c.without, c.stored));
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        EXPECT_TRUE(settings.loadAtStart(kVersion).existed) << c.what;
        // Each key is checked in memory and in the file, because the start must save its repairs
        // without a later set(). An absent key reads as Undefined in both places, which matches
        // the rows that expect it to stay missing.
        for (const auto& [key, value] : c.after) {
            EXPECT_EQ(settings.value(key), value) << c.what << ": " << key.toStdString();
            EXPECT_EQ(onDisk().value(key), value) << c.what << " (saved): " << key.toStdString();
        }
    }
}

// The log-out empties five keys but keeps them in the record. user_id changes its type on the way,
// from the number 17 to an empty text.
TEST_F(SettingsTest, OneTimeLogOutAlsoClearsTheGatewayTokens) {
    store(storedRecord({}, {{"logOutFromORVServer", false}, {"userName", "jane"}, {"user_id", 17}}));
    // Placed straight into the store, as if an earlier run had saved them; the file itself holds
    // no token.
    secrets.values = {{"idToken", "id-secret"}, {"refreshToken", "refresh-secret"}, {"user_token", "legacy"}};
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    const auto start = settings.loadAtStart(kVersion);
    EXPECT_TRUE(start.loggedOut);
    EXPECT_FALSE(start.isLogin);
    EXPECT_FALSE(settings.isLogin());
    for (const char* key : {"userName", "user_id", "user_token", "idToken", "refreshToken"})
        EXPECT_EQ(settings.value(key), QJsonValue("")) << key;
    EXPECT_EQ(settings.value("logOutFromORVServer"), QJsonValue(true));
    // The log-out overwrites a token with an empty text and does not erase its entry, so at()
    // still finds the key.
    EXPECT_EQ(secrets.values.at("idToken"), QString());
    EXPECT_EQ(secrets.values.at("refreshToken"), QString());

    // The marker is set: the next start keeps a new log-in.
    settings.set("idToken", "new-id");
    settings.set("userName", "jane");
    SettingsData again{{.storage = storage, .secrets = secrets}};
    const auto second = again.loadAtStart(kVersion);
    EXPECT_FALSE(second.loggedOut);
    EXPECT_TRUE(second.isLogin);
    EXPECT_EQ(again.getString("userName"), QStringLiteral("jane"));
}

// The log-in state depends on idToken alone: it has to be present and not empty. The log-out
// depends on the marker alone, which has to be the boolean false; the number 0 does not trigger
// it.
TEST_F(SettingsTest, LogInStateAndTheMarkerRules) {
    const struct {
        const char* what;
        QJsonObject stored;
        // nullopt means that the store has no entry, QString() that it has an entry with an empty
        // text. Neither may count as a log-in.
        std::optional<QString> idToken;
        bool loggedOut;
        bool isLogin;
    } cases[] = {
        {"a held token logs in", {}, QStringLiteral("tok"), false, true},
        {"an empty token does not", {}, QString(), false, false},
        {"no token does not", {}, std::nullopt, false, false},
        {"a marker that is not exactly false does nothing", {{"logOutFromORVServer", 0}}, QStringLiteral("tok"),
         false, true},
    };
    for (const auto& c : cases) {
        QJsonObject rec = storedRecord({}, c.stored);
        store(rec);
        // Without this, the "tok" of the first row would still be there in the row that expects no
        // token.
        secrets.values.clear();
        if (c.idToken) secrets.values["idToken"] = *c.idToken;
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        const auto start = settings.loadAtStart(kVersion);
        EXPECT_EQ(start.loggedOut, c.loggedOut) << c.what;
        EXPECT_EQ(start.isLogin, c.isLogin) << c.what;
    }
    // A missing marker: no log-out and the key stays missing.
    store(storedRecord({"logOutFromORVServer"}, {{"userName", "jane"}}));
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    EXPECT_FALSE(settings.loadAtStart(kVersion).loggedOut);
    EXPECT_FALSE(settings.has("logOutFromORVServer"));
    // The user name survives, which shows that a missing marker is not treated like false.
    EXPECT_EQ(settings.getString("userName"), QStringLiteral("jane"));
}

// A record may hold keys that the fresh record does not know. They have to survive a load, a
// change to another key, the save and a second load, nested values included.
TEST_F(SettingsTest, UnknownKeysRoundTripThroughSaveAndLoad) {
    const QJsonObject nested{{"a", 1}, {"b", QJsonArray{1, "two", false}}};
    store(storedRecord({}, {{"someFutureKey", nested}, {"lastMode", "user"}, {"uploadFileList", QJsonArray{"x.csv"}}}));
    {
        // The scope ends this object before the next one is built, so what is read below can only
        // have come through storage.
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        settings.loadAtStart(kVersion);
        // Changing one known key writes the whole record, and that is what could drop the unknown
        // keys.
        EXPECT_TRUE(settings.set("toneFreq", 5));
    }
    SettingsData reloaded{{.storage = storage, .secrets = secrets}};
    reloaded.loadAtStart(kVersion);
    EXPECT_EQ(reloaded.value("someFutureKey"), QJsonValue(nested));
    EXPECT_EQ(reloaded.getString("lastMode"), QStringLiteral("user"));
    EXPECT_EQ(reloaded.value("uploadFileList"), QJsonValue(QJsonArray{"x.csv"}));
    EXPECT_EQ(reloaded.getNumber("toneFreq"), 5);
    EXPECT_EQ(onDisk().value("someFutureKey"), QJsonValue(nested));
}

// Covers the four ways of a secret: set() routes it to the store, the file stays free of it, the
// next start reads it back, and remove() erases it.
TEST_F(SettingsTest, SecretsNeverReachTheJsonFile) {
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    settings.loadAtStart(kVersion);
    ASSERT_TRUE(settings.set("idToken", "ID-SECRET-123"));
    ASSERT_TRUE(settings.set("refreshToken", "REFRESH-SECRET-456"));
    ASSERT_TRUE(settings.set("user_token", "LEGACY-SECRET-789"));
    ASSERT_TRUE(settings.set("email", "jane@example.com"));
    const QByteArray bytes = fileBytes();
    // The key names are searched as well as the values, so even an empty entry for a token in the
    // file would fail.
    for (const char* s : {"ID-SECRET-123", "REFRESH-SECRET-456", "LEGACY-SECRET-789", "idToken", "refreshToken",
                          "user_token"})
        EXPECT_FALSE(bytes.contains(s)) << s;
    // An ordinary value has to be found, which shows that the bytes come from the saved file and
    // that the misses above are not due to an empty read.
    EXPECT_TRUE(bytes.contains("jane@example.com"));
    EXPECT_EQ(secrets.values.at("idToken"), QStringLiteral("ID-SECRET-123"));

    // Loaded back into the record at the next start.
    SettingsData next{{.storage = storage, .secrets = secrets}};
    EXPECT_TRUE(next.loadAtStart(kVersion).isLogin);
    EXPECT_EQ(next.getString("refreshToken"), QStringLiteral("REFRESH-SECRET-456"));
    EXPECT_EQ(next.getString("user_token"), QStringLiteral("LEGACY-SECRET-789"));

    // Removing a token removes it from the secret store too.
    ASSERT_TRUE(next.remove("refreshToken"));
    // remove() erases the entry, unlike the log-out, which leaves an empty text behind.
    EXPECT_EQ(secrets.values.count("refreshToken"), 0u);
}

TEST_F(SettingsTest, ClearTextTokensOfAnOlderFileMoveToTheSecretStore) {
    // The fixture adds overrides after its secret filter, so both tokens are in the file in clear
    // text while the secret store is still empty.
    store(storedRecord({}, {{"idToken", "old-clear-id"}, {"user_token", "old-legacy"}}));
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    // The token counts for the log-in at the very start that moves it, so the user does not have
    // to log in again.
    EXPECT_TRUE(settings.loadAtStart(kVersion).isLogin);
    EXPECT_EQ(secrets.values.at("idToken"), QStringLiteral("old-clear-id"));
    EXPECT_EQ(secrets.values.at("user_token"), QStringLiteral("old-legacy"));
    // A move, not a copy: the save of the same start writes the file without the tokens.
    EXPECT_FALSE(fileBytes().contains("old-clear-id"));
    EXPECT_FALSE(fileBytes().contains("old-legacy"));
}

// The order matters here: a token may leave the file only after the secret store has accepted it.
// Otherwise a failing store would destroy the only copy.
TEST_F(SettingsTest, ATokenOfAnOlderFileStaysThereUntilTheSecretStoreTakesIt) {
    store(storedRecord({}, {{"idToken", "old-clear-id"}}));
    secrets.failWrites = true;
    {
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        EXPECT_TRUE(settings.loadAtStart(kVersion).isLogin);
        EXPECT_TRUE(fileBytes().contains("old-clear-id")) << "a failed move must not lose the token";
        // firstName is no secret, but set() saves the whole record and the pending token is
        // refused again, so the call reports false. The file must still carry the token after this
        // save.
        EXPECT_FALSE(settings.set("firstName", "Ann"));
        EXPECT_TRUE(fileBytes().contains("old-clear-id"));
    }
    secrets.failWrites = false;
    // A later start finds the token still in the file and finishes the move once the store accepts
    // writes.
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    EXPECT_TRUE(settings.loadAtStart(kVersion).isLogin);
    EXPECT_EQ(secrets.values.at("idToken"), QStringLiteral("old-clear-id"));
    EXPECT_FALSE(fileBytes().contains("old-clear-id"));
}

// Without a settings file the record is new, so tokens that an earlier record left in the store do
// not belong to it.
TEST_F(SettingsTest, AFreshRecordIgnoresTokensLeftInTheSecretStore) {
    secrets.values = {{"idToken", "stale"}, {"refreshToken", "stale"}};
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    EXPECT_FALSE(settings.loadAtStart(kVersion).isLogin);
    EXPECT_FALSE(settings.has("idToken"));
    // Ignoring the stale token would not be enough. This start creates the file, so the next one
    // finds a stored record, loads its secrets and would log in with the leftover.
    EXPECT_EQ(secrets.values.count("idToken"), 0u);
    SettingsData next{{.storage = storage, .secrets = secrets}};
    EXPECT_FALSE(next.loadAtStart(kVersion).isLogin);
}

TEST_F(SettingsTest, AFailedSecretWriteIsReported) {
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    settings.loadAtStart(kVersion);
    secrets.failWrites = true;
    EXPECT_FALSE(settings.set("idToken", "tok"));
    // The pattern includes the closing quote of a JSON text, so it matches the value tok but not a
    // longer word such as token.
    EXPECT_FALSE(fileBytes().contains("tok\""));
    secrets.failWrites = false;
    // The refused set() kept the token in the record, so a plain save() still has it to write.
    EXPECT_TRUE(settings.save());   // retried at the next save
    EXPECT_EQ(secrets.values.at("idToken"), QStringLiteral("tok"));
}

// A failed read looks like a missing token, and the repair then fills user_token with an empty
// text. Saving that text would wipe the real token, so a key that could not be read is not written
// until a caller really changes it.
TEST_F(SettingsTest, TokensTheStoreCannotReadAreLeftAloneUntilChanged) {
    const std::map<QString, QString> held = {
        {"idToken", "ID-SECRET"}, {"refreshToken", "REFRESH-SECRET"}, {"user_token", "LEGACY-SECRET"}};
    store(storedRecord({}, {{"userName", "ann"}}));
    secrets.values = held;
    secrets.failReads = true;
    {
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        const auto start = settings.loadAtStart(kVersion);
        EXPECT_FALSE(start.isLogin);
        EXPECT_EQ(settings.getString("user_token"), QString());   // the repair's default, in memory only
        EXPECT_TRUE(start.saved);
        EXPECT_TRUE(settings.set("toneFreq", 4));
        EXPECT_TRUE(settings.set("user_token", ""));   // no change: still not written
        // Restoring keys that the store cannot read must not mark them as changed either, or the
        // save below would write them.
        settings.restoreFromStored({"idToken", "user_token"});
        EXPECT_TRUE(settings.save());
        EXPECT_EQ(secrets.values, held);
        // Comparing the map alone would miss a write of an equal value; the counters show that the
        // store was not touched at all.
        EXPECT_EQ(secrets.writes + secrets.removes, 0);

        // Changed on purpose in this run: that one is written, the others stay.
        EXPECT_TRUE(settings.set("idToken", "NEW-ID"));
        // Works although the record never got this token: the removal has to reach the store even
        // for a key that could not be read.
        EXPECT_TRUE(settings.remove("refreshToken"));
        EXPECT_EQ(secrets.values.at("idToken"), QStringLiteral("NEW-ID"));
        EXPECT_EQ(secrets.values.count("refreshToken"), 0u);
        EXPECT_EQ(secrets.values.at("user_token"), QStringLiteral("LEGACY-SECRET"));
    }
    // Once the store reads again, the untouched token is back.
    secrets.failReads = false;
    SettingsData next{{.storage = storage, .secrets = secrets}};
    EXPECT_TRUE(next.loadAtStart(kVersion).isLogin);
    EXPECT_EQ(next.getString("user_token"), QStringLiteral("LEGACY-SECRET"));
    EXPECT_EQ(next.getString("idToken"), QStringLiteral("NEW-ID"));
    // The held values all contain SECRET, so one search covers them.
    EXPECT_FALSE(fileBytes().contains("SECRET"));
}

// The log-out counts as a change on purpose, so it overwrites tokens even when they could not be
// read. If it left them alone, the old idToken would log in again as soon as the store could be
// read.
TEST_F(SettingsTest, TheOneTimeLogOutClearsTokensTheStoreCannotRead) {
    store(storedRecord({}, {{"logOutFromORVServer", false}, {"userName", "ann"}}));
    secrets.values = {{"idToken", "ID-SECRET"}, {"refreshToken", "REFRESH-SECRET"}, {"user_token", "LEGACY"}};
    secrets.failReads = true;
    {
        SettingsData settings{{.storage = storage, .secrets = secrets}};
        EXPECT_TRUE(settings.loadAtStart(kVersion).loggedOut);
    }
    secrets.failReads = false;
    SettingsData next{{.storage = storage, .secrets = secrets}};
    EXPECT_FALSE(next.loadAtStart(kVersion).isLogin) << "no log-in under the emptied user name";
    // The [] of the map creates an empty text for an absent key, so an erased token passes here
    // just like an emptied one.
    for (const char* key : {"idToken", "refreshToken", "user_token"})
        EXPECT_EQ(secrets.values[key], QString()) << key;
}

TEST_F(SettingsTest, TypedReadsAndMissingSwitchesReadOff) {
    store(storedRecord({"pheno", "endSessionReportsAnimShow"}, {{"user_id", "42"}, {"odd", "yes"}}));
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    settings.loadAtStart(kVersion);
    EXPECT_FALSE(settings.getBool("pheno"));              // missing: off
    EXPECT_TRUE(settings.getBool("orvellEnabled"));
    EXPECT_FALSE(settings.getBool("odd"));                // not a switch: off
    EXPECT_TRUE(settings.getBool("missing", true));
    // The stored key says that the tour was shown, so the method returns its inverse: missing or
    // false means pending, true means done.
    EXPECT_TRUE(settings.endSessionReportsTourPending()); // missing: the tour plays
    // user_id may be a number or a text, so the stored text "42" is parsed here.
    EXPECT_EQ(settings.getNumber("user_id"), 42);
    // The stored name is an empty text, which gives no number, so the caller's fallback is
    // returned.
    EXPECT_EQ(settings.getNumber("userName", -1), -1);
    // A whole number turns into text without a decimal part.
    EXPECT_EQ(settings.getString("toneFreq"), QStringLiteral("3"));
    EXPECT_EQ(settings.getString("missing", "x"), QStringLiteral("x"));
    settings.set("endSessionReportsAnimShow", true);
    EXPECT_FALSE(settings.endSessionReportsTourPending());
}

// A value of the wrong type reads as its key's fresh default (or the
// caller's fallback for a key without one) and stays stored until a writer
// changes the key.
TEST_F(SettingsTest, AValueOfTheWrongTypeReadsAsTheDefaultAndStaysStored) {
    enum Read { Number, Text, Switch };
    struct Case {
        const char* key;
        QJsonValue stored;
        Read read;
        QJsonValue expected;    // what the typed read gives
        // Differs from the expected value for each key that has a fresh default, so a row shows
        // which of the two was used: a broken toneFreq must give 3, not -1. For isAdminUser and
        // lastMode, which have no default, both are the same.
        QJsonValue fallback;    // the caller's fallback
        QJsonValue changed;     // a value of the right type a writer sets
        QJsonValue reread;      // and its typed read
    };
    // The getter converts the default too: toneFreq stored as true and read as text falls back to
    // the number 3 and gives "3".
    const Case cases[] = {
        {"toneFreq", "loud", Number, 3, -1, 4, 4},
        {"toneFreq", "5", Number, 3, -1, 4, 4},                       // a text, though it holds a number
        {"toneFreq", true, Text, "3", "x", 4, "4"},
        {"drovanaLevelTime", QJsonArray{2}, Number, 1, -1, 2, 2},
        {"brastelStudyMidiVolumeMin", "low", Number, 25, -1, 30, 30},  // the fresh default, not the repair's 20
        {"orvellEnabled", "yes", Switch, true, false, false, false},
        {"saveRawData", 1, Switch, false, true, true, true},
        {"drawFPS", "on", Switch, true, false, false, false},             // a missing one would be repaired to false
        {"pheno", 0, Switch, true, false, false, false},                  // no repair; a missing one reads off
        {"rewardsFeedback", 5, Text, "Music", "x", "Off", "Off"},
        {"drovanaRunBy", QJsonArray{"Zazovo"}, Text, "Zazovo", "x", "Beta/Theta", "Beta/Theta"},
        {"userName", 42, Text, "", "x", "ann", "ann"},
        {"user_id", "abc", Text, "abc", "x", 7, "7"},                   // a number or a text: both are its type
        {"isAdminUser", "yes", Switch, true, true, false, false},         // no default: the caller's fallback
        {"lastMode", 3, Text, "user", "user", "guided", "guided"},
    };
    // Wraps the result of each getter in a QJsonValue, so that one comparison serves numbers,
    // texts and switches.
    auto read = [](const SettingsData& s, const Case& c) -> QJsonValue {
        switch (c.read) {
        case Number: return s.getNumber(c.key, c.fallback.toDouble());
        case Text: return s.getString(c.key, c.fallback.toString());
        case Switch: return s.getBool(c.key, c.fallback.toBool());
        }
        return {};
    };
    // A JSON document needs an array or object at its top, so the value is wrapped in a list: 3 is
    // shown as [3].
    auto show = [](const QJsonValue& v) { return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString(); };
    for (const Case& c : cases) {
        // Several rows share a key, so the stored value is needed to tell which row failed.
        SCOPED_TRACE(std::string(c.key) + " stored as " + show(c.stored));
        store(storedRecord({}, {{c.key, c.stored}}));
        {
            SettingsData settings({.storage = storage, .secrets = secrets});
            settings.loadAtStart(kVersion);
            EXPECT_EQ(read(settings, c), c.expected) << show(read(settings, c));
            // value() returns what is stored without any type check; the typed read just before
            // must not have corrected it.
            EXPECT_EQ(settings.value(c.key), c.stored);
            EXPECT_EQ(onDisk().value(c.key), c.stored) << "the start's save keeps it";
            settings.set("cohoFeedback", false);   // another writer's whole save
            EXPECT_EQ(onDisk().value(c.key), c.stored);
        }
        SettingsData next({.storage = storage, .secrets = secrets});
        next.loadAtStart(kVersion);
        EXPECT_EQ(read(next, c), c.expected) << "the next start reads it the same: " << show(read(next, c));
        // An explicit set() is what finally replaces the value of the wrong type, in the file as
        // well.
        next.set(c.key, c.changed);
        EXPECT_EQ(onDisk().value(c.key), c.changed);
        EXPECT_EQ(read(next, c), c.reread) << show(read(next, c));
    }
}

// setInMemory() changes the record without saving it. The change is seen by reads at once, can be
// taken back from the file, and otherwise goes out with the next save of any key.
TEST_F(SettingsTest, InMemoryChangesWaitForTheNextWholeSave) {
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    settings.loadAtStart(kVersion);
    settings.setInMemory("showOnBoarding", false);
    settings.setInMemory("rewardsFeedback", "Off");
    EXPECT_FALSE(settings.getBool("showOnBoarding"));
    EXPECT_EQ(onDisk().value("showOnBoarding"), QJsonValue(true));
    EXPECT_EQ(onDisk().value("rewardsFeedback"), QJsonValue("Music"));

    settings.restoreFromStored({"rewardsFeedback"});   // undo from the stored file
    EXPECT_EQ(settings.getString("rewardsFeedback"), QStringLiteral("Music"));
    // Only the named key went back to its stored value; the other unsaved change is still in the
    // record.
    EXPECT_FALSE(settings.getBool("showOnBoarding"));

    settings.set("toneFreq", 4);                        // any whole save takes the rest along
    EXPECT_EQ(onDisk().value("showOnBoarding"), QJsonValue(false));
}

TEST_F(SettingsTest, AnUnreadableFileIsKeptAsideAndReplaced) {
    // QFile creates no folders, so the documents folder has to exist before the damaged file can
    // be opened for writing.
    QDir().mkpath(storage.folder(plat::Folder::Documents));
    QFile f(storage.path("settingsData.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // Flushes the bytes to disk; they have to be there before loadAtStart reads the file.
    f.close();
    SettingsData settings{{.storage = storage, .secrets = secrets}};
    const auto start = settings.loadAtStart(kVersion);
    // A file that cannot be parsed counts as no file, so the start builds a complete fresh record
    // of 55 keys after putting the old bytes aside unchanged.
    EXPECT_FALSE(start.existed);
    EXPECT_EQ(settings.size(), 55);
    EXPECT_EQ(storage.readBytes("settingsData_unreadable.json").value_or(QByteArray()), QByteArray("{ not json"));
    EXPECT_EQ(onDisk().value("toneFreq"), QJsonValue(3));

    // Damaged again later: the new copy goes beside the first, which stays.
    ASSERT_TRUE(storage.writeBytes("settingsData.json", "[\"a list\"]"));
    SettingsData again({.storage = storage, .secrets = secrets});
    EXPECT_FALSE(again.loadAtStart(kVersion).existed);
    EXPECT_EQ(storage.readBytes("settingsData_unreadable.json").value_or(QByteArray()), QByteArray("{ not json"));
    // The name of the first copy is taken, so the second one gets the suffix _2 and neither
    // overwrites the other.
    EXPECT_EQ(storage.readBytes("settingsData_unreadable_2.json").value_or(QByteArray()), QByteArray("[\"a list\"]"));
    EXPECT_EQ(onDisk().value("toneFreq"), QJsonValue(3));
}

} // namespace

namespace {

// Repeats the token round trip with the file-backed store in place of the map, so set(), the next
// start and the log-in state are checked against the platform class.
TEST_F(SettingsTest, TokensLiveInThePlatformSecretFileAcrossStarts) {
    // The path lies outside the four folders given to storage, which keeps the secrets apart from
    // the settings file. The test does not create the private folder itself, yet set() has to
    // succeed.
    plat::FileSecretStore fileSecrets(dir.path() + "/private/secrets.json");
    {
        SettingsData settings{{.storage = storage, .secrets = fileSecrets}};
        settings.loadAtStart(kVersion);
        ASSERT_TRUE(settings.set("idToken", "FILE-ID-TOKEN"));
    }
    EXPECT_FALSE(fileBytes().contains("FILE-ID-TOKEN"));
    SettingsData next{{.storage = storage, .secrets = fileSecrets}};
    EXPECT_TRUE(next.loadAtStart(kVersion).isLogin);
    EXPECT_EQ(next.getString("idToken"), QStringLiteral("FILE-ID-TOKEN"));
}

} // namespace
