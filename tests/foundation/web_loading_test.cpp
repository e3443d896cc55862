// The H5 page screen: the address rules, the wallet refusal, failures and the retry view, the 30-s limit
// per top-level load, and the business overview following the signed-in merchant.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/user_store/defaults_keys.h"
#include "foundation/web/loading_web_view_controller.h"
#include "platform/base/notifications.h"
#include "platform/ui/navigation_controller.h"
#include "web_fixture.h"

namespace {

using namespace webtest;

// The screen's title when the address carries no title parameter.
constexpr const char* kSubTitle = "开放页面";
// The failure message counted through the progress HUD's error history.
constexpr const char* kFailed = "网络请求失败，请检查您的网络设置";
const std::string kWalletEscaped = "%E6%88%91%E7%9A%84%E9%92%B1%E5%8C%85";  // 我的钱包

class LoadingWebTest : public WebScreenTest {
protected:
    // The subtitle and address are set before the screen is shown, and showing it as root is what
    // starts its first load.
    std::shared_ptr<LoadingWebViewController> open(const std::string& url) {
        auto screen = ui::make<LoadingWebViewController>();
        screen->setSubTitleStr(kSubTitle);
        screen->setRequestURLstr(url);
        showAsRoot(screen);
        return screen;
    }
};

TEST_F(LoadingWebTest, AddressRules) {
    enum class User { Signed77, SignedOdd, Out, NoToken };
    struct Case {
        const char* name;
        User user;
        std::string request;
        std::string title;
        std::optional<std::string> loads;  // absent: refused
    };
    // For the H5 host over https on its default port, with a signed-in user who has a token,
    // shopId is added with the id percent-escaped, before any fragment and only if absent. A title
    // parameter, also matched at the end of a longer name such as subtitle, sets the decoded title
    // on every host. A wallet title is refused.
    const std::vector<Case> cases = {
        {"no query", User::Signed77, H + "/morvenlife/html/a.html", kSubTitle, H + "/morvenlife/html/a.html?shopId=77"},
        {"escaped title between parameters", User::Signed77, H + "/p.html?x=1&title=%E6%B5%8B%E8%AF%95&y=2", "测试",
         H + "/p.html?x=1&title=%E6%B5%8B%E8%AF%95&y=2&shopId=77"},
        {"shop id present", User::Signed77, H + "/p.html?shopId=5", kSubTitle, H + "/p.html?shopId=5"},
        {"title= inside another name", User::Signed77, H + "/p.html?subtitle=abc", "abc",
         H + "/p.html?subtitle=abc&shopId=77"},
        {"escaped & stays escaped", User::Signed77, H + "/p.html?q=a%26b", kSubTitle, H + "/p.html?q=a%26b&shopId=77"},
        {"fragment stays last", User::Signed77, H + "/p.html#top", kSubTitle, H + "/p.html?shopId=77#top"},
        {"the id is escaped", User::SignedOdd, H + "/p.html", kSubTitle, H + "/p.html?shopId=a%26b%3Dc"},
        {"wallet", User::Signed77, H + "/p.html?title=" + kWalletEscaped + "&x=1", kSubTitle, std::nullopt},
        {"signed out", User::Out, H + "/p.html?title=abc", "abc", H + "/p.html?title=abc"},
        {"record without token", User::NoToken, H + "/p.html", kSubTitle, H + "/p.html"},
        {"another site", User::Signed77, "https://other.example/p.html?title=x", "x", "https://other.example/p.html?title=x"},
        {"the H5 host on another port", User::Signed77, "https://h5.test:8443/p.html", kSubTitle,
         "https://h5.test:8443/p.html"},
        {"the H5 host over http", User::Signed77, "http://h5.test/p.html", kSubTitle, "http://h5.test/p.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts signed out, so only the sign-in chosen for that case applies.
        UserTool::removeUser();
        if (c.user == User::Signed77) signIn("77");
        if (c.user == User::SignedOdd) signIn("a&b=c");
        if (c.user == User::NoToken) signIn("77", false);
        auto screen = open(c.request);
        EXPECT_EQ(screen->title(), c.title);
        if (c.loads) {
            EXPECT_EQ(pendingPages(), std::vector<std::string>{*c.loads});
            // Finishing the rewritten load makes it the web view's request, and the title read
            // from the address must survive that.
            finishPage();
            EXPECT_EQ(screen->webView()->request().url, *c.loads);
            EXPECT_EQ(screen->title(), c.title) << "the re-issued load keeps the title";
        } else {
            EXPECT_TRUE(pendingPages().empty());
            // A refused address shows the under-construction message through the HUD and starts
            // nothing.
            EXPECT_EQ(driver->hud().current()->text, "正在建设中");
            EXPECT_FALSE(gifShown()) << "nothing loads for the screen's own request";
        }
        // A missing id or title never leaks into the address as the text "(null)".
        EXPECT_EQ(screen->webView()->request().url.find("(null)"), std::string::npos);
    }
}

TEST_F(LoadingWebTest, FramesKeepTheirAddressButSetTheTitle) {
    signIn("77");
    auto screen = open(H + "/p.html");
    finishPage();
    // Frame loads bypass the shopId rule: the engine sees the URL unchanged, yet its title
    // parameter still retitles the screen.
    engine->startFrameLoad(*screen->webView(), H + "/frame.html?title=%E6%A1%86");
    driver->pump();
    auto loads = engine->pendingLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads[0].frame);
    EXPECT_EQ(loads[0].url, H + "/frame.html?title=%E6%A1%86");
    EXPECT_EQ(screen->title(), "框");
}

TEST_F(LoadingWebTest, WalletLinkLeavesTitleAndPageAsTheyWere) {
    signIn("77");
    auto screen = open(H + "/p.html?title=%E9%A6%96%E9%A1%B5");
    finishPage();
    ASSERT_EQ(screen->title(), "首页");
    // A clicked link carrying the wallet title is refused the same way as the first address was.
    ASSERT_TRUE(driver->clickLink(screen->webView(), H + "/wallet.html?title=" + kWalletEscaped))
        << "the link cannot be clicked";
    EXPECT_TRUE(pendingPages().empty());
    EXPECT_EQ(screen->title(), "首页");
    // The request is still the earlier rewritten page, so the refusal neither navigates nor clears
    // it.
    EXPECT_EQ(screen->webView()->request().url, H + "/p.html?title=%E9%A6%96%E9%A1%B5&shopId=77");
    EXPECT_EQ(driver->hud().current()->text, "正在建设中");
    EXPECT_FALSE(gifShown());
}

TEST_F(LoadingWebTest, RedirectsPassTheRulesWithoutShowingAFailure) {
    signIn("77");
    auto screen = open(H + "/p.html");
    // A redirect is a new address, so it goes through the rules again and gains shopId=77 without
    // counting as a failure.
    engine->redirect(pendingPage()->id, H + "/moved.html");
    driver->pump();
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/moved.html?shopId=77"});
    EXPECT_EQ(errorsShown(kFailed), 0u);
    EXPECT_EQ(screen->errorView(), nullptr);
    EXPECT_TRUE(gifShown()) << "the re-issued address still loads";
    finishPage();
    EXPECT_FALSE(gifShown());

    // A redirect to the wallet is refused: the message, and nothing loads.
    auto other = open(H + "/q.html");
    // A redirect to the wallet title is refused like a direct request: no error view, and the GIF
    // HUD comes down.
    engine->redirect(pendingPage()->id, H + "/w.html?title=" + kWalletEscaped);
    driver->pump();
    EXPECT_TRUE(pendingPages().empty());
    EXPECT_EQ(driver->hud().current()->text, "正在建设中");
    EXPECT_EQ(other->errorView(), nullptr);
    EXPECT_FALSE(gifShown());
}

TEST_F(LoadingWebTest, OfflineAtLoadShowsTheRetryViewThatLoadsOnceBackOnline) {
    signIn("77");
    // Going offline before the screen opens means its first load is replaced by the error message
    // and the retry view.
    setOnline(false);
    auto screen = open(H + "/p.html");
    EXPECT_TRUE(pendingPages().empty()) << "no request while offline";
    EXPECT_EQ(errorsShown(kFailed), 1u);
    ASSERT_NE(screen->errorView(), nullptr);
    EXPECT_FALSE(gifShown());

    setOnline(true);
    // The retry is tapped by its label text. It issues the rewritten address and a fresh 30-s
    // limit, which finishing clears.
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/p.html?shopId=77"});
    EXPECT_TRUE(gifShown());
    EXPECT_TRUE(screen->hasLoadLimit()) << "the retry's load has its own limit";
    finishPage();
    EXPECT_FALSE(gifShown());
    EXPECT_TRUE(screen->isFinished());
    EXPECT_FALSE(screen->hasLoadLimit());
}

TEST_F(LoadingWebTest, WhatAFailureShows) {
    struct Case {
        const char* name;
        bool finishFirst;
        bool cancelled;  // replaced by a link while it loads
        bool shows;
    };
    // A failure shows only while no load has finished yet. After a finish, or when a newer load
    // replaced the failing one, nothing is shown.
    const Case cases[] = {
        {"a failure before any finish", false, false, true},
        {"a failure after a finish", true, false, false},
        {"a cancelled load", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = open(H + "/p.html");
        auto before = errorsShown(kFailed);
        if (c.finishFirst) {
            finishPage();
            ASSERT_TRUE(driver->clickLink(screen->webView(), H + "/next.html")) << "the link cannot be clicked";
        }
        if (c.cancelled) {
            // The GIF HUD covers the page, so the page moves on by itself (a script).
            engine->clickLink(*screen->webView(), H + "/other.html");
            driver->pump();
            EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/other.html"}) << "the first load was cancelled";
        } else {
            failPage();
        }
        // Counts are taken as a difference from before, since the screens of earlier cases share
        // the HUD history.
        EXPECT_EQ(errorsShown(kFailed) - before, c.shows ? 1u : 0u);
        EXPECT_EQ(screen->errorView() != nullptr, c.shows);
        EXPECT_TRUE(screen->isCompanyState() || c.cancelled);
        if (!c.cancelled) {
            EXPECT_FALSE(gifShown());
        }
    }
}

TEST_F(LoadingWebTest, APageStillLoadingAt30SecondsIsStoppedAndFailsOnce) {
    auto screen = open(H + "/slow.html");
    // At 29.9 s the load is still running and no failure has been shown.
    driver->advance(29.9);
    EXPECT_TRUE(screen->webView()->isLoading());
    EXPECT_EQ(errorsShown(kFailed), 0u);
    // At exactly 30 s the load is stopped, reported once and the retry view shown. The stop's own
    // later report must not add a second message.
    driver->advance(0.1);
    EXPECT_FALSE(screen->webView()->isLoading());
    EXPECT_TRUE(pendingPages().empty());
    EXPECT_EQ(errorsShown(kFailed), 1u);
    EXPECT_NE(screen->errorView(), nullptr);
    EXPECT_FALSE(gifShown());
    driver->advance(60);
    EXPECT_EQ(errorsShown(kFailed), 1u) << "the stop's own report is ignored";
}

TEST_F(LoadingWebTest, ALinkFollowedAt29SecondsGetsItsOwnLimit) {
    signIn("77");
    auto screen = open(H + "/slow.html");
    // The link at 29 s starts its own limit, so the stop comes at 29 + 30 = 59 s. It is still
    // loading at 58.9 s and stopped by 59.1 s.
    driver->advance(29);
    // The page moves on by itself; the GIF HUD still covers it.
    engine->clickLink(*screen->webView(), H + "/next.html");
    driver->pump();
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/next.html?shopId=77"});
    driver->advance(2);
    EXPECT_TRUE(screen->webView()->isLoading()) << "not stopped at 30 s";
    EXPECT_EQ(errorsShown(kFailed), 0u);
    driver->advance(27.9);
    EXPECT_TRUE(screen->webView()->isLoading());
    driver->advance(0.2);
    EXPECT_FALSE(screen->webView()->isLoading()) << "stopped 30 s after the link";
    EXPECT_EQ(errorsShown(kFailed), 1u);
}

TEST_F(LoadingWebTest, AScreenPoppedAt10SecondsShowsNothingLaterAndIsFreed) {
    // An empty root screen lets the loading screen be pushed and then popped back off.
    auto root = ui::make<LoadingWebViewController>();
    showAsRoot(root);
    std::weak_ptr<LoadingWebViewController> weak;
    {
        auto screen = ui::make<LoadingWebViewController>();
        screen->setRequestURLstr(H + "/slow.html");
        weak = screen;
        navigation->pushViewController(screen, true);
        driver->pump();
    }
    ASSERT_FALSE(weak.expired());
    driver->advance(10);
    navigation->popViewController(true);
    driver->pump();
    // The extra second lets the pop animation and the HUD fade finish before the screen is checked
    // as freed.
    driver->advance(1);
    EXPECT_TRUE(weak.expired()) << "nothing keeps a closed screen";
    EXPECT_FALSE(gifShown()) << "the closed screen took its GIF HUD down";
    // Running past the popped screen's 30-s limit must show no failure, since its limit went with
    // it.
    driver->advance(30);
    EXPECT_EQ(errorsShown(kFailed), 0u);
    EXPECT_EQ(driver->topScreen(), root);
}

TEST_F(LoadingWebTest, LayoutAndLooks) {
    auto screen = ui::make<CompanyStateViewController>();
    // As a base screen it sits above the tab bar, and the golden image checks that layout.
    screen->setIsBase(true);
    showAsRoot(screen);
    // Above the tab bar's 49 points as a tab's root, down to the foot when pushed.
    EXPECT_TRUE(screenMatchesGolden("tab_root", testsupport::kStyled));
    EXPECT_TRUE(pendingPages().empty()) << "an empty address loads nothing";
    EXPECT_FALSE(gifShown());
    EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);

    auto plain = ui::make<LoadingWebViewController>();
    navigation->pushViewController(plain, false);
    driver->pump();
    EXPECT_TRUE(screenMatchesGolden("pushed", testsupport::kStyled));

    EXPECT_TRUE(plain->webView()->showsInputAccessory());
    // Replacing the accessory view is what turns off the keyboard's input accessory for this web
    // view.
    UIWebViewHanck::replaceInputAccessoryView(*plain->webView());
    EXPECT_FALSE(plain->webView()->showsInputAccessory());
}

// The business overview follows the signed-in merchant: each log-in or log-out requests the plain
// address afresh and the rules add the current id.
TEST_F(LoadingWebTest, OverviewFollowsTheMerchant) {
    auto screen = ui::make<CompanyStateViewController>();
    screen->setSubTitleStr("经营状况");
    screen->setIsBase(true);
    screen->setIshiden(true);
    const std::string page = H + "/morvenlife/html/business.html";
    screen->setRequestURLstr(page);
    showAsRoot(screen);
    EXPECT_EQ(screen->title(), "经营状况");

    // Before the first load ends, a tab tap must not issue a second request.
    screen->upDateData();  // a tab tap while the first load runs
    EXPECT_EQ(pendingPages(), std::vector<std::string>{page}) << "nothing before the first load ends";

    std::vector<std::string> loaded;
    // Each step records the newest top-level URL and then finishes it, so the next notification
    // finds the screen idle.
    auto finishAndNote = [&] {
        auto load = pendingPage();
        ASSERT_TRUE(load);
        loaded.push_back(load->url);
        finishPage();
    };
    finishAndNote();
    signIn("77");
    platform::notifications().post(foundation::kLoginNotification);
    driver->pump();
    finishAndNote();
    UserTool::logOut({});
    driver->pump();
    finishAndNote();
    signIn("88");
    platform::notifications().post(foundation::kLoginNotification);
    driver->pump();
    finishAndNote();
    screen->upDateData();  // a tab tap once loaded
    driver->pump();
    finishAndNote();

    // Signed out at the start, then 77, then out, then 88, and finally the tab tap reloads with 88
    // still signed in.
    EXPECT_EQ(loaded, (std::vector<std::string>{page, page + "?shopId=77", page, page + "?shopId=88", page + "?shopId=88"}));
    for (auto& url : loaded) EXPECT_EQ(url.find("(null)"), std::string::npos);
    EXPECT_EQ(screen->title(), "经营状况");
}

TEST_F(LoadingWebTest, OverviewStopsListeningWhenFreed) {
    std::weak_ptr<CompanyStateViewController> weak;
    {
        auto screen = ui::make<CompanyStateViewController>();
        weak = screen;
        // Two observers, one each for the login and logout notifications.
        EXPECT_EQ(screen->observerCount(), 2u);
    }
    EXPECT_TRUE(weak.expired());
    // With the screen released, both posts run with no screen left to reach, testing that it
    // removed both observers.
    platform::notifications().post(foundation::kLoginNotification);
    platform::notifications().post(foundation::kLogoutNotification);
    driver->pump();
}

}  // namespace
