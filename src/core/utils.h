#pragma once
// Small shared helpers: time texts, rounding, number texts, moving averages,
// text splitting, CSV and text files of the documents folder, safe path
// names and random ids. Stateless: files go through the platform's storage,
// time and randomness come from the caller. A group of functions that needs
// more of the app takes it as one struct named after the group, its first
// parameter `deps` (LogUploadDeps, CloudDeps), built like a module's Deps.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace plat {
class Device;
class DisplayObject;
class Http;
class Scheduler;
class Scope;
class Storage;
enum class Folder;
} // namespace plat

namespace cloud {
class dropboxapi;
struct FileStoreEvent;
} // namespace cloud

class AppStrings;
struct AppState;
struct AdminUsers;

namespace utils {

// --- numbers and time texts ---

// The app's one way to write a number without a stated format: the shortest
// form with at most 14 significant digits, so whole values carry no decimal
// point (3 -> "3", 0.1 + 0.2 -> "0.3", 1/3 -> "0.33333333333333").
QString numberToText(double value);

// MM:SS, minutes not wrapped at 60 ("60:00" for 3600). Negative input reads as 0.
QString sec2Min(double seconds);
// HH:MM:SS, hours not wrapped at 24. Negative input reads as 0.
QString sec2HourMin(double seconds);

// Local time minus UTC in hours (5.5 for UTC+5:30), from the wall-clock
// fields of the same moment given as local and as UTC time, to the second.
double gmtOffset(const QDateTime& localNow, const QDateTime& utcNow);
// The same from the scheduler's clock.
double gmtOffset(const plat::Scheduler& scheduler);

// Nearest whole number, halves upward (-2.5 gives -2).
double round(double value);
// Nearest multiple of 10^-places, halves upward.
double round(double value, int places);
// Fixed-point text with exactly `places` decimals.
QString roundToString(double value, int places = 0);
// The number times 10, rounded, times 0.1.
double roundToFirstDecimal(double value);

// Exponential moving average with k = 2 / (2n + 1).
double calcEMA(double previous, double value, double period);

// The point at `angleDegrees` and `radius` from (x, y).
QPointF angle2Vec(double x, double y, double angleDegrees, double radius);

// The largest element, never below 0; 0 for an empty list.
double getMaxNumber(const std::vector<double>& values);

// The pieces between occurrences of `separator`, matched literally
// ("a.b" split at "." gives "a", "b"). Empty pieces are kept: "" gives one
// empty piece, "a,b," gives "a", "b", "". An empty separator gives the text whole.
QStringList split(const QString& text, const QString& separator);

// --- paths and ids ---

// Makes outside text (a user name, a group name) safe as one element of a
// file or cloud path: "%" , "/", "\", control and format characters and any
// "." next to another "." are written as %XX (UTF-8 bytes), so the result
// never holds a path separator or "..", the same text always gives the same
// result, different texts never give the same result, and ordinary names
// ("jane.doe@example.com", "Lab 2", "José") come back unchanged. "." alone
// becomes "%2E".
QString safePathName(const QString& text);
// The text a name made safe for a path stands for: the escapes safePathName
// writes are read back, so nameFromPath(safePathName(t)) is t. Anything that
// is no such escape stays as it is.
QString nameFromPath(const QString& element);
// True when the element is exactly what safePathName writes for some text
// (safePathName(nameFromPath(e)) is e), so it stands for one text only.
bool isSafePathName(const QString& element);
// A name that is used as one element of a store path as it comes: a name
// already in the safe form (a folder name as the store lists it) stays as
// it is, any other is made safe. Never a separator or "..".
QString pathElement(const QString& name);

// The entry of an administrator list that names this user, or "" when none
// does. An entry holding "@" is an e-mail address and matches only the
// account's e-mail; any other is a user name and matches the user's folder
// in the store (the user name made safe for a path). Both ignore case and
// the entry's surrounding blanks; the first matching entry counts.
QString adminListEntry(const QStringList& list, const QString& email, const QString& userName);

// 8 characters drawn from a-z, A-Z and 0-9 with equal chances.
QString generateRandomId(QRandomGenerator& random);

// --- files of the documents folder ---

// Appends `row` as the file's next line: lines are separated by one line
// feed and the last line has none, so the file is the first row alone after
// the first call and "<old>\n<row>" after each later one. Only bytes are
// added at the end; the file is never rewritten, and a last line that a
// crash cut short stays a line of its own. A missing row changes nothing.
bool writeToCsvFile(plat::Storage& storage, const std::optional<QString>& row, const QString& fileName);
// The whole text of the file; "" when it cannot be read.
QString getDataFromCsvFile(const plat::Storage& storage, const QString& fileName);
// The whole text split at `separator` (literally); empty when the file cannot be read.
QStringList getTableFromcsvFile(const plat::Storage& storage, const QString& fileName,
                                const QString& separator = QStringLiteral(","));
// The means of columns 3 to 11 (the nine band columns) over every data line
// (all lines after the header; blank lines are no data). Each column's mean
// is taken over the lines whose field in that column is a number, so a
// completion line with empty band fields, or a damaged field, does not pull
// the mean towards 0; a column without any number gives 0. Nine zeros for a
// missing file or a file without data lines.
std::vector<double> calculateMeanFreqAvgForOneSession(const plat::Storage& storage,
                                                      const std::optional<QString>& fileName);
// "<stem><suffix>", or the first of "<stem>_2<suffix>", "<stem>_3<suffix>",
// ... that `taken` does not claim: a name for a new file that leaves every
// file already there as it is.
QString firstFreeName(const QString& stem, const QString& suffix, const std::function<bool(const QString&)>& taken);
// Files of the documents folder whose name holds "csv" after its first
// character, in the folder's listing order.
QStringList getCsvFileNameList(const plat::Storage& storage);
// True when the file exists and can be read.
bool fileExists(const plat::Storage& storage, const QString& fileName);
bool doesFileExist(const plat::Storage& storage, const QString& fileName, plat::Folder folder);

enum class CopyResult {
    NoSource,       // the source does not exist: nothing done
    TargetExists,   // 1: the target exists and overwriting is off; the target is unchanged
    Failed,         // false: the target could not be written
    Copied,         // 2: byte-for-byte copy done
};
CopyResult copyFile(plat::Storage& storage, const QString& sourceName, plat::Folder sourceFolder,
                    const QString& targetName, plat::Folder targetFolder, bool overwrite);

// The text of "<subFolder>/<name>" among the app's resources; "" when missing.
QString readTextFile(const plat::Storage& storage, const QString& fileName, const QString& subFolder);

// Deletes "chartDataFile_temp.csv" from the documents folder; false when it could not.
bool removeTempCsvFile(plat::Storage& storage);

// Hands a file to the device's document export (the document picker's export
// on iOS, the file-export service on Android, the export folder on the
// desktop). The outcome is only logged; `done`, when given, gets where the
// file went, or "" when it was cancelled or failed.
void exportFileToDevice(plat::Device& device, const plat::Storage& storage, const QString& fileName,
                        plat::Folder folder, std::function<void(const QString& destination)> done = {});
void exportFileToDevice(plat::Device& device, const plat::Storage& storage, const QString& fileName);

// --- tables ---

// Copies that share nothing with the original: changing the copy at any
// depth leaves the original as it was (Qt's containers copy on write, level
// by level).
QJsonValue copyTable(const QJsonValue& table);
QVariantMap copyTable(const QVariantMap& table);
// A copy of any value, keys and nested tables included; a copied object
// keeps its type, and so its methods.
template <typename T>
T deepCopy(const T& value) {
    return T(value);
}

// The nested dump print_r writes: objects and arrays as "{" ... "}" with one
// "[key] => value" line per element (array positions from 1), indented two
// blanks per level. The values of the secret keys (idToken, refreshToken,
// user_token) at any depth are written as "(hidden)".
QString dumpTable(const QJsonValue& table);
// Writes dumpTable(table) to the console.
void print_r(const QJsonValue& table);

// --- colours ---

// The signal-quality colour ramp: green at 10 and below, pure yellow from
// 47 to 53 (exclusive), red at 90 and above; red, green and blue from 0 to 1.
// A value that is not a number (no reading) gives the colour of 10, so the
// result is always a colour. The toolkit's hsl is this ramp.
std::array<double, 3> hsl(double value);

// --- blinking (the timers are the object's own, their handles in its props) ---

// Makes the object's opacity alternate every period between the opacity it
// had at the first call ("initAlpha") and the dimmed opacity ("dimAlpha"),
// on a repeating timer kept as "trans". A blink already running is
// restarted; initAlpha and dimAlpha are kept from the first call until
// stopBlink. A period of 0 or less means 300 ms.
void startBlink(plat::DisplayObject* obj, int periodMs = 300, double dimAlpha = 0);
// Cancels the blink, puts the opacity back to initAlpha and forgets the
// blink's fields, so the next blink starts from the opacity of that moment.
void stopBlink(plat::DisplayObject* obj);
// Makes the object's fill alternate every period between colour A and
// colour B (six hex digits) with its "opacity", on a repeating timer kept as
// "colorTrans"; "myColor" holds the colour shown and "defaultColor" (made
// "FFFFFF" when missing) the colour to return to. A period of 0 or less means 500 ms.
void startColorBlink(plat::DisplayObject* obj, int periodMs, const QString& colorA, const QString& colorB);
// Cancels the colour blink and fills the object with its defaultColor.
void stopColorBlink(plat::DisplayObject* obj);

// --- log uploads ---

// What uploadFile needs of the app; the referenced objects must outlive the
// uploads, or the scope of their owner end them.
struct LogUploadDeps {
    plat::Http& http;
    plat::Storage& storage;
    plat::Scheduler& scheduler;
    plat::Scope& timers;    // the caller's scope: the run's delayed calls end with it
    AppState& state;        // myDeviceName and settingsData (the key uploadFileList)
    QString uploadUrl;      // the log-upload host ("https://host"); nothing is sent while it is empty
};

struct LogUploadResult {
    QStringList uploaded;   // uploaded and deleted, in order
    QString failed;         // the name whose upload failed (kept on disk and in the list); empty when none
};

// Uploads log files by HTTP PUT to "<uploadUrl>/files/upload_new.php" (the
// file's bytes as text/plain, header "filename", 60 s time-out), one after
// the other. Without a name, "OrvellLog.csv" is first renamed
// "<myDeviceName>_OrvellLog_<yymmdd_HHMMSS>.csv", put on the list
// uploadFileList and uploaded. Only a successful upload (a 2xx status)
// deletes the local file and takes its name off the list (saving the
// record); then the list's next name follows. A failed upload keeps the
// file and its name on the list for a later call and ends the run. A listed
// name whose file is gone is taken off the list. `done` is called once when
// the run has ended.
void uploadFile(const LogUploadDeps& deps, const std::optional<QString>& fileName = std::nullopt,
                std::function<void(const LogUploadResult&)> done = {});

} // namespace utils

