/*
 * A name-to-factory map that makes screens for layers above foundation. Each entry pairs a factory
 * with an optional receiver that applies a ScreenInput. make() aborts with a message naming the
 * screen when a lookup, the factory or a needed receiver fails; tryMake() returns null instead.
 * The registry is an Environment component reached through screenRegistry().
 */
#include "foundation/shell/screen_registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/environment.h"
#include "platform/base/log.h"

namespace foundation {

namespace {

// The message goes to the environment log when an environment exists and always to stderr, then
// the process aborts. Callers rely on [[noreturn]] and never continue past it.
[[noreturn]] void missingScreen(const std::string& name, const char* why) {
    std::string message = "screen registry: \"" + name + "\" " + why;
    if (auto* env = platform::Environment::currentOrNull()) env->log().line(message);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

// inputValue() calls this when std::any_cast finds a value of another type under the name.
void wrongScreenInput(const std::string& name) { missingScreen(name, "is an input of another type"); }

// The environment argument is unused: each environment starts with an empty registry.
std::shared_ptr<ScreenRegistry> ScreenRegistry::create(platform::Environment&) {
    return std::make_shared<ScreenRegistry>();
}

void ScreenRegistry::add(const std::string& name, Factory factory, Receiver receiver) {
    // operator[] overwrites any earlier entry under the name, receiver included. An empty receiver
    // clears the earlier one.
    entries_[name] = Entry{std::move(factory), std::move(receiver)};
}

bool ScreenRegistry::has(const std::string& name) const {
    auto it = entries_.find(name);
    // An entry with an empty factory counts as absent here, in make() and in tryMake().
    return it != entries_.end() && it->second.factory;
}

std::vector<std::string> ScreenRegistry::names() const {
    std::vector<std::string> result;
    // Names come out in the map's sorted order. The list also includes entries with empty
    // factories, which has() denies.
    for (auto& [name, entry] : entries_) result.push_back(name);
    return result;
}

std::shared_ptr<ShopBaseViewController> ScreenRegistry::make(const std::string& name, const ScreenInput& input) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.factory) missingScreen(name, "is not registered");
    auto screen = it->second.factory();
    if (!screen) missingScreen(name, "was registered but its factory made nothing");
    // An empty input never needs a receiver. For example, make(kLoginScreen, {{kIsPresentInput,
    // true}}) aborts unless the login entry was added with a receiver.
    if (!input.empty()) {
        if (!it->second.receiver) missingScreen(name, "was given inputs but registered no receiver");
        it->second.receiver(*screen, input);
    }
    return screen;
}

std::shared_ptr<ShopBaseViewController> ScreenRegistry::tryMake(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end() || !it->second.factory) return nullptr;
    // No input is applied on this path, so a receiver is never consulted.
    return it->second.factory();
}

ScreenRegistry& screenRegistry() { return platform::env().get<ScreenRegistry>(); }

}  // namespace foundation
