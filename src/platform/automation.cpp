/*
 * Runs text scripts that drive the app as a user would, with touches, typing and keys, and that
 * check or save what it shows. A script is parsed whole first, and one bad line stops it before
 * anything runs; after that run() passes the commands to execute() in order and goes on after a
 * failure, so one pass reports them all. Commands that act on the app end by settling, so what
 * they set off is handled before the next one starts. App time moves in wait(), which steps a
 * virtual scheduler in slices and lets HTTP replies in between. Press state and the quit flag live
 * in the driver and outlast a single run.
 */
#include "platform/automation.h"

#include "platform/http.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdio>

namespace plat {

namespace {

constexpr qint64 kWaitSliceMs = 16;   // the longest step of virtual time between event-loop passes
constexpr qint64 kReplyBudgetMs = 250; // real time a wait gives the replies under way, per set of requests
constexpr qint64 kNetworkSliceMs = 4;  // real time given to outstanding requests per slice
// Each move follows one 16 ms slice, so a drag lasts 8 * 16 = 128 ms of app time.
constexpr int kDragSteps = 8;

// Strips one pair of quotes after trimming, so spaces inside the quotes survive. The size test
// keeps a lone quote sign from counting as both its own start and end. No escapes are read.
QString unquote(QString s) {
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) return s.mid(1, s.size() - 2);
    return s;
}

std::optional<double> number(const QString& s) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

struct KeyInfo {
    Qt::Key key;
    QString text;
};

// Case is ignored. The text is what the key event carries to a widget, so Return inserts a line
// break where the bare key code would not say which character to use; keys that type nothing have
// an empty text. An unknown name gives no value, which parseArgs() turns into a script error.
std::optional<KeyInfo> keyFromName(const QString& name) {
    static const struct { const char* name; Qt::Key key; const char* text; } keys[] = {
        {"return", Qt::Key_Return, "\r"}, {"enter", Qt::Key_Enter, "\r"}, {"escape", Qt::Key_Escape, "\x1b"},
        {"back", Qt::Key_Back, ""},       {"tab", Qt::Key_Tab, "\t"},     {"backspace", Qt::Key_Backspace, "\b"},
        {"delete", Qt::Key_Delete, ""},   {"space", Qt::Key_Space, " "},  {"up", Qt::Key_Up, ""},
        {"down", Qt::Key_Down, ""},       {"left", Qt::Key_Left, ""},     {"right", Qt::Key_Right, ""},
        {"home", Qt::Key_Home, ""},       {"end", Qt::Key_End, ""},       {"menu", Qt::Key_Menu, ""},
        {"pageup", Qt::Key_PageUp, ""},   {"pagedown", Qt::Key_PageDown, ""},
    };
    const QString n = name.toLower();
    for (const auto& k : keys)
        if (n == QLatin1String(k.name)) return KeyInfo{k.key, QString::fromLatin1(k.text)};
    return std::nullopt;
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so a reader sees either
// the old file or the complete new one, and a failure leaves the old one alone. The conditions
// must stay in this order, each step relying on the one before. error must not be null.
bool writeFileAtomically(const QString& file, const QByteArray& bytes, QString* error) {
    const QFileInfo fi(file);
    if (!QDir().mkpath(fi.absolutePath())) {
        *error = QStringLiteral("cannot make the folder of %1").arg(fi.absoluteFilePath());
        return false;
    }
    QSaveFile out(fi.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(fi.absoluteFilePath(), out.errorString());
        return false;
    }
    return true;
}

// The native text field that has the keyboard: the focused proxy's widget
// in the display's scene, or else the application's focus widget.
QWidget* focusedField(const Display& display) {
    if (QGraphicsScene* scene = display.scene()) {
        // A QGraphicsItem is not a QObject, so qobject_cast cannot be used here.
        if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(scene->focusItem())) {
            // The proxy may hold a container; its focusWidget() is then the child that takes the
            // keys. Without one the embedded widget itself gets them.
            if (QWidget* w = proxy->widget()) return w->focusWidget() ? w->focusWidget() : w;
        }
        // An inactive scene (no view) keeps no focus item: look for the
        // embedded widget that asked for focus last.
        for (QGraphicsItem* item : scene->items()) {
            auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item);
            if (!proxy || !proxy->widget() || !proxy->isVisible()) continue;
            if (QWidget* f = proxy->widget()->focusWidget()) return f;
        }
    }
    return QApplication::focusWidget();
}

