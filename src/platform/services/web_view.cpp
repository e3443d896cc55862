/*
 * Turns the view's load calls and the engine's callbacks into the delegate's should-start,
 * did-start, did-finish and did-fail reports. Public calls and engine-asked navigations go through
 * schedule, which posts them to the run loop. There, begin asks the delegate, hands non-web
 * schemes to the application, cancels what runs and starts one top-level load on the engine.
 * Running loads sit in main_ and frames_ under ids from nextLoadId_, and engine callbacks naming
 * an id no longer there are ignored. Finished top-level loads enter history_, and stopGeneration_
 * lets stopLoading drop navigations still waiting in the run loop.
 */
#include "platform/services/web_view.h"

#include <utility>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/net/url.h"
#include "platform/ui/application.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/scroll_view.h"

namespace platform::services {

bool isWebScheme(const std::string& url) {
    auto parsed = parseUrl(url);
    if (!parsed || parsed->scheme.empty()) return true;  // the engine refuses what it cannot use
    for (const char* scheme : {"http", "https", "about", "data", "file", "ftp", "blob", "javascript"}) {
        if (parsed->scheme == scheme) return true;
    }
    return false;
}

WebView::WebView() = default;

WebView::WebView(Rect frame) : ui::View(frame) {}

// Only the engine hears of the cancelled loads; the delegate gets no report, and a view that never
// got an engine skips it all.
WebView::~WebView() {
    if (!engine_) return;
    if (main_) engine_->cancel(main_->id);
    for (auto& f : frames_) engine_->cancel(f.id);
}

// The engine comes last, through setEngine, which registers this view as the engine's host.
void WebView::init() {
    ui::View::init();
    scrollView_ = ui::make<ui::ScrollView>(Rect({0, 0}, bounds().size));
    scrollView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    addSubview(scrollView_);
    setEngine(env().get<WebEngines>().make());
}

void WebView::setEngine(std::shared_ptr<WebEngine> engine) {
    ui::mainThreadOnly("WebView::setEngine");
    engine_ = std::move(engine);
    engine_->setHost(std::static_pointer_cast<WebEngineHost>(sharedAs<WebView>()));
}

void WebView::setDelegate(std::weak_ptr<WebViewDelegate> delegate) {
    ui::mainThreadOnly("WebView::setDelegate");
    delegate_ = std::move(delegate);
}

void WebView::setScalesPageToFit(bool scales) {
    ui::mainThreadOnly("WebView::setScalesPageToFit");
    scalesPageToFit_ = scales;
}

void WebView::setShowsInputAccessory(bool shows) {
    ui::mainThreadOnly("WebView::setShowsInputAccessory");
    showsInputAccessory_ = shows;
}

// Needs engine_ set, which init does before any call can come.
void WebView::note(const std::string& call) { engine_->note(call); }

// ---- Calls --------------------------------------------------------------------------------------

void WebView::loadRequest(WebRequest request) {
    // The request is posted, not begun, so should-start runs after this call returns. redirecting_
    // is set only while a top-level redirect is being decided, and then ties the new load to the
    // redirected one.
    ui::mainThreadOnly("WebView::loadRequest");
    note("loadRequest " + request.url);
    request.mainDocumentURL = request.url;
    schedule({{std::move(request), std::nullopt}, NavigationType::Other, std::nullopt, redirecting_});
}

void WebView::loadHTML(std::string html, std::string baseURL) {
    ui::mainThreadOnly("WebView::loadHTML");
    // The HTML rides in the page, so begin skips the scheme check, and reload or goBack shows the
    // same string again.
    if (baseURL.empty()) baseURL = "about:blank";
    note("loadHTML " + baseURL);
    WebRequest request;
    request.url = baseURL;
    request.mainDocumentURL = baseURL;
    schedule({{std::move(request), std::move(html)}, NavigationType::Other, std::nullopt, std::nullopt});
}

void WebView::stopLoading() {
    ui::mainThreadOnly("WebView::stopLoading");
    note("stop");
    // Every navigation already posted by schedule compares this counter when it runs, and drops
    // itself once it has moved.
    ++stopGeneration_;
    std::vector<Running> stopped = takeRunning();
    // Loads are cancelled on the engine at once, but their reports wait a turn: stopping a page
    // and two frames posts three Cancelled did-fails. A view destroyed by then reports nothing.
    if (stopped.empty()) return;
    std::weak_ptr<WebView> weakSelf = weakAs<WebView>();
    env().runLoop().post([weakSelf, count = stopped.size()] {
        auto self = weakSelf.lock();
        if (!self) return;
        for (std::size_t i = 0; i < count; ++i) {
            self->reportFail({kWebErrorDomain, WebErrorCode::Cancelled, "the load was stopped"});
        }
    });
}

void WebView::reload() {
    ui::mainThreadOnly("WebView::reload");
    note("reload");
    // current_ is empty only before the first accepted load.
    if (current_.request.url.empty()) return;
    schedule({current_, NavigationType::Reload, std::nullopt, std::nullopt});
}

void WebView::goBack() {
    ui::mainThreadOnly("WebView::goBack");
    note("goBack");
    // The target index rides with the navigation; historyIndex_ moves only when that load
    // finishes, in remember.
    if (!canGoBack()) return;
    std::size_t target = historyIndex_ - 1;
    schedule({history_[target], NavigationType::BackForward, target, std::nullopt});
}

bool WebView::canGoBack() const { return !history_.empty() && historyIndex_ > 0; }

bool WebView::isLoading() const { return main_.has_value() || !frames_.empty(); }

std::string WebView::evaluateScript(const std::string& script) {
    ui::mainThreadOnly("WebView::evaluateScript");
    return engine_->evaluateScript(script);
}

// ---- The load rules -----------------------------------------------------------------------------

void WebView::schedule(Navigation navigation) {
    // A stopLoading between this post and the task makes the navigation vanish without
    // should-start, and a destroyed view drops it too.
    std::weak_ptr<WebView> weakSelf = weakAs<WebView>();
    std::uint64_t generation = stopGeneration_;
    env().runLoop().post([weakSelf, generation, navigation = std::move(navigation)] {
        auto self = weakSelf.lock();
        if (self && self->stopGeneration_ == generation) self->begin(navigation);
    });
}

bool WebView::shouldStart(const WebRequest& request, NavigationType kind) {
    auto delegate = delegate_.lock();
    // With no delegate, or one already destroyed, every load is allowed.
    return !delegate || delegate->webViewShouldStartLoad(*this, request, kind);
}

void WebView::handOff(const std::string& url) {
    note("open " + url);
    env().get<ui::Application>().openURL(url);
}

void WebView::begin(const Navigation& navigation) {
    // A delegate may release the view during its callbacks; this reference keeps it alive to the
    // end of the call.
    auto keepAlive = sharedAs<WebView>();
    const WebRequest& request = navigation.page.request;
    if (!shouldStart(request, navigation.kind)) return;
    if (!navigation.page.html && !isWebScheme(request.url)) {
        handOff(request.url);
        return;
    }
    // A new top-level load replaces the page: whatever still loads for the old one is cancelled.
    std::vector<Running> replaced = takeRunning();
    // Nothing runs any more, so isLoading() is false during each Cancelled report, and all of them
    // come before the new did-start.
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        reportFail({kWebErrorDomain, WebErrorCode::Cancelled, "replaced by a newer load"});
    }
    // Top-level loads and frames share one counter starting at 1, so an id names exactly one load.
    Running load{nextLoadId_++, navigation.page, navigation.kind, false, navigation.historyIndex};
    main_ = load;
    current_ = load.page;
    engine_->start({load.id, load.page.request, load.kind, false, load.page.html, navigation.replaces});
    reportStart();
}

