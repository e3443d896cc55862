/*
 * Fetches top-level documents with GET, one hop at a time, and reports each load's end to the
 * host. start records a Fetch under the load's id, sets its time limits with limit and sends the
 * first hop with send. onReply either follows a redirect, after the host agrees, keeping the same
 * Budget, or ends the load with the body's title and text. finish and fail erase the Fetch, update
 * the shown page for top-level loads and report to the host. Every posted task and HTTP callback
 * holds only a weak pointer and an id, so a destroyed engine or a forgotten load makes it do
 * nothing; the engine therefore has to be owned by a shared_ptr.
 */
#include "platform/services/web_engine_http.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <utility>

#include <curl/curl.h>

#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/net/url.h"

namespace platform::services {

namespace {

// Only these five codes count as redirects; any other status, a 300 or 304 included, goes on to
// onReply's page path and is shown as sent.
bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location header's reference resolved against the URL it came from; absent when unusable.
std::optional<std::string> resolveLocation(const std::string& base, const std::string& location) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    if (!handle) return std::nullopt;
    // Lets the URL API accept schemes libcurl does not fetch itself, so a redirect to another
    // scheme still resolves and reaches the host's should-start.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
    if (curl_url_set(handle.get(), CURLUPART_URL, base.c_str(), flags) != CURLUE_OK) return std::nullopt;
    if (curl_url_set(handle.get(), CURLUPART_URL, location.c_str(), flags) != CURLUE_OK) {
        // Schemes without an authority ("tel:…") are not URLs to libcurl, yet pages send them on.
        auto parsed = parseUrl(location);
        // Such a target is passed on exactly as the server sent it, without being resolved against
        // the base.
        if (parsed && !parsed->scheme.empty()) return location;
        return std::nullopt;
    }
    char* text = nullptr;
    // The string from curl_url_get is allocated by libcurl, so it is copied and then released with
    // curl_free.
    if (curl_url_get(handle.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
}

// The leading name of a script ("window.addEventListener" of "window.addEventListener('load', …)").
std::string scriptName(const std::string& script) {
    // Skips leading white space and then takes identifier characters and dots: "
    // document.body.innerHTML = x" gives "document.body.innerHTML".
    std::size_t i = 0;
    while (i < script.size() && std::isspace(static_cast<unsigned char>(script[i]))) ++i;
    std::size_t start = i;
    // The name is capped at 64 characters, so an overlong name is logged cut short and not in
    // full.
    while (i < script.size() && i - start < 64) {
        unsigned char c = static_cast<unsigned char>(script[i]);
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '.')) break;
        ++i;
    }
    return i > start ? script.substr(start, i - start) : std::string("(unnamed)");
}

// Trims white space at both ends and trailing semicolons, so "document.title ; " compares equal to
// "document.title".
std::string trimmed(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && (std::isspace(static_cast<unsigned char>(text[e - 1])) || text[e - 1] == ';')) --e;
    return text.substr(b, e - b);
}

}  // namespace

// The failure's description becomes the message. Kinds the page cannot be fetched for are grouped
// under Unsupported, and all other transport problems under Transport.
WebError webErrorFor(const HttpFailure& failure) {
    WebError error;
    error.message = failure.description;
    switch (failure.kind) {
        case HttpFailureKind::Timeout: error.code = WebErrorCode::TimedOut; break;
        case HttpFailureKind::Tls: error.code = WebErrorCode::TLS; break;
        case HttpFailureKind::RefusedScheme:
        case HttpFailureKind::InvalidRequest: error.code = WebErrorCode::Unsupported; break;
        case HttpFailureKind::Cancelled: error.code = WebErrorCode::Cancelled; break;
        case HttpFailureKind::Connect:
        case HttpFailureKind::Network:
        case HttpFailureKind::TooLarge:
        case HttpFailureKind::Status:
        case HttpFailureKind::ContentType:
        case HttpFailureKind::Decode: error.code = WebErrorCode::Transport; break;
    }
    return error;
}

HttpWebEngine::HttpWebEngine(Environment& env, std::shared_ptr<HttpClient> http)
    : env_(env), http_(std::move(http)) {}

// Stops every outstanding request and timer without reporting anything to the host; callbacks
// still queued fail to lock their weak pointer.
HttpWebEngine::~HttpWebEngine() {
    for (auto& [id, fetch] : fetches_) {
        fetch.handle.cancel();
        if (fetch.limit) fetch.limit->invalidate();
    }
}

