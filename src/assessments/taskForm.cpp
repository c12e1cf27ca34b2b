/*
 * Draws a questionnaire from a JSON layout, gathers the answers and turns them into one response
 * record. TaskForm::show opens the overlay and holds the caller's callback; the scene's create()
 * loads the layout and builds the widgets, whose listeners all report through answer(). submit()
 * compares the layout with the answered flags, then either lists the open headings in an alert or
 * saves the record, sends it and closes the overlay. Answers and flags are both keyed by question
 * heading, so questions with the same heading share one answer. leave() undoes the changes
 * create() makes to the rest of the app, and can run more than once.
 */
#include "assessments/taskForm.h"

#include "assessments/dialogFrame.h"
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "core/tavrikLib.h"
#include "platform/controls.h"
#include "platform/native_text.h"
#include "platform/platform.h"
#include "platform/widget_scroll.h"
#include "server/serverForms.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace assessments {

namespace {
const QString kResponsesFile = QStringLiteral("formResponses.json");

// Builds one entry of the built-in layout in the shape a stored layout file has, so create() reads
// both in the same way. Options and direction are written only when given; a text question has
// neither key.
QJsonObject question(const char* heading, const char* kind, QStringList options = {}, const char* direction = nullptr) {
    QJsonObject q{{QStringLiteral("questionHeading"), QString::fromUtf8(heading)},
                  {QStringLiteral("questionKind"), QString::fromLatin1(kind)},
                  {QStringLiteral("respondedTo"), false}};
    if (!options.isEmpty()) q.insert(QStringLiteral("optionText"), QJsonArray::fromStringList(options));
    if (direction) q.insert(QStringLiteral("direction"), QString::fromLatin1(direction));
    return q;
}

// A missing or non-array optionText gives an empty list. isAnswerableQuestion() and create() both
// read the options through here, so they agree on which questions get buttons.
QStringList options(const QJsonObject& q) {
    QStringList out;
    for (const QJsonValue& v : q.value(QStringLiteral("optionText")).toArray()) out << v.toString();
    return out;
}

// A plain file name of the documents folder (no folder part).
bool isPlainFileName(const QString& name) {
    // The name comes from the opener and is used for reading and for writing. An empty name, one
    // with a slash or backslash, and the two dot names are refused, and the form then runs from
    // the built-in layout without a file.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}
} // namespace

QJsonObject builtInTaskForm() {
    const QStringList scale{"1", "2", "3", "4", "5"};
    QJsonArray qs{
        question("Q1. What was your activity", "text"),
        question("Q2. Nature Of Activity", "radio", {"Physical", "Mental", "Both"}, "vertical"),
        question("Q3. Activity Type", "check", {"Think", "Plan", "Do", "Review"}, "vertical"),
        question("Q4. How would you measure success", "text"),
        question("Q5. Importance", "radio", scale, "horizontal"),
        question("Q6. Satisfaction", "radio", scale, "horizontal"),
        question("Q7. Effort", "radio", scale, "horizontal"),
        question("Q8. Engagement", "radio", scale, "horizontal"),
    };
    return QJsonObject{{QStringLiteral("heading"), QStringLiteral("Tavro Activity Form")}, {QStringLiteral("questions"), qs}};
}

// Only the key is tested. A layout with a heading and no questions is accepted too; it shows just
// the Submit button, and unanswered() is empty at once.
bool isUsableTaskForm(const QJsonObject& layout) { return layout.contains(QStringLiteral("heading")); }

bool isAnswerableQuestion(const QJsonObject& q) {
    const QString kind = q.value(QStringLiteral("questionKind")).toString();
    if (kind == QLatin1String("text")) return true;
    if (kind == QLatin1String("radio") || kind == QLatin1String("check")) return !options(q).isEmpty();
    return false;
}

// The limit counts UTF-8 bytes, not characters. "Q1. What was your activity" has 26 and is
// returned whole; "Q4. How would you measure success" has 33 and goes through listRowText with a
// limit of 25.
QString unansweredHeadingText(const QString& heading) {
    if (heading.toUtf8().size() <= 27) return heading;
    return listRowText(heading, 25);
}

// Pure assembly from its arguments, without clock or storage access. Only headings that were
// really answered appear under responses: a question whose layout presets respondedTo and that the
// user leaves alone passes the check in unanswered() but has no entry here.
QJsonObject buildFormResponse(const QJsonObject& layout, const std::map<QString, QString>& answers,
                              const QString& sessionGroupID, const QString& user, const QDateTime& localNow,
                              const std::optional<QVariant>& location) {
    QJsonObject responses;
    for (const auto& [heading, text] : answers) responses.insert(heading, text);
    // The C locale keeps the day and month names of timeStamp in English whatever language the
    // device uses. Two spaces separate date and time.
    QJsonObject r{{QStringLiteral("responses"), responses},
                  {QStringLiteral("formName"), layout.value(QStringLiteral("heading"))},
                  {QStringLiteral("sessionGroupID"), sessionGroupID},
                  {QStringLiteral("user"), user},
                  {QStringLiteral("timeStamp"), QLocale::c().toString(localNow, QStringLiteral("ddd MMM dd yyyy  HH:mm:ss"))}};
    // Without a location the key is left out altogether rather than written as null.
    if (location) r.insert(QStringLiteral("location"), QJsonValue::fromVariant(*location));
    return r;
}

// scope_ is built from deps_.platform, the member, because the parameter has been moved from by
// then. This works since deps_ is declared before scope_.
TaskFormScene::TaskFormScene(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

// The scene manager outlives the app's modules and state: nothing is touched here.
TaskFormScene::~TaskFormScene() = default;

// formShowing doubles as the guard. submit() calls this before it hides the overlay and destroy()
// calls it again; the second call finds the flag cleared and does not show the global group a
// second time, when something else may have hidden it.
void TaskFormScene::leave() {
    if (!deps_.state.formShowing) return;
    deps_.state.formShowing = false;
    deps_.toolkit.setVisibleGlobalGrp(true);
}

void TaskFormScene::destroy() {
    boxes_.clear();
    leave();
}

// The scene object is reused from one showing to the next, so every per-showing member is reset
// before anything is built. submitted_ matters most: left true, it would make answer() and
// submit() ignore the new form.
void TaskFormScene::create(plat::Group& view, const QVariantMap& params) {
    plat::Platform& p = deps_.platform;
    plat::Display& d = p.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    const QString font = deps_.fontName;
    answers_.clear();
    responded_.clear();
    boxes_.clear();
    submitted_ = false;
    formFile_ = params.value(QStringLiteral("formFile")).toString();
    location_.reset();
    // An absent location stays an empty optional, which later keeps the key out of the response; a
    // location that is present but null is still passed on.
    if (params.contains(QStringLiteral("location"))) location_ = params.value(QStringLiteral("location"));

    deps_.state.formShowing = true;
    deps_.toolkit.setVisibleGlobalGrp(false);

    // The layout; a missing or headless file is replaced by the built-in form.
    std::optional<QJsonObject> stored;
    if (isPlainFileName(formFile_)) stored = p.storage().loadTable(formFile_);
    if (stored && isUsableTaskForm(*stored)) {
        layout_ = *stored;
    } else {
        layout_ = builtInTaskForm();
        // The built-in form is written under the requested name, so the next showing finds a
        // usable file there. This also overwrites a file that has no heading.
        if (isPlainFileName(formFile_)) p.storage().saveTable(layout_, formFile_);
    }

    // A full-size white sheet behind the scroll view. Its listeners report touches and taps as
    // handled, so that they do not reach what lies under the overlay.
    auto* bg = d.newRect(&view, W / 2, H / 2, W, H);
    bg->id = QStringLiteral("taskFormBackground");
    bg->setFillColor(1, 1, 1);
    bg->addTouchListener([](plat::TouchEvent&) { return true; });
    bg->addTapListener([](plat::TapEvent&) { return true; });

    plat::ScrollViewOptions so;
    so.id = QStringLiteral("taskFormScroll");
    so.width = W;
    so.height = H;
    so.horizontalScrollDisabled = true;
    // The start of a drag takes the keyboard focus away from a text box, so the keyboard is not
    // left up while its question scrolls off.
    so.listener = [&p](plat::ScrollEvent& e) {
        if (e.phase == QLatin1String("began")) p.keyboard().setKeyboardFocus(nullptr);
    };
    auto* scroll = plat::ScrollView::create(d, &view, std::move(so));
    plat::Group* c = scroll->content();

    // Places labels by their top edge: y is the top, and x is the left edge, or the middle for
    // centred text. That lets the code below advance y by each label's height. A wrap of 0 is
    // passed on as the width.
    auto text = [&](const QString& id, const QString& s, double x, double y, double size, double wrap = 0,
                    const QString& align = QStringLiteral("left")) {
        plat::TextOptions to;
        to.text = s;
        to.width = wrap;
        to.font = font;
        to.fontSize = size;
        to.align = align;
        auto* t = d.newText(c, to);
        t->id = id;
        t->setFillColor(0, 0, 0);
        t->setAnchor(align == QLatin1String("center") ? 0.5 : 0, 0);
        t->setPos(x, y);
        return t;
    };

    double y = 16;
    // From here y is the running top of the next element. Each block draws at y and then adds its
    // own height, so a new kind of question must advance y as well or the next one is drawn over
    // it.
    auto* heading = text(QStringLiteral("taskFormHeading"), layout_.value(QStringLiteral("heading")).toString(), W / 2, y, 22,
                         0, QStringLiteral("center"));
    y += heading->height() + 8;
    auto* rule = d.newLine(c, 0, y, W, y);
    rule->setStrokeColor(0, 0, 0);
    rule->setStrokeWidth(2);
    y += 14;

    const QJsonArray qs = layout_.value(QStringLiteral("questions")).toArray();
    for (int qi = 0; qi < qs.size(); ++qi) {
        const QJsonObject q = qs.at(qi).toObject();
        const QString h = q.value(QStringLiteral("questionHeading")).toString();
        const QString kind = q.value(QStringLiteral("questionKind")).toString();
        const QStringList opts = options(q);
        const bool horizontal = q.value(QStringLiteral("direction")).toString() == QLatin1String("horizontal");
        const QString qid = QStringLiteral("q%1").arg(qi + 1);
        // Questions that share a heading share one flag, and a preset respondedTo on one of them
        // is enough to set it; the "or" keeps a later false from clearing it. Questions that
        // cannot be answered get no flag, just as unanswered() skips them.
        if (isAnswerableQuestion(q)) {
            bool& r = responded_[h];
            r = r || q.value(QStringLiteral("respondedTo")).toBool(false);
        }
        auto* ht = text(qid + QStringLiteral("Heading"), h, 10, y, 16, W - 20);
        y += ht->height() + 10;

        if (kind == QLatin1String("text")) {
            plat::TextFieldOptions fo;
            fo.id = qid + QStringLiteral("Text");   // a text box has no hint: named after its question
            fo.x = W / 2;
            fo.y = y + 20;
            fo.width = W - 30;
            fo.height = 40;
            fo.multiline = true;
            fo.fontSize = 18;
            // A typed answer is taken when editing ends, not at each keystroke. The heading is
            // captured by value because the loop's variables are gone when the event comes.
            fo.listener = [this, h](plat::TextInputEvent& e) {
                if (e.phase == QLatin1String("ended")) answer(h, e.text);
            };
            auto* box = plat::TextField::create(p.keyboard(), c, std::move(fo));
            boxes_.push_back(box);
            // A native multi-line box draws at least about 70 high whatever it is asked: room for it.
            y += 80;
        } else if ((kind == QLatin1String("radio") || kind == QLatin1String("check")) && !opts.isEmpty()) {
            const bool radio = kind == QLatin1String("radio");
            // The button callbacks are created while these lists are still being filled. Sharing
            // the list by pointer lets the first button's callback also see the buttons added
            // after it, and the QPointers turn null when a widget is deleted.
            auto radios = std::make_shared<std::vector<QPointer<plat::Switch>>>();
            auto checks = std::make_shared<std::vector<QPointer<tavrik::CheckBox>>>();
            // Width of one horizontal option, with 15 units kept free at either side. With W = 320
            // and five options a share is 58 and the centres lie at 44, 102, 160, 218 and 276. The
            // division needs the non-empty option list tested above.
            const double share = (W - 30) / opts.size();
            // The question's radio buttons in a group of their own: turning one on turns off only its neighbours.
            plat::Group* own = d.newGroup(c);
            for (int oi = 0; oi < opts.size(); ++oi) {
                const QString opt = opts.at(oi);
                const QString oid = qid + QStringLiteral("_") + opt;   // "q2_Physical"
                double bx, by;
                if (horizontal) {
                    const double cx = 15 + share * (oi + 0.5);
                    text(oid + QStringLiteral("Label"), opt, cx, y, 14, 0, QStringLiteral("center"));
                    bx = cx;
                    by = y + 34;
                } else {
                    bx = 30;
                    by = y + 16 + oi * 36;
                    text(oid + QStringLiteral("Label"), opt, 52, by - 9, 14);
                }
                if (radio) {
                    plat::SwitchOptions sw;
                    sw.id = oid;
                    sw.style = QStringLiteral("radio");
                    sw.x = bx;
                    sw.y = by;
                    sw.width = 25;
                    sw.height = 25;
                    sw.onPress = [this, h, opt, radios, oi](plat::SwitchEvent&) {
                        deps_.platform.keyboard().setKeyboardFocus(nullptr);
                        // Sets every button of the question from the index pressed, so exactly one
                        // is on, matching the single answer stored next.
                        for (int k = 0; k < int(radios->size()); ++k)
                            if ((*radios)[k]) (*radios)[k]->setState(k == oi);
                        answer(h, opt);
                    };
                    radios->push_back(plat::Switch::create(d, own, std::move(sw)));
                } else {
                    auto* cb = deps_.toolkit.createCheckBox(
                        c, false, oid,
                        [this, h, opts, checks](const tavrik::CheckBoxEvent&) {
                            deps_.platform.keyboard().setKeyboardFocus(nullptr);
                            // The answer is rebuilt from all boxes at each change, in layout order
                            // and not in the order of ticking: ticking "Plan" and then "Think"
                            // stores "Think,Plan".
                            QStringList on;
                            for (int k = 0; k < int(checks->size()); ++k)
                                if ((*checks)[k] && (*checks)[k]->isOn) on << opts.at(k);
                            answer(h, on.join(QLatin1Char(',')));
                        },
                        25, QStringLiteral("black"));
                    cb->object()->setPos(bx, by);
                    checks->push_back(cb);
                }
            }
            // A horizontal row takes 60 units whatever the number of options. A vertical list
            // takes 36 for each plus 10: three options advance y by 118, with the last button
            // centred at 88.
            y += horizontal ? 60 : opts.size() * 36 + 10;
        }
        auto* sep = d.newLine(c, 10, y, W - 10, y);
        sep->setStrokeColor(0.8, 0.8, 0.8);
        sep->setStrokeWidth(1);
        y += 14;
    }

    plat::ButtonOptions bo;
    bo.id = QStringLiteral("taskFormSubmit");
    bo.label = QStringLiteral("Submit");
    bo.x = W - 70;
    bo.y = y + 24;
    bo.width = 110;
    bo.height = 40;
    bo.font = font;
    bo.fontSize = 18;
    bo.fill = QColor(137, 31, 192);
    bo.onRelease = [this](plat::ButtonEvent&) { submit(); };
    plat::Button::create(d, c, std::move(bo));
    // The button is centred at y + 24 and 40 high, so it ends at y + 44; the scroll height leaves
    // 36 units free below it.
    scroll->setScrollHeight(y + 80);
}

void TaskFormScene::answer(const QString& heading, const QString& text) {
    // Once the record is built, late events from widgets that are being closed must not change the
    // answers.
    if (submitted_) return;
    answers_[heading] = text;
    // Every question of that heading counts as answered.
    responded_[heading] = true;
}

// Walks the layout rather than the flags, so the headings come out in the order of the form; the
// map is sorted by text.
QStringList TaskFormScene::unanswered() const {
    QStringList out;
    for (const QJsonValue& v : layout_.value(QStringLiteral("questions")).toArray()) {
        const QJsonObject q = v.toObject();
        if (!isAnswerableQuestion(q)) continue;
        const QString h = q.value(QStringLiteral("questionHeading")).toString();
        const auto it = responded_.find(h);
        if (it == responded_.end() || !it->second) out << unansweredHeadingText(h);
    }
    return out;
}

// The keyboard focus is dropped before hiding, so that no hidden box keeps receiving text. Boxes
// already deleted are skipped.
void TaskFormScene::setBoxesVisible(bool visible) {
    if (!visible) deps_.platform.keyboard().setKeyboardFocus(nullptr);
    for (const auto& box : boxes_)
        if (box) box->group()->setVisible(visible);
}

bool TaskFormScene::submit() {
    if (submitted_) return false;
    const QStringList missing = unanswered();
    if (!missing.isEmpty()) {
        // Native boxes are drawn above everything: out of the way while the alert is up.
        setBoxesVisible(false);
        tavrik::AlertOptions a;
        const QString key = QStringLiteral("Orvell");
        a.title = deps_.strings ? deps_.strings->GetAppString(key) : key;
        a.message1 = QStringLiteral("Please Answer All Questions");
        a.message2 = missing.join(QLatin1Char('\n'));
        a.message2Align = QStringLiteral("left");
        a.button1 = QStringLiteral("Ok");
        a.largeText = true;
        a.placement = QStringLiteral("cc");
        a.tall = true;
        a.warning = true;
        // The alert may outlive this view. The scene is touched on completion only if the view
        // still exists.
        QPointer<plat::Group> v = view();
        a.onComplete = [this, v](const tavrik::ButtonRelease&) {
            if (v) setBoxesVisible(true);
        };
        deps_.toolkit.showAlert(a);
        return false;
    }
    // Set before anything is saved or sent, so a second press of Submit, or a call made from one
    // of the steps below, returns false instead of producing a second response.
    submitted_ = true;
    const QString user = deps_.state.settingsData
                             ? deps_.state.settingsData->value(QStringLiteral("user_id")).toVariant().toString()
                             : QString();
    const QJsonObject response = buildFormResponse(layout_, answers_, deps_.state.GUIDForForms, user,
                                                   deps_.platform.clock().wallUtc().toLocalTime(), location_);
    // Saved before it is sent, so the answers are on the device even when no form server is set or
    // the sending fails. One file name serves all forms: a new response replaces the last.
    deps_.platform.storage().saveTable(response, kResponsesFile);
    // Nobody waits for the sending: the answers stay in the file whatever its outcome.
    if (deps_.forms) deps_.forms->sendformResponses(response, [](const QString&) {});
    // A local copy, because the callback runs after hideOverlay(), when this object's members are
    // no longer to be relied on.
    auto done = deps_.onSubmitted;
    leave();
    // The scene object is kept (its view goes), so nothing here is used after it is hidden.
    if (plat::SceneManager* m = manager()) m->hideOverlay(true);
    if (done) done();
    return true;
}

TaskForm::TaskForm(Deps deps) : deps_(deps) {}
TaskForm::~TaskForm() = default;

// The location goes into the parameters only when there is one, since create() tells "none" from
// "null" by the presence of the key. The callback is stored before the overlay opens, so it is in
// place however soon the form is completed.
bool TaskForm::show(Params params) {
    QVariantMap p{{QStringLiteral("formFile"), params.formFile}};
    if (params.location) p.insert(QStringLiteral("location"), *params.location);
    pending_ = std::move(params.callback);
    return deps_.scenes.showOverlay(QString::fromLatin1(TaskFormScene::kName),
                                    {.effect = QStringLiteral("fade"), .time = 400, .params = p, .isModal = true});
}

void TaskForm::submitted() {
    // The callback is taken out and the member emptied before the call. A callback that opens
    // another form through show() therefore stores its own callback without having it wiped here,
    // and a second completion calls nothing.
    auto fn = std::move(pending_);
    pending_ = {};
    if (fn) fn();
}

} // namespace assessments
