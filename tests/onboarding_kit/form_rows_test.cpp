// The kit's row views on the test screen, driven like a user: the shipped form lists, binding,
// input rules, Return, reports and the SMS count-down.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/sms_code.h"
#include "form_kit_fixture.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "onboarding_kit/form_cells/cell_types.h"
#include "onboarding_kit/form_cells/choice_cells.h"
#include "platform/testing/driver.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using testsupport::makeRow;
using testsupport::oneSection;

// Uses the FormKitTest fixture as it is; each test opens a form through open and drives it through
// driver.
class FormRowsTest : public testsupport::FormKitTest {};

// ---- Shipped lists ------------------------------------------------------------------------------

TEST_F(FormRowsTest, EachShippedListShowsTheRowViewAndHeightItsTypesAsk) {
    // Row view class and row height for each type the shipped lists use. at() throws for any other
    // type, so an unknown type in a shipped list fails the test.
    const std::map<std::string, std::pair<std::string, double>> byType = {
        {"0", {"MVBussinessCell", 50}},          {"1", {"MVBussinessCodeCell", 50}},
        {"2", {"MVBussinessLocationCell", 50}},  {"4", {"MVBussinessImageCell", 100}},
        {"5", {"MVBussinessSelectedCell", 50}},  {"6", {"MVBussinessTopTitleCell", 80}},
        {"7", {"MVBussinessSortMoreCell", 90.5}},
    };
    for (const char* list : {"ShopBussiness.plist", "NewBussiness.plist", "Wholesalers.plist"}) {
        SCOPED_TRACE(list);
        auto sections = onboarding_kit::readFormList(list);
        ASSERT_FALSE(sections.empty());
        open(sections);
        for (int s = 0; s < static_cast<int>(sections.size()); ++s) {
            for (int r = 0; r < static_cast<int>(sections[s]->items.size()); ++r) {
                const auto& row = *sections[s]->items[r];
                SCOPED_TRACE(row.title.value_or("?"));
                auto expected = byType.at(row.type.value_or(""));
                // Scrolls each row to the middle and pumps so the table holds a live cell for it;
                // the off-screen Return test shows cellForRow is empty for rows not on screen.
                screen->table->scrollToRow({s, r}, ui::TableViewScrollPosition::Middle, false);
                driver->pump();
                auto shown = screen->table->cellForRow({s, r});
                ASSERT_TRUE(shown);
                EXPECT_EQ(shown->className(), expected.first);
                // The reuse identifier must match the one reuseIdentifierForType gives for the
                // row's type.
                EXPECT_EQ(shown->reuseIdentifier(), onboarding_kit::reuseIdentifierForType(row.type));
                EXPECT_DOUBLE_EQ(screen->table->rectForRow({s, r}).size.height, expected.second);
            }
        }
        // Binding rows must not produce any report.
        EXPECT_TRUE(screen->reports.empty()) << "binding reported " << screen->reports.front();
        // Pops the form and advances a second so the next list opens on a fresh screen.
        ASSERT_TRUE(driver->tapBack()) << "no way back from the form";
        driver->advance(1);
    }
}

TEST_F(FormRowsTest, AnUnknownTypeTakesNoHeightAndTheRowsAfterItStillShow) {
    // Type "3", an empty type and a reset type are all unknown and sit between two type 0 rows.
    open(oneSection({makeRow("0", "店铺名称："), makeRow("3", "三号："), makeRow("", "空："),
                     makeRow("0", "负责人：", [](auto& r) { r.type.reset(); }), makeRow("0", "门牌号：")}));
    // The unknown types all get height 0, and the known rows keep 50.
    const double heights[] = {50, 0, 0, 0, 50};
    for (int r = 0; r < 5; ++r) EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, r}).size.height, heights[r]) << r;
    // The last row is still laid out after the three zero-height rows.
    EXPECT_TRUE(driver->find(by::text("门牌号：")));
}

