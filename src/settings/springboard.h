#pragma once
// The horizontal pager of the onboarding introduction: pages of one width
// side by side in a clipped view. A finger drags the pages; at the touch's
// end a flick (at most 300 ms and at least 30 px) turns one page, anything
// else settles on the nearest page; a target outside the pages scrolls back
// to the current one. Every scroll ends with the after-scroll function.
#include "platform/scope.h"

#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

namespace plat {
class DisplayObject;
class Display;
class Group;
class Platform;
} // namespace plat

namespace settings {

struct SpringboardOptions {
    std::optional<std::vector<double>> backgroundColor;   // red, green, blue 0..1
    int time = 500;                                       // ms of a scroll
};

class Springboard {
public:
    static constexpr int kFlickMs = 300;
    static constexpr double kFlickTravel = 30;

    using Options = SpringboardOptions;

    // Builds the pager into parent; the current page is 1.
    Springboard(plat::Platform& platform, plat::Group* parent, double pageWidth, double pageHeight, int pages,
                std::function<void(Springboard&)> onScrollComplete, Options options = {});
    Springboard(const Springboard&) = delete;
    Springboard& operator=(const Springboard&) = delete;

    // The group of page n (1-based) to draw into, from (0, 0) to the page's size.
    plat::Group* pageGroup(int n) const;
    // Scrolls to the page in ms (the pager's time when none is given), then
    // makes it current and calls the after-scroll function.
    void goToPage(int page, std::optional<int> ms = std::nullopt);

    int page() const { return page_; }
    int pages() const { return pages_; }
    double pageWidth() const { return pageWidth_; }
    // The content's leftward scroll distance.
    double offset() const;
    plat::Group* view() const { return view_; }

    // The page a touch's end settles on: a flick turns one page from the
    // current one, anything else goes to the page nearest to the offset;
    // nothing when that lies outside 1..pages (scroll back to the current).
    static std::optional<int> targetPage(int current, int pages, qint64 durationMs, double travel, double offset,
                                         double pageWidth);

private:
    bool onTouch(const QString& phase, double x, double xStart, int touchId);

    plat::Platform& platform_;
    double pageWidth_, pageHeight_;
    int pages_;
    int page_ = 1;
    std::function<void(Springboard&)> onScrollComplete_;
    Options options_;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> content_;
    QPointer<plat::DisplayObject> surface_;
    std::optional<qint64> touchTime_;
    double dragStartX_ = 0;   // the content's x when the touch began
    plat::Scope scope_;       // last: the scrolls
};

} // namespace settings
