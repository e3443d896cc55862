#pragma once
// The onboarding service called as the forms call it, against the sandbox: a merchant signed in through
// the log-in model, and one call's delivery awaited.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/login_view_model.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"
#include "sandbox/sandbox_fixture.h"

namespace kittest {

class OnboardingSandboxFixture : public testsupport::SandboxTest {
protected:
    using VM = WholesalersViewModel;

    // What one call of the onboarding service delivered.
    struct Outcome {
        std::shared_ptr<WholesalersModel> model;
        std::optional<foundation::FailureRecord> error;
        std::string errorStr() const { return error ? error->userInfo().value("errorStr", std::string()) : ""; }
    };

    Outcome call(const std::function<void(VM::SignalBlock)>& operation) {
        Outcome out;
        bool done = false;
        operation([&](VM::ModelSignal signal) {
            signal.subscribe([&](const std::shared_ptr<WholesalersModel>& m) { out.model = m; },
                             [&](const foundation::FailureRecord& e) { out.error = e; });
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; }));
        return out;
    }

    void signIn(const std::string& phone) {
        bool done = false;
        LoginViewModel::loginWithUserName(phone, "123456", [&](const platform::Signal<LoginSuccessModel>&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ASSERT_TRUE(UserTool::user() && UserTool::user()->token) << phone;
    }
};

}  // namespace kittest
