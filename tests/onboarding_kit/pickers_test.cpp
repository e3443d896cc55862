// The pop-up list and the region picker, opened from the kit's test screen and driven like a user
// on the virtual clock.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_kit_fixture.h"
#include "onboarding_kit/pickers/city_change_picker.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "platform/base/environment.h"
#include "platform/testing/driver.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard_avoidance.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/wheel_picker.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using testsupport::describeChoice;
using testsupport::makeRow;
using testsupport::oneSection;

// These builders fill only the name and id of each level and leave the other fields at their
// defaults.
RegionArea area(std::string name, std::string id) {
    RegionArea made;
    made.DisName = std::move(name);
    made.Id = std::move(id);
    return made;
}

RegionCity city(std::string name, std::string id, std::vector<RegionArea> areas = {}) {
    RegionCity made;
    made.name = std::move(name);
    made.CityID = std::move(id);
    made.AreaList = std::move(areas);
    return made;
}

RegionMember province(std::string name, std::string id, std::vector<RegionCity> cities = {}) {
    RegionMember made;
    made.name = std::move(name);
    made.ProID = std::move(id);
    made.CityList = std::move(cities);
    return made;
}

// A province with districts, one whose first city has none, one without cities, one whose city has
// no name.
std::vector<RegionMember> regionTree() {
    return {province("广东省", "44",
                     {city("深圳市", "4403", {area("南山区", "440305"), area("福田区", "440304")}),
                      city("东莞市", "4419")}),
            province("北京市", "11", {city("北京市", "1101", {area("东城区", "110101")})}),
            province("海南省", "46"),
            province("空城省", "99", {city("", "9901", {area("甲区", "990101")})})};
}

// Each test starts on the kit's form screen with one region row. The screen logs each delegate
// call as a string in reports and keeps weak references to the last picker and the last pop-up.
class PickersTest : public testsupport::FormKitTest {
protected:
    void SetUp() override {
        FormKitTest::SetUp();
        open(oneSection({makeRow("5", "所在地区：")}));
    }
    // The tree and the wheel count must be on the screen before the tap, because the picker is
    // built from them on opening. Half a second lets the opening animation end.
    std::shared_ptr<CityChangePicker> openPicker(std::vector<RegionMember> tree, int wheels = 3) {
        *screen->provinces = std::move(tree);
        screen->pickerComponent = wheels;
        EXPECT_TRUE(driver->tap(by::text(testsupport::kOpenRegionPicker)));
        driver->advance(0.5);
        // lastPicker is weak, so a picker that has already closed comes back null.
        return screen->lastPicker.lock();
    }
    std::shared_ptr<SendPopView> openPop(const char* button) {
        EXPECT_TRUE(driver->tap(by::text(button)));
        driver->advance(0.4);
        return screen->lastPop.lock();
    }
    std::vector<std::string> rowTexts(SendPopView& pop) {
        std::vector<std::string> texts;
        // Reads section 0 row by row. A row without a cell becomes "?", so a missing cell shows up
        // in the comparison instead of shifting the later texts.
        for (int r = 0; r < pop.tableView()->numberOfRows(0); ++r) {
            auto shown = pop.tableView()->cellForRow({0, r});
            texts.push_back(shown ? shown->textLabel()->text() : "?");
        }
        return texts;
    }
};

// ---- Pop-up list --------------------------------------------------------------------------------

TEST_F(PickersTest, APopUpRowShowsTheTextOfItsElementsKind) {
    BussinessShopSort option;
    option.key = "1";
    option.value = "汽车维修";
    BussinessShopSort nameless;
    nameless.key = "2";
    ModuleModel module;
    module.moduleName = "休闲食品";
    // One element of each kind: a sort option shows its value, one without a value shows an empty
    // text, a module shows moduleName, a province and a city show their names, a string shows
    // itself, and "(null)" shows an empty text.
    screen->popRecords = {option, nameless, module, regionTree()[0], regionTree()[0].CityList[0], std::string("整车"),
                          std::string("(null)")};
    auto pop = openPop(testsupport::kOpenRecordsPop);
    ASSERT_TRUE(pop);
    EXPECT_EQ(rowTexts(*pop), (std::vector<std::string>{"汽车维修", "", "休闲食品", "广东省", "深圳市", "整车", ""}));
    EXPECT_EQ(pop->popTitle()->text(), "请选择类型:");
    // The pop-up fills the whole window.
    EXPECT_EQ(pop->frame(), window->bounds());
}

