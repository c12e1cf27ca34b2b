/*
 * Pins down the exact results of the number, time, text, random-id and file helpers in utils. The
 * first groups mostly run tables of inputs and expected results, without touching any file. The
 * file tests share a fixture that gives each test its own temporary folder tree and a
 * plat::Storage set up on it, so no test sees another's files. They put raw bytes on disk, call
 * the helper, then compare the returned value or the bytes left behind.
 */
#include "core/utils.h"

#include "platform/storage.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The limit counts digits, not decimals: 693.33333333333 has three before the point and eleven
// after. It also hides binary noise, so 0.1 + 0.2 reads 0.3. A whole number of fourteen digits
// stays plain, while 1e15 needs sixteen and turns to exponent form.
TEST(UtilsNumbers, NumberToTextHasAtMostFourteenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {3, "3"},
        {100, "100"},
        {-100, "-100"},
        {2.5, "2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.33333333333333"},
        {320.0 * 2340.0 / 1080.0, "693.33333333333"},
        {12345678901234.0, "12345678901234"},
        {1e15, "1e+15"},
        {-0.0, "0"},
        {0.000125, "0.000125"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(utils::numberToText(value), QString::fromLatin1(text)) << text;
}

// The largest unit never carries over: 3600 s stay 60:00 in the minute form, and 90000 s = 25 *
// 3600 stay 25:00:00 in the hour form. Negative times show as zero.
TEST(UtilsNumbers, TimeTexts) {
    const std::pair<double, const char*> minutes[] = {
        {59, "00:59"}, {60, "01:00"}, {3600, "60:00"}, {5, "00:05"}, {0, "00:00"}, {6000, "100:00"}, {-3, "00:00"},
    };
    for (const auto& [s, text] : minutes) EXPECT_EQ(utils::sec2Min(s), QString::fromLatin1(text)) << s;
    const std::pair<double, const char*> hours[] = {
        {3661, "01:01:01"}, {59, "00:00:59"}, {90000, "25:00:00"}, {60, "00:01:00"}, {3599, "00:59:59"},
        {36000, "10:00:00"},
    };
    for (const auto& [s, text] : hours) EXPECT_EQ(utils::sec2HourMin(s), QString::fromLatin1(text)) << s;
}

// A tie goes towards positive infinity, not away from zero as with std::round: -2.5 gives -2, not
// -3. Results with decimals get a tolerance because 2.35 has no exact binary form.
TEST(UtilsNumbers, RoundingGoesHalvesUp) {
    EXPECT_NEAR(utils::round(2.345, 2), 2.35, 1e-12);
    EXPECT_EQ(utils::round(-0.5), 0);
    EXPECT_EQ(utils::round(-2.5), -2);
    EXPECT_EQ(utils::round(2.5), 3);
    EXPECT_EQ(utils::round(2.49), 2);
    EXPECT_NEAR(utils::round(-1.25, 1), -1.2, 1e-12);
    EXPECT_NEAR(utils::round(1234.5678, -2), 1200, 1e-9);
    EXPECT_EQ(utils::roundToString(3.14159, 2), QStringLiteral("3.14"));
    EXPECT_EQ(utils::roundToString(2, 3), QStringLiteral("2.000"));
    EXPECT_EQ(utils::roundToString(7.6), QStringLiteral("8"));
    EXPECT_NEAR(utils::roundToFirstDecimal(0.26), 0.3, 1e-12);
}

TEST(UtilsNumbers, AveragesMaximaAndVectors) {
    EXPECT_DOUBLE_EQ(utils::calcEMA(10, 20, 1), 10 + 10 * 2.0 / 3.0);   // k = 2 / (2n + 1), not 2 / (n + 1)
    // With n = 2 the factor is 2 / 5, so the average moves from 0 towards 10 by 4; 2 / (n + 1)
    // would give 6.67.
    EXPECT_DOUBLE_EQ(utils::calcEMA(0, 10, 2), 4);
    EXPECT_EQ(utils::getMaxNumber({-3, -1}), 0);
    EXPECT_EQ(utils::getMaxNumber({}), 0);
    EXPECT_EQ(utils::getMaxNumber({1, 5, 2}), 5);
    const QPointF p = utils::angle2Vec(10, 20, 90, 5);
    EXPECT_NEAR(p.x(), 10, 1e-12);
    EXPECT_NEAR(p.y(), 25, 1e-12);
}

TEST(UtilsNumbers, GmtOffsetFromLocalAndUtcFields) {
    const QDateTime utc(QDate(2026, 1, 4), QTime(19, 30, 0), Qt::UTC);
    // toOffsetFromUtc keeps the instant and changes only the clock fields, so subtracting instants
    // would always give 0; the fields must be compared. At +5:30 the local clock shows 01:00 on
    // the 5th against 19:30 on the 4th, and ignoring the date would give -18.5.
    const auto offset = [&](int seconds) { return utils::gmtOffset(utc.toOffsetFromUtc(seconds), utc); };
    EXPECT_DOUBLE_EQ(offset(5 * 3600 + 1800), 5.5);    // local time already on the next day
    EXPECT_DOUBLE_EQ(offset(-8 * 3600), -8);
    EXPECT_DOUBLE_EQ(offset(0), 0);
    EXPECT_DOUBLE_EQ(offset(12 * 3600 + 45 * 60), 12.75);
}

TEST(UtilsText, SplitMatchesTheSeparatorLiterally) {
    const struct {
        const char* text;
        const char* sep;
        QStringList pieces;
    } cases[] = {
        {"", ",", {""}},
        {"a,b,", ",", {"a", "b", ""}},
        {"a.b.c", ".", {"a", "b", "c"}},      // a full stop is a full stop, not "any character"
        {"1.5", ".", {"1", "5"}},
        {"a||b", "||", {"a", "b"}},
        {"x_y/z", "_", {"x", "y/z"}},
        {"line1\nline2", "\n", {"line1", "line2"}},
        {"abc", "", {"abc"}},
        {"a+b", "+", {"a", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utils::split(QString::fromLatin1(c.text), QString::fromLatin1(c.sep)), c.pieces) << c.text;
}

// Each UTF-8 byte of an escaped character is written as a percent sign and upper-case hex, so
// U+202E becomes three groups. Letters beyond ASCII stay. A single dot inside a longer name stays
// too, but a lone dot and the dots of a run are escaped.
TEST(UtilsText, SafePathNameKeepsOrdinaryNamesAndNeutralisesTheRest) {
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"jane.doe@example.com", u"jane.doe@example.com"},
        {u"Lab 2", u"Lab 2"},
        {u"José_Müller-3", u"José_Müller-3"},
        {u"", u""},
        {u"a/b", u"a%2Fb"},
        {u"a\\b", u"a%5Cb"},
        {u"..", u"%2E%2E"},
        {u".", u"%2E"},
        {u"../../etc", u"%2E%2E%2F%2E%2E%2Fetc"},
        {u"a...b", u"a%2E%2E%2Eb"},
        {u"tab\there", u"tab%09here"},
        {u"new\nline", u"new%0Aline"},
        {u"100%", u"100%25"},                    // the escape character itself, so no two names meet
        {u"rtl\u202Eevil", u"rtl%E2%80%AEevil"},  // an invisible format character
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(utils::safePathName(QString::fromUtf16(in)), QString::fromUtf16(out))
            << QString::fromUtf16(in).toStdString();
}

TEST(UtilsText, SafePathNamesNeverCollideOrCarrySeparators) {
    // The names are near misses: a/b becomes a%2Fb, which is itself in the list and must become
    // a%252Fb in turn. The two lone surrogates have no valid UTF-8 form, and a plain conversion
    // would replace both with the same character.
    const QStringList names = {"a/b", "a%2Fb", "a_b", "a%252Fb", "..", "%2E%2E", ".", "a..b", "a.b", "A/B",
                               QString(QChar(0xD800)), QString(QChar(0xD801)), "a\\b", "a\u0007b"};
    QSet<QString> seen;
    for (const QString& n : names) {
        const QString safe = utils::safePathName(n);
        EXPECT_EQ(utils::safePathName(n), safe);   // the same name, the same result
        EXPECT_FALSE(safe.contains('/') || safe.contains('\\') || safe.contains(QStringLiteral("..")))
            << safe.toStdString();
        for (const QChar c : safe) EXPECT_NE(c.category(), QChar::Other_Control) << safe.toStdString();
        EXPECT_FALSE(seen.contains(safe)) << n.toStdString() << " -> " << safe.toStdString();
        seen.insert(safe);
        // And back: the safe form stands for the name it was made from, and only for it.
        EXPECT_EQ(utils::nameFromPath(safe), n) << safe.toStdString();
        EXPECT_TRUE(utils::isSafePathName(safe)) << safe.toStdString();
        EXPECT_EQ(utils::pathElement(safe), safe) << "a safe form is never escaped again: " << safe.toStdString();
    }
}

// pathElement takes either a raw name or a form that is already safe, and must not escape the
// second kind twice: 50% Test becomes 50%25 Test, which then passes unchanged. Harmless characters
// are not enough to count as safe: %41 would decode to A, but safePathName never writes A that
// way.
TEST(UtilsText, OnlyTheSafeFormItselfIsTakenAsAlreadySafe) {
    struct Case {
        const char* element;
        bool safe;            // exactly what safePathName writes for some name
        const char* asPath;   // pathElement
    };
    const Case cases[] = {
        {"50%25 Test", true, "50%25 Test"},
        {"x%2Fy", true, "x%2Fy"},
        {"50% Test", false, "50%25 Test"},   // a bare "%" is no escape
        {"x/y", false, "x%2Fy"},
        {"..", false, "%2E%2E"},
        {"a%zz", false, "a%25zz"},
        {"%2e", false, "%252e"},             // "." is written "%2E", never "%2e"
        {"%41", false, "%2541"},             // "A" is never escaped
        {"lee@example.com", true, "lee@example.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utils::isSafePathName(QString::fromUtf8(c.element)), c.safe) << c.element;
        EXPECT_EQ(utils::pathElement(QString::fromUtf8(c.element)), QString::fromUtf8(c.asPath)) << c.element;
    }
}

// 300 ids of 8 characters make 2400 draws, about 39 for each of the 62 characters, so a character
// that never turns up means a wrong range, not bad luck. The fixed seed makes the run repeatable.
TEST(UtilsText, RandomIdsUseTheWholeAlphabetFromTheCallersGenerator) {
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    QRandomGenerator random(42);
    QSet<QChar> used;
    for (int i = 0; i < 300; ++i) {
        const QString id = utils::generateRandomId(random);
        ASSERT_EQ(id.size(), 8);
        for (const QChar c : id) {
            ASSERT_TRUE(alphabet.contains(c)) << id.toStdString();
            used.insert(c);
        }
    }
    EXPECT_EQ(used.size(), 62);
    // Equal seeds give equal ids only if no randomness comes from outside the generator passed in.
    QRandomGenerator a(7), b(7);
    EXPECT_EQ(utils::generateRandomId(a), utils::generateRandomId(b));
}

// --- files ---

struct UtilsFiles : ::testing::Test {
    // Must stay above storage: members are initialised in declaration order, and the folders given
    // to storage are built from dir.path().
    QTemporaryDir dir;
    plat::Storage storage{plat::StorageFolders{dir.path() + "/docs", dir.path() + "/tmp", dir.path() + "/cache",
                                               dir.path() + "/res"}};

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/docs");
        QDir().mkpath(dir.path() + "/res/helpText");
    }
    // The marker text keeps a file that cannot be read apart from one that is empty.
    QByteArray bytes(const QString& name) const { return storage.readBytes(name).value_or(QByteArray("<none>")); }
    void writeRaw(const QString& name, const QByteArray& data) {
        QFile f(storage.path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
};

// What rewriting the whole file as "<old>\n<row>" (or the row alone for a
// new file) would leave on disk.
QByteArray wholeRewrite(const std::optional<QByteArray>& old, const QByteArray& row) {
    // A missing file and an empty one differ: the first ends up with the row alone, the second
    // with a line break before it.
    return old ? *old + "\n" + row : row;
}

TEST_F(UtilsFiles, CsvAppendGivesTheBytesOfAWholeRewrite) {
    const struct {
        const char* name;
        std::optional<QByteArray> existing;
    } starts[] = {{"new.csv", std::nullopt}, {"empty.csv", QByteArray()}, {"old.csv", QByteArray("h1,h2\n1,2")}};
    // The model grows with the file and is compared after each append, so the first failure shows
    // which row went wrong. The empty row adds just a line break.
    for (const auto& start : starts) {
        const QString name = QString::fromLatin1(start.name);
        if (start.existing) writeRaw(name, *start.existing);
        std::optional<QByteArray> model = start.existing;
        for (const QByteArray& row : {QByteArray("time,delta,theta"), QByteArray("09:00:01,1.5,2"), QByteArray(""),
                                     QByteArray("09:00:03,3,4")}) {
            ASSERT_TRUE(utils::writeToCsvFile(storage, QString::fromUtf8(row), name));
            model = wholeRewrite(model, row);
            EXPECT_EQ(bytes(name), *model) << start.name;
        }
        EXPECT_FALSE(bytes(name).endsWith('\n')) << start.name;
    }
}

TEST_F(UtilsFiles, CsvAppendAddsToTheSameFileAndAMissingRowWritesNothing) {
    ASSERT_TRUE(utils::writeToCsvFile(storage, QStringLiteral("a,b"), "s.csv"));
    // A second name for the same file sees appended bytes; a rewrite through a
    // replacement file would leave it with the old content.
    const std::string link = (dir.path() + "/docs/s-link.csv").toStdString();
    // Both names lead to the same data on disk, so the link shows the second row only if s.csv was
    // extended in place.
    std::filesystem::create_hard_link(storage.path("s.csv").toStdString(), link);
    ASSERT_TRUE(utils::writeToCsvFile(storage, QStringLiteral("1,2"), "s.csv"));
    EXPECT_EQ(bytes("s-link.csv"), QByteArray("a,b\n1,2"));

    EXPECT_FALSE(utils::writeToCsvFile(storage, std::nullopt, "s.csv"));
    EXPECT_FALSE(utils::writeToCsvFile(storage, std::nullopt, "none.csv"));
    EXPECT_EQ(bytes("s.csv"), QByteArray("a,b\n1,2"));
    EXPECT_FALSE(storage.exists("none.csv"));
}

TEST_F(UtilsFiles, CsvReadsGiveTextOrEmpty) {
    writeRaw("t.csv", "a,b\n1,2");
    EXPECT_EQ(utils::getDataFromCsvFile(storage, "t.csv"), QStringLiteral("a,b\n1,2"));
    EXPECT_EQ(utils::getDataFromCsvFile(storage, "missing.csv"), QString());
    // The default separator is the comma alone, so the last field of one line and the first of the
    // next come out as one piece.
    EXPECT_EQ(utils::getTableFromcsvFile(storage, "t.csv"), (QStringList{"a", "b\n1", "2"}));
    EXPECT_EQ(utils::getTableFromcsvFile(storage, "t.csv", "\n"), (QStringList{"a,b", "1,2"}));
    EXPECT_TRUE(utils::getTableFromcsvFile(storage, "missing.csv").isEmpty());
}

QByteArray sessionCsv(const std::vector<QByteArray>& rows) {
    QByteArray out = "date,time,delta,theta,lowAlpha,highAlpha,smr,lowBeta,beta,highBeta,gamma,bfv";
    for (const QByteArray& r : rows) out += "\n" + r;
    return out;
}

// Each column is divided by the number of values read in it, not by the number of rows. In the
// damaged case theta has only the 6, so its mean is 6 / 1, while delta gets (2 + 4) / 2 = 3. A
// zero counts as a value, (1 + 2 + 0) / 3 = 1, but an empty field does not. A column without
// values gives 0.
TEST_F(UtilsFiles, SessionBandMeansCountEveryDataRow) {
    const struct {
        const char* what;
        std::vector<QByteArray> rows;
        std::vector<double> means;
    } cases[] = {
        {"no data rows", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one row gives its values",
         {"2026-01-05,09:00:01,1,2,3,4,5,6,7,8,9,10"},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the last row counts too",
         {"d,t,1,1,1,1,1,1,1,1,1,0", "d,t,2,2,2,2,2,2,2,2,2,0", "d,t,6,3,0,0,0,0,0,0,9,0"},
         {3, 2, 1, 1, 1, 1, 1, 1, 4}},
        {"a completion row with empty bands does not pull the means down",
         {"d,t,2,4,6,8,10,12,14,16,18,1", "d,t,4,4,4,4,4,4,4,4,4,1",
          "2026-01-05,09:10:00,,,,,,,,,,,,Application Suspended,-1"},
         {3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"a damaged field is left out of its column only",
         {"d,t,2,x,2,2,2,2,2,2,2", "d,t,4,6,4,4,4,4,4,4,4"},
         {3, 6, 3, 3, 3, 3, 3, 3, 3}},
        {"a short row adds what it has", {"d,t,5,5"}, {5, 5, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        writeRaw("session.csv", sessionCsv(c.rows));
        EXPECT_EQ(utils::calculateMeanFreqAvgForOneSession(storage, QStringLiteral("session.csv")), c.means)
            << c.what;
    }
    // Gamma is this row's last field, so the carriage return follows its 9 directly and must not
    // spoil the number.
    writeRaw("trailing.csv", sessionCsv({"d,t,1,2,3,4,5,6,7,8,9"}) + "\r\n\n");
    EXPECT_EQ(utils::calculateMeanFreqAvgForOneSession(storage, QStringLiteral("trailing.csv")),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(utils::calculateMeanFreqAvgForOneSession(storage, QStringLiteral("missing.csv")),
              std::vector<double>(9, 0.0));
    EXPECT_EQ(utils::calculateMeanFreqAvgForOneSession(storage, std::nullopt), std::vector<double>(9, 0.0));
}

TEST_F(UtilsFiles, CsvNameListAndExistence) {
    for (const char* n : {"b.csv", "csv.txt", "a_csv_backup.json", "c.CSV", "notes.txt"}) writeRaw(n, "x");
    QDir().mkpath(storage.path("folder.csv"));
    // What counts is a lower-case csv after the first character, not the extension:
    // a_csv_backup.json is listed, csv.txt and c.CSV are not. Folders are left out.
    EXPECT_EQ(utils::getCsvFileNameList(storage), (QStringList{"a_csv_backup.json", "b.csv"}));
    EXPECT_TRUE(utils::fileExists(storage, "b.csv"));
    EXPECT_FALSE(utils::fileExists(storage, "missing.csv"));
    EXPECT_FALSE(utils::fileExists(storage, "folder.csv"));
    EXPECT_TRUE(utils::doesFileExist(storage, "b.csv", plat::Folder::Documents));
    EXPECT_FALSE(utils::doesFileExist(storage, "b.csv", plat::Folder::Resource));
}

TEST_F(UtilsFiles, CopyFileResults) {
    // The length is given because the leading zero byte would end a C string at once. The literal
    // is split because a hex escape swallows the hex digits after it, here the d and a of data.
    writeRaw("src.bin", QByteArray("\x00\x01\xFF" "data", 7));
    writeRaw("target.bin", "keep");
    using R = utils::CopyResult;
    const auto docs = plat::Folder::Documents;
    EXPECT_EQ(utils::copyFile(storage, "missing.bin", docs, "x.bin", docs, true), R::NoSource);
    EXPECT_FALSE(storage.exists("x.bin"));
    EXPECT_EQ(utils::copyFile(storage, "src.bin", docs, "target.bin", docs, false), R::TargetExists);
    EXPECT_EQ(bytes("target.bin"), QByteArray("keep"));
    EXPECT_EQ(utils::copyFile(storage, "src.bin", docs, "target.bin", docs, true), R::Copied);
    EXPECT_EQ(bytes("target.bin"), QByteArray("\x00\x01\xFF" "data", 7));
    EXPECT_EQ(utils::copyFile(storage, "src.bin", docs, "new.bin", docs, false), R::Copied);
    // The resource folder exists on disk here, so a missing folder is not what makes this copy
    // fail.
    EXPECT_EQ(utils::copyFile(storage, "src.bin", docs, "x.bin", plat::Folder::Resource, true), R::Failed);
}

TEST_F(UtilsFiles, ReadTextFileReadsResources) {
    QFile f(dir.path() + "/res/helpText/page.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Help for the page");
    f.close();
    EXPECT_EQ(utils::readTextFile(storage, "page.txt", "helpText"), QStringLiteral("Help for the page"));
    EXPECT_EQ(utils::readTextFile(storage, "missing.txt", "helpText"), QString());
    EXPECT_EQ(utils::readTextFile(storage, "page.txt", "other"), QString());
}

} // namespace
