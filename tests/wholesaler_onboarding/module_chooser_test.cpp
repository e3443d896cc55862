// The business-module chooser against a fake wholesale platform: the request, the rows and their
// layout, the taps and the chosen list, the earlier choice, the hand-over and the failures.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/shell/screen_registry.h"
#include "platform/base/notifications.h"
#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/named_images.h"
#include "wholesaler_fixture.h"
#include "wholesaler_onboarding/choose_shop_view_controller.h"
#include "wholesaler_onboarding/wholesalers_choose_view_controller.h"
#include "wholesaler_onboarding/wholesalers_view_controller.h"

namespace wholesalertest {
namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;

// The module list path is the same constant the market chooser test sets when it pushes this
// screen.
constexpr const char* kModulesPath = wholesaler_onboarding::kModuleListByPlazaPath;

// Three modules in a fixed order: wine with four options and an icon path, daily goods with no
// options, grain with three options; rows 0 to 2 follow this order.
ordered_json wineMarketModules() {
    return ordered_json::array({moduleJson("酒水", kWineId, {"白酒", "葡萄酒", "啤酒", "其他"}, "/images/modules/wine.png"),
                                moduleJson("日用百货", "M-DAILY-0001", {}),
                                moduleJson("粮油", kGrainId, {"大米", "食用油", "其他"})});
}

// Builds a market model with only its id and name, enough for the screen to carry it on to the
// form.
std::shared_ptr<WholesalersBussinessListModel> market(const std::string& id, const std::string& name) {
    auto m = std::make_shared<WholesalersBussinessListModel>();
    m->ID = id;
    m->name = name;
    return m;
}

class ModuleChooserTest : public WholesalerScreenTest {
protected:
    void releaseHeld() override {
        chooser.reset();
        WholesalerScreenTest::releaseHeld();
    }

    // Made through the registry and its input, as the grid does, then pushed and loaded.
    std::shared_ptr<WholesalersChooseViewController> open(const ordered_json& data, const std::string& plazaId = "P1001",
                                                          WholesalersChooseList earlier = {}, bool reelect = false) {
        // The reply is set before the screen is made because the request goes out as soon as the
        // push below makes the screen appear.
        server.setDefault(kModulesPath, ok({{"data", data}}));
        auto screen = foundation::screenRegistry().tryMake(foundation::kWholesalerModuleChooserScreen);
        auto input = std::dynamic_pointer_cast<wholesaler_onboarding::ModuleChooserInput>(screen);
        EXPECT_TRUE(input);
        input->setPlazaId(plazaId);
        input->setBussinessModel(market(plazaId, "华东酒水批发城"));
        chooser = std::dynamic_pointer_cast<WholesalersChooseViewController>(screen);
        // Earlier choices and the re-choice flag must be in place before the push, since the
        // restore and the hand-over read them on load.
        chooser->setSelectedArray(std::move(earlier));
        chooser->setIsReelect(reelect);
        // Waiting for one reply past the earlier count means the rows are built when open()
        // returns.
        const auto before = repliesFrom(kModulesPath);
        navigation->pushViewController(chooser, false);
        waitForRequestsTo(kModulesPath, before + 1);
        return chooser;
    }
    // Uses at(), so asking for a row past the loaded list throws instead of reading past it.
    std::shared_ptr<WholesalersChooseFrame> row(std::size_t i) { return chooser->viewModel().WholesalersChooseArray().at(i); }
    std::shared_ptr<WholesalersChooseModel> module(std::size_t i) { return row(i)->model(); }
    std::shared_ptr<WholesalersChooseCell> cell(int i) {
        return std::dynamic_pointer_cast<WholesalersChooseCell>(chooser->tableView()->cellForRow({0, i}));
    }
    // A tap on the row's inner view either toggles a module without options or folds and unfolds
    // one with options.
    void tapRow(int i) {
        auto c = cell(i);
        ASSERT_TRUE(c);
        ASSERT_TRUE(driver->tap(c->innerView()));
        driver->pump();
    }
    void tapOption(int rowIndex, const std::string& title) {
        auto c = cell(rowIndex);
        ASSERT_TRUE(c);
        // Option buttons exist only while the row is unfolded (the folded row's btnArray is
        // empty), so callers tap the row first; a missing title fails the test.
        for (auto& button : c->btnArray()) {
            if (button->currentTitle() == title) {
                ASSERT_TRUE(driver->tap(button));
                driver->pump();
                return;
            }
        }
        FAIL() << "no option " << title;
    }
    std::vector<std::string> chosenNames() {
        std::vector<std::string> names;
        // Names in the chosen list's order, with "?" for a record without a name.
        for (auto& m : chooser->selectedArray()) names.push_back(m->moduleName.value_or("?"));
        return names;
    }
    std::vector<std::string> optionStates(std::size_t i) {
        std::vector<std::string> states;
        // Each option as its value plus "+" when selected or "-" when not, e.g. 全部- and 白酒+.
        for (auto& o : module(i)->selectData) states.push_back(o->value.value_or("?") + (o->hasSelected ? "+" : "-"));
        return states;
    }

