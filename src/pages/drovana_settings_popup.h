#pragma once
// The aquarium game's settings overlay: the level time Short (1 minute),
// Medium (20) or Long (30), stored as drovanaLevelTime in the settings
// record (the game itself does not act on it). A modal overlay over the
// main screen, opened by name with a 100 ms fade; the optional parameter
// settings_btn (a tavrik::SpriteButton) shows "default" again when it closes.
// While a game runs only the backdrop, version, title and close button show.
#include "platform/display.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QPointer>
#include <functional>
#include <vector>

struct AppState;
class AppStrings;
class SettingsData;

namespace pages {

class DrovanaSettingsPopup : public plat::Scene {
public:
    static constexpr const char* kName = "drovana_settings_popup";
    struct Choice {
        const char* label;
        int minutes;
    };
    static constexpr Choice kChoices[3] = {{"Short", 1}, {"Medium", 20}, {"Long", 30}};

    struct Deps {
        plat::Platform& platform;
        AppState& state;                   // versionNo
        SettingsData& settings;            // drovanaLevelTime
        const AppStrings& strings;
        std::function<bool()> isGameRunning;
        std::function<void(bool visible)> setVisibleGlobalGrp;   // the toolkit's; may be empty
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit DrovanaSettingsPopup(Deps deps);
    ~DrovanaSettingsPopup() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;
    void hide(const QString& phase) override;

    // The radio switch that is on, -1 for none.
    int selected() const;

private:
    void select(int index);
    void close();

    Deps deps_;
    QPointer<QObject> settingsBtn_;
    std::vector<QPointer<plat::Circle>> dots_;
    int selected_ = -1;
    bool closing_ = false;
    plat::Scope scope_{deps_.platform};
};

} // namespace pages
