/*
 * Checks the two secret stores, one writing a private JSON file and one using the desktop
 * keychain, and the factory that picks between them. The file tests work in a temporary folder and
 * look at contents, permission bits and captured log output. The keychain tests run their bodies
 * in a child process with its own bus and keyring; the parent only judges the child's result.
 * Keychain writes finish later, through the event loop, so a test calls drain or destroys the
 * store before it reads the values back through a new one.
 */
#include "platform/secrets.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plat;

namespace {

// Collects everything the app logs while it lives.
class LogCapture {
public:
    // current() is set before the handler goes in, so the first message already finds its target.
    // The destructor undoes the two steps in reverse. There is one current pointer, so two
    // captures must not overlap.
    LogCapture() {
        current() = this;
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QString text() const { return text_; }

private:
    // Qt takes a plain function pointer as message handler, which carries no object; this static
    // slot is how handle finds the live capture.
    static LogCapture*& current() {
        static LogCapture* c = nullptr;
        return c;
    }
    // Messages are kept and not passed on to the previous handler, so they don't show up in the
    // test output while a capture lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg) {
        if (current()) current()->text_ += msg + QLatin1Char('\n');
    }
    QtMessageHandler previous_ = nullptr;
    QString text_;
};

// Gives the permission bits, or 0 when stat fails, which matches none of the expected modes. The
// mask drops the file type: a regular file's 0100600 becomes 0600.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

struct FileSecretsTest : ::testing::Test {
    QTemporaryDir tmp;
    QString file;
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // The private subfolder is not created here. Tests either let the store make it or call
        // mkpath first to plant a file of their own.
        file = tmp.filePath(QStringLiteral("private/secrets.json"));
    }
};

// The plain words in the middle are searched for on their own as well, so a log line holding just
// part of the token is also caught.
const QString kToken = QStringLiteral("eyJhbGciOi.secret-id-token.Zq9");

TEST_F(FileSecretsTest, RoundTripSurvivesReopenAndRemove) {
    {
        // The block ends this store before the next one opens the file, so the later values must
        // come from disk and not from memory.
        FileSecretStore store(file);
        EXPECT_FALSE(store.get(QStringLiteral("idToken")));
        EXPECT_TRUE(store.readable(QStringLiteral("idToken"))) << "no file yet: missing, not unreadable";
        ASSERT_TRUE(store.set(QStringLiteral("idToken"), kToken));
        ASSERT_TRUE(store.set(QStringLiteral("refresh"), QStringLiteral("r1")));
        ASSERT_TRUE(store.set(QStringLiteral("refresh"), QStringLiteral("r2 with \"quotes\" and ünïcode")));
        // An empty value is still an entry: it must read back as an empty string, not as a missing
        // key.
        ASSERT_TRUE(store.set(QStringLiteral("empty"), QString()));
    }
    FileSecretStore reopened(file);
    EXPECT_EQ(reopened.get(QStringLiteral("idToken")), kToken);
    EXPECT_EQ(reopened.get(QStringLiteral("refresh")), QStringLiteral("r2 with \"quotes\" and ünïcode"));
    EXPECT_EQ(reopened.get(QStringLiteral("empty")), QString());
    EXPECT_TRUE(reopened.remove(QStringLiteral("idToken")));
    EXPECT_TRUE(reopened.remove(QStringLiteral("idToken"))) << "removing a missing key is no failure";
    // A fresh store shows that the removal reached the file and that the other key outlived it.
    EXPECT_FALSE(FileSecretStore(file).get(QStringLiteral("idToken")));
    EXPECT_EQ(FileSecretStore(file).get(QStringLiteral("refresh")), QStringLiteral("r2 with \"quotes\" and ünïcode"));
    EXPECT_EQ(reopened.backend(), QStringLiteral("file"));
}

