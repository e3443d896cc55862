#pragma once
// A web-view delegate proxy that estimates how far a page has loaded from the load callbacks and the
// document's ready state. It sits between a web view and its real delegate and hands every call on
// to that delegate first.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/web_view.h"

class WebViewProgress;

// Every operation is optional.
class WebViewProgressDelegate {
public:
    virtual ~WebViewProgressDelegate() = default;
    virtual void webViewProgressUpdateProgress(WebViewProgress& /*proxy*/, float /*progress*/) {}
    virtual void failLoadWebViewProgress(WebViewProgress& /*proxy*/) {}
    virtual void didLoadWebViewProgress(WebViewProgress& /*proxy*/) {}
};

namespace foundation {
inline constexpr float kWebViewProgressInitialValue = 0.1f;
inline constexpr float kWebViewProgressInteractiveValue = 0.5f;
inline constexpr float kWebViewProgressFinalProgressValue = 0.9f;
inline constexpr float kWebViewProgressComplete = 1.0f;
// A path no real page uses: the frame injected at the page's load event asks for it, and the proxy
// refuses it and completes the progress, so the request never reaches a server.
inline constexpr const char* kCompleteRPCURLPath = "/webviewprogressproxy/complete";
}  // namespace foundation

class WebViewProgress : public platform::services::WebViewDelegate {
public:
    using ProgressBlock = std::function<void(float progress)>;

    WebViewProgress() = default;

    float progress() const { return progress_; }
    std::uint64_t loadingCount() const { return loadingCount_; }
    std::uint64_t maxLoadCount() const { return maxLoadCount_; }
    const std::optional<std::string>& currentURL() const { return currentURL_; }
    bool interactive() const { return interactive_; }

    std::shared_ptr<WebViewProgressDelegate> progressDelegate() const { return progressDelegate_.lock(); }
    void setProgressDelegate(std::weak_ptr<WebViewProgressDelegate> delegate) { progressDelegate_ = std::move(delegate); }
    std::shared_ptr<platform::services::WebViewDelegate> webViewProxyDelegate() const { return proxyDelegate_.lock(); }
    void setWebViewProxyDelegate(std::weak_ptr<platform::services::WebViewDelegate> delegate) {
        proxyDelegate_ = std::move(delegate);
    }
    void setProgressBlock(ProgressBlock block) { progressBlock_ = std::move(block); }

    // Counts 0, not interactive, progress 0.
    void reset();

    // ---- WebViewDelegate ------------------------------------------------------------------------
    bool webViewShouldStartLoad(platform::services::WebView& view, const platform::services::WebRequest& request,
                                platform::services::NavigationType type) override;
    void webViewDidStartLoad(platform::services::WebView& view) override;
    void webViewDidFinishLoad(platform::services::WebView& view) override;
    void webViewDidFailLoad(platform::services::WebView& view, const platform::services::WebError& error) override;

private:
    void startProgress();
    void incrementProgress();
    void completeProgress();
    // Takes 0 or a larger value only, and reports it.
    void setProgress(float progress);
    // One load fewer; a late report after a reset leaves the count at 0.
    void lowerCount();
    // Reads the ready state and, while the document is interactive, injects the completion frame.
    std::string readReadyState(platform::services::WebView& view);

    std::uint64_t loadingCount_ = 0;
    std::uint64_t maxLoadCount_ = 0;
    std::optional<std::string> currentURL_;
    bool interactive_ = false;
    float progress_ = 0.0f;
    std::weak_ptr<WebViewProgressDelegate> progressDelegate_;
    std::weak_ptr<platform::services::WebViewDelegate> proxyDelegate_;
    ProgressBlock progressBlock_;
};
