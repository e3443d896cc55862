/*
 * Estimates page-load progress for a web view it stands in front of as delegate. Each callback is
 * handed to the real delegate first; the proxy then counts loads in flight, raises progress toward
 * 0.5 before the document is interactive and toward 0.9 after, and reaches 1 when the top-level
 * page reports "complete" or when the frame it injects at the page's load event requests the
 * completion path. setProgress refuses any value that is neither 0 nor larger than the current
 * one, so reports never move backward within a load.
 */
#include "foundation/web/web_view_progress.h"

#include <algorithm>
#include <cmath>

#include "platform/net/url.h"

namespace {

using platform::services::WebErrorCode;

bool isWebPageScheme(const std::string& scheme) { return scheme == "http" || scheme == "https" || scheme == "file"; }

std::string withoutFragment(const std::string& url) {
    auto hash = url.find('#');
    return hash == std::string::npos ? url : url.substr(0, hash);
}

}  // namespace

void WebViewProgress::setProgress(float progress) {
    // At 0.5, a later 0.3 is dropped; only reset's 0 can lower the value.
    if (!(progress > progress_ || progress == 0.0f)) return;
    progress_ = progress;
    if (auto delegate = progressDelegate()) delegate->webViewProgressUpdateProgress(*this, progress);
    if (progressBlock_) progressBlock_(progress);
}

void WebViewProgress::startProgress() {
    if (progress_ < foundation::kWebViewProgressInitialValue) setProgress(foundation::kWebViewProgressInitialValue);
}

void WebViewProgress::incrementProgress() {
    float progress = progress_;
    float maxProgress =
        interactive_ ? foundation::kWebViewProgressFinalProgressValue : foundation::kWebViewProgressInteractiveValue;
    float remainPercent = static_cast<float>(loadingCount_) / static_cast<float>(maxLoadCount_);
    // With two loads started and one finished, loadingCount 1 over max 2 gives 0.5: from 0.1
    // toward 0.5 that adds 0.2, reaching 0.3. With no loads left the step is 0 and setProgress
    // drops the unchanged value.
    float increment = (maxProgress - progress) * remainPercent;
    // 0/0 gives NaN; the comparison then keeps the ceiling, as fminf would.
    float next = progress + increment;
    progress = std::isnan(next) ? maxProgress : std::min(next, maxProgress);
    setProgress(progress);
}

void WebViewProgress::completeProgress() { setProgress(foundation::kWebViewProgressComplete); }

void WebViewProgress::reset() {
    maxLoadCount_ = 0;
    loadingCount_ = 0;
    interactive_ = false;
    setProgress(0.0f);
}

void WebViewProgress::lowerCount() {
    if (loadingCount_ > 0) --loadingCount_;
}

bool WebViewProgress::webViewShouldStartLoad(platform::services::WebView& view,
                                             const platform::services::WebRequest& request,
                                             platform::services::NavigationType type) {
    auto url = platform::parseUrl(request.url);
    // Checked before the real delegate, which never sees the completion request; refusing it keeps
    // it off the network.
    if (url && url->path == foundation::kCompleteRPCURLPath) {
        completeProgress();
        return false;
    }
    bool ret = true;
    if (auto delegate = webViewProxyDelegate()) ret = delegate->webViewShouldStartLoad(view, request, type);

    bool isFragmentJump = false;
    if (url && url->fragment) {
        // "page.html#a" against a current "page.html" is a jump inside the page, and starts no new
        // progress.
        isFragmentJump = withoutFragment(request.url) == view.request().url;
    }
    bool isTopLevelNavigation = request.isTopLevel();
    bool isHTTPOrLocalFile = url && isWebPageScheme(url->scheme);
    // Only an allowed top-level http, https or file load restarts the count and the bar.
    if (ret && !isFragmentJump && isHTTPOrLocalFile && isTopLevelNavigation) {
        currentURL_ = request.url;
        reset();
    }
    return ret;
}

void WebViewProgress::webViewDidStartLoad(platform::services::WebView& view) {
    if (auto delegate = webViewProxyDelegate()) delegate->webViewDidStartLoad(view);
    ++loadingCount_;
    maxLoadCount_ = std::max(maxLoadCount_, loadingCount_);
    startProgress();
}

std::string WebViewProgress::readReadyState(platform::services::WebView& view) {
    std::string readyState = view.evaluateScript("document.readyState");
    if (readyState == "interactive") {
        interactive_ = true;
        auto main = platform::parseUrl(view.request().mainDocumentURL);
        std::string scheme = main ? main->scheme : std::string();
        std::string host = main ? main->host : std::string();
        std::string script =
            "window.addEventListener('load',function() { var iframe = document.createElement('iframe'); "
            "iframe.style.display = 'none'; iframe.src = '" +
            scheme + "://" + host + foundation::kCompleteRPCURLPath +
            "'; document.body.appendChild(iframe);  }, false);";
        // When the load event fires, the hidden frame requests the completion path on the page's
        // own scheme and host, which webViewShouldStartLoad catches.
        view.evaluateScript(script);
    }
    return readyState;
}

void WebViewProgress::webViewDidFinishLoad(platform::services::WebView& view) {
    if (auto delegate = webViewProxyDelegate()) delegate->webViewDidFinishLoad(view);
    if (auto delegate = progressDelegate()) delegate->didLoadWebViewProgress(*this);
    lowerCount();
    incrementProgress();
    std::string readyState = readReadyState(view);
    // A redirected main document no longer matches currentURL_, so completion then waits for the
    // injected frame.
    bool isNotRedirect = currentURL_ && *currentURL_ == view.request().mainDocumentURL;
    bool complete = readyState == "complete";
    if (complete && isNotRedirect) completeProgress();
}

void WebViewProgress::webViewDidFailLoad(platform::services::WebView& view, const platform::services::WebError& error) {
    if (auto delegate = webViewProxyDelegate()) delegate->webViewDidFailLoad(view, error);
    // A cancelled load was replaced or stopped on purpose: it is no failure, and the page that
    // replaced it carries the progress on.
    if (error.code == WebErrorCode::Cancelled) {
        // No step and no failure report: the load that replaced it moves the bar on.
        lowerCount();
        return;
    }
    if (auto delegate = progressDelegate()) delegate->failLoadWebViewProgress(*this);
    lowerCount();
    incrementProgress();
    readReadyState(view);
    // Every failure here carries an error, so the bar always completes.
    completeProgress();
}