TEST_F(FileSecretsTest, OnlyTheOwnerCanReadEvenWhereTheFolderWasOpen) {
    // A folder and file left readable by others (an older build, a copy) are closed again.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("private"))));
    // Set explicitly, because the mode mkpath gives depends on the umask of the machine running
    // the test.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.filePath(QStringLiteral("private"))).constData(), 0755), 0);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{}");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);

    FileSecretStore store(file);
    ASSERT_TRUE(store.set(QStringLiteral("idToken"), kToken));
    // The file began at 0644 and its folder at 0755, so a single set must tighten both.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(tmp.filePath(QStringLiteral("private"))), 0700u);
    // Qt reports the rights of the owner and of the current user separately. The test owns the
    // file, so both pairs appear, and no group or other flag may.
    EXPECT_EQ(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                            QFileDevice::WriteUser);
    ASSERT_TRUE(store.set(QStringLiteral("other"), QStringLiteral("x")));
    EXPECT_EQ(modeOf(file), 0600u) << "every rewrite keeps the mode";
    // Only the one file is left: the atomic write leaves no temporary copies behind.
    EXPECT_EQ(QDir(tmp.filePath(QStringLiteral("private"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("secrets.json")});
}

TEST_F(FileSecretsTest, AnUnreadableFileIsNeitherTrustedNorOverwritten) {
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("private"))));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    FileSecretStore store(file);
    EXPECT_FALSE(store.get(QStringLiteral("idToken")));
    EXPECT_FALSE(store.readable(QStringLiteral("idToken")));
    // set must keep the entries already in the file, and here it can't parse them. It has to
    // refuse, and the bytes are compared afterwards to show that nothing was written.
    EXPECT_FALSE(store.set(QStringLiteral("idToken"), kToken)) << "would drop the other secrets";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{ not json"));
}

TEST_F(FileSecretsTest, AnEntryThatIsNoTextReadsAsUnreadable) {
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("private"))));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Valid JSON, but two values are a number and an array. They must not be turned into text,
        // and they must not spoil the string entry beside them.
        f.write(R"({"idToken": 5, "refreshToken": ["r"], "user_token": "T"})");
    }
    FileSecretStore store(file);
    for (const char* key : {"idToken", "refreshToken"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(store.get(QString::fromLatin1(key)));
        EXPECT_FALSE(store.readable(QString::fromLatin1(key)));
    }
    EXPECT_TRUE(store.readable(QStringLiteral("user_token")));
    // get gives nothing for both a missing and a damaged entry; readable is what tells them apart,
    // being true for the missing one.
    EXPECT_TRUE(store.readable(QStringLiteral("missing")));
    EXPECT_EQ(store.get(QStringLiteral("user_token")), QStringLiteral("T"));
}

TEST_F(FileSecretsTest, ValuesNeverReachTheLog) {
    LogCapture log;
    // Proves the capture is live. Without it, the checks that the token is absent would also pass
    // on a log that caught nothing.
    qInfo() << "capture works";
    {
        FileSecretStore store(file);
        store.set(QStringLiteral("idToken"), kToken);
        store.get(QStringLiteral("idToken"));
        store.remove(QStringLiteral("idToken"));
        // No folder can be created under /proc, so this drives the failure path, where an error
        // message might carry the value along.
        FileSecretStore broken(QStringLiteral("/proc/solvane-none/secrets.json"));
        broken.set(QStringLiteral("idToken"), kToken);
    }
    auto viaFactory = makeSecretStore(QStringLiteral("SolvaneTest"), file);
    viaFactory->set(QStringLiteral("idToken"), kToken);
    EXPECT_EQ(viaFactory->get(QStringLiteral("idToken")), kToken);
    viaFactory->remove(QStringLiteral("idToken"));
    EXPECT_TRUE(log.text().contains(QStringLiteral("capture works")));
    EXPECT_FALSE(log.text().contains(kToken)) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("secret-id-token")));
}

TEST(SecretStoreChoice, DefaultFileIsPrivateAndOutsideTheDocuments) {
    const QString path = QDir::cleanPath(defaultSecretsFile());
    const QString appData = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    // The added slash makes this a test for a parent folder: a sibling whose name merely begins
    // with the same characters does not count. cleanPath first removes trailing slashes that would
    // upset the comparison.
    EXPECT_TRUE(path.startsWith(appData + QLatin1Char('/'))) << path.toStdString();
    for (const QString& docs : {appData + QStringLiteral("/Documents"),
                                QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))})
        EXPECT_FALSE(path.startsWith(docs + QLatin1Char('/'))) << path.toStdString();
}

