// The leak check sees our own leaks also where Qt calls our code: a block
// lost in a timer's callback (Qt's event loop) or in a widget's event
// handler (Qt's event delivery) fails the run under the suppressions of
// tests/sanitizer/lsan.supp. Each case runs in a child process of this
// program, which leaks on purpose and ends with LeakSanitizer's report.
#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const char* const kChildVar = "SOLVANE_LEAK_CASE";

// Loses a block of `bytes` bytes: nothing points to it once this returns.
void loseBlock(size_t bytes) {
    auto* block = static_cast<char*>(std::malloc(bytes));
    std::memset(block, 7, bytes);
    std::fprintf(stderr, "leaking %zu bytes (%d)\n", bytes, block[bytes / 2]);
}

class LeakingWidget : public QWidget {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            loseBlock(4323);
            QCoreApplication::quit();
            return true;
        }
        return QWidget::event(e);
    }
};

// The child's part: leaks from inside Qt's event loop, then returns.
void leakFromTheEventLoop(const QString& which) {
    LeakingWidget widget;
    if (which == QLatin1String("timer")) {
        QTimer::singleShot(0, [] {
            loseBlock(4321);
            QCoreApplication::quit();
        });
    } else {
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    }
    QCoreApplication::exec();
}

TEST(LeakCheck, OurLeakReachedFromQtsEventLoopFailsTheRun) {
    if (qEnvironmentVariableIsSet(kChildVar)) {
        leakFromTheEventLoop(qEnvironmentVariable(kChildVar));
        return;
    }
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the sanitizer build (make build-test)";
#endif
    struct Case {
        const char* which;
        const char* bytes;    // the size in the report
        const char* through;  // a Qt library on the leak's stack
    };
    const Case cases[] = {
        {"timer", "Direct leak of 4321 byte(s)", "libQt6Core"},
        {"widget", "Direct leak of 4323 byte(s)", "libQt6Widgets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.which);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildVar), QString::fromLatin1(c.which));
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=1:abort_on_error=0"));
        env.insert(QStringLiteral("LSAN_OPTIONS"),
                   QStringLiteral("suppressions=" SOLVANE_TEST_DIR "/sanitizer/lsan.supp:print_suppressions=0"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LeakCheck.OurLeakReachedFromQtsEventLoopFailsTheRun")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAll());
        EXPECT_NE(p.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("LeakSanitizer: detected memory leaks"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.bytes))) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromLatin1(c.through))) << out.toStdString();
    }
}

} // namespace
