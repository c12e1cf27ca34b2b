#pragma once
// The shake-to-pair hint: one full-width picture over a darkened screen that
// closes when a touch begins and ends on one spot of the picture. Nothing in
// the app opens it today (the pairing overlay is the one shown); it stays
// registered under kName so it can be shown as an overlay by name.
#include "platform/display.h"

#include <QPointer>
#include <functional>
#include <vector>

struct AppState;

namespace plat {
class SceneManager;
}

namespace headband {

class ShakeToPairPopup {
public:
    static constexpr const char* kName = "shakeToPair_popup";
    static constexpr double kPictureAspect = 750.0 / 1333.0;   // height per width
    static constexpr double kSpotWidth = 60, kSpotHeight = 40;

    struct Deps {
        plat::Display& display;
        plat::SceneManager& scenes;
        AppState& state;   // shakeToPairPopup: true while the hint exists
        // The toolkit's setVisibleGlobalGrp (the main screen's bottom bar); may be empty.
        std::function<void(bool visible)> setVisibleGlobalGrp;
    };

    explicit ShakeToPairPopup(Deps deps);
    ~ShakeToPairPopup();
    ShakeToPairPopup(const ShakeToPairPopup&) = delete;
    ShakeToPairPopup& operator=(const ShakeToPairPopup&) = delete;

    void show();
    // Where the closing spot sits, in content units.
    QRectF closeSpot() const;

private:
    class Scene;
    Deps deps_;
    Scene* open_ = nullptr;
    std::vector<Scene*> scenes_;   // every scene object alive
};

} // namespace headband
