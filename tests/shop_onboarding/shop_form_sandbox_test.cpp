// Both shop forms filled in completely, end to end: signed in through the log-in screen, the form
// pushed on the "管理" tab's stack as the module chooser will push it, every row filled like a user
// would, against the sandbox on 127.0.0.1 with the virtual clock.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/account_screens.h"
#include "account/login_text.h"
#include "foundation/service_client/manage_tool.h"
#include "foundation/shell/tab_bar_controller.h"
#include "foundation/user_store/user_tool.h"
#include "onboarding_kit/pickers/send_pop_view.h"
#include "onboarding_kit/regions/address_tool.h"
#include "operations/home_view_controller.h"
#include "platform/base/settings.h"
#include "platform/media/codecs.h"
#include "platform/testing/driver.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/text_field.h"
#include "sandbox/account_routes.h"
#include "sandbox/merchant_routes.h"
#include "sandbox/onboarding_routes.h"
#include "sandbox/server.h"
#include "sandbox/shop_onboarding_routes.h"
#include "service_api/app_config.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"
#include "shop_onboarding/shop_form_view_controller.h"
#include "support/environment_fixture.h"
#include "support/form_rows.h"
#include "support/sandbox_app_fixture.h"

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;
using nlohmann::ordered_json;
using platform::ui::IndexPath;

// The phone every test in this fixture signs in with during SetUp; the auto-parts test later
// expects it under "corporatePhone" without ever typing into the phone row.
constexpr const char* kSignedPhone = "13800000001";

// Each test starts signed in as kSignedPhone. The form member holds the screen under test;
// releaseHeld drops it before the base fixture releases what it holds.
class ShopFormSandboxTest : public testsupport::SandboxAppTest {
protected:
    // The base set-up runs first because environment() and signIn depend on it. The camera setting
    // is written before signIn, so it is already in place for everything the signed-in app does
    // afterwards.
    void SetUp() override {
        SandboxAppTest::SetUp();
        environment().settings().set("device.camera", "false");
        signIn(kSignedPhone);
    }
    // The log check runs before the base tear-down, so it still sees the log lines of the whole
    // test.
    void TearDown() override {
        // Neither the issued token nor the SMS code reaches the log.
        expectNoSecretsInLog({sandbox::kSmsCode});
        SandboxAppTest::TearDown();
    }
    // The fixture's own reference to the form is dropped first, so the screen is not kept alive
    // once the base releases its held objects.
    void releaseHeld() override {
        form.reset();
        SandboxAppTest::releaseHeld();
    }

