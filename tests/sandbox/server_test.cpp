/*
 * Exercises the sandbox server over loopback with its own HTTP client; one test uses the platform
 * HTTP client instead, and the token table is also tested on its own. The fixture writes a private
 * seed folder in SetUp. start() then registers a POST echo route on the service role before
 * starting the server, so tests that use the echo route must go through start(). The cases cover
 * routing by role, method and exact path, the JSON reply envelope, jsonData parsing, the signing
 * check, seed collections and reset, separate listeners, uploads, H5 pages, fault hooks, request
 * logging and stopping.
 */
#include "sandbox/server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "platform/net/http_client.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/planted.h"

namespace {

using nlohmann::ordered_json;
using sandbox::Reply;
using sandbox::Request;
using sandbox::Role;

// No request that changes something goes out on a connection the sandbox is closing.
static_assert(sandbox::kIdleKeepAlive > platform::kHttpChangingRequestMaxIdle);

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A sandbox over seed and H5 folders of the test's own, with an echo route on the service API.
class SandboxTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        seedDir_ = tempDir() / "seeds";
        writeFile(seedDir_ / "shops.json", R"([{"id":"1","name":"甲"},{"id":"2","name":"乙"}])");
        writeFile(seedDir_ / "config.json", R"({"open":true})");
        // Only .json files become collections: the seed test expects the names config and shops
        // alone, so this file must stay out.
        writeFile(seedDir_ / "notes.txt", "not a seed");
        // The H5 page lives in a subfolder of the seeds; the H5 test expects it to be served and
        // the seed files beside it not to be.
        writeFile(seedDir_ / "h5" / "index.html", "<html><head><title>H5 test</title></head></html>");
    }
    void TearDown() override {
        server_.reset();  // before the environment it logs to
        EnvironmentTest::TearDown();
    }

    sandbox::Server& start(sandbox::Server::Options options = {}) {
        // The seed folder always overrides whatever the caller set, so every server here reads
        // this test's files.
        options.seedDir = seedDir_;
        server_ = std::make_unique<sandbox::Server>(environment(), std::move(options));
        // Registered before start() and on the service role only; the listener test relies on it
        // answering 404 on another role's listener.
        server_->route(Role::Service, "POST", "/app/echo", [](const Request& request) {
            ordered_json params;
            if (auto failure = sandbox::jsonData(request, params)) return *failure;
            return sandbox::replyOk(ordered_json{{"echo", params}});
        });
        server_->start();
        return *server_;
    }

    httplib::Client client(Role role = Role::Service) {
        httplib::Client c("127.0.0.1", server_->port(role));
        c.set_keep_alive(false);
        return c;
    }

    static ordered_json body(const httplib::Result& result) {
        // Parses without throwing: a failed request gives null, and an unparsable body gives
        // nlohmann's discarded value.
        return result ? ordered_json::parse(result->body, nullptr, false) : ordered_json();
    }

    std::filesystem::path seedDir_;
    std::unique_ptr<sandbox::Server> server_;
};

TEST_F(SandboxTest, RoutesByMethodAndExactPathAndAnswersUnknownPathsWithJson404) {
    start();
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* result;
    };
    // Each case names the HTTP status and the envelope's result code; a 404 still answers with the
    // JSON content type and result 404.
    const Case cases[] = {
        {"POST", "/app/echo", 200, "000"},
        {"GET", "/app/echo", 404, "404"},           // the route is POST only
        {"POST", "/app/echo/", 404, "404"},         // exact paths, no prefix match
        {"POST", "/app/ech", 404, "404"},
        {"POST", "/apis/echo", 404, "404"},         // another role's paths
        {"GET", "/sandbox/health", 200, "000"},
        {"POST", "/sandbox/health", 200, "000"},
        {"GET", "/nothing/here", 404, "404"},
    };
    auto c = client();
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::string(tc.method) + " " + tc.path);
        // POST goes out as an empty form, which the echo route treats as empty jsonData and
        // answers with success.
        auto result = std::string(tc.method) == "GET" ? c.Get(tc.path) : c.Post(tc.path, httplib::Params{});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, tc.status);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json;charset=UTF-8");
        EXPECT_EQ(body(result).value("result", ""), tc.result);
    }
}

