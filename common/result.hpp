/*
 * Carries either a value or an error text out of a function, so that failure travels in the return
 * value. A function returns a plain T or err(...), both of which convert implicitly, and its
 * caller tests ok() before reading either side. The macros at the end make that test and return
 * the failure onward, even between different Result types, because take_error() yields a bare
 * Error.
 */
#pragma once
// One way to report failure across the native side: a value or a user-facing error text.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace qorvel {

struct Error {
    std::string text;
};

inline Error err(std::string text) { return Error{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    // Picks the alternative by index, since for T = std::string both have the same type and a
    // choice by type would be ambiguous.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error e) : state_(std::in_place_index<1>, std::move(e.text)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    // Reading the side that is not held throws std::bad_variant_access, here and in error().
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(state_); }
    Error take_error() { return Error{std::get<1>(std::move(state_))}; }

private:
    std::variant<T, std::string> state_;
};

// Success is the empty optional, so `return {};` reports success; error() and take_error() may be
// called only when ok() is false.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error e) : error_(std::move(e.text)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *error_; }
    Error take_error() { return Error{std::move(*error_)}; }

private:
    std::optional<std::string> error_;
};

using Status = Result<void>;

}  // namespace qorvel

// Propagate a failure: `QV_TRY(auto x, expr);` or `QV_TRY_STATUS(expr);`
#define QV_CONCAT_INNER(a, b) a##b
// The extra level lets __LINE__ expand to its number before ## pastes it.
#define QV_CONCAT(a, b) QV_CONCAT_INNER(a, b)
// Expands to several statements so that decl lands in the caller's scope; it therefore needs
// braces under an if, and a line of its own.
#define QV_TRY(decl, expr)                                      \
    auto QV_CONCAT(qv_try_, __LINE__) = (expr);                 \
    if (!QV_CONCAT(qv_try_, __LINE__).ok())                     \
        return QV_CONCAT(qv_try_, __LINE__).take_error();       \
    decl = std::move(QV_CONCAT(qv_try_, __LINE__)).value()
#define QV_TRY_STATUS(expr)                                     \
    do {                                                        \
        auto qv_status_ = (expr);                               \
        if (!qv_status_.ok()) return qv_status_.take_error();   \
    } while (0)
