// A value or an error. Errors cross module boundaries as values, never as exceptions.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace tavrin {

template <class E>
struct Err {
    E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
public:
    Result(const T& v) : v_(std::in_place_index<0>, v) {}
    Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
    template <class E2>
        requires std::is_constructible_v<E, E2&&>
    Result(Err<E2>&& e) : v_(std::in_place_index<1>, Err<E>{E(std::move(e.error))}) {}
    template <class E2>
        requires std::is_constructible_v<E, const E2&>
    Result(const Err<E2>& e) : v_(std::in_place_index<1>, Err<E>{E(e.error)}) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    E& error() & { return std::get<1>(v_).error; }
    const E& error() const& { return std::get<1>(v_).error; }
    E&& error() && { return std::get<1>(std::move(v_)).error; }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

private:
    std::variant<T, Err<E>> v_;
};

// Success without a value.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class E>
using Status = Result<Unit, E>;

inline constexpr Unit ok_unit{};

}  // namespace tavrin
