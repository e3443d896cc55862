#pragma once
// The hot-patch client. Downloading and running patch scripts is not something this client does:
// start and synchronise are recorded, no request is made and nothing is run. The same recording
// client serves the simulated and the scriptable mode.
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Environment;
}

namespace platform::services {

class HotPatchClient {
public:
    static std::shared_ptr<HotPatchClient> create(Environment& env);
    virtual ~HotPatchClient() = default;

    virtual void start(const std::string& appKey) = 0;
    virtual void synchronise() = 0;
};

class RecordingHotPatchClient : public HotPatchClient {
public:
    explicit RecordingHotPatchClient(Environment& env);

    void start(const std::string& appKey) override;
    void synchronise() override;

    // "start", "synchronise", in order; never the key.
    const std::vector<std::string>& calls() const { return calls_; }
    bool started() const { return started_; }
    int synchroniseCount() const { return synchronised_; }

private:
    Environment& env_;
    std::vector<std::string> calls_;
    bool started_ = false;
    int synchronised_ = 0;
};

}  // namespace platform::services
