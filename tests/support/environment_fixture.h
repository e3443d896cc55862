#pragma once
// A fresh environment per test: temporary folder, virtual clock at a fixed wall time, captured log.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"

namespace testsupport {

// The project's resources folder (bundle, sandbox seed data).
std::filesystem::path resourcesDir();
// A new empty folder under the system temporary folder.
std::filesystem::path makeTempDir(const std::string& prefix = "platform-test");

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Override to adjust options (settings, clock) before the environment is made.
    virtual void configure(platform::Environment::Options& /*options*/) {}

    platform::Environment& environment() { return *env_; }
    const std::filesystem::path& tempDir() const { return tempDir_; }

    void pump();
    void advance(double seconds);
    // Pumps until pred() holds. The real deadline only stops a hang: room for a busy machine.
    [[nodiscard]] bool waitFor(const std::function<bool()>& pred, double realSeconds = 60.0);
    std::vector<std::string> logLines() const;
    bool logContains(const std::string& fragment) const;

    // Tears the environment down and makes a new one over the same folder (persistence tests).
    void restartEnvironment();

private:
    void makeEnvironment();
    std::filesystem::path tempDir_;
    std::unique_ptr<platform::Environment> env_;
};

}  // namespace testsupport
