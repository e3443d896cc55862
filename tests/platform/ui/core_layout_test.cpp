// Constraints, autoresizing, the layout pass and text measuring.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"

namespace coretest {
namespace {

using A = ui::LayoutAttribute;
using platform::Font;

// A plain view that counts its own layout passes, so the tests can see exactly when the layout
// pass reaches a view and when it skips one.
class CountingView : public ui::View {
public:
    using View::View;
    // Calls the base layout first and then counts, so each call of layoutSubviews, whatever
    // triggered it, adds exactly one to layouts.
    void layoutSubviews() override {
        View::layoutSubviews();
        ++layouts;
    }
    int layouts = 0;
};

using Layout = CoreTest;

// A full-window overlay holding a container pinned to its edges, a 100 × 100 image centred in
// it, and a title under the image spanning the container; then the image is raised by 20.
TEST_F(Layout, OverlayPinningWithARaisedCentre) {
    // With the translation turned off, the constraints below are the only thing that places the
    // overlay; its frame stays empty until a layout pass runs.
    auto overlay = ui::make<ui::Control>();
    overlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(overlay);
    // The visual format pins the top and bottom edges to the window with zero spacing; the next
    // line does the same horizontally, so the overlay must end up the window's full 375 × 667.
    window->addConstraints(ui::LayoutConstraint::withVisualFormat("V:|-0-[overlayView]-0-|", {{"overlayView", overlay}}));
    window->addConstraints(ui::LayoutConstraint::withVisualFormat("H:|-0-[overlayView]-0-|", {{"overlayView", overlay}}));

    auto container = ui::make<ui::View>();
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    overlay->addSubview(container);
    overlay->addConstraints(ui::LayoutConstraint::withVisualFormat("V:|-0-[hudView]-0-|", {{"hudView", container}}));
    overlay->addConstraints(ui::LayoutConstraint::withVisualFormat("H:|-0-[hudView]-0-|", {{"hudView", container}}));

    auto gif = ui::make<ui::ImageView>();
    gif->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(gif);
    auto centreX = ui::LayoutConstraint::equal(gif, A::CenterX, container, A::CenterX);
    // Kept in a local so the test can change its constant later and lay out again without
    // rebuilding any constraint.
    auto centreY = ui::LayoutConstraint::equal(gif, A::CenterY, container, A::CenterY, 0);
    container->addConstraint(centreX);
    container->addConstraint(centreY);
    // With no second view and NotAnAttribute, the constant alone fixes the size; together with the
    // next line the image is exactly 100 × 100.
    gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Width, nullptr, A::NotAnAttribute, 100));
    gif->addConstraint(ui::LayoutConstraint::equal(gif, A::Height, nullptr, A::NotAnAttribute, 100));

    auto title = ui::make<ui::Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setFont(Font::system(17));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText("加载中");
    container->addSubview(title);
    container->addConstraint(ui::LayoutConstraint::equal(title, A::CenterX, gif, A::CenterX));
    // The title's top sits 10 below the image's bottom; its left and right edges are tied to the
    // container, so its width is the container's full 375.
    container->addConstraint(ui::LayoutConstraint::equal(title, A::Top, gif, A::Bottom, 10));
    container->addConstraint(ui::LayoutConstraint::equal(title, A::Left, container, A::Left));
    container->addConstraint(ui::LayoutConstraint::equal(title, A::Right, container, A::Right));

