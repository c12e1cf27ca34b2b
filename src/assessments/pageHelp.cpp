// The page help overlay, the help bubble and their opener.
#include "assessments/pageHelp.h"

#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <algorithm>

namespace assessments {

namespace {

// A palette name without a colour leaves the object's fill as it was.
void paint(plat::DisplayObject* o, const QString& palette) {
    if (const auto c = tavrik::getColor(palette)) o->setFillColor((*c)[0], (*c)[1], (*c)[2]);
}

// Tests where the finger is now, not where it went down; the listeners below use it at the "ended"
// phase, so sliding off a button before lifting cancels the press.
bool endsInside(const plat::DisplayObject& o, const plat::TouchEvent& e) {
    return o.contentBounds().contains(QPointF(e.x, e.y));
}

} // namespace

// The order of the entries is their order in the bubble from top to bottom, and a line break
// inside a text shows as one. The list is built anew on each call.
std::vector<HelpItem> helpBubbleItems(const QString& from) {
    if (from == QLatin1String("pillars"))
        return {
            {"Mood", "How you feel on waking.\n1 = Bad, 10 = Excellent"},
            {"Nutrition", "Did you eat healthy or junk food.\n1 = Junk, 10 = Healthy"},
            {"Rest", "Are you getting enough sleep and relaxation time.\n1 = Very Little, 10 = Plently"},
            {"Brain Train", "Quality of training with the Orvell.\n1 = Bad/None, 10 = Excellent"},
            {"Fitness", "Quality of excercise or gym workout.\n1 = Bad/None, 10 = Excellent"},
            {"Environment", "Level of distractions, eg noisy hotel room, bad weather etc.\n1 = Bad, 10 = Excellent"},
        };
    return {
        {"Relax/Balance/Energy", "Preset Breathing Rhythms."},
        {"Custom", "Set a custom Breathing Rhythm."},
        {"Rate", "Set breaths per minute without affecting the Breathing Rhythm."},
        {"Duration", "Set the Breathing Session time, from 1 minute to continuous."},
        {"Guided", "Set Audio Prompts to Off, Voice or Breath."},
    };
}

// ---------------------------------------------------------------- page help

PageHelpScene::PageHelpScene(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// Shared by the veil (no fade) and the OK button (400 ms fade). The flag lets the first touch
// schedule the close and ignores further ones during the 100 ms wait.
void PageHelpScene::closeLater(bool fade) {
    if (closing_) return;
    closing_ = true;
    scope_.performWithDelay(100, [this, fade] {
        // Another overlay may have taken the place during the wait, so the name is checked before
        // hiding; otherwise the wrong one would close.
        plat::SceneManager& scenes = deps_.platform.scenes();
        if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName))
            scenes.hideOverlay(false, fade ? QStringLiteral("fade") : QString(), fade ? 400 : 0);
    });
}

