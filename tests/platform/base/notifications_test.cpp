/*
 * Checks the notification centre. Observers are registered by name, optionally filtered by sender.
 * They are called synchronously, on the posting thread, in registration order. Each registration
 * lasts as long as the ObserverToken returned for it. The tests cover removing and adding
 * observers during a post, an observer that removes itself, tokens that are moved or outlive their
 * centre, and posts from many queue threads while the main thread adds and removes observers.
 */
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/notifications.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "support/environment_fixture.h"

namespace {

using platform::Notification;
using platform::ObserverToken;
using testsupport::EnvironmentTest;

class NotificationsTest : public EnvironmentTest {
protected:
    platform::NotificationCenter& center() { return environment().notifications(); }
};

TEST_F(NotificationsTest, DeliversInRegistrationOrderHonouringTheSenderFilter) {
    int senderA = 0, senderB = 0;
    std::vector<std::string> calls;
    // Each returned token must be held, since destroying it removes the observer.
    auto t1 = center().addObserver("Changed", [&](const Notification&) { calls.push_back("any-1"); });
    auto t2 = center().addObserver("Changed", &senderA, [&](const Notification&) { calls.push_back("from-a"); });
    auto t3 = center().addObserver("Other", [&](const Notification&) { calls.push_back("other"); });
    auto t4 = center().addObserver("Changed", [&](const Notification&) { calls.push_back("any-2"); });

    // Posting with senderA reaches the unfiltered observers and the one filtered on senderA, in
    // the order they were added. The Other observer never hears Changed.
    center().post("Changed", {}, &senderA);
    EXPECT_EQ(calls, (std::vector<std::string>{"any-1", "from-a", "any-2"}));
    calls.clear();
    center().post("Changed", {}, &senderB);
    EXPECT_EQ(calls, (std::vector<std::string>{"any-1", "any-2"}));
    calls.clear();
    center().post("Changed");  // no sender: only unfiltered observers
    EXPECT_EQ(calls, (std::vector<std::string>{"any-1", "any-2"}));
}

TEST_F(NotificationsTest, CarriesObjectAndUserInfoSynchronously) {
    auto object = std::make_shared<std::string>("payload");
    std::optional<std::string> seenObject;
    nlohmann::ordered_json seenInfo;
    bool emptyInfoIsObject = false;
    auto t = center().addObserver("WithInfo", [&](const Notification& n) {
        // The object travels as std::any, so the observer casts back to the exact type posted, a
        // shared_ptr to string.
        seenObject = *std::any_cast<std::shared_ptr<std::string>>(n.object);
        seenInfo = n.userInfo();
    });
    auto t2 = center().addObserver("Bare",
                                   [&](const Notification& n) { emptyInfoIsObject = n.userInfo().is_object(); });
    center().post("WithInfo", object, object.get(), nlohmann::ordered_json{{"count", 3}});
    EXPECT_EQ(seenObject, "payload");  // delivered before post returned
    EXPECT_EQ(seenInfo, (nlohmann::ordered_json{{"count", 3}}));
    // A post without user info still gives observers an empty JSON object rather than null.
    center().post("Bare");
    EXPECT_TRUE(emptyInfoIsObject);
}

TEST_F(NotificationsTest, ObserverRemovedDuringAPostIsNotCalled) {
    std::vector<std::string> calls;
    ObserverToken second;
    ObserverToken added;
    auto first = center().addObserver("Tick", [&](const Notification&) {
        calls.push_back("first");
        // Resetting the second token while first runs removes that observer before its turn in
        // this post.
        second.reset();
        // Registered during the post: not part of it.
        added = center().addObserver("Tick", [&](const Notification&) { calls.push_back("added"); });
    });
    second = center().addObserver("Tick", [&](const Notification&) { calls.push_back("second"); });
    auto third = center().addObserver("Tick", [&](const Notification&) { calls.push_back("third"); });
    center().post("Tick");
    // first ran, second was removed mid-post, third ran, and the observer added during the post is
    // left for later posts.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(NotificationsTest, ObserverRemovingItselfDuringThePostIsSafe) {
    int calls = 0;
    // The token sits behind a shared_ptr and the closure holds only a weak_ptr to it, so the
    // closure does not keep its own registration alive.
    auto token = std::make_shared<ObserverToken>();
    std::weak_ptr<ObserverToken> weak = token;
    *token = center().addObserver("Once", [&calls, weak](const Notification&) {
        ++calls;
        if (auto t = weak.lock()) t->reset();  // destroys this very closure's registration
    });
    center().post("Once");
    center().post("Once");
    // The registration was removed during the first post, so the second post calls nothing.
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationsTest, TokenRemovesItsObserverWhenDestroyedAndMovesKeepIt) {
    int calls = 0;
    {
        auto token = center().addObserver("Ping", [&](const Notification&) { ++calls; });
        center().post("Ping");
    }
    center().post("Ping");
    EXPECT_EQ(calls, 1);

    ObserverToken kept;
    {
        auto token = center().addObserver("Ping", [&](const Notification&) { ++calls; });
        kept = std::move(token);
        // Moving a token moves the registration. The moved-from token is inactive, and its
        // destruction at the end of the block removes nothing.
        EXPECT_FALSE(token.active());
    }
    center().post("Ping");
    EXPECT_EQ(calls, 2);

    // A token that outlives its centre is harmless.
    auto local = std::make_unique<platform::NotificationCenter>();
    auto orphan = local->addObserver("Ping", [&](const Notification&) { ++calls; });
    // The centre is destroyed first, and resetting the token afterwards must not touch it.
    local.reset();
    orphan.reset();
}

TEST_F(NotificationsTest, PostsFromQueuesAreDeliveredOnThePostingThread) {
    std::atomic<int> delivered{0};
    std::atomic<int> onMain{0};
    auto token = center().addObserver("Progress", [&](const Notification&) {
        ++delivered;
        if (platform::isMainThread()) ++onMain;
    });
    constexpr int kTasks = 8, kPosts = 200;
    for (int i = 0; i < kTasks; ++i) {
        // Eight tasks of 200 posts give 1600 deliveries, each on a queue thread.
        platform::globalQueue()->async([this] {
            for (int j = 0; j < kPosts; ++j) center().post("Progress");
        });
    }
    // Meanwhile the main thread registers and removes other observers.
    for (int i = 0; i < 100; ++i) {
        // churn goes out of scope at the end of each pass, so every pass adds and then removes an
        // observer while posts are in flight.
        auto churn = center().addObserver("Progress", [](const Notification&) {});
    }
    // pump waits for the queued tasks to finish before the counts are read.
    pump();
    EXPECT_EQ(delivered.load(), kTasks * kPosts);
    EXPECT_EQ(onMain.load(), 0);
}

}  // namespace