// With a carried budget, the hop count, deadline and real start of the replaced load are kept.
// Otherwise a new budget starts: a 60 s time-out with an overall limit of 30 s gives realLimit 30
// and a deadline 60 s from now. A time-out of 0 gives realLimit = the overall limit and no
// deadline.
void HttpWebEngine::limit(Fetch& fetch, const std::optional<Budget>& carried) {
    const double seconds = fetch.load.request.timeout;
    const Micros now = env_.runLoop().clock().now();
    if (carried) {
        fetch.budget = *carried;
    } else {
        const double overall = httpOverallLimit(env_.settings());
        fetch.budget.realStart = std::chrono::steady_clock::now();
        fetch.budget.realLimit = seconds > 0 ? std::min(seconds, overall) : overall;
        if (seconds > 0) fetch.budget.deadline = now + secondsToMicros(seconds);
    }
    // A deadline of 0, fresh or carried, means no timer; only the real-time limit given to each
    // request applies.
    if (fetch.budget.deadline == 0) return;
    std::weak_ptr<HttpWebEngine> weakSelf = weak_from_this();
    WebLoadId id = fetch.load.id;
    // Clamped at zero, so a carried budget already past its deadline fires on the next turn: a
    // deadline at 60 s with now at 70 s gives 0.
    const double left = microsToSeconds(std::max<Micros>(fetch.budget.deadline - now, 0));
    fetch.limit = env_.runLoop().postAfter(left, [weakSelf, id] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto it = self->fetches_.find(id);
        if (it == self->fetches_.end()) return;
        // The request is cancelled before fail, so no reply for it arrives afterwards; fail then
        // erases the Fetch and reports TimedOut.
        it->second.handle.cancel();
        self->fail(id, {kWebErrorDomain, WebErrorCode::TimedOut, "the page took longer than its time-out"});
    });
}

void HttpWebEngine::start(const WebLoad& load) {
    Fetch& fetch = fetches_[load.id];
    fetch.load = load;
    fetch.url = load.request.url;
    // Frame loads never set this, so document.readyState stays tied to the top-level document.
    if (!load.frame) loadingTopLevel_ = load.id;
    // The HTML string is parsed now, but the finish is posted, so the host hears of it on a turn
    // of its own.
    if (load.html) {
        finishLater(load.id, htmlTitle(*load.html), htmlText(*load.html));
        return;
    }
    auto parsed = parseUrl(fetch.url);
    std::string scheme = parsed ? parsed->scheme : std::string();
    // A non-empty scheme means parseUrl succeeded, so parsed is never null here.
    if (scheme == "about" && parsed->path == "blank") {
        finishLater(load.id, {}, {});
    } else if (scheme == "http" || scheme == "https") {
        std::optional<Budget> carried;
        // The budget is taken over only by a load that replaces exactly the last redirected load,
        // and only once, since the pair is cleared here.
        if (load.replaces && redirected_ && redirected_->first == *load.replaces) {
            carried = redirected_->second;
            redirected_.reset();
        }
        limit(fetch, carried);
        send(fetch);
    } else {
        // Posted like every other report, so the failure never reaches the host from inside its
        // own start call.
        failLater(load.id, {kWebErrorDomain, WebErrorCode::Unsupported, "only http and https pages are fetched"});
    }
}

// Cancelling is silent: the request and timer are stopped and the Fetch is erased without a
// report.
void HttpWebEngine::cancel(WebLoadId id) {
    auto it = fetches_.find(id);
    if (it == fetches_.end()) return;
    it->second.handle.cancel();
    if (it->second.limit) it->second.limit->invalidate();
    fetches_.erase(it);
    if (loadingTopLevel_ == id) loadingTopLevel_.reset();
}

void HttpWebEngine::send(Fetch& fetch) {
    HttpRequest request;
    request.method = HttpMethod::Get;
    request.url = fetch.url;
    for (auto& [name, value] : fetch.load.request.headers) request.headers.push_back({name, value});
    // Raw mode and followRedirects = false make every 3xx come back to onReply, so each hop is
    // asked through the host and counted against kMaxRedirects.
    request.mode = HttpReplyMode::Raw;
    request.followRedirects = false;
    if (fetch.load.request.timeout > 0) request.idleTimeout = fetch.load.request.timeout;
    // Every hop is held to the load's limit counted from its start, so a hop out of time fails at once
    // and a time-out names the limit as set. The engine's own timer keeps the time-out on the clock.
    request.overallLimit = fetch.budget.realLimit;
    request.overallFrom = fetch.budget.realStart;
    std::weak_ptr<HttpWebEngine> weakSelf = weak_from_this();
    WebLoadId id = fetch.load.id;
    // The handle is kept so that cancel, the timer and the destructor can stop this hop.
    fetch.handle = http_->send(std::move(request), [weakSelf, id](const HttpResult& result) {
        if (auto self = weakSelf.lock()) self->onReply(id, result);
    });
}

