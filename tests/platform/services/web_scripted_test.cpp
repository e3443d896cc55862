// The scripted web engine, and through it the load rules every engine shares.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/services/web_engine.h"
#include "platform/services/web_engine_scripted.h"
#include "platform/ui/application.h"
#include "web_fixture.h"

namespace {

using platform::services::NavigationType;
using platform::services::ScriptedWebEngine;
using platform::services::WebErrorCode;
using webtest::WebViewTest;

class WebScriptedTest : public WebViewTest {
protected:
    void configure(platform::Environment::Options& options) override { options.settings["web.engine"] = "scripted"; }

    // The scripted engine belongs to the environment; tests drive its loads by id.
    ScriptedWebEngine& engine() { return environment().get<ScriptedWebEngine>(); }

    // The one load waiting, checked.
    ScriptedWebEngine::PendingLoad only() {
        auto pending = engine().pendingLoads();
        EXPECT_EQ(pending.size(), 1u);
        return pending.empty() ? ScriptedWebEngine::PendingLoad{} : pending.front();
    }
};

TEST_F(WebScriptedTest, HeldLoadFrameAndLinkReachTheDelegateInScriptedOrder) {
    load("https://h5.test/agreement.html");
    pump();
    auto first = only();
    EXPECT_EQ(first.url, "https://h5.test/agreement.html");
    EXPECT_EQ(first.kind, NavigationType::Other);
    EXPECT_FALSE(first.frame);
    // Advancing the clock 30 s changes nothing: a held scripted load has no time-out and waits for
    // finish or fail.
    advance(30);  // held: nothing moves on its own
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->evaluateScript("document.readyState"), "loading");

    // finish sets the title and readyState, here interactive, and the view reports both
    // afterwards.
    ASSERT_TRUE(engine().finish(first.id, "协议", "interactive"));
    pump();
    EXPECT_EQ(view->evaluateScript("document.readyState"), "interactive");
    EXPECT_EQ(view->evaluateScript("document.title"), "协议");

    // A frame load keeps the page's mainDocumentURL and is not top-level. It still sets isLoading
    // and reports through the same delegate calls.
    engine().startFrameLoad(*view, "https://h5.test/frames/done");
    pump();
    auto frame = only();
    EXPECT_TRUE(frame.frame);
    EXPECT_EQ(frame.mainDocumentURL, "https://h5.test/agreement.html");
    EXPECT_TRUE(view->isLoading());
    ASSERT_TRUE(engine().finish(frame.id));
    pump();
    EXPECT_FALSE(view->isLoading());

    engine().clickLink(*view, "https://h5.test/help.html");
    pump();
    auto link = only();
    EXPECT_EQ(link.kind, NavigationType::LinkClicked);
    // A failed link load leaves the previous page's title in place.
    ASSERT_TRUE(engine().fail(link.id, WebErrorCode::Transport));
    pump();

    EXPECT_EQ(delegate->events, (std::vector<std::string>{
                                    "should https://h5.test/agreement.html other",
                                    "start (loading)",
                                    "finish",
                                    "should https://h5.test/frames/done other",
                                    "start (loading)",
                                    "finish",
                                    "should https://h5.test/help.html link",
                                    "start (loading)",
                                    "fail transport",
                                }));
    ASSERT_EQ(delegate->asked.size(), 3u);
    EXPECT_FALSE(delegate->asked[1].isTopLevel());
    EXPECT_EQ(delegate->asked[1].mainDocumentURL, "https://h5.test/agreement.html");
    EXPECT_EQ(view->evaluateScript("document.title"), "协议") << "the failed link left the page as it was";

    // The engine's log records each call on view #1, including every evaluateScript by its script.
    // A frame finished with no readyState given is logged as complete.
    EXPECT_EQ(engine().log(), (std::vector<std::string>{
                                  "#1 loadRequest https://h5.test/agreement.html",
                                  "#1 start https://h5.test/agreement.html (other)",
                                  "#1 script document.readyState",
                                  "#1 finish https://h5.test/agreement.html title=\"协议\" readyState=interactive",
                                  "#1 script document.readyState",
                                  "#1 script document.title",
                                  "#1 frame https://h5.test/frames/done",
                                  "#1 start frame https://h5.test/frames/done (other)",
                                  "#1 finish https://h5.test/frames/done readyState=complete",
                                  "#1 link https://h5.test/help.html",
                                  "#1 start https://h5.test/help.html (link)",
                                  "#1 fail https://h5.test/help.html transport",
                                  "#1 script document.title",
                              }));
}

