/*
 * Keeps observers in a map ordered by increasing id, so delivery follows registration order, and
 * gives each caller a token that reaches the center through a weak pointer. post collects matching
 * ids under the lock, then looks each one up again and calls its handler outside the lock, so
 * handlers may post, add or remove observers. A token removes its observer only while the center's
 * self pointer is alive, so a token that outlives its center does nothing.
 */
#include "platform/base/notifications.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

const nlohmann::ordered_json& Notification::userInfo() const {
    // One shared empty object, so the returned reference stays valid for notifications posted
    // without userInfo.
    static const nlohmann::ordered_json empty = nlohmann::ordered_json::object();
    return userInfoPtr ? *userInfoPtr : empty;
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : center_(std::move(other.center_)), id_(other.id_) {
    // The zeroed id makes the moved-from token's reset and destructor do nothing, so the observer
    // is removed once.
    other.id_ = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        // Removes the observer this token held before it takes over the other one.
        reset();
        center_ = std::move(other.center_);
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void ObserverToken::reset() {
    if (id_ == 0) return;
    // self_ holds a pointer to the center, not the center itself; the lock fails once the center
    // is destroyed.
    if (auto center = center_.lock()) (*center)->removeObserver(id_);
    id_ = 0;
}

NotificationCenter::NotificationCenter() : self_(std::make_shared<NotificationCenter*>(this)) {}

NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(const std::string& name, const void* sender, Handler handler) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 because 0 marks an inactive token.
    std::uint64_t id = nextId_++;
    observers_[id] = Entry{name, sender, std::make_shared<Handler>(std::move(handler))};
    return ObserverToken(self_, id);
}

void NotificationCenter::removeObserver(std::uint64_t id) {
    std::shared_ptr<Handler> released;
    {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(id);
        if (it == observers_.end()) return;
        // The handler is moved out and destroyed after the lock is released, so its captures'
        // destructors run outside the lock.
        released = std::move(it->second.handler);
        observers_.erase(it);
    }
}

void NotificationCenter::post(const std::string& name) { post(Notification{name, {}, nullptr, nullptr}); }

void NotificationCenter::post(const std::string& name, std::any object, const void* sender) {
    post(Notification{name, std::move(object), sender, nullptr});
}

void NotificationCenter::post(const std::string& name, std::any object, const void* sender,
                              const nlohmann::ordered_json& userInfo) {
    post(Notification{name, std::move(object), sender, std::make_shared<const nlohmann::ordered_json>(userInfo)});
}

void NotificationCenter::post(Notification notification) {
    std::vector<std::uint64_t> ids;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, entry] : observers_) {
            // An entry with a null sender matches every poster; a notification with a null sender
            // matches only such entries.
            if (entry.name == notification.name && (entry.sender == nullptr || entry.sender == notification.sender)) {
                ids.push_back(id);
            }
        }
    }
    for (auto id : ids) {
        std::shared_ptr<Handler> handler;
        {
            // An observer removed by an earlier one during this post is not called.
            std::lock_guard lock(mutex_);
            auto it = observers_.find(id);
            if (it == observers_.end()) continue;
            // The shared_ptr copy keeps the handler alive even if it removes its own observer
            // while running.
            handler = it->second.handler;
        }
        (*handler)(notification);
    }
}

}  // namespace platform
