#include "platform/device.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrlQuery>
#include <QWidget>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace plat {

SafeAreaInsets DeviceFacts::safeAreaIn(double contentWidth, double contentHeight) const {
    if (contentWidth <= 0 || contentHeight <= 0 || pixelWidth <= 0 || pixelHeight <= 0) return {};
    const double scale = std::min(pixelWidth / contentWidth, pixelHeight / contentHeight);
    return {safeAreaPx.top / scale, safeAreaPx.left / scale, safeAreaPx.bottom / scale, safeAreaPx.right / scale};
}

namespace {

struct Preset {
    const char* name;
    const char* platform;
    const char* platformName;
    const char* osVersion;
    const char* model;
    const char* architecture;
    const char* deviceName;
    const char* deviceId;
    int width;
    int height;
    SafeAreaInsets insets;
    int apiLevel;
    int versionCode;
};

// Real devices whose screens cover the layout classes the app tells apart.
const Preset kPresets[] = {
    // iPhone X class: notch at the top, home indicator at the bottom (44 pt and 34 pt at 3x).
    {"iphone", "ios", "iPhone OS", "16.7.2", "iPhone", "iPhone10,3", "Lab's iPhone",
     "6F1C2A7E-3B5D-4E8A-9C21-5D7F3A9B1E44", 1125, 2436, {132, 0, 102, 0}, 0, 0},
    // iPad Air: no notch; the status bar is hidden by the app.
    {"ipad", "ios", "iPhone OS", "12.5.7", "iPad", "iPad4,1", "Lab's iPad",
     "2B8E4D19-7A3C-4F6E-8D52-1C9A6E3F7B28", 1536, 2048, {0, 0, 0, 0}, 0, 0},
    // Pixel 4a: a hole-punch camera in the top bar.
    {"android-phone", "android", "Android", "13", "Pixel 4a", "arm64-v8a", "Pixel 4a",
     "a3f5c9e1d7b24068", 1080, 2340, {110, 0, 0, 0}, 33, 578},
    // Galaxy Tab S7.
    {"android-tablet", "android", "Android", "12", "SM-T870", "arm64-v8a", "Galaxy Tab S7",
     "5e2b7d9c1a4f8036", 1600, 2560, {0, 0, 0, 0}, 31, 578},
};

DeviceFacts fromPreset(const Preset& p, const QString& appVersion) {
    DeviceFacts f;
    f.presetName = QString::fromLatin1(p.name);
    f.platform = QString::fromLatin1(p.platform);
    f.platformName = QString::fromLatin1(p.platformName);
    f.environment = QStringLiteral("device");
    f.osVersion = QString::fromLatin1(p.osVersion);
    f.model = QString::fromLatin1(p.model);
    f.architecture = QString::fromLatin1(p.architecture);
    f.deviceName = QString::fromLatin1(p.deviceName);
    f.deviceId = QString::fromLatin1(p.deviceId);
    f.pixelWidth = p.width;
    f.pixelHeight = p.height;
    f.safeAreaPx = p.insets;
    f.androidApiLevel = p.apiLevel;
    f.appVersion = appVersion;
    f.androidVersionCode = p.versionCode;
    return f;
}

} // namespace

QStringList devicePresetNames() {
    QStringList names{QStringLiteral("desktop")};
    for (const Preset& p : kPresets) names << QString::fromLatin1(p.name);
    return names;
}

DeviceFacts desktopFacts(const QString& appVersion) {
    DeviceFacts f;
    f.presetName = QStringLiteral("desktop");
    f.platform = QStringLiteral("linux");
    f.platformName = QStringLiteral("Linux");
    f.environment = QStringLiteral("device");
    f.osVersion = QSysInfo::productVersion() == QLatin1String("unknown") ? QSysInfo::kernelVersion()
                                                                         : QSysInfo::productVersion();
    f.model = QSysInfo::prettyProductName();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.deviceName = QSysInfo::machineHostName();
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();   // machines without a machine id
    // Hashed so that the machine's own id never leaves the app as it is.
    f.deviceId = id.isEmpty() ? QString()
                              : QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(32));
    // A phone-shaped window, so that the app lays out as on a phone.
    f.pixelWidth = 1080;
    f.pixelHeight = 1920;
    f.appVersion = appVersion;
    return f;
}

std::optional<DeviceFacts> devicePreset(const QString& name, const QString& appVersion, QString* error) {
    if (name == QLatin1String("desktop")) return desktopFacts(appVersion);
    for (const Preset& p : kPresets)
        if (name == QLatin1String(p.name)) return fromPreset(p, appVersion);
    if (error)
        *error = QStringLiteral("unknown device \"%1\"; known devices: %2").arg(name, devicePresetNames().join(QStringLiteral(", ")));
    return std::nullopt;
}

QString systemEventName(SystemEvent e) {
    switch (e) {
    case SystemEvent::Start: return QStringLiteral("applicationStart");
    case SystemEvent::Exit: return QStringLiteral("applicationExit");
    case SystemEvent::Suspend: return QStringLiteral("applicationSuspend");
    case SystemEvent::Resume: return QStringLiteral("applicationResume");
    }
    return {};
}

std::optional<SystemEvent> systemEventFromName(const QString& name) {
    for (SystemEvent e : {SystemEvent::Start, SystemEvent::Exit, SystemEvent::Suspend, SystemEvent::Resume})
        if (systemEventName(e) == name) return e;
    return std::nullopt;
}

// --- Device ---