    // Gives "(none)" when no HUD is showing. A missing HUD therefore compares unequal to every
    // real message in the waitFor conditions below.
    std::string hudText() {
        auto current = hud().current();
        return current ? current->text : std::string("(none)");
    }
    // Diagnostic text for failed assertions. It lists every HUD text in order, each followed by "
    // | ", then every log line cut to its first 300 characters on a line of its own.
    std::string hudHistory() {
        std::string out;
        for (const auto& record : hud().history()) out += record.text + " | ";
        for (const auto& line : logLines()) out += "\n" + line.substr(0, 300);
        return out;
    }
    // Pushed on the "管理" tab's stack with the module set, as the module chooser will.
    void openForm(const std::string& className, const std::string& moduleId, const std::string& moduleName) {
        // The form is built from its class name and must cast to ShopFormViewController, or the
        // helper stops. Module id and name are set before the push, so the screen has them when it
        // first loads.
        ASSERT_NO_FATAL_FAILURE(openManageTab());
        auto screen = std::dynamic_pointer_cast<ShopFormViewController>(foundation::makeScreen(className));
        ASSERT_TRUE(screen);
        form = screen;
        form->setModuleId(moduleId);
        form->setModuleName(moduleName);
        tabStack(3)->pushViewController(form, true);
        settle(1);
        // The loading overlay stays until the earlier application's load has answered.
        ASSERT_TRUE(driver->waitFor([&] { return form->returnCode() || form->status(); }));
        settle(1);
    }
    // Signed out, the shop entry of the "管理" grid opens the log-in on that tab's stack, where the
    // phone of the last log-in is pre-filled: replaced, the seed password typed, the log-in tapped.
    void logInFromTheShopEntry(const std::string& phone) {
        ASSERT_NO_FATAL_FAILURE(openManageTab());
        ASSERT_TRUE(driver->tap(by::text("线下实体店入驻")));
        settle(1);
        // Signed out, the shop entry must have pushed the log-in screen onto the same tab stack;
        // any other screen on top fails the helper here.
        auto login = tabStack(3)->topViewController();
        ASSERT_EQ(login->className(), "LoginViewController");
        // Tag 0 is the phone field and tag 1 the password field. A pre-filled field is cleared
        // first, so the typed text replaces the earlier phone instead of being appended to it.
        for (int tag : {0, 1}) {
            auto field = driver->find<LoginText>(by::type<LoginText>().tag(tag).in(login->view()));
            ASSERT_TRUE(field);
            if (!field->text().empty()) {
                ASSERT_TRUE(driver->clearText(field));
            }
            ASSERT_TRUE(driver->typeText(field.get(), tag == 0 ? phone : std::string(kSeedPassword)));
        }
        ASSERT_TRUE(driver->tap(by::text("登录").type<ui::Button>().in(login->view())));
    }
    // Gives "(absent)" when the key is missing and also when its value is not a string, so a
    // number stored under a key reads as absent too.
    std::string param(const std::string& key) const {
        auto found = form->paramDict().find(key);
        return found != form->paramDict().end() && found->is_string() ? found->get<std::string>() : "(absent)";
    }
    // A new FormRows is built on each call over the form's current table view, so the helpers
    // always act on the table as it is now.
    testsupport::FormRows rows() { return {*driver, form->tableView()}; }
    std::shared_ptr<ui::TableViewCell> cell(IndexPath path) { return rows().cell(path); }
    // Every typed row ends editing before the clock settles, because some rows act only when
    // editing ends. The agent-code lookup waited on in the auto-parts test is one of them.
    void type(IndexPath path, const std::string& text) {
        ASSERT_TRUE(rows().typeInto(path, text));
        ASSERT_TRUE(driver->endEditing()) << path.description();
        settle();
    }
    void chooseCategory(const std::string& value) {
        // Row {0, 2} is the category row of the auto-parts form; tapping it fetches the list and
        // opens the pop-up.
        ASSERT_TRUE(rows().tapPicker({0, 2}));
        ASSERT_TRUE(driver->waitFor([&] { return !driver->findAll(by::type<SendPopView>()).empty(); })) << hudHistory();
        settle();
        // The pop-up lists the sandbox's categories in their order.
        auto pop = std::dynamic_pointer_cast<SendPopView>(driver->findAll(by::type<SendPopView>()).back());
        std::vector<std::string> shown, seeded;
        for (const auto& element : pop->titleArray()) shown.push_back(sendPopRowText(element));
        for (const auto& option : server->collection("autoparts_types")) seeded.push_back(option.value("value", ""));
        EXPECT_EQ(shown, seeded);
        ASSERT_TRUE(driver->tap(by::text(value)));
        settle();
    }
    // "完成" is tapped without turning the wheels, so the picker's first entries are taken. The
    // auto-parts test relies on this when it expects the first seeded province.
    void pickRegion(IndexPath regionRow) {
        ASSERT_TRUE(rows().tapPicker(regionRow));
        ASSERT_TRUE(driver->waitFor([&] { return driver->exists(by::type<CityChangePicker>()); }));
        settle();
        auto done = driver->tap(by::text("完成"));
        ASSERT_TRUE(done) << done.reason();
        settle(1);
    }
    // Tapping the located row presents the location screen. Ten half-second steps of the virtual
    // clock let it settle before the right bar item confirms the place, and again before checking
    // that nothing is still presented.
    void locate(IndexPath located) {
        ASSERT_TRUE(driver->tap(cell(located)));
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
        ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
        for (int i = 0; i < 10; ++i) driver->advance(0.5);
        ASSERT_FALSE(driver->presentedScreen());
    }
    // The code row must be an MVBussinessCodeCell. After a successful send, the button is disabled
    // with a title starting "重新获取(". Advancing the clock by 120 s restores "获取验证码" and enables the
    // button again.
    void requestCode(IndexPath code) {
        auto row = std::dynamic_pointer_cast<MVBussinessCodeCell>(cell(code));
        ASSERT_TRUE(row);
        ASSERT_TRUE(driver->tap(row->codeBtn()));
        ASSERT_TRUE(driver->waitFor([&] { return hudText() == "验证码已发送!"; }));
        // The message blocks touches until it goes.
        settle(3);
        type(code, sandbox::kSmsCode);
        EXPECT_FALSE(row->codeBtn()->isEnabled());
        EXPECT_EQ(row->codeBtn()->currentTitle().value_or("").rfind("重新获取(", 0), 0u);
        driver->advance(120);
        EXPECT_EQ(row->codeBtn()->currentTitle(), std::optional<std::string>("获取验证码"));
        EXPECT_TRUE(row->codeBtn()->isEnabled());
    }
    // The photo of a row (none: the avatar) from the album, the sandbox's sample.
    void attach(std::optional<IndexPath> path) {
        // With a row, its first image button is tapped. Without one, the table is first scrolled
        // to the top so the header's logo image is on screen to tap.
        if (path) {
            auto photo = std::dynamic_pointer_cast<MVBussinessImageCell>(cell(*path));
            ASSERT_TRUE(photo);
            ASSERT_TRUE(driver->tap(photo->image1Btn()));
        } else {
            form->tableView()->setContentOffset({0, 0});
            ASSERT_TRUE(driver->tap(form->photoView()->logoImage()));
        }
        ASSERT_TRUE(driver->pressAlertButton("从相册中选取"));
        settle(1);
        ASSERT_TRUE(driver->pickSamplePhoto());
        // Any HUD text containing "失败" also ends the wait, so a failed upload is reported by the
        // next expectation instead of as a timeout.
        ASSERT_TRUE(driver->waitFor([&] { return hudText() == "上传成功!" || hudText().find("失败") != std::string::npos; }));
        EXPECT_EQ(hudText(), "上传成功!");
        settle(3);
    }
    // The stored path serves back the uploaded JPEG, 520 px wide.
    void expectServed(const std::string& key) {
        SCOPED_TRACE(key);
        const std::string path = param(key);
        // rfind at position 0 is a prefix test: the stored path must start with "/upload/images/".
        // It is then fetched from the image-host base URL and decoded as JPEG.
        ASSERT_EQ(path.rfind("/upload/images/", 0), 0u) << path;
        httplib::Client client(server->baseUrl(sandbox::Role::ImageHost));
        auto reply = client.Get(path);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200);
        auto pixels = platform::decodeJpeg(reinterpret_cast<const std::uint8_t*>(reply->body.data()), reply->body.size());
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixels->width, 520);
    }
    // Returns the code of the first seeded salesman with a non-empty name and writes that name
    // through the pointer. It returns an empty string and leaves the name untouched when no such
    // record exists; the auto-parts test asserts against that case.
    std::string seededSalesman(std::string* name) {
        auto salesmen = server->collection(sandbox::kSalesmenCollection);
        for (const auto& s : salesmen) {
            if (!s.value("salesmanName", "").empty()) {
                *name = s.value("salesmanName", "");
                return s.value("salesmanCode", "");
            }
        }
        return {};
    }

    // The form under test, set by openForm or taken from the tab stack; it is reset in releaseHeld
    // and between reopenings.
    std::shared_ptr<ShopFormViewController> form;
};

