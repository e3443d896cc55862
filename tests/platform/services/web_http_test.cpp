// The HTTP web engine against a loopback server: load order, cancelling, redirects, failures, the
// hand-off of other schemes, HTML strings, history and scripts.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/base/settings.h"
#include "platform/services/web_engine.h"
#include "platform/services/web_engine_http.h"
#include "platform/ui/application.h"
#include "support/fake_server.h"
#include "web_fixture.h"

namespace {

using platform::services::HttpWebEngine;
using platform::services::WebEngineKind;
using platform::services::WebEngines;
using testsupport::Answer;
using testsupport::FakeServer;
using webtest::WebViewTest;

// Builds an HTML answer with the given title and status. The body holds one paragraph of text and
// an inline script, which lets tests check that the visible text leaves scripts out and that no
// further request is sent.
Answer page(const std::string& title, int status = 200) {
    return Answer::text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title +
                            "</title></head><body><p>body text</p><script>steal()</script></body></html>",
                        "text/html; charset=utf-8", status);
}

class WebHttpTest : public WebViewTest {
protected:
    // The engine is chosen through the web.engine setting before the environment starts; the first
    // test checks that choice.
    void configure(platform::Environment::Options& options) override { options.settings["web.engine"] = "http"; }

    bool waitForEnd(std::size_t endings = 1) {
        // Counts finish and fail events over the whole test unless events is cleared, so
        // waitForEnd(2) means that a second load has ended.
        return waitFor([&] { return delegate->endings() >= endings; });
    }

    FakeServer server;
};

TEST_F(WebHttpTest, SettingChoosesTheHttpEngine) {
    EXPECT_EQ(environment().get<WebEngines>().kind(), WebEngineKind::Http);
    EXPECT_NE(std::dynamic_pointer_cast<HttpWebEngine>(view->engine()), nullptr);
}

TEST_F(WebHttpTest, PageLoadsInOrderWithItsDecodedTitle) {
    // The held answer keeps the request open until release("page"), so the view can be inspected
    // mid-load. The title has surrounding whitespace and an entity, and the expected title is both
    // trimmed and decoded.
    server.setDefault("/agreement.html", page("\n  合作&amp;协议 \n").heldUntilRelease("page"));
    platform::services::WebRequest request;
    request.url = server.url("/agreement.html");
    request.headers = {{"X-Client", "7"}};
    view->loadRequest(request);
    // Should-start is asked on a later turn of the run loop, so right after loadRequest nothing is
    // recorded and the view is not yet loading.
    EXPECT_TRUE(delegate->events.empty()) << "should-start is asked after the call returns";
    EXPECT_FALSE(view->isLoading());

    pump();
    ASSERT_TRUE(server.waitForHeld(1));
    EXPECT_TRUE(view->isLoading());
    EXPECT_EQ(view->evaluateScript("document.readyState"), "loading");
    EXPECT_EQ(view->request().url, request.url);
    // For a top-level load, mainDocumentURL is the page's own URL.
    EXPECT_EQ(view->request().mainDocumentURL, request.url);
    server.release("page");
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should " + request.url + " other", "start (loading)", "finish"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->evaluateScript("document.title"), "合作&协议");
    EXPECT_EQ(view->evaluateScript("document.readyState"), "complete");
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u) << "no sub-resources, no scripts";
    EXPECT_EQ(sent[0].method, "GET");
    EXPECT_EQ(sent[0].header("X-Client"), "7");
    // describe joins url, title and the page's visible text; the inline script's content is not
    // part of the text.
    EXPECT_EQ(view->describe(), "WebView url=\"" + request.url + "\" title=\"合作&协议\" text=\"body text\"");
}

