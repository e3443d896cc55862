// The sample screen end to end through the driver: a phone field that refuses a twelfth character, a
// code button counting down 120 s on a repeating 1-s timer, a submit button showing an alert, pushed on
// a navigation controller in a 375 × 667 window.
#include <chrono>
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/base/run_loop.h"
#include "platform/base/text.h"
#include "platform/ui/alert.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "support/recorders.h"

namespace drivertest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Screens share a Journal to record lifecycle calls in one order. take() hands back everything
// recorded so far.
struct Journal {
    std::vector<std::string> entries;
    std::vector<std::string> take() {
        auto taken = std::move(entries);
        // A moved-from vector is valid but in an unspecified state; clear() makes sure the next
        // entries start from empty.
        entries.clear();
        return taken;
    }
};

// Every lifecycle callback is written as "name:event". The destructor writes "name:destroyed",
// which lets a test prove the screen was released. className returns the name, so dumps and the
// navigation stack show it.
class JournalScreen : public ui::ViewController {
public:
    JournalScreen(std::string name, std::shared_ptr<Journal> journal)
        : journal_(std::move(journal)), name_(std::move(name)) {}
    ~JournalScreen() override { journal_->entries.push_back(name_ + ":destroyed"); }
    std::string className() const override { return name_; }
    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }

protected:
    void note(const std::string& what) { journal_->entries.push_back(name_ + ":" + what); }
    std::shared_ptr<Journal> journal_;

private:
    std::string name_;
};

std::string countdownTitle(int seconds) { return std::to_string(seconds) + "s后重新获取"; }

// sharedAs and weakAs are used on this screen, so instances are made with ui::make, as the fixture
// does.
class RegisterScreen : public JournalScreen, public ui::TextFieldDelegate, public ui::AlertDelegate {
public:
    static constexpr int kPhoneLength = 11;
    static constexpr int kCountdown = 120;

    explicit RegisterScreen(std::shared_ptr<Journal> journal) : JournalScreen("RegisterScreen", std::move(journal)) {}
    // Stops a countdown that is still running when the screen goes away.
    ~RegisterScreen() override {
        if (timer_) timer_->invalidate();
    }

    void viewDidLoad() override {
        JournalScreen::viewDidLoad();
        setTitle("注册");
        auto root = view();
        auto label = ui::make<ui::Label>();
        label->setFrame({15, 80, 60, 44});
        label->setText("手机号");
        root->addSubview(label);

        phone = ui::make<ui::TextField>();
        phone->setFrame({80, 80, 280, 44});
        phone->setPlaceholder("请输入手机号");
        phone->setKeyboardType(ui::KeyboardType::PhonePad);
        phone->setDelegate(sharedAs<RegisterScreen>());
        root->addSubview(phone);

        code = ui::make<ui::Button>();
        code->setFrame({15, 140, 160, 44});
        code->setTitle("获取验证码");
        // The lambda captures a raw this, so the weak reference passed as the last argument is the
        // only tie to the screen's lifetime that the action receives.
        code->addAction(
            ui::ControlEvent::TouchUpInside, [this](ui::Control&) { startCountdown(); }, weakAs<RegisterScreen>());
        root->addSubview(code);

        auto submit = ui::make<ui::Button>(ui::ButtonType::System);
        submit->setFrame({15, 200, 345, 44});
        submit->setTitle("提交");
        submit->addAction(
            ui::ControlEvent::TouchUpInside,
            [this](ui::Control&) {
                // The screen is its own alert delegate. The cancel button comes first, so the
                // single other button is index 1 in the test.
                ui::Alert::make("提示", "确认提交？", sharedAs<RegisterScreen>(), "取消", {"确定"})->show();
            },
            weakAs<RegisterScreen>());
        root->addSubview(submit);
    }

    // The new length is counted in UTF-16 units: the current length, minus the replaced range,
    // plus the replacement. Example: with 11 digits, a range of length 0 and one new digit, 11 − 0
    // + 1 = 12 > 11, so the edit is refused.
    std::optional<bool> textFieldShouldChangeCharacters(ui::TextField& field, ui::TextRange range,
                                                        const std::string& replacement) override {
        std::size_t length = platform::text::utf16Length(field.text()) - range.length +
                             platform::text::utf16Length(replacement);
        return length <= kPhoneLength;
    }

    // The test expects clicked to arrive before didDismiss, each carrying the same index.
    void alertClicked(ui::Alert&, int index) override { note("clicked(" + std::to_string(index) + ")"); }
    void alertDidDismiss(ui::Alert&, int index) override { note("didDismiss(" + std::to_string(index) + ")"); }

