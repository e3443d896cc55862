/*
 * Turns an XML or binary property list into Json through libplist. Raw bytes are first
 * size-checked and screened for text the library's getters would abort on. They are then parsed
 * into a plist tree held by a unique_ptr. convert walks that tree recursively, writing each node
 * into the matching Json kind under a depth limit, and reports failures as text in JsonResult. The
 * file overload reads the whole file in chunks, capped at the same byte limit, and passes the
 * buffer to the byte overload, prefixing any error with the path.
 */
#include "platform/data/plist.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace platform {

namespace {

// 64 MiB also lies far below the 32-bit length that plist_from_memory takes, which makes the cast
// in readPropertyList exact.
constexpr std::size_t kMaxPlistBytes = 64u * 1024u * 1024u;
// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kPlistEpoch = 978307200;

// Lets the root be freed with plist_free on every return path; freeing the root releases the whole
// tree it owns.
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::string isoDate(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    // A time that gmtime_r cannot convert gives an empty string; gmtime_r fills the local tm
    // instead of a shared static one.
    if (!gmtime_r(&t, &tm)) return {};
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// Returns false with error set at the first node that fails; out may then be partly filled, and
// the caller discards it. depth counts the containers above node. An array or dict at
// kMaxPropertyListDepth breaks out of the switch to the nesting error at the end, while scalars at
// that depth are still accepted.
bool convert(plist_t node, Json& out, int depth, std::string& error) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            out = b != 0;
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            // Negative integers arrive in two's complement.
            out = static_cast<std::int64_t>(u);
            return true;
        }
        case PLIST_UID: {
            std::uint64_t u = 0;
            plist_get_uid_val(node, &u);
            // A UID stays an unsigned Json number.
            out = u;
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = d;
            return true;
        }
        case PLIST_STRING: {
            // The library's copying getter asserts (aborts) on a NUL inside the text; this one takes
            // the length, so such a text is a read failure instead.
            std::uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            if (s && std::strlen(s) != length) {
                error = "property list text holds a NUL character";
                return false;
            }
            // A null pointer from the getter yields an empty string.
            out = s ? std::string(s, length) : std::string();
            return true;
        }
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_key_val(node, &s);
            out = s ? std::string(s) : std::string();
            // The getter hands back a malloc'd copy, which is freed once it has been copied into
            // out.
            std::free(s);
            return true;
        }
        case PLIST_DATA: {
            char* data = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &data, &length);
            auto* begin = reinterpret_cast<const std::uint8_t*>(data);
            // length is used only when a buffer came back, so no pointer arithmetic is done on
            // null; std::free accepts null.
            out = Json::binary(std::vector<std::uint8_t>(begin, begin + (data ? length : 0)));
            std::free(data);
            return true;
        }
        case PLIST_DATE: {
            std::int32_t sec = 0;
            std::int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // sec is whole seconds since the epoch and usec is dropped; for example, sec 0 gives
            // "2001-01-01T00:00:00Z".
            out = isoDate(kPlistEpoch + sec);
            return true;
        }
        case PLIST_ARRAY: {
            if (depth >= kMaxPropertyListDepth) break;
            out = Json::array();
            std::uint32_t n = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < n; ++i) {
                Json item;
                if (!convert(plist_array_get_item(node, i), item, depth + 1, error)) return false;
                out.push_back(std::move(item));
            }
            return true;
        }
        case PLIST_DICT: {
            if (depth >= kMaxPropertyListDepth) break;
            out = Json::object();
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            // If no iterator could be made, the result is an empty object.
            if (!it) return true;
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                // A null value marks the end of the dict; the key may still have been allocated,
                // so it is freed too.
                if (!value) {
                    std::free(key);
                    break;
                }
                Json item;
                ok = convert(value, item, depth + 1, error);
                // The key is copied before it is freed on both paths, and the iterator itself is
                // freed after the loop whether or not conversion failed.
                std::string k = key ? key : "";
                std::free(key);
                if (!ok) break;
                // A repeated key replaces the earlier value while keeping its first position.
                out[k] = std::move(item);
            }
            std::free(it);
            return ok;
        }
        default:
            error = "unknown property list node";
            return false;
    }
    // Reached only through the depth breaks in the array and dict cases.
    error = "property list nesting deeper than " + std::to_string(kMaxPropertyListDepth);
    return false;
}

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    // Reads n bytes, most significant first; for example {0x01, 0x02} gives 258.
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Whether a binary list holds a text or key the library cannot hand out: a NUL inside (its getters
// assert on that, aborting the process) or a lone UTF-16 surrogate. Walks the offset table; a list
// whose tables do not add up is left to the library, which refuses it.
bool binaryHoldsBadText(std::span<const std::uint8_t> b) {
    constexpr std::size_t kTrailer = 32;
    if (b.size() < 8 + kTrailer) return false;
    const std::uint8_t* t = b.data() + b.size() - kTrailer;
    // From the 32-byte trailer it reads the width of each offset, the object count and the
    // offset-table position, the latter two as 8-byte big-endian numbers.
    const std::size_t offsetSize = t[6];
    const std::uint64_t count = bigEndian(t + 8, 8);
    const std::uint64_t table = bigEndian(t + 24, 8);
    // Comparing count against a quotient means count * offsetSize is never formed and cannot
    // overflow.
    if (offsetSize < 1 || offsetSize > 8 || table >= b.size() || count > (b.size() - table) / offsetSize) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = bigEndian(b.data() + table + i * offsetSize, offsetSize);
        if (at >= b.size()) continue;
        const std::uint8_t marker = b[at];
        const int kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6 && kind != 0x7) continue;  // ASCII, UTF-16, UTF-8 texts
        std::uint64_t length = marker & 0x0F;
        std::uint64_t start = at + 1;
        // A low nibble of 0xF means the length follows as an integer object whose marker 0x1n
        // gives 2^n bytes. For example, 0x5F 0x10 0x2A is an ASCII text of 42 bytes starting three
        // bytes after the marker.
        if (length == 0x0F) {
            if (start >= b.size() || (b[start] >> 4) != 0x1) continue;
            const std::size_t size = std::size_t{1} << (b[start] & 0x0F);
            if (size > 8 || start + 1 + size > b.size()) continue;
            length = bigEndian(b.data() + start + 1, size);
            start += 1 + size;
        }
        const std::uint64_t unit = kind == 0x6 ? 2 : 1;
        // length counts units, and dividing the remaining bytes avoids an overflowing multiply.
        if (length > (b.size() - start) / unit) continue;
        const std::uint8_t* p = b.data() + start;
        if (unit == 1) {
            if (std::memchr(p, 0, length)) return true;
            continue;
        }
        for (std::uint64_t k = 0; k < length; ++k) {
            // UTF-16 units are stored big-endian.
            const std::uint32_t u = (p[2 * k] << 8) | p[2 * k + 1];
            if (u == 0) return true;
            // A high surrogate must be followed by a low one, and the pair is then skipped as a
            // whole; a low surrogate met on its own is lone.
            if (u >= 0xD800 && u <= 0xDBFF) {
                const std::uint32_t next = k + 1 < length ? (p[2 * k + 2] << 8) | p[2 * k + 3] : 0;
                if (next < 0xDC00 || next > 0xDFFF) return true;
                ++k;
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

JsonResult readPropertyList(std::span<const std::uint8_t> bytes) {
    JsonResult result;
    if (bytes.empty()) {
        result.error = "empty property list";
        return result;
    }
    if (bytes.size() > kMaxPlistBytes) {
        result.error = "property list larger than " + std::to_string(kMaxPlistBytes) + " bytes";
        return result;
    }
    // NUL is no character of XML; refused before the library sees it (its getters abort on a NUL
    // inside a key or text). The binary form's texts are checked through its object table.
    constexpr std::string_view kBinaryMagic = "bplist";
    // Only a buffer that starts with "bplist" is taken as binary; anything else must be free of
    // NUL bytes.
    const bool binary = bytes.size() >= kBinaryMagic.size() &&
                        std::memcmp(bytes.data(), kBinaryMagic.data(), kBinaryMagic.size()) == 0;
    if (!binary && std::memchr(bytes.data(), 0, bytes.size())) {
        result.error = "property list holds a NUL byte";
        return result;
    }
    if (binary && binaryHoldsBadText(bytes)) {
        result.error = "property list text holds a NUL character or a lone surrogate";
        return result;
    }
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    // The tree is owned at once, so every return below frees it.
    PlistPtr owned(root);
    if (!root) {
        result.error = "not a property list (neither XML nor binary)";
        return result;
    }
    Json value;
    // On failure, convert has already written the reason into result.error and value stays empty.
    if (!convert(root, value, 0, result.error)) return result;
    result.value = std::move(value);
    return result;
}

JsonResult readPropertyList(const std::filesystem::path& file) {
    JsonResult result;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result.error = "cannot open " + file.string();
        return result;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last, partial chunk still arrives through gcount when the read hits end of file.
    // Checking after each chunk stops an oversized file at most one chunk past the limit.
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxPlistBytes) {
            result.error = file.string() + " is larger than " + std::to_string(kMaxPlistBytes) + " bytes";
            return result;
        }
    }
    // bad() marks a real read error, as opposed to the failbit that the end of file leaves.
    if (in.bad()) {
        result.error = "cannot read " + file.string();
        return result;
    }
    result = readPropertyList(std::span<const std::uint8_t>(bytes));
    // Errors from the byte overload are prefixed with the path so the caller can tell which file
    // failed.
    if (!result.value) result.error = file.string() + ": " + result.error;
    return result;
}

}  // namespace platform
