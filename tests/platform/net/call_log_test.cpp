// The environment's call log: entries from any thread in order, the listener, and what the HTTP
// client, the window and reachability put there (addresses without their query, nothing else).
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/call_log.h"
#include "platform/net/http_client.h"
#include "platform/net/reachability.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

using testsupport::Answer;

// Shares the environment fixture, so environment() returns the same platform services the
// production code uses.
class CallLogTest : public testsupport::EnvironmentTest {};

// Four threads record 100 entries each while the listener counts; heard is atomic because the
// recording threads may call the listener at the same moment.
TEST_F(CallLogTest, EntriesFromManyThreadsAllArriveAndTheListenerHearsEach) {
    auto& log = environment().get<platform::CallLog>();
    std::atomic<int> heard{0};
    log.setListener([&](const platform::CallEntry&) { ++heard; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 100; ++i) log.record("t" + std::to_string(t), "call", std::to_string(i));
        });
    }
    for (auto& thread : threads) thread.join();
    // 4 threads × 100 records = 400, so nothing may be lost under contention; this also needs
    // kKeptEntries to be at least 400.
    EXPECT_EQ(log.entries().size(), 400u);
    EXPECT_EQ(heard.load(), 400);
    log.clear();
    // lines() renders an entry as source.call(detail), so clear() must have emptied the log for
    // this to be the only line.
    log.record("push", "setup", "production=no");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"push.setup(production=no)"});
}

TEST_F(CallLogTest, KeepsOnlyTheLatestEntriesWhileTheListenerHearsEvery) {
    auto& log = environment().get<platform::CallLog>();
    log.clear();
    std::size_t heard = 0;
    log.setListener([&](const platform::CallEntry&) { ++heard; });
    // Ten over the cap means the ten oldest entries, details "0" to "9", fall off, so the front
    // must be "10" and the back the last index.
    const std::size_t recorded = platform::CallLog::kKeptEntries + 10;
    for (std::size_t i = 0; i < recorded; ++i) log.record("http", "send", std::to_string(i));
    EXPECT_EQ(heard, recorded);
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), platform::CallLog::kKeptEntries);
    EXPECT_EQ(entries.front().detail, "10");
    EXPECT_EQ(entries.back().detail, std::to_string(recorded - 1));
}

TEST_F(CallLogTest, RequestsAndTheNotifierAreRecordedWithoutQueries) {
    testsupport::FakeServer server;
    server.setDefault("/a", Answer::json("{}"));
    auto& log = environment().get<platform::CallLog>();
    log.clear();
    // Starting reachability writes its notifier line first, which is why it sits at index 0 ahead
    // of the request.
    environment().get<platform::Reachability>().start();
    platform::HttpRequest request;
    // The query carries a token; the expected line below uses the URL without it, so the query
    // must be dropped from the log.
    request.url = server.url("/a?token=secret-value");
    bool done = false;
    environment().get<platform::HttpClient>().send(request, [&](const platform::HttpResult&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "reachability.startNotifier()");
    EXPECT_EQ(lines[1], "http.send(GET " + server.url("/a") + ")");
    // A refused request is not sent, so not recorded.
    request.url = "ftp://127.0.0.1/x";
    // The refused send still calls back, so waitFor ends and the log can be checked for no new
    // line.
    done = false;
    environment().get<platform::HttpClient>().send(request, [&](const platform::HttpResult&) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
