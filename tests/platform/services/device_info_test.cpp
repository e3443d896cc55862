// Device info: defaults, a settings file and test overrides reach ui::Screen and every read.
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/services/device_info.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace {

using platform::services::DeviceInfo;
namespace ui = platform::ui;

class DeviceDefaultsTest : public testsupport::EnvironmentTest {};

// With no settings, the service reports these fixed values, and a new Window takes its size from
// the same screen.
TEST_F(DeviceDefaultsTest, DefaultsDescribeTheSmallerPhone) {
    auto& device = environment().get<DeviceInfo>();
    EXPECT_EQ(device.systemVersion(), "9.3");
    EXPECT_DOUBLE_EQ(device.systemVersionNumber(), 9.3);
    EXPECT_GE(device.systemVersionNumber(), 8);
    EXPECT_DOUBLE_EQ(device.foundationVersionNumber(), 1240.1);
    EXPECT_EQ(device.machine(), "iPhone7,2");
    EXPECT_EQ(device.screenSize(), (platform::Size{375, 667}));
    EXPECT_DOUBLE_EQ(device.screenScale(), 2);
    EXPECT_TRUE(device.cameraAvailable());
    auto window = ui::make<ui::Window>();
    EXPECT_EQ(window->frame().size, (platform::Size{375, 667}));
}

// A settings file, as `make run` would be given one.
class DeviceSettingsFileTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        // The file is written into the test's temporary directory inside configure, so it exists
        // before the environment reads settingsFile. "screen" is written as width x height @
        // scale.
        auto file = tempDir() / "settings.json";
        std::ofstream(file) << R"({"device": {"systemVersion": "7.1.2", "foundationVersion": 847.27,
            "machine": "iPhone5,2", "screen": "320x568@2", "camera": false}})";
        options.settingsFile = file;
    }
};

TEST_F(DeviceSettingsFileTest, FileValuesReachScreenAndReads) {
    auto& device = environment().get<DeviceInfo>();
    EXPECT_EQ(device.systemVersion(), "7.1.2");
    // Only the leading number counts: "7.1.2" reads as 7.1, which is below 8. The foundation value
    // 847.27 likewise falls below 992.
    EXPECT_DOUBLE_EQ(device.systemVersionNumber(), 7.1);
    EXPECT_LT(device.systemVersionNumber(), 8);
    EXPECT_DOUBLE_EQ(device.foundationVersionNumber(), 847.27);
    EXPECT_LT(device.foundationVersionNumber(), 992);
    EXPECT_EQ(device.machine(), "iPhone5,2");
    EXPECT_FALSE(device.cameraAvailable());
    // The file's screen reaches ui::Screen as well as DeviceInfo, so windows made afterwards get
    // 320x568 too.
    EXPECT_EQ(ui::Screen::main().bounds().size, (platform::Size{320, 568}));
    EXPECT_EQ(device.screenSize(), (platform::Size{320, 568}));
    auto window = ui::make<ui::Window>();
    EXPECT_EQ(window->frame().size, (platform::Size{320, 568}));
}

// Test overrides beat the file and the defaults.
class DeviceOverrideTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        // These settings override both the file and the defaults: "414x736@3" gives size 414x736
        // and scale 3.
        options.settings["device.screen"] = "414x736@3";
        options.settings["device.machine"] = "iPhone7,1";
    }
};

TEST_F(DeviceOverrideTest, OverridesWinAndLaterReadsFollowTheSettings) {
    auto& device = environment().get<DeviceInfo>();
    EXPECT_EQ(device.screenSize(), (platform::Size{414, 736}));
    EXPECT_DOUBLE_EQ(device.screenScale(), 3);
    EXPECT_EQ(device.machine(), "iPhone7,1");
    // Set before anything reads it, as a test does before the window is made.
    environment().settings().set("device.systemVersion", "10.0.2");
    // Each read goes back to the settings, so values set now take effect. The string "no" reads as
    // false for the camera.
    environment().settings().set("device.camera", "no");
    EXPECT_DOUBLE_EQ(device.systemVersionNumber(), 10.0);
    EXPECT_FALSE(device.cameraAvailable());
}

class DeviceBadScreenTest : public testsupport::EnvironmentTest {
protected:
    // "wide" matches no width x height form.
    void configure(platform::Environment::Options& options) override { options.settings["device.screen"] = "wide"; }
};

TEST_F(DeviceBadScreenTest, AnUnreadableScreenKeepsTheDefaultAndSaysSo) {
    EXPECT_EQ(environment().get<DeviceInfo>().screenSize(), (platform::Size{375, 667}));
    // The default size stays, and a log line names the key that could not be read.
    EXPECT_TRUE(logContains("device.screen"));
}

TEST(DeviceVersionNumber, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double number;
    };
    // Leading spaces are skipped and parsing stops at the first character that cannot continue the
    // number: "10.0.2" gives 10.0 and "12abc" gives 12. Text with no leading number, including the
    // empty string, gives 0.
    for (auto c : {Case{"9.3", 9.3}, Case{"8", 8}, Case{"10.0.2", 10.0}, Case{" 7.1", 7.1}, Case{"", 0},
                   Case{"beta", 0}, Case{"12abc", 12}}) {
        EXPECT_DOUBLE_EQ(platform::services::versionNumber(c.text), c.number) << c.text;
    }
}

}  // namespace
