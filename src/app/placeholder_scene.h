#pragma once
// A small first screen that stands in for the start-up until it exists: the
// app's name and logo, and a button that counts its taps.
#include "platform/platform.h"

#include <QPointer>

namespace app {

class PlaceholderScene {
public:
    explicit PlaceholderScene(plat::Platform& platform);
    // Builds the screen into `view` (the stage when null).
    void create(plat::Group* view = nullptr);
    void show() { create(); }
    int taps() const { return taps_; }

private:
    plat::Platform& platform_;
    QPointer<plat::Text> status_;
    int taps_ = 0;
};

} // namespace app
