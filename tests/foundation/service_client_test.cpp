/*
 * Tests for the service client, which sends signed form posts and multipart uploads and sorts each
 * reply into a success or a typed failure. The fixture fixes the wall time, the signing settings
 * and the process time zone, and it serves every call from a FakeServer. Its post and upload
 * helpers start one call and then wait until a callback marks the Outcome done, so each test reads
 * finished results one after another. The later tests cover time limits, redirects, dropped
 * connections, the thread the answer arrives on, and the error record that carries a failure.
 */
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "service_api/service_failure.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/reactive/error.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

using nlohmann::ordered_json;
using testsupport::Answer;
using testsupport::FakeServer;

// 2024-03-01 16:30:05 UTC.
constexpr platform::Micros kWallTime = 1709310605LL * 1000000LL;

// What one call's callbacks left behind. calls counts every invocation of either callback, so a
// second or late answer shows up as a count above one, and onMain records the thread each answer
// ran on.
struct Outcome {
    bool done = false;
    bool success = false;
    std::string message, code;
    std::optional<foundation::ServiceFailure::Kind> kind;
    ordered_json reply;
    bool onMain = false;
    int calls = 0;
};

class ServiceClientTest : public testsupport::EnvironmentTest {
protected:
    // The client reads these settings: the secret and version become signing headers, and the
    // device zone sits beside the TZ variable set in SetUp.
    void configure(platform::Environment::Options& options) override {
        options.wallTime = kWallTime;
        options.settings["headerSecret"] = "0123456789ABCDEF0123456789ABCDEF";
        options.settings["version"] = "1.0.0";
        options.settings["device.timeZone"] = "-05:00";
    }
    void SetUp() override {
        // TZ is set before the base SetUp runs, so anything the environment builds already sees
        // this zone; TearDown unsets it only after the base has torn down.
        setenv("TZ", "America/New_York", 1);
        EnvironmentTest::SetUp();
    }
    void TearDown() override {
        EnvironmentTest::TearDown();
        unsetenv("TZ");
    }

    // If the wait times out, EXPECT_TRUE records the failure, but the half-filled Outcome is still
    // returned for the test to inspect.
    Outcome post(const std::string& path, bool hasSessionId, const std::optional<ordered_json>& params) {
        Outcome out;
        MVManageTool::mv_postWithURL(server.url(path), hasSessionId, params, successInto(out), failureInto(out));
        // The wait is also what keeps the callbacks safe: they capture out by reference, so they
        // must finish before this frame returns.
        EXPECT_TRUE(waitFor([&] { return out.done; }));
        return out;
    }
    Outcome upload(const std::string& path, const std::optional<std::string>& type, std::vector<CFormData> parts) {
        Outcome out;
        // The std::nullopt goes in the slot between the type and the parts; these tests never fill
        // it.
        MVManageTool::mv_postWithURLWithType(server.url(path), type, std::nullopt, parts, successInto(out),
                                             failureInto(out));
        EXPECT_TRUE(waitFor([&] { return out.done; }));
        return out;
    }
    // The Outcome passed here must outlive the call, which post, upload and the tests that wait on
    // done all make sure of.
    MVManageTool::Success successInto(Outcome& out) {
        return [&out](const ordered_json& reply) {
            out.done = out.success = true;
            out.reply = reply;
            out.onMain = platform::isMainThread();
            ++out.calls;
        };
    }
    MVManageTool::Failure failureInto(Outcome& out) {
        return [&out](const foundation::ServiceFailure& failure) {
            out.done = true;
            out.message = failure.message;
            out.code = failure.code;
            out.kind = failure.kind;
            out.onMain = platform::isMainThread();
            ++out.calls;
        };
    }

    FakeServer server;
};

const ordered_json kLoginParams = {{"phone", "13800000001"}, {"password", "e14fcd72fc01736928c70c08a0328de5"}};

