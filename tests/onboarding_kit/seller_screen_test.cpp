// The salesman screen against the sandbox: the fill of an empty store, typing, the footer's pages, the
// row tap and a failed fill. A test screen pushes it and records what its delegate hears.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/settings.h"
#include "foundation/stack_fixture.h"
#include "onboarding_kit/pickers/seller_tool.h"
#include "onboarding_kit/pickers/seller_view_controller.h"
#include "foundation/controls/gif_loading.h"
#include "platform/ui/refresh_control.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/server.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace {

namespace ui = platform::ui;
using platform::testing::by::type;

// Records each reported selection, and whether the screen was still in its navigation stack at
// that moment. The flag starts true, so if no report came it never reads as popped.
class SellerRecorder : public SellerViewControllerDelegate {
public:
    void sellerViewControllerDidSelectedWithModel(SellerViewController& screen, const SellerModel& model) override {
        reports.push_back(model);
        stillInStackAtReport = false;
        if (auto navigation = screen.navigationController()) {
            // Compares each stacked controller's pointer with this screen; any match sets the
            // flag.
            for (const auto& c : navigation->viewControllers()) stillInStackAtReport |= c.get() == &screen;
        }
    }
    std::vector<SellerModel> reports;
    bool stillInStackAtReport = true;
};

class SellerScreenTest : public testsupport::StackScreenTest {
protected:
    // The server is started and the service host setting points at it before any screen is made.
    // The screen's requests therefore reach this sandbox.
    void SetUp() override {
        StackScreenTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
        environment().settings().set(foundation::kServiceHostSetting, server->baseUrl(sandbox::Role::Service));
        recorder = std::make_shared<SellerRecorder>();
    }
    // The screen is dropped before the base releases what it holds, and the server after that,
    // reversing the order of SetUp.
    void releaseHeld() override {
        screen.reset();
        StackScreenTest::releaseHeld();
        server.reset();
    }

    void push() {
        screen = SellerViewController::make();
        screen->setDelegate(recorder);
        navigation->pushViewController(screen, true);
        // One driver step lets the push take effect before the test continues.
        driver->advance(1);
    }
    void pushAndFill() {
        push();
        // The sandbox seeds 16 salesmen. The fill counts as done once the store holds all of them.
        ASSERT_TRUE(driver->waitFor([] { return SellerTool::shareInstance()->getAllDataCount() == 16; }));
    }
    std::vector<std::string> codes() {
        std::vector<std::string> out;
        // "?" stands for a row without a code, so the list keeps one entry per row.
        for (const auto& s : screen->sellerArray()) out.push_back(s.salesmanCode.value_or("?"));
        return out;
    }

    std::unique_ptr<sandbox::Server> server;
    std::shared_ptr<SellerRecorder> recorder;
    std::shared_ptr<SellerViewController> screen;
};

TEST_F(SellerScreenTest, AnEmptyStoreFillsWithEverySalesman) {
    pushAndFill();
    EXPECT_EQ(screen->title(), "业务员编号");
    // The name lookup by code and the first search hit for "A01" must give the same name.
    EXPECT_EQ(SellerTool::shareInstance()->getSellerNameWithCode("A01"),
              SellerTool::shareInstance()->getDataWithText("A01", 10, 1).front().salesmanName.value_or(""));
    // Filling only writes the store. The visible list stays empty until the user types or pulls.
    EXPECT_TRUE(screen->sellerArray().empty()) << "the fill changes nothing on screen";
}

TEST_F(SellerScreenTest, TypingListsMatchesAndClearingEmptiesTheList) {
    pushAndFill();
    // "A0" matches ten codes, exactly one page of ten rows.
    ASSERT_TRUE(driver->typeText(type<ui::TextField>(), "A0"));
    EXPECT_EQ(codes(), (std::vector<std::string>{"A000001", "A000002", "A000003", "A000004", "A000005", "A000006",
                                                 "A000007", "A000008", "A01", "A03"}));
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 10);
    // Deleting both characters leaves empty text, which clears the list rather than listing every
    // salesman.
    ASSERT_TRUE(driver->deleteBackward(2));
    EXPECT_TRUE(screen->sellerArray().empty());
    EXPECT_EQ(screen->tableView()->numberOfRows(0), 0);
}