TEST_F(FormRowsTest, ALocationRowGrowsWithALongAddress) {
    const std::string longAddress = "广东省深圳市南山区科技园南区高新南七道数字技术园一栋二层东侧二零五室";
    open(oneSection({makeRow("2", "发货地址：", [](auto& r) { r.inputText = "请选择详细地址"; }),
                     makeRow("2", "发货地址：", [&](auto& r) { r.inputText = longAddress; })}));
    // A short address keeps the base height of 50.
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 0}).size.height, 50);
    // 15-point characters in a 223-point label: 14 to a line, so 3 lines of 18.
    EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 1}).size.height, 30 + 3 * 18);
    // The label holds the whole address.
    EXPECT_EQ(cell<MVBussinessLocationCell>(0, 1)->text()->text(), longAddress);
}

// ---- Binding ------------------------------------------------------------------------------------

TEST_F(FormRowsTest, BindingFollowsTheRecord) {
    // Each case edits one type 0 row, then checks the cell bound to it.
    struct Case {
        const char* name;
        std::function<void(BussinessBaseModel&)> edit;
        std::function<void(MVBussinessCell&)> check;
    };
    const Case cases[] = {
        {"enabled", [](auto&) {},
         [](MVBussinessCell& c) {
             EXPECT_TRUE(c.textField()->isEnabled());
             EXPECT_TRUE(c.selectedBtn()->isEnabled());
         }},
        {"disabled", [](auto& r) { r.enable = false; },
         [](MVBussinessCell& c) {
             EXPECT_FALSE(c.textField()->isEnabled());
             EXPECT_FALSE(c.selectedBtn()->isEnabled());
         }},
        {"not tappable", [](auto& r) { r.hasSelected = false; },
         [](MVBussinessCell& c) { EXPECT_FALSE(c.selectedBtn()->isUserInteractionEnabled()); }},
        {"hairlines", [](auto& r) { r.topLineHidden = true; r.longBottomLineHidden = true; },
         [](MVBussinessCell& c) {
             EXPECT_TRUE(c.topLine()->isHidden());
             EXPECT_FALSE(c.bottomLine()->isHidden());
             EXPECT_TRUE(c.longBottomLine()->isHidden());
             // The short bottom hairline stays visible and is half a point high.
             EXPECT_DOUBLE_EQ(c.bottomLine()->frame().size.height, 0.5);
         }},
        {"number pad, Next", [](auto& r) { r.keyType = "num"; r.returnType = "next"; },
         [](MVBussinessCell& c) {
             EXPECT_EQ(c.textField()->keyboardType(), ui::KeyboardType::NumberPad);
             EXPECT_EQ(c.textField()->returnKeyType(), ui::ReturnKeyType::Next);
         }},
        {"ASCII, Done", [](auto& r) { r.keyType = "acc"; r.returnType = "done"; },
         [](MVBussinessCell& c) {
             EXPECT_EQ(c.textField()->keyboardType(), ui::KeyboardType::ASCIICapable);
             EXPECT_EQ(c.textField()->returnKeyType(), ui::ReturnKeyType::Done);
         }},
        {"other kinds", [](auto& r) { r.keyType = "NUM"; r.returnType = "go"; },
         [](MVBussinessCell& c) {
             // Key and return kinds match case-sensitively, so "NUM" and "go" fall back to
             // Default.
             EXPECT_EQ(c.textField()->keyboardType(), ui::KeyboardType::Default);
             EXPECT_EQ(c.textField()->returnKeyType(), ui::ReturnKeyType::Default);
         }},
        {"tag", [](auto& r) { r.tag = "12"; }, [](MVBussinessCell& c) { EXPECT_EQ(c.textField()->tag(), 12); }},
        {"tag 0", [](auto& r) { r.tag = "0"; }, [](MVBussinessCell& c) { EXPECT_EQ(c.textField()->tag(), 0); }},
        {"required", [](auto& r) { r.hasWrite = true; }, [](MVBussinessCell& c) { EXPECT_FALSE(c.tap()->isHidden()); }},
        {"not required", [](auto&) {}, [](MVBussinessCell& c) { EXPECT_TRUE(c.tap()->isHidden()); }},
        {"absent texts", [](auto& r) { r.title.reset(); r.placeHolder.reset(); r.inputText.reset(); },
         [](MVBussinessCell& c) {
             EXPECT_EQ(c.title()->text(), "");
             EXPECT_EQ(c.textField()->placeholder(), "");
             EXPECT_EQ(c.textField()->text(), "");
         }},
        {"(null) texts", [](auto& r) { r.title = "(null)"; r.placeHolder = "(null)"; r.inputText = "(null)"; },
         [](MVBussinessCell& c) {
             // The literal text "(null)" is shown as empty, just as an absent text is.
             EXPECT_EQ(c.title()->text(), "");
             EXPECT_EQ(c.textField()->placeholder(), "");
             EXPECT_EQ(c.textField()->text(), "");
         }},
        {"texts", [](auto& r) { r.placeHolder = "请输入店铺名称"; r.inputText = "老王汽配"; },
         [](MVBussinessCell& c) {
             EXPECT_EQ(c.title()->text(), "店铺名称：");
             EXPECT_EQ(c.textField()->placeholder(), "请输入店铺名称");
             EXPECT_EQ(c.textField()->text(), "老王汽配");
         }},
    };
    std::vector<std::shared_ptr<BussinessBaseModel>> rows;
    // One row per case, so row i is bound from case i's edit.
    for (const auto& c : cases) rows.push_back(makeRow("0", "店铺名称：", c.edit));
    open(oneSection(rows));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Scrolling before each check makes sure the cell for row i exists.
        screen->table->scrollToRow({0, i}, ui::TableViewScrollPosition::Middle, false);
        driver->pump();
        auto shown = cell<MVBussinessCell>(0, i);
        ASSERT_TRUE(shown);
        cases[i].check(*shown);
    }
    EXPECT_TRUE(screen->reports.empty());
}

