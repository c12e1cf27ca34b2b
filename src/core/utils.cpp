/*
 * Collects the app's free helper functions: text and time formatting, path names, local files,
 * cloud listings and uploads, tracing, colours and blinking. User and group names are escaped into
 * single path elements before they become part of a cloud path. Cloud calls return at once and
 * answer through callbacks; work of several steps keeps its state in a shared object that the
 * callbacks hold, so it lives until the last reply. Failed cloud queries are turned into an error
 * record, which is saved locally and then uploaded. Blinking keeps its state in the display
 * object's own properties, and pending log uploads are kept in a list in the settings.
 */
#include "core/utils.h"

#include "cloud/dropboxapi.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/convertcolor.h"
#include "core/settingsData.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/http.h"
#include "platform/scheduler.h"
#include "platform/scope.h"
#include "platform/storage.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace utils {
namespace {

// Pads by value and not by length, so fractions stay: 5 gives "05", 5.5 gives "05.5" and 12 gives
// "12".
QString twoDigits(double v) {
    const QString t = numberToText(v);
    return v < 10 ? QStringLiteral("0") + t : t;
}

// Negative, infinite and NaN durations all become 0, so the formatters below have no sign or
// special value to handle.
double nonNegative(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

// Seconds since an arbitrary epoch of the wall-clock fields, as if both
// times were the same zone without daylight saving.
qint64 wallFieldsSeconds(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    // The Julian day carries the date, so the difference of two such values stays right across
    // midnight and month ends. Milliseconds are dropped.
    return d.toJulianDay() * 86400 + tm.hour() * 3600 + tm.minute() * 60 + tm.second();
}

const QString kIdAlphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

} // namespace

// Writes at most 14 significant digits and no trailing zeros: 3.0 gives "3", and 0.1 + 0.2 gives
// "0.3". Zero is handled first because the format would print a negative zero as "-0".
QString numberToText(double value) {
    if (value == 0) return QStringLiteral("0");   // also -0
    return QString::asprintf("%.14g", value);
}

// Minutes are not wrapped into hours: 125 gives "02:05" and 3700 gives "61:40". sec2HourMin relies
// on this for values under an hour and puts "00:" in front.
QString sec2Min(double seconds) {
    const double s = nonNegative(seconds);
    if (s > 59) {
        const double minutes = std::floor(s / 60);
        return twoDigits(minutes) + QLatin1Char(':') + twoDigits(s - 60 * minutes);
    }
    return QStringLiteral("00:") + twoDigits(s);
}

// 3725 gives "01:02:05": one hour, a rest of 125 seconds with two minutes in it, and 5 seconds.
// Shorter times keep all three fields, so 125 gives "00:02:05".
QString sec2HourMin(double seconds) {
    const double s = nonNegative(seconds);
    if (s >= 3600) {
        const double hours = std::floor(s / 3600);
        const double rest = std::fmod(s, 3600);
        const double minutes = std::floor(rest / 60);
        return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') +
               twoDigits(std::fmod(s, 60));
    }
    if (s >= 60) return QStringLiteral("00:") + sec2Min(s);
    return QStringLiteral("00:00:") + twoDigits(s);
}

// Subtracts the clock readings and not the instants, which would differ by nothing for the same
// moment. Local 14:30 against 09:00 UTC gives 5.5; zones west of Greenwich give negative hours.
double gmtOffset(const QDateTime& localNow, const QDateTime& utcNow) {
    return static_cast<double>(wallFieldsSeconds(localNow) - wallFieldsSeconds(utcNow)) / 3600.0;
}

double gmtOffset(const plat::Scheduler& scheduler) {
    return gmtOffset(scheduler.nowLocal(), scheduler.nowUtc());
}

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
double round(double value) { return std::floor(value + 0.5); }

// Shifts the wanted digits before the point, rounds and shifts back: 3.14159 with 2 places becomes
// 314.159, then 314, then 3.14. Negative places round to tens or hundreds, so 1234 with -2 gives
// 1200.
double round(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::floor(value * scale + 0.5) / scale;
}

// Unlike numberToText this keeps trailing zeros, so 2.5 with 2 places gives "2.50". Negative
// places count as 0.
QString roundToString(double value, int places) {
    return QString::number(value, 'f', std::max(0, places));
}

double roundToFirstDecimal(double value) { return round(value * 10) * 0.1; }

// One smoothing step; the caller keeps the result as the next previous value. The weight equals
// that of a usual average over twice the period: period 2 gives k = 0.4, so from 10 with a new
// value of 20 the result is 14. A period under 0.5 would make k exceed 1 and overshoot.
double calcEMA(double previous, double value, double period) {
    const double k = 2.0 / (2.0 * period + 1.0);
    return value * k + previous * (1.0 - k);
}

// Angle 0 points along x and 90 along growing y, which is downwards on the screen.
QPointF angle2Vec(double x, double y, double angleDegrees, double radius) {
    const double a = angleDegrees * std::numbers::pi / 180.0;
    return {x + std::cos(a) * radius, y + std::sin(a) * radius};
}

double getMaxNumber(const std::vector<double>& values) {
    // Starting from 0 means that an empty list, or one with negative numbers alone, gives 0. NaN
    // fails the comparison and is passed over.
    double best = 0;
    for (double v : values)
        if (v > best) best = v;
    return best;
}

QStringList split(const QString& text, const QString& separator) {
    // Qt would cut an empty separator between the characters, so the text is returned whole as one
    // field. Otherwise empty fields are kept: "a,,b" gives three, and the column positions hold.
    if (separator.isEmpty()) return {text};
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

// Turns any text into one path element that nameFromPath can turn back. "a/b" becomes "a%2Fb", and
// the percent sign is escaped too, as "%25", so that escapes and plain text cannot be confused. It
// must not be applied twice: "a%2Fb" would become "a%252Fb".
QString safePathName(const QString& text) {
    const auto escape = [](const QString& part) {
        QString out;
        for (const char byte : part.toUtf8())
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
        return out;
    };
    // A name that is a single dot would mean the current folder. The dot run test further down
    // looks for neighbours and would let it through.
    if (text == QStringLiteral(".")) return QStringLiteral("%2E");
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair stays together; a lone surrogate is escaped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // The category has to be asked for the whole code point, as each half alone counts as
            // a surrogate and would be escaped. The extra step of i skips the second half.
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            const QString pair = text.mid(i, 2);
            const auto cat = QChar::category(code);
            out += (cat == QChar::Other_Control || cat == QChar::Other_Format) ? escape(pair) : pair;
            ++i;
            continue;
        }
        // A dot is escaped when another dot stands next to it, so ".." becomes "%2E%2E" while
        // "v1.2" stays as it is.
        const bool dotRun = c == QLatin1Char('.') &&
                            ((i > 0 && text.at(i - 1) == QLatin1Char('.')) ||
                             (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('.')));
        const bool unsafe = c == QLatin1Char('%') || c == QLatin1Char('/') || c == QLatin1Char('\\') || dotRun ||
                            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                            c.isSurrogate();
        if (!unsafe) {
            out += c;
        } else if (c.isSurrogate()) {
            // A lone surrogate has no UTF-8 form; "%u" keeps it distinct from every escaped byte.
            out += QStringLiteral("%u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            out += escape(QString(c));
        }
    }
    return out;
}

QString nameFromPath(const QString& element) {
    const auto hex = [](QChar c) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9') return int(u - '0');
        if (u >= 'A' && u <= 'F') return int(u - 'A' + 10);
        if (u >= 'a' && u <= 'f') return int(u - 'a' + 10);
        return -1;
    };
    QString out;
    // Bytes are collected because one character can need several: "%C3%A9" is a single letter, and
    // its two bytes decoded apart would both be invalid.
    QByteArray bytes;   // a run of escaped bytes, read as UTF-8 once it ends
    const auto flush = [&] {
        if (!bytes.isEmpty()) out += QString::fromUtf8(bytes);
        bytes.clear();
    };
    for (qsizetype i = 0; i < element.size();) {
        // A percent sign without two hex digits after it is not an escape and is copied as it
        // stands, so "50%" survives. The length test comes first and keeps the look-ahead inside
        // the text.
        if (element.at(i) == QLatin1Char('%') && i + 2 < element.size() && hex(element.at(i + 1)) >= 0 &&
            hex(element.at(i + 2)) >= 0) {
            bytes.append(char(hex(element.at(i + 1)) * 16 + hex(element.at(i + 2))));
            i += 3;
            continue;
        }
        // The six-character form for a lone surrogate, such as "%UD800". It cannot be mistaken for
        // an escaped byte, since U is no hex digit. With a wrong digit the code falls through and
        // copies the percent sign alone.
        if (element.at(i) == QLatin1Char('%') && i + 5 < element.size() && element.at(i + 1).toUpper() == QLatin1Char('U')) {
            int code = 0;
            bool ok = true;
            for (int k = 2; k < 6; ++k) {
                const int h = hex(element.at(i + k));
                ok = ok && h >= 0;
                code = code * 16 + std::max(h, 0);
            }
            if (ok) {
                // Bytes collected so far belong before this character, so they are written out
                // first.
                flush();
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        flush();
        out += element.at(i);
        ++i;
    }
    flush();
    return out;
}

// True for exactly the spelling that safePathName writes. "a%2Fb" decodes to "a/b" and encodes
// back to itself; "a%2fb" comes back with a capital F and fails, and so does a raw "a/b".
bool isSafePathName(const QString& element) { return safePathName(nameFromPath(element)) == element; }

// For names that may be escaped already; applying it twice changes nothing. A raw name that
// happens to look like an escape is taken as escaped, so text typed by a user belongs in
// safePathName.
QString pathElement(const QString& name) { return isSafePathName(name) ? name : safePathName(name); }

// Returns the first matching entry, trimmed, or an empty string. An entry with an @ is compared
// with the e-mail, any other with the user's folder name, both without regard to case. Entries may
// be raw or escaped: "a/b" and "a%2Fb" both match the user "A/B".
QString adminListEntry(const QStringList& list, const QString& email, const QString& userName) {
    const QString mail = email.trimmed();
    const QString folder = userName.trimmed().isEmpty() ? QString() : safePathName(userName);
    for (const QString& raw : list) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        // An empty e-mail or a blank user name matches nothing.
        const bool matches = entry.contains(QLatin1Char('@'))
                                 ? !mail.isEmpty() && mail.compare(entry, Qt::CaseInsensitive) == 0
                                 : !folder.isEmpty() && pathElement(entry).compare(folder, Qt::CaseInsensitive) == 0;
        if (matches) return entry;
    }
    return {};
}

QString generateRandomId(QRandomGenerator& random) {
    QString id;
    id.reserve(8);
    // The bound of 62 is the length of kIdAlphabet and has to change with it. Nothing here checks
    // whether the id is already in use.
    for (int i = 0; i < 8; ++i) id += kIdAlphabet.at(static_cast<qsizetype>(random.bounded(62)));
    return id;
}

} // namespace utils

