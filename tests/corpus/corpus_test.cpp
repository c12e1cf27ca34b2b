// Every JSON file the app reads, damaged in each way a file gets damaged
// (cut short, garbled, emptied, nested beyond any parser's depth, of the
// wrong shape, with values of the wrong types): the app starts, goes on
// running, uses the file where the user would, starts again, and the user's
// bytes survive somewhere (the file itself or a copy kept beside it), or,
// where the app could read the file, every value it held is still there.
//
// A file the app reads later joins the corpus with one line in kFiles.
#include "app/main.h"
#include "pages/pillars_lib.h"
#include "platform/native_text.h"
#include "support/app_fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

namespace C = plat::OrvellCode;

// Declared ahead because CorpusFile refers to the class in its use pointer, while the class itself
// works on a CorpusFile.
class CorpusTest;

// Where a file lives.
enum class Place { Documents, Secrets, Config };

struct CorpusFile {
    const char* name;
    Place place;
    const char* wellFormed;   // as the app or its user leaves it
    const char* wrongTypes;   // the right shape, values of the wrong types
    // What the user does that reads or writes the file after the start;
    // it checks that it took effect.
    void (*use)(CorpusTest&);
};

// kFiles stores the addresses of these functions, but their bodies need the complete CorpusTest,
// so they are defined after it.
void changeASetting(CorpusTest& t);
void renameADevice(CorpusTest& t);
void openThePillarsPage(CorpusTest& t);
void openTheStudyPage(CorpusTest& t);
void openTheReportsHistory(CorpusTest& t);
void openTheConfigurationEditor(CorpusTest& t);

// The settings record of an installation that has started before.
constexpr const char* kSettingsRecord =
    R"({"logOutFromORVServer": true, "UserKind": "NormalUser", "brastelStudyMidiFeedbackOn": true,
        "toneFreq": 4, "userName": "ann", "rewardsFeedback": "Ambience", "isZazovo": "Zazovo"})";

