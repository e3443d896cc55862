#include <atomic>
#include <vector>

#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "support/environment_fixture.h"

namespace {

using testsupport::EnvironmentTest;

class RunLoopTest : public EnvironmentTest {};

TEST_F(RunLoopTest, TimersDueTogetherFireInSchedulingOrder) {
    std::vector<int> fired;
    auto& loop = environment().runLoop();
    auto a = loop.postAfter(1.0, [&] { fired.push_back(1); });
    auto b = loop.postAfter(0.5, [&] { fired.push_back(0); });
    auto c = loop.postAfter(1.0, [&] { fired.push_back(2); });
    advance(1.0);
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2}));
}

TEST_F(RunLoopTest, RepeatingTimerFires120TimesAndCancelsFromItsHandler) {
    int count = 0;
    auto timer = environment().runLoop().scheduleTimer(1.0, true, [&](platform::Timer& t) {
        if (++count == 120) t.invalidate();
    });
    advance(200);
    EXPECT_EQ(count, 120);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, FractionalAdvancesAddUpExactly) {
    bool fired = false;
    auto t = environment().runLoop().postAfter(0.5, [&] { fired = true; });
    advance(0.3);
    EXPECT_FALSE(fired);
    advance(0.2);
    EXPECT_TRUE(fired);
}

TEST_F(RunLoopTest, GlobalQueueTimerHopsToMainDeterministically) {
    std::vector<int> ticks;
    std::atomic<int> onQueue{0};
    auto timer = environment().queues().global()->makeTimer(1.0, [&](platform::Timer& t) {
        int n = ++onQueue;
        if (n == 3) t.invalidate();
        environment().runLoop().post([&ticks, n] { ticks.push_back(n); });
    });
    pump();
    EXPECT_EQ(ticks, (std::vector<int>{1}));
    advance(1.0);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2}));
    advance(5.0);
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
}

TEST_F(RunLoopTest, WaitForTimesOut) { EXPECT_FALSE(waitFor([] { return false; }, 0.05)); }

}  // namespace
