#include "sandbox/agreement_routes.h"

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "shop_onboarding/endpoints.h"

namespace sandbox {

namespace {

Reply signAgreement(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    nlohmann::ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    auto it = params.find("sellerId");
    bool present = it != params.end() &&
                   ((it->is_string() && !it->get<std::string>().empty()) || it->is_number_integer());
    if (!present) return replyFail("001", "缺少商家编号");
    return replyOk(nlohmann::ordered_json::object(), kSignAgreementDesc);
}

}  // namespace

void installAgreementRoutes(Server& server) {
    server.route(Role::Service, "POST", shop_onboarding::kSignInfoPath,
                 [&server](const Request& request) { return signAgreement(server, request); });
}

}  // namespace sandbox
