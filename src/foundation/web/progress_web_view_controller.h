#pragma once
// The web screen with a progress bar along the bottom of the navigation bar, the page's own title
// (unless the opener's is kept), "返回" (back inside the page history, else leave) and, once the user
// has stepped back, "关闭". ShareShowViewController is the one other screens open.
#include <memory>
#include <optional>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"
#include "foundation/web/web_view_progress.h"
#include "foundation/web/web_view_progress_view.h"
#include "platform/base/color.h"
#include "platform/services/web_view.h"

class ProgressWebViewController : public ShopBaseViewController,
                                  public platform::services::WebViewDelegate,
                                  public WebViewProgressDelegate {
public:
    ProgressWebViewController() = default;
    std::string className() const override { return "ProgressWebViewController"; }

    void viewDidLoad() override;
    // The bar belongs to the navigation bar only while this screen is on top.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Properties -------------------------------------------------------------------------------
    // Yes: keep the opener's title; no: show the page's document title.
    bool hasShowNetTitle() const { return hasShowNetTitle_; }
    void setHasShowNetTitle(bool value) { hasShowNetTitle_ = value; }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    // The bar's colour, when set before the view loads.
    const std::optional<platform::Color>& loadingBarTintColor() const { return loadingBarTintColor_; }
    void setLoadingBarTintColor(std::optional<platform::Color> color) { loadingBarTintColor_ = color; }
    // Hex colour of the screen and web view; "f4f4f4" when not set.
    const std::optional<std::string>& bgcolor() const { return bgcolor_; }
    void setBgcolor(std::optional<std::string> color) { bgcolor_ = std::move(color); }
    // Made on first use.
    std::shared_ptr<platform::services::WebView> webView();
    const std::shared_ptr<WebViewProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<WebViewProgress>& progressProxy() const { return progressProxy_; }

    // ---- Operations -------------------------------------------------------------------------------
    // Loads url, when it is not empty.
    void loadURL();
    void clickedbackBtn();
    void clickedcloseBtn();
    // "返回" and "关闭" as the left item (from the first step back on).
    void setupLeftNavigationBarBtn();
    // "返回" alone as the left item (at load).
    void setupLeftNavigationBarBtnWithHiddenOneBtn();
    // Built, not called.
    void searchButtonPushed() { loadURL(); }
    void reloadButtonPushed();

    // ---- WebViewProgressDelegate ------------------------------------------------------------------
    void webViewProgressUpdateProgress(WebViewProgress& proxy, float progress) override;
    // Opens the retry view, whose action loads url again.
    void failLoadWebViewProgress(WebViewProgress& proxy) override;

private:
    std::shared_ptr<platform::ui::Button> makeBackButton();

    bool hasShowNetTitle_ = false;
    std::string url_;
    std::optional<platform::Color> loadingBarTintColor_;
    std::shared_ptr<platform::services::WebView> webView_;
    std::optional<std::string> bgcolor_;
    std::shared_ptr<WebViewProgressView> progressView_;
    std::shared_ptr<WebViewProgress> progressProxy_;
};

// The progress web screen as opened by the forms and the management grid: a yellow bar, and when the
// device is offline as it comes on screen, the retry view whose action shows the GIF HUD and loads
// share_url.
class ShareShowViewController : public ProgressWebViewController {
public:
    ShareShowViewController() = default;
    ~ShareShowViewController() override;
    // The bar colour "feda13".
    void init() override;
    std::string className() const override { return "ShareShowViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    bool hideNetTitle() const { return hideNetTitle_; }
    // Also hasShowNetTitle.
    void setHideNetTitle(bool hide);
    const std::string& share_url() const { return share_url_; }
    // Also url.
    void setShare_url(std::string url);
    const std::string& shareTitle() const { return shareTitle_; }
    // Also the screen title, at once.
    void setShareTitle(std::string title);
    // Passed on to loadingBarTintColor; nothing of its own is kept.
    std::optional<platform::Color> progressViewColor() const { return std::nullopt; }
    void setProgressViewColor(std::optional<platform::Color> color) { setLoadingBarTintColor(color); }

    void lostConnect();

    // The end of lostConnect's load takes its GIF HUD down.
    void webViewDidFinishLoad(platform::services::WebView& view) override;
    void webViewDidFailLoad(platform::services::WebView& view, const platform::services::WebError& error) override;

private:
    bool hideNetTitle_ = false;
    std::string share_url_;
    std::string shareTitle_;
    bool gifShown_ = false;
};
