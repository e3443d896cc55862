/*
 * A test double for web engines: loads from all web views wait in one ordered list until the test
 * finishes, fails or redirects them, or auto-finish does. Each view's Page is a WebEngine that
 * forwards start and cancel into the shared list and keeps its own title, text and ready state.
 * Test actions are logged at once, but they act on a posted turn, where the entry is looked up
 * again by PendingId, so a cancel made in between wins. Entries point at their Page and Pages at
 * the engine only through weak pointers, so either side may go first.
 */
#include "platform/services/web_engine_scripted.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/services/web_view.h"

namespace platform::services {

// One web view's page: what it shows, and its loads waiting in the engine.
class ScriptedWebEngine::Page : public WebEngine, public std::enable_shared_from_this<Page> {
public:
    Page(std::weak_ptr<ScriptedWebEngine> engine, int serial) : engine_(std::move(engine)), serial_(serial) {}
    // Removes every entry of this page, so loads of a destroyed view no longer show in
    // pendingLoads.
    ~Page() override {
        if (auto engine = engine_.lock()) {
            std::erase_if(engine->pending_, [this](const Entry& e) { return e.load.page == serial_; });
        }
    }

    void start(const WebLoad& load) override {
        auto engine = engine_.lock();
        if (!engine) return;
        if (!load.frame) {
            // Kept so that a failed top-level load puts the ready state back as it was before the
            // load started.
            stateBefore_ = readyState_;
            readyState_ = "loading";
        }
        // Keyed by the view's own load id; finished parses the HTML string only when the load
        // ends.
        htmls_[load.id] = load.html;
        engine->add(shared_from_this(), load);
    }

    // Logged only when the load still waits, because drop finds nothing once the load has finished
    // or failed.
    void cancel(WebLoadId id) override {
        htmls_.erase(id);
        if (auto engine = engine_.lock()) engine->drop(*this, id);
    }

    // Each script is logged, even ones the test answers. Test answers come before page values, and
    // matching is exact: "document.title;" answers "" unless the test set an answer for it.
    std::string evaluateScript(const std::string& script) override {
        auto engine = engine_.lock();
        if (engine) engine->record(serial_, "script " + script);
        if (engine) {
            if (auto answer = engine->answerFor(script)) return *answer;
        }
        if (script == "document.title") return title_;
        if (script == "document.readyState") return readyState_;
        return {};
    }

    std::string title() const override { return title_; }
    std::string text() const override { return text_; }

    void note(const std::string& call) override {
        if (auto engine = engine_.lock()) engine->record(serial_, call);
    }

    int serial() const { return serial_; }
    const ScriptedWebEngine* engine() const { return engine_.lock().get(); }

    // Title precedence: the test's title, else the HTML string's <title>, else the title stays as
    // it was. For example, loadHTML "<title>A</title>" finished without a title shows "A". Text is
    // cleared for fetched loads.
    void finished(const PendingLoad& load, WebLoadId id, const std::optional<std::string>& title,
                  const std::string& readyState) {
        auto html = htmls_[id];
        htmls_.erase(id);
        if (!load.frame) {
            if (title) title_ = *title;
            else if (html) title_ = htmlTitle(*html);
            text_ = html ? htmlText(*html) : std::string();
            readyState_ = readyState;
        }
        if (auto host = this->host()) host->engineDidFinish(id);
    }

    // Only the ready state is restored; title and text stay as they were before the failed load.
    void failed(const PendingLoad& load, WebLoadId id, const WebError& error) {
        htmls_.erase(id);
        if (!load.frame) readyState_ = stateBefore_;
        if (auto host = this->host()) host->engineDidFail(id, error);
    }

    bool redirected(WebLoadId id, const std::string& url) {
        auto host = this->host();
        // False when the view is gone, which the caller treats as a refusal.
        return host && host->engineWillRedirect(id, url);
    }

    void navigate(const std::string& url) {
        // Every link click is reported as LinkClicked.
        if (auto host = this->host()) host->engineNavigate(url, NavigationType::LinkClicked);
    }

