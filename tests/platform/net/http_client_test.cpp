#include "platform/net/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

using platform::HttpBodyEncoding;
using platform::HttpFailureKind;
using platform::HttpMethod;
using platform::HttpReplyMode;
using platform::HttpRequest;
using platform::HttpResult;
using testsupport::Answer;
using testsupport::FakeServer;
using testsupport::Millis;

// What one request's completion saw.
struct Outcome {
    int calls = 0;
    bool onMain = false;
    HttpResult result;
};

class HttpClientTest : public testsupport::EnvironmentTest {
protected:
    platform::HttpClient& client() { return environment().get<platform::HttpClient>(); }

    std::shared_ptr<Outcome> start(HttpRequest request) {
        auto outcome = std::make_shared<Outcome>();
        auto* loop = &environment().runLoop();
        client().send(std::move(request), [outcome, loop](const HttpResult& result) {
            ++outcome->calls;
            outcome->onMain = loop->isMainThread();
            outcome->result = result;
        });
        return outcome;
    }

    // Sends, waits for the completion, and checks it ran once, on main.
    HttpResult run(HttpRequest request) {
        auto outcome = start(std::move(request));
        EXPECT_TRUE(waitFor([&] { return outcome->calls > 0; }));
        pump();
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMain);
        return outcome->result;
    }

    HttpRequest post(const std::string& path) {
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = server.url(path);
        return request;
    }
    HttpRequest get(const std::string& path) {
        HttpRequest request;
        request.url = server.url(path);
        return request;
    }

    void setSetting(const std::string& key, const std::string& value) { environment().settings().set(key, value); }

    // The environment's client gives a request that changes something a kept connection only while it
    // has been idle less than `bound`.
    void useChangingRequestBound(std::chrono::seconds bound) {
        environment().install(std::make_shared<platform::HttpClient>(environment(), platform::HttpClientOptions{bound}));
    }

    FakeServer server;
};

// A host on 127.0.0.1 that keeps an idle connection `keep` and, like a busy one, notices only `late`
// after that: a request written onto the connection in between is read but never answered, and then
// the connection closes. Every other request gets {} at once.
class LateClosingHost {
public:
    struct Seen {
        std::string method;
        std::string body;
        bool answered = false;
    };

    LateClosingHost(Millis keep, Millis late) : keep_(keep), late_(late) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the late-closing host cannot listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptAll(); });
    }

    ~LateClosingHost() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
        }
        ::shutdown(listener_, SHUT_RDWR);  // wakes accept
        acceptor_.join();
        for (auto& thread : servers_) thread.join();
        ::close(listener_);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void acceptAll() {
        for (;;) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            std::lock_guard lock(mutex_);
            if (fd < 0 || stopping_) {
                if (fd >= 0) ::close(fd);
                return;
            }
            open_.push_back(fd);
            servers_.emplace_back([this, fd] { serve(fd); });
        }
    }

    // Takes one whole request (head and Content-Length body) off the front of `buffer`.
    static std::optional<Seen> takeRequest(std::string& buffer) {
        auto headEnd = buffer.find("\r\n\r\n");
        if (headEnd == std::string::npos) return std::nullopt;
        std::string head = buffer.substr(0, headEnd);
        for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::size_t bodyLength = 0;
        if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos) {
            bodyLength = std::stoul(head.substr(at + 17));
        }
        if (buffer.size() < headEnd + 4 + bodyLength) return std::nullopt;
        Seen request;
        request.method = buffer.substr(0, buffer.find(' '));
        request.body = buffer.substr(headEnd + 4, bodyLength);
        buffer.erase(0, headEnd + 4 + bodyLength);
        return request;
    }

    enum class Read { Data, Quiet, Closed };

    // Appends what arrives within `wait`.
    static Read readSome(int fd, std::string& buffer, Millis wait) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(wait.count())) == 0) return Read::Quiet;
        char chunk[4096];
        auto got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got <= 0) return Read::Closed;
        buffer.append(chunk, static_cast<std::size_t>(got));
        return Read::Data;
    }

    void serve(int fd) {
        std::string buffer;
        for (;;) {
            auto request = takeRequest(buffer);
            if (!request) {
                Read read = readSome(fd, buffer, keep_);
                if (read == Read::Data) continue;
                if (read == Read::Closed) break;
                // Idle for `keep`: noticed only `late` after, and whatever came meanwhile goes unanswered.
                std::this_thread::sleep_for(late_);
                while (readSome(fd, buffer, Millis(0)) == Read::Data) {
                }
                while (auto unanswered = takeRequest(buffer)) record(*unanswered, false);
                break;
            }
            record(*request, true);
            const std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
            if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) break;
        }
        std::lock_guard lock(mutex_);
        open_.erase(std::find(open_.begin(), open_.end(), fd));
        ::close(fd);
    }

    void record(Seen request, bool answered) {
        request.answered = answered;
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(request));
    }

    const Millis keep_;
    const Millis late_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::vector<int> open_;
    std::vector<std::thread> servers_;
    std::vector<Seen> seen_;
};

