#pragma once
// What the end-to-end runner checks after a script has run: the checks a
// script's header declares, on the files the run left in its folder.
#include <QDir>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

namespace e2e {

// One finished run of the app: its folder (the working directory, with the
// documents folder as documents/), its exit status and what it printed.
struct Run {
    QDir work;
    int exitCode = -1;          // -1: crashed or killed
    QString output;             // standard output and standard error
    QString file(const QString& relative) const { return work.filePath(relative); }
};

// Collects the failures of one check.
class Report {
public:
    void fail(const QString& message) { failures_ << message; }
    bool expect(bool ok, const QString& message) {
        if (!ok) fail(message);
        return ok;
    }
    const QStringList& failures() const { return failures_; }

private:
    QStringList failures_;
};

// A JSON file of the run (a `state` or `dump` file), or an empty object and a
// failure when it is missing or no JSON object.
QJsonObject loadJson(const Run& run, const QString& file, Report& report);
// The same for a file whose root may also be a list (a PATH then starts with an index or "length").
QJsonValue loadJsonValue(const Run& run, const QString& file, Report& report);

// The node with that id in a display dump, or an empty object.
QJsonObject findId(const QJsonObject& node, const QString& id);

// Follows a dotted path from a JSON value: object keys, array indexes,
// `length` (of an array or a text) and `#ID` (the dump node with that id).
std::optional<QJsonValue> walk(const QJsonValue& from, const QString& path, QString* error);

// Compares a JSON value with the text of an expectation: OP is one of
// = != < <= > >=; `within` widens = to a tolerance. Texts that hold numbers
// compare as numbers under < <= > >= and within. Returns the reason when the
// value does not hold.
std::optional<QString> compare(const QJsonValue& actual, const QString& op, const QString& expected,
                               std::optional<double> within);

// The checks too rich for one header line, by name (`# check: NAME ARGS`).
using NamedCheck = std::function<void(const Run& run, const QStringList& args, Report& report)>;
const std::map<QString, NamedCheck>& namedChecks();

} // namespace e2e
