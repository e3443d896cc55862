#pragma once
// The version-check reply. Every field is text; a number in the reply reads as its decimal text.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class MVVersionUpdateModel {
public:
    std::optional<std::string> force;
    std::optional<std::string> ostype;
    std::optional<std::string> versionname;
    std::optional<std::string> changelog;
    std::optional<std::string> title;
    std::optional<std::string> url;
    std::optional<std::string> qrcode;
    std::optional<std::string> versioncode;

    // From the reply's top-level keys of the same names; anything not a text or number stays absent.
    static MVVersionUpdateModel fromReply(const nlohmann::ordered_json& reply);
};
