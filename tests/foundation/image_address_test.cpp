#include <optional>
#include <string>

#include "foundation/helpers/image_address.h"
#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "service_api/app_config.h"
#include "support/environment_fixture.h"

namespace {

class ImageAddressTest : public testsupport::EnvironmentTest {
protected:
    // The hook fills the settings before the environment is built, so every case sees the same
    // image host.
    void configure(platform::Environment::Options& options) override {
        options.settings[foundation::kImageHostSetting] = "http://img.example:8080";
    }
};

// Only a path that starts with a single "/" is joined to the host; empty, missing or relative
// paths, "//" paths, paths containing "@" and full URLs all give nullopt.
TEST_F(ImageAddressTest, OnlyAPlainPathOnTheImageHostGivesAnAddress) {
    struct Case {
        std::optional<std::string> path;
        std::optional<std::string> address;
    };
    const Case cases[] = {
        {"/images/a.png", "http://img.example:8080/images/a.png"},
        {"/upload/images/WholesaleFrontdoor/3.jpg", "http://img.example:8080/upload/images/WholesaleFrontdoor/3.jpg"},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"images/a.png", std::nullopt},
        {"//evil.example/a.png", std::nullopt},
        {"/a@evil.example", std::nullopt},
        {"https://evil.example/a.png", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::imageAddressForPath(c.path), c.address) << c.path.value_or("(missing)");
    }
}

}  // namespace
