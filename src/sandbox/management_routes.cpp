/*
 * Registers the Service-role survey and signed-shop endpoints. Product pages and details read the
 * "survey" collection, an object that maps a module id to an array of products. The two comment
 * endpoints check entries against that collection and append them to their own collections, and
 * the shop list pages "signed_shops" with the newest first. Every handler first checks signing and
 * parses "jsonData" through readParams, and the comment endpoints also need a signed-in merchant.
 * surveySubmissions and singleComments read back what record appended, in arrival order.
 */
#include "sandbox/management_routes.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/operations_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

constexpr const char* kSubmissionsCollection = "survey_submissions";
constexpr const char* kCommentsCollection = "survey_comments";
constexpr std::size_t kSurveyPageSize = 10;
// Fields removed from each product in the list reply only; productDetails returns the product
// whole.
constexpr const char* kListOnly[] = {"productDetails", "imgArray"};

Reply badParameters() { return replyFail("1301", "参数错误"); }

// Signing and "jsonData"; the failure reply when either fails.
std::optional<Reply> readParams(Server& server, const Request& request, ordered_json& params) {
    if (auto failure = server.checkSigning(request)) return failure;
    return jsonData(request, params);
}

// Scans every module's products and returns the first whose "survey" matches, so a survey id
// repeated across modules resolves to the earliest in iteration order; an empty survey never
// matches.
std::optional<ordered_json> findProduct(const Server& server, const std::string& survey) {
    const ordered_json modules = server.collection(kSurveyCollection);
    if (!modules.is_object() || survey.empty()) return std::nullopt;
    for (const auto& [moduleId, products] : modules.items()) {
        if (!products.is_array()) continue;
        for (const auto& product : products) {
            if (textOf(product, "survey") == survey) return product;
        }
    }
    return std::nullopt;
}

void record(Server& server, const char* collection, const ordered_json& entry) {
    // A missing or non-array collection is replaced by an empty array before the append, so the
    // first record starts the list.
    server.updateCollection(collection, [&](ordered_json& list) {
        if (!list.is_array()) list = ordered_json::array();
        list.push_back(entry);
    });
}

Reply productList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readParams(server, request, params)) return *failure;
    const ordered_json page = params.value("page", ordered_json());
    if (!page.is_string()) return badParameters();
    const std::string& text = page.get_ref<const std::string&>();
    // Allowing at most nine digits keeps stoul and the multiplication by the page size in range.
    // The page is zero-based, so "2" yields products 20 to 29.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return badParameters();
    }
    const std::size_t first = std::stoul(text) * kSurveyPageSize;
    const ordered_json modules = server.collection(kSurveyCollection);
    const std::string moduleId = textOf(params, "moduleId");
    ordered_json list = ordered_json::array();
    // An unknown module or a page past the end yields an empty "categories" array, not a failure.
    if (modules.is_object() && modules.contains(moduleId) && modules[moduleId].is_array()) {
        const ordered_json& products = modules[moduleId];
        for (std::size_t i = first; i < products.size() && i < first + kSurveyPageSize; ++i) {
            ordered_json product = products[i];
            for (const char* key : kListOnly) product.erase(key);
            list.push_back(product);
        }
    }
    return replyOk(ordered_json{{"categories", list}});
}

Reply productDetails(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readParams(server, request, params)) return *failure;
    auto product = findProduct(server, textOf(params, "survey"));
    if (!product) return replyFail("3001", "商品不存在");
    return replyOk(ordered_json{{"categories", *product}});
}

bool isFlag(const ordered_json& value) { return value.is_string() && (value == "0" || value == "1"); }

Reply submitComment(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readParams(server, request, params)) return *failure;
    auto merchant = signedInMerchant(server, request, params);
    if (!merchant) return *merchant.failure;
    // One "3002" reply covers every malformed entry; the first bad entry ends the check and
    // nothing is recorded. An empty "array" passes the loop and is still recorded.
    const Reply incomplete = replyFail("3002", "调研数据不完整");
    const ordered_json entries = params.value("array", ordered_json());
    if (!entries.is_array()) return incomplete;
    for (const auto& entry : entries) {
        if (!entry.is_object()) return incomplete;
        const ordered_json level = entry.value("commentLevel", ordered_json());
        // Here the level must be a one-character string from "0" to "5", while the single-comment
        // endpoint wants a JSON integer.
        if (!level.is_string() || level.get<std::string>().size() != 1 || level.get<std::string>()[0] < '0' ||
            level.get<std::string>()[0] > '5') {
            return incomplete;
        }
        for (const char* key : {"orderSatisfaction", "retailSatisfaction", "rebateSatisfaction"}) {
            if (!isFlag(entry.value(key, ordered_json()))) return incomplete;
        }
        if (!findProduct(server, textOf(entry, "survey"))) return incomplete;
    }
    record(server, kSubmissionsCollection, ordered_json{{"userId", merchant.userId}, {"array", entries}});
    return replyOk(ordered_json::object(), "提交成功");
}

