#pragma once
// The version-check reply. Every field is a lenient text: a number in the reply reads as the phone
// prints it ("12", "4.5", "1e+20").
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {
template <class T>
class Fields;
}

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

    static const platform::Fields<MVVersionUpdateModel>& fields();
    // From the reply's top-level keys of the same names.
    static MVVersionUpdateModel fromReply(const nlohmann::ordered_json& reply);
};
