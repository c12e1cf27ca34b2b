// The blob store client: its Shared Key signing rules, and writes, reads and
// refusals against the blob store emulator, which checks every signature.
#include "cloud/serverAzureFile.h"
#include "peers/azurite_peer.h"
#include "peers/event_pump.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/dispatch.h"
#include "platform/http.h"
#include "platform/scheduler.h"

#include <QDateTime>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <optional>

namespace {

using cloud::BlobResult;
using cloud::serverAzureFile;

// The request here is signed but not sent. The verb takes the first line, the body length 2 the
// fourth and the content type the sixth. A standard header the request lacks still leaves an empty
// line, because the service reads these values by position.
TEST(BlobSigning, UploadStringToSignHasTwelveLinesThenHeadersThenResource) {
    serverAzureFile::Request r;
    r.method = QStringLiteral("PUT");
    r.path = QStringLiteral("/queue/AB-1.pillarsData.json");
    // The version is listed before the date, while the expected text has the x-ms- headers sorted
    // by name: blob-type, date, version. The order in which a caller adds headers must not change
    // the signature.
    r.headers = {{"Content-Length", "2"},
                 {"Content-Type", serverAzureFile::kContentType},
                 {"x-ms-blob-type", "BlockBlob"},
                 {"x-ms-version", "2018-03-28"},
                 {"x-ms-date", "Mon, 05 Jan 2026 09:00:00 GMT"}};
    const QString s = serverAzureFile::stringToSign(r, QStringLiteral("acct"));
    EXPECT_EQ(s, QStringLiteral("PUT\n\n\n2\n\ntext/plain; charset=UTF-8\n\n\n\n\n\n\n"
                                "x-ms-blob-type:BlockBlob\nx-ms-date:Mon, 05 Jan 2026 09:00:00 GMT\n"
                                "x-ms-version:2018-03-28\n/acct/queue/AB-1.pillarsData.json"));
    EXPECT_EQ(s.left(s.indexOf(QLatin1String("x-ms-"))).count(QLatin1Char('\n')), 12);
}

// A length of 0 is signed as an empty line, not as the digit 0. The query arrives as restype, comp
// and comes out as comp:list, restype:container, one pair a line after the resource.
TEST(BlobSigning, QueryLinesSortedAndZeroLengthLeftEmpty) {
    serverAzureFile::Request r;
    r.method = QStringLiteral("GET");
    r.path = QStringLiteral("/queue");
    r.query = {{"restype", "container"}, {"comp", "list"}};
    r.headers = {{"Content-Length", "0"}, {"x-ms-version", "2018-03-28"}};
    EXPECT_EQ(serverAzureFile::stringToSign(r, QStringLiteral("acct")),
              QStringLiteral("GET\n\n\n\n\n\n\n\n\n\n\n\nx-ms-version:2018-03-28\n/acct/queue\ncomp:list\nrestype:container"));
}

TEST(BlobSigning, DateIsEnglishRfc1123AndAuthorizationNamesTheAccount) {
    const QDateTime t(QDate(2026, 3, 1), QTime(7, 5, 9), Qt::UTC);
    EXPECT_EQ(serverAzureFile::requestDate(t), QStringLiteral("Sun, 01 Mar 2026 07:05:09 GMT"));
    // The key is handed over as raw bytes, not as Base64 text; a caller decodes it first, as
    // createContainer() does.
    const QByteArray key = QByteArray(64, 'k');
    const QString auth = serverAzureFile::authorization(QStringLiteral("abc"), QStringLiteral("acct"), key);
    EXPECT_EQ(auth, QStringLiteral("SharedKey acct:") + plat::base64Encode(plat::hmacSha256(key, "abc")));
}

class BlobStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp() leaves out the test body but not TearDown(), which then meets a null
        // client and an emulator that was not started.
        if (!peers::AzuritePeer::isInstalled()) GTEST_SKIP() << "azurite is not installed (scripts/install.sh)";
        ASSERT_TRUE(azurite.start()) << azurite.error().toStdString();
        // Requests are dated from the scheduler's clock, and the Shared Key rules refuse a date
        // far from the service's own time, so the fake clock has to begin at the real time.
        clock.setWallStart(QDateTime::currentDateTimeUtc());
        client = make(QString::fromLatin1(peers::AzuritePeer::kKey));
        ASSERT_TRUE(createContainer());
    }
    void TearDown() override {
        // The client goes before http, which it was built over, and the emulator stops once
        // neither is left to talk to it.
        client.reset();
        http.reset();
        azurite.stop();
    }

    cloud::ServiceConfig config(const QString& key) const {
        return cloud::ServiceConfig(QJsonObject{{"blobUrl", azurite.blobUrl()},
                                                {"blobAccount", QString::fromLatin1(peers::AzuritePeer::kAccount)},
                                                {"blobKey", key}});
    }
    std::unique_ptr<serverAzureFile> make(const QString& key) {
        return std::make_unique<serverAzureFile>(
            serverAzureFile::Deps{.http = *http, .scheduler = scheduler, .config = config(key)});
    }
    // PUT ?restype=container, signed with the same rules.
    bool createContainer() {
        serverAzureFile::Request r;
        r.method = QStringLiteral("PUT");
        // The emulator has the account as the first part of the URL path, and stringToSign() puts
        // it in front once more, so the signed resource reads account, account, queue. The request
        // below goes to blobUrl() plus /queue, which has to name this same path or the signature
        // does not match.
        r.path = QStringLiteral("/%1/queue").arg(QLatin1String(peers::AzuritePeer::kAccount));
        r.query = {{"restype", "container"}};
        r.headers = {{"Content-Type", "text/plain"},
                     {"x-ms-date", serverAzureFile::requestDate(scheduler.nowUtc())},
                     {"x-ms-version", "2018-03-28"}};
        const QString auth = serverAzureFile::authorization(
            serverAzureFile::stringToSign(r, QString::fromLatin1(peers::AzuritePeer::kAccount)),
            QString::fromLatin1(peers::AzuritePeer::kAccount), *plat::base64Decode(QString::fromLatin1(peers::AzuritePeer::kKey)));
        plat::HttpOptions o;
        for (const auto& h : r.headers) o.header(h.first, h.second);
        o.header("Authorization", auth);
        o.body = QByteArray();
        // 0 means no answer yet and keeps the pumping below going; a transport error becomes -1,
        // so that it ends the wait too.
        int status = 0;
        http->request(azurite.blobUrl() + "/queue?restype=container", "PUT",
                      [&](const plat::HttpEvent& ev) {
                          status = ev.isError ? -1 : ev.status;
                          if (status != 201) ADD_FAILURE() << status << " " << ev.response.toStdString();
                      }, o);
        peers::pumpUntil(scheduler, [&] { return status != 0; }, 10000);
        return status == 201;
    }
    // Runs the scheduler until the callback fills the slot, for at most 10000 ms. A timeout is
    // recorded as a failure and a default result returned, so the caller's checks still have a
    // value to read.
    BlobResult wait(std::optional<BlobResult>& slot) {
        EXPECT_TRUE(peers::pumpUntil(scheduler, [&] { return slot.has_value(); }, 10000));
        return slot.value_or(BlobResult{});
    }
    serverAzureFile::Callback into(std::optional<BlobResult>& slot, int* calls = nullptr) {
        // The slot and the counter are captured by address, so both must outlive the request. A
        // second call would overwrite the slot unnoticed; the counter is what reveals it.
        return [&slot, calls](const BlobResult& r) {
            slot = r;
            if (calls) ++*calls;
        };
    }

    peers::AzuritePeer azurite;
    plat::FakeClock clock;
    plat::Dispatcher dispatcher;
    plat::Scheduler scheduler{clock, &dispatcher};
    std::unique_ptr<plat::Http> http = std::make_unique<plat::Http>(scheduler, dispatcher);
    std::unique_ptr<serverAzureFile> client;
};