TEST_F(WebHttpTest, RefusedRequestNeverReachesTheServer) {
    server.setDefault("/secret", page("secret"));
    server.setDefault("/open", page("open"));
    delegate->decide = [](webtest::WebView&, const webtest::WebRequest& r, webtest::NavigationType) {
        return r.url.find("/secret") == std::string::npos;
    };
    // Both loads are issued before any pump. The refused /secret never starts, so only /open
    // produces start and finish, and the server sees a single request.
    load(server.url("/secret"));
    load(server.url("/open"));
    ASSERT_TRUE(waitForEnd());

    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should " + server.url("/secret") + " other",
                                                          "should " + server.url("/open") + " other",
                                                          "start (loading)", "finish"}));
    auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/open");
}

TEST_F(WebHttpTest, NewLoadOverASlowOneCancelsIt) {
    server.setDefault("/slow", page("slow").heldUntilRelease("slow"));
    server.setDefault("/fast", page("fast"));
    load(server.url("/slow"));
    pump();
    ASSERT_TRUE(server.waitForHeld(1));
    // While /slow is held, a new load asks should-start for /fast first. The slow load then fails
    // cancelled before /fast starts, as the expected sequence shows.
    load(server.url("/fast"));
    ASSERT_TRUE(waitForEnd(2));

    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should " + server.url("/slow") + " other", "start (loading)",
                                        "should " + server.url("/fast") + " other", "fail cancelled",
                                        "start (loading)", "finish"}));
    EXPECT_EQ(view->evaluateScript("document.title"), "fast");
    // Releasing the held answer afterwards must not bring a late finish for the cancelled load.
    server.release("slow");
    pump();
    EXPECT_EQ(delegate->endings(), 2u) << "the cancelled load reports nothing more";
}

TEST_F(WebHttpTest, StopLoadingOnASlowPageReportsCancelledOnTheNextTurn) {
    server.setDefault("/slow", page("slow").heldUntilRelease("slow"));
    // With nothing loading, stopLoading produces no delegate call at all.
    view->stopLoading();  // nothing runs: nothing happens
    pump();
    EXPECT_TRUE(delegate->events.empty());

    load(server.url("/slow"));
    pump();
    ASSERT_TRUE(server.waitForHeld(1));
    // isLoading turns false at once, but the cancelled failure reaches the delegate only on the
    // next pump.
    view->stopLoading();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(delegate->endings(), 0u) << "never inside the call";
    pump();
    EXPECT_EQ(delegate->events.back(), "fail cancelled");
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_EQ(delegate->errors[0].domain, platform::services::kWebErrorDomain);
    server.release("slow");
}