    void loadFrame(const std::string& url) {
        if (auto host = this->host()) host->engineLoadFrame(url);
    }

private:
    std::weak_ptr<ScriptedWebEngine> engine_;
    int serial_;
    std::string title_;
    std::string text_;  // of an HTML string; fetched pages have none here
    std::string readyState_;
    std::string stateBefore_;
    std::map<WebLoadId, std::optional<std::string>> htmls_;
};

std::shared_ptr<ScriptedWebEngine> ScriptedWebEngine::create(Environment& env) {
    return std::make_shared<ScriptedWebEngine>(env);
}

ScriptedWebEngine::ScriptedWebEngine(Environment& env) : env_(env) {}

ScriptedWebEngine::~ScriptedWebEngine() = default;

std::shared_ptr<WebEngine> ScriptedWebEngine::makePage() {
    // Page serials count up from 1 for the engine's whole life.
    return std::make_shared<Page>(weak_from_this(), nextPage_++);
}

void ScriptedWebEngine::record(int page, const std::string& line) {
    log_.push_back("#" + std::to_string(page) + " " + line);
}

void ScriptedWebEngine::add(const std::shared_ptr<Page>& page, const WebLoad& load) {
    Entry entry;
    // Each entry gets its own PendingId. The view's load id is kept apart, because two pages may
    // use the same load ids.
    entry.load.id = nextId_++;
    entry.load.page = page->serial();
    entry.load.url = load.request.url;
    entry.load.mainDocumentURL = load.request.mainDocumentURL;
    entry.load.kind = load.kind;
    entry.load.frame = load.frame;
    entry.load.html = load.html.has_value();
    // Held only by exact URL match.
    entry.load.held = std::find(heldURLs_.begin(), heldURLs_.end(), load.request.url) != heldURLs_.end();
    entry.loadId = load.id;
    entry.page = page;
    // A frame load is tagged "frame " even when it carries an HTML string.
    record(page->serial(), std::string("start ") + (load.frame ? "frame " : load.html ? "html " : "") + load.request.url +
                               " (" + toString(load.kind) + ")");
    pending_.push_back(entry);
    if (autoFinish_ && !entry.load.held) autoFinishLater(entry.load.id);
}

// Matched by page serial and the view's load id together, since load ids alone may repeat across
// pages.
void ScriptedWebEngine::drop(const Page& page, WebLoadId loadId) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Entry& e) {
        return e.load.page == page.serial() && e.loadId == loadId;
    });
    if (it == pending_.end()) return;
    record(page.serial(), "cancel " + it->load.url);
    pending_.erase(it);
}

std::vector<ScriptedWebEngine::Entry>::iterator ScriptedWebEngine::findEntry(PendingId id) {
    return std::find_if(pending_.begin(), pending_.end(), [id](const Entry& e) { return e.load.id == id; });
}

std::vector<ScriptedWebEngine::PendingLoad> ScriptedWebEngine::pendingLoads() const {
    std::vector<PendingLoad> out;
    for (auto& e : pending_) out.push_back(e.load);
    return out;
}

std::optional<ScriptedWebEngine::PendingLoad> ScriptedWebEngine::pendingLoad(PendingId id) const {
    for (auto& e : pending_) {
        if (e.load.id == id) return e.load;
    }
    return std::nullopt;
}

// Test actions take effect on the next turn; a load the view gave up meanwhile is gone by then.
bool ScriptedWebEngine::finish(PendingId id, std::optional<std::string> title, std::string readyState) {
    auto it = findEntry(id);
    if (it == pending_.end()) return false;
    record(it->load.page, "finish " + it->load.url + (title ? " title=\"" + *title + "\"" : std::string()) +
                              " readyState=" + readyState);
    std::weak_ptr<ScriptedWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id, title = std::move(title), readyState = std::move(readyState)] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto found = self->findEntry(id);
        if (found == self->pending_.end()) return;
        // Copied and erased before the page is called back, so the host can start or cancel loads,
        // which changes pending_, without touching a dangling iterator.
        Entry entry = *found;
        self->pending_.erase(found);
        if (auto page = entry.page.lock()) page->finished(entry.load, entry.loadId, title, readyState);
    });
    return true;
}

bool ScriptedWebEngine::fail(PendingId id, WebErrorCode code, std::string message) {
    auto it = findEntry(id);
    if (it == pending_.end()) return false;
    record(it->load.page, std::string("fail ") + it->load.url + " " + toString(code));
    // An empty message is replaced by one that names the code.
    if (message.empty()) message = std::string("the load failed (") + toString(code) + ")";
    WebError error{kWebErrorDomain, code, std::move(message)};
    std::weak_ptr<ScriptedWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id, error] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto found = self->findEntry(id);
        if (found == self->pending_.end()) return;
        Entry entry = *found;
        self->pending_.erase(found);
        if (auto page = entry.page.lock()) page->failed(entry.load, entry.loadId, error);
    });
    return true;
}