void WebView::engineNavigate(const std::string& url, NavigationType kind) {
    WebRequest request;
    request.url = url;
    request.mainDocumentURL = url;
    schedule({{std::move(request), std::nullopt}, kind, std::nullopt, std::nullopt});
}

void WebView::engineLoadFrame(const std::string& url) {
    // Frames are not posted: should-start is asked right here. Their main-document URL is the
    // page's, the running top-level one else the last accepted, so isTopLevel is false for them.
    auto keepAlive = sharedAs<WebView>();
    WebRequest request;
    request.url = url;
    request.mainDocumentURL = main_ ? main_->page.request.mainDocumentURL : current_.request.mainDocumentURL;
    if (!shouldStart(request, NavigationType::Other)) return;
    if (!isWebScheme(url)) {
        handOff(url);
        return;
    }
    // A frame replaces nothing, carries no history index and is never recorded in history.
    Running load{nextLoadId_++, {request, std::nullopt}, NavigationType::Other, true, std::nullopt};
    frames_.push_back(load);
    engine_->start({load.id, request, load.kind, true, std::nullopt, std::nullopt});
    reportStart();
}

bool WebView::engineWillRedirect(WebLoadId id, const std::string& url) {
    auto keepAlive = sharedAs<WebView>();
    Running* load = findRunning(id);
    if (!load) return false;
    WebRequest request = load->page.request;
    request.url = url;
    // For a top-level load both URLs move, so the redirected request still counts as top-level.
    if (!load->frame) request.mainDocumentURL = url;
    // redirecting_ names this load while the delegate decides (frames leave it empty), so a
    // loadRequest made inside should-start carries it as replaces; the earlier value is put back
    // after, keeping nested redirects apart.
    auto outer = std::exchange(redirecting_, load->frame ? std::nullopt : std::optional<WebLoadId>(id));
    bool accepted = shouldStart(request, NavigationType::Other);
    redirecting_ = outer;
    // The delegate may have stopped or replaced the load while it was asked.
    load = findRunning(id);
    if (!load) return false;
    if (accepted && isWebScheme(url)) {
        load->page.request = request;
        if (!load->frame) current_.request = request;
        return true;
    }
    // Refused or handed-off, the load is removed without the engine's cancel, and the delegate
    // gets one Interrupted did-fail.
    if (accepted) handOff(url);
    takeLoad(id);
    reportFail({kWebErrorDomain, WebErrorCode::Interrupted,
                accepted ? "the redirect was handed to another application" : "the redirect was refused"});
    return false;
}

