#pragma once
// A value behind its own mutex. A holder that fails (throws) while it holds the lock leaves the
// store poisoned for good: from then on every access is refused, and each caller applies its own
// fallback (a writer skips, a reader gives its default).
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace qorvel {

template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T initial) : value_(std::move(initial)) {}

    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // Runs fn(T&) under the lock. Returns false (and runs nothing) when the store is poisoned.
    template <class F>
    bool write(F&& fn) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return false;
        PoisonOnUnwind guard{poisoned_};
        fn(value_);
        guard.armed = false;
        return true;
    }

    // A copy of the value, or nullopt when the store is poisoned.
    std::optional<T> read() const {
        std::lock_guard lock(mutex_);
        if (poisoned_) return std::nullopt;
        return value_;
    }

    // Runs fn(const T&) under the lock and returns its result, or nullopt when poisoned.
    template <class F>
    auto inspect(F&& fn) const -> std::optional<std::invoke_result_t<F, const T&>> {
        std::lock_guard lock(mutex_);
        if (poisoned_) return std::nullopt;
        return fn(value_);
    }

    bool poisoned() const {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    struct PoisonOnUnwind {
        bool& flag;
        bool armed = true;
        ~PoisonOnUnwind() {
            if (armed) flag = true;
        }
    };

    mutable std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

}  // namespace qorvel
