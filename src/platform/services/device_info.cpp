/*
 * Answers questions about the device by reading named settings, each with a fallback default, and
 * reads the screen from the environment's ui::Screen. The constructor registers the services'
 * settings before any read happens. Version texts become numbers through versionNumber.
 */
#include "platform/services/device_info.h"

#include <cstdlib>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/services/services_mode.h"
#include "platform/ui/screen.h"

namespace platform::services {

std::shared_ptr<DeviceInfo> DeviceInfo::create(Environment& env) { return std::make_shared<DeviceInfo>(env); }

DeviceInfo::DeviceInfo(Environment& env) : env_(env) { registerServiceSettings(env); }

// strtod parses as much of a leading decimal number as it can. For "10.0.2" it stops at the second
// dot and gives 10.0. For "" or "abc" nothing parses, end stays at begin, and the result is 0.0.
double versionNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    return end == begin ? 0.0 : value;
}

std::string DeviceInfo::systemVersion() const {
    return env_.settings().text(kDeviceSystemVersionSetting, kDefaultSystemVersion);
}

double DeviceInfo::systemVersionNumber() const { return versionNumber(systemVersion()); }

double DeviceInfo::foundationVersionNumber() const {
    return versionNumber(env_.settings().text(kDeviceFoundationVersionSetting, kDefaultFoundationVersion));
}

std::string DeviceInfo::machine() const { return env_.settings().text(kDeviceMachineSetting, kDefaultMachine); }

Size DeviceInfo::screenSize() const { return env_.get<ui::Screen>().bounds().size; }

double DeviceInfo::screenScale() const { return env_.get<ui::Screen>().scale(); }

// With no camera setting the device counts as having a camera.
bool DeviceInfo::cameraAvailable() const { return env_.settings().flag(kDeviceCameraSetting, true); }

}  // namespace platform::services