// --- files ---

namespace utils {
namespace {

bool readableFile(const plat::Storage& storage, const QString& name, plat::Folder folder) {
    return !name.isEmpty() && storage.exists(name, folder) && !storage.isFolder(name, folder);
}

} // namespace

bool writeToCsvFile(plat::Storage& storage, const std::optional<QString>& row, const QString& fileName) {
    // No row means nothing to write, which is reported as false; an empty row is still written.
    if (!row) return false;
    // A file that exists gets "\n" + row: the same bytes as rewriting it whole
    // as "<old>\n<row>", but the old bytes are never touched.
    const bool existing = storage.exists(fileName) && !storage.isFolder(fileName);
    // The line break goes before the new row and not after it, so "a,b" and then "c,d" leave
    // "a,b\nc,d" without an empty last line.
    return storage.appendText(fileName, existing ? QStringLiteral("\n") + *row : *row);
}

// The first try has no number and the next starts at 2: "x.csv", "x_2.csv", "x_3.csv". The loop
// ends when taken returns false, so taken must do so for some name. Without a taken function the
// first name is returned.
QString firstFreeName(const QString& stem, const QString& suffix, const std::function<bool(const QString&)>& taken) {
    QString name = stem + suffix;
    for (int n = 2; taken && taken(name); ++n) name = stem + QLatin1Char('_') + QString::number(n) + suffix;
    return name;
}

// A missing file and an empty one both give an empty string; use fileExists to tell them apart.
QString getDataFromCsvFile(const plat::Storage& storage, const QString& fileName) {
    if (storage.isFolder(fileName)) return {};
    return storage.readText(fileName).value_or(QString());
}

QStringList getTableFromcsvFile(const plat::Storage& storage, const QString& fileName, const QString& separator) {
    if (storage.isFolder(fileName)) return {};
    const std::optional<QString> text = storage.readText(fileName);
    // A missing file gives an empty list, while an empty file goes on to split and gives one empty
    // field.
    if (!text) return {};
    return split(*text, separator);
}

// Gives nine means, one per column, and nine zeros when there is no file name or no data, so
// callers can index the result without checking its size.
std::vector<double> calculateMeanFreqAvgForOneSession(const plat::Storage& storage,
                                                      const std::optional<QString>& fileName) {
    constexpr int kBands = 9;
    constexpr int kFirstBandField = 2;   // fields 3 to 11, counted from 1
    std::vector<double> sums(kBands, 0.0);
    std::vector<int> counts(kBands, 0);
    if (!fileName) return sums;
    const QStringList lines = split(getDataFromCsvFile(storage, *fileName), QStringLiteral("\n"));
    // Starts at 1 to pass over the first line, which is taken as the header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const QStringList fields = line.split(QLatin1Char(','));
        for (int b = 0; b < kBands; ++b) {
            const qsizetype at = kFirstBandField + b;
            // A short row ends here, but the columns it does have are still counted.
            if (at >= fields.size()) break;
            bool ok = false;
            const double v = fields.at(at).trimmed().toDouble(&ok);
            // Each column has its own count, so a blank or unreadable field is left out and does
            // not pull the mean down: 4, blank and 8 give 6, not 4.
            if (!ok || !std::isfinite(v)) continue;
            sums[b] += v;
            ++counts[b];
        }
    }
    for (int b = 0; b < kBands; ++b) sums[b] = counts[b] > 0 ? sums[b] / counts[b] : 0.0;
    return sums;
}