TEST_F(BlobStoreTest, UploadIsCreatedAndReadsBackByteForByteThenIsReplaced) {
    const QString name = QStringLiteral("A1B2C3D4-E5F6-1234-5678-9ABCDEF12345.pillarsData.json");
    // 32 characters but 35 bytes in UTF-8: ü takes two bytes and the dash three.
    const QByteArray text = QStringLiteral("{\"mood\":\"7\",\"notes\":\"Müde – ok\"}").toUtf8();
    std::optional<BlobResult> up;
    int calls = 0;
    client->azureUploadFile(name, text, into(up, &calls));
    const BlobResult r = wait(up);
    EXPECT_TRUE(r.ok) << r.message.toStdString() << r.body.toStdString();
    EXPECT_EQ(r.status, 201);
    std::optional<BlobResult> back;
    client->azureReadFile(name, into(back));
    EXPECT_EQ(wait(back).body.toUtf8(), text);   // Content-Length counted bytes, not characters

    std::optional<BlobResult> again;
    client->uploadSessionData(name, QJsonObject{{"mood", "3"}}, into(again));
    EXPECT_EQ(wait(again).status, 201);
    std::optional<BlobResult> second;
    client->azureReadFile(name, into(second));
    EXPECT_EQ(QJsonDocument::fromJson(wait(second).body.toUtf8()).object(), (QJsonObject{{"mood", "3"}}));

    std::optional<BlobResult> list;
    client->azureFileList(into(list));
    EXPECT_EQ(wait(list).names, QStringList{name});
    peers::pumpFor(50);
    EXPECT_EQ(calls, 1);
}

