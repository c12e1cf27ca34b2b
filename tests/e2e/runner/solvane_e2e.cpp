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
//   given-file: PATH TEXT             the run starts with PATH in DIR holding TEXT (in double quotes:
//                                     \n a line break, \" a quote)
//   seed: PATH TEXT                   writes TEXT to PATH in DIR before the run
//                                     (documents/settingsData.json {"showCPT": true})
//   expect-exit: N                    the app's exit status (default 0)
//   expect-file: PATH                 PATH exists in DIR (documents/... for the documents folder;
//                                     wildcards in the last name)
//   expect-no-file: PATH              no PATH in DIR (wildcards as above)
//   expect-output: TEXT               the app printed TEXT (standard output or error)
//   expect-no-output: TEXT            the app never printed TEXT
//   expect-state: FILE PATH OP VALUE  a field of a `state` file
//   expect-dump: FILE PATH OP VALUE   a field of a `dump` file (#ID steps to the object with that id)
//   check: NAME ARGS...               a check of checks.cpp
//   peers: NAME...                    local peers the app talks to during the run:
//                                     "gateway" (the REST gateway) and "filestore" (the
//                                     cloud file store), on 127.0.0.1; the runner writes
//                                     their addresses into DIR/config.json for the app
//                                     (--config) and, after the run, what they received
//                                     into DIR/peers/ (gateway_sessions.json,
//                                     gateway_requests.json, filestore_files.json);
//                                     "studymedia" serves the study media that the
//                                     build made (resources/study/ beside the app) as
//                                     the run's studyMediaBaseUrl; "charts" is the
//                                     chart-image service (chartImageUrl), its
//                                     requests' queries saved as chart_requests.json
//   gateway-user: EMAIL PASSWORD      an account the gateway peer knows from the start
//   gateway-fault: OP FAULT [N]       the next N (default 1) requests of a gateway
//                                     operation meet a fault: stall, error, cut, late,
//                                     notjson, refuse (422)
//   filestore-file: PATH FILE         the file-store peer (started if the peers line
//                                     lacks it) holds FILE (beside the script) at PATH
//   expect-filestore: PATH            the file-store peer holds a file at PATH after the run
//   documents-file: NAME FILE         FILE (beside the script) is put into the documents
//                                     folder as NAME before the run
//
// PATH is dotted (orvell.isORVConnected, #home_btn.bounds.w,
// orvell.frequencybandLevels.length); OP is = != < <= > >=, and
// "= VALUE within TOLERANCE" compares numbers. VALUE may be put in double
// quotes. Every failure is printed as SCRIPT:LINE: message; the exit status
// is 0 when everything held, 1 when something failed, 2 for a bad header or
// command line.
#include "checks.h"
#include "peers/chart_peer.h"
#include "peers/filestore_peer.h"
#include "peers/gateway_peer.h"
#include "peers/http_peer.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kRunTimeoutMs = 180000;

struct Directive {
    int line = 0;
    QString key;
    QString value;
};

const QStringList kKeys{"options",        "given-file",     "seed",             "expect-exit",    "expect-file",
                        "expect-no-file", "expect-output",  "expect-no-output", "expect-state",   "expect-dump",
                        "check",          "peers",          "gateway-user",     "gateway-fault",  "filestore-file",
                        "expect-filestore", "documents-file"};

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

// given-file: PATH TEXT, written before the app starts; false when it could not be.
bool giveFile(const QDir& work, const QString& value) {
    const int blank = int(value.indexOf(QLatin1Char(' ')));
    const QString path = blank < 0 ? value : value.left(blank);
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QStringLiteral(".."))) return false;
    QString text = blank < 0 ? QString() : unquote(value.mid(blank + 1).trimmed());
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    const QString full = work.filePath(path);
    if (!QDir().mkpath(QFileInfo(full).path())) return false;
    QFile f(full);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) == text.toUtf8().size();
}

bool fileFound(const e2e::Run& run, const QString& path) {
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const QDir dir(run.file(fi.path()));
        return !dir.entryList({name}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
    }
    return QFileInfo::exists(run.file(path));
}

