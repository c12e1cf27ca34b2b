/*
 * Builds a small main screen from plain display objects and keeps a tap count. registerWith gives
 * the scene manager a factory, create then fills the view it is handed, and addDemoButtons adds a
 * last row when the app has what that row needs. The tap button and the alert's answer both report
 * through the one status line in status_, so create sets that up before either can show anything.
 */
#include "app/placeholder_scene.h"

#include "app/App.h"

namespace app {

PlaceholderScene::PlaceholderScene(App& app) : app_(app), platform_(app.platform()) {}

PlaceholderScene::~PlaceholderScene() = default;

void PlaceholderScene::registerWith(App& app) {
    // The factory keeps a reference to app and uses it whenever a scene is made, so app has to
    // outlive the registration. Each call makes a new scene.
    app.platform().scenes().registerScene(QString::fromLatin1(kName), [&app] {
        return std::make_unique<PlaceholderScene>(app);
    });
}

void PlaceholderScene::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = platform_.display();
    const double w = d.contentWidth(), h = d.contentHeight(), cx = d.contentCenterX();
    // Colour channels run from 0 to 1, so the 8-bit values are divided by 255: 48 becomes about
    // 0.19.
    d.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    const QString font = QStringLiteral("Lexend-Regular.ttf");

    plat::Group* group = &view;
    // Goes back to 0 with the view, so that the count agrees with the "Not tapped yet" text even
    // if create runs again on the same scene.
    taps_ = 0;

    auto* bg = d.newRect(group, cx, h / 2, w, h);
    bg->setFillColor(13 / 255.0, 8 / 255.0, 48 / 255.0);

    auto* logo = d.newImageRect(group, QStringLiteral("images/placeholderLogo.png"), 120, 120);
    logo->id = QStringLiteral("placeholderLogo");
    logo->setPos(cx, h * 0.3);

    plat::TextOptions title;
    title.text = QStringLiteral("Solvane");
    title.x = cx;
    title.y = h * 0.3 + 100;
    title.font = font;
    title.fontSize = 34;
    title.align = QStringLiteral("center");
    auto* name = d.newText(group, title);
    name->id = QStringLiteral("appName");
    name->setFillColor(1, 1, 1);

    auto* button = d.newRoundedRect(group, cx, h * 0.65, 180, 52, 26);
    button->id = QStringLiteral("placeholder_btn");
    button->setFillColor(0.42, 0.30, 0.85);
    button->setStrokeColor(0.75, 0.68, 1.0);
    button->setStrokeWidth(2);

    plat::TextOptions label;
    label.text = QStringLiteral("Tap me");
    label.x = cx;
    label.y = h * 0.65;
    label.font = font;
    label.fontSize = 18;
    label.align = QStringLiteral("center");
    auto* labelText = d.newText(group, label);
    labelText->id = QStringLiteral("placeholder_btn_label");
    labelText->setFillColor(1, 1, 1);

    // Copying the label's options carries over its centring, font and alignment. The line sits 60
    // below the button's centre; the button is 52 high, so that is 34 below its bottom edge.
    plat::TextOptions statusOpts = label;
    statusOpts.text = QStringLiteral("Not tapped yet");
    statusOpts.y = h * 0.65 + 60;
    statusOpts.fontSize = 14;
    status_ = d.newText(group, statusOpts);
    status_->id = QStringLiteral("placeholder_status");
    status_->setFillColor(0.8, 0.8, 0.9);

    button->addTapListener([this](plat::TapEvent&) {
        ++taps_;
        // status_ is a QPointer and turns null once the text object is deleted; a tap after that
        // still counts but writes nothing.
        if (status_) status_->setText(QStringLiteral("Tapped %1 time(s)").arg(taps_));
        return true;
    });

    addDemoButtons(group);
}

void PlaceholderScene::addDemoButtons(plat::Group* group) {
    // The actions below use the toolkit and the busy overlay without testing them again, so the
    // whole row is left out when either is missing.
    if (!app_.toolkit() || !app_.busy()) return;
    plat::Display& d = platform_.display();
    tavrik::TavrikLib& tk = *app_.toolkit();
    const tavrik::Color fill = *tavrik::getColor(QStringLiteral("purpleDark"));
    const double y = d.contentHeight() * 0.92;
    struct Item { const char* id; const char* label; std::function<void()> action; };
    const Item items[] = {
        {"demo_alert", "Alert",
         [this, &tk] {
             tavrik::AlertOptions o;
             o.message1 = QStringLiteral("ORVELL FITTING");
             o.message2 = QStringLiteral("Ensure Orvell Is Fitted Correctly Before Starting Session");
             o.button1 = QStringLiteral("Ok");
             o.button2 = QStringLiteral("Cancel");
             o.largeText = true;
             o.onComplete = [this](const tavrik::ButtonRelease& r) {
                 if (status_) status_->setText(QStringLiteral("Alert closed with button %1").arg(r.id));
             };
             tk.showAlert(o);
         }},
        {"demo_toast", "Toast", [&tk] { tk.toast(QStringLiteral("No Internet Connection!")); }},
        {"demo_busy", "Busy",
         [this] {
             ActivityIndicatorOptions o;
             o.showCount = true;
             o.startCount = 3;
             o.message = QStringLiteral("Uploading");
             app_.busy()->start(o);
         }},
    };
    for (int i = 0; i < 3; ++i) {
        const Item& it = items[i];
        // The centres fall at 0.2, 0.5 and 0.8 of the width, which keeps the row symmetrical; a
        // fourth button would land at 1.1, off the screen.
        const double x = d.contentWidth() * (0.2 + 0.3 * i);
        auto* b = d.newRoundedRect(group, x, y, 80, 34, 6);
        b->id = QString::fromLatin1(it.id);
        b->setFillColor(fill[0], fill[1], fill[2]);
        auto* t = d.newText(group, QString::fromLatin1(it.label), x, y, QStringLiteral("Lexend-Regular.ttf"), 15);
        t->id = b->id + QStringLiteral("_label");
        t->setFillColor(1, 1, 1);
        // The listener takes its own copy of the action, because items is a local array that is
        // gone once this function returns.
        tk.widgetTouchListener(b, [action = it.action](plat::DisplayObject&) { action(); }, true);
    }
}

} // namespace app
