/*
 * Shows the tutorial titles as a table over the screen and passes the chosen row's identifier and
 * title to the viewer. createScene puts the background, the texts, the table and the button under
 * one group, so remove takes the list down through that group alone. The row and button callbacks
 * hand their work to scope_.later instead of doing it on the spot.
 */
#include "settings/videoFeed.h"

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "settings/videoviewer.h"

namespace settings {

const QStringList& VideoFeed::titles() {
    static const QStringList t{QStringLiteral("Pairing the Headset"), QStringLiteral("Cloud Login and Registration"),
                               QStringLiteral("Training Video For SLV App"), QStringLiteral("Drovana"),
                               QStringLiteral("Breathing"), QStringLiteral("Lifestyle Pillars")};
    return t;
}

VideoFeed::VideoFeed(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

VideoFeed::~VideoFeed() { remove(); }

// Can be called when nothing is up: it then only clears the pointers. Afterwards isShown() is
// false, which is also the state createScene starts from.
void VideoFeed::remove() {
    if (group_) group_->removeSelf();
    group_ = nullptr;
    table_ = nullptr;
}

void VideoFeed::createScene() {
    remove();
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight(), top = d.safeTop;
    group_ = d.newGroup(nullptr);
    group_->id = QStringLiteral("videoFeed");
    // Covers the area between the safe edges, centred on the mean of both: with top 20, H 480 and
    // no bottom inset it is centred at 250 and 460 high.
    auto* bg = d.newRect(group_, W / 2, (top + H - d.safeBottom) / 2, W, H - top - d.safeBottom);
    bg->setFillColor(1, 1, 1);
    // Returning true marks the touch as handled, so it does not go on to what lies behind the
    // list.
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    auto* title = d.newText(group_, QStringLiteral("Tutorials"), W / 2, top + 40, deps_.fontName, 32);
    title->id = QStringLiteral("videoFeedTitle");
    title->setFillColor(0, 0, 0);
    auto* line = d.newText(group_, QStringLiteral("Tap On A Tutorial To View The Video"), W / 2, top + 80, deps_.fontName, 14);
    line->setFillColor(0, 0, 0);

    plat::TableViewOptions to;
    to.id = QStringLiteral("videoFeedList");
    to.left = (W - 300) / 2;
    to.top = top + 100;
    to.width = 300;
    to.height = 430;
    to.rowHeight = 50;
    to.background = Qt::transparent;
    to.noLines = true;
    // Rows are inserted without data, so their content comes from the index alone. It counts from
    // 1, hence the - 1 into titles().
    to.onRowRender = [this](plat::RowRenderEvent& e) {
        plat::Display& disp = deps_.platform.display();
        auto* icon = disp.newImageRect(e.row, QStringLiteral("images/home/tutorial.png"), 36, 36);
        icon->setPos(25, e.height / 2);
        auto* t = disp.newText(e.row, titles().value(e.index - 1), 0, e.height / 2, deps_.fontName, 14);
        t->id = QStringLiteral("videoFeedRow_%1").arg(e.index);
        t->setAnchor(0, 0.5);
        t->setPos(55, e.height / 2);
        t->setFillColor(0, 0, 0);
    };
    to.onRowTouch = [this](plat::RowTouchEvent& e) {
        if (e.phase != QLatin1String("release") && e.phase != QLatin1String("tap")) return;
        const int i = e.index - 1;
        // value() gives an empty string when fewer identifiers than titles are configured; the
        // viewer then shows the title without a video.
        const QString id = deps_.videoIds.value(i);
        const QString title = titles().value(i);
        // The identifier and title are captured by value, so the postponed call does not depend on
        // the event.
        scope_.later([this, id, title] { deps_.viewer.show(id, title); });
    };
    table_ = plat::TableView::create(d, group_, to);
    for (int i = 0; i < titles().size(); ++i) {
        plat::RowOptions ro;
        ro.rowColor = Qt::transparent;
        table_->insertRow(ro);
    }

    plat::ButtonOptions b;
    b.id = QStringLiteral("videoFeedOk");
    b.label = QStringLiteral("OK");
    b.x = W / 2;
    // Half the button's height above the safe bottom edge, so its lower side lies on that edge.
    b.y = H - d.safeBottom - 25;
    b.width = W;
    b.height = 50;
    b.cornerRadius = 0;
    b.font = deps_.fontName;
    // remove() takes down the group that holds this button, so it is not run inside the button's
    // own callback.
    b.onRelease = [this](plat::ButtonEvent&) { scope_.later([this] { remove(); }); };
    plat::Button::create(d, group_, b);
}

} // namespace settings
