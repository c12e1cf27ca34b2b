#pragma once
// The information overlays the home page and the main screen's top bar
// open: the page help (a fixed help text of the app's resources,
// "helpText/<file>", under a title, closed by "OK" or a touch beside it) and
// the help bubble (the short lists that explain the breathing settings or the
// six lifestyle pillars, closed by a touch beside it).
//
// Both are scenes registered by name (kName of each) and opened as modal
// overlays: by the main screen's top-bar help icon (the current page's
// help, the bubble on the pillars page), by the home page's row help icons
// and by the breathing settings panel.
#include "platform/hook.h"
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct AppState;

namespace plat {
class Platform;
}

namespace assessments {

struct HelpItem {
    QString label;
    QString text;   // one or two lines
};
// The help bubble's list for a source: "pillars" the six pillars, any other the breathing settings.
std::vector<HelpItem> helpBubbleItems(const QString& from);

struct InfoLayout {
    double topBarHeight = 35;
    QString fontName = QStringLiteral("Lexend-Regular.ttf");
    QString fontNameMedium = QStringLiteral("Lexend-Medium.ttf");
    bool isiPad = false;
};

// The page help overlay. Params: titleText, helpFile (a file name inside
// helpText; anything that is not a plain file name reads as no text).
class PageHelpScene : public plat::Scene {
public:
    static constexpr const char* kName = "pageHelp";
    struct Deps {
        plat::Platform& platform;
        InfoLayout layout = {};
    };
    explicit PageHelpScene(Deps deps);
    void create(plat::Group& view, const QVariantMap& params) override;

private:
    void closeLater(bool fade);
    Deps deps_;
    bool closing_ = false;
    plat::Scope scope_;   // last: the delayed close
};

// The help bubble overlay. Param: from ("pillars" or "breathingPage").
class HelpPopupScene : public plat::Scene {
public:
    static constexpr const char* kName = "help_popup";
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        // The toolkit's setVisibleGlobalGrp (acts only outside an assigned mode); may be empty.
        std::function<void(bool visible)> setVisibleGlobalGrp;
        InfoLayout layout = {};
    };
    explicit HelpPopupScene(Deps deps);
    void create(plat::Group& view, const QVariantMap& params) override;

private:
    Deps deps_;
    QString from_;
    bool closing_ = false;
    plat::Scope scope_;   // last: the delayed close
};

// Opens the two overlays by name.
class PageHelp {
public:
    struct Deps {
        plat::SceneManager& scenes;
    };
    explicit PageHelp(Deps deps);
    ~PageHelp();
    PageHelp(const PageHelp&) = delete;
    PageHelp& operator=(const PageHelp&) = delete;

    // The page help with a 400 ms fade.
    void show(const QString& titleText, const QString& helpFile);
    // The help bubble with a 100 ms fade.
    void showBubble(const QString& from);

private:
    Deps deps_;
};

} // namespace assessments
