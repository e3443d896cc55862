// Alerts and action sheets: index rules, the clicked / did-dismiss order, stacking, and touches refused
// while one shows.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace uitest {
namespace {

namespace ui = platform::ui;
using Strings = std::vector<std::string>;

// One log serves both alert and sheet callbacks, so tests can check the order across them.
struct Recorder : ui::AlertDelegate, ui::ActionSheetDelegate {
    void alertClicked(ui::Alert& alert, int index) override {
        calls.push_back("clicked " + std::to_string(index));
        // The hook runs after logging, so "clicked" always appears before anything the hook
        // causes.
        if (onClicked) onClicked(alert, index);
    }
    void alertDidDismiss(ui::Alert&, int index) override { calls.push_back("didDismiss " + std::to_string(index)); }
    void actionSheetClicked(ui::ActionSheet&, int index) override {
        calls.push_back("sheet clicked " + std::to_string(index));
    }
    void actionSheetDidDismiss(ui::ActionSheet&, int index) override {
        calls.push_back("sheet didDismiss " + std::to_string(index));
    }
    // Runs after each alert click when set.
    std::function<void(ui::Alert&, int)> onClicked;
    Strings calls;
};

class AlertTest : public testsupport::EnvironmentTest {
protected:
    // The presenter is shared through the environment and tracks shown alerts, the current sheet
    // and history.
    ui::AlertPresenter& presenter() { return environment().get<ui::AlertPresenter>(); }
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(AlertTest, AlertIndexRules) {
    struct Case {
        std::optional<std::string> cancel;
        Strings others;
        Strings titles;
        int cancelIndex;
        int firstOther;
    };
    // The cancel title always comes first at index 0 and the others follow. Without a cancel,
    // cancelIndex is -1 and the others start at 0. With no others, firstOther is -1.
    std::vector<Case> cases = {
        {"退出", {"重新登录"}, {"退出", "重新登录"}, 0, 1},
        {"取消", {"确定", "更多"}, {"取消", "确定", "更多"}, 0, 1},
        {std::nullopt, {"好", "不好"}, {"好", "不好"}, -1, 0},
        {"知道了", {}, {"知道了"}, 0, -1},
    };
    for (auto& c : cases) {
        auto alert = ui::Alert::make("T", "M", recorder, c.cancel, c.others);
        EXPECT_EQ(alert->buttonTitles(), c.titles);
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
    }
    auto alert = ui::Alert::make(std::nullopt, "M", recorder, "取消");
    // addButton appends after the cancel button and returns the new index.
    EXPECT_EQ(alert->addButton("确定"), 1);
    EXPECT_EQ(alert->indexOfButton("确定"), 1);
    // An index past the end gives an empty title.
    EXPECT_EQ(alert->buttonTitle(5), "");
}

TEST_F(AlertTest, SheetIndexRules) {
    // Destructive first, then the others, then the cancel button.
    auto photo = ui::ActionSheet::make("选择", recorder, std::nullopt, "取消", {"拍照", "从相册中选取"});
    EXPECT_EQ(photo->buttonTitles(), (Strings{"取消", "拍照", "从相册中选取"}));
    EXPECT_EQ(photo->destructiveButtonIndex(), 0);
    EXPECT_EQ(photo->cancelButtonIndex(), -1);
    EXPECT_EQ(photo->firstOtherButtonIndex(), 1);

    auto full = ui::ActionSheet::make("t", recorder, "Cancel", "Delete", {"A", "B"});
    EXPECT_EQ(full->buttonTitles(), (Strings{"Delete", "A", "B", "Cancel"}));
    EXPECT_EQ(full->cancelButtonIndex(), 3);
    // The new button is inserted before Cancel at index 3, which pushes Cancel to 4.
    EXPECT_EQ(full->addButton("C"), 3);
    EXPECT_EQ(full->cancelButtonIndex(), 4) << "the cancel button stays last";

    auto plain = ui::ActionSheet::make(std::nullopt, recorder, "Cancel", std::nullopt, {"A"});
    EXPECT_EQ(plain->buttonTitles(), (Strings{"A", "Cancel"}));
    EXPECT_EQ(plain->destructiveButtonIndex(), -1);

    auto host = ui::make<ui::View>();
    // showInView records the host view and makes this the presenter's current sheet.
    photo->showInView(host);
    EXPECT_EQ(presenter().currentActionSheet(), photo);
    EXPECT_EQ(photo->hostView(), host);
    // Clicked is sent at once. Did-dismiss waits for the next pump.
    ASSERT_TRUE(photo->press(2));
    EXPECT_EQ(recorder->calls, (Strings{"sheet clicked 2"}));
    pump();
    EXPECT_EQ(recorder->calls, (Strings{"sheet clicked 2", "sheet didDismiss 2"}));
}

TEST_F(AlertTest, PressSendsClickedAtOnceAndDidDismissOnTheNextTurn) {
    auto alert = ui::Alert::make("下线通知", "您的帐号在其他设备上登录，请重新登录。", recorder, "退出", {"重新登录"});
    // The tag is copied into the presenter's history record.
    alert->setTag(1011);
    alert->show();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(presenter().current(), alert);
    // A delegate that dismisses the alert from its clicked handler does not get a second did-dismiss.
    recorder->onClicked = [](ui::Alert& a, int index) { a.dismiss(index, true); };

    // Index 2 is past the two buttons.
    EXPECT_FALSE(alert->press(2)) << "out of range";
    ASSERT_TRUE(alert->press(1));
    EXPECT_EQ(recorder->calls, (Strings{"clicked 1"}));
    // The press removes the alert from current at once, before did-dismiss.
    EXPECT_EQ(presenter().current(), nullptr);
    // A second press on a dismissing alert is refused.
    EXPECT_FALSE(alert->press(0)) << "already on its way out";
    pump();
    EXPECT_EQ(recorder->calls, (Strings{"clicked 1", "didDismiss 1"}));
    // The second pump adds nothing, so did-dismiss is sent exactly once.
    pump();
    EXPECT_EQ(recorder->calls.size(), 2u);

    ASSERT_EQ(presenter().history().size(), 1u);
    auto& record = presenter().history()[0];
    EXPECT_EQ(record.tag, 1011);
    EXPECT_EQ(record.buttons, (Strings{"退出", "重新登录"}));
    EXPECT_EQ(record.pressedIndex, 1);
    EXPECT_TRUE(record.dismissedAt.has_value());
}

TEST_F(AlertTest, DismissInCodeSendsOnlyDidDismiss) {
    auto alert = ui::Alert::make("T", std::nullopt, recorder, "OK");
    alert->show();
    // An unanimated dismiss sends did-dismiss at once and never sends clicked.
    alert->dismiss(0, false);
    EXPECT_EQ(recorder->calls, (Strings{"didDismiss 0"})) << "not animated: at once";
    auto animated = ui::Alert::make("T2", std::nullopt, recorder, "OK");
    animated->show();
    // An animated dismiss waits for the next pump.
    animated->dismiss(0, true);
    EXPECT_EQ(recorder->calls.size(), 1u);
    pump();
    EXPECT_EQ(recorder->calls, (Strings{"didDismiss 0", "didDismiss 0"}));
    // The second record belongs to the alert dismissed in code, so it has no pressed index.
    EXPECT_FALSE(presenter().history()[1].pressedIndex.has_value());
}

TEST_F(AlertTest, StackedAlertsShowTheNewestAndUncoverTheOlder) {
    auto first = ui::Alert::make("first", std::nullopt, recorder, "OK");
    auto second = ui::Alert::make("second", std::nullopt, recorder, "Cancel", {"Go"});
    first->show();
    second->show();
    EXPECT_EQ(presenter().current(), second);
    EXPECT_EQ(presenter().shown().size(), 2u);
    // Pressing the newest alert makes the older one current again.
    second->press(1);
    EXPECT_EQ(presenter().current(), first);
    first->press(0);
    pump();
    // Clicks are sent at each press. Both did-dismisses arrive on the pump, in press order.
    EXPECT_EQ(recorder->calls, (Strings{"clicked 1", "clicked 0", "didDismiss 1", "didDismiss 0"}));
    EXPECT_EQ(presenter().current(), nullptr);
}

TEST_F(AlertTest, ShownAlertRefusesTouchesElsewhereAndIsKeptAliveByThePresenter) {
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    auto button = ui::make<ui::Button>(ui::ButtonType::System, platform::Rect(10, 100, 100, 44));
    window->addSubview(button);

    // The weak pointer shows whether anything still owns the alert after its local owner is gone.
    std::weak_ptr<ui::Alert> weak;
    {
        auto alert = ui::Alert::make("提示", "msg", recorder, "取消", {"确定"});
        weak = alert;
        // The local pointer ends here, so only the presenter keeps the alert alive.
        alert->show();
    }
    ASSERT_FALSE(weak.expired());
    // The point lies inside the button, but the showing alert refuses the touch and names itself
    // as the reason.
    auto touch = window->beginTouch({50, 120});
    EXPECT_EQ(touch->view(), nullptr);
    EXPECT_EQ(touch->refusal(), "alert \"提示\"");
    window->endTouch(touch);
    // modalTouchBlocker reports the same blocker that the window did.
    EXPECT_EQ(ui::modalTouchBlocker(environment()), "alert \"提示\"");

    weak.lock()->press(0);
    pump();
    // After did-dismiss the presenter lets go, so the alert is destroyed and touches reach the
    // button again.
    EXPECT_TRUE(weak.expired()) << "let go after did-dismiss";
    EXPECT_FALSE(ui::modalTouchBlocker(environment()).has_value());
    auto later = window->beginTouch({50, 120});
    EXPECT_EQ(later->view(), button);
    window->endTouch(later);
}

}  // namespace
}  // namespace uitest
