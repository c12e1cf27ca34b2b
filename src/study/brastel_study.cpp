/*
 * Builds the study page's schedule of numbered session circles and turns taps on it into calls
 * that open a session at a given sprint and second. The constructor installs hooks in the app
 * state, through which the page gets built, refreshed on show and asked about the back arrow.
 * Progress flows one way: updateProgress reads the study record and paints each circle, and a tap
 * then acts on the status stored with that circle. Sprints count from 0 in the record and from 1
 * when a session is opened, hence the + 1 at each handover. The free functions take an id prefix
 * and callbacks, so they depend on no BrastelStudy object.
 */
#include "study/brastel_study.h"

#include "cloud/brastelStudyModal.h"
#include "core/AppState.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/platform.h"

namespace study {

// Rounds up to whole weeks of four sessions: 1 to 4 give 1, 5 gives (5 + 3) / 4 = 2, 16 gives 4.
// Zero and negative numbers give 0, meaning no week.
int weekOf(int session) { return session <= 0 ? 0 : (session + 3) / 4; }

// The level repeats every four sessions, so session 6 gives (6 - 1) % 4 + 1 = 2. A number outside
// the schedule falls back to the first level.
QString levelName(int session) {
    if (session < 1 || session > BrastelStudy::kSessions) return QStringLiteral("Vorel 1");
    return QStringLiteral("Vorel %1").arg((session - 1) % 4 + 1);
}

// Circles are stored under their session number, not from 0, so the container needs a slot for
// kSessions itself. With W = 320 a column is 70 wide, and session 6 (row 1, column 1) is centred
// at x = 20 + 70 * 1.5 = 125.
void drawSessionCircles(plat::Display& d, plat::Group* group, const QString& font, double W, double gridTop,
                        double gridBottom, const QString& idPrefix, SessionCircles& circles,
                        const std::function<void(int n)>& onEnded) {
    const double rowGap = (gridBottom - gridTop) / 4, colGap = (W - 40) / 4;
    for (int n = 1; n <= BrastelStudy::kSessions; ++n) {
        const int row = (n - 1) / 4, col = (n - 1) % 4;
        const double cx = 20 + colGap * (col + 0.5), cy = gridTop + rowGap * (row + 0.4);
        SessionCircle& c = circles[size_t(n)];
        c.circle = d.newCircle(group, cx, cy, 15);
        c.circle->id = idPrefix + QStringLiteral("Circle%1").arg(n);
        c.circle->setStrokeWidth(2);
        c.circle->setStrokeColor(1, 1, 1);
        c.circle->setFillColor(0, 0, 0, 0);
        // The listener keeps its own copy of onEnded, because the reference passed in may be gone
        // by the time of a touch. Every phase is reported as handled, but only the end of the
        // touch acts.
        c.circle->addTouchListener([onEnded, n](plat::TouchEvent& e) {
            if (e.phase == QLatin1String("ended")) onEnded(n);
            return true;
        });
        auto* label = d.newText(group, QString::number(n), cx, cy + 26, font, 11);
        label->setFillColor(0.85, 0.85, 0.95);
    }
    for (int col = 0; col < 4; ++col) {
        auto* level =
            d.newText(group, QStringLiteral("Vorel %1").arg(col + 1), 20 + colGap * (col + 0.5), gridTop - 12, font, 10);
        level->setFillColor(0.75, 0.72, 0.9);
    }
}

// Can be called repeatedly: the old icon goes before a new one is made, so icons never pile up.
// Finished wins over paused, and the stored flags are never both true. Without a circle nothing is
// recorded either.
void markSessionCircle(plat::Display& d, plat::Group* group, SessionCircles& circles, int n, bool finished,
                       bool paused, const QString& idPrefix) {
    SessionCircle& c = circles[size_t(n)];
    if (!c.circle) return;
    c.phStatusTbl.finished = finished;
    c.phStatusTbl.paused = !finished && paused;
    if (c.icon) c.icon->removeSelf();
    c.icon = nullptr;
    if (!finished && !paused) {
        c.circle->setFillColor(0, 0, 0, 0);
        return;
    }
    if (const auto col = tavrik::getColor(QStringLiteral("purpleLight")))
        c.circle->setFillColor((*col)[0], (*col)[1], (*col)[2]);
    c.icon = d.newImageRect(group,
                            finished ? QStringLiteral("images/check_mark_icon.png")
                                     : QStringLiteral("images/brastel_assets/resume_icon.png"),
                            16, 16);
    c.icon->setPos(c.circle->x(), c.circle->y());
    c.icon->id = idPrefix + QStringLiteral("Icon%1").arg(n);
    // A new icon takes on the circle's own visibility, so repainting a hidden circle doesn't leave
    // a lone icon on screen.
    c.icon->setVisible(c.circle->isVisible());
}

// Finished sessions offer a restart, paused ones a resume or a restart; with neither flag set no
// dialog appears and no callback runs. The state is captured by reference and must outlive the
// paused dialog.
void askSessionCircle(plat::Platform& platform, tavrik::TavrikLib* toolkit, AppState& state, int n, bool finished,
                      bool paused, std::function<void(int n)> restart,
                      std::function<void(int n, int sprint, int seconds)> resume) {
    if (finished) {
        if (!toolkit) return;
        tavrik::AlertOptions o;
        o.title = QStringLiteral("Solvane");
        o.message1 = QString();
        o.message2 = QStringLiteral("Are you sure you want to Restart session %1?").arg(n);
        o.button1 = QStringLiteral("Yes");
        o.button2 = QStringLiteral("No");
        o.warning = true;
        o.onComplete = [restart, n](const tavrik::ButtonRelease& r) {
            if (r.id == 1) restart(n);
        };
        toolkit->showAlert(o);
    } else if (paused) {
        platform.nativeAlerts().showNativeAlert(
            QStringLiteral("Solvane"),
            QStringLiteral("Would you like to Resume session %1 from here Or Restart from the beginning?").arg(n),
            {QStringLiteral("Resume"), QStringLiteral("Restart"), QStringLiteral("Cancel")},
            [&state, n, restart, resume](const plat::NativeAlertEvent& e) {
                // The record is looked up when the answer arrives, since it may have changed or
                // gone while the dialog was up.
                cloud::brastelStudyModal* rec = state.bsSession;
                if (!rec || e.action != QLatin1String("clicked")) return;
                // Button indexes start at 1 in the order listed, so 3, Cancel, falls through and
                // changes nothing.
                if (e.index == 1) {
                    const auto st = rec->getPowerHourStatus(n);
                    rec->currentPowerHour = n;
                    // A missing paused sprint counts as 0 and a missing time as 0 seconds. A
                    // stored sprint of 2 is resumed as sprint 3.
                    rec->currentSprint = st.pausedSprint.value_or(0);
                    rec->setResumeSprintSessionData();
                    resume(n, rec->currentSprint + 1, st.pausedSprintTimeInSec.value_or(0));
                } else if (e.index == 2) {
                    restart(n);
                }
            });
    }
}

// scope_ is initialised from deps_, so deps_ has to be declared before it in the class.
BrastelStudy::BrastelStudy(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {
    AppState& st = deps_.state;
    st.isBrastelStuadyPopupOpen = false;
    hooks_.push_back(st.studyPage.build.install([this](plat::Group& page) { create(page); }));
    hooks_.push_back(st.studyPage.show.install([this] { updateProgress(); }));
    hooks_.push_back(st.studyBackArrow.install([this] { return onBackArrow(); }));
}

BrastelStudy::~BrastelStudy() = default;

// Builds the page once; while the group exists, later calls return it and ignore the page passed
// in.
plat::Group* BrastelStudy::create(plat::Group& page) {
    if (group_) return group_;
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const double top = deps_.state.topbarGrp ? 35 : 35;
    group_ = d.newGroup(&page);
    group_->id = QStringLiteral("studyGroup");
    auto* bg = d.newImageRect(group_, QStringLiteral("images/radial_gradient_bg.png"), W, H);
    bg->setPos(W / 2, H / 2);
    // The schedule has a group of its own inside group_, so it can be hidden while the background
    // and the settings overlay, which is put into group_, stay visible.
    content_ = d.newGroup(group_);
    content_->id = QStringLiteral("studyContent");

    // The information strip.
    const double stripY = top + 30;
    auto* strip = d.newRoundedRect(content_, W / 2, stripY, W - 20, 36, 8);
    strip->setFillColor(1, 1, 1, 0.2);
    const char* const items[] = {"4 Weeks", "4 Days", "1hr per session"};
    for (int i = 0; i < 3; ++i) {
        const double cx = 10 + (W - 20) * (i + 0.5) / 3;
        auto* clock = d.newImageRect(content_, QStringLiteral("images/time.png"), 14, 14);
        auto* label = d.newText(content_, QString::fromLatin1(items[i]), 0, stripY, deps_.font, 11);
        label->setAnchor(0, 0.5);
        // Clock (14), gap (4) and label are centred as one block, so the label must exist before
        // its width can be measured. A 42 wide label makes w = 60: at cx = 60 the clock's centre
        // lands at 37 and the label starts at 48.
        const double w = 14 + 4 + label->width();
        clock->setPos(cx - w / 2 + 7, stripY);
        label->setX(cx - w / 2 + 18);
    }

    // The welcome.
    plat::TextOptions to;
    to.text = QStringLiteral(
        "Welcome to this study of higher states of consciousness through the variability of your brain signals. "
        "Over the next four weeks you will explore the four levels, Vorel 1, Vorel 2, Vorel 3 and Vorel 4, with "
        "your EEG brain data and real-time neurofeedback.");
    to.x = W / 2;
    to.y = stripY + 30;
    to.width = W - 20;
    to.font = deps_.font;
    to.fontSize = 12;
    auto* welcome = d.newText(content_, to);
    // Anchored at its top edge, the text grows downwards, and y plus height below gives its
    // bottom, from which the grid starts.
    welcome->setAnchor(0.5, 0);
    welcome->id = QStringLiteral("studyWelcome");

    // The sixteen circles, week by row and level by column.
    const double buttonY = H - 40;
    const double gridTop = welcome->y() + welcome->height() + 20, gridBottom = buttonY - 40;
    drawSessionCircles(d, content_, deps_.font, W, gridTop, gridBottom, QStringLiteral("study"), circles_,
                       [this](int n) { onCircle(n); });

    // "Next Session" and the settings button.
    auto* next = d.newRoundedRect(content_, W / 2, buttonY, W * 0.6, 40, 8);
    next->id = QStringLiteral("nextSessionBtn");
    if (const auto c = tavrik::getColor(QStringLiteral("purpleDark"))) next->setFillColor((*c)[0], (*c)[1], (*c)[2]);
    auto* nextLabel = d.newText(content_, QStringLiteral("Next Session"), W / 2, buttonY, deps_.font, 15);
    (void)nextLabel;
    next->addTouchListener([this](plat::TouchEvent& e) {
        if (e.phase == QLatin1String("ended")) onNextSession();
        return true;
    });
    auto* settings = d.newImageRect(content_, QStringLiteral("images/home/settings.png"), 40, 40);
    settings->id = QStringLiteral("studySettingsBtn");
    // W * 0.3 is half the button's width, so the icon's centre sits 30 beyond its right edge. With
    // W = 320 the button ends at 256 and the icon covers 266 to 306.
    settings->setPos(W / 2 + W * 0.3 + 30, buttonY);
    if (deps_.toolkit) {
        deps_.toolkit->widgetTouchListener(settings, [this](plat::DisplayObject&) { onSettingsButton(); }, true);
    } else {
        settings->addTapListener([this](plat::TapEvent&) {
            onSettingsButton();
            return true;
        });
    }
    // Paints the new circles at once; later refreshes come through the show hook.
    updateProgress();
    return group_;
}

void BrastelStudy::showStudyGroup() {
    if (content_) content_->setVisible(true);
}

void BrastelStudy::hideStudyGroup() {
    if (content_) content_->setVisible(false);
}

void BrastelStudy::updateStatus(int n, bool finished, bool paused) {
    markSessionCircle(deps_.platform.display(), content_, circles_, n, finished, paused, QStringLiteral("study"));
}

// Without a record every circle is cleared, so no marks from an earlier record remain.
void BrastelStudy::updateProgress() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    for (int n = 1; n <= kSessions; ++n) {
        if (!record) {
            updateStatus(n, false, false);
            continue;
        }
        const auto st = record->getPowerHourStatus(n);
        updateStatus(n, st.isFinished, st.isSprintPaused);
    }
}

void BrastelStudy::open(int session, int sprint, bool resumed, int seconds) {
    if (deps_.openPlayer) deps_.openPlayer(session, sprint, resumed, seconds);
}

// Runs once a restart is chosen: the session's data is reset first, then the record is pointed at
// its first sprint and the session opens from second 0.
void BrastelStudy::askRestart(int n) {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    if (!record) return;
    record->resetPowerHourData(n);
    record->currentPowerHour = n;
    record->currentSprint = 0;
    open(n, 1, false, 0);
}

void BrastelStudy::onCircle(int n) {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    // A circle without a matching entry in the record's session data is ignored.
    if (!record || n > record->getPowerHoursData().size()) return;
    record->currentPowerHour = n;
    record->currentSprint = 0;
    // Uses the status from the last repaint, so the dialog matches what the circle shows.
    const SessionCircle& c = circles_[size_t(n)];
    askSessionCircle(deps_.platform, deps_.toolkit, deps_.state, n, c.phStatusTbl.finished, c.phStatusTbl.paused,
                     [this](int session) { askRestart(session); },
                     [this](int session, int sprint, int seconds) { open(session, sprint, true, seconds); });
}

void BrastelStudy::onNextSession() {
    cloud::brastelStudyModal* record = deps_.state.bsSession;
    if (!record) return;
    const auto p = record->updateCurrentSessionNumber();
    // Read only after updateCurrentSessionNumber has run, so both values reflect the record as
    // that call leaves it.
    const int n = record->currentPowerHour, sprint = record->currentSprint + 1;
    if (!p.paused) {
        open(n, sprint, false, 0);
        return;
    }
    const int seconds = p.seconds.value_or(0);
    deps_.platform.nativeAlerts().showNativeAlert(
        QStringLiteral("Solvane"), QStringLiteral("Would you like to Resume session %1 from here").arg(n),
        {QStringLiteral("Resume"), QStringLiteral("Cancel")},
        [this, n, sprint, seconds](const plat::NativeAlertEvent& e) {
            if (e.action == QLatin1String("clicked") && e.index == 1) open(n, sprint, true, seconds);
        });
}

// The flag blocks a second overlay until the back arrow clears it. Without a createSettings
// callback the schedule isn't hidden, as nothing would take its place.
void BrastelStudy::onSettingsButton() {
    if (isBrastelSettingsPopupOpen || !deps_.createSettings || !group_) return;
    hideStudyGroup();
    isBrastelSettingsPopupOpen = true;
    deps_.createSettings(*group_);
}

// An open session popup takes precedence over the settings overlay, so one press closes at most
// one layer. Returning false tells the caller that nothing here used the press.
bool BrastelStudy::onBackArrow() {
    AppState& st = deps_.state;
    if (st.isBrastelStuadyPopupOpen) {
        if (deps_.playerBackArrow) deps_.playerBackArrow();
        else if (st.closeBrastelSessionPopup) st.closeBrastelSessionPopup();
        return true;
    }
    if (isBrastelSettingsPopupOpen) {
        isBrastelSettingsPopupOpen = false;
        if (deps_.destroySettings) deps_.destroySettings();
        showStudyGroup();
        return true;
    }
    return false;
}

} // namespace study
