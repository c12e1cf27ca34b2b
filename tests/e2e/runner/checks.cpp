/*
 * Judges the files that a finished run left in its folder: JSON states and dumps, CSV files and a
 * screenshot. The named checks in the inner namespace are handed out through one table and share a
 * signature, and each writes its failures to the caller's Report. walk and compare serve simple
 * expectations instead: the first resolves a dotted path to a value, the second says why a value
 * does not fit. A file that cannot be loaded is recorded as a failure and read as empty, so a
 * check may carry on with zero sizes and counts.
 */
#include "checks.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRectF>
#include <cmath>

namespace e2e {

namespace {

// Strings keep their quotes, so the text "5" and the number 5 look different in a message. compare
// also matches arrays and objects through this text, so a change of format here changes which
// expectations hold.
QString shown(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Twelve significant digits hide binary rounding: 0.1 + 0.2 is shown as 0.3.
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 12);
    case QJsonValue::String: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// A string counts when the whole of it parses: "12" gives 12, while "12 px", a bool or null gives
// no number.
std::optional<double> asNumber(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

// An absent node or field falls back to 0, so an unknown id ends up as an empty rectangle at the
// origin, which callers can test with isEmpty().
QRectF boundsOf(const QJsonObject& node) {
    const QJsonObject b = node.value(QStringLiteral("bounds")).toObject();
    return QRectF(b.value(QStringLiteral("x")).toDouble(), b.value(QStringLiteral("y")).toDouble(),
                  b.value(QStringLiteral("w")).toDouble(), b.value(QStringLiteral("h")).toDouble());
}

// Dump coordinates start at the top left, so the screen is a rectangle from 0,0 in the same units
// as the bounds.
QRectF screenOf(const QJsonObject& dump) {
    return QRectF(0, 0, dump.value(QStringLiteral("contentWidth")).toDouble(),
                  dump.value(QStringLiteral("contentHeight")).toDouble());
}

// The limit itself still counts as near, and a NaN on either side does not.
bool near(double value, double target, double tolerance) { return std::fabs(value - target) <= tolerance; }

// screen-fit CHARGING.json [DUMP.json...]: the charging guide inside the
// screen, its last line clear of the Ok button and below the battery line;
// the alert, toast and busy overlay of the other dumps inside the screen.
void screenFit(const Run& run, const QStringList& args, Report& report) {
    // expect hands its condition back, so one line records the failure and leaves before args[0]
    // is read.
    if (!report.expect(!args.isEmpty(), QStringLiteral("needs the charging guide's dump"))) return;
    const QJsonObject tree = loadJson(run, args[0], report);
    const QRectF screen = screenOf(tree);
    const QRectF guide = boundsOf(findId(tree, QStringLiteral("alertMessage2")));
    if (!report.expect(!guide.isEmpty(), args[0] + QStringLiteral(": no charging guide (alertMessage2)"))) return;
    const QRectF box = boundsOf(findId(tree, QStringLiteral("alertBox")));
    const QRectF note = boundsOf(findId(tree, QStringLiteral("alertNoteLine")));
    const QRectF ok = boundsOf(findId(tree, QStringLiteral("alertButton1")));
    // QRectF::contains is false for an empty rectangle, so a dump without alertBox fails here too.
    report.expect(screen.contains(box), args[0] + QStringLiteral(": the alert box leaves the screen"));
    // y grows downwards: with the battery line ending at 100 the guide may start at 110 at the
    // earliest, and with the button starting at 200 it has to end by 194.
    report.expect(guide.top() >= note.bottom() + 10, args[0] + QStringLiteral(": the guide is not under the battery line"));
    report.expect(guide.bottom() <= ok.top() - 6,
                  args[0] + QStringLiteral(": the guide's last line runs into the Ok button"));
    // These dumps are measured against the screen size of the first one. They need not hold each
    // id; those not found are passed over.
    for (const QString& other : args.mid(1)) {
        const QJsonObject t = loadJson(run, other, report);
        for (const char* id : {"alertBox", "alertButton2", "toastBox", "toastText", "activityMessage"}) {
            const QJsonObject node = findId(t, QString::fromLatin1(id));
            if (node.isEmpty()) continue;
            report.expect(screen.contains(boundsOf(node)),
                          other + QStringLiteral(": %1 leaves the screen").arg(QString::fromLatin1(id)));
        }
    }
}

// event-rates A.json B.json SECONDS CODE=PER-SECOND...: the records of each
// event code that arrived between two state files, within 5 % and one record.
void eventRates(const Run& run, const QStringList& args, Report& report) {
    // value(2) yields an empty string when the argument is missing, so the conversion can come
    // before the size check and simply leaves ok false.
    bool ok = false;
    const double seconds = args.value(2).toDouble(&ok);
    if (!report.expect(args.size() >= 4 && ok, QStringLiteral("needs A.json B.json SECONDS CODE=RATE..."))) return;
    const auto received = [&](const QString& file) {
        // Each missing level turns into an empty object, and a code that is absent from it later
        // counts as 0.
        return loadJson(run, file, report).value(QStringLiteral("orvell")).toObject().value(QStringLiteral("receivedEvents")).toObject();
    };
    const QJsonObject a = received(args[0]), b = received(args[1]);
    for (const QString& rate : args.mid(3)) {
        // "7=50" splits into code 7 and rate 50.
        const QString code = rate.section(QLatin1Char('='), 0, 0);
        const double perSecond = rate.section(QLatin1Char('='), 1).toDouble();
        const double wanted = perSecond * seconds;
        // The files hold running counts, so the difference is what came in between: 25 in A and
        // 130 in B make 105.
        const double arrived = b.value(code).toDouble() - a.value(code).toDouble();
        // 50 per second over 10 s wants 500 and accepts 474 to 526. The extra record keeps slow
        // events from failing on one that falls just outside the interval.
        report.expect(near(arrived, wanted, wanted * 0.05 + 1),
                      QStringLiteral("event %1: %2 records in %3 s, expected %4").arg(code).arg(arrived).arg(seconds).arg(wanted));
    }
}

// main-screen DUMP.json SHOT.png: the home page's menu row centred across
// the screen, the picture the size of the screen, the page's dark blue
// background under the rows and the indigo top bar above them.
void mainScreen(const Run& run, const QStringList& args, Report& report) {
    if (!report.expect(args.size() == 2, QStringLiteral("needs DUMP.json SHOT.png"))) return;
    const QJsonObject tree = loadJson(run, args[0], report);
    const QRectF screen = screenOf(tree);
    const QRectF row = boundsOf(findId(tree, QStringLiteral("menu_BrainTrain")));
    report.expect(near(row.center().x(), screen.center().x(), 1),
                  QStringLiteral("the menu row's centre is at x %1, not across the screen's middle").arg(row.center().x()));

    const QImage shot(run.file(args[1]));
    // The width is tested here because the next step divides by it.
    if (!report.expect(!shot.isNull() && screen.width() > 0, args[1] + QStringLiteral(": no picture"))) return;
    // Pixels per layout unit, taken from the width alone: a 960 pixel picture of a 480 unit screen
    // gives 2. The height check below then catches a picture of another shape.
    const double s = shot.width() / screen.width();
    report.expect(near(shot.height() / s, screen.height(), 1),
                  QStringLiteral("the picture is %1 units high, the screen %2").arg(shot.height() / s).arg(screen.height()));
    // The sample lies 2 units in from the left edge and 120 units above the bottom, scaled to
    // pixels.
    const QColor background = shot.pixelColor(int(2 * s), int((screen.height() - 120) * s));
    // The page's own background fades into the dark blue at its edges.
    const QColor blue(13, 8, 48);
    // Eight steps of leeway per channel let red range from 5 to 21, green from 0 to 16 and blue
    // from 40 to 56.
    report.expect(std::abs(background.red() - blue.red()) <= 8 && std::abs(background.green() - blue.green()) <= 8 &&
                      std::abs(background.blue() - blue.blue()) <= 8,
                  QStringLiteral("the page background is %1, not the dark blue").arg(background.name()));
    // Taken 3 units below the top edge, at mid width. The test is loose: any colour that differs
    // from the page's blue and has more blue than green passes.
    const QColor bar = shot.pixelColor(int(screen.center().x() * s), int(3 * s));
    report.expect(bar != QColor(13, 8, 48) && bar.blue() > bar.green(),
                  QStringLiteral("the top bar shows %1").arg(bar.name()));
}

// csv-columns FILE HEADER ROW: the (first) file matching FILE (wildcards in
// the last name) has a header of HEADER names and every further line ROW
// values, none of them "inf" or "nan".
void csvColumns(const Run& run, const QStringList& args, Report& report) {
    bool okHeader = false, okRow = false;
    // Both conversions run before the size check, as value() gives an empty string past the end
    // and the flags then stay false.
    const int header = args.value(1).toInt(&okHeader), row = args.value(2).toInt(&okRow);
    if (!report.expect(args.size() == 3 && okHeader && okRow, QStringLiteral("needs FILE HEADER ROW"))) return;
    const QFileInfo pattern(run.file(args[0]));
    // Sorting by name makes the choice of the first match the same on each run.
    const QStringList found = pattern.dir().entryList({pattern.fileName()}, QDir::Files, QDir::Name);
    if (!report.expect(!found.isEmpty(), args[0] + QStringLiteral(": no such file"))) return;
    QFile f(pattern.dir().filePath(found.first()));
    if (!report.expect(f.open(QIODevice::ReadOnly), found.first() + QStringLiteral(": cannot be read"))) return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    report.expect(lines.first().split(QLatin1Char(',')).size() == header,
                  QStringLiteral("%1: the header has %2 names, not %3")
                      .arg(found.first()).arg(lines.first().split(QLatin1Char(',')).size()).arg(header));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList values = lines[i].split(QLatin1Char(','));
        if (!report.expect(values.size() == row,
                           QStringLiteral("%1:%2: %3 values, not %4").arg(found.first()).arg(i + 1).arg(values.size()).arg(row)))
            return;
        // An exact, case-sensitive match on the whole value.
        for (const QString& v : values)
            if (!report.expect(v != QLatin1String("inf") && v != QLatin1String("nan") && v != QLatin1String("-inf"),
                               QStringLiteral("%1:%2: '%3'").arg(found.first()).arg(i + 1).arg(v)))
                return;
    }
}

// csv-column FILE NAME VALUE: in the (first) file matching FILE every row's
// column NAME holds VALUE; a VALUE of "+" asks for a number above 0.
void csvColumn(const Run& run, const QStringList& args, Report& report) {
    if (!report.expect(args.size() == 3, QStringLiteral("needs FILE NAME VALUE"))) return;
    const QFileInfo pattern(run.file(args[0]));
    const QStringList found = pattern.dir().entryList({pattern.fileName()}, QDir::Files, QDir::Name);
    if (!report.expect(!found.isEmpty(), args[0] + QStringLiteral(": no such file"))) return;
    QFile f(pattern.dir().filePath(found.first()));
    if (!report.expect(f.open(QIODevice::ReadOnly), found.first() + QStringLiteral(": cannot be read"))) return;
    // Trimming removes the final newline, which would otherwise add an empty row that fails the
    // comparison.
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n'));
    // The column is found by its exact name in the header, and its position then applies to each
    // row.
    const int at = int(lines.first().split(QLatin1Char(',')).indexOf(args[1]));
    if (!report.expect(at >= 0, QStringLiteral("%1: no column %2").arg(found.first(), args[1]))) return;
    if (!report.expect(lines.size() > 1, found.first() + QStringLiteral(": no rows"))) return;
    for (int i = 1; i < lines.size(); ++i) {
        // A row too short for the column yields an empty string here instead of an index out of
        // range.
        const QString v = lines[i].split(QLatin1Char(',')).value(at);
        // Without "+" the comparison is textual, so "1.0" does not match "1". Under "+" a text
        // that is no number converts to 0 and fails.
        const bool ok = args[2] == QLatin1String("+") ? v.toDouble() > 0 : v == args[2];
        if (!report.expect(ok, QStringLiteral("%1:%2: %3 is '%4', not %5").arg(found.first()).arg(i + 1).arg(args[1], v, args[2])))
            return;
    }
}

// csv-last-row FILE NAME VALUE: in the (first) file matching FILE the last
// line's column NAME holds VALUE (blanks in VALUE written as "_").
void csvLastRow(const Run& run, const QStringList& args, Report& report) {
    if (!report.expect(args.size() == 3, QStringLiteral("needs FILE NAME VALUE"))) return;
    const QFileInfo pattern(run.file(args[0]));
    const QStringList found = pattern.dir().entryList({pattern.fileName()}, QDir::Files, QDir::Name);
    if (!report.expect(!found.isEmpty(), args[0] + QStringLiteral(": no such file"))) return;
    QFile f(pattern.dir().filePath(found.first()));
    if (!report.expect(f.open(QIODevice::ReadOnly), found.first() + QStringLiteral(": cannot be read"))) return;
    // The last line has to be a real row, so the trailing newline goes before splitting.
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(QLatin1Char('\n'));
    const int at = int(lines.first().split(QLatin1Char(',')).indexOf(args[1]));
    if (!report.expect(at >= 0, QStringLiteral("%1: no column %2").arg(found.first(), args[1]))) return;
    if (!report.expect(lines.size() > 1, found.first() + QStringLiteral(": no rows"))) return;
    // Works on a copy, as args is const. Only the value is translated, "a_b" to "a b"; the column
    // name is matched as written.
    const QString want = QString(args[2]).replace(QLatin1Char('_'), QLatin1Char(' '));
    const QString v = lines.last().split(QLatin1Char(',')).value(at);
    report.expect(v == want, QStringLiteral("%1: the last row's %2 is '%3', not '%4'").arg(found.first(), args[1], v, want));
}

} // namespace

// Returns null for a file that cannot be opened, and an empty object for one that does not parse;
// both record a failure first. The caller tells success by the report, not by the value.
QJsonValue loadJsonValue(const Run& run, const QString& file, Report& report) {
    QFile f(run.file(file));
    if (!f.open(QIODevice::ReadOnly)) {
        report.fail(file + QStringLiteral(": not written"));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (doc.isArray()) return doc.array();
    if (!doc.isObject()) report.fail(file + QStringLiteral(": no JSON document (%1)").arg(error.errorString()));
    return doc.object();
}

// A list adds its own failure here. For null or an empty object from the loader toObject() gives
// an empty object without reporting a second time.
QJsonObject loadJson(const Run& run, const QString& file, Report& report) {
    const QJsonValue v = loadJsonValue(run, file, report);
    if (v.isArray()) report.fail(file + QStringLiteral(": a list where a JSON object belongs"));
    return v.toObject();
}

// Searches depth first, the node itself before its children, so the first match in dump order wins
// when an id occurs twice.
QJsonObject findId(const QJsonObject& node, const QString& id) {
    if (node.value(QStringLiteral("id")).toString() == id) return node;
    for (const QJsonValue& c : node.value(QStringLiteral("children")).toArray()) {
        const QJsonObject hit = findId(c.toObject(), id);
        // A hit contains at least its id, which lets an empty object stand for "not found".
        if (!hit.isEmpty()) return hit;
    }
    return {};
}

// On {"a":[5,7]} the path "a.1" gives 7 and "a.length" gives 2. The error is written only when a
// step fails, together with an empty result, so the pointer must be valid.
std::optional<QJsonValue> walk(const QJsonValue& from, const QString& path, QString* error) {
    QJsonValue v = from;
    // Collects the steps taken so far, so that a message names the place where the path broke off.
    QString at;
    for (const QString& step : path.split(QLatin1Char('.'))) {
        at += (at.isEmpty() ? QString() : QStringLiteral(".")) + step;
        // The id is looked up below the current value, not from the root, so "#" may also stand in
        // the middle of a path to narrow the search.
        if (step.startsWith(QLatin1Char('#'))) {
            const QJsonObject node = findId(v.toObject(), step.mid(1));
            if (node.isEmpty()) {
                *error = QStringLiteral("no object with id '%1'").arg(step.mid(1));
                return std::nullopt;
            }
            v = node;
        } else if (v.isObject() && v.toObject().contains(step)) {
            // Comes before the length rule, so an object's own field called "length" is read as a
            // field.
            v = v.toObject().value(step);
        } else if (step == QLatin1String("length") && (v.isArray() || v.isString())) {
            v = double(v.isArray() ? v.toArray().size() : v.toString().size());
        } else if (v.isArray()) {
            bool isIndex = false;
            const int i = step.toInt(&isIndex);
            // With three elements 0 to 2 are accepted; a word, a negative number or 3 is refused.
            if (!isIndex || i < 0 || i >= v.toArray().size()) {
                *error = QStringLiteral("%1: no such element").arg(at);
                return std::nullopt;
            }
            v = v.toArray().at(i);
        } else {
            *error = QStringLiteral("%1: no such field").arg(at);
            return std::nullopt;
        }
    }
    return v;
}

// An empty result means that the expectation holds. Ordering operators and tolerances go through
// numbers; plain = and != depend on the type of the actual value.
std::optional<QString> compare(const QJsonValue& actual, const QString& op, const QString& expected,
                               std::optional<double> within) {
    const QString found = QStringLiteral("found %1").arg(shown(actual));
    const bool ordered = op != QLatin1String("=") && op != QLatin1String("!=");
    if (ordered || within) {
        const auto a = asNumber(actual);
        bool ok = false;
        const double e = expected.toDouble(&ok);
        if (!a || !ok) return QStringLiteral("%1 %2 is no comparison of numbers; %3").arg(op, expected, found);
        bool holds = false;
        // Reading the tolerance is valid in these two cases: without one, = and != do not enter
        // this branch.
        if (op == QLatin1String("=")) holds = near(*a, e, *within);
        else if (op == QLatin1String("!=")) holds = !near(*a, e, *within);
        else if (op == QLatin1String("<")) holds = *a < e;
        else if (op == QLatin1String("<=")) holds = *a <= e;
        else if (op == QLatin1String(">")) holds = *a > e;
        else if (op == QLatin1String(">=")) holds = *a >= e;
        // An operator that matches none of the cases leaves holds false and is reported as unmet.
        if (holds) return std::nullopt;
        return QStringLiteral("expected %1 %2%3; %4")
            .arg(op, expected, within ? QStringLiteral(" within %1").arg(*within) : QString(), found);
    }
    bool equal = false;
    switch (actual.type()) {
    case QJsonValue::Bool: equal = expected == (actual.toBool() ? QLatin1String("true") : QLatin1String("false")); break;
    case QJsonValue::Null: equal = expected == QLatin1String("null"); break;
    case QJsonValue::String: equal = actual.toString() == expected; break;
    case QJsonValue::Double: {
        bool ok = false;
        const double e = expected.toDouble(&ok);
        // Parsed, not compared as text, so an expected "5.0" equals the number 5.
        equal = ok && actual.toDouble() == e;
        break;
    }
    // Arrays and objects must be written just as compact JSON prints them: [1,2] without a blank.
    default: equal = shown(actual) == expected; break;
    }
    // Holds when the values are equal under = or unequal under !=; the two mixed cases fall
    // through to the message.
    if (equal == (op == QLatin1String("="))) return std::nullopt;
    // Adds quotes to the expected text when the actual value is a string, so both sides of the
    // message read alike.
    const QString wanted = actual.isString() ? shown(expected) : expected;
    return QStringLiteral("expected %1 %2; %3").arg(op, wanted, found);
}

// Built on the first call and kept for the life of the program, so the reference stays valid. A
// new check becomes callable by name once it has an entry here.
const std::map<QString, NamedCheck>& namedChecks() {
    static const std::map<QString, NamedCheck> checks{
        {QStringLiteral("screen-fit"), screenFit},
        {QStringLiteral("event-rates"), eventRates},
        {QStringLiteral("main-screen"), mainScreen},
        {QStringLiteral("csv-columns"), csvColumns},
        {QStringLiteral("csv-column"), csvColumn},
        {QStringLiteral("csv-last-row"), csvLastRow},
    };
    return checks;
}

} // namespace e2e
