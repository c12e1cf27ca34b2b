#pragma once
// What the app knows about the device it runs on, and the few system services
// it asks for: system events, the idle timer, status bar, opening URLs, the
// document picker, file export, the mail composer and permission requests.
//
// The facts come from a small table of real phones and tablets (`--device
// NAME`) or from the desktop itself. Every system service has an injectable
// back end so that tests and the script drive it; the defaults talk to the
// desktop (QDesktopServices, QFileDialog, a folder for exported files and
// mail attachments). Answers to asynchronous requests (picker, export, mail,
// permission) arrive on the scheduler, never inside the call.
#include "platform/dispatch.h"
#include "platform/scheduler.h"
#include "platform/scope.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace plat {

struct SafeAreaInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

struct DeviceFacts {
    QString presetName;      // "iphone", "ipad", "android-phone", "android-tablet", "desktop"
    QString platform;        // short platform code: "ios", "android", "linux"
    QString platformName;    // as the system names itself: "iPhone OS", "Android", "Linux"
    QString environment;     // "device" or "simulator"
    QString osVersion;       // "16.7.2", "13", "12"
    QString model;           // "iPhone", "iPad", "Pixel 4a", ...
    QString architecture;    // hardware id or CPU: "iPhone10,3", "arm64-v8a", "x86_64"
    QString deviceName;      // the name the user gave the device
    QString deviceId;        // stable identifier of the device
    int pixelWidth = 0;      // portrait screen size in physical pixels
    int pixelHeight = 0;
    SafeAreaInsets safeAreaPx;   // in physical pixels
    int androidApiLevel = 0;     // 0 when not Android
    QString appVersion;          // the app's version text as the platform reports it
    int androidVersionCode = 0;  // the app's Android version code; 0 when not Android

    // The insets in content units for a content area of contentWidth x
    // contentHeight scaled uniformly to fit the screen (letterbox).
    SafeAreaInsets safeAreaIn(double contentWidth, double contentHeight) const;
};

// Names accepted by `--device NAME`, in the order they are listed to the user.
QStringList devicePresetNames();
// The facts of a named device; std::nullopt and *error set for an unknown name.
// appVersion is what the platform would report as the app's version text.
std::optional<DeviceFacts> devicePreset(const QString& name, const QString& appVersion, QString* error = nullptr);
// The desktop's own facts (Linux, QSysInfo), with a phone-shaped screen.
DeviceFacts desktopFacts(const QString& appVersion);

enum class SystemEvent { Start, Exit, Suspend, Resume };
// "applicationStart", "applicationExit", "applicationSuspend", "applicationResume"
QString systemEventName(SystemEvent e);
std::optional<SystemEvent> systemEventFromName(const QString& name);

struct MailMessage {
    QStringList to;
    QString subject;
    QString body;
    QStringList attachments;   // file paths
};

struct ComposedMail {
    MailMessage message;
    QStringList attachmentCopies;   // where the attachments were written (desktop back end)
    QUrl link;                      // the mailto: link opened (desktop back end)
    bool sent = false;              // handed to the mail program
};

struct ExportRequest {
    QString sourcePath;
    QString suggestedName;
};

class Device {
public:
    using Listener = std::function<void(SystemEvent)>;
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Returns the chosen file, or an empty text when the user cancelled.
    using DocumentPicker = std::function<QString(const QStringList& nameFilters)>;
    // Returns where the file went, or an empty text when cancelled or failed.
    using FileExporter = std::function<QString(const ExportRequest&)>;
    using Mailer = std::function<bool(const MailMessage&, ComposedMail&)>;
    using PermissionAnswer = std::function<bool(const QString& permission)>;

    Device(Scheduler& scheduler, Dispatcher& dispatcher, DeviceFacts facts);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const DeviceFacts& facts() const { return facts_; }

    // --- system events ---
    int addSystemListener(Listener fn);
    void removeSystemListener(int id);
    // Delivers an event to every listener now (tests, the script, the app's own start and exit).
    void emitSystemEvent(SystemEvent e);
    // Minimising the window emits Suspend, restoring it emits Resume.
    void attachWindow(QWidget* window);
    bool isSuspended() const { return suspended_; }

    // --- screen and system UI (recorded; the desktop has nothing to switch) ---
    void setIdleTimer(bool enabled) { idleTimerEnabled_ = enabled; }
    bool idleTimerEnabled() const { return idleTimerEnabled_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    bool statusBarHidden() const { return statusBarHidden_; }
    // Android's system UI visibility: "lowProfile", "immersiveSticky", ...
    void setAndroidSystemUiVisibility(const QString& mode) { systemUiVisibility_ = mode; }
    QString androidSystemUiVisibility() const { return systemUiVisibility_; }

    // --- URLs ---
    void setUrlOpener(UrlOpener fn) { urlOpener_ = std::move(fn); }
    bool openUrl(const QUrl& url);
    const std::vector<QUrl>& openedUrls() const { return openedUrls_; }

    // --- documents ---
    void setDocumentPicker(DocumentPicker fn) { picker_ = std::move(fn); }
    void pickDocument(const QStringList& nameFilters, std::function<void(const QString& path)> done);
    // Desktop exports go into this folder (made on first use).
    void setExportFolder(const QString& dir) { exportFolder_ = dir; }
    QString exportFolder() const { return exportFolder_; }
    void setFileExporter(FileExporter fn) { exporter_ = std::move(fn); }
    void exportFile(const QString& sourcePath, const QString& suggestedName,
                    std::function<void(const QString& destination)> done);
    const std::vector<ExportRequest>& exports() const { return exports_; }

    // --- mail ---
    // Desktop mail: the attachments are copied into this folder and a mailto: link is opened.
    void setMailFolder(const QString& dir) { mailFolder_ = dir; }
    QString mailFolder() const { return mailFolder_; }
    void setMailer(Mailer fn) { mailer_ = std::move(fn); }
    void composeMail(const MailMessage& message, std::function<void(bool sent)> done = {});
    const std::vector<ComposedMail>& composedMails() const { return mails_; }

    // --- permissions ---
    void setPermissionAnswer(PermissionAnswer fn) { permissionAnswer_ = std::move(fn); }
    void requestPermission(const QString& permission, std::function<void(bool granted)> done);
    const QStringList& permissionRequests() const { return permissionRequests_; }

private:
    class WindowWatcher;
    void windowStateChanged(bool minimised);
    bool desktopMail(const MailMessage& message, ComposedMail& out);
    QString desktopExport(const ExportRequest& request);
    void later(std::function<void()> fn);

    Scheduler& scheduler_;
    Dispatcher& dispatcher_;
    DeviceFacts facts_;
    std::map<int, Listener> listeners_;
    int nextListenerId_ = 1;
    bool suspended_ = false;
    bool idleTimerEnabled_ = true;
    bool statusBarHidden_ = false;
    QString systemUiVisibility_;
    UrlOpener urlOpener_;
    std::vector<QUrl> openedUrls_;
    DocumentPicker picker_;
    FileExporter exporter_;
    QString exportFolder_;
    std::vector<ExportRequest> exports_;
    Mailer mailer_;
    QString mailFolder_;
    std::vector<ComposedMail> mails_;
    PermissionAnswer permissionAnswer_;
    QStringList permissionRequests_;
    std::unique_ptr<WindowWatcher> watcher_;
    Scope scope_{scheduler_};   // the calls handed on later
};

} // namespace plat
