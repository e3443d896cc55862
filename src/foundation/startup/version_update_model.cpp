#include "foundation/startup/version_update_model.h"

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> textOf(const nlohmann::ordered_json& reply, const char* key) {
    if (!reply.is_object()) return std::nullopt;
    auto it = reply.find(key);
    if (it == reply.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    if (it->is_number_float()) {
        double value = it->get<double>();
        // Whole numbers read without a fraction, as the phone's number description does.
        if (value == static_cast<double>(static_cast<long long>(value))) return std::to_string(static_cast<long long>(value));
        return it->dump();
    }
    return std::nullopt;
}

}  // namespace

MVVersionUpdateModel MVVersionUpdateModel::fromReply(const nlohmann::ordered_json& reply) {
    MVVersionUpdateModel model;
    model.force = textOf(reply, "force");
    model.ostype = textOf(reply, "ostype");
    model.versionname = textOf(reply, "versionname");
    model.changelog = textOf(reply, "changelog");
    model.title = textOf(reply, "title");
    model.url = textOf(reply, "url");
    model.qrcode = textOf(reply, "qrcode");
    model.versioncode = textOf(reply, "versioncode");
    return model;
}
