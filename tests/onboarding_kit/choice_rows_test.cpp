// The choice, location and photo rows, the avatar header and the agreement strip on the test screen.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/helpers/color_helpers.h"
#include "form_kit_fixture.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "onboarding_kit/form_cells/protocol_view.h"
#include "platform/testing/driver.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using testsupport::makeRow;
using testsupport::oneSection;

// Fixture for the choice, location and photo rows, the header and the agreement strip. Each test
// opens the test screen with one section built by makeRow, so every row starts enabled and
// tappable.
class ChoiceRowsTest : public testsupport::FormKitTest {
protected:
    // Returns a multi-choice row's button titles in option order, with an untitled button giving
    // an empty string. With selectedOnly set it keeps just the selected buttons, so tests can
    // check either the whole option list or the current choice.
    std::vector<std::string> titles(const MVBussinessSortMoreCell& row, bool selectedOnly) {
        std::vector<std::string> shown;
        for (auto& button : row.btns()) {
            if (!selectedOnly || button->isSelected()) shown.push_back(button->currentTitle().value_or(""));
        }
        return shown;
    }
};

// ---- Picker row ---------------------------------------------------------------------------------

TEST_F(ChoiceRowsTest, APickerRowShowsItsValueAndArrowAndReportsOnlyTaps) {
    // Three picker rows: the first has a tag, a placeholder and the more-arrow, the second is not
    // selectable, and the third is disabled.
    open(oneSection({makeRow("5", "所在地区：", [](auto& r) {
                         r.tag = "115";
                         r.placeHolder = "请选择所在地区";
                         r.hasMoreArrow = true;
                     }),
                     makeRow("5", "类别：", [](auto& r) {
                         r.inputText = "汽车维修";
                         r.hasSelected = false;
                     }),
                     makeRow("5", "类型：", [](auto& r) { r.enable = false; })}));
    auto region = cell<MVBussinessSelectedCell>(0, 0);
    // hasMoreArrow picks the grey more-arrow image; a row without it gets the slide image, as the
    // second row shows.
    EXPECT_EQ(region->rightArrow()->imageName(), "rightArrow_gray_more");
    EXPECT_EQ(region->textField()->placeholder(), "请选择所在地区");
    EXPECT_EQ(cell<MVBussinessSelectedCell>(0, 1)->rightArrow()->imageName(), "slide");
    EXPECT_EQ(cell<MVBussinessSelectedCell>(0, 1)->textField()->text(), "汽车维修");

    // Only the first row passes a tap through, since hasSelected false and enable false each
    // refuse it. The single report carries the row's title and the tag its text field took from
    // the model.
    ASSERT_TRUE(driver->tap(region->selectedBtn()));
    EXPECT_FALSE(driver->tap(cell<MVBussinessSelectedCell>(0, 1)->selectedBtn()));
    EXPECT_FALSE(driver->tap(cell<MVBussinessSelectedCell>(0, 2)->selectedBtn()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"picker 所在地区： tag 115"}));
}

// ---- Multi-choice row ---------------------------------------------------------------------------

TEST_F(ChoiceRowsTest, FourOptionsMakeThreeColumnsAndASecondLine) {
    auto row = makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = "A,B,C,D"; });
    open(oneSection({row}));
    auto choice = cell<MVBussinessSortMoreCell>(0, 0);
    ASSERT_EQ(choice->btns().size(), 4u);
    const platform::Rect frames[] = {{95, 10, 82, 30}, {185, 10, 82, 30}, {275, 10, 82, 30}, {95, 50, 82, 30}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(choice->btns()[i]->frame(), frames[i]) << i;
    // Two lines of buttons give 90.5: 50.5 for the first line plus 40 for the second.
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 0}).size.height, 90.5);
    EXPECT_EQ(titles(*choice, false), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(ChoiceRowsTest, ButtonWidthFollowsTheScreenAndHeightTheOptionCount) {
    // The size is set before opening, so the cells lay out at a width of 320.
    ui::Screen::main().setSize({320, 568});
    open(oneSection({makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = "A,B,C"; }),
                     makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = ""; }),
                     makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = "1,2,3,4,5,6,7"; })}));
    auto choice = cell<MVBussinessSortMoreCell>(0, 0);
    // Width is (320 − 129) / 3 = 191 / 3 ≈ 63.67, and the third button starts two steps of 8 +
    // width past x 95.
    EXPECT_NEAR(choice->btns()[0]->frame().size.width, 63.67, 0.005);
    EXPECT_NEAR(choice->btns()[2]->frame().origin.x, 95 + 2 * (8 + 191.0 / 3), 1e-9);
    // Three options fit on one line (50.5). An empty placeHolder makes no buttons and gives 50.
    // Seven options need three lines: 50.5 + 2 × 40 = 130.5.
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 0}).size.height, 50.5);
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 1}).size.height, 50);
    EXPECT_TRUE(cell<MVBussinessSortMoreCell>(0, 1)->btns().empty());
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 2}).size.height, 130.5);
}

