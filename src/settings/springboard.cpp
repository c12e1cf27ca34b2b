/*
 * Lays the pages side by side in one content group inside a clipped view and scrolls by moving
 * that group, so page n rests at x = -(n - 1) * pageWidth_. The surface and the page rectangles
 * share one listener that feeds onTouch: a move shifts the content directly, and the end of the
 * touch asks targetPage for a page and hands it to goToPage. page_ changes only when a scroll
 * finishes, so until then it still names the page being left.
 */
#include "settings/springboard.h"

#include "platform/display.h"
#include "platform/platform.h"
#include "platform/transition.h"

#include <cmath>

namespace settings {

Springboard::Springboard(plat::Platform& platform, plat::Group* parent, double pageWidth, double pageHeight, int pages,
                         std::function<void(Springboard&)> onScrollComplete, Options options)
    : platform_(platform),
      pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      pages_(std::max(1, pages)),
      onScrollComplete_(std::move(onScrollComplete)),
      options_(options),
      scope_(platform) {
    plat::Display& d = platform.display();
    view_ = d.newGroup(parent);
    view_->id = QStringLiteral("springboard");
    view_->setClip(QRectF(0, 0, pageWidth_, pageHeight_));
    // The touch surface under the pages: every phase of a touch is the pager's.
    auto* surface = d.newRect(view_, pageWidth_ / 2, pageHeight_ / 2, pageWidth_, pageHeight_);
    surface->id = QStringLiteral("springboardSurface");
    surface_ = surface;
    // A colour with fewer than three components counts as none, and the surface is then fully
    // transparent.
    if (options_.backgroundColor && options_.backgroundColor->size() >= 3) {
        const std::vector<double>& c = *options_.backgroundColor;
        surface->setFillColor(c[0], c[1], c[2]);
    } else {
        surface->setFillColor(0, 0, 0, 0);
    }
    content_ = d.newGroup(view_);
    content_->id = QStringLiteral("springboardContent");
    for (int n = 1; n <= pages_; ++n) {
        plat::Group* g = d.newGroup(content_);
        g->id = QStringLiteral("springboardPage%1").arg(n);
        // With pages 320 wide, page 3 sits at x = 640.
        g->setPos((n - 1) * pageWidth_, 0);
        // Each page takes the touches that fall on it, so drags start anywhere.
        auto* hit = d.newRect(g, pageWidth_ / 2, pageHeight_ / 2, pageWidth_, pageHeight_);
        hit->setFillColor(0, 0, 0, 0);
        hit->hitTestable = true;
    }
    auto listener = [this](plat::TouchEvent& e) {
        onTouch(e.phase, e.x, e.xStart, e.id);
        return true;
    };
    surface->addTouchListener(listener);
    // child(0) is the hit rectangle because nothing else has been put into the page groups yet;
    // content drawn into a page before this loop could take that place.
    for (int n = 1; n <= pages_; ++n) pageGroup(n)->child(0)->addTouchListener(listener);
}

plat::Group* Springboard::pageGroup(int n) const {
    if (!content_ || n < 1 || n > pages_) return nullptr;
    return qobject_cast<plat::Group*>(content_->findById(QStringLiteral("springboardPage%1").arg(n), false));
}

double Springboard::offset() const { return content_ ? -content_->x() : 0; }

// With pages 320 wide, a slow touch ending at offset 500 gives whole = 1 and rest = 180, more than
// 160, so page 3; a rest of exactly half stays on the lower page. A flick backwards from page 1
// gives 0, hence nothing.
std::optional<int> Springboard::targetPage(int current, int pages, qint64 durationMs, double travel, double offset,
                                           double pageWidth) {
    int target = 0;
    if (durationMs <= kFlickMs && std::abs(travel) >= kFlickTravel) {
        target = travel > 0 ? current + 1 : current - 1;
    } else if (pageWidth > 0) {
        const double whole = std::floor(offset / pageWidth);
        const double rest = offset - whole * pageWidth;
        target = int(whole) + 1 + (rest > pageWidth / 2 ? 1 : 0);
    }
    if (target < 1 || target > pages) return std::nullopt;
    return target;
}

bool Springboard::onTouch(const QString& phase, double x, double xStart, int touchId) {
    plat::Display& d = platform_.display();
    plat::Scheduler& clock = platform_.scheduler();
    if (phase == QLatin1String("began")) {
        touchTime_ = clock.getTimer();
        dragStartX_ = content_ ? content_->x() : 0;
        // The rest of the touch is the pager's, wherever the finger goes.
        d.setFocus(surface_, touchId);
        return true;
    }
    if (phase == QLatin1String("moved")) {
        // A move with no recorded start takes its time and base position here, so the drag does
        // not build on the x left from an earlier touch.
        if (!touchTime_) {
            touchTime_ = clock.getTimer();
            dragStartX_ = content_ ? content_->x() : 0;
        }
        // Computed from the start position each time, not added to the current x, so repeated
        // moves do not accumulate.
        if (content_) content_->setX(dragStartX_ + (x - xStart));
        return true;
    }
    // Every phase other than "began" and "moved" ends the touch here.
    d.setFocus(nullptr, touchId);
    const qint64 duration = touchTime_ ? clock.getTimer() - *touchTime_ : 0;
    touchTime_.reset();
    const double travel = xStart - x;   // positive: the finger moved left
    const std::optional<int> target = targetPage(page_, pages_, duration, travel, offset(), pageWidth_);
    // Without a target the content scrolls back to page_, and the after-scroll function still
    // runs.
    goToPage(target.value_or(page_));
    return true;
}

void Springboard::goToPage(int page, std::optional<int> ms) {
    if (!content_ || page < 1 || page > pages_) return;
    const int time = ms.value_or(options_.time);
    // page_ is set first, so the after-scroll function already sees the new page.
    auto done = [this, page] {
        page_ = page;
        if (onScrollComplete_) onScrollComplete_(*this);
    };
    const double x = -(page - 1) * pageWidth_;
    // With no duration the jump is immediate, and the after-scroll function runs before goToPage
    // returns.
    if (time <= 0) {
        content_->setX(x);
        done();
        return;
    }
    plat::TransitionParams p;
    p.time = time;
    p.props = {{plat::Prop::X, x}};
    p.easing = plat::easing::outQuad;
    p.onComplete = [done](plat::DisplayObject*) { done(); };
    scope_.to(content_, p);
}

} // namespace settings
