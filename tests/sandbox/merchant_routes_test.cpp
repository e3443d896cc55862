/*
 * Tests the app's log-in and session handling against the sandbox with its shipped seeds. A silent
 * log-in through UserTool stores the issued token, later requests send it as the sessionId header,
 * and no secret reaches the log. Further cases cover a wrong password, a merchant answered with a
 * settle-in message, how long sessions stay good, a header-secret mismatch, and an image upload
 * served back by the image host.
 */
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/net/http_client.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "sandbox/sandbox_fixture.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"
#include "service_api/operations_endpoints.h"

namespace {

using nlohmann::ordered_json;

// The app against the sandbox with its shipped seeds, over loopback.
class MerchantSandboxTest : public testsupport::SandboxTest {
protected:

    // Filled by the log-in callback; done turns true only there, which is what waitFor watches.
    struct Login {
        bool done = false, ok = false;
        std::string message;
        std::optional<LoginMember> member;
    };
    // The password is md5'd first, because the log-in route is sent the digest.
    Login silentLogin(const std::string& phone, const std::string& password) {
        Login got;
        UserTool::loginWithUserName(phone, UserTool::md5(password),
                                    [&](bool ok, const std::string& message, const std::optional<std::string>&,
                                        const std::optional<LoginMember>& m) { got = {true, ok, message, m}; });
        EXPECT_TRUE(waitFor([&] { return got.done; }));
        return got;
    }

};

TEST_F(MerchantSandboxTest, SilentLogInStoresTheIssuedTokenAndLaterRequestsCarryIt) {
    auto login = silentLogin("13800000001", "123456");
    ASSERT_TRUE(login.ok) << login.message;
    EXPECT_EQ(login.message, "登录成功");
    auto user = UserTool::user();
    ASSERT_TRUE(user && user->token);
    EXPECT_EQ(server->tokens().userFor(*user->token), std::optional<std::string>("10001"));
    EXPECT_EQ(user->nickName, std::optional<std::string>("示例汽配店"));

    // Any answer, success or failure, ends the wait; only the headers the server recorded for the
    // health path matter.
    bool done = false;
    MVManageTool::mv_postWithURL(
        server->baseUrl(sandbox::Role::Service) + "/sandbox/health", false, std::nullopt,
        [&](const ordered_json&) { done = true; }, [&](const foundation::ServiceFailure&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    std::optional<std::string> sent;
    // If several headers are named sessionId, the last one is kept.
    for (const auto& [name, value] : server->lastHeaders("/sandbox/health")) {
        if (name == "sessionId") sent = value;
    }
    EXPECT_EQ(sent, user->token);

    // Nothing secret reaches the log.
    auto secrets = {std::string("123456"), UserTool::md5("123456"), *user->token,
                    foundation::config().headerSecret(), foundation::config().payPasswordSalt()};
    // Every captured log line is searched for the plain password, its digest, the token, the
    // header secret and the pay-password salt.
    for (const auto& line : logLines()) {
        for (const auto& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// The second merchant's log-in reports success with a message carrying its id, yet UserTool stores
// no user.
TEST_F(MerchantSandboxTest, WrongPasswordAndSettleInMerchant) {
    auto wrong = silentLogin("13800000001", "654321");
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.message, "账号或密码错误");
    auto settle = silentLogin("13800000002", "123456");
    EXPECT_TRUE(settle.ok);
    EXPECT_EQ(settle.message, "入驻,10002");
    EXPECT_FALSE(UserTool::user());
}

// One sandbox: the merchant 10001 logs in twice and 10002 once, then each row's session asks for
// 10001's figures. A later log-in leaves the earlier session good; only the merchant's own sessions
// not ended by a log-out are.
TEST_F(MerchantSandboxTest, AnEarlierSessionStaysGoodThroughLaterLogInsUntilLogOut) {
    // Posts the log-in directly and returns the sessionId from the reply. The stored user is not
    // involved.
    auto logIn = [&](const std::string& phone) {
        EXPECT_EQ(post(foundation::kLoginPath, {{"phone", phone}, {"password", UserTool::md5("123456")}}), "000 登录成功");
        return lastReply["sessionId"].get<std::string>();
    };
    const std::string adopted = "0123456789abcdef0123456789abcdef";
    server->tokens().adopt(adopted, "10001");  // stored by an earlier run
    const std::string first = logIn("13800000001");
    const std::string other = logIn("13800000002");
    const std::string ended = logIn("13800000001");
    const std::string latest = logIn("13800000001");
    // Revoking the token ends that session.
    server->tokens().revoke(ended);

    struct Case {
        const char* name;
        std::string token;
        const char* expected;
    };
    const Case cases[] = {
        {"the latest session", latest, "000 成功"},
        {"an earlier log-in's session", first, "000 成功"},
        {"an earlier run's session", adopted, "000 成功"},
        {"another merchant's session", other, "9002 登录已失效，请重新登录"},
        {"a forged session", "fedcba9876543210fedcba9876543210", "9002 登录已失效，请重新登录"},
        {"a session ended by log-out", ended, "9002 登录已失效，请重新登录"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the stored user with 10001 carrying the case's token, so the
        // request's sessionId header is that token.
        LoginMember member;
        member.userId = "10001";
        member.token = c.token;
        UserTool::addUser(member);
        EXPECT_EQ(post(operations::kOrderCountPath, {{"sellerId", "10001"}}), c.expected);
    }
}

// With a secret the server does not expect, log-in fails with the signature message.
TEST_F(MerchantSandboxTest, WrongSecretIsRefused) {
    environment().settings().set(foundation::kHeaderSecretSetting, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    auto login = silentLogin("13800000001", "123456");
    EXPECT_FALSE(login.ok);
    EXPECT_EQ(login.message, "签名校验失败");
}

// The first UserLogo upload in a fresh sandbox is named 1.jpg, and the image host serves it back
// byte for byte as image/jpeg. A missing type or a type with a space and punctuation gets 1101.
// Bytes unlike the JPEG sent get 1102.
TEST_F(MerchantSandboxTest, UploadedPhotoIsServedBack) {
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4};
    std::optional<std::string> path;
    std::optional<std::string> failure;
    // Both outcomes are cleared first, so each call's result comes from that call alone.
    auto send = [&](std::optional<std::string> type, std::vector<std::uint8_t> bytes) {
        path.reset();
        failure.reset();
        MVManageTool::mv_postWithURLWithType(
            foundation::config().imageHost() + "/upload/uploadImg", type, std::nullopt, {CFormData::jpegFile(bytes)},
            [&](const ordered_json& reply) { path = reply["paths"][0].get<std::string>(); },
            [&](const foundation::ServiceFailure& failed) { failure = failed.code + " " + failed.message; });
        EXPECT_TRUE(waitFor([&] { return path || failure; }));
    };
    send(std::string("UserLogo"), jpeg);
    ASSERT_EQ(path, std::optional<std::string>("/upload/images/UserLogo/1.jpg"));

    platform::HttpRequest get;
    get.url = server->baseUrl(sandbox::Role::ImageHost) + *path;
    // Bytes mode keeps the body as raw bytes, so it can be compared with what was uploaded.
    get.mode = platform::HttpReplyMode::Bytes;
    std::optional<platform::HttpResult> fetched;
    environment().get<platform::HttpClient>().send(get, [&](const platform::HttpResult& r) { fetched = r; });
    ASSERT_TRUE(waitFor([&] { return fetched.has_value(); }));
    ASSERT_TRUE(fetched->ok());
    EXPECT_EQ(fetched->response.body, jpeg);
    EXPECT_EQ(fetched->response.contentType, "image/jpeg");

    send(std::nullopt, jpeg);
    EXPECT_EQ(failure, std::optional<std::string>("1101 缺少图片类型"));
    send(std::string("bad type!"), jpeg);
    EXPECT_EQ(failure, std::optional<std::string>("1101 缺少图片类型"));
    send(std::string("UserLogo"), {0x89, 'P', 'N', 'G'});
    EXPECT_EQ(failure, std::optional<std::string>("1102 图片格式错误"));
}

}  // namespace
