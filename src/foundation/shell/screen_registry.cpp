#include "foundation/shell/screen_registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/environment.h"
#include "platform/base/log.h"

namespace foundation {

namespace {

[[noreturn]] void missingScreen(const std::string& name, const char* why) {
    std::string message = "screen registry: \"" + name + "\" " + why;
    if (auto* env = platform::Environment::currentOrNull()) env->log().line(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

std::shared_ptr<ScreenRegistry> ScreenRegistry::create(platform::Environment&) {
    return std::make_shared<ScreenRegistry>();
}

void ScreenRegistry::add(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

bool ScreenRegistry::has(const std::string& name) const {
    auto it = factories_.find(name);
    return it != factories_.end() && it->second;
}

std::vector<std::string> ScreenRegistry::names() const {
    std::vector<std::string> result;
    for (auto& [name, factory] : factories_) result.push_back(name);
    return result;
}

std::shared_ptr<ShopBaseViewController> ScreenRegistry::make(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end() || !it->second) missingScreen(name, "is not registered");
    auto screen = it->second();
    if (!screen) missingScreen(name, "was registered but its factory made nothing");
    return screen;
}

std::shared_ptr<ShopBaseViewController> ScreenRegistry::tryMake(const std::string& name) const {
    auto it = factories_.find(name);
    if (it == factories_.end() || !it->second) return nullptr;
    return it->second();
}

ScreenRegistry& screenRegistry() { return platform::env().get<ScreenRegistry>(); }

}  // namespace foundation
