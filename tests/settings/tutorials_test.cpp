// The video tutorials: the page the viewer writes, where its addresses go,
// the list and the card's question.
#include "settings_fixture.h"

#include "platform/device.h"
#include "settings/videoFeed.h"
#include "settings/videoviewer.h"
#include "settings/youTubeLink.h"

#include <QFile>

namespace {

namespace vv = settings::videoviewer;
using plat::WebViewRoute;

// Both limits are pinned at their edges. A title of 32 characters passes unchanged; one of 33
// loses its last character and gains three dots, so a cut title is 35 characters long.
TEST(VideoViewerRules, TitlesAreCutAfterThirtyTwoCharactersAndTheVideoIsSixteenByNine) {
    EXPECT_EQ(vv::shortTitle(QString(32, 'a')), QString(32, 'a'));
    EXPECT_EQ(vv::shortTitle(QString(33, 'a')), QString(32, 'a') + "...");
    EXPECT_EQ(vv::embedHeight(320), 180);
    // 375 * 9 / 16 is 210.9375, so the expected 210 shows that the fraction is dropped, not
    // rounded.
    EXPECT_EQ(vv::embedHeight(375), 210);
}

TEST(VideoViewerRules, ThePageEmbedsTheVideoUnderTheEscapedTitle) {
    // The title is 33 characters long, one over the limit, so this single call tests both the cut
    // and the escaping.
    const QString page = vv::storyPage("Pairing <script>alert(1)</script>", "abc_D-9", 320, "https://video.example");
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("width=320; initial-scale=1.0; maximum-scale=1.0; user-scalable=0;"));
    EXPECT_TRUE(page.contains("HelveticaNeue-Light, Helvetica, Droid-Sans, Arial, san-serif"));
    EXPECT_FALSE(page.contains("<script>"));
    // Only the final ">" is missing before the dots, so the cut counts the raw characters and the
    // escaping comes after it. In the other order the entities would use up the limit and one of
    // them could be split.
    EXPECT_TRUE(page.contains("<h1>Pairing &lt;script&gt;alert(1)&lt;/script...</h1>"));
    // The height follows from the width passed in: 320 * 9 / 16 = 180.
    EXPECT_TRUE(page.contains("<iframe width=\"100%\" height=\"180\" src=\"https://video.example/embed/abc_D-9?html5=1\""));
    // No title, no heading; no identifier (or one that is not one), no video.
    EXPECT_FALSE(vv::storyPage("", "abc", 320, "https://video.example").contains("<h1>"));
    EXPECT_FALSE(vv::storyPage("T", "", 320, "https://video.example").contains("<iframe"));
    // The quote would end the src attribute early, so an identifier holding such characters drops
    // the whole iframe instead of being escaped into it.
    EXPECT_FALSE(vv::storyPage("T", "a\"><script>", 320, "https://video.example").contains("<iframe"));
    // Without a host no embed address can be built, and the page again goes without its video.
    EXPECT_FALSE(vv::storyPage("T", "abc", 320, "").contains("<iframe"));
}

TEST(VideoViewerRules, OnlyTheStoryPageLoadsInTheViewAndWebAndMailAddressesGoOutside) {
    const QString story = "/tmp/x/story.html";
    struct Case {
        const char* url;
        WebViewRoute route;
    };
    // A file address loads only when it is the story page itself: other.html in the same folder is
    // refused, so sharing the folder is not enough. Among the rest, http, https and mailto go
    // outside, and the other schemes tried here are refused.
    for (const Case& c : {Case{"file:///tmp/x/story.html", WebViewRoute::LoadHere},
                          Case{"file:///tmp/x/other.html", WebViewRoute::Refuse},
                          Case{"file:///etc/passwd", WebViewRoute::Refuse},
                          Case{"http://www.youtube.com/watch?v=abc", WebViewRoute::OpenOutside},
                          Case{"https://example.com/", WebViewRoute::OpenOutside},
                          Case{"mailto:someone@example.com", WebViewRoute::OpenOutside},
                          Case{"javascript:alert(1)", WebViewRoute::Refuse},
                          Case{"data:text/html,<b>x</b>", WebViewRoute::Refuse},
                          Case{"ftp://example.com/x", WebViewRoute::Refuse}})
        EXPECT_EQ(vv::routeAddress(QUrl(QString::fromLatin1(c.url)), story), c.route) << c.url;
}

// Gives the tests one configuration with six videos. The identifiers are numbered from 1, so a
// wrong row or an index off by one shows up in the embed address.
struct TutorialsTest : SettingsFixture {
    settings::TutorialConfig config{.videoHost = "https://video.example",
                                    .playlistUrl = "https://video.example/playlist?list=PL1",
                                    .videoIds = {"v1", "v2", "v3", "v4", "v5", "v6"}};
};