std::string kindOf(const HttpResult& result) {
    return result.failure ? platform::toString(result.failure->kind) : "ok";
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// ---- requests as they arrive ----

TEST_F(HttpClientTest, HeadersArriveInOrderWithEmptyOnesSentAndAbsentOnesLeftOut) {
    server.enqueue("/h", Answer::json(R"({"result":"000"})"));
    auto request = post("/h");
    request.headers = {{"app_key", "apple"},
                       {"secret_key", "0123456789ABCDEF0123456789ABCDEF"},
                       {"sessionId", ""},
                       {"absent", std::nullopt},
                       {"timestamp", "2026-01-01 08:00:00"},
                       {"version", "1.0.0"}};
    ASSERT_EQ(kindOf(run(request)), "ok");

    auto recorded = server.requests().at(0);
    std::vector<std::string> ours;
    for (auto& name : recorded.headerNames()) {
        if (name == "app_key" || name == "secret_key" || name == "sessionId" || name == "absent" ||
            name == "timestamp" || name == "version") {
            ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"app_key", "secret_key", "sessionId", "timestamp", "version"}));
    EXPECT_EQ(recorded.header("sessionId"), std::optional<std::string>(""));
    EXPECT_EQ(recorded.header("timestamp"), std::optional<std::string>("2026-01-01 08:00:00"));
    EXPECT_FALSE(recorded.header("absent").has_value());
    EXPECT_FALSE(recorded.header("Expect").has_value());
}

TEST_F(HttpClientTest, FormFieldsArriveIntactAndInOrder) {
    server.setDefault("/form", Answer::json("{}"));
    const std::string tricky = "中文 & = + % a b\n末";
    auto request = post("/form");
    request.form = {{"jsonData", R"({"k":"v & w"})"}, {"z&=", tricky}, {"a", ""}};
    ASSERT_EQ(kindOf(run(request)), "ok");

    auto recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.fields, (testsupport::NameValues{{"jsonData", R"({"k":"v & w"})"}, {"z&=", tricky}, {"a", ""}}));

    // No fields: an empty form is still a form.
    ASSERT_EQ(kindOf(run(post("/form"))), "ok");
    recorded = server.requests().at(1);
    EXPECT_EQ(recorded.body, "");
    EXPECT_EQ(recorded.header("Content-Length"), std::optional<std::string>("0"));
    EXPECT_EQ(recorded.header("Content-Type"), std::optional<std::string>("application/x-www-form-urlencoded"));
}

TEST_F(HttpClientTest, GetCarriesFieldsInItsQuery) {
    server.setDefault("/q", Answer::json("{}"));
    auto request = get("/q?x=1");
    request.form = {{"b", "二 +"}, {"a", "1"}};
    ASSERT_EQ(kindOf(run(request)), "ok");
    auto recorded = server.requests().at(0);
    EXPECT_EQ(recorded.method, "GET");
    EXPECT_EQ(recorded.query, "x=1&b=%E4%BA%8C%20%2B&a=1");
}

TEST_F(HttpClientTest, MultipartSendsFieldsThenBinaryFilesInOrder) {
    server.setDefault("/upload", Answer::json(R"({"paths":["/a.jpg"]})"));
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    binary += "\r\n--boundary\r\n";
    binary += std::string(3, '\0');

    auto request = post("/upload");
    request.encoding = HttpBodyEncoding::Multipart;
    request.headers = {{"type", "1"}};
    request.form = {{"b", "二"}, {"a", "1"}};
    request.files = {{"files", "20260101080000.jpg", "image/jpeg", bytesOf(binary)},
                     {"other", "x.png", "image/png", bytesOf("PNG")}};
    request.acceptedContentTypes.push_back("application/javascript");
    auto result = run(request);
    ASSERT_EQ(kindOf(result), "ok");
    EXPECT_EQ((*result.response.json)["paths"][0], "/a.jpg");

    auto parts = server.requests().at(0).parts;
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].name, "b");
    EXPECT_EQ(parts[0].bytes, "二");
    EXPECT_EQ(parts[1].name, "a");
    EXPECT_EQ(parts[2].name, "files");
    EXPECT_EQ(parts[2].fileName, "20260101080000.jpg");
    EXPECT_EQ(parts[2].contentType, "image/jpeg");
    EXPECT_EQ(parts[2].bytes, binary);
    EXPECT_EQ(parts[3].name, "other");
    EXPECT_EQ(parts[3].fileName, "x.png");
    EXPECT_EQ(parts[3].contentType, "image/png");
    EXPECT_EQ(parts[3].bytes, "PNG");
}

// ---- JSON replies ----

TEST_F(HttpClientTest, EachAcceptedContentTypeDecodes) {
    const std::vector<std::string> types = {"application/json", "text/html", "text/javascript", "text/json",
                                            "text/plain", "application/json;charset=UTF-8", "Text/HTML; charset=utf-8"};
    for (auto& type : types) {
        SCOPED_TRACE(type);
        server.enqueue("/t", Answer::text(R"({"result":"000","desc":"好"})", type));
        auto result = run(post("/t"));
        ASSERT_EQ(kindOf(result), "ok");
        ASSERT_TRUE(result.response.json);
        EXPECT_EQ((*result.response.json)["desc"], "好");
    }
}

TEST_F(HttpClientTest, JavascriptIsAcceptedOnlyWhenTheRequestAddsIt) {
    server.setDefault("/js", Answer::text(R"({"result":"000"})", "application/javascript"));
    EXPECT_EQ(kindOf(run(post("/js"))), "content-type");

    auto request = post("/js");
    request.acceptedContentTypes.push_back("application/javascript");
    EXPECT_EQ(kindOf(run(request)), "ok");
}

