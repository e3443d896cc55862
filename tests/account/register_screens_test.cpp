// The registration and reset screens against a fake service host: the code button and its count-down,
// the submits, what they store and where they go.
#include "account/register_fixture.h"

#include <mutex>

#include "platform/base/call_log.h"
#include "platform/base/run_loop.h"
#include "platform/data/files.h"
#include "service_api/account_endpoints.h"

namespace registertest {
namespace {

// Endpoint paths whose requests the fake server queues answers for and records.
const std::string kSms = account::kSendSmsPath;
const std::string kRegister = account::kRegisterPath;
const std::string kReset = account::kFindPasswordPath;

class RegisterScreensTest : public RegisterScreenTest {
protected:
    // This is the title the count-down writes for the disabled state. An empty string means no
    // such title has been set.
    std::string disabledTitle(const std::shared_ptr<ShopBaseViewController>& screen) const {
        return codeButton(screen)->titleForState(ui::ControlStates::Disabled).value_or("");
    }
    // A code sent for the phone with a success reply, the run started.
    void sendCode(const std::shared_ptr<ShopBaseViewController>& screen, const std::string& phone = kPhone) {
        // The answer is queued before the tap so the send that the tap starts gets it.
        server.enqueue(kSms, ok());
        auto form = formOf(screen);
        // The text is set directly, without typing, because only the phone matters for a code
        // send.
        form->phoneText()->setText(phone);
        tapCode(screen);
        // This waits in real time while the virtual clock stands still. Seconds of the count-down
        // therefore pass only through driver->advance.
        ASSERT_TRUE(waitPast(account::kSendingCodeStatus));
    }
    // A filled form submitted; the registration's request leaves 0.1 s later.
    void submit(const std::shared_ptr<ShopBaseViewController>& screen, const std::string& phone = kPhone) {
        auto form = formOf(screen);
        fill(form, phone, "888888", "123456", "123456");
        ASSERT_TRUE(driver->tap(form->registerBtn()));
    }
    // Registration sends only after kRegisterSubmitDelay, so the virtual clock is advanced by that
    // delay. The reset screen sends at once.
    void submitAndWait(Screen which, const std::shared_ptr<ShopBaseViewController>& screen,
                       const std::string& phone = kPhone) {
        const auto before = hud().history().size();
        submit(screen, phone);
        if (which == Screen::Register) driver->advance(account::kRegisterSubmitDelay);
        const char* status = which == Screen::Register ? "正在注册" : "正在修改密码";
        // A loopback reply may already have replaced the status.
        ASSERT_GT(hud().history().size(), before);
        // The record at index before is the first one shown after the submit. Checking it from the
        // history works even when a loopback reply has already replaced it.
        EXPECT_EQ(hud().history()[before].text, status);
        // A submit's status uses the Clear mask, while a code send's status uses None.
        EXPECT_EQ(hud().history()[before].mask, ui::ProgressHUD::Mask::Clear);
        ASSERT_TRUE(waitPast(status));
    }
};

// Only a length of exactly 11 UTF-16 units is checked. For example, "abcdefghijk" is sent, and ten
// digits plus one emoji (10 + 2 = 12 units) are refused.
TEST_F(RegisterScreensTest, TheCodeButtonChecksOnlyThatThePhoneIsElevenUnitsLong) {
    struct Case {
        const char* phone;
        const char* error;  // null: sent
    };
    const Case cases[] = {
        {"", "需要填写手机号码!"},
        {"   ", "请输入正确的手机号码"},
        {"1380000000", "请输入正确的手机号码"},
        {"abcdefghijk", nullptr},
        {"1380000000😀", "请输入正确的手机号码"},  // 12 UTF-16 units
        {"13800000001", nullptr},
    };
    for (Screen which : {Screen::Register, Screen::Reset}) {
        auto screen = open(which);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(screenName(which)) + " \"" + c.phone + "\"");
            server.clearRequests();
            // Any send that does get through receives a refusal, so no count-down starts. That is
            // why the button is still enabled at the end of every case.
            server.enqueue(kSms, refused("1003", "手机号码格式不正确"));
            auto form = formOf(screen);
            fill(form, c.phone, "", "", "");
            // The code field is focused first so the test can see that the tap ends editing before
            // anything else happens.
            ASSERT_TRUE(driver->focus(form->codeText()));
            auto before = hud().history().size();
            tapCode(screen);
            EXPECT_FALSE(driver->firstResponder()) << "editing ends first";
            ASSERT_GT(hud().history().size(), before);
            const auto& status = hud().history()[before];
            EXPECT_EQ(status.kind, ui::ProgressHUD::Kind::Status);
            EXPECT_EQ(status.text, "正在发送验证码");
            EXPECT_EQ(status.mask, ui::ProgressHUD::Mask::None);
            if (c.error) {
                EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Error);
                EXPECT_EQ(shown()->text, c.error);
                // The pump lets any queued send go out, so a zero request count shows that nothing
                // was sent.
                driver->pump();
                EXPECT_EQ(server.requestCount(), 0u);
            } else {
                ASSERT_TRUE(waitPast("正在发送验证码"));
                EXPECT_EQ(shown()->text, "手机号码格式不正确");
                // A code request carries the phone as typed and the status "CODE".
                ordered_json expected = {{"phone", c.phone}, {"status", "CODE"}};
                EXPECT_EQ(sentTo(kSms).dump(), expected.dump());
            }
            EXPECT_TRUE(codeButton(screen)->isEnabled());
        }
        // Both screens run the same cases. Going back to the root between them lets the next open
        // start from a clean stack.
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

// An empty desc in a successful reply falls back to the default success text. A non-empty desc is
// shown as it is.
TEST_F(RegisterScreensTest, ASuccessfulSendShowsItsDescAsSuccessOnBothScreensAndStartsTheCount) {
    struct Case {
        Screen screen;
        const char* desc;
        const char* shownText;
    };
    const Case cases[] = {
        {Screen::Register, "", "验证码已发送!"},
        {Screen::Register, "短信已发出", "短信已发出"},
        {Screen::Reset, "", "验证码已发送!"},
        {Screen::Reset, "短信已发出", "短信已发出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(screenName(c.screen)) + " desc \"" + c.desc + "\"");
        auto screen = open(c.screen);
        server.enqueue(kSms, ok(c.desc));
        formOf(screen)->phoneText()->setText(kPhone);
        tapCode(screen);
        ASSERT_TRUE(waitPast(account::kSendingCodeStatus));
        EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Success);
        EXPECT_EQ(shown()->text, c.shownText);
        EXPECT_FALSE(codeButton(screen)->isEnabled());
        EXPECT_EQ(disabledTitle(screen), "120s后重新获取");
        navigation->popToRootViewController(false);
        // 121 s outlasts the 120 s count, so this case's run has ended before the next case opens
        // a new screen.
        driver->advance(121);
    }
}