// The first call passes hasSessionId false and still sends the stored token, which is why the loop
// at the end finds both requests alike.
TEST_F(ServiceClientTest, SignedPostCarriesTheFiveHeadersAndOneJsonDataField) {
    LoginMember member;
    member.token = "T-1";
    UserTool::addUser(member);
    server.setDefault("/app/mvlf_seller_userLogin", Answer::json(R"({"result":"000"})"));

    post("/app/mvlf_seller_userLogin", false, MVManageTool::tranformParameter(kLoginParams));
    post("/app/mvlf_seller_userLogin", true, MVManageTool::tranformParameter(kLoginParams));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& r = requests[0];
    // Only the five signing headers are kept, in the order r.headers lists them, so the vector
    // comparison also checks that order.
    std::vector<std::pair<std::string, std::string>> signing;
    for (const auto& [name, value] : r.headers) {
        if (name == "app_key" || name == "secret_key" || name == "sessionId" || name == "timestamp" ||
            name == "version") {
            signing.emplace_back(name, value);
        }
    }
    // The stamp reads 00:30:05 on the next day, eight hours after the 16:30:05 UTC wall time, even
    // though TZ and the device zone both put local time five hours behind UTC.
    EXPECT_EQ(signing, (std::vector<std::pair<std::string, std::string>>{
                           {"app_key", "apple"},
                           {"secret_key", "0123456789ABCDEF0123456789ABCDEF"},
                           {"sessionId", "T-1"},
                           {"timestamp", "2024-03-02 00:30:05"},
                           {"version", "1.0.0"},
                       }));
    // Both calls go out as a url-encoded form with exactly one field, jsonData, whose value is the
    // compact JSON of the parameters in insertion order.
    EXPECT_NE(r.header("Content-Type").value_or("").find("application/x-www-form-urlencoded"), std::string::npos);
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].first, "jsonData");
    EXPECT_EQ(r.fields[0].second, R"({"phone":"13800000001","password":"e10adc3949ba59abbe56e057f20f883e"})");
    // hasSessionId changes nothing, and two calls in one second share the time stamp.
    for (const char* name : {"app_key", "secret_key", "sessionId", "timestamp", "version"}) {
        EXPECT_EQ(requests[1].header(name), r.header(name)) << name;
    }
}

// The header depends on the stored record: with no record it is sent empty, and with a record that
// has no token it is left out. Parameters of nullopt and of an empty object both leave the body
// empty.
TEST_F(ServiceClientTest, SessionHeaderFollowsTheStoredRecord) {
    server.setDefault("/p", Answer::json(R"({"result":"000"})"));
    post("/p", false, std::nullopt);  // no record: sent empty
    UserTool::addUser(LoginMember{});  // a record without a token: left out
    post("/p", false, ordered_json::object());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("sessionId"), std::optional<std::string>(""));
    EXPECT_EQ(requests[1].header("sessionId"), std::nullopt);
    EXPECT_EQ(requests[0].body, "");
    EXPECT_EQ(requests[1].body, "");
}

// ordered_json keeps insertion order, the output has no spaces, '/' is escaped as "\/", and
// non-ASCII text is passed through unescaped.
TEST_F(ServiceClientTest, EnvelopeIsCompactOrderedAndEscapesSlashes) {
    ordered_json dict = {{"name", "张三"}, {"url", "a/b"}, {"ids", {1, 2}}, {"m", {{"k", "v"}}}};
    EXPECT_EQ(MVManageTool::tranformParameter(dict),
              (ordered_json{{"jsonData", R"({"name":"张三","url":"a\/b","ids":[1,2],"m":{"k":"v"}})"}}));
}

