/*
 * Computes MD5 hex digests and Base64 text through OpenSSL's EVP calls, with local helpers for hex
 * output and for mapping a Base64 character to its six-bit value. Encoding and decoding both work
 * in chunks of whole groups so each EVP call gets a length that fits an int. Decoding checks the
 * whole text itself before OpenSSL sees it, then pads the text back out and trims the decoded
 * bytes to the length the unpadded text implies.
 */
#include "platform/crypto/digest.h"

#include <algorithm>
#include <memory>

#include <openssl/evp.h>

namespace platform {

namespace {

// Each byte becomes two digits, high nibble first: 0xA5 gives "a5".
std::string toHex(const unsigned char* data, unsigned length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0F]);
    }
    return out;
}

// The six-bit value of a standard-alphabet character, or -1 for anything else, '=' and whitespace
// included.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    // A failed digest gives an empty string rather than throwing.
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    return toHex(digest, length);
}

std::string md5Hex(const std::vector<std::uint8_t>& bytes) {
    return md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string base64Encode(std::string_view bytes, bool padding) {
    if (bytes.empty()) return {};
    // Four characters per started group of three, plus one for the NUL that EVP_EncodeBlock
    // writes: 5 bytes give 4*((5+2)/3)+1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    // EVP_EncodeBlock takes an int length; encode in chunks that are whole groups of three.
    constexpr std::size_t chunk = 3 * (1 << 20);
    std::size_t written = 0;
    // The chunk is a multiple of three, so only the last chunk can produce '=' padding and the
    // outputs of the chunks join with no gap.
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk) {
        const std::size_t n = std::min(chunk, bytes.size() - offset);
        written += static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                            reinterpret_cast<const unsigned char*>(bytes.data() + offset), static_cast<int>(n)));
    }
    // Drops the NUL slot; written counts only the encoded characters.
    out.resize(written);
    if (!padding)
        while (!out.empty() && out.back() == '=') out.pop_back();
    return out;
}

std::string base64Encode(const std::vector<std::uint8_t>& bytes, bool padding) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), padding);
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Separate the padding, then check every remaining character ourselves: EVP_DecodeBlock skips
    // surrounding whitespace and counts padding as zero bytes.
    std::size_t dataLength = text.size();
    while (dataLength > 0 && text[dataLength - 1] == '=') --dataLength;
    const std::size_t padLength = text.size() - dataLength;
    const std::size_t remainder = dataLength % 4;
    // One leftover character carries six bits, too few for a byte.
    if (remainder == 1) return std::nullopt;
    // Padding, when present, must bring the length exactly to a multiple of four: "QQ" needs "==",
    // "QUI" needs "=". Text made only of "=" has remainder 0 and is refused here.
    if (padLength > 0 && (remainder == 0 || padLength != 4 - remainder)) return std::nullopt;
    for (std::size_t i = 0; i < dataLength; ++i)
        if (base64Value(text[i]) < 0) return std::nullopt;
    // Unused low bits of the last character must be zero.
    if (remainder == 2 && (base64Value(text[dataLength - 1]) & 0x0F) != 0) return std::nullopt;
    // Three leftover characters carry 18 bits, of which 16 are used, so the last character's low
    // two bits must be zero.
    if (remainder == 3 && (base64Value(text[dataLength - 1]) & 0x03) != 0) return std::nullopt;
    // Only empty text gets here, since padding with no data was refused above.
    if (dataLength == 0) return std::string();

    std::string padded(text.substr(0, dataLength));
    if (remainder) padded.append(4 - remainder, '=');
    // Three bytes per whole group plus remainder - 1 from the tail: "QUI" gives 0*3 + 2 = 2 bytes.
    const std::size_t decodedLength = dataLength / 4 * 3 + (remainder ? remainder - 1 : 0);
    std::string out(padded.size() / 4 * 3, '\0');
    // 4 MiB of text, a multiple of four, so each chunk holds only whole groups.
    constexpr std::size_t chunk = 4 * (1 << 20);
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < padded.size(); offset += chunk) {
        const std::size_t n = std::min(chunk, padded.size() - offset);
        const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                        reinterpret_cast<const unsigned char*>(padded.data() + offset),
                                        static_cast<int>(n));
        if (got < 0) return std::nullopt;
        written += static_cast<std::size_t>(got);
    }
    out.resize(decodedLength);  // drop the zero bytes EVP_DecodeBlock counts for padding
    return out;
}

}  // namespace platform