// sendEvent() delivers before it returns, so the widget has handled the press when the release
// goes out, and both events can live on the stack.
void sendKey(QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

// A touch on a hosted native widget goes to the widget, as the window's
// mouse does: the widget takes the keyboard focus.
bool focusHostedWidget(Display& display, const QPointF& p) {
    auto* host = qobject_cast<WidgetHost*>(display.topMostAt(p.x(), p.y()));
    QWidget* w = host ? host->widget() : nullptr;
    if (!w) return false;
    // The proxy is a child item of the host's item; the widget knows it.
    if (QGraphicsProxyWidget* proxy = w->graphicsProxyWidget()) proxy->setFocus(Qt::MouseFocusReason);
    // Both focus calls matter to focusedField(): it first asks the scene for its focus item, which
    // the proxy becomes, and in an inactive scene it falls back on the focusWidget() that this
    // call sets.
    w->setFocus(Qt::MouseFocusReason);
    return true;
}

// Any object with the id or text, shown or not (for a clear message when
// the display finds no visible one).
const DisplayObject* findAnywhere(const DisplayObject& obj, const ScriptTarget& t) {
    if (t.kind == ScriptTarget::Id && obj.id == t.value) return &obj;
    if (auto* text = qobject_cast<const Text*>(&obj); text && t.kind == ScriptTarget::Text && text->text() == t.value)
        return &obj;
    // A hosted one-line field is known by its placeholder, not by its content, so the same target
    // names it whatever has been typed.
    if (auto* host = qobject_cast<const WidgetHost*>(&obj); host && t.kind == ScriptTarget::Text)
        if (auto* line = qobject_cast<const QLineEdit*>(host->widget()); line && line->placeholderText() == t.value)
            return &obj;
    if (auto* g = qobject_cast<const Group*>(&obj))
        for (const DisplayObject* c : g->children())
            if (const DisplayObject* hit = c ? findAnywhere(*c, t) : nullptr) return hit;
    return nullptr;
}

// The text a hosted widget shows: a one-line field shows its display text,
// which for a password is the mask (never the clear text); a text box or a
// web view its plain text.
QString shownText(const QWidget& w) {
    if (auto* line = qobject_cast<const QLineEdit*>(&w)) return line->displayText();
    if (auto* box = qobject_cast<const QTextEdit*>(&w)) return box->toPlainText();
    // Other widgets are asked by property name. One without a "text" property gives an invalid
    // variant and so an empty string, which collectTexts() leaves out.
    return w.property("text").toString();
}

void collectTexts(const DisplayObject& obj, QStringList& out) {
    // Returning here also skips the children, so a hidden or fully transparent group hides its
    // whole subtree. Position and overlap are not looked at: a text behind another object is still
    // collected.
    if (!obj.isVisible() || obj.alpha() <= 0 || obj.isRemoved()) return;
    if (auto* t = qobject_cast<const Text*>(&obj)) {
        if (!t->text().isEmpty()) out << t->text();
    } else if (auto* host = qobject_cast<const WidgetHost*>(&obj)) {
        if (QWidget* w = host->widget()) {
            const QString shown = shownText(*w);
            if (!shown.isEmpty()) out << shown;
        }
    } else if (auto* g = qobject_cast<const Group*>(&obj)) {
        for (const DisplayObject* c : g->children())
            if (c) collectTexts(*c, out);
    }
}

// Checks one command's arguments and splits them into the shape execute() relies on: none for
// quit, suspend and resume, three for drag, two for setting and the headband verbs, one for the
// rest. execute() indexes and converts them without testing again, so a new verb needs its check
// here too. On failure error is set and args stays untouched.
bool parseArgs(const QString& verb, const QString& rest, QStringList* args, QString* error) {
    static const QStringList noArgs{"quit", "suspend", "resume"};
    static const QStringList targetVerbs{"tap", "press", "release"};
    static const QStringList textVerbs{"type", "expect-text", "expect-no-text"};
    static const QStringList fileVerbs{"screenshot", "dump", "state"};

    if (noArgs.contains(verb)) {
        if (!rest.isEmpty()) *error = QStringLiteral("'%1' takes no arguments").arg(verb);
        return rest.isEmpty();
    }
    if (verb == QLatin1String("wait") || verb == QLatin1String("wait-real")) {
        const auto v = number(rest);
        if (!v || *v < 0) {
            *error = QStringLiteral("%1 needs a number of seconds, not '%2'").arg(verb, rest);
            return false;
        }
        *args << rest;
        return true;
    }
    if (targetVerbs.contains(verb)) {
        if (!parseTarget(rest)) {
            *error = QStringLiteral("%1 needs a target (id=NAME, text=TEXT or X,Y), not '%2'").arg(verb, rest);
            return false;
        }
        *args << rest;
        return true;
    }
    if (verb == QLatin1String("drag")) {
        // The first group is greedy, so the last two words are the distances and the rest is the
        // target, spaces included: text="Play now" 40 -10 splits into text="Play now", 40 and -10.
        static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s+(\\S+)\\s+(\\S+)$"));
        const auto m = re.match(rest);
        if (!m.hasMatch() || !parseTarget(m.captured(1)) || !number(m.captured(2)) || !number(m.captured(3))) {
            *error = QStringLiteral("drag needs a target and two distances (drag TARGET DX DY), not '%1'").arg(rest);
            return false;
        }
        *args << m.captured(1) << m.captured(2) << m.captured(3);
        return true;
    }
    if (textVerbs.contains(verb)) {
        const QString text = unquote(rest);
        // An empty text is refused because every string contains it: expect-text would pass as
        // soon as any text was shown.
        if (text.isEmpty()) {
            *error = QStringLiteral("%1 needs a text").arg(verb);
            return false;
        }
        *args << text;
        return true;
    }
    if (verb == QLatin1String("key")) {
        if (!keyFromName(rest)) {
            *error = QStringLiteral("unknown key '%1'").arg(rest);
            return false;
        }
        *args << rest;
        return true;
    }
    if (verb == QLatin1String("setting")) {
        // The first white space ends the key and the remainder is the value, so "name Ann Lee"
        // sets name to "Ann Lee". Quotes in the value are passed on as written.
        const int gap = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (gap < 0 || rest.mid(gap + 1).trimmed().isEmpty()) {
            *error = QStringLiteral("setting needs a key and a value, not '%1'").arg(rest);
            return false;
        }
        *args << rest.left(gap) << rest.mid(gap + 1).trimmed();
        return true;
    }
    if (verb == QLatin1String("headband") || verb == QLatin1String("headband-sim")) {
        const int gap = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString first = gap < 0 ? rest : rest.left(gap);
        const QString second = gap < 0 ? QString() : unquote(rest.mid(gap + 1));
        if (verb == QLatin1String("headband")) {
            bool ok = false;
            // Only ok is wanted here; execute() converts the code again. The data may be empty for
            // headband, while headband-sim needs both of its parts.
            first.toInt(&ok);
            if (!ok) {
                *error = QStringLiteral("headband needs an event code and its data, not '%1'").arg(rest);
                return false;
            }
        } else if (first.isEmpty() || second.isEmpty()) {
            *error = QStringLiteral("headband-sim needs a knob and a value, not '%1'").arg(rest);
            return false;
        }
        *args << first << second;
        return true;
    }
    if (fileVerbs.contains(verb)) {
        const QString file = unquote(rest);
        if (file.isEmpty()) {
            *error = QStringLiteral("%1 needs a file name").arg(verb);
            return false;
        }
        *args << file;
        return true;
    }
    *error = QStringLiteral("unknown command '%1'").arg(verb);
    return false;
}

} // namespace

