#pragma once
// Named notifications, delivered synchronously on the posting thread in registration order.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

struct Notification {
    std::string name;
    std::any object;            // what the poster passed (often a shared_ptr)
    const void* sender = nullptr;  // identity used by sender-filtered observers
    std::shared_ptr<const nlohmann::ordered_json> userInfoPtr;

    // Empty object when the poster gave none.
    const nlohmann::ordered_json& userInfo() const;
};

class NotificationCenter;

// Removes its observer when destroyed. Movable, not copyable.
class ObserverToken {
public:
    ObserverToken() = default;
    ObserverToken(std::weak_ptr<NotificationCenter*> center, std::uint64_t id) : center_(std::move(center)), id_(id) {}
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken() { reset(); }
    void reset();
    bool active() const { return id_ != 0; }

private:
    std::weak_ptr<NotificationCenter*> center_;
    std::uint64_t id_ = 0;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    NotificationCenter();
    ~NotificationCenter();

    // sender == nullptr observes every poster of that name.
    [[nodiscard]] ObserverToken addObserver(const std::string& name, const void* sender, Handler handler);
    [[nodiscard]] ObserverToken addObserver(const std::string& name, Handler handler) {
        return addObserver(name, nullptr, std::move(handler));
    }

    void post(const std::string& name);
    void post(const std::string& name, std::any object, const void* sender = nullptr);
    void post(const std::string& name, std::any object, const void* sender, const nlohmann::ordered_json& userInfo);
    template <class T>
    void post(const std::string& name, const std::shared_ptr<T>& object) {
        post(name, std::any(object), object.get());
    }
    void post(Notification notification);

    void removeObserver(std::uint64_t id);

private:
    struct Entry {
        std::string name;
        const void* sender;
        std::shared_ptr<Handler> handler;
    };
    std::recursive_mutex mutex_;
    std::map<std::uint64_t, Entry> observers_;
    std::uint64_t nextId_ = 1;
    std::shared_ptr<NotificationCenter*> self_;
};

}  // namespace platform
