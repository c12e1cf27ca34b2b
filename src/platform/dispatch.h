#pragma once
// Every callback the platform calls (timers, frames, touches, network
// completions, headband events) runs through Dispatcher::run, so that an
// exception thrown by app code is caught at the boundary, reported once to
// the error sink and the app goes on.
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace plat {

class Dispatcher {
public:
    using ErrorSink = std::function<void(const QString& where, const QString& what)>;

    void setErrorSink(ErrorSink sink) { sink_ = std::move(sink); }

    template <typename F>
    bool run(const char* where, F&& f) noexcept {
        try {
            std::forward<F>(f)();
            return true;
        } catch (const std::exception& e) {
            report(where, QString::fromUtf8(e.what()));
        } catch (...) {
            report(where, QStringLiteral("unknown exception"));
        }
        return false;
    }

    int errorCount() const { return errors_; }

private:
    void report(const char* where, const QString& what) noexcept {
        ++errors_;
        try {
            if (sink_) sink_(QString::fromUtf8(where), what);
        } catch (...) {
            // The sink itself failed; nothing sensible is left to do.
        }
    }

    ErrorSink sink_;
    int errors_ = 0;
};

} // namespace plat
