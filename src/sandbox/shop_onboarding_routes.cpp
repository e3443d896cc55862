/*
 * Serves the shop application endpoints from the server's collections. Each of the six POST routes
 * on the service role runs the signing check first, then reads "jsonData". The application routes
 * also require the signed-in merchant and answer a fixed order of failure codes. Reads copy a
 * collection and scan it. The submit checks the form against the module, the shared form checks,
 * the categories, the salesmen, the stored images and the pending SMS code; it then writes under
 * the store's lock and only then uses the code up. Applications are kept one per (userId,
 * moduleId): a submit replaces the matching record or appends one.
 */
#include "sandbox/shop_onboarding_routes.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/onboarding_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/shop_application_rules.h"
#include "service_api/shop_onboarding_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// The photo fields of the form. The submit checks only those that are non-empty, each against the
// upload store or the seed images.
constexpr const char* kShopPhotoKeys[] = {"trademarkPath", "businessLicensePath", "transportPermitPath",
                                          "doorPath",      "storePath",           "hygieneLicensePath"};

// What the app counts as empty: missing, null, "" or "(null)".
bool emptyValue(const ordered_json& object, const std::string& key) {
    const std::string text = textOf(object, key);
    return text.empty() || text == "(null)";
}

// The categories of an auto-parts shop; the request has no parameters.
Reply autopartsTypes(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json types = server.collection(kAutopartsTypesCollection);
    // A seed that is missing or not an array answers an empty list rather than null, so the client
    // always finds an array under "data".
    return replyOk(ordered_json{{"data", types.is_array() ? types : ordered_json::array()}});
}

Reply modules(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    auto type = params.find("clientType");
    // Only a missing or null clientType fails; any other value, valid or not, gets a success
    // reply.
    if (type == params.end() || type->is_null()) return replyFail("1301", "缺少客户端类型");
    ordered_json list = ordered_json::array();
    // Only the string "1" gets the seeded list. A number 1, any other string or a seed that is not
    // an array yields an empty "modules" array.
    if (type->is_string() && type->get<std::string>() == "1") {
        ordered_json seeded = server.collection(kShopModulesCollection);
        if (seeded.is_array()) list = seeded;
    }
    return replyOk(ordered_json{{"modules", list}});
}

// The seeded module of that id when the endpoint serves it: the auto-parts endpoints only the
// auto-parts module, the general ones every other.
std::optional<ordered_json> moduleFor(const Server& server, const std::string& moduleId, bool autoParts) {
    const ordered_json seeded = server.collection(kShopModulesCollection);
    if (!seeded.is_array()) return std::nullopt;
    for (const auto& module : seeded) {
        // Stops at the first entry with this id. Whether it is the auto-parts module depends on
        // the id alone, so a later duplicate would give the same answer.
        if (textOf(module, "moduleId") != moduleId) continue;
        const bool isAutoParts = moduleId == shop_onboarding::kAutoPartsModuleId;
        // An id served by the other kind of endpoint counts as unknown. For example, the
        // auto-parts module id sent to the general load or submit gets "011".
        if (isAutoParts != autoParts) return std::nullopt;
        return module;
    }
    return std::nullopt;
}

bool sameApplication(const ordered_json& record, const std::string& userId, const std::string& moduleId) {
    return textOf(record, "userId") == userId && textOf(record, "moduleId") == moduleId;
}

std::optional<ordered_json> findApplication(const Server& server, const std::string& userId, const std::string& moduleId) {
    const ordered_json all = server.collection(kShopApplicationsCollection);
    if (!all.is_array()) return std::nullopt;
    // Returns a copy of the first match. A seed holding duplicates for one pair would show only
    // its first.
    for (const auto& record : all) {
        if (sameApplication(record, userId, moduleId)) return record;
    }
    return std::nullopt;
}

Reply loadApplication(Server& server, const Request& request, bool autoParts) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    // Failure order: signing, jsonData, session ("010"), unknown module ("011"), then "006" when
    // this merchant has no application for the module.
    auto merchant = signedInMerchant(server, request, params, replyFail("010", kSignedOutDesc));
    if (!merchant) return *merchant.failure;
    const std::string moduleId = textOf(params, "moduleId");
    if (!moduleFor(server, moduleId, autoParts)) return replyFail("011", "模块不存在");
    auto record = findApplication(server, merchant.userId, moduleId);
    if (!record) return replyFail("006", "暂无入驻申请");
    return replyOk(*record);
}

