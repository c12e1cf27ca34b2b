// Runs one end-to-end script once and checks what its header declares:
//
//   solvane_e2e --app BINARY --work DIR SCRIPT
//
// The app runs offscreen in DIR (made empty first) with DIR/documents as its
// documents folder, then the header's checks run on what it left there. The
// header is the script's leading block of comment lines; a line of the form
// "# KEY: VALUE" in it is a directive:
//
//   options: ARGS...                  more command-line options for the app
//   expect-exit: N                    the app's exit status (default 0)
//   expect-file: PATH                 PATH exists in DIR (documents/... for the documents folder;
//                                     wildcards in the last name)
//   expect-output: TEXT               the app printed TEXT (standard output or error)
//   expect-no-output: TEXT            the app never printed TEXT
//   expect-state: FILE PATH OP VALUE  a field of a `state` file
//   expect-dump: FILE PATH OP VALUE   a field of a `dump` file (#ID steps to the object with that id)
//   check: NAME ARGS...               a check of checks.cpp
//   documents-file: NAME FILE         FILE (beside the script) is put into the documents folder as NAME
//   filestore: on                     a local cloud file store runs for the app (its addresses, token
//                                     and the connectivity probe go to the app in a configuration file)
//   filestore-file: PATH FILE         the store holds FILE (beside the script) at PATH (starts the store)
//   expect-filestore: PATH            the store holds a file at PATH after the run
//
// PATH is dotted (orvell.isORVConnected, #home_btn.bounds.w,
// orvell.frequencybandLevels.length); OP is = != < <= > >=, and
// "= VALUE within TOLERANCE" compares numbers. VALUE may be put in double
// quotes. Every failure is printed as SCRIPT:LINE: message; the exit status
// is 0 when everything held, 1 when something failed, 2 for a bad header or
// command line.
#include "checks.h"
#include "peers/filestore_peer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 180000;

struct Directive {
    int line = 0;
    QString key;
    QString value;
};

const QStringList kKeys{"options",          "expect-exit",  "expect-file",    "expect-output",
                        "expect-no-output", "expect-state", "expect-dump",    "check",
                        "documents-file",   "filestore",    "filestore-file", "expect-filestore"};

// The directives of the script's leading comment block.
std::vector<Directive> readHeader(const QString& text, QStringList* errors) {
    static const QRegularExpression directive(QStringLiteral("^#\\s*([a-z][a-z-]*):\\s*(.*)$"));
    std::vector<Directive> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        if (!line.startsWith(QLatin1Char('#'))) break;
        const auto m = directive.match(line);
        if (!m.hasMatch()) continue;   // prose
        if (!kKeys.contains(m.captured(1))) {
            *errors << QStringLiteral("%1: unknown header line '%2'").arg(i + 1).arg(m.captured(1));
            continue;
        }
        out.push_back({i + 1, m.captured(1), m.captured(2).trimmed()});
    }
    return out;
}

QString unquote(const QString& s) {
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) return s.mid(1, s.size() - 2);
    return s;
}

void print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text), to);
    std::fflush(to);
}

// expect-file: PATH, with wildcards allowed in its last name.
void expectFile(const e2e::Run& run, const QString& path, e2e::Report& report) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    bool found = false;
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const QDir dir(run.file(fi.path()));
        found = !dir.entryList({name}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    } else {
        found = QFileInfo::exists(run.file(path));
    }
    report.expect(found, QStringLiteral("no %1 in the run's folder").arg(path));
}

