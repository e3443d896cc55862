#include "platform/services/push_client.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"

namespace platform::services {

std::shared_ptr<PushClient> PushClient::create(Environment&) { return std::make_shared<SimulatedPushClient>(); }

void SimulatedPushClient::bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                                    AliasCompletion completion) {
    aliasCalls_.push_back({alias, tags});
    alias_ = alias;
    if (!completion) return;
    env().runLoop().post([completion = std::move(completion), tags, alias] { completion(0, tags, alias); });
}

}  // namespace platform::services