TEST_F(FormRowsTest, AnEmptyTagKeepsTheFieldsTagAndATappableButtonReports) {
    auto row = makeRow("0", "店铺名称：", [](auto& r) { r.tag = "7"; });
    open(oneSection({row}));
    auto shown = cell<MVBussinessCell>(0, 0);
    // An empty tag and then an absent tag both leave the field's earlier tag 7 in place rather
    // than setting it to 0.
    row->tag = "";
    shown->setModel(row);
    EXPECT_EQ(shown->textField()->tag(), 7);
    row->tag.reset();
    shown->setModel(row);
    EXPECT_EQ(shown->textField()->tag(), 7);

    // A tap on a tappable button reports once with the row's title.
    ASSERT_TRUE(driver->tap(shown->selectedBtn()));
    row->hasSelected = false;
    shown->setModel(row);
    // Once hasSelected is false the tap is refused, so only the first tap shows in the reports.
    EXPECT_FALSE(driver->tap(shown->selectedBtn()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"tapButton 店铺名称："}));
}

TEST_F(FormRowsTest, TheCodeRowShowsItsButtonByItsOwnFlag) {
    open(oneSection({makeRow("1", "验证码：", [](auto& r) { r.hasDisable = true; }),
                     makeRow("1", "验证码：", [](auto& r) {
                         r.enable = false;
                         r.hasDisable = true;
                         r.codeNum = kGetCodeTitle;
                     }),
                     makeRow("1", "验证码：", [](auto& r) { r.codeNum = "(null)"; })}));
    auto absent = cell<MVBussinessCodeCell>(0, 0);
    // With no codeNum the button title is the literal "(null)", and hasDisable true keeps the
    // button enabled.
    EXPECT_EQ(absent->codeBtn()->titleForState(ui::ControlStates::Normal), "(null)");
    EXPECT_TRUE(absent->codeBtn()->isEnabled());
    EXPECT_EQ(cell<MVBussinessCodeCell>(0, 2)->codeBtn()->titleForState(ui::ControlStates::Normal), "(null)");
    // Row 2 never sets hasDisable, so its button is disabled; the button follows hasDisable, not
    // enable.
    EXPECT_FALSE(cell<MVBussinessCodeCell>(0, 2)->codeBtn()->isEnabled());

    // Read-only field, working button.
    auto locked = cell<MVBussinessCodeCell>(0, 1);
    // enable false makes the field refuse typing while its code button still taps and reports.
    EXPECT_FALSE(driver->typeText(locked->textField(), "1"));
    EXPECT_EQ(locked->textField()->text(), "");
    ASSERT_TRUE(driver->tap(locked->codeBtn()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"codeButton 验证码："}));
}

// ---- Input rules --------------------------------------------------------------------------------

