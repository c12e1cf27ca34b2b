#pragma once
// The baseline dialog of the configuration editor ("Baseline"): a slider
// whose position is the baseline (5 at most positions below it: the
// baseline never goes under 5, the same rule as the main screen's
// skill-level slider), the value under it, and one "OK" that answers the
// value taken when the handle was last released, or the initial value when
// it never was. At most one is shown: a new one replaces the old.
#include "assessments/dialogFrame.h"
#include "platform/scope.h"

#include <QPointer>
#include <functional>

class AppStrings;

namespace plat {
class Platform;
class Slider;
} // namespace plat
namespace tavrik {
class TavrikLib;
}

namespace assessments {

struct BaselineAnswer {
    QString result = QStringLiteral("OK");
    int value = 0;
};

class BaselineControl {
public:
    static constexpr int kMinBaseline = 5;
    static constexpr int kMaxBaseline = 100;

    struct Params {
        int initialValue = 20;
        std::function<void(const BaselineAnswer&)> callback;
    };
    struct Deps {
        plat::Platform& platform;
        tavrik::TavrikLib& toolkit;
        const AppStrings& strings;
    };
    explicit BaselineControl(Deps deps);
    ~BaselineControl();
    BaselineControl(const BaselineControl&) = delete;
    BaselineControl& operator=(const BaselineControl&) = delete;

    // The baseline of a slider position, and the position of a baseline.
    static int baselineAt(int position);
    static int positionOf(int baseline);

    void show(Params params);
    bool isOpen() const { return frame_.isOpen(); }
    int value() const { return value_; }
    plat::Slider* slider() const { return slider_; }

private:
    Deps deps_;
    Params params_;
    DialogFrame frame_;
    QPointer<plat::Slider> slider_;
    QPointer<plat::Text> valueText_;
    int value_ = 0;
    plat::Scope scope_;   // last: the delayed close
};

} // namespace assessments