// The registration screen counting down after a sent code, and after a refused registration.
TEST_F(RegisterScreensTest, TheScreenLooksCountingDownAndRefused) {
    auto screen = open(Screen::Register);
    sendCode(screen);
    // After one virtual second the golden shows the count-down at 119 s.
    driver->advance(1);
    EXPECT_TRUE(screenMatchesGolden("counting_down"));

    server.enqueue(kRegister, refused("1006", "该手机号已注册"));
    submitAndWait(Screen::Register, screen);
    EXPECT_TRUE(screenMatchesGolden("refused"));
    // The run is left to end so it does not outlive the test.
    driver->advance(121);
}

TEST_F(RegisterScreensTest, TheCountDownShowsTheSecondsLeftAndEndsEnabled) {
    auto screen = open(Screen::Register);
    sendCode(screen);
    auto button = codeButton(screen);
    EXPECT_EQ(disabledTitle(screen), "120s后重新获取");
    EXPECT_EQ(button->currentTitle(), "120s后重新获取");
    // While counting, the title is grey. After the run it returns to red with the "获取验证码" title.
    EXPECT_EQ(button->currentTitleColor(), UIColorMy::colorFormHexRGB("dedede"));
    EXPECT_FALSE(driver->tap(button)) << "the disabled button takes no tap";
    driver->advance(1);
    EXPECT_EQ(disabledTitle(screen), "119s后重新获取");
    // 1 + 118 = 119 s have passed, so one second is left and the button is still disabled.
    driver->advance(118);
    EXPECT_EQ(disabledTitle(screen), "1s后重新获取");
    EXPECT_FALSE(button->isEnabled());
    // At 120 s the run ends and re-enables the button without a second request, as the request
    // count below shows.
    driver->advance(1);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "获取验证码");
    EXPECT_EQ(button->currentTitleColor(), UIColorMy::colorFormHexRGB("FF5252"));
    EXPECT_EQ(server.requestsTo(kSms).size(), 1u);
}

