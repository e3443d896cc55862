#pragma once
// What web views and their engines talk about: requests, navigation kinds and load errors.
#include <string>
#include <utility>
#include <vector>

namespace platform::services {

// A page request. For a load inside a page (a frame) the main-document URL is the page's, not its own.
struct WebRequest {
    std::string url;
    std::string mainDocumentURL;
    // Seconds the whole transfer may take. Longer than the 30 s screens give a page, so a screen's own
    // limit is what stops a slow page.
    double timeout = 60;
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order

    bool isTopLevel() const { return url == mainDocumentURL; }
};

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, Other };
// "link", "form", "back-forward", "reload", "other".
const char* toString(NavigationType type);

inline constexpr const char* kWebErrorDomain = "platform.web";

enum class WebErrorCode {
    Cancelled = 1,  // stopped, or replaced by a newer top-level load
    Interrupted,    // a redirect was refused (or handed to another application)
    TimedOut,
    Transport,      // no connection, a broken exchange, a reply over the size cap
    TLS,            // the server's certificate or handshake was not accepted
    Unsupported,    // a scheme this engine does not fetch, an unusable URL
};
// "cancelled", "interrupted", "timed-out", "transport", "tls", "unsupported".
const char* toString(WebErrorCode code);

struct WebError {
    std::string domain = kWebErrorDomain;
    WebErrorCode code = WebErrorCode::Transport;
    std::string message;  // for people; never holds a page body
};

}  // namespace platform::services
