#pragma once
// The assessment record and its page sequencer, and the downloads of the
// user's configuration from the cloud file store.
//
// An assessment is a timed walk through the training pages while one
// headband session runs. Its record ("assessment.json", an AssessmentRecord)
// names the pattern and settings of the run and its steps (AssessmentPage:
// page code, seconds, enabled, two parameters). The sequencer applies a
// record, starts the main screen's manual session, opens the pages on
// timers and ends the run on the "HS" step.
//
// The pure rules (the built-in record, the checks, the schedule, the
// summary) are free functions so they can be tested without a screen.
//
// A run's page timers end with the run, whatever ends it: the "HS" step,
// terminateAssessment (low battery), or any stop of the main screen's
// session (the Stop button, a suspend, a log-out), which the main screen
// reports through AppState::sessionStopped. A second continueAssessment
// (a second Save on the pillars page) replaces the pending timers, so there
// is one set at a time.
//
// Downloads replace a local file only with a reply of status 200 whose body
// is the JSON that file holds; anything else keeps the local file, and every
// failure other than a missing file (409) goes to the error log with the
// step's name. The user's report list is merged into the local one by
// record identity, never replaced whole.
#include "core/Pattern.h"
#include "platform/hook.h"
#include "platform/storage.h"
#include "platform/scope.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AppState;
class ActivityIndicator;
class SettingsData;

namespace plat {
class Platform;
}
namespace cloud {
class dropboxapi;
struct FileStoreEvent;
} // namespace cloud
namespace headband {
class Orvell;
}
namespace training {
class Patterns;
}

namespace assessments {

inline constexpr const char* kAssessmentFile = "assessment.json";
inline constexpr const char* kModeFile = "mode.json";
inline constexpr const char* kUserConfigFile = "userConfig.json";
// The records of the two files: the run's mode ("user", "guided", ...) and
// the per-user settings (isSUDUser, startFormToShow, shouldEnterStartSUD).
using ConfigMode = QJsonObject;
using UserConfig = QJsonObject;
inline constexpr const char* kStartTaskFormFile = "startTaskForm.json";
inline constexpr const char* kEndTaskFormFile = "endTaskForm.json";
inline constexpr const char* kMediaCatalogueFile = "interventionMedia.json";
// The name the user configuration gives a form that was not picked.
inline constexpr const char* kNoForm = "Not Selected";

// --- the record ---

// The page codes this app can run.
const QStringList& runnablePageCodes();
// One step: enabled true unless given; param1 and param2 left out when undefined.
QJsonObject newAssessment(const QString& page, double seconds, bool enabled = true,
                          const QJsonValue& param1 = QJsonValue(QJsonValue::Undefined),
                          const QJsonValue& param2 = QJsonValue(QJsonValue::Undefined));
// The built-in record "Assess 1", dated `now` ("%Y-%m-%d %H:%M:%S").
QJsonObject builtInRecord(const QDateTime& now);
// The breathing settings of the built-in record's "BT" page.
QJsonObject builtInBreathing();
// A step takes part in the run: `enabled` true or absent.
bool pageEnabled(const QJsonObject& page);
// The steps of a record (objects only, in order).
std::vector<QJsonObject> pages(const QJsonObject& record);
// The first step with that code, if any.
std::optional<QJsonObject> firstPage(const QJsonObject& record, const QString& code);
// A record with a text `date` and a list of steps: what "assessment.json" holds.
bool isAssessmentRecord(const QJsonObject& record);
// Every step's code is one of runnablePageCodes().
bool codesRunnable(const QJsonObject& record);
// The media test: an "MT" step that is disabled, or an enabled one whose
// param1 is one of the catalogue's ids. A record without "MT" fails.
bool mediaAvailable(const QJsonObject& record, const QStringList& catalogueIds);
// The media ids of the enabled "MT" steps, each once, in order.
QStringList runMediaIds(const QJsonObject& record);
// The reward sounds the app carries; a record naming any other is refused.
bool isRewardSound(const QString& name);
// Seconds as minutes in the shortest decimal form (120 -> "2", 90 -> "1.5").
QString minutesText(double seconds);
// The summary of the "Loaded Assessment" alert; `guided` is AppState::isAssessment.
QString assessmentString(const QJsonObject& record, bool guided);

// One page timer of continueAssessment: the step opens `delayMs` after the call.
struct PageStep {
    QString page;
    double seconds = 0;
    qint64 delayMs = 0;
    QJsonValue param1, param2;
};
// The kept steps (enabled, not "PT"), in order: the first opens 6 s after
// the call, each further one when the one before it has had its time.
std::vector<PageStep> schedule(const QJsonObject& record);
inline constexpr int kFirstPageDelayMs = 6000;
inline constexpr int kPillarsDelayMs = 200;

// --- the configuration files ---

// A mode file: an object with a text userMode.
bool isConfigMode(const QJsonObject& o);
// A user configuration: an object whose known keys, where present, have their types.
bool isUserConfig(const QJsonObject& o);
// The defaults written when there is no user configuration at all.
QJsonObject defaultUserConfig();
// A form name that asks for a layout (not empty, not "Not Selected").
bool namesForm(const QString& name);

class Assessment {
public:
    struct Deps {
        plat::Platform& platform;          // scheduler, storage
        AppState& state;
        SettingsData& settings;
        training::Patterns& patterns;
        headband::Orvell& orvell;
        cloud::dropboxapi& dropbox;
        ActivityIndicator* busy = nullptr;
        // Hands a page of the run its countdown seconds ("BT", "MT"; the
        // others through AppState) and whether its exercise goes on when the
        // page is left (param2 of "BT" and "MT"); may be empty.
        std::function<void(const QString& page, int seconds)> setPageDuration;
        std::function<void(const QString& page, int keepGoing)> setKeepGoing;
        // The form service's layout request (the legacy server); empty: no
        // layouts are fetched. It calls back only when a layout arrived.
        std::function<void(const QString& formName, std::function<void(const QJsonObject& layout)>)> getFormLayout;
    };
    explicit Assessment(Deps deps);
    ~Assessment();
    Assessment(const Assessment&) = delete;
    Assessment& operator=(const Assessment&) = delete;

