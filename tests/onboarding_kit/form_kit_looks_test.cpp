// How the kit's pieces look on the test screen, with their colours, fonts and radii: a shipped form
// with its header and agreement strip, and the two pickers open over it.
#include <memory>

#include <gtest/gtest.h>

#include "form_kit_fixture.h"
#include "platform/testing/driver.h"

namespace {

namespace by = platform::testing::by;
using testsupport::makeRow;
using testsupport::oneSection;

// Renders whole screens and compares them with stored goldens in the styled mode, where colours,
// fonts and radii count.
class FormKitLooksTest : public testsupport::FormKitTest {};

TEST_F(FormKitLooksTest, TheGeneralShopForm) {
    // Loads the shipped form list and gives every multi-choice row a preset choice, so the goldens
    // show a selected option.
    auto sections = onboarding_kit::readFormList("NewBussiness.plist");
    ASSERT_FALSE(sections.empty());
    for (auto& section : sections) {
        for (auto& row : section->items) {
            if (row->type == "7") row->selectedTitle = "水果店";
        }
    }
    open(sections);
    EXPECT_TRUE(screenMatchesGolden("top", testsupport::kStyled));
    // The second golden needs the table scrolled to its end, where the footer strip sits.
    ASSERT_TRUE(driver->scrollToEnd(screen->table)) << "the form does not scroll";
    EXPECT_TRUE(screenMatchesGolden("end", testsupport::kStyled));
}

TEST_F(FormKitLooksTest, TheOpenPickers) {
    open(oneSection({makeRow("5", "所在地区：", [](auto& r) { r.placeHolder = "请选择所在地区"; })}));
    // These text entries fill the pop-up opened by the middle button. Advancing 0.4 lets the
    // pop-up appear before the capture, and one entry is tapped afterwards.
    screen->popTexts = {std::string("月结"), std::string("周结")};
    ASSERT_TRUE(driver->tap(by::text(testsupport::kOpenTextsPop)));
    driver->advance(0.4);
    EXPECT_TRUE(screenMatchesGolden("pop_up", testsupport::kStyled));
    ASSERT_TRUE(driver->tap(by::text("月结")));
    driver->advance(0.4);

    // One province holding one city fills the region picker, which the third bottom button opens.
    RegionMember guangdong;
    guangdong.name = "广东省";
    guangdong.ProID = "44";
    RegionCity shenzhen;
    shenzhen.name = "深圳市";
    shenzhen.CityID = "4403";
    guangdong.CityList = {shenzhen};
    *screen->provinces = {guangdong};
    ASSERT_TRUE(driver->tap(by::text(testsupport::kOpenRegionPicker)));
    driver->advance(0.5);
    EXPECT_TRUE(screenMatchesGolden("region_picker", testsupport::kStyled));
    ASSERT_TRUE(driver->tap(by::text("完成")));
    driver->advance(0.5);
}

}  // namespace