TEST_F(HttpClientTest, AnyJsonKindSucceedsAndAnEmptyBodyHasNoValue) {
    struct Case {
        std::string body;
        std::optional<std::string> type;
        std::optional<nlohmann::ordered_json> expected;  // nullopt: success without a value
    };
    const std::vector<Case> cases = {
        {R"({"b":1,"a":2})", "application/json", nlohmann::ordered_json::parse(R"({"b":1,"a":2})")},
        {"[1,\"x\"]", "application/json", nlohmann::ordered_json::array({1, "x"})},
        {"42", "text/plain", nlohmann::ordered_json(42)},
        {"\"text\"", "text/html", nlohmann::ordered_json("text")},
        {"null", "application/json", nlohmann::ordered_json(nullptr)},
        {"", "application/json", std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.body + " as " + c.type.value_or("(no type)"));
        server.enqueue("/kinds", Answer::text(c.body, c.type));
        auto result = run(post("/kinds"));
        ASSERT_EQ(kindOf(result), "ok");
        if (c.expected) {
            ASSERT_TRUE(result.response.json);
            EXPECT_EQ(*result.response.json, *c.expected);
            EXPECT_EQ(result.response.json->dump(), c.expected->dump());  // key order kept
        } else {
            EXPECT_FALSE(result.response.json);
        }
    }
}

TEST_F(HttpClientTest, RepliesThatCannotBeUsedFailWithTheirKind) {
    struct Case {
        std::string name;
        Answer answer;
        HttpFailureKind kind;
    };
    const std::vector<Case> cases = {
        {"server error", Answer::json(R"({"result":"000"})", 500), HttpFailureKind::Status},
        {"not found", Answer::text("missing", "text/plain", 404), HttpFailureKind::Status},
        {"xml", Answer::text("<a/>", "text/xml"), HttpFailureKind::ContentType},
        {"body without a type", Answer::text(R"({"a":1})", std::nullopt), HttpFailureKind::ContentType},
        {"not json", Answer::text("<html>oops</html>", "text/html"), HttpFailureKind::Decode},
        {"truncated json", Answer::json(R"({"a":)"), HttpFailureKind::Decode},
        {"invalid utf-8", Answer::json("\"\xff\xfe\""), HttpFailureKind::Decode},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue("/bad", c.answer);
        auto result = run(post("/bad"));
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->kind, c.kind) << result.failure->description;
        EXPECT_FALSE(result.failure->description.empty());
        EXPECT_FALSE(result.response.json);
    }
}

TEST_F(HttpClientTest, DroppedConnectionIsANetworkFailure) {
    // Every attempt drops: libcurl retries a request once when a reused connection closes.
    server.setDefault("/drop", Answer::dropConnection());
    auto result = run(post("/drop"));
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, HttpFailureKind::Network) << result.failure->description;
}

TEST_F(HttpClientTest, StatusFailureKeepsTheStatusAndHeaders) {
    server.enqueue("/s", Answer::json("{}", 503).withHeader("Retry-After", "7"));
    auto result = run(post("/s"));
    ASSERT_EQ(kindOf(result), "status");
    EXPECT_EQ(result.response.status, 503);
    EXPECT_EQ(result.response.header("retry-after"), std::optional<std::string>("7"));
}

// ---- bytes and raw replies, redirects ----

TEST_F(HttpClientTest, BytesModeDeliversAnyTypeButNeedsSuccess) {
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(1000, '\0');
    server.enqueue("/img", Answer::bytes(png, "image/png"));
    server.enqueue("/img", Answer::text("gone", "text/plain", 404));
    auto request = get("/img");
    request.mode = HttpReplyMode::Bytes;

    auto result = run(request);
    ASSERT_EQ(kindOf(result), "ok");
    EXPECT_EQ(result.response.body, bytesOf(png));
    EXPECT_EQ(result.response.contentType, "image/png");
    EXPECT_EQ(result.response.status, 200);

    result = run(request);
    EXPECT_EQ(kindOf(result), "status");
    EXPECT_TRUE(result.response.body.empty());
}

TEST_F(HttpClientTest, RawModeWithoutRedirectsReturnsWhateverArrives) {
    server.setDefault("/from", Answer::text("moved", "text/plain", 302).withHeader("Location", "/to"));
    server.setDefault("/to", Answer::text("<p>here</p>", "text/html"));

    auto request = get("/from");
    request.mode = HttpReplyMode::Raw;
    request.followRedirects = false;
    auto result = run(request);
    ASSERT_EQ(kindOf(result), "ok");
    EXPECT_EQ(result.response.status, 302);
    EXPECT_EQ(result.response.header("Location"), std::optional<std::string>("/to"));
    EXPECT_EQ(result.response.body, bytesOf("moved"));
    EXPECT_EQ(result.response.finalUrl, server.url("/from"));
    EXPECT_EQ(server.requestsTo("/to").size(), 0u);

    request.followRedirects = true;
    result = run(request);
    ASSERT_EQ(kindOf(result), "ok");
    EXPECT_EQ(result.response.status, 200);
    EXPECT_EQ(result.response.finalUrl, server.url("/to"));
    EXPECT_EQ(result.response.body, bytesOf("<p>here</p>"));
    // Only the final reply's headers.
    EXPECT_FALSE(result.response.header("Location").has_value());
}

TEST_F(HttpClientTest, RedirectToPlainHttpOffLoopbackIsRefusedBeforeConnecting) {
    // A documentation-only address: refused before any socket is opened for it.
    server.setDefault("/away", Answer::text("", "text/plain", 302).withHeader("Location", "http://192.0.2.1/x"));
    auto request = get("/away");
    request.followRedirects = true;
    auto result = run(request);
    EXPECT_EQ(kindOf(result), "refused-scheme");
}

