// The progress web screen: the proxy's estimate, the bar's timings, the title, back and close, the
// retry view, and the share screen's offline path.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/web/back_button.h"
#include "foundation/web/progress_web_view_controller.h"
#include "foundation/web/web_view_progress.h"
#include "foundation/web/web_view_progress_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "web_fixture.h"

namespace {

using namespace webtest;

// Writes down what the proxy reports and what it hands on.
class ProxyRecorder : public WebViewProgressDelegate, public services::WebViewDelegate {
public:
    std::vector<float> progress;
    int failed = 0;
    int loaded = 0;
    std::vector<std::string> asked;  // should-start reached the screen
    void webViewProgressUpdateProgress(WebViewProgress&, float value) override { progress.push_back(value); }
    void failLoadWebViewProgress(WebViewProgress&) override { ++failed; }
    void didLoadWebViewProgress(WebViewProgress&) override { ++loaded; }
    // Always returns true, so the recorder never blocks a navigation; `asked` only shows which
    // requests the proxy passed on to it.
    bool webViewShouldStartLoad(services::WebView&, const services::WebRequest& request,
                                services::NavigationType) override {
        asked.push_back(request.url);
        return true;
    }
};

// Each test gets a web view whose delegate is the proxy, and one recorder that is both the proxy's
// progress delegate and the delegate it forwards web view calls to.
class ProxyTest : public WebScreenTest {
protected:
    void SetUp() override {
        WebScreenTest::SetUp();
        view = ui::make<services::WebView>(platform::Rect(0, 64, 375, 603));
        window->addSubview(view);
        proxy = std::make_shared<WebViewProgress>();
        recorder = std::make_shared<ProxyRecorder>();
        // Engine callbacks reach the proxy first, because it is the view's delegate. The proxy
        // then reports progress to the recorder and hands should-start on to it.
        view->setDelegate(proxy);
        proxy->setProgressDelegate(recorder);
        proxy->setWebViewProxyDelegate(recorder);
    }
    void TearDown() override {
        // The view is released before the base fixture's teardown runs.
        view.reset();
        WebScreenTest::TearDown();
    }
    void load(const std::string& url) {
        services::WebRequest request;
        request.url = url;
        view->loadRequest(request);
        // Pumping lets the start callbacks reach the proxy before a test reads the recorder.
        driver->pump();
    }
    // Finishes only the first pending frame load, one per call. With no frame pending it records a
    // fatal failure and returns.
    void finishFrame() {
        for (auto& load : engine->pendingLoads()) {
            if (load.frame) {
                engine->finish(load.id);
                driver->pump();
                return;
            }
        }
        FAIL() << "no frame loads";
    }
    // Every reported value is 0 or above the one before.
    bool monotonic() const {
        for (std::size_t i = 1; i < recorder->progress.size(); ++i) {
            float v = recorder->progress[i];
            // A 0 may follow anything, since a new page starts again from 0; any other value equal
            // to or below its predecessor fails. For example, {0, 0.1, 1, 0, 0.1} passes and {0.1,
            // 0.1} fails.
            if (v != 0.0f && !(v > recorder->progress[i - 1])) return false;
        }
        return true;
    }
    // The src of the frame the proxy asked the page to add at its load event.
    std::string injectedFrame() const {
        for (auto& line : engine->log()) {
            auto at = line.find("iframe.src = '");
            if (at == std::string::npos) continue;
            // 14 is the length of "iframe.src = '", so `at` lands just past the opening quote and
            // the substring runs up to the next quote. Only the first matching log line counts;
            // with none the result is empty.
            at += 14;
            return line.substr(at, line.find('\'', at) - at);
        }
        return {};
    }