    std::shared_ptr<ui::TextField> phone;
    std::shared_ptr<ui::Button> code;

private:
    // The title is set for the Disabled state before the button is disabled, so currentTitle shows
    // the countdown at once. The timer repeats every second and holds only a weak reference. If
    // the screen is gone, the timer stops itself.
    void startCountdown() {
        remaining_ = kCountdown;
        code->setTitle(countdownTitle(remaining_), ui::ControlStates::Disabled);
        code->setEnabled(false);
        std::weak_ptr<RegisterScreen> weak = sharedAs<RegisterScreen>();
        timer_ = platform::runLoop().scheduleTimer(1, true, [weak](platform::Timer& timer) {
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            // Pre-decrement: the first tick takes 120 to 119, and ticks 1 to 119 set titles 119
            // down to 1. Tick 120 reaches 0 and falls through.
            if (--self->remaining_ > 0) {
                self->code->setTitle(countdownTitle(self->remaining_), ui::ControlStates::Disabled);
                return;
            }
            timer.invalidate();
            // No title is set here. Re-enabling makes currentTitle fall back to the normal-state
            // title set in viewDidLoad.
            self->code->setEnabled(true);
        });
    }

    int remaining_ = 0;
    platform::TimerPtr timer_;
};

// The home screen sits alone in a navigation controller as the window's root. After pumping,
// take() discards the setup lifecycle entries, so each test sees only its own.
class DriverSampleTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        home = ui::make<JournalScreen>("HomeScreen", journal);
        home->setTitle("首页");
        navigation = ui::make<ui::NavigationController>(home);
        window->setRootViewController(navigation);
        driver->pump();
        journal->take();
    }
    // The fixture's own references to the controllers are dropped before the base teardown runs.
    void TearDown() override {
        navigation.reset();
        home.reset();
        DriverTest::TearDown();
    }

    // Pushes a new register screen and lets the transition end; the journal starts empty.
    std::shared_ptr<RegisterScreen> pushRegister() {
        auto screen = ui::make<RegisterScreen>(journal);
        navigation->pushViewController(screen, true);
        driver->pump();
        journal->take();
        return screen;
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<JournalScreen> home;
    std::shared_ptr<ui::NavigationController> navigation;
};

// Pushing records only the synchronous part: the new screen loads, then home's willDisappear and
// the new screen's willAppear. The did* calls arrive after pump. The block ends the local
// reference, so only the navigation controller keeps the screen, and "destroyed" can appear once
// it is popped.
TEST_F(DriverSampleTest, PushAndBackFollowThePinnedOrderAndThePoppedScreenGoesAway) {
    {
        auto screen = ui::make<RegisterScreen>(journal);
        navigation->pushViewController(screen, true);
        EXPECT_THAT(journal->take(),
                    ElementsAre("RegisterScreen:didLoad", "HomeScreen:willDisappear", "RegisterScreen:willAppear"));
        driver->pump();
        EXPECT_THAT(journal->take(), ElementsAre("HomeScreen:didDisappear", "RegisterScreen:didAppear"));
    }
    EXPECT_EQ(driver->navigationStack(),
              (std::vector<pt::ScreenInfo>{{"HomeScreen", "首页"}, {"RegisterScreen", "注册"}}));
    EXPECT_EQ(driver->topScreen()->className(), "RegisterScreen");

    // The result converts to bool and can be streamed, so a failed tap prints its reason.
    auto back = driver->tapBack();
    ASSERT_TRUE(back) << back;
    EXPECT_THAT(journal->take(), ElementsAre("RegisterScreen:willDisappear", "HomeScreen:willAppear",
                                             "RegisterScreen:didDisappear", "HomeScreen:didAppear",
                                             "RegisterScreen:destroyed"));
    EXPECT_EQ(driver->topScreen(), home);
    // With nothing below, there is no back button to tap.
    EXPECT_EQ(driver->tapBack().refusal(), Refusal::Unavailable);
}