TEST_F(ShopFormSandboxTest, TheAutoPartsFormIsFilledCompletely) {
    openForm("ShopBussinessViewController", shop_onboarding::kAutoPartsModuleId, "汽配");
    ASSERT_EQ(form->title(), "修理厂及轮胎店");
    type({0, 0}, "示例汽配店");
    type({0, 1}, "张三");
    type({0, 3}, "李四");
    type({1, 0}, "91330100MA2B");
    type({2, 0}, "杭州示例汽配有限公司");
    // The tyre-shop category leaves three photo rows in section 4. Choosing the repair-plant
    // category next brings the fourth back, so all four photo rows are filled below.
    chooseCategory("轮胎店（维修或销售）");
    EXPECT_EQ(form->tableView()->numberOfRows(4), 3);
    chooseCategory("汽车维修厂");
    EXPECT_EQ(form->tableView()->numberOfRows(4), 4);
    pickRegion({3, 0});
    locate({3, 1});
    type({3, 2}, "3号");
    std::string name;
    const std::string code = seededSalesman(&name);
    ASSERT_FALSE(code.empty());
    type({3, 3}, code);
    // Once the lookup answers, the agent-code row shows the salesman's name followed by the code
    // in brackets. A salesman named "N" with code "A1" would show "N(A1)".
    ASSERT_TRUE(driver->waitFor([&] { return form->rowAt({3, 3})->inputText == name + "(" + code + ")"; }));
    requestCode({5, 1});
    // The four photo rows of section 4, then the header avatar, which attach reaches with nullopt.
    for (IndexPath photo : {IndexPath{4, 0}, IndexPath{4, 1}, IndexPath{4, 2}, IndexPath{4, 3}}) attach(photo);
    attach(std::nullopt);

    // The parameter dictionary must hold exactly these keys. Comparing as sets ignores order but
    // fails on any key that is extra or missing.
    const std::vector<std::string> keys = {
        "moduleId", "trademarkPath", "shopName", "principalName", "repairPlantType", "corporateName",
        "businessLicenseNumber", "businessLicenseCompanyName", "province", "city", "area", "detailAddress",
        "longitude", "latitude", "seller", "businessLicensePath", "transportPermitPath", "doorPath", "storePath",
        "corporatePhone", "code"};
    std::set<std::string> have;
    for (const auto& [key, value] : form->paramDict().items()) have.insert(key);
    EXPECT_EQ(have, std::set<std::string>(keys.begin(), keys.end()));
    EXPECT_EQ(param("repairPlantType"), "汽车维修厂");
    EXPECT_EQ(param("seller"), code);
    EXPECT_EQ(param("code"), sandbox::kSmsCode);
    EXPECT_EQ(param("corporatePhone"), kSignedPhone);
    // detailAddress is the located text from row {3, 1}, one space, then the typed house number.
    EXPECT_EQ(param("detailAddress"), form->rowAt({3, 1})->inputText.value_or("") + " 3号");
    // The region picked is one of the seeded tree.
    auto regions = server->collection(sandbox::kRegionsCollection);
    EXPECT_EQ(param("province"), regions.at(0).value("name", ""));
    for (const char* key : {"trademarkPath", "businessLicensePath", "transportPermitPath", "doorPath", "storePath"}) {
        expectServed(key);
    }
    // The stored path of each photo carries a fragment specific to its kind.
    EXPECT_NE(param("transportPermitPath").find("PjTransportPermitPath"), std::string::npos);
    EXPECT_NE(param("trademarkPath").find("PjTrademark"), std::string::npos);
}