    std::shared_ptr<services::WebView> view;
    std::shared_ptr<WebViewProgress> proxy;
    std::shared_ptr<ProxyRecorder> recorder;
};

// The page and two frames make three loads. Each finished load moves the estimate toward 0.5, and
// only the injected frame reaches 1.
TEST_F(ProxyTest, TwoFramesAndAnInteractivePageCompleteThroughTheInjectedFrame) {
    load(H + "/p.html");
    EXPECT_EQ(recorder->progress, (std::vector<float>{0.0f, 0.1f})) << "reset, then the start";
    engine->startFrameLoad(*view, H + "/f1.html");
    engine->startFrameLoad(*view, H + "/f2.html");
    driver->pump();
    // Both counts are 3: the main page plus the two frames.
    EXPECT_EQ(proxy->loadingCount(), 3u);
    EXPECT_EQ(proxy->maxLoadCount(), 3u);
    finishFrame();  // 0.1 + 0.4 × 2/3
    EXPECT_FLOAT_EQ(proxy->progress(), 0.1f + 0.4f * (2.0f / 3.0f));
    // Worked through: p = 0.1 + 0.2667 ≈ 0.3667, then 0.3667 + (0.5 − 0.3667)/3 ≈ 0.3667 + 0.0444
    // ≈ 0.4111.
    finishFrame();  // + (0.5 − p) × 1/3
    float p = 0.1f + 0.4f * (2.0f / 3.0f);
    EXPECT_FLOAT_EQ(proxy->progress(), p + (0.5f - p) / 3.0f);
    // An "interactive" finish empties the loading count but leaves the progress below 1. `loaded`
    // is 3: two frames plus the page.
    finishPage(std::nullopt, "interactive");
    EXPECT_TRUE(proxy->interactive());
    EXPECT_EQ(proxy->loadingCount(), 0u);
    EXPECT_LT(proxy->progress(), 1.0f) << "interactive is not complete";
    EXPECT_EQ(recorder->loaded, 3);

    // At the interactive point the proxy logged a script that adds a frame with this src; starting
    // a load of that frame is what takes the progress to 1.
    std::string frame = injectedFrame();
    EXPECT_EQ(frame, H + "/webviewprogressproxy/complete");
    engine->startFrameLoad(*view, frame);
    driver->pump();
    EXPECT_EQ(proxy->progress(), 1.0f);
    // The refused request never joins the engine's pending loads, and it is not forwarded to the
    // recorder either.
    EXPECT_TRUE(engine->pendingLoads().empty()) << "the completion request is refused";
    EXPECT_EQ(std::count(recorder->asked.begin(), recorder->asked.end(), frame), 0) << "the screen is not asked";
    // The whole run 0, 0.1, ≈0.367, ≈0.411, 1 only rises.
    EXPECT_TRUE(monotonic());
}

TEST_F(ProxyTest, ACompleteDocumentOnTheTrackedAddressCompletes) {
    struct Case {
        const char* name;
        bool redirect;  // the redirect's target is asked about, and tracked anew
        bool jump;      // the finish is that of a jump to a fragment of the tracked page
        const char* readyState;
        bool completes;
    };
    const Case cases[] = {
        {"complete, same address", false, false, "complete", true},
        {"complete after a redirect", true, false, "complete", true},
        {"still loading", false, false, "loading", false},
        {"complete on another main document address", false, true, "complete", false},
    };
    // Each case starts with a fresh load of start.html, which replaces whatever the previous case
    // left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(H + "/start.html");
        if (c.redirect) {
            // After the redirect the proxy tracks moved.html, so the later complete finish matches
            // the tracked address.
            engine->redirect(pendingPage()->id, H + "/moved.html");
            driver->pump();
            EXPECT_EQ(proxy->currentURL(), H + "/moved.html");
        }
        if (c.jump) {
            // The page first finishes still "loading". The last finish then belongs to the
            // fragment jump, and the tracked address stays start.html without the fragment, so it
            // does not complete.
            finishPage(std::nullopt, "loading");
            ASSERT_TRUE(driver->clickLink(view, H + "/start.html#part")) << "the link cannot be clicked";
            EXPECT_EQ(proxy->currentURL(), H + "/start.html");
        }
        finishPage(std::nullopt, c.readyState);
        // "Completes" means exactly 1.0 was reached.
        EXPECT_EQ(proxy->progress() == 1.0f, c.completes);
        EXPECT_TRUE(monotonic());
    }
}