TEST_F(HttpClientTest, OnlyAGetThatAsksFollowsARedirect) {
    // The other host: whatever reaches it was carried there by a redirect.
    FakeServer other;
    other.setDefault("/taken", Answer::json(R"({"result":"000"})"));
    struct Case {
        const char* label;
        HttpMethod method;
        bool follow;
        int status;
        bool followed;
    };
    const Case cases[] = {
        {"a GET by default", HttpMethod::Get, false, 302, false},
        {"a GET that asks", HttpMethod::Get, true, 302, true},
        {"a POST by default", HttpMethod::Post, false, 307, false},
        // A 307 or 308 would send the body again, and the headers with it.
        {"a POST that asks, 307", HttpMethod::Post, true, 307, false},
        {"a POST that asks, 308", HttpMethod::Post, true, 308, false},
        {"a POST that asks, 302", HttpMethod::Post, true, 302, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        other.clearRequests();
        server.enqueue("/moved", Answer::text("", "text/plain", c.status).withHeader("Location", other.url("/taken")));
        HttpRequest request = c.method == HttpMethod::Post ? post("/moved") : get("/moved");
        request.followRedirects = c.follow;
        request.headers = {{"secret_key", "S"}, {"sessionId", "T-1"}};
        request.form = {{"jsonData", "{}"}};
        auto result = run(request);
        EXPECT_EQ(other.requestCount(), c.followed ? 1u : 0u);
        if (c.followed) {
            EXPECT_EQ(kindOf(result), "ok");
        } else {
            EXPECT_EQ(kindOf(result), "status");
            EXPECT_EQ(result.response.status, c.status);
        }
    }
}

// A server that sends every hop on to a new address: /chain → /chain/x → /chain/x/x …
void serveRedirectChain(FakeServer& server, int hops, testsupport::Millis delay) {
    std::string path = "/chain";
    for (int i = 0; i < hops; ++i) {
        server.setDefault(path, Answer::text("", "text/plain", 302).withHeader("Location", path + "/x").delayed(delay));
        path += "/x";
    }
    server.setDefault(path, Answer::bytes("end", "image/png"));
}

TEST_F(HttpClientTest, ARedirectChainEndsAtTheHopCountOfALoop) {
    // A loop to the same address and a chain of new ones meet the same count: the first request and
    // ten redirects.
    server.setDefault("/loop", Answer::text("", "text/plain", 302).withHeader("Location", "/loop"));
    serveRedirectChain(server, 30, Millis(0));
    for (const char* path : {"/loop", "/chain"}) {
        SCOPED_TRACE(path);
        server.clearRequests();
        auto request = get(path);
        request.mode = HttpReplyMode::Bytes;
        request.followRedirects = true;
        auto result = run(request);
        EXPECT_NE(kindOf(result), "ok");
        EXPECT_EQ(server.requestCount(), 11u);
    }
}

// Every hop of the chain is on a server of its own, so each opens a new connection. The first answers
// after 0.2 s; the second never does. The idle time-out then ends no sooner than 2.2 s from the start,
// after the 2.1 s limit counted from the start and before one counted afresh from the second hop: the
// limit the failure names tells which, however slowly the machine runs. The first answer has ten times
// its delay to come before the idle time-out.
TEST_F(HttpClientTest, TheOverallLimitHoldsForEveryHopOfARedirectChain) {
    setSetting("http.idleTimeout", "2");
    setSetting("http.overallLimit", "2.1");
    FakeServer second;
    server.setDefault("/a", Answer::text("", "text/plain", 302)
                                .withHeader("Location", second.url("/b"))
                                .delayed(Millis(200)));
    second.setDefault("/b", Answer::bytes("end", "image/png").heldUntilRelease("never"));
    auto request = get("/a");
    request.mode = HttpReplyMode::Bytes;
    request.followRedirects = true;
    auto result = run(request);
    ASSERT_EQ(kindOf(result), "timeout");
    EXPECT_EQ(result.failure->limit, platform::HttpTimeLimit::Overall) << result.failure->description;
    EXPECT_EQ(result.failure->description, "the overall limit of 2.1 s passed");
    EXPECT_TRUE(second.waitForRequests(1)) << "the chain never reached its second hop";
}

TEST_F(HttpClientTest, APostThatAKeptAliveConnectionLosesGoesOutOnce) {
    // Three kept-alive connections: libcurl resends a request whose reused connection dies without a
    // reply, on the next idle one, and again.
    auto warmUp = [&] {
        server.setDefault("/warm", Answer::json("{}").heldUntilRelease("warm"));
        std::vector<std::shared_ptr<Outcome>> warm;
        for (int i = 0; i < 3; ++i) warm.push_back(start(get("/warm")));
        ASSERT_TRUE(server.waitForHeld(3));
        server.release("warm");
        auto answered = [](const std::shared_ptr<Outcome>& o) { return o->calls > 0; };
        ASSERT_TRUE(waitFor([&] { return std::all_of(warm.begin(), warm.end(), answered); }));
        server.closeGate("warm");
    };
    struct Case {
        const char* label;
        HttpRequest request;
        bool once;
    };
    auto upload = post("/closes");
    upload.encoding = HttpBodyEncoding::Multipart;
    upload.files = {{"files", "x.jpg", "image/jpeg", bytesOf("JPEG")}};
    auto form = post("/closes");
    form.form = {{"jsonData", "{}"}};
    const Case cases[] = {
        {"a form POST", form, true},
        {"an upload", upload, true},
        // Asking again is harmless for a GET, and libcurl keeps doing it.
        {"a GET", get("/closes"), false},
    };
    server.setDefault("/closes", Answer::dropConnection());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        warmUp();
        server.clearRequests();
        auto result = run(c.request);
        EXPECT_EQ(kindOf(result), "network");
        if (c.once) {
            EXPECT_EQ(server.requestsTo("/closes").size(), 1u);
        } else {
            EXPECT_GE(server.requestsTo("/closes").size(), 2u);
        }
    }
}

