// Every endpoint the app calls, against a server in every fault mode: each call goes on the wire once
// and ends in exactly one callback, on the main queue, with the failure the service client promises,
// its transfer ended the way the mode makes it end (a time-out by the limit the mode waits for).
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/queues.h"
#include "platform/base/settings.h"
#include "platform/net/http_client.h"
#include "service_api/account_endpoints.h"
#include "service_api/app_config.h"
#include "service_api/foundation_endpoints.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "sweep/endpoint_catalogue.h"
#include "sweep/fault_modes.h"

namespace {

using nlohmann::ordered_json;
using sweep::Endpoint;
using sweep::FaultMode;

// How each heading of the service_api/<layer>_endpoints.h files is called. A new heading needs a line here.
enum class Call { SignedPost, Upload, NotAServiceCall };
struct SectionCall {
    const char* host;  // the setting of its base address
    Call call;
};
const std::map<std::string, SectionCall>& sectionCalls() {
    static const std::map<std::string, SectionCall> calls = {
        {"Service API", {foundation::kServiceHostSetting, Call::SignedPost}},
        {"Wholesale platform", {foundation::kWholesaleHostSetting, Call::SignedPost}},
        {"Image host", {foundation::kImageHostSetting, Call::Upload}},
        // Pages a web view loads: the screen sweep opens the screens that show them.
        {"H5 pages", {foundation::kH5HostSetting, Call::NotAServiceCall}},
    };
    return calls;
}

// "/..." constants in src/ that are no path on a server, each with why.
const std::map<std::string, std::string>& notServerPaths() {
    static const std::map<std::string, std::string> names = {
        {"kCompleteRPCURLPath", "the web view's own page-complete signal, never sent anywhere"},
    };
    return names;
}

sweep::Catalogue catalogue() { return sweep::readCatalogue(SOURCE_DIR); }

TEST(EndpointCatalogue, EveryPathConstantIsSweptOrSaysWhyNot) {
    auto read = catalogue();
    for (const auto& problem : read.problems) {
        if (notServerPaths().count(problem.name)) continue;
        ADD_FAILURE() << problem.text;
    }
    std::set<std::string> paths;
    for (const auto& e : read.endpoints) {
        EXPECT_TRUE(sectionCalls().count(e.section))
            << e.name << " in src/" << e.file << " is under the heading \"" << e.section
            << "\", which the sweep does not know: add how it is called to sectionCalls() in "
               "tests/sweep/endpoint_sweep_test.cpp";
        paths.insert(e.path);
    }
    // The reader sees what the compiler sees.
    for (const char* compiled : {foundation::kLoginPath, foundation::kVersionQueryPath, account::kSendSmsPath,
                                 account::kRegisterAgreementPath}) {
        EXPECT_TRUE(paths.count(compiled)) << compiled << " was not read from the service_api/<layer>_endpoints.h files";
    }
}

// One call of one endpoint, and what came back.
struct Call1 {
    Endpoint endpoint;
    std::string url;
    bool upload = false;
    int calls = 0;
    bool onMain = true;
    bool success = false;
    std::string message, code;
};

class EndpointSweep : public testsupport::EnvironmentTest, public ::testing::WithParamInterface<FaultMode> {
protected:
    void configure(platform::Environment::Options& options) override {
        for (const auto& [section, how] : sectionCalls()) options.settings[how.host] = server.baseUrl();
        options.settings[platform::kHttpIdleTimeoutSetting] = std::to_string(GetParam().limits.idleSeconds);
        options.settings[platform::kHttpOverallLimitSetting] = std::to_string(GetParam().limits.overallSeconds);
    }
    // What the HTTP client's log says after "failed: " for the one transfer to `url`; "" when none failed.
    std::string transferFailure(const std::string& url) {
        const std::string failed = " " + url + " failed: ";
        std::vector<std::string> found;
        for (const auto& line : logLines()) {
            if (auto at = line.find(failed); at != std::string::npos) found.push_back(line.substr(at + failed.size()));
        }
        EXPECT_LE(found.size(), 1u) << url;
        return found.empty() ? "" : found.front();
    }
    testsupport::FakeServer server;
};

TEST_P(EndpointSweep, EachCallEndsOnceOnMainWithItsFailureAndHowItsTransferEnded) {
    const FaultMode& mode = GetParam();
    // A kept-alive connection for the first call to reuse: libcurl sends a request again when a
    // reused connection dies under it.
    server.setDefault("/warm", testsupport::Answer::json(R"({"result":"000"})"));
    bool warm = false;
    MVManageTool::mv_postWithURL(server.url("/warm"), false, std::nullopt, [&](const ordered_json&) { warm = true; },
                                 [&](const foundation::ServiceFailure&) { warm = true; });
    ASSERT_TRUE(waitFor([&] { return warm; }));
    server.clearRequests();
    sweep::serve(server, mode);
    auto read = catalogue();
    std::vector<std::shared_ptr<Call1>> calls;
    std::map<std::string, std::size_t> sent;  // calls per path
    for (const auto& endpoint : read.endpoints) {
        auto how = sectionCalls().find(endpoint.section);
        if (how == sectionCalls().end() || how->second.call == Call::NotAServiceCall) continue;
        auto call = std::make_shared<Call1>();
        call->endpoint = endpoint;
        call->upload = how->second.call == Call::Upload;
        calls.push_back(call);
        ++sent[endpoint.path];
        auto finish = [call](bool success, const std::string& message, const std::string& code) {
            ++call->calls;
            call->onMain = call->onMain && platform::isMainThread();
            call->success = success;
            call->message = message;
            call->code = code;
        };
        const std::string url = environment().settings().text(how->second.host) + endpoint.path;
        call->url = url;
        auto success = [finish](const ordered_json&) { finish(true, "", ""); };
        auto failure = [finish](const foundation::ServiceFailure& failed) { finish(false, failed.message, failed.code); };
        if (call->upload) {
            MVManageTool::mv_postWithURLWithType(url, std::string("1"), std::nullopt,
                                                 {CFormData::jpegFile({0xFF, 0xD8, 0xFF, 0xD9})}, success, failure);
        } else {
            MVManageTool::mv_postWithURL(url, true, MVManageTool::tranformParameter({{"phone", "13800000001"}}),
                                         success, failure);
        }
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(waitFor([&] {
        for (const auto& c : calls) {
            if (c->calls == 0) return false;
        }
        return true;
    }));
    advance(1);  // nothing late may follow
    pump();
    // At most: a server that holds its answers may not have taken every request in yet.
    EXPECT_LE(server.requestCount(), calls.size()) << "each call goes on the wire once, and nowhere else";
    for (const auto& [path, count] : sent) EXPECT_LE(server.requestsTo(path).size(), count) << path;
    for (const auto& c : calls) {
        const auto& expected = c->upload ? mode.upload : mode.post;
        SCOPED_TRACE(c->endpoint.name + " " + c->endpoint.path);
        EXPECT_EQ(c->calls, 1);
        EXPECT_TRUE(c->onMain);
        const std::string failed = transferFailure(c->url);
        EXPECT_TRUE(mode.transferFailure.empty() ? failed.empty() : failed.starts_with(mode.transferFailure))
            << "the transfer ended " << (failed.empty() ? "with a reply" : "in " + failed);
        EXPECT_EQ(c->success, expected.success);
        if (!expected.success) {
            EXPECT_EQ(c->message, expected.message);
            EXPECT_EQ(c->code, expected.code);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, EndpointSweep, ::testing::ValuesIn(sweep::faultModes()),
                         [](const ::testing::TestParamInfo<FaultMode>& mode) { return mode.param.name; });

}  // namespace
