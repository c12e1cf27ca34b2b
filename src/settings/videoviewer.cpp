/*
 * Writes an HTML page for one tutorial to a file and opens that file in a web view whose addresses
 * are decided by routeAddress. show works in a fixed order: it closes the earlier viewer, writes
 * and closes the file, then creates the view with its router and requests the page. The file name
 * is the same for every video, so each successful write replaces the previous page. storyPath
 * supplies the path to the writing, the request and the router, which keeps the three in
 * agreement.
 */
#include "settings/videoviewer.h"

#include "cloud/serviceConfig.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/platform.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace settings {

TutorialConfig TutorialConfig::from(const cloud::ServiceConfig& config) {
    TutorialConfig c;
    c.videoHost = config.text(QString::fromLatin1(kVideoHostKey)).trimmed();
    c.playlistUrl = config.text(QString::fromLatin1(kPlaylistUrlKey)).trimmed();
    // Empty parts are dropped before trimming: "a,,c" gives two identifiers, while "a, ,c" gives
    // three with an empty one in the middle. An identifier's position decides which title it
    // belongs to.
    for (const QString& id : config.text(QString::fromLatin1(kVideoIdsKey)).split(QLatin1Char(','), Qt::SkipEmptyParts))
        c.videoIds << id.trimmed();
    return c;
}

namespace videoviewer {

// A title of 32 characters stays whole; one of 33 becomes 35 long with the dots.
QString shortTitle(const QString& title) {
    return title.size() > kTitleLength ? title.left(kTitleLength) + QStringLiteral("...") : title;
}

// The fraction is cut off: a width of 375 gives 210.9375, so 210.
int embedHeight(double screenWidth) { return int(std::floor(screenWidth / 16 * 9)); }

// Accepts 1 to 64 characters. A slash, a question mark or a quote makes the match fail, and
// storyPage then leaves the video out.
bool isVideoId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return re.match(id).hasMatch();
}

QString storyPage(const QString& title, const QString& videoId, double screenWidth, const QString& videoHost) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=320; initial-scale=1.0; maximum-scale=1.0; user-scalable=0;\"/>\n"
        "<style type=\"text/css\">\n"
        "html { -webkit-text-size-adjust: none; }\n"
        "body { font-family: HelveticaNeue-Light, Helvetica, Droid-Sans, Arial, san-serif; font-size: 1.0em; }\n"
        "h1 { font-size: 1.25em; }\n"
        "p { font-size: 0.9em; }\n"
        "</style>\n</head>\n<body>\n");
    // Shortened before escaping, so the cut cannot fall inside an entity such as "&amp;".
    if (!title.isEmpty()) html += QStringLiteral("<h1>") + shortTitle(title).toHtmlEscaped() + QStringLiteral("</h1>\n");
    const QUrl host(videoHost);
    // A host written without its scheme parses as a bare path with an empty host(), which also
    // gives a page without a video.
    if (isVideoId(videoId) && host.isValid() && !host.host().isEmpty()) {
        QUrl src = host;
        // setPath and setQuery replace any path or query the configured host carries.
        src.setPath(QStringLiteral("/embed/") + videoId);
        src.setQuery(QStringLiteral("html5=1"));
        // The address is filled in last, so percent sequences in it are not taken for the
        // placeholder of a later arg().
        html += QStringLiteral("<iframe width=\"100%\" height=\"%1\" src=\"%2\" frameborder=\"0\"></iframe>\n")
                    .arg(embedHeight(screenWidth))
                    .arg(src.toString(QUrl::FullyEncoded).toHtmlEscaped());
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

plat::WebViewRoute routeAddress(const QUrl& url, const QString& storyPath) {
    if (url.isLocalFile()) {
        // Both sides are made absolute, so a relative storyPath still matches the same file.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        return path == QFileInfo(storyPath).absoluteFilePath() ? plat::WebViewRoute::LoadHere : plat::WebViewRoute::Refuse;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return plat::WebViewRoute::OpenOutside;
    return plat::WebViewRoute::Refuse;
}

} // namespace videoviewer

VideoViewer::VideoViewer(Deps deps) : deps_(std::move(deps)), scope_(deps_.platform) {}

VideoViewer::~VideoViewer() { close(); }

QString VideoViewer::storyPath() const {
    return deps_.platform.storage().path(QString::fromLatin1(videoviewer::kStoryFile), plat::Folder::Temporary);
}

void VideoViewer::show(const QString& linkURL, const QString& linkTitle) {
    close();
    plat::Display& d = deps_.platform.display();
    const double W = d.contentWidth(), H = d.contentHeight();
    group_ = d.newGroup(nullptr);
    group_->id = QStringLiteral("videoViewer");
    auto* bg = d.newRect(group_, W / 2, H / 2, W, H);
    bg->setFillColor(1, 1, 1);
    bg->addTouchListener([](plat::TouchEvent&) { return true; });

    // The page; when it cannot be written the view shows whatever "story.html" holds.
    deps_.platform.storage().makeFolder(QString(), plat::Folder::Temporary);
    QFile out(storyPath());
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(videoviewer::storyPage(linkTitle, linkURL, W, deps_.config.videoHost).toUtf8());
    // Closing flushes the page to disk before the web view is asked to read it.
    out.close();

    // Twice the video's height: on a screen 320 wide the view is 360 high, and with a top bar of
    // 35 its centre is at 215, so its top edge meets the bar.
    const double viewH = 2 * videoviewer::embedHeight(W);
    plat::WebViewOptions o;
    o.id = QStringLiteral("videoViewerWeb");
    o.x = W / 2;
    o.y = deps_.topBarHeight + viewH / 2;
    o.width = W;
    o.height = viewH;
    const QString story = storyPath();
    // The router holds its own copy of the path and does not refer to the viewer.
    o.router = [story](const QUrl& url) { return videoviewer::routeAddress(url, story); };
    view_ = plat::WebView::create(d, &deps_.platform.device(), group_, o);
    view_->request(story);

    plat::ButtonOptions b;
    b.id = QStringLiteral("videoViewerClose");
    b.label = QStringLiteral("Close");
    b.x = W / 2;
    b.y = H - d.safeBottom - 25;
    b.width = W;
    b.height = 50;
    b.cornerRadius = 0;
    b.font = deps_.fontName;
    // close() takes down the group that holds this button, so it is handed to scope_.later.
    b.onRelease = [this](plat::ButtonEvent&) { scope_.later([this] { close(); }); };
    plat::Button::create(d, group_, b);
}

// With no viewer open this only clears the pointers, so show and the destructor can call it
// unconditionally.
void VideoViewer::close() {
    if (group_) group_->removeSelf();
    group_ = nullptr;
    view_ = nullptr;
}

} // namespace settings
