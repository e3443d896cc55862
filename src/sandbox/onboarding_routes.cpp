/*
 * Serves the shop-certification flow: lookups for regions, salesmen, modules, option lists and
 * markets, a query of the merchant's stored application, and the submit that checks and stores it.
 * All state lives in server collections, with applications kept in an object keyed by user id that
 * storedCertification reads and setCertificationStatus edits. Every handler checks signing and
 * parses "jsonData" first, and the query and submit also need a signed-in merchant. A submit saves
 * its raw jsonData for lastCertificationSubmit, runs under a mutex, checks rules in a fixed order,
 * writes the record and only then uses up the phone's code.
 */
#include "sandbox/onboarding_routes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sandbox/account_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_api/request_rules.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// Holds only the latest raw submit text, overwritten by each submit that passes signing, even one
// that later fails.
constexpr const char* kLastSubmitCollection = "last_certification_submit";

// The request keys of the application photos.
constexpr const char* kCertificationPhotoKeys[] = {
    "businessLicenseImage",       "frontdoorPath",      "shopDisplayPath",         "productionLicenseImage",
    "proxyAuthorizationImage",    "trademarkRegistrationImage", "foodProductionPath", "cosmeticsProductionPath",
    "healthProductionPath",       "wineProductionPath", "grainProductionPath",
};

// Keys that must be non-empty texts, in the order they are checked.
constexpr const char* kRequiredKeys[] = {
    "shopName", "chiefName", "idcardNo", "principal", "shopMode", "businesslicenseno", "businesslicensecomname",
    "plazaId",  "saller",    "province", "address",   "longitude", "latitude", "settlementType",
    "businessLicenseImage", "frontdoorPath", "phone", "code",
};

// The texts of a stored application, in the record's order; those not sent are "".
constexpr const char* kRecordTexts[] = {
    "address",  "province", "city",      "area",     "phone",          "saller",
    "principal", "idcardNo", "trademarkingno", "latitude", "longitude", "businesslicenseno",
    "plazaId",  "chiefName", "shopName", "businesslicensecomname",
};

// Returns the first object whose key text equals the value; non-objects are skipped and a
// non-array list finds nothing.
std::optional<ordered_json> findBy(const ordered_json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return std::nullopt;
    for (const auto& item : list) {
        if (item.is_object() && textOf(item, key) == value) return item;
    }
    return std::nullopt;
}

// Signing, then "jsonData"; absent when the request may go on.
std::optional<Reply> readRequest(Server& server, const Request& request, ordered_json& params) {
    if (auto failure = server.checkSigning(request)) return failure;
    return jsonData(request, params);
}

// The option's value, or nothing when the list has no such key.
std::optional<std::string> optionValue(const Server& server, const char* list, const std::string& key) {
    // The options collection is an object of named lists, each an array of {"key", "value"}
    // entries; a missing list or key means the option is unknown.
    ordered_json options = server.collection(kOptionsCollection);
    if (!options.is_object() || !options.contains(list)) return std::nullopt;
    auto option = findBy(options[list], "key", key);
    if (!option) return std::nullopt;
    return textOf(*option, "value");
}

std::string moduleName(const Server& server, const std::string& moduleId) {
    // Service modules are searched before wholesale ones, so an id found in both takes the service
    // name; an unknown id gives an empty name.
    for (const char* collection : {kModulesCollection, kWholesaleModulesCollection}) {
        if (auto module = findBy(server.collection(collection), "moduleId", moduleId)) return textOf(*module, "moduleName");
    }
    return {};
}

