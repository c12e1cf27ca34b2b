#include "platform/crypto.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace plat;

namespace {

struct HmacCase {
    const char* name;
    QByteArray key;
    QByteArray data;
    const char* expectedHex;
};

QByteArray repeat(char c, int n) { return QByteArray(n, c); }

// The published HMAC-SHA256 test vectors (case 5 is a truncated output and is left out).
const HmacCase kHmacCases[] = {
    {"case1", repeat('\x0b', 20), "Hi There",
     "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"case2", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"case3", repeat('\xaa', 20), repeat('\xdd', 50),
     "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
    {"case4", QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), repeat('\xcd', 50),
     "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
    {"case6", repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    {"case7", repeat('\xaa', 131),
     "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
     "hashed before being used by the HMAC algorithm.",
     "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
};

TEST(Hmac, MatchesThePublishedVectors) {
    for (const HmacCase& c : kHmacCases) {
        EXPECT_EQ(hmacSha256Hex(c.key, c.data), QString::fromLatin1(c.expectedHex)) << c.name;
        EXPECT_EQ(hmacSha256(c.key, c.data), QByteArray::fromHex(c.expectedHex)) << c.name;
    }
}

TEST(Hash, Sha256OfKnownTexts) {
    EXPECT_EQ(sha256Hex(""), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(sha256Hex("abc"), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(Base64, EncodesAndDecodesBothAlphabets) {
    struct Case { QByteArray raw; const char* std; const char* url; };
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {QByteArray::fromHex("fbff"), "+/8=", "-_8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64Encode(c.raw), QString::fromLatin1(c.std));
        EXPECT_EQ(base64UrlEncode(c.raw), QString::fromLatin1(c.url));
        EXPECT_EQ(base64Decode(QString::fromLatin1(c.std)), c.raw) << c.std;
        EXPECT_EQ(base64UrlDecode(QString::fromLatin1(c.url)), c.raw) << c.url;
    }
    // A storage key as it comes from the account settings.
    const QString key = QStringLiteral("Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw==");
    ASSERT_TRUE(base64Decode(key));
    EXPECT_EQ(base64Decode(key)->size(), 64);
    EXPECT_EQ(base64Encode(*base64Decode(key)), key);
}

TEST(Base64, RejectsBrokenText) {
    for (const char* bad : {"Zm9v!", "Z===", "Zm 9v", "Zm=9v"})
        EXPECT_FALSE(base64Decode(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(base64Decode(QStringLiteral("Zm9vé")));
    EXPECT_EQ(base64Decode(QStringLiteral("Zm8")), QByteArray("fo")) << "padding may be left out";
    EXPECT_FALSE(base64Decode(QStringLiteral("-_8="))) << "the URL alphabet is not standard Base64";
    EXPECT_FALSE(base64UrlDecode(QStringLiteral("+/8=")));
}

TEST(Guid, HasTheGroupShapeOverManyDraws) {
    QRandomGenerator rng(12345);
    QSet<QString> seen;
    QSet<QChar> used;
    for (int i = 0; i < 5000; ++i) {
        const QString g = newGuid(rng);
        ASSERT_EQ(g.size(), 36) << g.toStdString();
        for (int pos = 1; pos <= 36; ++pos) {
            const QChar c = g[pos - 1];
            if (pos == 9 || pos == 14 || pos == 19 || pos == 24) {
                ASSERT_EQ(c, QChar('-')) << g.toStdString();
            } else {
                ASSERT_TRUE(QStringLiteral("ABCDEF123456789").contains(c)) << g.toStdString();
                used.insert(c);
            }
        }
        EXPECT_TRUE(isGuid(g));
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 5000) << "no repeats";
    EXPECT_EQ(used.size(), 15) << "every allowed character turns up, 0 never does";
}

TEST(Guid, SameSeedSameSequence) {
    IdGenerator a(7), b(7), c(8);
    const QString first = a.guid();
    EXPECT_EQ(first, b.guid());
    EXPECT_NE(first, c.guid());
    IdGenerator fromSystem;
    EXPECT_TRUE(isGuid(fromSystem.guid()));
}

TEST(Guid, IsGuidRejectsNearMisses) {
    const QString good = QStringLiteral("ABCDEF12-3456-789A-BCDE-F123456789AB");
    ASSERT_TRUE(isGuid(good));
    for (const QString& bad : {QStringLiteral("ABCDEF12-3456-789A-BCDE-F123456789A"),   // 35
                               QStringLiteral("ABCDEF10-3456-789A-BCDE-F123456789AB"),  // 0
                               QStringLiteral("abcdef12-3456-789A-BCDE-F123456789AB"),  // lower case
                               QStringLiteral("ABCDEF12-3456-789AGBCDE-F123456789AB"),  // no dash at 19
                               QStringLiteral("ABCDEF1223456-789A-BCDE-F123456789AB")}) // no dash at 9
        EXPECT_FALSE(isGuid(bad)) << bad.toStdString();
}

TEST(RandomId, LettersAndDigitsOfTheAskedLength) {
    QRandomGenerator rng(99);
    bool upper = false, lower = false, digit = false;
    for (int i = 0; i < 500; ++i) {
        const QString id = randomId(rng, 8);
        ASSERT_EQ(id.size(), 8);
        for (QChar c : id) {
            ASSERT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << id.toStdString();
            upper |= c.isUpper();
            lower |= c.isLower();
            digit |= c.isDigit();
        }
    }
    EXPECT_TRUE(upper && lower && digit);
    EXPECT_EQ(randomId(rng, 0), QString());
}

} // namespace
