#include "training/trendBar.h"

#include "core/AppState.h"
#include "core/convertcolor.h"

#include <algorithm>
#include <cmath>

namespace training {

namespace {
// Fills obj with a hex colour; returns the colour as a pixel.
quint32 fill(plat::DisplayObject& obj, const QString& hexColor) {
    const convertcolor::Color c = convertcolor::hex(hexColor);
    obj.setFillColor(c.r, c.g, c.b);
    auto byte = [](double v) { return static_cast<quint32>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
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
    live_ = d.newGroup(slices_);
    live_->id = QString::fromLatin1(kLiveId);
    marks_ = d.newBands(group_, options_.xx, options_.yy, height_);
    marks_->id = QString::fromLatin1(kMarksId);
    marks_->setAntialiased(false);
    markList_.clear();
    last_ = nullptr;
    baked_ = nullptr;
    colours_.clear();
    count_ = 0;
}

void TrendBar::onTouch(const plat::TouchEvent& e) {
    if (e.phase != QLatin1String("ended")) return;
    tapPending_ = true;
    if (tapSound_) deps_.audio.play(tapSound_, {.channel = kTapChannel});
}

void TrendBar::addNewLineToTrendBar(const QString& hexColor) {
    if (!group_ || !slices_ || !live_ || !marks_) return;
    const int n = count_;
    QString colour = hexColor;
    const bool isMark = n > 0 && n % kMarkEvery == 0;
    const bool isTap = tapPending_;   // a tap wins over a periodic mark
    if (isMark) colour = QString::fromLatin1(kMarkColor);
    if (isTap) {
        tapPending_ = false;
        colour = QString::fromLatin1(kTapColor);
    }

    plat::Display& d = deps_.display;
    if (live_->numChildren() >= kSlicesPerRun) bake();
    // The slice before reaches a little under this one, so that no pixel
    // falls between two slices whose shared edge lands on the pixel's centre.
    if (last_) {
        last_->setSize(1 + kUnderlap, height_);
        last_->setX(n - 0.5 + kUnderlap / 2);
    }
    // One unit wide at x = n in the slice layer, whose scale makes it S / (n + 1).
    plat::Rect* slice = d.newRect(live_, n + 0.5, options_.yy, 1, height_);
    slice->setAntialiased(false);   // slices far narrower than a pixel still cover the strip
    colours_.push_back(fill(*slice, colour));
    last_ = slice;
    count_ = n + 1;
    const double w = width_ / count_;
    slices_->setXScale(w);

    if (isMark || isTap) markList_.push_back({n, colours_.back()});
    placeMarks(w);
}

void TrendBar::placeMarks(double sliceWidth) {
    if (markList_.empty()) return;
    // Each from its slice's left edge, at least one unit wide.
    const double mw = std::max(kMinMarkWidth, sliceWidth);
    std::vector<plat::Bands::Band> bands;
    bands.reserve(markList_.size());
    for (const Mark& m : markList_) bands.push_back({m.slice * sliceWidth, mw, m.argb});
    marks_->setBands(std::move(bands));
}

void TrendBar::bake() {
    // Every slice so far becomes a pixel of one picture, drawn by its
    // nearest pixel over as many units as it has slices; the rects go.
    plat::Display& d = deps_.display;
    if (baked_) baked_->removeSelf();
    // A little wider than its slices, under the first live one, as a slice reaches under the next.
    baked_ = d.newPixelRow(slices_, colours_, double(colours_.size()) + kUnderlap, height_);
    baked_->id = QString::fromLatin1(kBakedId);
    baked_->setAnchor(0, 0.5);
    baked_->setPos(0, options_.yy);
    baked_->setAntialiased(false);
    slices_->insert(0, baked_);
    live_->removeSelf();
    live_ = d.newGroup(slices_);
    live_->id = QString::fromLatin1(kLiveId);
    last_ = nullptr;
}

bool TrendBar::addSliceOfLastBfvColor() {
    if (deps_.state.lastHexColorOnBFV.isEmpty() || !group_) return false;
    addNewLineToTrendBar(deps_.state.lastHexColorOnBFV);
    return true;
}

bool TrendBar::saveImage(const QString& file, double scale) const {
    if (!group_) return false;
    const bool shown = group_->isVisible();
    group_->setVisible(true);
    const bool ok = deps_.display.captureGroup(*group_, file, scale);
    group_->setVisible(shown);
    return ok;
}

void TrendBar::resetTrendBar() {
    if (group_) makeLayers();
    count_ = 0;
    tapPending_ = false;
    deps_.state.lastHexColorOnBFV.clear();
}

} // namespace training
