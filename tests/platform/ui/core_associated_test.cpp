// Values hung on a view by key, held strongly or weakly.
#include <gtest/gtest.h>

#include "core_fixture.h"

namespace coretest {
namespace {

using Associated = CoreTest;

// The destructor adds one to the shared count, so the test can see exactly when each value is
// released.
struct Counter {
    explicit Counter(int* released) : released_(released) {}
    ~Counter() { ++*released_; }
    int* released_;
};

// A strong value lives as long as the view, while a weak one lasts only as long as its outside
// owner. A dead weak entry reads as null and no longer counts as present, and dropping the view
// brings the count to 2.
TEST_F(Associated, StrongValuesLiveWithTheViewAndWeakOnesWithTheirOwner) {
    int released = 0;
    auto view = ui::make<ui::View>();
    view->setAssociated("strong", std::make_shared<Counter>(&released));
    auto owned = std::make_shared<Counter>(&released);
    view->setAssociated("weak", owned, ui::Association::Weak);

    EXPECT_NE(view->associated<Counter>("strong"), nullptr);
    EXPECT_EQ(view->associated<Counter>("weak"), owned);
    owned.reset();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(view->associated<Counter>("weak"), nullptr);
    EXPECT_FALSE(view->hasAssociated("weak"));
    EXPECT_TRUE(view->hasAssociated("strong"));

    view.reset();
    EXPECT_EQ(released, 2);
}

// Setting a key again releases the old value, so released becomes 1. Setting a null pointer
// removes the key, just as removeAssociated does.
TEST_F(Associated, ReplacingRemovingAndReadingAsAnotherType) {
    int released = 0;
    auto view = ui::make<ui::View>();
    view->setAssociated("key", std::make_shared<Counter>(&released));
    view->setAssociated("key", std::make_shared<double>(2.5));
    EXPECT_EQ(released, 1);
    ASSERT_NE(view->associated<double>("key"), nullptr);
    EXPECT_EQ(*view->associated<double>("key"), 2.5);
    // Another type than the one set reads nothing rather than reinterpreting.
    EXPECT_EQ(view->associated<int>("key"), nullptr);
    EXPECT_EQ(view->associated<double>("other"), nullptr);

    view->setAssociated("key", std::shared_ptr<double>());
    EXPECT_FALSE(view->hasAssociated("key"));
    view->setAssociated("label", std::make_shared<std::string>("x"));
    view->removeAssociated("label");
    EXPECT_EQ(view->associated<std::string>("label"), nullptr);
}

// The parent holds the child as a subview and as an associated value, and the child holds the
// parent only weakly. Once the local pointers are dropped, nothing keeps the parent alive.
TEST_F(Associated, AViewHeldWeaklyByItsSubviewMakesNoCycle) {
    auto parent = ui::make<ui::View>();
    auto child = ui::make<ui::View>();
    parent->addSubview(child);
    parent->setAssociated("child", child);
    child->setAssociated("parent", parent, ui::Association::Weak);
    std::weak_ptr<ui::View> watch = parent;
    EXPECT_EQ(child->associated<ui::View>("parent"), parent);
    child.reset();
    parent.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace coretest
