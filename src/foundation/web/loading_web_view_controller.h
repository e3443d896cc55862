#pragma once
// The H5 page screen and the one place of the rules for H5 page addresses:
// - the screen title comes from a "title=" parameter of the address, else from subTitleStr;
// - the wallet page (title "我的钱包") is refused with "正在建设中";
// - while a merchant with a token is signed in, a main-frame page on the H5 host gets "shopId=<id>"
//   unless its address already carries "shopId=";
// - each top-level load has 30 s; a page still loading then is stopped and ends as a failure;
// - a failure before any load of the screen has finished shows the message and the retry view.
#include <memory>
#include <optional>
#include <string>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/base/run_loop.h"
#include "platform/services/web_view.h"

namespace foundation {
inline constexpr const char* kWebLoadFailedMessage = "网络请求失败，请检查您的网络设置";
inline constexpr const char* kWalletTitle = "我的钱包";
inline constexpr const char* kWalletRefusedMessage = "正在建设中";
inline constexpr double kWebLoadLimitSeconds = 30;
}  // namespace foundation

class LoadingWebViewController : public ShopBaseViewController, public platform::services::WebViewDelegate {
public:
    LoadingWebViewController() = default;
    ~LoadingWebViewController() override;
    std::string className() const override { return "LoadingWebViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // ---- Properties (the setters store only; the view's load uses them) -------------------------
    // Read only by goToBack.
    bool isHadSecClass() const { return isHadSecClass_; }
    void setIsHadSecClass(bool value) { isHadSecClass_ = value; }
    bool isHidenBack() const { return isHidenBack_; }
    void setIsHidenBack(bool value) { isHidenBack_ = value; }
    // A tab root: the web view leaves room for the 49-pt tab bar.
    bool isBase() const { return isBase_; }
    void setIsBase(bool value) { isBase_ = value; }
    // Once the first load has ended, finished or failed.
    bool isCompanyState() const { return isCompanyState_; }
    void setIsCompanyState(bool value) { isCompanyState_ = value; }
    // Once any load of this screen has finished; never reset.
    bool isFinished() const { return isFinished_; }
    void setIsFinished(bool value) { isFinished_ = value; }
    const std::string& subTitleStr() const { return subTitleStr_; }
    void setSubTitleStr(std::string title) { subTitleStr_ = std::move(title); }
    const std::string& requestURLstr() const { return requestURLstr_; }
    void setRequestURLstr(std::string url) { requestURLstr_ = std::move(url); }
    std::shared_ptr<platform::services::WebView> webView() const { return webView_.lock(); }

    // ---- Operations -------------------------------------------------------------------------------
    // Title and web view.
    void setupView();
    // The failure path: the message and the retry view, unless a load has finished before.
    void withoutNewWork();
    // The end of a load's time limit: a page still loading is stopped and ends as a failed load.
    void hideLoadingHud();
    // The wallet's hook; nothing yet.
    void jumpToPockyMoney() {}
    // A custom back button as the left item, unless ishiden. Nothing calls it.
    void setupNav();
    // Back inside the page history when isHadSecClass and possible, else pops.
    void goToBack();

    // ---- WebViewDelegate --------------------------------------------------------------------------
    bool webViewShouldStartLoad(platform::services::WebView& view, const platform::services::WebRequest& request,
                                platform::services::NavigationType type) override;
    void webViewDidStartLoad(platform::services::WebView& view) override;
    void webViewDidFinishLoad(platform::services::WebView& view) override;
    void webViewDidFailLoad(platform::services::WebView& view, const platform::services::WebError& error) override;

    // Tests: whether a load's time limit is running.
    bool hasLoadLimit() const;

protected:
    // Shows the GIF HUD and loads requestURLstr, when it is not empty (the first load and the retry).
    void loadOwnPage(bool showHud);
    void setWebView(const std::shared_ptr<platform::services::WebView>& view) { webView_ = view; }

private:
    // A new 30-s limit for the top-level load that starts now, replacing any earlier one.
    void startLoadLimit();
    void cancelLoadLimit();
    void cancelLimitWhenIdle(platform::services::WebView& view);

    bool isHadSecClass_ = false;
    bool isHidenBack_ = false;
    bool isBase_ = false;
    bool isCompanyState_ = false;
    bool isFinished_ = false;
    std::string subTitleStr_;
    std::string requestURLstr_;
    std::weak_ptr<platform::services::WebView> webView_;

    platform::TimerPtr loadLimit_;
    // The address of the screen's own load (first load or retry) until the web view asks about it.
    std::optional<std::string> ownLoadURL_;
    // What the rules did with the last request asked about: a refused redirect then ends its load as
    // interrupted, which is no failure.
    enum class Refusal { None, Reissued, Refused };
    Refusal lastRefusal_ = Refusal::None;
};

// The business overview, root of the third tab. Its page follows the signed-in merchant: a log-in or
// log-out loads requestURLstr afresh (the rules then add the current id), and so does a tap on its tab
// once the first load has ended.
class CompanyStateViewController : public LoadingWebViewController {
public:
    CompanyStateViewController() = default;
    // Starts observing "kLoginNotification" and "kLogoutNotification".
    void init() override;
    std::string className() const override { return "CompanyStateViewController"; }

    void viewDidAppear(bool animated) override;

    // The tab shell's tap on the tab: reloads only once the first load has ended.
    void upDateData();
    // A merchant signed in or out: the page is requested afresh whenever the web view exists.
    void clickLogin();
};

// The web view's keyboard accessory bar.
namespace UIWebViewHanck {
// Turns the accessory bar off for fields inside the page.
void replaceInputAccessoryView(platform::services::WebView& webView);
}  // namespace UIWebViewHanck
