/*
 * Shows the swipeable introduction: picture pages, then a last page with a video card, a check box
 * and a Close button, with page dots below. create() just keeps the parent view, and show() builds
 * everything once the scene is on screen. The pager reports page changes to highlightDot, which
 * enlarges the matching dot. close() tears the pages down and then either runs the caller's
 * callback or leaves for the main scene.
 */
#include "settings/onBoarding.h"

#include "core/activityIndicator.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/transition.h"
#include "settings/springboard.h"
#include "settings/youTubeLink.h"

#include <QtDebug>

namespace settings {

// The iPad flag is tested first and wins if both are set. Width and height serve as a ratio for
// build(), which subtracts the margin from the screen width.
OnBoarding::Family OnBoarding::familyFor(bool isiPad, bool isiPhoneX) {
    if (isiPad) return {QStringLiteral("iPad"), 1536, 2084, 60};
    if (isiPhoneX) return {QStringLiteral("iPhoneX"), 1125, 2436, 40};
    return {QStringLiteral("iPhone"), 750, 1334, 40};
}

// Family "iPhoneX" and page 3 give "onBoarding/images/iPhoneX3.jpg".
QString OnBoarding::pictureFile(const Family& family, int n) {
    return QStringLiteral("onBoarding/images/%1%2.jpg").arg(family.name).arg(n);
}

// scope_ takes the platform from deps_, because the parameter has already been moved from.
OnBoarding::OnBoarding(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// The pages go with the view; nothing else is touched at the app's end.
OnBoarding::~OnBoarding() = default;

void OnBoarding::create(plat::Group& view, const QVariantMap&) { view_ = &view; }

// The root_ test keeps a repeated "did" from building a second set of pages.
void OnBoarding::show(const QString& phase, const QVariantMap&) {
    if (phase == QLatin1String("did") && !root_) build();
}

void OnBoarding::build() {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    root_ = d.newGroup(view_);
    root_->id = QStringLiteral("onBoardingPages");
    const tavrik::Color dark = tavrik::getColor(QStringLiteral("purpleDark")).value_or(tavrik::Color{0.54, 0.12, 0.75});
    // The callback may run before the dots exist; highlightDot then loops over an empty list.
    pager_ = std::make_unique<Springboard>(deps_.platform, root_, W, H, kPages,
                                           [this](Springboard& s) { highlightDot(s.page()); },
                                           Springboard::Options{.backgroundColor = dark, .time = kScrollMs});

    const Family f = familyFor(deps_.isiPad, deps_.isiPhoneX);
    // The height follows from the width, so the picture is not distorted: on an iPhone 415 wide,
    // pw is 375 and ph is 375 * 1334 / 750 = 667.
    const double pw = W - f.margin, ph = pw * f.height / f.width;
    for (int n = 1; n <= 9; ++n) {
        auto* img = d.newImageRect(pager_->pageGroup(n), pictureFile(f, n), pw, ph);
        img->id = QStringLiteral("onBoardingPicture%1").arg(n);
        // Adding half the height puts the picture's top edge 10 below the safe area.
        img->setPos(W / 2, d.safeTop + 10 + ph / 2);
    }

    plat::Group* last = pager_->pageGroup(kPages);
    card_ = std::make_unique<YouTubeLink>(YouTubeLink::Deps{.platform = deps_.platform,
                                                            .toolkit = deps_.toolkit,
                                                            .playlistUrl = deps_.tutorials.playlistUrl,
                                                            .fontName = deps_.fontName});
    plat::Group* card = card_->getView(last);
    card->setPos(W / 2, d.safeTop + 20 + H * 0.3);

    const double lineY = H - d.safeBottom - 70;
    tavrik::CheckBox* box = deps_.toolkit.createCheckBox(
        last, false, QStringLiteral("Checkbox"),
        [this](const tavrik::CheckBoxEvent& e) {
            // Inverted, since the box says not to show again: ticking it stores false. It is saved
            // on each change, not on Close.
            if (!deps_.settings.set(QStringLiteral("showOnBoarding"), !e.isOn))
                qWarning("onboarding: could not save the settings record");
        },
        30);
    box->object()->setPos(30, lineY);
    auto* label = d.newText(last, QStringLiteral("Dont Show Again"), 0, lineY, deps_.fontName, 15);
    label->setAnchor(0, 0.5);
    label->setPos(52, lineY);
    auto* closeBg = d.newRoundedRect(last, W - 55, lineY, 80, 34, 6);
    closeBg->id = QStringLiteral("onBoardingClose");
    closeBg->setFillColor(1, 1, 1, 0.2);
    auto* closeTxt = d.newText(last, QStringLiteral("Close"), W - 55, lineY, deps_.fontName, 16);
    closeTxt->id = QStringLiteral("onBoardingCloseTxt");
    // close() removes this very button, so it is deferred until the listener has returned.
    closeBg->addTapListener([this](plat::TapEvent&) {
        scope_.later([this] { close(); });
        return true;
    });

    // The page dots, centred near the bottom.
    const double dotY = H - d.safeBottom - 30, gap = 16;
    // The dots belong to root_, not to a page, so they stay put while pages scroll. With 10 pages
    // they would run from 72 left of the centre to 72 right; dividing by 2.0 keeps an even count
    // centred.
    for (int n = 1; n <= kPages; ++n) {
        auto* dot = d.newCircle(root_, W / 2 + (n - (kPages + 1) / 2.0) * gap, dotY, 4);
        dot->id = QStringLiteral("onBoardingDot%1").arg(n);
        dot->setFillColor(1, 1, 1, 0.8);
        dots_.push_back(dot);
    }
    // Comes last so that the dots are there when the first page is reported.
    pager_->goToPage(1, 0);
}

// Every dot is first put back to normal size, then the current one grows to double. Pages count
// from 1 and dots_ from 0, so page 3 is dots_[2].
void OnBoarding::highlightDot(int page) {
    for (size_t i = 0; i < dots_.size(); ++i) {
        if (!dots_[i]) continue;
        dots_[i]->setScale(1, 1);
        if (int(i) + 1 == page) {
            plat::TransitionParams p;
            p.time = kDotMs;
            p.props = {{plat::Prop::XScale, 2.0}, {plat::Prop::YScale, 2.0}};
            scope_.to(dots_[i], p);
        }
    }
}

void OnBoarding::close() {
    if (deps_.busy) {
        ActivityIndicatorOptions o;
        o.showSplashBackground = true;
        deps_.busy->start(o);
    }
    // Stops running dot animations before the dots they act on are removed with root_.
    scope_.cancelAll();
    pager_.reset();
    card_.reset();
    if (root_) root_->removeSelf();
    dots_.clear();
    // A callback takes over completely: the overlay and scene changes below are then left to it.
    if (deps_.callbackfunc) {
        deps_.callbackfunc();
        return;
    }
    plat::SceneManager& scenes = deps_.platform.scenes();
    // Checked by name so that an overlay belonging to another scene is not hidden.
    if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName)) scenes.hideOverlay(false, {}, 0);
    if (!deps_.mainSceneName.isEmpty()) scenes.gotoScene(deps_.mainSceneName, {QStringLiteral("fade"), 100});
}

} // namespace settings
