/*
 * Lets a finger drag a clipped content group, lets it glide and spring back after release, and
 * builds a list of touchable rows on top. onTouch() turns a drag into offsets and timed samples;
 * on release these give a velocity that onFrame() plays out, and the same frame listener runs
 * timed scrolls. Offsets are 0 at the top left and go down to minX() and minY(). The table view
 * follows touches through the virtual hooks that onTouch() and takeFocus() call.
 */
#include "platform/widget_scroll.h"

#include <algorithm>
#include <cmath>

namespace plat {

namespace {
constexpr double kScrollSlop = 8.0;         // content units before a touch scrolls
constexpr qint64 kVelocityWindowMs = 100;   // samples that give the release velocity
constexpr double kStopSpeed = 0.02;         // content units per ms
constexpr double kFrameMs = 1000.0 / 60.0;  // the unit the friction is given in
constexpr int kPressDelayMs = 110;          // a row shows "press" after being held this long
constexpr double kSwipeDistance = 30.0;

void fillOf(DisplayObject* o, const QColor& c) { o->setFillColor(c.redF(), c.greenF(), c.blueF(), c.alphaF()); }

// Starts fast and slows to a halt: half the time covers 1 - 0.5 * 0.5 = 0.75 of the way.
double easeOut(double t) { return 1 - (1 - t) * (1 - t); }
} // namespace

// ---------------------------------------------------------------- ScrollView

ScrollView* ScrollView::create(Display& display, Group* parent, ScrollViewOptions options) {
    return new ScrollView(display, parent, std::move(options));
}

ScrollView::ScrollView(Display& d, Group* parent, ScrollViewOptions o) : Control(d, parent, o.id), opts_(std::move(o)) {
    group_->setPos(opts_.left, opts_.top);
    group_->setClip(QRectF(0, 0, opts_.width, opts_.height));
    auto* bg = d.newRect(group_, 0, 0, opts_.width, opts_.height);
    bg->setAnchor(0, 0);
    fillOf(bg, opts_.background);
    content_ = d.newGroup(group_);
    group_->addTouchListener([this](TouchEvent& e) { return onTouch(e); });
}

double ScrollView::contentExtentX() const {
    if (opts_.scrollWidth > 0) return opts_.scrollWidth;
    double right = 0;
    for (const DisplayObject* c : content_->children())
        right = std::max(right, content_->contentToLocal(c->contentBounds().right(), c->contentBounds().bottom()).x());
    return right;
}

double ScrollView::contentExtentY() const {
    if (opts_.scrollHeight > 0) return opts_.scrollHeight;
    double bottom = 0;
    for (const DisplayObject* c : content_->children())
        bottom = std::max(bottom, content_->contentToLocal(c->contentBounds().right(), c->contentBounds().bottom()).y());
    return bottom;
}

// The lowest offset allowed. Content 1000 wide in a view 320 wide gives -680; content narrower
// than the view gives 0. It is never above 0, which keeps the clamps between minX() and 0 valid.
double ScrollView::minX() const { return std::min(0.0, opts_.width - contentExtentX()); }
double ScrollView::minY() const { return std::min(0.0, opts_.height - contentExtentY()); }

void ScrollView::moveContent(double x, double y) {
    cx_ = x;
    cy_ = y;
    content_->setPos(x, y);
}

bool ScrollView::scrollsFor(double dx, double dy) const {
    if (locked_) return false;
    const bool h = !opts_.horizontalScrollDisabled && std::abs(dx) >= kScrollSlop;
    const bool v = !opts_.verticalScrollDisabled && std::abs(dy) >= kScrollSlop;
    return h || v;
}

void ScrollView::notify(const QString& phase, const TouchEvent* e, const QString& direction) {
    if (!opts_.listener) return;
    ScrollEvent se;
    se.phase = phase;
    se.target = this;
    if (e) {
        se.x = e->x;
        se.y = e->y;
        se.xStart = e->xStart;
        se.yStart = e->yStart;
        se.id = e->id;
    }
    se.limitReached = !direction.isEmpty();
    se.direction = direction;
    call("scroll view", [&] { opts_.listener(se); });
}

void ScrollView::takeFocus(const TouchEvent& e) {
    stopMomentum();
    tracking_ = true;
    touchId_ = e.id;
    display_.setFocus(group_, e.id);
    // Sets the start back by the travel already made, so the content doesn't jump: with cy_ at -50
    // and the finger 12 down, startCy_ becomes -62, and the next move with dy 12 gives -50 again.
    startCx_ = cx_ - (opts_.horizontalScrollDisabled ? 0 : e.x - e.xStart);
    startCy_ = cy_ - (opts_.verticalScrollDisabled ? 0 : e.y - e.yStart);
    samples_.clear();
    samples_.push_back({display_.scheduler().getTimer(), cx_, cy_});
    scrolled_ = true;
    scrollStarted();
}

bool ScrollView::onTouch(TouchEvent& e) {
    const qint64 now = display_.scheduler().getTimer();
    if (e.phase == QLatin1String("began")) {
        // Read before stopMomentum(), which clears the listener that isMoving() looks at.
        const bool wasMoving = isMoving();
        stopMomentum();
        tracking_ = true;
        scrolled_ = false;
        touchId_ = e.id;
        startCx_ = cx_;
        startCy_ = cy_;
        samples_.clear();
        samples_.push_back({now, cx_, cy_});
        display_.setFocus(group_, e.id);
        touchBegan(e, wasMoving);
        notify(e.phase, &e);
        return true;
    }
    if (!tracking_ || e.id != touchId_) return false;
    const double dx = e.x - e.xStart, dy = e.y - e.yStart;
    if (e.phase == QLatin1String("moved")) {
        if (!scrolled_ && scrollsFor(dx, dy)) {
            scrolled_ = true;
            scrollStarted();
        }
        if (scrolled_ && !locked_) {
            // Halves the whole distance past the edge, not each step, as raw is counted from the
            // start of the drag. With lo at -520, raw -600 gives -560 and raw 40 gives 20;
            // dragging back retraces the same path.
            auto band = [this](double raw, double lo) {
                if (raw > 0) return opts_.isBounceEnabled ? raw * 0.5 : 0.0;
                if (raw < lo) return opts_.isBounceEnabled ? lo + (raw - lo) * 0.5 : lo;
                return raw;
            };
            const double x = opts_.horizontalScrollDisabled ? cx_ : band(startCx_ + dx, minX());
            const double y = opts_.verticalScrollDisabled ? cy_ : band(startCy_ + dy, minY());
            moveContent(x, y);
            samples_.push_back({now, x, y});
            std::erase_if(samples_, [&](const Sample& s) { return now - s.t > kVelocityWindowMs; });
        } else if (!scrolled_) {
            touchMovedWithoutScroll(e);
        }
        notify(e.phase, &e);
        return true;
    }
    // "ended" or "cancelled"
    tracking_ = false;
    display_.setFocus(nullptr, e.id);
    const bool cancelled = e.phase == QLatin1String("cancelled");
    vx_ = vy_ = 0;
    if (scrolled_) {
        // Needed again here for a finger that rested before lifting: no moves came in to age the
        // samples, so fewer than two remain now and the content isn't thrown.
        std::erase_if(samples_, [&](const Sample& s) { return now - s.t > kVelocityWindowMs; });
        if (samples_.size() >= 2) {
            const Sample& a = samples_.front();
            const Sample& b = samples_.back();
            if (b.t > a.t) {
                vx_ = (b.x - a.x) / double(b.t - a.t);
                vy_ = (b.y - a.y) / double(b.t - a.t);
            }
        }
        // Runs even at speed 0, since content dragged past an edge still has to spring back. With
        // nothing left to do, onFrame() ends the motion on its first frame.
        startMomentum();
    }
    touchFinished(e, scrolled_, cancelled);
    notify(e.phase, &e);
    return true;
}

void ScrollView::startMomentum() {
    hitX_ = hitY_ = false;
    lastFrame_ = display_.scheduler().getTimer();
    if (!frameListener_)
        frameListener_ = scope_.addEnterFrame([this](const FrameEvent& f) { onFrame(f.time); });
}

// Ends a glide and a timed scroll alike. A pending completion callback is dropped, not run.
void ScrollView::stopMomentum() {
    scope_.removeEnterFrame(frameListener_);
    frameListener_ = 0;
    vx_ = vy_ = 0;
    animating_ = false;
    animDone_ = nullptr;
}

void ScrollView::onFrame(qint64 now) {
    if (!alive()) return;
    const double dt = double(std::max<qint64>(1, now - lastFrame_));
    lastFrame_ = now;
    if (animating_) {
        const double t = animMs_ > 0 ? std::clamp(double(now - animStart_) / animMs_, 0.0, 1.0) : 1.0;
        const QPointF p = animFrom_ + (animTo_ - animFrom_) * easeOut(t);
        moveContent(p.x(), p.y());
        if (t >= 1.0) {
            // Taken out first because stopMomentum() clears animDone_, and run last so that a
            // scroll it starts isn't stopped here.
            auto done = std::move(animDone_);
            stopMomentum();
            if (done) call("scroll view", done);
        }
        return;
    }
    // One axis: free motion with friction inside the bounds, a spring back outside.
    auto axis = [&](double pos, double& v, double lo, bool& hit, const char* before, const char* after) {
        // Past an edge the speed halves each frame while the gap shrinks by dt / 90: at 18 ms a
        // fifth of it closes. Closer than 0.5 it snaps to the edge, which easing alone would only
        // approach.
        if (pos > 0 || pos < lo) {
            const double target = pos > 0 ? 0.0 : lo;
            if (!hit) {
                hit = true;
                notify(QString(), nullptr, QString::fromLatin1(pos > 0 ? before : after));
            }
            if (!opts_.isBounceEnabled) {
                v = 0;
                return target;
            }
            v *= 0.5;
            pos += v * dt;
            const double next = pos + (target - pos) * std::min(1.0, dt / 90.0);
            return std::abs(next - target) < 0.5 ? target : next;
        }
        pos += v * dt;
        // The exponent keeps the slowdown independent of the frame rate: a frame of 33.3 ms
        // applies the friction factor twice.
        v *= std::pow(opts_.friction, dt / kFrameMs);
        if (std::abs(v) < kStopSpeed) v = 0;
        return pos;
    };
    const double x = opts_.horizontalScrollDisabled ? cx_ : axis(cx_, vx_, minX(), hitX_, "right", "left");
    const double y = opts_.verticalScrollDisabled ? cy_ : axis(cy_, vy_, minY(), hitY_, "down", "up");
    moveContent(x, y);
    // Resting past an edge isn't enough to stop, as the content still has to return. A disabled
    // axis has equal samples, so its speed is already 0.
    const bool inBounds = x <= 0 && x >= minX() - 1e-9 && y <= 0 && y >= minY() - 1e-9;
    if (vx_ == 0 && vy_ == 0 && inBounds) stopMomentum();
}

// Replaces any motion under way. The target is clamped, so -700 with minY() at -520 goes to -520.
// With ms at 0 or below, onComplete runs before this returns.
void ScrollView::scrollToPosition(double x, double y, int ms, std::function<void()> onComplete) {
    stopMomentum();
    const double tx = opts_.horizontalScrollDisabled ? cx_ : std::clamp(x, minX(), 0.0);
    const double ty = opts_.verticalScrollDisabled ? cy_ : std::clamp(y, minY(), 0.0);
    if (ms <= 0) {
        moveContent(tx, ty);
        if (onComplete) call("scroll view", onComplete);
        return;
    }
    animating_ = true;
    animStart_ = display_.scheduler().getTimer();
    animMs_ = ms;
    animFrom_ = QPointF(cx_, cy_);
    animTo_ = QPointF(tx, ty);
    animDone_ = std::move(onComplete);
    lastFrame_ = animStart_;
    frameListener_ = scope_.addEnterFrame([this](const FrameEvent& f) { onFrame(f.time); });
}

void ScrollView::scrollTo(const QString& edge, int ms, std::function<void()> onComplete) {
    double x = cx_, y = cy_;
    if (edge == QLatin1String("top")) y = 0;
    else if (edge == QLatin1String("bottom")) y = minY();
    else if (edge == QLatin1String("left")) x = 0;
    else if (edge == QLatin1String("right")) x = minX();
    scrollToPosition(x, y, ms, std::move(onComplete));
}

// ---------------------------------------------------------------- TableView

namespace {
ScrollViewOptions scrollOptionsOf(const TableViewOptions& o) {
    ScrollViewOptions s;
    s.id = o.id;
    s.left = o.left;
    s.top = o.top;
    s.width = o.width;
    s.height = o.height;
    s.horizontalScrollDisabled = true;
    s.background = o.background;
    s.friction = o.friction;
    s.listener = o.listener;
    return s;
}
} // namespace

TableView* TableView::create(Display& display, Group* parent, TableViewOptions options) {
    return new TableView(display, parent, std::move(options));
}

// The base options are copied out of o before topts_ takes it over, because base classes are
// initialised before members.
TableView::TableView(Display& d, Group* parent, TableViewOptions o)
    : ScrollView(d, parent, scrollOptionsOf(o)), topts_(std::move(o)) {}

// Relies on rows being stacked in order, so that the last one ends the content. As it replaces the
// measured extent, setScrollHeight() has no effect on a table.
double TableView::contentExtentY() const { return rows_.empty() ? 0 : rows_.back().y + rows_.back().h; }

void TableView::render(Row& r, int index) {
    if (r.group) r.group->removeSelf();
    r.group = display_.newGroup(content_);
    r.group->setPos(0, r.y);
    r.bg = display_.newRect(r.group, 0, 0, topts_.width, r.h);
    r.bg->setAnchor(0, 0);
    fillOf(r.bg, r.opts.rowColor);
    r.line = nullptr;
    if (!topts_.noLines) {
        // Half a unit up keeps the stroke inside the row: at height 40 it covers 39 to 40.
        r.line = display_.newLine(r.group, 0, r.h - 0.5, topts_.width, r.h - 0.5);
        r.line->setStrokeColor(r.opts.lineColor.redF(), r.opts.lineColor.greenF(), r.opts.lineColor.blueF());
        r.line->setStrokeWidth(1);
    }
    if (topts_.onRowRender) {
        RowRenderEvent ev{this, r.group, index, topts_.width, r.h, r.opts.params};
        call("table row render", [&] { topts_.onRowRender(ev); });
    }
}

// Stacks the rows again from the top without drawing them, so anything the app drew from a row's
// old index stays until reloadData().
void TableView::relayout() {
    double y = 0;
    for (Row& r : rows_) {
        r.y = y;
        if (r.group) r.group->setY(y);
        y += r.h;
    }
    // The list may have shrunk: going from 30 rows of 40 to 20 in a view 480 high moves minY()
    // from -720 to -320, and an offset of -700 is pulled to -320.
    moveContent(contentPosition().x(), std::clamp(contentPosition().y(), minY(), 0.0));
}

void TableView::insertRow(RowOptions row) {
    Row r;
    r.opts = std::move(row);
    r.h = r.opts.rowHeight > 0 ? r.opts.rowHeight : topts_.rowHeight;
    r.y = contentExtentY();
    rows_.push_back(std::move(r));
    render(rows_.back(), numRows());
}

void TableView::deleteRows(std::vector<int> indices) {
    // Highest first, so that removing a row doesn't shift those still to go. Duplicates are
    // dropped because a second pass would remove the row that moved into the gap.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (int i : indices) {
        if (i < 1 || i > numRows()) continue;
        // Done before the erase, as it clears the highlight by index; the app gets no event.
        // Otherwise the press moves up with its row: pressed 7, with 5 and 2 removed, ends as 5.
        if (i == pressed_) cancelPress();
        else if (i < pressed_) --pressed_;
        Row& r = rows_[size_t(i - 1)];
        if (r.group) r.group->removeSelf();
        rows_.erase(rows_.begin() + (i - 1));
    }
    relayout();
}

