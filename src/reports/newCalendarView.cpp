/*
 * Draws a month grid that is paged by dragging, and wraps the same grid in an overlay scene. Three
 * pages hang in one group, pages_, at minus one, zero and plus one page width; a drag moves that
 * group, and slide() finishes the movement. When a page turn ends, the shown month is changed and
 * initObject() rebuilds the three pages around it. Touches enter through a single rectangle and
 * onTouch(), which turns a short touch into a day by arithmetic in pickAt() and passes it to
 * onSelectDay(). While sliding_ is set, touches are swallowed.
 */
#include "reports/newCalendarView.h"

#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/transition.h"

#include <QVariantMap>
#include <cmath>

namespace reports {

namespace {

constexpr double kTitleY = 20;
constexpr double kHeaderY = 55;
constexpr double kGridTop = 90;
constexpr double kRowHeight = 40;
// Room for six rows, 90 + 240 = 330, is kept even when the month has five, so the touch area has
// the same size for every month.
constexpr double kHeight = kGridTop + 6 * kRowHeight;

const char* const kWeekdays[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Sunday 1 .. Saturday 7.
int weekdayNumber(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Carries over the year's end in both directions: December 2024 plus 1 becomes month 13, then
// January 2025; January minus 1 becomes month 0, then December of the year before.
void step(int& month, int& year, int by) {
    month += by;
    while (month > 12) {
        month -= 12;
        ++year;
    }
    while (month < 1) {
        month += 12;
        --year;
    }
}

} // namespace

// The month is clamped because later code builds dates from it and indexes the name table with it.
// An empty callback is replaced by one that does nothing, so onSelectDay() can call it without a
// check.
NewCalendarView::NewCalendarView(Deps deps, plat::Group* parent, Date chosen, int month, int year, Callback onDay)
    : deps_(std::move(deps)), chosen_(chosen), month_(std::clamp(month, 1, 12)), year_(year),
      onDay_(onDay ? std::move(onDay) : Callback([](int, int, int) {})), scope_(deps_.scheduler, deps_.transitions) {
    plat::Display& d = deps_.display;
    // Wider than the screen by 20, which leaves a gap between neighbouring pages and keeps them
    // fully outside the screen while pages_ rests at 0.
    pageWidth_ = d.contentWidth() + 20;
    group_ = d.newGroup(parent);
    group_->id = QStringLiteral("calendar");
    touchArea_ = d.newRect(group_, d.contentWidth() / 2, kHeight / 2, d.contentWidth(), kHeight);
    touchArea_->id = QStringLiteral("calendarTouch");
    touchArea_->setFillColor(0, 0, 0, 0);
    touchArea_->setStrokeWidth(0);
    touchArea_->addTouchListener([this](plat::TouchEvent& e) { return onTouch(e); });
    touchArea_->addTapListener([](plat::TapEvent&) { return true; });
    initObject();
}

NewCalendarView::~NewCalendarView() {
    scope_.cancelAll();
    if (group_) group_->removeSelf();
}

int NewCalendarView::weeksOf(int month, int year) {
    const QDate first(year, month, 1);
    // The grid needs the leading days plus the month's days, that is days + weekday - 1 cells, and
    // five rows hold 35. March 2025 has 31 days and starts on a Saturday (7): 38 is above 36, so
    // six rows. A February of 28 days starting on Sunday would fit four rows but still gets five.
    return first.daysInMonth() + weekdayNumber(first) > 36 ? 6 : 5;
}

QString NewCalendarView::monthName(int month) {
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
}

// Also the way to refresh after month_ or year_ changes. The new pages_ group starts at x 0, so
// the page in built_[1] is the one on screen; onSelectDay() depends on that index.
void NewCalendarView::initObject() {
    clean();
    plat::Display& d = deps_.display;
    pages_ = d.newGroup(group_);
    pages_->id = QStringLiteral("calendarPages");
    for (int i = 0; i < 3; ++i) {
        int m = month_, y = year_;
        step(m, y, i - 1);
        built_[size_t(i)] = buildPage(m, y, (i - 1) * pageWidth_);
    }
}

// Resetting built_ along with the group drops the marks too: a picked circle does not survive a
// page turn, while the chosen one is drawn again from chosen_.
void NewCalendarView::clean() {
    if (pages_) pages_->removeSelf();
    pages_ = nullptr;
    built_ = {};
}

NewCalendarView::Page NewCalendarView::buildPage(int month, int year, double x) {
    plat::Display& d = deps_.display;
    const double W = d.contentWidth();
    const double cell = (W - 20) / 7;
    Page page;
    page.month = month;
    page.year = year;
    page.group = d.newGroup(pages_);
    page.group->setX(x);
    // Only the middle page gets ids. Neighbouring pages repeat the same day numbers, so giving
    // them ids too would make "calendarDay5" ambiguous.
    const bool shown = month == month_ && year == year_;
    if (shown) page.group->id = QStringLiteral("calendarShown");

    auto* title = d.newText(page.group, monthName(month) + QLatin1Char(' ') + QString::number(year), W / 2, kTitleY,
                            deps_.font, 18);
    if (shown) title->id = QStringLiteral("calendarTitle");
    for (int c = 0; c < 7; ++c) {
        auto* t = d.newText(page.group, QString::fromLatin1(kWeekdays[c]), 10 + cell * (c + 0.5), kHeaderY, deps_.font, 11);
        t->setFillColor(0.75, 0.72, 0.9);
    }

    const QDate first(year, month, 1);
    const int lead = weekdayNumber(first) - 1;   // days of the previous month in the first week
    // The grid begins on the Sunday on or before the 1st. For March 2025 lead is 6, so start is 23
    // February and the 42 cells run to 5 April.
    const QDate start = first.addDays(-lead);
    const int cells = 7 * weeksOf(month, year);
    for (int i = 0; i < cells; ++i) {
        const QDate day = start.addDays(i);
        const double cx = 10 + cell * (i % 7 + 0.5), cy = kGridTop + kRowHeight * (i / 7 + 0.5);
        const bool inMonth = day.month() == month && day.year() == year;
        // Not limited to inMonth: today is ringed in the grey lead or tail cells of a neighbouring
        // month as well. The circles are created before the label so that the number is drawn over
        // them.
        if (day == deps_.today) {
            auto* ring = d.newCircle(page.group, cx, cy, 16);
            ring->setFillColor(0.6, 0.6, 0.6, 0.25);
            ring->setStrokeWidth(0);
            if (shown) ring->id = QStringLiteral("calendarToday");
        }
        if (inMonth && day.day() == chosen_.day && month == chosen_.month && year == chosen_.year) {
            page.chosenMark = d.newCircle(page.group, cx, cy, 16);
            page.chosenMark->setFillColor(0.55, 0.2, 0.85, 0.4);
            page.chosenMark->setStrokeWidth(0);
            if (shown) page.chosenMark->id = QStringLiteral("calendarChosen");
        }
        auto* label = d.newText(page.group, QString::number(day.day()), cx, cy, deps_.font, 15);
        if (!inMonth) {
            label->setFillColor(0.5, 0.5, 0.55);
            continue;
        }
        // A touch that ends on a day of the shown month picks it (onTouch).
        if (shown) label->id = QStringLiteral("calendarDay%1").arg(day.day());
    }
    return page;
}

// Moves the picked mark and reports the day, but leaves chosen_ as it was. The mark is placed with
// the same cell formula as buildPage(): 14 March 2025 has index 6 + 13 = 19, hence column 5 and
// row 2.
void NewCalendarView::onSelectDay(int day) {
    Page& page = built_[1];
    if (!page.group || day < 1 || day > QDate(year_, month_, 1).daysInMonth()) return;
    plat::Display& d = deps_.display;
    const double cell = (d.contentWidth() - 20) / 7;
    const QDate date(year_, month_, day);
    const int index = weekdayNumber(QDate(year_, month_, 1)) - 1 + day - 1;
    if (page.pickedMark) page.pickedMark->removeSelf();
    page.pickedMark = d.newCircle(page.group, 10 + cell * (index % 7 + 0.5), kGridTop + kRowHeight * (index / 7 + 0.5), 16);
    page.pickedMark->setFillColor(0.55, 0.2, 0.85, 0.4);
    page.pickedMark->setStrokeWidth(0);
    page.pickedMark->id = QStringLiteral("calendarPicked");
    // The labels already exist at this point, so the new circle has to go behind them to leave the
    // number readable.
    page.pickedMark->toBack();
    if (page.chosenMark) page.chosenMark->setVisible(false);
    onDay_(date.day(), date.month(), date.year());
}

bool NewCalendarView::onTouch(const plat::TouchEvent& e) {
    if (sliding_ || !pages_) return true;
    if (e.phase == QLatin1String("began")) {
        // Focus keeps the rest of this touch coming to the rectangle even if the finger leaves it;
        // it is given back below for every phase other than "began" and "moved".
        deps_.display.setFocus(touchArea_, e.id);
        dragging_ = true;
        dragStartX_ = e.x;
        return true;
    }
    if (!dragging_) return true;
    const double dx = e.x - dragStartX_;
    if (e.phase == QLatin1String("moved")) {
        pages_->setX(dx);
        return true;
    }
    deps_.display.setFocus(nullptr, e.id);
    dragging_ = false;
    // A touch that moved less than 10 in both directions is a pick. Any small shift of the pages
    // is undone first, so the grid is back in place when the day is marked.
    if (e.phase == QLatin1String("ended") && std::abs(dx) < 10 && std::abs(e.y - e.yStart) < 10) {
        pages_->setX(0);
        pickAt(e.x, e.y);
        return true;
    }
    // A drag of -75 turns to the next month and one of 75 to the previous. Anything up to 60
    // either way, or a touch that ends in another phase such as a cancel, slides the pages back.
    if (e.phase == QLatin1String("ended") && dx < -kSwipeThreshold) nextObject();
    else if (e.phase == QLatin1String("ended") && dx > kSwipeThreshold) prevObject();
    else cancelMove();
    return true;
}

void NewCalendarView::pickAt(double x, double y) {
    // Converted through group_ because the calendar can sit inside a shifted parent, as in the
    // overlay, where the panel starts a fifth of the screen down.
    const QPointF p = group_->contentToLocal(x, y);
    const double cell = (deps_.display.contentWidth() - 20) / 7;
    // Floor matters left of or above the grid: -0.5 becomes -1 and is rejected, where a plain cast
    // would give 0 and pick from the first column or row.
    const int col = int(std::floor((p.x() - 10) / cell));
    const int row = int(std::floor((p.y() - kGridTop) / kRowHeight));
    if (col < 0 || col > 6 || row < 0 || row >= weeksOf(month_, year_)) return;
    // Inverse of the index in onSelectDay(). In March 2025, row 2 and column 5 give 14 + 5 - 6 + 1
    // = 14, while the first cell gives -5, a day of February, and is ignored by the range check.
    const int day = row * 7 + col - (weekdayNumber(QDate(year_, month_, 1)) - 1) + 1;
    if (day >= 1 && day <= QDate(year_, month_, 1).daysInMonth()) onSelectDay(day);
}

void NewCalendarView::nextObject() { slide(-pageWidth_, 1); }
void NewCalendarView::prevObject() { slide(pageWidth_, -1); }
void NewCalendarView::cancelMove() { slide(0, 0); }

// toX and monthStep must agree in sense: pages move left (negative) for a later month. The slide
// starts from wherever the drag left the pages.
void NewCalendarView::slide(double toX, int monthStep) {
    if (!pages_ || sliding_) return;
    sliding_ = true;
    plat::TransitionParams p;
    p.time = kSlideMs;
    p.props = {{plat::Prop::X, toX}};
    p.easing = plat::easing::outSine;
    // sliding_ is cleared first so that touches work again in either case. After a page turn the
    // rebuilt middle page stands where the neighbour has just arrived, so the swap shows no jump.
    p.onComplete = [this, monthStep](plat::DisplayObject*) {
        sliding_ = false;
        if (monthStep == 0) return;
        step(month_, year_, monthStep);
        initObject();
    };
    scope_.to(pages_, p);
}

// --------------------------------------------------------------- the overlay

CalendarPopup::CalendarPopup(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

CalendarPopup::~CalendarPopup() = default;

plat::Group* NewCalendarView::drawPanel(plat::Display& d, plat::Group* parent) {
    auto* panel = d.newGroup(parent);
    panel->setY(d.contentHeight() * 0.2);
    // Centred at 165 and 340 high, the card reaches from -5 to 335 and so leaves a margin of 5
    // above and below the 330 high calendar.
    auto* card = d.newRoundedRect(panel, d.contentWidth() / 2, 165, d.contentWidth() - 10, 340, 10);
    card->setFillColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    card->addTouchListener([](plat::TouchEvent&) { return true; });   // a touch on the card is no touch outside
    card->addTapListener([](plat::TapEvent&) { return true; });
    return panel;
}

// No day callback is passed, so a pick here only moves the mark. Today is read once, at creation,
// and serves as the ringed day, the chosen day and the starting month.
void CalendarPopup::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    auto* backdrop = d.newRect(&view, W / 2, H / 2, W, H);
    backdrop->id = QStringLiteral("calendarBackdrop");
    backdrop->setFillColor(0, 0, 0, 0.5);
    backdrop->addTapListener([this](plat::TapEvent&) {
        scope_.performWithDelay(100, [this] { deps_.platform.scenes().hideOverlay(); });
        return true;
    });
    backdrop->addTouchListener([](plat::TouchEvent&) { return true; });
    plat::Group* panel = NewCalendarView::drawPanel(d, &view);
    const QDate today = deps_.platform.scheduler().nowLocal().date();
    calendar_ = std::make_unique<NewCalendarView>(
        NewCalendarView::Deps{.display = d,
                              .scheduler = deps_.platform.scheduler(),
                              .transitions = deps_.platform.transitions(),
                              .today = today,
                              .font = deps_.font},
        panel, NewCalendarView::Date{today.day(), today.month(), today.year()}, today.month(), today.year());
    if (deps_.toolkit) deps_.toolkit->setVisibleGlobalGrp(false);
}

// Cancelling drops a backdrop tap whose 100 ms are still running, which would otherwise ask for an
// overlay to be hidden again after this one has gone. The bar hidden in create() is brought back
// here.
void CalendarPopup::hide(const QString& phase) {
    if (phase != QLatin1String("will")) return;
    scope_.cancelAll();
    if (deps_.toolkit) deps_.toolkit->setVisibleGlobalGrp(true);
}

} // namespace reports
