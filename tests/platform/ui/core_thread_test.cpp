// Views only on the main thread, and nothing kept alive after use.
#include <atomic>

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

namespace coretest {
namespace {

// Resets the thread-violation handler so that later tests don't report into a handler whose
// captured locals are gone.
class MainThread : public CoreTest {
protected:
    void TearDown() override {
        platform::setMainThreadViolationHandler(nullptr);
        CoreTest::TearDown();
    }
};

// A view change made on a pool thread is reported through the violation handler. The same change
// posted back to the main queue is not reported.
TEST_F(MainThread, ViewChangesFromAPoolThreadAreCaught) {
    std::mutex mutex;
    std::vector<std::string> messages;
    // The lock is needed because the handler runs on whatever thread broke the rule, here a pool
    // thread.
    platform::setMainThreadViolationHandler([&](const std::string& m) {
        std::lock_guard lock(mutex);
        messages.push_back(m);
    });
    auto label = add<ui::Label>(Rect(0, 0, 100, 20));
    // done is atomic because the pool thread writes it while the main thread polls it.
    std::atomic<bool> done{false};
    platform::globalQueue()->async([&] {
        label->setText("from a worker");
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(messages.empty());
    // The message names the class and method that were called.
    EXPECT_EQ(messages.front(), "main thread only: Label::setText was called from another thread");

    // Hopping to the main queue is the cure.
    messages.clear();
    done = false;
    // The work hops from the pool thread to the main queue, so setText runs on the main thread and
    // raises no report.
    platform::globalQueue()->async([&] {
        platform::postToMain([&] {
            label->setText("hopped");
            done = true;
        });
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_TRUE(messages.empty());
}

// Once a screen is taken out of the window and the test drops its own pointers, nothing keeps the
// screen alive. The actions, recognisers and animation completions refer back to it only through
// weak pointers.
TEST_F(MainThread, ScreensBuiltAndDroppedLeaveNothingBehind) {
    std::weak_ptr<ui::View> weakRoot;
    std::weak_ptr<ui::Button> weakButton;
    {
        auto root = add<ui::View>(Rect(0, 0, 375, 667));
        auto button = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(0, 0, 100, 44));
        root->addSubview(button);
        // Actions and recognisers that reach back to their screen through weak pointers.
        std::weak_ptr<ui::View> weakSelf = root;
        // The action captures a weak pointer and is registered with root as its owner, so it keeps
        // no strong reference to root.
        button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->setAlpha(0.5);
        }, root);
        auto tap = ui::make<ui::TapGestureRecognizer>();
        tap->addTarget([weakSelf](ui::GestureRecognizer&) { (void)weakSelf.lock(); }, root);
        root->addGestureRecognizer(tap);
        auto field = ui::make<ui::TextField>(Rect(0, 100, 100, 44));
        root->addSubview(field);
        field->becomeFirstResponder();
        // The animation's completion runs only after the 5-second animation, when root is already
        // gone, so it too holds root weakly.
        ui::animate(5, [&] { root->setAlpha(0.9); }, [weakSelf](bool) { (void)weakSelf.lock(); });
        tapAt({50, 22});
        // The tap lands on the button while root is animating without allowing touches, so it is
        // refused. The action never runs, and alpha keeps its animated value of 0.9.
        EXPECT_DOUBLE_EQ(root->alpha(), 0.9);  // animating without allow-touches: refused
        weakRoot = root;
        weakButton = button;
        root->removeFromSuperview();
    }
    EXPECT_TRUE(weakRoot.expired());
    EXPECT_TRUE(weakButton.expired());
    // Removing the focused field's screen clears the window's first responder.
    EXPECT_EQ(window->firstResponder(), nullptr);
    // Running past the animation's end calls its completion after root is gone.
    advance(10);
}

}  // namespace
}  // namespace coretest
