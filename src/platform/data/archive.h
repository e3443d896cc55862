#pragma once
// The keyed archive: a graph of values written to one file in the documents folder and read back
// as a fresh copy. The file format is ours: magic, version, payload length, checksum, then the
// payload in CBOR. A missing, foreign, truncated or altered file reads as absent with a reason;
// a partial graph is never handed out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/data/data_result.h"

namespace platform {

class Environment;

// Deepest nesting of arrays and keyed objects that archive and unarchive accept.
inline constexpr int kMaxArchiveDepth = 64;

// One archived value: null, BOOL, integer, number, text, bytes, an array, or a keyed object
// (a class name and its fields by name, in order).
class ArchiveValue {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Array = std::vector<ArchiveValue>;
    struct Object {
        std::string className;
        std::vector<std::pair<std::string, ArchiveValue>> fields;

        // The field's value, or nullptr.
        const ArchiveValue* find(std::string_view name) const;
        // Replaces the field's value, or appends the field.
        void set(std::string name, ArchiveValue value);
        // Written out in archive.cpp: a defaulted one here would compare ArchiveValue while it is
        // still incomplete, which clang refuses.
        bool operator==(const Object& other) const;
    };
    enum class Kind { null, boolean, integer, number, text, bytes, array, object };

    ArchiveValue() = default;  // null
    static ArchiveValue null() { return {}; }
    static ArchiveValue boolean(bool b) { return ArchiveValue(std::in_place_type<bool>, b); }
    static ArchiveValue integer(std::int64_t i) { return ArchiveValue(std::in_place_type<std::int64_t>, i); }
    static ArchiveValue number(double d) { return ArchiveValue(std::in_place_type<double>, d); }
    static ArchiveValue text(std::string s) { return ArchiveValue(std::in_place_type<std::string>, std::move(s)); }
    static ArchiveValue bytes(Bytes b) { return ArchiveValue(std::in_place_type<Bytes>, std::move(b)); }
    static ArchiveValue array(Array items = {}) { return ArchiveValue(std::in_place_type<Array>, std::move(items)); }
    static ArchiveValue object(std::string className, std::vector<std::pair<std::string, ArchiveValue>> fields = {}) {
        return ArchiveValue(std::in_place_type<Object>, Object{std::move(className), std::move(fields)});
    }

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The value when it has that kind; nullptr or absent otherwise (no conversions).
    std::optional<bool> asBool() const;
    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asNumber() const;
    const std::string* asText() const { return std::get_if<std::string>(&value_); }
    const Bytes* asBytes() const { return std::get_if<Bytes>(&value_); }
    const Array* asArray() const { return std::get_if<Array>(&value_); }
    const Object* asObject() const { return std::get_if<Object>(&value_); }
    Array* asArray() { return std::get_if<Array>(&value_); }
    Object* asObject() { return std::get_if<Object>(&value_); }

    // Levels of arrays and objects: 0 for a scalar, 1 for a flat array or object.
    int depth() const;

    bool operator==(const ArchiveValue&) const = default;

private:
    // Order matches Kind.
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, Array, Object>;
    template <class V, class... A>
    explicit ArchiveValue(std::in_place_type_t<V> kind, A&&... args) : value_(kind, std::forward<A>(args)...) {}
    Storage value_;
};

// A value, or the reason there is none.
struct Unarchived {
    std::optional<ArchiveValue> value;
    std::string error;  // empty when value is present
    bool missing = false;  // no file at all: the ordinary "nothing stored" case
    // The file is there but could not be read (no permission, not a regular file): its content is
    // unknown, so it must not be treated as damaged.
    bool unreadable = false;
    explicit operator bool() const { return value.has_value(); }
};

// The file image of a value; fails for nesting deeper than kMaxArchiveDepth.
DataResult encodeArchive(const ArchiveValue& root, std::vector<std::uint8_t>& out);
// Reads a file image; anything but a complete, unaltered image of ours is absent.
Unarchived decodeArchive(std::span<const std::uint8_t> bytes);

// Writes the value to the named file of the documents folder atomically, replacing it.
DataResult archive(Environment& env, std::string_view name, const ArchiveValue& root);
// A fresh copy of the value in the named file of the documents folder.
Unarchived unarchive(Environment& env, std::string_view name);

// The same, in the current environment.
DataResult archive(std::string_view name, const ArchiveValue& root);
Unarchived unarchive(std::string_view name);

}  // namespace platform