QStringList getCsvFileNameList(const plat::Storage& storage) {
    QStringList out;
    // The search starts at the second character, so "csv" at the very start does not count. It may
    // stand anywhere after that, and its case matters: "a.csv" and "mycsv.txt" are listed, "A.CSV"
    // is not.
    for (const QString& name : storage.list())
        if (name.indexOf(QStringLiteral("csv"), 1) >= 1 && !storage.isFolder(name)) out.push_back(name);
    return out;
}

bool fileExists(const plat::Storage& storage, const QString& fileName) {
    return readableFile(storage, fileName, plat::Folder::Documents);
}

bool doesFileExist(const plat::Storage& storage, const QString& fileName, plat::Folder folder) {
    return readableFile(storage, fileName, folder);
}

// The source is checked before the target, so a missing source is reported as NoSource even when
// the target exists. Without overwrite a folder of the target's name also gives TargetExists.
CopyResult copyFile(plat::Storage& storage, const QString& sourceName, plat::Folder sourceFolder,
                    const QString& targetName, plat::Folder targetFolder, bool overwrite) {
    if (!readableFile(storage, sourceName, sourceFolder)) return CopyResult::NoSource;
    if (!overwrite && storage.exists(targetName, targetFolder)) return CopyResult::TargetExists;
    return storage.copyFile(sourceName, sourceFolder, targetName, targetFolder) ? CopyResult::Copied
                                                                                 : CopyResult::Failed;
}

// Reads from the resource folder, unlike the helpers above that default to the storage's own
// folder. Missing files and folders give an empty string.
QString readTextFile(const plat::Storage& storage, const QString& fileName, const QString& subFolder) {
    const QString name = subFolder.isEmpty() ? fileName : subFolder + QLatin1Char('/') + fileName;
    if (storage.isFolder(name, plat::Folder::Resource)) return {};
    return storage.readText(name, plat::Folder::Resource).value_or(QString());
}

} // namespace utils

// --- cloud-folder queries, error log, function trace, session uploads ---

