#include "app/app_runner.h"
#include "platform/application.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// A window needs a display server, or a Qt platform the user chose.
bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before the GUI starts: the help and a refused
    // line need no display.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = app::parseCommandLine(args, &error);
    if (!options || options->help) {
        const QCoreApplication cli(argc, argv);   // names the program in the usage
        if (!options) {
            std::fprintf(stderr, "solvane: %s\n\n%s", qPrintable(error), qPrintable(app::usageText()));
            return 2;
        }
        std::printf("%s", qPrintable(app::usageText()));
        return 0;
    }
    if (options->platform.offscreen) {
        // Offscreen runs need no display server at all.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (!displayAvailable()) {
        std::fprintf(stderr, "solvane: no display: run with --offscreen --script FILE, or use make run\n");
        return 2;
    }

    const plat::Application qtApp(argc, argv, QStringLiteral("Solvane"), QStringLiteral(SOLVANE_VERSION));
    return app::run(*options);
}
