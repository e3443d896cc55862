/*
 * Checks the digest helpers against fixed vectors. md5Hex gives the MD5 of every byte of its input
 * as lowercase hex. base64Encode writes the standard alphabet with or without padding, and
 * base64Decode accepts either form but gives std::nullopt for any malformed text.
 */
#include <gtest/gtest.h>

#include "platform/crypto/digest.h"

using namespace platform;
using namespace std::string_literals;

TEST(Md5, Rfc1321Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // The input is streamed after the assertion so that a failing vector names its string.
    for (const auto& [input, digest] : vectors) EXPECT_EQ(md5Hex(input), digest) << '"' << input << '"';
}

TEST(Md5, HashesEveryByteIncludingNul) {
    // Stopping at the NUL would give md5("a").
    EXPECT_EQ(md5Hex("a\0b"s), "70350f6027bce3713f6b76473084309b");
    EXPECT_NE(md5Hex("a\0b"s), md5Hex("a"));
    // All 256 byte values in order, so every octet, the high ones included, passes through the
    // hash.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(md5Hex(all), "e2c865db4162bed963bfaa9ef6ac18f0");
}

TEST(Base64, Rfc4648Vectors) {
    // Each row holds the plain text, its padded encoding and the same encoding without the
    // trailing '='. Both encoded forms must decode back to the plain text.
    const std::tuple<std::string, std::string, std::string> vectors[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foob", "Zm9vYg==", "Zm9vYg"},
        {"fooba", "Zm9vYmE=", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    };
    for (const auto& [plain, padded, bare] : vectors) {
        EXPECT_EQ(base64Encode(plain), padded);
        EXPECT_EQ(base64Encode(plain, false), bare);
        EXPECT_EQ(base64Decode(padded), plain) << padded;
        EXPECT_EQ(base64Decode(bare), plain) << bare;
    }
}

TEST(Base64, BinaryRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Lengths 1, 2 and 3 leave 1, 2 and 0 bytes over in the last 3-byte group. 254, 255 and 256
    // leave 2, 0 and 1 again, this time with high-valued bytes.
    for (std::size_t n : {1u, 2u, 3u, 254u, 255u, 256u}) {
        const std::string part = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(part)), part) << n;
        EXPECT_EQ(base64Decode(base64Encode(part, false)), part) << n;
    }
    // These two bytes encode to both '+' and '/', which pins the standard alphabet's last two
    // characters.
    EXPECT_EQ(base64Encode("\xfb\xff"s), "+/8=");
}

TEST(Base64, BadInputGivesNone) {
    const char* bad[] = {
        "Z",          // a lone character holds no byte
        "Zg=",        // partial padding
        "Zg===",      // too much padding
        "Zm9v=",      // padding after a whole group
        "=",  "====",
        "Zm=9",       // "=" inside
        "Zg==Zg==",   // data after padding
        "Zm9v YmFy",  // whitespace
        "Zm9v\n",
        "Zm9v*mFy",   // outside the alphabet
        "Zm9v-_",     // the URL-safe alphabet is another encoding
        "Zh==",       // unused bits set
        "Zm9=",
    };
    // Every case must give std::nullopt and never a partial decode.
    for (const char* text : bad) EXPECT_EQ(base64Decode(text), std::nullopt) << '"' << text << '"';
}