TEST_F(SellerScreenTest, FooterPullsWalkThePagesOfAllRows) {
    pushAndFill();
    std::vector<std::size_t> sizes;
    // With 16 rows at 10 per page, the sizes run 0, 10, 16, 16. Page 0 yields nothing (as the
    // store tests show), the next two pages add 10 and 6, and the fourth pull adds nothing.
    for (int pull = 0; pull < 4; ++pull) {
        ASSERT_TRUE(driver->pullUp(type<ui::TableView>()));
        driver->advance(1);
        sizes.push_back(screen->sellerArray().size());
        // Every pull must leave the footer out of its refreshing state, the empty ones included.
        EXPECT_NE(screen->tableView()->refreshFooter()->state(), ui::RefreshState::Refreshing) << pull;
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 10, 16, 16}));
    EXPECT_EQ(screen->page(), 3) << "the last pull only ends refreshing";
}

TEST_F(SellerScreenTest, ARowTapPopsThenReportsTheRecord) {
    pushAndFill();
    // "S001" is typed so the list holds just one row, which is then tapped.
    ASSERT_TRUE(driver->typeText(type<ui::TextField>(), "S001"));
    ASSERT_EQ(codes(), (std::vector<std::string>{"S001"}));
    std::string name = screen->sellerArray().front().salesmanName.value_or("");
    ASSERT_TRUE(driver->selectRow(type<ui::TableView>(), ui::IndexPath{0, 0}));
    driver->advance(1);
    ASSERT_EQ(recorder->reports.size(), 1u);
    EXPECT_EQ(recorder->reports[0].salesmanCode, "S001");
    EXPECT_EQ(recorder->reports[0].salesmanName, name);
    // The recorder found the screen already gone from its stack, so the pop happens before the
    // delegate hears of the choice.
    EXPECT_FALSE(recorder->stillInStackAtReport) << "popped before the report";
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
}

TEST_F(SellerScreenTest, AFailedListRequestHidesTheOverlayAndLeavesTheStoreEmpty) {
    // The salesmen route answers 500 after 0.2 s. The loading overlay added below is therefore in
    // place before the failure arrives.
    server->setFault(onboarding_kit::kSalesmenPath, {.delaySeconds = 0.2, .status = 500});
    push();
    UIViewGifLoading::addGifToViewWithGifSize(screen->view(), {100, 100});
    auto overlay = screen->view()->subviews().back();
    ASSERT_TRUE(driver->waitFor([&] { return logContains("seller") || logContains(", "); }));
    // Time moves on in 0.5 s steps until the overlay has left its superview, which the failure
    // path must bring about.
    ASSERT_TRUE(driver->waitFor([&] {
        driver->advance(0.5);
        return overlay->superview() == nullptr;
    }));
    // A failed list request writes no rows.
    EXPECT_EQ(SellerTool::shareInstance()->getAllDataCount(), 0);
}

TEST_F(SellerScreenTest, TheApplicationFillReplacesEveryRow) {
    // Two old rows are stored before the fill that runs at application start.
    SellerTool::shareInstance()->inserToDataBaseWithArray({{"旧人", "OLD1"}, {"旧人2", "OLD2"}});
    onboarding_kit::appDelegateSetupSeller();
    ASSERT_TRUE(driver->waitFor([] { return SellerTool::shareInstance()->getAllDataCount() == 16; }));
    // The old code is gone after the fill, so the fill replaces the table rather than adding to
    // it.
    EXPECT_EQ(SellerTool::shareInstance()->getSellerNameWithCode("OLD1"), "");
}

}  // namespace