TEST_F(ShopFormSandboxTest, TheGeneralFormForTheStoreTypeModuleTakesItsStoreTypeAndHygieneLicence) {
    openForm("MVNewBussinessInsideViewController", shop_onboarding::kStoreTypeModuleId, "便利店");
    ASSERT_EQ(form->title(), "便利店");
    // Six sections, because this module id is the store-type module; other modules get five.
    ASSERT_EQ(form->bussinessArray().size(), 6u);
    auto choice = std::dynamic_pointer_cast<MVBussinessSortMoreCell>(cell({1, 0}));
    ASSERT_TRUE(choice);
    ASSERT_TRUE(driver->tap(choice->btns().at(1)));
    // With one option tapped, storeType is exactly that button's title.
    EXPECT_EQ(param("storeType"), choice->btns().at(1)->currentTitle().value_or("?"));
    // The photo rows are one section lower.
    EXPECT_EQ(form->rowAt({4, 3})->type, "4");
    attach(IndexPath{4, 3});
    EXPECT_NE(param("hygieneLicensePath").find("HygieneLicenseImage"), std::string::npos);
    expectServed("hygieneLicensePath");
}

TEST_F(ShopFormSandboxTest, AGeneralApplicationGoesThroughTheChooserIsSubmittedAndReopensUnderReview) {
    // The module id under which the submitted application is read back from the sandbox at the
    // end.
    const std::string freshModule = "9f1c3a5e7b2d4f60a8c1e3b5d7f90a21";
    // A failing ASSERT inside this lambda leaves only the lambda, and the test goes on after the
    // call. The "管理" button is found among the tab-bar buttons by class name and text. The wait
    // for "五金建材" holds off the tap until the chooser's list has loaded.
    auto openFromGrid = [&] {
        std::shared_ptr<ui::View> manage;
        for (auto& button : driver->findAll(by::className("PTSTabBarButton"))) {
            if (by::text("管理").matches(*button)) manage = button;
        }
        ASSERT_TRUE(manage);
        ASSERT_TRUE(driver->tap(manage));
        settle();
        ASSERT_TRUE(driver->tap(by::text("线下实体店入驻")));
        ASSERT_TRUE(driver->waitFor([&] { return tabStack(3)->topViewController()->className() == "ChooseViewController"; }));
        settle(1);
        ASSERT_TRUE(driver->waitFor([&] { return driver->exists(by::text("五金建材")); })) << driver->render();
        settle();
        ASSERT_TRUE(driver->tap(by::text("生鲜果蔬")));
        settle(1);
        form = std::dynamic_pointer_cast<ShopFormViewController>(tabStack(3)->topViewController());
        ASSERT_TRUE(form);
        ASSERT_TRUE(driver->waitFor([&] { return form->returnCode() || form->status(); }));
        settle(1);
    };
    openFromGrid();
    ASSERT_EQ(form->className(), "MVNewBussinessInsideViewController");
    // Five sections, because this is not the store-type module.
    EXPECT_EQ(form->bussinessArray().size(), 5u);
    EXPECT_EQ(form->returnCode().value_or(""), "006");
    EXPECT_TRUE(form->statusLabel()->isHidden());
    // Back asks; "取消" stays.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    // Back raises an alert on an unsubmitted form; "取消" must leave the same form on top of the
    // stack.
    ASSERT_TRUE(driver->pressAlertButton("取消"));
    settle(1);
    EXPECT_EQ(tabStack(3)->topViewController(), form);

    type({0, 0}, "示例生鲜店");
    type({0, 1}, "张三");
    type({0, 2}, "李四");
    type({1, 0}, "91330100MA2B");
    type({1, 1}, "杭州示例生鲜有限公司");
    pickRegion({2, 0});
    locate({2, 1});
    type({2, 2}, "8号");
    std::string name;
    const std::string code = seededSalesman(&name);
    type({2, 3}, code);
    ASSERT_TRUE(driver->waitFor([&] { return form->rowAt({2, 3})->inputText == name + "(" + code + ")"; }));
    requestCode({4, 1});
    for (IndexPath photo : {IndexPath{3, 0}, IndexPath{3, 1}, IndexPath{3, 3}}) attach(photo);
    const std::string submitPath = shop_onboarding::kSellerApplyPath;
    // Scrolls to the bottom so the footer's confirm button can be tapped. With a content height of
    // 1200 and a table height of 800, the offset is 400; std::max keeps it at 0 when the content
    // is shorter than the table.
    auto submit = [&] {
        auto table = form->tableView();
        ASSERT_TRUE(driver->scrollTo(table, {0, std::max(0.0, table->contentSize().height - table->bounds().height())}));
        ASSERT_TRUE(driver->tap(form->confirmBtn()));
    };
    // Row {3, 2} has no photo yet, so the form refuses the submit locally with a HUD message. The
    // empty header record shows that no request reached the submit route.
    submit();
    EXPECT_EQ(hudText(), "店内照片不能为空!");
    settle(3);
    EXPECT_TRUE(server->lastHeaders(submitPath).empty());
    attach(IndexPath{3, 2});
    submit();
    // Waits until the HUD moves off the "正在提交" message, then expects the success text.
    ASSERT_TRUE(driver->waitFor([&] { return hudText() != "正在提交"; }));
    EXPECT_EQ(hudText(), "提交申请成功!") << hudHistory();
    settle(1);
    EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
    // After a submit, the review bar shows and the table sits 40 points lower.
    EXPECT_EQ(form->tableView()->frame().origin.y, 40);
    auto stored = sandbox::storedShopApplication(*server, "10001", freshModule);
    EXPECT_EQ(stored.value("verifiedStatus", ""), "1");
    settle(3);
    // Back leaves at once after a submit.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    settle(1);
    EXPECT_EQ(tabStack(3)->topViewController()->className(), "ChooseViewController");
    EXPECT_FALSE(driver->currentAlert());
    tabStack(3)->popToRootViewController(false);
    settle();

    // The form is released before reopening, so the cast in openFromGrid takes the new screen. The
    // reopened form must show the stored values, a disabled row {4, 0} and the stored photo path.
    form.reset();
    openFromGrid();
    EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
    EXPECT_EQ(form->rowAt({0, 0})->inputText.value_or(""), "示例生鲜店");
    EXPECT_EQ(form->rowAt({2, 2})->inputText.value_or(""), "8号");
    EXPECT_EQ(form->rowAt({2, 3})->inputText.value_or(""), name + "(" + code + ")");
    EXPECT_FALSE(form->rowAt({4, 0})->enable);
    EXPECT_FALSE(form->rowAt({3, 2})->image1Path.value_or("").empty());
}

