#pragma once
// The app assembled on an environment: the platform as the app runs on it, its configuration, the
// servers it talks to and every layer's screens registered. The executable, the sandbox-backed test
// fixture and the screen sweep each assemble it here, so the three cannot wire it differently.
#include <string>

namespace platform {
class Environment;
}

namespace app {

// The base addresses of the four servers; an empty one keeps the configured address.
struct Hosts {
    std::string service;
    std::string wholesale;
    std::string image;
    std::string h5;
};

// On the current environment `env`: the device (this machine's name, a 375 × 667 screen at scale 2),
// the simulated services with the image loader behind image views, web pages over HTTP, each call of
// the launch order mirrored to the log; the configuration with its defaults and secret masks, the
// hosts set, and the screens of every layer above foundation in its registry.
void assemble(platform::Environment& env, const Hosts& hosts);

}  // namespace app
