#pragma once
// An error as signals carry it: a domain, a code and a dictionary of details.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Error {
public:
    Error();
    Error(std::string domain, long code);
    Error(std::string domain, long code, const nlohmann::ordered_json& userInfo);

    const std::string& domain() const { return domain_; }
    long code() const { return code_; }
    // An empty object when none was given.
    const nlohmann::ordered_json& userInfo() const;
    // userInfo's "description" text when it has one, else "<domain> <code>".
    std::string description() const;

private:
    std::string domain_;
    long code_ = 0;
    std::shared_ptr<const nlohmann::ordered_json> userInfo_;
};

}  // namespace platform