TEST_F(ChoiceRowsTest, TogglingReportsTheSelectedTitlesInOptionOrder) {
    auto row = makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = "A,B,C,D"; });
    open(oneSection({row}));
    // Reports list the selected titles in option order, not tap order: tapping C then A gives
    // "A,C", and clearing the last selection reports an empty string.
    ASSERT_TRUE(driver->tap(by::text("C").type<SortMoreBtn>()));
    ASSERT_TRUE(driver->tap(by::text("A").type<SortMoreBtn>()));
    ASSERT_TRUE(driver->tap(by::text("A").type<SortMoreBtn>()));
    ASSERT_TRUE(driver->tap(by::text("C").type<SortMoreBtn>()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"choose C", "choose A,C", "choose C", "choose "}));

    // A touch-down is enough; the selected button restyles itself.
    ASSERT_TRUE(driver->touchDown(by::text("B").type<SortMoreBtn>()));
    EXPECT_EQ(screen->reports.back(), "choose B");
    // The release only succeeds if the finger from the touch-down is still on the screen.
    EXPECT_TRUE(driver->release()) << "no finger to lift";
    auto b = cell<MVBussinessSortMoreCell>(0, 0)->btns()[1];
    // The selected option gets the f75b47 background and a white title, while the unselected first
    // option keeps a white background.
    EXPECT_EQ(b->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
    EXPECT_EQ(b->currentTitleColor(), platform::Color::white());
    EXPECT_EQ(cell<MVBussinessSortMoreCell>(0, 0)->btns()[0]->backgroundColor(), platform::Color::white());
}

