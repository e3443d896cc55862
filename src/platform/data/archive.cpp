/*
 * Turns ArchiveValue trees into a framed file image and back. Encoding maps the tree to an ordered
 * JSON document with toCbor, writes it as CBOR and puts a 28-byte header in front: magic, version,
 * little-endian payload length and an FNV-1a checksum of the payload. Decoding checks the magic,
 * version, length and checksum in that order, walks the payload once with DepthCheck to bound
 * nesting, then parses it and rebuilds values with fromCbor; every failure yields an Unarchived
 * with a reason and no value. archive and unarchive join these to the documents folder through the
 * environment's Files, logging reads that fail for reasons other than a missing file.
 */
#include "platform/data/archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/files.h"

namespace platform {

namespace {

using Cbor = nlohmann::ordered_json;

// "\x89" keeps the file from passing as text; CR LF, ^Z and LF catch newline translation.
constexpr std::array<std::uint8_t, 8> kMagic = {0x89, 'K', 'A', 'R', '\r', '\n', 0x1a, '\n'};
// A file with any other version is refused by decodeArchive.
constexpr std::uint32_t kVersion = 1;
// decodeArchive's offsets follow from this layout: version at 8, length at 12, checksum at 20,
// payload from 28.
constexpr std::size_t kHeaderSize = 8 + 4 + 8 + 8;  // magic, version, payload length, checksum
// Byte limit handed to the documents folder's read, 64 MiB.
constexpr std::size_t kReadCap = 64u * 1024u * 1024u;
// A keyed object takes two CBOR levels (the object, then its fields).
constexpr std::size_t kMaxCborDepth = 2 * kMaxArchiveDepth;

// FNV-1a: every change of a single byte changes the sum, which is what detecting a damaged
// file needs; this is not a defence against someone forging a file.
std::uint64_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Appends the low `size` bytes of v, least significant first: v = 0x0102 with size 4 gives 02 01
// 00 00.
void putLE(std::vector<std::uint8_t>& out, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Inverse of putLE: starts at the last byte so each shift moves the later bytes up, leaving p[0]
// lowest.
std::uint64_t getLE(const std::uint8_t* p, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Bytes become a binary value so CBOR keeps them as a byte string. An object becomes {"c":
// className, "f": {fields}}, which is why an archived object takes two CBOR levels. Because fields
// are assigned by name, a repeated field name keeps its first position and its last value.
Cbor toCbor(const ArchiveValue& value) {
    switch (value.kind()) {
        case ArchiveValue::Kind::null: return nullptr;
        case ArchiveValue::Kind::boolean: return *value.asBool();
        case ArchiveValue::Kind::integer: return *value.asInteger();
        case ArchiveValue::Kind::number: return *value.asNumber();
        case ArchiveValue::Kind::text: return *value.asText();
        case ArchiveValue::Kind::bytes: return Cbor::binary(*value.asBytes());
        case ArchiveValue::Kind::array: {
            Cbor out = Cbor::array();
            for (const auto& item : *value.asArray()) out.push_back(toCbor(item));
            return out;
        }
        case ArchiveValue::Kind::object: {
            const auto& object = *value.asObject();
            Cbor fields = Cbor::object();
            for (const auto& [name, field] : object.fields) fields[name] = toCbor(field);
            Cbor out = Cbor::object();
            out["c"] = object.className;
            out["f"] = std::move(fields);
            return out;
        }
    }
    return nullptr;
}

// Only the shapes toCbor writes are accepted.
bool fromCbor(const Cbor& in, ArchiveValue& out, int depth, std::string& error) {
    // depth counts the arrays and objects already entered, the same way ArchiveValue::depth counts
    // them, so any tree encodeArchive accepts also decodes.
    switch (in.type()) {
        case Cbor::value_t::null: out = ArchiveValue::null(); return true;
        case Cbor::value_t::boolean: out = ArchiveValue::boolean(in.get<bool>()); return true;
        case Cbor::value_t::number_integer: out = ArchiveValue::integer(in.get<std::int64_t>()); return true;
        case Cbor::value_t::number_unsigned: {
            auto u = in.get<std::uint64_t>();
            // CBOR gives non-negative integers as unsigned; those above the int64 maximum fall
            // through to the malformed error, since ArchiveValue holds only signed integers.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) break;
            out = ArchiveValue::integer(static_cast<std::int64_t>(u));
            return true;
        }
        case Cbor::value_t::number_float: out = ArchiveValue::number(in.get<double>()); return true;
        case Cbor::value_t::string: out = ArchiveValue::text(in.get<std::string>()); return true;
        case Cbor::value_t::binary: {
            const auto& bin = in.get_binary();
            out = ArchiveValue::bytes(ArchiveValue::Bytes(bin.begin(), bin.end()));
            return true;
        }
        case Cbor::value_t::array: {
            // Checked before recursing: entering this array adds one level, and more than
            // kMaxArchiveDepth levels are refused.
            if (depth + 1 > kMaxArchiveDepth) {
                error = "archive nesting deeper than " + std::to_string(kMaxArchiveDepth);
                return false;
            }
            ArchiveValue::Array items;
            items.reserve(in.size());
            for (const auto& item : in) {
                ArchiveValue v;
                if (!fromCbor(item, v, depth + 1, error)) return false;
                items.push_back(std::move(v));
            }
            out = ArchiveValue::array(std::move(items));
            return true;
        }
        case Cbor::value_t::object: {
            if (depth + 1 > kMaxArchiveDepth) {
                error = "archive nesting deeper than " + std::to_string(kMaxArchiveDepth);
                return false;
            }
            auto c = in.find("c");
            auto f = in.find("f");
            // Anything but exactly the keys "c" and "f", holding a text and a map, is not a shape
            // toCbor writes. The fields map is not counted as a level of its own, matching
            // ArchiveValue::depth.
            if (in.size() != 2 || c == in.end() || f == in.end() || !c->is_string() || !f->is_object()) break;
            std::vector<std::pair<std::string, ArchiveValue>> fields;
            fields.reserve(f->size());
            for (auto it = f->begin(); it != f->end(); ++it) {
                ArchiveValue v;
                if (!fromCbor(it.value(), v, depth + 1, error)) return false;
                fields.emplace_back(it.key(), std::move(v));
            }
            out = ArchiveValue::object(c->get<std::string>(), std::move(fields));
            return true;
        }
        default: break;
    }
    // Reached by every break above: out-of-range integers, maps of the wrong shape and CBOR kinds
    // toCbor never writes.
    error = "malformed archive contents";
    return false;
}

// Walks the CBOR once without building anything, stopping at the first level too deep, so a
// hostile file never drives the decoder's recursion far.
struct DepthCheck {
    // CBOR arrays and maps currently open: each start pushes and each end pops.
    std::size_t depth = 0;
    bool tooDeep = false;
    bool push() {
        // Twice the archive limit, because each object uses one map for itself and one for its
        // fields; arrays use one level each.
        if (++depth > kMaxCborDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Cbor::number_integer_t) { return true; }
    bool number_unsigned(Cbor::number_unsigned_t) { return true; }
    bool number_float(Cbor::number_float_t, const Cbor::string_t&) { return true; }
    bool string(Cbor::string_t&) { return true; }
    bool binary(Cbor::binary_t&) { return true; }
    bool start_object(std::size_t) { return push(); }
    bool key(Cbor::string_t&) { return true; }
    bool end_object() { --depth; return true; }
    bool start_array(std::size_t) { return push(); }
    bool end_array() { --depth; return true; }
    // Returning false stops sax_parse, which then returns false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

// A reason with neither missing nor unreadable set: the file was read but its contents were
// refused.
Unarchived absent(std::string reason) {
    Unarchived u;
    u.error = std::move(reason);
    return u;
}

}  // namespace

// Linear scan in field order; the first field with the name wins.
const ArchiveValue* ArchiveValue::Object::find(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) return &value;
    }
    return nullptr;
}

// Replacing keeps the field's position, so fields stay in the order of their first insertion.
void ArchiveValue::Object::set(std::string name, ArchiveValue value) {
    for (auto& [key, existing] : fields) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    fields.emplace_back(std::move(name), std::move(value));
}

std::optional<bool> ArchiveValue::asBool() const {
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    return std::nullopt;
}

std::optional<std::int64_t> ArchiveValue::asInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
    return std::nullopt;
}

std::optional<double> ArchiveValue::asNumber() const {
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return std::nullopt;
}

// Fields are compared in order, so the same fields in another order are unequal.
bool ArchiveValue::Object::operator==(const Object& other) const {
    return className == other.className && fields == other.fields;
}

// Recurses through every element: an empty array is 1, and an array holding a flat object is 2.
int ArchiveValue::depth() const {
    int deepest = 0;
    if (auto* items = asArray()) {
        for (const auto& item : *items) deepest = std::max(deepest, item.depth());
        return deepest + 1;
    }
    if (auto* object = asObject()) {
        for (const auto& [name, field] : object->fields) deepest = std::max(deepest, field.depth());
        return deepest + 1;
    }
    return 0;
}

DataResult encodeArchive(const ArchiveValue& root, std::vector<std::uint8_t>& out) {
    // Checked first, so neither toCbor's recursion nor the CBOR writer sees a tree decodeArchive
    // would refuse.
    if (root.depth() > kMaxArchiveDepth) {
        return DataResult::failure("archive nesting deeper than " + std::to_string(kMaxArchiveDepth));
    }
    std::vector<std::uint8_t> payload;
    // Exceptions from the CBOR writer become a failure result instead of propagating.
    try {
        Cbor::to_cbor(toCbor(root), payload);
    } catch (const std::exception& e) {
        return DataResult::failure(std::string("cannot encode archive: ") + e.what());
    }
    // out is cleared only after encoding succeeded, so on failure it is left as the caller gave
    // it.
    out.clear();
    out.reserve(kHeaderSize + payload.size());
    out.insert(out.end(), kMagic.begin(), kMagic.end());
    putLE(out, kVersion, 4);
    putLE(out, payload.size(), 8);
    putLE(out, checksum(payload), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return {};
}

Unarchived decodeArchive(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return absent("empty archive file");
    // A file shorter than the magic is compared only as far as it goes, so a short prefix of an
    // archive reads as truncated, not foreign.
    std::size_t magicSeen = std::min(bytes.size(), kMagic.size());
    if (std::memcmp(bytes.data(), kMagic.data(), magicSeen) != 0) return absent("not an archive (foreign file)");
    if (bytes.size() < kHeaderSize) return absent("truncated archive header");
    auto version = static_cast<std::uint32_t>(getLE(bytes.data() + 8, 4));
    if (version != kVersion) return absent("unsupported archive version " + std::to_string(version));
    std::uint64_t length = getLE(bytes.data() + 12, 8);
    std::uint64_t sum = getLE(bytes.data() + 20, 8);
    auto payload = bytes.subspan(kHeaderSize);
    // The length must match exactly: fewer bytes means a cut-off file, more means bytes appended
    // after it.
    if (payload.size() < length) return absent("truncated archive");
    if (payload.size() > length) return absent("archive has bytes past its end");
    if (checksum(payload) != sum) return absent("archive checksum mismatch (altered file)");

    DepthCheck check;
    // strict parsing makes trailing data an error. This walk comes before from_cbor so a deeply
    // nested payload is refused before the tree parser recurses into it.
    bool walked = Cbor::sax_parse(payload.begin(), payload.end(), &check, Cbor::input_format_t::cbor, true);
    // Tested before walked, because stopping at the depth limit also makes sax_parse return false.
    if (check.tooDeep) return absent("archive nesting deeper than " + std::to_string(kMaxArchiveDepth));
    if (!walked) return absent("malformed archive contents");
    // Exceptions are off, so a parse error yields a discarded value instead of throwing.
    Cbor tree = Cbor::from_cbor(payload.begin(), payload.end(), true, false);
    if (tree.is_discarded()) return absent("malformed archive contents");

    Unarchived result;
    ArchiveValue value;
    // On failure fromCbor has set result.error and value stays empty, so no partly built tree is
    // returned.
    if (!fromCbor(tree, value, 0, result.error)) return result;
    result.value = std::move(value);
    return result;
}

DataResult archive(Environment& env, std::string_view name, const ArchiveValue& root) {
    std::vector<std::uint8_t> image;
    if (auto encoded = encodeArchive(root, image); !encoded) return encoded;
    return env.get<Files>().documents().write(name, image);
}

Unarchived unarchive(Environment& env, std::string_view name) {
    auto read = env.get<Files>().documents().read(name, kReadCap);
    if (!read) {
        Unarchived u;
        // A failed read is either missing or unreadable, never both; only the unreadable case is
        // logged, since a missing archive is the ordinary nothing-stored case.
        u.missing = read.missing;
        u.unreadable = !read.missing;
        u.error = read.missing ? "no archive \"" + std::string(name) + "\"" : read.error;
        if (!read.missing) env.log().line("archive " + std::string(name) + " unreadable: " + read.error);
        return u;
    }
    Unarchived decoded = decodeArchive(*read.bytes);
    // A file that was read but refused is logged and returned with missing and unreadable both
    // false.
    if (!decoded) env.log().line("archive " + std::string(name) + " unreadable: " + decoded.error);
    return decoded;
}

// Same operations, run in the current environment.
DataResult archive(std::string_view name, const ArchiveValue& root) { return archive(env(), name, root); }
Unarchived unarchive(std::string_view name) { return unarchive(env(), name); }

}  // namespace platform
