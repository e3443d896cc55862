// The business overview over real HTTP: the fetching engine loads the page from a loopback server with
// the signed-in merchant's id, and the screen's dump shows the page's title and text.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "foundation/shell/pts_base_navigation_controller.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/notifications.h"
#include "platform/testing/driver.h"
#include "platform/ui/make.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"

namespace {

namespace ui = platform::ui;
using testsupport::Answer;

// Points the web engine at real HTTP and the h5 host setting at the loopback server's root, before
// the environment is built.
class OverviewOverHttpTest : public testsupport::EnvironmentTest {
protected:
    void configure(platform::Environment::Options& options) override {
        options.settings["web.engine"] = "http";
        options.settings["h5Host"] = server.url("");
    }
    // The driver goes first, then the window, then the base fixture, in reverse order of creation.
    void TearDown() override {
        driver.reset();
        window.reset();
        EnvironmentTest::TearDown();
    }

    testsupport::FakeServer server;
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<platform::testing::Driver> driver;
};

TEST_F(OverviewOverHttpTest, PageCarriesTheMerchantAndShowsInTheDump) {
    const std::string path = "/morvenlife/html/business.html";
    server.setDefault(path, Answer::text("<html><head><title>经营概况</title></head><body><h1>经营概况</h1>"
                                         "<p>店铺: 77</p><script>x()</script></body></html>",
                                         "text/html; charset=utf-8"));
    // With merchant 77 signed in, the screen appends shopId=77 to its request.
    LoginMember member;
    member.userId = "77";
    member.token = "t";
    UserTool::addUser(member);

    window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    driver = std::make_unique<platform::testing::Driver>(environment());
    auto screen = ui::make<CompanyStateViewController>();
    screen->setSubTitleStr("经营状况");
    screen->setIsBase(true);
    screen->setRequestURLstr(server.url(path));
    window->setRootViewController(ui::make<PTSBaseNavigationController>(screen));
    driver->pump();

    ASSERT_TRUE(driver->waitFor([&] { return screen->isFinished(); }));
    auto sent = server.requestsTo(path);
    // Exactly one request reached the path, and it carried the query.
    ASSERT_EQ(sent.size(), 1u) << "the plain address is never fetched";
    EXPECT_EQ(sent[0].query, "shopId=77");
    std::string dump = driver->render();
    EXPECT_NE(dump.find("url=\"" + server.url(path) + "?shopId=77\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("title=\"经营概况\""), std::string::npos) << dump;
    // The dump's text joins the heading and paragraph with a space and leaves the script's content
    // out.
    EXPECT_NE(dump.find("text=\"经营概况 店铺: 77\""), std::string::npos) << dump;
    // The screen keeps the subtitle it was given rather than taking the page's title.
    EXPECT_EQ(screen->title(), "经营状况");
}

}  // namespace
