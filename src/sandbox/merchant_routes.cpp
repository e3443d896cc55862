#include "sandbox/merchant_routes.h"

#include <atomic>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "foundation/config/app_config.h"
#include "sandbox/agreement_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/version_routes.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

std::string textOf(const ordered_json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool validPhotoType(const std::string& type) {
    if (type.empty()) return false;
    for (char c : type) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

Reply login(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    std::string phone = textOf(params, "phone"), password = textOf(params, "password");
    ordered_json merchants = server.collection("merchants");
    if (merchants.is_array()) {
        for (const auto& m : merchants) {
            if (!m.is_object() || textOf(m, "phone") != phone || textOf(m, "password") != password) continue;
            std::string userId = textOf(m, "userId");
            ordered_json payload = {
                {"userId", userId},
                {"shopType", textOf(m, "shopType")},
                {"isOnlineSign", textOf(m, "isOnlineSign")},
                {"setPayPassword", textOf(m, "setPayPassword")},
                {"nickName", textOf(m, "nickName")},
                {"userImage", ""},
                {"isDriver", false},
                {"sessionId", server.tokens().issue(userId)},
            };
            return replyOk(payload, "登录成功");
        }
    }
    return replyFail("1001", "账号或密码错误");
}

Reply upload(Server& server, std::atomic<int>& counter, const Request& request) {
    std::string type = request.header("type").value_or("");
    if (!validPhotoType(type)) return replyFail("1101", "缺少图片类型");
    if (request.parts.size() != 1 || request.parts[0].name != "files") return replyFail("1102", "图片格式错误");
    const std::string& bytes = request.parts[0].bytes;
    if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8 || static_cast<unsigned char>(bytes[2]) != 0xFF) {
        return replyFail("1102", "图片格式错误");
    }
    std::string path = "/upload/images/" + type + "/" + std::to_string(++counter) + ".jpg";
    server.uploads().saveAt(path, "image/jpeg", bytes);
    return replyOk(ordered_json{{"paths", ordered_json::array({path})}}, "上传成功");
}

}  // namespace

void installMerchantRoutes(Server& server) {
    SigningPolicy policy = server.signing();
    if (policy.appKey.empty()) policy.appKey = foundation::kAppKey;
    if (policy.secret.empty()) policy.secret = foundation::config().headerSecret();
    server.setSigning(policy);

    server.route(Role::Service, "POST", "/app/mvlf_seller_userLogin",
                 [&server](const Request& request) { return login(server, request); });
    auto counter = std::make_shared<std::atomic<int>>(0);
    server.route(Role::ImageHost, "POST", "/upload/uploadImg",
                 [&server, counter](const Request& request) { return upload(server, *counter, request); });
    installVersionRoutes(server);
    installAgreementRoutes(server);
}

}  // namespace sandbox
