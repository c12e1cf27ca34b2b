#pragma once
// The app's command line and its two ways of running: in a window on real
// time, or offscreen on virtual time under a script.
#include "platform/platform.h"

class App;

#include <QString>
#include <QStringList>
#include <optional>

namespace app {

struct RunOptions {
    plat::PlatformOptions platform;
    QString script;           // --script FILE
    bool help = false;        // --help: print usage and stop
};

// Parses the arguments (args[0] is the program). Returns nothing and sets
// *error for a bad command line.
std::optional<RunOptions> parseCommandLine(const QStringList& args, QString* error);
QString usageText();

// Registers the app's scenes with the app's scene manager (the start-up
// opens the main screen by name).
void registerScenes(App& app);

// Builds the app, runs its start-up and runs until the script ends
// (offscreen) or the window closes. Returns the process's exit status.
int run(const RunOptions& options);

} // namespace app
