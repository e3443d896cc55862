#include "platform/data/plist.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace platform {

namespace {

constexpr std::size_t kMaxPlistBytes = 64u * 1024u * 1024u;
// Property-list dates count from 2001-01-01 00:00:00 UTC.
constexpr std::int64_t kPlistEpoch = 978307200;

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

std::string isoDate(std::int64_t unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm {};
    if (!gmtime_r(&t, &tm)) return {};
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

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
            out = u;
            return true;
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            out = d;
            return true;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* s = nullptr;
            if (plist_get_node_type(node) == PLIST_STRING) plist_get_string_val(node, &s);
            else plist_get_key_val(node, &s);
            out = s ? std::string(s) : std::string();
            std::free(s);
            return true;
        }
        case PLIST_DATA: {
            char* data = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &data, &length);
            auto* begin = reinterpret_cast<const std::uint8_t*>(data);
            out = Json::binary(std::vector<std::uint8_t>(begin, begin + (data ? length : 0)));
            std::free(data);
            return true;
        }
        case PLIST_DATE: {
            std::int32_t sec = 0;
            std::int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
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
            if (!it) return true;
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                if (!value) {
                    std::free(key);
                    break;
                }
                Json item;
                ok = convert(value, item, depth + 1, error);
                std::string k = key ? key : "";
                std::free(key);
                if (!ok) break;
                out[k] = std::move(item);
            }
            std::free(it);
            return ok;
        }
        default:
            error = "unknown property list node";
            return false;
    }
    error = "property list nesting deeper than " + std::to_string(kMaxPropertyListDepth);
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
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()), &root);
    PlistPtr owned(root);
    if (!root) {
        result.error = "not a property list (neither XML nor binary)";
        return result;
    }
    Json value;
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
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
        if (bytes.size() > kMaxPlistBytes) {
            result.error = file.string() + " is larger than " + std::to_string(kMaxPlistBytes) + " bytes";
            return result;
        }
    }
    if (in.bad()) {
        result.error = "cannot read " + file.string();
        return result;
    }
    result = readPropertyList(std::span<const std::uint8_t>(bytes));
    if (!result.value) result.error = file.string() + ": " + result.error;
    return result;
}

}  // namespace platform