// Each case opens a new screen whose selectedTitle presets the choice. Titles found among the
// options are selected, and titles that are not, such as X, are ignored without affecting the
// rest.
TEST_F(ChoiceRowsTest, SelectedTitlePreselectsAndAnEmptyOneKeepsTheUsersChoice) {
    struct Case {
        const char* selectedTitle;
        std::vector<std::string> selected;
    };
    const Case cases[] = {
        {"B", {"B"}}, {"B,D", {"B", "D"}}, {"X", {}}, {"A,X", {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selectedTitle);
        auto row = makeRow("7", "店铺类型：", [&](auto& r) {
            r.placeHolder = "A,B,C,D";
            r.selectedTitle = c.selectedTitle;
        });
        open(oneSection({row}));
        EXPECT_EQ(titles(*cell<MVBussinessSortMoreCell>(0, 0), true), c.selected);
        // Leaves the form and advances the driver by 1 before the next case pushes another screen.
        ASSERT_TRUE(driver->tapBack()) << "no way back from the form";
        driver->advance(1);
    }

    auto row = makeRow("7", "店铺类型：", [](auto& r) { r.placeHolder = "A,B,C,D"; });
    open(oneSection({row}));
    ASSERT_TRUE(driver->tap(by::text("D").type<SortMoreBtn>()));
    // The tap made the delegate write "D" into selectedTitle. Clearing it, changing the options
    // and reloading shows that the cell keeps its first four buttons and the user's D instead of
    // rebuilding from the model.
    row->selectedTitle.reset();
    row->placeHolder = "E,F";
    screen->table->reloadData();
    driver->pump();
    auto choice = cell<MVBussinessSortMoreCell>(0, 0);
    EXPECT_EQ(titles(*choice, false), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(titles(*choice, true), (std::vector<std::string>{"D"}));
}

// With hasSelected false the option buttons refuse taps, so nothing is reported and nothing is
// selected.
TEST_F(ChoiceRowsTest, OptionsRefuseTapsWithoutHasSelected) {
    open(oneSection({makeRow("7", "店铺类型：", [](auto& r) {
        r.placeHolder = "A,B";
        r.hasSelected = false;
    })}));
    EXPECT_FALSE(driver->tap(by::text("A").type<SortMoreBtn>()));
    EXPECT_TRUE(screen->reports.empty());
    EXPECT_TRUE(titles(*cell<MVBussinessSortMoreCell>(0, 0), true).empty());
}

// ---- Location row -------------------------------------------------------------------------------

TEST_F(ChoiceRowsTest, ALocationRowShowsPromptsGreyAndAddressesBlack) {
    // Only the three exact prompt texts are drawn in grey C9C9CE. An address, or a prompt with a
    // trailing space, is drawn in black, so the match is by exact string.
    struct Case {
        const char* text;
        bool grey;
    };
    const Case cases[] = {{"点击定位地址", true},
                          {"请选择详细地址", true},
                          {"点击定位发货地址", true},
                          {"深圳市南山区科技园", false},
                          {"请选择详细地址 ", false}};
    std::vector<std::shared_ptr<BussinessBaseModel>> rows;
    for (const auto& c : cases) rows.push_back(makeRow("2", "发货地址：", [&](auto& r) { r.inputText = c.text; }));
    // The sixth row sets hasDisable and is the only one expected to have an enabled location
    // button.
    rows.push_back(makeRow("2", "发货地址：", [](auto& r) { r.hasDisable = true; }));
    open(oneSection(rows));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        auto location = cell<MVBussinessLocationCell>(0, i);
        EXPECT_EQ(location->text()->textColor(),
                  cases[i].grey ? UIColorMy::colorFormHexRGB("C9C9CE") : platform::Color::black())
            << cases[i].text;
        EXPECT_FALSE(location->locationBtn()->isEnabled());
    }
    EXPECT_TRUE(cell<MVBussinessLocationCell>(0, 5)->locationBtn()->isEnabled());
    // The row itself is what the form reacts to.
    ASSERT_TRUE(driver->selectRow(screen->table, ui::IndexPath{0, 3}));
    // Location cells keep their selection style, so selecting one reaches didSelectRow and reports
    // its section and row.
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"row 0.3"}));
}

// ---- Photo row ----------------------------------------------------------------------------------

TEST_F(ChoiceRowsTest, PhotoButtonsLoadOnlyPlainPathsFromTheImageHost) {
    // The first row has one path starting with a single slash and one empty path. The other rows
    // hold paths starting with @, a dot or a double slash, or a full URL.
    open(oneSection({makeRow("4", "营业执照：", [](auto& r) {
                         r.image1Path = "/upload/images/licence.jpg";
                         r.image2Path = "";
                     }),
                     makeRow("4", "门头照片：", [](auto& r) {
                         r.image1Path = "@evil.example/x";
                         r.image2Path = ".evil.example/x";
                         r.image3Path = "//evil.example/x";
                     }),
                     makeRow("4", "店内照片：", [](auto& r) { r.image1Path = "https://evil.example/x"; })}));
    // Only the single-slash path is requested, joined onto the configured image host; none of the
    // other four paths produces a request.
    EXPECT_EQ(images->requestedURLs(), (std::vector<std::string>{std::string(testsupport::kTestImageHost) +
                                                                "/upload/images/licence.jpg"}));
    ASSERT_EQ(images->requests().size(), 1u);
    EXPECT_FALSE(images->requests()[0].placeholder);
    EXPECT_EQ(images->requests()[0].slot, ui::RemoteImageSlot::ButtonBackground);

    auto loaded = cell<MVBussinessImageCell>(0, 0);
    // The loaded button has no named background image because its picture comes from the image
    // source. The empty path and the unset third path show kAddPhotoImage.
    EXPECT_EQ(loaded->image1Btn()->backgroundImageNameForState(ui::ControlStates::Normal), "");
    EXPECT_EQ(loaded->image2Btn()->backgroundImageNameForState(ui::ControlStates::Normal), kAddPhotoImage);
    EXPECT_EQ(loaded->image3Btn()->backgroundImageNameForState(ui::ControlStates::Normal), kAddPhotoImage);
    // Rows 1 and 2 made no requests, so all their buttons keep the add-photo image.
    for (int r = 1; r < 3; ++r) {
        auto hostile = cell<MVBussinessImageCell>(0, r);
        for (auto& button : {hostile->image1Btn(), hostile->image2Btn(), hostile->image3Btn()}) {
            EXPECT_EQ(button->backgroundImageNameForState(ui::ControlStates::Normal), kAddPhotoImage);
        }
    }
}

