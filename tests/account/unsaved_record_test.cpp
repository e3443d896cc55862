// Changes the service took while the disk could take nothing (full): each screen's success as usual, the
// session's record holding the change for every screen, the log naming the failed write, and the next save
// once writes work putting the held record on the disk.
#include "account/account_area_fixture.h"

#include <functional>
#include <vector>

#include "account/change_nickname_view_controller.h"
#include "account/forget_pw_view_controller.h"
#include "account/login_text.h"
#include "account/modify_the_password_view_controller.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/register_scroll_view.h"
#include "account/user_safe_view_controller.h"
#include "platform/base/log.h"
#include "platform/data/archive.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"
#include "service_api/account_endpoints.h"
#include "support/image_fixtures.h"

namespace accounttest {
namespace {

constexpr const char* kWriteFailed = "user.data could not be written";
constexpr const char* kNewPhone = "13800000009";

class UnsavedRecordTest : public AccountAreaTest {
protected:
    // As on a full disk: no file can be written, a removal still goes through.
    void diskFull(bool full) {
        if (full) platform::files().documents().setWriteFaultHook([](std::string_view) { return true; });
        else platform::files().documents().setWriteFaultHook({});
    }
    // What the next launch reads.
    static std::optional<LoginMember> recordOnDisk() {
        auto read = platform::unarchive(UserTool::kUserFile);
        return read.value ? LoginMember::fields().fromArchive(*read.value) : std::nullopt;
    }
    // A new phone through "更换手机"; what the HUD shows for it.
    std::string changePhone(const std::string& phone) {
        auto screen = push(ui::make<ChangePhoneViewController>());
        server.enqueue(account::kUpdatePhonePath, ok());
        fill(screen->phoneNum(), phone);
        fill(screen->verificationCode(), "888888");
        const auto from = hud().history().size();
        EXPECT_TRUE(driver->tap(screen->configBtn()));
        auto shown = waitForOutcome(from);
        settle();
        return shown;
    }
    // The pay-password row's title on "账号安全".
    std::string payPasswordRow(const std::shared_ptr<UserSafeViewController>& menu) {
        auto cell = std::dynamic_pointer_cast<PersonalCell>(menu->tableView()->cellForRow({1, 0}));
        return cell && cell->nameLabel() ? cell->nameLabel()->text() : std::string();
    }
};

TEST_F(UnsavedRecordTest, ANicknameTheDiskCannotTakeShowsForTheSessionAndTheNextSaveWritesIt) {
    storeUser();
    // A cached avatar and a stored nickname: the screen asks the service for nothing.
    platform::defaults().setBytes(foundation::kUserImage, testsupport::makeJpeg(8, 8));
    auto info = openInfo();
    ASSERT_EQ(nicknameShown(info), "示例汽配店");
    ASSERT_TRUE(driver->selectRow(info->tableView(), ui::IndexPath{1, 0}));
    settle();
    auto screen = std::dynamic_pointer_cast<ChangeNicknameViewController>(navigation->topViewController());
    ASSERT_TRUE(screen);

    diskFull(true);
    server.enqueue(account::kUpdateNickNamePath, ok({{"newNickName", "新的店名"}}));
    fill(screen->nicknameView()->textField(), "新的店名");
    const auto from = hud().history().size();
    ASSERT_TRUE(driver->tap(screen->nicknameView()->saveBtn()));
    EXPECT_EQ(waitForOutcome(from), "修改成功");
    settle();
    ASSERT_EQ(navigation->topViewController(), info);
    EXPECT_EQ(info->title(), "商家信息");
    EXPECT_TRUE(waitUntil([&] { return nicknameShown(info) == "新的店名"; })) << driver->render();
    EXPECT_TRUE(logContains(kWriteFailed));
    auto disk = recordOnDisk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->nickName, "示例汽配店") << "the write failed";

    // Writes work again: the next save, another change, writes the held name with it.
    diskFull(false);
    EXPECT_EQ(changePhone(kNewPhone), "手机更换成功!");
    disk = recordOnDisk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->nickName, "新的店名");
    EXPECT_EQ(disk->phone, kNewPhone);
}

