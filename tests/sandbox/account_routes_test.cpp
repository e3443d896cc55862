// The sandbox's account endpoints through the app's service client: log-in, the SMS code,
// registration and reset over the shipped seeds, their check order, and a log that keeps no secret.
#include "sandbox/account_routes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"

namespace {

using nlohmann::ordered_json;

// kSigned and kUnsigned are seeded merchants that log in with the default password. kNewPhone and
// kOtherPhone are not seeded until a test registers them.
const std::string kSigned = "13800000001";
const std::string kUnsigned = "13800000002";
const std::string kNewPhone = "13900000001";
const std::string kOtherPhone = "13900000002";

// Log-in takes this digest of the password. Registration and reset accept a password only in this
// form.
std::string digest(const std::string& password) { return UserTool::md5(password); }

class AccountRoutesTest : public testsupport::SandboxTest {
protected:
    // Counted, so the log test knows how many request lines to expect.
    std::string post(const char* path, const ordered_json& params) {
        ++requests;
        return SandboxTest::post(path, params);
    }

    // login digests the password it is given. registerAs and resetTo send theirs as given, so
    // callers pass digest(...) whenever the request should pass.
    std::string login(const std::string& phone, const std::string& password) {
        return post(foundation::kLoginPath, {{"phone", phone}, {"password", digest(password)}});
    }
    std::string sendCode(const std::string& phone) {
        return post(account::kSendSmsPath, {{"phone", phone}, {"status", "CODE"}});
    }
    std::string registerAs(const std::string& phone, const std::string& password, const std::string& code) {
        return post(account::kRegisterPath, {{"phone", phone}, {"password", password}, {"code", code}});
    }
    std::string resetTo(const std::string& phone, const std::string& password, const std::string& code) {
        return post(account::kFindPasswordPath, {{"phone", phone}, {"password", password}, {"code", code}});
    }