TEST_F(WebHttpTest, RedirectAsksShouldStartForItsTarget) {
    struct Case {
        bool accept;
        std::vector<std::string> tail;
    };
    // When refused, the redirect target is asked and the load fails interrupted, with no request
    // to /new. When accepted, /new is fetched and the view's request becomes the target. Each case
    // has its own server so that request counts don't mix.
    for (const Case& c : {Case{false, {"fail interrupted"}}, Case{true, {"finish"}}}) {
        SCOPED_TRACE(c.accept ? "accepted" : "refused");
        FakeServer local;
        local.setDefault("/old", Answer::status_only(302).withHeader("Location", "/new?x=1"));
        local.setDefault("/new", page("new"));
        delegate->events.clear();
        delegate->decide = [&](webtest::WebView&, const webtest::WebRequest& r, webtest::NavigationType) {
            // Only the redirect target contains /new, so refusing it alone still lets the first
            // load through.
            return c.accept || r.url.find("/new") == std::string::npos;
        };
        load(local.url("/old"));
        ASSERT_TRUE(waitForEnd());
        std::vector<std::string> expected{"should " + local.url("/old") + " other", "start (loading)",
                                          "should " + local.url("/new?x=1") + " other"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(delegate->events, expected);
        // The should-start for a hop carries the target as its mainDocumentURL, because
        // redirecting the main document moves the document itself.
        EXPECT_EQ(delegate->asked.back().mainDocumentURL, local.url("/new?x=1"));
        EXPECT_EQ(local.requestsTo("/new").size(), c.accept ? 1u : 0u);
        if (c.accept) {
            EXPECT_EQ(view->request().url, local.url("/new?x=1"));
            EXPECT_EQ(view->request().mainDocumentURL, local.url("/new?x=1"));
        }
    }
}

TEST_F(WebHttpTest, EndlessRedirectsStopAfterTen) {
    server.setDefault("/loop", Answer::status_only(302).withHeader("Location", "/loop"));
    load(server.url("/loop"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate->events.back(), "fail transport");
    // One first request plus ten followed hops makes 11 requests and 11 should-start questions;
    // the Location of the eleventh answer is not followed.
    EXPECT_EQ(server.requestsTo("/loop").size(), 11u);
    EXPECT_EQ(delegate->asked.size(), 11u) << "the first load and ten hops";
}

// Each hop sends the load on to a new address, /chain → /chain/x → /chain/x/x …, after `delay`; the
// hop after the last is a page.
void serveRedirectChain(FakeServer& server, int hops, testsupport::Millis delay = testsupport::Millis(0)) {
    // For example, hops 2 serves /chain → /chain/x, then /chain/x → /chain/x/x, and /chain/x/x
    // serves the page.
    std::string path = "/chain";
    for (int i = 0; i < hops; ++i) {
        server.setDefault(path, Answer::status_only(302).withHeader("Location", path + "/x").delayed(delay));
        path += "/x";
    }
    server.setDefault(path, page("end"));
}

// A delegate that, like the H5 screen, refuses each address without "k=1" and loads it with "k=1"
// instead: every redirect then becomes a load of its own.
void reissueEveryAddress(webtest::RecordingWebDelegate& delegate) {
    // Each refused redirect hop ends its own load interrupted, while the reissued address starts a
    // new load that is asked next.
    delegate.decide = [](webtest::WebView& view, const webtest::WebRequest& r, webtest::NavigationType) {
        if (r.url.find("k=1") != std::string::npos) return true;
        webtest::WebRequest again = r;
        again.url = r.url + "?k=1";
        view.loadRequest(again);
        return false;
    };
}

// Whether the load has ended other than by giving way to a reissued address.
bool endedBeyondAReissue(const webtest::RecordingWebDelegate& delegate) {
    // Interrupted errors come from hops refused for reissuing, so stopping on them would end the
    // wait too early. Any other error code is the real end.
    return !delegate.errors.empty() && delegate.errors.back().code != platform::services::WebErrorCode::Interrupted;
}

TEST_F(WebHttpTest, ARedirectChainStopsAtTheHopCountOfALoop) {
    server.setDefault("/loop", Answer::status_only(302).withHeader("Location", "/loop"));
    serveRedirectChain(server, 40);
    struct Case {
        const char* path;
        bool reissued;
    };
    // /chain has 40 hops, far over the limit, so it should end like /loop. In the reissued cases
    // every hop is a fresh loadRequest, yet the server must still see only 11 requests, so the hop
    // count follows the whole chain of loads rather than starting again with each load.
    for (const Case& c : {Case{"/loop", false}, Case{"/chain", false}, Case{"/loop", true}, Case{"/chain", true}}) {
        SCOPED_TRACE(::testing::Message() << c.path << (c.reissued ? ", each hop loaded anew" : ""));
        // The server and the delegate are shared by all cases, so whatever the previous case
        // recorded is cleared first.
        server.clearRequests();
        delegate->events.clear();
        delegate->errors.clear();
        // decide is reset so that a reissuing delegate from an earlier case does not carry over.
        delegate->decide = nullptr;
        if (c.reissued) reissueEveryAddress(*delegate);
        load(server.url(c.path));
        ASSERT_TRUE(waitFor([&] { return endedBeyondAReissue(*delegate); }));
        EXPECT_EQ(delegate->events.back(), "fail transport");
        EXPECT_EQ(delegate->errors.back().message, "too many redirects");
        EXPECT_EQ(server.requestCount(), 11u) << "the first load and ten hops";
    }
}

// The clock stands still, so only the real-time limit can end the load. Each hop takes 0.1 s, a tenth of
// the 1 s limit on its own; ten of them take the load past it before its eleventh request, which would
// end it as one hop too many. However slowly the machine runs, that request is sent out of time.
TEST_F(WebHttpTest, TheOverallLimitHoldsForEveryHopOfTheLoad) {
    // The limit is changed at run time, after the environment is up, and it still applies to the
    // loads below.
    environment().settings().set("http.overallLimit", "1");
    serveRedirectChain(server, 40, testsupport::Millis(100));
    for (bool reissued : {false, true}) {
        SCOPED_TRACE(reissued ? "each hop loaded anew" : "hops followed");
        server.clearRequests();
        delegate->events.clear();
        delegate->errors.clear();
        delegate->decide = nullptr;
        if (reissued) reissueEveryAddress(*delegate);
        load(server.url("/chain"));
        ASSERT_TRUE(waitFor([&] { return endedBeyondAReissue(*delegate); }));
        EXPECT_EQ(delegate->events.back(), "fail timed-out");
        // The hop that meets the limit is given what is left of it, and the failure names the limit as set.
        EXPECT_EQ(delegate->errors.back().message, "the overall limit of 1 s passed");
        // At 100 ms per hop, about ten hops fit in the 1 s limit, so at most 11 requests reach the
        // server before the time-out ends the load.
        EXPECT_LE(server.requestCount(), 11u);
    }
}

// A page that trickles in for good (never idle for its 60 s time-out) ends at the 1 s overall limit, and
// says so in the words of the limit as set.
TEST_F(WebHttpTest, APageThatMeetsTheOverallLimitNamesItAsSet) {
    environment().settings().set("http.overallLimit", "1");
    server.setDefault("/dribble", Answer::trickle(1, testsupport::Millis(100), 0, "text/html"));
    load(server.url("/dribble"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate->events.back(), "fail timed-out");
    ASSERT_EQ(delegate->errors.size(), 1u);
    // The message names the limit as configured (1), not the time actually spent.
    EXPECT_EQ(delegate->errors[0].message, "the overall limit of 1 s passed");
}

// 404 and 500 answers load as ordinary pages: each ends in finish with its own title.
TEST_F(WebHttpTest, AnyStatusIsAPage) {
    server.setDefault("/missing", page("Not here", 404));
    server.setDefault("/broken", page("Server trouble", 500));
    load(server.url("/missing"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(view->evaluateScript("document.title"), "Not here");
    load(server.url("/broken"));
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(view->evaluateScript("document.title"), "Server trouble");
}

// Transport failures, each mapped to its code.
class WebHttpFailureTest : public WebHttpTest {
protected:
    void configure(platform::Environment::Options& options) override {
        WebHttpTest::configure(options);
        // A 4096-byte cap on replies makes the 64 KiB /huge answer fail as a transport error.
        options.settings["http.replyCap"] = "4096";
    }
};

TEST_F(WebHttpFailureTest, FailuresMapToTheirCodes) {
    FakeServer::Options httpsOptions;
    httpsOptions.https = true;
    // The load goes through TLS. The handshake fails, so this server records no request and the
    // load reports tls.
    FakeServer selfSigned(httpsOptions);  // its CA is not trusted here
    server.setDefault("/huge", Answer::filled(64 * 1024, "text/html"));
    server.setDefault("/stalled", page("late").heldUntilRelease("stalled"));
    // Never idle, never done: only the page's time-out ends it, in real time while the clock stands.
    server.setDefault("/trickle", Answer::trickle(1, testsupport::Millis(100), 0, "text/html"));

    struct Case {
        std::string name;
        std::string url;
        // In seconds, copied into the request's timeout. The stalled case uses 0.3 so that it
        // fails quickly while its answer is held.
        double timeout;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"closed port", "http://127.0.0.1:" + std::to_string(testsupport::closedPort()) + "/x", 60, "fail transport"},
        {"self-signed https", selfSigned.url("/page"), 60, "fail tls"},
        {"over the reply cap", server.url("/huge"), 60, "fail transport"},
        {"no data in time", server.url("/stalled"), 0.3, "fail timed-out"},
        {"trickling past its time-out", server.url("/trickle"), 1, "fail timed-out"},
        {"plain http off loopback", "http://pages.example.invalid/", 60, "fail unsupported"},
        {"another web scheme", "ftp://127.0.0.1/file", 60, "fail unsupported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate->events.clear();
        platform::services::WebRequest request;
        request.url = c.url;
        request.timeout = c.timeout;
        view->loadRequest(request);
        ASSERT_TRUE(waitForEnd());
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"should " + c.url + " other", "start (loading)", c.outcome}));
        EXPECT_FALSE(view->isLoading());
    }
    EXPECT_EQ(selfSigned.requestCount(), 0u) << "the handshake never finished";
    // Released at the end so that the server's held answer can complete.
    server.release("stalled");
}

TEST_F(WebHttpTest, TelephoneLinksGoToTheApplication) {
    // A tel: address is asked through should-start and then handed to the application instead of
    // loaded. There is no start event, nothing is loading, and the view's request URL stays empty.
    load("tel:4000000000");
    pump();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"should tel:4000000000 other"}));
    EXPECT_EQ(environment().get<platform::ui::Application>().openedURLs(),
              (std::vector<std::string>{"tel:4000000000"}));
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(view->request().url.empty()) << "nothing loads";

    // Refused, it is not handed on either.
    delegate->decide = [](webtest::WebView&, const webtest::WebRequest&, webtest::NavigationType) { return false; };
    // When decide refuses, the address is not handed on, so the application's list keeps its
    // single entry.
    load("tel:4000000001");
    pump();
    EXPECT_EQ(environment().get<platform::ui::Application>().openedURLs().size(), 1u);
}

