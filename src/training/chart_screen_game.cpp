// The band chart's ratio game: its icon beside the chart's header, the game
// view (a see-saw of the SMR and Theta bars) and the toggle between the two.
// The game view is made only on request: no screen of the app asks for it yet.
#include "training/chart_screen_views.h"

#include "core/AppState.h"
#include "core/Pattern.h"
#include "core/convertcolor.h"
#include "platform/platform.h"

namespace training {

namespace {
constexpr int kGameSlideMs = 100;
constexpr double kGameIconSize = 25;

void fillHex(plat::Shape* s, const char* hex) {
    const convertcolor::Color c = convertcolor::hex(QString::fromLatin1(hex));
    s->setFillColor(c.r, c.g, c.b);
}
} // namespace

void ChartViews::buildGameIcon() {
    plat::Display& d = deps_.platform.display();
    // Fully transparent and off the screen's left edge: it answers a press
    // only by shrinking.
    gameIcon_ = d.newImageRect(&deps_.graphGrp, QStringLiteral("images/control/game_icon.png"), kGameIconSize,
                               kGameIconSize);
    gameIcon_->id = QStringLiteral("gameIcon");
    gameIcon_->setAlpha(0);
    gameIcon_->setPos(-kGameIconSize, deps_.layout.toolRowY + 30);
    QPointer<plat::Image> self = gameIcon_;
    gameIcon_->addTouchListener([self](plat::TouchEvent& e) {
        if (!self) return true;
        if (e.phase == QLatin1String("began")) self->setScale(0.7, 0.7);
        else if (e.phase == QLatin1String("ended") || e.phase == QLatin1String("cancelled")) self->setScale(1, 1);
        return true;
    });
    updateGameIcon();
}

void ChartViews::updateGameIcon() {
    if (gameIcon_) gameIcon_->setVisible(pattern::isRatioName(deps_.state.currentPattern.name));
}

plat::Group* ChartViews::createGameGroup() {
    plat::Display& d = deps_.platform.display();
    if (gameGrp_) gameGrp_->removeSelf();
    gameShown_ = false;
    gameGrp_ = d.newGroup(&deps_.chartPage);
    gameGrp_->id = QStringLiteral("ratioGame");
    gameGrp_->setX(W_);
    const double cx = W_ / 2;
    const double base = H_ - deps_.layout.bottomBarHeight - 40;
    const double barH = 0.4 * H_;
    // The pivot and the beam the two bars stand on.
    auto* pivot = d.newPolygon(gameGrp_, cx, base, {{0, -20}, {18, 14}, {-18, 14}});
    pivot->id = QStringLiteral("ratioGamePivot");
    pivot->setFillColor(0, 0, 0);
    auto* beam = d.newRect(gameGrp_, cx, base - 22, W_ * 0.7, 4);
    beam->id = QStringLiteral("ratioGameBeam");
    beam->setFillColor(0, 0, 0);
    struct Bar {
        const char* id;
        const char* colour;
        const char* label;
        double x;
    };
    const Bar bars[] = {{"ratioGameSmr", "fa8100", "SMR", cx - W_ * 0.25},
                        {"ratioGameTheta", "0064a7", "Theta", cx + W_ * 0.25}};
    for (const Bar& b : bars) {
        auto* r = d.newRect(gameGrp_, b.x, base - 24 - barH / 2, 40, barH);
        r->id = QString::fromLatin1(b.id);
        fillHex(r, b.colour);
        r->setStrokeColor(0.5, 0.5, 0.5);
        r->setStrokeWidth(2);
        auto* t = d.newText(gameGrp_, QString::fromLatin1(b.label), b.x, base - 34 - barH, deps_.layout.fontName, 14);
        t->id = QString::fromLatin1(b.id) + QStringLiteral("Label");
    }
    // The arrow back to the band chart.
    auto* arrow = d.newPolygon(gameGrp_, 24, deps_.layout.toolRowY + 40, {{-10, 0}, {8, -10}, {8, 10}});
    arrow->id = QStringLiteral("ratioGameArrow");
    arrow->setFillColor(0, 0, 0);
    arrow->hitTestable = true;
    arrow->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) showHideGame();
        return true;
    });
    return gameGrp_;
}

void ChartViews::showHideGame() {
    if (!gameGrp_) return;
    plat::Group* chart = &deps_.graphGrp;
    gameShown_ = !gameShown_;
    auto move = [this](plat::Group* g, double from, double to, bool hideAtEnd) {
        g->setVisible(true);
        g->setX(from);
        plat::TransitionParams p;
        p.time = kGameSlideMs;
        p.props = {{plat::Prop::X, to}};
        if (hideAtEnd) p.onComplete = [](plat::DisplayObject* o) {
            if (o) o->setVisible(false);
        };
        scope_.to(g, p);
    };
    if (gameShown_) {
        move(gameGrp_, W_, 0, false);
        move(chart, chart->x(), -W_, true);
    } else {
        move(chart, -W_, 0, false);
        move(gameGrp_, gameGrp_->x(), W_, true);
    }
    // The small meter and the zoom take no presses while the game shows.
    for (plat::DisplayObject* o : {static_cast<plat::DisplayObject*>(smallMeter_.data()),
                                   static_cast<plat::DisplayObject*>(zoomBtn_.data())})
        if (o) o->setAlpha(gameShown_ ? 0.5 : 1);
}

} // namespace training
