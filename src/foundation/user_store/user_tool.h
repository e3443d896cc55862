#pragma once
// The signed-in merchant, kept in "user.data": every read unarchives a fresh copy and a missing file
// means signed out. A save the disk cannot take (full) is held in memory instead: readers get that record
// for the rest of the session, and the next save writes it. Also the log-in reply rule, the silent log-in,
// log-out, the push alias and the password digests.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {
template <class T>
class Fields;
}

struct LoginMember {
    std::optional<std::string> setPayPassword;
    std::optional<std::string> token;  // from the reply's "sessionId"
    std::optional<std::string> userId;
    std::optional<std::string> sessionId;
    std::optional<std::string> shopType;
    std::optional<std::string> isOnlineSign;
    std::optional<std::string> userImage;
    std::optional<std::string> nickName;
    std::optional<std::string> phone;
    std::optional<std::string> pw;
    bool isDriver = false;
    std::optional<std::string> balance;
    std::optional<std::string> discount;
    std::optional<std::string> image;
    std::optional<std::string> payment;
    std::optional<std::string> receipt;
    std::optional<std::string> deliver;

    // Texts: a number gives its decimal text, another non-text value "", null or missing leaves absent.
    static LoginMember fromReply(const nlohmann::ordered_json& reply);
    static const platform::Fields<LoginMember>& fields();
    bool operator==(const LoginMember&) const = default;
};

struct CartMember {
    std::optional<std::string> driverId, userId, name, phone, address, companyId, companyName, driverType, idCard,
        idCardImage1, idCardImage2, licence, licenceImage, longitude, latitude, city, status, verifiedInfo;
    static const platform::Fields<CartMember>& fields();
    bool operator==(const CartMember&) const = default;
};

struct CartMessageMember {
    std::optional<std::string> carId, driverId, region, carNumber, carType, carSize, saller, drivingImage, carImage,
        peopleImage, status, verifiedInfo;
    static const platform::Fields<CartMessageMember>& fields();
    bool operator==(const CartMessageMember&) const = default;
};

// The failure a log-in reports when its record could not be stored.
inline constexpr const char* kRecordSaveFailed = "登录信息保存失败";
// The code that failure carries where a code is passed on (the silent log-in's completion).
inline constexpr const char* kCodeSaveFailed = "-1";
// The failure a log-out reports when the record, or the digest's removal, could not be written.
inline constexpr const char* kLogOutFailed = "退出帐号失败，请重试";

// What the log-in reply rule decided.
struct LoginOutcome {
    // False when the phone, digest or record could not be stored: the log-in failed, and message is
    // kRecordSaveFailed.
    bool saved = true;
    std::string message;
    std::optional<std::string> shopType;  // only for a merchant who still has to settle in
    LoginMember record;
    bool isSettleIn = false;
    std::string userId;
};

class UserTool {
public:
    static constexpr const char* kUserFile = "user.data";
    static constexpr const char* kCartFile = "cart.data";
    static constexpr const char* kCartMessageFile = "cartMessage.data";

    // Archives the record; nothing happens without one. Binds the push alias to its userId when no record
    // was stored or the stored one is another merchant's. When the file cannot be written the failure is
    // logged and the record is held for the session (what user() gives) until a later save writes it: the
    // service has taken the change, so the caller goes on as after a write. True when it is on the disk.
    static bool addUser(const std::optional<LoginMember>& member);
    static std::optional<LoginMember> user();
    // Removes the file and, once it is gone, the record held for the session.
    static void removeUser();

    static void addCart(const std::optional<CartMember>& cart);
    static std::optional<CartMember> cart();
    static void removeCart();
    static void addCartMessage(const std::optional<CartMessageMember>& message);
    static std::optional<CartMessageMember> cartMessage();
    static void removeCartMessage();

    // An empty tag set and the text as the alias; "" clears it.
    static void setPushAlias(const std::string& alias);

    using LogOutCompletion = std::function<void(bool ok)>;
    // Also removes the kept ".bad" copies of the defaults and the record, and temporary files that
    // crashed writes left in the documents folder: any of them may hold secrets. Fails (kLogOutFailed)
    // when the record cannot be removed, changing nothing, or when the defaults cannot be saved without
    // the digest: the session has ended then, and a log-out may be tried again (canLogOut).
    static void logOut(LogOutCompletion completion);
    // A record is stored, or the last log-out could not save the digest's removal.
    static bool canLogOut();
    // At launch, before the silent log-in: the digest and picture the defaults hold without a record are
    // forgotten. A log-out removes the record before them, so they are what one could not save the
    // removal of (or what a log-in or reset left that stored no record): nobody signed in needs them.
    static void finishUnsavedLogOut();

    // (ok, message, shop type or failure code, record)
    using LoginCompletion = std::function<void(bool ok, const std::string& message,
                                               const std::optional<std::string>& shopTypeOrCode,
                                               const std::optional<LoginMember>& member)>;
    // The silent log-in with the stored phone and password digest; nothing happens without both.
    static void loginWithUserName(const std::optional<std::string>& phone, const std::optional<std::string>& password,
                                  LoginCompletion complete);
    // The log-in reply rule, shared by both log-ins. sent holds "phone" and "password".
    static LoginOutcome applyLoginReply(const nlohmann::ordered_json& sent, const nlohmann::ordered_json& reply);

    static std::string md5(const std::string& text);
    static std::string useBase64WithPayPassword(const std::string& payPassword);
};
