#pragma once
// The legal texts: the privacy policy (privacy_popup) and the medical
// disclaimer (medical_popup), full-screen overlays that only show text and
// close. Both are opened modally with a 100 ms fade: the privacy text by the
// log-in overlay's "HERE" and, with the medical text, by the settings' About
// tab.
//
// The frame: a purple backdrop that takes every touch, the text in a scroll
// view of the screen's size (blocks wrapped at the screen's width less 20,
// aligned left, one under the other), and a close button at the top right
// above the scroll view, so that it stays in place while the text scrolls.
// The close acts 100 ms after its release: the optional `settings_btn`
// parameter (a display object) gets its normal size back and the overlay
// closes. The bottom bar is hidden while one is up.
#include "platform/scenes.h"
#include "platform/scope.h"
#include "platform/widget_scroll.h"
#include "server/overlayKit.h"

#include <QPointer>
#include <vector>

namespace server {

class LegalTextPopup : public plat::Scene {
public:
    struct Block {
        QString text;
        double size = 15;
        bool medium = false;   // the medium font
        double gapBefore = 0;
    };

    LegalTextPopup(OverlayDeps deps, QString name, std::vector<Block> blocks);
    void create(plat::Group& view, const QVariantMap& params) override;
    void hide(const QString& phase) override;
    void onClose();
    plat::ScrollView* scrollView() const { return scroll_; }

private:
    OverlayDeps deps_;
    QString name_;
    std::vector<Block> blocks_;
    QPointer<plat::ScrollView> scroll_;
    QPointer<plat::DisplayObject> settingsBtn_;
    bool closing_ = false;
    plat::Scope scope_;   // last
};

// The privacy policy: the publisher's name, "Privacy Policy" with its
// introduction, then thirteen numbered sections, each a heading (medium
// font, size 22) with its body 10 below it (regular, size 15).
class PrivacyPopup : public LegalTextPopup {
public:
    explicit PrivacyPopup(OverlayDeps deps);
    // Heading and body of each section, in order.
    static const std::vector<std::pair<QString, QString>>& sections();
};

} // namespace server