// Watches the windows the device was given for minimise and restore.
class Device::WindowWatcher final : public QObject {
public:
    explicit WindowWatcher(Device& device) : device_(device) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType())
            device_.windowStateChanged(static_cast<QWidget*>(watched)->windowState() & Qt::WindowMinimized);
        return QObject::eventFilter(watched, event);
    }

private:
    Device& device_;
};

Device::Device(Scheduler& scheduler, Dispatcher& dispatcher, DeviceFacts facts)
    : scheduler_(scheduler), dispatcher_(dispatcher), facts_(std::move(facts)) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    exportFolder_ = downloads + QStringLiteral("/Solvane export");
    mailFolder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/outbox");
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    picker_ = [](const QStringList& filters) {
        return QFileDialog::getOpenFileName(nullptr, QString(), QString(), filters.join(QStringLiteral(";;")));
    };
    permissionAnswer_ = [](const QString&) { return true; };   // the desktop asks no one
}

Device::~Device() = default;

int Device::addSystemListener(Listener fn) {
    const int id = nextListenerId_++;
    listeners_.emplace(id, std::move(fn));
    return id;
}

void Device::removeSystemListener(int id) { listeners_.erase(id); }

void Device::emitSystemEvent(SystemEvent e) {
    if (e == SystemEvent::Suspend) suspended_ = true;
    if (e == SystemEvent::Resume) suspended_ = false;
    // A listener may add or remove listeners: walk the ids known now.
    std::vector<int> ids;
    for (const auto& [id, fn] : listeners_) ids.push_back(id);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        Listener fn = it->second;
        dispatcher_.run("systemEvent", [&] { fn(e); });
    }
}

void Device::attachWindow(QWidget* window) {
    if (!window) return;
    if (!watcher_) watcher_ = std::make_unique<WindowWatcher>(*this);
    window->installEventFilter(watcher_.get());
}

void Device::windowStateChanged(bool minimised) {
    if (minimised && !suspended_) emitSystemEvent(SystemEvent::Suspend);
    else if (!minimised && suspended_) emitSystemEvent(SystemEvent::Resume);
}

void Device::later(std::function<void()> fn) {
    scope_.later([this, fn = std::move(fn)] { dispatcher_.run("device", fn); });
}

bool Device::openUrl(const QUrl& url) {
    openedUrls_.push_back(url);
    return urlOpener_ ? urlOpener_(url) : false;
}

void Device::pickDocument(const QStringList& nameFilters, std::function<void(const QString&)> done) {
    QString chosen;
    dispatcher_.run("documentPicker", [&] { chosen = picker_ ? picker_(nameFilters) : QString(); });
    later([done = std::move(done), chosen] {
        if (done) done(chosen);
    });
}

QString Device::desktopExport(const ExportRequest& request) {
    QFileInfo source(request.sourcePath);
    if (!source.isFile() || exportFolder_.isEmpty() || !QDir().mkpath(exportFolder_)) return {};
    QString name = QFileInfo(request.suggestedName).fileName();
    if (name.isEmpty()) name = source.fileName();
    QString dest = QDir(exportFolder_).filePath(name);
    // Keep earlier exports: "name (2).ext", "name (3).ext", ...
    for (int n = 2; QFileInfo::exists(dest); ++n) {
        const QFileInfo fi(name);
        const QString suffix = fi.completeSuffix().isEmpty() ? QString() : QStringLiteral(".") + fi.completeSuffix();
        dest = QDir(exportFolder_).filePath(QStringLiteral("%1 (%2)%3").arg(fi.baseName()).arg(n).arg(suffix));
    }
    return QFile::copy(request.sourcePath, dest) ? dest : QString();
}

void Device::exportFile(const QString& sourcePath, const QString& suggestedName,
                        std::function<void(const QString&)> done) {
    const ExportRequest request{sourcePath, suggestedName};
    exports_.push_back(request);
    QString dest;
    dispatcher_.run("fileExport", [&] { dest = exporter_ ? exporter_(request) : desktopExport(request); });
    later([done = std::move(done), dest] {
        if (done) done(dest);
    });
}

bool Device::desktopMail(const MailMessage& message, ComposedMail& out) {
    if (!message.attachments.isEmpty()) {
        if (mailFolder_.isEmpty() || !QDir().mkpath(mailFolder_)) return false;
        for (const QString& path : message.attachments) {
            const QString dest = QDir(mailFolder_).filePath(QFileInfo(path).fileName());
            QFile::remove(dest);
            if (!QFile::copy(path, dest)) return false;
            out.attachmentCopies << dest;
        }
    }
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(message.to.join(QLatin1Char(',')));
    QUrlQuery query;
    if (!message.subject.isEmpty())
        query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(message.subject)));
    if (!message.body.isEmpty())
        query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(message.body)));
    link.setQuery(query);
    out.link = link;
    return openUrl(link);
}

void Device::composeMail(const MailMessage& message, std::function<void(bool)> done) {
    ComposedMail composed;
    composed.message = message;
    bool sent = false;
    dispatcher_.run("mail", [&] { sent = mailer_ ? mailer_(message, composed) : desktopMail(message, composed); });
    composed.sent = sent;
    mails_.push_back(composed);
    later([done = std::move(done), sent] {
        if (done) done(sent);
    });
}

void Device::requestPermission(const QString& permission, std::function<void(bool)> done) {
    permissionRequests_ << permission;
    bool granted = false;
    dispatcher_.run("permission", [&] { granted = permissionAnswer_ ? permissionAnswer_(permission) : false; });
    later([done = std::move(done), granted] {
        if (done) done(granted);
    });
}

} // namespace plat