// Twelve characters are typed, and the delegate refuses the twelfth. The count, the EditChanged
// events and the text-change notifications each come to 11. The phone-pad keyboard comes from
// setKeyboardType in viewDidLoad.
TEST_F(DriverSampleTest, TypingRefusesTheTwelfthDigitWithOneEventPerAcceptedCharacter) {
    auto screen = pushRegister();
    testsupport::NotificationRecorder changes({ui::kTextFieldTextDidChange});

    // The field is found by its placeholder text.
    auto typed = driver->typeText(by::text("请输入手机号"), "138001380001");
    ASSERT_TRUE(typed) << typed;
    EXPECT_EQ(typed.count(), 11);
    EXPECT_EQ(screen->phone->text(), "13800138000");
    EXPECT_EQ(driver->firstResponder(), screen->phone);
    auto& sent = screen->phone->sentEvents();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), ui::ControlEvent::EditChanged), 11);
    EXPECT_EQ(changes.count(ui::kTextFieldTextDidChange), 11u);
    EXPECT_EQ(window->keyboard().type, ui::KeyboardType::PhonePad);
}

// advance moves the driver's clock, not real time. One second takes the title to 119, 118 more
// take it to 119 − 118 = 1, and the last second re-enables the button.
TEST_F(DriverSampleTest, CodeButtonCountsDownOnTheClockInNoRealTime) {
    auto screen = pushRegister();
    auto started = std::chrono::steady_clock::now();

    auto tapped = driver->tap(by::text("获取验证码"));
    ASSERT_TRUE(tapped) << tapped;
    EXPECT_FALSE(screen->code->isEnabled());
    EXPECT_EQ(screen->code->currentTitle(), "120s后重新获取");

    driver->advance(1);
    EXPECT_EQ(screen->code->currentTitle(), "119s后重新获取");
    // A disabled button cannot be tapped again meanwhile.
    EXPECT_EQ(driver->tap(screen->code).refusal(), Refusal::Disabled);

    driver->advance(118);
    EXPECT_EQ(screen->code->currentTitle(), "1s后重新获取");
    driver->advance(1);
    EXPECT_TRUE(screen->code->isEnabled());
    EXPECT_EQ(screen->code->currentTitle(), "获取验证码");

    auto elapsed = std::chrono::steady_clock::now() - started;
    // Counting down in real time would take 120 s; a minute leaves a busy machine room.
    EXPECT_LT(std::chrono::duration<double>(elapsed).count(), 60.0);
}

// While the alert is showing, a tap elsewhere is refused as Blocked, and the reason names the
// alert by its title. Pressing the second button reports index 1 to both delegate calls.
TEST_F(DriverSampleTest, AlertPressSendsClickedBeforeDidDismiss) {
    pushRegister();
    ASSERT_TRUE(driver->tap(by::text("提交")));
    auto alert = driver->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), "确认提交？");
    // The alert refuses touches elsewhere meanwhile.
    auto blocked = driver->tap(by::text("获取验证码"));
    EXPECT_EQ(blocked.refusal(), Refusal::Blocked);
    EXPECT_THAT(blocked.reason(), HasSubstr("alert \"提示\""));

    auto pressed = driver->pressAlertButton("确定");
    ASSERT_TRUE(pressed) << pressed;
    EXPECT_THAT(journal->take(), ElementsAre("RegisterScreen:clicked(1)", "RegisterScreen:didDismiss(1)"));
    EXPECT_EQ(driver->currentAlert(), nullptr);
}

// The navigation bar shows home's title on the back button and the current screen's title. With
// the field focused, the dump ends with the keyboard line. After endEditing, "focused" and the
// keyboard line are gone, and the alert line lists the cancel button first. The clock has not
// moved, so the title is still 119.
TEST_F(DriverSampleTest, DumpsShowTheScreenAtTwoMoments) {
    pushRegister();
    ASSERT_TRUE(driver->typeText(by::text("请输入手机号"), "13800138000"));
    ASSERT_TRUE(driver->tap(by::text("获取验证码")));
    driver->advance(1);
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "navigation bar: back \"首页\" title \"注册\"\n"
              "RegisterScreen \"注册\"\n"
              "  Label \"手机号\"\n"
              "  TextField \"13800138000\" focused\n"
              "  Button \"119s后重新获取\" disabled\n"
              "  Button \"提交\"\n"
              "keyboard: phone, return default\n");

    ASSERT_TRUE(driver->endEditing());
    ASSERT_TRUE(driver->tap(by::text("提交")));
    EXPECT_EQ(driver->render(),
              "status bar: default\n"
              "navigation bar: back \"首页\" title \"注册\"\n"
              "RegisterScreen \"注册\"\n"
              "  Label \"手机号\"\n"
              "  TextField \"13800138000\"\n"
              "  Button \"119s后重新获取\" disabled\n"
              "  Button \"提交\"\n"
              "alert \"提示\" \"确认提交？\" buttons: \"取消\" | \"确定\"\n");
}

}  // namespace
}  // namespace drivertest