TEST_F(WebHttpTest, HtmlStringsLoadWithoutARequest) {
    // loadHTML still asks should-start with the base URL, on the next turn. The image in the body
    // is never fetched, which is why the server count at the end is zero.
    view->loadHTML("<html><head><title>活动 &lt;一&gt;</title></head><body><img src=\"/banner.png\"></body></html>",
                   server.url("/base/"));
    EXPECT_TRUE(delegate->events.empty());
    pump();
    EXPECT_EQ(delegate->events,
              (std::vector<std::string>{"should " + server.url("/base/") + " other", "start (loading)", "finish"}));
    EXPECT_EQ(view->evaluateScript("document.title"), "活动 <一>");
    EXPECT_EQ(view->request().url, server.url("/base/"));

    // Without a base URL the load is asked as about:blank. With no title element, the title is
    // empty.
    view->loadHTML("<p>no title</p>");
    pump();
    EXPECT_EQ(delegate->asked.back().url, "about:blank");
    EXPECT_EQ(view->evaluateScript("document.title"), "");
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(WebHttpTest, GoBackAndReloadAskWithTheirKinds) {
    server.setDefault("/a", page("A"));
    server.setDefault("/b", page("B"));
    EXPECT_FALSE(view->canGoBack());
    load(server.url("/a"));
    ASSERT_TRUE(waitForEnd(1));
    EXPECT_FALSE(view->canGoBack());
    load(server.url("/b"));
    ASSERT_TRUE(waitForEnd(2));
    EXPECT_TRUE(view->canGoBack());

    view->goBack();
    ASSERT_TRUE(waitForEnd(3));
    // The last three events of a load are should, start and finish, so index size-3 is the
    // should-start of the latest load.
    EXPECT_EQ(delegate->events[delegate->events.size() - 3], "should " + server.url("/a") + " back-forward");
    EXPECT_EQ(view->evaluateScript("document.title"), "A");
    EXPECT_FALSE(view->canGoBack());

    view->reload();
    ASSERT_TRUE(waitForEnd(4));
    EXPECT_EQ(delegate->events[delegate->events.size() - 3], "should " + server.url("/a") + " reload");
    // /a is requested three times: the first load, going back, and the reload. Pages in history
    // are fetched again rather than kept.
    EXPECT_EQ(server.requestsTo("/a").size(), 3u);
    // After going back, /a is the first history entry, so canGoBack is false, and a reload leaves
    // it false.
    EXPECT_FALSE(view->canGoBack()) << "a reload adds no history";
}

TEST_F(WebHttpTest, OtherScriptsAnswerNothingAndAreLoggedByName) {
    std::string script = "window.addEventListener('load', function() { track('card-4111'); }, false);";
    // Scripts other than the known document queries return the empty string. With no page loaded,
    // even document.readyState is empty.
    EXPECT_EQ(view->evaluateScript(script), "");
    EXPECT_EQ(view->evaluateScript("document.readyState"), "") << "no page yet";
    // The log keeps the leading name of a script but not the rest of its text.
    EXPECT_TRUE(logContains("window.addEventListener"));
    EXPECT_FALSE(logContains("card-4111"));
}

TEST_F(WebHttpTest, FreedViewDropsItsLoad) {
    server.setDefault("/slow", page("slow").heldUntilRelease("slow"));
    load(server.url("/slow"));
    pump();
    ASSERT_TRUE(server.waitForHeld(1));
    // Freeing the view while its request is held drops the load: after the answer arrives, the
    // delegate gets neither finish nor fail.
    view.reset();
    server.release("slow");
    pump();
    EXPECT_EQ(delegate->endings(), 0u);
}

TEST_F(WebHttpTest, AWholeTransferEndsAtItsTimeOutOnTheClockThoughDataMoves) {
    server.setDefault("/dribble", Answer::trickle(1, testsupport::Millis(20), 0, "text/html"));
    // Data keeps arriving every 20 ms, so only the total time-out of the request can end this
    // load.
    load(server.url("/dribble"));  // the default 60 s
    pump();
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    // advance moves the test clock. At 59.9 s the load is still running; the next 0.1 s reaches 60
    // s, and the failure is reported before advance returns, with no pump.
    advance(59.9);
    EXPECT_TRUE(view->isLoading());
    EXPECT_FALSE(delegate->ended());
    advance(0.1);
    EXPECT_EQ(delegate->events.back(), "fail timed-out");
    EXPECT_FALSE(view->isLoading());
}

TEST(HtmlText, KeepsWhatAReaderSees) {
    // Each pair is input HTML and the text a reader sees. Tags are dropped and entities decoded,
    // with &nbsp; kept as U+00A0. Runs of whitespace collapse to one space and the ends are
    // trimmed. Scripts, styles, comments and the head's title are removed, and an unclosed script
    // drops everything after it. A lone "<" followed by a space stays as text.
    const std::pair<const char*, const char*> cases[] = {
        {"<html><head><title>T</title><style>p{}</style></head><body><h1>经营概况</h1><p>店铺: 77</p></body></html>",
         "经营概况 店铺: 77"},
        {"<p>a &amp; b&nbsp;c</p>", "a & b\u00a0c"},
        {"<div>\n  one\n\t<br/>two  </div>", "one two"},
        {"<script>var x = '<p>no</p>';</script><SCRIPT type=x>no</SCRIPT>yes", "yes"},
        {"<!-- <p>hidden</p> -->shown", "shown"},
        {"1 < 2 and <b>bold</b>", "1 < 2 and bold"},
        {"<header>top</header>", "top"},
        {"", ""},
        {"<p>unclosed", "unclosed"},
        {"<script>never closed", ""},
    };
    for (auto& [html, text] : cases) {
        SCOPED_TRACE(html);
        EXPECT_EQ(platform::services::htmlText(html), text);
    }
}

}  // namespace
