// Navigation stacks: the pinned lifecycle order, frames, the bar and its back button, custom
// animators, misuse refusals and that popped screens are freed.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "containers_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/appearance.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace uitest {
namespace {

using Strings = std::vector<std::string>;
using platform::Color;

// Checks how a navigation controller runs its stack, using JournalScreen entries: the order of
// load, appear and disappear calls on push and pop, and the frames children get under the bars. It
// also covers the bar's title, back button and item views, custom animators that finish a
// transition themselves, refusals of misuse, and the release of popped screens. Before each test,
// NavigationTest shows a stack rooted at screen A in the fixture's window and empties the journal.
// Will-calls happen inside the push or pop call, while did-calls arrive only after pump or
// advance, so most tests take the journal on both sides of a pump. A push made while a transition
// is running starts only after that transition settles.
class NavigationTest : public ContainersTest {
protected:
    void SetUp() override {
        ContainersTest::SetUp();
        a = screen("A");
        nav = ui::make<ui::NavigationController>(a);
        showRoot(nav);
    }
    std::shared_ptr<JournalScreen> a;
    std::shared_ptr<ui::NavigationController> nav;
};

TEST_F(NavigationTest, PushAndPopFollowThePinnedOrder) {
    auto b = screen("B");
    nav->pushViewController(b, true);
    // B loads before anyone is notified, and A's willDisappear comes before B's willAppear.
    EXPECT_EQ(journal->take(), (Strings{"B:didLoad", "A:willDisappear", "B:willAppear"}));
    EXPECT_EQ(nav->topViewController(), b);
    pump();
    EXPECT_EQ(journal->take(), (Strings{"A:didDisappear", "B:didAppear"}));
    EXPECT_EQ(b->view()->superview(), nav->contentView());
    // Only the top screen's view stays in contentView.
    EXPECT_EQ(a->view()->superview(), nullptr) << "the covered screen's view leaves the hierarchy";
    EXPECT_EQ(b->view()->window(), window);

    auto popped = nav->popViewController(false);
    EXPECT_EQ(popped, b);
    EXPECT_EQ(journal->take(), (Strings{"B:willDisappear", "A:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"B:didDisappear", "A:didAppear"}));
    // Popping clears B's navigationController even though the test still holds B.
    EXPECT_EQ(b->navigationController(), nullptr);
    EXPECT_TRUE(misuse.empty());
}

TEST_F(NavigationTest, FirstAppearanceLoadsTheRootAndRunsThroughTheContainer) {
    auto c = screen("C");
    auto other = ui::make<ui::NavigationController>(c);
    EXPECT_FALSE(c->isViewLoaded()) << "nothing loads before the stack is shown";
    window->setRootViewController(other);
    // The outgoing calls go to A, the screen that was visible inside nav, and the new stack loads
    // and shows its root C.
    EXPECT_EQ(journal->take(), (Strings{"C:didLoad", "A:willDisappear", "C:willAppear"}));
    pump();
    EXPECT_EQ(journal->take(), (Strings{"A:didDisappear", "C:didAppear"}));
    EXPECT_EQ(window->rootViewController(), other);
    EXPECT_EQ(nav->view()->superview(), nullptr);
}

TEST_F(NavigationTest, ViewIsSizedAfterWillAppearAndLaidOutBeforeDidAppear) {
    auto b = screen("B");
    b->setEdgesForExtendedLayout(ui::RectEdge::None);
    nav->pushViewController(b, true);
    pump();
    EXPECT_EQ(b->frameAtWillAppear, Rect(0, 0, 375, 667)) << "still the loaded size during will-appear";
    // 64 is the bar's bottom edge: its frame starts at y 20 and is 44 tall, as the bar test
    // checks. That leaves 667 − 64 = 603 of height.
    EXPECT_EQ(b->frameAtDidAppear, Rect(0, 64, 375, 603)) << "below the 64-pt top bars";
    EXPECT_GE(b->layoutsAtDidAppear, 1);

    auto c = screen("C");  // extended layout (the default): the whole screen, under the bars
    nav->pushViewController(c, false);
    pump();
    // With the default extended layout, the view runs under the bars and fills the whole screen.
    EXPECT_EQ(c->frameAtDidAppear, Rect(0, 0, 375, 667));
}

TEST_F(NavigationTest, PopToAndPopToRootReturnThePoppedScreensAndCallOnlyTheEnds) {
    auto b = screen("B");
    auto c = screen("C");
    auto d = screen("D");
    // Set without animation, D goes straight to the top, and B and C are not loaded.
    nav->setViewControllers({a, b, c, d}, false);
    pump();
    journal->take();

    auto popped = nav->popToViewController(b, true);
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<ui::ViewController>>{c, d}));
    pump();
    // B loads only now, on becoming the top. C is skipped over and gets no calls at all.
    EXPECT_EQ(journal->take(), (Strings{"B:didLoad", "D:willDisappear", "B:willAppear", "D:didDisappear", "B:didAppear"}))
        << "C never showed, so it hears nothing";

    // After popping to B the stack is A, B, so popping to the root returns just B.
    EXPECT_TRUE(nav->popToRootViewController(false).size() == 1);
    pump();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(nav->popToRootViewController(false).empty()) << "already at the root: nothing, and no misuse";
    EXPECT_TRUE(misuse.empty());
}

TEST_F(NavigationTest, PoppedScreensAreFreed) {
    std::weak_ptr<JournalScreen> weakB;
    std::weak_ptr<ui::View> weakView;
    {
        auto b = screen("B");
        b->navigationItem()->setRightBarButtonItem(ui::BarItem::withTitle("Save"));
        weakB = b;
        weakView = b->view();
        nav->pushViewController(b, true);
        pump();
        nav->popViewController(true);
    }
    // The running pop transition still holds B until pump lets it end.
    EXPECT_FALSE(weakB.expired()) << "kept until the pop's transition ends";
    pump();
    EXPECT_TRUE(weakB.expired());
    // The view is released too, so neither the bar item nor the view hierarchy keeps it alive.
    EXPECT_TRUE(weakView.expired());
}

TEST_F(NavigationTest, ToolkitExceptionsAreRefusedAndTheStackStaysAsItWas) {
    auto b = screen("B");
    nav->pushViewController(b, false);
    pump();
    journal->take();
    // otherNav roots X, which gives a screen already belonging to another stack.
    auto otherNav = ui::make<ui::NavigationController>(screen("X"));

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* message;
    };
    std::vector<Case> cases = {
        {"push the top again", [&] { nav->pushViewController(b, true); }, "already in this navigation stack"},
        {"push the root", [&] { nav->pushViewController(a, true); }, "already in this navigation stack"},
        {"push another stack's screen", [&] { nav->pushViewController(otherNav->topViewController(), true); },
         "already a child of"},
        {"push a navigation controller", [&] { nav->pushViewController(otherNav, true); }, "cannot be pushed"},
        {"push nothing", [&] { nav->pushViewController(nullptr, true); }, "no controller"},
        {"pop to a stranger", [&] { nav->popToViewController(screen("Y"), true); }, "not in the navigation stack"},
    };
    // Each case must produce exactly one report containing its phrase, leave the stack as A, B,
    // and trigger no lifecycle calls. Clearing misuse first keeps the count per case.
    for (auto& c : cases) {
        misuse.clear();
        c.act();
        pump();
        EXPECT_EQ(misuse.size(), 1u) << c.name;
        EXPECT_TRUE(misuseMentions(c.message)) << c.name;
        EXPECT_EQ(nav->viewControllers(), (std::vector<std::shared_ptr<ui::ViewController>>{a, b})) << c.name;
        EXPECT_TRUE(journal->take().empty()) << c.name;
    }

    misuse.clear();
    // Pops back to A, so the next pop targets the root.
    nav->popViewController(false);
    pump();
    journal->take();
    EXPECT_EQ(nav->popViewController(true), nullptr);
    pump();
    EXPECT_TRUE(misuseMentions("cannot be popped"));
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(journal->take().empty());
    // The refusal also reaches the log, with a "ui misuse:" prefix and the operation's name.
    EXPECT_TRUE(logContains("ui misuse: pop: the root of NavigationController cannot be popped"));
}

TEST_F(NavigationTest, TwoPushesInOneTurnSettleTheFirstBeforeTheSecond) {
    auto b = screen("B");
    auto c = screen("C");
    nav->pushViewController(b, true);
    nav->pushViewController(c, true);
    pump();
    // The second push waits until the first has fully settled, so B appears and then disappears in
    // the same pump.
    EXPECT_EQ(journal->take(), (Strings{"B:didLoad", "A:willDisappear", "B:willAppear", "A:didDisappear",
                                        "B:didAppear", "C:didLoad", "B:willDisappear", "C:willAppear",
                                        "B:didDisappear", "C:didAppear"}));
    // Only C's view remains in the content view.
    EXPECT_EQ(nav->contentView()->subviews().size(), 1u);
}

TEST_F(NavigationTest, BarShowsTitleBackButtonAndItems) {
    auto bar = nav->navigationBar();
    // The bar sits below a 20-pt strip and is 44 tall, which produces the 64-pt offset used for
    // child frames.
    EXPECT_EQ(bar->frame(), Rect(0, 20, 375, 44));
    EXPECT_EQ(bar->superview(), nav->view());
    a->setTitle("Home");
    EXPECT_EQ(bar->title(), "Home");
    EXPECT_FALSE(bar->isBackButtonShown()) << "nothing below the root";

    auto b = screen("B");
    b->setTitle("Detail");
    nav->pushViewController(b, true);
    pump();
    EXPECT_EQ(bar->title(), "Detail");
    ASSERT_TRUE(bar->isBackButtonShown());
    // The back title defaults to the title of the screen below.
    EXPECT_EQ(bar->backButtonTitle(), "Home");
    a->navigationItem()->setBackBarButtonItem(ui::BarItem::withTitle(""));
    EXPECT_EQ(bar->backButtonTitle(), "") << "the screen below chooses the back title";

    int saves = 0;
    auto save = ui::BarItem::withTitle("Save", ui::BarItem::Style::Done, [&](ui::BarItem&) { ++saves; }, b);
    b->navigationItem()->setRightBarButtonItem(save);
    // A titled item is shown as a Button that the bar creates, and viewForItem finds it.
    auto saveView = std::dynamic_pointer_cast<ui::Button>(bar->viewForItem(*save));
    ASSERT_TRUE(saveView);
    EXPECT_EQ(saveView->superview(), bar);
    EXPECT_EQ(saveView->currentTitle(), "Save");
    saveView->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(saves, 1);
    save->setEnabled(false);
    // Disabling the item disables its button. press then returns false without running the action.
    EXPECT_FALSE(std::dynamic_pointer_cast<ui::Button>(bar->viewForItem(*save))->isEnabled());
    EXPECT_FALSE(save->press());
    EXPECT_EQ(saves, 1);

    auto custom = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(0, 0, 60, 30));
    b->navigationItem()->setLeftBarButtonItem(ui::BarItem::withCustomView(custom));
    EXPECT_FALSE(bar->isBackButtonShown()) << "a left item replaces the back button";
    EXPECT_EQ(custom->superview(), bar);
    // isItemView separates the views the bar placed for items from views an app adds itself, as
    // the check on the added line shows.
    EXPECT_TRUE(bar->isItemView(*custom));
    b->navigationItem()->setLeftBarButtonItem(nullptr);
    // Clearing the left item takes the custom view out of the bar.
    EXPECT_EQ(custom->superview(), nullptr);
    b->navigationItem()->setHidesBackButton(true);
    EXPECT_FALSE(bar->isBackButtonShown());
    b->navigationItem()->setHidesBackButton(false);

