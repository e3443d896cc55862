// The sandbox's account-area endpoints through the app's service client: the signed-in check, the
// nickname rule, the login-password check, the pay password's encoding and grants, the SMS proof,
// the avatar and the phone change.
#include "sandbox/account_settings_routes.h"

#include <string>

#include <nlohmann/json.hpp>

#include "foundation/user_store/user_tool.h"
#include "platform/crypto/digest.h"
#include "sandbox/account_routes.h"
#include "sandbox/sandbox_fixture.h"
#include "sandbox/server.h"
#include "service_api/account_endpoints.h"
#include "service_api/foundation_endpoints.h"

namespace {

using nlohmann::ordered_json;

class AccountSettingsRoutesTest : public testsupport::SandboxTest {
protected:
    // Encodes the digits with UserTool::useBase64WithPayPassword before posting, so the routes get
    // the app's own encoding. The test at 94 and 95 shows that plain digits and a base64 unsalted
    // md5 are both refused.
    std::string pay(const char* path, const std::string& userId, const std::string& digits) {
        return post(path, {{"userId", userId}, {"password", UserTool::useBase64WithPayPassword(digits)}});
    }
    std::string code(const std::string& phone) {
        return post(account::kSendSmsPath, {{"phone", phone}, {"status", "CODE"}});
    }
    // Scans the merchants collection in order and returns the first record whose userId matches.
    // It returns a null json when none does, so callers pass only seeded ids.
    ordered_json merchant(const std::string& userId) {
        for (const auto& m : server->collection(sandbox::kMerchantsCollection)) {
            if (m.value("userId", "") == userId) return m;
        }
        return nullptr;
    }
};

// Each endpoint is tried twice: with no stored user, and with merchant 10002 signed in while the
// body names 10001. Both must answer 9002, so the body's userId has to match the session's
// merchant.
TEST_F(AccountSettingsRoutesTest, OnlyTheSignedInMerchantIsAnswered) {
    const char* paths[] = {account::kPersonInfoPath,       account::kUpdateUserLogoPath, account::kUpdateNickNamePath,
                           account::kIsLoginPasswordPath,  account::kIsPayPasswordPath,  account::kUpdatePayPasswordPath,
                           account::kUpdatePhonePath};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        // Removing the stored user makes the request go out with no session at all.
        UserTool::removeUser();
        EXPECT_EQ(post(path, {{"userId", "10001"}}), "9002 登录已失效，请重新登录");
        signIn("10002");
        EXPECT_EQ(post(path, {{"userId", "10001"}}), "9002 登录已失效，请重新登录") << "another merchant's id";
    }
}

// From the table: the name is trimmed first (" 新的店名 " is stored as "新的店名"). It is then refused if
// it is empty, longer than 20 characters, or holds punctuation, an inner space or a full-width
// letter.
TEST_F(AccountSettingsRoutesTest, NicknamesAreTrimmedThenChecked) {
    signIn("10001");
    struct Case {
        std::string sent;
        const char* answer;
        // A null means the case does not check a stored value.
        const char* stored;  // null: unchanged
    };
    // Twenty 'a' is accepted and 21 is refused, which puts the length limit at 20. That case
    // leaves stored null, so only its answer is checked.
    const Case cases[] = {
        {" 新的店名 ", "000 ", "新的店名"},
        {"Shop_12", "000 ", "Shop_12"},
        {"坏!名字", "1009 昵称格式不正确", nullptr},
        {"   ", "1009 昵称格式不正确", nullptr},
        {"", "1009 昵称格式不正确", nullptr},
        {"名 字", "1009 昵称格式不正确", nullptr},
        {std::string(20, 'a'), "000 ", nullptr},
        {std::string(21, 'a'), "1009 昵称格式不正确", nullptr},
        {"ａ", "1009 昵称格式不正确", nullptr},  // a full-width letter is no ASCII letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        // Taken before each case, so a refused name is compared with whatever the last accepted
        // case stored.
        const std::string before = merchant("10001").value("nickName", "");
        EXPECT_EQ(post(account::kUpdateNickNamePath, {{"userId", "10001"}, {"newNickName", c.sent}}), c.answer);
        if (c.stored) {
            EXPECT_EQ(lastReply.value("newNickName", ""), c.stored);
            EXPECT_EQ(merchant("10001").value("nickName", ""), c.stored);
        } else if (std::string(c.answer) != "000 ") {
            EXPECT_EQ(merchant("10001").value("nickName", ""), before);
        }
    }
}

// This route compares against the password as typed: "123456" passes and its md5 digest gets 1007.
// The log-in route at 116, by contrast, is sent the digest.
TEST_F(AccountSettingsRoutesTest, TheLoginPasswordIsCheckedAsTyped) {
    signIn("10001");
    EXPECT_EQ(post(account::kIsLoginPasswordPath, {{"userId", "10001"}, {"password", "123456"}}), "000 ");
    EXPECT_EQ(post(account::kIsLoginPasswordPath, {{"userId", "10001"}, {"password", "654321"}}), "1007 登录密码错误");
    EXPECT_EQ(post(account::kIsLoginPasswordPath, {{"userId", "10001"}, {"password", UserTool::md5("123456")}}),
              "1007 登录密码错误")
        << "a digest is not the password";
}