// ---------------------------------------------------------------------------
// Cloud-folder queries, the error log, the function trace and the upload of
// a finished session's files. They reach the cloud file store through
// cloud::dropboxapi and take the app's services through a CloudDeps.
// ---------------------------------------------------------------------------

namespace utils {

// An alert the cloud operations ask for (the toolkit's modal alert draws it).
struct CloudAlert {
    QString title;
    QStringList lines;       // the first and the second line
    QStringList buttons;     // "Ok"
    bool largeText = true;
    bool warning = false;    // the warning style, else the normal one
    QString position;        // "tc" (top centre), or empty for the centre
    bool fitToText = false;  // the box sized to its text
    int autoCloseMs = 0;     // 0: stays until its button is pressed
};

// UI effects of the cloud operations, supplied by the caller because the UI
// toolkit and the busy overlay own them. Each may be empty; an empty one does nothing.
struct CloudUi {
    // Shows the busy overlay with no options.
    std::function<void()> showBusy;
    // Removes the busy overlay when one is up; does nothing otherwise.
    std::function<void()> hideBusy;
    // Shows the alert; `onClose` must be called once when it closes, by its
    // button or by its automatic close.
    std::function<void(const CloudAlert& alert, std::function<void()> onClose)> showAlert;
};

// What the cloud operations need of the app. Copied into every request, so
// the referenced objects (owned by the app context) must outlive them; the
// operations' own delayed calls run in the caller's scope (timers) and end with it.
struct CloudDeps {
    cloud::dropboxapi& fileStore;
    plat::Storage& storage;
    plat::Scheduler& scheduler;
    plat::Scope& timers;
    AppState& state;                     // isLogin, settingsData, adminUserLevel, currentDate, versionNo,
                                         // deviceInfo, defaultAdminUsers, setPlayButtonVisible
    const AppStrings* strings = nullptr; // for the success alert's title; keys shown as written without it
    QJsonArray* functionTrace = nullptr; // another trace to write; nullptr: the AppState field functionTrace
    bool isSimulator = false;            // the simulator sends no error records
    CloudUi ui;
};

// The cloud folder of the logged-in user: the settings key userName made
// safe for a path, or "unknown" while nobody (or a user without a name) is
// logged in.
QString cloudUserFolder(const CloudDeps& deps);

// Downloads "/<remoteFolder>/<remoteFile>" into the local file; the callback
// gets the client's reply as it is (200 success, 409 missing, 500 with
// isError after the 32 s time-out).
void downloadFileFromDropBox(const CloudDeps& deps, const QString& remoteFile, const QString& remoteFolder,
                             const QString& localName, plat::Folder localFolder,
                             std::function<void(const cloud::FileStoreEvent&)> callback);

// The outcome of a listing that follows every page.
struct CloudNameList {
    bool ok = false;      // every page came with status 200
    QStringList names;    // the entries' names, over all pages
    int status = -1;      // the failing page's status (200 when ok)
};

// Lower-cased names of all entries at the store's root, over every page.
// Always calls back once; on failure (ok false) it first removes the busy
// overlay, sends an error record and shows the "DEBUG" alert.
void getDropboxUsers(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback);

struct CloudUserExists {
    QString name;         // the name passed, unchanged
    bool exists = false;  // a root folder has this name, compared without regard to case
    bool ok = false;      // the listing succeeded
};
// Whether the store's root holds the user's folder, comparing names the way
// the store does (ignoring case). Always calls back once; on failure it sends
// an error record and shows the "DEBUG" alert.
void dropboxUserExists(const CloudDeps& deps, const QString& name, std::function<void(const CloudUserExists&)> callback);

// The administrator's groups folder: "/globals/groups" for level 1; for
// level 2 the folder of the level-2 entry that names the administrator,
// "/<e-mail address>/groups" for an e-mail entry and "/<user>/groups" for a
// user name (also when no entry names them); empty for any other level or a
// level-2 administrator without a user name.
QString adminGroupsFolder(const CloudDeps& deps);

// True when the administrator's groups folder holds "<group>.json" (names
// compared ignoring case, over every page). Always calls back once: false on
// failure (after an error record) and, without a request, for a user who is
// no administrator.
void dropboxGroupExists(const CloudDeps& deps, const QString& groupName, std::function<void(bool exists)> callback);

struct CloudGroupExists {
    QString name;         // the group name passed, unchanged
    bool exists = false;  // the groups folder holds "<group>.json", ignoring case
    bool ok = false;      // the listing succeeded, so `exists` can be trusted
    int status = -1;      // the failing page's status when not ok; -1 when no request was made
};
// The same check telling a failed listing apart from a missing group, so a
// caller never takes a failure for "no such group" and writes over one. A
// groups folder the store does not have yet (409, before the first group)
// is an empty one: ok, not existing, no error record. Always calls back
// once; on failure after an error record.
void dropboxGroupExists(const CloudDeps& deps, const QString& groupName,
                        std::function<void(const CloudGroupExists&)> callback);

// The entry names of the administrator's groups folder as the store gives
// them, over every page. Always calls back once; ok false on failure (after
// an error record) and, without a request, for a user who is no administrator.
void getDropBoxGroupList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback);

