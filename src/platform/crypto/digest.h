#pragma once
// Digests and Base64 over OpenSSL's EVP interface. Byte strings travel as std::string (any bytes, NUL too).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// MD5 of every byte (an embedded NUL does not end the input), as 32 lower-case hex digits.
std::string md5Hex(std::string_view bytes);
std::string md5Hex(const std::vector<std::uint8_t>& bytes);

// Standard alphabet, no line breaks; without padding the trailing "=" are left off.
std::string base64Encode(std::string_view bytes, bool padding = true);
std::string base64Encode(const std::vector<std::uint8_t>& bytes, bool padding = true);

// Strict: the standard alphabet only, no whitespace, padding either complete or absent, "=" only at the end,
// unused bits zero. Anything else gives none.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace platform