// Merchant 10003's pay password is "246810". A successful check grants exactly one update, which
// that update uses up. For 10001, which has none, an SMS proof of its phone gives the grant
// instead.
TEST_F(AccountSettingsRoutesTest, APayPasswordUpdateNeedsAGrantAndUsesItUp) {
    signIn("10003");
    EXPECT_EQ(post(account::kIsPayPasswordPath, {{"userId", "10003"}, {"password", "246810"}}), "1005 参数错误");
    EXPECT_EQ(post(account::kIsPayPasswordPath, {{"userId", "10003"}, {"password", platform::base64Encode(UserTool::md5("246810"))}}),
              "1005 参数错误")
        << "no salt";
    // No check has succeeded yet, so there is no grant.
    EXPECT_EQ(pay(account::kUpdatePayPasswordPath, "10003", "135790"), "1012 请先验证身份");
    EXPECT_EQ(pay(account::kIsPayPasswordPath, "10003", "000000"), "1008 支付密码错误");
    EXPECT_EQ(pay(account::kIsPayPasswordPath, "10003", "246810"), "000 ");
    EXPECT_EQ(pay(account::kUpdatePayPasswordPath, "10003", "135790"), "000 ");
    EXPECT_EQ(pay(account::kUpdatePayPasswordPath, "10003", "112358"), "1012 请先验证身份") << "the grant is used up";
    // The new digits now pass the check.
    EXPECT_EQ(pay(account::kIsPayPasswordPath, "10003", "135790"), "000 ");

    signIn("10001");
    EXPECT_EQ(pay(account::kIsPayPasswordPath, "10001", "135790"), "1010 尚未设置支付密码");
    // The SMS proof grants the merchant of the phone one update.
    EXPECT_EQ(post(account::kEqualsSmsPath, {{"phone", "13800000001"}, {"code", sandbox::kSmsCode}}), "1004 验证码错误");
    // ASSERT, because every later step depends on a code having been sent.
    ASSERT_EQ(code("13800000001"), "000 ");
    EXPECT_EQ(post(account::kEqualsSmsPath, {{"phone", "13800000001"}, {"code", sandbox::kSmsCode}}), "000 ");
    // A code proves the phone only once.
    EXPECT_EQ(post(account::kEqualsSmsPath, {{"phone", "13800000001"}, {"code", sandbox::kSmsCode}}), "1004 验证码错误");
    EXPECT_EQ(pay(account::kUpdatePayPasswordPath, "10001", "135790"), "000 ");
    // The store holds the md5 of the digits, not the salted base64 form that was sent.
    EXPECT_EQ(merchant("10001").value("payPassword", ""), UserTool::md5("135790"));

    // The next log-in says so.
    EXPECT_EQ(post(foundation::kLoginPath, {{"phone", "13800000001"}, {"password", UserTool::md5("123456")}}),
              "000 登录成功");
    // The flag comes back as the string "1", not a boolean.
    EXPECT_EQ(lastReply["setPayPassword"], "1");
}

// The path must name a file already in the server's upload store. After the change, both person
// info and the log-in reply report the image, and the seeded nickname is kept.
TEST_F(AccountSettingsRoutesTest, TheAvatarMustBeAnUploadedFile) {
    signIn("10001");
    EXPECT_EQ(post(account::kUpdateUserLogoPath, {{"path", "/upload/images/UserLogo/9.jpg"}, {"userId", "10001"}}),
              "1103 图片不存在");
    // The file is saved under exactly the path the route looks up.
    server->uploads().saveAt("/upload/images/UserLogo/9.jpg", "image/jpeg", "\xFF\xD8\xFF");
    EXPECT_EQ(post(account::kUpdateUserLogoPath, {{"path", "/upload/images/UserLogo/9.jpg"}, {"userId", "10001"}}), "000 ");
    EXPECT_EQ(post(account::kPersonInfoPath, {{"userId", "10001"}}), "000 ");
    EXPECT_EQ(lastReply["userImage"], "/upload/images/UserLogo/9.jpg");
    EXPECT_EQ(lastReply["userNickName"], "示例汽配店");
    EXPECT_EQ(post(foundation::kLoginPath, {{"phone", "13800000001"}, {"password", UserTool::md5("123456")}}),
              "000 登录成功");
    EXPECT_EQ(lastReply["userImage"], "/upload/images/UserLogo/9.jpg");
}

// Checks in the order the cases show: first the format (ten digits gives 1003), then the code
// (none sent gives 1004), then ownership. 13800000002 belongs to another merchant, so a valid code
// still gets 1006. After a successful move only the new phone logs in.
TEST_F(AccountSettingsRoutesTest, ThePhoneMovesOnlyToAFreeProvenPhone) {
    signIn("10001");
    auto change = [&](const std::string& phone, const std::string& sent) {
        return post(account::kUpdatePhonePath, {{"userId", "10001"}, {"phone", phone}, {"code", sent}});
    };
    EXPECT_EQ(change("1380000000", sandbox::kSmsCode), "1003 手机号码格式不正确");
    EXPECT_EQ(change("13800000009", sandbox::kSmsCode), "1004 验证码错误");
    ASSERT_EQ(code("13800000002"), "000 ");
    EXPECT_EQ(change("13800000002", sandbox::kSmsCode), "1006 该手机号已注册");
    ASSERT_EQ(code("13800000009"), "000 ");
    EXPECT_EQ(change("13800000009", sandbox::kSmsCode), "000 ");
    EXPECT_EQ(post(foundation::kLoginPath, {{"phone", "13800000009"}, {"password", UserTool::md5("123456")}}),
              "000 登录成功");
    // The old phone now gets the same answer as a wrong password.
    EXPECT_EQ(post(foundation::kLoginPath, {{"phone", "13800000001"}, {"password", UserTool::md5("123456")}}),
              "1001 账号或密码错误");
}

}  // namespace