// The entry names of a folder, over every page. Always calls back once; ok
// false on failure (after an error record naming the function).
void listFilesInDropBox(const CloudDeps& deps, const QString& path, std::function<void(const CloudNameList&)> callback);
// The same for a folder that may not exist yet: the store's 409 for it is an
// empty folder (ok, no names, status 409) and sends no error record; any
// other failure is reported as listFilesInDropBox reports it.
void listFolderOrEmpty(const CloudDeps& deps, const QString& path, std::function<void(const CloudNameList&)> callback);
// The assessment forms of "/globals/taskForms", the same way.
void getDropBoxFormList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback);
void getDropBoxTaskFormList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback);

// Downloads the group's file "<group>.json" from the administrator's groups
// folder into the documents folder under that name; calls back once with the
// file's JSON text, or "" on failure (after removing the busy overlay and
// sending an error record) and for a user who is no administrator.
void getDropboxGroupUsers(const CloudDeps& deps, const QString& groupName, std::function<void(const QString& json)> callback);

// Downloads "/globals/adminLevels.json" into "adminLevels.json" behind the
// busy overlay. Calls back once: with the downloaded lists on status 200,
// with no lists (nullptr) when that reply is not a JSON object, with the
// built-in lists (defaultAdminUsers) when the store has no such file yet
// (409, quietly), and on any other status (a time-out gives 500) with the
// built-in lists after an error record and the "DEBUG" alert.
void downloadAdminUsers(const CloudDeps& deps, std::function<void(const AdminUsers* lists)> callback);

