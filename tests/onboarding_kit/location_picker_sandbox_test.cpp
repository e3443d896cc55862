// The location picker end to end: the host opens it on the simulated map kit with the shipped place
// fixture, and the picked names are checked against the sandbox's region tree.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "onboarding_kit/location/go_location_search_view_controller.h"
#include "picker_host.h"
#include "platform/ui/table_view.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/onboarding_routes.h"
#include "sandbox/server.h"

namespace pickertest {
namespace {

namespace ui = platform::ui;

// Each test gets a sandbox server on the host's environment, serving merchant routes. The picker
// then talks to the simulated map kit, whose answers come from the shipped place fixture.
class LocationPickerSandboxTest : public PickerHostTest {
protected:
    void SetUp() override {
        PickerHostTest::SetUp();
        // The server is built only after the base SetUp, because it takes the environment that the
        // base class prepares.
        server = std::make_unique<sandbox::Server>(environment());
        // Routes are installed before start, so the server answers from its first request.
        sandbox::installMerchantRoutes(*server);
        server->start();
    }
    void releaseHeld() override {
        // The base class releases what it holds first. The server is dropped only after that.
        PickerHostTest::releaseHeld();
        server.reset();
    }

    // Province, city and district are one path of the sandbox's region tree.
    bool inRegionTree(const MVAdressModel& address) {
        // Only a full province, city and district path returns true. An absent optional field is
        // compared as "", so it matches only an entry whose name is also missing or empty.
        for (const auto& province : server->collection(sandbox::kRegionsCollection)) {
            if (province.value("name", "") != address.province.value_or("")) continue;
            for (const auto& city : province["CityList"]) {
                if (city.value("name", "") != address.city.value_or("")) continue;
                for (const auto& area : city["AreaList"]) {
                    if (area.value("DisName", "") == address.area.value_or("")) return true;
                }
            }
        }
        return false;
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        // Names come in list order, so a comparison against a vector checks order as well as
        // content.
        for (const auto& row : picker()->locationArray()) names.push_back(row->member()->name);
        return names;
    }
    // Lets the simulated kit answer everything in flight.
    void settle() {
        // Ten steps of 0.5 give five seconds of simulated time for the kit's replies and the UI's
        // animations.
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
    }

    std::unique_ptr<sandbox::Server> server;
};

TEST_F(LocationPickerSandboxTest, TheNearestPlaceIsListedAndConfirmedWithItsRegion) {
    openPicker();
    settle();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"保俶汽车配件店"}));
    // The right bar item is the confirm button. Its result reaches host->results once the kit has
    // answered.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    settle();
    ASSERT_EQ(host->results.size(), 1u);
    const auto& r = host->results[0];
    EXPECT_EQ(r.address.province, "浙江省");
    EXPECT_EQ(r.address.city, "杭州市");
    EXPECT_EQ(r.address.area, "西湖区");
    EXPECT_EQ(r.address.detailAddress, "保俶汽车配件店");
    // Coordinates come back as strings with six decimals.
    EXPECT_EQ(r.localLatitude, "30.271800");
    EXPECT_EQ(r.localLongitude, "120.154300");
    EXPECT_TRUE(inRegionTree(r.address));
    // The picker is no longer presented once the result is delivered.
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(LocationPickerSandboxTest, APlaceOfAnotherCityFoundBySearchIsConfirmed) {
    openPicker();
    settle();
    // Tapping the search bar's text pushes the search screen. The typed text then goes to its
    // field.
    ASSERT_TRUE(driver->tap(platform::testing::by::text("搜索地点")));
    settle();
    ASSERT_TRUE(driver->typeText("鼓楼广场"));
    settle();
    // The row is picked by its text, not by its index.
    ASSERT_TRUE(driver->selectRow(platform::testing::by::type<ui::TableView>(), "鼓楼广场"));
    settle();
    // After the pick, the picker's list holds only the picked place.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"鼓楼广场"}));
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    settle();
    ASSERT_EQ(host->results.size(), 1u);
    const auto& r = host->results[0];
    EXPECT_EQ(r.address.province, "江苏省");
    EXPECT_EQ(r.address.city, "南京市");
    EXPECT_EQ(r.address.area, "鼓楼区");
    EXPECT_EQ(r.address.detailAddress, "鼓楼广场");
    EXPECT_EQ(r.localLatitude, "32.058800");
    EXPECT_EQ(r.localLongitude, "118.779700");
    EXPECT_TRUE(inRegionTree(r.address));
}

}  // namespace
}  // namespace pickertest