// Both JSON texts of an entry must parse: when the app has rewritten the file, expectSurvives
// compares values, which it can do only with a readable original. A null use means that starting
// and running the app is the whole exercise for that file.
const CorpusFile kFiles[] = {
    {"settingsData.json", Place::Documents, kSettingsRecord,
     R"({"logOutFromORVServer": true, "UserKind": "NormalUser", "brastelStudyMidiFeedbackOn": true,
         "toneFreq": "loud", "rewardsFeedback": 5, "orvellEnabled": "yes", "userName": 42, "drawFPS": [true],
         "onlineSession": null, "brastelStudyMidiVolumeMin": {"v": 20}, "isZazovo": "Zazovo"})",
     changeASetting},
    {"adminUsers.json", Place::Documents, R"({"level1": ["chief@example.com"], "level2": ["lead@example.com"]})",
     R"({"level1": "chief@example.com", "level2": {"lead": 1}})", nullptr},
    {"orvDevicesName.json", Place::Documents, R"({"ORV10001": "Kitchen band", "ORV10002": "Desk"})",
     R"({"ORV10001": 42, "ORV10002": ["Desk"], "ORV10003": null})", renameADevice},
    {"allProtocolsNew.json", Place::Documents, R"([{"name": "Stabilize", "time": 1, "isSelected": true}])",
     R"([5, "Warm Up", {"name": 7}, {"time": "long"}, [{"name": "Advanced"}]])", nullptr},
    {"secrets.json", Place::Secrets, R"({"refreshToken": "REFRESH-1", "user_token": "LEGACY-1"})",
     R"({"idToken": 5, "refreshToken": ["REFRESH-1"], "user_token": 7})", nullptr},
    {"sessionOutbox.json", Place::Documents,
     R"([{"owner": "ann@example.com",
          "session": {"sessionId": "abcd1234_260105_090000", "activity": "BrainTrain", "date": "2026-01-05",
                      "time": "09:00:00", "duration": "00:00:01", "appName": "Solvane", "platform": "linux",
                      "note": "", "sessionData": [{"date": "2026-01-05", "time": "09:00:01",
                                                   "UTCTime": "2026-01-05T09:00:01.000Z",
                                                   "brainTrainData": {"delta": "12"}}]}}])",
     R"([5, "session", {"owner": 7, "session": "none"}, [{"sessionId": "x"}], {"session": {"sessionId": 3}}])", nullptr},
    {"sessionRefused_abcd1234_260105_090000.json", Place::Documents,
     R"({"owner": "ann@example.com", "session": {"sessionId": "abcd1234_260105_090000", "activity": "BrainTrain",
         "date": "2026-01-05", "time": "09:00:00", "duration": "00:00:00", "sessionData": []},
         "refusal": {"status": 422, "message": "Session not accepted", "at": "2026-01-05T09:01:00Z"}})",
     R"({"owner": 7, "session": "none", "refusal": [422]})", nullptr},
    {"pillarsTbl.json", Place::Documents,
     R"([{"userId": -100, "performanceDate": "Jan 05, 2026", "performanceTime": "09:00:00 AM", "mood": "7",
          "nutrition": "6", "rest": "5", "practice": "4", "fitness": "3", "environment": "2"}])",
     R"([5, "Jan", {"mood": 11, "performanceDate": 3, "rest": -4}, {"fitness": "x"}, [1], null])", openThePillarsPage},
    {"current_brastel_study_session.json", Place::Documents,
     R"({"sessionId": "abcd1234_260105_090000", "activity": "BrastelStudy", "date": "2026-01-05", "time": "09:00:00",
         "duration": "00:00:00", "appName": "Solvane", "platform": "Linux", "challengeName": "16Day",
         "isSessionPaused": false, "note": "calm",
         "powerHours": [{"name": "Day 1", "isFinished": false,
                         "sprints": [{"name": "sprint_0", "isFinished": true, "syncToServer": false,
                                      "sessionData": [{"date": "2026-01-05", "time": "09:00:01",
                                                       "brainTrainData": {"delta": "12"}}]}]}]})",
     R"({"sessionId": 5, "powerHours": [{"name": 1, "sprints": "none"}, 7, {"sprints": [{"sessionData": 3}]}],
         "note": ["x"], "isSessionPaused": "yes"})",
     openTheStudyPage},
    {"reportsData.json", Place::Documents,
     R"([{"date": "2026-01-05", "time": "09:00:00", "neuroFlow": 42, "coherence": 55, "sessionDuration": 600,
          "xHairTimeVaues": {"totalTime": 600, "Flow": 252}, "histogramBarValues": [1, 2, 3],
          "sessionMeanFreqData": [5, 4, 3, 3, 2, 2, 2, 1, 1]}])",
     R"([5, "x", {"date": 3, "neuroFlow": "high", "xHairTimeVaues": [1], "histogramBarValues": {"a": 1},
          "sessionMeanFreqData": "none"}, {"sessionDuration": null}])",
     openTheReportsHistory},
    {"assessConfig.json", Place::Documents,
     R"({"configItems": [{"name": "Pillars", "time": 2, "itemChecked": true}, {"name": "Breathing", "time": 2,
          "timeKind": "Screen"}, {"name": "Drovana", "time": 2}, {"name": "Brain Training", "time": 2},
          {"name": "Interventions", "time": 2, "timeKind": "Screen", "interventionName": "Orvell Meditation"}],
         "breathing": {"guided": "Voice", "duration": 1, "BreathRate": 6}, "pattern": {"name": "Assess 1"},
         "assessmentName": "Assess 1", "modeKind": "Assess", "chartBars": true})",
     R"({"configItems": [5, {"name": 7, "time": "long"}, "Pillars"], "breathing": "Voice", "pattern": 3,
         "assessmentName": ["x"], "modeKind": 2, "baseline": "high"})",
     openTheConfigurationEditor},
    {"config.json", Place::Config, R"({"portalHost": "https://portal.example.com"})",
     R"({"portalHost": 5, "defaultAdminUsers": "everyone", "connectivityProbeUrl": []})", nullptr},
};

