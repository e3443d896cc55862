// Wheel picker (clamping reloads, silent programmatic selection), toolbar item layout, and the
// badge's size from the text metrics.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/wheel_picker.h"
#include "support/environment_fixture.h"

namespace ui = platform::ui;
using platform::Rect;

namespace {

// Province → city wheels over a table the test edits.
class Regions : public ui::WheelPickerDataSource, public ui::WheelPickerDelegate {
public:
    // Province rows index this table and each inner list holds that province's cities; tests edit
    // it and then reload the picker.
    std::vector<std::vector<std::string>> cities{{"A1", "A2", "A3"}, {"B1"}};
    // Each user selection the delegate hears, as a (row, component) pair.
    std::vector<std::pair<int, int>> picks;

    int numberOfComponents(ui::WheelPicker&) override { return 2; }
    int numberOfRows(ui::WheelPicker& picker, int component) override {
        if (component == 0) return static_cast<int>(cities.size());
        // The city count depends on the province wheel's selection; a selection of -1 or one past
        // the table gives zero rows.
        int province = picker.selectedRow(0);
        return province < 0 || province >= static_cast<int>(cities.size()) ? 0 : static_cast<int>(cities[province].size());
    }
    std::optional<std::string> titleForRow(ui::WheelPicker& picker, int row, int component) override {
        if (component == 0) return "P" + std::to_string(row);
        // Indexes the table directly, so it relies on the picker asking only for rows within the
        // count numberOfRows gave for the current province.
        return cities[picker.selectedRow(0)][row];
    }
    void didSelectRow(ui::WheelPicker& picker, int row, int component) override {
        picks.push_back({row, component});
        // A new province puts the city wheel back on row 0 and then reloads it, so its row count
        // and titles follow the new province.
        if (component == 0) {
            picker.selectRow(0, 1, true);
            picker.reloadComponent(1);
        }
    }
};

class ScrollControlsTest : public testsupport::EnvironmentTest {};

TEST_F(ScrollControlsTest, WheelPickerClampsOnReloadAndSelectsSilentlyInCode) {
    auto regions = std::make_shared<Regions>();
    auto picker = ui::make<ui::WheelPicker>();
    picker->setDataSource(regions);
    picker->setDelegate(regions);
    ASSERT_EQ(picker->numberOfComponents(), 2);
    // With province row 0 selected, the city wheel shows A1 to A3.
    EXPECT_EQ(picker->numberOfRows(1), 3);
    EXPECT_EQ(picker->selectedTitle(1), "A1");

    picker->selectRow(2, 1);
    EXPECT_EQ(picker->selectedRow(1), 2);
    // A row past the end is clamped rather than refused: row 9 of three rows lands on row 2.
    picker->selectRow(9, 1);
    EXPECT_EQ(picker->selectedRow(1), 2) << "clamped to the last row";
    EXPECT_TRUE(regions->picks.empty()) << "programmatic selection calls no delegate";

    regions->cities[0] = {"A1", "A2"};
    picker->reloadAllComponents();
    // The city list shrank from three to two, so the selected row 2 is clamped to 1.
    EXPECT_EQ(picker->selectedRow(1), 1) << "a reload keeps the selection within the rows";
    regions->cities[0].clear();
    picker->reloadComponent(1);
    EXPECT_EQ(picker->selectedRow(1), -1) << "no rows: nothing selected";
    EXPECT_EQ(picker->selectedTitle(1), "");

    // The user turns the first wheel: the delegate hears it once and resets the second wheel.
    EXPECT_TRUE(picker->userSelectRow(1, 0));
    EXPECT_EQ(regions->picks, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(picker->numberOfRows(1), 1);
    EXPECT_EQ(picker->selectedRow(1), 0);
    EXPECT_EQ(picker->selectedTitle(1), "B1");
    // userSelectRow returns false for a row past the province count or for a component the picker
    // lacks, and then calls no delegate.
    EXPECT_FALSE(picker->userSelectRow(5, 0));
    EXPECT_FALSE(picker->userSelectRow(0, 2));
    EXPECT_EQ(regions->picks.size(), 1u);

    // A picker with no data source has no components, and selectedRow answers -1.
    auto empty = ui::make<ui::WheelPicker>();
    EXPECT_EQ(empty->numberOfComponents(), 0);
    EXPECT_EQ(empty->selectedRow(0), -1);
}

TEST_F(ScrollControlsTest, ToolbarPlacesCustomViewsAroundAFlexibleSpace) {
    auto toolbar = ui::make<ui::Toolbar>(Rect(0, 0, 320, 38));
    toolbar->setBarTintColor(platform::Color::rgb255(0xf5, 0xf5, 0xf5));
    auto cancel = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(0, 0, 60, 38));
    auto done = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(0, 0, 60, 38));
    toolbar->setItems({ui::BarItem::withCustomView(cancel), ui::BarItem::flexibleSpace(),
                       ui::BarItem::withCustomView(done)});
    // Custom views become subviews of the toolbar and keep their own sizes; the outer items sit 16
    // points in from each edge, the flexible space taking the rest, so done starts at 320 − 16 −
    // 60 = 244.
    EXPECT_EQ(cancel->superview(), toolbar);
    EXPECT_EQ(cancel->frame(), Rect(16, 0, 60, 38));
    EXPECT_EQ(done->frame(), Rect(320 - 16 - 60, 0, 60, 38));
    // The bar tint shows up as the toolbar's background colour.
    EXPECT_EQ(toolbar->backgroundColor(), platform::Color::rgb255(0xf5, 0xf5, 0xf5));

