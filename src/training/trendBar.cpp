#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/convertcolor.h"

#include <algorithm>

namespace training {

namespace {
void fill(plat::DisplayObject& obj, const QString& hexColor) {
    const convertcolor::Color c = convertcolor::hex(hexColor);
    obj.setFillColor(c.r, c.g, c.b);
}
} // namespace

TrendBar::TrendBar(Deps deps)
    : deps_(deps),
      tapSound_(deps_.audio.loadSound(QString::fromLatin1(kTapSound))),
      width_(deps_.screenWidth - kMargin),
      height_(deps_.isiPad ? kHeightTablet : kHeight) {}

TrendBar::~TrendBar() {
    // The background's touch listener points here.
    if (group_) group_->removeSelf();
}

plat::Group* TrendBar::create(Options options) {
    if (group_) group_->removeSelf();
    options_ = options;
    plat::Display& d = deps_.display;
    group_ = d.newGroup();

    plat::Rect* bg = d.newRect(group_, options_.xx + width_ / 2, options_.yy, width_, height_);
    bg->id = QString::fromLatin1(kBackgroundId);
    const convertcolor::Color c = convertcolor::hex(QStringLiteral("FFFFFF"), kBackgroundOpacity);
    bg->setFillColor(c.r, c.g, c.b, c.alphaOr());
    // Not consumed: what lies beneath the strip gets the touch as well.
    bg->addTouchListener([this](plat::TouchEvent& e) {
        onTouch(e);
        return false;
    });

    makeLayers();
    return group_;
}

void TrendBar::makeLayers() {
    plat::Display& d = deps_.display;
    if (slices_) slices_->removeSelf();
    if (marks_) marks_->removeSelf();
    slices_ = d.newGroup(group_);
    slices_->id = QString::fromLatin1(kSlicesId);
    slices_->setX(options_.xx);
    marks_ = d.newGroup(group_);
    marks_->id = QString::fromLatin1(kMarksId);
    run_ = nullptr;
    last_ = nullptr;
    markList_.clear();
    markWidth_ = 0;
    count_ = 0;
}

void TrendBar::onTouch(const plat::TouchEvent& e) {
    if (e.phase != QLatin1String("ended")) return;
    tapPending_ = true;
    if (tapSound_) deps_.audio.play(tapSound_, {.channel = kTapChannel});
}

void TrendBar::addNewLineToTrendBar(const QString& hexColor) {
    if (!group_ || !slices_ || !marks_) return;
    const int n = count_;
    QString colour = hexColor;
    bool isMark = false;
    if (n > 0 && n % kMarkEvery == 0) {
        colour = QString::fromLatin1(kMarkColor);
        isMark = true;
    }
    if (tapPending_) {   // a tap wins over a periodic mark
        tapPending_ = false;
        colour = QString::fromLatin1(kTapColor);
        isMark = true;
    }

    plat::Display& d = deps_.display;
    // The slice before reaches a little under this one, so that no pixel
    // falls between two slices whose shared edge lands on the pixel's centre.
    if (last_) {
        last_->setSize(1 + kUnderlap, height_);
        last_->setX(n - 0.5 + kUnderlap / 2);
    }
    if (!run_ || run_->numChildren() >= kSlicesPerRun) run_ = d.newGroup(slices_);
    // One unit wide at x = n in the slice layer, whose scale makes it S / (n + 1).
    plat::Rect* slice = d.newRect(run_, n + 0.5, options_.yy, 1, height_);
    slice->setAntialiased(false);   // slices far narrower than a pixel still cover the strip
    fill(*slice, colour);
    last_ = slice;
    count_ = n + 1;
    const double w = width_ / count_;
    slices_->setXScale(w);

    if (isMark) {
        plat::Rect* mark = d.newRect(marks_, 0, options_.yy, std::max(kMinMarkWidth, w), height_);
        mark->setAntialiased(false);
        fill(*mark, colour);
        markList_.push_back({n, mark});
        markWidth_ = 0;   // lay the new one out with the others
    }
    placeMarks(w);
}

void TrendBar::placeMarks(double sliceWidth) {
    if (markList_.empty()) return;
    const double mw = std::max(kMinMarkWidth, sliceWidth);
    const bool resize = mw != markWidth_;
    markWidth_ = mw;
    for (const Mark& m : markList_) {
        if (!m.rect) continue;
        if (resize) m.rect->setSize(mw, height_);
        m.rect->setX(options_.xx + m.index * sliceWidth + mw / 2);
    }
}

bool TrendBar::addSliceOfLastBfvColor() {
    if (deps_.state.lastHexColorOnBFV.isEmpty() || !group_) return false;
    addNewLineToTrendBar(deps_.state.lastHexColorOnBFV);
    return true;
}

void TrendBar::resetTrendBar() {
    if (group_) makeLayers();
    count_ = 0;
    tapPending_ = false;
    deps_.state.lastHexColorOnBFV.clear();
}

} // namespace training