TEST_F(ProxyTest, FragmentJumpKeepsTheProgressAndZeroIsAlwaysTaken) {
    load(H + "/p.html");
    finishPage();
    ASSERT_EQ(proxy->progress(), 1.0f);
    // Cleared so that only what the jump itself reports is checked.
    recorder->progress.clear();
    ASSERT_TRUE(driver->clickLink(view, H + "/p.html#part")) << "the link cannot be clicked";
    EXPECT_EQ(proxy->progress(), 1.0f) << "no reset for a jump inside the page";
    EXPECT_TRUE(recorder->progress.empty());
    finishPage();
    ASSERT_TRUE(driver->clickLink(view, H + "/other.html")) << "the link cannot be clicked";
    // The new page reports 0 first, even though 0 is below the current 1.0; monotonic() allows
    // this. Then it reports 0.1.
    ASSERT_FALSE(recorder->progress.empty());
    EXPECT_EQ(recorder->progress.front(), 0.0f) << "a new page starts from 0, below 1.0";
    EXPECT_EQ(proxy->progress(), 0.1f);
}

TEST_F(ProxyTest, CancelledLoadsLowerTheCountWithoutGoingBelowZero) {
    load(H + "/p.html");
    engine->startFrameLoad(*view, H + "/f.html");
    driver->pump();
    ASSERT_EQ(proxy->loadingCount(), 2u);
    // The new page resets the counts, then the two replaced loads report cancelled.
    ASSERT_TRUE(driver->clickLink(view, H + "/next.html")) << "the link cannot be clicked";
    // Only the new page counts: the reset came first, and the two cancellations stop at 0 rather
    // than wrapping the unsigned count.
    EXPECT_EQ(proxy->loadingCount(), 1u);
    EXPECT_EQ(recorder->failed, 0) << "a cancelled load is no failure";
    EXPECT_EQ(proxy->progress(), 0.1f) << "no jump to a ceiling";
    finishPage(std::nullopt, "loading");
    EXPECT_EQ(proxy->loadingCount(), 0u);
    EXPECT_EQ(proxy->progress(), 0.1f) << "a wrapped count would have jumped to the ceiling";
}

// A failed load is reported once and still ends at 1.0, so the bar finishes.
TEST_F(ProxyTest, AFailureCompletesAndIsReported) {
    load(H + "/p.html");
    failPage();
    EXPECT_EQ(recorder->failed, 1);
    EXPECT_EQ(proxy->progress(), 1.0f);
}