bool isAlphanumeric(const std::string& text) {
    for (char c : text) {
        // Empty text passes here; an empty businesslicenseno is already rejected by the
        // required-key loop.
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

bool validModules(const ordered_json& modules) {
    // Needs at least one module, each an object with a non-empty "moduleId"; "businessScope" may
    // be absent but must otherwise be a string.
    if (!modules.is_array() || modules.empty()) return false;
    for (const auto& m : modules) {
        if (!m.is_object() || textOf(m, "moduleId").empty()) return false;
        auto scope = m.find("businessScope");
        if (scope != m.end() && !scope->is_string()) return false;
    }
    return true;
}

// The first rule the application breaks, in the order of the rule table after the approved check.
std::optional<Reply> checkApplication(Server& server, const ordered_json& params) {
    // Checked before the required keys, so a bad module list is reported ahead of any missing
    // field.
    if (!validModules(params.value("moduleIds", ordered_json()))) return replyFail("2002", "moduleIds格式错误");
    for (const char* key : kRequiredKeys) {
        if (textOf(params, key).empty()) return replyFail("2001", std::string("缺少参数") + key);
    }
    // Both texts are already non-empty here; this step checks they name known option keys, and an
    // unknown key gets the same "2001" reply as a missing one.
    if (!optionValue(server, kShopModeOptions, textOf(params, "shopMode"))) return replyFail("2001", "缺少参数shopMode");
    if (!optionValue(server, kSettlementOptions, textOf(params, "settlementType"))) {
        return replyFail("2001", "缺少参数settlementType");
    }
    if (!isAlphanumeric(textOf(params, "businesslicenseno"))) return replyFail("2001", "缺少参数businesslicenseno");
    // An unknown market is "2003"; the market is looked up again below because its module list is
    // optional.
    if (!findBy(server.collection(kMarketsCollection), "id", textOf(params, "plazaId"))) {
        return replyFail("2003", "批发商城不存在");
    }
    // A module outside the market's own list cannot be certified there.
    if (auto market = findBy(server.collection(kMarketsCollection), "id", textOf(params, "plazaId"));
        market && market->contains("modules") && (*market)["modules"].is_array()) {
        // A market without a "modules" array accepts any module; with one, each requested moduleId
        // must appear in it as the same string, otherwise "2005".
        const ordered_json& offered = (*market)["modules"];
        for (const auto& m : params["moduleIds"]) {
            if (std::find(offered.begin(), offered.end(), ordered_json(textOf(m, "moduleId"))) == offered.end()) {
                return replyFail("2005", "模块不属于该商城");
            }
        }
    }
    // Optional photos may be left empty, but any path that is sent must be an uploaded file or a
    // seeded image, otherwise "2006" names the key.
    for (const char* key : kCertificationPhotoKeys) {
        const std::string path = textOf(params, key);
        if (path.empty()) continue;
        if (!server.uploads().find(path) && !server.hasSeedImage(path)) {
            return replyFail("2006", std::string("图片不存在:") + key);
        }
    }
    const std::string phone = textOf(params, "phone");
    // The code is compared last, so an application that breaks an earlier rule never reaches it,
    // and the code is used up only after the record is written.
    if (pendingCode(server, phone) != textOf(params, "code")) {
        return replyFail("1004", "验证码错误");
    }
    return std::nullopt;
}

ordered_json applicationRecord(const Server& server, const ordered_json& params) {
    ordered_json record = ordered_json::object();
    for (const char* key : kRecordTexts) record[key] = textOf(params, key);
    const std::string saller = textOf(params, "saller");
    auto market = findBy(server.collection(kMarketsCollection), "id", textOf(params, "plazaId"));
    std::string sellerName;
    // The seller name comes from a seeded salesman with that code, else from the market when
    // "saller" is its proxy code, else it stays empty.
    if (auto salesman = findBy(server.collection(kSalesmenCollection), "salesmanCode", saller)) {
        sellerName = textOf(*salesman, "salesmanName");
    } else if (market && !saller.empty() && textOf(*market, "proxyCode") == saller) {
        sellerName = textOf(*market, "sellerName");
    }
    record["sellerName"] = sellerName;
    record["plazaName"] = market ? textOf(*market, "name") : std::string();
    // Both the chosen key and its display text are stored: "shopModeKey" keeps the sent key and
    // "shopMode" takes the option's value, or "" if it is unknown.
    record["shopModeKey"] = textOf(params, "shopMode");
    record["shopMode"] = optionValue(server, kShopModeOptions, textOf(params, "shopMode")).value_or("");
    record["settlementTypeKey"] = textOf(params, "settlementType");
    record["settlementType"] = optionValue(server, kSettlementOptions, textOf(params, "settlementType")).value_or("");
    ordered_json modules = ordered_json::array();
    for (const auto& m : params["moduleIds"]) {
        const std::string id = textOf(m, "moduleId");
        modules.push_back({{"moduleId", id}, {"moduleName", moduleName(server, id)}, {"businessScope", textOf(m, "businessScope")}});
    }
    record["certModuleList"] = std::move(modules);
    for (const char* key : kCertificationPhotoKeys) record[key] = textOf(params, key);
    // Every new or resubmitted application starts at status "1" with empty info; the submit
    // refuses only an application whose status is "2".
    record["verifyStatus"] = "1";
    record["verifyInfo"] = "";
    return record;
}

// The stored application as the platform answers it: photo paths as full image addresses.
ordered_json answeredRecord(const Server& server, ordered_json record) {
    const std::string base = server.baseUrl(Role::ImageHost);
    for (const char* key : kCertificationPhotoKeys) {
        const std::string path = textOf(record, key);
        // The rfind at 0 is a prefix test: paths already starting with "http" are kept, and others
        // get the image host base put in front.
        if (!path.empty() && path.rfind("http", 0) != 0) record[key] = base + path;
    }
    return record;
}

Reply regionList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    // Returns the regions collection as stored, whatever its shape.
    return replyOk(ordered_json{{"regions", server.collection(kRegionsCollection)}});
}

Reply searchSalesmen(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    // When no seeded salesman has the sent code, the reply is "3001".
    auto salesman = findBy(server.collection(kSalesmenCollection), "salesmanCode", textOf(params, "salesmanCode"));
    if (!salesman) return replyFail("3001", "未找到该业务员");
    return replyOk(ordered_json{{"salesmanName", textOf(*salesman, "salesmanName")},
                                {"salesmanCode", textOf(*salesman, "salesmanCode")}});
}

// Every seeded salesman, in seed order.
Reply salesmenList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    ordered_json salesmen = server.collection(kSalesmenCollection);
    return replyOk(ordered_json{{"salesmen", salesmen.is_array() ? salesmen : ordered_json::array()}});
}

