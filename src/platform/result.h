#pragma once
// A value or the Spanish text that says why there is none.
#include <QString>

#include <optional>
#include <utility>

namespace zel {

template <typename T> class Result {
  public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(QString error) {
        Result r;
        r.error_ = std::move(error);
        return r;
    }

    bool ok() const { return value_.has_value(); }
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const QString& error() const { return error_; }

  private:
    Result() = default;
    std::optional<T> value_;
    QString error_;
};

} // namespace zel
