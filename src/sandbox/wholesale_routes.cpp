/*
 * Answers the wholesale role's module-list request for one market from the sandbox's seed
 * collections. The handler checks signing and reads the JSON parameters. It then finds the market
 * whose "id" equals "plazaId" and, for each id in that market's "modules" array, collects the
 * module records whose "moduleId" equals it.
 */
#include "sandbox/wholesale_routes.h"

#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/onboarding_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "service_api/wholesaler_onboarding_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

Reply moduleListByPlaza(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    const std::string plazaId = textOf(params, "plazaId");
    if (plazaId.empty()) return replyFail("2101", "缺少商城编号");
    const ordered_json markets = server.collection(kMarketsCollection);
    const ordered_json modules = server.collection(kWholesaleModulesCollection);
    if (markets.is_array()) {
        for (const auto& market : markets) {
            if (textOf(market, "id") != plazaId) continue;
            // The first matching market ends the search; a market without a "modules" array, or
            // whose ids match no module, still answers an empty array rather than null.
            ordered_json data = ordered_json::array();
            auto ids = market.find("modules");
            if (ids != market.end() && ids->is_array() && modules.is_array()) {
                for (const auto& id : *ids) {
                    // Non-string ids are skipped. An id matched by several module records adds
                    // each of them, and an id listed twice adds its modules twice.
                    if (!id.is_string()) continue;
                    for (const auto& module : modules) {
                        if (textOf(module, "moduleId") == id.get<std::string>()) data.push_back(module);
                    }
                }
            }
            return replyOk(ordered_json{{"data", data}});
        }
    }
    // Reached only when no market matches or the markets collection is not an array.
    return replyOk(ordered_json{{"data", nullptr}});
}

}  // namespace

void installWholesaleRoutes(Server& server) {
    server.route(Role::Wholesale, "POST", wholesaler_onboarding::kModuleListByPlazaPath,
                 [&server](const Request& r) { return moduleListByPlaza(server, r); });
}

}  // namespace sandbox