TEST(SecretStoreChoice, KeychainWhenItWorksElseTheFile) {
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("s.json"));
    // The third argument replaces the probe for a working keychain, so both choices can be tested
    // whatever the machine runs.
    auto store = makeSecretStore(QStringLiteral("SolvaneTest"), file, [] { return false; });
    EXPECT_EQ(store->backend(), QStringLiteral("file"));
    ASSERT_TRUE(store->set(QStringLiteral("k"), QStringLiteral("v")));
    // The cast holds only because a probe answering false yields a FileSecretStore, which the
    // backend check above confirms.
    EXPECT_EQ(static_cast<FileSecretStore*>(store.get())->filePath(), file);
    EXPECT_EQ(makeSecretStore(QStringLiteral("SolvaneTest"), file, [] { return true; })->backend(),
              QStringLiteral("keychain"));
    // With no answer from a secret service, the default probe settles on the file.
    if (!secretServiceRunning()) {
        EXPECT_EQ(makeSecretStore(QStringLiteral("SolvaneTest"), file)->backend(), QStringLiteral("file"));
    }
}

// Lets the keychain's writes finish: true when none is left.
bool drain(const KeychainSecretStore& store) {
    // Pumps the event loop, because pending writes complete through it. It gives up after 20
    // seconds, so a stuck keychain fails the test and does not hang it.
    QElapsedTimer t;
    t.start();
    while (store.pendingWrites() > 0 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return store.pendingWrites() == 0;
}

// The keys a keychain store is told to load when it is built. A key left out of this list reads as
// unreadable, even if the keyring holds it.
const QStringList kKeys = {QStringLiteral("idToken"), QStringLiteral("user_token")};

// The keychain tests need a real secret service but must never touch the
// user's keyring, and the machine need not run one: each test starts this
// program again for itself under dbus-run-session (a session bus of its own)
// with a gnome-keyring of its own, unlocked, in a fresh home folder. True
// inside that session, where the test's body runs; in the starting process
// the child's result is checked and false returned.
bool inPrivateKeyring() {
    const char* childVar = "SOLVANE_KEYCHAIN_CHILD";
    // The variable marks the child. Without this check the child would start another child, and so
    // on.
    if (qEnvironmentVariableIsSet(childVar)) {
        EXPECT_TRUE(secretServiceRunning()) << "the private keyring did not come up";
        return secretServiceRunning();
    }
    const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (runSession.isEmpty() || keyring.isEmpty()) {
        // A missing tool is a failure and not a skip, so the keychain tests can't drop out
        // unnoticed.
        ADD_FAILURE() << "dbus-run-session or gnome-keyring-daemon is missing: scripts/install.sh installs them";
        return false;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and name joined by a dot, as --gtest_filter expects, so the child runs just the
    // calling test.
    const QString test = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') + QString::fromLatin1(info->name());
    QTemporaryDir home;
    EXPECT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVar), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    // These variables take precedence over HOME, so values inherited from the user's session would
    // still lead to the real folders. The runtime folder must also be accessible to its owner
    // alone, hence the permissions.
    for (const char* var : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        const QString dir = home.filePath(QString::fromLatin1(var));
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(var), dir);
    }
    // Keeps the address of the user's own bus from reaching the child; dbus-run-session sets a new
    // one.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess p;
    p.setProcessEnvironment(env);
    // Error output is merged in, so the search for the token below covers both streams.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The second sh fills $0, so keyring, program and test name arrive as $1, $2 and $3 and need
    // no quoting of their own. The daemon reads its unlock password from the pipe. The tests start
    // only if it succeeds, and exec puts them in the shell's place, so the exit code is theirs.
    p.start(runSession, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("printf test | \"$1\" --unlock --components=secrets >/dev/null && "
                                        "exec \"$2\" --gtest_filter=\"$3\""),
                         QStringLiteral("sh"), keyring, QCoreApplication::applicationFilePath(), test});
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // Exit code 0 alone is not enough: a filter that matches no test also ends with 0. The OK line
    // shows that the body ran.
    EXPECT_TRUE(out.contains(QStringLiteral("[       OK ] ") + test)) << out.toStdString();
    EXPECT_FALSE(out.contains(kToken)) << "a secret reached the output";
    // The parent has recorded its verdict through the checks above; false makes the caller return
    // before its body.
    return false;
}