TEST_F(RegisterScreensTest, AScreenClosedMidRunLeavesTheRunToEndOnItsOwn) {
    std::weak_ptr<ShopBaseViewController> weakScreen;
    std::weak_ptr<ui::Button> weakButton;
    {
        auto screen = open(Screen::Reset);
        sendCode(screen);
        weakScreen = screen;
        weakButton = codeButton(screen);
        // 10 s of counting, the back tap, and 0.5 s of animation bring the clock to 10.5 s. Ten
        // whole ticks have passed, so the title reads 110s.
        driver->advance(10);
        ASSERT_TRUE(driver->tapBack());
        driver->advance(0.5);
    }
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
    // Popping released the screen, so the run holds no reference to it.
    EXPECT_TRUE(weakScreen.expired()) << "the run keeps nothing of the screen";
    // The button itself outlives its screen for as long as the run is counting.
    ASSERT_FALSE(weakButton.expired());
    EXPECT_EQ(weakButton.lock()->titleForState(ui::ControlStates::Disabled), "110s后重新获取");
    driver->advance(109);  // t = 119.5 s
    ASSERT_FALSE(weakButton.expired());
    EXPECT_EQ(weakButton.lock()->titleForState(ui::ControlStates::Disabled), "1s后重新获取");
    // At 120.5 s the run ends and drops the button, which then has no other owner.
    driver->advance(1);
    EXPECT_TRUE(weakButton.expired()) << "the ended run lets the button go";
}

TEST_F(RegisterScreensTest, AFailedSendStartsNothing) {
    auto screen = open(Screen::Register);
    server.enqueue(kSms, Answer::dropConnection());
    formOf(screen)->phoneText()->setText(kPhone);
    tapCode(screen);
    ASSERT_TRUE(waitPast(account::kSendingCodeStatus));
    EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Error);
    EXPECT_EQ(shown()->text, "网络请求失败，请检查您的网络设置");
    auto button = codeButton(screen);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->currentTitle(), "获取验证码");
    // A dropped connection shows the network error and leaves no run on the button.
    EXPECT_FALSE(account::CodeCountDown::runningOn(*button));
}