Reply moduleList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    return replyOk(ordered_json{{"categories", server.collection(kModulesCollection)}});
}

Reply selectData(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    ordered_json options = server.collection(kOptionsCollection);
    const std::string code = textOf(params, "code");
    // An unknown or missing option code gives an empty array, not a failure.
    ordered_json data = options.is_object() ? options.value(code, ordered_json::array()) : ordered_json::array();
    return replyOk(ordered_json{{"data", data}});
}

Reply plazaList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    const std::string city = textOf(params, "city"), province = textOf(params, "province");
    ordered_json data = ordered_json::array();
    ordered_json markets = server.collection(kMarketsCollection);
    if (markets.is_array()) {
        for (const auto& m : markets) {
            // Province and city must both match exactly, so sending only a province matches only
            // markets whose city text is the same as the missing value's.
            if (textOf(m, "province") == province && textOf(m, "city") == city) data.push_back(m);
        }
    }
    return replyOk(ordered_json{{"data", data}});
}

Reply certificationQuery(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readRequest(server, request, params)) return *failure;
    auto merchant = signedInMerchant(server, request, params);
    if (!merchant) return *merchant.failure;
    ordered_json stored = storedCertification(server, merchant.userId);
    // "data" is null when the merchant has no stored application.
    return replyOk(ordered_json{{"data", stored.is_object() ? answeredRecord(server, stored) : ordered_json()}});
}