// expect-state / expect-dump: FILE PATH OP VALUE [within TOLERANCE].
void expectField(const e2e::Run& run, const QString& value, e2e::Report& report) {
    static const QRegularExpression form(
        QStringLiteral("^(\\S+)\\s+(\\S+)\\s+(=|!=|<=|>=|<|>)\\s+(.*?)(?:\\s+within\\s+(\\S+))?$"));
    const auto m = form.match(value);
    if (!m.hasMatch()) {
        report.fail(QStringLiteral("needs FILE PATH OP VALUE, not '%1'").arg(value));
        return;
    }
    std::optional<double> within;
    if (m.capturedLength(5) > 0) within = m.captured(5).toDouble();
    const QJsonValue root = e2e::loadJsonValue(run, m.captured(1), report);
    if (!root.isArray() && root.toObject().isEmpty()) return;
    QString error;
    const auto field = e2e::walk(root, m.captured(2), &error);
    if (!field) {
        report.fail(QStringLiteral("%1: %2").arg(m.captured(1), error));
        return;
    }
    if (const auto why = e2e::compare(*field, m.captured(3), unquote(m.captured(4)), within))
        report.fail(QStringLiteral("%1 %2: %3").arg(m.captured(1), m.captured(2), *why));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication cli(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int appAt = int(args.indexOf(QStringLiteral("--app"))), workAt = int(args.indexOf(QStringLiteral("--work")));
    if (args.size() != 6 || appAt < 0 || workAt < 0 || appAt + 1 >= args.size() || workAt + 1 >= args.size()) {
        print(stderr, QStringLiteral("usage: solvane_e2e --app BINARY --work DIR SCRIPT\n"));
        return 2;
    }
    const QString app = args[appAt + 1];
    const QString workPath = QFileInfo(args[workAt + 1]).absoluteFilePath();
    const QString script = QFileInfo(args.last()).absoluteFilePath();

    QFile scriptFile(script);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        print(stderr, QStringLiteral("solvane_e2e: cannot read %1\n").arg(script));
        return 2;
    }
    QStringList headerErrors;
    const std::vector<Directive> header = readHeader(QString::fromUtf8(scriptFile.readAll()), &headerErrors);
    for (const QString& e : headerErrors) print(stderr, script + QLatin1Char(':') + e + QLatin1Char('\n'));
    if (!headerErrors.isEmpty()) return 2;

    // The run's folder starts empty; a folder the runner did not make is left alone.
    QDir work(workPath);
    const QString mark = QStringLiteral(".solvane-e2e");
    if (work.exists() && !work.isEmpty() && !QFileInfo::exists(work.filePath(mark))) {
        print(stderr, QStringLiteral("solvane_e2e: %1 is no folder of a run; not emptying it\n").arg(workPath));
        return 2;
    }
    if (!work.removeRecursively() || !QDir().mkpath(workPath) || !QFile(work.filePath(mark)).open(QIODevice::WriteOnly)) {
        print(stderr, QStringLiteral("solvane_e2e: cannot make %1\n").arg(workPath));
        return 2;
    }

    QStringList appArgs{"--offscreen", "--documents", work.filePath("documents"), "--script", script};
    int expectedExit = 0;
    const QDir scriptDir = QFileInfo(script).dir();
    std::unique_ptr<peers::FileStorePeer> store;
    QStringList setupErrors;
    for (const Directive& d : header) {
        if (d.key == QLatin1String("options")) appArgs << d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (d.key == QLatin1String("expect-exit")) expectedExit = d.value.toInt();
        const QStringList words = d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (d.key == QLatin1String("documents-file")) {
            QDir().mkpath(work.filePath("documents"));
            if (words.size() != 2 || !QFile::copy(scriptDir.filePath(words[1]), work.filePath("documents/" + words[0])))
                setupErrors << QStringLiteral("%1: cannot put '%2' into the documents folder").arg(d.line).arg(d.value);
        }
        if (d.key == QLatin1String("filestore") || d.key == QLatin1String("filestore-file")) {
            if (!store) {
                store = std::make_unique<peers::FileStorePeer>();
                if (!store->start()) setupErrors << QStringLiteral("%1: the file store does not start").arg(d.line);
            }
            if (d.key == QLatin1String("filestore-file")) {
                QFile f(scriptDir.filePath(words.value(1)));
                if (words.size() != 2 || !f.open(QIODevice::ReadOnly))
                    setupErrors << QStringLiteral("%1: cannot read '%2'").arg(d.line).arg(words.value(1));
                else
                    store->putFile(words[0].toStdString(), f.readAll().toStdString());
            }
        }
    }
    if (store) {
        // The app reaches the store, and counts as online, through its configuration file.
        const QJsonObject config{{"fileStoreRpcUrl", store->rpcUrl()},
                                 {"fileStoreContentUrl", store->contentUrl()},
                                 {"fileStoreToken", QString::fromStdString(store->token())},
                                 {"connectivityProbeUrl", store->rpcUrl()}};
        QFile f(work.filePath("filestore-config.json"));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(config).toJson()) < 0)
            setupErrors << QStringLiteral("the configuration file cannot be written");
        appArgs << "--config" << work.filePath("filestore-config.json");
    }
    for (const QString& e : setupErrors) print(stderr, script + QLatin1Char(':') + e + QLatin1Char('\n'));
    if (!setupErrors.isEmpty()) return 2;

    QProcess p;
    p.setWorkingDirectory(workPath);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The app's other folders stay inside the run's own.
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath("xdg-data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), work.filePath("xdg-cache"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    print(stdout, QStringLiteral("solvane_e2e: %1 %2\n").arg(app, appArgs.join(QLatin1Char(' '))));
    p.start(app, appArgs);
    e2e::Run run{work};
    if (!p.waitForStarted()) {
        print(stderr, QStringLiteral("solvane_e2e: cannot start %1\n").arg(app));
        return 1;
    }
    const bool finished = p.waitForFinished(kRunTimeoutMs);
    if (!finished) p.kill(), p.waitForFinished();
    run.exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromLocal8Bit(p.readAll());
    print(stdout, run.output);

    int failed = 0;
    auto report = [&](int line, const QString& what, const QStringList& failures) {
        for (const QString& f : failures) {
            const QString where = line > 0 ? QStringLiteral("%1:%2").arg(script).arg(line) : script;
            print(stderr, QStringLiteral("%1: %2: %3\n").arg(where, what, f));
            ++failed;
        }
    };
    if (!finished)
        report(0, QStringLiteral("run"), {QStringLiteral("did not end within %1 s").arg(kRunTimeoutMs / 1000)});
    else if (run.exitCode != expectedExit)
        report(0, QStringLiteral("run"), {QStringLiteral("exit status %1, expected %2").arg(run.exitCode).arg(expectedExit)});

    for (const Directive& d : header) {
        e2e::Report r;
        if (d.key == QLatin1String("expect-file")) {
            expectFile(run, d.value, r);
        } else if (d.key == QLatin1String("expect-output")) {
            r.expect(run.output.contains(unquote(d.value)), QStringLiteral("the app never printed \"%1\"").arg(unquote(d.value)));
        } else if (d.key == QLatin1String("expect-no-output")) {
            r.expect(!run.output.contains(unquote(d.value)), QStringLiteral("the app printed \"%1\"").arg(unquote(d.value)));
        } else if (d.key == QLatin1String("expect-state") || d.key == QLatin1String("expect-dump")) {
            expectField(run, d.value, r);
        } else if (d.key == QLatin1String("expect-filestore")) {
            r.expect(store && store->file(d.value.toStdString()).has_value(),
                     QStringLiteral("the file store holds no %1").arg(d.value));
        } else if (d.key == QLatin1String("check")) {
            const QStringList words = d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto& checks = e2e::namedChecks();
            const auto it = words.isEmpty() ? checks.end() : checks.find(words[0]);
            if (it == checks.end()) r.fail(QStringLiteral("no check named '%1'").arg(words.value(0)));
            else it->second(run, words.mid(1), r);
        }
        report(d.line, d.key, r.failures());
    }
    if (failed > 0) {
        print(stderr, QStringLiteral("solvane_e2e: %1 failed (%2 failure(s)); its files are in %3\n")
                          .arg(QFileInfo(script).fileName()).arg(failed).arg(workPath));
        return 1;
    }
    return 0;
}
