#pragma once
// The research study's page ("BS"): the schedule of sixteen study sessions
// over four weeks (four a week, one per study level "Vorel 1" to "Vorel 4")
// as circles that show each session's state from the study record, the
// "Next Session" button that goes on where the record left off, a tap on a
// finished session's circle to restart it or a paused one's to resume it, and
// the button of the study settings overlay. The main screen hosts the page
// (AppState::studyPage) and hands its back arrow to it (studyBackArrow).
#include "platform/hook.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct AppState;
class SettingsData;
namespace plat {
class Platform;
class Display;
class Group;
class Circle;
class DisplayObject;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace study {

class StudySettingsPopup;

// Session n's week (1..4 for 1..16) and level name ("Vorel 1" .. "Vorel 4";
// any number outside 1..16 is "Vorel 1").
int weekOf(int session);
QString levelName(int session);

// The questions a tap on session n's circle asks: the warning alert before a
// finished session restarts, or Resume / Restart / Cancel for a paused one.
// Resume points the study record at the paused sprint and loads its samples
// first, then hands on the sprint number (1..3) and the stored seconds.
void askSessionCircle(plat::Platform& platform, tavrik::TavrikLib* toolkit, AppState& state, int n, bool finished,
                      bool paused, std::function<void(int n)> restart,
                      std::function<void(int n, int sprint, int seconds)> resume);

// The grid of the sixteen session circles, week by row and level by
// column, shared by the study page and the four-session screen.
struct SessionCircle {
    QPointer<plat::Circle> circle;
    QPointer<plat::DisplayObject> icon;   // the finished or paused mark
    struct Status {
        bool finished = false, paused = false;
    };
    Status phStatusTbl;   // the status it shows
};
using SessionCircles = std::array<SessionCircle, 17>;   // by session number, [0] unused

// Draws circles 1..16 with their numbers and the "Vorel n" column heads
// between gridTop and gridBottom across a width W; circle n gets the id
// idPrefix + "Circle" + n and calls onEnded(n) when a touch on it ends.
void drawSessionCircles(plat::Display& d, plat::Group* group, const QString& font, double W, double gridTop,
                        double gridBottom, const QString& idPrefix, SessionCircles& circles,
                        const std::function<void(int n)>& onEnded);
// Marks circle n finished (a check mark), paused (the resume mark) or
// neither; the mark (id idPrefix + "Icon" + n) shows as the circle does.
void markSessionCircle(plat::Display& d, plat::Group* group, SessionCircles& circles, int n, bool finished,
                       bool paused, const QString& idPrefix);

class BrastelStudy {
public:
    static constexpr int kSessions = 16;
    // Opens the sprint player: session, sprint number (1 Pre .. 3 Post),
    // resumed, resumed seconds.
    using OpenPlayer = std::function<void(int session, int sprint, bool resumed, int seconds)>;
    struct Deps {
        plat::Platform& platform;
        AppState& state;
        SettingsData& settings;
        tavrik::TavrikLib* toolkit = nullptr;
        OpenPlayer openPlayer = {};
        // The sprint player's own back-arrow step; empty: the arrow closes it.
        std::function<void()> playerBackArrow = {};
        // The study settings overlay's group builder and closer; may be empty.
        std::function<plat::Group*(plat::Group& into)> createSettings = {};
        std::function<void()> destroySettings = {};
        QString font = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit BrastelStudy(Deps deps);
    ~BrastelStudy();
    BrastelStudy(const BrastelStudy&) = delete;
    BrastelStudy& operator=(const BrastelStudy&) = delete;

    // Builds the page into the main screen's page group, once.
    plat::Group* create(plat::Group& page);
    void updateProgress();
    void showStudyGroup();
    void hideStudyGroup();
    void onNextSession();
    void onCircle(int session);
    void onSettingsButton();
    // The top bar's back arrow: true when the page handled it.
    bool onBackArrow();

    bool isBrastelSettingsPopupOpen = false;
    plat::Group* group() const { return group_.data(); }

private:
    void updateStatus(int session, bool finished, bool paused);
    void open(int session, int sprint, bool resumed, int seconds);
    void askRestart(int session);

    Deps deps_;
    QPointer<plat::Group> group_, content_;
    SessionCircles circles_;
    std::vector<plat::HookHandle> hooks_;
    plat::Scope scope_;
};

} // namespace study
