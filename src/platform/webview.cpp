/*
 * Shows local pages in a text browser and decides where each clicked link goes. The browser's own
 * navigation is switched off, so clicks arrive at followLink(), which scrolls, loads through
 * request(), hands the address to the device or refuses it. An optional router has the first say
 * on everything except jumps within the page. The folder of the current page is kept as the base
 * for relative names, and results reach the listener later, through the scheduler.
 */
#include "platform/webview.h"

#include "platform/device.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>

namespace plat {

WebView* WebView::create(Display& display, Device* device, Group* parent, WebViewOptions options) {
    return new WebView(display, device, parent, std::move(options));
}

WebView::WebView(Display& d, Device* device, Group* parent, WebViewOptions o)
    : Control(d, parent, o.id), opts_(std::move(o)), device_(device) {
    group_->setPos(opts_.x, opts_.y);
    browser_ = new QTextBrowser;
    // With link opening off, the browser only emits anchorClicked. Otherwise it would load pages
    // itself, past the router and without updating url_ and baseDir_.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    browser_->setFont(d.font(QString(), opts_.fontSize));
    browser_->setFrameShape(QFrame::NoFrame);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { followLink(u); });
    host_ = d.newWidget(group_, browser_, 0, 0, opts_.width, opts_.height);
    host_->id = opts_.id;
}

void WebView::later(WebViewEvent e) {
    if (!opts_.listener) return;
    scope_.later([this, e] {
        if (alive() && opts_.listener) call("web view", [&] { opts_.listener(e); });
    });
}

bool WebView::request(const QString& fileOrUrl, const QString& baseDir) {
    const QUrl asUrl(fileOrUrl);
    QString path;
    if (asUrl.isLocalFile()) path = asUrl.toLocalFile();
    else if (asUrl.scheme().isEmpty() || QDir::isAbsolutePath(fileOrUrl)) path = fileOrUrl;
    if (path.isEmpty()) {
        later({QStringLiteral("failed"), asUrl, QStringLiteral("only local files are loaded")});
        return false;
    }
    // The base is the argument if given, else the current page's folder, else the resource folder.
    // With "/app/help" as base, "next.html" becomes "/app/help/next.html".
    const QString base = baseDir.isEmpty() ? (baseDir_.isEmpty() ? display_.resourceDir() : baseDir_) : baseDir;
    const QString full = QDir::isAbsolutePath(path) ? path : QDir(base).filePath(path);
    const QUrl fileUrl = QUrl::fromLocalFile(QFileInfo(full).absoluteFilePath());
    // OpenOutside counts as a refusal here too: request() never hands an address to the device.
    // The router is asked before the file is looked for, so a refused address is reported as
    // refused whether or not it exists.
    if (opts_.router && opts_.router(fileUrl) != WebViewRoute::LoadHere) {
        later({QStringLiteral("refused"), fileUrl, QStringLiteral("not a page of this view")});
        return false;
    }
    if (!QFileInfo(full).isFile()) {
        later({QStringLiteral("failed"), fileUrl, QStringLiteral("no such file")});
        return false;
    }
    // State changes only from here on, so a request turned away above leaves the shown page, url_
    // and baseDir_ as they were.
    baseDir_ = QFileInfo(full).absolutePath();
    browser_->setSearchPaths({baseDir_});
    const QString suffix = QFileInfo(full).suffix().toLower();
    const auto type = suffix == QLatin1String("html") || suffix == QLatin1String("htm") ? QTextDocument::HtmlResource
                      : suffix == QLatin1String("md")                                   ? QTextDocument::MarkdownResource
                                                                                        : QTextDocument::UnknownResource;
    // Any suffix other than html, htm or md is shown as literal text, so tags in a .txt file
    // appear as written.
    if (type == QTextDocument::UnknownResource) {
        QFile in(full);
        in.open(QIODevice::ReadOnly);
        browser_->setPlainText(QString::fromUtf8(in.readAll()));
    } else {
        browser_->setSource(fileUrl, type);
    }
    url_ = fileUrl;
    later({QStringLiteral("loaded"), fileUrl, {}});
    return true;
}

// The router is not asked about the text itself, and url_ becomes empty because no file stands
// behind the page.
void WebView::loadHtml(const QString& html, const QString& baseDir) {
    baseDir_ = baseDir.isEmpty() ? display_.resourceDir() : baseDir;
    browser_->setSearchPaths({baseDir_});
    browser_->setHtml(html);
    url_ = QUrl();
    later({QStringLiteral("loaded"), {}, {}});
}

void WebView::followLink(const QUrl& link) {
    // A link such as "#top" has only a fragment, so it scrolls the current page without asking the
    // router or sending an event.
    if (link.scheme().isEmpty() && link.path().isEmpty() && !link.fragment().isEmpty()) {
        browser_->scrollToAnchor(link.fragment());
        return;
    }
    if (opts_.router) {
        // A relative link is decided as the file it resolves to.
        QUrl target = link;
        if (link.scheme().isEmpty()) {
            const QString base = baseDir_.isEmpty() ? display_.resourceDir() : baseDir_;
            target = QUrl::fromLocalFile(QFileInfo(QDir(base).filePath(link.path())).absoluteFilePath());
        }
        switch (opts_.router(target)) {
        case WebViewRoute::LoadHere:
            break;
        case WebViewRoute::OpenOutside:
            if (device_) device_->openUrl(link);
            later({QStringLiteral("link"), link, {}});
            return;
        case WebViewRoute::Refuse:
            later({QStringLiteral("refused"), link, QStringLiteral("refused")});
            return;
        }
        if (!target.isLocalFile()) {   // only files load in the view
            later({QStringLiteral("refused"), link, QStringLiteral("only local files are loaded")});
            return;
        }
        request(target.toLocalFile());
        // The file path carries no fragment, so the jump is made after loading: "page.html#usage"
        // loads page.html, then scrolls to "usage".
        if (!link.fragment().isEmpty()) browser_->scrollToAnchor(link.fragment());
        return;
    }
    if (link.isLocalFile() || link.scheme().isEmpty()) {
        const QString path = link.isLocalFile() ? link.toLocalFile() : link.path();
        request(path, baseDir_);
        if (!link.fragment().isEmpty()) browser_->scrollToAnchor(link.fragment());
        return;
    }
    // Without a router, addresses such as "mailto:" end here. The event is sent even when there is
    // no device.
    if (device_) device_->openUrl(link);
    later({QStringLiteral("link"), link, {}});
}

QString WebView::plainText() const { return browser_->toPlainText(); }

} // namespace plat
