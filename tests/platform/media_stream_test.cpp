// The video view's streams: only https addresses are opened, over TLS the
// process trusts, and the body arrives as the player reads it; tested
// against a local HTTPS peer with a certificate made for the test.
#include "peers/http_peer.h"
#include "peers/https_peer.h"
#include "platform/video.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <gtest/gtest.h>

using plat::MediaStream;

namespace {

// Runs Qt's events until done() or the real-time limit.
bool pump(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(MediaStreamRules, OnlyHttpsAddressesAreStreamed) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://media.example.com/clip.mp4", true},
        {"https://127.0.0.1:8443/clip.mp4?x=1", true},
        {"http://media.example.com/clip.mp4", false},
        {"HTTP://media.example.com/clip.mp4", false},
        {"ftp://media.example.com/clip.mp4", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"clip.mp4", false},
        {"", false},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(plat::isStreamAddress(c.url, &why), c.ok) << c.url;
        EXPECT_EQ(why.isEmpty(), c.ok) << c.url;
    }
}

TEST(MediaStream, ReadsTheBodyOfATrustedHttpsPeerAsItArrives) {
    peers::HttpsPeer peer;
    ASSERT_TRUE(peer.start());
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 % 251);
    peer.reply("/clip.avi", {200, "video/x-msvideo", body});

    // Not trusted yet: the handshake fails and the stream reports it.
    {
        MediaStream untrusted(peer.url("/clip.avi"));
        ASSERT_FALSE(untrusted.refused());
        ASSERT_TRUE(pump([&] { return !untrusted.error().isEmpty(); }));
        EXPECT_TRUE(peer.requests().empty()) << "no request goes over an unchecked connection";
    }
    peer.trustCertificate();
    MediaStream stream(peer.url("/clip.avi"));
    ASSERT_FALSE(stream.refused());
    QByteArray got;
    ASSERT_TRUE(pump([&] {
        got += stream.device()->readAll();
        return stream.isFinished() && stream.device()->bytesAvailable() == 0;
    }));
    EXPECT_TRUE(stream.error().isEmpty()) << stream.error().toStdString();
    EXPECT_TRUE(stream.device()->isSequential());
    EXPECT_EQ(got.size(), int(body.size()));
    EXPECT_EQ(got, QByteArray::fromStdString(body));
    EXPECT_EQ(peer.requests(), std::vector<std::string>{"/clip.avi"});

    // A missing file is a failure, not an empty video.
    MediaStream missing(peer.url("/none.avi"));
    ASSERT_TRUE(pump([&] { return !missing.error().isEmpty(); }));
}

TEST(MediaStream, AnHttpAddressIsRefusedAndNothingIsRequested) {
    peers::HttpPeer peer;
    ASSERT_TRUE(peer.start());
    peer.reply("GET", "/clip.avi", peers::PeerResponse::text(200, "video"));
    MediaStream stream(peer.url("/clip.avi"));
    EXPECT_TRUE(stream.refused());
    EXPECT_EQ(stream.device(), nullptr);
    EXPECT_FALSE(stream.error().isEmpty());
    pump([] { return false; }, 300);
    EXPECT_EQ(peer.hits("/clip.avi"), 0);
}

} // namespace