    std::shared_ptr<WholesalersChooseViewController> chooser;
};

TEST_F(ModuleChooserTest, PostsThePlazaIdAsJsonDataToTheWholesaleHost) {
    open(wineMarketModules(), "P2001");
    auto bodies = bodiesTo(kModulesPath);
    ASSERT_EQ(bodies.size(), 1u);
    // The request body is a JSON object with the plaza id as its only field.
    EXPECT_EQ(bodies[0], (ordered_json{{"plazaId", "P2001"}}));
    EXPECT_EQ(chooser->title(), "选择入驻模块");
}

TEST_F(ModuleChooserTest, AllIsPutInFrontOnlyOfModulesWithOptions) {
    open(wineMarketModules());
    ASSERT_EQ(chooser->viewModel().WholesalersChooseArray().size(), 3u);
    // 全部, keyed 10000, goes in front only for modules with options: four wine options become five,
    // three grain options become four, and daily goods stays empty.
    EXPECT_EQ(optionStates(0), (std::vector<std::string>{"全部-", "白酒-", "葡萄酒-", "啤酒-", "其他-"}));
    EXPECT_EQ(module(0)->selectData[0]->key, "10000");
    EXPECT_TRUE(module(1)->selectData.empty());
    EXPECT_EQ(module(2)->selectData.size(), 4u);
}

TEST_F(ModuleChooserTest, RowLayoutOnA375PointScreen) {
    open(ordered_json::array({moduleJson("化妆品", kCosmeticsId, {"护肤", "彩妆", "香水"}),
                              moduleJson("服装鞋帽", "M-CLOTH-0001", {"男装", "女装", "童装", "鞋帽", "箱包"}),
                              moduleJson("酒水", kWineId, {"a", "b", "c", "d", "e", "f", "g", "h"})}));
    struct Case {
        std::size_t row;
        double unfolded;
    } cases[] = {{0, 111}, {1, 156}, {2, 201}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(row(c.row)->cellHeight, 51) << c.row;
        row(c.row)->setOpenUnfoldView(true);
        EXPECT_DOUBLE_EQ(row(c.row)->cellHeight, c.unfolded) << c.row;
        row(c.row)->setOpenUnfoldView(false);
        EXPECT_DOUBLE_EQ(row(c.row)->cellHeight, 51) << c.row;
    }
    row(1)->setOpenUnfoldView(true);
    // Four buttons per line, 63.75 wide with 15-point gaps, starting at x = 60: 60 + 4 × 63.75 + 3
    // × 15 = 360, leaving 15 on a 375-point screen; the second line sits 45 points lower, at y =
    // 60.
    const double xs[] = {60, 138.75, 217.5, 296.25, 60, 138.75};
    ASSERT_EQ(row(1)->btnRects.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(row(1)->btnRects[i].origin.x, xs[i]) << i;
        EXPECT_DOUBLE_EQ(row(1)->btnRects[i].size.width, 63.75) << i;
        EXPECT_DOUBLE_EQ(row(1)->btnRects[i].origin.y, i < 4 ? 15 : 60) << i;
    }
    // The arrow sits 36 points from the right edge: 375 - 36 = 339.
    EXPECT_DOUBLE_EQ(row(1)->arrowRect.origin.x, 375 - 36);
}

TEST_F(ModuleChooserTest, ARowWithoutOptionsTogglesAndNeverUnfolds) {
    open(wineMarketModules());
    // A row without options is chosen and unchosen by the same tap, never unfolds, hides its arrow
    // and shows its selected label while chosen.
    tapRow(1);
    EXPECT_TRUE(module(1)->hasSelected);
    EXPECT_FALSE(row(1)->isOpenUnfoldView());
    EXPECT_DOUBLE_EQ(row(1)->cellHeight, 51);
    EXPECT_TRUE(cell(1)->arrowImage()->isHidden());
    EXPECT_FALSE(cell(1)->selectedLabel()->isHidden());
    EXPECT_EQ(chosenNames(), (std::vector<std::string>{"日用百货"}));
    tapRow(1);
    EXPECT_FALSE(module(1)->hasSelected);
    EXPECT_TRUE(cell(1)->selectedLabel()->isHidden());
    EXPECT_TRUE(chosenNames().empty());
}

TEST_F(ModuleChooserTest, ARowWithOptionsUnfoldsAndFoldsWithoutChangingTheChoice) {
    open(wineMarketModules());
    // Unfolding a row with options turns its arrow and grows it to 156 points (全部 and four options
    // on two lines) but chooses nothing.
    tapRow(0);
    EXPECT_TRUE(row(0)->isOpenUnfoldView());
    EXPECT_TRUE(module(0)->hasRotate);
    EXPECT_DOUBLE_EQ(chooser->tableView()->rectForRow({0, 0}).size.height, 156) << "全部 and four options";
    EXPECT_EQ(cell(0)->btnArray().size(), 5u);
    // The first button is the 全部 kind and the rest are plain option buttons.
    EXPECT_EQ(cell(0)->btnArray()[0]->className(), "WholesalersChooseAllBtn");
    EXPECT_EQ(cell(0)->btnArray()[1]->className(), "WholesalersChooseNormalBtn");
    EXPECT_FALSE(module(0)->hasSelected);
    tapRow(0);
    EXPECT_FALSE(row(0)->isOpenUnfoldView());
    EXPECT_FALSE(module(0)->hasRotate);
    // Folding removes the option buttons and leaves the chosen list empty.
    EXPECT_TRUE(cell(0)->btnArray().empty());
    EXPECT_TRUE(chosenNames().empty());
}

TEST_F(ModuleChooserTest, OptionTapsKeepAllAndTheModuleInStep) {
    open(wineMarketModules());
    tapRow(0);
    // "全部" on: every option and the module; off again: nothing.
    tapOption(0, "全部");
    EXPECT_EQ(optionStates(0), (std::vector<std::string>{"全部+", "白酒+", "葡萄酒+", "啤酒+", "其他+"}));
    EXPECT_TRUE(module(0)->hasSelected);
    EXPECT_TRUE(cell(0)->btnArray()[0]->isSelected());
    tapOption(0, "全部");
    EXPECT_EQ(optionStates(0), (std::vector<std::string>{"全部-", "白酒-", "葡萄酒-", "啤酒-", "其他-"}));
    EXPECT_FALSE(module(0)->hasSelected);
    EXPECT_TRUE(chosenNames().empty());
    // One by one: the last turns "全部" on; clearing one turns it off, the module stays chosen.
    for (const char* title : {"白酒", "葡萄酒", "啤酒"}) tapOption(0, title);
    EXPECT_FALSE(module(0)->selectData[0]->hasSelected);
    tapOption(0, "其他");
    EXPECT_TRUE(module(0)->selectData[0]->hasSelected);
    tapOption(0, "葡萄酒");
    EXPECT_FALSE(module(0)->selectData[0]->hasSelected);
    EXPECT_TRUE(module(0)->hasSelected);
    EXPECT_EQ(chosenNames(), (std::vector<std::string>{"酒水"}));
}

TEST_F(ModuleChooserTest, ClearingTheOnlyOptionUnchoosesTheModule) {
    open(ordered_json::array({moduleJson("保健品", kHealthId, {"营养品"})}));
    tapRow(0);
    // With a single option, selecting it is selecting every option, so 全部 turns on with it.
    tapOption(0, "营养品");
    EXPECT_TRUE(module(0)->hasSelected);
    EXPECT_TRUE(module(0)->selectData[0]->hasSelected) << "one option selected is every option";
    // Clearing the only option leaves none selected, which unchooses the module and empties the
    // chosen list.
    tapOption(0, "营养品");
    EXPECT_FALSE(module(0)->hasSelected);
    EXPECT_TRUE(chosenNames().empty());
}

TEST_F(ModuleChooserTest, TheChosenListKeepsTheOrderOfFirstChoiceAndReplacesInPlace) {
    auto earlierWine = std::make_shared<WholesalersChooseModel>();
    earlierWine->moduleName = "酒水";
    earlierWine->moduleId = kWineId;
    earlierWine->hasSelected = true;
    auto earlierDaily = std::make_shared<WholesalersChooseModel>();
    earlierDaily->moduleName = "日用百货";
    earlierDaily->moduleId = "M-DAILY-0001";
    earlierDaily->hasSelected = true;
    open(wineMarketModules(), "P1001", {earlierWine, earlierDaily});
    // The restore leaves the list alone until a module is touched.
    EXPECT_EQ(chooser->selectedArray()[0], earlierWine);
    tapRow(2);
    tapOption(2, "大米");
    tapRow(0);
    tapOption(0, "白酒");
    // Grain is added at the end; touching wine replaces its record in place with the live one, so
    // the order of first choice survives.
    EXPECT_EQ(chosenNames(), (std::vector<std::string>{"酒水", "日用百货", "粮油"}));
    EXPECT_EQ(chooser->selectedArray()[0], module(0)) << "replaced in place by the new record";
    EXPECT_EQ(chooser->selectedArray()[1], earlierDaily);
}

TEST_F(ModuleChooserTest, AnEarlierChoiceIsRestoredFromTheSameModuleOnly) {
    auto option = [](const std::string& value, bool on) {
        auto o = std::make_shared<WholesalersChooseSortModel>();
        o->value = value;
        o->hasSelected = on;
        return o;
    };
    auto wine = std::make_shared<WholesalersChooseModel>();
    wine->moduleName = "酒水";
    wine->moduleId = kWineId;
    wine->hasSelected = true;
    // Three of four wine options restore as chosen with 全部 off; grain restores fully chosen.
    wine->selectData = {option("全部", false), option("白酒", true), option("葡萄酒", true), option("啤酒", true),
                        option("其他", false)};
    auto grain = std::make_shared<WholesalersChooseModel>();
    grain->moduleName = "粮油";
    grain->moduleId = kGrainId;
    grain->hasSelected = true;
    grain->selectData = {option("全部", true), option("大米", true), option("食用油", true), option("其他", true)};
    open(wineMarketModules(), "P1001", {wine, grain});
    EXPECT_EQ(optionStates(0), (std::vector<std::string>{"全部-", "白酒+", "葡萄酒+", "啤酒+", "其他-"}));
    EXPECT_TRUE(module(0)->hasSelected);
    EXPECT_EQ(optionStates(2), (std::vector<std::string>{"全部+", "大米+", "食用油+", "其他+"}));
    // Daily goods is not in the earlier list, so it loads unchosen; each restore is matched by
    // module id, not by position.
    EXPECT_FALSE(module(1)->hasSelected);
    EXPECT_FALSE(cell(0)->selectedLabel()->isHidden());
}

TEST_F(ModuleChooserTest, IconsAreRequestedOnlyForPlainPaths) {
    open(ordered_json::array({moduleJson("a", "1", {}, "/images/modules/a.png"), moduleJson("b", "2", {}, ""),
                              moduleJson("c", "3", {}, "https://x.example/a.png"), moduleJson("d", "4", {}, "//x/a.png")}));
    // Only the relative path is fetched, joined to the server base URL; the empty, absolute and
    // protocol-relative paths fetch nothing.
    EXPECT_EQ(images->requestedURLs(), (std::vector<std::string>{server.baseUrl() + "/images/modules/a.png"}));
    for (int i = 1; i < 4; ++i) {
        // Rows without a fetchable icon get the named placeholder image.
        EXPECT_EQ(cell(i)->iconImage()->image(), ui::imageNamed("333")) << i;
    }
}

TEST_F(ModuleChooserTest, ConfirmWithNothingChosenOnlySaysSo) {
    open(wineMarketModules());
    int posts = 0;
    auto token = platform::notifications().addObserver(wholesaler_onboarding::kSendBussinessAndSaller,
                                                       [&](const platform::Notification&) { ++posts; });
    tapRow(1);
    // Tapping the row twice chooses and unchooses it, leaving the chosen list empty.
    tapRow(1);
    ASSERT_TRUE(driver->tapBarItem("确定"));
    driver->pump();
    // Confirming with nothing chosen shows the message, stays on this screen and posts no
    // notification.
    EXPECT_EQ(lastError(), "请至少选择一个模块进行入驻");
    EXPECT_EQ(stack().back(), "WholesalersChooseViewController");
    EXPECT_EQ(posts, 0);
}

TEST_F(ModuleChooserTest, TheFirstConfirmPushesTheFormWithTheSameRecords) {
    open(wineMarketModules());
    tapRow(1);
    tapRow(0);
    tapOption(0, "白酒");
    ASSERT_TRUE(driver->tapBarItem("确定"));
    driver->advance(1);
    // The first confirm pushes the form above this screen rather than replacing it.
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "WholesalersChooseViewController", "WholesalersViewController"}));
    auto form = std::dynamic_pointer_cast<WholesalersViewController>(navigation->topViewController());
    ASSERT_TRUE(form);
    ASSERT_EQ(form->selectedArray().size(), 2u);
    // The form gets the same record objects in the order they were chosen: daily goods first, then
    // wine, plus the same market model.
    EXPECT_EQ(form->selectedArray()[0], module(1));
    EXPECT_EQ(form->selectedArray()[1], module(0));
    EXPECT_EQ(form->bussinessModel(), chooser->bussinessModel());
}

