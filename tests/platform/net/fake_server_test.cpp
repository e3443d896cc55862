// The fake server is what every HTTP test trusts, so its recording and answering are checked here
// with a bare libcurl client.
#include <curl/curl.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

using testsupport::Answer;
using testsupport::FakeServer;
using testsupport::NameValues;

// Lets CurlPtr call curl_easy_cleanup on scope exit, including when an ASSERT returns from the
// test early.
struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

// status stays 0 when the server sent no response, as with a dropped or refused connection.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;  // empty when the reply had none
};

// libcurl write callback; returning anything other than size * count makes curl abort the
// transfer, so the full count is always reported.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// Options set here stay on the handle for later calls, so any option a previous call set, such as
// POSTFIELDS, carries over unless reset.
Reply perform(CURL* h, const std::string& url) {
    Reply reply;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    // Bypasses any proxy from the environment so loopback requests reach the fake server directly.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 60L);  // only stops a hang
    reply.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    char* type = nullptr;
    // The string belongs to the handle and is null when the reply had no Content-Type, so it is
    // copied right away.
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    if (type) reply.contentType = type;
    return reply;
}

// POSTs a raw urlencoded body with the given header lines, in order.
Reply postForm(CURL* h, const std::string& url, const std::string& body, const std::vector<std::string>& headerLines) {
    // curl_slist_append returns the new list head, so list must be reassigned on each line to keep
    // every header.
    curl_slist* list = nullptr;
    for (auto& line : headerLines) list = curl_slist_append(list, line.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    Reply reply = perform(h, url);
    // The handle is cleared before the list is freed so a later perform on the same handle does
    // not read freed headers.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return reply;
}

// Headers the test sent itself, without the ones curl adds.
NameValues ownHeaders(const testsupport::RecordedRequest& r) {
    // Content-Type is dropped as well, even when the test set it, so only the custom headers are
    // compared in order.
    NameValues out;
    for (auto& h : r.headers) {
        if (h.first == "Host" || h.first == "Accept" || h.first == "Content-Length" || h.first == "Content-Type" ||
            h.first == "Transfer-Encoding" || h.first == "Expect") {
            continue;
        }
        out.push_back(h);
    }
    return out;
}

class FakeServerTest : public testsupport::EnvironmentTest {};

TEST_F(FakeServerTest, RecordsHeadersInArrivalOrderAndFormFieldsInBodyOrder) {
    FakeServer server;
    server.enqueue("/form", Answer::json(R"({"ok":1})"));
    CurlPtr h(curl_easy_init());
    // Names chosen against alphabetical order; "Empty;" is curl's way of sending an empty value.
    const std::string body = "zeta=%E4%B8%AD%20%26%3D%2B%25&alpha=a+b&mid=&mid=2&%0A=line%0Aend";
    Reply reply = postForm(h.get(), server.url("/form?x=1&y=2"), body,
                           {"Zeta-Key: 1", "alpha-key: two", "Empty;", "Middle: 3",
                            "Content-Type: application/x-www-form-urlencoded; charset=utf-8"});
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"ok":1})");
    EXPECT_EQ(reply.contentType, "application/json");

    ASSERT_TRUE(server.waitForRequests(1));
    // The path and query are recorded separately, split at the '?'.
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/form");
    EXPECT_EQ(r.query, "x=1&y=2");
    // The bare "Empty;" line reaches the server as header Empty with an empty value.
    EXPECT_EQ(ownHeaders(r), (NameValues{{"Zeta-Key", "1"}, {"alpha-key", "two"}, {"Empty", ""}, {"Middle", "3"}}));
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.fields, (NameValues{{"zeta", "中 &=+%"}, {"alpha", "a b"}, {"mid", ""}, {"mid", "2"}, {"\n", "line\nend"}}));
    // Connections are numbered from 1 in the order the server accepts them.
    EXPECT_EQ(r.connection, 1);
}