void TableView::deleteAllRows() {
    cancelPress();
    for (Row& r : rows_)
        if (r.group) r.group->removeSelf();
    rows_.clear();
    relayout();
}

void TableView::reloadData() {
    for (size_t i = 0; i < rows_.size(); ++i) render(rows_[i], int(i) + 1);
    // render() painted the plain row colour, so a press still held is shown again.
    if (pressShown_) highlight(pressed_, true);
}

void TableView::scrollToIndex(int index, int ms, std::function<void()> onComplete) {
    // A bad index returns without running onComplete. Rows near the end may stop short of the top,
    // since the offset is clamped to minY().
    if (index < 1 || index > numRows()) return;
    scrollToPosition(contentPosition().x(), -rows_[size_t(index - 1)].y, ms, std::move(onComplete));
}

Group* TableView::rowGroup(int index) const {
    return index >= 1 && index <= numRows() ? rows_[size_t(index - 1)].group : nullptr;
}

QVariantMap TableView::rowParams(int index) const {
    return index >= 1 && index <= numRows() ? rows_[size_t(index - 1)].opts.params : QVariantMap();
}

// The first test rejects points outside the clipped view, where rows exist but can't be seen. A
// row owns its top edge but not its bottom one: with rows of 40, y = 40 is row 2.
int TableView::rowAt(double x, double y) const {
    const QPointF v = group_->contentToLocal(x, y);
    if (v.x() < 0 || v.x() > opts_.width || v.y() < 0 || v.y() > opts_.height) return 0;
    const QPointF p = content_->contentToLocal(x, y);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (p.y() >= rows_[i].y && p.y() < rows_[i].y + rows_[i].h) return int(i) + 1;
    return 0;
}