// The prefixes are tested before the comma, so text="1,2" is a text and not a point. A point is
// split at its first comma: "120, 40.5" gives x 120 and y 40.5, while "1,5,2" fails because "5,2"
// is no number.
std::optional<ScriptTarget> parseTarget(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("id="))) {
        const QString id = t.mid(3).trimmed();
        if (id.isEmpty()) return std::nullopt;
        return ScriptTarget{ScriptTarget::Id, id};
    }
    if (t.startsWith(QLatin1String("text="))) {
        const QString s = unquote(t.mid(5));
        if (s.isEmpty()) return std::nullopt;
        return ScriptTarget{ScriptTarget::Text, s};
    }
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    const auto x = number(t.left(comma).trimmed());
    const auto y = number(t.mid(comma + 1).trimmed());
    if (!x || !y) return std::nullopt;
    return ScriptTarget{ScriptTarget::Point, {}, *x, *y};
}

// Goes on after a bad line so that errors lists them all; with errors null, bad lines are just
// left out of the result. Line numbers start at 1 and count blank and comment lines, so they match
// the script as an editor shows it.
std::vector<ScriptCommand> parseScript(const QString& text, std::vector<ScriptError>* errors) {
    std::vector<ScriptCommand> commands;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also takes off the carriage return of a Windows line ending. A # starts a
        // comment only at the front of a line; later on it belongs to the argument.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const int gap = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        ScriptCommand cmd;
        cmd.line = i + 1;
        cmd.verb = gap < 0 ? line : line.left(gap);
        const QString rest = gap < 0 ? QString() : line.mid(gap + 1).trimmed();
        QString error;
        if (parseArgs(cmd.verb, rest, &cmd.args, &error)) {
            commands.push_back(std::move(cmd));
        } else if (errors) {
            errors->push_back({cmd.line, error});
        }
    }
    return commands;
}

