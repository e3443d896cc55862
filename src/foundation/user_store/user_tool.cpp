#include "foundation/user_store/user_tool.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "foundation/helpers/string_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/defaults_keys.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/crypto/digest.h"
#include "platform/data/archive.h"
#include "platform/data/defaults.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"
#include "platform/services/push_client.h"
#include "platform/ui/progress_hud.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"
#include "service_api/reply_envelope.h"

using nlohmann::ordered_json;

namespace {

// One per environment. Its lock serialises every read, write and removal of the store's files: the
// password-reset screen reads the store from a global queue while the main thread writes it.
struct UserStore {
    static std::shared_ptr<UserStore> create(platform::Environment&) { return std::make_shared<UserStore>(); }
    std::recursive_mutex mutex;
    // A log-out ended the session but could not save the defaults without the digest: it may be tried again.
    bool forgettingUnsaved = false;
    // The merchant's record as the session knows it, while the disk has not taken its last save (full):
    // readers get it, and the next save writes it with its own change.
    std::optional<LoginMember> unsaved;
};

UserStore& store() { return platform::env().get<UserStore>(); }
std::recursive_mutex& storeMutex() { return store().mutex; }

template <class T>
std::optional<T> readRecord(const char* file) {
    std::lock_guard lock(storeMutex());
    auto read = platform::unarchive(file);
    if (read.missing) return std::nullopt;
    if (read.unreadable) {
        // Not opened (no permission, a link, not a file): its content is unknown, so it is left alone
        // and counts as nothing stored.
        platform::logLine(std::string(file) + " could not be opened and was left alone");
        return std::nullopt;
    }
    std::optional<T> record;
    if (read.value) record = T::fields().fromArchive(*read.value);
    if (!record) {
        // A damaged or foreign file counts as nothing stored; it is removed so it cannot linger.
        auto removed = platform::files().remove(file);
        platform::logLine(std::string(file) + (removed ? " could not be read and was removed"
                                                       : " could not be read, and removing it failed"));
    }
    return record;
}

template <class T>
bool writeRecord(const char* file, const T& record) {
    std::lock_guard lock(storeMutex());
    auto outcome = platform::archive(file, T::fields().toArchive(record));
    if (!outcome) platform::logLine(std::string(file) + " could not be written");
    return outcome.ok();
}

bool removeRecord(const char* file) {
    std::lock_guard lock(storeMutex());
    if (platform::files().remove(file)) return true;
    platform::logLine(std::string(file) + " could not be removed");
    return false;
}

// Once the merchant's record is on the disk, the disk is what readers get again.
bool writeUser(const LoginMember& member) {
    std::lock_guard lock(storeMutex());
    if (!writeRecord(UserTool::kUserFile, member)) return false;
    store().unsaved.reset();
    return true;
}

void bindAliasOf(const LoginMember& member) {
    std::string id = member.userId.value_or("");
    // An empty alias would clear the binding instead.
    if (!id.empty()) UserTool::setPushAlias(id);
}

}  // namespace

const platform::Fields<LoginMember>& LoginMember::fields() {
    static const auto table = platform::Fields<LoginMember>("LoginMember")
                                  .lenient("setPayPassword", &LoginMember::setPayPassword)
                                  .lenient("token", &LoginMember::token, "sessionId")
                                  .lenient("userId", &LoginMember::userId)
                                  .lenient("sessionId", &LoginMember::sessionId)
                                  .lenient("shopType", &LoginMember::shopType)
                                  .lenient("isOnlineSign", &LoginMember::isOnlineSign)
                                  .lenient("userImage", &LoginMember::userImage)
                                  .lenient("nickName", &LoginMember::nickName)
                                  .lenient("phone", &LoginMember::phone)
                                  .lenient("pw", &LoginMember::pw)
                                  .field("isDriver", &LoginMember::isDriver)
                                  .lenient("balance", &LoginMember::balance)
                                  .lenient("discount", &LoginMember::discount)
                                  .lenient("image", &LoginMember::image)
                                  .lenient("payment", &LoginMember::payment)
                                  .lenient("receipt", &LoginMember::receipt)
                                  .lenient("deliver", &LoginMember::deliver);
    return table;
}

LoginMember LoginMember::fromReply(const ordered_json& reply) { return fields().fromJson(reply); }

