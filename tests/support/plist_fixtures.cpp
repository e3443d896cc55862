/*
 * Converts a JSON value into a libplist tree and serialises that tree as a binary or XML property
 * list. toPlist walks the value recursively, making dictionaries for objects, arrays for arrays
 * and scalar nodes for the rest. Each public function holds the root in a unique_ptr whose deleter
 * calls plist_free, asks libplist for its output buffer, throws if none came, then copies the
 * buffer into a vector or string and frees it.
 */
#include "support/plist_fixtures.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <plist/plist.h>

namespace testsupport {

namespace {

plist_t toPlist(const nlohmann::ordered_json& v) {
    switch (v.type()) {
        case nlohmann::ordered_json::value_t::object: {
            plist_t dict = plist_new_dict();
            // ordered_json iterates keys in insertion order, so the dictionary receives them in
            // the order they were written.
            for (auto it = v.begin(); it != v.end(); ++it) plist_dict_set_item(dict, it.key().c_str(), toPlist(it.value()));
            return dict;
        }
        case nlohmann::ordered_json::value_t::array: {
            plist_t array = plist_new_array();
            for (const auto& item : v) plist_array_append_item(array, toPlist(item));
            return array;
        }
        case nlohmann::ordered_json::value_t::string: return plist_new_string(v.get_ref<const std::string&>().c_str());
        case nlohmann::ordered_json::value_t::boolean: return plist_new_bool(v.get<bool>() ? 1 : 0);
        case nlohmann::ordered_json::value_t::number_integer:
            // Signed integers are stored through a cast to uint64; non-negative values keep their
            // value.
            return plist_new_uint(static_cast<std::uint64_t>(v.get<std::int64_t>()));
        case nlohmann::ordered_json::value_t::number_unsigned: return plist_new_uint(v.get<std::uint64_t>());
        case nlohmann::ordered_json::value_t::number_float: return plist_new_real(v.get<double>());
        case nlohmann::ordered_json::value_t::binary: {
            const auto& bin = v.get_binary();
            return plist_new_data(reinterpret_cast<const char*>(bin.data()), bin.size());
        }
        // Null and discarded values have no property-list form and throw, with the value's JSON
        // text in the message.
        default: throw std::invalid_argument("no property-list form for " + v.dump());
    }
}

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};

}  // namespace

std::vector<std::uint8_t> binaryPlist(const nlohmann::ordered_json& value) {
    std::unique_ptr<void, PlistFree> root(toPlist(value));
    char* out = nullptr;
    std::uint32_t length = 0;
    // On failure out stays null, which the next line turns into an exception.
    plist_to_bin(root.get(), &out, &length);
    if (!out) throw std::runtime_error("plist_to_bin failed");
    // Copies exactly length bytes as libplist reports them, before the buffer is handed back to
    // plist_to_bin_free.
    std::vector<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + length);
    plist_to_bin_free(out);
    return bytes;
}

std::string xmlPlist(const nlohmann::ordered_json& value) {
    std::unique_ptr<void, PlistFree> root(toPlist(value));
    char* out = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(root.get(), &out, &length);
    if (!out) throw std::runtime_error("plist_to_xml failed");
    // Built from the pointer and length, so the copy does not depend on a terminating null.
    std::string text(out, length);
    plist_to_xml_free(out);
    return text;
}

}  // namespace testsupport
