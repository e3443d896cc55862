// Presenting and dismissing full-screen controllers: order with the completion last, who presents,
// which views are in the window, and refusals.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "containers_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"

namespace uitest {
namespace {

using Strings = std::vector<std::string>;

// Tests full-screen presentation from inside a tab controller whose first tab is a navigation
// stack rooted at Home. When Home presents, the outermost container, the tab controller, becomes
// the presenter. Its view then leaves the window while the presented view fills it at 375 × 667.
// Completions run after the did-calls, and a refused present reports misuse and never runs its
// completion. A present and a dismiss made in one turn settle in order, and dismissing from the
// bottom of a chain removes every presented screen.
class PresentTest : public ContainersTest {
protected:
    void SetUp() override {
        ContainersTest::SetUp();
        tabs = ui::make<ui::TabBarController>();
        home = screen("Home");
        homeNav = ui::make<ui::NavigationController>(home);
        tabs->addChild(homeNav);
        showRoot(tabs);
    }
    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<ui::NavigationController> homeNav;
    std::shared_ptr<JournalScreen> home;
};

TEST_F(PresentTest, PresentAndDismissRunTheCompletionAfterTheDidCalls) {
    auto login = screen("Login");
    auto loginNav = ui::make<ui::NavigationController>(login);
    // The will-calls happen inside present. didDisappear, didAppear and then the completion wait
    // for pump.
    home->present(loginNav, true, [&] { journal->add("presented"); });
    EXPECT_EQ(journal->take(), (Strings{"Login:didLoad", "Home:willDisappear", "Login:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"Home:didDisappear", "Login:didAppear", "presented"}));

    EXPECT_EQ(home->presentedViewController(), loginNav);
    // While something is presented, the stack's visible controller is the presented one rather
    // than Home.
    EXPECT_EQ(homeNav->visibleViewController(), loginNav);
    EXPECT_EQ(loginNav->presentingViewController(), tabs) << "the outermost container presents";
    EXPECT_EQ(login->presentingViewController(), tabs);
    EXPECT_EQ(loginNav->view()->superview(), window);
    EXPECT_EQ(loginNav->view()->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(tabs->view()->superview(), nullptr) << "covered full screen, the presenter's view leaves";

    login->dismiss(true, [&] { journal->add("dismissed"); });
    EXPECT_EQ(journal->take(), (Strings{"Login:willDisappear", "Home:willAppear"}));
    // presentedViewController clears as soon as dismiss is called, before pump.
    EXPECT_EQ(home->presentedViewController(), nullptr);
    pump();
    EXPECT_EQ(journal->take(), (Strings{"Login:didDisappear", "Home:didAppear", "dismissed"}));
    EXPECT_EQ(tabs->view()->superview(), window);
    EXPECT_EQ(loginNav->view()->superview(), nullptr);
    EXPECT_TRUE(misuse.empty());
}

TEST_F(PresentTest, PresentingWhilePresentingIsRefusedButAPresentedScreenMayPresent) {
    auto first = screen("First");
    home->present(first, false);
    auto second = screen("Second");
    // homeNav resolves to the same presenter, tabs, which is already presenting First. The call is
    // refused and "never" is not journaled.
    homeNav->present(second, false, [&] { journal->add("never"); });
    EXPECT_TRUE(misuseMentions("is already presenting First"));
    EXPECT_EQ(tabs->presentedViewController(), first);
    pump();
    journal->take();

    // A presented screen may itself present, stacking Second over First.
    first->present(second, false, [&] { journal->add("stacked"); });
    pump();
    EXPECT_EQ(journal->take(), (Strings{"Second:didLoad", "First:willDisappear", "Second:willAppear",
                                        "First:didDisappear", "Second:didAppear", "stacked"}));
    EXPECT_EQ(first->presentedViewController(), second);

    // Dismissing from the bottom takes the whole chain away; the covered one hears nothing more.
    home->dismiss(false, [&] { journal->add("all gone"); });
    pump();
    EXPECT_EQ(journal->take(),
              (Strings{"Second:willDisappear", "Home:willAppear", "Second:didDisappear", "Home:didAppear", "all gone"}));
    // Only the tab controller's view is left in the window.
    EXPECT_EQ(window->subviews().size(), 1u);
    // The single report is the refusal from homeNav's present earlier in this test.
    EXPECT_EQ(misuse.size(), 1u);
}

TEST_F(PresentTest, PresentThenDismissInOneTurnSettleInOrder) {
    auto sheet = screen("Sheet");
    std::weak_ptr<ui::ViewController> weakSheet = sheet;
    home->present(sheet, true);
    sheet->dismiss(true);
    // Drops the test's reference. The queued transitions must keep Sheet alive until they finish,
    // and then release it.
    sheet.reset();
    pump();
    EXPECT_EQ(journal->take(), (Strings{"Sheet:didLoad", "Home:willDisappear", "Sheet:willAppear", "Home:didDisappear",
                                        "Sheet:didAppear", "Sheet:willDisappear", "Home:willAppear",
                                        "Sheet:didDisappear", "Home:didAppear"}));
    EXPECT_TRUE(weakSheet.expired()) << "a dismissed screen is freed";
}

TEST_F(PresentTest, RefusalsLeaveEverythingAsItWas) {
    auto stray = screen("Stray");
    // Stray is not in a window, so the refusal appears in the log, and no lifecycle call or
    // completion happens.
    stray->present(screen("Nowhere"), true, [&] { journal->add("never"); });
    pump();
    EXPECT_TRUE(logContains("Stray is not in a window"));
    EXPECT_TRUE(journal->take().empty());

    // Home lives inside homeNav, so presenting homeNav from Home is refused.
    home->present(homeNav, true);
    EXPECT_TRUE(misuseMentions("cannot be placed inside itself"));
    home->present(nullptr, true);
    EXPECT_TRUE(misuseMentions("no controller"));
    EXPECT_EQ(home->presentedViewController(), nullptr);

    bool ran = false;
    home->dismiss(true, [&] { ran = true; });
    // The completion runs even when there is nothing to dismiss.
    EXPECT_TRUE(ran) << "nothing to dismiss still completes";
    EXPECT_EQ(tabs->view()->superview(), window);
}

}  // namespace
}  // namespace uitest
