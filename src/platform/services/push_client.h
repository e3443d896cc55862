#pragma once
// The push-notification service client. Only what the app binds so far: the alias with its tag set.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::services {

class PushClient {
public:
    using AliasCompletion =
        std::function<void(int code, const std::vector<std::string>& tags, const std::string& alias)>;

    // The simulated client unless a test installed another.
    static std::shared_ptr<PushClient> create(Environment& env);
    virtual ~PushClient() = default;

    // Binds the device to an alias (empty clears it) and a tag set; the completion runs on main, later.
    virtual void bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                           AliasCompletion completion) = 0;
    virtual std::optional<std::string> currentAlias() const = 0;
};

// Answers every alias call with code 0 on the next turn and remembers the calls.
class SimulatedPushClient : public PushClient {
public:
    struct AliasCall {
        std::string alias;
        std::vector<std::string> tags;
    };

    void bindAlias(const std::string& alias, const std::vector<std::string>& tags,
                   AliasCompletion completion) override;
    std::optional<std::string> currentAlias() const override { return alias_; }
    const std::vector<AliasCall>& aliasCalls() const { return aliasCalls_; }

private:
    std::optional<std::string> alias_;
    std::vector<AliasCall> aliasCalls_;
};

}  // namespace platform::services