namespace utils {
namespace {

constexpr int kTraceLength = 10;
constexpr int kUploadAlertWindowMs = 10000;
constexpr int kRawUploadDelayMs = 100;
const char* const kRawDataFile = "OrvellRawData.csv";

// Both conditions count, and any status other than 200 is a failure.
bool succeeded(const cloud::FileStoreEvent& ev) { return !ev.isError && ev.status == 200; }

// Calls `fn` on the next turn of the scheduler, as a reply would come.
void later(const CloudDeps& deps, std::function<void()> fn) { deps.timers.later(std::move(fn)); }

void reportFailure(const CloudDeps& deps, const cloud::FileStoreEvent& ev, const QString& function,
                   const QString& groupName = QString()) {
    QJsonObject record = ev.toJson();
    record.insert(QStringLiteral("errorInFunction"), function);
    // Tests for a null string, the default argument, and not for an empty one: a group name that
    // is given but empty is still recorded.
    if (!groupName.isNull()) record.insert(QStringLiteral("groupName"), groupName);
    uploadErrorLog(deps, record);
}

void showDebugAlert(const CloudDeps& deps, const QString& firstLine, int status) {
    if (!deps.ui.showAlert) return;
    CloudAlert alert;
    alert.title = QStringLiteral("DEBUG");
    alert.lines = {firstLine, QString::number(status)};
    alert.buttons = {QStringLiteral("Ok")};
    alert.largeText = true;
    alert.warning = true;
    alert.position = QStringLiteral("tc");
    alert.fitToText = true;
    deps.ui.showAlert(alert, [] {});
}

void hideBusy(const CloudDeps& deps) {
    if (deps.ui.hideBusy) deps.ui.hideBusy();
}

// A listing that follows the cursor over every page, each call with a list of its own.
struct Walk {
    // The state of one listing. The names grow from page to page in result, and done is called
    // once, with the complete list or with a failure.
    CloudDeps deps;
    QString label;
    bool lowerCase = false;
    CloudNameList result;
    std::function<void(const CloudNameList&, const cloud::FileStoreEvent&)> done;
};

// Handles one page and asks for the next with itself as the reply handler. The shared pointer in
// that handler keeps the walk alive between pages.
void onListingPage(const std::shared_ptr<Walk>& w, const cloud::FileStoreEvent& ev) {
    const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
    const QJsonObject page = doc.object();
    const bool hasMore = page.value(QStringLiteral("has_more")).toBool();
    const QString cursor = page.value(QStringLiteral("cursor")).toString();
    // A reply with status 200 still fails when its body is not a listing, or when it promises more
    // pages without a cursor to reach them. A failed result can therefore carry status 200, and
    // callers have to test ok.
    if (!succeeded(ev) || !doc.isObject() || !page.value(QStringLiteral("entries")).isArray() ||
        (hasMore && cursor.isEmpty())) {
        w->result.ok = false;
        w->result.names.clear();   // never half a listing
        w->result.status = ev.status;
        w->done(w->result, ev);
        return;
    }
    for (const QJsonValue& entry : page.value(QStringLiteral("entries")).toArray()) {
        const QString name = entry.toObject().value(QStringLiteral("name")).toString();
        w->result.names << (w->lowerCase ? name.toLower() : name);
    }
    if (hasMore) {
        // The return after this call matters: done must wait for the last page.
        w->deps.fileStore.list_folder_continue(w->label, cursor, [w](const cloud::FileStoreEvent& next) {
            onListingPage(w, next);
        });
        return;
    }
    w->result.ok = true;
    w->result.status = ev.status;
    w->done(w->result, ev);
}

// With lowerCase the names are stored in lower case, ready for comparisons that ignore case; the
// callers that show or open names pass false.
void listAllPages(const CloudDeps& deps, const QString& path, bool lowerCase,
                  std::function<void(const CloudNameList&, const cloud::FileStoreEvent&)> done) {
    auto w = std::make_shared<Walk>(Walk{deps, path, lowerCase, {}, std::move(done)});
    deps.fileStore.list_folder(path, false, [w](const cloud::FileStoreEvent& ev) { onListingPage(w, ev); });
}

// A value that is no array gives an empty list. Elements that are no strings become empty strings,
// which adminListEntry passes over.
QStringList textList(const QJsonValue& v) {
    QStringList out;
    for (const QJsonValue& e : v.toArray()) out << e.toString();
    return out;
}

} // namespace

QString cloudUserFolder(const CloudDeps& deps) {
    const QString name = deps.state.settingsData ? deps.state.settingsData->getString(QStringLiteral("userName")) : QString();
    // Without a login or a name the folder is "unknown", so error records still have a place to
    // go. adminGroupsFolder takes the same word as having no folder.
    if (!deps.state.isLogin || name.isEmpty()) return QStringLiteral("unknown");
    return safePathName(name);
}

// Level 1 works on the shared groups and level 2 on groups of its own; any other level gets an
// empty string. Callers must test for that before they build a path, or they would address the
// root.
QString adminGroupsFolder(const CloudDeps& deps) {
    if (deps.state.adminUserLevel == 1) return QStringLiteral("/globals/groups");
    if (deps.state.adminUserLevel == 2) {
        const QString user = cloudUserFolder(deps);
        if (user == QStringLiteral("unknown")) return {};
        const SettingsData* s = deps.state.settingsData;
        const QString entry = adminListEntry(deps.state.adminUsers.level2, s ? s->getString(QStringLiteral("email")) : QString(),
                                             s ? s->getString(QStringLiteral("userName")) : QString());
        // An administrator named by e-mail keeps the groups handed to them under that address.
        if (entry.contains(QLatin1Char('@'))) return QLatin1Char('/') + pathElement(entry) + QStringLiteral("/groups");
        return QLatin1Char('/') + user + QStringLiteral("/groups");
    }
    return {};
}

void downloadFileFromDropBox(const CloudDeps& deps, const QString& remoteFile, const QString& remoteFolder,
                             const QString& localName, plat::Folder localFolder,
                             std::function<void(const cloud::FileStoreEvent&)> callback) {
    QString folder = remoteFolder;
    while (folder.startsWith(QLatin1Char('/'))) folder.remove(0, 1);
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    // Joins with exactly one slash between the parts: "/a/b/" and "x.json" give "/a/b/x.json", and
    // an empty folder gives "/x.json".
    const QString path = folder.isEmpty() ? QLatin1Char('/') + remoteFile : QLatin1Char('/') + folder + QLatin1Char('/') + remoteFile;
    deps.fileStore.download(localName, localFolder, path, std::move(callback));
}

// Lists the root, whose entries stand for the users, in lower case. The callback runs on failure
// too, with ok false and no names. On success the busy indicator is left as it is.
void getDropboxUsers(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback) {
    listAllPages(deps, QString(), true, [deps, callback](const CloudNameList& result, const cloud::FileStoreEvent& ev) {
        if (!result.ok) {
            hideBusy(deps);
            reportFailure(deps, ev, QStringLiteral("getDropboxUsers"));
            showDebugAlert(deps, QStringLiteral("Get Group Users"), ev.status);
        }
        if (callback) callback(result);
    });
}

void dropboxUserExists(const CloudDeps& deps, const QString& name, std::function<void(const CloudUserExists&)> callback) {
    listAllPages(deps, QString(), true, [deps, name, callback](const CloudNameList& result, const cloud::FileStoreEvent& ev) {
        CloudUserExists answer;
        // The answer has three cases: found, not found, and not known when ok is false. A failed
        // listing must not be read as a free name.
        answer.name = name;
        answer.ok = result.ok;
        if (result.ok) {
            // Root names are already lower case; the store ignores case in names.
            answer.exists = result.names.contains(pathElement(name).toLower());
        } else {
            reportFailure(deps, ev, QStringLiteral("dropboxUserExists"));
            showDebugAlert(deps, QStringLiteral("Check User Exists"), ev.status);
        }
        if (callback) callback(answer);
    });
}

void dropboxGroupExists(const CloudDeps& deps, const QString& groupName,
                        std::function<void(const CloudGroupExists&)> callback) {
    const QString folder = adminGroupsFolder(deps);
    if (folder.isEmpty()) {
        // Answered on a later turn even though the result is known, so the callback does not run
        // before this function returns. The status of -1 marks that no request was made.
        later(deps, [callback, groupName] {
            if (callback) callback(CloudGroupExists{groupName, false, false, -1});
        });
        return;
    }
    // Both sides are in lower case: the group "My Team" is looked up as "my team.json" among names
    // that the listing has lowered.
    const QString wanted = (safePathName(groupName) + QStringLiteral(".json")).toLower();
    listAllPages(deps, folder, true, [deps, groupName, wanted, callback](const CloudNameList& result,
                                                                       const cloud::FileStoreEvent& ev) {
        // A groups folder the store does not have yet (409) holds no group.
        if (!result.ok && result.status == 409) {
            if (callback) callback(CloudGroupExists{groupName, false, true, 409});
            return;
        }
        if (!result.ok) reportFailure(deps, ev, QStringLiteral("dropboxGroupExists"), groupName);
        if (callback) callback(CloudGroupExists{groupName, result.ok && result.names.contains(wanted), result.ok,
                                                result.ok ? 200 : result.status});
    });
}

// The short form folds a failed query into false. Callers that have to know whether the group is
// absent or the query failed need the other overload.
void dropboxGroupExists(const CloudDeps& deps, const QString& groupName, std::function<void(bool exists)> callback) {
    dropboxGroupExists(deps, groupName, [callback](const CloudGroupExists& answer) {
        if (callback) callback(answer.ok && answer.exists);
    });
}

namespace {
void listFolderNamed(const CloudDeps& deps, const QString& path, const QString& function,
                     std::function<void(const CloudNameList&)> callback) {
    listAllPages(deps, path, false, [deps, function, callback](const CloudNameList& result, const cloud::FileStoreEvent& ev) {
        if (!result.ok) reportFailure(deps, ev, function);
        if (!callback) return;
        // On failure a fresh result is passed with the status and no names.
        if (result.ok) callback(result);
        else callback(CloudNameList{false, {}, result.status});
    });
}
} // namespace

void getDropBoxGroupList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback) {
    const QString folder = adminGroupsFolder(deps);
    if (folder.isEmpty()) {
        later(deps, [callback] {
            if (callback) callback(CloudNameList{});
        });
        return;
    }
    listFolderNamed(deps, folder, QStringLiteral("getDropBoxGroupList"), std::move(callback));
}


