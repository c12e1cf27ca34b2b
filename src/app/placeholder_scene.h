#pragma once
// A small main screen that stands in for the training screen until it
// exists: the app's name and logo, a button that counts its taps, and a row
// of buttons that show the toolkit's alert, a toast and the busy overlay.
// The start-up opens it under the main screen's name.
#include "app/main.h"
#include "platform/platform.h"

#include <QPointer>

class App;
#include <memory>

namespace app {

class PlaceholderScene : public plat::Scene {
public:
    static constexpr const char* kName = startup::kMainSceneName;
    explicit PlaceholderScene(App& app);
    ~PlaceholderScene() override;
    // Registers the scene with the app's scene manager under kName.
    static void registerWith(App& app);

    void create(plat::Group& view, const QVariantMap& params) override;
    int taps() const { return taps_; }

private:
    void addDemoButtons(plat::Group* group);
    App& app_;
    plat::Platform& platform_;
    QPointer<plat::Text> status_;
    int taps_ = 0;
};

} // namespace app
