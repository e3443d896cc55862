#pragma once
// URL text helpers: splitting a URL reference into its parts, percent coding, query items.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The parts of a URL reference ("scheme://userinfo@host:port/path?query#fragment").
// A relative reference ("/a/b?c") has an empty scheme; "tel:123" has no authority and the path "123".
struct Url {
    std::string scheme;                    // lower-case; empty for a relative reference
    bool hasAuthority = false;             // "//" followed the scheme (or began the text)
    std::optional<std::string> userInfo;   // before "@", as written
    std::string host;                      // as written, lower-cased; IPv6 without its brackets
    std::optional<std::uint16_t> port;
    std::string path;                      // as written, still percent-encoded
    std::optional<std::string> query;      // without "?"; present but empty for "…?"
    std::optional<std::string> fragment;   // without "#"
};

// Splits text into its parts. Absent for text with spaces or control characters, a bad port or an
// unclosed IPv6 bracket.
std::optional<Url> parseUrl(std::string_view text);

// Characters a URL keeps as they are whatever their place: letters, digits and "-._~".
inline constexpr std::string_view kUrlUnreservedChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
// The unreserved characters plus the delimiters and "%": escaping with this set only escapes what may
// never stand in a URL (spaces, controls, non-ASCII, quotes, braces …) and keeps the URL's structure.
inline constexpr std::string_view kUrlAllowedChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";

// Every byte of text that is not one of the ASCII characters in `allowed` becomes "%XX" (upper-case hex).
std::string percentEncode(std::string_view text, std::string_view allowed = kUrlUnreservedChars);

// Replaces every "%XX" by its byte and reads the result as UTF-8. Absent when an escape is malformed
// ("%", "%4", "%G0") or the bytes are not valid UTF-8. "+" stays "+".
std::optional<std::string> percentDecode(std::string_view text);

// Appends "name=value" (both escaped with the unreserved set) to the query of url, before any fragment.
std::string appendQueryItem(std::string_view url, std::string_view name, std::string_view value);

// A path on the current host: starts with "/", not "//", and holds no "://" and no "@".
bool isPlainPath(std::string_view text);

// A URL as a log line names it: scheme, host, port and path, without user info, query or fragment;
// "(unusable URL)" for text that is no URL with a host.
std::string loggableAddress(std::string_view text);

// Whether a host names this machine's loopback: "localhost", 127.0.0.0/8 or ::1 (with or without brackets).
bool isLoopbackHost(std::string_view host);

}  // namespace platform
