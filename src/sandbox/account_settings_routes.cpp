/*
 * Serves the account-settings routes: profile reads and edits, the login-password check, the
 * pay-password check and update, the SMS-code check and the phone change. Most handlers go through
 * signedIn, which checks signing, parses the JSON data and resolves the signed-in merchant;
 * equalsSms checks only signing and data. Handlers that check a stored value and then change it
 * run under one shared mutex. A pay-password update is gated by a grant in the grants collection,
 * which a passed pay-password or SMS check sets and the update clears.
 */
#include "sandbox/account_settings_routes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

#include "platform/crypto/digest.h"
#include "sandbox/account_routes.h"
#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "sandbox/signed_in.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"

namespace sandbox {

namespace {

using nlohmann::ordered_json;

// Check-then-change requests (grants, codes, phones) run one at a time.
struct SettingsState {
    std::mutex mutex;
};

// Exactly 32 characters of 0-9 and a-f; upper-case hex is refused.
bool isLowerHex32(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The merchant row with this user id, as a copy; null when there is none.
ordered_json merchantById(Server& server, const std::string& userId) {
    // The search runs on a copy of the collection, so edits to the returned row do not reach the
    // store; updateMerchant is the way to change a row.
    ordered_json merchants = server.collection(kMerchantsCollection);
    if (!merchants.is_array()) return nullptr;
    for (const auto& m : merchants) {
        if (m.is_object() && textOf(m, "userId") == userId) return m;
    }
    return nullptr;
}

// Edits every object row carrying the user id inside the server's update of the collection; a
// non-array collection is left as it is.
void updateMerchant(Server& server, const std::string& userId, const std::function<void(ordered_json&)>& edit) {
    server.updateCollection(kMerchantsCollection, [&](ordered_json& merchants) {
        if (!merchants.is_array()) return;
        for (auto& m : merchants) {
            if (m.is_object() && textOf(m, "userId") == userId) edit(m);
        }
    });
}

// The hex digits of an encoded pay password, or nothing when the encoding is not the client's.
std::optional<std::string> payPasswordDigest(const std::string& encoded) {
    // Example: with a 6-byte salt, the decoded bytes must be exactly 38 long, start with the salt
    // and end in 32 lower-case hex digits; anything else, including text that is not Base64, gives
    // nothing.
    auto decoded = platform::base64Decode(encoded);
    const std::string salt = foundation::config().payPasswordSalt();
    if (!decoded || decoded->size() != salt.size() + 32 || decoded->compare(0, salt.size(), salt) != 0) return std::nullopt;
    std::string digest = decoded->substr(salt.size());
    if (!isLowerHex32(digest)) return std::nullopt;
    return digest;
}

void setGrant(Server& server, const std::string& userId, bool granted) {
    server.updateCollection(kPayGrantsCollection, [&](ordered_json& grants) {
        if (!grants.is_object()) grants = ordered_json::object();
        // Granting sets the user's key and revoking erases it, so a missing key means no grant.
        if (granted) {
            grants[userId] = true;
        } else {
            grants.erase(userId);
        }
    });
}

bool hasGrant(Server& server, const std::string& userId) {
    ordered_json grants = server.collection(kPayGrantsCollection);
    // Only the key's presence counts, not its value.
    return grants.is_object() && grants.contains(userId);
}

// The signed-in check after the signing headers and "jsonData"; the request's parameters in params.
std::optional<Reply> signedIn(Server& server, const Request& request, ordered_json& params, std::string& userId) {
    if (auto failure = server.checkSigning(request)) return failure;
    if (auto failure = jsonData(request, params)) return failure;
    // A failure from the signed-in lookup is returned as it is; on success only the user id is
    // kept.
    auto merchant = signedInMerchant(server, request, params);
    if (!merchant) return merchant.failure;
    userId = merchant.userId;
    return std::nullopt;
}

// 1 to 20 characters after trimming, each Han, an ASCII letter, a digit or "_".
std::optional<std::string> validNickname(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    // Empty or all-blank text fails here.
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::nullopt;
    std::string trimmed = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(trimmed.data());
    const auto length = static_cast<int32_t>(trimmed.size());
    int32_t i = 0;
    int characters = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT advances i past one whole code point and gives a negative value for ill-formed
        // UTF-8, which fails the name.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return std::nullopt;
        bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        UErrorCode error = U_ZERO_ERROR;
        // The script lookup runs only for non-ASCII code points, and an ICU error counts as not
        // Han.
        bool han = !ascii && uscript_getScript(c, &error) == USCRIPT_HAN && U_SUCCESS(error);
        if (!ascii && !han) return std::nullopt;
        // Code points are counted after trimming. Example: "  张三_a1 " trims to "张三_a1", which is
        // five characters and passes; a twenty-first character fails.
        if (++characters > 20) return std::nullopt;
    }
    return trimmed;
}

Reply personInfo(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    ordered_json merchant = merchantById(server, userId);
    // A valid session whose merchant row is gone is answered as signed out.
    if (!merchant.is_object()) return replyFail(kResultSignedOut, kSignedOutDesc);
    return replyOk(ordered_json{{"userImage", textOf(merchant, "userImage")}, {"userNickName", textOf(merchant, "nickName")}},
                   "");
}

Reply updateUserLogo(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    const std::string path = textOf(params, "path");
    // The path must name a stored upload; the row keeps the path, not the image.
    if (path.empty() || !server.uploads().find(path)) return replyFail("1103", "图片不存在");
    updateMerchant(server, userId, [&](ordered_json& m) { m["userImage"] = path; });
    return replyOk(ordered_json::object(), "");
}

Reply updateNickName(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    auto nickname = validNickname(textOf(params, "newNickName"));
    if (!nickname) return replyFail("1009", "昵称格式不正确");
    updateMerchant(server, userId, [&](ordered_json& m) { m["nickName"] = *nickname; });
    // The trimmed name is both stored and echoed back.
    return replyOk(ordered_json{{"newNickName", *nickname}}, "");
}

Reply isLoginPassword(Server& server, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    ordered_json merchant = merchantById(server, userId);
    const std::string typed = textOf(params, "password");
    // Unlike log-in, this check takes the typed password and compares its MD5 hex with the stored
    // digest; an empty password always fails.
    if (!merchant.is_object() || typed.empty() || platform::md5Hex(typed) != textOf(merchant, "password")) {
        return replyFail("1007", "登录密码错误");
    }
    return replyOk(ordered_json::object(), "");
}

Reply isPayPassword(Server& server, SettingsState& state, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    // The encoding is checked before the lock, so a malformed value fails with 1005 without
    // touching stored state.
    auto digest = payPasswordDigest(textOf(params, "password"));
    if (!digest) return replyFail("1005", "参数错误");
    std::lock_guard lock(state.mutex);
    ordered_json merchant = merchantById(server, userId);
    const std::string stored = merchant.is_object() ? textOf(merchant, "payPassword") : std::string();
    // A merchant with no pay password gets 1010 before any comparison, so an empty stored value is
    // never matched.
    if (stored.empty()) return replyFail("1010", "尚未设置支付密码");
    if (stored != *digest) return replyFail("1008", "支付密码错误");
    // A passed check grants one pay-password update.
    setGrant(server, userId, true);
    return replyOk(ordered_json::object(), "");
}

Reply updatePayPassword(Server& server, SettingsState& state, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    auto digest = payPasswordDigest(textOf(params, "password"));
    if (!digest) return replyFail("1005", "参数错误");
    std::lock_guard lock(state.mutex);
    // The grant is checked here and cleared below under the same lock, so two updates cannot share
    // one grant.
    if (!hasGrant(server, userId)) return replyFail("1012", "请先验证身份");
    updateMerchant(server, userId, [&](ordered_json& m) {
        m["payPassword"] = *digest;
        m["setPayPassword"] = "1";
    });
    // Clearing the grant after the write means each update needs a fresh check.
    setGrant(server, userId, false);
    return replyOk(ordered_json::object(), "");
}

Reply equalsSms(Server& server, SettingsState& state, const Request& request) {
    // No signed-in merchant is needed here: the code alone proves the phone.
    if (auto failure = server.checkSigning(request)) return *failure;
    ordered_json params;
    if (auto failure = jsonData(request, params)) return *failure;
    const std::string phone = textOf(params, "phone"), code = textOf(params, "code");
    std::lock_guard lock(state.mutex);
    // The phone is not validated here, and a wrong or empty code leaves the pending code in place.
    if (code.empty() || pendingCode(server, phone) != code) return replyFail("1004", "验证码错误");
    // The code is used up even when no merchant has this phone, and then no grant is given.
    useUpCode(server, phone);
    ordered_json merchants = server.collection(kMerchantsCollection);
    if (merchants.is_array()) {
        for (const auto& m : merchants) {
            // Every merchant row with this phone gets a grant.
            if (m.is_object() && textOf(m, "phone") == phone) setGrant(server, textOf(m, "userId"), true);
        }
    }
    return replyOk(ordered_json::object(), "");
}

Reply updatePhone(Server& server, SettingsState& state, const Request& request) {
    ordered_json params;
    std::string userId;
    if (auto failure = signedIn(server, request, params, userId)) return *failure;
    const std::string phone = textOf(params, "phone"), code = textOf(params, "code");
    if (!isPhone(phone)) return replyFail("1003", "手机号码格式不正确");
    std::lock_guard lock(state.mutex);
    // The code must be pending for the new phone, not the current one.
    if (code.empty() || pendingCode(server, phone) != code) return replyFail("1004", "验证码错误");
    ordered_json merchants = server.collection(kMerchantsCollection);
    if (merchants.is_array()) {
        for (const auto& m : merchants) {
            // A phone held by another merchant is refused and the code stays pending; the
            // merchant's own current phone passes.
            if (m.is_object() && textOf(m, "phone") == phone && textOf(m, "userId") != userId) {
                return replyFail("1006", "该手机号已注册");
            }
        }
    }
    // The code is used up only after every check has passed.
    useUpCode(server, phone);
    updateMerchant(server, userId, [&](ordered_json& m) { m["phone"] = phone; });
    return replyOk(ordered_json::object(), "");
}

}  // namespace

void installAccountSettingsRoutes(Server& server) {
    auto state = std::make_shared<SettingsState>();
    // Plain routes call the handler directly; locked routes also pass the one shared state, which
    // the captured pointer keeps alive.
    auto plain = [&server](const char* path, Reply (*handler)(Server&, const Request&)) {
        server.route(Role::Service, "POST", path, [&server, handler](const Request& request) { return handler(server, request); });
    };
    auto locked = [&server, state](const char* path, Reply (*handler)(Server&, SettingsState&, const Request&)) {
        server.route(Role::Service, "POST", path,
                     [&server, state, handler](const Request& request) { return handler(server, *state, request); });
    };
    plain(account::kPersonInfoPath, &personInfo);
    plain(account::kUpdateUserLogoPath, &updateUserLogo);
    plain(account::kUpdateNickNamePath, &updateNickName);
    plain(account::kIsLoginPasswordPath, &isLoginPassword);
    locked(account::kIsPayPasswordPath, &isPayPassword);
    locked(account::kUpdatePayPasswordPath, &updatePayPassword);
    locked(account::kEqualsSmsPath, &equalsSms);
    locked(account::kUpdatePhonePath, &updatePhone);
}

}  // namespace sandbox