// The pauses are real time, as the connections are real. The README's case (a host that keeps idle
// connections 5 s and closes them 0.5 s late, POSTs 5.2 s apart, the client's bound of 2 s) scaled
// down: the host keeps 1.2 s and closes 0.5 s late, the bound is 1 s and the pauses 1.4 s. Each POST
// finds the kept connection idle at least the pause, past the bound, however slowly the machine runs,
// so it goes on a fresh one. Without the bound it would go on the kept one, inside the host's late
// window unless the machine took 0.3 s between a reply and the next send, and get no reply.
TEST_F(HttpClientTest, APostAfterAPauseIsNotSentOnAConnectionTheHostIsClosing) {
    useChangingRequestBound(std::chrono::seconds(1));
    LateClosingHost host(Millis(1200), Millis(500));
    HttpRequest open;
    open.url = host.url("/open");
    ASSERT_EQ(kindOf(run(open)), "ok");
    for (int n = 1; n <= 4; ++n) {
        std::this_thread::sleep_for(Millis(1400));
        HttpRequest change;
        change.method = HttpMethod::Post;
        change.url = host.url("/change");
        change.form = {{"n", std::to_string(n)}};
        auto result = run(change);
        EXPECT_EQ(kindOf(result), "ok") << "POST " << n << ": " << (result.failure ? result.failure->description : "");
    }
    auto seen = host.seen();
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(::testing::Message() << "POST " << n);
        auto times = std::count_if(seen.begin(), seen.end(), [&](const LateClosingHost::Seen& s) {
            return s.method == "POST" && s.body == "n=" + std::to_string(n);
        });
        EXPECT_EQ(times, 1);
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const LateClosingHost::Seen& s) { return s.answered; }));
}

// The fake server keeps an idle connection 30 s, far past the 1.2 s pause: only the client's bound of
// 1 s, which the pause passes however slowly the machine runs, sends a request elsewhere.
TEST_F(HttpClientTest, AfterAPausePastTheBoundOnlyARequestThatChangesSomethingTakesAFreshConnection) {
    useChangingRequestBound(std::chrono::seconds(1));
    server.setDefault("/r", Answer::json("{}"));
    auto upload = post("/r");
    upload.encoding = HttpBodyEncoding::Multipart;
    upload.files = {{"files", "x.jpg", "image/jpeg", bytesOf("JPEG")}};
    struct Case {
        const char* label;
        HttpRequest request;
        bool fresh;
    };
    const Case cases[] = {
        {"a GET", get("/r"), false},
        {"a form POST", post("/r"), true},
        {"an upload", upload, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        server.clearRequests();
        ASSERT_EQ(kindOf(run(get("/r"))), "ok");
        std::this_thread::sleep_for(Millis(1200));
        ASSERT_EQ(kindOf(run(c.request)), "ok");
        auto recorded = server.requests();
        ASSERT_EQ(recorded.size(), 2u);
        EXPECT_EQ(recorded[1].connection != recorded[0].connection, c.fresh);
    }
}

// Hosts commonly keep an idle connection 5 s; the default bound stays well below, and a client made
// without options holds to it. The pause passes the bound by 0.2 s, so clocks that run apart by parts
// per million cannot put it under.
TEST_F(HttpClientTest, TheDefaultBoundForARequestThatChangesSomethingIsBelowTheCommonFiveSeconds) {
    static_assert(platform::kHttpChangingRequestMaxIdle < std::chrono::seconds(5));
    server.setDefault("/r", Answer::json("{}"));
    ASSERT_EQ(kindOf(run(post("/r"))), "ok");
    std::this_thread::sleep_for(platform::kHttpChangingRequestMaxIdle + Millis(200));
    ASSERT_EQ(kindOf(run(post("/r"))), "ok");
    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_NE(recorded[1].connection, recorded[0].connection);
}

TEST_F(HttpClientTest, EveryTransferIsHeldToTheOverallLimitSixtySecondsUnlessSet) {
    struct Case {
        std::optional<std::string> setting;
        double seconds;
    };
    const Case cases[] = {
        {std::nullopt, 60}, {"2.5", 2.5}, {"600", 600}, {"0", 60}, {"-1", 60}, {"soon", 60}, {"nan", 60},
    };
    auto& settings = environment().settings();
    for (const auto& c : cases) {
        if (c.setting) {
            settings.set(platform::kHttpOverallLimitSetting, *c.setting);
        } else {
            settings.unset(platform::kHttpOverallLimitSetting);
        }
        EXPECT_DOUBLE_EQ(platform::httpOverallLimit(settings), c.seconds) << c.setting.value_or("(none)");
    }
}

// ---- transport failures ----

TEST_F(HttpClientTest, RequestsThatMustNotGoOutAreRefused) {
    struct Case {
        std::string url;
        std::vector<platform::HttpHeader> headers;
        HttpFailureKind kind;
    };
    const std::vector<Case> cases = {
        {"http://example.com/app", {}, HttpFailureKind::RefusedScheme},
        {"http://10.0.0.1:8080/app", {}, HttpFailureKind::RefusedScheme},
        {"ftp://127.0.0.1/file", {}, HttpFailureKind::RefusedScheme},
        {"file:///etc/passwd", {}, HttpFailureKind::RefusedScheme},
        {"https:///nohost", {}, HttpFailureKind::InvalidRequest},
        {"not a url", {}, HttpFailureKind::InvalidRequest},
        {server.url("/x"), {{"bad", "a\r\nInjected: 1"}}, HttpFailureKind::InvalidRequest},
        {server.url("/x"), {{"bad", "a\nb"}}, HttpFailureKind::InvalidRequest},
        {server.url("/x"), {{"bad name", "v"}}, HttpFailureKind::InvalidRequest},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequest request;
        request.url = c.url;
        request.headers = c.headers;
        auto result = run(request);
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->kind, c.kind);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpClientTest, PlainHttpToEveryLoopbackNameIsAllowed) {
    server.setDefault("/lo", Answer::json("{}"));
    for (std::string host : {"127.0.0.1", "localhost"}) {
        HttpRequest request;
        request.url = "http://" + host + ":" + std::to_string(server.port()) + "/lo";
        EXPECT_EQ(kindOf(run(request)), "ok") << host;
    }
}

TEST_F(HttpClientTest, ClosedPortIsAConnectFailure) {
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/x";
    EXPECT_EQ(kindOf(run(request)), "connect");
}

// The limits are what ends these transfers: each test leaves the other limit out of reach, waits as
// long as only a hang would take, and checks which limit the failure names. Real time must pass for
// them, so no stopwatch bounds them from above: a busy machine only makes them later.
TEST_F(HttpClientTest, SilentPeerTimesOutAfterTheIdleTimeout) {
    setSetting("http.idleTimeout", "1");
    server.setDefault("/silent", Answer::json("{}").heldUntilRelease("never"));
    auto started = std::chrono::steady_clock::now();
    auto result = run(post("/silent"));
    ASSERT_EQ(kindOf(result), "timeout");
    EXPECT_EQ(result.failure->limit, platform::HttpTimeLimit::Idle) << result.failure->description;
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.9)
        << "before the time-out";
}

