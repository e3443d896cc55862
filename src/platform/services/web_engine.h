#pragma once
// The engine behind a web view: it loads what the view has accepted and answers scripts. The view owns
// the rules every engine shares (should-start, cancelling, history, hand-off of other schemes); the
// engine only fetches (or waits for a test) and reports back.
//
// Every report reaches the host on the main thread on a turn of its own, never inside a call the host
// made into the engine. One engine serves one view.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/web_view_types.h"

namespace platform {
class Environment;
}

namespace platform::services {

using WebLoadId = std::uint64_t;

// A load the view has accepted.
struct WebLoad {
    WebLoadId id = 0;
    WebRequest request;
    NavigationType kind = NavigationType::Other;
    bool frame = false;               // a load inside the page
    std::optional<std::string> html;  // loadHTML: the document itself, nothing is fetched
    // The load whose redirect this one was put in place of (a loadRequest made inside should-start for
    // the redirect): it goes on with that load's redirects and time, so a chain cannot start afresh.
    std::optional<WebLoadId> replaces;
};

// The web view, as its engine sees it.
class WebEngineHost {
public:
    virtual ~WebEngineHost() = default;
    // A load is sent on to url. True: go on. False: the load is over (the host has reported it, or it
    // was stopped meanwhile); the engine forgets it.
    virtual bool engineWillRedirect(WebLoadId id, const std::string& url) = 0;
    virtual void engineDidFinish(WebLoadId id) = 0;
    virtual void engineDidFail(WebLoadId id, const WebError& error) = 0;
    // From inside the page: a new top-level navigation (a link, a form) or a frame load. Each is asked
    // through should-start like any load.
    virtual void engineNavigate(const std::string& url, NavigationType kind) = 0;
    virtual void engineLoadFrame(const std::string& url) = 0;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;

    void setHost(std::weak_ptr<WebEngineHost> host) { host_ = std::move(host); }

    // Begins an accepted load; its end is reported through the host.
    virtual void start(const WebLoad& load) = 0;
    // Drops a load: nothing more is reported for it. Unknown ids are ignored.
    virtual void cancel(WebLoadId id) = 0;
    virtual std::string evaluateScript(const std::string& script) = 0;
    // The title of the page shown (the renderer's line).
    virtual std::string title() const = 0;
    // The readable text of the page shown (tags stripped); empty when the engine keeps none.
    virtual std::string text() const { return {}; }
    // A call made on the view ("loadRequest <url>", "stop", "reload", "goBack" …), for engines that log.
    virtual void note(const std::string& /*call*/) {}

protected:
    std::shared_ptr<WebEngineHost> host() const { return host_.lock(); }

private:
    std::weak_ptr<WebEngineHost> host_;
};

inline constexpr const char* kWebEngineSetting = "web.engine";

enum class WebEngineKind { Http, Scripted };

// Makes each new web view's engine: the setting "web.engine" ("http" | "scripted"), else the scripted
// engine when the services run scriptable and the HTTP engine otherwise; tests may choose with use().
// Environment component.
class WebEngines {
public:
    static std::shared_ptr<WebEngines> create(Environment& env);
    explicit WebEngines(Environment& env) : env_(env) {}

    WebEngineKind kind() const;
    void use(WebEngineKind kind) { chosen_ = kind; }
    std::shared_ptr<WebEngine> make();

private:
    Environment& env_;
    std::optional<WebEngineKind> chosen_;
};

// The first <title> of an HTML text: character references decoded, white space collapsed and trimmed.
// Empty when there is none.
std::string htmlTitle(const std::string& html);

// What a reader sees of an HTML text: the body's text without tags, comments, scripts, styles and the
// head, character references decoded, white space collapsed to single spaces and trimmed.
std::string htmlText(const std::string& html);

}  // namespace platform::services
