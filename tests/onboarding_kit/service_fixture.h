#pragma once
// The onboarding service model against three fake servers on 127.0.0.1, one per host (service API,
// wholesale platform, image host), so a test can tell which host a call reached.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace kittest {

using nlohmann::ordered_json;
using testsupport::Answer;

// What one call's signal block received.
struct Delivery {
    int calls = 0;
    bool onMain = true;
    std::shared_ptr<WholesalersModel> model;
    std::optional<foundation::FailureRecord> error;
    bool completed = false;
    std::vector<std::string> events;
    std::optional<WholesalersViewModel::ModelSignal> signal;

    std::string errorStr() const { return error ? error->userInfo().value("errorStr", std::string("?")) : "(none)"; }
};

class ServiceModelTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings["serviceHost"] = service.baseUrl();
        options.settings["wholesaleHost"] = wholesale.baseUrl();
        options.settings["imageHost"] = image.baseUrl();
    }

    // A block that subscribes at once and records everything.
    WholesalersViewModel::SignalBlock recordInto(Delivery& d) {
        return [&d](WholesalersViewModel::ModelSignal signal) {
            ++d.calls;
            d.onMain = platform::isMainThread();
            d.signal = signal;
            signal.subscribe(
                [&d](const std::shared_ptr<WholesalersModel>& m) {
                    d.model = m;
                    d.events.push_back("next");
                },
                [&d](const foundation::FailureRecord& e) {
                    d.error = e;
                    d.events.push_back("error");
                },
                [&d] {
                    d.completed = true;
                    d.events.push_back("completed");
                });
        };
    }

    // Runs the call, waits for its delivery, then lets the main queue run dry to catch a second one.
    Delivery run(const std::function<void(WholesalersViewModel::SignalBlock)>& call) {
        Delivery d;
        call(recordInto(d));
        EXPECT_TRUE(waitFor([&] { return d.calls > 0; }));
        pump();
        EXPECT_EQ(d.calls, 1);
        EXPECT_TRUE(d.onMain);
        return d;
    }

    static Answer ok(const std::string& payload = "") {
        return Answer::json(R"({"result":"000","desc":"成功")" + (payload.empty() ? "" : "," + payload) + "}");
    }

    testsupport::FakeServer service;
    testsupport::FakeServer wholesale;
    testsupport::FakeServer image;
};

}  // namespace kittest
