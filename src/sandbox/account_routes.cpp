/*
 * Serves the log-in, SMS-code, registration and password-reset routes over the merchants and
 * pending-code collections. Each handler checks the request signing and parses its JSON data
 * before anything else. The code request, registration and reset then take one shared mutex, so
 * checking a pending code and using it up cannot interleave with another of these requests.
 * Registration and reset read the request first, run the common checks in checkAccountRequest
 * under the lock, write the merchant row, and only then use up the code.
 */
#include "sandbox/account_routes.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "service_api/account_endpoints.h"
#include "service_api/foundation_endpoints.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

constexpr const char* kMerchants = kMerchantsCollection;
// The user id given when no stored row has a usable numeric id.
constexpr long long kFirstUserId = 10001;

// The client sends the MD5 hex of the password, never the password itself.
bool isDigest(const std::string& text) {
    // Exactly 32 characters of 0-9 and a-f; upper-case hex is refused.
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A non-array collection knows no phone, and rows that are not objects are skipped.
bool isKnown(const ordered_json& merchants, const std::string& phone) {
    if (!merchants.is_array()) return false;
    for (const auto& m : merchants) {
        if (m.is_object() && textOf(m, "phone") == phone) return true;
    }
    return false;
}

// One past the largest numeric user id.
std::string nextUserId(const ordered_json& merchants) {
    long long next = kFirstUserId;
    if (merchants.is_array()) {
        for (const auto& m : merchants) {
            std::string id = m.is_object() ? textOf(m, "userId") : std::string();
            // Only all-digit ids of 1 to 15 characters count, so std::stoll never sees a
            // non-number and cannot overflow. Example: ids "10001", "10007" and "x9" give "10008";
            // an empty collection gives "10001".
            if (id.empty() || id.size() > 15 || id.find_first_not_of("0123456789") != std::string::npos) continue;
            next = std::max(next, std::stoll(id) + 1);
        }
    }
    return std::to_string(next);
}

// Registration, reset and the code they use run one at a time, so a code is used up only once.
struct AccountState {
    std::mutex mutex;
};

struct AccountRequest {
    std::string phone, password, code;
};

Reply login(Server& server, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    std::string phone = textOf(params, "phone"), password = textOf(params, "password");
    ordered_json merchants = server.collection(kMerchants);
    if (merchants.is_array()) {
        for (const auto& m : merchants) {
            // The stored password is the digest the client sent at registration, so it is compared
            // as text; the first row matching both phone and password wins.
            if (!m.is_object() || textOf(m, "phone") != phone || textOf(m, "password") != password) continue;
            std::string userId = textOf(m, "userId");
            ordered_json payload = {
                {"userId", userId},
                {"shopType", textOf(m, "shopType")},
                {"isOnlineSign", textOf(m, "isOnlineSign")},
                {"setPayPassword", textOf(m, "payPassword").empty() ? "0" : "1"},
                {"nickName", textOf(m, "nickName")},
                {"userImage", textOf(m, "userImage")},
                {"isDriver", false},
                {"sessionId", server.tokens().issue(userId)},
            };
            return replyOk(payload, "登录成功");
        }
    }
    // An unknown phone and a wrong password get the same failure.
    return replyFail("1001", "账号或密码错误");
}

Reply sendSms(Server& server, AccountState& state, const Request& request) {
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    std::string phone = textOf(params, "phone");
    // Only a request with status "CODE" and a well-formed phone gets a code.
    if (textOf(params, "status") != "CODE" || !isPhone(phone)) return replyFail("1003", "手机号码格式不正确");
    std::lock_guard lock(state.mutex);
    // A non-object collection is first replaced by an empty object; a repeated request overwrites
    // the phone's pending code with the same fixed code.
    server.updateCollection(kSmsCodesCollection, [&](ordered_json& codes) {
        if (!codes.is_object()) codes = ordered_json::object();
        codes[phone] = kSmsCode;
    });
    return replyOk(ordered_json::object(), "");
}

// The common checks of registration and reset, in the order the header gives; the caller holds the
// state's lock. Absent when the request may go on.
std::optional<Reply> checkAccountRequest(Server& server, const AccountRequest& account, bool mustBeKnown) {
    if (!isDigest(account.password)) return replyFail("1005", "参数错误");
    bool known = isKnown(server.collection(kMerchants), account.phone);
    if (mustBeKnown && !known) return replyFail("1002", "该手机号未注册");
    if (!mustBeKnown && known) return replyFail("1006", "该手机号已注册");
    // An empty code never passes, whatever is stored for the phone.
    bool pending = !account.code.empty() && pendingCode(server, account.phone) == account.code;
    if (!pending) return replyFail("1004", "验证码错误");
    return std::nullopt;
}

// Parsing happens before the caller takes the lock, so an unsigned or malformed request does not
// wait on it.
std::optional<Reply> readAccountRequest(Server& server, const Request& request, AccountRequest& out) {
    if (auto failure = server.checkSigning(request)) return failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return failure;
    out = {textOf(params, "phone"), textOf(params, "password"), textOf(params, "code")};
    return std::nullopt;
}

Reply registerMerchant(Server& server, AccountState& state, const Request& request) {
    AccountRequest account;
    if (auto failure = readAccountRequest(server, request, account)) return *failure;
    std::lock_guard lock(state.mutex);
    if (auto failure = checkAccountRequest(server, account, false)) return *failure;
    // nextUserId runs on the array before push_back, so it sees only the existing rows.
    server.updateCollection(kMerchants, [&](ordered_json& merchants) {
        if (!merchants.is_array()) merchants = ordered_json::array();
        merchants.push_back({
            {"phone", account.phone},
            {"password", account.password},
            {"userId", nextUserId(merchants)},
            {"shopType", ""},
            {"isOnlineSign", "0"},
            {"setPayPassword", "0"},
            {"nickName", ""},
            {"userImage", ""},
        });
    });
    // The code is dropped only after the row is stored; any earlier failure leaves it pending.
    useUpCode(server, account.phone);
    return replyOk(ordered_json::object(), "");
}

Reply findPassword(Server& server, AccountState& state, const Request& request) {
    AccountRequest account;
    if (auto failure = readAccountRequest(server, request, account)) return *failure;
    std::lock_guard lock(state.mutex);
    if (auto failure = checkAccountRequest(server, account, true)) return *failure;
    // The known-phone check has already passed, so the collection holds a row for this phone;
    // every row with that phone gets the new digest.
    server.updateCollection(kMerchants, [&](ordered_json& merchants) {
        for (auto& m : merchants) {
            if (m.is_object() && textOf(m, "phone") == account.phone) m["password"] = account.password;
        }
    });
    useUpCode(server, account.phone);
    return replyOk(ordered_json::object(), "");
}

}  // namespace

std::string pendingCode(Server& server, const std::string& phone) {
    return textOf(server.collection(kSmsCodesCollection), phone);
}

void useUpCode(Server& server, const std::string& phone) {
    server.updateCollection(kSmsCodesCollection, [&](ordered_json& codes) {
        if (codes.is_object()) codes.erase(phone);
    });
}

void installAccountRoutes(Server& server) {
    // The "code" parameter is masked in the request log for every route.
    server.hideInRequestLog("code");
    // The three locked routes share this state, and their captured copies of the pointer keep it
    // alive; log-in takes no lock.
    auto state = std::make_shared<AccountState>();
    server.route(Role::Service, "POST", foundation::kLoginPath, [&server](const Request& request) { return login(server, request); });
    server.route(Role::Service, "POST", account::kSendSmsPath,
                 [&server, state](const Request& request) { return sendSms(server, *state, request); });
    server.route(Role::Service, "POST", account::kRegisterPath,
                 [&server, state](const Request& request) { return registerMerchant(server, *state, request); });
    server.route(Role::Service, "POST", account::kFindPasswordPath,
                 [&server, state](const Request& request) { return findPassword(server, *state, request); });
}

}  // namespace sandbox