TEST_F(PickersTest, ARowTapReportsFirstThenThePopUpClosesAndIsFreed) {
    screen->popTexts = {std::string("月结"), std::string("周结")};
    screen->popTag = 1;
    auto pop = openPop(testsupport::kOpenTextsPop);
    ASSERT_TRUE(pop);
    // Only a weak reference is kept from here on, so its expiry later proves the pop-up frees
    // itself after closing.
    std::weak_ptr<SendPopView> weak = pop;
    pop.reset();

    ASSERT_TRUE(driver->tap(by::text("周结")));
    // The delegate report arrives during the tap, before the panel starts to close.
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"pop 周结 tag 1 shown"}));
    ASSERT_TRUE(screen->lastMember);
    EXPECT_EQ(std::get<std::string>(*screen->lastMember), "周结");
    // Closing: a second tap is refused while the panel animates.
    EXPECT_FALSE(driver->tap(by::text("月结")));
    EXPECT_FALSE(weak.expired());
    // 0.2 seconds of the closing animation plus a pump release the pop-up. The report count stays
    // at one because the refused tap added nothing.
    driver->advance(0.2);
    driver->pump();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(screen->reports.size(), 1u);
}

TEST_F(PickersTest, TheBackgroundClosesWithoutAReportAndAnEmptyListOnlyThatWay) {
    auto pop = openPop(testsupport::kOpenTextsPop);
    ASSERT_TRUE(pop);
    // With no texts the list has no rows, so the background is the only way to close it.
    EXPECT_EQ(pop->tableView()->numberOfRows(0), 0);
    std::weak_ptr<SendPopView> weak = pop;
    auto panel = pop->contentView();
    pop.reset();
    // A tap at a point inside the panel must land, yet the pop-up must still be alive a full
    // second later.
    ASSERT_TRUE(driver->tapAt(panel->convertPointTo(platform::Point{50, 200}, nullptr))) << "the panel takes no tap";
    driver->advance(1);
    EXPECT_FALSE(weak.expired());

    // (10, 100) lies on the background outside the panel, so this tap closes the pop-up without
    // any report.
    ASSERT_TRUE(driver->tapAt({10, 100}));
    driver->advance(0.4);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(screen->reports.empty());
}

TEST_F(PickersTest, ADelegateThatImplementsNothingStillCloses) {
    // A bare SendPopViewDelegate answers nothing. A row tap must still close and free the pop-up,
    // and it adds no report.
    auto silent = std::make_shared<SendPopViewDelegate>();
    screen->popDelegate = silent;
    screen->popTexts = {std::string("整车")};
    std::weak_ptr<SendPopView> weak = openPop(testsupport::kOpenTextsPop);
    ASSERT_TRUE(driver->tap(by::text("整车")));
    driver->advance(0.4);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(screen->reports.empty());
}

TEST_F(PickersTest, OpeningFadesInThenSpringsThePanel) {
    screen->popTexts = {std::string("整车")};
    ASSERT_TRUE(driver->tap(by::text(testsupport::kOpenTextsPop)));
    // Nothing is advanced yet, so the starting state is read before any animation has run.
    auto pop = screen->lastPop.lock();
    ASSERT_TRUE(pop);
    // The panel starts fully transparent and scaled to a tenth.
    EXPECT_DOUBLE_EQ(pop->contentView()->alpha(), 0);
    EXPECT_EQ(pop->contentView()->transform(), platform::AffineTransform::scale(0.1, 0.1));
    auto& animations = environment().get<ui::Animations>();
    // The first animation is a 0.1 second alpha fade on the pop-up view itself.
    auto fade = animations.lastViewAnimation();
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration, 0.1);
    ASSERT_TRUE(fade->change(pop.get(), "alpha"));

    // Advancing exactly the fade's length starts a second animation: a 0.3 second ease-in spring
    // with damping and velocity 0.8 that returns the panel transform to identity.
    driver->advance(0.1);
    auto spring = animations.lastViewAnimation();
    ASSERT_NE(spring, fade);
    EXPECT_DOUBLE_EQ(spring->duration, 0.3);
    EXPECT_EQ(spring->springDamping, 0.8);
    EXPECT_EQ(spring->springVelocity, 0.8);
    EXPECT_EQ(spring->options.curve, ui::AnimationCurve::EaseIn);
    EXPECT_TRUE(spring->change(pop->contentView().get(), "transform"));
    driver->advance(0.3);
    EXPECT_DOUBLE_EQ(pop->contentView()->alpha(), 1);
    EXPECT_TRUE(pop->contentView()->transform().isIdentity());
    // By default the pop-up has no search bar.
    EXPECT_FALSE(pop->hasShowSearchBar());
    EXPECT_FALSE(pop->searchBar());
}

