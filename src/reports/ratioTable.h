#pragma once
// The band ratio table: seven ratios of EEG band means ("classifiers") for
// stored session reports, in three columns: AVG over all stored sessions,
// LAST 7 over recent ones and LAST for the session in question, the LAST
// value coloured by how it stands against LAST 7. The end-of-session report
// shows it as a page of its carousel.
//
// A band mean under the fraction bar that is 0 (a session whose CSV held at
// most one data line has nine zero means) gives no quotient: the cell shows
// "0.00" and its LAST value is not coloured as a change.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace plat {
class Display;
class Group;
} // namespace plat

namespace reports {

inline constexpr int kBandCount = 9;
// The nine band means of one report record, in band order: delta, theta,
// low alpha, high alpha, SMR, low beta, beta (mid), high beta, gamma.
using BandMeans = std::array<double, kBandCount>;

struct RatioRow {
    const char* label;   // "CREATIVITY"
    const char* code;    // "G/T"
    int upper;           // band index (0-based) over the fraction bar
    int lower;           // band index under it
};
const std::array<RatioRow, 7>& ratioRows();

// A record's `sessionMeanFreqData`: nine numbers, else nothing (a record
// without the field, or with a field of another shape, takes no part).
std::optional<BandMeans> bandMeansOf(const QJsonObject& record);
// Element-wise mean; nine zeros for an empty list.
BandMeans meanOf(const std::vector<BandMeans>& lists);

// One cell's quotient: "%.2f", or nothing when the lower mean is 0 or the
// quotient is not a finite number.
std::optional<double> ratio(double upper, double lower);
QString ratioText(std::optional<double> value);   // "0.00" for none

// How LAST stands against LAST 7, compared as the two-decimal numbers the
// cells spell: below LAST 7 - 0.01 Lower (green), above LAST 7 + 0.01
// Higher (yellow), else Same (orange); Same whenever either has no quotient.
enum class Trend { Lower, Higher, Same };
Trend compareLast(std::optional<double> last, std::optional<double> last7);
QString trendColour(Trend t);   // "38761D", "FFFF00", "ff8a2b"

// The inputs of one table.
struct RatioInputs {
    std::vector<BandMeans> last;
    std::vector<BandMeans> last7;
    BandMeans avg{};
};
// The end-of-session report's inputs from the list of report records
// (oldest first): LAST the newest record alone, LAST 7 those of the last
// seven records that carry band means, AVG the mean of all that carry them.
// Nothing when the newest record carries none.
std::optional<RatioInputs> endSessionInputs(const QJsonArray& records);

// The table's texts.
struct RatioCells {
    QString avg, last7, last;
    Trend trend = Trend::Same;
};
// The seven rows of the table.
using RatioTable = std::array<RatioCells, 7>;
RatioTable computeCells(const RatioInputs& in);

// Draws the table into a new group of parent, its top-left corner at the
// group's origin, width wide. Cell ids: "ratio_<row>_<AVG|LAST7|LAST>" (row 1..7).
plat::Group* drawRatioTable(plat::Display& display, plat::Group* parent, const RatioInputs& in, double width,
                            const QString& font);

} // namespace reports
