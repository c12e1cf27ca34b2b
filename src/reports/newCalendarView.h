#pragma once
// A month calendar for picking a day: three month pages side by side (the
// previous, the shown and the next month), paged by a drag, weeks starting
// on Sunday, today's date ringed faintly and the chosen date in purple.
// Also the calendar overlay, a calendar over a dark backdrop.
#include "platform/display.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace plat {
class Platform;
}
namespace tavrik {
class TavrikLib;
}

namespace reports {

class NewCalendarView {
public:
    struct Date {
        int day = 1, month = 1, year = 2000;
    };
    using Callback = std::function<void(int day, int month, int year)>;
    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::Transitions& transitions;
        QDate today;                                   // ringed wherever it shows
        QString font = QStringLiteral("Lexend-Regular.ttf");
    };
    static constexpr int kSwipeThreshold = 60;    // pixels of drag that turn the page
    static constexpr int kSlideMs = 200;

    // The calendar, in parent, on month/year, with `chosen` marked; a missing
    // callback does nothing.
    NewCalendarView(Deps deps, plat::Group* parent, Date chosen, int month, int year, Callback onDay = {});
    ~NewCalendarView();
    NewCalendarView(const NewCalendarView&) = delete;
    NewCalendarView& operator=(const NewCalendarView&) = delete;

    plat::Group* group() const { return group_.data(); }
    int shownMonth() const { return month_; }
    int shownYear() const { return year_; }
    double pageWidth() const { return pageWidth_; }
    bool isSliding() const { return sliding_; }

    // Slide the next or the previous month in, or the pages back into place.
    void nextObject();
    void prevObject();
    void cancelMove();
    // Builds the three pages around the shown month; clean removes them.
    void initObject();
    void clean();
    // A day of the shown month was picked (a tap ends on it).
    void onSelectDay(int day);

    // The dark card a calendar sits on, in parent, a fifth of the screen
    // down: the group to make the calendar in.
    static plat::Group* drawPanel(plat::Display& d, plat::Group* parent);

    // The number of weeks a month's grid has: 5, or 6 when the month's days
    // plus its first day's weekday (Sunday 1 .. Saturday 7) are above 36.
    static int weeksOf(int month, int year);
    // The full English name of a month, 1 to 12.
    static QString monthName(int month);

private:
    struct Page {
        QPointer<plat::Group> group;
        QPointer<plat::Circle> chosenMark;
        QPointer<plat::Circle> pickedMark;
        int month = 1, year = 2000;
    };
    Page buildPage(int month, int year, double x);
    void slide(double toX, int monthStep);
    bool onTouch(const plat::TouchEvent& e);
    void pickAt(double x, double y);

    Deps deps_;
    QPointer<plat::Group> group_;
    QPointer<plat::Group> pages_;
    QPointer<plat::Rect> touchArea_;
    Date chosen_;
    int month_, year_;
    Callback onDay_;
    std::array<Page, 3> built_;
    double pageWidth_ = 340;
    double dragStartX_ = 0;
    bool dragging_ = false;
    bool sliding_ = false;
    plat::Scope scope_;   // last: the slides end with the calendar
};

// The calendar overlay: a black backdrop at half opacity over the screen,
// the main screen's bottom bar hidden while it shows, and the calendar on
// the current month with today chosen. A tap on the backdrop hides it 100 ms
// later.
class CalendarPopup : public plat::Scene {
public:
    static constexpr const char* kSceneName = "calendar_popup";
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib* toolkit = nullptr;     // the bottom bar's visibility
        QString font = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit CalendarPopup(Deps deps);
    ~CalendarPopup() override;
    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    NewCalendarView* calendar() const { return calendar_.get(); }

private:
    Deps deps_;
    std::unique_ptr<NewCalendarView> calendar_;
    plat::Scope scope_;
};

} // namespace reports