TEST_F(SandboxTest, JsonDataIsParsedAndBadJsonGetsAFailureReply) {
    start();
    struct Case {
        const char* name;
        httplib::Params form;
        const char* expected;  // the whole reply
    };
    // expected is the exact reply text, so key order matters: result and desc come first, then the
    // payload in the order it was sent.
    const std::vector<Case> cases = {
        {"object", {{"jsonData", R"({"b":"中文 & = +","a":[1,2]})"}},
         R"({"result":"000","desc":"成功","echo":{"b":"中文 & = +","a":[1,2]}})"},
        {"empty form", {}, R"({"result":"000","desc":"成功","echo":{}})"},
        {"empty field", {{"jsonData", ""}}, R"({"result":"000","desc":"成功","echo":{}})"},
        {"malformed", {{"jsonData", R"({"a":)"}}, R"({"result":"400","desc":"参数格式错误"})"},
        {"not an object", {{"jsonData", "[1]"}}, R"({"result":"400","desc":"参数格式错误"})"},
        {"invalid UTF-8", {{"jsonData", "{\"a\":\"\xff\"}"}}, R"({"result":"400","desc":"参数格式错误"})"},
    };
    auto c = client();
    for (auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto result = c.Post("/app/echo", tc.form);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, tc.expected);
    }
}

TEST(SandboxReplies, EnvelopePutsPayloadAtTopLevel) {
    auto text = [](const Reply& r) { return r.body; };
    // A payload object's keys follow result and desc at the top level; any other JSON value is put
    // under data.
    EXPECT_EQ(text(sandbox::replyOk()), R"({"result":"000","desc":"成功"})");
    EXPECT_EQ(text(sandbox::replyOk(ordered_json{{"paths", {"/a"}}, {"totalCount", 2}})),
              R"({"result":"000","desc":"成功","paths":["/a"],"totalCount":2})");
    // A payload desc replaces the default in place; a payload result cannot turn success into failure.
    EXPECT_EQ(text(sandbox::replyOk(ordered_json{{"desc", "已发送"}, {"result", "999"}, {"x", nullptr}})),
              R"({"result":"000","desc":"已发送","x":null})");
    EXPECT_EQ(text(sandbox::replyOk(ordered_json::array({1, 2}))), R"({"result":"000","desc":"成功","data":[1,2]})");
    Reply fail = sandbox::replyFail("107", "token失效");
    // A failure is still HTTP 200; only the result code in the body tells it apart from a success.
    EXPECT_EQ(fail.status, 200);
    EXPECT_EQ(fail.contentType, "application/json;charset=UTF-8");
    EXPECT_EQ(fail.body, R"({"result":"107","desc":"token失效"})");
}

TEST(SandboxReplies, SigningCheckNeedsEveryHeaderAndTheExpectedSecret) {
    // These five headers form a complete signed set; each check below changes or drops one of
    // them.
    const sandbox::NameValues good = {{"app_key", "apple"},
                                      {"secret_key", "0123456789ABCDEF0123456789ABCDEF"},
                                      {"sessionId", "tok"},
                                      {"timestamp", "2026-01-01 08:00:00"},
                                      {"version", "1.0.0"}};
    const sandbox::SigningPolicy policy{"apple", "0123456789ABCDEF0123456789ABCDEF"};
    auto check = [&](sandbox::NameValues headers, const sandbox::SigningPolicy& p) {
        Request r;
        r.headers = std::move(headers);
        return sandbox::checkSigning(r, p);
    };
    // checkSigning gives an optional failure reply, so false here means the request passes; a
    // default policy passes these headers too.
    EXPECT_FALSE(check(good, policy));
    EXPECT_FALSE(check(good, {}));
    auto without = [&](const std::string& name) {
        sandbox::NameValues h;
        for (auto& kv : good) {
            if (kv.first != name) h.push_back(kv);
        }
        return h;
    };
    auto with = [&](const std::string& name, const std::string& value) {
        auto h = good;
        for (auto& kv : h) {
            if (kv.first == name) kv.second = value;
        }
        return h;
    };
    // No stored user, or one without a token: still signed.
    EXPECT_FALSE(check(without("sessionId"), policy));
    EXPECT_FALSE(check(with("sessionId", ""), policy));
    // Missing any of these four headers fails with result 9001, unlike a missing sessionId.
    for (const char* name : {"app_key", "secret_key", "timestamp", "version"}) {
        SCOPED_TRACE(name);
        auto failure = check(without(name), policy);
        ASSERT_TRUE(failure);
        EXPECT_EQ(ordered_json::parse(failure->body)["result"], "9001");
    }
    // A header that is present but wrong also fails: a secret or app key other than the policy's,
    // or a timestamp with a T separator or with no separators at all.
    EXPECT_TRUE(check(with("secret_key", "WRONG"), policy));
    EXPECT_TRUE(check(with("app_key", "pear"), policy));
    EXPECT_TRUE(check(with("timestamp", "2026-01-01T08:00:00"), policy));
    EXPECT_TRUE(check(with("timestamp", "20260101080000"), policy));
}