// A seeded merchant's application in each review state, through the grid and the chooser.
TEST_F(ShopFormSandboxTest, EachSeededMerchantFindsItsApplicationInItsReviewState) {
    // Each case gives a phone, the module label tapped in the chooser, the expected title, the
    // expected review-bar title and the number of photo rows.
    struct Case {
        std::string phone, module, title, bar;
        int photoRows;
    };
    const Case cases[] = {
        {"13800000011", "汽配", "修理厂及轮胎店", "审核中允许修改", 4},
        {"13800000012", "汽配", "修理厂及轮胎店", "审核通过不可修改资料", 3},
        {"13800000013", "专供店", "专供店", "审核不通过，请点击查看原因", 4},
    };
    // Every case pops to the root, removes the stored user and logs in again through the shop
    // entry, so each merchant starts signed out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        tabStack(3)->popToRootViewController(false);
        settle();
        UserTool::removeUser();
        ASSERT_NO_FATAL_FAILURE(logInFromTheShopEntry(c.phone));
        ASSERT_TRUE(driver->waitFor([&] { return UserTool::user().has_value(); }));
        settle(2);
        // After the log-in, the stack is popped back to the grid before the shop entry is tapped
        // again.
        tabStack(3)->popToRootViewController(false);
        settle();
        ASSERT_TRUE(driver->tap(by::text("线下实体店入驻")));
        settle(1);
        ASSERT_TRUE(driver->waitFor([&] { return driver->exists(by::text(c.module)); }));
        settle();
        ASSERT_TRUE(driver->tap(by::text(c.module)));
        settle(1);
        form = std::dynamic_pointer_cast<ShopFormViewController>(tabStack(3)->topViewController());
        ASSERT_TRUE(form);
        ASSERT_TRUE(driver->waitFor([&] { return form->status().has_value(); }));
        settle(1);
        EXPECT_EQ(form->title(), c.title);
        EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), c.bar);
        // The photo section is taken from the form's roles, not a fixed index, because the two
        // forms place it differently.
        const int photoSection = form->roles().photoSection;
        EXPECT_EQ(form->tableView()->numberOfRows(photoSection), c.photoRows);
        // The first merchant's seeded permit path appears both in the photo row and in the
        // parameter dictionary.
        if (c.phone == "13800000011") {
            EXPECT_EQ(form->rowAt({4, 1})->image1Path.value_or(""), "/images/seed/permit.jpg");
            EXPECT_EQ(param("transportPermitPath"), "/images/seed/permit.jpg");
        }
        if (c.phone == "13800000012") {
            // Nothing reacts and no request is sent; the photo rows a tap scrolls into view fetch their
            // pictures as they would anyway.
            const std::size_t before = logLines().size();
            for (IndexPath at : {IndexPath{0, 2}, IndexPath{3, 0}}) {
                auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(cell(at));
                ASSERT_TRUE(picker);
                (void)driver->tap(picker->selectedBtn());
            }
            (void)driver->tap(cell({3, 1}));
            (void)driver->tap(form->photoView()->logoImage());
            settle(1);
            EXPECT_FALSE(driver->presentedScreen());
            EXPECT_FALSE(driver->currentAlert());
            EXPECT_FALSE(driver->exists(by::type<SendPopView>()));
            EXPECT_FALSE(driver->exists(by::type<CityChangePicker>()));
            EXPECT_FALSE(form->confirmBtn()->isEnabled());
            EXPECT_FALSE(std::dynamic_pointer_cast<MVBussinessCodeCell>(cell({5, 1}))->codeBtn()->isEnabled());
            for (std::size_t i = before; i < logLines().size(); ++i) {
                EXPECT_EQ(logLines()[i].find("http.send(POST"), std::string::npos) << logLines()[i];
            }
        }
        // The rejected merchant's rows stay editable; the stored store types show comma-joined;
        // tapping the review bar shows the reasons alert.
        if (c.phone == "13800000013") {
            EXPECT_EQ(form->rowAt({1, 0})->selectedTitle.value_or(""), "便利店,水果店");
            EXPECT_TRUE(form->rowAt({0, 0})->enable);
            ASSERT_TRUE(driver->tap(form->statusLabel()));
            auto reasons = driver->currentAlert();
            ASSERT_TRUE(reasons);
            EXPECT_EQ(reasons->title().value_or(""), "审核失败原因");
            EXPECT_EQ(reasons->message().value_or(""), "营业执照照片不清晰；门头照片与店铺名称不符");
            ASSERT_TRUE(driver->pressAlertButton("取消"));
            settle(1);
        }
        // Released each round, so the next case's form is taken fresh from the tab stack.
        form.reset();
    }
}