// Submits run one at a time, so a code is used up only once.
Reply certificationSubmit(Server& server, std::mutex& mutex, const Request& request) {
    // Signing is checked before anything is recorded, so an unsigned request leaves the last
    // submit unchanged.
    if (auto failure = server.checkSigning(request)) return *failure;
    const std::string raw = request.field(foundation::kJsonDataField).value_or("");
    // Saved before parsing, so the exact text sent is kept even when it is malformed JSON.
    server.updateCollection(kLastSubmitCollection, [&](ordered_json& last) { last = raw; });
    ordered_json params;
    // jsonData returns a failure reply on error, so parsing succeeded when it returns nothing.
    bool parsed = !jsonData(request, params);
    // The merchant check runs even when parsing failed, using empty params, so a sign-in failure
    // is reported ahead of "2000".
    auto merchant = signedInMerchant(server, request, parsed ? params : ordered_json::object());
    if (!merchant) return *merchant.failure;
    if (!parsed) return replyFail("2000", "参数错误");
    // The lock spans the approved check through the code use-up, so two concurrent submits with
    // one code cannot both pass the code comparison.
    std::lock_guard lock(mutex);
    // Once the stored status is "2" the application is frozen, and only setCertificationStatus
    // sets that status.
    if (textOf(storedCertification(server, merchant.userId), "verifyStatus") == "2") {
        return replyFail("2004", "申请已审核通过，不能修改");
    }
    if (auto failure = checkApplication(server, params)) return *failure;
    ordered_json record = applicationRecord(server, params);
    server.updateCollection(kCertificationsCollection, [&](ordered_json& all) {
        if (!all.is_object()) all = ordered_json::object();
        // The whole record is replaced, so a resubmit drops the earlier verifyInfo and any
        // optional field not sent again.
        all[merchant.userId] = record;
    });
    useUpCode(server, textOf(params, "phone"));
    return replyOk(ordered_json::object(), "提交成功");
}

}  // namespace

void installOnboardingRoutes(Server& server) {
    // Keeps ID card numbers out of the request log.
    server.hideInRequestLog("idcardNo");
    server.route(Role::Service, "POST", onboarding_kit::kRegionListPath,
                 [&server](const Request& r) { return regionList(server, r); });
    server.route(Role::Service, "POST", onboarding_kit::kSearchSalesmenPath,
                 [&server](const Request& r) { return searchSalesmen(server, r); });
    server.route(Role::Service, "POST", onboarding_kit::kSalesmenPath,
                 [&server](const Request& r) { return salesmenList(server, r); });
    server.route(Role::Service, "POST", onboarding_kit::kModuleListPath,
                 [&server](const Request& r) { return moduleList(server, r); });
    server.route(Role::Wholesale, "POST", onboarding_kit::kSelectDataPath,
                 [&server](const Request& r) { return selectData(server, r); });
    server.route(Role::Wholesale, "POST", onboarding_kit::kPlazaListPath,
                 [&server](const Request& r) { return plazaList(server, r); });
    server.route(Role::Wholesale, "POST", onboarding_kit::kCertificationQueryPath,
                 [&server](const Request& r) { return certificationQuery(server, r); });
    // One mutex is shared by every call of the submit route and lives as long as its lambda.
    auto submitMutex = std::make_shared<std::mutex>();
    server.route(Role::Wholesale, "POST", onboarding_kit::kCertificationSubmitPath,
                 [&server, submitMutex](const Request& r) { return certificationSubmit(server, *submitMutex, r); });
}

std::string lastCertificationSubmit(const Server& server) {
    ordered_json last = server.collection(kLastSubmitCollection);
    return last.is_string() ? last.get<std::string>() : std::string();
}

ordered_json storedCertification(const Server& server, const std::string& userId) {
    ordered_json all = server.collection(kCertificationsCollection);
    // Gives JSON null when the user has no entry or the entry is not an object.
    if (!all.is_object() || !all.contains(userId) || !all[userId].is_object()) return nullptr;
    return all[userId];
}

void setCertificationStatus(Server& server, const std::string& userId, const std::string& verifyStatus,
                            const std::string& verifyInfo) {
    server.updateCollection(kCertificationsCollection, [&](ordered_json& all) {
        if (!all.is_object()) all = ordered_json::object();
        // Creates the entry when absent, so a status can be set for a user who never submitted;
        // other fields of an existing record are left as they are.
        if (!all[userId].is_object()) all[userId] = ordered_json::object();
        all[userId]["verifyStatus"] = verifyStatus;
        all[userId]["verifyInfo"] = verifyInfo;
    });
}

}  // namespace sandbox