TEST_F(SandboxTest, SeedsAreNamedCollectionsAndResetReloadsThem) {
    auto& server = start();
    // Names come from the .json files without their extension and are listed in name order here,
    // not in the order the files were written.
    EXPECT_EQ(server.collectionNames(), (std::vector<std::string>{"config", "shops"}));
    EXPECT_EQ(server.collection("shops").at(1).at("name"), "乙");
    EXPECT_TRUE(server.collection("missing").is_null());

    // The change is made in memory only; the reset below reads the files again and brings open
    // back to true.
    server.updateCollection("config", [](ordered_json& c) { c["open"] = false; });
    std::string token = server.tokens().issue("u1");
    writeFile(seedDir_ / "orders.json", R"({"list":[]})");
    // nullopt means success: reset reloads every seed, picks up the orders file added since start,
    // and forgets every issued token.
    ASSERT_EQ(server.reset(), std::nullopt);
    EXPECT_EQ(server.collection("config")["open"], true);
    EXPECT_TRUE(server.hasCollection("orders"));
    EXPECT_FALSE(server.tokens().userFor(token));

    // A malformed file: reset fails naming it and nothing changes.
    writeFile(seedDir_ / "broken.json", R"({"a":1,})");
    // A failed reset names the bad file and keeps the collections it had, so orders is still there
    // and broken never appears.
    auto error = server.reset();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("broken.json"), std::string::npos);
    EXPECT_TRUE(server.hasCollection("orders"));
    EXPECT_FALSE(server.hasCollection("broken"));
}

