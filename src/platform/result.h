#pragma once
// A value or a Spanish error text that can be shown to the user as it stands. Network
// calls and the readers of outside bytes return one instead of throwing, so nothing
// escapes a slot and every failure reaches the user with words.
#include <QString>

#include <optional>
#include <utility>

namespace zel {

template <typename T> class Result {
  public:
    // A value converts to a successful result, so a reader can simply return what it read.
    Result(T value) : value_(std::move(value)) {}
    static Result success(T value) {
        Result r;
        r.value_ = std::move(value);
        return r;
    }
    // `code` is a reason the producer defines for callers that must tell failures
    // apart (a time-out from a refusal, say); the text is what the user reads.
    static Result failure(QString error, int code = -1) {
        Result r;
        r.error_ = std::move(error);
        r.code_ = code;
        return r;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    T valueOr(T fallback) const { return ok() ? *value_ : std::move(fallback); }

    const QString& error() const { return error_; }
    int code() const { return code_; }

  private:
    Result() = default;
    std::optional<T> value_;
    QString error_;
    int code_ = 0;
};

// The outcome of a step that yields nothing but success or a reason.
struct Done {};
using Status = Result<Done>;

inline Status succeeded() {
    return Status::success(Done{});
}

} // namespace zel