TEST_F(HttpClientTest, TricklingPeerIsNotIdleButMeetsTheOverallLimit) {
    // A byte every 0.05 s, forty times inside the 2 s idle time-out, keeps the transfer alive past it: the
    // last byte cannot come before 2.25 s.
    setSetting("http.idleTimeout", "2");
    server.enqueue("/trickle", Answer::trickle(1, Millis(50), 45, "text/plain"));
    auto request = post("/trickle");
    request.mode = HttpReplyMode::Bytes;
    auto result = run(request);
    EXPECT_EQ(kindOf(result), "ok") << (result.failure ? result.failure->description : "");
    EXPECT_EQ(result.response.body.size(), 45u);

    // A peer that never stops trickling meets the overall limit, and nothing of what came is kept.
    setSetting("http.idleTimeout", "30");
    setSetting("http.overallLimit", "1");
    server.enqueue("/trickle", Answer::trickle(1, Millis(100), 0, "text/plain"));
    result = run(request);
    ASSERT_EQ(kindOf(result), "timeout");
    EXPECT_EQ(result.failure->limit, platform::HttpTimeLimit::Overall) << result.failure->description;
    EXPECT_TRUE(result.response.body.empty());
}

// The trickle never ends and the idle time-out is out of reach, so only the 1 s limit can end the
// transfer before the wait gives up; a 300 s one would not.
TEST_F(HttpClientTest, ARequestsOwnOverallLimitShortensTheSettingsButNeverLengthensIt) {
    setSetting("http.idleTimeout", "30");
    server.setDefault("/trickle", Answer::trickle(1, Millis(100), 0, "text/plain"));
    auto request = post("/trickle");
    request.mode = HttpReplyMode::Bytes;
    struct Case {
        const char* setting;
        double own;
    };
    for (const Case& c : {Case{"300", 1}, Case{"1", 300}}) {
        SCOPED_TRACE(::testing::Message() << "setting " << c.setting << " s, the request's own " << c.own << " s");
        setSetting("http.overallLimit", c.setting);
        request.overallLimit = c.own;
        auto result = run(request);
        ASSERT_EQ(kindOf(result), "timeout");
        EXPECT_EQ(result.failure->limit, platform::HttpTimeLimit::Overall) << result.failure->description;
        EXPECT_EQ(result.failure->description, "the overall limit of 1 s passed");
    }
}

// A step of a whole that began earlier (a page's later hop) has only what is left of the whole's limit:
// one sent past it fails as it is sent, naming the limit as set.
TEST_F(HttpClientTest, AStepOfAnEarlierWholeCountsItsLimitFromTheWholesStart) {
    server.setDefault("/late", Answer::json("{}").heldUntilRelease("never"));
    auto request = post("/late");
    request.overallLimit = 2;
    request.overallFrom = std::chrono::steady_clock::now() - std::chrono::seconds(3);
    auto outcome = start(request);
    EXPECT_EQ(client().transfersInFlight(), 0u) << "still going past the whole's limit";
    pump();
    ASSERT_EQ(outcome->calls, 1);
    ASSERT_EQ(kindOf(outcome->result), "timeout");
    EXPECT_EQ(outcome->result.failure->limit, platform::HttpTimeLimit::Overall);
    EXPECT_EQ(outcome->result.failure->description, "the overall limit of 2 s passed");
    server.release("never");
}

TEST_F(HttpClientTest, ReplyOverTheCapIsTooLarge) {
    setSetting("http.replyCap", "4096");
    server.enqueue("/big", Answer::filled(4097, "application/json"));
    EXPECT_EQ(kindOf(run(post("/big"))), "too-large");
    // A chunked reply announces no length: the write callback stops it.
    server.enqueue("/big", Answer::trickle(1024, Millis(1), 0, "application/json"));
    EXPECT_EQ(kindOf(run(post("/big"))), "too-large");
    server.enqueue("/big", Answer::filled(4096, "text/plain"));
    auto bytes = post("/big");
    bytes.mode = HttpReplyMode::Bytes;
    EXPECT_EQ(kindOf(run(bytes)), "ok");
}

