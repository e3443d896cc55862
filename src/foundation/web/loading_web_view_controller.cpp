#include "foundation/web/loading_web_view_controller.h"

#include "foundation/controls/pts_progress_hud.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/helpers/string_helpers.h"
#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/net/reachability.h"
#include "platform/net/url.h"
#include "platform/ui/application.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/app_config.h"

namespace ui = platform::ui;
namespace services = platform::services;

namespace {

// Whether url lies on the configured H5 host: same scheme, host and port.
bool isOnH5Host(const std::string& url) {
    auto page = platform::parseUrl(url);
    auto h5 = platform::parseUrl(foundation::config().h5Host());
    if (!page || !h5 || page->scheme.empty()) return false;
    auto portOf = [](const platform::Url& u) -> int {
        if (u.port) return *u.port;
        if (u.scheme == "https") return 443;
        if (u.scheme == "http") return 80;
        return -1;
    };
    return page->scheme == h5->scheme && page->host == h5->host && portOf(*page) == portOf(*h5);
}

}  // namespace

LoadingWebViewController::~LoadingWebViewController() {
    cancelLoadLimit();
    // Closed before its page loaded: its GIF HUD goes with it.
    if (platform::Environment::currentOrNull()) PTSProgressHUD::hideOver(viewIfLoaded());
}

void LoadingWebViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setupView();
    if (platform::env().get<platform::Reachability>().status() != platform::Reachability::NotReachable) {
        if (!NSStringHelpers::isBlank(requestURLstr_)) {
            if (auto web = webView()) web->stopLoading();
            loadOwnPage(true);
        }
    } else {
        withoutNewWork();
    }
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->setBarBackgroundColor(UIColorMy::colorFormHexRGB(kBarRed));
    }
}

void LoadingWebViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void LoadingWebViewController::setupView() {
    setTitle(subTitleStr_);
    auto screen = ui::Screen::main().bounds();
    double height = screen.height() - 64 - (isBase_ ? 49 : 0);
    auto web = ui::make<services::WebView>(platform::Rect(0, 64, screen.width(), height));
    view()->addSubview(web);
    web->setDelegate(std::weak_ptr<services::WebViewDelegate>(sharedAs<LoadingWebViewController>()));
    web->setBackgroundColor(platform::Color::white());
    webView_ = web;
}

void LoadingWebViewController::loadOwnPage(bool showHud) {
    auto web = webView();
    if (!web || NSStringHelpers::isBlank(requestURLstr_)) return;
    if (showHud) PTSProgressHUD::showToView(view());
    ownLoadURL_ = requestURLstr_;
    services::WebRequest request;
    request.url = requestURLstr_;
    web->loadRequest(request);
}

// ---- Address rules --------------------------------------------------------------------------------

bool LoadingWebViewController::webViewShouldStartLoad(services::WebView& view, const services::WebRequest& request,
                                                     services::NavigationType /*type*/) {
    // The screen's own load (first load or retry) is the first top-level request for its address.
    bool isOwnLoad = ownLoadURL_ && request.isTopLevel() && request.url == *ownLoadURL_;
    if (isOwnLoad) ownLoadURL_.reset();
    lastRefusal_ = Refusal::None;

    // The decoded text serves the title and the "shopId=" test only; a re-issue keeps the address as
    // it came, so escaped delimiters stay escaped.
    const std::string decoded = NSStringUrlCoding::URLDecodedString(request.url).value_or(request.url);

    if (auto at = decoded.find("title="); at != std::string::npos) {
        std::size_t start = at + 6;
        std::size_t end = decoded.find('&', start);
        std::string title = decoded.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (title == foundation::kWalletTitle) {
            jumpToPockyMoney();
            ui::hud().showError(foundation::kWalletRefusedMessage);
            // Nothing will load for the screen's own request, so its GIF HUD would stay up.
            if (isOwnLoad) PTSProgressHUD::hide();
            lastRefusal_ = Refusal::Refused;
            return false;
        }
        setTitle(title);
    } else {
        setTitle(subTitleStr_);
    }

    auto allow = [&] {
        if (request.isTopLevel() && services::isWebScheme(request.url)) startLoadLimit();
        return true;
    };

    auto user = UserTool::user();
    if (!user || !user->token) return allow();
    // Only the merchant's own pages learn the shop id: frames and other sites go on unchanged.
    if (!request.isTopLevel() || !isOnH5Host(request.url)) return allow();
    auto parsed = platform::parseUrl(request.url);
    bool hasQuery = parsed && parsed->query.has_value();
    if (hasQuery && decoded.find("shopId=") != std::string::npos) return allow();
    std::string userId = NSStringHelpers::nullWithStr(user->userId);
    if (userId.empty()) return allow();

    services::WebRequest reissued = request;
    reissued.url = platform::appendQueryItem(request.url, "shopId", userId);
    reissued.mainDocumentURL = reissued.url;
    if (isOwnLoad) ownLoadURL_ = reissued.url;
    view.loadRequest(reissued);
    lastRefusal_ = Refusal::Reissued;
    return false;
}

// ---- End of a load --------------------------------------------------------------------------------

void LoadingWebViewController::webViewDidStartLoad(services::WebView& /*view*/) {}

