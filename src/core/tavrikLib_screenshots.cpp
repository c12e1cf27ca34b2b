// Screen captures into the photo album and the documents folder.
#include "core/tavrikLib.h"

#include "core/AppState.h"
#include "core/settingsData.h"
#include "platform/platform.h"
#include "platform/transition.h"

namespace tavrik {

// A saver set in photoSaver_ replaces the album and its result is passed on; otherwise the picture
// goes to the album with the current date and time.
bool TavrikLib::savePhoto(const plat::Picture& picture) {
    if (photoSaver_) return photoSaver_(picture);
    return plat::saveToPhotoAlbum(platform_.storage(), picture, scheduler_.date(QStringLiteral("%y%m%d_%H%M%S")));
}

// False means either that the autoScreenshot setting is off, which shows nothing, or that saving
// failed, which shows a toast.
bool TavrikLib::takeScreenshot() {
    if (!settings_.getBool(QStringLiteral("autoScreenshot"))) return false;
    const double W = display_.contentWidth();
    plat::Group* layer = topLayer();
    auto* name = newText(layer, settings_.getString(QStringLiteral("userName")), 8);
    name->setFillColor(0, 0, 0);
    name->setAnchor(0, 0);
    name->setPos(10, cfg_.topBarHeight - 1);
    auto* time = newText(layer, scheduler_.date(QStringLiteral("%a %b %d %Y  %H:%M:%S")), 8);
    time->setFillColor(0, 0, 0);
    time->setAnchor(1, 0);
    time->setPos(W - 10, cfg_.topBarHeight - 1);
    // The two labels must exist at this moment to be in the picture. They are removed right after
    // it, on success and failure alike.
    const bool ok = savePhoto(display_.captureScreen(2.0));
    name->removeSelf();
    time->removeSelf();
    if (!ok) toast(QStringLiteral("Screenshot could not be saved"));
    return ok;
}

bool TavrikLib::saveImageToPhotoGallary(plat::DisplayObject& button, const plat::TouchEvent& e,
                                        const QString& subject) {
    if (e.phase == QLatin1String("began")) {
        button.setScale(kPressScale, kPressScale);
        return true;
    }
    // Phases such as a move are consumed without any effect, and the button keeps its pressed size
    // until the touch is over.
    if (e.phase != QLatin1String("ended") && e.phase != QLatin1String("cancelled")) return true;
    button.setScale(1, 1);
    const double W = display_.contentWidth(), H = display_.contentHeight();
    plat::Group* parent = button.parentGroup() ? button.parentGroup() : &display_.stage();
    auto* serial = newText(parent, app_.serialNumber, 8);
    serial->setFillColor(1, 1, 1, 0.8);
    serial->setAnchor(0, 0);
    serial->setPos(2, 2);
    auto* time = newText(parent, scheduler_.date(QStringLiteral("%a %b %d %Y  %H:%M:%S")), 8);
    time->setFillColor(1, 1, 1, 0.8);
    time->setAnchor(0.5, 0);
    time->setPos(0.35 * W, 2);

    // Taken after the labels are added and before the preview exists, so the picture holds the
    // first and not the second.
    const plat::Picture shot = display_.captureScreen(2.0);
    const bool album = savePhoto(shot);
    const QByteArray jpg = shot.encode("JPG");
    // An empty encoding is not written and counts as a failure.
    const bool file = !jpg.isEmpty() && platform_.storage().writeBytes(QStringLiteral("myfile.jpg"), jpg);

    auto* capture = display_.newImageRect(topLayer(), shot, W, H);
    capture->id = QStringLiteral("capturePreview");
    capture->setPos(W / 2, H / 2);
    // The labels may be deleted with their parent during the 150 ms of the shrink, so the
    // completion holds guarded pointers and not raw ones.
    QPointer<plat::Text> sp = serial, tp = time;
    // Success needs both copies, album and file; one failure is enough for the warning text.
    const bool ok = album && file;
    plat::TransitionParams shrink;
    shrink.time = 150;
    shrink.props = {{plat::Prop::XScale, 0.2}, {plat::Prop::YScale, 0.2}};
    shrink.onComplete = [this, sp, tp, ok, subject](plat::DisplayObject* o) {
        if (o) o->removeSelf();
        if (sp) sp->removeSelf();
        if (tp) tp->removeSelf();
        AlertOptions a;
        a.title = QStringLiteral("Orvell");
        a.message1 = ok ? subject + QStringLiteral(" has been saved into your Pictures folder.")
                        : subject + QStringLiteral(" could not be saved into your Pictures folder.");
        a.button1 = QStringLiteral("Ok");
        a.largeText = true;
        a.fitToText = true;
        a.autoCloseSeconds = 5;
        a.warning = !ok;
        showAlert(a);
    };
    scope_.to(capture, shrink);
    return true;
}

} // namespace tavrik
