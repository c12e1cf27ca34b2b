#pragma once
// The process's one Qt application object. The program's main() makes it
// before anything else and keeps it for the whole run.
#include <QString>
#include <memory>

class QApplication;

namespace plat {

class Application {
public:
    Application(int& argc, char** argv, const QString& name, const QString& version);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;


private:
    std::unique_ptr<QApplication> app_;
};

} // namespace plat