void listFilesInDropBox(const CloudDeps& deps, const QString& path, std::function<void(const CloudNameList&)> callback) {
    listFolderNamed(deps, path, QStringLiteral("listFilesInDropBox"), std::move(callback));
}

// For folders that may not exist yet: a 409 gives an empty list with ok true and writes no error
// record, where listFilesInDropBox would report a failure. Other failures are recorded under the
// name listFilesInDropBox.
void listFolderOrEmpty(const CloudDeps& deps, const QString& path, std::function<void(const CloudNameList&)> callback) {
    listAllPages(deps, path, false, [deps, callback](const CloudNameList& result, const cloud::FileStoreEvent& ev) {
        if (!result.ok && result.status == 409) {
            if (callback) callback(CloudNameList{true, {}, 409});
            return;
        }
        if (!result.ok) reportFailure(deps, ev, QStringLiteral("listFilesInDropBox"));
        if (!callback) return;
        if (result.ok) callback(result);
        else callback(CloudNameList{false, {}, result.status});
    });
}

void getDropBoxFormList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback) {
    listFolderNamed(deps, QStringLiteral("/globals/taskForms"), QStringLiteral("getDropBoxFormList"), std::move(callback));
}

// Lists the same folder as getDropBoxFormList; the two differ in the function name that goes into
// the error record.
void getDropBoxTaskFormList(const CloudDeps& deps, std::function<void(const CloudNameList&)> callback) {
    listFolderNamed(deps, QStringLiteral("/globals/taskForms"), QStringLiteral("getDropBoxTaskFormList"),
                    std::move(callback));
}

// Hands over the group file's text as received, without parsing it; the callback has to cope with
// bad JSON. A null string means no folder or a failed download. The local copy in the documents
// folder has the same escaped name as the remote file.
void getDropboxGroupUsers(const CloudDeps& deps, const QString& groupName,
                          std::function<void(const QString& json)> callback) {
    const QString folder = adminGroupsFolder(deps);
    if (folder.isEmpty()) {
        later(deps, [callback] {
            if (callback) callback(QString());
        });
        return;
    }
    const QString file = safePathName(groupName) + QStringLiteral(".json");
    deps.fileStore.download(file, plat::Folder::Documents, folder + QLatin1Char('/') + file,
                           [deps, groupName, callback](const cloud::FileStoreEvent& ev) {
                               if (succeeded(ev)) {
                                   if (callback) callback(ev.response);
                                   return;
                               }
                               hideBusy(deps);
                               reportFailure(deps, ev, QStringLiteral("getDropboxGroupUsers"), groupName);
                               if (callback) callback(QString());
                           });
}

// The callback gets null when the download succeeded but held no JSON object, and the built-in
// lists when the download failed. The pointer refers to a local variable, so the lists must be
// copied if they are needed after the callback returns.
void downloadAdminUsers(const CloudDeps& deps, std::function<void(const AdminUsers* lists)> callback) {
    updateFunctionTrace(deps, QStringLiteral("utils:downloadAdminUsers"));
    if (deps.ui.showBusy) deps.ui.showBusy();
    deps.fileStore.download(QStringLiteral("adminLevels.json"), plat::Folder::Documents,
                           QStringLiteral("/globals/adminLevels.json"), [deps, callback](const cloud::FileStoreEvent& ev) {
                               // Done before the outcome is looked at, so each of the paths below
                               // leaves the busy indicator hidden.
                               hideBusy(deps);
                               if (succeeded(ev)) {
                                   const QJsonDocument doc = QJsonDocument::fromJson(ev.response.toUtf8());
                                   if (!doc.isObject()) {
                                       if (callback) callback(nullptr);
                                       return;
                                   }
                                   AdminUsers lists;
                                   lists.level1 = textList(doc.object().value(QStringLiteral("level1")));
                                   lists.level2 = textList(doc.object().value(QStringLiteral("level2")));
                                   if (callback) callback(&lists);
                                   return;
                               }
                               // A store without the file (409) has no lists yet: the built-in ones hold.
                               if (ev.status != 409) {
                                   reportFailure(deps, ev, QStringLiteral("getAdminUsers"));
                                   showDebugAlert(deps, QStringLiteral("Get Admin User List"), ev.status);
                               }
                               // At once, without waiting for the alert.
                               const AdminUsers fallback = deps.state.defaultAdminUsers;
                               if (callback) callback(&fallback);
                           });
}

void uploadErrorLog(const CloudDeps& deps, QJsonObject record) {
    // Nothing is saved or sent on the simulator.
    if (deps.isSimulator) return;
    record.insert(QStringLiteral("errorType"), QStringLiteral("App Generated Error"));
    record.insert(QStringLiteral("appVersion"), deps.state.versionNo);
    record.insert(QStringLiteral("device"), deps.state.deviceInfo);
    const QString local = QStringLiteral("errorLog.json");
    // The upload reads from this file, so it has to be written first. All records use the same
    // local name; the remote name holds the user folder and the current date.
    if (!deps.storage.saveTable(record, local)) {
        qWarning() << "utils: the error record could not be saved; it is not uploaded";
        return;
    }
    const QString remote = QStringLiteral("/errorLog/") + cloudUserFolder(deps) + QLatin1Char('_') +
                           safePathName(deps.state.currentDate) + QStringLiteral(".json");
    // No reply handler is passed, so a failed upload of an error record does not produce another
    // error record.
    deps.fileStore.upload(local, plat::Folder::Documents, remote);
}

// An object gets a timeStamp field; anything else becomes text such as
// "1200::utils:downloadAdminUsers". Arrays and null are written as "nil".
void updateFunctionTrace(QJsonArray& trace, qint64 ms, const QJsonValue& entry) {
    QJsonValue item;
    if (entry.isObject()) {
        QJsonObject record = entry.toObject();
        record.insert(QStringLiteral("timeStamp"), ms);
        item = record;
    } else {
        QString text = QStringLiteral("nil");
        if (entry.isString()) text = entry.toString();
        else if (entry.isDouble()) text = numberToText(entry.toDouble());
        else if (entry.isBool()) text = entry.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        item = QString::number(ms) + QStringLiteral("::") + text;
    }
    // The newest entry comes first, and the oldest drop off the end once there are more than ten.
    trace.prepend(item);
    while (trace.size() > kTraceLength) trace.removeLast();
}