// An upload sends no signing headers at all. The type header appears only when a type is given,
// and the single part is named files with an image/jpeg content type.
TEST_F(ServiceClientTest, UploadSendsOnlyTheTypeHeaderAndThePart) {
    server.setDefault("/upload/uploadImg", Answer::json(R"({"result":"000","paths":["/x.jpg"]})"));
    std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02};
    auto part = CFormData::jpegFile(jpeg);
    // The name comes from the wall time five hours behind UTC (16:30:05 becomes 113005), unlike
    // the eight-hours-ahead stamp in the signed header.
    EXPECT_EQ(part.fileName, "20240301113005.jpg");
    auto out = upload("/upload/uploadImg", std::string("UserLogo"), {part});
    EXPECT_TRUE(out.success);
    upload("/upload/uploadImg", std::nullopt, {part});

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("type"), std::optional<std::string>("UserLogo"));
    for (const char* name : {"app_key", "secret_key", "sessionId", "timestamp", "version"}) {
        EXPECT_EQ(requests[0].header(name), std::nullopt) << name;
    }
    ASSERT_EQ(requests[0].parts.size(), 1u);
    EXPECT_EQ(requests[0].parts[0].name, "files");
    EXPECT_EQ(requests[0].parts[0].fileName, "20240301113005.jpg");
    EXPECT_EQ(requests[0].parts[0].contentType, "image/jpeg");
    EXPECT_EQ(requests[0].parts[0].bytes, std::string(jpeg.begin(), jpeg.end()));
    EXPECT_TRUE(requests[0].fields.empty());
    EXPECT_EQ(requests[1].header("type"), std::nullopt);
}

// The post and upload expectations are kept apart because the two calls sort some replies
// differently.
struct ReplyCase {
    const char* label;
    Answer answer;
    bool success;
    const char* postMessage;
    const char* postCode;
    // The upload differs only for transport failures and "application/javascript".
    bool uploadSuccess;
    const char* uploadMessage;
    const char* uploadCode;
    // What the failures (of either call) are.
    std::optional<foundation::ServiceFailure::Kind> kind;
};

