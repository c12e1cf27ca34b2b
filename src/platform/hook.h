#pragma once
// A callback slot that a higher module fills for a lower one.
//
// The lower module owns the slot (usually a field of AppState) and calls it,
// testing it first when it may be empty:
//
//     if (state.stopSession) state.stopSession(false);
//
// The higher module installs its function and keeps the handle that install()
// returns; when the handle goes (with the module that holds it), the slot is
// empty again, so nobody calls into a module that no longer exists. A later
// install replaces the earlier one, and the earlier handle then removes
// nothing. Calling an empty slot throws std::bad_function_call.
#include <functional>
#include <memory>
#include <utility>

namespace plat {

class HookHandle {
public:
    HookHandle() = default;
    explicit HookHandle(std::function<void()> remove) : remove_(std::move(remove)) {}
    HookHandle(HookHandle&& other) noexcept : remove_(std::exchange(other.remove_, {})) {}
    HookHandle& operator=(HookHandle&& other) noexcept {
        if (this != &other) {
            reset();
            remove_ = std::exchange(other.remove_, {});
        }
        return *this;
    }
    HookHandle(const HookHandle&) = delete;
    HookHandle& operator=(const HookHandle&) = delete;
    ~HookHandle() { reset(); }

    // Removes the installed function now (when it is still the slot's).
    void reset() {
        if (auto remove = std::exchange(remove_, {})) remove();
    }
    // Keeps the function installed for as long as the slot lives.
    void release() { remove_ = {}; }
    explicit operator bool() const { return bool(remove_); }

private:
    std::function<void()> remove_;
};

template <typename Signature>
class Hook;

template <typename R, typename... Args>
class Hook<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    Hook() = default;
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

    [[nodiscard]] HookHandle install(Function fn) {
        auto installed = fn ? std::make_shared<const Function>(std::move(fn)) : nullptr;
        cell_->fn = installed;
        return HookHandle([cell = std::weak_ptr<Cell>(cell_), installed = std::weak_ptr<const Function>(installed)] {
            auto c = cell.lock();
            if (c && c->fn && c->fn == installed.lock()) c->fn.reset();
        });
    }

    explicit operator bool() const { return bool(cell_->fn); }

    // The function stays alive for the whole call even when the call removes
    // or replaces it.
    R operator()(Args... args) const {
        auto fn = cell_->fn;
        if (!fn) throw std::bad_function_call();
        return (*fn)(std::forward<Args>(args)...);
    }

private:
    struct Cell {
        std::shared_ptr<const Function> fn;
    };
    std::shared_ptr<Cell> cell_ = std::make_shared<Cell>();
};

} // namespace plat