bool ScriptedWebEngine::redirect(PendingId id, std::string url) {
    auto it = findEntry(id);
    if (it == pending_.end()) return false;
    record(it->load.page, "redirect " + it->load.url + " -> " + url);
    std::weak_ptr<ScriptedWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id, url = std::move(url)] {
        auto self = weakSelf.lock();
        if (!self) return;
        auto found = self->findEntry(id);
        if (found == self->pending_.end()) return;
        Entry entry = *found;
        auto page = entry.page.lock();
        // When the page is gone the entry stays waiting; only finish or fail removes it.
        if (!page) return;
        // should-start is asked on this turn, synchronously, from inside the posted task.
        bool follow = page->redirected(entry.loadId, url);
        // The host may have cancelled the load or started others, both of which change pending_,
        // so the iterator is found again.
        found = self->findEntry(id);  // the view may have ended it meanwhile
        if (found == self->pending_.end()) return;
        if (!follow) {
            // On a refusal the host reports the end, so the entry is removed without a report of
            // its own.
            self->pending_.erase(found);
            return;
        }
        // The load keeps waiting under the same PendingId with its new URL; a top-level load's
        // mainDocumentURL follows the new URL too.
        found->load.url = url;
        if (!found->load.frame) found->load.mainDocumentURL = url;
    });
    return true;
}

void ScriptedWebEngine::hold(const std::string& url) {
    // Covers loads started later through add, and loads already waiting through the loop below.
    heldURLs_.push_back(url);
    for (auto& e : pending_) {
        if (e.load.url == url) e.load.held = true;
    }
}

// Turning it on schedules every unheld waiting load. Turning it off makes tasks already posted do
// nothing, because each task checks the flag again when it runs.
void ScriptedWebEngine::setAutoFinish(bool on) {
    autoFinish_ = on;
    if (!on) return;
    for (auto& e : pending_) {
        if (!e.load.held) autoFinishLater(e.load.id);
    }
}

// The flag and held are checked again when the task runs; a second task for the same load finds it
// gone. Unlike finish, this is logged when it takes effect.
void ScriptedWebEngine::autoFinishLater(PendingId id) {
    std::weak_ptr<ScriptedWebEngine> weakSelf = weak_from_this();
    env_.runLoop().post([weakSelf, id] {
        auto self = weakSelf.lock();
        if (!self || !self->autoFinish_) return;
        auto it = self->findEntry(id);
        if (it == self->pending_.end() || it->load.held) return;
        Entry entry = *it;
        self->pending_.erase(it);
        self->record(entry.load.page, "finish " + entry.load.url + " (auto)");
        if (auto page = entry.page.lock()) page->finished(entry.load, entry.loadId, std::nullopt, "complete");
    });
}

// Throws invalid_argument when the view runs on another kind of engine or on another scripted
// engine.
std::shared_ptr<ScriptedWebEngine::Page> ScriptedWebEngine::pageOf(WebView& view) const {
    auto page = std::dynamic_pointer_cast<Page>(view.engine());
    if (!page || page->engine() != this) throw std::invalid_argument("the web view does not run on this scripted engine");
    return page;
}

// Logged now, but the frame load reaches the view's host on a later turn, and only if the page
// still exists then.
void ScriptedWebEngine::startFrameLoad(WebView& view, std::string url) {
    auto page = pageOf(view);
    record(page->serial(), "frame " + url);
    std::weak_ptr<Page> weakPage = page;
    env_.runLoop().post([weakPage, url = std::move(url)] {
        if (auto p = weakPage.lock()) p->loadFrame(url);
    });
}

void ScriptedWebEngine::clickLink(WebView& view, std::string url) {
    auto page = pageOf(view);
    record(page->serial(), "link " + url);
    std::weak_ptr<Page> weakPage = page;
    env_.runLoop().post([weakPage, url = std::move(url)] {
        if (auto p = weakPage.lock()) p->navigate(url);
    });
}

void ScriptedWebEngine::setScriptAnswer(const std::string& script, std::string answer) {
    // An answer set again for the same script text replaces the earlier one.
    answers_[script] = std::move(answer);
}

void ScriptedWebEngine::clearScriptAnswers() { answers_.clear(); }

std::optional<std::string> ScriptedWebEngine::answerFor(const std::string& script) const {
    auto it = answers_.find(script);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::services