TEST_F(SandboxTest, MalformedSeedStopsStartUpNamingTheFile) {
    writeFile(seedDir_ / "zz_bad.json", "{\"unterminated\": ");
    // The fixture's start() assigns server_ before starting it, so server_ exists when start-up
    // throws and can be asked whether it runs.
    try {
        start();
        FAIL() << "start-up should fail";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("zz_bad.json"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(server_->running());
}

TEST_F(SandboxTest, RoleOnItsOwnListenerIsServedOnlyThere) {
    sandbox::Server::Options options;
    // Wholesale gets a listener of its own; service and image host keep sharing the main one, as
    // the two base URLs show.
    options.ownListeners[Role::Wholesale] = 0;
    auto& server = start(options);
    server.route(Role::Wholesale, "POST", "/apis/ping", [](const Request& r) {
        return sandbox::replyOk(ordered_json{{"role", sandbox::roleName(r.role)}});
    });
    EXPECT_NE(server.baseUrl(Role::Wholesale), server.baseUrl(Role::Service));
    EXPECT_EQ(server.baseUrl(Role::Service), server.baseUrl(Role::ImageHost));

    auto onOwn = client(Role::Wholesale).Post("/apis/ping", httplib::Params{});
    ASSERT_TRUE(onOwn);
    EXPECT_EQ(onOwn->status, 200);
    EXPECT_EQ(body(onOwn)["role"], "wholesale");
    // A role's routes are answered only on the listener that serves that role: wholesale's path
    // gets 404 on the main listener, and service's echo gets 404 on wholesale's.
    auto onMain = client(Role::Service).Post("/apis/ping", httplib::Params{});
    ASSERT_TRUE(onMain);
    EXPECT_EQ(onMain->status, 404);
    auto serviceOnOwn = client(Role::Wholesale).Post("/app/echo", httplib::Params{});
    ASSERT_TRUE(serviceOnOwn);
    EXPECT_EQ(serviceOnOwn->status, 404);
    // Every listener answers the health check.
    auto health = client(Role::Wholesale).Get("/sandbox/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

TEST_F(SandboxTest, UploadStoresFilesPartsAndTheImageHostServesThem) {
    auto& server = start();
    // The explicit length keeps the zero byte inside the data, where the C-string constructor
    // would stop.
    const std::string jpeg("\xff\xd8\xff\x00jpeg", 8);
    // Only the part named files is stored; the other part is ignored, and the reply lists one
    // stored path.
    auto result = client(Role::ImageHost)
                      .Post("/upload/uploadImg", httplib::MultipartFormDataItems{{"other", "x", "", ""},
                                                                                  {"files", jpeg, "20260101.jpg", "image/jpeg"}});
    ASSERT_TRUE(result);
    auto reply = body(result);
    EXPECT_EQ(reply["result"], "000");
    ASSERT_EQ(reply["paths"].size(), 1u);
    const std::string path = reply["paths"][0];
    EXPECT_EQ(server.uploads().paths(), std::vector<std::string>{path});

    // The path the upload returned is served back by the image host with the same bytes and a JPEG
    // content type.
    auto fetched = client(Role::ImageHost).Get(path);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, jpeg);
    EXPECT_EQ(fetched->get_header_value("Content-Type"), "image/jpeg");

    // A multipart request with no files part is refused with result 400.
    auto none = client(Role::ImageHost).Post("/upload/uploadImg", httplib::MultipartFormDataItems{{"other", "x", "", ""}});
    ASSERT_TRUE(none);
    EXPECT_EQ(body(none)["result"], "400");
}

TEST_F(SandboxTest, ServesH5PagesFromItsFolderOnly) {
    start();
    // Pages are served under /morvenlife/html/ from the h5 folder written in SetUp.
    auto page = client(Role::H5).Get("/morvenlife/html/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>H5 test</title>"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Content-Type").rfind("text/html", 0), 0u);
    // A missing page, a path that climbs out with .., and a seed path must all fail, and none may
    // return the first shop's seed text.
    for (const char* path : {"/morvenlife/html/missing.html", "/morvenlife/html/../shops.json", "/shops.json"}) {
        SCOPED_TRACE(path);
        auto miss = client(Role::H5).Get(path);
        ASSERT_TRUE(miss);
        EXPECT_NE(miss->status, 200);
        EXPECT_EQ(miss->body.find("甲"), std::string::npos);
    }
}

TEST_F(SandboxTest, FaultHooksAnswerWithAStatusOrDropTheConnection) {
    auto& server = start();
    // A status fault answers with that HTTP status and the same code as its result; a drop fault
    // closes the connection without a reply, for GET and POST alike.
    sandbox::Fault unavailable;
    unavailable.status = 503;
    sandbox::Fault drop;
    drop.drop = true;
    server.setFault("/app/echo", unavailable);
    server.setFault("/sandbox/health", drop);
    auto failed = client().Post("/app/echo", httplib::Params{{"jsonData", "{}"}});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 503);
    EXPECT_EQ(body(failed)["result"], "503");

    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        auto c = client();
        auto dropped = std::string(method) == "GET" ? c.Get("/sandbox/health") : c.Post("/sandbox/health", httplib::Params{});
        EXPECT_FALSE(dropped);
    }

    // clearFaults removes every fault, so the echo route answers normally again.
    server.clearFaults();
    auto ok = client().Post("/app/echo", httplib::Params{{"jsonData", "{}"}});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
}

// A held path answers only once released, whatever answers meanwhile; a stop ends a hold too.
TEST_F(SandboxTest, AHeldPathAnswersOnlyOnceReleased) {
    auto& server = start();
    // The client library makes its statics at first use: here, before a second thread uses it.
    ASSERT_TRUE(client().Post("/app/echo", httplib::Params{{"jsonData", "{}"}}));
    ASSERT_TRUE(client().Get("/sandbox/health"));
    sandbox::Fault held;
    held.hold = true;
    server.setFault("/app/echo", held);
    // Each client made here: the server's ports are not read from another thread while it stops.
    auto post = [](httplib::Client& c) { return c.Post("/app/echo", httplib::Params{{"jsonData", R"({"n":1})"}}); };
    auto first = client();
    // The held request runs on another thread because it blocks until release.
    auto waiting = std::async(std::launch::async, [&] { return post(first); });
    // Only a request the server has can show that it is held rather than not yet sent.
    ASSERT_TRUE(server.waitForHeld(1));
    // Holding one path leaves the server answering the others: health replies while the echo
    // request waits.
    auto health = client().Get("/sandbox/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // A zero wait only asks whether the held reply has already come, without blocking the test.
    EXPECT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "answered while held";
    EXPECT_EQ(server.heldCount(), 1u);

    // Release answers the waiting request with its own echo and brings the held count back to
    // zero.
    server.release("/app/echo");
    auto answered = waiting.get();
    ASSERT_TRUE(answered);
    EXPECT_EQ(body(answered)["echo"]["n"], 1);
    EXPECT_EQ(server.heldCount(), 0u);
    auto again = client();
    // Release also lifts the hold fault, so a new request to the path is answered straight away.
    auto later = post(again);
    ASSERT_TRUE(later) << "a released path stays open";
    EXPECT_EQ(later->status, 200);

    // Held again to check that stopping the server ends a pending hold rather than waiting for a
    // release.
    server.setFault("/app/echo", held);
    auto last = client();
    auto stopped = std::async(std::launch::async, [&] { return post(last); });
    ASSERT_TRUE(server.waitForHeld(1)) << "the stop would not meet a held request";
    server.stop();
    stopped.get();  // returns: the stop did not wait on the hold
}

TEST_F(SandboxTest, RequestLogIsMaskedAndHoldsNoHeaderValues) {
    start();
    auto c = client();
    // The secret header value must not reach the log, even though the request's line is logged.
    c.set_default_headers({{"secret_key", "HEADERSECRET42"}});
    auto result = c.Post("/app/echo", httplib::Params{{"jsonData", R"({"phone":"13800000000","password":"hunter2"})"}});
    ASSERT_TRUE(result);
    // The log line may come after the reply, so the test waits for it before checking.
    ASSERT_TRUE(waitFor([&] { return logContains("POST /app/echo"); }));
    // Masking is by field: the phone number stays readable while the password is replaced with
    // ***.
    EXPECT_TRUE(logContains("13800000000"));
    EXPECT_TRUE(logContains("***"));
    EXPECT_FALSE(logContains("hunter2"));
    EXPECT_FALSE(logContains("HEADERSECRET42"));
}

TEST_F(SandboxTest, RequestLogShowsControlsAndHiddenMarksOfAPathAndJsonDataOnlyAsEscapes) {
    start();
    // The percent-escapes decode to an escape sequence, a carriage return and a right-to-left
    // mark; the path matches no route, hence the 404 in the expected log line.
    auto result = client().Post("/app/echo%1b%5b2J%0d%e2%80%ae",
                                httplib::Params{{"jsonData", "{\"name\":\"\u202e\u200b\u2060\"}"}});
    ASSERT_TRUE(result);
    ASSERT_TRUE(waitFor([&] { return logContains("POST /app/echo"); }));
    EXPECT_TRUE(logContains("POST /app/echo\\x1b[2J\\r\\u202e -> 404"));
    EXPECT_TRUE(logContains("\\u202e\\u200b\\u2060"));
    // No raw control or invisible character from the path or from the JSON may reach the log.
    for (const char* raw : {"\x1b", "\r", "\u202e", "\u200b", "\u2060"}) EXPECT_FALSE(logContains(raw));
}

// A kept-alive connection whose next request never ends: a byte of it every 0.1 s keeps every time-out
// of the server's at bay, so stopping can end only by closing the connection, not by waiting for it.
TEST_F(SandboxTest, StopsWhileAKeptAliveConnectionIsStillSendingItsNextRequest) {
    auto& server = start();
    // A raw socket lets the test send a request in pieces and leave it unfinished.
    const int fd = testsupport::connectLoopback(server.port(Role::Service));
    ASSERT_GE(fd, 0);
    const std::string first = "GET /sandbox/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
    char reply[512];
    // Reading the first reply proves the connection was served and is now kept alive for a next
    // request.
    ASSERT_GT(::recv(fd, reply, sizeof reply, 0), 0) << "no reply to the first request";
    std::atomic<bool> stopped{false};
    std::thread sender([&] {
        // The header line is never ended, so the server keeps reading this request for as long as
        // bytes arrive.
        const std::string next = "GET /sandbox/health HTTP/1.1\r\nX-Never-Ends: ";
        bool sending = ::send(fd, next.data(), next.size(), MSG_NOSIGNAL) > 0;
        // Two minutes at most, so a stop that waits for the connection fails the test instead of hanging it.
        for (int i = 0; sending && !stopped && i < 1200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sending = ::send(fd, "a", 1, MSG_NOSIGNAL) > 0;
        }
    });
    // The sender makes at most 1200 sends 100 ms apart, which is 120 s, twice this one-minute
    // bound. A stop that waited for the connection would therefore miss the bound rather than be
    // freed when the sender ends.
    EXPECT_TRUE(testsupport::endsWithin(std::chrono::minutes(1), [&] { server.stop(); }))
        << "stopping waited for the connection";
    // Joining before close means the sender never writes to a descriptor that is already closed or
    // reused.
    stopped = true;
    sender.join();
    ::close(fd);
    EXPECT_FALSE(server.running());
}

TEST_F(SandboxTest, TestRouteAnswersTheEnvelopeThroughThePlatformClient) {
    auto& server = start();
    // With this policy set, server.checkSigning holds requests to the app key and secret used
    // below.
    server.setSigning({"apple", "0123456789ABCDEF0123456789ABCDEF"});
    server.route(Role::Service, "POST", "/app/test/orders", [&server](const Request& request) {
        if (auto unsigned_ = server.checkSigning(request)) return *unsigned_;
        ordered_json params;
        if (auto failure = sandbox::jsonData(request, params)) return *failure;
        return sandbox::replyOk(ordered_json{{"sellerId", params["sellerId"]}, {"totalCount", 0}});
    });
    auto post = [&](const std::string& secret) {
        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        request.url = server.baseUrl(Role::Service) + "/app/test/orders";
        // An empty sessionId is allowed, as the signing test shows; only a wrong secret_key turns
        // the reply into 9001.
        request.headers = {{"app_key", "apple"},
                           {"secret_key", secret},
                           {"sessionId", ""},
                           {"timestamp", "2026-01-01 08:00:00"},
                           {"version", "1.0.0"}};
        request.form = {{"jsonData", R"({"sellerId":"7","page":"1"})"}};
        std::optional<platform::HttpResult> result;
        environment().get<platform::HttpClient>().send(std::move(request),
                                                       [&](const platform::HttpResult& r) { result = r; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(platform::HttpResult{});
    };

    auto signedReply = post("0123456789ABCDEF0123456789ABCDEF");
    ASSERT_TRUE(signedReply.ok()) << signedReply.failure->description;
    EXPECT_EQ(signedReply.response.status, 200);
    // The platform client reports the media type without the charset parameter that the sandbox
    // sends.
    EXPECT_EQ(signedReply.response.contentType, "application/json");
    ASSERT_TRUE(signedReply.response.json);
    EXPECT_EQ(signedReply.response.json->dump(), R"({"result":"000","desc":"成功","sellerId":"7","totalCount":0})");

    auto unsignedReply = post("WRONG");
    // An unsigned request still succeeds at the HTTP level; the failure shows only in the
    // envelope's result.
    ASSERT_TRUE(unsignedReply.ok());
    ASSERT_TRUE(unsignedReply.response.json);
    EXPECT_EQ((*unsignedReply.response.json)["result"], "9001");
}

}  // namespace

namespace {

TEST(TokenTable, EveryIssuedTokenNamesItsUserUntilItIsRevoked) {
    sandbox::TokenTable tokens;
    const std::string first = tokens.issue("u1");
    const std::string other = tokens.issue("u2");
    const std::string second = tokens.issue("u1");
    EXPECT_NE(first, second);
    EXPECT_EQ(tokens.userFor(first), "u1") << "a later log-in leaves the earlier session good";
    EXPECT_EQ(tokens.userFor(second), "u1");
    EXPECT_EQ(tokens.userFor(other), "u2");

    tokens.revoke(first);
    EXPECT_FALSE(tokens.userFor(first));
    EXPECT_EQ(tokens.userFor(second), "u1") << "revoking one session leaves the others";
    tokens.clear();
    EXPECT_FALSE(tokens.userFor(second));
    EXPECT_FALSE(tokens.userFor(other));
}

TEST(TokenTable, AnAdoptedTokenOfAnEarlierRunNamesItsUser) {
    sandbox::TokenTable tokens;
    const std::string issued = tokens.issue("u1");
    // adopt registers a token string given from outside alongside the issued ones.
    tokens.adopt("0123456789abcdef0123456789abcdef", "u1");
    EXPECT_EQ(tokens.userFor("0123456789abcdef0123456789abcdef"), "u1");
    EXPECT_EQ(tokens.userFor(issued), "u1");
    // Nothing to adopt without both halves.
    tokens.adopt("", "u2");
    tokens.adopt("fedcba", "");
    EXPECT_FALSE(tokens.userFor(""));
    EXPECT_FALSE(tokens.userFor("fedcba"));
    // Only the issued token and the first adopted one are held: 1 + 1 = 2.
    EXPECT_EQ(tokens.size(), 2u);
}

}  // namespace