// An unsigned merchant completes the log-in on the agreement screen with its own token; the next
// log-in goes straight in.
TEST_F(ShopFormSandboxTest, AnUnsignedMerchantSignsTheAgreementAndIsStoredWithItsOwnToken) {
    UserTool::removeUser();
    ASSERT_NO_FATAL_FAILURE(logInFromTheShopEntry("13800000002"));
    ASSERT_TRUE(driver->waitFor([&] { return tabStack(3)->topViewController()->className() == "EnterBussinessViewController"; }));
    settle(1);
    auto agreement = std::dynamic_pointer_cast<EnterBussinessViewController>(tabStack(3)->topViewController());
    ASSERT_TRUE(agreement);
    // The agreement screen carries the member and its issued token before any user is stored.
    ASSERT_TRUE(agreement->member() && agreement->member()->token);
    const std::string issued = *agreement->member()->token;
    // The token is recorded with the fixture's tokens, so the tear-down's check that no issued
    // token reaches the log covers it.
    tokens.insert(issued);
    EXPECT_TRUE(driver->exists(by::text("《专供店申请入驻协议》")));
    // Back here shows an alert whose "我知道了" button keeps the agreement screen on top.
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Left));
    ASSERT_TRUE(driver->pressAlertButton("我知道了"));
    settle(1);
    EXPECT_EQ(tabStack(3)->topViewController(), agreement);
    // Without a pick the service refuses and nothing is stored.
    ASSERT_TRUE(driver->tap(agreement->confirmBtn()));
    ASSERT_TRUE(driver->waitFor([&] { return hudText() != "正在提交"; }));
    EXPECT_EQ(hudText(), "请选择店铺地址");
    EXPECT_FALSE(UserTool::user());
    settle(3);
    // Row {0, 0} opens the location screen. The same settle, confirm and settle sequence as locate
    // fills the address row checked next.
    ASSERT_TRUE(driver->tap(agreement->tableView()->cellForRow({0, 0})));
    for (int i = 0; i < 10; ++i) driver->advance(0.5);
    ASSERT_TRUE(driver->tapBarItem(platform::testing::BarSide::Right));
    for (int i = 0; i < 10; ++i) driver->advance(0.5);
    EXPECT_FALSE(agreement->dataArray()[0]->items[0]->inputText.value_or("").empty());
    ASSERT_TRUE(driver->tap(agreement->confirmBtn()));
    ASSERT_TRUE(driver->waitFor([&] { return hudText() != "正在提交"; }));
    EXPECT_EQ(hudText(), "成功签署入驻协议!");
    settle(1);
    ASSERT_TRUE(UserTool::user());
    EXPECT_EQ(UserTool::user()->token, issued);
    // After the agreement is signed, the tab stack is back to its root alone.
    EXPECT_EQ(tabStack(3)->viewControllers().size(), 1u);
    std::optional<std::string> sent;
    // The header of the last sign request is scanned for "sessionId", and it must equal the issued
    // token; if several headers share that name, the last one wins.
    for (const auto& [name, value] : server->lastHeaders(shop_onboarding::kSignInfoPath)) {
        if (name == "sessionId") sent = value;
    }
    EXPECT_EQ(sent, issued);
    for (const auto& merchant : server->collection(sandbox::kMerchantsCollection)) {
        if (merchant.value("userId", "") == "10002") {
            EXPECT_EQ(merchant.value("isOnlineSign", ""), "1");
        }
    }
    // Signed now: the next log-in goes straight in.
    settle(3);
    // Signed now, the same phone's log-in lands past the agreement screen.
    UserTool::removeUser();
    ASSERT_NO_FATAL_FAILURE(logInFromTheShopEntry("13800000002"));
    ASSERT_TRUE(driver->waitFor([&] { return UserTool::user().has_value(); }));
    settle(2);
    EXPECT_NE(tabStack(3)->topViewController()->className(), "EnterBussinessViewController");
}

}  // namespace