Reply submitApplication(Server& server, const Request& request, bool autoParts) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    auto merchant = signedInMerchant(server, request, params, replyFail("010", kSignedOutDesc));
    if (!merchant) return *merchant.failure;
    // Compared as text, so clientType must read as "1" before the module or any form field is
    // looked at.
    if (textOf(params, "clientType") != "1") return replyFail("1401", "客户端类型错误");
    const std::string moduleId = textOf(params, "moduleId");
    auto module = moduleFor(server, moduleId, autoParts);
    if (!module) return replyFail("011", "模块不存在");
    // The same checks, in the same order, as the form's own: a client that skips one meets its text.
    const auto& checks = autoParts ? shop_onboarding::autoPartsSubmitChecks() : shop_onboarding::generalSubmitChecks();
    // Stops at the first required field that is empty and answers "1402" with that check's own
    // message. Checks whose required() is false are not enforced here.
    for (const auto& check : checks) {
        if (check.required() && emptyValue(params, check.key)) return replyFail("1402", check.message);
    }
    if (autoParts) {
        bool known = false;
        const ordered_json types = server.collection(kAutopartsTypesCollection);
        if (types.is_array()) {
            // The category must equal the "value" of some seeded type. A missing or non-array seed
            // makes every category unknown ("1403").
            for (const auto& type : types) known = known || textOf(type, "value") == textOf(params, "repairPlantType");
        }
        if (!known) return replyFail("1403", "类别不存在");
    }
    std::string sellerName;
    {
        bool known = false;
        const ordered_json salesmen = server.collection(kSalesmenCollection);
        if (salesmen.is_array()) {
            // Scans every salesman rather than stopping, so with duplicate codes the last match
            // supplies sellerName. No match answers "1404".
            for (const auto& salesman : salesmen) {
                if (textOf(salesman, "salesmanCode") != textOf(params, "seller")) continue;
                known = true;
                sellerName = textOf(salesman, "salesmanName");
            }
        }
        if (!known) return replyFail("1404", "代理商编号不存在");
    }
    for (const char* key : kShopPhotoKeys) {
        const std::string path = textOf(params, key);
        if (path.empty()) continue;
        // A photo path is accepted when the upload store holds it (uploads are cleared by reset)
        // or it names a seed image.
        if (!server.uploads().find(path) && !server.hasSeedImage(path)) return replyFail("1405", "图片地址无效");
    }
    if (!isDecimal(textOf(params, "longitude")) || !isDecimal(textOf(params, "latitude"))) {
        return replyFail("1406", "定位信息无效");
    }
    const std::string phone = textOf(params, "corporatePhone");
    const std::string code = textOf(params, "code");
    // Compared with the code pending for corporatePhone, so the code must have been requested for
    // that same number.
    if (pendingCode(server, phone) != code) return replyFail("1004", "验证码错误");
    // An application whose verifiedStatus is "2" cannot be changed: a resubmit answers "1407". Any
    // other status is overwritten below, set back to "1" with verifiedInfo cleared.
    if (auto earlier = findApplication(server, merchant.userId, moduleId); earlier && textOf(*earlier, "verifiedStatus") == "2") {
        return replyFail("1407", "审核已通过，不可修改资料");
    }
    // The stored record is every parameter as sent plus the fields set here. userId comes from the
    // session, which signedInMerchant already matched against any userId or sellerId the form
    // named.
    ordered_json record = params;
    // The code is used up, not kept with the application.
    record.erase("code");
    record["userId"] = merchant.userId;
    record["sellerName"] = sellerName;
    record["moduleName"] = textOf(*module, "moduleName");
    record["verifiedStatus"] = "1";
    record["verifiedInfo"] = "";
    // Replacing in place keeps one record per (userId, moduleId) and keeps its position. A
    // collection that is not an array is replaced by a new array holding only this record.
    server.updateCollection(kShopApplicationsCollection, [&](ordered_json& all) {
        if (!all.is_array()) all = ordered_json::array();
        for (auto& stored : all) {
            if (sameApplication(stored, merchant.userId, moduleId)) {
                stored = record;
                return;
            }
        }
        all.push_back(record);
    });
    // Runs only after the record is stored, so every failure above leaves the code usable for a
    // retry.
    useUpCode(server, phone);
    return replyOk(ordered_json::object(), "提交成功");
}

}  // namespace

void installShopOnboardingRoutes(Server& server) {
    // The bool argument picks the auto-parts or the general variant of the same handler. Each
    // route matches POST on the service role by exact path.
    server.route(Role::Service, "POST", shop_onboarding::kAutopartsTypePath,
                 [&server](const Request& r) { return autopartsTypes(server, r); });
    server.route(Role::Service, "POST", shop_onboarding::kGetModulePath,
                 [&server](const Request& r) { return modules(server, r); });
    server.route(Role::Service, "POST", shop_onboarding::kAutopartsApplyDataPath,
                 [&server](const Request& r) { return loadApplication(server, r, true); });
    server.route(Role::Service, "POST", shop_onboarding::kSellerApplyDataPath,
                 [&server](const Request& r) { return loadApplication(server, r, false); });
    server.route(Role::Service, "POST", shop_onboarding::kAutopartsApplyPath,
                 [&server](const Request& r) { return submitApplication(server, r, true); });
    server.route(Role::Service, "POST", shop_onboarding::kSellerApplyPath,
                 [&server](const Request& r) { return submitApplication(server, r, false); });
    // Masks "code" in the request log, since the submit's SMS code arrives in jsonData.
    server.hideInRequestLog("code");
}

ordered_json storedShopApplication(const Server& server, const std::string& userId, const std::string& moduleId) {
    // Null rather than an empty object when absent, so a test can tell a missing record from an
    // empty one.
    auto record = findApplication(server, userId, moduleId);
    return record ? *record : ordered_json(nullptr);
}

}  // namespace sandbox
