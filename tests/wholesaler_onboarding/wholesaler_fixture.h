#pragma once
// The wholesaler screens pushed on the app's navigation stack at 375 × 667, against one fake server on
// 127.0.0.1 that plays every host, with the scriptable map kit and image requests recorded.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/stack_fixture.h"
#include "platform/base/environment.h"
#include "platform/services/map_kit_scriptable.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/remote_image.h"
#include "service_api/app_config.h"
#include "service_api/wholesaler_onboarding_endpoints.h"
#include "support/fake_server.h"
#include "wholesaler_onboarding/wholesaler_screens.h"

namespace wholesalertest {

using nlohmann::ordered_json;
using testsupport::Answer;

inline constexpr const char* kWineId = "3575031EC649F225E050A8C0026463F6";
inline constexpr const char* kFoodId = "37BCEE5324B1E375E050A8C002640284";
inline constexpr const char* kCosmeticsId = "3575031EC648F225E050A8C0026463F6";
inline constexpr const char* kHealthId = "3575031EC646F225E050A8C0026463F6";
inline constexpr const char* kGrainId = "3575031EC637F225E050A8C0026463F6";

class WholesalerScreenTest : public testsupport::StackScreenTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings["services.mode"] = "scriptable";
        options.settings[foundation::kServiceHostSetting] = server.baseUrl();
        options.settings[foundation::kWholesaleHostSetting] = server.baseUrl();
        options.settings[foundation::kImageHostSetting] = server.baseUrl();
    }
    void SetUp() override {
        StackScreenTest::SetUp();
        images = std::make_shared<platform::ui::RecordingImageSource>();
        environment().install<platform::ui::RemoteImageSource>(images);
        wholesaler_onboarding::registerScreens();
    }

    platform::services::ScriptableMapKit& kit() {
        return dynamic_cast<platform::services::ScriptableMapKit&>(environment().get<platform::services::MapKit>());
    }
    platform::ui::ProgressHUD& hud() { return environment().get<platform::ui::ProgressHUD>(); }
    // The text of the last error the HUD showed ("" when none).
    std::string lastError() {
        const auto& history = hud().history();
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->kind == platform::ui::ProgressHUD::Kind::Error) return it->text;
        }
        return "";
    }
    std::size_t errorCount() {
        std::size_t n = 0;
        for (const auto& entry : hud().history()) n += entry.kind == platform::ui::ProgressHUD::Kind::Error;
        return n;
    }

    static Answer ok(const ordered_json& payload) {
        ordered_json reply{{"result", "000"}, {"desc", "成功"}};
        for (const auto& [key, value] : payload.items()) reply[key] = value;
        return Answer::json(reply.dump());
    }
    static Answer fail(const std::string& result, const std::string& desc) {
        return Answer::json(ordered_json{{"result", result}, {"desc", desc}}.dump());
    }
    // The "jsonData" of the requests to a path, parsed.
    std::vector<ordered_json> bodiesTo(const std::string& path) {
        std::vector<ordered_json> bodies;
        for (const auto& request : server.requestsTo(path)) {
            bodies.push_back(ordered_json::parse(request.field("jsonData").value_or("{}")));
        }
        return bodies;
    }
    // Waits until the app has handled n replies from the path (the service client logs each one
    // just before it hands it on), then lets what they started run.
    void waitForRequestsTo(const std::string& path, std::size_t n) {
        ASSERT_TRUE(waitFor([&] { return repliesFrom(path) >= n; })) << path;
        settle();
    }
    std::size_t repliesFrom(const std::string& path) {
        std::size_t count = 0;
        for (const auto& line : logLines()) count += line.find(path + " -> ") != std::string::npos;
        return count;
    }
    // Over 0.6 s of the app's clock, each step after the replies in flight (but those the server holds)
    // have arrived.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            waitForReplies([&] { return server.heldCount(); });
            driver->advance(0.2);
        }
        driver->pump();
    }

    testsupport::FakeServer server;
    std::shared_ptr<platform::ui::RecordingImageSource> images;
};

// A module reply element.
inline ordered_json moduleJson(const std::string& name, const std::string& id, const std::vector<std::string>& options,
                               const std::string& image = "") {
    ordered_json select = ordered_json::array();
    int i = 0;
    for (const auto& value : options) select.push_back({{"key", "K" + std::to_string(++i)}, {"value", value}});
    return {{"moduleName", name}, {"moduleImage", image}, {"moduleId", id}, {"selectData", select}};
}

}  // namespace wholesalertest