namespace {

// The sandbox's category route on its own: signed requests only, the seed's options in order.
class AutopartsTypesRouteTest : public testsupport::EnvironmentTest {
protected:
    // A bare sandbox with only the merchant routes and no app, started on the environment's
    // settings.
    void SetUp() override {
        EnvironmentTest::SetUp();
        server = std::make_unique<sandbox::Server>(environment());
        sandbox::installMerchantRoutes(*server);
        server->start();
    }
    // The server is destroyed before the base tear-down, since it was built from environment().
    void TearDown() override {
        server.reset();
        EnvironmentTest::TearDown();
    }
    std::unique_ptr<sandbox::Server> server;
};

TEST_F(AutopartsTypesRouteTest, AnUnsignedRequestIsRefusedASignedOneGetsTheSeededOptions) {
    httplib::Client client(server->baseUrl(sandbox::Role::Service));
    // An unsigned form post with an empty body; the refusal must not carry the success result
    // "000" or any data.
    auto bare = client.Post(shop_onboarding::kAutopartsTypePath, "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(bare);
    // Parsing with exceptions off turns a body that is not JSON into a discarded value, so the
    // checks fail instead of throwing.
    const auto refused = ordered_json::parse(bare->body, nullptr, false);
    EXPECT_NE(refused.value("result", ""), "000") << bare->body;
    EXPECT_FALSE(refused.contains("data"));

    std::optional<ordered_json> answer;
    // The app's own request path, whose request the class comment calls signed. A failure is
    // stored as an object with a "failure" key, so the wait ends either way and the result check
    // shows the message.
    MVManageTool::mv_postWithURL(
        server->baseUrl(sandbox::Role::Service) + shop_onboarding::kAutopartsTypePath, false, std::nullopt,
        [&](const ordered_json& reply) { answer = reply; }, [&](const foundation::ServiceFailure& failed) {
            answer = ordered_json{{"failure", failed.message}};
        });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->value("result", ""), "000");
    // The four seeded options, in seed order.
    EXPECT_EQ((*answer)["data"], (ordered_json::parse(R"([{"key":"1","value":"汽车维修厂"},{"key":"2","value":"轮胎店（维修或销售）"},
                                                       {"key":"3","value":"汽配销售店"},{"key":"4","value":"汽车美容店"}])")));
}

}  // namespace