    // Every constraint above is a supported form, so setting them up reports no misuse.
    EXPECT_TRUE(misuse.empty());
    pump();  // the window lays out after the turn
    EXPECT_EQ(overlay->frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(container->frame(), Rect(0, 0, 375, 667));
    // Centring 100 × 100 in 375 × 667: x = 187.5 − 50 = 137.5 and y = 333.5 − 50 = 283.5.
    EXPECT_EQ(gif->frame(), Rect(137.5, 283.5, 100, 100));

    // A constant of −20 moves the image's centre 20 above the container's centre; the title
    // follows it, because its top is tied to the image's bottom.
    centreY->setConstant(-100 * 0.2);
    // layoutIfNeeded applies the changed constant at once, without waiting for the turn that pump
    // runs.
    overlay->layoutIfNeeded();
    EXPECT_EQ(gif->frame(), Rect(137.5, 263.5, 100, 100));
    // The image's bottom is now 263.5 + 100 = 363.5 and the title's top 363.5 + 10 = 373.5; a
    // one-line label at 17 pt is 17 × 1.2 = 20.4 high.
    EXPECT_EQ(title->frame(), Rect(0, 373.5, 375, 17 * 1.2));
    EXPECT_DOUBLE_EQ(centreY->constant(), -20);
}

// Edges tied to a sibling, and a trailing edge written with the superview first, so that a
// positive constant means an inset from the right.
TEST_F(Layout, EdgesAgainstSiblingsAndTheReversedBottomForm) {
    auto host = add<ui::View>(Rect(0, 0, 320, 200));
    auto a = ui::make<ui::View>();
    auto b = ui::make<ui::View>();
    host->addSubview(a);
    host->addSubview(b);
    for (auto& v : {a, b}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
    host->addConstraints({
        ui::LayoutConstraint::equal(a, A::Left, host, A::Left, 15),
        ui::LayoutConstraint::equal(a, A::Top, host, A::Top, 10),
        ui::LayoutConstraint::equal(a, A::Width, nullptr, A::NotAnAttribute, 80),
        ui::LayoutConstraint::equal(a, A::Height, nullptr, A::NotAnAttribute, 30),
        ui::LayoutConstraint::equal(b, A::Left, a, A::Right, 8),
        ui::LayoutConstraint::equal(b, A::Top, a, A::Top, 5),
        ui::LayoutConstraint::equal(b, A::Bottom, host, A::Bottom, -20),
        ui::LayoutConstraint::equal(host, A::Right, b, A::Right, 15),  // superview.right = b.right + 15
    });
    host->layoutIfNeeded();
    EXPECT_EQ(a->frame(), Rect(15, 10, 80, 30));
    // b's left edge is 15 + 80 + 8 = 103 and its top 10 + 5 = 15; its right edge is 320 − 15 =
    // 305, giving a width of 202; its bottom is 200 − 20 = 180, giving a height of 165.
    EXPECT_EQ(b->frame(), Rect(103, 15, 320 - 15 - 103, 200 - 20 - 15));
}

// Each of the four constraint requests here is of a kind the layout does not accept. Every one is
// reported through the misuse handler and none is stored.
TEST_F(Layout, UnsupportedFormsAreRefusedLoudly) {
    auto v = add<ui::View>(Rect(0, 0, 10, 10));
    v->addConstraint(ui::LayoutConstraint::make(v, A::Width, ui::LayoutRelation::GreaterThanOrEqual, nullptr,
                                                A::NotAnAttribute, 1, 50));
    v->addConstraint(ui::LayoutConstraint::make(v, A::Width, ui::LayoutRelation::Equal, window, A::Width, 0.5, 0));
    window->addConstraint(ui::LayoutConstraint::equal(v, A::Left, window, A::Top, 0));
    auto none = ui::LayoutConstraint::withVisualFormat("H:|-[a]-[b]-|", {{"a", v}});
    EXPECT_TRUE(none.empty());
    // One report for each refused request: the inequality, the 0.5 multiplier, the
    // Left-against-Top pair and the visual format.
    EXPECT_EQ(misuse.size(), 4u);
    EXPECT_TRUE(v->constraints().empty());
    EXPECT_TRUE(window->constraints().empty());
}

// Layout outside a window only runs when asked for. Inside a window, the pass after each turn only
// reaches views marked dirty.
TEST_F(Layout, OnlyWindowsLayOutByThemselves) {
    auto loose = ui::make<CountingView>(Rect(0, 0, 100, 100));
    loose->setNeedsLayout();
    pump();
    // Neither running the turn nor moving the clock on lays out a view that has no window.
    advance(1);
    EXPECT_EQ(loose->layouts, 0);  // outside a window only layoutIfNeeded lays out
    loose->layoutIfNeeded();
    EXPECT_EQ(loose->layouts, 1);
    loose->layoutIfNeeded();
    EXPECT_EQ(loose->layouts, 1);  // not dirty any more

    auto parent = ui::make<CountingView>(Rect(0, 0, 200, 200));
    auto child = ui::make<CountingView>(Rect(0, 0, 100, 100));
    parent->addSubview(child);
    window->addSubview(parent);
    pump();
    // Joining the window dirties both views, so the next turn lays each out exactly once.
    EXPECT_EQ(parent->layouts, 1);
    EXPECT_EQ(child->layouts, 1);
    pump();
    EXPECT_EQ(parent->layouts, 1);  // nothing dirty, nothing laid out
    child->setFrame(Rect(0, 0, 120, 100));  // resized: dirty
    pump();
    // Resizing the child dirties only the child; the parent's count stays at 1.
    EXPECT_EQ(child->layouts, 2);
    EXPECT_EQ(parent->layouts, 1);
    child->setCenter({70, 70});  // moved only: not dirty
    pump();
    EXPECT_EQ(child->layouts, 2);
}

// Setting the host's frame repositions its children at once through their masks. No constraints or
// turn are involved.
TEST_F(Layout, AutoresizingFollowsTheSuperview) {
    auto host = add<ui::View>(Rect(0, 0, 320, 480));
    auto bar = ui::make<ui::View>(Rect(0, 430, 320, 50));
    bar->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    auto centred = ui::make<ui::View>(Rect(110, 215, 100, 50));
    centred->setAutoresizingMask(ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleRightMargin |
                                 ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleBottomMargin);
    auto fill = ui::make<ui::View>(Rect(0, 0, 320, 480));
    fill->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    auto fixed = ui::make<ui::View>(Rect(10, 10, 20, 20));
    for (auto& v : {bar, centred, fill, fixed}) host->addSubview(v);
    host->setFrame(Rect(0, 0, 375, 667));
    // The host grows by 55 in width and 187 in height. The bar's flexible top margin takes all of
    // the 187, giving 430 + 187 = 617, and its flexible width gives 320 + 55 = 375.
    EXPECT_EQ(bar->frame(), Rect(0, 617, 375, 50));
    // Both margins on each axis are flexible and equal, so each takes half of the growth: 110 +
    // 27.5 = 137.5 and 215 + 93.5 = 308.5.
    EXPECT_EQ(centred->frame(), Rect(137.5, 308.5, 100, 50));
    EXPECT_EQ(fill->frame(), Rect(0, 0, 375, 667));
    // With no mask the view keeps its frame whatever the host does.
    EXPECT_EQ(fixed->frame(), Rect(10, 10, 20, 20));
}

// The expected numbers follow the test environment's metrics: a Chinese character is one em wide,
// a Latin character, digit or space 0.55 em, and a line is 1.2 times the font size.
TEST_F(Layout, MixedChineseAndLatinTextFollowsTheMetrics) {
    auto& metrics = environment().textMetrics();
    auto label = ui::make<ui::Label>();
    label->setFont(Font::system(14));
    label->setText("订单Order 12");  // 2 wide, 8 narrow
    label->sizeToFit();
    // 2 × 14 + 8 × 0.55 × 14 = 28 + 61.6 = 89.6.
    EXPECT_NEAR(label->frame().width(), 2 * 14 + 8 * 0.55 * 14, 1e-9);
    EXPECT_NEAR(label->frame().height(), 14 * 1.2, 1e-9);
    // sizeToFit gives the same width that the environment's text metrics report for the same
    // string and font.
    EXPECT_NEAR(label->frame().width(), metrics.width("订单Order 12", Font::system(14)), 1e-9);

    // Wrapping within the width, one line height per line.
    auto wrapped = ui::make<ui::Label>(Rect(0, 0, 60, 0));
    wrapped->setNumberOfLines(0);
    wrapped->setFont(Font::system(10));
    wrapped->setText("一二三四五六七八九十");  // 100 wide at 10 pt
    wrapped->sizeToFit();
    // Ten characters at 10 pt make 100; six fit in 60, so the text wraps to two lines of 12, which
    // is 24.
    EXPECT_EQ(wrapped->frame().size, (Size{60, 24}));
    wrapped->setNumberOfLines(1);
    // Limited to one line, the label reports the whole 100 width, ignoring the 60 offered, and one
    // line height.
    EXPECT_EQ(wrapped->sizeThatFits({60, 0}), (Size{100, 12}));

    // Attributed runs with their own fonts measure each character in its font.
    ui::AttributedText money("¥12.50");
    money.add({0, 1}, std::nullopt, Font::system(12));
    auto price = ui::make<ui::Label>();
    price->setFont(Font::system(20));
    price->setAttributedText(money);
    // The ¥ is measured at its own 12 pt (6.6) and the five characters of "12.50" at the label's
    // 20 pt (55), making 61.6.
    EXPECT_NEAR(price->sizeThatFits({}).width, 0.55 * 12 + 5 * 0.55 * 20, 1e-9);
    // The height follows the largest font in the text: 20 × 1.2 = 24.
    EXPECT_NEAR(price->sizeThatFits({}).height, 24, 1e-9);
    price->setText("plain");
    // Setting plain text drops the attributed text.
    EXPECT_FALSE(price->attributedText().has_value());

    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->titleLabel()->setFont(Font::system(15));
    button->setTitle("120s后重新获取");  // 4 narrow, 5 wide
    button->sizeToFit();
    // 4 × 0.55 × 15 + 5 × 15 = 33 + 75 = 108 wide; the height is one 15 pt line, 18.
    EXPECT_NEAR(button->frame().width(), 4 * 0.55 * 15 + 5 * 15, 1e-9);
    EXPECT_NEAR(button->frame().height(), 18, 1e-9);
}

TEST_F(Layout, HierarchyOperations) {
    auto host = add<ui::View>(Rect(0, 0, 100, 100));
    auto a = ui::make<ui::View>(), b = ui::make<ui::View>(), c = ui::make<ui::View>();
    host->addSubview(a);
    host->addSubview(c);
    // b goes just below c, giving a, b, c.
    host->insertSubviewBelow(b, c);
    EXPECT_EQ(host->subviews(), (std::vector<std::shared_ptr<ui::View>>{a, b, c}));
    host->bringSubviewToFront(a);
    EXPECT_EQ(host->subviews(), (std::vector<std::shared_ptr<ui::View>>{b, c, a}));
    host->sendSubviewToBack(a);
    // Sending a to the back gives a, b, c; putting c above a then gives a, c, b.
    host->insertSubviewAbove(c, a);
    EXPECT_EQ(host->subviews(), (std::vector<std::shared_ptr<ui::View>>{a, c, b}));
    host->insertSubview(ui::make<ui::View>(), 0);
    // A view inserted at index 0 pushes everything else up by one.
    EXPECT_EQ(host->subviews()[1], a);

    b->setTag(7);
    host->setTag(7);
    // The search checks the view itself before its subviews, so host wins over b, which has the
    // same tag.
    EXPECT_EQ(host->viewWithTag(7), host);  // itself first
    EXPECT_EQ(window->viewWithTag(7), host);
    c->setTag(3);
    EXPECT_EQ(window->viewWithTag(3), c);
    EXPECT_EQ(c->window(), window);

    // Moving a view between parents; adding an ancestor is refused.
    a->addSubview(b);
    EXPECT_EQ(b->superview(), a);
    // Moving b under a takes it out of host's list, which leaves the new view, a and c.
    EXPECT_EQ(host->subviews().size(), 3u);
    // host is an ancestor of b, so the add is refused with one misuse report and host keeps its
    // place in the window.
    b->addSubview(host);
    EXPECT_EQ(misuse.size(), 1u);
    EXPECT_EQ(host->superview(), window);
}

// The screen defaults to 375 × 667 at scale 2. A window takes the screen's size when it is made,
// so only windows made after setSize get the new size.
TEST_F(Layout, ScreenDefaultsAndWindowsTakeTheScreenSize) {
    auto& screen = environment().get<ui::Screen>();
    EXPECT_EQ(screen.bounds(), Rect(0, 0, 375, 667));
    EXPECT_DOUBLE_EQ(screen.scale(), 2);
    EXPECT_EQ(window->frame(), Rect(0, 0, 375, 667));
    screen.setSize({320, 568});
    auto small = ui::make<ui::Window>();
    EXPECT_EQ(small->frame(), Rect(0, 0, 320, 568));
    // A new window stays hidden until makeKeyAndVisible.
    EXPECT_TRUE(small->isHidden());
    EXPECT_TRUE(window->isKeyWindow());
    small->setWindowLevel(ui::kWindowLevelAlert);
    // Making the alert-level window key takes key status away from the fixture's window.
    small->makeKeyAndVisible();
    auto windows = environment().get<ui::WindowRegistry>().windows();
    ASSERT_EQ(windows.size(), 2u);
    // The registry lists the alert-level window first.
    EXPECT_EQ(windows[0], small);
    EXPECT_FALSE(window->isKeyWindow());
}

}  // namespace
}  // namespace coretest

