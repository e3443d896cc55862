#pragma once
// The result of an operation that either succeeds or fails with a reason. Data operations report
// failures this way instead of throwing, so a damaged file or a full disk never takes the app down.
#include <string>
#include <utility>

namespace platform {

class [[nodiscard]] DataResult {
public:
    DataResult() = default;  // success
    static DataResult failure(std::string reason) {
        DataResult o;
        o.error_ = reason.empty() ? std::string("failed") : std::move(reason);
        return o;
    }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    // Empty on success.
    const std::string& error() const { return error_; }

private:
    std::string error_;
};

}  // namespace platform