TEST_F(FormRowsTest, InputRulesCutAndFilterByExactTitle) {
    // How each step reaches the focused field: typing characters, pasting at once, or one backward
    // delete.
    enum class Step { Type, Paste, Delete };
    struct Case {
        const char* name;
        std::string type;
        std::string title;
        std::vector<std::pair<Step, std::string>> steps;
        std::string shown;
        std::vector<std::string> reported;  // the texts of the edit reports, in order
    };
    // Worked cases: the seller code caps at 7, and an eighth typed character is cut but still
    // reported with the capped text; a 10-digit paste is cut to 7 with one report. The identity
    // card takes X as its 18th character and cuts Y. An emoji that would pass the 7 cap is not cut
    // in half but dropped whole. A hyphen refuses the whole paste with no report. Rules match
    // titles exactly, so an ASCII colon or another title gets none.
    const Case cases[] = {
        {"8th character of the seller code", "0", kSellerCodeTitle, {{Step::Type, "12345678"}}, "1234567",
         {"1", "12", "123", "1234", "12345", "123456", "1234567", "1234567"}},
        {"10 pasted into the seller code", "0", kSellerCodeTitle, {{Step::Paste, "1234567890"}}, "1234567", {"1234567"}},
        {"19th character of the identity card", "0", kIdentityCardTitle,
         {{Step::Paste, "11010519491231002"}, {Step::Type, "XY"}}, "11010519491231002X",
         {"11010519491231002", "11010519491231002X", "11010519491231002X"}},
        {"an emoji is never split", "0", kSellerCodeTitle, {{Step::Paste, "123456"}, {Step::Type, "😀"}}, "123456",
         {"123456", "123456"}},
        {"a hyphen refuses the whole paste", "0", kLicenceNumberTitle, {{Step::Paste, "AB-12"}}, "", {}},
        {"letters, digits and spaces go in", "0", kLicenceNumberTitle, {{Step::Paste, "AB 12"}}, "AB 12", {"AB 12"}},
        {"deleting always works", "0", kLicenceNumberTitle,
         {{Step::Paste, "AB 12"}, {Step::Type, "-"}, {Step::Delete, ""}}, "AB 1", {"AB 12", "AB 1"}},
        {"the filtered row has no cap", "6", kLicenceOrPermitTitle,
         {{Step::Paste, "91440300MA5F0001X9 12345"}, {Step::Paste, "-"}}, "91440300MA5F0001X9 12345",
         {"91440300MA5F0001X9 12345"}},
        {"an ASCII colon has no rule", "0", "代理商编号:", {{Step::Paste, "1234567890-"}}, "1234567890-",
         {"1234567890-"}},
        {"any other title has no rule", "0", "店铺名称：", {{Step::Paste, "A-1😀"}}, "A-1😀", {"A-1😀"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(oneSection({makeRow(c.type, c.title)}));
        std::shared_ptr<ui::TextField> field;
        // The row's type decides its class, so whichever cast succeeds supplies the field.
        if (auto text = cell<MVBussinessCell>(0, 0)) field = text->textField();
        if (auto top = cell<MVBussinessTopTitleCell>(0, 0)) field = top->textField();
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->focus(field));
        for (const auto& [step, text] : c.steps) {
            platform::testing::ActionResult done;
            if (step == Step::Type) done = driver->typeText(text);
            if (step == Step::Paste) done = driver->paste(text);
            if (step == Step::Delete) done = driver->deleteBackward();
            // The field keeps the keyboard throughout; whether its rules take the text shows below.
            EXPECT_NE(done.refusal(), platform::testing::Refusal::Unavailable) << done;
        }
        EXPECT_EQ(field->text(), c.shown);
        std::vector<std::string> expected;
        // Each edit report has the form "edit <title>=<text>".
        for (const auto& text : c.reported) expected.push_back("edit " + c.title + "=" + text);
        EXPECT_EQ(screen->reports, expected);
        // What the form stored is what the field shows.
        EXPECT_EQ(screen->sections[0]->items[0]->inputText.value_or(""), c.shown);
        // Closes the keyboard and pops the form so each case starts on a new screen.
        ASSERT_TRUE(driver->endEditing(true)) << "the keyboard stays up";
        ASSERT_TRUE(driver->tapBack()) << "no way back from the form";
        driver->advance(1);
    }
}

TEST_F(FormRowsTest, EndingEditingReportsTheTextWithTheField) {
    open(oneSection({makeRow("0", "门牌号：", [](auto& r) { r.tag = "11"; })}));
    auto shown = cell<MVBussinessCell>(0, 0);
    // Each typed character gives its own edit report, first with "8" and then with "8号".
    ASSERT_TRUE(driver->typeText(shown->textField(), "8号"));
    // Return on tag 11 ends editing, and ending reports the final text together with the field's
    // tag.
    ASSERT_TRUE(driver->pressReturn());
    EXPECT_FALSE(shown->textField()->isFirstResponder());
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"edit 门牌号：=8", "edit 门牌号：=8号", "end 门牌号：=8号 tag 11"}));
}

