// The six-digit pay-password entry: its modes, its box of dots, the check and the update against a
// fake service, and what its replies may still do once the merchant has moved on.
#include "account/account_area_fixture.h"

#include "account/mv_change_pay_password_view_controller.h"
#include "account/user_safe_view_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"

namespace accounttest {
namespace {

using Entry = MVChangePayPasswordViewController;
using Mode = Entry::Mode;

// Fixture: stores a user whose setPayPassword is "1" and opens the safety menu, which stays under
// every entry pushed.
class PayPasswordEntryTest : public AccountAreaTest {
protected:
    void SetUp() override {
        AccountAreaTest::SetUp();
        storeUser(kPhone, "1");
        menu = open<UserSafeViewController>("UserSafeViewController");
    }
    // Drops the fixture's hold on the menu before the base class releases what it holds.
    void releaseHeld() override {
        menu.reset();
        AccountAreaTest::releaseHeld();
    }
    std::shared_ptr<Entry> pushEntry(std::shared_ptr<Entry> entry) { return push(entry); }
    // Null when the top screen is not a pay-password entry.
    std::shared_ptr<Entry> top() { return std::dynamic_pointer_cast<Entry>(navigation->topViewController()); }
    // The dots shown, by tag.
    std::vector<int> visibleDots(const std::shared_ptr<Entry>& entry) {
        std::vector<int> shown;
        // Only image views that are not hidden count, in subview order, reported by their tags.
        for (const auto& view : entry->imageView()->subviews()) {
            if (std::dynamic_pointer_cast<ui::ImageView>(view) && !view->isHidden()) shown.push_back(view->tag());
        }
        return shown;
    }
    void type(const std::string& digits) {
        auto typed = driver->typeText(digits);
        // A failed ASSERT here returns only from this helper, with the driver's reason attached.
        ASSERT_TRUE(typed) << typed.reason();
        driver->pump();
    }

