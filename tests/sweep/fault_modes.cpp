/*
 * Builds the fault-mode table once and serves one mode at a time to a fake server. Each mode pairs
 * the answer the server gives with what the service client must report for a signed POST and for
 * an upload, and with how the HTTP client's log should say the transfer ended. serve() makes the
 * mode's answer the fallback for every path and gives the mode's extra paths their own answers.
 */
#include "sweep/fault_modes.h"

#include "foundation/service_client/manage_tool.h"
#include "support/image_fixtures.h"

namespace sweep {

using testsupport::Answer;
using testsupport::Millis;

namespace {
// Copies the bytes one for one, so the PNG can go to Answer::bytes as a string.
std::string toText(const testsupport::ByteVector& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

const std::vector<FaultMode>& faultModes() {
    // Built by the lambda on first call and kept in a function-local static. Every caller gets a
    // reference to the same vector.
    static const std::vector<FaultMode> modes = [] {
        // Outcomes shared by several modes. Failed transfers differ only in message between POST
        // and upload, and both client-side refusals carry kCodeClientEmpty.
        const Expected transport{false, foundation::kFailureNetwork, foundation::kCodeTransport};
        const Expected uploadTransport{false, foundation::kFailureUploadNetwork, foundation::kCodeTransport};
        const Expected empty{false, foundation::kFailureEmptyReply, foundation::kCodeClientEmpty};
        const Expected noResult{false, foundation::kFailureNoResult, foundation::kCodeClientEmpty};
        const Expected ok{true, "", ""};
        // The headers promise 400 bytes of body but only a few follow before the close, so the
        // body arrives cut short.
        const std::string partial =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 400\r\nConnection: close\r\n\r\n"
            "{\"result\":\"000\",\"desc\":\"cut he";
        // Leaves `elsewhere` empty and keeps the default 30 s / 60 s limits unless `limits` is
        // given.
        auto mode = [](std::string name, Answer answer, Expected post, Expected upload, std::string transferFailure,
                       Limits limits = {}) {
            return FaultMode{std::move(name), std::move(answer), {}, std::move(post), std::move(upload),
                             std::move(transferFailure), limits};
        };
        // Followed, it would reach an answer that succeeds.
        auto redirect = mode("redirect", Answer::json("{}", 307).withHeader("Location", "/redirected"), transport,
                             uploadTransport, "status");
        // The redirect target would succeed, so the expected "status" failure holds only if the
        // client does not follow the 307.
        redirect.elsewhere = {{"/redirected", Answer::json(R"({"result":"000","paths":["/x.jpg"]})")}};
        // no_answer and trickle each shorten only the limit they wait for. The other limit stays
        // long enough not to cut the transfer first.
        return std::vector<FaultMode>{
            mode("no_answer", Answer::json("{}").heldUntilRelease("never"), transport, uploadTransport,
             "timeout (no data moved for 0.5 s)", Limits{0.5, 20}),
            // Closes the connection once it has read the request.
            mode("dropped", Answer::dropConnection(), transport, uploadTransport, "network"),
            mode("reset", Answer::resetConnection(), transport, uploadTransport, "network"),
            mode("partial_body", Answer::raw(partial), transport, uploadTransport, "network"),
            mode("empty_body", Answer::json(""), empty, empty, ""),
            mode("html", Answer::text("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"), transport,
             uploadTransport, "decode"),
            mode("json_array", Answer::json(R"([{"result":"000"}])"), empty, empty, ""),
            mode("wrong_types_000",
             Answer::json(R"({"result":"000","desc":7,"data":"none","list":{"a":1},"rows":12,"total":"many",)"
                          R"("userId":[1],"sessionId":{},"page":null,"item":true})"),
             ok, ok, ""),
            mode("wrong_types_no_result", Answer::json(R"({"desc":["x"],"data":5,"list":"x"})"), noResult, noResult, ""),
            // Under the reply cap: read whole, then refused as no JSON.
            mode("ten_megabytes", Answer::filled(10u * 1024u * 1024u, "application/json"), transport, uploadTransport,
             "decode"),
            mode("http_500", Answer::json(R"({"result":"000"})", 500), transport, uploadTransport, "status"),
            mode("trickle", Answer::trickle(1, Millis(50), 0), transport, uploadTransport,
             "timeout (the overall limit of 1.5 s passed)", Limits{10, 1.5}),
            mode("failure_with_desc", Answer::json(R"({"result":"1001","desc":"服务器繁忙"})"),
             Expected{false, "服务器繁忙", "1001"}, Expected{false, "服务器繁忙", "1001"}, ""),
            mode("failure_without_desc", Answer::json(R"({"result":"1001"})"), Expected{false, "", "1001"},
             Expected{false, "", "1001"}, ""),
            redirect,
            // 400 MB once decoded, from a file of a few kilobytes.
            mode("huge_picture", Answer::bytes(toText(testsupport::blankPng(10000, 10000)), "image/png"), transport,
                 uploadTransport, "content-type"),
        };
    }();
    return modes;
}

void serve(testsupport::FakeServer& server, const FaultMode& mode) {
    // Paths without their own default, which is every endpoint here, get the mode's answer.
    server.setFallback(mode.answer);
    for (const auto& [path, answer] : mode.elsewhere) server.setDefault(path, answer);
}

}  // namespace sweep
