#pragma once
// The consciousness score of one headband session: how steady theta, high
// alpha and gamma stay over windows of ten rows. For each band, the share of
// windows whose coefficient of variation stays under a threshold that
// depends on the session's length; the three shares are weighted (theta 3,
// high alpha 2.5, gamma 4), scaled to 100, rounded and corrected (below 80
// less 2, else less 1), so the score runs from -2 to 99.
#include <QJsonArray>
#include <optional>

namespace reports {

// rows: the per-second band rows of the session record in list form (date
// "%Y-%m-%d", time "%H:%M:%S" and, for seconds with band values, the nine
// band keys; a reading is a decimal text or a number). Nothing when no row
// has a theta, high alpha or gamma reading other than the number 0.
std::optional<int> calculateConsciousnessScore(const QJsonArray& rows);

// The steps, for the tests of the rules.
// The CV threshold (percent) for a session of that many minutes.
double cvThreshold(double minutes);
// The score from the three shares (0..1).
int scoreFromShares(double theta, double highAlpha, double gamma);

} // namespace reports
