#pragma once
// Small shared helpers: time texts, rounding, number texts, moving averages,
// text splitting, CSV and text files of the documents folder, safe path
// names and random ids. Stateless: files go through the platform's storage,
// time and randomness come from the caller.
#include <QDateTime>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plat {
class Scheduler;
class Storage;
enum class Folder;
} // namespace plat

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

// 8 characters drawn from a-z, A-Z and 0-9 with equal chances.
QString generateRandomId(QRandomGenerator& random);

// --- files of the documents folder ---

// Appends `row` as the file's next line: lines are separated by one line
// feed and the last line has none, so the file is the first row alone after
// the first call and "<old>\n<row>" after each later one. Only bytes are
// added at the end; the file is never rewritten. A missing row changes nothing.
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

} // namespace utils
