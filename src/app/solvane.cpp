#include "app/app_runner.h"
#include "platform/application.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Offscreen runs need no display server at all.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--offscreen") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");

    plat::Application qtApp(argc, argv, QStringLiteral("Solvane"), QStringLiteral(SOLVANE_VERSION));

    QString error;
    const auto options = app::parseCommandLine(qtApp.arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "solvane: %s\n\n%s", qPrintable(error), qPrintable(app::usageText()));
        return 2;
    }
    if (options->help) {
        std::printf("%s", qPrintable(app::usageText()));
        return 0;
    }
    return app::run(*options);
}