// Two sends before either reply; the second reply comes 30 s after the first.
TEST_F(RegisterScreensTest, TwoSendsDriveOneCountDown) {
    for (bool secondSucceeds : {true, false}) {
        SCOPED_TRACE(secondSucceeds ? "second succeeds" : "second fails");
        auto screen = open(Screen::Register);
        server.clearRequests();
        // With both gates closed, each reply is held until the test releases it. This lets both
        // sends be pending at the same time.
        server.closeGate("first");
        server.closeGate("second");
        server.enqueue(kSms, ok().heldUntilRelease("first"));
        server.enqueue(kSms, (secondSucceeds ? ok() : refused("1003", "发送太频繁")).heldUntilRelease("second"));
        formOf(screen)->phoneText()->setText(kPhone);
        tapCode(screen);
        ASSERT_TRUE(server.waitForHeld(1));
        // A pending send does not disable the button, so the second tap sends again.
        EXPECT_TRUE(codeButton(screen)->isEnabled()) << "the button stays enabled while a send is pending";
        tapCode(screen);
        ASSERT_TRUE(server.waitForHeld(2));

        // Releasing the first reply starts the run at 120 s; t = 0 from here.
        server.release("first");
        ASSERT_TRUE(driver->waitFor([&] { return !codeButton(screen)->isEnabled(); }));
        EXPECT_EQ(disabledTitle(screen), "120s后重新获取");
        driver->advance(30);
        EXPECT_EQ(disabledTitle(screen), "90s后重新获取");
        auto shownBefore = hud().history().size();
        server.release("second");
        ASSERT_TRUE(driver->waitFor([&] { return hud().history().size() > shownBefore; }));
        driver->pump();
        // A successful second reply at t = 30 restarts the count at 120, so the button is enabled
        // only at t = 150. A refused second reply leaves the first run alone, and it ends at t =
        // 120.
        if (secondSucceeds) {
            EXPECT_EQ(disabledTitle(screen), "120s后重新获取");
            driver->advance(90);  // t = 120 s
            EXPECT_FALSE(codeButton(screen)->isEnabled());
            EXPECT_EQ(disabledTitle(screen), "30s后重新获取");
            driver->advance(29);
            EXPECT_EQ(disabledTitle(screen), "1s后重新获取");
            driver->advance(1);  // t = 150 s
        } else {
            EXPECT_EQ(shown()->text, "发送太频繁");
            EXPECT_EQ(disabledTitle(screen), "90s后重新获取");
            driver->advance(89);
            EXPECT_EQ(disabledTitle(screen), "1s后重新获取");
            EXPECT_FALSE(codeButton(screen)->isEnabled());
            driver->advance(1);  // t = 120 s
        }
        EXPECT_TRUE(codeButton(screen)->isEnabled());
        // Another 60 s shows that no second, leftover run disables the button again.
        driver->advance(60);
        EXPECT_TRUE(codeButton(screen)->isEnabled()) << "nothing re-disables the button later";
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

TEST_F(RegisterScreensTest, RegistrationSendsAfterADelayStoresThePhoneAndGoesBack) {
    storeUser("13900000009");
    auto screen = open(Screen::Register);
    server.enqueue(kRegister, ok());
    submit(screen);
    const auto before = hud().history().size();
    // At 0.09 s neither the status nor the request has appeared. The last 0.01 s reaches the 0.1 s
    // delay and both appear.
    driver->advance(0.09);
    EXPECT_EQ(hud().history().size(), before);
    EXPECT_EQ(server.requestCount(), 0u);
    driver->advance(0.01);
    ASSERT_GT(hud().history().size(), before);
    EXPECT_EQ(hud().history()[before].text, "正在注册");
    EXPECT_EQ(hud().history()[before].mask, ui::ProgressHUD::Mask::Clear);
    ASSERT_TRUE(waitPast("正在注册"));
    EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Success);
    EXPECT_EQ(shown()->text, "注册成功!");
    // Half a second after the success the screen has popped back to the root.
    driver->advance(0.5);
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});

    ordered_json expected = {{"phone", kPhone}, {"password", kDigest123456}, {"code", "888888"}};
    EXPECT_EQ(sentTo(kRegister).dump(), expected.dump());
    // The phone is written to the defaults, but no password key is.
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone);
    EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
    auto user = UserTool::user();
    ASSERT_TRUE(user);
    // The stored record keeps its own phone, so the registration did not sign in as the new
    // number.
    EXPECT_EQ(user->phone, "13900000009") << "registration signs nobody in";
    ASSERT_TRUE(logContains(kRegister)) << "the log is captured";
    // Neither the password, its digest nor the code may appear in the captured log.
    for (const char* secret : {"123456", kDigest123456, "888888"}) EXPECT_FALSE(logContains(secret)) << secret;
}