// The rules the table encodes: a result of "000" succeeds whatever desc says. Any other result is
// a Refused failure whose code is the result and whose message is the desc, with numbers turned
// into text. An empty, "(null)" or boolean result is NoResult with code 404. A non-object, an
// empty object or an empty body is EmptyReply. Status 500, malformed JSON and a dropped connection
// are Transport with code 10000, and the post and upload give different messages for them.
TEST_F(ServiceClientTest, ReplyCheckTable) {
    using Kind = foundation::ServiceFailure::Kind;
    const char* net = "网络请求失败，请检查您的网络设置";
    const char* upNet = "网络请求超时";
    const ReplyCase cases[] = {
        {"ok", Answer::json(R"({"result":"000","desc":"fine"})"), true, "", "", true, "", "", std::nullopt},
        {"only result", Answer::json(R"({"result":"000"})"), true, "", "", true, "", "", std::nullopt},
        {"text/html", Answer::text(R"({"result":"000"})", "text/html"), true, "", "", true, "", "", std::nullopt},
        {"javascript", Answer::text(R"({"result":"000"})", "application/javascript"), false, net, "10000", true, "", "", Kind::Transport},
        {"server failure", Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"), false, "账号或密码错误", "1001",
         false, "账号或密码错误", "1001", Kind::Refused},
        {"no desc", Answer::json(R"({"result":"7"})"), false, "", "7", false, "", "7", Kind::Refused},
        {"numbers", Answer::json(R"({"result":7,"desc":12})"), false, "12", "7", false, "12", "7", Kind::Refused},
        {"empty result", Answer::json(R"({"result":"","desc":"x"})"), false, "result字段不存在", "404", false,
         "result字段不存在", "404", Kind::NoResult},
        {"null result", Answer::json(R"j({"result":"(null)"})j"), false, "result字段不存在", "404", false,
         "result字段不存在", "404", Kind::NoResult},
        {"bool result", Answer::json(R"({"result":true})"), false, "result字段不存在", "404", false, "result字段不存在",
         "404", Kind::NoResult},
        {"empty object", Answer::json("{}"), false, "数据为空", "404", false, "数据为空", "404", Kind::EmptyReply},
        {"empty body", Answer::json(""), false, "数据为空", "404", false, "数据为空", "404", Kind::EmptyReply},
        {"array", Answer::json("[1,2]"), false, "数据为空", "404", false, "数据为空", "404", Kind::EmptyReply},
        {"string", Answer::json(R"("abc")"), false, "数据为空", "404", false, "数据为空", "404", Kind::EmptyReply},
        {"number", Answer::json("5"), false, "数据为空", "404", false, "数据为空", "404", Kind::EmptyReply},
        {"http 500", Answer::json(R"({"result":"000"})", 500), false, net, "10000", false, upNet, "10000", Kind::Transport},
        {"malformed", Answer::json("{oops"), false, net, "10000", false, upNet, "10000", Kind::Transport},
        {"dropped", Answer::dropConnection(), false, net, "10000", false, upNet, "10000", Kind::Transport},
    };
    for (const auto& c : cases) {
        // One queued answer per path per case, so each call takes exactly its own case's answer.
        server.enqueue("/p", c.answer);
        server.enqueue("/u", c.answer);
        auto p = post("/p", false, std::nullopt);
        auto u = upload("/u", std::string("T"), {CFormData::jpegFile({0xFF, 0xD8, 0xFF})});
        // Running the clock on after both answers lets a second, late callback show up as calls
        // equal to 2.
        advance(1);  // nothing late may follow
        EXPECT_EQ(p.calls, 1) << c.label;
        EXPECT_TRUE(p.onMain) << c.label;
        EXPECT_EQ(p.success, c.success) << c.label;
        EXPECT_EQ(u.success, c.uploadSuccess) << c.label;
        // Messages and codes are compared only for failures; a success leaves them empty.
        if (!c.success) {
            EXPECT_EQ(p.message, c.postMessage) << c.label;
            EXPECT_EQ(p.code, c.postCode) << c.label;
            EXPECT_EQ(p.kind, c.kind) << c.label;
        }
        if (!c.uploadSuccess) {
            EXPECT_EQ(u.message, c.uploadMessage) << c.label;
            EXPECT_EQ(u.code, c.uploadCode) << c.label;
            EXPECT_EQ(u.kind, c.kind) << c.label;
        }
    }
}

TEST_F(ServiceClientTest, ATricklingServerCannotHoldACallPastItsLimit) {
    // Sixty seconds at most, whatever the server trickles; a shorter configured limit wins (so the
    // test waits one second, not sixty).
    EXPECT_EQ(PTSManageTool::setupHttpManageWithURL("").overallLimit, 60);
    EXPECT_EQ(PTSManageTool::setupHttpManageWithURL("").timeout, 30);
    environment().settings().set("http.overallLimit", "600");
    EXPECT_EQ(PTSManageTool::setupHttpManageWithURL("").overallLimit, 60);
    environment().settings().set("http.overallLimit", "1");
    // Both paths answer with a trickle, so the connection never goes idle long enough for the 30 s
    // timeout and only the 1 s overall limit can end the calls.
    server.setDefault("/p", Answer::trickle(1, testsupport::Millis(100), 0));
    server.setDefault("/u", Answer::trickle(1, testsupport::Millis(100), 0));
    auto p = post("/p", false, std::nullopt);
    auto u = upload("/u", std::nullopt, {CFormData::jpegFile({0xFF, 0xD8})});
    // The trickles never stop and the idle time-out stays out of reach: the 1 s limit ended both.
    for (const char* path : {"/p", "/u"}) {
        // The log line names the path and the limit that ended it, which tells this ending apart
        // from an idle timeout.
        EXPECT_TRUE(logContains(std::string(path) + " failed: timeout (the overall limit of 1 s passed)")) << path;
    }
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.code, "10000");
    EXPECT_EQ(p.message, "网络请求失败，请检查您的网络设置");
    EXPECT_EQ(u.code, "10000");
    EXPECT_EQ(u.message, "网络请求超时");
}

