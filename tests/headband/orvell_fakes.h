#pragma once
// Fakes for the headband object's tests: a plugin that records every call
// and hands events to the listener, alerts that record how they were shown
// and restyled, and a fixture with the object over them on virtual time.
#include "core/AppState.h"
#include "core/appStrings_lib.h"
#include "core/settingsData.h"
#include "headband/orvell_lib.h"
#include "platform/display.h"
#include "platform/orv_bluetooth.h"
#include "support/recording_plugin.h"
#include "support/status_sprite.h"
#include "platform/scheduler.h"
#include "platform/secrets.h"
#include "platform/storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace orvtest {

class MemorySecrets final : public plat::SecretStore {
public:
    bool set(const QString& k, const QString& v) override { values[k] = v; return true; }
    std::optional<QString> get(const QString& k) override {
        auto it = values.find(k);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool remove(const QString& k) override { values.erase(k); return true; }
    QString backend() const override { return QStringLiteral("memory"); }
    std::map<QString, QString> values;
};

using ::RecordingPlugin;

struct FakeAlert final : headband::AlertView {
    headband::AlertRequest request;
    QString title, message1, message2, noteLine, background, titleIcon;
    bool removed = false;
    bool closed = false;
    void setTitle(const QString& t) override { title = t; }
    void setMessage1(const QString& t) override { message1 = t; }
    void setMessage2(const QString& t) override { message2 = t; }
    void setNoteLine(const QString& t) override { noteLine = t; }
    void setBackground(const QString& p) override { background = p; }
    void setTitleIcon(const QString& f) override { titleIcon = f; }
    void remove() override { removed = true; }
    bool open() const { return !removed && !closed; }
    // The user releases a button: the alert closes and calls back.
    void press(int button = 1) {
        closed = true;
        if (request.onClose) request.onClose(button);
    }
};

struct FakeAlerts {
    std::vector<std::shared_ptr<FakeAlert>> shown;
    headband::ShowAlert hook() {
        return [this](const headband::AlertRequest& r) {
            auto a = std::make_shared<FakeAlert>();
            a->request = r;
            a->title = r.title;
            a->message1 = r.message1;
            a->message2 = r.message2;
            shown.push_back(a);
            return a;
        };
    }
    int openCount() const {
        int n = 0;
        for (const auto& a : shown) n += a->open();
        return n;
    }
    std::shared_ptr<FakeAlert> last() const { return shown.empty() ? nullptr : shown.back(); }
};

} // namespace orvtest
