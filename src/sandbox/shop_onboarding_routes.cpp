#include "sandbox/shop_onboarding_routes.h"

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "shop_onboarding/endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// The categories of an auto-parts shop; the request has no parameters.
Reply autopartsTypes(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json types = server.collection(kAutopartsTypesCollection);
    return replyOk(ordered_json{{"data", types.is_array() ? types : ordered_json::array()}});
}

}  // namespace

void installShopOnboardingRoutes(Server& server) {
    server.route(Role::Service, "POST", shop_onboarding::kAutopartsTypePath,
                 [&server](const Request& r) { return autopartsTypes(server, r); });
}

}  // namespace sandbox