TEST_F(HttpClientTest, CancelledRequestReportsCancelledOnce) {
    server.setDefault("/hold", Answer::json("{}").heldUntilRelease("gate"));
    auto outcome = std::make_shared<Outcome>();
    auto handle = client().send(post("/hold"), [outcome](const HttpResult& result) {
        ++outcome->calls;
        outcome->result = result;
    });
    ASSERT_TRUE(server.waitForHeld(1));
    handle.cancel();
    handle.cancel();
    ASSERT_TRUE(waitFor([&] { return outcome->calls > 0; }));
    EXPECT_EQ(kindOf(outcome->result), "cancelled");

    server.release("gate");
    // Cancelled before it was handed over: still exactly one call.
    auto early = std::make_shared<Outcome>();
    client().send(post("/hold"), [early](const HttpResult& result) {
        ++early->calls;
        early->result = result;
    }).cancel();
    ASSERT_TRUE(waitFor([&] { return early->calls > 0; }));
    EXPECT_EQ(kindOf(early->result), "cancelled");

    advance(60);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(early->calls, 1);
    handle.cancel();  // after completion: nothing happens
    pump();
    EXPECT_EQ(outcome->calls, 1);
}

TEST_F(HttpClientTest, CancelAfterCompletionArrivedButBeforeItRanStillReportsCancelled) {
    server.setDefault("/ok", Answer::json("{}"));
    auto outcome = std::make_shared<Outcome>();
    auto handle = client().send(post("/ok"), [outcome](const HttpResult& result) {
        ++outcome->calls;
        outcome->result = result;
    });
    // Wait for the reply without running main's queue.
    ASSERT_TRUE(server.waitForRequests(1));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (environment().runLoop().pendingTaskCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(environment().runLoop().pendingTaskCount(), 1u);
    handle.cancel();
    pump();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(kindOf(outcome->result), "cancelled");
}

// What a caller waiting for replies relies on: the count drops only once the completion is queued on
// main, whichever way the transfer ended (reply, refusal, cancel, idle time-out).
TEST_F(HttpClientTest, TransfersInFlightCountUntilTheCompletionIsQueued) {
    auto& loop = environment().runLoop();
    auto inFlight = [&] { return client().transfersInFlight(); };
    auto settled = [&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (inFlight() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return inFlight() == 0;
    };
    server.setDefault("/hold", Answer::json("{}").heldUntilRelease("gate"));
    server.setDefault("/silent", Answer::json("{}").heldUntilRelease("never"));
    EXPECT_EQ(inFlight(), 0u);

    // Refused before it goes out: never counts once send returns.
    HttpRequest ftp;
    ftp.url = "ftp://127.0.0.1/x";
    auto refused = start(ftp);
    EXPECT_EQ(inFlight(), 0u);

    auto held = start(post("/hold"));
    auto cancelled = std::make_shared<Outcome>();
    auto handle = client().send(post("/hold"), [cancelled](const HttpResult& result) {
        ++cancelled->calls;
        cancelled->result = result;
    });
    ASSERT_TRUE(server.waitForHeld(2));
    EXPECT_EQ(inFlight(), 2u);
    handle.cancel();
    EXPECT_EQ(inFlight(), 1u);

    // Released without running main: at 0 the reply waits on the main queue, not yet run.
    server.release("gate");
    ASSERT_TRUE(settled());
    EXPECT_GT(loop.pendingTaskCount(), 0u);
    EXPECT_EQ(held->calls, 0);
    pump();
    EXPECT_EQ(kindOf(refused->result), "refused-scheme");
    EXPECT_EQ(kindOf(held->result), "ok");
    EXPECT_EQ(kindOf(cancelled->result), "cancelled");

    // The count is read at once; the idle time-out leaves it a second, thousands of times what it takes.
    setSetting(platform::kHttpIdleTimeoutSetting, "1");
    auto silent = start(post("/silent"));
    EXPECT_EQ(inFlight(), 1u);
    ASSERT_TRUE(settled());
    pump();
    EXPECT_EQ(kindOf(silent->result), "timeout");
    server.release("never");
}

// ---- threads and connections ----

TEST_F(HttpClientTest, RequestsFromManyThreadsEachCompleteOnceOnMain) {
    server.setDefault("/n", Answer::json(R"({"ok":true})"));
    // Few enough that the fake server's internal listen backlog never overflows.
    constexpr int kThreads = 3;
    constexpr int kEach = 2;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < kThreads * kEach; ++i) outcomes.push_back(std::make_shared<Outcome>());
    auto* loop = &environment().runLoop();
    auto& http = client();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto outcome = outcomes[t * kEach + i];
                http.send(post("/n"), [outcome, loop](const HttpResult& result) {
                    ++outcome->calls;
                    outcome->onMain = loop->isMainThread();
                    outcome->result = result;
                });
            }
        });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->calls > 0; });
    }));
    advance(60);
    for (auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMain);
        EXPECT_EQ(kindOf(outcome->result), "ok");
    }
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(HttpClientTest, SequentialRequestsReuseTheConnection) {
    server.setDefault("/r", Answer::json("{}"));
    ASSERT_EQ(kindOf(run(post("/r"))), "ok");
    ASSERT_EQ(kindOf(run(get("/r"))), "ok");
    ASSERT_EQ(kindOf(run(post("/r"))), "ok");
    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].connection, recorded[1].connection);
    EXPECT_EQ(recorded[1].connection, recorded[2].connection);
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpClientTest, ALaterRequestCarriesNothingOfAnEarlierOne) {
    // Finished transfers hand their libcurl handles on to later ones, cancelled ones included.
    server.setDefault("/any", Answer::json("{}"));
    server.setDefault("/hold", Answer::json("{}").heldUntilRelease("gate"));
    auto cancelled = post("/hold");
    cancelled.headers = {{"secret_key", "S"}};
    cancelled.form = {{"jsonData", "{\"held\":1}"}};
    auto handle = client().send(std::move(cancelled), [](const HttpResult&) {});
    ASSERT_TRUE(server.waitForHeld(1));
    handle.cancel();
    auto upload = post("/any");
    upload.encoding = HttpBodyEncoding::Multipart;
    upload.headers = {{"type", "1"}};
    upload.form = {{"a", "1"}};
    upload.files = {{"files", "x.jpg", "image/jpeg", bytesOf("JPEG")}};
    ASSERT_EQ(kindOf(run(upload)), "ok");
    auto form = post("/any");
    form.form = {{"jsonData", "{}"}};
    ASSERT_EQ(kindOf(run(form)), "ok");
    ASSERT_EQ(kindOf(run(get("/any"))), "ok");
    server.release("gate");

    auto recorded = server.requestsTo("/any");
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].parts.size(), 2u);
    EXPECT_FALSE(recorded[0].header("secret_key").has_value());
    EXPECT_EQ(recorded[1].method, "POST");
    EXPECT_TRUE(recorded[1].parts.empty());
    EXPECT_EQ(recorded[1].fields, (testsupport::NameValues{{"jsonData", "{}"}}));
    EXPECT_EQ(recorded[1].header("Content-Type"), std::optional<std::string>("application/x-www-form-urlencoded"));
    EXPECT_FALSE(recorded[1].header("type").has_value());
    EXPECT_EQ(recorded[2].method, "GET");
    EXPECT_EQ(recorded[2].body, "");
    EXPECT_EQ(recorded[2].query, "");
    EXPECT_FALSE(recorded[2].header("Content-Type").has_value());
    EXPECT_FALSE(recorded[2].header("type").has_value());
}

