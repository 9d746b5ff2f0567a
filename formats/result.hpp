#pragma once
// How everything in rgbconv fails: as a value, never as an exception.
//
// A `failure` says where it happened (reading, writing, or allocating memory), the file
// and why, in the system's words where the system gave the reason; `system_error` keeps
// the errno it came from. An operation that gives nothing back returns its failure,
// empty when it succeeded (`if (failure f = step()) return f;`); one that gives a value
// returns a `result<T>`, the value or the failure, in the shape of std::expected. What
// the user typed is refused with a reason alone: a `result<T, std::string>`.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace rgbconv {

enum class stage { none, allocation, reading, writing };

struct failure {
    stage where = stage::none;
    std::string file;    // the file that failed; empty for memory, or not yet known
    std::string reason;  // "No such file or directory", "not a regular file", ...
    int system_error = 0;  // the errno behind it, where one was

    explicit operator bool() const { return where != stage::none; }
};

// The failure of file `name` at `where` for an errno value, in the system's words.
failure system_failure(stage where, const std::string& name, int error);

// The failure named for a file, where the layer that failed did not know the name.
inline failure named(failure f, const std::string& name)
{
    if (f && f.file.empty())
        f.file = name;
    return f;
}

template <typename T, typename E = failure>
class [[nodiscard]] result {
public:
    // From a value, or anything that converts to one (a pointer to a derived class).
    template <typename U = T>
        requires(std::is_convertible_v<U &&, T> && !std::is_same_v<std::remove_cvref_t<U>, E> &&
                 !std::is_same_v<std::remove_cvref_t<U>, result>)
    result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value))
    {
    }
    result(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

}  // namespace rgbconv
