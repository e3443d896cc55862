/*
 * Table-driven tests of the URL helpers. parseUrl splits text into scheme, host, port, path,
 * query, fragment and user info, and returns nothing for malformed text. percentEncode and
 * percentDecode are checked against allowed-character sets and strict UTF-8. appendQueryItem adds
 * a pair before any fragment. isPlainPath and isLoopbackHost classify paths and host names.
 */
#include "platform/net/url.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::Url;

TEST(UrlParse, SplitsEveryPart) {
    struct Case {
        std::string text;
        std::string scheme, host;
        std::optional<std::uint16_t> port;
        std::string path;
        std::optional<std::string> query, fragment, userInfo;
    };
    // The cases show scheme and host lowercased, IPv6 brackets dropped from the host, and percent
    // escapes in the query left as written. Text without "//" after the scheme, like "tel:", keeps
    // all the rest as its path. In "a/b:c" the colon comes after a slash, so there is no scheme.
    const std::vector<Case> cases = {
        {"https://Api.Example.com:8443/app/x?a=1&b=%E4%BA%8C#top", "https", "api.example.com", 8443, "/app/x",
         "a=1&b=%E4%BA%8C", "top", std::nullopt},
        {"HTTP://127.0.0.1/", "http", "127.0.0.1", std::nullopt, "/", std::nullopt, std::nullopt, std::nullopt},
        {"http://[::1]:8080", "http", "::1", 8080, "", std::nullopt, std::nullopt, std::nullopt},
        {"https://user:pw@host/p", "https", "host", std::nullopt, "/p", std::nullopt, std::nullopt, "user:pw"},
        {"https://host:/p?", "https", "host", std::nullopt, "/p", "", std::nullopt, std::nullopt},
        {"tel:4001234567", "tel", "", std::nullopt, "4001234567", std::nullopt, std::nullopt, std::nullopt},
        {"/h5/page.html?id=3#x", "", "", std::nullopt, "/h5/page.html", "id=3", "x", std::nullopt},
        {"//cdn.example.com/a.png", "", "cdn.example.com", std::nullopt, "/a.png", std::nullopt, std::nullopt,
         std::nullopt},
        {"a/b:c", "", "", std::nullopt, "a/b:c", std::nullopt, std::nullopt, std::nullopt},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = platform::parseUrl(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
        EXPECT_EQ(url->userInfo, c.userInfo);
    }
}

TEST(UrlParse, RejectsWhatIsNoUrl) {
    // Rejected: a raw space, a newline, port 99999 (over 65535), a non-digit port, an unclosed
    // IPv6 bracket, text after the bracket, and an embedded NUL. The NUL needs the explicit length
    // 11, since a C string would stop at it.
    const std::vector<std::string> texts = {"https://host/a b", "https://host/\n",  "https://host:99999/",
                                            "https://host:8x/", "https://[::1/",    "https://[::1]x/",
                                            std::string("https://h/\0", 11)};
    for (auto& text : texts) {
        EXPECT_FALSE(platform::parseUrl(text)) << text;
    }
}

TEST(PercentCoding, EncodesWithTheGivenSet) {
    const std::string text = "a b&c=d+e%f/g?h#中";
    // Without a set, only letters, digits and "-._~" pass through. Every other byte, including
    // each byte of a multibyte character, becomes %XX in uppercase hex.
    EXPECT_EQ(platform::percentEncode(text), "a%20b%26c%3Dd%2Be%25f%2Fg%3Fh%23%E4%B8%AD");
    EXPECT_EQ(platform::percentEncode(text, platform::kUrlAllowedChars), "a%20b&c=d+e%f/g?h#%E4%B8%AD");
    EXPECT_EQ(platform::percentEncode("-._~AZaz09"), "-._~AZaz09");
    // The second argument is the full allowed set, so even plain letters outside it are escaped:
    // "a" becomes %61.
    EXPECT_EQ(platform::percentEncode("abc", "b"), "%61b%63");
    EXPECT_EQ(platform::percentEncode(std::string("\0\xff", 2)), "%00%FF");
}

TEST(PercentCoding, DecodesUtf8AndRefusesWhatIsNot) {
    struct Case {
        std::string text;
        std::optional<std::string> decoded;
    };
    // Hex may be lower case, and "+" stays "+" rather than becoming a space. The decoded bytes
    // must form valid UTF-8: overlong forms, surrogates and code points above U+10FFFF are all
    // refused, not only bad escapes.
    const std::vector<Case> cases = {
        {"%E4%B8%AD%e6%96%87", "中文"},
        {"a+b%20c", "a+b c"},
        {"plain", "plain"},
        {"", ""},
        {"中%2F", "中/"},
        {"%", std::nullopt},
        {"%4", std::nullopt},
        {"%G0", std::nullopt},
        {"%FF", std::nullopt},           // not UTF-8
        {"%E4%B8", std::nullopt},        // cut sequence
        {"%C0%AF", std::nullopt},        // overlong "/"
        {"%ED%A0%80", std::nullopt},     // surrogate
        {"%F4%90%80%80", std::nullopt},  // past U+10FFFF
    };
    for (auto& c : cases) {
        EXPECT_EQ(platform::percentDecode(c.text), c.decoded) << c.text;
    }
    const std::string all = "名前 & = + % ~ 🙂";
    // Encoding with the default set and then decoding gives back the original, even for "%", "+"
    // and four-byte characters.
    EXPECT_EQ(platform::percentDecode(platform::percentEncode(all)), all);
}

TEST(QueryItems, AppendBeforeTheFragment) {
    struct Case {
        std::string url, expected;
    };
    // The pair goes before "#", joined with "&" unless the query is empty or already ends in "&".
    // Its value is percent-encoded, so the space becomes %20. A "?" inside the fragment does not
    // count as a query.
    const std::vector<Case> cases = {
        {"https://h/p", "https://h/p?shopId=7%20%E5%BA%97"},
        {"https://h/p?x=1", "https://h/p?x=1&shopId=7%20%E5%BA%97"},
        {"https://h/p?", "https://h/p?shopId=7%20%E5%BA%97"},
        {"https://h/p?x=1&", "https://h/p?x=1&shopId=7%20%E5%BA%97"},
        {"https://h/p#frag", "https://h/p?shopId=7%20%E5%BA%97#frag"},
        {"https://h/p?x=1#a?b", "https://h/p?x=1&shopId=7%20%E5%BA%97#a?b"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(platform::appendQueryItem(c.url, "shopId", "7 店"), c.expected) << c.url;
    }
}

TEST(PlainPath, OnlyPathsOnTheSameHost) {
    // Accepted paths start with a single "/". A leading "//", a relative path, a full URL, an "@",
    // or a URL embedded in the query are all refused.
    for (std::string yes : {"/", "/upload/a.jpg", "/a/b?c=d", "/a:b"}) EXPECT_TRUE(platform::isPlainPath(yes)) << yes;
    for (std::string no : {"", "upload/a.jpg", "//cdn/a.jpg", "/redirect?to=https://x", "/a@b", "https://h/a",
                           "http://h/a"}) {
        EXPECT_FALSE(platform::isPlainPath(no)) << no;
    }
}

TEST(LoopbackHost, KnowsThisMachinesNames) {
    // Any 127.x.x.x address counts, as do "::1" with or without brackets, its IPv4-mapped form,
    // and "localhost" in any case. Names that merely contain these, like "127.0.0.1.nip.io", do
    // not.
    for (std::string yes : {"localhost", "LOCALHOST", "127.0.0.1", "127.255.0.9", "::1", "[::1]", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(platform::isLoopbackHost(yes)) << yes;
    }
    for (std::string no : {"", "example.com", "128.0.0.1", "10.0.0.1", "::2", "localhost.example.com", "127.0.0.1.nip.io"}) {
        EXPECT_FALSE(platform::isLoopbackHost(no)) << no;
    }
}

}  // namespace