TEST_F(TutorialsTest, TheViewerWritesItsPageAndKeepsTheWebViewOnIt) {
    App& a = start();
    // The replaced opener only reports success, so no browser starts, while the device still lists
    // the addresses in openedUrls().
    a.platform().device().setUrlOpener([](const QUrl&) { return true; });
    settings::VideoViewer viewer({.platform = a.platform(), .config = config});
    viewer.show("v1", "Pairing the Headset");
    advance(0.1);
    QFile page(viewer.storyPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("/embed/v1?html5=1"));
    // The page has to land below the fixture's own temporary directory, so a run leaves nothing
    // elsewhere.
    EXPECT_TRUE(viewer.storyPath().startsWith(tmp.filePath("tmp")));
    ASSERT_TRUE(viewer.webView());
    EXPECT_EQ(viewer.webView()->host()->height(), 360);
    EXPECT_TRUE(viewer.webView()->plainText().contains("Pairing the Headset"));

    // The count is taken first and compared as a difference, so addresses opened during the start
    // would not disturb the checks.
    const size_t opened = a.platform().device().openedUrls().size();
    viewer.webView()->followLink(QUrl("javascript:alert(1)"));
    viewer.webView()->followLink(QUrl("file:///etc/passwd"));
    EXPECT_EQ(a.platform().device().openedUrls().size(), opened);
    viewer.webView()->followLink(QUrl("http://www.youtube.com/watch?v=v1"));
    ASSERT_EQ(a.platform().device().openedUrls().size(), opened + 1);
    EXPECT_EQ(a.platform().device().openedUrls().back(), QUrl("http://www.youtube.com/watch?v=v1"));
    // A link that goes outside must not replace the content: the view still shows the story page.
    EXPECT_TRUE(viewer.webView()->plainText().contains("Pairing the Headset"));

    tapId("videoViewerClose", 0.1);
    EXPECT_FALSE(viewer.isOpen());
}

TEST_F(TutorialsTest, TheListShowsOnceAndARowOpensItsVideo) {
    App& a = start();
    settings::VideoViewer viewer({.platform = a.platform(), .config = config});
    settings::VideoFeed feed({.platform = a.platform(), .viewer = viewer, .videoIds = config.videoIds});
    feed.createScene();
    // The second call is deliberate: an open list must not be stacked on itself, which the count
    // below checks.
    feed.createScene();
    advance(0.1);
    int lists = 0;
    // Nodes marked as removed may still be among the stage's children, so they are left out of the
    // count.
    for (auto* o : display().stage().children()) lists += o->id == "videoFeed" && !o->isRemoved();
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(feed.table()->numRows(), 6);
    EXPECT_EQ(probe::textOf(display(), "videoFeedRow_4"), "Drovana");
    // Rows are numbered from 1: row 3 opens the third identifier, v3, and hands its title to the
    // viewer as the heading. At 26 characters that title stays uncut.
    tapId("videoFeedRow_3", 0.3);
    ASSERT_TRUE(viewer.isOpen());
    QFile page(viewer.storyPath());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("/embed/v3?html5=1"));
    EXPECT_TRUE(html.contains("<h1>Training Video For SLV App</h1>"));
    viewer.close();
    tapId("videoFeedOk", 0.1);
    EXPECT_FALSE(feed.isShown());
}

TEST_F(TutorialsTest, TheCardAsksFirstAndOnlyYesLeavesTheApp) {
    App& a = start();
    a.platform().device().setUrlOpener([](const QUrl&) { return true; });
    settings::YouTubeLink link({.platform = a.platform(), .toolkit = *a.toolkit(), .playlistUrl = config.playlistUrl});
    plat::Group* card = link.getView(nullptr);
    // The view is made without a parent, so it is moved to the middle of the content, where the
    // taps can reach it.
    card->setPos(display().contentWidth() / 2, display().contentHeight() / 2);
    const size_t opened = a.platform().device().openedUrls().size();
    tapId("tutorialButton", 0.2);
    // Presses a button of the open question by its text. A failed ASSERT_TRUE in here leaves only
    // the lambda, so the test itself runs on to its next check.
    auto answer = [&](const QString& button) {
        auto* o = display().findByText(button);
        ASSERT_TRUE(o);
        probe::touchAt(display(), o->contentBounds().center());
        advance(0.3);
    };
    EXPECT_TRUE(display().findByText("Leave Solvane To View Video Tutorials On Youtube?"));
    answer("No");
    EXPECT_EQ(a.platform().device().openedUrls().size(), opened);
    // The card's second touch target leads to the same question, and after a No it can be asked
    // again.
    tapId("YouTube", 0.2);
    answer("Yes");
    ASSERT_EQ(a.platform().device().openedUrls().size(), opened + 1);
    EXPECT_EQ(a.platform().device().openedUrls().back(), QUrl(config.playlistUrl));
}

} // namespace
