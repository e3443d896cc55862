/*
 * Builds the per-run services in dependency order: log, settings, clock, queues with their run
 * loop, notifications and text metrics. It also resolves the documents and resources folders. Each
 * new Environment becomes the current one and remembers the previous one, so nested environments
 * restore it when destroyed. Typed components added later are kept both by type and in creation
 * order, and the destructor stops the workers and the run loop before releasing them newest first.
 * The free functions at the end reach these services through env().
 */
#include "platform/base/environment.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/base/text_metrics.h"

namespace platform {

namespace {
// The current environment as a plain pointer, set by the constructor and restored by the
// destructor.
Environment* gCurrent = nullptr;

std::filesystem::path defaultDocuments(const std::string& appFolder) {
    // An empty variable counts as unset. The order is XDG_DATA_HOME/app, then
    // HOME/.local/share/app, then the temporary directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / appFolder;
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / appFolder;
    }
    return std::filesystem::temp_directory_path() / appFolder;
}
}  // namespace

Environment::Environment(Options options) : options_(std::move(options)) {
    // The log comes first so that a settings file error can be reported just below.
    log_ = std::make_unique<Log>();
    settings_ = std::make_unique<Settings>(options_.envPrefix, options_.settingsFile, options_.settings);
    if (options_.virtualClock) {
        clock_ = std::make_unique<VirtualClock>(options_.wallTime);
    } else {
        clock_ = std::make_unique<SteadyClock>();
    }
    // Names the file and the reason only: a settings file holds secrets, so none of it is printed.
    if (const auto& error = settings_->fileError()) log_->line("settings: " + *error + "; its values are ignored");
    queues_ = std::make_unique<Queues>(options_.queueThreads);
    // The run loop needs the clock and the queues, and the queues are then attached to it, so
    // these three steps must stay in this order.
    runLoop_ = std::make_unique<RunLoop>(*clock_, *queues_);
    queues_->attach(*runLoop_);
    notifications_ = std::make_unique<NotificationCenter>();
    textMetrics_ = std::make_shared<TextMetrics>();

    documentsDir_ = options_.documentsDir;
    // The documents folder comes from the explicit option, then the "documents.dir" setting, then
    // the platform default.
    if (documentsDir_.empty()) {
        auto configured = settings_->get("documents.dir");
        documentsDir_ = configured ? std::filesystem::path(*configured) : defaultDocuments(options_.appFolderName);
    }
    resourcesDir_ = options_.resourcesDir;
    // When neither the option nor the setting is given, the relative path "resources" is used.
    if (resourcesDir_.empty()) resourcesDir_ = settings_->text("resources.dir", "resources");

    // Saved so the destructor can make the enclosing environment current again.
    previous_ = gCurrent;
    gCurrent = this;
}

Environment::~Environment() {
    // Workers first, so nothing new is posted; then pending main work; then the components,
    // newest first (the HTTP client stops its thread and drops its callbacks).
    queues_->shutdown();
    runLoop_->shutdown();
    {
        std::vector<std::shared_ptr<void>> order;
        {
            std::lock_guard lock(componentsMutex_);
            // The list is taken out under the lock but emptied outside it, so a component's
            // destructor that reaches the environment does not block on componentsMutex_.
            order.swap(creationOrder_);
            // The map's references are dropped first, so popping the list below releases each
            // component in turn, newest first.
            components_.clear();
        }
        while (!order.empty()) order.pop_back();
    }
    // Called a second time, after the components have been released.
    runLoop_->shutdown();
    if (options_.removeDocumentsOnExit && !documentsDir_.empty()) {
        std::error_code ec;
        // The error_code overload does not throw, so a failed removal leaves the folder in place
        // without stopping destruction.
        std::filesystem::remove_all(documentsDir_, ec);
    }
    // Restores the previous environment only if this one is still current.
    if (gCurrent == this) gCurrent = previous_;
}

Environment& Environment::current() {
    if (!gCurrent) {
        std::fprintf(stderr, "platform: no environment exists\n");
        // Code that needs an environment when none exists stops the process here instead of
        // dereferencing null.
        std::abort();
    }
    return *gCurrent;
}

Environment* Environment::currentOrNull() { return gCurrent; }

void Environment::setWallTime(Micros wallTime) {
    // Has no effect on a steady clock.
    if (auto* v = dynamic_cast<VirtualClock*>(clock_.get())) v->setWallTime(wallTime);
}

void Environment::setTextMetrics(std::shared_ptr<TextMetrics> metrics) {
    // A null pointer keeps the existing metrics.
    if (metrics) textMetrics_ = std::move(metrics);
}

void Environment::putLocked(std::type_index type, std::shared_ptr<void> component) {
    // The caller must hold componentsMutex_. Putting a second component of the same type replaces
    // it in the map, but the older one stays in creationOrder_ until destruction.
    components_[type] = component;
    creationOrder_.push_back(std::move(component));
}

// Returns true only the first time a given key is seen in this environment; later calls with the
// same key return false.
bool Environment::once(const std::string& key) {
    std::lock_guard lock(onceMutex_);
    for (auto& k : onceKeys_) {
        if (k == key) return false;
    }
    onceKeys_.push_back(key);
    return true;
}

// Each helper below reaches its service through env(), so they need a current environment.
RunLoop& runLoop() { return env().runLoop(); }
Queues& queues() { return env().queues(); }
NotificationCenter& notifications() { return env().notifications(); }
Settings& settings() { return env().settings(); }
Log& log() { return env().log(); }
const std::shared_ptr<DispatchQueue>& globalQueue() { return env().queues().global(); }
std::shared_ptr<DispatchQueue> makeSerialQueue(std::string label) { return env().queues().makeSerial(std::move(label)); }
void postToMain(std::function<void()> fn) { env().runLoop().post(std::move(fn)); }

}  // namespace platform