QByteArray repeated(const char* piece, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// make is a plain function pointer, so the lambdas in kDamages cannot capture; what they need from
// the entry comes in through the parameter.
struct Damage {
    const char* name;
    QByteArray (*make)(const CorpusFile& file);
};

// The three nested cases go 100000 levels deep, far past the 1024 that QJsonDocument accepts. The
// closed ones are balanced, so depth alone is what makes them unreadable. As such an original
// never parses, only a byte-for-byte copy satisfies expectSurvives.
const Damage kDamages[] = {
    {"truncated", [](const CorpusFile& f) { const QByteArray s(f.wellFormed); return s.left(s.size() / 2); }},
    {"garbled",
     [](const CorpusFile& f) {
         // Changing every third byte starts with the first, so the opening bracket is always lost:
         // a brace, 0x7b ^ 0x5a = 0x21, turns into an exclamation mark.
         QByteArray s(f.wellFormed);
         for (qsizetype i = 0; i < s.size(); i += 3) s[i] = char(s[i] ^ 0x5a);
         return s;
     }},
    {"empty", [](const CorpusFile&) { return QByteArray(); }},
    {"zeros", [](const CorpusFile&) { return QByteArray(4096, '\0'); }},
    {"binary",
     [](const CorpusFile&) {
         // 37 is odd and so shares no factor with 256: each run of 256 steps yields every byte
         // value once, and the 1024 bytes hold each value four times.
         QByteArray s;
         for (int i = 0; i < 1024; ++i) s += char(i * 37 % 256);
         return s;
     }},
    {"deeplyNestedOpen", [](const CorpusFile&) { return QByteArray(100000, '['); }},
    {"deeplyNestedClosed", [](const CorpusFile&) { return QByteArray(100000, '[') + QByteArray(100000, ']'); }},
    {"deeplyNestedObjects", [](const CorpusFile&) { return repeated("{\"a\":", 100000) + "1" + QByteArray(100000, '}'); }},
    {"wrongShape",
     [](const CorpusFile& f) {
         // The result is still valid JSON; only the outermost type is swapped, an object ending up
         // inside an array and an array inside an object.
         const QByteArray s(f.wellFormed);
         return s.startsWith('{') ? "[" + s + "]" : "{\"list\": " + s + "}";
     }},
    {"wrongTypes", [](const CorpusFile& f) { return QByteArray(f.wrongTypes); }},
    {"wellFormed", [](const CorpusFile& f) { return QByteArray(f.wellFormed); }},
};

using Case = std::tuple<const CorpusFile*, const Damage*>;

// A JSON document holds only an array or an object at the top, so a single value is wrapped in an
// array: 5 prints as [5]. A missing key gets its own text, as it would otherwise print like a
// stored null.
std::string json(const QJsonValue& v) {
    return v.isUndefined() ? "(missing)" : QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// One instance runs one pair of file and damage. The using lines make fixture members public
// because the use functions are free functions that reach them through a CorpusTest reference.
class CorpusTest : public AppFixture, public ::testing::WithParamInterface<Case> {
public:
    using AppFixture::advance;
    using AppFixture::app;
    using AppFixture::plugin;

    const CorpusFile& file() const { return *std::get<0>(GetParam()); }
    const Damage& damage() const { return *std::get<1>(GetParam()); }

    // The file name counts only for Documents. The other two places lead to one fixed file each,
    // whatever name the entry has.
    QString path() const {
        switch (file().place) {
        case Place::Documents: return QDir(documentsDir()).filePath(QString::fromLatin1(file().name));
        case Place::Secrets: return tmp.filePath(QStringLiteral("private/secrets.json"));
        case Place::Config: return tmp.filePath(QStringLiteral("config/config.json"));
        }
        return {};
    }
    // For the configuration entry the ready-made config is dropped and the damaged file named in
    // its place. The plugin is added for every entry; renameADevice sends its device list through
    // it.
    AppOptions corpusOptions() {
        AppOptions o = withRecordingPlugin(options());
        if (file().place == Place::Config) {
            o.config.reset();
            o.platform.configFile = path();
        }
        return o;
    }
    // A file that cannot be opened reads as empty, so in the value comparison its keys show up as
    // missing.
    QByteArray bytes(const QString& p) const {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QByteArray& b) {
        QDir().mkpath(QFileInfo(path()).path());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(b), b.size());
    }
    void tap(const QString& id) {
        plat::DisplayObject* o = app->platform().display().findById(id);
        ASSERT_TRUE(o) << id.toStdString();
        const QPointF c = o->contentBounds().center();
        app->platform().display().touchBegan(c.x(), c.y());
        app->platform().display().touchEnded(c.x(), c.y());
    }

    // The app starts on the main screen and runs on without an error.
    void startAndRun() {
        // Runs twice per test, the second time over the files the first run left. Errors are
        // checked after the advance, so those raised while the app is running count as well as
        // those from the start.
        startApp(corpusOptions());
        startup::openHeadbandLink(*app);
        EXPECT_EQ(app->platform().scenes().getSceneName(QStringLiteral("current")), startup::kMainSceneName);
        advance(2);
        EXPECT_TRUE(app->errorRecords().empty());
    }

    // The bytes are still there: the file itself, or a copy beside it. Or,
    // for a file the app could read, it still holds every value it held.
    void expectSurvives(const QByteArray& original) {
        // The name of a kept copy is not assumed: any file in the same folder with identical bytes
        // will do. Subfolders are not searched.
        QDirIterator it(QFileInfo(path()).path(), QDir::Files);
        while (it.hasNext())
            if (bytes(it.next()) == original) return;
        // Getting here means no identical file was found. An original that does not parse, such as
        // the truncated one, has no values to compare, so its loss is a failure at once.
        QJsonParseError err;
        const QJsonDocument before = QJsonDocument::fromJson(original, &err);
        ASSERT_EQ(err.error, QJsonParseError::NoError) << "the damaged bytes are gone";
        const QJsonDocument after = QJsonDocument::fromJson(bytes(path()));
        // List entries have no keys to match by, so the whole array must be equal in content,
        // length and order. Only the formatting may differ.
        if (before.isArray()) {
            EXPECT_EQ(QJsonDocument(after.array()).toJson(), QJsonDocument(before.array()).toJson());
            return;
        }
        // Only the keys of the original are compared, so the app may add new ones, such as the
        // cohoFeedback that changeASetting writes. Values must match in type too: a toneFreq of
        // "loud" has to be "loud" still, not a default number. If the file no longer holds an
        // object, each old key is reported.
        const QJsonObject was = before.object();
        const QJsonObject now = after.object();
        for (auto i = was.begin(); i != was.end(); ++i)
            EXPECT_EQ(json(now.value(i.key())), json(i.value())) << "the value of " << i.key().toStdString() << " is gone";
    }
};

// Neither text of the settings entry holds cohoFeedback, so finding it in the file proves that
// this call wrote it, and the later comparison of the old keys is not disturbed.
void changeASetting(CorpusTest& t) {
    EXPECT_TRUE(t.app->settings().set(QStringLiteral("cohoFeedback"), false));
    EXPECT_EQ(QJsonDocument::fromJson(t.bytes(t.path())).object().value("cohoFeedback"), QJsonValue(false));
}

void renameADevice(CorpusTest& t) {
    headband::SelectOrvellPopup* pairing = t.app->pairing();
    ASSERT_TRUE(pairing && t.plugin);
    pairing->show();
    ASSERT_TRUE(pairing->isOpen());
    // The popup must be open before the list arrives, because the edit button tapped next carries
    // the id of the device sent here. ORV10009 is in neither text of the entry, so naming it
    // alters no name that must survive.
    t.plugin->send(C::DEVICELIST, QStringLiteral("ORV10009"));
    t.tap(QStringLiteral("pairEdit_ORV10009"));
    ASSERT_TRUE(pairing->scene() && pairing->scene()->nameField());
    pairing->scene()->nameField()->setText(QStringLiteral("Hall"));
    t.tap(QStringLiteral("pairOk_btn"));
    pairing->hide();
    t.advance(1);
    EXPECT_EQ(QJsonDocument::fromJson(t.bytes(t.path())).object().value("ORV10009"), QJsonValue("Hall"));
}

void openThePillarsPage(CorpusTest& t) {
    t.app->state().changeScreen(QStringLiteral("PT"));   // the chart reads the list
    t.advance(1);
    ASSERT_TRUE(t.app->pillars() && t.app->pillars()->isOpen());
    EXPECT_NE(t.app->pillars()->chart(), nullptr);
    // The page is left again before the bytes are checked, so the check covers what leaving does
    // to the file as well.
    t.app->state().changeScreen(QStringLiteral("HS"));
    t.advance(0.5);
}

void openTheStudyPage(CorpusTest& t) {
    t.app->state().changeScreen(QStringLiteral("BS"));   // the page reads the study record
    t.advance(1);
    // A session object must exist whatever the record held, even when the file was empty or
    // unreadable.
    EXPECT_NE(t.app->state().bsSession, nullptr);
    t.app->state().changeScreen(QStringLiteral("HS"));
    t.advance(0.5);
}

void openTheReportsHistory(CorpusTest& t) {
    plat::SceneManager& scenes = t.app->platform().scenes();
    ASSERT_TRUE(scenes.showOverlay(QStringLiteral("report_screen"), {}));
    t.advance(1);
    // Checked after the advance, so an overlay that opened and then went away on the damaged data
    // would be noticed.
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), "report_screen");
    scenes.hideOverlay();
    t.advance(0.5);
}

