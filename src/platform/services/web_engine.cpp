/*
 * Turns navigation types and web error codes into short text, picks the scripted or the HTTP web
 * engine, and pulls a page's title and readable text out of raw HTML. The HTML helpers do not
 * build a document tree. They scan for tags with a case-blind search, turn character references
 * into UTF-8, and squeeze white space. Both htmlTitle and htmlText decode references before
 * squeezing spaces, so a reference such as "&#32;" that decodes to white space is squeezed as
 * well.
 */
#include "platform/services/web_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/net/http_client.h"
#include "platform/services/services_mode.h"
#include "platform/services/web_engine_http.h"
#include "platform/services/web_engine_scripted.h"

namespace platform::services {

const char* toString(NavigationType type) {
    switch (type) {
        case NavigationType::LinkClicked: return "link";
        case NavigationType::FormSubmitted: return "form";
        case NavigationType::BackForward: return "back-forward";
        case NavigationType::Reload: return "reload";
        case NavigationType::Other: return "other";
    }
    // Reached only for a value outside the listed enumerators, for example one made by a cast.
    return "other";
}

const char* toString(WebErrorCode code) {
    switch (code) {
        case WebErrorCode::Cancelled: return "cancelled";
        case WebErrorCode::Interrupted: return "interrupted";
        case WebErrorCode::TimedOut: return "timed-out";
        case WebErrorCode::Transport: return "transport";
        case WebErrorCode::TLS: return "tls";
        case WebErrorCode::Unsupported: return "unsupported";
    }
    return "transport";
}

// ---- Choosing the engine ------------------------------------------------------------------------

std::shared_ptr<WebEngines> WebEngines::create(Environment& env) { return std::make_shared<WebEngines>(env); }

// An engine chosen directly wins. Otherwise the setting decides, and when it is absent the
// services mode decides. Examples: no setting with services.mode "scriptable" gives Scripted;
// "http" gives Http; any other text, such as "webkit", gives Http and is logged only the first
// time.
WebEngineKind WebEngines::kind() const {
    if (chosen_) return *chosen_;
    auto configured = env_.settings().get(kWebEngineSetting);
    if (!configured) return servicesMode(env_) == ServicesMode::Scriptable ? WebEngineKind::Scripted : WebEngineKind::Http;
    if (*configured == "scripted") return WebEngineKind::Scripted;
    if (*configured != "http" && env_.once("platform.services.web.engine.unknown")) {
        env_.log().line(std::string(kWebEngineSetting) + ": unknown engine \"" + *configured + "\", using http");
    }
    return WebEngineKind::Http;
}

std::shared_ptr<WebEngine> WebEngines::make() {
    // Each scripted page comes from the single ScriptedWebEngine held by the environment. Each
    // HTTP engine is new but shares the environment's HttpClient.
    if (kind() == WebEngineKind::Scripted) return env_.get<ScriptedWebEngine>().makePage();
    return std::make_shared<HttpWebEngine>(env_, env_.getShared<HttpClient>());
}

// ---- Titles -------------------------------------------------------------------------------------

namespace {

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Position of `needle` (lower-case ASCII) in text from `from`, ignoring ASCII case; npos when absent.
std::size_t findNoCase(std::string_view text, std::string_view needle, std::size_t from) {
    // Only the text side is lowered, so the needle must already be lower-case; a needle of
    // "<TITLE" would never match.
    if (needle.size() > text.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; j < needle.size() && same; ++j) same = lower(text[i + j]) == needle[j];
        if (same) return i;
    }
    return std::string_view::npos;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    // NUL, values above U+10FFFF and surrogate halves become U+FFFD. As a worked case, U+00E9
    // takes the two-byte branch: 0xC0|(0xE9>>6) gives 0xC3, and 0x80|(0xE9&0x3F) gives 0xA9.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The named references pages put in titles; others stay as written.
std::optional<std::uint32_t> namedReference(std::string_view name) {
    // The 24 names are compared exactly, by a linear scan, so "&AMP;" is left as written.
    static constexpr std::pair<std::string_view, std::uint32_t> kNames[] = {
        {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
        {"nbsp", 0xA0},    {"copy", 0xA9},    {"reg", 0xAE},     {"trade", 0x2122}, {"middot", 0xB7},
        {"laquo", 0xAB},   {"raquo", 0xBB},   {"times", 0xD7},   {"divide", 0xF7},  {"yen", 0xA5},
        {"euro", 0x20AC},  {"ndash", 0x2013}, {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
        {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"hellip", 0x2026}, {"bull", 0x2022},
    };
    for (auto& [n, cp] : kNames) {
        if (n == name) return cp;
    }
    return std::nullopt;
}

std::string decodeReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        std::size_t semi = text.find(';', i + 1);
        // A reference needs a ';' within 32 characters of its '&'. Otherwise only the '&' is
        // copied and the scan goes on from the next character, so "AT&T" stays unchanged.
        if (semi == std::string_view::npos || semi - i > 32) {
            out += text[i++];
            continue;
        }
        std::string_view body = text.substr(i + 1, semi - i - 1);
        std::optional<std::uint32_t> cp;
        // The numeric form needs at least one character after '#'. A bare "&#;" falls through to
        // the named lookup and fails, and "&#x;" fails the empty-digits check, so both stay
        // literal.
        if (body.size() > 1 && body[0] == '#') {
            bool hex = body[1] == 'x' || body[1] == 'X';
            std::string_view digits = body.substr(hex ? 2 : 1);
            bool ok = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char c) {
                return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                           : std::isdigit(static_cast<unsigned char>(c)) != 0;
            });
            if (ok) {
                std::uint64_t value = 0;
                for (char c : digits) {
                    int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : lower(c) - 'a' + 10;
                    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
                    // The value is clamped at 0x110000, so any later digits cannot overflow the
                    // 64-bit value, and appendUtf8 writes U+FFFD for it. For example,
                    // "&#99999999;" decodes to U+FFFD.
                    if (value > 0x10FFFF) value = 0x110000;  // out of range: U+FFFD, without overflowing
                }
                cp = static_cast<std::uint32_t>(value);
            }
        } else {
            cp = namedReference(body);
        }
        // For an unknown reference only the '&' is consumed here. The rest is copied character by
        // character on later turns of the loop.
        if (!cp) {
            out += text[i++];
            continue;
        }
        appendUtf8(out, *cp);
        i = semi + 1;
    }
    return out;
}

