#pragma once
// A small first screen that stands in for the start-up until it exists: the
// app's name and logo, and a button that counts its taps.
#include "platform/platform.h"

#include <QPointer>

namespace app {

class PlaceholderScene : public plat::Scene {
public:
    static constexpr const char* kName = "placeholder";
    explicit PlaceholderScene(plat::Platform& platform) : platform_(platform) {}
    // Registers the scene with the platform's scene manager under kName.
    static void registerWith(plat::Platform& platform);

    void create(plat::Group& view, const QVariantMap& params) override;
    int taps() const { return taps_; }

private:
    plat::Platform& platform_;
    QPointer<plat::Text> status_;
    int taps_ = 0;
};

} // namespace app