// expect-file: PATH, with wildcards allowed in its last name.
void expectFile(const e2e::Run& run, const QString& path, e2e::Report& report) {
    report.expect(fileFound(run, path), QStringLiteral("no %1 in the run's folder").arg(path));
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

    for (const Directive& d : header) {
        if (d.key == QLatin1String("given-file") && !giveFile(work, d.value)) {
            print(stderr, QStringLiteral("%1:%2: given-file: cannot write '%3'\n").arg(script).arg(d.line).arg(d.value));
            return 2;
        }
    }
    // Files the run starts with.
    for (const Directive& d : header) {
        if (d.key != QLatin1String("seed")) continue;
        const int gap = d.value.indexOf(QLatin1Char(' '));
        const QString rel = d.value.left(gap);
        if (gap <= 0 || rel.contains(QStringLiteral("..")) || QDir::isAbsolutePath(rel)) {
            print(stderr, QStringLiteral("%1:%2: seed needs PATH TEXT inside the run's folder\n").arg(script).arg(d.line));
            return 2;
        }
        QFile f(work.filePath(rel));
        if (!QDir().mkpath(QFileInfo(f).absolutePath()) || !f.open(QIODevice::WriteOnly) ||
            f.write(d.value.mid(gap + 1).toUtf8()) < 0) {
            print(stderr, QStringLiteral("solvane_e2e: cannot write %1\n").arg(f.fileName()));
            return 2;
        }
    }

    QStringList appArgs{"--offscreen", "--documents", work.filePath("documents"), "--script", script};
    int expectedExit = 0;
    for (const Directive& d : header) {
        if (d.key == QLatin1String("options")) appArgs << d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (d.key == QLatin1String("expect-exit")) expectedExit = d.value.toInt();
    }

    // The local peers, on their own threads for the whole run.
    std::unique_ptr<peers::GatewayPeer> gateway;
    std::unique_ptr<peers::FileStorePeer> fileStore;
    std::unique_ptr<peers::HttpPeer> studyMedia;
    std::unique_ptr<peers::ChartPeer> charts;
    QJsonObject config;
    // The peers named, with the line naming them; a script that puts files
    // into the store needs the store.
    std::vector<std::pair<QString, int>> peerNames;
    for (const Directive& d : header) {
        if (d.key == QLatin1String("peers"))
            for (const QString& name : d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) peerNames.emplace_back(name, d.line);
        if (d.key == QLatin1String("filestore-file")) peerNames.emplace_back(QStringLiteral("filestore"), d.line);
    }
    {
        for (const auto& [name, line] : peerNames) {
            if (name == QLatin1String("gateway") && !gateway) {
                gateway = std::make_unique<peers::GatewayPeer>();
                if (!gateway->start()) return print(stderr, QStringLiteral("solvane_e2e: the gateway peer did not start\n")), 2;
                config.insert(QStringLiteral("gatewayUrl"), gateway->baseUrl());
                // Any answer counts as a connection: the app is online while the peer runs.
                config.insert(QStringLiteral("connectivityProbeUrl"), gateway->baseUrl());
            } else if (name == QLatin1String("filestore") && !fileStore) {
                fileStore = std::make_unique<peers::FileStorePeer>();
                if (!fileStore->start()) return print(stderr, QStringLiteral("solvane_e2e: the file-store peer did not start\n")), 2;
                config.insert(QStringLiteral("fileStoreRpcUrl"), fileStore->rpcUrl());
                config.insert(QStringLiteral("fileStoreContentUrl"), fileStore->contentUrl());
                config.insert(QStringLiteral("fileStoreToken"), QString::fromStdString(fileStore->token()));
            } else if (name == QLatin1String("studymedia") && !studyMedia) {
                studyMedia = std::make_unique<peers::HttpPeer>();
                if (!studyMedia->start()) return print(stderr, QStringLiteral("solvane_e2e: the study media peer did not start\n")), 2;
                const QDir dir(QFileInfo(app).absoluteDir().filePath(QStringLiteral("resources/study")));
                for (QDirIterator it(dir.path(), QDir::Files); it.hasNext();) {
                    const QString file = it.next();
                    QFile f(file);
                    if (!f.open(QIODevice::ReadOnly)) continue;
                    studyMedia->reply("GET", "/study/" + QFileInfo(file).fileName().toStdString(),
                                      peers::PeerResponse::text(200, f.readAll().toStdString(), "application/octet-stream"));
                }
                config.insert(QStringLiteral("studyMediaBaseUrl"), studyMedia->url(QStringLiteral("/study/")));
            } else if (name == QLatin1String("charts") && !charts) {
                charts = std::make_unique<peers::ChartPeer>();
                if (!charts->start()) return print(stderr, QStringLiteral("solvane_e2e: the chart peer did not start\n")), 2;
                config.insert(QStringLiteral("chartImageUrl"), charts->url());
            } else if (name != QLatin1String("gateway") && name != QLatin1String("filestore") &&
                       name != QLatin1String("studymedia") && name != QLatin1String("charts")) {
                print(stderr, QStringLiteral("%1:%2: peers: no peer named '%3'\n").arg(script).arg(line).arg(name));
                return 2;
            }
        }
    }
    // Without the gateway the file store's answers make the app online.
    if (fileStore && !config.contains(QStringLiteral("connectivityProbeUrl")))
        config.insert(QStringLiteral("connectivityProbeUrl"), fileStore->rpcUrl());
    // Files the store and the documents folder hold from the start.
    const QDir scriptDir = QFileInfo(script).dir();
    for (const Directive& d : header) {
        const QStringList w = d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (d.key == QLatin1String("filestore-file")) {
            QFile f(scriptDir.filePath(w.value(1)));
            if (w.size() != 2 || !f.open(QIODevice::ReadOnly)) {
                print(stderr, QStringLiteral("%1:%2: filestore-file: cannot read '%3'\n").arg(script).arg(d.line).arg(w.value(1)));
                return 2;
            }
            fileStore->putFile(w[0].toStdString(), f.readAll().toStdString());
        } else if (d.key == QLatin1String("documents-file")) {
            QDir().mkpath(work.filePath("documents"));
            if (w.size() != 2 || !QFile::copy(scriptDir.filePath(w[1]), work.filePath("documents/" + w[0]))) {
                print(stderr, QStringLiteral("%1:%2: documents-file: cannot put '%3' into the documents folder\n")
                                  .arg(script).arg(d.line).arg(d.value));
                return 2;
            }
        }
    }
    static const std::map<QString, peers::GatewayPeer::Fault> kFaults{
        {"stall", peers::GatewayPeer::Fault::Stall},     {"error", peers::GatewayPeer::Fault::ServerError},
        {"cut", peers::GatewayPeer::Fault::CutShort},    {"late", peers::GatewayPeer::Fault::Late},
        {"notjson", peers::GatewayPeer::Fault::NotJson}, {"refuse", peers::GatewayPeer::Fault::Refused},
    };
    for (const Directive& d : header) {
        const QStringList w = d.value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (d.key == QLatin1String("gateway-user") || d.key == QLatin1String("gateway-fault")) {
            const bool user = d.key == QLatin1String("gateway-user");
            const bool ok = gateway && (user ? w.size() == 2 : (w.size() == 2 || w.size() == 3) && kFaults.count(w[1]));
            if (!ok) {
                print(stderr, QStringLiteral("%1:%2: %3 needs the gateway peer and %4\n")
                                  .arg(script).arg(d.line).arg(d.key,
                                       user ? QStringLiteral("EMAIL PASSWORD") : QStringLiteral("OP FAULT [N]")));
                return 2;
            }
            if (user) gateway->addUser(w[0].toStdString(), w[1].toStdString());
            else gateway->injectFault(w[0].toStdString(), kFaults.at(w[1]), w.size() == 3 ? w[2].toInt() : 1);
        }
    }
    if (!config.isEmpty()) {
        QFile f(work.filePath("config.json"));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(config).toJson()) < 0) {
            print(stderr, QStringLiteral("solvane_e2e: cannot write the run's config.json\n"));
            return 2;
        }
        f.close();
        appArgs << QStringLiteral("--config") << work.filePath("config.json");
    }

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

    // What the peers received, for the header's checks.
    if (gateway || fileStore || charts) QDir().mkpath(work.filePath("peers"));
    auto save = [&](const char* name, const QJsonDocument& doc) {
        QFile f(work.filePath(QStringLiteral("peers/") + QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly)) f.write(doc.toJson());
    };
    if (gateway) {
        QJsonArray sessions;
        for (const QJsonObject& o : gateway->sessions()) sessions.append(o);
        save("gateway_sessions.json", QJsonDocument(sessions));
        QJsonObject counts;
        for (const char* op : {"login", "register", "refresh", "session"}) counts.insert(QLatin1String(op), gateway->hits(op));
        save("gateway_requests.json", QJsonDocument(counts));
        gateway->stop();
    }
    if (fileStore) {
        QJsonArray files;
        for (const peers::PeerRequest& r : fileStore->requests(peers::FileStorePeer::kUpload)) {
            const QJsonObject arg = QJsonDocument::fromJson(QByteArray::fromStdString(r.query.count("arg") ? r.query.at("arg") : std::string())).object();
            files.append(arg.value(QStringLiteral("path")));
        }
        save("filestore_files.json", QJsonDocument(files));
        fileStore->stop();
    }
    if (charts) {
        QJsonArray queries;
        for (const peers::PeerRequest& r : charts->requests()) {
            QJsonObject q;
            for (const auto& [k, v] : r.query) q.insert(QString::fromStdString(k), QString::fromStdString(v));
            queries.append(q);
        }
        save("chart_requests.json", QJsonDocument(queries));
        charts->stop();
    }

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
        } else if (d.key == QLatin1String("expect-no-file")) {
            r.expect(!fileFound(run, d.value), QStringLiteral("%1 is in the run's folder").arg(d.value));
        } else if (d.key == QLatin1String("expect-output")) {
            r.expect(run.output.contains(unquote(d.value)), QStringLiteral("the app never printed \"%1\"").arg(unquote(d.value)));
        } else if (d.key == QLatin1String("expect-no-output")) {
            r.expect(!run.output.contains(unquote(d.value)), QStringLiteral("the app printed \"%1\"").arg(unquote(d.value)));
        } else if (d.key == QLatin1String("expect-state") || d.key == QLatin1String("expect-dump")) {
            expectField(run, d.value, r);
        } else if (d.key == QLatin1String("expect-filestore")) {
            r.expect(fileStore && fileStore->file(d.value.toStdString()).has_value(),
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