// Runs of HTML white space become one space; none is kept at either end.
std::string collapseSpaces(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    for (char c : text) {
        if (isHtmlSpace(c)) {
            // A space is only marked as pending after some output exists, and it is written only
            // before a later non-space character. This drops leading and trailing runs.
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

}  // namespace

std::string htmlTitle(const std::string& html) {
    std::string_view text(html);
    std::size_t open = 0;
    while (true) {
        // Looks for "<title" followed by '>', '/' or white space. Example: "<TITLE> A &amp;  B
        // </title>" yields "A & B".
        open = findNoCase(text, "<title", open);
        if (open == std::string_view::npos) return {};
        std::size_t after = open + 6;
        // A "<title" at the very end of the text has no tag to close, so the result is empty.
        if (after >= text.size()) return {};
        char next = text[after];
        if (next == '>' || next == '/' || isHtmlSpace(next)) break;
        open = after;  // "<titles…" is another element
    }
    // The title starts after the first '>' after "<title", so attributes in the opening tag are
    // skipped.
    std::size_t start = text.find('>', open);
    if (start == std::string_view::npos) return {};
    ++start;
    // When there is no closing tag, the title runs to the end of the text.
    std::size_t end = findNoCase(text, "</title", start);
    std::string decoded = decodeReferences(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    return collapseSpaces(decoded);
}

namespace {

// Where the element that starts at `open` ("<name") ends: past its closing tag for elements whose
// content is not text (script, style, head, title, template, noscript), else past its own tag.
std::size_t skipElement(std::string_view text, std::size_t open) {
    // Names are matched without regard to case, just after the '<'. A closing tag such as
    // "</script>" has '/' there and so ends just past its own '>'.
    static constexpr std::string_view kSkipped[] = {"script", "style", "head", "title", "template", "noscript"};
    std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) return text.size();
    for (std::string_view name : kSkipped) {
        std::size_t after = open + 1 + name.size();
        if (after > text.size() || findNoCase(text.substr(open + 1, name.size()), name, 0) != 0) continue;
        char next = after < text.size() ? text[after] : '>';
        if (next != '>' && next != '/' && !isHtmlSpace(next)) continue;
        std::string endTag = "</" + std::string(name);
        // The end tag is searched for after the opening tag's '>'. When there is none, everything
        // to the end of the text is dropped.
        std::size_t end = findNoCase(text, endTag, close + 1);
        if (end == std::string_view::npos) return text.size();
        std::size_t endClose = text.find('>', end);
        return endClose == std::string_view::npos ? text.size() : endClose + 1;
    }
    return close + 1;
}

}  // namespace

std::string htmlText(const std::string& html) {
    std::string_view text(html);
    std::string raw;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            raw += text[i++];
            continue;
        }
        // A comment is dropped whole, and an unclosed one drops the rest of the text.
        if (text.compare(i, 4, "<!--") == 0) {
            std::size_t end = text.find("-->", i + 4);
            i = end == std::string_view::npos ? text.size() : end + 3;
        } else if (i + 1 < text.size() &&
                   (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '/' || text[i + 1] == '!' ||
                    text[i + 1] == '?')) {
            i = skipElement(text, i);
            // Every skipped element leaves a space, so "a<br>b" reads "a b"; collapseSpaces later
            // merges repeated spaces.
            raw += ' ';  // block boundaries read as a space
        } else {
            raw += text[i++];
        }
    }
    // References are decoded only after the tags are removed, so "&lt;b&gt;" comes out as the text
    // "<b>" and is not taken for a tag.
    std::string decoded = decodeReferences(raw);
    return collapseSpaces(decoded);
}

}  // namespace platform::services
