// The interventions page: the browse area (group list, sub-group view,
// explainer), the Play/Pause button, the now-playing panel, the video view
// and the clock.
#include "pages/meditation_lib.h"

#include "core/AppState.h"
#include "core/tavrikLib.h"
#include "core/utils.h"
#include "pages/education_howto_lib.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"

#include <algorithm>

namespace pages {

namespace {

// kPlay and kPause are the button's caption and also its state: audioButtonClickEnded() compares
// buttonLabel_ with kPlay to decide whether a press starts or stops the media.
const QString kPlay = QStringLiteral("Play");
const QString kPause = QStringLiteral("Pause");

// Items with these names get a card that stays invisible until the clock is tapped quickly, and
// they are neither marked nor chosen again as the last selection. The comparison is exact,
// including case.
bool isHiddenName(const QString& name) { return name == QLatin1String("Private") || name == QLatin1String("Demo"); }

// Null is accepted because callers pass the result of findById(), which may find no card or tile
// in the current view. Both branches set colour and width, so the same call also takes a mark away
// again.
void outline(plat::DisplayObject* o, bool chosen) {
    if (!o) return;
    if (chosen) {
        o->setStrokeColor(0xF9 / 255.0, 0x23 / 255.0, 0x33 / 255.0);
        o->setStrokeWidth(3);
    } else {
        o->setStrokeColor(1, 1, 1, 0.25);
        o->setStrokeWidth(1);
    }
}

// Either flag is enough. In this mode the page has no browse area, Back or Play button of its own,
// the media repeats, and the clock counts down from sessionDuration.
bool inAssessmentMode(const AppState& st) { return st.isAssessment || st.isCognitiveMode; }

} // namespace

// Creation order is drawing order here: background, clock, Back, button, browse area, then the
// now-playing panel. Code that later adds a group to the page therefore brings the panel or the
// button to the front again.
void MeditationLib::build(plat::Group& page) {
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const Layout& L = deps_.layout;
    page_ = &page;
    auto* bg = d.newImageRect(&page, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    bg->setPos(W / 2, H / 2);

    const double clockY = L.topBarHeight + 24;
    clock_ = d.newText(&page, QStringLiteral("00:00"), W / 2, clockY, L.fontName, 26);
    clock_->id = QStringLiteral("meditationClock");
    clock_->addTapListener([this](plat::TapEvent&) {
        const qint64 now = deps_.platform.scheduler().getTimer();
        // Taps less than 500 ms apart add up, and a longer gap starts again at 1. Taps at 5000,
        // 5300 and 5700 ms give 1, 2, 3 and show the hidden cards; with the last one at 5900 ms
        // the count falls back to 1.
        clockTaps_ = now - lastTapMs_ < 500 ? clockTaps_ + 1 : 1;
        lastTapMs_ = now;
        if (clockTaps_ >= (deps_.layout.isSimulator ? 2 : 3) && stage2_ && !hiddenShown_) {
            // Set before the redraw because drawStage2() reads it to decide which cards are
            // visible.
            hiddenShown_ = true;
            drawStage2();
        }
        return true;
    });

    back_ = d.newGroup(&page);
    back_->id = QStringLiteral("backBtn_sub");
    auto* arrow = d.newImageRect(back_, QStringLiteral("images/control/arrow-left.png"), 22, 22);
    arrow->setPos(18, clockY);
    auto* backLabel = d.newText(back_, QStringLiteral("Back"), 0, clockY, L.fontName, 14);
    backLabel->setAnchor(0, 0.5);
    backLabel->setX(32);
    // An invisible rectangle makes the whole of arrow and label one target: 76 wide around x = 40,
    // it reaches from x = 2 to 78. With alpha 0 it takes taps only because hitTestable is set.
    auto* backHit = d.newRect(back_, 40, clockY, 76, 34);
    backHit->setAlpha(0);
    backHit->hitTestable = true;
    backHit->addTapListener([this](plat::TapEvent&) {
        backPressed();
        return true;
    });
    // Back starts hidden because the page opens on the group list, where there is nothing to go
    // back to; updateBack() decides from then on.
    back_->setVisible(false);

    playBtn_ = deps_.toolkit.createWidgetSpriteButton(&page, QStringLiteral("images/functional/start_stop.png"), 38, 4,
                                                      [this](tavrik::SpriteButton& b) {
                                                          b.releaseFocus();
                                                          audioButtonClickEnded();
                                                          // The press leaves the look the state has.
                                                          b.show(buttonSequence_);
                                                      });
    playBtn_->sprite()->id = QStringLiteral("meditation_audio_btn");
    playBtn_->sprite()->setPos(W - 40, clockY);
    setButton(QStringLiteral("default"), kPlay);
    if (inAssessmentMode(deps_.state)) playBtn_->sprite()->setVisible(false);

    drawRadioGroup();

    // The now-playing panel over the whole browse area.
    const double top = clockY + 26;
    // Created after drawRadioGroup() has run, which is why that method must cope with a null
    // nowPlaying_ on its first call.
    nowPlaying_ = d.newGroup(&page);
    nowPlaying_->id = QStringLiteral("nowPlaying");
    // The veil covers exactly the browse area. With the default layout and H = 480, top is 35 + 24
    // + 26 = 85, so it is 345 high around y = 257.5 and ends at the bottom bar, at 430.
    auto* veil = d.newRect(nowPlaying_, W / 2, (top + H - L.bottomBarHeight) / 2, W, H - L.bottomBarHeight - top);
    veil->setFillColor(0.03, 0.02, 0.12, 0.92);
    // Both listeners report the event as handled, so touches and taps on the panel do not reach
    // the tiles and cards beneath it.
    veil->addTouchListener([](plat::TouchEvent&) { return true; });
    veil->addTapListener([](plat::TapEvent&) { return true; });
    nowPlayingTitle_ = d.newText(nowPlaying_, QString(), W / 2, top + 30, L.fontName, 15);
    nowPlayingTitle_->id = QStringLiteral("nowPlayingTitle");
    auto* music = d.newImageRect(nowPlaying_, QStringLiteral("images/music.png"), 150, 150);
    music->setPos(W / 2, top + 30 + 110);
    plat::TextOptions no;
    no.x = W / 2;
    no.y = top + 30 + 210;
    no.font = L.fontName;
    no.fontSize = 18;
    no.align = QStringLiteral("center");
    no.width = W - 40;
    nowPlayingName_ = d.newText(nowPlaying_, no);
    nowPlayingName_->id = QStringLiteral("nowPlayingName");
    nowPlaying_->setVisible(false);
    lastSecondSeen_ = deps_.platform.scheduler().unixTime();
}

// Music gets no sub-group in its title: main "A" with sub "B" gives "A --> B", but main "A" with
// sub "Music" gives "A --> ".
QString MeditationLib::titleFor(const QString& main, const QString& sub) const {
    return sub == QLatin1String("Music") ? main + QStringLiteral(" --> ") : main + QStringLiteral(" --> ") + sub;
}

// Builds the browse area anew and so returns it to the group list, whatever sub-group was open. It
// may be called before build(), when it does nothing, and again whenever the catalogue or the last
// selection should be shown afresh.
void MeditationLib::drawRadioGroup() {
    if (!page_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const Layout& L = deps_.layout;
    if (radioGroup_) radioGroup_->removeSelf();
    // The sub-group view lived in the scroll view just removed. The pointer is cleared at once
    // because updateBack(), at the end of this method, takes a set stage2_ to mean that a
    // sub-group is open.
    stage2_ = nullptr;
    explainer_ = nullptr;
    radioGroup_ = d.newGroup(page_);
    radioGroup_->id = QStringLiteral("radioGroup");
    const double top = L.topBarHeight + 50;
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("mediaScroll");
    so.left = 0;
    so.top = top;
    so.width = W;
    so.height = H - L.bottomBarHeight - top;
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    scroll_ = plat::ScrollView::create(d, radioGroup_, so);

    groupList_ = d.newGroup(scroll_->content());
    groupList_->id = QStringLiteral("groupList");
    const QString lastMain = lastSelection_.value(QStringLiteral("mainGroup")).toString();
    const QString lastSub = lastSelection_.value(QStringLiteral("subGroup")).toString();
    // A hidden item that was chosen last leaves its group's tile unmarked, so the list does not
    // give it away.
    const bool lastHidden = isHiddenName(lastSelection_.value(QStringLiteral("name")).toString());
    double y = 10;
    const double tileW = 110, tileH = 78;
    for (const auto& [main, subs] : media::groupTree()) {
        auto* heading = d.newText(groupList_, main, 0, y + 10, L.fontName, 16);
        heading->setAnchor(0, 0.5);
        heading->setX(12);
        y += 26;
        plat::ScrollViewOptions ro;
        ro.id = QStringLiteral("row_") + main;
        ro.left = 0;
        ro.top = y;
        ro.width = W;
        ro.height = tileH + 24;
        ro.verticalScrollDisabled = true;
        ro.background = Qt::transparent;
        // The row is at least as wide as the screen. At W = 320, two tiles need 12 + 2 * 120 = 252
        // and the width stays 320; four need 492, and the row scrolls.
        ro.scrollWidth = std::max(W, 12 + subs.size() * (tileW + 10));
        auto* row = plat::ScrollView::create(d, groupList_, ro);
        for (int i = 0; i < subs.size(); ++i) {
            const QString sub = subs[i];
            // Positions are centres: the first tile sits at 12 + 55 = 67, the second at 187, which
            // leaves 10 between neighbours.
            const double x = 12 + tileW / 2 + i * (tileW + 10);
            auto* frame = d.newRoundedRect(row->content(), x, tileH / 2 + 2, tileW, tileH, 6);
            frame->id = QStringLiteral("tile_") + sub;
            frame->setFillColor(1, 1, 1, 0.08);
            outline(frame, false);
            if (!lastHidden && main == lastMain && sub == lastSub) outline(frame, true);
            auto* pic = d.newImageRect(row->content(), QStringLiteral("interventions_images/") + sub + QStringLiteral(".png"),
                                       tileW - 8, tileH - 8);
            pic->setPos(x, tileH / 2 + 2);
            auto* label = d.newText(row->content(), sub, x, tileH + 14, L.fontName, 11);
            label->setFillColor(0.9, 0.9, 1);
            // A structured binding is captured by a copy of its own (clang takes no binding).
            frame->addTapListener([this, group = main, sub](plat::TapEvent&) {
                // A tap within 100 ms of a redraw is taken but opens nothing.
                if (tilesReady_) openSubGroup(group, sub);
                return true;
            });
        }
        // Each group uses 26 for its heading and 112 for its row, which is 102 high, leaving 10
        // before the next heading. Starting at 10, three groups end at y = 424.
        y += tileH + 34;
    }
    scroll_->setScrollHeight(y + 10);
    tilesReady_ = false;
    // The timer of an earlier redraw has to go first, or it would arm the new tiles before their
    // own 100 ms are over.
    scope_.cancel(tilesArmed_);
    tilesArmed_ = scope_.performWithDelay(100, [this] { tilesReady_ = true; });
    // A redraw can come while a video is up, and the new group would otherwise appear over the
    // video view. videoDone() shows it again.
    if (video_ && back_) {
        radioGroup_->setVisible(false);
        back_->setVisible(false);
    }
    if (nowPlaying_) {
        nowPlaying_->setVisible(false);
        // The new browse area was added on top of the page, so the panel and then the button are
        // raised above it again. Both are still tested for null, as this also runs from outside
        // build().
        nowPlaying_->toFront();
    }
    if (playBtn_) playBtn_->sprite()->toFront();
    updateBack();
}

// The two names are set first because drawStage2() takes its title, picture and cards from them.
// updateBack() comes last because it looks at stage2_, which drawStage2() creates.
void MeditationLib::openSubGroup(const QString& mainGroup, const QString& subGroup) {
    selectedMainGrp = mainGroup;
    selectedSubGrp = subGroup;
    if (groupList_) groupList_->setVisible(false);
    drawStage2();
    updateBack();
}

// Replaces the sub-group view inside the scroll view that also holds the group list; the caller
// hides that list. Drawing can also change the selection, since the card of the last selection is
// chosen again at the end.
void MeditationLib::drawStage2() {
    if (!scroll_) return;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const Layout& L = deps_.layout;
    if (stage2_) stage2_->removeSelf();
    stage2_ = d.newGroup(scroll_->content());
    stage2_->id = QStringLiteral("stage2");
    scroll_->scrollTo(QStringLiteral("top"));
    double y = 14;
    auto* title = d.newText(stage2_, titleFor(selectedMainGrp, selectedSubGrp), W / 2, y, L.fontName, 15);
    title->id = QStringLiteral("stage2Title");
    y += 24;
    // The picture takes 45% of the width and the text beside it the rest: at W = 320 it is 144 by
    // 100.8, and the side column starts at x = 164 and is 146 wide.
    const double picW = W * 0.45, picH = picW * 0.7;
    auto* pic = d.newImageRect(stage2_, QStringLiteral("interventions_images/") + selectedSubGrp + QStringLiteral(".png"),
                               picW, picH);
    pic->setPos(10 + picW / 2, y + picH / 2);
    const double sideX = 20 + picW, sideW = W - sideX - 10;
    if (selectedSubGrp == QLatin1String("Music")) {
        plat::TextOptions o;
        o.text = QStringLiteral("This Solvane-Music is composed and produced upon evidence based NeuroScience and music "
                                "theory.\n\nMusic composition is based upon prior objective brain-wave activity "
                                "assessments leaving no room for guessing and opinions.");
        o.x = sideX + sideW / 2;
        o.y = y + picH / 2;
        o.width = sideW;
        o.font = L.fontName;
        o.fontSize = 9;
        auto* t = d.newText(stage2_, o);
        t->id = QStringLiteral("musicText");
    } else if (selectedMainGrp == QLatin1String("EDUCATION")) {
        auto* tile = d.newRoundedRect(stage2_, sideX + sideW / 2, y + picH / 2, sideW, picH, 6);
        tile->id = QStringLiteral("explainerTile");
        tile->setFillColor(1, 1, 1, 0.1);
        outline(tile, false);
        const char* lines[3] = {"Neuro Feedback", "How it works", "Admin"};
        for (int i = 0; i < 3; ++i)
            d.newText(stage2_, QString::fromLatin1(lines[i]), sideX + sideW / 2, y + picH / 2 + (i - 1) * 18, L.fontName, 12);
        tile->addTapListener([this](plat::TapEvent&) {
            showEducationHowToPopup();
            return true;
        });
    }
    y += picH + 16;

    // The cards of the sub-group, in catalogue order.
    const double cardW = 130, cardH = 96;
    // Both names must match exactly. An item whose mainGroup or subGroup differs from the open
    // pair gets no card here.
    std::vector<QJsonObject> items;
    for (const QJsonValue& v : catalogue_) {
        const QJsonObject it = v.toObject();
        if (it.value(QStringLiteral("mainGroup")).toString() == selectedMainGrp &&
            it.value(QStringLiteral("subGroup")).toString() == selectedSubGrp)
            items.push_back(it);
    }
    plat::ScrollViewOptions ro;
    ro.id = QStringLiteral("cards");
    ro.left = 0;
    ro.top = y;
    ro.width = W;
    ro.height = cardH + 10;
    ro.verticalScrollDisabled = true;
    ro.background = Qt::transparent;
    ro.scrollWidth = std::max(W, 10 + double(items.size()) * (cardW + 10));
    // A row that fits on the screen does not move. At W = 320, two cards need 10 + 2 * 140 = 290
    // and stay still, while three need 430 and can be scrolled.
    ro.horizontalScrollDisabled = 10 + double(items.size()) * (cardW + 10) <= W;
    auto* row = plat::ScrollView::create(d, stage2_, ro);
    const QString lastId = lastSelection_.value(QStringLiteral("id")).toString();
    // Only remembered inside the loop: onMediaSelected() outlines the cards by looking up their
    // ids, so all of them must exist before it is called.
    QString chooseNow;
    for (size_t i = 0; i < items.size(); ++i) {
        const QJsonObject& it = items[i];
        const QString id = it.value(QStringLiteral("id")).toString();
        const QString name = it.value(QStringLiteral("name")).toString();
        const double x = 10 + cardW / 2 + double(i) * (cardW + 10);
        auto* card = d.newGroup(row->content());
        card->id = QStringLiteral("card_") + id;
        auto* frame = d.newRoundedRect(card, x, cardH / 2 + 4, cardW, cardH, 8);
        frame->id = QStringLiteral("cardFrame_") + id;
        frame->setFillColor(1, 1, 1, 0.1);
        outline(frame, false);
        plat::TextOptions o;
        o.x = x;
        o.font = L.fontName;
        o.align = QStringLiteral("center");
        o.width = cardW - 10;
        o.text = name;
        o.y = cardH / 2 - 18;
        o.fontSize = 13;
        d.newText(card, o);
        o.text = it.value(QStringLiteral("description")).toString();
        o.y = cardH / 2 + 16;
        o.fontSize = 10;
        d.newText(card, o)->setFillColor(0.85, 0.85, 0.95);
        o.text = it.value(QStringLiteral("author")).toString();
        o.y = cardH / 2 + 32;
        o.fontSize = 9;
        d.newText(card, o)->setFillColor(0.7, 0.7, 0.85);
        // The hidden card is still created and keeps its place in the row, so a gap shows where it
        // stands, and the cards after it do not move when it is revealed.
        if (isHiddenName(name) && !hiddenShown_) card->setVisible(false);
        frame->addTapListener([this, id](plat::TapEvent&) {
            onMediaSelected(id);
            return true;
        });
        if (id == lastId && !isHiddenName(name)) chooseNow = id;
    }
    if (!chooseNow.isEmpty()) onMediaSelected(chooseNow);
}

// Chooses an item for a tap, a redraw or another module, then marks it among the cards now on
// show. selectedInterventionMedia keeps the id as it was asked for, even when no item has it, so
// it can differ from the id of selectedMedia_.
void MeditationLib::onMediaSelected(const QString& id) {
    selectedInterventionMedia = id;
    QJsonObject item = itemById(id);
    // An unknown id falls back to the first item of the catalogue. With an empty catalogue, item
    // stays empty and selectItem() is not called.
    if (item.isEmpty() && !catalogue_.isEmpty()) item = catalogue_.first().toObject();
    if (!item.isEmpty()) selectItem(item);
    // Taken from the item and not from the parameter, so that after a fallback the mark is on the
    // item really selected.
    const QString chosen = item.value(QStringLiteral("id")).toString();
    if (stage2_)
        for (const QJsonValue& v : catalogue_) {
            // The loop covers the whole catalogue, not just the open sub-group. Ids without a card
            // in view yield null, which outline() ignores.
            const QString cid = v.toObject().value(QStringLiteral("id")).toString();
            outline(stage2_->findById(QStringLiteral("cardFrame_") + cid, true), cid == chosen);
        }
    if (groupList_)
        for (const auto& [main, subs] : media::groupTree())
            for (const QString& sub : subs)
                outline(groupList_->findById(QStringLiteral("tile_") + sub, true),
                        main == item.value(QStringLiteral("mainGroup")).toString() &&
                            sub == item.value(QStringLiteral("subGroup")).toString());
}

// Goes back one level per call. While the now-playing panel shows, only the panel closes: the
// audio plays on and the sub-group stays open. Otherwise the sub-group view is removed and the
// group list returns.
void MeditationLib::backPressed() {
    if (back_) back_->setVisible(false);
    if (nowPlaying_ && nowPlaying_->isVisible()) {
        nowPlaying_->setVisible(false);
    } else {
        if (groupList_) groupList_->setVisible(true);
        if (stage2_) stage2_->removeSelf();
        stage2_ = nullptr;
        if (scroll_) scroll_->scrollTo(QStringLiteral("top"));
    }
    updateBack();
}

// The one place that works out whether Back shows: a sub-group is open and no panel, video,
// explainer or assessment is in the way. Call it after changing any of these, since it reads the
// pointers as they are at that moment.
void MeditationLib::updateBack() {
    if (!back_) return;
    const bool listShows = !stage2_ && !explainer_;
    const bool panel = nowPlaying_ && nowPlaying_->isVisible();
    back_->setVisible(!listShows && !panel && !video_ && !inAssessmentMode(deps_.state) && !explainer_);
}

void MeditationLib::showEducationHowToPopup() {
    if (!scroll_ || !page_) return;
    plat::Display& d = deps_.platform.display();
    const Layout& L = deps_.layout;
    // The sub-group view is hidden and not removed, so the explainer's Back can show the same view
    // again with its cards and marks.
    if (stage2_) stage2_->setVisible(false);
    if (back_) back_->setVisible(false);
    explainer_ = d.newGroup(page_);
    explainer_->id = QStringLiteral("explainer");
    const double top = L.topBarHeight + 50;
    plat::ScrollViewOptions so;
    so.id = QStringLiteral("explainerScroll");
    so.left = 0;
    so.top = top;
    so.width = d.contentWidth();
    so.height = d.contentHeight() - L.bottomBarHeight - top;
    so.horizontalScrollDisabled = true;
    so.background = Qt::transparent;
    auto* view = plat::ScrollView::create(d, explainer_, so);
    plat::Group* text = education_howto::create(d, so.width - 10, QStringLiteral("Lexend-Medium.ttf"));
    view->insert(text);
    text->setPos(5, 0);
    // The height comes from the finished text, so it can only be set once the text has been
    // created for this width; the extra 20 leaves room below the last line.
    view->setScrollHeight(text->contentBounds().height() + 20);
    // Its own Back.
    auto* own = d.newGroup(explainer_);
    own->id = QStringLiteral("explainerBack");
    const double clockY = L.topBarHeight + 24;
    auto* arrow = d.newImageRect(own, QStringLiteral("images/control/arrow-left.png"), 22, 22);
    arrow->setPos(18, clockY);
    auto* label = d.newText(own, QStringLiteral("Back"), 0, clockY, L.fontName, 14);
    label->setAnchor(0, 0.5);
    label->setX(32);
    auto* hit = d.newRect(own, 40, clockY, 76, 34);
    hit->setAlpha(0);
    hit->hitTestable = true;
    QPointer<plat::Group> ownp = own;
    hit->addTapListener([this, ownp](plat::TapEvent&) {
        // Back disappears at once, which prevents a second tap during the 100 ms wait. The tapped
        // rectangle belongs to explainer_, so the explainer itself is removed only after this
        // listener has returned.
        if (ownp) ownp->setVisible(false);
        scope_.performWithDelay(100, [this] {
            if (stage2_) stage2_->setVisible(true);
            if (nowPlaying_) nowPlaying_->setVisible(false);
            if (explainer_) explainer_->removeSelf();
            // Cleared before updateBack(), which keeps the page's own Back hidden as long as
            // explainer_ is set.
            explainer_ = nullptr;
            updateBack();
        });
        return true;
    });
    if (playBtn_) playBtn_->sprite()->toFront();
}

// --- Play and Pause ---

QString MeditationLib::audioButtonSequence() const { return buttonSequence_; }
QString MeditationLib::audioButtonLabel() const { return buttonLabel_; }
QString MeditationLib::clockText() const { return clock_ ? clock_->text() : QString(); }

// Keeps the state even when there is no button yet, as the two strings and not the widget are what
// the page decides by. The pairs in use here are default/Play, red/Pause and, during an audio
// fade-out, disabled/Play.
void MeditationLib::setButton(const QString& sequence, const QString& label) {
    buttonSequence_ = sequence;
    buttonLabel_ = label;
    if (!playBtn_) return;
    playBtn_->label = label;
    playBtn_->isEnabled = sequence != QLatin1String("disabled");
    playBtn_->show(sequence);
}

// The single entry for play and pause, used by the button, by stopAudio() and startAudio(), and by
// onShow(). It is a toggle on the label, and the item's kind picks the audio or the video path;
// any other kind does nothing.
void MeditationLib::audioButtonClickEnded() {
    if (!page_) return;   // the page is not built: nothing to play
    if (buttonSequence_ == QLatin1String("disabled")) return;   // an audio fade-out is under way
    if (getSelectedMediaName().isEmpty()) {
        deps_.toolkit.toast(QStringLiteral("No Media Selected"));
        return;
    }
    const QString kind = selectedMedia_.value(QStringLiteral("kind")).toString();
    const bool audio = kind == QLatin1String("audio") || kind == QLatin1String("podcast");
    const bool video = kind == QLatin1String("video") || kind == QLatin1String("education");
    if (audio) {
        if (buttonLabel_ == kPlay) playAudioItem();
        else pauseAudioItem();
    } else if (video) {
        if (buttonLabel_ == kPlay) {
            // The running state is set before the call because playSelectedVideo() takes it back
            // itself when it refuses a stream address.
            setButton(QStringLiteral("red"), kPause);
            sessionCounter = 0;
            isSessionRunning = true;
            playSelectedVideo();
        } else {
            setButton(QStringLiteral("default"), kPlay);
            videoDone();
        }
    }
}

void MeditationLib::playAudioItem() {
    plat::Audio& audio = deps_.platform.audio();
    // An item without a local file gives an empty path and so a null handle. The method then
    // returns before any state changes: the button still says Play and no session runs.
    const QString path = hasLocalFile(selectedMedia_) ? deps_.platform.storage().path(localPath(selectedMedia_)) : QString();
    audioSrc_ = path.isEmpty() ? nullptr : audio.loadStream(path);
    if (!audioSrc_) {
        // Nothing to hand the audio engine: the item is not on the device.
        deps_.toolkit.toast(QStringLiteral("Media Not Downloaded"));
        return;
    }
    setButton(QStringLiteral("red"), kPause);
    plat::PlayOptions o;
    o.channel = kAudioChannel;
    o.fadeInMs = 1000;
    // In assessment mode the item repeats, so that a short one can fill the whole session;
    // otherwise it plays once and onAudioEnded() resets the page.
    o.loops = inAssessmentMode(deps_.state) ? -1 : 0;
    // The handle tells this play from a later one. pauseAudioItem() clears audioSrc_, so the
    // completion of a sound that was paused or replaced no longer matches and does not reset the
    // page.
    const plat::SoundHandle playing = audioSrc_;
    // This pointer becomes null when the module is destroyed, and it is tested first, so a late
    // completion does not touch members that are gone.
    QPointer<QObject> alive = &lifeline_;
    o.onComplete = [this, alive, playing](const plat::AudioCompleteEvent&) {
        if (alive && audioSrc_ == playing) onAudioEnded();
    };
    audio.setVolume(1, kAudioChannel);
    audioChannel_ = audio.play(audioSrc_, o);
    sessionCounter = 0;
    isSessionRunning = true;
    deps_.state.isInterventionSession = true;
    if (nowPlaying_) {
        nowPlaying_->setVisible(true);
        nowPlaying_->toFront();
        if (nowPlayingTitle_)
            nowPlayingTitle_->setText(titleFor(selectedMedia_.value(QStringLiteral("mainGroup")).toString(),
                                               selectedMedia_.value(QStringLiteral("subGroup")).toString()));
        if (nowPlayingName_) nowPlayingName_->setText(getSelectedMediaName());
    }
    if (playBtn_) playBtn_->sprite()->toFront();
    updateBack();
    startClock();
}

// The session ends at once, with flag, panel and clock reset, while the sound needs a moment
// longer to fade. The button stays disabled for that time, so no new play can start on the channel
// and then be cut off by the timer below.
void MeditationLib::pauseAudioItem() {
    plat::Audio& audio = deps_.platform.audio();
    setButton(QStringLiteral("disabled"), kPlay);
    audio.fadeOut({.channel = kAudioChannel, .timeMs = 800});
    const plat::SoundHandle fading = audioSrc_;
    audioSrc_ = nullptr;   // its end, when the fade stops it, is not the end of a play
    scope_.cancel(fadeTimer_);
    // The fade takes 800 ms and this runs after 1000, so there are 200 ms to spare. The volume
    // goes back to 1 because the fade has lowered it on the channel, which the next play uses
    // again.
    fadeTimer_ = scope_.performWithDelay(1000, [this, fading] {
        plat::Audio& a = deps_.platform.audio();
        a.setVolume(1, kAudioChannel);
        a.stop(kAudioChannel);
        audioChannel_ = 0;
        setButton(QStringLiteral("default"), kPlay);
    });
    isSessionRunning = false;
    if (nowPlaying_) nowPlaying_->setVisible(false);
    stopClock();
    updateBack();
}

void MeditationLib::onAudioEnded() {
    audioSrc_ = nullptr;
    audioChannel_ = 0;
    setButton(QStringLiteral("default"), kPlay);
    stopClock();
    isSessionRunning = false;
    if (nowPlaying_) nowPlaying_->setVisible(false);
    updateBack();
}

void MeditationLib::stopAudio() {
    // audioButtonClickEnded() toggles, so without this test a stop with nothing running would
    // start a play. A running video is stopped by the same way.
    if (isSessionRunning) audioButtonClickEnded();
}

void MeditationLib::startAudio() {
    // During a fade-out the session flag is already false but the button is disabled, so a start
    // asked for in that second is dropped and not queued.
    if (!isSessionRunning) audioButtonClickEnded();
}

// --- the video ---

void MeditationLib::playSelectedVideo() {
    // An item of the catalogue that streams plays only from an https address.
    const bool remote = selectedMedia_.value(QStringLiteral("source")).toString() == QLatin1String("remote");
    const QString remoteUrl = selectedMedia_.value(QStringLiteral("remoteURL")).toString();
    // The refusal comes before any view is created, so only the button and the session flag set by
    // audioButtonClickEnded() have to be undone.
    if (remote && !plat::isStreamAddress(remoteUrl)) {
        deps_.toolkit.toast(QStringLiteral("This video can only be streamed from a secure (https) address"));
        setButton(QStringLiteral("default"), kPlay);
        isSessionRunning = false;
        return;
    }
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth();
    const Layout& L = deps_.layout;
    if (video_) video_->group()->removeSelf();
    plat::VideoOptions o;
    o.id = QStringLiteral("interventionVideo");
    o.width = W - 10;
    // A 16:9 view: at W = 320 it is 310 by 174.4. Since y is the centre, adding half the height
    // puts its top edge at 85 with the default top bar, where the browse area begins.
    o.height = (W - 10) * 9 / 16;
    o.x = W / 2;
    o.y = L.topBarHeight + 50 + o.height / 2;
    o.environment = deps_.videoEnvironment;
    QPointer<QObject> alive = &lifeline_;
    o.listener = [this, alive, remote](const plat::VideoEvent& e) {
        if (!alive) return;
        if (e.phase == QLatin1String("ready")) {
            ++videoReady_;
            if (playBtn_) playBtn_->sprite()->toFront();
            // A stream's clock starts once it can play.
            if (remote && !clockTimer_) startClock();
        } else if (e.phase == QLatin1String("ended")) {
            // In assessment mode the video repeats until the countdown is used up. With 60 seconds
            // and a video of 25, it ends with about 35 and then 10 seconds left and is played
            // again; at the third end the clock shows 0 and the view closes.
            if (inAssessmentMode(deps_.state) && shownSeconds_ > 0 && video_) {
                video_->seek(0);
                video_->play();
            } else {
                setButton(QStringLiteral("default"), kPlay);
                videoDone();
            }
        } else if (e.phase == QLatin1String("failed")) {
            setButton(QStringLiteral("default"), kPlay);
            videoDone();
        }
    };
    video_ = plat::VideoPlayer::create(d, page_, o);
    videoIsPlaying = true;
    deps_.state.isInterventionSession = true;
    if (radioGroup_) radioGroup_->setVisible(false);
    if (back_) back_->setVisible(false);
    if (playBtn_) playBtn_->sprite()->toFront();
    // A stream returns here without starting the clock, which waits for the "ready" event so that
    // loading time is not counted. A local file starts its clock at once, below.
    if (remote) {
        video_->loadStream(remoteUrl);
        video_->play();
        return;
    }
    const QString path = hasLocalFile(selectedMedia_) ? deps_.platform.storage().path(localPath(selectedMedia_)) : QString();
    video_->load(path);
    if (!path.isEmpty()) video_->play();
    startClock();
}

// The common end of a video: a press on Pause, its natural end, a failure and stopVideoPlaying()
// all come here. video_ is cleared before updateBack(), which keeps Back hidden while a video view
// exists.
void MeditationLib::videoDone() {
    if (video_) video_->group()->removeSelf();
    video_ = nullptr;
    videoIsPlaying = false;
    // In assessment mode the browse area was hidden by onShow() and must stay so when the video
    // ends.
    if (radioGroup_ && !inAssessmentMode(deps_.state)) radioGroup_->setVisible(true);
    stopClock();
    setButton(QStringLiteral("default"), kPlay);
    isSessionRunning = false;
    if (nowPlaying_) nowPlaying_->setVisible(false);
    updateBack();
}

void MeditationLib::stopVideoPlaying() {
    if (!video_) return;
    videoDone();
}

// Changes only whether the view is seen. video_, the session flag and the clock stay as they are,
// so onShow() can bring the same view back after exitScreen().
void MeditationLib::setVideoVisibility(bool visible) {
    if (video_) video_->group()->setVisible(visible);
}

void MeditationLib::exitScreen() { setVideoVisibility(false); }

// --- the clock ---

void MeditationLib::startClock() {
    // Ends a clock that still runs, as two timers would share the same counters.
    scope_.cancel(clockTimer_);
    countDown_ = inAssessmentMode(deps_.state);
    shownSeconds_ = countDown_ ? sessionDuration : 0;
    // Looks ten times a second but counts only when the second has changed, so the display follows
    // the system's seconds. Each change counts as one, however long the gap: after a stall of five
    // seconds the clock moves on by 1.
    clockTimer_ = scope_.performWithDelay(100, [this] {
        const qint64 now = deps_.platform.scheduler().unixTime();
        if (now <= lastSecondSeen_) return;
        lastSecondSeen_ = now;
        // Counting down stops at 0: a sessionDuration of 2 gives 1, 0, 0. Counting up has no
        // limit.
        shownSeconds_ = countDown_ ? std::max(0, shownSeconds_ - 1) : shownSeconds_ + 1;
        if (clock_) clock_->setText(utils::sec2Min(shownSeconds_));
    }, 0);
}

void MeditationLib::stopClock() {
    scope_.cancel(clockTimer_);
    // The empty handle is what lets the "ready" event of the next stream start a clock, as it does
    // so only when none is set.
    clockTimer_ = {};
    shownSeconds_ = 0;
    if (clock_) clock_->setText(QStringLiteral("00:00"));
}

// --- showing and leaving the page ---

void MeditationLib::onShow() {
    AppState& st = deps_.state;
    const bool assessment = inAssessmentMode(st);
    // Hiding comes first and applies whether or not a video exists. Outside this mode the browse
    // area returns only if no video view is open, since the two share the same space.
    if (assessment) {
        if (playBtn_) playBtn_->sprite()->setVisible(false);
        if (radioGroup_) radioGroup_->setVisible(false);
        if (back_) back_->setVisible(false);
    } else {
        if (playBtn_) playBtn_->sprite()->setVisible(true);
        if (radioGroup_ && !video_) radioGroup_->setVisible(true);
        updateBack();
    }
    setVideoVisibility(true);
    // isSampling may be left unset, and calling an empty std::function throws, so it is tested
    // before the call.
    const bool sampling = deps_.isSampling && deps_.isSampling();
    if (!assessment && !sampling) openPage();
    // During a headband session, showing the page starts the selected media by itself, but only
    // from the idle look: a play under way or a fade-out is left alone, where a toggle would stop
    // the first.
    if (sampling && buttonSequence_ == QLatin1String("default")) audioButtonClickEnded();
}

void MeditationLib::onHide() {
    exitScreen();
    // The video view is hidden in either case, but media is stopped only when playMediaDuration is
    // 0. With its initial value of 1, the sound goes on after the page is left.
    if (playMediaDuration == 0) stopAudio();
}

QJsonObject MeditationLib::dumpState() const {
    const plat::ChannelState ch = deps_.platform.audio().channelState(kAudioChannel);
    // The record gives the raw values: sessionCounter keeps its last count after a stop, whereas
    // countLoggedSecond() then reports 0. The id asked for and the id really selected are listed
    // separately because they can differ.
    return {{"isSessionRunning", isSessionRunning},
            {"sessionCounter", sessionCounter},
            {"selectedInterventionMedia", selectedInterventionMedia},
            {"selectedMedia", getSelectedMediaId()},
            {"button", buttonSequence_},
            {"label", buttonLabel_},
            {"clock", clockText()},
            {"videoIsPlaying", videoIsPlaying},
            {"videoCanPlay", video_ ? video_->canPlay() : false},
            {"videoReady", videoReady_},
            {"audioPlaying", ch.playing},
            {"audioFile", ch.file},
            {"catalogueItems", int(catalogue_.size())},
            {"syncing", syncing_}};
}

QStringList MeditationLib::countLoggedSecond() {
    // Counted before the row is made, so the first logged second of a play reads "true", "1" and
    // the id. With nothing playing the row is "false", "0" and an empty string, which keeps it at
    // three columns.
    if (isSessionRunning) ++sessionCounter;
    return {isSessionRunning ? QStringLiteral("true") : QStringLiteral("false"),
            QString::number(isSessionRunning ? sessionCounter : 0),
            isSessionRunning ? (selectedInterventionMedia.isEmpty() ? getSelectedMediaId() : selectedInterventionMedia)
                             : QString()};
}

} // namespace pages
