// The web view's router: it decides every address before the view loads it,
// hands it to the device or refuses it.
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/webview.h"
#include "support/platform_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// tmp comes first because the platform and both page paths are built from it.
struct WebViewRouterTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    std::vector<plat::WebViewEvent> events;
    QString page = tmp.filePath(QStringLiteral("page.html"));
    QString other = tmp.filePath(QStringLiteral("other.html"));

    void SetUp() override {
        // Both files exist with the same content, so when other.html is refused it is the router's
        // decision and not a missing file.
        for (const QString& f : {page, other}) {
            QFile out(f);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("<h1>page</h1><a href=\"other.html\">other</a>");
        }
        // Stands in for the real opener and reports success, so no outside program is needed. The
        // tests read the device's own list of opened addresses.
        platform.device().setUrlOpener([](const QUrl&) { return true; });
    }
    // Only the one page loads here; web and mail addresses go outside; anything else is refused.
    plat::WebView* make() {
        plat::WebViewOptions o;
        o.listener = [this](const plat::WebViewEvent& e) { events.push_back(e); };
        o.router = [this](const QUrl& u) {
            // Compares absolute paths, so a relative spelling of the same page still matches.
            if (u.isLocalFile() && QFileInfo(u.toLocalFile()).absoluteFilePath() == QFileInfo(page).absoluteFilePath())
                return plat::WebViewRoute::LoadHere;
            const QString s = u.scheme().toLower();
            if (s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto"))
                return plat::WebViewRoute::OpenOutside;
            return plat::WebViewRoute::Refuse;
        };
        return plat::WebView::create(platform.display(), &platform.device(), nullptr, o);
    }
    // Events may reach the listener through the scheduler, so time is advanced a little before the
    // newest one is read. Gives an empty text if none has come yet.
    QString lastType() {
        platform.scheduler().advanceBy(10);
        return events.empty() ? QString() : events.back().type;
    }
};

TEST_F(WebViewRouterTest, OnlyTheRoutedPageLoadsAndOtherAddressesGoOutsideOrNowhere) {
    plat::WebView* view = make();
    EXPECT_TRUE(view->request(page));
    EXPECT_EQ(lastType(), "loaded");
    EXPECT_FALSE(view->request(other));
    EXPECT_EQ(lastType(), "refused");
    // A refused request leaves the view's address on the page loaded before.
    EXPECT_EQ(QFileInfo(view->url().toLocalFile()).fileName(), "page.html");

    struct Case {
        const char* url;
        const char* type;
        bool opened;
    };
    // javascript and data addresses are neither local files nor one of the three outside schemes,
    // so they fall through to Refuse. /etc/passwd and other.html are refused because they are not
    // the one allowed page.
    for (const Case& c : {Case{"https://example.com/x", "link", true}, Case{"http://example.com/", "link", true},
                          Case{"mailto:someone@example.com", "link", true}, Case{"javascript:alert(1)", "refused", false},
                          Case{"file:///etc/passwd", "refused", false}, Case{"other.html", "refused", false},
                          Case{"data:text/html,<b>x</b>", "refused", false}}) {
        SCOPED_TRACE(c.url);
        // The list of opened addresses grows over the whole loop, so each case compares its size
        // before and after: one more for an outside link, unchanged for a refusal.
        const size_t opened = platform.device().openedUrls().size();
        view->followLink(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(lastType(), c.type);
        EXPECT_EQ(platform.device().openedUrls().size(), opened + (c.opened ? 1 : 0));
        // The page stays the one page.
        EXPECT_EQ(QFileInfo(view->url().toLocalFile()).fileName(), "page.html");
    }
}

// Shows the behaviour when no router is set: the view follows a local link itself, where the
// router above would have refused it.
TEST_F(WebViewRouterTest, WithoutARouterLocalLinksStillLoadAndWebAddressesGoToTheDevice) {
    plat::WebViewOptions o;
    o.listener = [this](const plat::WebViewEvent& e) { events.push_back(e); };
    plat::WebView* view = plat::WebView::create(platform.display(), &platform.device(), nullptr, o);
    EXPECT_TRUE(view->request(page));
    view->followLink(QUrl(QStringLiteral("other.html")));
    // The relative link was resolved against the folder of the page on show.
    EXPECT_EQ(QFileInfo(view->url().toLocalFile()).fileName(), "other.html");
    view->followLink(QUrl(QStringLiteral("https://example.com/")));
    EXPECT_EQ(lastType(), "link");
}

} // namespace