TEST_F(ModuleChooserTest, AReChoiceReturnsToTheFormAndPostsOnce) {
    server.setDefault(kModulesPath, ok({{"data", wineMarketModules()}}));
    auto form = ui::make<WholesalersViewController>();
    navigation->pushViewController(form, false);
    // A re-choice stack: the form, a market chooser marked as re-choice, then this screen pushed
    // by open() with reelect set.
    auto marketChooser = ui::make<ChooseShopViewController>();
    marketChooser->setIsReelect(true);
    navigation->pushViewController(marketChooser, false);
    driver->pump();
    std::vector<std::shared_ptr<wholesaler_onboarding::SendBussinessAndSaller>> posted;
    auto token = platform::notifications().addObserver(wholesaler_onboarding::kSendBussinessAndSaller,
                                                       [&](const platform::Notification& note) {
                                                           posted.push_back(std::any_cast<std::shared_ptr<
                                                               wholesaler_onboarding::SendBussinessAndSaller>>(note.object));
                                                       });
    open(wineMarketModules(), "P1001", {}, true);
    tapRow(1);
    ASSERT_TRUE(driver->tapBarItem("确定"));
    driver->advance(1);
    // Confirming a re-choice pops past the market chooser back to the form instead of pushing a
    // new one.
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen", "WholesalersViewController"}));
    // Exactly one notification is posted, carrying the chosen records and the market model the
    // form should take.
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_EQ(posted[0]->selectedArray.size(), 1u);
    EXPECT_EQ(posted[0]->selectedArray[0], module(1));
    EXPECT_EQ(posted[0]->bussinessModel, chooser->bussinessModel());
    // The test drops its own reference to the market chooser once it is off the stack.
    marketChooser.reset();
}

