/*
 * Splits URL text into scheme, user info, host, port, path, query and fragment, and supplies
 * percent-encoding and percent-decoding, query appending and checks on hosts and paths. parseUrl
 * works left to right on delimiters, lowering only the scheme and host; the path, query and
 * fragment are kept exactly as written. percentDecode refuses malformed escapes and results that
 * are not UTF-8. loggableAddress rebuilds an address with no user info, query or fragment.
 */
#include "platform/net/url.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/text.h"

namespace platform {

namespace {

// A letter, then letters, digits, '+', '-' or '.': "svn+ssh" qualifies, "1http" does not.
bool isSchemeText(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict UTF-8. Lead bytes C0, C1 and those above F4 are refused outright, which also excludes
// two-byte overlongs. Three- and four-byte overlongs, surrogates and code points past 10FFFF are
// refused after decoding.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The continuation bytes sit at i+1 through i+extra, which must lie before n. A lone
        // "\xC3" at the end has i=0, extra=1, n=1 and fails.
        if (i + extra >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // E0 80 80 decodes to 0, below 0x800, and is refused.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000)) return false;  // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;                               // surrogate
        if (cp > 0x10FFFF) return false;
        i += extra + 1;
    }
    return true;
}

// An empty text succeeds and leaves the port unset. The five-character limit keeps the unsigned
// sum from overflowing. "65536" fails, and "080" gives 80.
bool parsePort(std::string_view text, std::optional<std::uint16_t>& port) {
    if (text.empty()) return true;  // "host:" means the scheme's default
    if (text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool parseAuthority(std::string_view authority, Url& url) {
    // The last '@' splits, so "a@b@host" gives user info "a@b" and host "host".
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        url.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    std::string_view portText;
    // "[::1]:8080" gives host "::1", without brackets, and port 8080. Anything after ']' other
    // than ":port" fails.
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        url.host = text::asciiLower(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
        }
    } else {
        if (authority.find(']') != std::string_view::npos) return false;
        // Without brackets the last colon splits the port off, so "host:80" gives host "host" and
        // port 80.
        auto colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            authority = authority.substr(0, colon);
        }
        url.host = text::asciiLower(authority);
    }
    return parsePort(portText, url.port);
}

}  // namespace

std::optional<Url> parseUrl(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // A space, control byte or DEL anywhere fails the whole text, so callers trim surrounding
        // whitespace first.
        if (u <= 0x20 || u == 0x7F) return std::nullopt;
    }
    Url url;
    std::string_view rest = text;

    auto delimiter = rest.find_first_of(":/?#");
    // A scheme is taken only when the first of ":/?#" is a colon after valid scheme text. "/a:b"
    // therefore has none, but "localhost:8080" parses as scheme "localhost" with path "8080".
    if (delimiter != std::string_view::npos && rest[delimiter] == ':' && isSchemeText(rest.substr(0, delimiter))) {
        url.scheme = text::asciiLower(rest.substr(0, delimiter));
        rest.remove_prefix(delimiter + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        url.hasAuthority = true;
        if (!parseAuthority(authority, url)) return std::nullopt;
    }
    // The fragment is cut first, so a '?' after '#' stays inside the fragment.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path = std::string(rest);
    return url;
}

std::string percentEncode(std::string_view text, std::string_view allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // One look-up per byte instead of a search of `allowed`: every request body passes here.
    bool keep[128] = {};
    for (char c : allowed) {
        if (static_cast<unsigned char>(c) < 0x80) keep[static_cast<unsigned char>(c)] = true;
    }
    // The worst case is every byte escaped, three characters each; the string is trimmed to the
    // real length afterwards.
    std::string out(text.size() * 3, '\0');
    char* o = out.data();
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are always escaped, even when `allowed` names them.
        if (u < 0x80 && keep[u]) {
            *o++ = c;
        } else {
            *o++ = '%';
            *o++ = kHex[u >> 4];
            *o++ = kHex[u & 0x0F];
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' needs two characters after it: "%4" at the end fails, while "%41" gives 'A'. A '+'
        // passes through unchanged, not as a space.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]);
        int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>((hi << 4) | lo);
        i += 2;
    }
    // The decoded bytes must form UTF-8, so "%FF" alone fails.
    if (!validUtf8(out)) return std::nullopt;
    return out;
}

std::string appendQueryItem(std::string_view url, std::string_view name, std::string_view value) {
    std::string_view base = url;
    std::string_view fragment;
    if (auto hash = url.find('#'); hash != std::string_view::npos) {
        base = url.substr(0, hash);
        fragment = url.substr(hash);
    }
    std::string out(base);
    auto question = base.find('?');
    if (question == std::string_view::npos) {
        out += '?';
    } else if (out.back() != '?' && out.back() != '&') {
        out += '&';
    }
    out += percentEncode(name);
    out += '=';
    out += percentEncode(value);
    out += fragment;
    return out;
}

bool isPlainPath(std::string_view text) {
    if (text.empty() || text.front() != '/') return false;
    if (text.substr(0, 2) == "//") return false;
    return text.find("://") == std::string_view::npos && text.find('@') == std::string_view::npos;
}

std::string loggableAddress(std::string_view text) {
    const auto url = parseUrl(text);
    if (!url || !url->hasAuthority) return "(unusable URL)";
    std::string out = url->scheme + "://";
    out += url->host.find(':') != std::string::npos ? "[" + url->host + "]" : url->host;
    if (url->port) out += ":" + std::to_string(*url->port);
    out += url->path;
    return out;
}

// Case and surrounding brackets are ignored, so "LOCALHOST" and "[::1]" both pass. The name must
// be exactly "localhost", so "localhost." fails. Every 127.x.x.x address passes, as do ::1 and
// ::ffff:127.x.x.x.
bool isLoopbackHost(std::string_view host) {
    std::string h = text::asciiLower(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost") return true;
    in_addr v4{};
    // After ntohl, shifting right by 24 leaves the first octet, which must be 127.
    if (::inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, h.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        // ::ffff:127.x.x.x
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace platform
