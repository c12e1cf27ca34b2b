#pragma once
// A web view for the app's own pages: local HTML and text files, or HTML
// given as text, in a QTextBrowser hosted in the display tree. Links to
// local files open in the view; links to outside addresses go to the
// device's URL opener and are never loaded here.
#include "platform/controls.h"

#include <QUrl>

class QTextBrowser;

namespace plat {

class Device;

struct WebViewEvent {
    QString type;               // "loaded", "link" (handed to the device), "failed", "refused"
    QUrl url;
    QString errorMessage;
};
using WebViewListener = std::function<void(const WebViewEvent&)>;

// Where an address the view is asked to load goes: into the view, to the
// device's URL opener (the browser, the mail program), or nowhere.
enum class WebViewRoute { LoadHere, OpenOutside, Refuse };
using WebViewRouter = std::function<WebViewRoute(const QUrl&)>;

struct WebViewOptions {
    QString id;
    double x = 0, y = 0;        // centre
    double width = 300, height = 400;
    double fontSize = 14;
    WebViewListener listener;
    // Decides every address before it is loaded, followed or handed on (a
    // relative link as the file URL it resolves to). Empty: local files load
    // here and every other address goes to the device.
    WebViewRouter router;
};

class WebView : public Control {
    Q_OBJECT
public:
    // device may be null: outside links are then only reported.
    static WebView* create(Display& display, Device* device, Group* parent, WebViewOptions options);

    // Loads a local file (a path, a file: URL, or a name in baseDir). Anything
    // else is refused: false, and a "failed" event.
    bool request(const QString& fileOrUrl, const QString& baseDir = {});
    // Shows HTML text; relative links and pictures resolve against baseDir.
    void loadHtml(const QString& html, const QString& baseDir = {});
    // A link as the user would follow it (tests and scripts).
    void followLink(const QUrl& url);

    QUrl url() const { return url_; }
    QString plainText() const;
    QTextBrowser* browser() const { return browser_; }
    WidgetHost* host() const { return host_; }

private:
    WebView(Display& d, Device* device, Group* parent, WebViewOptions o);
    void later(WebViewEvent e);

    WebViewOptions opts_;
    Device* device_;
    QTextBrowser* browser_ = nullptr;
    WidgetHost* host_ = nullptr;
    QUrl url_;
    QString baseDir_;
};

} // namespace plat