TEST_F(FakeServerTest, RecordsMultipartPartsInOrderWithBinaryBytes) {
    FakeServer server;
    CurlPtr h(curl_easy_init());
    curl_mime* mime = curl_mime_init(h.get());
    // The data holds NUL, CR and LF bytes, so its length is given explicitly instead of stopping
    // at the first NUL.
    const std::string binary("\xff\xd8\x00\x01\r\n--x\x00end", 12);
    struct Part {
        const char* name;
        std::string data;
        const char* fileName;
        const char* type;
    };
    // Two parts share the name "files" and the names run against alphabetical order, so order and
    // duplicates are both checked; null filename and type are left unset.
    const std::vector<Part> sent = {{"zz", "first", nullptr, nullptr},
                                    {"files", binary, "b.jpg", "image/jpeg"},
                                    {"aa", "third", nullptr, nullptr},
                                    {"files", "PNG\x00", "a.png", "image/png"}};
    for (auto& p : sent) {
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, p.name);
        curl_mime_data(part, p.data.data(), p.data.size());
        if (p.fileName) curl_mime_filename(part, p.fileName);
        if (p.type) curl_mime_type(part, p.type);
    }
    curl_easy_setopt(h.get(), CURLOPT_MIMEPOST, mime);
    Reply reply = perform(h.get(), server.url("/upload"));
    // The mime tree must outlive the transfer, so it is freed only after perform returns.
    curl_mime_free(mime);
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 404);  // nothing queued: the JSON fallback
    EXPECT_EQ(reply.contentType, "application/json");

    auto r = server.requests().at(0);
    ASSERT_EQ(r.parts.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.parts[i].name, sent[i].name);
        EXPECT_EQ(r.parts[i].bytes, sent[i].data);
        // A part without a filename or type is recorded with an empty string.
        EXPECT_EQ(r.parts[i].fileName, sent[i].fileName ? sent[i].fileName : "");
        EXPECT_EQ(r.parts[i].contentType, sent[i].type ? sent[i].type : "");
    }
    EXPECT_NE(r.body.find(binary), std::string::npos);  // the raw body is kept too
}

// Two queued answers are used once each, in order; the default then answers any later "/a"
// request; a path with neither gets the 404 fallback.
TEST_F(FakeServerTest, AnswersFromQueueThenDefaultThenFallbackOnOneKeptAliveConnection) {
    FakeServer server;
    server.enqueue("/a", Answer::text("one", "text/plain", 201));
    server.enqueue("/a", Answer::json("[2]"));
    server.setDefault("/a", Answer::json("{}", 500));
    CurlPtr h(curl_easy_init());
    // The first request goes out chunked, so the relay must find the next head after the last chunk.
    curl_slist* chunked = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, chunked);
    // Gives the first request a body, which the chunked header sends without Content-Length.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, "k=v");
    Reply first = perform(h.get(), server.url("/a"));
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(chunked);
    // Switches the handle back to GET; without it POSTFIELDS would still be set and every later
    // request would be a POST.
    curl_easy_setopt(h.get(), CURLOPT_HTTPGET, 1L);
    Reply second = perform(h.get(), server.url("/a"));
    // Both queued answers are used up, so this gets the default 500.
    Reply third = perform(h.get(), server.url("/a"));
    Reply other = perform(h.get(), server.url("/b"));

    EXPECT_EQ(first.status, 201);
    EXPECT_EQ(first.body, "one");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, "[2]");
    EXPECT_EQ(third.status, 500);
    EXPECT_EQ(other.status, 404);

    auto rs = server.requests();
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(rs[0].body, "k=v");
    EXPECT_EQ(rs[0].fields, (NameValues{{"k", "v"}}));
    EXPECT_EQ(rs[1].method, "GET");
    // All four share connection 1 because the same handle reuses its kept-alive connection.
    for (auto& r : rs) EXPECT_EQ(r.connection, 1);
    EXPECT_EQ(server.connectionCount(), 1);

    // A new handle has its own connection cache, so the server accepts a second connection,
    // numbered 2.
    CurlPtr fresh(curl_easy_init());
    perform(fresh.get(), server.url("/b"));
    EXPECT_EQ(server.requests().back().connection, 2);
}

TEST_F(FakeServerTest, BodyWithoutContentTypeHasNoContentTypeHeader) {
    FakeServer server;
    // nullopt means no Content-Type header is sent, which makes curl report a null type and
    // contentType stay empty.
    server.enqueue("/n", Answer::bytes(std::string("\x00\x01", 2), std::nullopt).withHeader("X-Extra", "1"));
    CurlPtr h(curl_easy_init());
    Reply reply = perform(h.get(), server.url("/n"));
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, std::string("\x00\x01", 2));
    EXPECT_EQ(reply.contentType, "");
}

TEST_F(FakeServerTest, DropClosesWithoutReplyAndHoldWaitsForRelease) {
    FakeServer server;
    server.enqueue("/drop", Answer::dropConnection());
    server.enqueue("/held", Answer::json(R"({"late":true})").heldUntilRelease("gate"));
    CurlPtr h(curl_easy_init());
    // The server closes without writing a byte, which curl reports as CURLE_GOT_NOTHING.
    EXPECT_EQ(perform(h.get(), server.url("/drop")).code, CURLE_GOT_NOTHING);

    // perform blocks until the gate opens, so the held request runs on its own thread and handle.
    auto pending = std::async(std::launch::async, [&] {
        CurlPtr other(curl_easy_init());
        return perform(other.get(), server.url("/held"));
    });
    // Waiting until the request is held proves it reached the server, so the zero wait below shows
    // it is still unanswered, not merely unsent.
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    server.release("gate");
    Reply reply = pending.get();
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.body, R"({"late":true})");
    EXPECT_EQ(server.heldCount(), 0u);
}