void TableView::highlight(int index, bool on) {
    if (index < 1 || index > numRows()) return;
    Row& r = rows_[size_t(index - 1)];
    if (r.bg && !r.opts.isCategory) fillOf(r.bg, on ? r.opts.overColor : r.opts.rowColor);
}

void TableView::rowEvent(const QString& phase, int index) {
    if (!topts_.onRowTouch || index < 1 || index > numRows()) return;
    const Row& r = rows_[size_t(index - 1)];
    if (r.opts.isCategory) return;
    RowTouchEvent ev{phase, this, r.group, index, r.opts.params};
    call("table row touch", [&] { topts_.onRowTouch(ev); });
}

// Clears the press without an event, so callers that report it copy pressed_ and pressShown_
// first. The highlight goes off while pressed_ still names the row.
void TableView::cancelPress() {
    scope_.cancel(pressTimer_);
    pressTimer_ = {};
    if (pressShown_) highlight(pressed_, false);
    pressShown_ = false;
    pressed_ = 0;
}

void TableView::touchBegan(const TouchEvent& e, bool wasMoving) {
    cancelPress();
    if (wasMoving) return;   // the touch only stopped the list
    pressed_ = rowAt(e.x, e.y);
    if (!pressed_) return;
    pressTimer_ = scope_.performWithDelay(kPressDelayMs, [this] {
        pressTimer_ = {};
        if (!pressed_ || !alive()) return;
        pressShown_ = true;
        highlight(pressed_, true);
        rowEvent(QStringLiteral("press"), pressed_);
    });
}