    // A titled item gets a button whose tap presses the item.
    int pressed = 0;
    auto item = ui::BarItem::withTitle("OK", ui::BarItem::Style::Done, [&](ui::BarItem&) { ++pressed; });
    toolbar->setItems({ui::BarItem::fixedSpace(20), item});
    // viewForItem gives the view the toolbar made for a titled item; the cast checks that it is a
    // button.
    auto button = std::dynamic_pointer_cast<ui::Button>(toolbar->viewForItem(*item));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(cancel->superview(), nullptr) << "items replaced: their views leave";
    // The fixed space of 20 follows the 16-point margin, so the button starts at 36.
    EXPECT_EQ(button->frame().x(), 16 + 20);
    button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(pressed, 1);
}

TEST_F(ScrollControlsTest, BadgeSitsOnTheTopRightCornerSizedByTheMetrics) {
    auto icon = ui::make<ui::Button>(ui::ButtonType::Custom, Rect(20, 15, 45, 45));
    // A second attach on the same icon returns the badge the first one made.
    auto badge = ui::BadgeView::attach(icon);
    EXPECT_EQ(ui::BadgeView::attach(icon), badge) << "one badge per view";
    badge->setStrokeWidth(1);
    platform::Font font = badge->font();
    // Badge height is the font's line height plus 4; width is the text width plus padding on both
    // sides, never less than the height, so a one-digit badge is at least as wide as it is tall.
    double height = font.lineHeight() + 4;

    for (const std::string text : {"3", "250", "12345"}) {
        SCOPED_TRACE(text);
        badge->setText(text);
        double width = std::max(height, environment().textMetrics().width(text, font) + 2 * ui::BadgeView::kPadding);
        EXPECT_DOUBLE_EQ(badge->frame().width(), width);
        EXPECT_DOUBLE_EQ(badge->frame().height(), height);
        // The badge's centre sits on the icon's top-right corner in the icon's own coordinates: x
        // is the icon's width, 45, and y is 0.
        EXPECT_DOUBLE_EQ(badge->center().x, 45);
        EXPECT_DOUBLE_EQ(badge->center().y, 0);
        EXPECT_EQ(badge->textLabel()->text(), text);
    }
    EXPECT_EQ(badge->strokeWidth(), 1);
    // The badge takes no touches, so taps on it go to the icon.
    EXPECT_FALSE(badge->isUserInteractionEnabled()) << "taps reach the icon under it";
    badge->setHidden(true);
    EXPECT_TRUE(ui::BadgeView::of(*icon)->isHidden());

    // The corner follows a resized view.
    icon->setFrame(Rect(20, 15, 60, 45));
    // Widening the icon to 60 moves the centre to x = 60 without another setText.
    EXPECT_DOUBLE_EQ(badge->center().x, 60);
}

}  // namespace