const platform::Fields<CartMember>& CartMember::fields() {
    static const auto table = platform::Fields<CartMember>("CartMember")
                                  .field("driverId", &CartMember::driverId)
                                  .field("userId", &CartMember::userId)
                                  .field("name", &CartMember::name)
                                  .field("phone", &CartMember::phone)
                                  .field("address", &CartMember::address)
                                  .field("companyId", &CartMember::companyId)
                                  .field("companyName", &CartMember::companyName)
                                  .field("driverType", &CartMember::driverType)
                                  .field("idCard", &CartMember::idCard)
                                  .field("idCardImage1", &CartMember::idCardImage1)
                                  .field("idCardImage2", &CartMember::idCardImage2)
                                  .field("licence", &CartMember::licence)
                                  .field("licenceImage", &CartMember::licenceImage)
                                  .field("longitude", &CartMember::longitude)
                                  .field("latitude", &CartMember::latitude)
                                  .field("city", &CartMember::city)
                                  .field("status", &CartMember::status)
                                  .field("verifiedInfo", &CartMember::verifiedInfo);
    return table;
}

const platform::Fields<CartMessageMember>& CartMessageMember::fields() {
    static const auto table = platform::Fields<CartMessageMember>("CartMessageMember")
                                  .field("carId", &CartMessageMember::carId)
                                  .field("driverId", &CartMessageMember::driverId)
                                  .field("region", &CartMessageMember::region)
                                  .field("carNumber", &CartMessageMember::carNumber)
                                  .field("carType", &CartMessageMember::carType)
                                  .field("carSize", &CartMessageMember::carSize)
                                  .field("saller", &CartMessageMember::saller)
                                  .field("drivingImage", &CartMessageMember::drivingImage)
                                  .field("carImage", &CartMessageMember::carImage)
                                  .field("peopleImage", &CartMessageMember::peopleImage)
                                  .field("status", &CartMessageMember::status)
                                  .field("verifiedInfo", &CartMessageMember::verifiedInfo);
    return table;
}

bool UserTool::addUser(const std::optional<LoginMember>& member) {
    // Storing nothing would sign the merchant out silently; it changes nothing instead.
    if (!member) return false;
    bool newMerchant, written;
    {
        std::lock_guard lock(storeMutex());
        auto previous = user();
        newMerchant = !previous || previous->userId != member->userId;
        written = writeUser(*member);
        if (!written) {
            // The service has taken the change already: the session goes on with it, as the defaults do with
            // a value they could not save.
            store().unsaved = *member;
            platform::logLine(std::string(kUserFile) + ": the record is held for this session until a save writes it");
        }
    }
    if (newMerchant) bindAliasOf(*member);
    return written;
}

std::optional<LoginMember> UserTool::user() {
    std::lock_guard lock(storeMutex());
    if (store().unsaved) return store().unsaved;
    return readRecord<LoginMember>(kUserFile);
}

void UserTool::removeUser() {
    std::lock_guard lock(storeMutex());
    // Whether it is on the disk or held only here: once the file is gone, so is the record.
    if (removeRecord(kUserFile)) store().unsaved.reset();
}

void UserTool::addCart(const std::optional<CartMember>& cart) {
    if (cart) writeRecord(kCartFile, *cart);
}
std::optional<CartMember> UserTool::cart() { return readRecord<CartMember>(kCartFile); }
void UserTool::removeCart() { removeRecord(kCartFile); }

void UserTool::addCartMessage(const std::optional<CartMessageMember>& message) {
    if (message) writeRecord(kCartMessageFile, *message);
}
std::optional<CartMessageMember> UserTool::cartMessage() { return readRecord<CartMessageMember>(kCartMessageFile); }
void UserTool::removeCartMessage() { removeRecord(kCartMessageFile); }

void UserTool::setPushAlias(const std::string& alias) {
    platform::env().get<platform::services::PushClient>().bindAlias(
        alias, {}, [](int code, const std::vector<std::string>& tags, const std::string& boundAlias) {
            std::string tagText = "(";
            for (std::size_t i = 0; i < tags.size(); ++i) tagText += (i ? "," : "") + tags[i];
            tagText += ")";
            platform::logLine(std::to_string(code) + "-" + tagText + "-" + boundAlias);
        });
}

namespace {

// What a log-out forgets besides the record: the digest and the picture in the defaults, and the kept copies
// and leftovers that may hold secrets. False when the defaults could not be saved without them.
bool forgetSecrets() {
    auto& defaults = platform::defaults();
    if (defaults.contains(foundation::kUserImage)) defaults.remove(foundation::kUserImage);
    if (defaults.contains(foundation::kPwStr)) defaults.remove(foundation::kPwStr);
    // Gone from memory either way; an unsaved removal is retried with the next change.
    const bool saved = defaults.synchronize().ok();
    // Kept copies of damaged files may still hold the digest or the record.
    auto& files = platform::files();
    for (std::string kept : {std::string(platform::Defaults::kFileName), std::string(UserTool::kUserFile)}) {
        kept += platform::Defaults::kBadSuffix;
        if (auto removed = files.remove(kept); !removed) platform::logLine(removed.error());
    }
    // And so may the temporary file of a write that a crash cut short.
    files.removeLeftoverTemporaries();
    std::lock_guard lock(storeMutex());
    store().forgettingUnsaved = !saved;
    return saved;
}

}  // namespace

