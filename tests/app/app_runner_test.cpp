/*
 * Feeds argument lists to app::parseCommandLine and checks either the RunOptions that come back or
 * the reason given for a refusal. The fixture first writes a real script file, because an option
 * naming a missing file is refused. Each test goes through parse(), which supplies the leading
 * program name, so the cases list just the arguments a user would type.
 */
#include "app/app_runner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct CommandLineTest : ::testing::Test {
    QTemporaryDir tmp;
    QString script;
    void SetUp() override {
        script = tmp.filePath("s.txt");
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("quit\n");
    }
    // The list is taken by value, so the prepended name never reaches the caller's copy.
    std::optional<app::RunOptions> parse(QStringList args, QString* error) {
        args.prepend("solvane");
        return app::parseCommandLine(args, error);
    }
};

TEST_F(CommandLineTest, EveryOptionLandsInTheRunOptions) {
    QString error;
    // One file serves as both script and configuration: its text is not JSON, so parsing the
    // command line must not depend on the configuration's content.
    const auto o = parse({"--offscreen", "--documents", "/tmp/docs", "--script", script, "--device", "android-phone",
                          "--config", script, "--simulator", "--headband-sim", "battery=20", "--headband-sim",
                          "contact=left-off", "--resources", "/tmp/res"},
                         &error);
    ASSERT_TRUE(o) << error.toStdString();
    const auto& p = o->platform;
    EXPECT_TRUE(p.offscreen);
    EXPECT_TRUE(p.virtualTime);
    EXPECT_TRUE(p.simulator);
    EXPECT_EQ(p.documentsDir, "/tmp/docs");
    EXPECT_EQ(p.resourcesDir, "/tmp/res");
    EXPECT_EQ(o->script, script);
    EXPECT_EQ(p.configFile, script);
    EXPECT_EQ(p.device, "android-phone");
    // A repeated --headband-sim adds to the list in the order given instead of replacing the
    // earlier value.
    EXPECT_EQ(p.headbandSim, (QStringList{"battery=20", "contact=left-off"}));
}

TEST_F(CommandLineTest, DefaultsAreAWindowOnRealTimeAsADesktop) {
    QString error;
    const auto o = parse({}, &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_FALSE(o->platform.offscreen);
    EXPECT_FALSE(o->platform.virtualTime);
    EXPECT_EQ(o->platform.device, "desktop");
    EXPECT_TRUE(o->platform.documentsDir.isEmpty());
}

TEST_F(CommandLineTest, BadCommandLinesAreRefusedWithAReason) {
    // `says` is a fragment looked up inside the message, so the wording around it may change.
    struct Case { QStringList args; const char* says; };
    const Case cases[] = {
        {{"--device", "nokia"}, "Unknown device 'nokia'"},
        {{"--headband-sim", "battery"}, "KNOB=VALUE"},
        {{"--headband-sim", "=3"}, "KNOB=VALUE"},
        {{"--script", "/no/such/script.txt"}, "No script file"},
        {{"--config", "/no/such/config.json"}, "No configuration file"},
        {{"--offscreen"}, "--offscreen needs --script"},
        {{"--frobnicate"}, "frobnicate"},
        {{"stray"}, "Unexpected argument 'stray'"},
        {{"--documents"}, "documents"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        EXPECT_FALSE(parse(c.args, &error));
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
    }
}

} // namespace
