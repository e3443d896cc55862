/*
 * Tests readPropertyList on XML and binary property lists, given as bytes or as a file path.
 * Success yields a Json whose dictionaries keep the order of the list, with dates as text and data
 * as Json binary. Failure yields a false result with a non-empty error. The binary and XML inputs
 * come from testsupport helpers that build them from a Json.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/data/plist.h"
#include "support/environment_fixture.h"
#include "support/plist_fixtures.h"

namespace {

using platform::Json;

// Views the string's bytes without copying; used on a temporary, it stays valid only for the call
// it is passed to.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Keys are not in alphabetical order, so a reader that sorted them would fail the order check;
// every scalar kind, data, and dicts nested in an array are covered.
const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>zeta</key><string>last letter, first key</string>
  <key>alpha</key><integer>-12</integer>
  <key>mid</key><real>2.5</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2026-01-01T00:00:00Z</date>
  <key>blob</key><data>AAEC/w==</data>
  <key>items</key>
  <array>
    <dict><key>title</key><string>营业执照</string><key>type</key><string>3</string></dict>
    <dict><key>title</key><string>门头照</string><key>type</key><string>3</string></dict>
  </array>
</dict>
</plist>
)";

TEST(PropertyList, ReadsXmlKeepingDictionaryOrderAndKinds) {
    auto read = platform::readPropertyList(bytesOf(kXml));
    ASSERT_TRUE(read) << read.error;
    const Json& v = *read.value;
    std::vector<std::string> keys;
    // Iterating the object yields keys in stored order, which must match the document's order.
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid", "on", "off", "when", "blob", "items"}));
    EXPECT_EQ(v["zeta"], "last letter, first key");
    EXPECT_EQ(v["alpha"], -12);
    EXPECT_EQ(v["mid"], 2.5);
    EXPECT_EQ(v["on"], true);
    EXPECT_EQ(v["off"], false);
    EXPECT_EQ(v["when"], "2026-01-01T00:00:00Z");
    ASSERT_TRUE(v["blob"].is_binary());
    // The data element must come back as Json binary, compared here as a byte vector.
    EXPECT_EQ(static_cast<const std::vector<std::uint8_t>&>(v["blob"].get_binary()), (std::vector<std::uint8_t>{0, 1, 2, 255}));
    ASSERT_EQ(v["items"].size(), 2u);
    EXPECT_EQ(v["items"][0]["title"], "营业执照");
    // Nested dicts keep their order too: title before type.
    EXPECT_EQ(v["items"][1].begin().key(), "title");
}

TEST(PropertyList, ReadsBinaryKeepingDictionaryOrder) {
    Json source = Json::object();
    source["sections"] = Json::array({Json{{"z", "1"}, {"a", "2"}, {"m", "3"}}, Json::array({1, 2})});
    source["flag"] = true;
    source["count"] = 7;
    source["ratio"] = 0.25;
    source["name"] = "商家";
    source["data"] = Json::binary({9, 0, 9});
    auto bytes = testsupport::binaryPlist(source);
    // The helper's output must begin with the binary-list magic.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "bplist");
    auto read = platform::readPropertyList(bytes);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(*read.value, source);
    // Comparing the dump text also pins the key order.
    EXPECT_EQ(read.value->dump(), source.dump());  // the same order, key for key
}

TEST(PropertyList, UnreadableListsAreAbsentWithAReason) {
    auto binary = testsupport::binaryPlist(Json{{"a", Json::array({1, 2, 3})}, {"b", "text"}});
    // Empty input, plain text, XML cut off after the opening dict, a binary header alone, and the
    // first half of a valid binary list.
    std::vector<std::vector<std::uint8_t>> bad = {
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'l', 'i', 's', 't'},
        {'<', 'p', 'l', 'i', 's', 't', '>', '<', 'd', 'i', 'c', 't', '>'},
        {'b', 'p', 'l', 'i', 's', 't', '0', '0'},
        std::vector<std::uint8_t>(binary.begin(), binary.begin() + static_cast<long>(binary.size() / 2)),
    };
    for (const auto& bytes : bad) {
        auto read = platform::readPropertyList(bytes);
        EXPECT_FALSE(read) << bytes.size();
        EXPECT_FALSE(read.error.empty());
    }
    auto missing = platform::readPropertyList(std::filesystem::path("/nonexistent/Info.plist"));
    EXPECT_FALSE(missing);
    // The error for a missing file must name its path.
    EXPECT_NE(missing.error.find("/nonexistent/Info.plist"), std::string::npos);
}

TEST(PropertyList, ANulInsideATextOrKeyIsAReadFailureNotAnAbort) {
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
    const std::string tail = "</dict></plist>";
    // A NUL inside a string, a key, and a string within an array; each must fail with an error
    // naming NUL.
    const std::string cases[] = {
        head + "<key>k</key><string>a" + std::string(1, '\0') + "b</string>" + tail,
        head + "<key>k" + std::string(1, '\0') + "z</key><string>ab</string>" + tail,
        head + "<key>k</key><array><string>" + std::string(1, '\0') + "</string></array>" + tail,
    };
    for (const auto& text : cases) {
        auto read = platform::readPropertyList(std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_FALSE(read);
        EXPECT_NE(read.error.find("NUL"), std::string::npos) << read.error;
    }
}

TEST(PropertyList, ReadsFromAFile) {
    auto dir = testsupport::makeTempDir("plist");
    std::ofstream(dir / "Forms.plist") << testsupport::xmlPlist(Json::array({Json{{"b", "1"}, {"a", "2"}}}));
    auto read = platform::readPropertyList(dir / "Forms.plist");
    ASSERT_TRUE(read) << read.error;
    // The compact dump keeps b before a, as written.
    EXPECT_EQ(read.value->dump(), R"([{"b":"1","a":"2"}])");
    // Skipped if an earlier ASSERT fails, leaving the directory behind.
    std::filesystem::remove_all(dir);
}

}  // namespace