TEST_F(ModuleChooserTest, Failures) {
    struct Case {
        const char* name;
        Answer answer;
        std::string message;
        bool retry;
    } cases[] = {
        {"transport", Answer::json("", 500), "", true},
        {"service result", fail("2101", "缺少商城编号"), "缺少商城编号", false},
        {"no result", Answer::json(R"({"desc":"x"})"), "result字段不存在", false},
        {"data null", ok({{"data", nullptr}}), "暂无数据!", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setDefault(kModulesPath, c.answer);
        auto screen = ui::make<WholesalersChooseViewController>();
        screen->setPlazaId("P1");
        const auto before = repliesFrom(kModulesPath);
        navigation->pushViewController(screen, false);
        waitForRequestsTo(kModulesPath, before + 1);
        if (!c.message.empty()) { EXPECT_EQ(lastError(), c.message); }
        EXPECT_EQ(screen->errorView() != nullptr, c.retry);
        EXPECT_EQ(screen->firstShow(), !c.retry);
        // None of these failures raises an alert; the alert is kept for an empty list.
        EXPECT_EQ(environment().get<ui::AlertPresenter>().currentAlert(), nullptr);
        navigation->popToRootViewController(false);
        driver->pump();
    }
}

}  // namespace
}  // namespace wholesalertest