TEST_F(RegisterScreensTest, ResetSucceedsWithTheRepliesDescAndGoesBack) {
    auto screen = open(Screen::Reset);
    server.enqueue(kReset, ok("已重置"));
    submitAndWait(Screen::Reset, screen);
    EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Success);
    EXPECT_EQ(shown()->text, "已重置");
    driver->advance(0.5);
    EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
    ordered_json expected = {{"phone", kPhone}, {"password", kDigest123456}, {"code", "888888"}};
    EXPECT_EQ(sentTo(kReset).dump(), expected.dump());
}

TEST_F(RegisterScreensTest, FailuresShowTheMessageStoreNothingAndKeepTheScreen) {
    struct Case {
        Screen screen;
        Answer answer;
        const char* message;
    };
    // The message is taken from the reply. A result with no desc shows an empty message, an empty
    // body shows "数据为空", and a body without result shows "result字段不存在".
    const Case cases[] = {
        {Screen::Register, refused("1006", "该手机号已注册"), "该手机号已注册"},
        {Screen::Register, Answer::dropConnection(), "网络请求失败，请检查您的网络设置"},
        {Screen::Reset, refused("1002", "该手机号未注册"), "该手机号未注册"},
        {Screen::Reset, Answer::json(R"({"result":"1004"})"), ""},
        {Screen::Reset, Answer::json(""), "数据为空"},
        {Screen::Reset, Answer::json(R"({"desc":"x"})"), "result字段不存在"},
        {Screen::Reset, Answer::dropConnection(), "网络请求失败，请检查您的网络设置"},
    };
    // A record is stored once before all cases, so every case can check that a failure leaves it
    // exactly as it was.
    storeUser(kPhone);
    const auto before = UserTool::user();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(screenName(c.screen)) + " " + c.message);
        auto screen = open(c.screen);
        server.enqueue(c.screen == Screen::Register ? kRegister : kReset, c.answer);
        submitAndWait(c.screen, screen);
        EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Error);
        EXPECT_EQ(shown()->text, c.message);
        // Even one second after the error the screen is still on top, with the typed fields kept.
        driver->advance(1);
        EXPECT_EQ(navigation->topViewController(), screen);
        auto form = formOf(screen);
        EXPECT_EQ(form->phoneText()->text(), kPhone);
        EXPECT_EQ(form->passwordText()->text(), "123456");
        EXPECT_FALSE(platform::defaults().contains(foundation::kPhoneStr));
        EXPECT_FALSE(platform::defaults().contains(foundation::kPwStr));
        EXPECT_EQ(UserTool::user(), before);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

