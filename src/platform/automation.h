#pragma once
// The automation driver: runs a script of user actions and checks against
// the running app, one command a line, for end-to-end tests and the
// offscreen demonstration.
//
//   wait N                  N seconds (fractions allowed) of app time (on virtual
//                           time, requests still out get a few real milliseconds
//                           per 16 ms of app time to come back, and the platform's
//                           background saves are on disk when it ends)
//   wait-real N             N seconds of real time with events handled and app time standing
//                           (for work outside the app's clock, such as a video's decoding)
//   tap TARGET              press and release at the target's centre
//   press TARGET / release TARGET
//   drag TARGET DX DY       press at the target, move by DX, DY content units, release
//   type TEXT               key presses into the focused native text field
//   key NAME                Return, Enter, Escape, Back, Tab, Backspace, Delete, Space, Up, Down, Left, Right, ...
//   suspend / resume        the app's system events
//   headband CODE DATA      injects one headband event
//   headband-sim KNOB VALUE changes the simulated headband
//   screenshot FILE.png     the content area as a picture
//   dump FILE.json          the display tree
//   state FILE.json         the app's state, from the registered state provider
//   expect-text TEXT        fails unless a visible object shows TEXT
//   expect-no-text TEXT     fails when a visible object shows TEXT
//   quit                    ends the script here
//
// TARGET is id=NAME, text=TEXT (the top-most visible object with that id or
// showing that text, or a native text field with that hint, such as
// "Email") or X,Y in content units. TEXT arguments may be put in
// double quotes to keep leading or trailing blanks. Blank lines and lines
// starting with # are skipped. Relative file names are relative to the
// working directory.
//
// The whole script is checked before anything runs: a script with a
// malformed line runs nothing. A command that fails prints
// "FILE:LINE: message" and the run goes on with the next line, so that one
// run reports every failed expectation; the run as a whole then fails.
#include "platform/display.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace plat {

class Platform;

struct ScriptCommand {
    int line = 0;               // 1-based line in the script
    QString verb;               // "tap", "wait", ...
    QStringList args;           // the parsed arguments (see parseScript)
};

struct ScriptError {
    int line = 0;
    QString message;
};

// Target of tap, press, release and drag.
struct ScriptTarget {
    enum Kind { Id, Text, Point } kind = Point;
    QString value;              // id or text
    double x = 0, y = 0;        // content units, for Point
};

// Parses a script. Arguments per verb: wait {seconds}; tap/press/release
// {target}; drag {target, dx, dy}; type/expect-text/expect-no-text {text};
// key {name}; headband {code, data}; headband-sim {knob, value}; setting {key, value};
// screenshot/dump/state {file}; quit/suspend/resume {}.
std::vector<ScriptCommand> parseScript(const QString& text, std::vector<ScriptError>* errors);
std::optional<ScriptTarget> parseTarget(const QString& text);

class AutomationDriver {
public:
    using HeadbandInject = std::function<bool(int code, const QString& data, QString* error)>;
    using HeadbandKnob = std::function<bool(const QString& knob, const QString& value, QString* error)>;
    using StateProvider = std::function<QJsonObject()>;
    // Writes one value of the app's settings (value as the script wrote it).
    using SettingWriter = std::function<bool(const QString& key, const QString& value, QString* error)>;
    using Output = std::function<void(const QString& line)>;

    explicit AutomationDriver(Platform& platform);

    void setHeadbandHooks(HeadbandInject inject, HeadbandKnob knob);
    void setStateProvider(StateProvider provider) { state_ = std::move(provider); }
    void setSettingWriter(SettingWriter writer) { setting_ = std::move(writer); }
    // Where failure messages go (standard error by default).
    void setOutput(Output out) { out_ = std::move(out); }

    // Runs a script; true when every command succeeded. scriptName prefixes messages.
    bool run(const QString& scriptText, const QString& scriptName = QStringLiteral("script"));
    bool runFile(const QString& file);
    // Runs one command line (for tests); true on success.
    bool runLine(const QString& line);

    bool quitRequested() const { return quit_; }
    // Ends the script after the command that runs now, as `quit` does (the
    // app asked to exit).
    void requestQuit() { quit_ = true; }
    const QStringList& failures() const { return failures_; }

    // Moves app time on by ms: virtual time in steps of at most one 16 ms
    // slice with Qt events processed in between; before each step the
    // network replies under way are given up to 250 ms of real time to
    // arrive, so they take no virtual time (a request that stays silent is
    // waited for once per wait); with the real clock, runs the event loop
    // for that long.
    void wait(qint64 ms);

private:
    bool execute(const ScriptCommand& cmd, QString* error);
    std::optional<QPointF> resolve(const ScriptTarget& t, QString* error) const;
    bool visibleTextShown(const QString& text) const;
    void settle();
    void letRepliesIn(int& quietPending);
    void fail(const QString& scriptName, int line, const QString& message);

    Platform& platform_;
    HeadbandInject inject_;
    HeadbandKnob knob_;
    StateProvider state_;
    SettingWriter setting_;
    Output out_;
    QStringList failures_;
    bool quit_ = false;
    QPointF pressPoint_;
    bool pressed_ = false;
    bool pressedWidget_ = false;   // the press went to a hosted native widget
};

} // namespace plat
