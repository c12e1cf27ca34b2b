#pragma once
// The distress rating dialog: asks how the user feels on an 11-step scale of
// subjective distress (SUD), optionally with a free-text note, and calls
// back once with a SUDResult. A modal panel at the top of the screen with no
// way to cancel: the user rates (or unticks the rating) and confirms with OK.
//
// The slider's step s (0..10) picks a level and its face (s + 1 of the face
// sheet). By default the score is s, 0 "Feeling unbearably bad" to 10
// "Total peace and relief"; for a user whose configuration
// ("userConfig.json", key isSUDUser) says so the scale runs the other way.
// OK stays blocked until the user has chosen: a first slider release away
// from the middle, or a tap on a step control.
//
// The note reaches the session CSV and the server: control characters
// (line breaks and tabs among them) and commas, the CSV separator, are
// removed; "&", "%" and "=" are written "and", "pc" and "eq"; letters of
// any script stay.
#include "platform/hook.h"
#include "platform/scope.h"

#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <vector>

struct AppState;

namespace plat {
class Platform;
class Group;
class Rect;
class Sprite;
class Text;
class TextField;
class ImageSheet;
} // namespace plat
namespace tavrik {
class TavrikLib;
class CheckBox;
class Slider;
} // namespace tavrik

namespace reports {

struct SUDResult {
    QString result = QStringLiteral("OK");
    int SUDScore = -1;   // -1 when the rating is unticked, else 0..10
    QString SUDText;     // the level's words or "SUD Not Entered", then " : " and the note when one was typed
};

// The eleven level texts, step 0 to 10.
const std::array<const char*, 11>& sudLevels();
// The score of a step: the step itself, or 10 minus it for a SUD user.
int sudScoreFor(int step, bool isSUDUser);
// The note as it may go into the CSV and to the server.
QString cleanSudNote(const QString& note);

class EnterSudScore {
public:
    struct Deps {
        plat::Platform& platform;     // display, scheduler, storage ("userConfig.json"), keyboard
        AppState& state;              // sessionNote
        tavrik::TavrikLib& toolkit;   // check box and slider
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        bool isiPad = false;
    };
    explicit EnterSudScore(Deps deps);
    ~EnterSudScore();
    EnterSudScore(const EnterSudScore&) = delete;
    EnterSudScore& operator=(const EnterSudScore&) = delete;

    struct Params {
        std::function<void(const SUDResult&)> callback;   // required; called once, 250 ms after OK
        bool showNoteInput = false;                       // adds the note box
    };
    // Builds and shows a fresh dialog (one shown before is removed without calling back).
    void show(Params params);
    bool isShown() const { return group_ != nullptr; }

    // --- read-outs (tests) ---
    int step() const { return step_; }
    bool okOpen() const { return okOpen_; }
    plat::Group* group() const { return group_.data(); }
    plat::TextField* noteField() const { return group_ ? note_ : nullptr; }

    // The device class once the start-up has settled it.
    void setIsiPad(bool isiPad) { deps_.isiPad = isiPad; }

private:
    void setStep(int step);
    void choose();
    void setOkOpen(bool open);
    void onCheck(bool on);
    void onOk();
    void dismissKeyboard();

    Deps deps_;
    std::vector<plat::HookHandle> hooks_;
    Params params_;
    bool isSUDUser_ = false;
    QPointer<plat::Group> group_;
    QPointer<plat::Sprite> face_;
    QPointer<plat::Text> scoreTxt_;
    QPointer<plat::Rect> okCover_, ratingCover_;
    QPointer<tavrik::Slider> slider_;
    plat::TextField* note_ = nullptr;   // lives with group_
    int step_ = 5;
    QString levelText_;
    int levelScore_ = 5;
    bool armed_ = false;
    bool ticked_ = true;
    bool okOpen_ = false;
    bool okPressed_ = false;

    plat::Scope scope_;   // last: the 250 ms close ends with the module
};

} // namespace reports
