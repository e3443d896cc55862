#pragma once
// The one owner of everything process-wide. Higher layers hang their pieces on it as components,
// made on first use through `static std::shared_ptr<T> T::create(Environment&)`, or installed by tests.
// Every test makes a fresh environment; destroying it stops workers and drops pending work.
#include <cstdint>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/base/clock.h"

namespace platform {

class Log;
class NotificationCenter;
class Queues;
class RunLoop;
class Settings;
class TextMetrics;

class Environment {
public:
    struct Options {
        bool virtualClock = false;
        // Wall time of a virtual clock, microseconds since the epoch (default 2026-01-01 00:00:00 UTC).
        Micros wallTime = 1767225600LL * 1000000LL;
        // Empty: the setting "documents.dir", else $XDG_DATA_HOME/<appFolderName> (~/.local/share/...).
        std::filesystem::path documentsDir;
        // An open descriptor of documentsDir (the one the data folder's lock is held on), or -1: the
        // files work through it, so the folder's path cannot be swapped from under the process.
        int documentsFolder = -1;
        // Removed with the environment (tests' temporary folders).
        bool removeDocumentsOnExit = false;
        std::string appFolderName = "app";
        // Empty: the setting "resources.dir", else "resources" in the working folder.
        std::filesystem::path resourcesDir;
        std::optional<std::filesystem::path> settingsFile;
        std::string envPrefix;  // e.g. "APP_"; empty reads no environment variables
        std::map<std::string, std::string> settings;  // overrides, the highest layer
        std::size_t queueThreads = 4;
    };

    explicit Environment(Options options);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    static Environment& current();
    static Environment* currentOrNull();

    Clock& clock() { return *clock_; }
    bool hasVirtualClock() const { return clock_->isVirtual(); }
    // Only for a virtual clock.
    void setWallTime(Micros wallTime);
    RunLoop& runLoop() { return *runLoop_; }
    Queues& queues() { return *queues_; }
    NotificationCenter& notifications() { return *notifications_; }
    Log& log() { return *log_; }
    Settings& settings() { return *settings_; }
    TextMetrics& textMetrics() { return *textMetrics_; }
    void setTextMetrics(std::shared_ptr<TextMetrics> metrics);

    const std::filesystem::path& documentsDir() const { return documentsDir_; }
    const std::filesystem::path& resourcesDir() const { return resourcesDir_; }
    const Options& options() const { return options_; }

    // The component of type T, made on first use by T::create(*this).
    template <class T>
    T& get() {
        return *getShared<T>();
    }
    template <class T>
    std::shared_ptr<T> getShared() {
        std::lock_guard lock(componentsMutex_);
        auto it = components_.find(std::type_index(typeid(T)));
        if (it != components_.end()) return std::static_pointer_cast<T>(it->second);
        std::shared_ptr<T> made = T::create(*this);
        putLocked(std::type_index(typeid(T)), made);
        return made;
    }
    // Replaces (or supplies) the component of type T.
    template <class T>
    void install(std::shared_ptr<T> component) {
        std::lock_guard lock(componentsMutex_);
        putLocked(std::type_index(typeid(T)), std::move(component));
    }
    template <class T>
    bool has() {
        std::lock_guard lock(componentsMutex_);
        return components_.count(std::type_index(typeid(T))) != 0;
    }

    // Runs once per environment for a given key; for class-level stores and once-guards.
    bool once(const std::string& key);

private:
    void putLocked(std::type_index type, std::shared_ptr<void> component);

    Options options_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Queues> queues_;
    std::unique_ptr<RunLoop> runLoop_;
    std::unique_ptr<NotificationCenter> notifications_;
    std::shared_ptr<TextMetrics> textMetrics_;
    std::filesystem::path documentsDir_;
    std::filesystem::path resourcesDir_;

    std::recursive_mutex componentsMutex_;
    std::map<std::type_index, std::shared_ptr<void>> components_;
    std::vector<std::shared_ptr<void>> creationOrder_;  // destroyed newest first
    std::mutex onceMutex_;
    std::vector<std::string> onceKeys_;
    Environment* previous_ = nullptr;
};

inline Environment& env() { return Environment::current(); }

// Shorthands over the current environment.
RunLoop& runLoop();
Queues& queues();
NotificationCenter& notifications();
Settings& settings();
Log& log();
const std::shared_ptr<class DispatchQueue>& globalQueue();
std::shared_ptr<class DispatchQueue> makeSerialQueue(std::string label = "serial");
void postToMain(std::function<void()> fn);

}  // namespace platform