void HttpWebEngine::onReply(WebLoadId id, const HttpResult& result) {
    auto it = fetches_.find(id);
    if (it == fetches_.end()) return;  // cancelled meanwhile
    if (result.failure) {
        fail(id, webErrorFor(*result.failure));
        return;
    }
    const HttpResponse& response = result.response;
    auto location = response.header("Location");
    // A redirect status without a usable Location is not followed; it is shown as a page.
    if (isRedirectStatus(response.status) && location && !location->empty()) {
        auto target = resolveLocation(it->second.url, *location);
        if (!target) {
            fail(id, {kWebErrorDomain, WebErrorCode::Transport, "the server redirected to an unusable address"});
            return;
        }
        // Counted before the check, and across replacing loads through the carried budget: the
        // eleventh redirect fails.
        if (++it->second.budget.redirects > kMaxRedirects) {
            fail(id, {kWebErrorDomain, WebErrorCode::Transport, "too many redirects"});
            return;
        }
        // Stored before asking the host, so a loadRequest made inside should-start reaches start
        // with replaces set and takes this budget over.
        redirected_.emplace(id, it->second.budget);
        auto host = this->host();
        if (!host) {
            cancel(id);
            return;
        }
        bool follow = host->engineWillRedirect(id, *target);
        // The host may have called cancel from inside engineWillRedirect, erasing the entry and
        // invalidating the iterator, so the entry is looked up again.
        it = fetches_.find(id);  // the host may have cancelled it meanwhile
        if (it == fetches_.end()) return;
        // A refusal has already been reported by the host, so the engine forgets the load without
        // reporting it again.
        if (!follow) {
            cancel(id);
            return;
        }
        it->second.url = *target;
        auto parsed = parseUrl(*target);
        // The scheme is checked only after the host has accepted, so other schemes still go
        // through should-start before failing here.
        if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
            fail(id, {kWebErrorDomain, WebErrorCode::Unsupported, "only http and https pages are fetched"});
            return;
        }
        // The next hop reuses the same Budget, and the timer set by limit keeps running across
        // hops.
        send(it->second);
        return;
    }
    // Any status is a page: it shows what the server sent.
    std::string body(response.body.begin(), response.body.end());
    // Every non-redirect reply ends the load: the body bytes are read as text for both the title
    // and the page text.
    finish(id, htmlTitle(body), htmlText(body));
}

// The posted task checks that the load is still in fetches_, so a cancel made before that turn
// drops the report.
void HttpWebEngine::finishLater(WebLoadId id, std::string pageTitle, std::string pageText) {
    std::weak_ptr<HttpWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id, pageTitle = std::move(pageTitle), pageText = std::move(pageText)] {
        if (auto self = weakSelf.lock(); self && self->fetches_.count(id)) self->finish(id, pageTitle, pageText);
    });
}

void HttpWebEngine::failLater(WebLoadId id, WebError error) {
    std::weak_ptr<HttpWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id, error = std::move(error)] {
        if (auto self = weakSelf.lock(); self && self->fetches_.count(id)) self->fail(id, error);
    });
}

// Frame loads leave the shown page alone. loadingTopLevel_ is cleared only when it is this load,
// so a newer top-level load keeps readyState at "loading".
void HttpWebEngine::finish(WebLoadId id, const std::string& pageTitle, const std::string& pageText) {
    auto it = fetches_.find(id);
    if (it == fetches_.end()) return;
    bool topLevel = !it->second.load.frame;
    if (it->second.limit) it->second.limit->invalidate();
    fetches_.erase(it);
    if (topLevel) {
        if (loadingTopLevel_ == id) loadingTopLevel_.reset();
        hasPage_ = true;
        title_ = pageTitle;
        text_ = pageText;
    }
    if (auto host = this->host()) host->engineDidFinish(id);
}

// A failure leaves title_, text_ and hasPage_ untouched, so the previous page stays shown.
void HttpWebEngine::fail(WebLoadId id, const WebError& error) {
    auto it = fetches_.find(id);
    if (it == fetches_.end()) return;
    if (it->second.limit) it->second.limit->invalidate();
    fetches_.erase(it);
    if (loadingTopLevel_ == id) loadingTopLevel_.reset();
    if (auto host = this->host()) host->engineDidFail(id, error);
}

// The script is trimmed before matching, so spacing and trailing semicolons do not matter;
// anything else is not run.
std::string HttpWebEngine::evaluateScript(const std::string& script) {
    std::string text = trimmed(script);
    if (text == "document.title") return title_;
    if (text == "document.readyState") {
        // "loading" wins over "complete" while a new top-level load is under way after a page was
        // shown.
        if (loadingTopLevel_) return "loading";
        return hasPage_ ? "complete" : "";
    }
    // Pages run no scripts here; the text itself may carry page data, so only its name is logged.
    env_.log().line("web view: script not run: " + scriptName(script));
    return {};
}

}  // namespace platform::services