void updateFunctionTrace(AppState& state, const plat::Scheduler& scheduler, const QJsonValue& entry) {
    updateFunctionTrace(state.functionTrace, scheduler.getTimer(), entry);
}

void updateFunctionTrace(const CloudDeps& deps, const QJsonValue& entry) {
    // A trace supplied with the dependencies takes the place of the one in the app state.
    QJsonArray& trace = deps.functionTrace ? *deps.functionTrace : deps.state.functionTrace;
    updateFunctionTrace(trace, deps.scheduler.getTimer(), entry);
}

namespace {

// Shared by the uploads of one call and by the ten-second timer. pending counts the replies still
// to come, and showAlert can be switched off while they are on their way.
struct UploadBatch {
    CloudDeps deps;
    bool showAlert = false;
    int pending = 0;
    CsvUploadResult result;
    std::function<void(const CsvUploadResult&)> done;
};

void showUploadedAlert(const CloudDeps& deps) {
    if (!deps.ui.showAlert) return;
    CloudAlert alert;
    alert.title = deps.strings ? deps.strings->GetAppString(QStringLiteral("Orvell")) : QStringLiteral("Orvell");
    alert.lines = {QString(), QStringLiteral("Session Data Has Been Uploaded Successfully")};
    alert.buttons = {QStringLiteral("Ok")};
    alert.largeText = true;
    alert.warning = false;
    alert.autoCloseMs = kUploadAlertWindowMs;
    // A plain pointer goes into the alert's callback, so the app state has to outlive the alert.
    AppState* state = &deps.state;
    deps.ui.showAlert(alert, [state] {
        if (state->setPlayButtonVisible) state->setPlayButtonVisible(true);
    });
}

// Runs once per reply. The replies may come in either order; the one that brings pending to 0
// hides the busy indicator and reports the result.
void onBatchUpload(const std::shared_ptr<UploadBatch>& b, const cloud::FileStoreEvent& ev) {
    --b->pending;
    if (!succeeded(ev)) ++b->result.failed;
    if (b->pending > 0) return;
    hideBusy(b->deps);
    // Any failed upload fails the batch, not only the last one.
    if (b->result.ok() && b->showAlert) showUploadedAlert(b->deps);
    if (b->done) b->done(b->result);
}

} // namespace

// Sends the session file and the raw data file, each if it exists and its setting is on. done is
// called once, after the last reply or on a later turn when there is nothing to send, and its
// result tells how many uploads were tried and how many failed.
void uploadCsvFileToDropBox(const CloudDeps& deps, const QString& csvFile, const QString& folder, bool showAlert,
                            std::function<void(const CsvUploadResult&)> done) {
    auto b = std::make_shared<UploadBatch>(UploadBatch{deps, showAlert, 0, {}, std::move(done)});
    const bool csvExists = deps.storage.exists(csvFile);
    const bool rawExists = deps.storage.exists(QString::fromLatin1(kRawDataFile));
    const SettingsData* settings = deps.state.settingsData;
    // Without settings neither file is sent.
    const bool saveSession = settings && settings->getBool(QStringLiteral("saveSessionData"));
    const bool saveRaw = settings && settings->getBool(QStringLiteral("saveRawData"));
    const QString cloudFolder = QLatin1Char('/') + safePathName(folder) + QLatin1Char('/');

    // After ten seconds no success alert is offered any more.
    deps.timers.performWithDelay(kUploadAlertWindowMs, [b] {
        hideBusy(b->deps);
        b->showAlert = false;
    });

    const bool uploadCsv = csvExists && saveSession;
    const bool uploadRaw = rawExists && saveRaw;
    // Both uploads count from the start, so that an early reply to the first
    // cannot end the batch before the second has begun.
    b->pending = int(uploadCsv) + int(uploadRaw);
    b->result.uploads = b->pending;
    // No upload means no reply, so onBatchUpload would not run and done has to be scheduled here.
    if (b->pending == 0) {
        later(deps, [b] {
            if (b->done) b->done(b->result);
        });
        return;
    }
    if (uploadCsv)
        deps.fileStore.upload(csvFile, plat::Folder::Documents, cloudFolder + csvFile,
                             [b](const cloud::FileStoreEvent& ev) { onBatchUpload(b, ev); });
    if (uploadRaw) {
        // The raw file is renamed with the date and time before its upload, which frees the fixed
        // name for new data and gives each session its own remote file.
        const QString stamped = QStringLiteral("OrvellRawData_") + deps.scheduler.date(QStringLiteral("%y%m%d_%H%M%S")) +
                                QStringLiteral(".csv");
        // A failed rename is not fatal: the upload then fails and says so.
        deps.storage.rename(QString::fromLatin1(kRawDataFile), stamped);
        // This upload starts 100 ms after the rename, but pending already includes it, so a quick
        // reply for the session file leaves the batch open.
        deps.timers.performWithDelay(kRawUploadDelayMs, [b, stamped, cloudFolder] {
            b->deps.fileStore.upload(stamped, plat::Folder::Documents, cloudFolder + stamped,
                                    [b](const cloud::FileStoreEvent& ev) { onBatchUpload(b, ev); });
        });
    }
}

} // namespace utils

// --- small file operations, tables, colours ---