// The other screens that store the record after the service took a change: one case each, its success as
// usual, and the session's record (what every screen reads) with the change the disk did not take.
TEST_F(UnsavedRecordTest, EverySaveAfterAServiceChangeHoldsWhatTheDiskCannotTake) {
    struct Case {
        const char* name;
        bool nicknameStored;
        // With the merchant stored and the disk full: the change through its screen, and what then shows.
        std::function<std::vector<std::string>()> act;
        std::vector<std::string> shown;
        std::function<bool(const LoginMember&)> changed;
    };
    const Case cases[] = {
        {"the nickname from person information", false,
         [&] {
             server.enqueue(account::kPersonInfoPath, ok({{"userImage", ""}, {"userNickName", "服务端店名"}}));
             auto info = openInfo();
             EXPECT_TRUE(waitUntil([&] { return server.requestsTo(account::kPersonInfoPath).size() == 1; }));
             settle();
             // Shown again: the rows are read from the record.
             appearAgain();
             waitForReplies();
             settle();
             return std::vector<std::string>{nicknameShown(info),
                                             std::to_string(server.requestsTo(account::kPersonInfoPath).size())};
         },
         {"服务端店名", "1"},
         [](const LoginMember& m) { return m.nickName == "服务端店名"; }},
        {"the phone", true,
         [&] {
             auto shown = changePhone(kNewPhone);
             auto password = open<ModifyThePasswordViewController>("ModifyThePasswordViewController");
             return std::vector<std::string>{shown, password->phoneNum()->text()};
         },
         {"手机更换成功!", kNewPhone},
         [](const LoginMember& m) { return m.phone == kNewPhone; }},
        {"the pay password", true,
         [&] {
             auto menu = open<UserSafeViewController>("UserSafeViewController");
             EXPECT_TRUE(waitUntil([&] { return !menu->personalArray().empty(); }));
             settle();
             push(MVChangePayPasswordViewController::newEntry());
             EXPECT_TRUE(driver->typeText("135790"));
             settle();
             server.enqueue(account::kUpdatePayPasswordPath, ok());
             EXPECT_TRUE(driver->typeText("135790"));
             EXPECT_TRUE(waitUntil([&] { return driver->currentAlert() != nullptr; }));
             auto alert = alertMessage();
             EXPECT_TRUE(driver->pressAlertButton("确定"));
             settle();
             EXPECT_EQ(navigation->topViewController(), menu);
             return std::vector<std::string>{alert, payPasswordRow(menu)};
         },
         {"支付密码修改成功", "修改支付密码"},
         [](const LoginMember& m) { return m.setPayPassword == "1"; }},
        {"the password reset", true,
         [&] {
             auto screen = push(ui::make<ForgetPwViewController>());
             auto form = screen->scrollView();
             server.enqueue(account::kFindPasswordPath, ok());
             fill(form->phoneText(), kPhone);
             fill(form->codeText(), "888888");
             fill(form->passwordText(), "654321");
             fill(form->repasswordText(), "654321");
             EXPECT_TRUE(driver->endEditing(true));
             const auto from = hud().history().size();
             EXPECT_TRUE(driver->tap(form->registerBtn()));
             auto shown = waitForOutcome(from);
             settle();
             return std::vector<std::string>{shown, stack().back()};
         },
         {"密码修改成功!", "RootScreen"},
         [](const LoginMember& m) { return m.pw == UserTool::md5("654321"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        diskFull(false);
        UserTool::removeUser();
        auto member = storeUser(kPhone, "0");
        if (!c.nicknameStored) {
            member.nickName.reset();
            UserTool::addUser(member);
        }
        platform::defaults().setBytes(foundation::kUserImage, testsupport::makeJpeg(8, 8));
        environment().log().clearCaptured();
        diskFull(true);

        EXPECT_EQ(c.act(), c.shown);
        auto held = UserTool::user();
        ASSERT_TRUE(held);
        EXPECT_TRUE(c.changed(*held));
        auto disk = recordOnDisk();
        ASSERT_TRUE(disk);
        EXPECT_FALSE(c.changed(*disk)) << "the write failed";
        EXPECT_TRUE(logContains(kWriteFailed));

        navigation->popToRootViewController(false);
        settle(3);
    }
}

}  // namespace
}  // namespace accounttest