    auto line = ui::make<ui::View>(Rect(0, 43.5, 375, 0.5));
    bar->addSubview(line);
    EXPECT_FALSE(bar->isItemView(*line)) << "views an app adds stay the app's";
    // pressBack pops one screen while the back button is shown. The app's added line stays on the
    // bar.
    ASSERT_TRUE(bar->pressBack());
    pump();
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_EQ(line->superview(), bar);
    EXPECT_FALSE(bar->pressBack()) << "no back button at the root";
}

TEST_F(NavigationTest, BarHidesWhileTheTopScreenPrefersAndFramesFollow) {
    auto b = screen("B");
    b->setPrefersNavigationBarHidden(true);
    b->setEdgesForExtendedLayout(ui::RectEdge::None);
    nav->pushViewController(b, true);
    pump();
    EXPECT_TRUE(nav->navigationBar()->isHidden());
    EXPECT_EQ(b->frameAtDidAppear, Rect(0, 0, 375, 667)) << "no bar to stay below";
    nav->popViewController(true);
    // The bar's visibility follows the new top as soon as pop is called, before pump.
    EXPECT_FALSE(nav->navigationBar()->isHidden()) << "the root does not prefer it hidden";

    nav->navigationBar()->setFrame(Rect(0, 30, 375, 44));
    auto c = screen("C");
    c->setEdgesForExtendedLayout(ui::RectEdge::None);
    nav->pushViewController(c, false);
    pump();
    // The moved bar ends at 30 + 44 = 74, so the view starts at 74 and is 667 − 74 = 593 tall.
    EXPECT_EQ(c->frameAtDidAppear, Rect(0, 74, 375, 593)) << "below wherever the bar was moved";
}