#include "platform/ui/keyboard_avoidance.h"

namespace coretest {
namespace {

// The keyboard avoidance only keeps a list of views; it does not move them.
TEST_F(Layout, KeyboardAvoidanceOnlyRecords) {
    auto& avoidance = environment().get<ui::KeyboardAvoidance>();
    auto form = add<ui::View>(Rect(0, 0, 375, 667));
    avoidance.registerView(form);
    avoidance.registerView(form);
    // Registering the same view twice keeps a single entry.
    EXPECT_EQ(avoidance.registeredViews(), (std::vector<std::shared_ptr<ui::View>>{form}));
    EXPECT_EQ(form->frame(), Rect(0, 0, 375, 667));
    form->removeFromSuperview();
    form.reset();
    // Once the view is released the list is empty, so registration does not keep a view alive.
    EXPECT_TRUE(avoidance.registeredViews().empty());
}

}  // namespace
}  // namespace coretest

namespace coretest {
namespace {

// A constraint naming a view goes away when that view leaves the holder's subtree, while
// constraints the view holds itself travel with it.
TEST_F(Layout, ConstraintsNamingAViewLeaveWithIt) {
    auto first = add<ui::View>(Rect(0, 0, 200, 200));
    auto second = add<ui::View>(Rect(0, 300, 200, 200));
    auto child = ui::make<ui::View>();
    first->addSubview(child);
    first->addConstraint(ui::LayoutConstraint::equal(child, A::Left, first, A::Left, 10));
    child->addConstraint(ui::LayoutConstraint::equal(child, A::Width, nullptr, A::NotAnAttribute, 50));
    second->addSubview(child);  // moved: the old parent's constraint goes, its own stays
    EXPECT_TRUE(first->constraints().empty());
    EXPECT_EQ(child->constraints().size(), 1u);
    second->addConstraint(ui::LayoutConstraint::equal(child, A::Top, second, A::Top, 5));
    child->removeFromSuperview();
    // Removing the child from its parent drops the parent's constraint that names it.
    EXPECT_TRUE(second->constraints().empty());
}

}  // namespace
}  // namespace coretest