AutomationDriver::AutomationDriver(Platform& platform) : platform_(platform) {
    // The platform's simulated headband answers the headband commands unless other hooks are set.
    if (OrvBluetoothSim* sim = platform.headbandSim()) {
        // Both hooks keep the plain pointer, so the simulator must live as long as they are set.
        inject_ = [sim](int code, const QString& data, QString*) {
            sim->inject(code, data);
            return true;
        };
        knob_ = [sim](const QString& knob, const QString& value, QString* why) {
            *why = sim->setKnob(knob, value);
            // The simulator names the knob itself; the driver adds it again.
            const QString prefix = QStringLiteral("headband-sim %1: ").arg(knob);
            // With knob x, "headband-sim x: bad value" is cut to "bad value", and execute() puts
            // the command, knob and value in front again. An empty reason means the knob was
            // accepted.
            if (why->startsWith(prefix)) *why = why->mid(prefix.size());
            return why->isEmpty();
        };
    }
    out_ = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
}

// Replaces both hooks together. An empty function takes that command away: execute() then fails it
// with a message that nothing is attached.
void AutomationDriver::setHeadbandHooks(HeadbandInject inject, HeadbandKnob knob) {
    inject_ = std::move(inject);
    knob_ = std::move(knob);
}

void AutomationDriver::fail(const QString& scriptName, int line, const QString& message) {
    const QString text = QStringLiteral("%1:%2: %3").arg(scriptName).arg(line).arg(message);
    failures_ << text;
    if (out_) out_(text);
}

bool AutomationDriver::runFile(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        fail(file, 0, QStringLiteral("cannot read the script: %1").arg(in.errorString()));
        return false;
    }
    return run(QString::fromUtf8(in.readAll()), file);
}

bool AutomationDriver::run(const QString& scriptText, const QString& scriptName) {
    std::vector<ScriptError> errors;
    const auto commands = parseScript(scriptText, &errors);
    if (!errors.empty()) {
        for (const auto& e : errors) fail(scriptName, e.line, e.message);
        return false;
    }
    bool allOk = true;
    for (const auto& cmd : commands) {
        // run() does not clear quit_, so after a quit command later calls on the same driver parse
        // their script but execute nothing.
        if (quit_) break;
        QString error;
        const int appErrorsBefore = platform_.dispatcher().errorCount();
        bool ok = execute(cmd, &error);
        // The counter runs on over the driver's life, so the difference is what this command
        // caused: 3 before and 5 after means 2 errors. A command that worked still fails on them;
        // one that failed by itself keeps its own message.
        const int appErrors = platform_.dispatcher().errorCount() - appErrorsBefore;
        if (ok && appErrors > 0) {
            ok = false;
            error = QStringLiteral("%1: the app reported %2 error(s)").arg(cmd.verb).arg(appErrors);
        }
        if (!ok) {
            allOk = false;
            fail(scriptName, cmd.line, error);
        }
    }
    return allOk;
}