TEST_F(NavigationTest, BarLooksComeFromTheSharedAppearanceUnlessSetOnTheBar) {
    auto& looks = environment().get<ui::Appearance>();
    looks.navigationBar.tintColor = Color::white();
    looks.navigationBar.titleTextAttributes = {platform::Font::system(18), Color::white()};
    auto bar = nav->navigationBar();
    // The bar reads the shared appearance when asked, so values set on the environment just before
    // this apply. A tint set on the bar itself overrides them.
    EXPECT_EQ(bar->effectiveTintColor(), Color::white());
    EXPECT_EQ(bar->titleTextAttributes().font, platform::Font::system(18));
    bar->setTintColor(Color::black());
    EXPECT_EQ(bar->effectiveTintColor(), Color::black());
    bar->setBarBackgroundColor(Color::rgb255(0xf7, 0x5b, 0x47));
    // The rgb255 components are reported as uppercase hex.
    EXPECT_EQ(bar->barBackgroundColor()->hex(), "#F75B47");
}

// Moves the new screen in over 0.3 s and completes from the animation's completion.
class SlideAnimator : public ui::TransitionAnimator {
public:
    // 0.3 matches the animation below, so advancing the clock by 0.3 ends both.
    double transitionDuration(const ui::TransitionContext&) const override { return 0.3; }
    void animateTransition(const std::shared_ptr<ui::TransitionContext>& context) override {
        ++runs;
        lastOperation = context->operation();
        auto container = context->containerView();
        auto to = context->toView();
        container->addSubview(to);
        to->setAlpha(0);
        // completeTransition is called only from the animation's completion. The did-calls
        // therefore wait until the clock has advanced the full 0.3 s.
        ui::animate(0.3, [to] { to->setAlpha(1); }, [context](bool) { context->completeTransition(); });
    }
    int runs = 0;
    ui::NavigationOperation lastOperation = ui::NavigationOperation::None;
};

