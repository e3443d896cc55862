/*
 * Tests platform::Bundle, which reads the version, build number and name from a binary Info.plist
 * and serves files from its resources folder. The fixture builds its own resources folder with a
 * generated plist and hands it to the environment through Options::resourcesDir, so each test sees
 * known values. Tests cover lookup by full name or by name and type, refusal of paths outside the
 * folder, image lookup with scale suffixes, and silence when a file is absent.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/data/bundle.h"
#include "support/environment_fixture.h"
#include "support/plist_fixtures.h"

namespace {

namespace fs = std::filesystem;

TEST(BundleInfo, TheProjectInfoPlistNamesTheVersion) {
    // Uses the project's real resources folder rather than the fixture's.
    platform::Bundle bundle(testsupport::resourcesDir());
    EXPECT_EQ(bundle.version(), "1.0.0");
    EXPECT_EQ(bundle.buildNumber(), "1");
    EXPECT_FALSE(bundle.name().empty());
    EXPECT_EQ(bundle.infoText("CFBundleShortVersionString"), "1.0.0");
}

// A resources folder of the test's own.
class BundleTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        resources_ = tempDir() / "res";
        fs::create_directories(resources_ / "forms");
        // ordered_json keeps the keys in the order written.
        auto info = testsupport::binaryPlist(
            nlohmann::ordered_json{{"CFBundleShortVersionString", "2.3"}, {"CFBundleVersion", "40"}, {"CFBundleName", "X"}});
        put("Info.plist", std::string(info.begin(), info.end()));
        options.resourcesDir = resources_;
    }
    void put(const std::string& name, const std::string& bytes) {
        // Writes the bytes in binary mode under the resources folder; the forms subfolder already
        // exists for nested names.
        std::ofstream(resources_ / name, std::ios::binary) << bytes;
    }
    platform::Bundle& bundle() { return environment().get<platform::Bundle>(); }
    fs::path resources_;
};

TEST_F(BundleTest, InfoComesFromABinaryInfoPlistAndTheVersionCanBeOverridden) {
    EXPECT_EQ(bundle().version(), "2.3");
    EXPECT_EQ(bundle().buildNumber(), "40");
    // The override is also seen through platform::bundle(), so both reach the same Bundle. The
    // build number is left as it was.
    bundle().overrideVersion("9.9.9");
    EXPECT_EQ(platform::bundle().version(), "9.9.9");
    EXPECT_EQ(bundle().buildNumber(), "40");
}

TEST_F(BundleTest, ResourcesByFullNameOrNameAndType) {
    put("default.gif", "GIF89a");
    put("forms/Shop.plist", "<plist/>");
    EXPECT_EQ(bundle().resource("default.gif"), (std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}));
    // Name plus type joins as name.type and gives the same bytes as the full name.
    EXPECT_EQ(bundle().resource("default", "gif"), bundle().resource("default.gif"));
    EXPECT_EQ(bundle().pathFor("forms/Shop", "plist"), resources_ / "forms/Shop.plist");
    EXPECT_EQ(bundle().resource("absent", "gif"), std::nullopt);
    // Each of these must be refused. The first climbs out and back into the folder, the second is
    // absolute, the third steps back inside through '..', and the last names a folder rather than
    // a file.
    for (const char* escaping : {"../res/default.gif", "/etc/passwd", "forms/../default.gif", "forms"}) {
        EXPECT_EQ(bundle().pathFor(escaping), std::nullopt) << escaping;
    }
}

TEST_F(BundleTest, ImagesAreTriedInOrderWithTheirScale) {
    put("one.png", "png1");
    put("two@2x.png", "png2");
    put("three@3x.png", "png3");
    put("photo.jpg", "jpg");
    put("both.png", "plain");
    put("both@2x.png", "double");
    struct Case {
        const char* name;
        std::string bytes;
        double scale;
    };
    // Bare names find plain, @2x and @3x files with scales 1, 2 and 3, and a .jpg by bare name
    // with scale 1. The plain file wins when both plain and @2x exist. A full file name with @2x
    // keeps scale 2.
    for (const Case& c : {Case{"one", "png1", 1.0}, Case{"two", "png2", 2.0}, Case{"three", "png3", 3.0},
                          Case{"photo", "jpg", 1.0}, Case{"both", "plain", 1.0}, Case{"two@2x.png", "png2", 2.0}}) {
        auto image = bundle().image(c.name);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(std::string(image->bytes.begin(), image->bytes.end()), c.bytes) << c.name;
        EXPECT_EQ(image->scale, c.scale) << c.name;
    }
}

TEST_F(BundleTest, AMissingImageGivesNothingSilently) {
    auto before = logLines().size();
    EXPECT_FALSE(bundle().image("nowhere"));
    EXPECT_FALSE(bundle().image(""));
    EXPECT_EQ(bundle().resource("nowhere.png"), std::nullopt);
    // None of these lookups may add a log line.
    EXPECT_EQ(logLines().size(), before);
}

}  // namespace
