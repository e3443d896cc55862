#include "platform/reactive/notification_signal.h"

#include "platform/base/environment.h"

namespace platform {

Signal<Notification> signalForNotification(const std::string& name, const void* sender) {
    return Signal<Notification>([name, sender](const std::shared_ptr<Subscriber<Notification>>& subscriber) {
        // The centre's handler keeps the subscriber alive; the subscription's clean-up owns the token, so
        // disposing removes the observer and with it the subscriber. The token only weakly refers to the centre.
        auto token = std::make_shared<ObserverToken>(env().notifications().addObserver(
            name, sender, [subscriber](const Notification& n) { subscriber->sendNext(n); }));
        return Disposable([token] { token->reset(); });
    });
}

}  // namespace platform
