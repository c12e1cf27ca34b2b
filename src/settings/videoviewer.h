#pragma once
// The video tutorials' viewer: it writes a small page "story.html" into the
// temporary folder that embeds one tutorial video at 16:9 under its title,
// and shows it in a web view under the top bar until "Close".
//
// The web view loads only the page the viewer wrote. Every other address the
// page asks for is decided by routeAddress: web and mail addresses go to the
// device's browser or mail program, anything else ("javascript:", other
// files, data) is refused. The title is escaped where it is written into the
// page, and a video identifier that is not one (letters, digits, "-", "_")
// gives no video.
//
// The video service's addresses and the tutorials' identifiers are
// configuration (TutorialConfig, from the run's configuration file).
#include "platform/scope.h"
#include "platform/webview.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace cloud {
class ServiceConfig;
}
namespace plat {
class Group;
class Platform;
} // namespace plat

namespace settings {

struct TutorialConfig {
    static constexpr const char* kVideoHostKey = "tutorialVideoHost";       // "https://www.youtube.com"
    static constexpr const char* kPlaylistUrlKey = "tutorialPlaylistUrl";   // the tutorial playlist's page
    static constexpr const char* kVideoIdsKey = "tutorialVideoIds";         // six identifiers, comma-separated
    QString videoHost;
    QString playlistUrl;
    QStringList videoIds;
    static TutorialConfig from(const cloud::ServiceConfig& config);
};

namespace videoviewer {

inline constexpr const char* kStoryFile = "story.html";
inline constexpr int kTitleLength = 32;

// The title as the page shows it: its first 32 characters and "..." when longer.
QString shortTitle(const QString& title);
// floor(screen width / 16 * 9): 180 on a screen 320 wide.
int embedHeight(double screenWidth);
bool isVideoId(const QString& id);
// The page: utf-8 HTML5 with the viewport, the style sheet, the escaped
// title as a heading (none when empty) and the embedded video (none when the
// identifier is empty or not one, or there is no video host).
QString storyPage(const QString& title, const QString& videoId, double screenWidth, const QString& videoHost);
// Where an address goes: the story page itself loads here; http, https and
// mailto go outside; everything else is refused.
plat::WebViewRoute routeAddress(const QUrl& url, const QString& storyPath);

} // namespace videoviewer

class VideoViewer {
public:
    struct Deps {
        plat::Platform& platform;     // display, storage (temporary folder), device
        TutorialConfig config;
        QString fontName = QStringLiteral("Lexend-Regular.ttf");
        double topBarHeight = 35;
    };
    explicit VideoViewer(Deps deps);
    ~VideoViewer();
    VideoViewer(const VideoViewer&) = delete;
    VideoViewer& operator=(const VideoViewer&) = delete;

    // Builds the viewer over the screen for the video linkURL (an identifier) titled linkTitle.
    void show(const QString& linkURL, const QString& linkTitle);
    void close();
    bool isOpen() const { return group_ != nullptr; }
    QString storyPath() const;
    plat::WebView* webView() const { return view_; }

private:
    Deps deps_;
    QPointer<plat::Group> group_;
    QPointer<plat::WebView> view_;
    plat::Scope scope_;   // last
};

} // namespace settings
