#pragma once
// The older BFV gauge table in steps of 0.1: thirty anchors, with ten rows
// between neighbouring anchors keyed by the one-decimal text of the anchor
// index plus the step ("1.0" .. "29.9", and "30.0" for the last anchor).
#include <QString>
#include <optional>

namespace headband {

struct BfvDataRow {
    double bfv = 0;
    double angle = 0;
    QString descriptor;
    QString color;              // six upper-case hexadecimal digits
};

// The row of a key such as "12.3"; nothing for a key the table lacks.
std::optional<BfvDataRow> bfvDataRow(const QString& key);

// The row of a value's one-decimal text (below 1 counts as 1); when the table
// has no such row, the anchor at the nearest whole number, the last anchor
// for values past the table.
BfvDataRow getValues(double value);

} // namespace headband
