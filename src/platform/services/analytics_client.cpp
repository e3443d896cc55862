/*
 * Records analytics calls instead of sending them: each setter stores its state, appends a
 * readable call line to calls_ and writes an entry under kLaunchAnalytics to the environment's
 * launch log. create() always returns this recording client.
 */
#include "platform/services/analytics_client.h"

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/services/launch_log.h"
#include "platform/services/services_mode.h"

namespace platform::services {

std::shared_ptr<AnalyticsClient> AnalyticsClient::create(Environment& env) {
    return std::make_shared<RecordingAnalyticsClient>(env);
}

RecordingAnalyticsClient::RecordingAnalyticsClient(Environment& env) : env_(env) { registerServiceSettings(env); }

void RecordingAnalyticsClient::enableCrashReports(bool enabled) {
    crashReports_ = enabled;
    std::string detail = enabled ? "yes" : "no";
    calls_.push_back("enableCrashReports(" + detail + ")");
    env_.get<LaunchLog>().record(kLaunchAnalytics, "enableCrashReports", detail);
}

void RecordingAnalyticsClient::start(const std::string& appKey) {
    // The key is registered with the log as a secret before anything else happens, and neither
    // calls_ nor the launch log receives it, only "start".
    env_.log().addSecretValue(appKey);
    started_ = true;
    calls_.push_back("start");
    env_.get<LaunchLog>().record(kLaunchAnalytics, "start");
}

void RecordingAnalyticsClient::setAppVersion(const std::string& version) {
    appVersion_ = version;
    calls_.push_back("setAppVersion(" + version + ")");
    env_.get<LaunchLog>().record(kLaunchAnalytics, "setAppVersion", version);
}

}  // namespace platform::services