TEST_F(WebScreenTest, BarGrowsAndFadesOnItsTimes) {
    auto bar = ui::make<WebViewProgressView>(platform::Rect(0, 41, 375, 3));
    window->addSubview(bar);
    EXPECT_EQ(bar->barAnimationDuration(), 0.27000001072883606);
    EXPECT_EQ(bar->fadeAnimationDuration(), 0.27000001072883606);
    EXPECT_EQ(bar->fadeOutDelay(), 0.10000000149011612);
    EXPECT_FALSE(bar->isUserInteractionEnabled());
    EXPECT_EQ(bar->progressBarView()->backgroundColor(), platform::Color::rgb255(22, 126, 251));

    // Scans the recorded animations newest first and returns the latest one that changed the given
    // property of the inner bar view, or null if none did.
    auto& animations = environment().get<ui::Animations>();
    auto lastChangeOf = [&](const char* property) -> std::shared_ptr<ui::ViewAnimationRecord> {
        auto& all = animations.viewAnimations();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if ((*it)->change(bar->progressBarView().get(), property)) return *it;
        }
        return nullptr;
    };
    // Animated 0.5 of a 375-wide bar gives a width of 187.5, grown with no delay at full alpha.
    bar->setProgress(0.5f, true);
    auto grow = lastChangeOf("frame");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->duration, 0.27000001072883606);
    EXPECT_EQ(grow->delay, 0.0);
    EXPECT_EQ(bar->progressBarView()->frame().width(), 187.5);
    EXPECT_EQ(bar->progressBarView()->alpha(), 1.0);

    // Reaching 1 fills the full 375 width, then fades alpha to 0 after the fade-out delay.
    bar->setProgress(1.0f, true);
    auto fade = lastChangeOf("alpha");
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->delay, 0.10000000149011612);
    EXPECT_EQ(fade->duration, 0.27000001072883606);
    EXPECT_EQ(bar->progressBarView()->alpha(), 0.0);
    EXPECT_EQ(bar->progressBarView()->frame().width(), 375);
    // Delay plus fade is about 0.1 + 0.27 = 0.37 s. At 0.3 s the fade still runs and the width
    // stays 375; at 0.4 s it is done and the width is back to 0.
    driver->advance(0.3);
    EXPECT_EQ(bar->progressBarView()->frame().width(), 375) << "the fade still runs";
    driver->advance(0.1);
    EXPECT_EQ(bar->progressBarView()->frame().width(), 0) << "width 0 after the fade";

    // Progress after a finished fade brings alpha back to 1 at once, with no delay.
    bar->setProgress(0.1f, true);
    ASSERT_NE(lastChangeOf("alpha"), nullptr);
    EXPECT_EQ(lastChangeOf("alpha")->delay, 0.0);
    EXPECT_EQ(lastChangeOf("alpha")->duration, 0.27000001072883606);
    EXPECT_EQ(bar->progressBarView()->alpha(), 1.0);
}

