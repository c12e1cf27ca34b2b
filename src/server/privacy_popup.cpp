/*
 * Builds a full-screen page of wrapped text with a close button, and supplies the privacy policy
 * shown in it. privacyBlocks turns the list of headings and bodies into a flat list of blocks,
 * which the constructor hands to the base class. create lays those blocks out from top to bottom
 * in a scroll view and hides the bottom bar, and hide brings the bar back. A close goes through
 * onClose, which waits a moment on the scope before it asks the scene manager to take the overlay
 * down. The scene name ties these steps together, as it prefixes the ids of the controls and
 * decides whether the delayed close may act.
 */
#include "server/privacy_popup.h"

#include "core/tavrikLib.h"
#include "platform/scheduler.h"

namespace server {

namespace {
// Heading of the first block. The introduction in privacyBlocks spells the same name out inside
// its own literal, so a change here has to be made there too.
const QString kPublisher = QStringLiteral("Solvane Neurotechnology");
}

// scope_ is built from deps_.scheduler and not from the parameter, which has been moved from by
// then. This needs deps_ to be declared before scope_ in the class.
LegalTextPopup::LegalTextPopup(OverlayDeps deps, QString name, std::vector<Block> blocks)
    : deps_(std::move(deps)), name_(std::move(name)), blocks_(std::move(blocks)), scope_(deps_.scheduler) {}

void LegalTextPopup::create(plat::Group& view, const QVariantMap& params) {
    plat::Display& d = deps_.display;
    const double w = d.contentWidth(), h = d.contentHeight();
    deps_.toolkit.setVisibleGlobalGrp(false);
    // The parameter is optional: when it is missing or holds no display object, settingsBtn_ stays
    // null and onClose leaves out the rescaling.
    if (QObject* o = params.value(QStringLiteral("settings_btn")).value<QObject*>())
        settingsBtn_ = qobject_cast<plat::DisplayObject*>(o);

    auto* bg = d.newRect(&view, w / 2, h / 2, w, h);
    bg->id = name_ + QStringLiteral("Bg");
    // The fixed colour is used when the toolkit has no colour under this name, so the page has a
    // backdrop in either case.
    const tavrik::Color c = tavrik::getColor(QStringLiteral("purpleDark")).value_or(tavrik::Color{0.2, 0.1, 0.4});
    bg->setFillColor(c[0], c[1], c[2]);
    // Touch and tap are separate events, so each needs its own listener that reports it as
    // handled.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    plat::ScrollViewOptions so;
    so.id = name_ + QStringLiteral("Scroll");
    // The text scrolls in the band below the close button, never under it.
    const double textTop = d.safeTop + 50;
    so.left = 0;
    so.top = textTop;
    so.width = w;
    // Top and height add up to the content height, so the band ends at the lower edge of the
    // screen. With a content height of 480 and a safeTop of 20, the band starts at 70 and is 410
    // high.
    so.height = h - textTop;
    so.background = Qt::transparent;
    so.horizontalScrollDisabled = true;
    scroll_ = plat::ScrollView::create(d, &view, so);
    // Running position inside the scroll content, not on the screen. If the first heading has no
    // gap and comes out 26 high, it sits at 6, y moves on to 32, and its body with a gap of 10
    // starts at 42.
    double y = 6;
    for (const Block& b : blocks_) {
        y += b.gapBefore;
        plat::TextOptions o;
        o.text = b.text;
        o.x = 10;
        o.y = y;
        // Together with x = 10 this leaves a margin of 10 on both sides.
        o.width = w - 20;
        o.font = b.medium ? deps_.fontNameMedium : deps_.fontName;
        o.fontSize = b.size;
        o.align = QStringLiteral("left");
        auto* t = d.newText(scroll_->content(), o);
        // The text is placed by its top left corner, which the stacking relies on: y is the top of
        // a block and y plus its height is the top of the free space below.
        t->setAnchor(0, 0);
        t->setFillColor(1, 1, 1);
        // The height depends on how the text wraps, so it is read from the finished object and
        // can't be worked out beforehand.
        y += t->height();
    }
    // Leaves 40 free below the last block, so that the end of the text can be scrolled clear of
    // the screen's edge.
    scroll_->setScrollHeight(y + 40);

    auto* close = kit::closeButton(deps_, &view, name_ + QStringLiteral("Close_btn"), [this] { onClose(); });
    close->setSize(40, 40);
}

// closing_ is not set back, so one object closes at most once and a second tap during the delay
// queues nothing.
void LegalTextPopup::onClose() {
    if (closing_) return;
    closing_ = true;
    // The delayed function works on copies and does not capture this, so it uses no member of the
    // popup while hideOverlay runs. The QPointer turns null if the button is destroyed during the
    // delay.
    OverlayDeps deps = deps_;
    QPointer<plat::DisplayObject> button = settingsBtn_;
    const QString name = name_;
    scope_.performWithDelay(kCloseDelayMs, [deps, button, name] {
        if (button) button->setScale(1, 1);
        // Another overlay may have taken this one's place during the delay; it has a different
        // name and is left open.
        if (deps.scenes.getSceneName(QStringLiteral("overlay")) == name) deps.scenes.hideOverlay();
    });
}

// Counterpart of the call in create that hides the bar. Other phases are ignored, so the bar
// returns as the overlay starts to go.
void LegalTextPopup::hide(const QString& phase) {
    if (phase == QLatin1String("will")) deps_.toolkit.setVisibleGlobalGrp(true);
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The list order is the display order, and the numbers are part of the texts:
// inserting a section means renumbering the headings and the numbered paragraphs after it.
const std::vector<std::pair<QString, QString>>& PrivacyPopup::sections() {
    static const std::vector<std::pair<QString, QString>> list = {
        {QStringLiteral("1. When you Use our Services"),
         QStringLiteral("1.1 By using the Solvane app, its web site or any other service of ours, you agree to the "
                        "collection and use of your information as this policy describes.\n\n"
                        "1.2 Our services are offered worldwide. Wherever you use them, your information may be "
                        "processed in countries other than your own; the law of the publisher's seat applies to "
                        "this policy.\n\n"
                        "1.3 Our services are not meant for children under the age of thirteen, and we do not "
                        "knowingly collect information from them.")},
        {QStringLiteral("2. What Information we Collect"),
         QStringLiteral("2.1 Information you give us: the details of your account (name, e-mail address and "
                        "password), your profile, the notes and ratings you enter, the data your headband records "
                        "during your sessions, and what you allow us to receive from services you link.\n\n"
                        "2.2 Information we collect automatically: log data such as the device, the app version, "
                        "the time and kind of requests and error records, which we keep for at most eighteen "
                        "months, and small files (cookies) that the web site uses to keep you signed in.")},
        {QStringLiteral("3. Third Party Products or Services"),
         QStringLiteral("Products and services of other parties that you reach through ours are governed by their "
                        "own privacy policies, for which we are not responsible.")},
        {QStringLiteral("4. How we provide Products and Services"),
         QStringLiteral("Most of our services are free. Purchases are handled by an outside e-commerce platform, "
                        "which holds your payment data; we never see or store your card details.")},
        {QStringLiteral("5. How we Use Your information"),
         QStringLiteral("We use your information to provide and improve our services, to show you your own "
                        "training history, to tailor the app to you, to send you notifications you asked for and, "
                        "where you agreed, occasional promotional messages that you can turn off at any time.")},
        {QStringLiteral("6. How we use Location Data"),
         QStringLiteral("We use the location of your device only with your permission. You can withdraw it in the "
                        "settings of your device at any time. We may use location data in anonymous, aggregate "
                        "form to understand how our services are used.")},
        {QStringLiteral("7. How we share your Information"),
         QStringLiteral("7.1 We share your information with others when you consent, for example with the "
                        "practitioner you choose.\n\n"
                        "7.2 Without your consent we share it only to answer a lawful demand, to prevent harm to "
                        "you or others, or as part of a transfer of our business, which stays bound by this "
                        "policy.\n\n"
                        "7.3 Service providers who host or process data for us receive only what they need and "
                        "must protect it.\n\n"
                        "7.4 Information that is public or made anonymous may be shared freely.")},
        {QStringLiteral("8. How to Access Your Information"),
         QStringLiteral("You can view, change and delete your information through your account, or ask us to do it "
                        "for you.")},
        {QStringLiteral("9. How We Protect your information"),
         QStringLiteral("We take reasonable technical and organisational measures to protect your information. "
                        "Please keep your password to yourself and choose one that you use nowhere else.")},
        {QStringLiteral("10. Compliance with Privacy Laws and Frameworks"),
         QStringLiteral("We adhere to the privacy laws and frameworks that apply to our services.")},
        {QStringLiteral("11. How we Enforce our Privacy Practices"),
         QStringLiteral("We review our compliance with this policy regularly and answer every complaint we "
                        "receive about the handling of personal information.")},
        {QStringLiteral("12. Privacy Policy Changes"),
         QStringLiteral("We may revise this policy from time to time. We will tell you of material changes by "
                        "e-mail before they take effect.")},
        {QStringLiteral("13. Questions or Comments?"),
         QStringLiteral("If you have questions or comments about this policy, write to us through the support page "
                        "of the app or the contact page of our web site.")},
    };
    return list;
}

namespace {

std::vector<LegalTextPopup::Block> privacyBlocks() {
    std::vector<LegalTextPopup::Block> out;
    auto section = [&](const QString& heading, const QString& body) {
        // The gap is worked out before the block is added, so only the very first heading gets 0;
        // the later ones stand 20 below the body before them.
        out.push_back({heading, 22, true, out.empty() ? 0.0 : 20.0});
        out.push_back({body, 15, false, 10});
    };
    section(kPublisher, QStringLiteral("Privacy Policy of Solvane"));
    section(QStringLiteral("Privacy Policy"),
            QStringLiteral("This policy covers the Solvane app, its web site and the other services that "
                           "Solvane Neurotechnology provides with them.\n\n"
                           "It describes what information we collect when you use them, how we use and share it, "
                           "and the choices you have.\n\n"
                           "If you have any questions about it, please send them to us."));
    // The same helper adds the numbered sections, so they share the spacing of the two opening
    // ones. Those 2 and the 13 numbered ones give 30 blocks.
    for (const auto& [heading, body] : PrivacyPopup::sections()) section(heading, body);
    return out;
}

} // namespace

// The name must be the one the scene is registered under, since onClose compares it with the open
// overlay's name and hides nothing when they differ.
PrivacyPopup::PrivacyPopup(OverlayDeps deps)
    : LegalTextPopup(std::move(deps), QString::fromLatin1(kPrivacyPopup), privacyBlocks()) {}

} // namespace server