TEST_F(ServiceClientTest, ARedirectToAnotherHostIsAFailedCallThatTakesNothingThere) {
    LoginMember member;
    member.token = "T-1";
    UserTool::addUser(member);
    // The other host would accept anything; it must hear nothing.
    FakeServer other;
    other.setDefault("/app/mvlf_seller_userLogin", Answer::json(R"({"result":"000","sessionId":"FOREIGN"})"));
    other.setDefault("/upload/uploadImg", Answer::json(R"({"result":"000","paths":["/x.jpg"]})"));
    // For each redirect status, each path gets one queued redirect whose Location points at the
    // same path on the other server.
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        for (const char* path : {"/app/mvlf_seller_userLogin", "/upload/uploadImg"}) {
            server.enqueue(path, Answer::json("{}", status).withHeader("Location", other.url(path)));
        }
        auto p = post("/app/mvlf_seller_userLogin", false, MVManageTool::tranformParameter(kLoginParams));
        auto u = upload("/upload/uploadImg", std::string("UserLogo"), {CFormData::jpegFile({0xFF, 0xD8})});
        EXPECT_EQ(p.calls, 1);
        EXPECT_FALSE(p.success);
        EXPECT_EQ(p.message, "网络请求失败，请检查您的网络设置");
        EXPECT_EQ(p.code, "10000");
        EXPECT_FALSE(u.success);
        EXPECT_EQ(u.message, "网络请求超时");
        EXPECT_EQ(u.code, "10000");
        // Both calls fail as transport failures with code 10000, and the other server has still
        // received nothing after every status.
        EXPECT_EQ(other.requestCount(), 0u);
    }
}

// The warm call leaves a kept-alive connection open; the dropped calls must each reach the server
// exactly once and fail, with no resend.
TEST_F(ServiceClientTest, AServerThatClosesAfterReadingGetsTheCallOnceAndItFails) {
    // A kept-alive connection first: libcurl would send again what it lost on one.
    server.setDefault("/warm", Answer::json(R"({"result":"000"})"));
    server.setDefault("/app/isPayPassword", Answer::dropConnection());
    server.setDefault("/upload/uploadImg", Answer::dropConnection());
    post("/warm", false, std::nullopt);
    auto p = post("/app/isPayPassword", false, MVManageTool::tranformParameter({{"payPassword", "x"}}));
    // A second warm call gives the upload a live connection too, so it meets the same case as the
    // post.
    post("/warm", false, std::nullopt);
    auto u = upload("/upload/uploadImg", std::string("UserLogo"), {CFormData::jpegFile({0xFF, 0xD8})});
    EXPECT_EQ(p.calls, 1);
    EXPECT_EQ(p.code, "10000");
    EXPECT_EQ(p.message, "网络请求失败，请检查您的网络设置");
    EXPECT_EQ(u.calls, 1);
    EXPECT_EQ(u.code, "10000");
    EXPECT_EQ(server.requestsTo("/app/isPayPassword").size(), 1u);
    EXPECT_EQ(server.requestsTo("/upload/uploadImg").size(), 1u);
}

// The call is started off the main thread, yet it must answer exactly once, on main; advance(1)
// leaves room for a stray second answer to appear.
TEST_F(ServiceClientTest, CallStartedOnAGlobalQueueAnswersOnceOnMain) {
    server.setDefault("/p", Answer::json(R"({"result":"000"})"));
    Outcome out;
    platform::globalQueue()->async([&] {
        MVManageTool::mv_postWithURL(server.url("/p"), false, std::nullopt, successInto(out), failureInto(out));
    });
    ASSERT_TRUE(waitFor([&] { return out.done; }));
    advance(1);
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMain);
}