TEST_F(WebScreenTest, BackButtonCategory) {
    int taps = 0;
    // The target is held weakly by the button, so resetting `owner` stops the action.
    auto owner = std::make_shared<int>(0);
    auto button = UIButtonBackButton::buttonBackWithImage(
        ui::imageNamed("backBtn"), "返回", owner, [&](ui::Control&) { ++taps; }, ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(button->frame(), platform::Rect(0, 0, 80, 44));
    EXPECT_EQ(button->imageNameForState(ui::ControlStates::Normal), "backBtn");
    ASSERT_NE(button->imageForState(ui::ControlStates::Normal), nullptr) << "the bundle has the image";
    EXPECT_EQ(button->titleForState(ui::ControlStates::Highlighted), "返回");
    EXPECT_EQ(button->titleColorForState(ui::ControlStates::Normal), platform::Color::white());
    EXPECT_EQ(button->contentEdgeInsets(), (platform::EdgeInsets{0, -20, 0, 0}));
    EXPECT_EQ(button->titleEdgeInsets(), (platform::EdgeInsets{0, 10, 0, 0}));
    // The first send counts. The second comes after the owner is gone and does nothing, leaving
    // taps at 1.
    button->sendActions(ui::ControlEvent::TouchUpInside);
    owner.reset();
    button->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(taps, 1) << "nothing runs once the target is gone";
}

class ProgressScreenTest : public WebScreenTest {
protected:
    // A plain root with the screen pushed over it.
    template <class S>
    std::shared_ptr<S> push(std::shared_ptr<S> screen) {
        // Every call builds a new root and shows it, so each push starts from a fresh stack. The
        // share-screen loop depends on this.
        root = ui::make<ShopBaseViewController>();
        showAsRoot(root);
        navigation->pushViewController(screen, false);
        driver->pump();
        return screen;
    }
    // Titles of the button subviews in the top screen's left bar item, in subview order. Other
    // subviews are skipped, a missing title becomes "", and there is no item or custom view gives
    // an empty list.
    std::vector<std::string> leftTitles() const {
        std::vector<std::string> out;
        auto item = driver->topScreen()->navigationItem()->leftBarButtonItem();
        if (!item || !item->customView()) return out;
        for (auto& sub : item->customView()->subviews()) {
            if (auto button = std::dynamic_pointer_cast<ui::Button>(sub)) out.push_back(button->titleForState(0).value_or(""));
        }
        return out;
    }
    // The share screen of the help page, pushed while offline; only the stack holds it.
    std::weak_ptr<ShareShowViewController> pushOfflineShareScreen() {
        // Going offline before the screen exists makes its first load fail, so the retry view is
        // already up once it is pushed.
        setOnline(false);
        auto screen = ui::make<ShareShowViewController>();
        screen->setShare_url(H + "/admin6.html");
        // Only a weak pointer is returned, and the local strong pointer ends here.
        return push(screen);
    }
    std::shared_ptr<ShopBaseViewController> root;
};

TEST_F(ProgressScreenTest, SetUpTitleAndBar) {
    auto screen = ui::make<ProgressWebViewController>();
    screen->setUrl(H + "/a.html");
    push(screen);
    // Pushing the screen starts exactly one load, that of its url.
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/a.html"});
    EXPECT_EQ(screen->webView()->delegate(), screen->progressProxy());
    EXPECT_TRUE(screen->webView()->scalesPageToFit());
    // The grey screen and the blue progress along the navigation bar's foot.
    EXPECT_TRUE(screenMatchesGolden("", testsupport::kStyled));
    auto bar = navigation->navigationBar();
    EXPECT_EQ(screen->progressView()->superview(), bar);
    // The progress view lies along the bar's foot: y is the bar height minus 3, with full bar
    // width and height 3.
    EXPECT_EQ(screen->progressView()->frame(), platform::Rect(0, bar->frame().height() - 3, bar->frame().width(), 3));

    // The finished page's title replaces the screen's title.
    finishPage(std::string("页面一"));
    EXPECT_EQ(screen->title(), "页面一") << "the page's own title";
    EXPECT_EQ(screen->progressProxy()->progress(), 1.0f);

    // The progress view leaves the navigation bar while another screen covers this one and returns
    // when that screen is popped.
    auto over = ui::make<ShopBaseViewController>();
    navigation->pushViewController(over, false);
    driver->pump();
    EXPECT_EQ(screen->progressView()->superview(), nullptr) << "only while on top";
    navigation->popViewController(false);
    driver->pump();
    EXPECT_EQ(screen->progressView()->superview(), bar);
}

TEST_F(ProgressScreenTest, BackThenCloseAndTheRetryLoadsUrl) {
    auto screen = ui::make<ProgressWebViewController>();
    screen->setUrl(H + "/a.html");
    push(screen);
    finishPage(std::string("A"));
    EXPECT_EQ(leftTitles(), std::vector<std::string>{"返回"});
    ASSERT_TRUE(driver->clickLink(screen->webView(), H + "/b.html")) << "the link cannot be clicked";
    finishPage(std::string("B"));

    // With web history, 返回 goes back inside the web view and adds 关闭; the screen stays on top.
    ASSERT_TRUE(driver->tap(by::text("返回")));
    EXPECT_EQ(leftTitles(), (std::vector<std::string>{"返回", "关闭"}));
    finishPage();
    EXPECT_EQ(screen->webView()->request().url, H + "/a.html");
    EXPECT_EQ(driver->topScreen(), screen);

    // A failure opens the retry view; its action loads url.
    ASSERT_TRUE(driver->clickLink(screen->webView(), H + "/c.html")) << "the link cannot be clicked";
    failPage();
    ASSERT_NE(screen->errorView(), nullptr);
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/a.html"});
    finishPage();

    EXPECT_EQ(leftTitles(), (std::vector<std::string>{"返回", "关闭"})) << "关闭 stays";
    // 关闭 leaves the screen regardless of web history, back to the root.
    ASSERT_TRUE(driver->tap(by::text("关闭")));
    driver->pump();
    EXPECT_EQ(driver->topScreen(), root);
}

TEST_F(ProgressScreenTest, BackOnTheFirstPageLeaves) {
    auto screen = ui::make<ProgressWebViewController>();
    screen->setUrl(H + "/a.html");
    push(screen);
    finishPage();
    // With no web history, 返回 pops the screen itself.
    ASSERT_TRUE(driver->tap(by::text("返回")));
    driver->pump();
    EXPECT_EQ(driver->topScreen(), root);
}

TEST_F(ProgressScreenTest, ShareScreenKeepsItsTitleWhenAsked) {
    // hide=true keeps the share title; hide=false takes the page's title on finish.
    for (bool hide : {true, false}) {
        SCOPED_TRACE(hide);
        auto screen = ui::make<ShareShowViewController>();
        screen->setShare_url(H + "/agreement1.html");
        screen->setShareTitle("协议");
        screen->setHideNetTitle(hide);
        EXPECT_EQ(screen->url(), H + "/agreement1.html");
        EXPECT_EQ(screen->title(), "协议");
        push(screen);
        // The share screen's bar colour differs from the plain screen's blue.
        EXPECT_EQ(screen->progressView()->progressBarView()->backgroundColor(), platform::Color::rgb255(0xfe, 0xda, 0x13));
        EXPECT_EQ(screen->edgesForExtendedLayout(), ui::RectEdge::None);
        finishPage(std::string("页面标题"));
        EXPECT_EQ(screen->title(), hide ? "协议" : "页面标题");
        EXPECT_EQ(driver->statusBarStyle(), ui::StatusBarStyle::LightContent);
    }
}

TEST_F(ProgressScreenTest, ShareScreenOfflineRetriesWithTheGifHud) {
    std::weak_ptr<ShareShowViewController> weak = pushOfflineShareScreen();
    auto screen = weak.lock();
    ASSERT_NE(screen->errorView(), nullptr) << "offline when it came on screen";
    EXPECT_FALSE(gifShown());
    auto first = pendingPage();
    // The retry view came up while the first load was still pending.
    ASSERT_TRUE(first) << "the set-up's own load still waits";

    setOnline(true);
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    auto again = pendingPage();
    ASSERT_TRUE(again);
    // The retry replaces the pending load instead of adding one, so one page waits, under a new
    // id.
    EXPECT_NE(again->id, first->id) << "a new load of share_url replaced the first";
    EXPECT_EQ(pendingPages(), std::vector<std::string>{H + "/admin6.html"});
    EXPECT_TRUE(gifShown());
    EXPECT_EQ(screen->errorView(), nullptr) << "the replaced load is no failure";
    finishPage();
    EXPECT_FALSE(gifShown()) << "hidden at the end of its load";

    // Dropping the test's strong reference leaves only the navigation stack holding the screen.
    // Advancing a second lets the pop finish, so the screen is released and its log line appears.
    screen.reset();
    navigation->popViewController(false);
    driver->pump();
    driver->advance(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(logContains("销毁了"));
}

// The HUD goes down with the screen even though the retry load never finished.
TEST_F(ProgressScreenTest, AShareScreenClosedBeforeItsRetryLoadsTakesItsGifHudDown) {
    std::weak_ptr<ShareShowViewController> weak = pushOfflineShareScreen();
    setOnline(true);
    ASSERT_TRUE(driver->tap(by::text("重新加载")));
    ASSERT_TRUE(gifShown());
    navigation->popViewController(false);
    driver->pump();
    driver->advance(1);
    ASSERT_TRUE(weak.expired());
    EXPECT_FALSE(gifShown()) << "the closed screen took its GIF HUD down";
}

}  // namespace
