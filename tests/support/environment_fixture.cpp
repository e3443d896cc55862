/*
 * Gives each test its own platform environment inside a fresh temporary folder and deletes both
 * afterwards. SetUp makes the folder, then makeEnvironment fills the options with a virtual clock,
 * Documents and Caches under that folder and the resources path. It lets configure() change them,
 * then captures the log and sends its output to a sink that drops it. The run-loop and log helpers
 * call through env_, so they need SetUp to have run first.
 */
#include "support/environment_fixture.h"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>
#include <system_error>

#include "platform/base/log.h"
#include "platform/base/run_loop.h"

namespace testsupport {

std::filesystem::path resourcesDir() { return std::filesystem::path(SOURCE_DIR) / "resources"; }

std::filesystem::path makeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six trailing X's in the buffer itself, so the returned pointer points
    // into pattern.
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    return std::filesystem::path(made);
}

void EnvironmentTest::SetUp() {
    tempDir_ = makeTempDir();
    makeEnvironment();
}

void EnvironmentTest::makeEnvironment() {
    platform::Environment::Options options;
    options.virtualClock = true;
    options.documentsDir = tempDir_ / "Documents";
    options.resourcesDir = resourcesDir();
    options.settings["cache.dir"] = (tempDir_ / "Caches").string();
    // Runs after the defaults are set, so a subclass's overrides replace them.
    configure(options);
    env_ = std::make_unique<platform::Environment>(std::move(options));
    env_->log().setCapture(true);
    env_->log().setSink([](const std::string&) {});
}

void EnvironmentTest::restartEnvironment() {
    env_.reset();
    makeEnvironment();
}

void EnvironmentTest::TearDown() {
    // Destroys the environment before deleting its folder; the error_code overload keeps a failed
    // delete from throwing during teardown.
    env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
}

void EnvironmentTest::pump() { env_->runLoop().pump(); }
void EnvironmentTest::advance(double seconds) { env_->runLoop().advance(seconds); }
bool EnvironmentTest::waitFor(const std::function<bool()>& pred, double realSeconds) {
    return env_->runLoop().waitFor(pred, realSeconds);
}

std::vector<std::string> EnvironmentTest::logLines() const { return env_->log().captured(); }

// Matches a substring anywhere in a line; returns false when nothing was captured.
bool EnvironmentTest::logContains(const std::string& fragment) const {
    for (auto& line : env_->log().captured()) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace testsupport
