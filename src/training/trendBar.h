#pragma once
// The trend strip: a band under the page header that gains one slice per
// good-signal second of a session, in the BFV colour of that second, all
// slices squeezed to the strip's width. Every 300th slice after the first
// 300 is a near-white mark and the slice after a tap on the strip is black;
// while slices are narrower than one unit the marks stay one unit wide and
// in front, so that they remain visible. The main screen carries the one
// strip from page to page and saves its picture for the session report.
//
// The strip group holds, bottom to top:
//   "trendBarBg"     the background, S x h, white at 35 %;
//   "trendBarSlices" every slice in order, each one unit wide in a group
//                    whose x-scale is S / (number of slices): the newest
//                    slices (at most kSlicesPerRun) as rects in the group
//                    "trendBarLive", the older ones as one picture with a
//                    pixel per slice ("trendBarBaked") that is redrawn each
//                    time the live slices fill up;
//   "trendBarMarks"  the mark slices again, drawn at least one unit wide, as
//                    the bands of one object, the newest on top.
// Adding a slice therefore changes the scale of one group, adds one rect and
// hands the marks (one per 300 slices, plus the taps) their new places in
// one call; nothing is re-laid, and the tree to draw stays small however
// long the session.
#include "platform/audio.h"
#include "platform/display.h"

#include <QPointer>
#include <QString>
#include <vector>

struct AppState;

namespace training {

class TrendBar {
public:
    static constexpr int kMarkEvery = 300;            // slices between two periodic marks
    static constexpr int kTapChannel = 10;
    static constexpr int kSlicesPerRun = 60;          // live slices before they go into the picture
    static constexpr double kMinMarkWidth = 1;        // content units
    static constexpr double kUnderlap = 1e-3;         // of a slice: how far one reaches under the next
    static constexpr double kMargin = 20;             // S = _W - kMargin
    static constexpr double kHeight = 40, kHeightTablet = 20;
    static constexpr double kBackgroundOpacity = 35;  // percent
    static constexpr const char* kTapSound = "sounds/tap.wav";
    static constexpr const char* kMarkColor = "F0F0F0";
    static constexpr const char* kTapColor = "000000";
    static constexpr const char* kBackgroundId = "trendBarBg";
    static constexpr const char* kSlicesId = "trendBarSlices";
    static constexpr const char* kLiveId = "trendBarLive";
    static constexpr const char* kBakedId = "trendBarBaked";
    static constexpr const char* kMarksId = "trendBarMarks";

    struct Deps {
        plat::Display& display;
        plat::Audio& audio;
        AppState& state;          // lastHexColorOnBFV
        double screenWidth = 320; // _W
        bool isiPad = false;
    };

    // Where `create` puts the strip: its left edge and its vertical centre.
    struct Options {
        double xx = 0;
        double yy = 0;
    };

    // Loads the tap sound.
    explicit TrendBar(Deps deps);
    ~TrendBar();
    TrendBar(const TrendBar&) = delete;
    TrendBar& operator=(const TrendBar&) = delete;

    // Removes the strip made before, if any, and makes a new, empty one in
    // the stage; slices are added to it from now on. The caller places and
    // moves the group.
    plat::Group* create(Options options);
    plat::Group* create() { return create(Options{}); }
    // Appends one slice of a six-digit hex colour. Nothing happens before
    // `create`.
    void addNewLineToTrendBar(const QString& hexColor);
    // The session tick's step: one slice of `lastHexColorOnBFV` when a BFV
    // colour is known; returns whether a slice was added.
    bool addSliceOfLastBfvColor();
    // Removes every slice, clears `lastHexColorOnBFV` and forgets a tap not
    // yet shown, so that a session starts with an empty, unmarked strip.
    void resetTrendBar();

    // Saves the strip as a picture (PNG or JPG by the file's suffix) at the
    // given pixels per unit, the whole strip even where it lies off the
    // screen or is hidden at the moment. False when there is no strip or the
    // file cannot be written.
    bool saveImage(const QString& file, double scale = 2) const;

    plat::Group* group() const { return group_.data(); }
    int sliceCount() const { return count_; }
    bool tapPending() const { return tapPending_; }
    double stripWidth() const { return width_; }
    double stripHeight() const { return height_; }
    // Where the main screen keeps the strip's top edge on the chart page.
    double chartPageY = 0;

private:
    struct Mark {
        int slice;                 // 0-based
        quint32 argb;
    };
    void makeLayers();
    void onTouch(const plat::TouchEvent& e);
    void placeMarks(double sliceWidth);
    void bake();

    Deps deps_;
    plat::SoundHandle tapSound_;
    double width_;
    double height_;
    Options options_;
    QPointer<plat::Group> group_;
    QPointer<plat::Group> slices_;
    QPointer<plat::Bands> marks_;
    QPointer<plat::Group> live_;   // the newest slices, as rects
    QPointer<plat::Rect> last_;    // the newest slice
    QPointer<plat::Image> baked_;  // the older ones, a pixel each
    std::vector<quint32> colours_; // every slice's colour (0xAARRGGBB), oldest first
    std::vector<Mark> markList_;   // oldest first, the newest drawn on top
    int count_ = 0;
    bool tapPending_ = false;
};

} // namespace training