// Runs the text as a script named "line", so a failure reads "line:1: ...".
bool AutomationDriver::runLine(const QString& line) { return run(line, QStringLiteral("line")); }

// The first pass delivers posted events, which may make work due; runDue() does that work, and the
// second pass delivers what it posted in turn. Virtual time is not advanced here.
void AutomationDriver::settle() {
    QCoreApplication::processEvents();
    platform_.scheduler().runDue();
    QCoreApplication::processEvents();
}

// Replies under way come in before virtual time moves on: a reply from a
// local server takes no virtual time, so it never loses a race against a
// virtual time-out. The set of requests that gave nothing within the
// budget is not waited for again (a stalled server costs real time once).
void AutomationDriver::letRepliesIn(int& quietPending) {
    Http& http = platform_.http();
    const int pending = http.pendingCount();
    if (pending == 0 || pending == quietPending) return;
    QElapsedTimer t;
    t.start();
    while (http.pendingCount() == pending && t.elapsed() < kReplyBudgetMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (http.pendingCount() == pending) QThread::usleep(200);
    }
    // A set of requests is known by its size only. If 2 are pending and still 2 when the budget
    // ends, 2 is stored and later slices return at once; if the count changes, -1 matches no count
    // and the next slice waits afresh.
    quietPending = http.pendingCount() == pending ? pending : -1;
}

void AutomationDriver::wait(qint64 ms) {
    Scheduler& sched = platform_.scheduler();
    if (sched.isVirtual()) {
        QCoreApplication::processEvents();
        int quietPending = -1;
        while (ms > 0) {
            letRepliesIn(quietPending);
            // The last step is what remains, so 40 ms runs as 16, 16 and 8. Timers due within one
            // slice thus get their events delivered before the next slice starts.
            const qint64 step = std::min(ms, kWaitSliceMs);
            // A peer answers in real time: while requests are out, each slice
            // of app time gives the network a little real time first, so a
            // reply that takes a few milliseconds is not outrun by virtual time.
            QElapsedTimer real;
            real.start();
            while (platform_.http().pendingCount() > 0 && real.elapsed() < kNetworkSliceMs) {
                // A local loop with a 1 ms timer sleeps until something arrives, where calling
                // processEvents() over and over would keep the processor busy.
                QEventLoop loop;
                QTimer::singleShot(1, &loop, &QEventLoop::quit);
                loop.exec();
            }
            sched.advanceBy(step);
            ms -= step;
            QCoreApplication::processEvents();
        }
        // Virtual time outruns the saver's thread: its writes are done by the
        // wait's end, as they would be after that long a real wait.
        platform_.saver().flush();
        return;
    }
    // Real time: the app's own timer keeps the scheduler in step meanwhile.
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
    loop.exec();
    sched.runDue();
}

// Turns a target into display coordinates. A point is taken as given, with no check that anything
// is there; an id or text must belong to a visible object. On failure error tells a hidden object
// from a missing one, which findAnywhere() decides by searching the whole stage.
std::optional<QPointF> AutomationDriver::resolve(const ScriptTarget& t, QString* error) const {
    if (t.kind == ScriptTarget::Point) return QPointF(t.x, t.y);
    Display& d = platform_.display();
    DisplayObject* obj = t.kind == ScriptTarget::Id ? d.findById(t.value) : d.findByText(t.value);
    const QString what = t.kind == ScriptTarget::Id ? QStringLiteral("id '%1'").arg(t.value)
                                                     : QStringLiteral("text '%1'").arg(t.value);
    if (!obj) {
        *error = findAnywhere(d.stage(), t) ? QStringLiteral("the object with %1 is not visible").arg(what)
                                            : QStringLiteral("no object with %1").arg(what);
        return std::nullopt;
    }
    if (!obj->isEffectivelyVisible()) {
        *error = QStringLiteral("the object with %1 is not visible").arg(what);
        return std::nullopt;
    }
    // The centre is worked out at each call, so an object that moved between press and release
    // gives two different points.
    return obj->contentBounds().center();
}

// The match is case-sensitive and may be part of a text: "Play" is found in "Play again". Each
// object's text is tested alone, so words spread over two objects are not found as one phrase.
bool AutomationDriver::visibleTextShown(const QString& text) const {
    QStringList texts;
    collectTexts(platform_.display().stage(), texts);
    for (const QString& t : texts)
        if (t.contains(text)) return true;
    return false;
}