TEST_F(PickersTest, TheSearchBarStaysOffUntilSwitchedOnThenReportsItsText) {
    screen->popTexts = {std::string("整车")};
    auto pop = openPop(testsupport::kOpenTextsPop);
    ASSERT_TRUE(pop);
    // Setting the flag to false again builds nothing. Only true creates the bar, which is there
    // after a pump.
    pop->setHasShowSearchBar(false);
    EXPECT_FALSE(pop->searchBar());
    pop->setHasShowSearchBar(true);
    driver->pump();
    auto bar = pop->searchBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->placeholder(), kSendPopSearchPlaceholder);
    // The bar is registered for keyboard avoidance and sits 10 points below the title's bottom
    // edge. The table starts at the bar's bottom edge.
    EXPECT_TRUE(environment().get<ui::KeyboardAvoidance>().isRegistered(bar.get()));
    EXPECT_DOUBLE_EQ(bar->frame().origin.y, pop->popTitle()->frame().maxY() + 10);
    EXPECT_DOUBLE_EQ(pop->tableView()->frame().origin.y, bar->frame().maxY());
    // Each typed text is forwarded to the screen as a search report.
    ASSERT_TRUE(driver->typeText(bar, "整"));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"search 整"}));
    // Editing must end on request before the background tap closes the pop-up.
    ASSERT_TRUE(driver->endEditing(true)) << "the keyboard stays up";
    ASSERT_TRUE(driver->tapAt({10, 100}));
    driver->advance(0.4);
}

// ---- Region picker ------------------------------------------------------------------------------

TEST_F(PickersTest, TheFirstChoiceIsReportedAtOnce) {
    struct Case {
        const char* name;
        std::vector<RegionMember> tree;
        int wheels;
        std::string reported;
    };
    // Reports hold only the levels that exist. Two wheels drop the district keys, a first city
    // without districts drops them too, and an empty tree reports {}.
    const Case cases[] = {
        {"three wheels", regionTree(), 3,
         "{area=南山区,areaId=440305,city=深圳市,cityId=4403,province=广东省,provinceId=44}"},
        {"two wheels", regionTree(), 2, "{city=深圳市,cityId=4403,province=广东省,provinceId=44}"},
        {"first city without districts", {province("广东省", "44", {city("东莞市", "4419")})}, 3,
         "{city=东莞市,cityId=4419,province=广东省,provinceId=44}"},
        {"an empty list", {}, 3, "{}"},
    };
    // Each case resets reports and closes its picker with 完成, so the next case starts with nothing
    // open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        screen->reports.clear();
        auto picker = openPicker(c.tree, c.wheels);
        ASSERT_TRUE(picker);
        EXPECT_EQ(screen->reports, (std::vector<std::string>{"region " + c.reported}));
        EXPECT_EQ(picker->cityPicker()->numberOfComponents(), c.wheels);
        if (c.tree.empty()) {
            // With an empty tree, every wheel has zero rows.
            for (int wheel = 0; wheel < 3; ++wheel) EXPECT_EQ(picker->cityPicker()->numberOfRows(wheel), 0);
        } else {
            EXPECT_EQ(picker->cityPicker()->selectedTitle(0), "广东省");
        }
        ASSERT_TRUE(driver->tap(by::text("完成")));
        driver->advance(0.5);
    }
}

TEST_F(PickersTest, AWheelChangeResetsTheWheelsBelowAndRebuildsTheChoice) {
    auto picker = openPicker(regionTree());
    ASSERT_TRUE(picker);
    auto wheels = picker->cityPicker();
    // Picking 福田区 and then 北京市 shows that a province change moves the city and district wheels
    // back to row 0.
    ASSERT_TRUE(driver->pickWheel(wheels, 2, "福田区"));
    ASSERT_TRUE(driver->pickWheel(wheels, 0, "北京市"));
    EXPECT_EQ(wheels->selectedRow(1), 0);
    EXPECT_EQ(wheels->selectedRow(2), 0);
    EXPECT_EQ(wheels->selectedTitle(2), "东城区");
    ASSERT_TRUE(driver->pickWheel(wheels, 0, "广东省"));
    ASSERT_TRUE(driver->pickWheel(wheels, 1, "东莞市"));
    // Mend: a missing level takes its keys and those below with it.
    ASSERT_TRUE(driver->pickWheel(wheels, 0, "广东省"));
    ASSERT_TRUE(driver->pickWheel(wheels, 2, "福田区"));
    ASSERT_TRUE(driver->pickWheel(wheels, 0, "海南省"));
    ASSERT_TRUE(driver->pickWheel(wheels, 0, "空城省"));
    EXPECT_EQ(wheels->titleForRow(5, 0), "");
    // The first entry is the report made on opening, and each pick adds one more. Picking 广东省
    // again while 东莞市 is shown still resets to 深圳市 and 南山区 (entry 6). 海南省 has no cities, so only
    // province keys remain. 空城省's only city has an empty name, so its city keys are dropped while
    // its district keys stay.
    const std::vector<std::string> expected = {
        "region {area=南山区,areaId=440305,city=深圳市,cityId=4403,province=广东省,provinceId=44}",
        "region {area=福田区,areaId=440304,city=深圳市,cityId=4403,province=广东省,provinceId=44}",
        "region {area=东城区,areaId=110101,city=北京市,cityId=1101,province=北京市,provinceId=11}",
        "region {area=南山区,areaId=440305,city=深圳市,cityId=4403,province=广东省,provinceId=44}",
        "region {city=东莞市,cityId=4419,province=广东省,provinceId=44}",
        "region {area=南山区,areaId=440305,city=深圳市,cityId=4403,province=广东省,provinceId=44}",
        "region {area=福田区,areaId=440304,city=深圳市,cityId=4403,province=广东省,provinceId=44}",
        "region {province=海南省,provinceId=46}",
        "region {area=甲区,areaId=990101,province=空城省,provinceId=99}",
    };
    EXPECT_EQ(screen->reports, expected);
}

