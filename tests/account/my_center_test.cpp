// "个人中心": its rows and where they lead, log-out, the about screen, and the wallet screen that no row
// opens.
#include "account/account_area_fixture.h"

#include "account/my_center_view_controller.h"
#include "account/pocky_money_view_controller.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/data/files.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "service_api/account_endpoints.h"
#include "support/image_fixtures.h"

namespace accounttest {
namespace {

class MyCenterTest : public AccountAreaTest {
protected:
    // Opens the center through the account::kMyCenterScreen route.
    std::shared_ptr<MyCenterViewController> openCenter() {
        return open<MyCenterViewController>(account::kMyCenterScreen);
    }
};

TEST_F(MyCenterTest, TheRowsOpenTheirScreens) {
    storeUser();
    auto center = openCenter();
    EXPECT_TRUE(screenMatchesGolden());
    EXPECT_TRUE(center->hasHideErrorView());
    struct Case {
        ui::IndexPath row;
        const char* screen;
    };
    // Each row paired with the class name of the screen it should push.
    const Case cases[] = {
        {{0, 0}, "PersonalMessageViewController"},
        {{0, 1}, "UserSafeViewController"},
        {{1, 0}, "LoadingWebViewController"},
        {{1, 1}, "AboutUsViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        ASSERT_TRUE(driver->selectRow(center->tableView(), c.row));
        settle();
        EXPECT_EQ(navigation->topViewController()->className(), c.screen);
        // Only the feedback row opens a web screen; its title and URL are checked here.
        if (auto web = std::dynamic_pointer_cast<LoadingWebViewController>(navigation->topViewController())) {
            EXPECT_EQ(web->title(), "意见反馈");
            EXPECT_FALSE(web->isHadSecClass());
            EXPECT_EQ(web->requestURLstr(), server.baseUrl() + account::kFeedbackPagePath);
        }
        // Returns to the center before the next row is tapped.
        navigation->popToViewController(center, false);
        settle();
    }
}

TEST_F(MyCenterTest, LogOutAsksFirstAndLeavesOnlyOnSuccess) {
    struct Case {
        const char* name;
        bool record;
        const char* answer;
        bool loggedOut;
    };
    // Confirming with a stored record logs out; cancelling stays; confirming with no record stays
    // and shows nothing.
    const Case cases[] = {
        {"确定", true, "确定", true},
        {"取消", true, "取消", false},
        {"no record", false, "确定", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from no record, then stores one only where the case calls for it.
        UserTool::removeUser();
        if (c.record) storeUser();
        auto center = openCenter();
        const auto from = hud().history().size();
        ASSERT_TRUE(driver->tap(button("退出登录")));
        auto alert = driver->currentAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "注意");
        EXPECT_EQ(alertMessage(), "是否要退出登录？");
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"取消", "确定"}));
        ASSERT_TRUE(driver->pressAlertButton(c.answer));
        settle();
        auto shown = shownSince(from);
        if (c.loggedOut) {
            ASSERT_GE(shown.size(), 2u);
            EXPECT_EQ(shown[0].text, "正在退出");
            // "正在退出" uses the Gradient mask and is followed by "已经退出帐号".
            EXPECT_EQ(shown[0].mask, ui::ProgressHUD::Mask::Gradient);
            EXPECT_EQ(shown[1].text, "已经退出帐号");
            EXPECT_FALSE(UserTool::user());
            EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
        } else {
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(navigation->topViewController(), center);
            // The record is present afterwards exactly when it was stored for the case.
            EXPECT_EQ(UserTool::user().has_value(), c.record);
        }
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(MyCenterTest, AFailedLogOutStays) {
    storeUser();
    auto center = openCenter();
    // A record that cannot be removed.
    platform::files().documents().setRemoveFaultHook([](std::string_view name) { return name == "user.data"; });
    ASSERT_TRUE(driver->tap(button("退出登录")));
    const auto from = hud().history().size();
    ASSERT_TRUE(driver->pressAlertButton("确定"));
    settle();
    // A failed removal keeps the record and leaves the merchant on the center.
    EXPECT_EQ(waitForOutcome(from), "退出帐号失败，请重试");
    EXPECT_TRUE(UserTool::user());
    EXPECT_EQ(navigation->topViewController(), center);
}

// As on a full disk: nothing can be written, a removal still goes through. The session ends, but the log-out
// is not claimed while the stored defaults still hold the digest; tried again once writes work, it ends.
TEST_F(MyCenterTest, ALogOutThatCannotSaveTheDigestsRemovalFailsAndCanBeTriedAgain) {
    storeUser();
    // The MD5 digest of the password is stored in the defaults under kPwStr.
    platform::defaults().setText(foundation::kPwStr, UserTool::md5("123456"));
    auto center = openCenter();
    auto& documents = platform::files().documents();
    // What the next launch would read.
    auto digestOnDisk = [&] {
        // Reads a fresh Defaults over the shared Files, so it sees what was written to disk rather
        // than what is held in memory.
        return platform::Defaults(environment().getShared<platform::Files>()).contains(foundation::kPwStr);
    };
    // Log-out confirmed: the outcome shown, and whether anything claimed success on the way.
    auto logOut = [&](bool& claimed) {
        EXPECT_TRUE(driver->tap(button("退出登录")));
        const auto from = hud().history().size();
        EXPECT_TRUE(driver->pressAlertButton("确定"));
        settle();
        auto outcome = waitForOutcome(from);
        // claimed is taken by reference and only ever set, so once set it stays true across calls.
        for (const auto& shown : shownSince(from)) claimed = claimed || shown.kind == Kind::Success;
        return outcome;
    };

    // A hook returning true for every name makes every write fail.
    documents.setWriteFaultHook([](std::string_view) { return true; });
    bool claimed = false;
    EXPECT_EQ(logOut(claimed), "退出帐号失败，请重试");
    EXPECT_FALSE(claimed);
    EXPECT_EQ(navigation->topViewController(), center);
    // The in-memory session has ended even though the log-out reports failure.
    EXPECT_FALSE(UserTool::user());
    EXPECT_TRUE(digestOnDisk());

    // An empty hook lets writes through again.
    documents.setWriteFaultHook({});
    EXPECT_EQ(logOut(claimed), "已经退出帐号");
    EXPECT_EQ(stack(), (std::vector<std::string>{"RootScreen"}));
    EXPECT_FALSE(digestOnDisk());
}

TEST_F(MyCenterTest, AboutShowsTheVersionAndTheStoredQrCode) {
    auto about = open<AboutUsViewController>("AboutUsViewController");
    // The version label is "MorvenV" followed by the configured app version.
    EXPECT_EQ(about->vertionNum()->text(), "MorvenV" + foundation::config().appVersion());
    // With no QR code stored, the image view stays empty.
    EXPECT_FALSE(about->qCodeImage()->image());
    EXPECT_TRUE(screenMatchesGolden("without"));
    navigation->popViewController(false);
    settle();

    // A 20×20 PNG is stored; the image view is still 200×200.
    platform::defaults().setBytes(foundation::kQcode, testsupport::makePng(20, 20));
    about = open<AboutUsViewController>("AboutUsViewController");
    ASSERT_TRUE(about->qCodeImage()->image());
    EXPECT_EQ(about->qCodeImage()->frame().size, (platform::Size{200, 200}));
}

// The wallet's two bands of three buttons in their places and looks (the golden).
TEST_F(MyCenterTest, TheWalletAndTheProfilePiecesShowTheirTexts) {
    ui::Screen::main().setSize({375, 667});
    auto wallet = push(ui::make<PockyMoneyViewController>());
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
    // The wallet's button view holds three buttons.
    ASSERT_EQ(wallet->buttonView()->buttonArray().size(), 3u);
    ASSERT_TRUE(driver->tapBarItem("明细"));
    EXPECT_EQ(navigation->topViewController(), wallet) << "明细 does nothing";

    // These views are built and laid out by hand, without being put on any screen.
    auto icon = ui::make<MVIconView>(platform::Rect(0, 0, 375, 78));
    auto name = ui::make<MVName>(platform::Rect(0, 0, 375, 55));
    icon->layoutSubviews();
    name->layoutSubviews();
    // The name is set after layout; the label's frame stays as the layout placed it.
    name->setUserName("示例汽配店");
    EXPECT_EQ(icon->touXiang()->text(), "头像");
    EXPECT_EQ(icon->icon()->frame(), platform::Rect(270, 4, 70, 70));
    EXPECT_EQ(name->niCheng()->text(), "昵称");
    EXPECT_EQ(name->nameLabel()->frame(), platform::Rect(270, 15, 70, 25));
    EXPECT_EQ(name->nameLabel()->text(), "示例汽配店");
}

}  // namespace
}  // namespace accounttest