namespace utils {

bool removeTempCsvFile(plat::Storage& storage) {
    const QString name = QStringLiteral("chartDataFile_temp.csv");
    // False also means that there was nothing to remove.
    if (!storage.exists(name) || storage.isFolder(name)) return false;
    return storage.remove(name);
}

void exportFileToDevice(plat::Device& device, const plat::Storage& storage, const QString& fileName,
                        plat::Folder folder, std::function<void(const QString&)> done) {
    // The device answers with the chosen destination. An empty one stands for cancelled and failed
    // alike, and done gets it unchanged.
    device.exportFile(storage.path(fileName, folder), fileName, [fileName, done = std::move(done)](const QString& dest) {
        if (dest.isEmpty()) qInfo().noquote() << "utils: export of" << fileName << "cancelled or failed";
        else qInfo().noquote() << "utils: exported" << fileName << "to" << dest;
        if (done) done(dest);
    });
}

void exportFileToDevice(plat::Device& device, const plat::Storage& storage, const QString& fileName) {
    exportFileToDevice(device, storage, fileName, plat::Folder::Documents);
}

// Qt shares the data until one side is written to, so returning by value gives the caller an
// independent copy at little cost.
QJsonValue copyTable(const QJsonValue& table) { return table; }

QVariantMap copyTable(const QVariantMap& table) { return table; }

namespace {

bool isSecretKey(const QString& key) { return SettingsData::secretKeys().contains(key); }

// Declared ahead because dumpLine and dumpInto call each other for nested values.
void dumpInto(QString& out, const QJsonValue& v, int depth);

void dumpLine(QString& out, const QString& key, const QJsonValue& v, int depth) {
    out += QString(depth * 2, QLatin1Char(' ')) + QLatin1Char('[') + key + QStringLiteral("] => ");
    // The test is on the key and comes before the value is looked at, so a secret object or array
    // is hidden whole. Nested entries all pass through here, which makes it hold at any depth.
    if (isSecretKey(key)) out += QStringLiteral("(hidden)\n");
    else dumpInto(out, v, depth);
}

void dumpInto(QString& out, const QJsonValue& v, int depth) {
    switch (v.type()) {
    case QJsonValue::Object: {
        out += QStringLiteral("{\n");
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) dumpLine(out, it.key(), it.value(), depth + 1);
        out += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("}\n");
        return;
    }
    case QJsonValue::Array: {
        out += QStringLiteral("{\n");
        const QJsonArray a = v.toArray();
        // Array positions are printed from 1, so the first element appears as "[1] => ".
        for (qsizetype i = 0; i < a.size(); ++i) dumpLine(out, QString::number(i + 1), a.at(i), depth + 1);
        out += QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("}\n");
        // Returns here because the closing brace already has its line break; the one at the end is
        // for plain values.
        return;
    }
    case QJsonValue::String: out += v.toString(); break;
    case QJsonValue::Double: out += numberToText(v.toDouble()); break;
    case QJsonValue::Bool: out += v.toBool() ? QStringLiteral("true") : QStringLiteral("false"); break;
    // Null and undefined both print as "nil".
    default: out += QStringLiteral("nil"); break;
    }
    out += QLatin1Char('\n');
}

} // namespace

QString dumpTable(const QJsonValue& table) {
    QString out;
    dumpInto(out, table, 0);
    return out;
}

// The dump ends with a line break and qInfo adds its own, so one is cut off.
void print_r(const QJsonValue& table) { qInfo().noquote() << dumpTable(table).chopped(1); }

// Maps 10 to 90 onto hues 100 to 20, from green through yellow to red-orange. Values outside are
// clamped, and NaN counts as 10, since clamp would let it through.
std::array<double, 3> hsl(double value) {
    const double v = std::isnan(value) ? 10.0 : std::clamp(value, 10.0, 90.0);
    double hue = 110 - v;
    // Hues close to yellow are drawn to pure yellow: a value of 52 gives hue 58, becomes 60 and
    // returns 0.72, 0.72, 0.
    if (hue > 57 && hue < 63) hue = 60;
    constexpr double chroma = 0.72;   // saturation 100 %, lightness 36 %
    // The second channel of the usual HSL formula. At 36 % lightness and full saturation nothing
    // is added to the channels, so the third stays 0. Value 90 gives hue 20 and x = 0.24, so the
    // colour is 0.72, 0.24, 0.
    const double x = chroma * (1 - std::abs(std::fmod(hue / 60, 2.0) - 1));
    // Hues here run from 20 to 100: the red-to-yellow and yellow-to-green sectors.
    if (hue < 60) return {chroma, x, 0};
    return {x, chroma, 0};
}

} // namespace utils

// --- blinking ---

namespace utils {
namespace {

// Property names under which the blink functions keep their state on the object. opacity and
// defaultColor may be set on it beforehand: the first is read here, the second is filled in if
// absent.
const QString kTrans = QStringLiteral("trans");
const QString kInitAlpha = QStringLiteral("initAlpha");
const QString kDimAlpha = QStringLiteral("dimAlpha");
const QString kColorTrans = QStringLiteral("colorTrans");
const QString kDefaultColor = QStringLiteral("defaultColor");
const QString kMyColor = QStringLiteral("myColor");
const QString kOpacity = QStringLiteral("opacity");

void cancelTimer(plat::DisplayObject* obj, const QString& key) {
    // Without a stored timer there is nothing to cancel. The key is removed along with the timer,
    // so a later call does not cancel the same id again.
    if (!obj->props.contains(key)) return;
    obj->timers().cancel(plat::TimerHandle{obj->props.value(key).toInt()});
    obj->props.remove(key);
}

void fillWith(plat::DisplayObject* obj, const QString& color) {
    std::optional<double> opacity;
    // A missing opacity stays empty, which leaves the choice to the colour text and, failing that,
    // to the 1.0 below.
    if (obj->props.contains(kOpacity)) opacity = obj->props.value(kOpacity).toDouble();
    const convertcolor::Color c = convertcolor::hex(color, opacity);
    obj->setFillColor(c.r, c.g, c.b, c.alphaOr(1.0));
}

} // namespace

void startBlink(plat::DisplayObject* obj, int periodMs, double dimAlpha) {
    if (!obj) return;
    // A second start replaces the running timer; two of them would switch the alpha against each
    // other.
    cancelTimer(obj, kTrans);
    // Stored on the first start alone. A restart may find the object dimmed, and saving that alpha
    // would make stopBlink restore the wrong one. The dim value is likewise kept until stopBlink
    // clears it.
    if (!obj->props.contains(kInitAlpha)) obj->props.insert(kInitAlpha, obj->alpha());
    if (!obj->props.contains(kDimAlpha)) obj->props.insert(kDimAlpha, dimAlpha);
    // The object's own timer: it ends when the object is deleted.
    const plat::TimerHandle timer = obj->timers().performWithDelay(
        periodMs > 0 ? periodMs : 300,
        [target = obj] {
            if (target->isRemoved()) return;
            const double dim = target->props.value(kDimAlpha).toDouble();
            const double init = target->props.value(kInitAlpha).toDouble();
            // Decides by the present alpha and needs no flag: at or below the dim value it goes
            // back to the initial one, otherwise it dims.
            target->setAlpha(target->alpha() <= dim ? init : dim);
        },
        0);
    obj->props.insert(kTrans, timer.id);
}

void stopBlink(plat::DisplayObject* obj) {
    if (!obj) return;
    // The timer has to go first and the alpha come back after it. On an object that was not
    // blinking there is no stored alpha, and its own is left alone.
    cancelTimer(obj, kTrans);
    if (obj->props.contains(kInitAlpha)) obj->setAlpha(obj->props.value(kInitAlpha).toDouble());
    obj->props.remove(kInitAlpha);
    obj->props.remove(kDimAlpha);
}

// Uses keys of its own, so it can run beside startBlink on the same object.
void startColorBlink(plat::DisplayObject* obj, int periodMs, const QString& colorA, const QString& colorB) {
    if (!obj) return;
    cancelTimer(obj, kColorTrans);
    if (!obj->props.contains(kDefaultColor)) obj->props.insert(kDefaultColor, QStringLiteral("FFFFFF"));
    // Records colorA as the current colour without painting it, so the first tick shows colorB.
    if (!obj->props.contains(kMyColor)) obj->props.insert(kMyColor, colorA);
    const plat::TimerHandle timer = obj->timers().performWithDelay(
        periodMs > 0 ? periodMs : 500,
        [target = obj, colorA, colorB] {
            if (target->isRemoved()) return;
            const QString next = target->props.value(kMyColor).toString() == colorA ? colorB : colorA;
            target->props.insert(kMyColor, next);
            fillWith(target, next);
        },
        0);
    obj->props.insert(kColorTrans, timer.id);
}

void stopColorBlink(plat::DisplayObject* obj) {
    if (!obj) return;
    cancelTimer(obj, kColorTrans);
    obj->props.remove(kMyColor);
    // Paints the default colour, white if none was set, even when no blink was running. The
    // default stays on the object for the next start.
    fillWith(obj, obj->props.value(kDefaultColor, QStringLiteral("FFFFFF")).toString());
}

} // namespace utils