    std::shared_ptr<UserSafeViewController> menu;
};

TEST_F(PayPasswordEntryTest, TheModeFollowsTheFlagsAndEachOpenerSetsItsTexts) {
    struct Case {
        std::shared_ptr<Entry> entry;
        Mode mode;
        const char* title;
        const char* tips;
        bool forget;
    };
    // Each factory paired with the mode, title, tips text and forget-button visibility it should
    // produce.
    const Case cases[] = {
        {Entry::checkEntry(), Mode::Check, "验证支付密码", "请输入支付密码，以验证身份", true},
        {Entry::newEntry(), Mode::New, "设置支付密码", "请输入新支付密码", false},
        {Entry::repeatEntry("135790"), Mode::Repeat, "设置支付密码", "请再次输入支付密码", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + std::string(" / ") + c.tips);
        auto entry = pushEntry(c.entry);
        EXPECT_EQ(entry->mode(), c.mode);
        EXPECT_EQ(entry->title(), c.title);
        EXPECT_EQ(entry->textLabel()->text(), c.tips);
        EXPECT_EQ(entry->forgetBtn()->isHidden(), !c.forget);
        navigation->popViewController(false);
        settle();
    }
    // Check wins over repeat.
    auto both = ui::make<Entry>();
    // With both flags set the mode is Check.
    both->setShowForgetBtn(true);
    both->setIsRepy(true);
    EXPECT_EQ(both->mode(), Mode::Check);
    // The repeat entry keeps the password passed to it.
    EXPECT_EQ(Entry::repeatEntry("246802")->lastPassword(), "246802");
}

// The tips, the box with its six dots (hidden while nothing is typed) and the forget button, in their
// places and looks; the field itself lies outside the visible area, so the golden leaves it out.
TEST_F(PayPasswordEntryTest, TheBoxTheDotsAndTheForgetButtonSitWhereTheyShould) {
    ui::Screen::main().setSize({375, 667});
    auto entry = pushEntry(Entry::checkEntry());
    EXPECT_FALSE(entry->imageView()->isUserInteractionEnabled());
    // The field is placed past the 375-point width, so only the dots show.
    EXPECT_GT(entry->passWordField()->frame().x(), 375) << "the field lies outside the visible area";
    EXPECT_TRUE(screenMatchesGolden("check", testsupport::kStyled));
}

TEST_F(PayPasswordEntryTest, TheFieldHasTheNumberPadAfterEveryPushAndReturn) {
    auto first = pushEntry(Entry::newEntry());
    EXPECT_EQ(driver->firstResponder(), first->passWordField());
    EXPECT_EQ(first->passWordField()->keyboardType(), ui::KeyboardType::NumberPad);
    // Six digits in New mode push a Repeat entry.
    type("135790");
    settle();
    auto repeat = top();
    ASSERT_NE(repeat, first);
    EXPECT_EQ(driver->firstResponder(), repeat->passWordField());
    // Going back makes the first entry's field first responder again and keeps its six digits.
    ASSERT_TRUE(driver->tapBack());
    settle();
    EXPECT_EQ(top(), first);
    EXPECT_EQ(driver->firstResponder(), first->passWordField());
    EXPECT_EQ(first->passWordField()->text(), "135790") << "back keeps what was typed";
    // A touch anywhere toggles the keyboard.
    ASSERT_TRUE(driver->touchScreen());
    EXPECT_FALSE(driver->firstResponder());
    ASSERT_TRUE(driver->touchScreen());
    EXPECT_EQ(driver->firstResponder(), first->passWordField());
}

TEST_F(PayPasswordEntryTest, DotsFollowTheLengthAndASeventhDigitDoesNothing) {
    auto entry = pushEntry(Entry::newEntry());
    type("13");
    // Two digits show the dots tagged 0 and 1.
    EXPECT_EQ(visibleDots(entry), (std::vector<int>{0, 1}));
    EXPECT_TRUE(screenMatchesGolden("two_digits"));
    // The typed digits never appear in the rendered screen.
    EXPECT_EQ(driver->render().find("13"), std::string::npos);
    type("5790");
    settle();
    auto repeat = top();
    ASSERT_EQ(repeat->mode(), Mode::Repeat);
    EXPECT_EQ(repeat->lastPassword(), "135790");
    ASSERT_TRUE(driver->tapBack());
    settle();
    // With six digits already in the field, a seventh is ignored: no push, and still six dots.
    type("1");
    settle();
    EXPECT_EQ(top(), entry) << "a seventh digit pushes nothing";
    EXPECT_EQ(visibleDots(entry).size(), 6u);
    EXPECT_EQ(driver->render().find("135790"), std::string::npos) << "no dump shows the digits";
}

TEST_F(PayPasswordEntryTest, AMismatchSendsNothingAndTakesTheKeyboardAgain) {
    auto entry = pushEntry(Entry::repeatEntry("135790"));
    const auto from = hud().history().size();
    // The second entry differs from the first only in its last digit.
    type("135791");
    EXPECT_EQ(waitForOutcome(from), "两次密码不一致");
    // A mismatch clears the field and the dots and keeps the keyboard up.
    EXPECT_EQ(entry->passWordField()->text(), "");
    EXPECT_TRUE(visibleDots(entry).empty());
    EXPECT_EQ(driver->firstResponder(), entry->passWordField());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PayPasswordEntryTest, TheUpdateStoresTheFlagBeforeItsAlertAndTheAlertPopsToTheMenu) {
    // The record starts with setPayPassword "0"; the update must turn it into "1".
    storeUser(kPhone, "0");
    auto first = pushEntry(Entry::newEntry());
    type("135790");
    settle();
    server.enqueue(account::kUpdatePayPasswordPath, ok());
    type("135790");
    ASSERT_TRUE(waitUntil([&] { return driver->currentAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "支付密码修改成功");
    EXPECT_EQ(driver->currentAlert()->tag(), 1456);
    // The flag is stored before the alert is answered.
    EXPECT_EQ(UserTool::user()->setPayPassword, "1") << "the record knows before the alert is answered";
    auto sent = sentTo(account::kUpdatePayPasswordPath);
    // The password goes to the service through UserTool's base64 transform, not as plain digits.
    EXPECT_EQ(sent, (ordered_json{{"userId", "10001"}, {"password", UserTool::useBase64WithPayPassword("135790")}}));
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    // Answering the alert pops both entries and returns to the menu.
    EXPECT_EQ(navigation->topViewController(), menu);
}

TEST_F(PayPasswordEntryTest, AFailedUpdateShowsTheMessageAndEmptiesTheField) {
    auto entry = pushEntry(Entry::repeatEntry("135790"));
    server.enqueue(account::kUpdatePayPasswordPath, refused("1012", "请先验证身份"));
    const auto from = hud().history().size();
    type("135790");
    EXPECT_EQ(waitForOutcome(from), "请先验证身份");
    EXPECT_EQ(entry->passWordField()->text(), "");
    EXPECT_TRUE(visibleDots(entry).empty());
    EXPECT_EQ(top(), entry);
    // A refused update leaves the fixture's "1" untouched.
    EXPECT_EQ(UserTool::user()->setPayPassword, "1");
}

TEST_F(PayPasswordEntryTest, OnlyTheServersRefusalCallsThePasswordWrong) {
    struct Case {
        const char* name;
        Answer answer;
        const char* error;  // null: the wrong-password alert
    };
    // Only the service's refusal leads to the wrong-password alert; a dropped connection and
    // malformed bodies show an error and bring the keyboard back.
    const Case cases[] = {
        {"refused", refused("1008", "支付密码错误"), nullptr},
        {"dropped", Answer::dropConnection(), "网络请求失败，请检查您的网络设置"},
        {"empty body", Answer::json(""), "数据为空"},
        {"no result", Answer::json(R"({"desc":"x"})"), "result字段不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = pushEntry(Entry::checkEntry());
        server.enqueue(account::kIsPayPasswordPath, c.answer);
        const auto from = hud().history().size();
        type("135790");
        // checkPending turns false once the check's reply has been handled.
        ASSERT_TRUE(waitUntil([&] { return !entry->checkPending(); }));
        settle();
        EXPECT_EQ(entry->passWordField()->text(), "");
        EXPECT_TRUE(visibleDots(entry).empty());
        EXPECT_EQ(top(), entry);
        if (c.error) {
            EXPECT_FALSE(driver->currentAlert());
            std::string shown;
            for (const auto& r : shownSince(from)) {
                // The last Error record shown is the one compared.
                if (r.kind == Kind::Error) shown = r.text;
            }
            EXPECT_EQ(shown, c.error);
            EXPECT_EQ(driver->firstResponder(), entry->passWordField());
        } else {
            ASSERT_TRUE(driver->currentAlert());
            EXPECT_EQ(alertMessage(), "支付密码输入错误");
            EXPECT_EQ(driver->currentAlert()->tag(), 1345);
            EXPECT_EQ(driver->currentAlert()->buttonTitles(), (std::vector<std::string>{"取消", "忘记密码"}));
            ASSERT_TRUE(driver->pressAlertButton("取消"));
            settle();
            EXPECT_EQ(driver->firstResponder(), entry->passWordField());
        }
        navigation->popToViewController(menu, false);
        settle();
    }
}

TEST_F(PayPasswordEntryTest, TheWrongPasswordAlertOffersRecovery) {
    auto entry = pushEntry(Entry::checkEntry());
    server.enqueue(account::kIsPayPasswordPath, refused("1008", "支付密码错误"));
    type("000000");
    ASSERT_TRUE(waitUntil([&] { return driver->currentAlert() != nullptr; }));
    // "忘记密码" pushes the recovery screen over the entry.
    ASSERT_TRUE(driver->pressAlertButton("忘记密码"));
    settle();
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "UserSafeViewController",
                                                 "MVChangePayPasswordViewController",
                                                 "ForgetPayPasswordViewController"}));
}

TEST_F(PayPasswordEntryTest, OneCheckAtATimeAndOnePushForIt) {
    auto entry = pushEntry(Entry::checkEntry());
    // The first check is held; the default would answer any second check, so the single-request
    // count below is meaningful.
    server.enqueue(account::kIsPayPasswordPath, ok().heldUntilRelease("check"));
    server.setDefault(account::kIsPayPasswordPath, ok());
    type("135790");
    ASSERT_TRUE(server.waitForHeld(1));
    // Deleting a digit and typing another brings the field back to six digits while the first
    // check is still pending.
    ASSERT_TRUE(driver->deleteBackward());
    type("0");
    driver->pump();
    server.release("check");
    ASSERT_TRUE(waitUntil([&] { return !entry->checkPending(); }));
    settle();
    EXPECT_EQ(server.requestsTo(account::kIsPayPasswordPath).size(), 1u);
    // Root, menu, check entry and one new entry give four screens.
    EXPECT_EQ(stack().size(), 4u) << "one new entry over the check";
    EXPECT_EQ(top()->mode(), Mode::New);
}

TEST_F(PayPasswordEntryTest, ALateCheckReplyForALeftEntryDoesNothing) {
    // A late reply, whether success or refusal, arrives after the entry has been left and must
    // neither push a screen nor show an alert.
    for (bool success : {true, false}) {
        SCOPED_TRACE(success ? "success" : "refusal");
        auto entry = pushEntry(Entry::checkEntry());
        server.enqueue(account::kIsPayPasswordPath,
                       (success ? ok() : refused("1008", "支付密码错误")).heldUntilRelease("late"));
        type("135790");
        ASSERT_TRUE(server.waitForHeld(1));
        ASSERT_TRUE(driver->tapBack());
        settle();
        server.release("late");
        ASSERT_TRUE(waitUntil([&] { return !entry->checkPending(); }));
        settle();
        EXPECT_EQ(navigation->topViewController(), menu);
        EXPECT_FALSE(driver->currentAlert());
        server.closeGate("late");
    }
}

}  // namespace
}  // namespace accounttest
