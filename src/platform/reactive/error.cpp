/*
 * Implements Error: the constructors store a domain, a code and a shared, immutable JSON details
 * object, and description() prefers that object's "description" string over a domain-and-code
 * fallback.
 */
#include "platform/reactive/error.h"

#include <nlohmann/json.hpp>

namespace platform {

Error::Error() : Error(std::string(), 0) {}

// Details default to an empty JSON object rather than null, so userInfo() always has an object to
// return.
Error::Error(std::string domain, long code)
    : domain_(std::move(domain)), code_(code), userInfo_(std::make_shared<const nlohmann::ordered_json>(
                                                   nlohmann::ordered_json::object())) {}

Error::Error(std::string domain, long code, const nlohmann::ordered_json& userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::make_shared<const nlohmann::ordered_json>(userInfo)) {}

const nlohmann::ordered_json& Error::userInfo() const { return *userInfo_; }

std::string Error::description() const {
    // A non-object, a missing key or a non-string value falls through, so Error("x", 2) describes
    // itself as "x 2".
    if (userInfo_->is_object()) {
        auto it = userInfo_->find("description");
        if (it != userInfo_->end() && it->is_string()) return it->get<std::string>();
    }
    return domain_ + " " + std::to_string(code_);
}

}  // namespace platform
