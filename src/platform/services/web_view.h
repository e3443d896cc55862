#pragma once
// The web view: a ui::View that shows pages loaded by an engine (web_engine.h) and tells its weak
// delegate about every load.
//
// The rules every engine shares:
// - Every load (loadRequest, loadHTML, reload, goBack, links, redirects, frames) asks should-start first,
//   on the main queue after the call that caused it has returned, so a loadRequest made inside
//   should-start works. A refused load starts and reports nothing.
// - An accepted load: isLoading() true, did-start, then did-finish or did-fail, with isLoading() false
//   during those calls (unless another load still runs).
// - A new top-level load ends the running one (and its frames) with did-fail(Cancelled) before its own
//   did-start. stopLoading ends what runs with did-fail(Cancelled) on the next turn, and drops loads not
//   yet asked about; with nothing running it reports nothing. A refused redirect ends with Interrupted.
// - A top-level load the delegate asks for while it decides on a redirect goes on with the redirected
//   load's hop count and time (WebLoad::replaces).
// - Other schemes than the web's ("tel:", an app's own): once should-start says yes, the URL goes to
//   ui::Application::openURL and nothing loads or is reported.
// - History holds finished top-level loads; goBack loads the previous entry (back-forward).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/web_engine.h"
#include "platform/services/web_view_types.h"
#include "platform/ui/view.h"

namespace platform::ui {
class ScrollView;
}

namespace platform::services {

class WebView;

// Every operation is optional.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView& /*view*/, const WebRequest& /*request*/, NavigationType /*type*/) {
        return true;
    }
    virtual void webViewDidStartLoad(WebView& /*view*/) {}
    virtual void webViewDidFinishLoad(WebView& /*view*/) {}
    virtual void webViewDidFailLoad(WebView& /*view*/, const WebError& /*error*/) {}
};

class WebView : public ui::View, public WebEngineHost {
public:
    WebView();
    explicit WebView(Rect frame);
    ~WebView() override;
    // Makes the scroll view and takes an engine from the environment's WebEngines.
    void init() override;
    std::string className() const override { return "WebView"; }

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate);
    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales);
    // Whether the keyboard of a field inside the page shows its accessory bar (previous / next / done).
    bool showsInputAccessory() const { return showsInputAccessory_; }
    void setShowsInputAccessory(bool shows);
    // Fills the view; refresh controls attach here.
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

    // ---- Loading --------------------------------------------------------------------------------
    // The main-document URL is the request's own URL.
    void loadRequest(WebRequest request);
    // Shows html as a page at baseURL ("about:blank" when empty); nothing is fetched.
    void loadHTML(std::string html, std::string baseURL = {});
    void stopLoading();
    // The current top-level request again (a reload); nothing before the first load.
    void reload();
    void goBack();
    bool canGoBack() const;
    bool isLoading() const;
    // The current top-level request (the running one, else the last one accepted), URL and
    // main-document URL after redirects; empty before the first.
    const WebRequest& request() const { return current_.request; }
    std::string evaluateScript(const std::string& script);

    // One line for the renderer: URL, title, loading, and the page's text when the engine keeps it.
    std::string describe() const;

    const std::shared_ptr<WebEngine>& engine() const { return engine_; }
    // Tests: another engine, before the first load.
    void setEngine(std::shared_ptr<WebEngine> engine);

    // ---- WebEngineHost --------------------------------------------------------------------------
    bool engineWillRedirect(WebLoadId id, const std::string& url) override;
    void engineDidFinish(WebLoadId id) override;
    void engineDidFail(WebLoadId id, const WebError& error) override;
    void engineNavigate(const std::string& url, NavigationType kind) override;
    void engineLoadFrame(const std::string& url) override;

protected:
    std::string describeContents() const override;

private:
    // A page as history keeps it; an HTML string is kept to be shown again.
    struct Page {
        WebRequest request;
        std::optional<std::string> html;
    };
    struct Navigation {
        Page page;
        NavigationType kind = NavigationType::Other;
        std::optional<std::size_t> historyIndex;  // goBack's target
        std::optional<WebLoadId> replaces;        // see WebLoad::replaces
    };
    struct Running {
        WebLoadId id = 0;
        Page page;
        NavigationType kind = NavigationType::Other;
        bool frame = false;
        std::optional<std::size_t> historyIndex;
    };

    void schedule(Navigation navigation);
    void begin(const Navigation& navigation);
    bool shouldStart(const WebRequest& request, NavigationType kind);
    // Ends the running loads without reporting; returns them, top-level first.
    std::vector<Running> takeRunning();
    Running* findRunning(WebLoadId id);
    std::optional<Running> takeLoad(WebLoadId id);
    void remember(const Running& done);
    void handOff(const std::string& url);
    void reportStart();
    void reportFinish();
    void reportFail(const WebError& error);
    void note(const std::string& call);

    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<WebEngine> engine_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    bool scalesPageToFit_ = false;
    bool showsInputAccessory_ = true;

    std::optional<Running> main_;
    std::vector<Running> frames_;
    Page current_;
    std::vector<Page> history_;
    std::size_t historyIndex_ = 0;  // the page shown, when history_ is not empty
    WebLoadId nextLoadId_ = 1;
    std::uint64_t stopGeneration_ = 0;  // navigations asked for before a stop are dropped
    std::optional<WebLoadId> redirecting_;  // the load whose redirect the delegate is asked about
};

// Whether the engine handles this URL's scheme itself (http, https, about, data, file, ftp, blob,
// javascript); other schemes belong to other applications.
bool isWebScheme(const std::string& url);

}  // namespace platform::services