Reply submitSingleComment(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readParams(server, request, params)) return *failure;
    auto merchant = signedInMerchant(server, request, params);
    if (!merchant) return *merchant.failure;
    const ordered_json level = params.value("commentLevel", ordered_json());
    // The level must be a JSON integer from 0 to 5; the string "3" fails with "3003".
    if (!level.is_number_integer() || level.get<long long>() < 0 || level.get<long long>() > 5) {
        return replyFail("3003", "评分格式错误");
    }
    const std::string survey = textOf(params, "survey");
    // A missing or empty "survey" also ends here, because findProduct never matches an empty id.
    if (!findProduct(server, survey)) return replyFail("3001", "商品不存在");
    record(server, kCommentsCollection,
           ordered_json{{"userId", merchant.userId},
                        {"survey", survey},
                        {"commentContent", textOf(params, "commentContent")},
                        {"commentLevel", level}});
    return replyOk(ordered_json::object(), "提交成功");
}

Reply shopList(Server& server, const Request& request) {
    ordered_json params;
    if (auto failure = readParams(server, request, params)) return *failure;
    const ordered_json startPage = params.value("startPage", ordered_json());
    const ordered_json pageSize = params.value("pageSize", ordered_json());
    if (!startPage.is_number_integer() || !pageSize.is_number_integer()) return badParameters();
    const long long page = startPage.get<long long>();
    const long long size = pageSize.get<long long>();
    // The page is one-based here, unlike productList. The caps keep (page - 1) * size at or below
    // 999999 * 100.
    if (page < 1 || size < 1 || size > 100 || page > 1000000) return badParameters();
    std::vector<ordered_json> shops;
    for (const auto& shop : server.collection(kSignedShopsCollection)) shops.push_back(shop);
    // The stable sort keeps seed order among equal "createdTime" texts. The comparison is on text,
    // so newest-first holds only when timestamps share one fixed-width sortable form.
    std::stable_sort(shops.begin(), shops.end(), [](const ordered_json& a, const ordered_json& b) {
        return textOf(a, "createdTime") > textOf(b, "createdTime");
    });
    ordered_json list = ordered_json::array();
    const auto first = static_cast<std::size_t>((page - 1) * size);
    for (std::size_t i = first; i < shops.size() && i < first + static_cast<std::size_t>(size); ++i) list.push_back(shops[i]);
    // "total" counts every shop, not just this page: 23 shops with pageSize 10 and startPage 3
    // give three entries and a total of 23.
    return replyOk(ordered_json{{"data", ordered_json{{"list", list}, {"total", shops.size()}}}});
}

// Copies the entries out; a non-array collection gives an empty vector.
std::vector<ordered_json> recorded(const Server& server, const char* collection) {
    std::vector<ordered_json> out;
    const ordered_json list = server.collection(collection);
    if (list.is_array()) {
        for (const auto& entry : list) out.push_back(entry);
    }
    return out;
}

}  // namespace

void installManagementRoutes(Server& server) {
    // Each handler captures the server by reference, so the Server must outlive its routes.
    server.route(Role::Service, "POST", operations::kSurveyProductListPath,
                 [&server](const Request& request) { return productList(server, request); });
    server.route(Role::Service, "POST", operations::kProductDetailsPath,
                 [&server](const Request& request) { return productDetails(server, request); });
    server.route(Role::Service, "POST", operations::kSubmitCommentPath,
                 [&server](const Request& request) { return submitComment(server, request); });
    server.route(Role::Service, "POST", operations::kSubmitSingleCommentPath,
                 [&server](const Request& request) { return submitSingleComment(server, request); });
    server.route(Role::Service, "POST", operations::kSignedShopListPath,
                 [&server](const Request& request) { return shopList(server, request); });
}

std::vector<ordered_json> surveySubmissions(const Server& server) { return recorded(server, kSubmissionsCollection); }

std::vector<ordered_json> singleComments(const Server& server) { return recorded(server, kCommentsCollection); }

}  // namespace sandbox