TEST_F(ChoiceRowsTest, PhotoButtonsHideRefuseAndReportTheirTags) {
    open(oneSection({makeRow("4", "营业执照：", [](auto& r) { r.image3Hidden = true; }),
                     makeRow("4", "门头照片：", [](auto& r) { r.enable = false; })}));
    auto photos = cell<MVBussinessImageCell>(0, 0);
    EXPECT_FALSE(photos->image1Btn()->isHidden());
    EXPECT_TRUE(photos->image3Btn()->isHidden());
    // Visible buttons in an enabled row report their tags, 1 and 2. The hidden button and the
    // disabled row's button refuse the tap.
    ASSERT_TRUE(driver->tap(photos->image1Btn()));
    ASSERT_TRUE(driver->tap(photos->image2Btn()));
    EXPECT_FALSE(driver->tap(photos->image3Btn()));
    EXPECT_FALSE(driver->tap(cell<MVBussinessImageCell>(0, 1)->image1Btn()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"photo 营业执照： 1", "photo 营业执照： 2"}));
}

// ---- Header -------------------------------------------------------------------------------------

// Its frames and looks are in FormKitLooksTest's goldens.
TEST_F(ChoiceRowsTest, TheHeaderCentresTheAvatarAndReportsItsTap) {
    open(oneSection({makeRow("0", "店铺名称：")}));
    auto header = screen->header;
    EXPECT_EQ(header->photoName()->text(), "店铺头像设置(非必填)");
    EXPECT_EQ(header->logoImage()->currentImageName(), "camera");
    // The tap result is kept so that a failed tap prints its reason.
    auto tapped = driver->tap(header->logoImage());
    ASSERT_TRUE(tapped) << tapped.reason();
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"avatar logoImage"}));
}

// ---- Agreement strip ----------------------------------------------------------------------------

// Its frames and looks are in FormKitLooksTest's goldens.
TEST_F(ChoiceRowsTest, TheAgreementStripTicksRetitlesAndReports) {
    open(oneSection({makeRow("0", "店铺名称：")}));
    auto strip = screen->footer;
    // The strip opens ticked and shows the default protocol name.
    EXPECT_TRUE(strip->confrimBtn()->isSelected());
    EXPECT_EQ(strip->confrimBtn()->currentImageName(), "cart_xuanzhe_02");
    EXPECT_TRUE(driver->exists(by::text(kDefaultProtocolName)));

    // The tick toggles on touch-down and the report reads the new state, so unticking reports NO
    // right away. After release it shows cart_xuanzhe_01, and the next tap ticks it again and
    // reports YES.
    ASSERT_TRUE(driver->touchDown(strip->confrimBtn()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"tick NO"}));
    EXPECT_TRUE(driver->release()) << "no finger to lift";
    EXPECT_EQ(strip->confrimBtn()->currentImageName(), "cart_xuanzhe_01");
    ASSERT_TRUE(driver->tap(strip->confrimBtn()));

    // setProtocolName retitles the link button, and tapping the link reports that name.
    strip->setProtocolName("《批发商入驻协议》");
    EXPECT_EQ(strip->protocolLabel()->currentTitle(), "《批发商入驻协议》");
    ASSERT_TRUE(driver->tap(by::text("《批发商入驻协议》")));
    EXPECT_EQ(screen->reports,
              (std::vector<std::string>{"tick NO", "tick YES", "agreement 《批发商入驻协议》"}));

    // With an empty delegate the tick still toggles from ticked to unticked but reports nothing.
    // Once disabled, the button refuses the tap and keeps its state, so the three earlier reports
    // remain the only ones.
    strip->setDelegate({});
    ASSERT_TRUE(driver->tap(strip->confrimBtn()));
    EXPECT_FALSE(strip->confrimBtn()->isSelected());
    strip->confrimBtn()->setEnabled(false);
    EXPECT_FALSE(driver->tap(strip->confrimBtn()));
    EXPECT_FALSE(strip->confrimBtn()->isSelected());
    EXPECT_EQ(screen->reports.size(), 3u);
}

}  // namespace
