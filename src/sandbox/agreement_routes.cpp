/*
 * Serves the shop-agreement sign route. It checks signing and the JSON data, requires a seller id
 * that names a stored merchant, then a signed-in merchant. It then checks the address and marks
 * the seller's rows as signed with the given location.
 */
#include "sandbox/agreement_routes.h"

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/shop_onboarding_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

Reply signAgreement(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    nlohmann::ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    auto it = params.find("sellerId");
    bool present = it != params.end() &&
                   ((it->is_string() && !it->get<std::string>().empty()) || it->is_number_integer());
    if (!present) return replyFail("001", "缺少商家编号");
    // An integer id is turned into its JSON text, so 10001 and "10001" name the same merchant.
    const std::string sellerId = it->is_string() ? it->get<std::string>() : it->dump();
    bool known = false;
    const ordered_json merchants = server.collection(kMerchantsCollection);
    if (merchants.is_array()) {
        for (const auto& merchant : merchants) known = known || textOf(merchant, "userId") == sellerId;
    }
    if (!known) return replyFail("1202", "商家不存在");
    // The seller id is checked before the signed-in merchant, so an unknown seller gets 1202 even
    // without a session.
    auto signedIn = signedInMerchant(server, request, params);
    if (!signedIn) return *signedIn.failure;
    const std::string longitude = textOf(params, "longitude");
    const std::string latitude = textOf(params, "latitude");
    const std::string place = textOf(params, "detailAddress");
    // The address text must be non-empty and both coordinates must pass isDecimal; the coordinates
    // are stored as the text sent.
    if (place.empty() || !isDecimal(longitude) || !isDecimal(latitude)) return replyFail("1203", "请选择店铺地址");
    server.updateCollection(kMerchantsCollection, [&](ordered_json& all) {
        if (!all.is_array()) return;
        for (auto& merchant : all) {
            // Every row with this user id is marked as signed.
            if (textOf(merchant, "userId") != sellerId) continue;
            merchant["isOnlineSign"] = "1";
            merchant["longitude"] = longitude;
            merchant["latitude"] = latitude;
            merchant["detailAddress"] = place;
        }
    });
    return replyOk(nlohmann::ordered_json::object(), kSignAgreementDesc);
}

}  // namespace

void installAgreementRoutes(Server& server) {
    server.route(Role::Service, "POST", shop_onboarding::kSignInfoPath,
                 [&server](const Request& request) { return signAgreement(server, request); });
}

}  // namespace sandbox
