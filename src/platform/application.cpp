/*
 * Makes the QApplication first, then sets its name and version; argc and argv must outlive this
 * object.
 */
#include "platform/application.h"

#include <QApplication>

namespace plat {

Application::Application(int& argc, char** argv, const QString& name, const QString& version)
    : app_(std::make_unique<QApplication>(argc, argv)) {
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
}

Application::~Application() = default;

} // namespace plat