// Resetting another merchant's password must not make the next launch sign in as that merchant.
TEST_F(RegisterScreensTest, ResetStoresThePasswordOnlyForTheStoredMerchantOrWhenNoneIsStored) {
    struct Case {
        const char* name;
        std::optional<std::string> storedPhone;
        bool pwStored;       // "kPwStr" becomes the digest
        bool recordUpdated;  // the record's phone and pw become the reset's
    };
    const Case cases[] = {
        {"no record", std::nullopt, true, false},
        {"the stored merchant", std::string(kPhone), true, true},
        {"another merchant", std::string("13900000009"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from no record, an earlier password digest in the defaults, and no
        // stored phone.
        UserTool::removeUser();
        platform::defaults().setText(foundation::kPwStr, "earlier-digest");
        platform::defaults().remove(foundation::kPhoneStr);
        if (c.storedPhone) storeUser(*c.storedPhone, "tok-9");
        const auto before = UserTool::user();

        auto screen = open(Screen::Reset);
        server.enqueue(kReset, ok());
        submitAndWait(Screen::Reset, screen);
        EXPECT_EQ(shown()->text, "密码修改成功!");
        driver->advance(0.5);
        EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});

        // The phone is stored in every case. Only the password and the record depend on whose
        // phone the stored record has.
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone);
        EXPECT_EQ(platform::defaults().text(foundation::kPwStr), c.pwStored ? kDigest123456 : "earlier-digest");
        auto after = UserTool::user();
        if (!c.storedPhone) {
            EXPECT_FALSE(after);
            // With no record beforehand, the reset creates no user file.
            EXPECT_FALSE(platform::files().exists(UserTool::kUserFile));
        } else if (c.recordUpdated) {
            ASSERT_TRUE(after);
            EXPECT_EQ(after->phone, kPhone);
            EXPECT_EQ(after->pw, kDigest123456);
            // When the stored merchant's record is updated, only its phone and pw change. The
            // token and userId stay.
            EXPECT_EQ(after->token, "tok-9");
            EXPECT_EQ(after->userId, before->userId);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(RegisterScreensTest, TheResetStartedOffTheMainThreadCarriesTheStoredToken) {
    storeUser(kPhone, "tok-stored");
    std::mutex mutex;
    std::vector<bool> sentOnMain;
    // The listener may be called from any thread, so the mutex guards the vector it fills.
    environment().get<platform::CallLog>().setListener([&](const platform::CallEntry& entry) {
        if (entry.client != platform::kCallLogHttp || entry.detail.find(kReset) == std::string::npos) return;
        std::lock_guard lock(mutex);
        sentOnMain.push_back(platform::isMainThread());
    });
    auto screen = open(Screen::Reset);
    server.enqueue(kReset, ok());
    submitAndWait(Screen::Reset, screen);
    environment().get<platform::CallLog>().setListener(nullptr);
    {
        std::lock_guard lock(mutex);
        // Exactly one HTTP call to the reset path was logged, and it was not made on the main
        // thread.
        EXPECT_EQ(sentOnMain, std::vector<bool>{false});
    }
    auto requests = server.requestsTo(kReset);
    ASSERT_EQ(requests.size(), 1u);
    // The stored record's token goes out as the sessionId header.
    EXPECT_EQ(requests[0].header("sessionId"), "tok-stored");
    // The token must stay out of the log as well as the password, its digest and the code.
    for (const char* secret : {"123456", kDigest123456, "888888", "tok-stored"}) {
        EXPECT_FALSE(logContains(secret)) << secret;
    }
}

// The user leaves before the reply: the reply still stores and shows, and pops nothing.
TEST_F(RegisterScreensTest, AReplyAfterTheScreenLeftPopsNothing) {
    for (Screen which : {Screen::Register, Screen::Reset}) {
        SCOPED_TRACE(screenName(which));
        const std::string path = which == Screen::Register ? kRegister : kReset;
        // The reply is held so the screen can be popped while its request is still pending.
        server.closeGate("reply");
        server.enqueue(path, ok().heldUntilRelease("reply"));
        std::weak_ptr<ShopBaseViewController> weakScreen;
        {
            auto screen = open(which);
            weakScreen = screen;
            submit(screen);
            // On the registration screen the request leaves only after the delay, so waitForHeld
            // could not see it otherwise.
            if (which == Screen::Register) driver->advance(account::kRegisterSubmitDelay);
            ASSERT_TRUE(server.waitForHeld(1));
            navigation->popViewController(false);
            driver->pump();
        }
        // The pending request did not keep the screen alive.
        EXPECT_TRUE(weakScreen.expired());
        // The HUD is cleared so the wait below is satisfied only by the record that the released
        // reply shows.
        hud().dismiss();
        server.release("reply");
        ASSERT_TRUE(driver->waitFor([&] { return shown().has_value(); }));
        driver->advance(0.5);
        EXPECT_EQ(shown()->kind, ui::ProgressHUD::Kind::Success);
        // The root stays on top: the late reply popped nothing.
        EXPECT_EQ(stack(), std::vector<std::string>{"RootScreen"});
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), kPhone);
        // The stored phone is removed so the next screen's check sees only what its own reply
        // stored.
        platform::defaults().remove(foundation::kPhoneStr);
    }
}

}  // namespace
}  // namespace registertest
