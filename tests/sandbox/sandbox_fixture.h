#pragma once
// The app's service client against the sandbox with its shipped seeds, over loopback: the service API,
// the wholesale platform and the image host point at it; a merchant can be signed in directly.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/settings.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "support/environment_fixture.h"

namespace testsupport {

class SandboxTest : public EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        server = startSandbox();
    }
    void TearDown() override {
        server.reset();
        EnvironmentTest::TearDown();
    }

    // A new sandbox from the seeds, with the hosts pointing at it.
    std::unique_ptr<sandbox::Server> startSandbox() {
        auto made = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*made);
        made->start();
        environment().settings().set(foundation::kServiceHostSetting, made->baseUrl(sandbox::Role::Service));
        environment().settings().set(foundation::kImageHostSetting, made->baseUrl(sandbox::Role::ImageHost));
        environment().settings().set(foundation::kWholesaleHostSetting, made->baseUrl(sandbox::Role::Wholesale));
        return made;
    }

    // The merchant `userId` signed in with a session the sandbox issued, without the log-in route.
    void signIn(const std::string& userId) {
        LoginMember member;
        member.userId = userId;
        member.token = server->tokens().issue(userId);
        UserTool::addUser(member);
    }

    // "result desc" of the reply, or "code message" of the failure; a success's reply lands in `lastReply`.
    std::string post(const std::string& path, const nlohmann::ordered_json& params, bool hasSessionId = false) {
        std::optional<std::string> got;
        MVManageTool::mv_postWithURL(
            foundation::config().serviceHost() + path, hasSessionId, MVManageTool::tranformParameter(params),
            [&](const nlohmann::ordered_json& r) {
                lastReply = r;
                got = r["result"].get<std::string>() + " " + r["desc"].get<std::string>();
            },
            [&](const foundation::ServiceFailure& failure) { got = failure.code + " " + failure.message; });
        EXPECT_TRUE(waitFor([&] { return got.has_value(); }));
        return got.value_or("no answer");
    }

    std::unique_ptr<sandbox::Server> server;
    nlohmann::ordered_json lastReply;
};

}  // namespace testsupport
