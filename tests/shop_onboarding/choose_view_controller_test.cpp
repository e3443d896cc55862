// The shop module chooser: reached by its registered name, the module list for the client type, the
// icons, the routing of a tap and the failures.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shell/screen_registry.h"
#include "platform/net/image_loader.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/bar_item.h"
#include "service_api/shop_onboarding_endpoints.h"
#include "shop_form_fixture.h"
#include "shop_onboarding/choose_view_controller.h"
#include "shop_onboarding/enter_bussiness_view_controller.h"

namespace shoptest {
namespace {

// Every list request the tests wait on and inspect goes to this path.
const char* kModulesPath = shop_onboarding::kGetModulePath;

// Builds one module's JSON text. imageJson is inserted unquoted so a case can pass a quoted
// string, null or anything else.
std::string module(const std::string& id, const std::string& name, const std::string& imageJson) {
    return R"({"moduleId":")" + id + R"(","moduleName":")" + name + R"(","moduleImage":)" + imageJson + "}";
}

// Holds the chooser so releaseHeld can drop it before the base fixture releases the rest.
class ChooserTest : public ShopFormTest {
protected:
    void SetUp() override {
        ShopFormTest::SetUp();
        shop_onboarding::registerScreens();
    }
    void releaseHeld() override {
        chooser.reset();
        ShopFormTest::releaseHeld();
    }
    // The chooser as the grid opens it: by name, with the client type, pushed; its list answered.
    void openChooser(const Answer& list) {
        // Queued before the push, so the list request made on showing gets this answer.
        service.enqueue(kModulesPath, list);
        auto screen = foundation::screenRegistry().tryMake(foundation::kShopModuleChooserScreen);
        ASSERT_TRUE(screen);
        auto input = std::dynamic_pointer_cast<shop_onboarding::ShopModuleChooserInput>(screen);
        ASSERT_TRUE(input);
        // The client type given here, "1", is what the list request sends.
        input->setShopType("1");
        chooser = std::dynamic_pointer_cast<ChooseViewController>(screen);
        ASSERT_TRUE(chooser);
        // The count before the push lets the wait see this opening's request even when a test
        // reopens the chooser.
        const std::size_t before = service.requestsTo(kModulesPath).size();
        navigation->pushViewController(screen, false);
        driver->pump();
        ASSERT_TRUE(driver->waitFor([&] { return service.requestsTo(kModulesPath).size() > before; }));
        waitForReplies();
        driver->advance(0.5);
    }
    std::shared_ptr<ChooseCell> cellAt(int r) {
        return std::dynamic_pointer_cast<ChooseCell>(chooser->tableView()->cellForRow({0, r}));
    }
    std::shared_ptr<ChooseViewController> chooser;
};

TEST_F(ChooserTest, TheRegisteredChooserAsksForItsClientTypeAndListsEachModuleWithItsIcon) {
    openChooser(ok(R"("modules":[)" + module(kAutoParts, "汽配", R"("/images/modules/a.png")") + "," +
                   module("0b7e", "五金建材", "null") + "]"));
    EXPECT_EQ(chooser->title(), "选择入驻模块");
    EXPECT_EQ(ordered_json::parse(service.requestsTo(kModulesPath).at(0).field("jsonData").value_or("{}")),
              (ordered_json{{"clientType", "1"}}));
    auto table = chooser->tableView();
    ASSERT_EQ(table->numberOfRows(0), 2);
    EXPECT_EQ(cellAt(0)->title()->text(), "汽配");
    EXPECT_EQ(cellAt(1)->title()->text(), "五金建材");
    // Rows use a 0.5 separator line and have equal heights.
    EXPECT_EQ(cellAt(0)->lineHeight(), 0.5);
    // A path starting with "/" is loaded from the image host's base URL; a null image leaves the
    // URL empty.
    EXPECT_EQ(cellAt(0)->icon()->imageURL(), image.baseUrl() + "/images/modules/a.png");
    EXPECT_EQ(cellAt(1)->icon()->imageURL(), "");
    EXPECT_EQ(table->rectForRow({0, 0}).height(), table->rectForRow({0, 1}).height());
    EXPECT_TRUE(chooser->hasHideErrorView());
}

TEST_F(ChooserTest, OnlyAPlainIconPathIsAskedForOtherwiseThePlaceholderStays) {
    // Only the first case, a plain path starting with a single "/", is loaded. An empty string,
    // null, a path without the leading slash, a protocol-relative URL, a path holding "@", a full
    // URL, and the module appended with no image key all keep the placeholder with an empty URL.
    const std::string cases[] = {R"("/images/modules/a.png")", R"("")", "null", R"("images/a.png")",
                                 R"("//evil.example/a.png")", R"("/a@evil.example")", R"("https://evil.example/a.png")"};
    std::string list;
    for (const auto& c : cases) list += (list.empty() ? "" : ",") + module("m", "模块", c);
    list += R"(,{"moduleId":"m","moduleName":"模块"})";
    openChooser(ok(R"("modules":[)" + list + "]"));
    for (int r = 0; r < chooser->tableView()->numberOfRows(0); ++r) {
        SCOPED_TRACE(r);
        auto shown = cellAt(r);
        // Rows outside the visible area have no cell until the table is scrolled to them.
        if (!shown) {
            ASSERT_TRUE(driver->scrollTo(chooser->tableView(), {0, chooser->tableView()->rectForRow({0, r}).minY()}).ok());
            shown = cellAt(r);
        }
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->icon()->imageURL(), r == 0 ? image.baseUrl() + "/images/modules/a.png" : "");
    }
}

TEST_F(ChooserTest, AnEmptyListIsSilent) {
    // An empty modules array and a reply with no modules key both give no rows and no HUD text.
    for (const char* payload : {R"("modules":[])", ""}) {
        SCOPED_TRACE(payload);
        openChooser(ok(payload));
        EXPECT_EQ(chooser->tableView()->numberOfRows(0), 0);
        EXPECT_EQ(hudText(), "(none)");
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ChooserTest, ATapOpensTheAutoPartsFormOnlyForItsModuleWithTheIdAndName) {
    struct Case {
        std::string id, name, screen;
    };
    // Only the auto-parts module opens ShopBussinessViewController. The store-type module and any
    // other open MVNewBussinessInsideViewController, each with the tapped module's id and name.
    const Case cases[] = {{kAutoParts, "汽配", "ShopBussinessViewController"},
                          {kStoreType, "专供店", "MVNewBussinessInsideViewController"},
                          {"9f1c", "生鲜果蔬", "MVNewBussinessInsideViewController"}};
    std::string list;
    for (const auto& c : cases) list += (list.empty() ? "" : ",") + module(c.id, c.name, R"("")");
    openChooser(ok(R"("modules":[)" + list + "]"));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(cases[r].name);
        ASSERT_TRUE(driver->tap(cellAt(r)).ok());
        driver->advance(1);
        auto opened = std::dynamic_pointer_cast<ShopFormViewController>(navigation->topViewController());
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->className(), cases[r].screen);
        EXPECT_EQ(opened->moduleId(), cases[r].id);
        EXPECT_EQ(opened->moduleName(), cases[r].name);
        // The chooser sets an empty back item title before pushing the form.
        EXPECT_EQ(chooser->navigationItem()->backBarButtonItem()->title(), "");
        navigation->popViewController(false);
        driver->pump();
    }
}

TEST_F(ChooserTest, ATransportFailureRetriesWithTheSameClientTypeAndAnotherFailureOnlyTells) {
    // A dropped connection shows the network text and the error view with its reload button.
    openChooser(Answer::dropConnection());
    EXPECT_EQ(hudText(), "网络请求失败，请检查您的网络设置");
    ASSERT_TRUE(chooser->errorView());
    // Queued before the reload tap so the retry is answered with one module.
    service.enqueue(kModulesPath, ok(R"("modules":[)" + module(kAutoParts, "汽配", R"("")") + "]"));
    ASSERT_TRUE(driver->tap(by::text("重新加载")).ok());
    ASSERT_TRUE(driver->waitFor([&] { return service.requestsTo(kModulesPath).size() == 2; }));
    waitForReplies();
    // The retry sends the same jsonData, and so the same client type.
    EXPECT_EQ(service.requestsTo(kModulesPath).at(1).field("jsonData"), service.requestsTo(kModulesPath).at(0).field("jsonData"));
    EXPECT_EQ(chooser->tableView()->numberOfRows(0), 1);
    navigation->popViewController(false);
    driver->pump();

    // A service failure only shows its desc; the error view is either absent or not in the view
    // hierarchy.
    openChooser(fail("999", "服务繁忙"));
    EXPECT_EQ(hudText(), "服务繁忙");
    EXPECT_FALSE(chooser->errorView() && chooser->errorView()->superview());
}

}  // namespace
}  // namespace shoptest

namespace shoptest {
namespace {

TEST_F(ChooserTest, TheListLooksAsShipped) {
    // Icons without a plain path, so the dump names no port of the test's image host.
    openChooser(ok(R"("modules":[)" + module(kAutoParts, "汽配", R"("")") + "," +
                   module(kStoreType, "专供店", R"("")") + "," + module("0b7e", "五金建材", "null") + "]"));
    // Compared with the styled golden image under the default name.
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
}

}  // namespace
}  // namespace shoptest