TEST_F(WebScriptedTest, LoadRequestInsideShouldStartIsAskedNext) {
    // A screen that re-issues a load with a parameter added and refuses the original.
    delegate->decide = [](webtest::WebView& v, const webtest::WebRequest& r, NavigationType) {
        if (r.url.find("session=") != std::string::npos) return true;
        webtest::WebRequest again;
        again.url = r.url + "?session=77";
        v.loadRequest(again);
        return false;
    };
    load("https://h5.test/overview.html");
    pump();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should https://h5.test/overview.html other",
                                                          "should https://h5.test/overview.html?session=77 other",
                                                          "start (loading)"}));
    EXPECT_EQ(only().url, "https://h5.test/overview.html?session=77");
}

TEST_F(WebScriptedTest, ReplacedAndStoppedLoadsEndCancelled) {
    load("https://h5.test/a");
    pump();
    engine().startFrameLoad(*view, "https://h5.test/frame");
    pump();
    // The main load and the frame load are pending side by side, each as its own entry.
    ASSERT_EQ(engine().pendingLoads().size(), 2u);

    // A new main load cancels every pending load, the frame included: two fail cancelled events
    // follow the should-start for b, and come before b starts.
    load("https://h5.test/b");
    pump();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{
                                    "should https://h5.test/a other", "start (loading)",
                                    "should https://h5.test/frame other", "start (loading)",
                                    "should https://h5.test/b other", "fail cancelled", "fail cancelled",
                                    "start (loading)"}));
    EXPECT_EQ(only().url, "https://h5.test/b");

    delegate->events.clear();
    view->stopLoading();
    // stopLoading acts only on what is pending, so c is asked afterwards and runs.
    load("https://h5.test/c");  // asked after the stop: it runs
    pump();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail cancelled", "should https://h5.test/c other",
                                                          "start (loading)"}));

    delegate->events.clear();
    load("https://h5.test/d");
    // The stop cancels the running c, which gives the one fail event, and drops d before its
    // should-start is ever asked.
    view->stopLoading();  // d was not asked about yet: dropped
    pump();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail cancelled"}));
    EXPECT_TRUE(engine().pendingLoads().empty());
}

TEST_F(WebScriptedTest, RedirectRefusedEndsInterrupted) {
    delegate->decide = [](webtest::WebView&, const webtest::WebRequest& r, NavigationType) {
        return r.url.find("evil") == std::string::npos;
    };
    load("https://h5.test/start");
    pump();
    // An accepted redirect replaces both the pending load's URL and the view's request.
    ASSERT_TRUE(engine().redirect(only().id, "https://h5.test/next"));
    pump();
    EXPECT_EQ(only().url, "https://h5.test/next");
    EXPECT_EQ(view->request().url, "https://h5.test/next");
    // A refused redirect removes the pending load and ends it interrupted.
    ASSERT_TRUE(engine().redirect(only().id, "https://evil.test/"));
    pump();
    EXPECT_TRUE(engine().pendingLoads().empty());
    EXPECT_EQ(delegate->events.back(), "fail interrupted");
    EXPECT_FALSE(view->isLoading());
}

TEST_F(WebScriptedTest, AutoFinishSkipsHeldURLs) {
    // With auto-finish on, loads finish on their own at the next pump, except held URLs, which
    // wait for an explicit finish.
    engine().setAutoFinish(true);
    engine().hold("https://h5.test/slow");
    load("https://h5.test/quick");
    pump();
    EXPECT_EQ(delegate->events.back(), "finish");
    load("https://h5.test/slow");
    pump();
    auto held = only();
    EXPECT_TRUE(held.held);
    EXPECT_TRUE(view->isLoading());
    engine().finish(held.id, "Slow");
    pump();
    EXPECT_EQ(delegate->events.back(), "finish");
    // With no HTML behind the page, describe has no text part.
    EXPECT_EQ(view->describe(), "WebView url=\"https://h5.test/slow\" title=\"Slow\"");
}

