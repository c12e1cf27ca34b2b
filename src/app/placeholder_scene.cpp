#include "app/placeholder_scene.h"

namespace app {

void PlaceholderScene::registerWith(plat::Platform& platform) {
    platform.scenes().registerScene(QString::fromLatin1(kName), [&platform] {
        return std::make_unique<PlaceholderScene>(platform);
    });
}

void PlaceholderScene::create(plat::Group& view, const QVariantMap&) {
    plat::Display& d = platform_.display();
    const double w = d.contentWidth(), h = d.contentHeight(), cx = d.contentCenterX();
    d.setBackgroundColor(13 / 255.0, 8 / 255.0, 48 / 255.0);
    const QString font = QStringLiteral("Lexend-Regular.ttf");

    plat::Group* group = &view;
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

    plat::TextOptions statusOpts = label;
    statusOpts.text = QStringLiteral("Not tapped yet");
    statusOpts.y = h * 0.65 + 60;
    statusOpts.fontSize = 14;
    status_ = d.newText(group, statusOpts);
    status_->id = QStringLiteral("placeholder_status");
    status_->setFillColor(0.8, 0.8, 0.9);

    button->addTapListener([this](plat::TapEvent&) {
        ++taps_;
        if (status_) status_->setText(QStringLiteral("Tapped %1 time(s)").arg(taps_));
        return true;
    });
}

} // namespace app