    // --- the record ---
    struct Loaded {
        QJsonObject record;
        // A local record without a date was replaced by the built-in one and
        // the user has not been told yet (clearUndatedNotice).
        bool replacedUndated = false;
    };
    // The user has been told that the built-in record stands in.
    void clearUndatedNotice() { undatedNotice_ = false; }
    // The local record, or the built-in one (saved as "assessment.json")
    // when there is none or it has no date.
    Loaded getAssessmentData();
    // "rewardsFeedback", "baseline" or "name" of the local record (the
    // built-in one when there is none); "NA" for any other key.
    QJsonValue getcurrentAssessmentValue(const QString& key);
    QString getAssessmentString();

    // --- the sequencer ---
    // Runs this record (the copy the Start flow checked): saves the user's
    // pattern and the record, applies it, starts the session and opens the
    // pillars page first when it is enabled.
    void startAssessment(const QJsonObject& record);
    // Schedules the run's pages (replacing any pending ones).
    void continueAssessment();
    // Cancels every pending page of the run.
    void terminateAssessment();
    // A run is under way (started, its "HS" step not reached, not ended).
    bool runInProgress() const { return running_; }
    // Page timers (the pillars page's included) still to fire.
    int pendingPages() const;

    // --- downloads from "/<user>/config/" ---
    // The local mode; writes {userMode: "user"} when there is no file.
    QString getConfigMode();
    // Fetches the mode (and starts downloadConfigUser); "user" at once when
    // nobody is logged in, and "user" for any failure.
    void downloadConfigMode(std::function<void(const QString& mode)> callback);
    // Fetches the user configuration, the task forms it names and the user's report list.
    void downloadConfigUser();
    // Fetches the record into the local file of that name, then calls back
    // with getAssessmentData's answer. Nothing without a logged-in user.
    void downloadAssessment(const QString& fileName, std::function<void(const Loaded&)> callback);

private:
    void applyAssessmentToCurrentPattern(const QJsonObject& record);
    void beginAssessment();
    void stopAssessment();
    void openPage(const PageStep& step);
    void endRun();
    // A download into a staging file; on status 200 `accept` gives what
    // replaces the local file (nothing: the local file stays); `done` gets
    // the reply and whether the file was replaced. A local file that does not
    // hold `localShape` is kept aside before it is replaced (without a shape,
    // `accept` has done so).
    void fetch(const QString& step, const QString& remotePath, const QString& localName,
               std::optional<plat::Storage::JsonShape> localShape,
               std::function<std::optional<QByteArray>(const QByteArray& body)> accept,
               std::function<void(const cloud::FileStoreEvent&, bool replaced)> done);
    void logFailure(const QString& step, const cloud::FileStoreEvent& ev, const QString& why = {},
                    const QJsonObject& extra = {});
    void fetchForms(const QJsonObject& config);
    void fetchReports();
    QString userFolder() const;
    void trace(const QJsonValue& entry);

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    QJsonObject record_;                 // the record of the run under way
    bool running_ = false;
    bool undatedNotice_ = false;
    std::vector<plat::TimerHandle> timers_;
    int fetchSerial_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);   // replies after the module went are dropped
    plat::Scope scope_;   // last: the page timers end with the module
};

} // namespace assessments