void LoadingWebViewController::webViewDidFinishLoad(services::WebView& view) {
    PTSProgressHUD::hide();
    isFinished_ = true;
    ui::hud().dismiss();
    isCompanyState_ = true;
    cancelLimitWhenIdle(view);
}

void LoadingWebViewController::webViewDidFailLoad(services::WebView& view, const services::WebError& error) {
    // A load that was stopped or replaced on purpose is no failure: the page that replaced it, or the
    // limit that stopped it, decides what shows. A replaced load reports after its successor was
    // allowed, so its report must not touch the successor's limit either.
    if (error.code == services::WebErrorCode::Cancelled) return;
    // A redirect the rules refused ends its load as interrupted: no failure either. A re-issued
    // address loads next, under the GIF HUD; after a refusal nothing loads, so the HUD goes.
    if (error.code == services::WebErrorCode::Interrupted && lastRefusal_ != Refusal::None) {
        if (lastRefusal_ == Refusal::Refused) PTSProgressHUD::hide();
        lastRefusal_ = Refusal::None;
        return;
    }
    cancelLimitWhenIdle(view);
    PTSProgressHUD::hide();
    ui::hud().dismiss();
    withoutNewWork();
}

void LoadingWebViewController::withoutNewWork() {
    isCompanyState_ = true;
    if (isFinished_) return;
    ui::hud().showError(foundation::kWebLoadFailedMessage);
    std::weak_ptr<LoadingWebViewController> weakSelf = weakAs<LoadingWebViewController>();
    startRefreshViewOpenWithView(view(), [weakSelf] {
        if (auto self = weakSelf.lock()) self->loadOwnPage(true);
    });
}

// ---- The 30-s limit -------------------------------------------------------------------------------

void LoadingWebViewController::startLoadLimit() {
    cancelLoadLimit();
    std::weak_ptr<LoadingWebViewController> weakSelf = weakAs<LoadingWebViewController>();
    loadLimit_ = platform::env().runLoop().postAfter(foundation::kWebLoadLimitSeconds, [weakSelf] {
        if (auto self = weakSelf.lock()) self->hideLoadingHud();
    });
}

void LoadingWebViewController::cancelLoadLimit() {
    if (loadLimit_) loadLimit_->invalidate();
    loadLimit_.reset();
}

void LoadingWebViewController::cancelLimitWhenIdle(services::WebView& view) {
    if (!view.isLoading()) cancelLoadLimit();
}

bool LoadingWebViewController::hasLoadLimit() const { return loadLimit_ && loadLimit_->isValid(); }

void LoadingWebViewController::hideLoadingHud() {
    loadLimit_.reset();
    auto web = webView();
    if (!web || !web->isLoading()) return;
    // The stop reports a cancelled load, which is ignored: the failure path runs here, once.
    web->stopLoading();
    PTSProgressHUD::hide();
    ui::hud().dismiss();
    withoutNewWork();
}

// ---- Custom back button (unused) ------------------------------------------------------------------

void LoadingWebViewController::setupNav() {
    if (ishiden()) return;
    auto button = ui::make<ui::Button>(ui::ButtonType::Custom);
    button->setFrame({0, 0, 40, 40});
    button->setImage(ui::imageNamed("nav_back_btn"));
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    std::weak_ptr<LoadingWebViewController> weakSelf = weakAs<LoadingWebViewController>();
    button->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control&) {
        if (auto self = weakSelf.lock()) self->goToBack();
    });
    navigationItem()->setLeftBarButtonItem(ui::BarItem::withCustomView(button));
}

void LoadingWebViewController::goToBack() {
    auto web = webView();
    if (isHadSecClass_ && web && web->canGoBack()) {
        web->goBack();
    } else if (auto navigation = navigationController()) {
        navigation->popViewController(true);
    }
}

// ---- Business overview ----------------------------------------------------------------------------

void CompanyStateViewController::init() {
    LoadingWebViewController::init();
    observe<CompanyStateViewController>(
        foundation::kLoginNotification,
        std::function<void(CompanyStateViewController&, const platform::Notification&)>(
            [](CompanyStateViewController& self, const platform::Notification&) { self.clickLogin(); }));
    observe<CompanyStateViewController>(
        foundation::kLogoutNotification,
        std::function<void(CompanyStateViewController&, const platform::Notification&)>(
            [](CompanyStateViewController& self, const platform::Notification&) { self.clickLogin(); }));
}

void CompanyStateViewController::viewDidAppear(bool animated) {
    LoadingWebViewController::viewDidAppear(animated);
    platform::env().get<ui::Application>().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void CompanyStateViewController::upDateData() {
    // A tap while the first load still runs does nothing.
    if (NSStringHelpers::isBlank(requestURLstr()) || !webView() || !isCompanyState()) return;
    clickLogin();
}

void CompanyStateViewController::clickLogin() {
    auto web = webView();
    if (NSStringHelpers::isBlank(requestURLstr()) || !web) return;
    // A new request for the plain address, not a reload: the page shown may carry the previous
    // merchant's id, and the rules add the current one.
    web->stopLoading();
    services::WebRequest request;
    request.url = requestURLstr();
    web->loadRequest(request);
}

// ---- UIWebView(Hanck) -----------------------------------------------------------------------------

namespace UIWebViewHanck {
void replaceInputAccessoryView(platform::services::WebView& webView) { webView.setShowsInputAccessory(false); }
}  // namespace UIWebViewHanck