// Completes the error record (errorType, appVersion, device), saves it as
// "errorLog.json" and uploads it to "/errorLog/<user or unknown>_<currentDate>.json",
// replacing that file; the reply is ignored. Nothing at all in the simulator.
void uploadErrorLog(const CloudDeps& deps, QJsonObject record);

// Puts an entry at the front of the trace and keeps the 10 newest: a text
// becomes "<ms>::<text>", no entry "<ms>::nil", a record is copied with
// timeStamp set to ms (ms since the app started).
void updateFunctionTrace(QJsonArray& trace, qint64 ms, const QJsonValue& entry = QJsonValue(QJsonValue::Undefined));
// Into the AppState field functionTrace, ms from the scheduler's clock.
void updateFunctionTrace(AppState& state, const plat::Scheduler& scheduler,
                         const QJsonValue& entry = QJsonValue(QJsonValue::Undefined));
// Into the trace of deps (the AppState one unless deps names another).
void updateFunctionTrace(const CloudDeps& deps, const QJsonValue& entry = QJsonValue(QJsonValue::Undefined));

// The outcome of an upload batch.
struct CsvUploadResult {
    int uploads = 0;   // uploads made
    int failed = 0;    // of which failed (a network failure or a status other than 200)
    bool ok() const { return failed == 0; }
};

// Uploads a finished session's files to "/<folder>/": the CSV file when the
// setting saveSessionData is on, and "OrvellRawData.csv", first renamed to
// "OrvellRawData_<yymmdd_HHMMSS>.csv", when saveRawData is on (100 ms
// later). The folder name is made safe for a path. Ten seconds after the
// call the busy overlay is removed and the success alert no longer offered.
// When the last upload ends the busy overlay is removed and, when every
// upload succeeded and the alert is still wanted, the success alert shows;
// its closing shows the home page's play button. `done`, when given, is
// called once when the batch has ended (at once when there is nothing to
// upload).
void uploadCsvFileToDropBox(const CloudDeps& deps, const QString& csvFile, const QString& folder, bool showAlert,
                            std::function<void(const CsvUploadResult&)> done = {});

} // namespace utils