void PageHelpScene::create(plat::Group& view, const QVariantMap& params) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const InfoLayout& L = deps_.layout;
    // A scene object can be created more than once. Left set from the previous close, the flag
    // would make closeLater() return at once and the new overlay could not be closed.
    closing_ = false;
    const double fontSize = L.isiPad ? 15 : 16;
    const QString title = params.value(QStringLiteral("titleText")).toString();
    const QString file = params.value(QStringLiteral("helpFile")).toString();
    // Only a plain file name of the help folder is read.
    const bool plainName = !file.isEmpty() && utils::safePathName(file) == file && !file.contains(QLatin1Char('/'));
    // A refused name gives an empty text, and the overlay still opens, with just its title and the
    // OK button.
    const QString text = plainName ? utils::readTextFile(deps_.platform.storage(), file, QStringLiteral("helpText"))
                                   : QString();

    // Objects are added from back to front: the veil comes first so that it covers the whole page
    // but lies under the panel.
    auto* veil = d.newRect(&view, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("pageHelpVeil");
    veil->setFillColor(1, 1, 1, 0.6);

    const double panelW = W * 0.9, left = (W - panelW) / 2, top = L.topBarHeight + 10;
    // The height of 100 is provisional, as the text has not been measured yet. With the anchor at
    // the top edge, the later setSize() extends the panel downward only and the title stays in
    // place.
    auto* panel = d.newRoundedRect(&view, W / 2, top, panelW, 100, 6);
    panel->id = QStringLiteral("pageHelpPanel");
    paint(panel, QStringLiteral("purpleDark"));
    panel->setAnchor(0.5, 0);

    auto* titleText = d.newText(&view, title, W / 2, top + 20, L.fontName, 18);
    titleText->id = QStringLiteral("pageHelpTitle");
    auto* rule = d.newRect(&view, W / 2, top + 38, panelW - 20, 2);
    rule->id = QStringLiteral("pageHelpRule");
    rule->setFillColor(1, 1, 1);

    plat::TextOptions to;
    to.text = text;
    to.width = panelW - 20;
    to.font = L.fontName;
    to.fontSize = fontSize;
    // The panel grows with the text up to the screen's bottom edge; a longer
    // text scrolls inside it, above the OK button.
    const double textTop = top + 48;
    // Takes off a 10 unit margin at the bottom, the 40 unit button and the 35 unit gap above it.
    // With H = 480 and a top bar of 35, top is 45, textTop 93 and room 302; a full panel then ends
    // at 93 + 302 + 35 + 40 = 470. On a very low screen the minimum of 40 keeps a strip of text
    // visible, even if the panel then passes that margin.
    const double room = std::max(40.0, H - 10 - 40 - 35 - textTop);
    auto* body = d.newText(&view, to);
    body->id = QStringLiteral("pageHelpText");
    body->setAnchor(0, 0);
    // An empty text counts as no height, whatever the text object reports, so the button moves up
    // to 35 below textTop.
    const double bodyH = text.isEmpty() ? 0 : body->height();
    const double shownH = std::min(bodyH, room);
    if (bodyH > room) {
        plat::ScrollViewOptions so;
        so.id = QStringLiteral("pageHelpScroll");
        so.left = left + 10;
        so.top = textTop;
        so.width = panelW - 20;
        so.height = shownH;
        so.background = Qt::transparent;
        so.horizontalScrollDisabled = true;
        plat::ScrollView* scroll = plat::ScrollView::create(d, &view, so);
        // Inside the scroll view the text's position is relative to the scrolled content, hence 0,
        // 0 here and left + 10, textTop in the other branch. The extra 10 leaves space below the
        // last line.
        scroll->insert(body);
        body->setPos(0, 0);
        scroll->setScrollHeight(bodyH + 10);
    } else {
        body->setPos(left + 10, textTop);
    }
    const double buttonTop = textTop + shownH + 35;
    // The panel ends exactly at the button's lower edge, as the button is 40 high from buttonTop
    // and spans the full panel width.
    panel->setSize(panelW, buttonTop + 40 - top);

    auto* ok = d.newRect(&view, W / 2, buttonTop + 20, panelW, 40);
    ok->id = QStringLiteral("pageHelpOk");
    paint(ok, QStringLiteral("purpleLight"));
    auto* okText = d.newText(&view, QStringLiteral("OK"), W / 2, buttonTop + 20, L.fontName, 18);
    okText->id = QStringLiteral("pageHelpOkTxt");

    // The listeners keep guarded pointers, which turn null when the objects are destroyed, so a
    // late touch does not read a dead panel or button.
    QPointer<plat::Rect> self(panel), okBtn(ok);
    // Returns true in each phase so the page underneath does not react. A touch lifted over the
    // panel does not close the overlay.
    veil->addTouchListener([this, self](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended") && self && !endsInside(*self, e)) closeLater(false);
        return true;
    });
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
    // The label lies on top of the button and can receive the touch itself, so both get the
    // listener; both measure against the button's bounds, not the smaller label's.
    for (plat::DisplayObject* o : {static_cast<plat::DisplayObject*>(ok), static_cast<plat::DisplayObject*>(okText)})
        o->addTouchListener([this, okBtn](plat::TouchEvent& e) {
            if (e.phase == QLatin1String("ended") && okBtn && endsInside(*okBtn, e)) closeLater(true);
            return true;
        });
}

// ---------------------------------------------------------------- help bubble

