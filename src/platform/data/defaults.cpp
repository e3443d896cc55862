/*
 * Keeps the defaults in memory as a map of ArchiveValues under one mutex, loaded from the
 * documents folder when the store is constructed. Each setter and remove rewrites the whole file
 * as one keyed archive object of class Defaults, and a failed write sets dirty_ so that
 * synchronize can retry it. Readers pass a stored value through asJson, so the accessors of json.h
 * do the kind conversions. A file that does not decode is renamed aside, a file that cannot be
 * read is left in place, and loadError_ records why in both cases.
 */
#include "platform/data/defaults.h"

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/data/files.h"
#include "platform/data/json.h"

namespace platform {

namespace {

// Written as the root's class name and checked on load; a root with any other class name counts as
// damaged.
constexpr const char* kStoreClass = "Defaults";

// The stored value as JSON, so the kind conversions are the same as for replies.
Json asJson(const ArchiveValue& v) {
    // Bytes and every other kind become null, so the json accessors give nothing for them.
    switch (v.kind()) {
        case ArchiveValue::Kind::boolean: return *v.asBool();
        case ArchiveValue::Kind::integer: return *v.asInteger();
        case ArchiveValue::Kind::number: return *v.asNumber();
        case ArchiveValue::Kind::text: return *v.asText();
        default: return nullptr;
    }
}

// With no current environment, the line is dropped.
void note(const std::string& line) {
    if (auto* env = Environment::currentOrNull()) env->log().line(line);
}

}  // namespace

std::shared_ptr<Defaults> Defaults::create(Environment& env) {
    return std::make_shared<Defaults>(env.getShared<Files>());
}

Defaults::Defaults(std::shared_ptr<Files> files) : files_(std::move(files)) { load(); }

void Defaults::load() {
    auto& folder = files_->documents();
    auto read = folder.read(kFileName);
    // A missing file is a first launch: the store starts empty and loadError_ stays empty.
    if (!read && read.missing) return;
    if (!read) {
        // Never seen, so not known to be damaged (no permission, not a file): left where it is.
        loadError_ = read.error;
        note("defaults: cannot read the store (" + read.error + "); starting empty, the file is left alone");
        return;
    }
    std::string reason;
    auto decoded = decodeArchive(*read.bytes);
    const ArchiveValue::Object* root = decoded.value ? decoded.value->asObject() : nullptr;
    if (!decoded) {
        reason = decoded.error;
    } else if (!root || root->className != kStoreClass) {
        reason = "not a defaults store";
    } else {
        // Only the scalar kinds and bytes are loaded; entries of any other kind in the file are
        // skipped without a note.
        for (const auto& [key, value] : root->fields) {
            switch (value.kind()) {
                case ArchiveValue::Kind::boolean:
                case ArchiveValue::Kind::integer:
                case ArchiveValue::Kind::number:
                case ArchiveValue::Kind::text:
                case ArchiveValue::Kind::bytes: values_[key] = value; break;
                default: break;
            }
        }
        return;
    }
    // Read and found damaged: start empty, but keep what was there for whoever wants to look at it.
    loadError_ = reason;
    const std::string bad = std::string(kFileName) + kBadSuffix;
    // Moving the damaged file aside means the next change writes a fresh file instead of
    // overwriting it.
    auto kept = folder.rename(kFileName, bad);
    note("defaults: unreadable store (" + reason + "), " +
         (kept ? "kept as " + bad : "could not be kept as " + bad + ": " + kept.error()));
}

// The caller must hold mutex_. The map's std::less<> comparator lets a string_view find a key
// without building a string.
const ArchiveValue* Defaults::findLocked(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::string> Defaults::text(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const ArchiveValue* v = findLocked(key);
    return v ? json::text(asJson(*v)) : std::nullopt;
}

bool Defaults::flag(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const ArchiveValue* v = findLocked(key);
    return v ? json::flag(asJson(*v)).value_or(false) : false;
}

std::optional<Defaults::Bytes> Defaults::bytes(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const ArchiveValue* v = findLocked(key);
    if (!v || !v->asBytes()) return std::nullopt;
    return *v->asBytes();
}

std::int64_t Defaults::integer(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const ArchiveValue* v = findLocked(key);
    // Gives 0 both for an absent key and for a value that does not convert; contains tells the two
    // apart.
    return v ? json::integer(asJson(*v)).value_or(0) : 0;
}

double Defaults::number(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const ArchiveValue* v = findLocked(key);
    return v ? json::number(asJson(*v)).value_or(0.0) : 0.0;
}

bool Defaults::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return findLocked(key) != nullptr;
}

std::vector<std::string> Defaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [k, v] : values_) out.push_back(k);
    return out;
}

void Defaults::setText(std::string_view key, std::string value) { put(key, ArchiveValue::text(std::move(value))); }
void Defaults::setFlag(std::string_view key, bool value) { put(key, ArchiveValue::boolean(value)); }
void Defaults::setBytes(std::string_view key, Bytes value) { put(key, ArchiveValue::bytes(std::move(value))); }
void Defaults::setInteger(std::string_view key, std::int64_t value) { put(key, ArchiveValue::integer(value)); }
void Defaults::setNumber(std::string_view key, double value) { put(key, ArchiveValue::number(value)); }

// The file is written while the lock is held, so readers on other threads wait for the disk.
void Defaults::put(std::string_view key, ArchiveValue value) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) values_.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
    // A failed write is noted and stays for synchronize() to retry.
    (void)writeLocked();
}

void Defaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // Removing an absent key writes nothing.
    if (it == values_.end()) return;
    values_.erase(it);
    // A failed write is noted and stays for synchronize() to retry.
    (void)writeLocked();
}

DataResult Defaults::synchronize() {
    std::lock_guard lock(mutex_);
    // dirty_ reflects only the last write, so a store whose last write succeeded returns success
    // without touching the disk.
    if (!dirty_) return {};
    return writeLocked();
}

DataResult Defaults::writeLocked() {
    std::vector<std::pair<std::string, ArchiveValue>> fields;
    fields.reserve(values_.size());
    // Fields come out in key order, since values_ is a sorted map.
    for (const auto& [k, v] : values_) fields.emplace_back(k, v);
    std::vector<std::uint8_t> image;
    DataResult written = encodeArchive(ArchiveValue::object(kStoreClass, std::move(fields)), image);
    // The file is written only if encoding succeeded; otherwise the encoding error is what gets
    // noted and returned.
    if (written) written = files_->documents().write(kFileName, image);
    dirty_ = !written.ok();
    if (dirty_) note("defaults: cannot save: " + written.error());
    return written;
}

// Expects the current environment to hold a Defaults.
Defaults& defaults() { return env().get<Defaults>(); }

}  // namespace platform