void WebView::engineDidFinish(WebLoadId id) {
    auto keepAlive = sharedAs<WebView>();
    // The load leaves main_ or frames_ before did-finish, so isLoading() is false during it unless
    // other loads run; an id already taken reports nothing.
    auto done = takeLoad(id);
    if (!done) return;
    if (!done->frame) remember(*done);
    reportFinish();
}

void WebView::engineDidFail(WebLoadId id, const WebError& error) {
    auto keepAlive = sharedAs<WebView>();
    if (!takeLoad(id)) return;
    reportFail(error);
}

// A back-forward load whose index still exists moves historyIndex_ there and refreshes that entry;
// a reload overwrites the current entry; anything else cuts the forward list and appends. With [A,
// B, C] at index 1, a new page D gives [A, B, D] at index 2.
void WebView::remember(const Running& done) {
    if (done.historyIndex && *done.historyIndex < history_.size()) {
        historyIndex_ = *done.historyIndex;
        history_[historyIndex_] = done.page;
    } else if (done.kind == NavigationType::Reload && !history_.empty()) {
        history_[historyIndex_] = done.page;
    } else {
        if (!history_.empty()) history_.resize(historyIndex_ + 1);  // a new page drops the forward list
        history_.push_back(done.page);
        historyIndex_ = history_.size() - 1;
    }
}

// main_ and frames_ are cleared before the engine cancels, so any callback arriving during a
// cancel finds nothing.
std::vector<WebView::Running> WebView::takeRunning() {
    std::vector<Running> out;
    if (main_) out.push_back(*main_);
    for (auto& f : frames_) out.push_back(f);
    main_.reset();
    frames_.clear();
    for (auto& r : out) engine_->cancel(r.id);
    return out;
}

WebView::Running* WebView::findRunning(WebLoadId id) {
    if (main_ && main_->id == id) return &*main_;
    for (auto& f : frames_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

// The engine is not told; an empty result means nothing runs under that id.
std::optional<WebView::Running> WebView::takeLoad(WebLoadId id) {
    if (main_ && main_->id == id) {
        auto out = main_;
        main_.reset();
        return out;
    }
    for (auto it = frames_.begin(); it != frames_.end(); ++it) {
        if (it->id == id) {
            Running out = *it;
            frames_.erase(it);
            return out;
        }
    }
    return std::nullopt;
}

// ---- Reports ------------------------------------------------------------------------------------

void WebView::reportStart() {
    if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
}

void WebView::reportFinish() {
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::reportFail(const WebError& error) {
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

// ---- Renderer -----------------------------------------------------------------------------------

std::string WebView::describe() const { return className() + " " + describeContents(); }

std::string WebView::describeContents() const {
    std::string out = "url=\"" + current_.request.url + "\" title=\"" + (engine_ ? engine_->title() : std::string()) + "\"";
    if (isLoading()) out += " loading";
    if (engine_) {
        std::string text = engine_->text();
        // A long page would drown the dump: keep its start, cut on a character boundary.
        constexpr std::size_t kMaxText = 1000;
        if (text.size() > kMaxText) {
            // If the first dropped byte is a UTF-8 continuation byte, the cut backs to its
            // character's first byte: a three-byte character at bytes 999 to 1001 leaves bytes 0
            // to 998 and the ellipsis.
            std::size_t cut = kMaxText;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            text = text.substr(0, cut) + "…";
        }
        if (!text.empty()) out += " text=\"" + text + "\"";
    }
    return out;
}

}  // namespace platform::services