bool UserTool::canLogOut() {
    std::lock_guard lock(storeMutex());
    return store().forgettingUnsaved || user();
}

void UserTool::logOut(LogOutCompletion completion) {
    if (!canLogOut()) return;
    auto& hud = platform::ui::hud();
    const bool signedIn = user().has_value();
    if (signedIn) {
        // The record goes first, and the digest after it: a removal needs no space, so even on a full disk
        // the session ends here, and a digest the defaults still hold on disk is then one without a record,
        // which the next launch forgets (finishUnsavedLogOut).
        removeUser();
        if (user()) {
            hud.showError(kLogOutFailed);
            if (completion) completion(false);
            return;
        }
        setPushAlias("");
        if (cart()) removeCart();
        if (cartMessage()) removeCartMessage();
    }
    // Success is claimed only once the digest is gone from the disk too.
    const bool forgotten = forgetSecrets();
    if (forgotten) {
        hud.showSuccess("已经退出帐号");
    } else {
        hud.showError(kLogOutFailed);
    }
    if (signedIn) platform::notifications().post(foundation::kLogoutNotification);
    if (completion) completion(forgotten);
}

void UserTool::finishUnsavedLogOut() {
    auto& defaults = platform::defaults();
    if (user() || (!defaults.contains(foundation::kPwStr) && !defaults.contains(foundation::kUserImage))) return;
    platform::logLine("no merchant is signed in: forgetting the stored password digest and picture");
    (void)forgetSecrets();  // a failed write is logged, and retried with the next change and the next launch
}

LoginOutcome UserTool::applyLoginReply(const ordered_json& sent, const ordered_json& reply) {
    std::string phone = NSStringHelpers::nullWithStr(sent, "phone");
    std::string password = NSStringHelpers::nullWithStr(sent, "password");
    auto& defaults = platform::defaults();
    defaults.setText(foundation::kPhoneStr, phone);
    defaults.setText(foundation::kPwStr, password);

    LoginOutcome outcome;
    // The silent log-in of the next launch needs both; a store that cannot keep them fails the log-in.
    outcome.saved = defaults.synchronize().ok();
    outcome.record = LoginMember::fromReply(reply);
    outcome.record.phone = phone;
    outcome.userId = NSStringHelpers::nullWithStr(outcome.record.userId);
    if (!outcome.saved) {
        outcome.message = kRecordSaveFailed;
    } else if (NSStringHelpers::nullWithStr(outcome.record.isOnlineSign) == "0") {
        // Not yet settled in: the agreement screen stores the record once the agreement is signed.
        outcome.isSettleIn = true;
        outcome.message = "入驻," + outcome.userId;
        outcome.shopType = NSStringHelpers::nullWithStr(outcome.record.shopType);
    } else if (!writeUser(outcome.record)) {
        outcome.saved = false;
        outcome.message = kRecordSaveFailed;
    } else {
        bindAliasOf(outcome.record);
        outcome.message = foundation::replyDesc(reply);
    }
    return outcome;
}

void UserTool::loginWithUserName(const std::optional<std::string>& phone, const std::optional<std::string>& password,
                                 LoginCompletion complete) {
    if (!phone || !password) return;
    ordered_json sent = {{"phone", *phone}, {"password", *password}};
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + foundation::kLoginPath, false, MVManageTool::tranformParameter(sent),
        [sent, complete](const ordered_json& reply) {
            auto outcome = applyLoginReply(sent, reply);
            if (!outcome.saved) {
                if (complete) complete(false, outcome.message, std::string(kCodeSaveFailed), std::nullopt);
                return;
            }
            if (complete) complete(true, outcome.message, outcome.shopType, outcome.record);
        },
        [complete](const foundation::ServiceFailure& failure) {
            if (complete) complete(false, failure.message, failure.code, std::nullopt);
        });
}

std::string UserTool::md5(const std::string& text) { return platform::md5Hex(text); }

std::string UserTool::useBase64WithPayPassword(const std::string& payPassword) {
    return platform::base64Encode(foundation::config().payPasswordSalt() + md5(payPassword), true);
}
