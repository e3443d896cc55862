/*
 * create gives the recording client in every mode. start and synchronise each append their name to
 * calls_ and record the same name in the environment's launch log under the hot-patch client name.
 * start sets the started flag, and synchronise adds to a counter. No request is made.
 */
#include "platform/services/hot_patch_client.h"

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/services/launch_log.h"
#include "platform/services/services_mode.h"

namespace platform::services {

std::shared_ptr<HotPatchClient> HotPatchClient::create(Environment& env) {
    return std::make_shared<RecordingHotPatchClient>(env);
}

RecordingHotPatchClient::RecordingHotPatchClient(Environment& env) : env_(env) { registerServiceSettings(env); }

void RecordingHotPatchClient::start(const std::string& appKey) {
    // The key goes to the log as a secret value and is kept nowhere here; calls_ receives only the
    // call's name.
    env_.log().addSecretValue(appKey);
    started_ = true;
    calls_.push_back("start");
    env_.get<LaunchLog>().record(kLaunchHotPatch, "start");
}

void RecordingHotPatchClient::synchronise() {
    ++synchronised_;
    calls_.push_back("synchronise");
    env_.get<LaunchLog>().record(kLaunchHotPatch, "synchronise");
}

}  // namespace platform::services