// Carries out one parsed command; cmd must have come through parseArgs(), as the arguments are
// used unchecked. A false return comes with error filled in, which must not be null.
bool AutomationDriver::execute(const ScriptCommand& cmd, QString* error) {
    Display& display = platform_.display();
    const QString& verb = cmd.verb;
    const QStringList& a = cmd.args;

    if (verb == QLatin1String("wait")) {
        // Rounding matters: 1.005 * 1000.0 comes out just under 1005 in binary floating point, and
        // cutting it off would wait 1004 ms.
        wait(std::llround(a[0].toDouble() * 1000.0));
        return true;
    }
    if (verb == QLatin1String("wait-real")) {
        // Work outside the app's clock (a video's decoding) moves on; app time stands.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::llround(a[0].toDouble() * 1000.0)), &loop, &QEventLoop::quit);
        loop.exec();
        settle();
        return true;
    }
    if (verb == QLatin1String("tap") || verb == QLatin1String("press") || verb == QLatin1String("release") ||
        verb == QLatin1String("drag")) {
        // parseTarget() accepted this same string when the script was parsed, so its result can be
        // dereferenced.
        const auto p = resolve(*parseTarget(a[0]), error);
        if (!p) return false;
        if ((verb == QLatin1String("tap") || verb == QLatin1String("press")) && focusHostedWidget(display, *p)) {
            // The widget takes the whole touch: its release goes nowhere else.
            if (verb == QLatin1String("press")) {
                // Remembered so that the matching release is accepted but sends no touchEnded()
                // for a touch the display was not told about.
                pressed_ = true;
                pressedWidget_ = true;
                pressPoint_ = *p;
            }
            settle();
            return true;
        }
        if (verb == QLatin1String("press")) {
            display.touchBegan(p->x(), p->y());
            pressed_ = true;
            pressedWidget_ = false;
            pressPoint_ = *p;
        } else if (verb == QLatin1String("release")) {
            if (!pressed_) {
                *error = QStringLiteral("release without a press");
                return false;
            }
            if (pressedWidget_) {
                pressed_ = pressedWidget_ = false;
                settle();
                return true;
            }
            // A release away from the press point first moves the touch there, so the display sees
            // the finger travel before it lifts.
            if (*p != pressPoint_) display.touchMoved(p->x(), p->y());
            display.touchEnded(p->x(), p->y());
            pressed_ = false;
        } else if (verb == QLatin1String("tap")) {
            display.touchBegan(p->x(), p->y());
            // Lets the app react to the touch's start before its end arrives; no virtual time
            // passes between the two.
            settle();
            display.touchEnded(p->x(), p->y());
        } else {
            const QPointF delta(a[1].toDouble(), a[2].toDouble());
            display.touchBegan(p->x(), p->y());
            // Waiting comes before each move, so the moves are spread over app time. With DX 80
            // they land at 10, 20 and so on up to 80, and the last one falls on the point where
            // the touch ends.
            for (int i = 1; i <= kDragSteps; ++i) {
                wait(kWaitSliceMs);
                const QPointF q = *p + delta * (double(i) / kDragSteps);
                display.touchMoved(q.x(), q.y());
            }
            settle();
            const QPointF end = *p + delta;
            display.touchEnded(end.x(), end.y());
        }
        settle();
        return true;
    }
    if (verb == QLatin1String("type")) {
        QWidget* w = focusedField(display);
        if (!w) {
            *error = QStringLiteral("type: no text field has the focus");
            return false;
        }
        for (const QChar c : a[0]) {
            // Letters, digits and ASCII signs have key codes of their own upper-case code point.
            const char16_t u = c.toUpper().unicode();
            // "a" becomes 0x41, which is Qt::Key_A. Others, such as "é", go out as Key_unknown,
            // with the character itself in the event's text.
            const auto key = u >= 0x20 && u < 0x7f ? static_cast<Qt::Key>(u) : Qt::Key_unknown;
            sendKey(w, key, QString(c));
        }
        settle();
        return true;
    }
    if (verb == QLatin1String("key")) {
        const KeyInfo k = *keyFromName(a[0]);
        // Back goes to the app even while a field has the focus. Other keys go to the focused
        // field if there is one, and otherwise to the app as a down and an up with the name in
        // lower case.
        QWidget* w = k.key == Qt::Key_Back ? nullptr : focusedField(display);
        if (w) {
            sendKey(w, k.key, k.text);
        } else {
            const QString name = a[0].toLower();
            platform_.emitKey(name, QStringLiteral("down"));
            platform_.emitKey(name, QStringLiteral("up"));
        }
        settle();
        return true;
    }
    if (verb == QLatin1String("suspend") || verb == QLatin1String("resume")) {
        platform_.device().emitSystemEvent(verb == QLatin1String("suspend") ? SystemEvent::Suspend : SystemEvent::Resume);
        settle();
        return true;
    }
    if (verb == QLatin1String("headband")) {
        if (!inject_) {
            *error = QStringLiteral("headband: no headband is attached to the driver");
            return false;
        }
        QString why;
        const bool ok = inject_(a[0].toInt(), a[1], &why);
        if (!ok) *error = QStringLiteral("headband %1: %2").arg(a[0], why.isEmpty() ? QStringLiteral("refused") : why);
        settle();
        return ok;
    }
    if (verb == QLatin1String("headband-sim")) {
        if (!knob_) {
            *error = QStringLiteral("headband-sim: no simulated headband is attached to the driver");
            return false;
        }
        QString why;
        const bool ok = knob_(a[0], a[1], &why);
        if (!ok)
            *error = QStringLiteral("headband-sim %1 %2: %3").arg(a[0], a[1], why.isEmpty() ? QStringLiteral("refused") : why);
        settle();
        return ok;
    }
    if (verb == QLatin1String("setting")) {
        if (!setting_) {
            *error = QStringLiteral("setting: no settings are attached to the driver");
            return false;
        }
        QString why;
        // Starts as false so that a hook which breaks off before returning counts as a refusal.
        bool ok = false;
        if (!platform_.dispatcher().run("setting", [&] { ok = setting_(a[0], a[1], &why); })) why = QStringLiteral("failed");
        if (!ok) *error = QStringLiteral("setting %1 %2: %3").arg(a[0], a[1], why.isEmpty() ? QStringLiteral("refused") : why);
        settle();
        return ok;
    }
    if (verb == QLatin1String("screenshot")) {
        const QFileInfo fi(a[0]);
        QDir().mkpath(fi.absolutePath());
        if (!display.capture(fi.absoluteFilePath())) {
            *error = QStringLiteral("screenshot: cannot write %1").arg(fi.absoluteFilePath());
            return false;
        }
        return true;
    }
    if (verb == QLatin1String("dump")) {
        const QJsonDocument doc(QJsonObject::fromVariantMap(display.dump()));
        return writeFileAtomically(a[0], doc.toJson(QJsonDocument::Indented), error);
    }
    if (verb == QLatin1String("state")) {
        if (!state_) {
            *error = QStringLiteral("state: no state provider is registered");
            return false;
        }
        QJsonObject state;
        // The file is written only after the provider has succeeded, so a failure leaves an
        // earlier state file as it was.
        if (!platform_.dispatcher().run("state provider", [&] { state = state_(); })) {
            *error = QStringLiteral("state: the state provider failed");
            return false;
        }
        return writeFileAtomically(a[0], QJsonDocument(state).toJson(QJsonDocument::Indented), error);
    }
    if (verb == QLatin1String("expect-text") || verb == QLatin1String("expect-no-text")) {
        // The display is looked at once, with no waiting for the text to come or go, so a script
        // has to wait first for whatever takes time.
        const bool shown = visibleTextShown(a[0]);
        const bool wanted = verb == QLatin1String("expect-text");
        if (shown != wanted)
            *error = wanted ? QStringLiteral("expected the text \"%1\" on the screen; it is not shown").arg(a[0])
                            : QStringLiteral("expected no text \"%1\" on the screen; it is shown").arg(a[0]);
        return shown == wanted;
    }
    if (verb == QLatin1String("quit")) {
        // Only sets the flag; run() tests it before the next command.
        quit_ = true;
        return true;
    }
    *error = QStringLiteral("unknown command '%1'").arg(verb);
    return false;
}

} // namespace plat
