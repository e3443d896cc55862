#pragma once
// The simulated mode's web engine: it GETs the main document through the core's HTTP client (TLS always
// verified, plain http only to loopback, the request's headers and time-out) and shows whatever status
// the server sent. Redirects are followed hop by hop, at most 10, each asked through the host. It runs
// no scripts and fetches no sub-resources or frames; only http and https are fetched, "about:blank" is
// an empty page and an HTML string is shown as given.
//
// The page's text (tags stripped, see htmlText) is kept for the renderer. A page's transfer may take the
// request's time-out (60 s) in all, counted on the environment's clock and redirects included, and
// as long without data moving; then it fails with TimedOut. The whole load, every hop included, is also
// held in real seconds to that time and to "http.overallLimit", so a page that trickles in or a chain
// of slow redirects ends even while a virtual clock stands still. A load put in place of a redirect
// (WebLoad::replaces) goes on with the redirected load's hops and time.
//
// Scripts: "document.title" (the page's first <title>) and "document.readyState" ("loading" while the
// top-level document is fetched, "complete" once a page is shown, empty before). Anything else answers
// "" and is logged by its leading name only.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/run_loop.h"
#include "platform/net/http_client.h"
#include "platform/services/web_engine.h"

namespace platform::services {

class HttpWebEngine : public WebEngine, public std::enable_shared_from_this<HttpWebEngine> {
public:
    static constexpr int kMaxRedirects = 10;

    HttpWebEngine(Environment& env, std::shared_ptr<HttpClient> http);
    ~HttpWebEngine() override;

    void start(const WebLoad& load) override;
    void cancel(WebLoadId id) override;
    std::string evaluateScript(const std::string& script) override;
    std::string title() const override { return title_; }
    std::string text() const override { return text_; }

private:
    // What a load has used of its hops and time; a load put in place of a redirect takes it over.
    struct Budget {
        int redirects = 0;
        Micros deadline = 0;  // on the environment's clock; 0: no time-out
        // The same load in real seconds: when it began, and how long it may take in all.
        std::chrono::steady_clock::time_point realStart{};
        double realLimit = 0;
    };
    struct Fetch {
        WebLoad load;
        std::string url;  // the hop being fetched
        Budget budget;
        HttpRequestHandle handle;
        TimerPtr limit;  // the whole transfer's time-out
    };

    void limit(Fetch& fetch, const std::optional<Budget>& carried);
    void send(Fetch& fetch);
    void onReply(WebLoadId id, const HttpResult& result);
    // Shows a page (top-level loads) and reports the finish on a later turn.
    void finishLater(WebLoadId id, std::string pageTitle, std::string pageText);
    void failLater(WebLoadId id, WebError error);
    void finish(WebLoadId id, const std::string& pageTitle, const std::string& pageText);
    void fail(WebLoadId id, const WebError& error);

    Environment& env_;
    std::shared_ptr<HttpClient> http_;
    std::map<WebLoadId, Fetch> fetches_;
    std::optional<WebLoadId> loadingTopLevel_;
    // The last load redirected, with its budget, while the host decided on the redirect.
    std::optional<std::pair<WebLoadId, Budget>> redirected_;
    bool hasPage_ = false;
    std::string title_;
    std::string text_;
};

// The HTTP client's failure as a web load error.
WebError webErrorFor(const HttpFailure& failure);

}  // namespace platform::services
