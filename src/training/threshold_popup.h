#pragma once
// The threshold editor "Thresholds": sliders and check boxes for three
// band-range protocols ("Protocol 1", "Protocol 2", "TAG") and one
// band-ratio protocol ("Theta > Alpha"), on the records of
// AppState::thresholdTbl1..3 and AppState::thresholdDataTbl that its opener
// provides. A slider shows its value while it moves and stores it on
// release; a check box stores its state at once. Closing stores the three
// records as items 1 to 3 of thresholdDataTbl, saves that list whole as
// "thresholdsData.json", calls the opener's callback and hides the overlay
// 100 ms later. Records the opener left empty start with every threshold
// at 50 and both flags off; a missing ratio item reads 50 and off.
//
// It is a modal overlay registered under kName; no screen opens it yet.
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

struct AppState;

namespace plat {
class Storage;
}

namespace tavrik {
class TavrikLib;
}

namespace training {

class ThresholdPopup {
public:
    static constexpr const char* kName = "threshold_popup";
    static constexpr const char* kFile = "thresholdsData.json";
    static constexpr int kCloseDelayMs = 100;
    static constexpr int kDefaultThreshold = 50;

    struct Deps {
        plat::Display& display;
        plat::Scheduler& scheduler;
        plat::SceneManager& scenes;
        plat::Storage& storage;
        AppState& state;
        tavrik::TavrikLib& toolkit;   // sliders and check boxes
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };

    // One block of the editor: its heading, the record it edits (1..3; 0 the
    // ratio protocol) and its sliders' keys with their label colours.
    struct Block {
        const char* heading;
        int record;
        std::vector<std::pair<const char*, const char*>> sliders;   // key, "green" / "red" / "blue"
    };
    static const std::vector<Block>& blocks();

    explicit ThresholdPopup(Deps deps);
    ~ThresholdPopup();
    ThresholdPopup(const ThresholdPopup&) = delete;
    ThresholdPopup& operator=(const ThresholdPopup&) = delete;

    // Shows the overlay modally; callback runs when it closes.
    void show(std::function<void()> callback = {});
    bool isOpen() const;

private:
    class Scene;
    Deps deps_;
    std::function<void()> callback_;
    std::vector<Scene*> scenes_;   // every scene object alive
};

} // namespace training
