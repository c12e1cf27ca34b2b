#pragma once
// The task form: a full-screen questionnaire overlay that renders a form
// layout of text, single-choice ("radio") and multiple-choice ("check")
// questions, insists on an answer to every question, stores the answers as
// "formResponses.json" and sends them to the legacy server.
//
// FormLayout (JSON): heading (a record without it counts as no layout) and
// questions, each {questionHeading (unique, keys the answer), questionKind
// "text" | "radio" | "check", optionText (radio, check), direction
// "vertical" | "horizontal" (radio, check), respondedTo}. A missing or
// headless layout file is replaced by the built-in form.
//
// FormResponse (JSON): responses (heading -> answer text), formName,
// sessionGroupID (AppState GUIDForForms), user (settings key user_id as
// text), timeStamp ("%a %b %d %Y  %H:%M:%S", local time), location.
//
// No screen opens it yet: TaskForm::show is the way in.
#include "platform/scenes.h"
#include "platform/scope.h"

#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <vector>

struct AppState;
class AppStrings;
class SettingsData;
namespace plat {
class Platform;
class TextField;
} // namespace plat
namespace tavrik {
class TavrikLib;
}
namespace server {
class serverForms;
}

namespace assessments {

// The built-in layout, "Tavro Activity Form".
QJsonObject builtInTaskForm();
// A stored record counts as a layout when it has a heading.
bool isUsableTaskForm(const QJsonObject& layout);
// A question can be answered: a known kind, and options for "radio" and
// "check". One that cannot shows its heading only and is not asked for, so
// a form can always be submitted.
bool isAnswerableQuestion(const QJsonObject& question);
// The headings of unanswered questions as the refusal lists them: longer
// than 27 bytes, the first 25 bytes (on a character boundary) and "...".
QString unansweredHeadingText(const QString& heading);
// The answer record of a complete form.
QJsonObject buildFormResponse(const QJsonObject& layout, const std::map<QString, QString>& answers,
                              const QString& sessionGroupID, const QString& user, const QDateTime& localNow,
                              const std::optional<QVariant>& location);

class TaskFormScene : public plat::Scene {
public:
    static constexpr const char* kName = "taskForm";
    struct Deps {
        plat::Platform& platform;
        AppState& state;                   // formShowing, GUIDForForms, settingsData (user_id)
        tavrik::TavrikLib& toolkit;        // check boxes, the alert, the bottom bar
        server::serverForms* forms = nullptr;   // sendformResponses; absent: nothing is sent
        // Called once after a complete submit (the opener's callback).
        std::function<void()> onSubmitted;
        const AppStrings* strings = nullptr;   // the alert's title ("Orvell")
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
    };
    explicit TaskFormScene(Deps deps);
    ~TaskFormScene() override;
    // Params: formFile (the layout's file name in the documents folder), location (any value).
    void create(plat::Group& view, const QVariantMap& params) override;
    void destroy() override;

    // --- read-outs (tests) ---
    const QJsonObject& layout() const { return layout_; }
    const std::map<QString, QString>& answers() const { return answers_; }

    // Submits as "Submit" does; false when questions are unanswered (the alert shows).
    bool submit();
    // The headings still to answer, as the alert lists them.
    QStringList unanswered() const;

private:
    void answer(const QString& heading, const QString& text);
    void setBoxesVisible(bool visible);
    void leave();

    Deps deps_;
    QJsonObject layout_;
    QString formFile_;
    std::optional<QVariant> location_;
    std::map<QString, QString> answers_;
    std::map<QString, bool> responded_;   // heading -> respondedTo
    std::vector<QPointer<plat::TextField>> boxes_;
    bool submitted_ = false;
    plat::Scope scope_;   // last
};

// Opens the task form overlay and hands its completion to the caller.
class TaskForm {
public:
    struct Deps {
        plat::SceneManager& scenes;
    };
    explicit TaskForm(Deps deps);
    ~TaskForm();
    TaskForm(const TaskForm&) = delete;
    TaskForm& operator=(const TaskForm&) = delete;

    struct Params {
        std::function<void()> callback;     // after a complete submit; may be empty
        QString formFile;                   // "startTaskForm.json", "endTaskForm.json" or another
        std::optional<QVariant> location;   // copied into the response
    };
    // Shows the overlay with a fade; false when it could not be shown.
    bool show(Params params);
    // The scene's completion: calls the pending callback once.
    void submitted();

private:
    Deps deps_;
    std::function<void()> pending_;
};

} // namespace assessments
