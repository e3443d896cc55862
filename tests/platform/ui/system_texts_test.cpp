// The platform's own texts follow the app's development region, as the phone's do.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/ui/make.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/system_texts.h"
#include "support/environment_fixture.h"
#include "support/plist_fixtures.h"

namespace {

namespace ui = platform::ui;

// Before each environment start, writes a binary Info.plist into a temp resources directory and
// points the environment at it. The region key is written only when region holds a value.
class SystemTextsTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        const auto resources = tempDir() / "res";
        std::filesystem::create_directories(resources);
        nlohmann::ordered_json info{{"CFBundleName", "X"}};
        if (region) info["CFBundleDevelopmentRegion"] = *region;
        auto bytes = testsupport::binaryPlist(info);
        std::ofstream(resources / "Info.plist", std::ios::binary) << std::string(bytes.begin(), bytes.end());
        options.resourcesDir = resources;
    }
    std::optional<std::string> region;
};

TEST_F(SystemTextsTest, AChineseDevelopmentRegionShowsThemInChinese) {
    struct Case {
        std::optional<std::string> region;
        const char* noMoreData;
        const char* photos;
    };
    // An absent region and "en" both give English. The zh_CN and zh-Hans spellings of the region
    // both give Chinese.
    const Case cases[] = {
        {std::nullopt, "No more data", "Photos"},
        {"en", "No more data", "Photos"},
        {"zh_CN", "已经全部加载完毕", "照片"},
        {"zh-Hans", "已经全部加载完毕", "照片"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.region.value_or("no region"));
        region = c.region;
        // Restarting reruns configure, so each case reads a freshly written plist.
        restartEnvironment();
        auto footer = ui::make<ui::RefreshBackFooter>();
        EXPECT_EQ(footer->title(ui::RefreshState::NoMoreData), c.noMoreData);
        EXPECT_EQ(ui::systemText("Photos"), c.photos);
    }
    // A key the platform has no text for comes back unchanged.
    EXPECT_EQ(ui::systemText("a text of the app's own"), "a text of the app's own");
}

}  // namespace
