/*
 * Builds, animates and takes down the busy overlay. start() stacks its parts in one group on the
 * top layer, from the back: launch screen, veil, wheel, number, message. The wheel, the countdown
 * and the time-out run as timers in scope_, and the last two close the overlay through stop(), as
 * the destructor does. isUp() asks the group itself, so an overlay removed by other code counts as
 * down and the update methods leave it alone.
 */
#include "core/activityIndicator.h"

#include "core/tavrikLib.h"
#include "platform/platform.h"
#include "platform/scenes.h"

#include <QDebug>

// scope_ is built from scheduler_ by its initialiser in the class, so scheduler_ has to stay
// declared before it. The platform is held by reference and must outlive this object.
ActivityIndicator::ActivityIndicator(Deps deps)
    : platform_(deps.platform),
      display_(deps.platform.display()),
      scheduler_(deps.platform.scheduler()),
      fontName_(std::move(deps.fontName)),
      appBuild_(std::move(deps.appBuild)) {}

ActivityIndicator::~ActivityIndicator() { stop(); }

void ActivityIndicator::start(const ActivityIndicatorOptions& o) {
    if (isUp()) return;
    stop();   // the timers of an overlay that someone else removed
    const double W = display_.contentWidth(), H = display_.contentHeight(), cx = W / 2, cy = H / 2;
    plat::Group& layer = platform_.scenes().topLayer();
    layer.toFront();
    plat::Group* g = display_.newGroup(&layer);
    g->id = QStringLiteral("activityIndicator");
    group_ = g;

    // The launch screen has to show through the veil, so with both options set the veil is the
    // grey one at 0.6 alpha.
    const bool opaque = o.showBackground && !o.showSplashBackground;
    if (o.showSplashBackground) {
        auto* white = display_.newRect(g, cx, cy, W, H);
        white->id = QStringLiteral("splashWhite");
        white->setFillColor(1, 1, 1);
        auto* launch = display_.newImageRect(g, QStringLiteral("Launch.png"), 250, 444.67);
        launch->id = QStringLiteral("splashImage");
        launch->setPos(cx, cy);
        auto* build = display_.newText(g, QStringLiteral("V-") + appBuild_, 0, 0, QString(), 8);
        build->id = QStringLiteral("splashBuild");
        build->setFillColor(0.5, 0.5, 0.5);
        build->setAnchor(0, 1);
        build->setPos(5, H - 5);
    }

    auto* veil = display_.newRect(g, cx, cy, W, H);
    veil->id = QStringLiteral("activityVeil");
    if (opaque) {
        const tavrik::Color c = *tavrik::getColor(QStringLiteral("purpleDark"));
        veil->setFillColor(c[0], c[1], c[2]);
    } else {
        veil->setFillColor(0.5, 0.5, 0.5, 0.6);
    }
    veil->hitTestable = true;
    // Returning true marks the event as handled, which keeps it from the screen below.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });

    wheel_ = display_.newImageRect(g, QStringLiteral("images/spinner.png"), 200, 200);
    wheel_->id = QStringLiteral("activitySpinner");
    wheel_->setPos(cx, cy);
    QPointer<plat::Image> wheel = wheel_;
    // Repeats until cancelled: 30 degrees every 50 ms make a full turn in 600 ms, and fmod brings
    // 330 + 30 back to 0.
    scope_.performWithDelay(
        50,
        [this, wheel] {
            if (!wheel || wheel->isRemoved()) return stop();
            wheel->setRotation(std::fmod(wheel->rotation() + 30, 360));
        },
        0);

    if (o.showCount) {
        number_ = o.startCount;
        plat::TextOptions t;
        t.text = QString::number(number_);
        t.x = cx;
        t.y = cy;
        t.font = fontName_;
        t.fontSize = 32;
        t.align = QStringLiteral("center");
        count_ = display_.newText(g, t);
        count_->id = QStringLiteral("activityCount");
        count_->setFillColor(1, 1, 1);
        if (o.withTimer) {
            scope_.performWithDelay(
                1000,
                [this] {
                    if (!isUp()) return stop();
                    // A startCount of 2 shows 2, 1 and 0 for a second each, and the third tick
                    // reaches -1 and closes.
                    --number_;
                    if (number_ < 0) return stop();
                    if (count_) count_->setText(QString::number(number_));
                },
                0);
        }
    }

    plat::TextOptions m;
    m.text = o.message;
    m.x = cx;
    m.y = cy - 100;
    m.fontSize = 14;
    m.bold = true;
    m.font = QStringLiteral("Sans Serif");
    m.align = QStringLiteral("center");
    // Made even for an empty message and then hidden, so that updateMessage can show a text later.
    // The number has no such stand-by: without showCount, updateText changes nothing.
    message_ = display_.newText(g, m);
    message_->id = QStringLiteral("activityMessage");
    message_->setFillColor(1, 1, 1);
    message_->setVisible(!o.message.isEmpty());

    if (o.timeOut > 0) scope_.performWithDelay(o.timeOut, [this] { stop(); });
}

void ActivityIndicator::stop() {
    // Timers go first, so none can fire on an overlay that is half gone.
    scope_.cancelAll();
    if (group_ && !group_->isRemoved()) group_->removeSelf();
    group_ = nullptr;
    count_ = nullptr;
    message_ = nullptr;
    wheel_ = nullptr;
}

void ActivityIndicator::updateText(const QString& value) {
    qInfo().noquote() << "Update Text:" << value;
    if (!isUp() || !count_) return;
    // Changes the label only. A running countdown keeps counting in number_ and writes over this
    // text at its next tick.
    count_->setText(value);
}

// Up to 14 significant digits without trailing zeros: 3.0 shows as "3" and 0.1 + 0.2 as "0.3".
void ActivityIndicator::updateText(double value) { updateText(QString::number(value, 'g', 14)); }

void ActivityIndicator::updateMessage(const QString& text) {
    qInfo().noquote() << "Update Message:" << text;
    if (!isUp() || !message_) return;
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

QString ActivityIndicator::countText() const { return isUp() && count_ ? count_->text() : QString(); }

QString ActivityIndicator::messageText() const {
    return isUp() && message_ && message_->isVisible() ? message_->text() : QString();
}