class AnimatingDelegate : public ui::NavigationControllerDelegate {
public:
    explicit AnimatingDelegate(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
    void willShow(ui::NavigationController&, ui::ViewController& shown, bool) override {
        journal_->add("willShow " + shown.className());
    }
    void didShow(ui::NavigationController&, ui::ViewController& shown, bool) override {
        journal_->add("didShow " + shown.className());
    }
    std::shared_ptr<ui::TransitionAnimator> animatorFor(ui::NavigationController&, ui::NavigationOperation,
                                                        ui::ViewController&, ui::ViewController&) override {
        return animator;
    }
    // The same animator is returned for every operation, so its runs counter covers pushes and
    // pops together.
    std::shared_ptr<SlideAnimator> animator = std::make_shared<SlideAnimator>();

private:
    std::shared_ptr<Journal> journal_;
};

TEST_F(NavigationTest, CustomPushCallsDidAppearOnlyAfterTheAnimatorCompletes) {
    auto delegate = std::make_shared<AnimatingDelegate>(journal);
    nav->setDelegate(delegate);
    auto b = screen("B");
    nav->pushViewController(b, true);
    EXPECT_EQ(journal->take(), (Strings{"B:didLoad", "A:willDisappear", "B:willAppear", "willShow B"}));
    pump();
    // 0.29 s is just short of the 0.3 s animation, so nothing completes yet.
    advance(0.29);
    EXPECT_TRUE(journal->take().empty()) << "the animator has not completed";
    EXPECT_TRUE(nav->isTransitioning());

    auto c = screen("C");
    nav->pushViewController(c, true);  // waits for the running transition
    EXPECT_TRUE(journal->take().empty());

    advance(0.01);
    // The last 0.01 s finishes B's transition. The queued push of C then starts within the same
    // advance.
    EXPECT_EQ(journal->take(), (Strings{"A:didDisappear", "B:didAppear", "didShow B", "C:didLoad", "B:willDisappear",
                                        "C:willAppear", "willShow C"}));
    advance(0.3);
    EXPECT_EQ(journal->take(), (Strings{"B:didDisappear", "C:didAppear", "didShow C"}));
    EXPECT_EQ(delegate->animator->runs, 2);

    nav->popViewController(true);
    advance(0.3);
    // The context passed to the animator reports the operation, here Pop.
    EXPECT_EQ(delegate->animator->lastOperation, ui::NavigationOperation::Pop);
    EXPECT_EQ(journal->take(), (Strings{"C:willDisappear", "B:willAppear", "willShow B", "C:didDisappear",
                                        "B:didAppear", "didShow B"}));
    EXPECT_FALSE(nav->isTransitioning());
}

TEST_F(NavigationTest, MemoryWarningReachesEveryScreenInTheStack) {
    auto b = screen("B");
    nav->pushViewController(b, false);
    pump();
    journal->take();
    nav->deliverMemoryWarning();
    // Every screen in the stack hears the warning, root first, including the covered A.
    EXPECT_EQ(journal->take(), (Strings{"A:memoryWarning", "B:memoryWarning"}));
}

}  // namespace
}  // namespace uitest
