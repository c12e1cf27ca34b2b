/*
 * Draws a tutorial card and asks before it sends the user to a web playlist outside the app.
 * getView() lays out the card and gives its picture and its logo the same press behaviour through
 * makeButton(). A completed press calls ask(), and the answer callback there opens the configured
 * address on the device.
 */
#include "settings/youTubeLink.h"

#include "core/tavrikLib.h"
#include "platform/device.h"
#include "platform/display.h"
#include "platform/platform.h"

#include <QPointer>
#include <QUrl>

namespace settings {

YouTubeLink::YouTubeLink(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

plat::Group* YouTubeLink::getView(plat::Group* parent) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double w = W * 0.8, h = H * 0.6;
    plat::Group* card = d.newGroup(parent);
    card->id = QStringLiteral("videoTutorialsCard");
    auto* panel = d.newRoundedRect(card, 0, 0, w, h, 12);
    panel->setFillColor(1, 1, 1);
    auto* title = d.newText(card, QStringLiteral("Video Tutorials"), 0, -h / 2 + 40, deps_.fontName, 28);
    title->setFillColor(0, 0, 0);
    auto* sub = d.newText(card, QStringLiteral("Tap to view Tutorials"), 0, -h / 2 + 75, deps_.fontName, 14);
    sub->setFillColor(0.3, 0.3, 0.3);
    auto* frame = d.newRect(card, 0, -h / 2 + 145, 80, 80);
    frame->setFillColor(0, 0, 0, 0);
    frame->setStrokeColor(0.55, 0.12, 0.75);
    frame->setStrokeWidth(2);
    auto* picture = d.newImageRect(card, QStringLiteral("images/home/tutorial.png"), 50, 50);
    picture->id = QStringLiteral("tutorialButton");
    picture->setPos(0, frame->y());
    makeButton(card, picture, frame);
    plat::TextOptions to;
    to.text = QStringLiteral("Note: This will open outside of\nSolvane");
    to.font = deps_.fontName;
    to.fontSize = 14;
    to.align = QStringLiteral("center");
    auto* note = d.newText(card, to);
    note->setPos(0, -h / 2 + 230);
    note->setFillColor(0.3, 0.3, 0.3);
    auto* logo = d.newImageRect(card, QStringLiteral("images/youtube.png"), 100, 22);
    logo->id = QStringLiteral("YouTube");
    logo->setPos(0, -h / 2 + 285);
    makeButton(card, logo, nullptr);
    return card;
}

// Wires obj as a button that shrinks and fades while held, together with frame when one is given.
// The listener uses this object when a touch arrives, so the YouTubeLink must outlive the card.
void YouTubeLink::makeButton(plat::Group*, plat::DisplayObject* obj, plat::DisplayObject* frame) {
    // Guarded pointers turn null when their display objects are deleted, so a late touch finds
    // nothing to change.
    QPointer<plat::DisplayObject> o(obj), f(frame);
    obj->addTouchListener([this, o, f](plat::TouchEvent& e) {
        if (!o) return true;
        plat::Display& d = deps_.platform.display();
        auto look = [&](bool pressed) {
            for (plat::DisplayObject* x : {o.data(), f.data()}) {
                if (!x) continue;
                x->setScale(pressed ? 0.8 : 1, pressed ? 0.8 : 1);
                x->setAlpha(pressed ? 0.6 : 1);
            }
        };
        if (e.phase == QLatin1String("began")) {
            // Focus ties the touch to this button, so its end arrives here even if the finger has
            // slid off, and the normal look returns.
            d.setFocus(o, e.id);
            look(true);
        } else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) {
            d.setFocus(nullptr, e.id);
            look(false);
            // A cancelled touch restores the look as well, but only a real release asks the
            // question.
            if (e.phase == QLatin1String("ended")) ask();
        }
        return true;
    });
}

void YouTubeLink::ask() {
    tavrik::AlertOptions a;
    a.title = QStringLiteral("Video Tutorials");
    a.message1 = QString();
    a.message2 = QStringLiteral("Leave Solvane To View Video Tutorials On Youtube?");
    a.button1 = QStringLiteral("Yes");
    a.button2 = QStringLiteral("No");
    const QString url = deps_.playlistUrl;
    plat::Device* device = &deps_.platform.device();
    // The callback holds its own copy of the address and a device pointer instead of this, so a
    // late answer does not depend on the card's owner.
    a.onComplete = [url, device](const tavrik::ButtonRelease& r) {
        if (r.id != 1) return;
        // Only a web address of the configuration leaves the app.
        const QUrl u(url);
        const QString scheme = u.scheme().toLower();
        // An address with another scheme, such as ftp, or one that does not parse opens nothing,
        // even after "Yes".
        if (u.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) device->openUrl(u);
    };
    deps_.toolkit.showAlert(a);
}

} // namespace settings