HelpPopupScene::HelpPopupScene(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

void HelpPopupScene::create(plat::Group& view, const QVariantMap& params) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const InfoLayout& L = deps_.layout;
    closing_ = false;
    // Kept in a member because the delayed close needs it after params is gone.
    from_ = params.value(QStringLiteral("from")).toString();
    if (deps_.setVisibleGlobalGrp) deps_.setVisibleGlobalGrp(false);

    auto* veil = d.newRect(&view, W / 2, H / 2, W, H);
    veil->id = QStringLiteral("helpBubbleVeil");
    veil->setFillColor(1, 1, 1, 0.3);

    // The bubble hangs at the right edge: with W = 320 it is 240 wide, from x = 75 to 315.
    const double panelW = W * 0.75, right = W - 5, left = right - panelW, top = L.topBarHeight + 5;
    auto* panel = d.newRoundedRect(&view, left + panelW / 2, top, panelW, 100, 8);
    panel->id = QStringLiteral("helpBubblePanel");
    panel->setAnchor(0.5, 0);
    paint(panel, QStringLiteral("purpleDark"));

    auto* title = d.newText(&view, QStringLiteral("Help"), left + panelW / 2, top + 16, L.fontNameMedium, 18);
    title->id = QStringLiteral("helpBubbleTitle");
    // y is the top edge of the next text. Each entry moves it on by label, text and one more label
    // height as a gap, so wrapped texts of any length do not overlap.
    double y = top + 32;
    int n = 0;
    for (const HelpItem& item : helpBubbleItems(from_)) {
        auto* label = d.newText(&view, item.label, left + 10, y, L.fontNameMedium, 14);
        label->id = QStringLiteral("helpBubbleLabel_%1").arg(n);
        label->setAnchor(0, 0);
        paint(label, QStringLiteral("burntOrange"));
        y += label->height();
        plat::TextOptions to;
        to.text = item.text;
        to.x = left + 10;
        to.y = y;
        to.width = panelW - 20;
        to.font = L.fontName;
        to.fontSize = 12;
        auto* text = d.newText(&view, to);
        text->id = QStringLiteral("helpBubbleText_%1").arg(n);
        text->setAnchor(0, 0);
        y += text->height() + label->height();
        ++n;
    }
    // Comes to y - top + 8. With labels 18 high and texts 30 high, five entries take 5 * 66 = 330,
    // so y is top + 362 and the panel 370 high. The gap after the last entry serves as the lower
    // margin.
    panel->setSize(panelW, y - top - 32 + 40);

    QPointer<plat::Rect> self(panel);
    veil->addTouchListener([this, self](plat::TouchEvent& e) {
        // Touches that are not a lift beside the panel are swallowed without effect, as are those
        // after the close has been scheduled.
        if (e.phase != QLatin1String("ended") || !self || endsInside(*self, e) || closing_) return true;
        closing_ = true;
        scope_.performWithDelay(100, [this] {
            plat::SceneManager& scenes = deps_.platform.scenes();
            if (scenes.getSceneName(QStringLiteral("overlay")) == QLatin1String(kName)) scenes.hideOverlay(false, {}, 0);
            // Opened from the breathing settings, the bar stays hidden until that panel closes.
            if (from_ == QLatin1String("pillars") && deps_.setVisibleGlobalGrp) deps_.setVisibleGlobalGrp(true);
        });
        return true;
    });
    panel->addTouchListener([](plat::TouchEvent&) { return true; });
}

// ---------------------------------------------------------------- opener

PageHelp::PageHelp(Deps deps) : deps_(std::move(deps)) {}

PageHelp::~PageHelp() = default;

// The parameter keys must match those PageHelpScene::create() reads; a misspelt one would show up
// as an empty title or text, not as an error.
void PageHelp::show(const QString& titleText, const QString& helpFile) {
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 400;
    o.isModal = true;
    o.params.insert(QStringLiteral("titleText"), titleText);
    o.params.insert(QStringLiteral("helpFile"), helpFile);
    deps_.scenes.showOverlay(QString::fromLatin1(PageHelpScene::kName), o);
}

// The source travels as the "from" parameter and decides both the list shown and whether the bar
// returns on closing.
void PageHelp::showBubble(const QString& from) {
    plat::SceneOptions o;
    o.effect = QStringLiteral("fade");
    o.time = 100;
    o.isModal = true;
    o.params.insert(QStringLiteral("from"), from);
    deps_.scenes.showOverlay(QString::fromLatin1(HelpPopupScene::kName), o);
}

} // namespace assessments