void openTheConfigurationEditor(CorpusTest& t) {
    AppState& s = t.app->state();
    // The admin state is set by hand, so the editor is opened without going through a login.
    s.isLogin = true;
    s.adminUserLevel = 1;
    s.isAdminUser = true;
    plat::SceneOptions o;
    o.isModal = true;
    o.params.insert(QStringLiteral("reload"), true);
    plat::SceneManager& scenes = t.app->platform().scenes();
    ASSERT_TRUE(scenes.showOverlay(QStringLiteral("assessmentConfig"), o));
    t.advance(1);
    EXPECT_EQ(scenes.getSceneName(QStringLiteral("overlay")), "assessmentConfig");
    scenes.hideOverlay();
    t.advance(0.5);
}

TEST_P(CorpusTest, TheAppStartsAndTheUsersBytesSurvive) {
    // An installation that has started before (a first start would log out
    // and clear the tokens): its settings record is there.
    QDir().mkpath(documentsDir());
    QFile settings(QDir(documentsDir()).filePath(QString::fromLatin1(SettingsData::kFileName)));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(kSettingsRecord);
    settings.close();
    const QByteArray original = damage().make(file());
    // Comes after the settings record is written: when the entry is settingsData.json itself, both
    // go to the same path and the damaged bytes must be the ones that stay.
    write(original);
    startAndRun();
    if (file().use) file().use(*this);
    expectSurvives(original);
    // And once more over whatever the first run left.
    startAndRun();
    // Compared with the first bytes again, not with what the first run left, so a second start
    // that overwrites the kept copy fails here.
    expectSurvives(original);
}

// Pairs each of the 12 files with each of the 11 damages, 132 tests in all. The loops must go by
// reference: the cases keep pointers into the two static tables, and the address of a loop copy
// would dangle.
std::vector<Case> allCases() {
    std::vector<Case> out;
    for (const CorpusFile& f : kFiles)
        for (const Damage& d : kDamages) out.emplace_back(&f, &d);
    return out;
}

// A test name may not contain a dot, so settingsData.json with truncated becomes
// settingsData_json_truncated. Names must also be unique, so no two entries may share both file
// and damage name.
INSTANTIATE_TEST_SUITE_P(Files, CorpusTest, ::testing::ValuesIn(allCases()), [](const auto& info) {
    QString name = QString::fromLatin1(std::get<0>(info.param)->name);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return (name + QLatin1Char('_') + QString::fromLatin1(std::get<1>(info.param)->name)).toStdString();
});

} // namespace