TEST_F(BlobStoreTest, RefusalsAreFailuresNeverSuccess) {
    // A wrong key: the service refuses the signature.
    auto wrong = make(plat::base64Encode(QByteArray(64, 'x')));
    std::optional<BlobResult> r1;
    // The wrong key is well-formed Base64, so the client sends the request and the refusal comes
    // from the service.
    wrong->azureUploadFile(QStringLiteral("x.json"), "{}", into(r1));
    const BlobResult refused = wait(r1);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.status, 403);
    EXPECT_FALSE(refused.message.contains(QLatin1String("SharedKey")));

    // A key that is not Base64 is refused before anything is sent.
    auto garbled = make(QStringLiteral("not base64 !"));
    EXPECT_FALSE(garbled->isConfigured());
}

TEST_F(BlobStoreTest, NothingIsSentWithoutSettingsOrWithAnUnsafeName) {
    auto bare = std::make_unique<serverAzureFile>(
        serverAzureFile::Deps{.http = *http, .scheduler = scheduler, .config = cloud::ServiceConfig()});
    EXPECT_FALSE(bare->isConfigured());
    std::optional<BlobResult> r1, r2, r3;
    bare->azureUploadFile(QStringLiteral("a.json"), "{}", into(r1));
    // The first name would climb out of the container; the next has a blank and a question mark,
    // which would begin the query part of the URL.
    client->azureUploadFile(QStringLiteral("../escape.json"), "{}", into(r2));
    client->azureUploadFile(QStringLiteral("a b?.json"), "{}", into(r3));
    // A refusal before sending still answers through the callback, with -1 because there is no
    // HTTP status to give.
    for (auto* r : {&r1, &r2, &r3}) {
        const BlobResult res = wait(*r);
        EXPECT_FALSE(res.ok);
        EXPECT_TRUE(res.isError);
        EXPECT_EQ(res.status, -1);
    }
    EXPECT_EQ(http->pendingCount(), 0);
}

TEST_F(BlobStoreTest, TransportFailureIsReported) {
    azurite.stop();
    std::optional<BlobResult> r;
    client->azureUploadFile(QStringLiteral("z.json"), "{}", into(r));
    const BlobResult res = wait(r);
    EXPECT_FALSE(res.ok);
    EXPECT_TRUE(res.isError);
    EXPECT_EQ(res.message, QStringLiteral("Network error!"));
}

} // namespace
