#pragma once
// The tests' web engine: every accepted load waits until the test finishes it (optionally with a title
// and a ready state), fails it with a code, or redirects it; the test can also start a frame load inside
// a page and click a link. Scripts answer from per-script answers set by the test, else from the page
// ("document.title", "document.readyState"), else "". An auto-finish mode finishes each load on the next
// turn, except loads of URLs the test holds. Every call the views make and every test action land in one
// ordered log.
//
// An Environment component shared by all web views; each view gets a page of its own (makePage()). Test
// actions take effect on the next turn, like answers from a network.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/web_engine.h"

namespace platform {
class Environment;
}

namespace platform::services {

class WebView;

class ScriptedWebEngine : public std::enable_shared_from_this<ScriptedWebEngine> {
public:
    using PendingId = std::uint64_t;

    struct PendingLoad {
        PendingId id = 0;
        int page = 0;  // the serial of the web view's page, from 1
        std::string url;
        std::string mainDocumentURL;
        NavigationType kind = NavigationType::Other;
        bool frame = false;
        bool html = false;  // a loadHTML string
        bool held = false;  // waits for the test even in auto-finish mode
    };

    static std::shared_ptr<ScriptedWebEngine> create(Environment& env);
    explicit ScriptedWebEngine(Environment& env);
    ~ScriptedWebEngine();

    // A page for one web view.
    std::shared_ptr<WebEngine> makePage();

    // Loads waiting for the test, oldest first.
    std::vector<PendingLoad> pendingLoads() const;
    std::optional<PendingLoad> pendingLoad(PendingId id) const;
    // The end of a load. A title given becomes the page's title (a top-level HTML load without one takes
    // its <title>). False when no such load waits.
    bool finish(PendingId id, std::optional<std::string> title = std::nullopt, std::string readyState = "complete");
    bool fail(PendingId id, WebErrorCode code, std::string message = {});
    // The load is sent on to url (should-start is asked; a refusal ends it with Interrupted).
    bool redirect(PendingId id, std::string url);
    // Loads of this URL wait for the test even in auto-finish mode (also one already waiting).
    void hold(const std::string& url);
    void setAutoFinish(bool on);

    // From inside the page shown by view.
    void startFrameLoad(WebView& view, std::string url);
    void clickLink(WebView& view, std::string url);

    void setScriptAnswer(const std::string& script, std::string answer);
    void clearScriptAnswers();

    // "#<page> <what> <detail>" lines: loadRequest, loadHTML, stop, reload, goBack, script (the views'
    // calls); start, cancel (what the view asked of the engine); finish, fail, redirect, frame, link (the
    // test's actions).
    std::vector<std::string> log() const { return log_; }
    void clearLog() { log_.clear(); }

    class Page;

private:
    friend class Page;
    struct Entry {
        PendingLoad load;
        WebLoadId loadId = 0;
        std::weak_ptr<Page> page;
    };

    void add(const std::shared_ptr<Page>& page, const WebLoad& load);
    void drop(const Page& page, WebLoadId loadId);
    std::vector<Entry>::iterator findEntry(PendingId id);
    void record(int page, const std::string& line);
    void autoFinishLater(PendingId id);
    std::shared_ptr<Page> pageOf(WebView& view) const;
    std::optional<std::string> answerFor(const std::string& script) const;

    Environment& env_;
    std::vector<Entry> pending_;
    PendingId nextId_ = 1;
    int nextPage_ = 1;
    bool autoFinish_ = false;
    std::vector<std::string> heldURLs_;
    std::map<std::string, std::string> answers_;
    std::vector<std::string> log_;
};

}  // namespace platform::services