// --- log uploads ---

namespace utils {
namespace {

const QString kUploadList = QStringLiteral("uploadFileList");
constexpr double kLogUploadTimeoutSeconds = 60;

// The state of one upload run, held by the HTTP replies. result collects the names that were sent
// and the one that failed. Without tried, a name that could not be taken off the saved list would
// come up again without end.
struct LogRun {
    LogUploadDeps deps;
    LogUploadResult result;
    QSet<QString> tried;   // each name at most once per run
    std::function<void(const LogUploadResult&)> done;
};

// Entries that are no strings are left out, and so disappear when the list is next saved.
QStringList uploadList(const AppState& state) {
    QStringList names;
    if (!state.settingsData) return names;
    for (const QJsonValue& v : state.settingsData->value(kUploadList).toArray())
        if (v.isString()) names << v.toString();
    return names;
}

void saveUploadList(AppState& state, const QStringList& names) {
    if (!state.settingsData) return;
    if (!state.settingsData->set(kUploadList, QJsonArray::fromStringList(names)))
        qWarning() << "utils: the upload list could not be saved";
}

void finishRun(const std::shared_ptr<LogRun>& run) {
    if (run->done) run->done(run->result);
}

// Declared ahead because uploadOne goes on to uploadNext, which picks a name and calls uploadOne.
void uploadNext(const std::shared_ptr<LogRun>& run);

// Sends one file and, if that works, moves on to the next in the list, so the files go up one at a
// time. The name is marked as tried before anything can fail.
void uploadOne(const std::shared_ptr<LogRun>& run, const QString& name) {
    run->tried.insert(name);
    LogUploadDeps& deps = run->deps;
    if (!deps.storage.exists(name) || deps.storage.isFolder(name)) {
        // Nothing can ever be sent for it: take it off the list and go on.
        QStringList names = uploadList(deps.state);
        if (names.removeAll(name) > 0) saveUploadList(deps.state, names);
        uploadNext(run);
        return;
    }
    if (deps.uploadUrl.isEmpty()) {
        qWarning() << "utils: no log-upload host is set; the log stays on the device";
        // Ends the whole run, as no other file could be sent either. The file and the list stay as
        // they are for a later run.
        run->result.failed = name;
        deps.timers.later([run] { finishRun(run); });
        return;
    }
    QString url = deps.uploadUrl;
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    plat::HttpOptions options;
    options.header(QStringLiteral("Content-Type"), QStringLiteral("text/plain"));
    options.header(QStringLiteral("filename"), name);
    // The body is taken from the file on disk, so it must stay in place until the reply; it is
    // deleted there.
    options.bodyFile = deps.storage.path(name);
    options.timeoutSeconds = kLogUploadTimeoutSeconds;
    deps.http.request(url + QStringLiteral("/files/upload_new.php"), QStringLiteral("PUT"),
                     [run, name](const plat::HttpEvent& ev) {
                         LogUploadDeps& c = run->deps;
                         if (ev.isError || ev.status < 200 || ev.status > 299) {
                             // The file is the only copy: keep it, and its place on the list.
                             qWarning().noquote() << "utils: upload of" << name << "failed:"
                                                  << (ev.isError ? ev.errorMessage : QString::number(ev.status));
                             run->result.failed = name;
                             // One failure stops the run, and the names not yet tried wait on the
                             // list for the next one.
                             finishRun(run);
                             return;
                         }
                         // Reached after a confirmed upload. A file that cannot be deleted still
                         // leaves the list, so it is not sent a second time.
                         if (!c.storage.remove(name)) qWarning().noquote() << "utils: could not delete" << name;
                         QStringList names = uploadList(c.state);
                         if (names.removeAll(name) > 0) saveUploadList(c.state, names);
                         run->result.uploaded << name;
                         uploadNext(run);
                     },
                     options);
}

void uploadNext(const std::shared_ptr<LogRun>& run) {
    // The list is read afresh for each step because every finished upload shortens it.
    for (const QString& name : uploadList(run->deps.state)) {
        if (run->tried.contains(name)) continue;
        uploadOne(run, name);
        return;
    }
    // Always later, as a reply would come.
    run->deps.timers.later([run] { finishRun(run); });
}

} // namespace

// With a name it sends that file, without one the current log; in both cases the files left over
// from earlier runs follow. done is called once, with the names sent and the one that failed, if
// any.
void uploadFile(const LogUploadDeps& deps, const std::optional<QString>& fileName,
                std::function<void(const LogUploadResult&)> done) {
    auto run = std::make_shared<LogRun>(LogRun{deps, {}, {}, std::move(done)});
    if (fileName) {
        uploadOne(run, *fileName);
        return;
    }
    const QString log = QStringLiteral("OrvellLog.csv");
    if (deps.storage.exists(log) && !deps.storage.isFolder(log)) {
        const QString stamped = deps.state.myDeviceName + QStringLiteral("_OrvellLog_") +
                                deps.scheduler.date(QStringLiteral("%y%m%d_%H%M%S")) + QStringLiteral(".csv");
        // The stamp gives each log its own name, so several unsent ones can wait side by side
        // while the fixed name is free for a new log.
        if (deps.storage.rename(log, stamped)) {
            // On the list first, so that a failed upload is tried again later.
            QStringList names = uploadList(deps.state);
            if (!names.contains(stamped)) saveUploadList(deps.state, names << stamped);
            uploadOne(run, stamped);
            return;
        }
        qWarning() << "utils: could not rename the headband log for its upload";
    }
    // Reached when there is no new log or it could not be renamed; the files already on the list
    // are still sent.
    uploadNext(run);
}

} // namespace utils