TEST(KeychainSecrets, RoundTripInAPrivateKeyring) {
    if (!inPrivateKeyring()) return;
    LogCapture log;
    // The file path is unusable, so this also shows that the default probe found the private
    // keyring.
    EXPECT_EQ(makeSecretStore(QStringLiteral("SolvaneTest"), QStringLiteral("/nonexistent/s.json"))->backend(),
              QStringLiteral("keychain"));
    KeychainSecretStore store(QStringLiteral("SolvaneTest"), kKeys);
    ASSERT_TRUE(store.selfTest());
    EXPECT_TRUE(store.readable(QStringLiteral("idToken")));
    EXPECT_FALSE(store.get(QStringLiteral("idToken")));
    ASSERT_TRUE(store.set(QStringLiteral("idToken"), kToken));
    // set returns while the write is still on its way, so the new store built below could
    // otherwise read the keyring too early.
    ASSERT_TRUE(drain(store));
    EXPECT_EQ(store.lastError(), QString());
    EXPECT_EQ(KeychainSecretStore(QStringLiteral("SolvaneTest"), kKeys).get(QStringLiteral("idToken")), kToken);
    // Entries belong to a service name: the same key under another name finds nothing.
    EXPECT_FALSE(KeychainSecretStore(QStringLiteral("OtherApp"), kKeys).get(QStringLiteral("idToken")));
    // A key the store was not made with was never read: unknown, not missing.
    EXPECT_FALSE(KeychainSecretStore(QStringLiteral("SolvaneTest")).readable(QStringLiteral("idToken")));
    EXPECT_TRUE(store.remove(QStringLiteral("idToken")));
    // Asked before the drain: the store must already answer from its own state, not from the
    // keyring.
    EXPECT_FALSE(store.get(QStringLiteral("idToken")));
    EXPECT_TRUE(store.remove(QStringLiteral("idToken")));
    ASSERT_TRUE(drain(store));
    EXPECT_EQ(store.lastError(), QString()) << "removing a missing key is no failure";
    KeychainSecretStore reread(QStringLiteral("SolvaneTest"), kKeys);
    EXPECT_TRUE(reread.readable(QStringLiteral("idToken")));
    EXPECT_FALSE(reread.get(QStringLiteral("idToken")));
    EXPECT_FALSE(log.text().contains(kToken)) << log.text().toStdString();
}

// A save inside a touch handler must not run the app's timers or network
// replies in the middle of it: the keychain's writes go out without waiting.
TEST(KeychainSecrets, WritesRunNoEventsInsideTheCall) {
    if (!inPrivateKeyring()) return;
    const QString service = QStringLiteral("SolvaneTestNoWait");
    LogCapture log;
    {
        auto store = std::make_unique<KeychainSecretStore>(service, kKeys);
        bool timerRan = false;
        // Due at once, but it can fire only when events are processed. If set or remove ran a
        // nested event loop, timerRan would turn true inside the call.
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
        ASSERT_TRUE(store->set(QStringLiteral("idToken"), kToken));
        EXPECT_FALSE(timerRan) << "set() ran a due timer inside the call";
        EXPECT_EQ(store->get(QStringLiteral("idToken")), kToken) << "answered at once";
        // Writes of one key land in the order they were made.
        store->set(QStringLiteral("user_token"), QStringLiteral("first"));
        store->remove(QStringLiteral("user_token"));
        store->set(QStringLiteral("user_token"), QStringLiteral("second"));
        EXPECT_FALSE(timerRan) << "remove() or set() ran a due timer inside the call";
        EXPECT_EQ(store->get(QStringLiteral("user_token")), QStringLiteral("second"));
        // Shows that the answers above came while writes were still open, so get did not wait for
        // the keyring.
        EXPECT_GT(store->pendingWrites(), 0);
        ASSERT_TRUE(drain(*store));
        // The control for the earlier checks: the timer was due all along and fires as soon as
        // events run.
        EXPECT_TRUE(timerRan);
        EXPECT_EQ(store->lastError(), QString());
    }
    {
        KeychainSecretStore again(service, kKeys);
        EXPECT_EQ(again.get(QStringLiteral("idToken")), kToken);
        // Of first, remove and second, the last must win in the keyring too; writes landing out of
        // order could leave first or nothing.
        EXPECT_EQ(again.get(QStringLiteral("user_token")), QStringLiteral("second"));
        // Writes still on their way when the store goes are finished first.
        again.remove(QStringLiteral("idToken"));
        again.remove(QStringLiteral("user_token"));
    }
    // There is no drain after the two removals, so this store sees them only if the destructor of
    // the previous one finished them.
    KeychainSecretStore cleared(service, kKeys);
    // Readable yet without a value means missing. A failed read would also give no value, so get
    // alone would not prove the removal.
    EXPECT_TRUE(cleared.readable(QStringLiteral("idToken")));
    EXPECT_FALSE(cleared.get(QStringLiteral("idToken")));
    EXPECT_FALSE(cleared.get(QStringLiteral("user_token")));
    EXPECT_FALSE(log.text().contains(kToken)) << log.text().toStdString();
}

} // namespace
