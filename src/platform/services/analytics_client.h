#pragma once
// The usage and crash analytics client. It records what the app asks and sends nothing: no events
// leave the device and no crash handler is installed. The same recording client serves the
// simulated and the scriptable mode.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::services {

class AnalyticsClient {
public:
    static std::shared_ptr<AnalyticsClient> create(Environment& env);
    virtual ~AnalyticsClient() = default;

    virtual void enableCrashReports(bool enabled) = 0;
    virtual void start(const std::string& appKey) = 0;
    virtual void setAppVersion(const std::string& version) = 0;
};

class RecordingAnalyticsClient : public AnalyticsClient {
public:
    explicit RecordingAnalyticsClient(Environment& env);

    void enableCrashReports(bool enabled) override;
    void start(const std::string& appKey) override;
    void setAppVersion(const std::string& version) override;

    // "enableCrashReports(yes)", "start", "setAppVersion(1.2.0)", in order; never the key.
    const std::vector<std::string>& calls() const { return calls_; }
    bool crashReportsEnabled() const { return crashReports_; }
    bool started() const { return started_; }
    const std::optional<std::string>& appVersion() const { return appVersion_; }

private:
    Environment& env_;
    std::vector<std::string> calls_;
    bool crashReports_ = false;
    bool started_ = false;
    std::optional<std::string> appVersion_;
};

}  // namespace platform::services