// ---- Return -------------------------------------------------------------------------------------

TEST_F(FormRowsTest, ReturnClosesTheKeyboardOrMovesToTheNextTag) {
    struct Case {
        const char* name;
        std::string type;
        int tag;
        int focusedAfter;  // 0: the keyboard closed
    };
    // Rows with tags 8 to 12 share one section. Type 0 closes on 9 and 11, type 6 closes on 8 and
    // 12, and other rows move to tag + 1. Tag 13 has no row with tag 14, so focus stays where it
    // is.
    const Case cases[] = {
        {"text row 9 closes", "0", 9, 0},          {"text row 11 closes", "0", 11, 0},
        {"text row 10 moves", "0", 10, 11},        {"filtered row 9 moves", "6", 9, 10},
        {"filtered row 8 closes", "6", 8, 0},      {"filtered row 12 closes", "6", 12, 0},
        {"code row 11 moves", "1", 11, 12},        {"text row 13 has no next", "0", 13, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<BussinessBaseModel>> rows = {makeRow(c.type, "甲：", [&](auto& r) {
            r.tag = std::to_string(c.tag);
            r.hasDisable = true;
        })};
        // Fills in the other tags as type 0 rows so every tag from 8 to 12 exists once.
        for (int tag : {8, 9, 10, 11, 12}) {
            if (tag != c.tag) rows.push_back(makeRow("0", "乙" + std::to_string(tag) + "：", [&](auto& r) {
                r.tag = std::to_string(tag);
            }));
        }
        open(oneSection(rows));
        auto first = screen->table->cellForRow({0, 0});
        // BussinessFieldCell reaches the field whatever the first row's type is.
        std::shared_ptr<ui::TextField> field = std::dynamic_pointer_cast<BussinessFieldCell>(first)->textField();
        ASSERT_TRUE(driver->focus(field));
        ASSERT_TRUE(driver->pressReturn());
        auto now = focused();
        if (c.focusedAfter == 0) {
            EXPECT_FALSE(now);
        } else {
            ASSERT_TRUE(now);
            EXPECT_EQ(now->tag(), c.focusedAfter);
        }
        ASSERT_TRUE(driver->endEditing(true)) << "the keyboard stays up";
        ASSERT_TRUE(driver->tapBack()) << "no way back from the form";
        driver->advance(1);
    }
}

TEST_F(FormRowsTest, ReturnTowardARowOffScreenLeavesTheFocus) {
    std::vector<std::shared_ptr<BussinessBaseModel>> rows = {makeRow("0", "店铺名称：", [](auto& r) { r.tag = "4"; })};
    // Eight 100-point photo rows push the tag 5 row off screen.
    for (int i = 0; i < 8; ++i) rows.push_back(makeRow("4", "照片："));
    rows.push_back(makeRow("0", "负责人：", [](auto& r) { r.tag = "5"; }));
    open(oneSection(rows));
    ASSERT_FALSE(screen->table->cellForRow({0, 9}));
    auto field = cell<MVBussinessCell>(0, 0)->textField();
    ASSERT_TRUE(driver->focus(field));
    ASSERT_TRUE(driver->pressReturn());
    // With the next tag's row off screen there is no field to move to, so Return leaves focus on
    // the current field.
    EXPECT_EQ(focused(), field);
}

TEST_F(FormRowsTest, TheWholesalerListsReturnChainRunsFromMakerNameToLicenceCompany) {
    open(onboarding_kit::readFormList("Wholesalers.plist"));
    ASSERT_TRUE(driver->focus(by::text("请输入厂商名称").type<ui::TextField>()));
    std::vector<std::string> visited;
    // At most 10 steps, stopping once nothing is focused.
    for (int step = 0; step < 10 && focused(); ++step) {
        visited.push_back(focused()->placeholder());
        ASSERT_TRUE(driver->pressReturn());
    }
    // The Return chain goes through tags 4 to 9 in order and stops at the type 0 row with tag 9,
    // which closes the keyboard; the type 5 rows are not text fields and are skipped.
    EXPECT_EQ(visited, (std::vector<std::string>{"请输入厂商名称", "请输入法人姓名", "请输入法人身份证号", "请输入负责人姓名",
                                                 "请输入营业执照号", "请输入营业执照公司名"}));
    EXPECT_FALSE(focused());
}

// ---- Count-down ---------------------------------------------------------------------------------

TEST_F(FormRowsTest, TheCodeCountDownIsHeldInTheRecord) {
    auto codeRow = makeRow("1", "验证码：", [](auto& r) {
        r.hasDisable = true;
        r.codeNum = kGetCodeTitle;
        r.tag = "21";
    });
    open(oneSection({makeRow("0", "手机号码："), codeRow}));
    auto shown = cell<MVBussinessCodeCell>(0, 1);
    // Finds the code button by its title and taps it like a user.
    ASSERT_TRUE(driver->tap(by::text(kGetCodeTitle).type<ui::Button>()));
    EXPECT_EQ(screen->reports, (std::vector<std::string>{"codeButton 验证码："}));

    // Starts a count-down of 120 seconds.
    screen->startCodeCountDown();
    EXPECT_EQ(shown->codeBtn()->currentTitle(), "重新获取(120)");
    EXPECT_FALSE(shown->codeBtn()->isEnabled());
    // The count-down lives in the record: hasDisable is cleared and codeNum holds the current
    // title.
    EXPECT_FALSE(codeRow->hasDisable);
    EXPECT_EQ(codeRow->codeNum, "重新获取(120)");

    driver->advance(1);
    EXPECT_EQ(shown->codeBtn()->currentTitle(), "重新获取(119)");

    // 29 more seconds makes 30 elapsed; reloading binds a new cell from the record, which shows 90
    // and stays disabled.
    driver->advance(29);
    screen->table->reloadData();
    driver->pump();
    auto rebound = cell<MVBussinessCodeCell>(0, 1);
    EXPECT_EQ(rebound->codeBtn()->currentTitle(), "重新获取(90)");
    EXPECT_FALSE(rebound->codeBtn()->isEnabled());
    EXPECT_FALSE(driver->tap(rebound->codeBtn()));

    // The last 90 seconds reach zero, and both the button and the record return to the get-code
    // state.
    driver->advance(90);
    EXPECT_EQ(rebound->codeBtn()->currentTitle(), kGetCodeTitle);
    EXPECT_TRUE(rebound->codeBtn()->isEnabled());
    EXPECT_TRUE(codeRow->hasDisable);
    EXPECT_EQ(codeRow->codeNum, kGetCodeTitle);
    // Further time does not restart or change the title.
    driver->advance(5);
    EXPECT_EQ(rebound->codeBtn()->currentTitle(), kGetCodeTitle);
}

TEST_F(FormRowsTest, PoppingTheScreenMidCountIsSafe) {
    auto codeRow = makeRow("1", "验证码：", [](auto& r) { r.hasDisable = true; });
    open(oneSection({codeRow}));
    screen->startCodeCountDown();
    driver->advance(10);
    // A weak reference, so the cell can be seen to be freed once the screen goes.
    std::weak_ptr<MVBussinessCodeCell> row = screen->codeCell;
    ASSERT_TRUE(driver->tapBack()) << "no way back from the form";
    driver->advance(1);
    // Drops the test's own hold on the screen before the count-down would end.
    screen.reset();
    // The full 120 seconds pass with the screen gone; the cell is freed, and the record still ends
    // in the get-code state.
    driver->advance(120);
    EXPECT_TRUE(row.expired());
    EXPECT_TRUE(codeRow->hasDisable);
    EXPECT_EQ(codeRow->codeNum, kGetCodeTitle);
}

}  // namespace