namespace wholesalertest {
namespace {

TEST_F(ModuleChooserTest, ARetryAfterATransportFailureLoadsUnderTheHudAgain) {
    server.setDefault(kModulesPath, Answer::json("", 500));
    auto screen = ui::make<WholesalersChooseViewController>();
    screen->setPlazaId("P1001");
    chooser = screen;
    navigation->pushViewController(screen, false);
    waitForRequestsTo(kModulesPath, 1);
    ASSERT_TRUE(screen->errorView());
    EXPECT_FALSE(screen->firstShow());
    // The transport message is shown once, and the error view stays until the retry.
    EXPECT_EQ(lastError(), "网络请求失败，请检查您的网络设置");
    server.setDefault(kModulesPath, ok({{"data", wineMarketModules()}}));
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    // The retry sets firstShow again right away and puts the shared HUD on this screen's view
    // before the second reply.
    EXPECT_TRUE(screen->firstShow()) << "the GIF HUD is up again";
    EXPECT_EQ(PTSProgressHUD::shareView()->toView(), screen->view());
    waitForRequestsTo(kModulesPath, 2);
    EXPECT_EQ(screen->viewModel().WholesalersChooseArray().size(), 3u);
    // After the retry reply the view model and the table both hold the three modules.
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 3);
}

TEST_F(ModuleChooserTest, AnEmptyMarketShowsTheServiceNumberAndLeaves) {
    open(ordered_json::array());
    // An empty module list raises a 提示 alert with a single 我知道了 button.
    auto alert = environment().get<ui::AlertPresenter>().currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提示");
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"我知道了"}));
    ASSERT_TRUE(driver->pressAlertButton("我知道了"));
    // Pressing it pops the screen, leaving only the root after the one-second advance.
    driver->advance(1);
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
}

}  // namespace
}  // namespace wholesalertest

namespace wholesalertest {
namespace {

TEST_F(ModuleChooserTest, LeavingWhileTheModulesLoadTakesTheHudDown) {
    // The reply is held so the test can leave while the request is still open.
    server.setDefault(kModulesPath, ok({{"data", wineMarketModules()}}).heldUntilRelease());
    auto screen = ui::make<WholesalersChooseViewController>();
    screen->setPlazaId("P1001");
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(server.waitForHeld(1));
    // Either the HUD is already visible or it is attached to this screen's view.
    EXPECT_TRUE(PTSProgressHUD::isVisible() || PTSProgressHUD::shareView()->toView() == screen->view());
    navigation->popViewController(false);
    driver->pump();
    // The screen is popped and released before the reply arrives, so the late reply finds no
    // screen.
    screen.reset();
    server.release();
    driver->advance(1);
    waitForReplies();
    driver->advance(1);
    // Once the late reply is through, the HUD is no longer visible.
    EXPECT_FALSE(PTSProgressHUD::isVisible());
}

}  // namespace
}  // namespace wholesalertest