TEST_F(PickersTest, ASecondListKeepsNothingOfTheFirstAndReportsAreCopies) {
    auto picker = openPicker(regionTree());
    ASSERT_TRUE(picker);
    // handed keeps the dictionaries passed to the screen. Editing the last one must not leak into
    // the next report, which still says 广东省.
    screen->handed.back()["province"] = "改过";
    ASSERT_TRUE(driver->pickWheel(picker->cityPicker(), 1, "东莞市"));
    EXPECT_EQ(describeChoice(screen->handed.back()), "{city=东莞市,cityId=4419,province=广东省,provinceId=44}");

    RegionMember nameOnly;
    nameOnly.name = "上海市";
    // A new list replaces the old one completely and is reported at once. A province with only a
    // name gives only the province key, with no id.
    picker->setModelArrays(std::make_shared<std::vector<RegionMember>>(std::vector<RegionMember>{nameOnly}));
    EXPECT_EQ(screen->reports.back(), "region {province=上海市}");
    EXPECT_EQ(describeChoice(picker->provinceDict()), "{province=上海市}");
}

TEST_F(PickersTest, TheThreeWaysToCloseReportInTheirOrderAndFreeThePicker) {
    struct Case {
        const char* name;
        std::function<bool(platform::testing::Driver&)> close;
        std::string report;
    };
    const std::string choice = "{area=南山区,areaId=440305,city=深圳市,cityId=4403,province=广东省,provinceId=44}";
    // The two buttons report while the picker is closing. A background tap reports done while the
    // report still marks the picker as open.
    const Case cases[] = {
        {"完成", [](auto& d) { return bool(d.tap(by::text("完成"))); }, "done " + choice + " closing"},
        {"取消", [](auto& d) { return bool(d.tap(by::text("取消"))); }, "cancel " + choice + " closing"},
        {"background", [](auto& d) { return bool(d.tapAt({187, 200})); }, "done " + choice + " open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::weak_ptr<CityChangePicker> weak = openPicker(regionTree());
        ASSERT_FALSE(weak.expired());
        EXPECT_DOUBLE_EQ(weak.lock()->alpha(), 1);
        // Once open, the panel carries a translation of -238 in y.
        EXPECT_EQ(weak.lock()->pickerView()->transform(), platform::AffineTransform::translation(0, -238));
        screen->reports.clear();
        ASSERT_TRUE(c.close(*driver));
        EXPECT_EQ(screen->reports, (std::vector<std::string>{c.report}));
        // Closing takes 0.5 seconds. At 0.49 seconds the picker is still alive, and after the last
        // 0.01 seconds plus a pump it is freed.
        driver->advance(0.49);
        EXPECT_FALSE(weak.expired());
        driver->advance(0.01);
        driver->pump();
        EXPECT_TRUE(weak.expired());
    }
}

// Where the views sit and how they look is in FormKitLooksTest's golden of the open picker.
TEST_F(PickersTest, ASecondAddDoesNotMoveThePanel) {
    auto picker = openPicker(regionTree());
    ASSERT_TRUE(picker);
    const double height = screen->view()->bounds().size.height;
    // The panel is 375 wide and 238 high, placed at the bottom of the screen's view. A second
    // addToView leaves this frame unchanged.
    EXPECT_EQ(picker->pickerView()->frame(), (platform::Rect{0, height - 238, 375, 238}));
    picker->addToView(screen->view());
    EXPECT_EQ(picker->pickerView()->frame(), (platform::Rect{0, height - 238, 375, 238}));
    // Cancel closes the picker, so the test ends with nothing open.
    ASSERT_TRUE(driver->tap(by::text("取消")));
    driver->advance(0.5);
}

}  // namespace