TEST_F(ServiceClientTest, ClosedPortIsATransportFailure) {
    // Nothing listens on the closed port, so the connection is refused and the call is sorted as
    // Transport with code 10000.
    Outcome out;
    MVManageTool::mv_postWithURL("http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/p", false,
                                 std::nullopt, successInto(out), failureInto(out));
    ASSERT_TRUE(waitFor([&] { return out.done; }));
    EXPECT_EQ(out.code, "10000");
    EXPECT_EQ(out.kind, foundation::ServiceFailure::Kind::Transport);
}

// A FailureRecord is a platform::Error that also carries the ServiceFailure it was made from. Its
// code and userInfo come from the Error part, while failure() keeps the server's text code, so
// isRefusal matches "011" and not the numeric 11.
TEST(ServiceFailureTest, AnErrorRecordCarriesTheFailureItWasMadeFrom) {
    const foundation::ServiceFailure failure{foundation::ServiceFailure::Kind::Refused, "011", "模块不存在"};
    const foundation::FailureRecord record(platform::Error("sellerDomain", 11, ordered_json{{"errorStr", "模块不存在"}}),
                                           failure);
    EXPECT_EQ(record.userInfo(), (ordered_json{{"errorStr", "模块不存在"}})) << "the record itself is unchanged";
    EXPECT_EQ(record.code(), 11);
    // Heard as a plain error record, through the same reference, it is still the same failure's.
    const platform::Error& plain = record;
    EXPECT_EQ(plain.domain(), "sellerDomain");
    EXPECT_TRUE(record.failure().isRefusal("011"));
    EXPECT_FALSE(record.failure().isRefusal("11")) << "a refusal's code is compared as the server wrote it";
    EXPECT_EQ(record.failure().message, "模块不存在");
}

// errorStrOf returns the text under errorStr only when userInfo is an object holding a string
// other than "(null)"; in every other case it returns an empty string.
TEST(ServiceFailureTest, AnErrorRecordShowsTheTextUnderItsKeyOrNothing) {
    struct Case {
        const char* label;
        ordered_json userInfo;
        std::string shown;
    };
    const Case cases[] = {
        {"text", {{"errorStr", "服务繁忙"}}, "服务繁忙"},
        {"beside other keys", {{"other", "x"}, {"errorStr", "没有数据"}}, "没有数据"},
        {"missing", {{"other", "x"}}, ""},
        {"null", {{"errorStr", nullptr}}, ""},
        {"null text", {{"errorStr", "(null)"}}, ""},
        {"no object", ordered_json::array({"errorStr"}), ""},
        {"nothing", ordered_json(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(foundation::errorStrOf(platform::Error("dm", 1, c.userInfo)), c.shown);
    }
}

// The base helpers send their parameters as plain form fields or a query string, with no jsonData
// wrapping and no signing headers.
TEST_F(ServiceClientTest, BaseHelpersSendParametersAsGiven) {
    server.enqueue("/raw", Answer::json(R"({"a":1})"));
    server.enqueue("/raw", Answer::json("{}"));
    std::optional<ordered_json> got;
    std::optional<PTSError> error;
    PTSManageTool::PostWithURL(server.url("/raw"), {{"k", "v"}}, [&](const ordered_json& r) { got = r; },
                               [&](const PTSError& e) { error = e; });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    PTSManageTool::GetWithURL(server.url("/raw"), {{"q", "1"}}, [&](const ordered_json& r) { got = r; },
                              [&](const PTSError& e) { error = e; });
    // The second reply, an empty object, comes back as an error with code 404. Its text ends in
    // "!", which the service client's own empty-reply message does not.
    ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
    EXPECT_EQ(error->errorCode, "404");
    EXPECT_EQ(error->errorString, "数据为空!");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].field("k"), std::optional<std::string>("v"));
    EXPECT_EQ(requests[0].header("app_key"), std::nullopt);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].query, "q=1");
}

}  // namespace