TEST_F(FakeServerTest, LargeAndTrickledBodiesArriveWhole) {
    FakeServer server;
    // 20u << 20 is 20,971,520 bytes, 20 MiB, well past any single read.
    server.enqueue("/big", Answer::filled(20u << 20));
    // This body comes out in pauses; the client must still collect exactly 10 bytes.
    server.enqueue("/slow", Answer::trickle(3, std::chrono::milliseconds(5), 10, "text/plain"));
    CurlPtr h(curl_easy_init());
    Reply big = perform(h.get(), server.url("/big"));
    EXPECT_EQ(big.code, CURLE_OK);
    EXPECT_EQ(big.body.size(), 20u << 20);
    Reply slow = perform(h.get(), server.url("/slow"));
    EXPECT_EQ(slow.code, CURLE_OK);
    EXPECT_EQ(slow.body.size(), 10u);
}

// Destroying the server while one reply never ends and another is held must close both transfers
// so each fails, rather than waiting for the 60 second curl timeout.
TEST_F(FakeServerTest, ServerStopsPromptlyWithEndlessTrickleAndHeldRequestInFlight) {
    auto server = std::make_unique<FakeServer>();
    server->enqueue("/endless", Answer::trickle(1, std::chrono::milliseconds(20)));
    server->enqueue("/held", Answer::json("{}").heldUntilRelease());
    auto endless = std::async(std::launch::async, [url = server->url("/endless")] {
        CurlPtr h(curl_easy_init());
        return perform(h.get(), url).code;
    });
    auto held = std::async(std::launch::async, [url = server->url("/held")] {
        CurlPtr h(curl_easy_init());
        return perform(h.get(), url).code;
    });
    ASSERT_TRUE(server->waitForHeld(1));
    // Both requests must be on the server before it is destroyed, or a request might just fail to
    // connect instead.
    ASSERT_TRUE(server->waitForRequests(2));
    server.reset();
    EXPECT_NE(endless.get(), CURLE_OK);
    EXPECT_NE(held.get(), CURLE_OK);
}

TEST_F(FakeServerTest, ClosedPortRefusesConnections) {
    CurlPtr h(curl_easy_init());
    Reply reply = perform(h.get(), "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/");
    // Nothing listens on the closed port, so the connection is refused.
    EXPECT_EQ(reply.code, CURLE_COULDNT_CONNECT);
}

// One row of the TLS table: whose names the certificate holds, whether the client trusts the test
// CA, which host it dials and the curl result expected.
struct TlsCase {
    const char* name;
    std::vector<std::string> certificateHosts;  // empty: 127.0.0.1 and localhost
    bool trustCa;
    const char* host;
    CURLcode expected;
};

class FakeServerTlsTest : public FakeServerTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(FakeServerTlsTest, VerifiesAgainstTheTestCa) {
    const TlsCase& c = GetParam();
    FakeServer server(FakeServer::Options{.https = true, .certificateHosts = c.certificateHosts, .folder = tempDir() / "tls"});
    server.enqueue("/secure", Answer::json(R"({"tls":1})"));
    EXPECT_TRUE(std::filesystem::exists(server.caFile()));
    CurlPtr h(curl_easy_init());
    const std::string ca = server.caFile().string();
    // Without CAINFO the test CA is not trusted; CAPATH is cleared so no certificate directory is
    // searched.
    if (c.trustCa) curl_easy_setopt(h.get(), CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(h.get(), CURLOPT_CAPATH, nullptr);
    const std::string resolve = std::string("localhost:") + std::to_string(server.port()) + ":127.0.0.1";
    curl_slist* resolveList = curl_slist_append(nullptr, resolve.c_str());
    curl_easy_setopt(h.get(), CURLOPT_RESOLVE, resolveList);
    Reply reply = perform(h.get(), std::string("https://") + c.host + ":" + std::to_string(server.port()) + "/secure");
    curl_slist_free_all(resolveList);
    EXPECT_EQ(reply.code, c.expected) << curl_easy_strerror(reply.code);
    if (c.expected == CURLE_OK) {
        EXPECT_EQ(reply.body, R"({"tls":1})");
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].path, "/secure");
        EXPECT_EQ(server.requests()[0].connection, 1);
    } else {
        EXPECT_EQ(server.requestCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeServerTlsTest,
    ::testing::Values(TlsCase{"TrustedByIp", {}, true, "127.0.0.1", CURLE_OK},
                      TlsCase{"TrustedByName", {}, true, "localhost", CURLE_OK},
                      TlsCase{"Untrusted", {}, false, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION},
                      TlsCase{"WrongHost", {"other.example"}, true, "127.0.0.1", CURLE_PEER_FAILED_VERIFICATION}),
    [](const ::testing::TestParamInfo<TlsCase>& p) { return std::string(p.param.name); });

}  // namespace
