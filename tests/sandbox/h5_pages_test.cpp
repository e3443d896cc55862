// The H5 role's pages from the bundled folder: every page the app opens, the shop-id marker, and
// nothing else served.
#include "sandbox/h5_pages.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "sandbox/server.h"
#include "support/environment_fixture.h"

namespace {

using sandbox::Role;

// Starts its own sandbox::Server from the bundled seed folder for each test and talks only to the
// H5 role's port.
class H5PagesTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        sandbox::Server::Options options;
        options.seedDir = testsupport::resourcesDir() / "sandbox";
        server_ = std::make_unique<sandbox::Server>(environment(), options);
        server_->start();
    }
    void TearDown() override {
        // The server is destroyed before the base tear-down, so it never outlives the environment
        // it was built with.
        server_.reset();
        EnvironmentTest::TearDown();
    }

    // A fresh client per call with keep-alive off, so each request opens and closes its own
    // connection. The Result is false when no reply came, which the tests ASSERT against.
    httplib::Result get(const std::string& target) {
        httplib::Client c("127.0.0.1", server_->port(Role::H5));
        c.set_keep_alive(false);
        return c.Get(target);
    }

    std::unique_ptr<sandbox::Server> server_;
};

// Each name maps to a bundled page. The title appears in both title and h1, followed by the shopId
// taken from the query (77 here).
TEST_F(H5PagesTest, EveryPageCarriesItsTitleAndTheShopMarker) {
    const std::pair<const char*, const char*> pages[] = {
        {"business", "经营概况"},         {"admin6-4-2", "用户注册协议"},     {"admin6-2", "意见反馈"},
        {"agreement1", "专供店申请入驻协议"}, {"agreement2", "汽配申请入驻协议"}, {"agreement3", "批发商申请入驻协议"},
        {"admin2-item1", "商品库存管理"},   {"admin3-item1", "缺货管理"},       {"admin4", "客户管理"},
        {"admin6", "帮助中心"},           {"count1", "订单分析"},             {"count2", "营业额分析"},
        {"count3", "热销商品分析"},
    };
    for (auto& [name, title] : pages) {
        SCOPED_TRACE(name);
        auto page = get(std::string("/morvenlife/html/") + name + ".html?shopId=77");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(page->body.find(std::string("<title>") + title + "</title>"), std::string::npos);
        EXPECT_NE(page->body.find(std::string("<h1>") + title + "</h1><p>店铺: 77</p>"), std::string::npos);
    }
}

// With no shopId the marker shows "无", and an empty shopId leaves it blank. The value is
// URL-decoded and then HTML-escaped, so %3Cb%3E%26%22 comes back as &lt;b&gt;&amp;&quot; and a
// percent-encoded UTF-8 character comes back as that character. The placeholder never survives.
TEST_F(H5PagesTest, TheMarkerTakesTheEscapedShopIdOrNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "店铺: 无"},
        {"?x=1", "店铺: 无"},
        {"?shopId=", "店铺: </p>"},
        {"?shopId=%3Cb%3E%26%22", "店铺: &lt;b&gt;&amp;&quot;</p>"},
        {"?shopId=%E5%BA%97", "店铺: 店</p>"},
    };
    for (auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        auto page = get(std::string("/morvenlife/html/business.html") + query);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find(expected), std::string::npos) << page->body;
        EXPECT_EQ(page->body.find("{{shopId}}"), std::string::npos);
    }
}

// An unknown name, a parent reference (plain or percent-encoded), a wrong extension, an empty name
// or a subfolder each get 404 with no page markup.
TEST_F(H5PagesTest, UnknownNamesAndOtherPathsAreNotFound) {
    for (const char* path : {"/morvenlife/html/nothing.html", "/morvenlife/html/../merchants.json",
                             "/morvenlife/html/%2e%2e/merchants.html", "/morvenlife/html/business.htm",
                             "/morvenlife/html/.html", "/morvenlife/html/a/business.html"}) {
        SCOPED_TRACE(path);
        auto page = get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 404);
        EXPECT_EQ(page->body.find("<html"), std::string::npos);
    }
}

// A name is returned only for the exact prefix plus one name plus ".html". Hyphens and underscores
// pass, a dot inside the name does not, and a longer or different prefix gives nullopt.
TEST(H5PageName, AcceptsOnlyPlainNames) {
    EXPECT_EQ(sandbox::h5PageName("/morvenlife/html/admin6-4-2.html"), "admin6-4-2");
    EXPECT_EQ(sandbox::h5PageName("/morvenlife/html/a_b.html"), "a_b");
    EXPECT_EQ(sandbox::h5PageName("/morvenlife/html/a.b.html"), std::nullopt);
    EXPECT_EQ(sandbox::h5PageName("/morvenlife/htmlx/a.html"), std::nullopt);
    EXPECT_EQ(sandbox::h5PageName("/other/a.html"), std::nullopt);
}

}  // namespace