    int requests = 0;
};

TEST_F(AccountRoutesTest, LogInAnswersTheSeededMerchantsWithAFreshTokenEachTime) {
    struct Case {
        std::string phone;
        std::string password;  // as sent
        const char* expected;
    };
    // Whether the phone is unknown, the password is wrong, or the password is not a digest, the
    // reply is the same 1001.
    const Case cases[] = {
        {kSigned, digest("123456"), "000 登录成功"},
        {kUnsigned, digest("123456"), "000 登录成功"},
        {kSigned, digest("654321"), "1001 账号或密码错误"},
        {kSigned, "123456", "1001 账号或密码错误"},  // the raw password is not the digest
        {kSigned, "E10ADC3949BA59ABBE56E057F20F883E", "1001 账号或密码错误"},
        {kNewPhone, digest("123456"), "1001 账号或密码错误"},
        {"", "", "1001 账号或密码错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone + " " + c.password);
        EXPECT_EQ(post(foundation::kLoginPath, {{"phone", c.phone}, {"password", c.password}}), c.expected);
    }

    ASSERT_EQ(login(kSigned, "123456"), "000 登录成功");
    const ordered_json expected = {{"result", "000"},        {"desc", "登录成功"},      {"userId", "10001"},
                                   {"shopType", "1"},        {"isOnlineSign", "1"},  {"setPayPassword", "0"},
                                   {"nickName", "示例汽配店"}, {"userImage", ""},       {"isDriver", false}};
    // sessionId changes on every log-in, so it is taken out before the rest of the reply is
    // compared field by field.
    ordered_json withoutToken = lastReply;
    const std::string first = withoutToken["sessionId"].get<std::string>();
    withoutToken.erase("sessionId");
    EXPECT_EQ(withoutToken, expected);

    ASSERT_EQ(login(kUnsigned, "123456"), "000 登录成功");
    EXPECT_EQ(lastReply["userId"], "10002");
    EXPECT_EQ(lastReply["shopType"], "2");
    EXPECT_EQ(lastReply["isOnlineSign"], "0");

    ASSERT_EQ(login(kSigned, "123456"), "000 登录成功");
    // A repeat log-in of the same merchant gets a new token, and the server's token store maps it
    // to that merchant's userId.
    const std::string second = lastReply["sessionId"].get<std::string>();
    EXPECT_NE(first, second);
    EXPECT_EQ(server->tokens().userFor(second), std::optional<std::string>("10001"));
}

TEST_F(AccountRoutesTest, SendSmsWantsStatusCodeAndElevenAsciiDigits) {
    struct Case {
        ordered_json params;
        const char* expected;
    };
    // Only the exact status "CODE" with a phone that is a JSON string of exactly 11 ASCII digits
    // gets 000. A wrong case of the status, a missing field, a wrong length, letters, a trailing
    // space, full-width digits or a number all get the same 1003.
    const Case cases[] = {
        {{{"phone", kNewPhone}, {"status", "CODE"}}, "000 "},
        {{{"phone", kSigned}, {"status", "CODE"}}, "000 "},  // known phones get codes too (reset)
        {{{"phone", kNewPhone}, {"status", "code"}}, "1003 手机号码格式不正确"},
        {{{"phone", kNewPhone}, {"status", "REGISTER"}}, "1003 手机号码格式不正确"},
        {{{"phone", kNewPhone}}, "1003 手机号码格式不正确"},
        {{{"phone", "1390000000"}, {"status", "CODE"}}, "1003 手机号码格式不正确"},
        {{{"phone", "139000000011"}, {"status", "CODE"}}, "1003 手机号码格式不正确"},
        {{{"phone", "abcdefghijk"}, {"status", "CODE"}}, "1003 手机号码格式不正确"},
        {{{"phone", "1390000000 "}, {"status", "CODE"}}, "1003 手机号码格式不正确"},
        {{{"phone", "１３９０００００００１"}, {"status", "CODE"}}, "1003 手机号码格式不正确"},  // full-width
        {{{"phone", 13900000001LL}, {"status", "CODE"}}, "1003 手机号码格式不正确"},           // not a text
        {{{"status", "CODE"}}, "1003 手机号码格式不正确"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        EXPECT_EQ(post(account::kSendSmsPath, c.params), c.expected);
    }
}

// One sandbox, rows in order: each row's state is what the rows above it left.
TEST_F(AccountRoutesTest, RegistrationChecksDigestThenPhoneThenCodeAndTheNewMerchantSignsIn) {
    const std::string pw = digest("abc123");
    struct Case {
        const char* step;
        std::string phone;
        std::string password;
        std::string code;
        const char* expected;
    };
    // The rows show the check order. A known phone without a code gets 1006, not 1004, so the
    // phone is checked before the code. A raw password on a known phone gets 1005, not 1006, so
    // the password is checked before the phone.
    const Case cases[] = {
        {"no code requested yet", kNewPhone, pw, sandbox::kSmsCode, "1004 验证码错误"},
        {"known phone, no code", kSigned, pw, "", "1006 该手机号已注册"},
        {"raw password, known phone", kSigned, "abc123", sandbox::kSmsCode, "1005 参数错误"},
        {"send", kNewPhone, "", "", "000 "},
        {"send for another phone", kOtherPhone, "", "", "000 "},
        {"raw password", kNewPhone, "abc123", sandbox::kSmsCode, "1005 参数错误"},
        {"upper-case digest", kNewPhone, digest("abc123").substr(0, 31) + "F", sandbox::kSmsCode, "1005 参数错误"},
        {"31 digits", kNewPhone, pw.substr(1), sandbox::kSmsCode, "1005 参数错误"},
        {"wrong code", kNewPhone, pw, "123123", "1004 验证码错误"},
        {"empty code", kNewPhone, pw, "", "1004 验证码错误"},
        {"another phone's code", "13900000003", pw, sandbox::kSmsCode, "1004 验证码错误"},
        {"failures left the code pending", kNewPhone, pw, sandbox::kSmsCode, "000 "},
        {"now known", kNewPhone, pw, sandbox::kSmsCode, "1006 该手机号已注册"},
        {"the other phone's code still holds", kOtherPhone, pw, sandbox::kSmsCode, "000 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // A step whose name starts with "send" asks for a code; any other step registers.
        if (std::string(c.step).rfind("send", 0) == 0) {
            EXPECT_EQ(sendCode(c.phone), c.expected);
        } else {
            EXPECT_EQ(registerAs(c.phone, c.password, c.code), c.expected);
        }
    }

    // The code was used up: a reset of the new account needs a new one.
    EXPECT_EQ(resetTo(kNewPhone, pw, sandbox::kSmsCode), "1004 验证码错误");

    // A newly registered merchant has an empty shopType and isOnlineSign "0". Its userId follows
    // registration order, as firstId and secondId show.
    ASSERT_EQ(login(kNewPhone, "abc123"), "000 登录成功");
    EXPECT_EQ(lastReply["isOnlineSign"], "0");
    EXPECT_EQ(lastReply["shopType"], "");
    const std::string firstId = lastReply["userId"].get<std::string>();
    ASSERT_EQ(login(kOtherPhone, "abc123"), "000 登录成功");
    const std::string secondId = lastReply["userId"].get<std::string>();
    EXPECT_EQ(firstId, "10023");
    EXPECT_EQ(secondId, "10024");
    // The seeded merchants' password does not apply to a new account.
    EXPECT_EQ(login(kNewPhone, "123456"), "1001 账号或密码错误");
}

TEST_F(AccountRoutesTest, ResetChecksLikeRegistrationAndReplacesTheDigest) {
    const std::string pw = digest("newpass");
    struct Case {
        const char* step;
        std::string phone;
        std::string password;
        std::string code;
        const char* expected;
    };
    // Reset keeps registration's order. An unknown phone without a code gets 1002 before the code
    // is checked, and a raw password gets 1005 before the phone is checked. A code can be sent for
    // an unknown phone, but using it still gets 1002.
    const Case cases[] = {
        {"unknown phone, no code", kNewPhone, pw, "", "1002 该手机号未注册"},
        {"raw password, unknown phone", kNewPhone, "newpass", "", "1005 参数错误"},
        {"no code requested yet", kSigned, pw, sandbox::kSmsCode, "1004 验证码错误"},
        {"send", kSigned, "", "", "000 "},
        {"send again renews", kSigned, "", "", "000 "},
        {"send for an unknown phone", kNewPhone, "", "", "000 "},
        {"unknown phone with its code", kNewPhone, pw, sandbox::kSmsCode, "1002 该手机号未注册"},
        {"raw password", kSigned, "newpass", sandbox::kSmsCode, "1005 参数错误"},
        {"wrong code", kSigned, pw, "888889", "1004 验证码错误"},
        {"another phone's code", kUnsigned, pw, sandbox::kSmsCode, "1004 验证码错误"},
        {"success", kSigned, pw, sandbox::kSmsCode, "000 "},
        {"code used up", kSigned, pw, sandbox::kSmsCode, "1004 验证码错误"},
        {"send renews after use", kSigned, "", "", "000 "},
        {"success again", kSigned, pw, sandbox::kSmsCode, "000 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        if (std::string(c.step).rfind("send", 0) == 0) {
            EXPECT_EQ(sendCode(c.phone), c.expected);
        } else {
            EXPECT_EQ(resetTo(c.phone, c.password, c.code), c.expected);
        }
    }

    // The old password stops working, while the merchant keeps its userId and signing status.
    EXPECT_EQ(login(kSigned, "123456"), "1001 账号或密码错误");
    ASSERT_EQ(login(kSigned, "newpass"), "000 登录成功");
    EXPECT_EQ(lastReply["userId"], "10001");
    EXPECT_EQ(lastReply["isOnlineSign"], "1");
    EXPECT_EQ(login(kUnsigned, "123456"), "000 登录成功");  // the other merchant is untouched
}

TEST_F(AccountRoutesTest, EveryEndpointRefusesABadSignature) {
    // Changing the app-side header secret makes the client sign with a key the sandbox does not
    // accept. Every endpoint then answers 9001, even for requests that would otherwise succeed.
    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(login(kSigned, "123456"), "9001 签名校验失败");
    EXPECT_EQ(sendCode(kNewPhone), "9001 签名校验失败");
    EXPECT_EQ(registerAs(kNewPhone, digest("abc123"), sandbox::kSmsCode), "9001 签名校验失败");
    EXPECT_EQ(resetTo(kSigned, digest("abc123"), sandbox::kSmsCode), "9001 签名校验失败");
}

TEST_F(AccountRoutesTest, EachServerAndEachResetStartsFromTheSeeds) {
    ASSERT_EQ(sendCode(kNewPhone), "000 ");
    ASSERT_EQ(registerAs(kNewPhone, digest("abc123"), sandbox::kSmsCode), "000 ");
    ASSERT_EQ(sendCode(kSigned), "000 ");
    ASSERT_EQ(resetTo(kSigned, digest("abc123"), sandbox::kSmsCode), "000 ");
    ASSERT_EQ(sendCode(kUnsigned), "000 ");

    // reset returns the server to its seeds: the registered phone is unknown, the changed password
    // is back to the seed and the pending code is gone.
    ASSERT_EQ(server->reset(), std::nullopt);
    EXPECT_EQ(login(kNewPhone, "abc123"), "1001 账号或密码错误");
    EXPECT_EQ(login(kSigned, "123456"), "000 登录成功");
    EXPECT_EQ(resetTo(kUnsigned, digest("abc123"), sandbox::kSmsCode), "1004 验证码错误");  // codes dropped too

    ASSERT_EQ(sendCode(kNewPhone), "000 ");
    ASSERT_EQ(registerAs(kNewPhone, digest("abc123"), sandbox::kSmsCode), "000 ");
    // This releases the old server object, which is not the same as the server->reset() call
    // above. A newly started sandbox also begins from the seeds.
    server.reset();
    server = startSandbox();
    EXPECT_EQ(login(kNewPhone, "abc123"), "1001 账号或密码错误");
}

TEST_F(AccountRoutesTest, TheLogHoldsNoPasswordDigestTokenOrCode) {
    // Each kind of request is made with a secret in it, passing and failing ones alike.
    ASSERT_EQ(login(kSigned, "123456"), "000 登录成功");
    const std::string token = lastReply["sessionId"].get<std::string>();
    ASSERT_EQ(login(kSigned, "654321"), "1001 账号或密码错误");
    ASSERT_EQ(sendCode(kNewPhone), "000 ");
    ASSERT_EQ(registerAs(kNewPhone, digest("abc123"), "135790"), "1004 验证码错误");
    ASSERT_EQ(registerAs(kNewPhone, "abc123", sandbox::kSmsCode), "1005 参数错误");
    ASSERT_EQ(registerAs(kNewPhone, digest("abc123"), sandbox::kSmsCode), "000 ");
    ASSERT_EQ(login(kNewPhone, "abc123"), "000 登录成功");
    const std::string newToken = lastReply["sessionId"].get<std::string>();
    ASSERT_EQ(sendCode(kSigned), "000 ");
    ASSERT_EQ(resetTo(kSigned, digest("qwerty"), sandbox::kSmsCode), "000 ");
    ASSERT_EQ(login(kSigned, "qwerty"), "000 登录成功");
    const std::string lastToken = lastReply["sessionId"].get<std::string>();

    // The server logs a request after answering it: wait for every line.
    auto sandboxLines = [&] {
        std::vector<std::string> lines;
        for (const auto& line : logLines()) {
            if (line.rfind("sandbox[", 0) == 0 && line.find(" POST /app/") != std::string::npos) lines.push_back(line);
        }
        return lines;
    };
    // requests counts every post made through this fixture. Waiting until there are as many
    // matching sandbox lines keeps the scan below from missing lines that are still to be written.
    ASSERT_TRUE(waitFor([&] { return static_cast<int>(sandboxLines().size()) == requests; }));
    // The check would pass on an empty log: the phones are there, so the lines carry "jsonData".
    EXPECT_TRUE(logContains(kNewPhone));
    EXPECT_TRUE(logContains(account::kRegisterPath));

    // Raw and digested passwords, all three tokens, and both codes sent. Every log line must
    // contain none of them.
    const std::string secrets[] = {"123456", digest("123456"), "654321", digest("654321"), "abc123",
                                   digest("abc123"), "qwerty", digest("qwerty"), token, newToken, lastToken,
                                   sandbox::kSmsCode, "135790"};
    for (const auto& line : logLines()) {
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

}  // namespace
