#pragma once
// What the app may ask about the device: system and foundation versions, the hardware machine
// identifier, the screen (kept by ui::Screen, which reads `device.screen` when it is made) and
// whether a camera exists. Every read goes to the settings, so a test that sets one before the
// window is made sees it everywhere.
#include <memory>
#include <string>

#include "platform/base/geometry.h"

namespace platform {
class Environment;
}

namespace platform::services {

inline constexpr const char* kDeviceSystemVersionSetting = "device.systemVersion";
inline constexpr const char* kDeviceFoundationVersionSetting = "device.foundationVersion";
inline constexpr const char* kDeviceMachineSetting = "device.machine";
inline constexpr const char* kDeviceScreenSetting = "device.screen";  // "375x667@2"
inline constexpr const char* kDeviceCameraSetting = "device.camera";

inline constexpr const char* kDefaultSystemVersion = "9.3";
inline constexpr const char* kDefaultFoundationVersion = "1240.1";
inline constexpr const char* kDefaultMachine = "iPhone7,2";
inline constexpr const char* kDefaultScreen = "375x667@2";

class DeviceInfo {
public:
    static std::shared_ptr<DeviceInfo> create(Environment& env);
    explicit DeviceInfo(Environment& env);

    // "9.3"; and read as a number the way the phone reads a version text ("10.0.2" → 10.0).
    std::string systemVersion() const;
    double systemVersionNumber() const;
    double foundationVersionNumber() const;
    // The hardware identifier, e.g. "iPhone7,2".
    std::string machine() const;
    // Through ui::Screen, in points.
    Size screenSize() const;
    double screenScale() const;
    bool cameraAvailable() const;

private:
    Environment& env_;
};

// The leading decimal number of a version text; 0 when there is none.
double versionNumber(const std::string& text);

}  // namespace platform::services
