#pragma once
// The defaults store: small values under text keys, kept for the next launch. Every change is
// written through at once, atomically, to one file in the documents folder, so a crash or a new
// environment over the same folder finds the last value. Safe to use from any thread.
//
// A damaged file gives an empty store; the file is kept beside it as "<file>.bad". A file that
// cannot be opened (no permission, not a regular file) also gives an empty store, and is left alone.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/archive.h"
#include "platform/data/data_result.h"

namespace platform {

class Environment;
class Files;

class Defaults {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr const char* kFileName = "defaults.archive";
    // A damaged store is kept beside the new one under its name and this suffix.
    static constexpr const char* kBadSuffix = ".bad";

    static std::shared_ptr<Defaults> create(Environment& env);
    // Loads the store kept in the documents folder of `files`.
    explicit Defaults(std::shared_ptr<Files> files);

    // Readers convert between kinds the way the phone's store does: a number reads as text, a
    // text "YES" or "12" as BOOL or integer. Bytes only read as bytes.
    std::optional<std::string> text(std::string_view key) const;
    bool flag(std::string_view key) const;  // absent: NO
    std::optional<Bytes> bytes(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;  // absent: 0
    double number(std::string_view key) const;         // absent: 0
    bool contains(std::string_view key) const;

    void setText(std::string_view key, std::string value);
    void setFlag(std::string_view key, bool value);
    void setBytes(std::string_view key, Bytes value);
    void setInteger(std::string_view key, std::int64_t value);
    void setNumber(std::string_view key, double value);
    void remove(std::string_view key);

    // Changes are already on disk; this retries a write that failed and reports the result.
    DataResult synchronize();

    std::vector<std::string> keys() const;
    // Why the stored file could not be used when the store was made, if it could not.
    const std::string& loadError() const { return loadError_; }

private:
    void load();
    void put(std::string_view key, ArchiveValue value);
    DataResult writeLocked();
    const ArchiveValue* findLocked(std::string_view key) const;

    std::shared_ptr<Files> files_;
    mutable std::mutex mutex_;
    std::map<std::string, ArchiveValue, std::less<>> values_;
    bool dirty_ = false;
    std::string loadError_;
};

// The current environment's defaults.
Defaults& defaults();

}  // namespace platform
