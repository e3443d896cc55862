/*
 * Runs SQL for the blocks of a DatabaseQueue over one SQLiteCpp connection. DatabaseQueue::open
 * checks the name and the file, keeps a duplicate of the folder's descriptor, and opens the file
 * through a name built from that descriptor, using a registered SQLite file layer that keeps
 * absolute names unresolved. inDatabase and inTransaction take the queue's mutex, record the
 * running thread, and hand the block a Database view. The view's execute and query bind SqlValue
 * parameters through prepareAndBind, and query builds rows that share one vector of column names.
 * SQLiteCpp exceptions are caught and returned as DataResult or SqlRows error text.
 */
#include "platform/data/database.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include "platform/data/files.h"

namespace platform {

namespace {

// Merges several lambdas into one visitor, so std::visit runs the lambda whose parameter matches
// the variant's active kind.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::string decimal(double d) {
    std::string s = std::to_string(d);
    // to_string gives six decimals; drop the zeros it pads with.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    return s;
}

// Compares the placeholder count first, so a short or long list fails as a DataResult before
// anything is bound.
DataResult prepareAndBind(SQLite::Statement& statement, const std::vector<SqlValue>& parameters) {
    int expected = statement.getBindParameterCount();
    if (expected != static_cast<int>(parameters.size())) {
        return DataResult::failure("statement takes " + std::to_string(expected) + " parameters, " +
                                std::to_string(parameters.size()) + " given");
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers its parameters from 1.
        int index = static_cast<int>(i) + 1;
        std::visit(Overloaded{
                       [&](std::nullptr_t) { statement.bind(index); },
                       [&](std::int64_t v) { statement.bind(index, v); },
                       [&](double v) { statement.bind(index, v); },
                       [&](const std::string& v) { statement.bind(index, v); },
                       [&](const SqlBytes& v) {
                           // SQLite binds NULL when the data pointer is null, so an empty blob
                           // gets a non-null pointer to keep it a zero-length blob.
                           statement.bind(index, v.empty() ? static_cast<const void*>("") : v.data(),
                                          static_cast<int>(v.size()));
                       },
                   },
                   parameters[i]);
    }
    // A default DataResult is success, as the callers' `!bound` checks rely on.
    return {};
}

// A column that is not an integer, real, text or blob (that is, NULL) becomes nullptr.
SqlValue columnValue(const SQLite::Column& column) {
    if (column.isInteger()) return column.getInt64();
    if (column.isFloat()) return column.getDouble();
    if (column.isText()) return column.getString();
    if (column.isBlob()) {
        auto* data = static_cast<const std::uint8_t*>(column.getBlob());
        int size = column.getBytes();
        // SQLite gives a null pointer for a zero-length blob, so the range is made empty instead
        // of being read from null.
        return SqlBytes(data, data + (data ? size : 0));
    }
    return nullptr;
}

// SQLite makes a database's full name by resolving the links in its path, and opens the journal of
// every later transaction by that name: through /proc/self/fd/N it would resolve to the folder's path
// of the moment, and a journal would land wherever that path points by then. This file system keeps
// an absolute name as given; all else is the default one's.
sqlite3_vfs* gDefaultVfs = nullptr;

// A name of 9 characters fits a size of 10 together with its terminator; a name of 10 characters
// fails with SQLITE_CANTOPEN.
int keepAbsoluteName(sqlite3_vfs* /*vfs*/, const char* name, int size, char* out) {
    if (name[0] != '/') return gDefaultVfs->xFullPathname(gDefaultVfs, name, size, out);
    if (static_cast<int>(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}

// While true, descriptorPathVfs reports no layer even though the layer is registered.
std::atomic<bool> gFileLayerFault{false};

// The file layer's name; none after saying why: the default one would resolve the name to a path.
const char* descriptorPathVfs(std::string& why) {
    static constexpr const char* kName = "descriptor-path";
    // Runs once per process, and a failed find or register is never retried. The copy changes only
    // the name, the list link and xFullPathname.
    static const bool registered = [] {
        gDefaultVfs = sqlite3_vfs_find(nullptr);
        if (!gDefaultVfs) return false;
        // Static, because SQLite keeps the registered pointer for as long as the layer stays
        // registered.
        static sqlite3_vfs vfs = *gDefaultVfs;
        vfs.zName = kName;
        vfs.pNext = nullptr;
        vfs.xFullPathname = keepAbsoluteName;
        // The 0 leaves the default layer as SQLite's default, so this layer is used only where
        // open names it.
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    if (registered && !gFileLayerFault) return kName;
    why = "SQLite's file layer for names through a folder's descriptor cannot be registered";
    return nullptr;
}

}  // namespace

SqlRow::SqlRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<SqlValue> values)
    : names_(std::move(names)), values_(std::move(values)) {}

// Linear scan in column order. With duplicate column names, as a join can give, the first match
// wins. Both bounds keep a short values vector from being read past its end.
const SqlValue* SqlRow::value(std::string_view column) const {
    for (std::size_t i = 0; i < names_->size() && i < values_.size(); ++i) {
        if ((*names_)[i] == column) return &values_[i];
    }
    return nullptr;
}

// False both for a missing column and for a non-null value.
bool SqlRow::isNull(std::string_view column) const {
    const SqlValue* v = value(column);
    return v && std::holds_alternative<std::nullptr_t>(*v);
}

std::optional<std::string> SqlRow::text(std::string_view column) const {
    const SqlValue* v = value(column);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    if (auto* i = std::get_if<std::int64_t>(v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(v)) return decimal(*d);
    return std::nullopt;
}

std::optional<std::int64_t> SqlRow::integer(std::string_view column) const {
    const SqlValue* v = value(column);
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<std::int64_t>(v)) return *i;
    // A real is truncated toward zero, so 2.9 reads as 2 and -2.9 as -2.
    if (auto* d = std::get_if<double>(v)) return static_cast<std::int64_t>(*d);
    return std::nullopt;
}

std::optional<double> SqlRow::number(std::string_view column) const {
    const SqlValue* v = value(column);
    if (!v) return std::nullopt;
    if (auto* d = std::get_if<double>(v)) return *d;
    // An integer beyond 2^53 rounds to the nearest double.
    if (auto* i = std::get_if<std::int64_t>(v)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<SqlBytes> SqlRow::bytes(std::string_view column) const {
    const SqlValue* v = value(column);
    if (!v) return std::nullopt;
    if (auto* b = std::get_if<SqlBytes>(v)) return *b;
    return std::nullopt;
}

// Steps to completion, so a statement that yields rows still runs fully and its rows are dropped.
// The statement is prepared on each call.
DataResult Database::execute(std::string_view sql, const std::vector<SqlValue>& parameters) {
    try {
        SQLite::Statement statement(db_, std::string(sql));
        if (auto bound = prepareAndBind(statement, parameters); !bound) return bound;
        while (statement.executeStep()) {
        }
        return {};
    } catch (const std::exception& e) {
        return DataResult::failure(e.what());
    }
}

SqlRows Database::query(std::string_view sql, const std::vector<SqlValue>& parameters) {
    SqlRows result;
    try {
        SQLite::Statement statement(db_, std::string(sql));
        if (auto bound = prepareAndBind(statement, parameters); !bound) {
            result.error = bound.error();
            return result;
        }
        int count = statement.getColumnCount();
        auto names = std::make_shared<std::vector<std::string>>();
        for (int i = 0; i < count; ++i) names->emplace_back(statement.getColumnName(i));
        // Every row points to this one vector of names instead of holding its own copy.
        std::shared_ptr<const std::vector<std::string>> shared = names;
        while (statement.executeStep()) {
            std::vector<SqlValue> values;
            values.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) values.push_back(columnValue(statement.getColumn(i)));
            result.rows.emplace_back(shared, std::move(values));
        }
    } catch (const std::exception& e) {
        // When an exception comes after some steps, the rows already read are dropped, so a result
        // holds either every row or none and an error.
        result.rows.clear();
        result.error = e.what();
    }
    return result;
}

std::int64_t Database::lastInsertRowId() const { return db_.getLastInsertRowid(); }
int Database::changes() const { return db_.getChanges(); }

// Every failure returns the queue itself with openError_ set. The caller learns of the failure
// through isOpen, openError or a failing block.
std::shared_ptr<DatabaseQueue> DatabaseQueue::open(FileFolder& folder, std::string_view name) {
    // Uses new rather than make_shared, because the constructor is private.
    std::shared_ptr<DatabaseQueue> queue(new DatabaseQueue());
    const std::string shown = (folder.dir() / std::string(name)).string();
    auto fail = [&](const std::string& why) {
        queue->openError_ = "cannot open database " + shown + ": " + why;
        // exchange leaves folder_ at -1, so the destructor does not close the descriptor a second
        // time.
        if (queue->folder_ >= 0) ::close(std::exchange(queue->folder_, -1));
        return queue;
    };
    if (!FileFolder::isValidName(name)) return fail("refused file name \"" + std::string(name) + "\"");
    std::string why;
    const char* vfs = descriptorPathVfs(why);
    if (!vfs) return fail(why);
    queue->folder_ = folder.duplicateDescriptor(&why);
    if (queue->folder_ < 0) return fail(why);
    const std::string file = std::string(name);
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link show up as a link, so the regular-file check sees the link
    // and not its target.
    const bool existed = ::fstatat(queue->folder_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // SQLite would follow a link, and block on a FIFO's first read.
    if (existed && !S_ISREG(st.st_mode)) return fail("not a regular file");
    // The name holds the descriptor's number, so it keeps naming this folder only while folder_
    // stays open.
    const std::string through =
        std::string(kOpenDescriptorsFolder) + "/" + std::to_string(queue->folder_) + "/" + file;
    try {
        queue->db_ = std::make_unique<SQLite::Database>(through, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0, vfs);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // Only a file this call created is narrowed to owner read and write; an existing file keeps
    // its mode.
    if (!existed) ::fchmodat(queue->folder_, file.c_str(), 0600, 0);
    return queue;
}

void DatabaseQueue::setFileLayerFault(bool fault) { gFileLayerFault = fault; }

DatabaseQueue::~DatabaseQueue() {
    // The connection and its journal use names through folder_, so the connection is closed before
    // the descriptor.
    db_.reset();
    if (folder_ >= 0) ::close(folder_);
}

DataResult DatabaseQueue::enter() {
    if (!db_) return DataResult::failure(openError_);
    return {};
}

DataResult DatabaseQueue::inDatabase(const std::function<void(Database&)>& block) {
    // Checked before locking: a nested call from the same thread would otherwise deadlock on the
    // non-recursive mutex_. A call from another thread waits at the lock.
    if (runningOn_ == std::this_thread::get_id()) {
        return DataResult::failure("database block started from inside a block of the same queue");
    }
    std::lock_guard lock(mutex_);
    if (auto open = enter(); !open) return open;
    runningOn_ = std::this_thread::get_id();
    DataResult result;
    try {
        Database db(*db_);
        block(db);
    } catch (const std::exception& e) {
        result = DataResult::failure(e.what());
    } catch (...) {
        result = DataResult::failure("database block failed");
    }
    // Reached whether or not the block threw, because both catches sit inside.
    runningOn_ = std::thread::id();
    return result;
}

DataResult DatabaseQueue::inTransaction(const std::function<bool(Database&)>& block) {
    if (runningOn_ == std::this_thread::get_id()) {
        return DataResult::failure("database block started from inside a block of the same queue");
    }
    std::lock_guard lock(mutex_);
    if (auto open = enter(); !open) return open;
    runningOn_ = std::this_thread::get_id();
    DataResult result;
    try {
        // The constructor begins the transaction. If that throws, the outer catch reports it.
        SQLite::Transaction transaction(*db_);
        Database db(*db_);
        bool commit = false;
        try {
            commit = block(db);
        } catch (const std::exception& e) {
            result = DataResult::failure(e.what());
        } catch (...) {
            result = DataResult::failure("database block failed");
        }
        // Commits only when the block returned true without throwing. If the commit itself throws,
        // the outer catch reports it.
        if (commit && result.ok()) {
            transaction.commit();
        } else if (result.ok()) {
            result = DataResult::failure("transaction rolled back");
        }
        // Otherwise the transaction's destructor rolls back.
    } catch (const std::exception& e) {
        result = DataResult::failure(e.what());
    }
    runningOn_ = std::thread::id();
    return result;
}

}  // namespace platform
