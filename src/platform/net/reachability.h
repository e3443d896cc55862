#pragma once
// Whether the device can reach the network. Once started, every real change of status is posted as a
// notification on the main thread, with the monitor as its object.
//
// Production probes the network interfaces on a repeating run-loop timer ("reachability.interval",
// 2 s). Tests and the text driver set the status themselves: probing is on by default only on a steady
// clock ("reachability.probe" overrides), and setStatus turns it off.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class Environment;
class Timer;

class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    enum Status : int { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

    // The name the platform posts under unless start() is given another.
    static constexpr const char* kDefaultChangedNotification = "kNetworkReachabilityChangedNotification";

    static std::shared_ptr<Reachability> create(Environment& env);
    explicit Reachability(Environment& env);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    // Any thread.
    int status() const { return status_.load(); }

    // Starts posting changes under notificationName (and probing, when probing is on). Main thread.
    void start(std::string notificationName = kDefaultChangedNotification);
    void stop();
    bool isStarted() const;

    // Sets the status (tests, the driver) and stops probing. Any thread; a change is posted on main.
    void setStatus(int status);

    // What the probe reports; by default the interface check below. Tests replace it.
    using Probe = std::function<int()>;
    void setProbe(Probe probe);
    // Reachable via WiFi when an interface other than loopback is up and has an address; via WWAN
    // when the only such interfaces are cellular ones ("wwan…", "rmnet…", "ppp…").
    static int probeInterfaces();

private:
    void update(int status);
    void probeNow();

    Environment& env_;
    std::atomic<int> status_{ReachableViaWiFi};
    mutable std::mutex mutex_;
    bool started_ = false;
    bool probing_ = false;
    std::string notificationName_;
    Probe probe_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace platform
