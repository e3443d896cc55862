/*
 * Tests LoginViewModel::loginWithUserName directly, below the screen, together with
 * foundation::integerValueOfCode. The call sends the phone as given along with the password digest
 * and stores the outcome. It then hands a Signal to the block, which delivers either one model
 * followed by completion, or one error with domain "dm", a code and an errorStr. A settle-in reply
 * yields a model flagged isSettleIn and stores no user. With a null block, a normal reply is still
 * stored.
 */
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "login_fixture.h"

namespace logintest {
namespace {

using LoginViewModelTest = LoginTest;

// Leading whitespace is skipped, a sign is taken, and reading stops at the first non-digit.
// Examples: "12ab" gives 12, " 7" gives 7, no digits give 0, and a 23-digit value clamps to
// LONG_MAX.
TEST(LoginErrorCode, IsTheLeadingIntegerOfTheCodeTextAndNeverFaults) {
    struct Case {
        const char* code;
        long value;
    };
    const Case cases[] = {
        {"1001", 1001}, {"10000", 10000}, {"404", 404}, {"12ab", 12},       {"abc", 0},
        {"", 0},        {" 7", 7},        {"-3", -3},   {"99999999999999999999999", LONG_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(foundation::integerValueOfCode(c.code), c.value) << c.code;
}

// The phone " 138 " goes out with its spaces, and the member's phone keeps them. The block runs
// after the user is stored, and subscribing inside it delivers next and then completed straight
// away.
TEST_F(LoginViewModelTest, PostsTheTypedPhoneAndTheDigestAndDeliversOneModelThenCompletion) {
    server.enqueue(kPath, Answer::json(reply(R"("isOnlineSign":"1")")));
    std::vector<std::string> events;
    std::optional<LoginSuccessModel> got;
    bool blockCalled = false;
    LoginViewModel::loginWithUserName(" 138 ", "123456", [&](const platform::Signal<LoginSuccessModel>& signal) {
        blockCalled = true;
        // The stores are made before the screen hears of the outcome.
        EXPECT_TRUE(UserTool::user());
        signal.subscribe([&](const LoginSuccessModel& m) { events.push_back("next"), got = m; },
                         [&](const platform::Error&) { events.push_back("error"); },
                         [&] { events.push_back("completed"); });
        // Delivered at once, inside the reply callback.
        EXPECT_EQ(events, (std::vector<std::string>{"next", "completed"}));
    });
    // Returns once the reply callback has called the block.
    ASSERT_TRUE(waitFor([&] { return blockCalled; }));
    ASSERT_EQ(server.requestsTo(kPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(kPath)[0].field("jsonData"),
              std::optional<std::string>(std::string(R"({"phone":" 138 ","password":")") + kDigest + R"("})"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->message, "欢迎回来");
    // For a normal reply, shopType is absent and isSettleIn is false even though the body carries
    // shopType "1".
    EXPECT_FALSE(got->shopType);
    EXPECT_FALSE(got->isSettleIn);
    EXPECT_EQ(got->userId, "88");
    EXPECT_EQ(got->member.token, std::optional<std::string>("tok-88"));
    EXPECT_EQ(got->member.phone, std::optional<std::string>(" 138 "));
}

TEST_F(LoginViewModelTest, SettleInModelCarriesTheFlagTheUserIdAndTheShopType) {
    server.enqueue(kPath, Answer::json(reply(R"("isOnlineSign":"0")")));
    std::optional<LoginSuccessModel> got;
    LoginViewModel::loginWithUserName("13800000002", "123456", [&](const platform::Signal<LoginSuccessModel>& signal) {
        signal.subscribe([&](const LoginSuccessModel& m) { got = m; });
    });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_TRUE(got->isSettleIn);
    // For isOnlineSign "0" the message is "入驻," followed by the userId, giving "入驻,88" here, and
    // no user is stored.
    EXPECT_EQ(got->message, "入驻,88");
    EXPECT_EQ(got->shopType, std::optional<std::string>("1"));
    EXPECT_EQ(got->userId, "88");
    EXPECT_EQ(got->member.userId, std::optional<std::string>("88"));
    EXPECT_FALSE(UserTool::user());
}

// A numeric result becomes the code (1001) and a non-numeric one gives 0. An empty body and a
// missing result give 404, and a dropped connection gives 10000. errorStr is the desc, empty when
// desc is absent, or the view model's own text otherwise.
TEST_F(LoginViewModelTest, FailuresBecomeErrorRecordsAndStoreNothing) {
    struct Case {
        Answer answer;
        const char* errorStr;
        long code;
    };
    std::vector<Case> cases = {
        {Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"), "账号或密码错误", 1001},
        {Answer::json(R"({"result":"1001"})"), "", 1001},
        {Answer::json(R"({"result":"E7","desc":"x"})"), "x", 0},
        {Answer::json(""), "数据为空", 404},
        {Answer::json(R"({"desc":"no result"})"), "result字段不存在", 404},
        {Answer::dropConnection(), "网络请求失败，请检查您的网络设置", 10000},
    };
    platform::defaults().setText(foundation::kPhoneStr, "keep");
    for (auto& c : cases) {
        SCOPED_TRACE(c.errorStr);
        server.enqueue(kPath, c.answer);
        std::vector<std::string> events;
        std::optional<platform::Error> error;
        LoginViewModel::loginWithUserName("13800000001", "123456",
                                          [&](const platform::Signal<LoginSuccessModel>& signal) {
                                              signal.subscribe([&](const LoginSuccessModel&) { events.push_back("next"); },
                                                               [&](const platform::Error& e) { error = e; },
                                                               [&] { events.push_back("completed"); });
                                          });
        ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
        // On failure, neither next nor completed arrives.
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(error->domain(), "dm");
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->userInfo(), (nlohmann::ordered_json{{"errorStr", c.errorStr}}));
    }
    EXPECT_FALSE(UserTool::user());
    // "keep" survives every failure, so no failure stored the typed phone.
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("keep"));
    EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
}

TEST_F(LoginViewModelTest, WithoutABlockTheReplyIsStillStored) {
    server.enqueue(kPath, Answer::json(reply("")));
    // A null block still lets the reply store the user's token and the password digest.
    LoginViewModel::loginWithUserName("13800000001", "123456", nullptr);
    ASSERT_TRUE(waitFor([&] { return UserTool::user().has_value(); }));
    EXPECT_EQ(UserTool::user()->token, std::optional<std::string>("tok-88"));
    EXPECT_EQ(platform::defaults().text(foundation::kPwStr), std::optional<std::string>(kDigest));
}

}  // namespace
}  // namespace logintest
