/*
 * Tests the archive round trip. platform::archive writes an ArchiveValue graph to a named file in
 * the documents folder, and platform::unarchive reads it back, while encodeArchive and
 * decodeArchive do the same on byte vectors. The file is a header with version, payload length and
 * checksum, followed by a CBOR payload. The tests cut, flip, extend and forge that image to show
 * that a damaged or foreign file decodes as absent with a reason. They also check the 64-level
 * nesting limit on write and read, owner-only mode, and refusal of names that leave the folder.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/data/archive.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"

namespace {

using platform::ArchiveValue;

// A graph with every kind: non-ASCII text and text with an embedded NUL, a boolean, a negative
// integer, and an integer one past 2^53 that a double cannot hold exactly. It also has a fraction,
// bytes containing zeros, null, empty text and an array of objects, one with no fields.
ArchiveValue sampleGraph() {
    return ArchiveValue::object(
        "Member", {
                      {"token", ArchiveValue::text("t-1/2")},
                      {"name", ArchiveValue::text("商家")},
                      {"isDriver", ArchiveValue::boolean(true)},
                      {"count", ArchiveValue::integer(-42)},
                      {"big", ArchiveValue::integer(9007199254740993LL)},
                      {"ratio", ArchiveValue::number(0.1)},
                      {"photo", ArchiveValue::bytes({0x00, 0xff, 0x10, 0x00})},
                      {"none", ArchiveValue::null()},
                      {"empty", ArchiveValue::text("")},
                      {"withNul", ArchiveValue::text(std::string("a\0b", 3))},
                      {"cities", ArchiveValue::array({ArchiveValue::object("City", {{"name", ArchiveValue::text("A")}}),
                                                      ArchiveValue::object("City", {})})},
                  });
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so a shorter image fully replaces a longer one.
void putFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Our own file image around an arbitrary payload, with a correct checksum: a file that only a
// deliberate forger could make.
std::vector<std::uint8_t> forge(const std::vector<std::uint8_t>& payload) {
    // Twelve lead bytes, with byte 8 as the version. The 8-byte payload length and 8-byte checksum
    // follow, so the payload starts at byte 28.
    std::vector<std::uint8_t> out = {0x89, 'K', 'A', 'R', '\r', '\n', 0x1a, '\n', 1, 0, 0, 0};
    // Appends v as 8 bytes, least significant first.
    auto put = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The checksum covers the payload only: each byte is xored in, then the running value is
    // multiplied. A forged file therefore passes the checksum, and only its payload's content can
    // get it refused.
    std::uint64_t h = 14695981039346656037ull;
    for (auto b : payload) {
        h ^= b;
        h *= 1099511628211ull;
    }
    put(payload.size());
    put(h);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Wraps a text leaf in depth single-element arrays. Depth 0 is the bare leaf, and depth() of the
// result equals depth, as the 64 case checks.
ArchiveValue nestedArrays(int depth) {
    ArchiveValue v = ArchiveValue::text("leaf");
    for (int i = 0; i < depth; ++i) v = ArchiveValue::array({std::move(v)});
    return v;
}

class ArchiveTest : public testsupport::EnvironmentTest {
protected:
    std::filesystem::path documents() { return environment().get<platform::Files>().documentsDir(); }
};

TEST_F(ArchiveTest, EveryKindRoundTripsThroughTheFile) {
    ASSERT_TRUE(platform::archive("user.data", sampleGraph()));
    auto back = platform::unarchive("user.data");
    ASSERT_TRUE(back) << back.error;
    // Compared with a freshly built sampleGraph, so equality covers every field's kind and value.
    EXPECT_EQ(*back.value, sampleGraph());
    const auto* object = back.value->asObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->className, "Member");
    // Field order and kinds are kept: bytes stay bytes, text stays text, BOOL stays BOOL.
    EXPECT_EQ(object->fields[0].first, "token");
    EXPECT_EQ(object->find("photo")->kind(), ArchiveValue::Kind::bytes);
    EXPECT_EQ(object->find("isDriver")->kind(), ArchiveValue::Kind::boolean);
    EXPECT_EQ(object->find("big")->asInteger(), 9007199254740993LL);
}

TEST_F(ArchiveTest, EachUnarchiveGivesAFreshGraph) {
    ASSERT_TRUE(platform::archive("user.data", sampleGraph()));
    auto first = platform::unarchive("user.data");
    ASSERT_TRUE(first);
    // Changing the first result must not reach the second, so each unarchive has to build its
    // graph anew.
    first.value->asObject()->set("token", ArchiveValue::text("changed"));
    auto second = platform::unarchive("user.data");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second.value, sampleGraph());
}

TEST_F(ArchiveTest, TheFileIsOwnerOnlyAndReplacedWhole) {
    ASSERT_TRUE(platform::archive("user.data", sampleGraph()));
    ASSERT_TRUE(platform::archive("user.data", ArchiveValue::text("second")));
    // The second archive replaced the first. The mode bits masked with 0777 must be exactly owner
    // read and write.
    struct stat st {};
    ASSERT_EQ(::stat((documents() / "user.data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(*platform::unarchive("user.data").value, ArchiveValue::text("second"));
}

TEST_F(ArchiveTest, AMissingFileIsAbsentAndMarkedMissing) {
    auto back = platform::unarchive("nothing.data");
    EXPECT_FALSE(back);
    // missing tells an absent file apart from one that exists but cannot be read; both still carry
    // a non-empty error.
    EXPECT_TRUE(back.missing);
    EXPECT_FALSE(back.error.empty());
}

TEST_F(ArchiveTest, EveryCutPointReadsAsAbsent) {
    ASSERT_TRUE(platform::archive("user.data", sampleGraph()));
    auto whole = fileBytes(documents() / "user.data");
    // The file must be longer than the 28-byte header, so the cuts fall both inside the header and
    // inside the payload.
    ASSERT_GT(whole.size(), 28u);
    // Every prefix, from empty to one byte short, must be refused. missing stays false because the
    // file does exist.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        putFile(documents() / "cut.data", std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
        auto back = platform::unarchive("cut.data");
        EXPECT_FALSE(back) << "cut at " << cut;
        EXPECT_FALSE(back.missing);
        EXPECT_FALSE(back.error.empty()) << "cut at " << cut;
    }
}

TEST_F(ArchiveTest, EveryFlippedByteReadsAsAbsent) {
    ASSERT_TRUE(platform::archive("user.data", sampleGraph()));
    auto whole = fileBytes(documents() / "user.data");
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Flipping the lowest and the highest bit of each byte reaches the header, the length, the
        // checksum and the payload. Each change must be caught.
        for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
            auto altered = whole;
            altered[i] ^= mask;
            auto back = platform::decodeArchive(altered);
            EXPECT_FALSE(back) << "byte " << i << " mask " << int(mask);
        }
    }
    // And through the file, with its reason in the log.
    auto altered = whole;
    // Changing the last payload byte leaves the header intact, so only the checksum can catch it,
    // and the error must say so.
    altered.back() ^= 0x20;
    putFile(documents() / "user.data", altered);
    auto back = platform::unarchive("user.data");
    EXPECT_FALSE(back);
    EXPECT_NE(back.error.find("checksum"), std::string::npos) << back.error;
    // The log must name the file that failed.
    EXPECT_TRUE(logContains("user.data"));
}

TEST_F(ArchiveTest, ForeignAndExtendedFilesReadAsAbsent) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> good;
    ASSERT_TRUE(platform::encodeArchive(sampleGraph(), good));
    auto longer = good;
    // One byte beyond the declared payload length must also be refused.
    longer.push_back(0);
    auto otherVersion = good;
    // Byte 8 is the version, as forge lays the header out.
    otherVersion[8] = 2;
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!', '!',
                  '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'}},
        {"binary plist", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"bytes past the end", longer},
        {"other version", otherVersion},
        {"valid checksum, not our shape", forge({0xa1, 0x61, 'x', 0x01})},  // {"x": 1}
        {"valid checksum, not CBOR", forge({0xff, 0xff})},
        {"valid checksum, huge unsigned", forge({0x1b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
    };
    for (const auto& c : cases) {
        auto back = platform::decodeArchive(c.bytes);
        EXPECT_FALSE(back) << c.what;
        EXPECT_FALSE(back.error.empty()) << c.what;
    }
}

TEST_F(ArchiveTest, NestingDeeperThan64IsRefused) {
    EXPECT_TRUE(platform::archive("deep.data", nestedArrays(64)));
    auto ok = platform::unarchive("deep.data");
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.value->depth(), 64);

    auto refused = platform::archive("deeper.data", nestedArrays(65));
    EXPECT_FALSE(refused);
    // The refusal must name the limit, and no file may be left at that name.
    EXPECT_NE(refused.error().find("64"), std::string::npos);
    EXPECT_FALSE(platform::files().exists("deeper.data"));

    // Keyed objects count as one level each.
    ArchiveValue objects = ArchiveValue::null();
    // Each wrap adds one object level, so 65 wraps around null go over the limit just as 65 arrays
    // do.
    for (int i = 0; i < 65; ++i) objects = ArchiveValue::object("Node", {{"child", std::move(objects)}});
    EXPECT_FALSE(platform::archive("objects.data", objects));
}

TEST_F(ArchiveTest, ADeepForgedFileIsRefusedWithoutRecursingIntoIt) {
    // 65 arrays deep, then a hostile million.
    for (std::size_t depth : {std::size_t{65}, std::size_t{1000000}}) {
        std::vector<std::uint8_t> payload(depth, 0x81);  // array of one element
        payload.push_back(0xf6);                         // null
        auto back = platform::decodeArchive(forge(payload));
        EXPECT_FALSE(back) << depth;
        // A million levels must give the same limit message as 65, so the decoder stops at the
        // limit instead of first walking the whole payload.
        EXPECT_NE(back.error.find("64"), std::string::npos) << back.error;
    }
    // Exactly 64 arrays around null is within the limit and must decode.
    std::vector<std::uint8_t> payload(64, 0x81);
    payload.push_back(0xf6);
    EXPECT_TRUE(platform::decodeArchive(forge(payload)));
}

TEST_F(ArchiveTest, RefusedNamesAreErrors) {
    // A parent step or a slash in the name is refused on both write and read.
    EXPECT_FALSE(platform::archive("../user.data", sampleGraph()));
    EXPECT_FALSE(platform::unarchive("a/b"));
}

}  // namespace
