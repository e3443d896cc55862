/*
 * Drives the log-in screen end to end through the driver and the test server. It covers how the
 * form looks and is built, the checks run before sending, what a reply stores and where it routes,
 * failures, the Return key, use inside a presentation, late replies after leaving, and the
 * register and forgot-password links. Each test queues the server's answer for kPath before the
 * tap. It then reads the outcome from the HUD, the navigation stack, the user store, defaults and
 * the push aliases. Loops reset the stores and call backToRoot between cases, so one case's screen
 * and HUD do not carry into the next.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/forget_pw_view_controller.h"
#include "account/register_view_controller.h"
#include "login_fixture.h"
#include "platform/base/notifications.h"
#include "platform/data/files.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"

namespace logintest {
namespace {

using platform::Rect;
using LoginScreenTest = LoginTest;

// A plain screen with its own name, pushed where the log-in screen was, so that late replies can
// be shown to leave the stack alone.
class OtherScreen : public ShopBaseViewController {
public:
    std::string className() const override { return "OtherScreen"; }
};

// Layout, colours, fonts, texts, images and states of the form: empty, with the stored phone, and
// refused by the server with what was typed still in place.
TEST_F(LoginScreenTest, TheFormLooks) {
    openLogin();
    driver->advance(0.5);  // the push
    EXPECT_TRUE(screenMatchesGolden("empty", testsupport::kStyled));
    backToRoot();

    // Stored before the second open, so the new form starts out holding this phone.
    platform::defaults().setText(foundation::kPhoneStr, "13800000009");
    openLogin();
    driver->advance(0.5);
    EXPECT_TRUE(screenMatchesGolden("stored_phone", testsupport::kStyled));

    // After the refusal, the typed text stays in the fields, which the "refused" golden captures.
    // The advance(3) after it runs the clock on before teardown.
    server.enqueue(kPath, Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"));
    logIn("13800000009", "123456");
    EXPECT_TRUE(screenMatchesGolden("refused", testsupport::kStyled));
    driver->advance(3);
}

// What the looks' goldens do not show: keys, tags, the form's scrolling and its one-time layout.
TEST_F(LoginScreenTest, SetsUpTheScreenAndLaysTheFormOutOnce) {
    // The layout numbers below, such as the 303-point content height, hold only for a screen 375
    // wide, so the width is checked first.
    ASSERT_EQ(ui::Screen::main().bounds().width(), 375);
    platform::defaults().setText(foundation::kPhoneStr, "13800000009");
    auto login = openLogin();
    EXPECT_EQ(login->edgesForExtendedLayout(), ui::RectEdge::None);

    auto form = login->loginScrollView();
    ASSERT_TRUE(form);
    // Keyboard avoidance must track the form itself, not the controller's view.
    EXPECT_TRUE(environment().get<ui::KeyboardAvoidance>().isRegistered(form.get()));
    EXPECT_EQ(form->frame(), login->view()->bounds());
    EXPECT_TRUE(form->hasSubView());

    auto user = form->userText();
    auto pw = form->pwText();
    EXPECT_EQ(user->returnKeyType(), ui::ReturnKeyType::Next);
    EXPECT_EQ(user->keyboardType(), ui::KeyboardType::Default);
    EXPECT_FALSE(user->isSecureTextEntry());
    EXPECT_EQ(user->tag(), 0);
    EXPECT_EQ(pw->returnKeyType(), ui::ReturnKeyType::Done);
    EXPECT_TRUE(pw->isSecureTextEntry());
    EXPECT_EQ(pw->tag(), 1);
    EXPECT_EQ(form->contentSize().height, 303);

    // Placed once: a later layout pass leaves the frames alone.
    user->setFrame(Rect(0, 0, 100, 60));
    form->setNeedsLayout();
    form->layoutIfNeeded();
    EXPECT_EQ(user->frame(), Rect(0, 0, 100, 60));

    // Every form built shows the phone stored at that moment.
    backToRoot();
    platform::defaults().setText(foundation::kPhoneStr, "13800000010");
    openLogin();
    EXPECT_EQ(field(0)->text(), "13800000010");
}

// The checks run account first: an empty account wins over an empty password, and no case reaches
// the server. Each error follows a brief "登录中" record, which is why the second-last history entry
// is checked.
TEST_F(LoginScreenTest, ChecksTheFieldsInOrderBeforeSendingAndSendsSpacesAsTyped) {
    struct Case {
        const char* account;
        const char* password;
        const char* error;
    };
    const Case cases[] = {
        {"", "", "账户名不能为空!"},
        {"", "123456", "账户名不能为空!"},
        {"13800000001", "", "密码不能为空!"},
    };
    openLogin();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.password);
        fill(0, c.account);
        fill(1, c.password);
        ASSERT_TRUE(tapLogin());
        // The tap ended editing before anything else.
        EXPECT_FALSE(driver->firstResponder());
        ASSERT_TRUE(shown());
        EXPECT_EQ(shown()->kind, Kind::Error);
        EXPECT_EQ(shown()->text, c.error);
        auto& history = driver->hud().history();
        // At least the logging-in record and then the error must be in the history.
        ASSERT_GE(history.size(), 2u);
        EXPECT_EQ(history[history.size() - 2].text, "登录中");
        driver->advance(3);
    }
    EXPECT_EQ(server.requestCount(), 0u);

    // Spaces are content: the account is sent as typed, under "登录中" without a mask.
    server.enqueue(kPath, Answer::json(R"({"result":"1001","desc":"账号或密码错误"})").heldUntilRelease());
    fill(0, "   ");
    fill(1, "123456");
    ASSERT_TRUE(tapLogin());
    ASSERT_TRUE(server.waitForHeld(1));
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->kind, Kind::Status);
    EXPECT_EQ(shown()->text, "登录中");
    EXPECT_EQ(shown()->mask, ui::ProgressHUD::Mask::None);
    server.release();
    ASSERT_TRUE(waitForReply());
    // The three spaces arrive untrimmed in jsonData, next to the digest rather than the typed
    // password.
    EXPECT_EQ(server.requestsTo(kPath)[0].field("jsonData"),
              std::optional<std::string>(std::string(R"({"phone":"   ","password":")") + kDigest + R"("})"));
}

// Every form of isOnlineSign except the string "0" signs the user in: a stored user, the alias
// "88", a success HUD with desc, and a pop to the root that frees the screen. Only "0" routes to
// the agreement screen, handing it sellerId, shopType and member while storing no user and setting
// no alias. Both routes store the phone and the digest and clear the first-login flag.
TEST_F(LoginScreenTest, ReplyRuleDecidesWhatIsStoredTheRouteAndTheAlias) {
    struct Case {
        const char* name;
        std::string isOnlineSignEntry;
        bool settleIn;
    };
    const Case cases[] = {
        {"absent", "", false},
        {"null", R"("isOnlineSign":null)", false},
        {"empty", R"("isOnlineSign":"")", false},
        {"(null)", R"j("isOnlineSign":"(null)")j", false},
        {"1", R"("isOnlineSign":"1")", false},
        {"0", R"("isOnlineSign":"0")", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no user, the first-login flag set, no stored password and no
        // recorded requests, so the checks see only this case's effects.
        UserTool::removeUser();
        platform::defaults().setFlag(foundation::kFirstLogin, true);
        platform::defaults().remove(foundation::kPwStr);
        agreements.clear();
        // Aliases are never cleared, so the count taken here marks where this case's new ones
        // begin.
        auto aliasesBefore = aliases().size();
        server.clearRequests();
        server.enqueue(kPath, Answer::json(reply(c.isOnlineSignEntry)));

        // Held weakly, so the final expiry check can show that the screen was freed after its pop.
        std::weak_ptr<LoginViewController> login = openLogin();
        logIn("13800000001", "123456");

        auto sent = server.requestsTo(kPath);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].field("jsonData"),
                  std::optional<std::string>(std::string(R"({"phone":"13800000001","password":")") + kDigest + R"("})"));
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("13800000001"));
        EXPECT_EQ(platform::defaults().text(foundation::kPwStr), std::optional<std::string>(kDigest));
        EXPECT_FALSE(platform::defaults().flag(foundation::kFirstLogin));
        auto allAliases = aliases();
        std::vector<std::string> newAliases(allAliases.begin() + static_cast<long>(aliasesBefore), allAliases.end());

        if (c.settleIn) {
            EXPECT_FALSE(UserTool::user());
            EXPECT_TRUE(newAliases.empty());
            EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "LoginViewController",
                                                         "EnterBussinessViewController"}));
            ASSERT_EQ(agreements.size(), 1u);
            EXPECT_EQ(agreements[0]->sellerId, std::optional<std::string>("88"));
            EXPECT_EQ(agreements[0]->shopType, std::optional<std::string>("1"));
            ASSERT_TRUE(agreements[0]->member);
            EXPECT_EQ(agreements[0]->member->token, std::optional<std::string>("tok-88"));
            EXPECT_EQ(agreements[0]->member->phone, std::optional<std::string>("13800000001"));
            // The agreement screen took "登录中" down.
            EXPECT_FALSE(driver->hud().isVisible());
        } else {
            auto user = UserTool::user();
            ASSERT_TRUE(user);
            EXPECT_EQ(user->token, std::optional<std::string>("tok-88"));
            EXPECT_EQ(user->userId, std::optional<std::string>("88"));
            EXPECT_EQ(user->phone, std::optional<std::string>("13800000001"));
            EXPECT_EQ(newAliases, std::vector<std::string>{"88"});
            ASSERT_TRUE(shown());
            EXPECT_EQ(shown()->kind, Kind::Success);
            EXPECT_EQ(shown()->text, "欢迎回来");
            // advance(1) lets the pop to the root finish before the stack is read.
            driver->advance(1);
            EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
            EXPECT_TRUE(agreements.empty());
            EXPECT_TRUE(login.expired());
        }
        backToRoot();
    }
}

// An empty desc is replaced on the success HUD by the default text "登录成功".
TEST_F(LoginScreenTest, EmptyDescShowsTheDefaultSuccessText) {
    server.enqueue(kPath, Answer::json(reply(R"("isOnlineSign":"1")", "")));
    openLogin();
    logIn("13800000001", "123456");
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->kind, Kind::Success);
    EXPECT_EQ(shown()->text, "登录成功");
}

// Each failure keeps the screen, both typed fields and the stored phone, and stores no user and no
// password. A result without a desc shows an empty message. An empty body and a body missing
// result each get their own text. A dropped connection and a 307 redirect both show the network
// failure text.
TEST_F(LoginScreenTest, FailuresShowTheirMessageStoreNothingAndKeepTheFields) {
    struct Case {
        Answer answer;
        const char* shown;
    };
    // Another host that would sign anyone in: a redirect must not carry the log-in there.
    testsupport::FakeServer other;
    // setDefault answers any number of requests, so any request that reached this host would show
    // in other.requestCount().
    other.setDefault(kPath, Answer::json(reply(R"("isOnlineSign":"1")")));
    std::vector<Case> cases = {
        {Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"), "账号或密码错误"},
        {Answer::json(R"({"result":"1001"})"), ""},
        {Answer::json(""), "数据为空"},
        {Answer::json(R"({"desc":"x"})"), "result字段不存在"},
        {Answer::dropConnection(), "网络请求失败，请检查您的网络设置"},
        {Answer::json("{}", 307).withHeader("Location", other.url(kPath)), "网络请求失败，请检查您的网络设置"},
    };
    // "keep" must survive every failure, which shows that no failure stores the typed phone.
    platform::defaults().setText(foundation::kPhoneStr, "keep");
    openLogin();
    for (auto& c : cases) {
        SCOPED_TRACE(c.shown);
        server.enqueue(kPath, c.answer);
        logIn("13800000001", "123456");
        ASSERT_TRUE(shown());
        EXPECT_EQ(shown()->kind, Kind::Error);
        EXPECT_EQ(shown()->text, c.shown);
        driver->advance(3);
        EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "LoginViewController"}));
        EXPECT_EQ(field(0)->text(), "13800000001");
        EXPECT_EQ(field(1)->text(), "123456");
    }
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("keep"));
    EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
    EXPECT_EQ(other.requestCount(), 0u);
}

// When writing the user file fails, the log-in ends as an error on the screen: no user, no alias,
// no log-in notification, and no success HUD at any point.
TEST_F(LoginScreenTest, ALogInWhoseRecordCannotBeSavedFailsOnTheScreen) {
    // As with the data folder made read-only during the session (root writes anyway, so a fault).
    environment().get<platform::Files>().documents().setWriteFaultHook(
        [](std::string_view name) { return name == UserTool::kUserFile; });
    bool loggedIn = false;
    auto token = platform::notifications().addObserver(foundation::kLoginNotification,
                                                       [&](const platform::Notification&) { loggedIn = true; });
    server.enqueue(kPath, Answer::json(reply(R"("isOnlineSign":"1")")));
    openLogin();
    logIn("13800000001", "123456");
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->kind, Kind::Error);
    EXPECT_EQ(shown()->text, "登录信息保存失败");
    driver->advance(3);
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "LoginViewController"}));
    EXPECT_FALSE(UserTool::user());
    EXPECT_TRUE(aliases().empty());
    EXPECT_FALSE(loggedIn);
    // Scans the whole history, so a success that was shown and then replaced would still fail
    // here.
    for (const auto& record : driver->hud().history()) EXPECT_NE(record.kind, Kind::Success) << record.text;
}

// Return on the account field moves focus to the password field. Return on the password field
// starts the log-in, and with an empty password it shows the same error as the button.
TEST_F(LoginScreenTest, ReturnOnTheAccountMovesOnAndReturnOnThePasswordLogsIn) {
    // No isOnlineSign key, which the reply-rule test shows signs the user in.
    server.enqueue(kPath, Answer::json(reply("")));
    openLogin();
    ASSERT_TRUE(driver->typeText(field(0), "13800000001"));
    ASSERT_TRUE(driver->pressReturn());
    EXPECT_EQ(driver->firstResponder(), std::static_pointer_cast<ui::Responder>(field(1)));
    ASSERT_TRUE(driver->typeText("123456"));
    ASSERT_TRUE(driver->pressReturn());
    // The same path as the button: editing ends, "登录中", the request.
    EXPECT_FALSE(driver->firstResponder());
    ASSERT_TRUE(waitForReply());
    driver->advance(1);
    EXPECT_EQ(server.requestsTo(kPath).size(), 1u);
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
    EXPECT_TRUE(UserTool::user());

    // With an empty password, Return runs the same checks as the button.
    openLogin();
    ASSERT_TRUE(driver->focus(field(1)));
    ASSERT_TRUE(driver->pressReturn());
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->text, "密码不能为空!");
    // The count is still 1: the empty-password check stopped the second attempt before sending.
    EXPECT_EQ(server.requestsTo(kPath).size(), 1u);
}

// A log-in screen shown in its own navigation controller with setIsPresent(true) dismisses that
// presentation on success rather than popping. The test drops its own references so the weak
// pointer can show the screen freed.
TEST_F(LoginScreenTest, PresentedLogInDismissesItsOwnPresentation) {
    server.enqueue(kPath, Answer::json(reply(R"("isOnlineSign":"1")")));
    auto screen = foundation::makeScreen(foundation::kLoginScreen);
    auto inputs = std::dynamic_pointer_cast<account::LoginScreenInputs>(screen);
    ASSERT_TRUE(inputs);
    inputs->setIsPresent(true);
    std::weak_ptr<ShopBaseViewController> weak = screen;
    navigation->present(ui::make<PTSBaseNavigationController>(screen), true);
    // After these resets, the presentation is what keeps the screen alive.
    screen.reset();
    inputs.reset();
    driver->pump();
    ASSERT_TRUE(driver->presentedScreen());
    logIn("13800000001", "123456");
    driver->advance(1);
    EXPECT_FALSE(driver->presentedScreen());
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
    ASSERT_TRUE(shown());
    EXPECT_EQ(shown()->text, "欢迎回来");
    EXPECT_TRUE(UserTool::user());
    EXPECT_TRUE(weak.expired());
}

// The route follows isOnlineSign alone. A desc shaped like the view model's settle-in message,
// such as "入驻,5", still signs in and is shown as is. isOnlineSign "0" routes even without a
// userId, and then sellerId arrives as an empty string rather than nullopt.
TEST_F(LoginScreenTest, RoutesByTheSettleInFlagNeverByTheMessage) {
    struct Case {
        const char* name;
        std::string reply;
        bool settleIn;
        const char* shownOrSellerId;
    };
    const Case cases[] = {
        {"desc 入驻,5", reply(R"("isOnlineSign":"1")", "入驻,5"), false, "入驻,5"},
        {"desc 入驻", reply(R"("isOnlineSign":"1")", "入驻"), false, "入驻"},
        {"userId 88", reply(R"("isOnlineSign":"0")"), true, "88"},
        {"no userId", reply(R"("isOnlineSign":"0")", "d", ""), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agreements.clear();
        server.enqueue(kPath, Answer::json(c.reply));
        openLogin();
        logIn("13800000001", "123456");
        if (c.settleIn) {
            ASSERT_EQ(agreements.size(), 1u);
            EXPECT_EQ(agreements[0]->sellerId, std::optional<std::string>(c.shownOrSellerId));
            EXPECT_EQ(agreements[0]->shopType, std::optional<std::string>("1"));
            EXPECT_EQ(stack().back(), "EnterBussinessViewController");
        } else {
            ASSERT_TRUE(shown());
            EXPECT_EQ(shown()->kind, Kind::Success);
            EXPECT_EQ(shown()->text, c.shownOrSellerId);
            driver->advance(1);
            EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
            EXPECT_TRUE(agreements.empty());
        }
        backToRoot();
    }
}

// A reply that arrives after the merchant has left the log-in screen opens and closes nothing,
// whether the screen object was freed or is still held. The stack stays root then OtherScreen, and
// no agreement screen is made. The stores still follow the outcome: normal stores the user,
// settle-in stores only the phone, and failure stores nothing.
TEST_F(LoginScreenTest, AReplyAfterTheScreenWentBackOpensAndClosesNothing) {
    enum class Ending { Normal, SettleIn, Failure };
    struct Case {
        const char* name;
        Ending outcome;
        bool screenKept;  // still alive elsewhere, though out of its stack
    };
    const Case cases[] = {
        {"normal", Ending::Normal, false},       {"normal, kept", Ending::Normal, true},
        {"settle-in", Ending::SettleIn, false},  {"settle-in, kept", Ending::SettleIn, true},
        {"failure", Ending::Failure, false},     {"failure, kept", Ending::Failure, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserTool::removeUser();
        platform::defaults().remove(foundation::kPhoneStr);
        agreements.clear();
        std::string body = c.outcome == Ending::Failure ? R"({"result":"1001","desc":"账号或密码错误"})"
                           : c.outcome == Ending::SettleIn ? reply(R"("isOnlineSign":"0")")
                                                             : reply(R"("isOnlineSign":"1")");
        // The gate and heldUntilRelease("late") keep the answer back until release("late"), so
        // navigation can happen while the request is outstanding.
        server.closeGate("late");
        server.enqueue(kPath, Answer::json(body).heldUntilRelease("late"));

        auto login = openLogin();
        fill(0, "13800000001");
        fill(1, "123456");
        ASSERT_TRUE(tapLogin());
        ASSERT_TRUE(server.waitForHeld(1));
        // "登录中" blocks nothing: the merchant goes back and opens something else.
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
        driver->advance(1);
        navigation->pushViewController(ui::make<OtherScreen>(), false);
        driver->pump();
        std::weak_ptr<LoginViewController> weak = login;
        // When the screen is not kept, the test's reference is the last one, which the expiry
        // check confirms.
        if (!c.screenKept) login.reset();
        EXPECT_EQ(weak.expired(), !c.screenKept);

        server.release("late");
        ASSERT_TRUE(waitForReply()) << driver->lastTimeoutDump();
        driver->pump();
        EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "OtherScreen"}));
        EXPECT_TRUE(agreements.empty());
        switch (c.outcome) {
            case Ending::Normal:
                ASSERT_TRUE(shown());
                EXPECT_EQ(shown()->kind, Kind::Success);
                EXPECT_EQ(shown()->text, "欢迎回来");
                EXPECT_TRUE(UserTool::user());
                break;
            case Ending::SettleIn:
                // No agreement screen was made, yet the logging-in HUD is gone as well.
                EXPECT_FALSE(driver->hud().isVisible());
                EXPECT_FALSE(UserTool::user());
                EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("13800000001"));
                break;
            case Ending::Failure:
                ASSERT_TRUE(shown());
                EXPECT_EQ(shown()->kind, Kind::Error);
                EXPECT_EQ(shown()->text, "账号或密码错误");
                EXPECT_FALSE(UserTool::user());
                break;
        }
        backToRoot();
    }
}

// Each link pushes its screen over the log-in screen. Popping the register screen first is why
// three screens remain after the second tap.
TEST_F(LoginScreenTest, RegisterAndForgotPasswordPushTheirScreens) {
    openLogin();
    ASSERT_TRUE(driver->tap(by::text("注册帐号")));
    driver->pump();
    EXPECT_EQ(stack().back(), "RegisterViewController");
    navigation->popViewController(false);
    driver->advance(1);
    ASSERT_TRUE(driver->tap(by::text("忘记密码")));
    driver->pump();
    EXPECT_EQ(stack().back(), "ForgetPwViewController");
    EXPECT_EQ(stack().size(), 3u);
}

}  // namespace
}  // namespace logintest
