// The chart-image client: the URLs of each kind against golden strings, the
// encoding of values, the kinds and modes that send nothing, and downloads
// from a local chart service that answers with PNG pictures, error pages,
// wrong bodies, error statuses and silence.
#include "training/googleImageCharts.h"

#include "peers/event_pump.h"
#include "peers/http_peer.h"
#include "platform/image_tools.h"
#include "platform/platform.h"
#include "support/platform_options.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using peers::PeerRequest;
using peers::PeerResponse;
using peers::pumpFor;
using peers::pumpUntil;
using training::ChartImageEvent;
using training::ChartImageOptions;
using training::GoogleImageCharts;

// The body opens with EXPECT and not ASSERT because an ASSERT needs a void function and this one
// returns a value. If the file can't be opened, the result is an empty object and lookups in it
// give empty strings.
QJsonObject golden() {
    QFile f(QStringLiteral(SOLVANE_TEST_DIR "/golden/chart_image_urls.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Fields not set here keep the defaults of ChartImageOptions, so the golden strings named
// *_default also pin those defaults. Changing a default in the struct breaks these tests even when
// build() is untouched.
ChartImageOptions kind(const char* type) {
    ChartImageOptions o;
    o.type = QString::fromLatin1(type);
    o.file = QStringLiteral("chart.png");
    return o;
}

// One flat colour makes a picture that a test can recognise again from a single pixel after it has
// been sent, checked and saved.
std::string pngOf(QColor colour, int w = 40, int h = 20) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    const QByteArray bytes = plat::Picture(img).encode("PNG");
    return bytes.toStdString();
}

TEST(ChartImageUrlTest, EachKindWritesItsParametersInItsOrder) {
    const QJsonObject g = golden();
    const QString base = g["base"].toString();
    // build() is called on the class and needs no client, peer or scheduler, so the URL tests run
    // without any network.
    auto url = [&](const ChartImageOptions& o) { return GoogleImageCharts::build(base, o).url; };

    EXPECT_EQ(url(kind("line")), g["line_default"].toString());
    EXPECT_EQ(url(kind("pie")), g["pie_default"].toString());
    EXPECT_EQ(url(kind("bar")), g["bar_default"].toString());
    EXPECT_EQ(url(kind("scatter")), g["scatter_default"].toString());

    // Setting this many fields at once pins their order against each other. The axis fields reach
    // the URL because axisLabels is set too; a line chart without it leaves them out.
    ChartImageOptions flow = kind("line");
    flow.width = 300;
    flow.height = 150;
    flow.data = QStringLiteral("t:40,55.5,70|50,50,50");
    flow.dataColours = QStringLiteral("891FC0,891FC0");
    flow.dataStyle = QStringLiteral("2|1,4,2");
    flow.autoRange = QStringLiteral("0,100");
    flow.title = QStringLiteral("Flow");
    flow.marginsText = QStringLiteral("10,10,10,10");
    flow.axis = QStringLiteral("x,y");
    flow.axisLabels = QStringLiteral("0:|1|2|3");
    flow.axisLabelPositions = QStringLiteral("0,1,2,3");
    flow.axisRange = QStringLiteral("1,0,100");
    flow.legendPosition = QStringLiteral("b");
    EXPECT_EQ(url(flow), g["line_flow"].toString());

    ChartImageOptions qr = kind("qr");
    qr.data = QStringLiteral("Solvane session 1");
    qr.width = 150;
    EXPECT_EQ(url(qr), g["qr"].toString());

    ChartImageOptions gom = kind("gom");
    gom.data = QStringLiteral("t:70");
    gom.labels = QStringLiteral("70%");
    gom.legendSize = std::pair{120.0, 40.0};
    gom.arrowParams = QStringLiteral("3,FF0000");
    EXPECT_EQ(url(gom), g["gom_needle"].toString());
}

// Only letters and digits among these samples pass unchanged. A space becomes a plus, a line feed
// becomes the pair %0D%0A, and a character beyond ASCII gives one escape per UTF-8 byte, so ü
// becomes %C3%BC. Hyphen and full stop are escaped as well, which QUrl::toPercentEncoding would
// not do by default, so it can't simply replace encode().
TEST(ChartImageUrlTest, ValuesAreEncodedByteByByte) {
    struct Case {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Day-2 results."), QStringLiteral("Day%2D2+results%2E")},
        {QStringLiteral("a,b|c:d"), QStringLiteral("a%2Cb%7Cc%3Ad")},
        {QStringLiteral("one\ntwo"), QStringLiteral("one%0D%0Atwo")},
        {QStringLiteral("Zürich"), QStringLiteral("Z%C3%BCrich")},
        {QStringLiteral("AZaz09"), QStringLiteral("AZaz09")},
        {QStringLiteral("50% & more"), QStringLiteral("50%25+%26+more")},
    };
    for (const Case& c : cases) EXPECT_EQ(GoogleImageCharts::encode(c.in), c.out) << c.in.toStdString();

    ChartImageOptions o = kind("pie");
    o.title = QStringLiteral("Day-2 results.");
    o.legendStyle = QStringLiteral("0000FF,10");   // chdls goes unencoded
    const QString u = GoogleImageCharts::build(QStringLiteral("http://h/chart"), o).url;
    // The ampersands on both sides are part of the search, so the whole value has to match and
    // neither parameter may be the last one in the URL.
    EXPECT_NE(u.indexOf(QStringLiteral("&chtt=Day%2D2+results%2E&")), -1) << u.toStdString();
    EXPECT_NE(u.indexOf(QStringLiteral("&chdls=0000FF,10&")), -1) << u.toStdString();
}

// With axisLabels empty, the axis set here is ignored and the labels close the URL as chl. Once
// axisLabels has text the roles change: chl disappears although labels is still set, and the four
// axis parameters take its place.
TEST(ChartImageUrlTest, ALineChartCarriesAxisParametersOnlyWithAxisLabels) {
    ChartImageOptions o = kind("line");
    o.axis = QStringLiteral("x");
    o.labels = QStringLiteral("a|b");
    const QString without = GoogleImageCharts::build(QStringLiteral("http://h/chart"), o).url;
    EXPECT_TRUE(without.endsWith(QStringLiteral("&chl=a%7Cb")));
    for (const char* key : {"chxt=", "chxl=", "chxp=", "chxr="}) EXPECT_EQ(without.indexOf(QLatin1String(key)), -1) << key;

    o.axisLabels = QStringLiteral("0:|Mon|Tue");
    const QString with = GoogleImageCharts::build(QStringLiteral("http://h/chart"), o).url;
    // Searching for "chl=" is not misled by the axis labels, because "chxl=" does not contain that
    // sequence.
    EXPECT_EQ(with.indexOf(QStringLiteral("chl=")), -1);
    // All four axis keys are written together in a fixed order. The two without a value, chxp and
    // chxr, stay in the URL as empty parameters.
    EXPECT_TRUE(with.endsWith(QStringLiteral("&chxt=x&chxl=0%3A%7CMon%7CTue&chxp=&chxr=")));
}

// An empty code stands for a combination that can't be drawn, such as a line in 3d or the unknown
// kind map. Modes cross kinds: bar with xy gives the same lxy as a line, and scatter with spark
// the same ls. For gom even a meaningless mode still gives its code.
TEST(ChartImageUrlTest, TypeCodesFollowKindAndMode) {
    struct Case {
        const char* type;
        const char* mode;
        const char* code;
    } cases[] = {
        {"pie", "2d", "p"},       {"pie", "3d", "p3"},          {"pie", "concentric", "pc"}, {"pie", "standard", ""},
        {"line", "standard", "lc"}, {"line", "spark", "ls"},    {"line", "xy", "lxy"},       {"bar", "standard", "bvo"},
        {"bar", "xy", "lxy"},     {"scatter", "standard", "s"}, {"scatter", "spark", "ls"},  {"qr", "", "qr"},
        {"gom", "anything", "gom"}, {"line", "3d", ""},         {"map", "standard", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GoogleImageCharts::typeCode(QString::fromLatin1(c.type), QString::fromLatin1(c.mode)),
                  QString::fromLatin1(c.code))
            << c.type << " " << c.mode;
}

// ------------------------------------------------------------ downloads

// A 2x1 GIF, one red and one white pixel, and the 1x1 transparent GIF that
// web services answer with in place of a picture.
const char kGifBytes[] = "GIF89a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\xff\xff\xff"
                        "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b";
const char kTransparentGifBytes[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                    "\x21\xf9\x04\x01\x00\x00\x00\x00"
                                    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
// The length is given explicitly because the bytes contain zeros, and a string built from the bare
// pointer would end at the first of them. The minus one drops the terminator that the compiler
// adds to the literal.
const std::string kGif(kGifBytes, sizeof kGifBytes - 1);
const std::string kTransparentGif(kTransparentGifBytes, sizeof kTransparentGifBytes - 1);

// The order of the members matters: the platform is built from tmp, and the client from both
// platform and peer. The callbacks made by line() write into events through the fixture pointer,
// so no client may report once the fixture has gone.
struct ChartImageDownloadTest : ::testing::Test {
    QTemporaryDir tmp;
    plat::Platform platform{offscreenPlatform(tmp)};
    peers::HttpPeer peer;
    std::unique_ptr<GoogleImageCharts> charts;
    std::vector<ChartImageEvent> events;

    // The peer has to be started before its URL goes into the client. A failed ASSERT here makes
    // gtest skip the test body, so no test runs with a null client.
    void SetUp() override {
        ASSERT_TRUE(peer.start());
        charts = make(peer.url(QStringLiteral("/chart")));
    }
    // The client goes first, so that stopping the peer can't turn an open request into a late
    // callback. The pumping afterwards lets remaining events run while the fixture's members still
    // exist.
    void TearDown() override {
        charts.reset();
        peer.stop();
        pumpFor(5);
    }
    // Tests call this again when they need another base address or a shorter timeout. Every client
    // made here shares the fixture's platform, and with it the storage folder and the virtual
    // clock.
    std::unique_ptr<GoogleImageCharts> make(const QString& base, double timeout = 30) {
        return std::make_unique<GoogleImageCharts>(GoogleImageCharts::Deps{.http = platform.http(),
                                                                           .storage = platform.storage(),
                                                                           .scheduler = platform.scheduler(),
                                                                           .baseUrl = base,
                                                                           .timeoutSeconds = timeout});
    }
    // The type stays open to change: several tests take these options and then overwrite type,
    // mode, data or the callback.
    ChartImageOptions line(const QString& file) {
        ChartImageOptions o = kind("line");
        o.file = file;
        o.data = QStringLiteral("t:10,20,30");
        o.callBacklistener = [this](const ChartImageEvent& e) { events.push_back(e); };
        return o;
    }
    // Here n is the total since events was last cleared, not the number of new reports. The ASSERT
    // leaves this helper but not the calling test, so a caller that goes on to index events can
    // still meet an empty vector.
    void waitFor(size_t n) {
        // A millisecond of virtual time a step: failures are reported on the scheduler's next turn.
        ASSERT_TRUE(pumpUntil(platform.scheduler(), [&] { return events.size() >= n; }, 5000, 1));
        // Pumping on after the count is reached gives a surplus report time to arrive, and the
        // equality check then catches it.
        pumpFor(20);
        EXPECT_EQ(events.size(), n);
    }
    // A missing or unreadable file gives a null QImage, whose pixelColor() is an invalid colour,
    // so the comparisons in the tests fail instead of passing by accident.
    QImage saved(const QString& file) { return QImage(platform.storage().path(file)); }
};

TEST_F(ChartImageDownloadTest, ThreeChartsInFlightEachReportToTheirOwnCallback) {
    // The colour depends on the chd value in the request: t:1 gives red, t:2 green and anything
    // else blue. A picture saved under the wrong file name therefore shows up as a wrong colour.
    peer.handle("GET", "/chart", [](const PeerRequest& r) {
        PeerResponse p;
        p.contentType = "image/png";
        const std::string data = r.query.count("chd") ? r.query.at("chd") : "";
        p.body = pngOf(data == "t:1" ? Qt::red : data == "t:2" ? Qt::green : Qt::blue);
        return p;
    });
    std::vector<QString> order;
    const char* files[] = {"flow.png", "coherence.png", "profile.png"};
    for (int i = 0; i < 3; ++i) {
        ChartImageOptions o = line(QString::fromLatin1(files[i]));
        o.data = QStringLiteral("t:%1").arg(i + 1);
        // This replaces the callback from line() in order to record which request was answered. It
        // still fills events, since waitFor() counts those.
        o.callBacklistener = [this, &order, i](const ChartImageEvent& e) {
            order.push_back(QStringLiteral("%1:%2").arg(i).arg(e.response));
            events.push_back(e);
        };
        const auto req = charts->newChart(o);
        ASSERT_TRUE(req && req->sent);
        EXPECT_EQ(req->type, "lc");
    }
    EXPECT_TRUE(events.empty()) << "never inside the call";
    waitFor(3);
    // Three requests in flight may finish in any order, so the records are sorted before the
    // comparison. The index in front of each name still ties a callback to its own file.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<QString>{"0:flow.png", "1:coherence.png", "2:profile.png"}));
    for (const ChartImageEvent& e : events) {
        EXPECT_FALSE(e.isError);
        EXPECT_EQ(e.status, 200);
    }
    EXPECT_EQ(saved("flow.png").pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(saved("coherence.png").pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(saved("profile.png").pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_FALSE(platform.storage().exists(QStringLiteral("flow.png.download")));
    ASSERT_EQ(peer.requests().size(), 3u);
    EXPECT_EQ(peer.requests()[0].query.at("cht"), "lc");
}

// In the table a status of -1 and a null why mean that the field is not compared. The reply cut
// short uses both: it must be reported as an error, whatever its status and wording.
TEST_F(ChartImageDownloadTest, NoBrokenPictureIsEverTakenForAChart) {
    struct Case {
        const char* name;
        PeerResponse reply;
        int status;
        const char* why;
    };
    const std::string png = pngOf(Qt::magenta);
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string jpeg = plat::Picture(red).encode("JPG").toStdString();
    ASSERT_FALSE(jpeg.empty());
    // These checks show that Qt can decode both GIFs. When the table below expects them to be
    // refused, the reason is thus their format and not damaged bytes.
    ASSERT_FALSE(QImage::fromData(QByteArray::fromStdString(kGif)).isNull()) << "the GIF itself is a picture";
    ASSERT_FALSE(QImage::fromData(QByteArray::fromStdString(kTransparentGif)).isNull());
    // The rows separate the possible tests of a body. The GIF sent as image/png shows that the
    // content type decides nothing, the halved PNG that a right beginning is not enough, and the
    // last row that eight correct signature bytes don't make a PNG when a JPEG follows them.
    const Case cases[] = {
        {"error status with a picture", PeerResponse::text(503, png, "image/png"), 503, "status 503"},
        {"an error page with 200", PeerResponse::text(200, "<html>Service retired</html>", "text/html"), 200,
         "not a PNG image"},
        {"an empty body", PeerResponse::text(200, "", "image/png"), 200, "not a PNG image"},
        {"half a picture", PeerResponse::text(200, png.substr(0, png.size() / 2), "image/png"), 200,
         "not a PNG image"},
        {"a reply cut short", PeerResponse::cut(png.substr(0, 30), 4000), -1, nullptr},
        {"a GIF picture", PeerResponse::text(200, kGif, "image/png"), 200, "not a PNG image"},
        {"a transparent 1x1 GIF", PeerResponse::text(200, kTransparentGif, "image/gif"), 200, "not a PNG image"},
        {"a JPEG picture", PeerResponse::text(200, jpeg, "image/jpeg"), 200, "not a PNG image"},
        {"a JPEG behind a PNG signature",
         PeerResponse::text(200, std::string("\x89PNG\r\n\x1a\n", 8) + jpeg, "image/png"), 200,
         "not a PNG image"},
    };
    // An earlier chart stays as it was.
    QImage before(8, 8, QImage::Format_ARGB32);
    // Yellow appears in none of the replies, so one yellow pixel proves that the earlier file was
    // not overwritten.
    before.fill(Qt::yellow);
    ASSERT_TRUE(before.save(platform.storage().path(QStringLiteral("flow.png"))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing is needed in every round because waitFor(1) compares the total size of events
        // with 1.
        events.clear();
        peer.reply("GET", "/chart", c.reply);
        charts->newLine(line(QStringLiteral("flow.png")));
        waitFor(1);
        // Repeated here as an ASSERT because a failure inside waitFor() does not stop this test,
        // and the next lines read events[0].
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events[0].isError);
        EXPECT_TRUE(events[0].response.isEmpty()) << "no file name for a failure";
        EXPECT_EQ(events[0].file, "flow.png");
        if (c.status != -1) {
            EXPECT_EQ(events[0].status, c.status);
        }
        if (c.why) {
            EXPECT_EQ(events[0].errorMessage, c.why);
        }
        EXPECT_EQ(saved("flow.png").pixelColor(2, 2), QColor(Qt::yellow));
        EXPECT_FALSE(platform.storage().exists(QStringLiteral("flow.png.download")));
    }
}

// The timeout runs on the scheduler's virtual clock, so ten seconds pass without real waiting.
// With 10 s set, 9999 ms must bring no report and one more millisecond must bring exactly one.
TEST_F(ChartImageDownloadTest, ASilentServiceTimesOutOnTheSchedulerOnce) {
    charts = make(peer.url(QStringLiteral("/chart")), 10);
    peer.stall("GET", "/chart");
    charts->newLine(line(QStringLiteral("flow.png")));
    // The step of 0 pumps events without moving the virtual clock. With a step of 1, the wait for
    // the request would use up part of the ten seconds and the 9999 below would overshoot the
    // limit.
    ASSERT_TRUE(pumpUntil(platform.scheduler(), [&] { return peer.stalledCount() >= 1; }, 5000, 0));
    platform.scheduler().advanceBy(9999);
    pumpFor(20);
    EXPECT_TRUE(events.empty());
    platform.scheduler().advanceBy(1);
    waitFor(1);
    EXPECT_TRUE(events[0].isError);
    EXPECT_EQ(events[0].errorMessage, "timeout");
    EXPECT_EQ(charts->pendingCount(), 0);
    // Another minute of virtual time shows that the request which timed out is not reported a
    // second time.
    platform.scheduler().advanceBy(60000);
    pumpFor(20);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FALSE(platform.storage().exists(QStringLiteral("flow.png")));
}

// The refusals differ in form. An unknown kind returns no value, and an unknown mode returns a
// result with an empty URL and sent false. An empty address or a file name leading out of the
// storage folder is reported through the callback. The first waitFor(1) also proves that kind and
// mode raised no event, since one more would break its count.
TEST_F(ChartImageDownloadTest, NothingIsSentWithoutAnAddressAnUnknownKindOrMode) {
    peer.reply("GET", "/chart", PeerResponse::text(200, pngOf(Qt::red), "image/png"));
    ChartImageOptions map = line(QStringLiteral("map.png"));
    map.type = QStringLiteral("map");
    EXPECT_FALSE(charts->newChart(map).has_value());

    ChartImageOptions bad = line(QStringLiteral("bad.png"));
    bad.mode = QStringLiteral("3d");
    const auto r = charts->newChart(bad);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->url.isEmpty());
    EXPECT_FALSE(r->sent);

    // This second client has to live until its error has been delivered, because a client that is
    // destroyed drops its reports.
    auto unset = make(QString());
    const auto none = unset->newLine(line(QStringLiteral("flow.png")));
    EXPECT_TRUE(none.sent);
    waitFor(1);
    EXPECT_TRUE(events[0].isError);
    EXPECT_TRUE(events[0].response.isEmpty());

    events.clear();
    charts->newLine(line(QStringLiteral("../outside.png")));
    waitFor(1);
    EXPECT_TRUE(events[0].isError);
    // The count covers the whole test, so the refused file name was also turned down before any
    // request went out.
    EXPECT_EQ(peer.requests().size(), 0u);
}

// For a QR code the data travels as chl. The options set no size, so the request asks for 200x200,
// while the saved picture measures 20 by 20: the file holds what the service sent, unscaled.
TEST_F(ChartImageDownloadTest, AQrCodeDownloadsIntoItsOwnFile) {
    peer.reply("GET", "/chart", PeerResponse::text(200, pngOf(Qt::black, 20, 20), "image/png"));
    ChartImageOptions qr = line(QStringLiteral("code.png"));
    qr.type = QStringLiteral("qr");
    qr.data = QStringLiteral("hello");
    charts->newChart(qr);
    waitFor(1);
    EXPECT_EQ(events[0].response, "code.png");
    EXPECT_EQ(saved("code.png").size(), QSize(20, 20));
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].query.at("chl"), "hello");
    EXPECT_EQ(peer.requests()[0].query.at("chs"), "200x200");
}

// The wait makes sure that the request has reached the peer before the client is destroyed. The
// minute afterwards is twice the 30 s timeout, so a timer left behind by the client would have
// fired and shown up in events.
TEST_F(ChartImageDownloadTest, AClientThatGoesEndsItsRequestsSilently) {
    peer.stall("GET", "/chart");
    charts->newLine(line(QStringLiteral("flow.png")));
    ASSERT_TRUE(pumpUntil(platform.scheduler(), [&] { return peer.stalledCount() >= 1; }, 5000, 0));
    charts.reset();
    platform.scheduler().advanceBy(60000);
    pumpFor(30);
    EXPECT_TRUE(events.empty());
}

} // namespace
