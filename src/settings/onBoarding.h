#pragma once
// The onboarding introduction "onBoarding": ten full-screen pages on a
// horizontal pager (springboard): nine pictures made for the device's screen
// shape, then the "Video Tutorials" card with a "Dont Show Again" check box
// and "Close". Start-up never opens it in this release (it clears
// showOnBoarding just before testing it); the scene is registered by name.
//
// The check box writes showOnBoarding (ticked: false) at once. "Close" shows
// the busy overlay on its splash background, removes the pages and dots, and
// calls the completion callback, or without one opens the main screen.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "settings/videoviewer.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class ActivityIndicator;
class SettingsData;

namespace plat {
class Platform;
}
namespace tavrik {
class TavrikLib;
}

namespace settings {

class Springboard;
class YouTubeLink;

class OnBoarding : public plat::Scene {
public:
    static constexpr const char* kName = "onBoarding";
    static constexpr int kPages = 10;
    static constexpr int kScrollMs = 200;
    static constexpr int kDotMs = 30;

    struct Deps {
        plat::Platform& platform;
        SettingsData& settings;            // showOnBoarding
        tavrik::TavrikLib& toolkit;        // the check box, the card's question
        ActivityIndicator* busy = nullptr; // "Close" shows it with the splash background
        TutorialConfig tutorials;
        QString mainSceneName;             // opened by "Close" without a completion callback
        std::function<void()> callbackfunc;   // the completion callback; may be empty
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
        bool isiPhoneX = false;
    };

    // The picture family, its design size and side margin.
    struct Family {
        QString name;   // "iPhone", "iPad", "iPhoneX"
        double width, height, margin;
    };
    static Family familyFor(bool isiPad, bool isiPhoneX);
    static QString pictureFile(const Family& family, int n);

    explicit OnBoarding(Deps deps);
    ~OnBoarding() override;

    void create(plat::Group& view, const QVariantMap& params) override;
    void show(const QString& phase, const QVariantMap& params) override;

    Springboard* pager() const { return pager_.get(); }
    void close();

private:
    void build();
    void highlightDot(int page);

    Deps deps_;
    QPointer<plat::Group> view_;
    QPointer<plat::Group> root_;
    std::vector<QPointer<plat::DisplayObject>> dots_;
    std::unique_ptr<YouTubeLink> card_;
    std::unique_ptr<Springboard> pager_;
    plat::Scope scope_;   // last: the dots' growth
};

} // namespace settings
