/*
 * Decides whether the device can reach the network and, once started, posts a notification on main
 * whenever that answer changes. The answer comes from a probe, by default a scan of the interface
 * list, or from setStatus. The constructor probes once when probing is on, and start adds a
 * repeating run-loop timer that calls probeNow. probeNow copies the probe under the lock and runs
 * it outside, then hands the result to update, which clamps it, swaps the atomic status and posts
 * only when the value changed and the monitor is started. setStatus switches probing off for good
 * and drops the timer.
 */
#include "platform/net/reachability.h"

#include "platform/base/call_log.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <any>
#include <cstring>
#include <string_view>

#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"

namespace platform {

namespace {
constexpr double kDefaultProbeInterval = 2.0;

// A prefix match on the name, so "wwan0" or "rmnet_data1" count, while a name shorter than the
// prefix, such as "pp", compares unequal and does not.
bool isCellularName(std::string_view name) {
    for (std::string_view prefix : {"wwan", "rmnet", "ppp"}) {
        if (name.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

// An IPv4 address counts unless it is 0.0.0.0. An IPv6 address counts unless it is link-local or
// unspecified. Entries of any other family never count. memcpy fills aligned structs instead of
// casting the sockaddr pointer.
bool hasUsableAddress(const ifaddrs& entry) {
    if (!entry.ifa_addr) return false;
    if (entry.ifa_addr->sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, entry.ifa_addr, sizeof in);
        return in.sin_addr.s_addr != 0;
    }
    if (entry.ifa_addr->sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, entry.ifa_addr, sizeof in6);
        return !IN6_IS_ADDR_LINKLOCAL(&in6.sin6_addr) && !IN6_IS_ADDR_UNSPECIFIED(&in6.sin6_addr);
    }
    return false;
}
}  // namespace

std::shared_ptr<Reachability> Reachability::create(Environment& env) { return std::make_shared<Reachability>(env); }

Reachability::Reachability(Environment& env) : env_(env), probe_(&Reachability::probeInterfaces) {
    // The first reading is taken here, so status() is right before start. Without probing, the
    // status stays at ReachableViaWiFi until setStatus.
    probing_ = env_.settings().flag("reachability.probe", !env_.hasVirtualClock());
    if (probing_) status_ = probe_();
}

Reachability::~Reachability() {
    if (timer_) timer_->invalidate();
}

int Reachability::probeInterfaces() {
    ifaddrs* list = nullptr;
    // A failed interface query reads as NotReachable.
    if (::getifaddrs(&list) != 0) return NotReachable;
    bool other = false;
    bool cellular = false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        unsigned flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
        if (!hasUsableAddress(*entry)) continue;
        if (isCellularName(entry->ifa_name ? entry->ifa_name : "")) {
            cellular = true;
        } else {
            other = true;
        }
    }
    ::freeifaddrs(list);
    // Any usable non-cellular interface wins: wlan0 and rmnet0 both up give ReachableViaWiFi.
    if (other) return ReachableViaWiFi;
    return cellular ? ReachableViaWWAN : NotReachable;
}

void Reachability::start(std::string notificationName) {
    assertMainThread("Reachability::start");
    env_.get<CallLog>().record(kCallLogReachability, "startNotifier");
    bool probe;
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        notificationName_ = std::move(notificationName);
        // A second start only renames the notification; it adds no second timer and takes no extra
        // reading.
        probe = probing_ && !timer_;
        if (probe) {
            double interval = env_.settings().number("reachability.interval", kDefaultProbeInterval);
            // Written as !(interval > 0) so that NaN also falls back to 2 s.
            if (!(interval > 0)) interval = kDefaultProbeInterval;
            std::weak_ptr<Reachability> weak = weak_from_this();
            timer_ = env_.runLoop().scheduleTimer(interval, true, [weak](Timer&) {
                if (auto self = weak.lock()) self->probeNow();
            });
        }
    }
    // Taken outside the lock: update locks mutex_ itself. This reading makes the status current at
    // once instead of after one interval.
    if (probe) probeNow();
}

void Reachability::stop() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(mutex_);
        started_ = false;
        // stop leaves probing_ as it is, so a later start schedules the timer again.
        timer = std::move(timer_);
    }
    if (timer) timer->invalidate();
}

bool Reachability::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void Reachability::setStatus(int status) {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(mutex_);
        // Clearing probing_ first makes a timer tick that is already under way return in probeNow.
        probing_ = false;
        timer = std::move(timer_);
    }
    if (timer) timer->invalidate();
    update(status);
}

void Reachability::setProbe(Probe probe) {
    std::lock_guard lock(mutex_);
    probe_ = probe ? std::move(probe) : Probe(&Reachability::probeInterfaces);
}

void Reachability::probeNow() {
    Probe probe;
    {
        std::lock_guard lock(mutex_);
        if (!probing_) return;
        // A copy, so setProbe may replace the probe while this one runs.
        probe = probe_;
    }
    update(probe());
}

void Reachability::update(int status) {
    // Values out of range are pinned to the ends: 7 becomes ReachableViaWWAN, -1 becomes
    // NotReachable.
    status = std::clamp(status, static_cast<int>(NotReachable), static_cast<int>(ReachableViaWWAN));
    // The new value is stored even before start, so status() keeps up; only posting waits for
    // started_.
    if (status_.exchange(status) == status) return;
    std::string name;
    {
        std::lock_guard lock(mutex_);
        if (!started_) return;
        name = notificationName_;
    }
    std::weak_ptr<Reachability> weak = weak_from_this();
    env_.runLoop().post([weak, name] {
        auto self = weak.lock();
        if (!self) return;
        self->env_.notifications().post(name, std::any(self), self.get());
    });
}

}  // namespace platform