TEST_F(WebScriptedTest, ScriptAnswersAndHtmlTitles) {
    // setScriptAnswer fixes the answer for one exact script string; any other script answers
    // empty.
    engine().setScriptAnswer("document.readyState", "interactive");
    engine().setScriptAnswer("window.track()", "ok");
    EXPECT_EQ(view->evaluateScript("document.readyState"), "interactive");
    EXPECT_EQ(view->evaluateScript("window.track()"), "ok");
    EXPECT_EQ(view->evaluateScript("something.else"), "");

    view->loadHTML("<title>Banner &amp; more</title><p>Sale <b>today</b></p>", "https://h5.test/");
    pump();
    auto html = only();
    // An HTML-string load is marked html, and once finished its title and text come from that
    // string.
    EXPECT_TRUE(html.html);
    engine().finish(html.id);
    pump();
    EXPECT_EQ(view->evaluateScript("document.title"), "Banner & more");
    EXPECT_EQ(view->describe(), "WebView url=\"https://h5.test/\" title=\"Banner & more\" text=\"Sale today\"");
}

TEST_F(WebScriptedTest, HistoryReloadAndHandOff) {
    engine().setAutoFinish(true);
    load("https://h5.test/1");
    pump();
    load("https://h5.test/2");
    pump();
    view->reload();
    pump();
    view->goBack();
    pump();
    load("myapp://pay?order=1");
    pump();
    // Five should-start questions: two loads, the reload, going back, and the custom scheme, which
    // is handed to the application rather than loaded.
    EXPECT_EQ(delegate->asked.size(), 5u);
    std::vector<std::string> asked;
    for (auto& e : delegate->events) {
        if (e.rfind("should", 0) == 0) asked.push_back(e);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"should https://h5.test/1 other", "should https://h5.test/2 other",
                                               "should https://h5.test/2 reload",
                                               "should https://h5.test/1 back-forward",
                                               "should myapp://pay?order=1 other"}));
    EXPECT_FALSE(view->canGoBack());
    EXPECT_EQ(view->request().url, "https://h5.test/1");
    EXPECT_EQ(environment().get<platform::ui::Application>().urlRequests().back().url, "myapp://pay?order=1");
    auto log = engine().log();
    for (const char* call : {"#1 reload", "#1 goBack", "#1 open myapp://pay?order=1"}) {
        EXPECT_NE(std::find(log.begin(), log.end(), call), log.end()) << call;
    }
}

TEST_F(WebScriptedTest, ClearedDelegateGetsNothingAndLoadsStillRun) {
    load("https://h5.test/a");
    // An empty delegate stops calls to the recorder, and loads then behave as if should-start
    // answered yes.
    view->setDelegate({});
    pump();
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_TRUE(view->isLoading()) << "no delegate: should-start is yes";
    // Releasing the recorder shows that the view goes on running without it.
    delegate.reset();
    engine().finish(only().id);
    pump();
    EXPECT_FALSE(view->isLoading());
}

TEST_F(WebScriptedTest, WithoutTheSettingTheServicesModeChooses) {
    auto& engines = environment().get<platform::services::WebEngines>();
    EXPECT_EQ(engines.kind(), platform::services::WebEngineKind::Scripted);
    // Without web.engine, services.mode decides: scriptable gives Scripted and simulated gives
    // Http. kind reads the settings again at each call.
    environment().settings().unset("web.engine");
    environment().settings().set("services.mode", "scriptable");
    EXPECT_EQ(engines.kind(), platform::services::WebEngineKind::Scripted);
    environment().settings().set("services.mode", "simulated");
    EXPECT_EQ(engines.kind(), platform::services::WebEngineKind::Http);
    // use overrides the settings, so a view made afterwards gets the scripted engine even though
    // services.mode asks for Http.
    engines.use(platform::services::WebEngineKind::Scripted);
    auto chosen = platform::ui::make<webtest::WebView>();
    chosen->loadHTML("<p>x</p>");
    pump();
    EXPECT_EQ(engine().pendingLoads().size(), 1u) << "the test's choice wins";
}

}  // namespace