// The app hears of a cancelled press only if it was told of the press.
void TableView::scrollStarted() {
    const int row = pressed_;
    const bool shown = pressShown_;
    cancelPress();
    if (shown) rowEvent(QStringLiteral("cancelled"), row);
}

void TableView::touchMovedWithoutScroll(const TouchEvent& e) {
    // A sideways finger is a swipe in the making, not a press.
    if (!pressShown_ && pressTimer_ && std::abs(e.x - e.xStart) >= kScrollSlop) {
        scope_.cancel(pressTimer_);
        pressTimer_ = {};
    }
}

void TableView::touchFinished(const TouchEvent& e, bool scrolled, bool cancelled) {
    const int row = pressed_;
    const bool shown = pressShown_;
    cancelPress();
    if (scrolled || !row) return;
    if (cancelled) {
        if (shown) rowEvent(QStringLiteral("cancelled"), row);
        return;
    }
    const double dx = e.x - e.xStart, dy = e.y - e.yStart;
    // Tested before the row check, so a swipe may end outside its row. The vertical limit matters
    // in a locked view, where a larger dy doesn't become a scroll. A dx of -40 with dy 3 gives
    // "swipeLeft".
    if (std::abs(dx) >= kSwipeDistance && std::abs(dy) < kScrollSlop) {
        rowEvent(dx < 0 ? QStringLiteral("swipeLeft") : QStringLiteral("swipeRight"), row);
        return;
    }
    if (rowAt(e.x, e.y) != row) {
        if (shown) rowEvent(QStringLiteral("cancelled"), row);
        return;
    }
    // A tap is a touch whose press was never shown: lifted before the delay ran out, or moved
    // sideways first.
    rowEvent(shown ? QStringLiteral("release") : QStringLiteral("tap"), row);
}

} // namespace plat
