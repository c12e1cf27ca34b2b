// The reports history's date strip: "From" and "To" dates picked on the month
// calendar, and "Apply", which counts the histogram anew from the session
// files of the reports dated within the span.
#include "reports/report_screen.h"

#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "reports/newCalendarView.h"
#include "training/rawBfvChart_lib.h"

#include <QJsonArray>

namespace reports {

namespace history {

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Reads the second "_" part as yyMMdd. In "a_240315_b" the stamp 240315 splits into 24, 3 and 15,
// which gives 2024-03-15. A name with fewer than three parts, or a second part that is not six
// characters long, has no date.
std::optional<QDate> sessionFileDate(const QString& fileName) {
    const QStringList parts = fileName.split(QLatin1Char('_'));
    if (parts.size() < 3 || parts[1].size() != 6) return std::nullopt;
    bool ok = false;
    const int stamp = parts[1].toInt(&ok);
    if (!ok) return std::nullopt;
    const QDate d(2000 + stamp / 10000, stamp / 100 % 100, stamp % 100);
    // Six digits can still be no date: 241332 would be month 13.
    if (!d.isValid()) return std::nullopt;
    return d;
}

} // namespace history

void ReportScreen::drawDateGroup(plat::Group* page, double y) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    // Both dates start as today on the first drawing. A later drawing keeps the dates already
    // picked.
    if (!fromDate_.isValid()) fromDate_ = toDate_ = deps_.platform.scheduler().nowLocal().date();
    auto* g = d.newGroup(page);
    g->id = QStringLiteral("historyDateGroup");
    // The row has margins of 10 and gaps of 5. At a width of 320 each box is 110.2 wide and Apply
    // gets the remaining 69.6, from 240.4 to 310.
    const double boxW = (W - 30) * 0.38, applyW = W - 30 - 2 * boxW;
    const struct {
        bool from;
        double x;
    } boxes[] = {{true, 10}, {false, 15 + boxW}};
    for (const auto& b : boxes) {
        auto* box = d.newRoundedRect(g, b.x + boxW / 2, y, boxW, 26, 6);
        box->id = b.from ? QStringLiteral("historyFromBox") : QStringLiteral("historyToBox");
        box->setFillColor(1, 1, 1, 0.12);
        box->setStrokeColor(0.79, 0.72, 1.0, 0.6);
        box->setStrokeWidth(1);
        auto* text = d.newText(g, QString(), b.x + boxW / 2, y, deps_.fontName, 11);
        text->id = b.from ? QStringLiteral("historyFromText") : QStringLiteral("historyToText");
        (b.from ? fromText_ : toText_) = text;
        // Copied for the listener, because b refers to a local array that is gone when the touch
        // comes.
        const bool from = b.from;
        box->addTouchListener([this, from](plat::TouchEvent& e) {
            if (e.phase == QLatin1String("ended")) showCalendar(from);
            return true;
        });
        box->addTapListener([](plat::TapEvent&) { return true; });
    }
    auto* apply = d.newRoundedRect(g, W - 10 - applyW / 2, y, applyW, 26, 13);
    apply->id = QStringLiteral("historyApply");
    if (const auto c = tavrik::getColor(QStringLiteral("purpleDark")); c && c->size() >= 3)
        apply->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    d.newText(g, QStringLiteral("Apply"), W - 10 - applyW / 2, y, deps_.fontName, 12);
    apply->addTouchListener([this](plat::TouchEvent& e) {
        // The flag lets Apply work once per change of dates, so further touches do not read all
        // session files again.
        if (e.phase == QLatin1String("ended") && datesChanged_) {
            datesChanged_ = false;
            applyDates();
        }
        return true;
    });
    apply->addTapListener([](plat::TapEvent&) { return true; });
    // The two texts were created empty and get their words here, so this must follow the loop that
    // sets their pointers.
    updateDateTexts();
}

void ReportScreen::updateDateTexts() {
    if (fromText_) fromText_->setText(QStringLiteral("From: ") + history::dateText(fromDate_));
    if (toText_) toText_->setText(QStringLiteral("To: ") + history::dateText(toDate_));
}

void ReportScreen::showCalendar(bool from) {
    // calendar_ stays set until the delayed close has run, so a touch in that time cannot open a
    // second calendar over the first.
    if (calendar_ || !view_) return;
    const QDate date = from ? fromDate_ : toDate_;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    calendarGrp_ = d.newGroup(view_);
    calendarGrp_->id = QStringLiteral("historyCalendar");
    // A touch that ends outside the calendar closes it.
    auto* veil = d.newRect(calendarGrp_, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("historyCalendarVeil");
    veil->setFillColor(0, 0, 0, 0.5);
    veil->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) closeCalendar();
        return true;
    });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    drawCalenderView(from, date);
}

// Needs the group that showCalendar has just made. The picked day goes into the From or To date
// and only marks the dates as changed; the histogram waits for Apply.
void ReportScreen::drawCalenderView(bool from, const QDate& date) {
    plat::Display& d = deps_.platform.display();
    plat::Group* panel = NewCalendarView::drawPanel(d, calendarGrp_);
    calendar_ = std::make_unique<NewCalendarView>(
        NewCalendarView::Deps{.display = d,
                              .scheduler = deps_.platform.scheduler(),
                              .transitions = deps_.platform.transitions(),
                              .today = deps_.platform.scheduler().nowLocal().date(),
                              .font = deps_.fontName},
        panel, NewCalendarView::Date{date.day(), date.month(), date.year()}, date.month(), date.year(),
        [this, from](int day, int month, int year) {
            (from ? fromDate_ : toDate_) = QDate(year, month, day);
            updateDateTexts();
            datesChanged_ = true;
            closeCalendar();
        });
}

// The calendar's own callback calls this. Destroying the calendar at once would destroy the object
// whose callback is still running, so the removal waits 100 ms.
void ReportScreen::closeCalendar() {
    scope_.performWithDelay(100, [this] {
        calendar_.reset();
        if (calendarGrp_) calendarGrp_->removeSelf();
    });
}

// Adds one file's values to counts without clearing them, so a caller can sum over many files. A
// file that cannot be read adds nothing.
void ReportScreen::getAllDataFromcsv(const QString& fileName, bool onlyWithinDates, std::vector<int>& counts) const {
    if (onlyWithinDates) {
        const auto date = history::sessionFileDate(fileName);
        // Both ends of the span are included. A name without a readable date is left out.
        if (!date || *date < fromDate_ || *date > toDate_) return;
    }
    // Only a plain file name of the documents folder is read.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) return;
    const auto text = deps_.platform.storage().readText(fileName);
    if (!text) return;
    // Bins count from 1 and the vector from 0, so bin 1 goes to counts[0]. Values whose bin lies
    // outside the vector are dropped.
    for (double v : training::bfvhist::rawBfvValues(*text))
        if (const int bin = training::bfvhist::binOf(v); bin >= 1 && bin <= int(counts.size())) ++counts[size_t(bin - 1)];
}

// Counting starts from zeros each time, so the new histogram replaces the old one instead of
// adding to it.
void ReportScreen::applyDates() {
    std::vector<int> counts(training::bfvhist::kTotalX, 0);
    for (const QString& file : sessionFiles_) getAllDataFromcsv(file, true, counts);
    fillHistogram(counts);
}

} // namespace reports
