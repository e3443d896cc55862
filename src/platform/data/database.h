#pragma once
// A serial queue over one SQLite connection, kept for the owner's lifetime. Blocks run one at a
// time on the caller's thread, under the queue's lock. SQL takes bound parameters only: values
// never become part of the statement text. Errors come back as results; nothing throws.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/data/data_result.h"

namespace SQLite {
class Database;
}

namespace platform {

class FileFolder;

using SqlBytes = std::vector<std::uint8_t>;
// A bound parameter or a column value.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, SqlBytes>;

// One result row; columns are looked up by name.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values);

    // nullptr when the row has no such column.
    const SqlValue* value(std::string_view column) const;
    bool isNull(std::string_view column) const;
    // Text as is, integers and reals as decimal text; absent for null, bytes or no column.
    std::optional<std::string> text(std::string_view column) const;
    std::optional<std::int64_t> integer(std::string_view column) const;
    std::optional<double> number(std::string_view column) const;
    std::optional<SqlBytes> bytes(std::string_view column) const;
    const std::vector<std::string>& columns() const { return *names_; }

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<SqlValue> values_;
};

struct SqlRows {
    std::vector<SqlRow> rows;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

// The connection as a block sees it. Valid only inside the block.
class Database {
public:
    // One statement; `?` placeholders take the parameters in order. The count must match.
    DataResult execute(std::string_view sql, const std::vector<SqlValue>& parameters = {});
    SqlRows query(std::string_view sql, const std::vector<SqlValue>& parameters = {});
    std::int64_t lastInsertRowId() const;
    // Rows changed by the last statement.
    int changes() const;

private:
    friend class DatabaseQueue;
    explicit Database(SQLite::Database& db) : db_(db) {}
    SQLite::Database& db_;
};

class DatabaseQueue {
public:
    // Opens (creating when missing, owner-only) the database file `name` in the folder, through a
    // duplicate of the folder's descriptor that the queue keeps while it lives (its journal too), so it
    // stays in that folder whatever becomes of the folder's path. A queue that could not open still
    // exists; every block then fails with openError().
    static std::shared_ptr<DatabaseQueue> open(FileFolder& folder, std::string_view name);
    // Tests: while set, SQLite's file layer that keeps the descriptor's name counts as not registered.
    static void setFileLayerFault(bool fault);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    const std::string& openError() const { return openError_; }
    bool isOpen() const { return db_ != nullptr; }

    // Runs the block on the connection, after any block running on another thread. A block that
    // throws is reported as the failure. A block may not start another block of the same queue.
    DataResult inDatabase(const std::function<void(Database&)>& block);
    // The same inside a transaction: committed when the block returns true, rolled back when it
    // returns false or throws (and the failure reported). Returns a failure for a rollback too.
    DataResult inTransaction(const std::function<bool(Database&)>& block);

private:
    DatabaseQueue() = default;
    DataResult enter();

    // The folder's descriptor whose number the database's name holds; closed after the database.
    int folder_ = -1;
    std::unique_ptr<SQLite::Database> db_;
    std::string openError_;
    std::mutex mutex_;
    std::atomic<std::thread::id> runningOn_{};
};

}  // namespace platform