TEST_F(HttpClientTest, TeardownDropsPendingCompletionsAndReleasesWhatTheyHold) {
    server.setDefault("/hold", Answer::json("{}").heldUntilRelease("later"));
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    client().send(post("/hold"), [held](const HttpResult&) { ++*held; });
    held.reset();
    ASSERT_TRUE(server.waitForHeld(1));
    restartEnvironment();
    EXPECT_TRUE(watch.expired());
    server.release("later");
}

TEST_F(HttpClientTest, FailuresAreLoggedWithoutHeaderValuesOrBodies) {
    server.setDefault("/fail", Answer::text("BODY-SECRET-42", "text/plain", 500));
    auto request = post("/fail?q=QUERY-SECRET");
    request.headers = {{"secret_key", "HEADER-SECRET-17"}};
    request.form = {{"jsonData", "FORM-SECRET-9"}};
    ASSERT_EQ(kindOf(run(request)), "status");
    EXPECT_TRUE(logContains("/fail"));
    for (auto secret : {"BODY-SECRET", "HEADER-SECRET", "FORM-SECRET", "QUERY-SECRET"}) {
        EXPECT_FALSE(logContains(secret)) << secret;
    }
}

// ---- TLS ----

class HttpsClientTest : public HttpClientTest {};

TEST_F(HttpsClientTest, TrustedTestCaPasses) {
    FakeServer secure(FakeServer::Options{.https = true, .certificateHosts = {}, .folder = tempDir() / "tls"});
    secure.setDefault("/s", Answer::json(R"({"result":"000"})"));
    setSetting("http.caBundle", secure.caFile().string());
    for (std::string host : {"127.0.0.1", "localhost"}) {
        HttpRequest request;
        request.method = HttpMethod::Post;
        request.url = "https://" + host + ":" + std::to_string(secure.port()) + "/s";
        request.form = {{"a", "1"}};
        auto result = run(request);
        ASSERT_EQ(kindOf(result), "ok") << (result.failure ? result.failure->description : "");
        EXPECT_EQ((*result.response.json)["result"], "000");
    }
}

TEST_F(HttpsClientTest, TrustIsReadForEachRequestAndNotKeptFromAnEarlierOne) {
    FakeServer secure(FakeServer::Options{.https = true, .certificateHosts = {}, .folder = tempDir() / "tls"});
    secure.setDefault("/s", Answer::json("{}"));
    HttpRequest request;
    request.url = secure.url("/s");
    setSetting("http.caBundle", secure.caFile().string());
    ASSERT_EQ(kindOf(run(request)), "ok");

    // Neither the kept-alive connection nor the reused transfer handle may carry the test CA over.
    setSetting("http.caBundle", "");
    auto result = run(request);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, HttpFailureKind::Tls) << result.failure->description;
    EXPECT_EQ(secure.requestCount(), 1u);
}

TEST_F(HttpsClientTest, UntrustedOrWrongHostCertificateFailsBeforeAnyRequest) {
    FakeServer secure(FakeServer::Options{.https = true, .certificateHosts = {}, .folder = tempDir() / "tls"});
    FakeServer wrongHost(
        FakeServer::Options{.https = true, .certificateHosts = {"other.example"}, .folder = tempDir() / "tls-other"});
    secure.setDefault("/s", Answer::json("{}"));
    wrongHost.setDefault("/s", Answer::json("{}"));

    HttpRequest request;
    request.url = secure.url("/s");
    auto result = run(request);  // the system store does not know the test CA
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, HttpFailureKind::Tls) << result.failure->description;

    setSetting("http.caBundle", wrongHost.caFile().string());
    request.url = wrongHost.url("/s");
    result = run(request);
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->kind, HttpFailureKind::Tls) << result.failure->description;

    EXPECT_EQ(secure.requestCount(), 0u);
    EXPECT_EQ(wrongHost.requestCount(), 0u);
}

}  // namespace
