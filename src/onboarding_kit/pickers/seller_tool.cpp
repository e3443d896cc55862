/*
 * Keeps salesman rows in a SQLite table reached through one lazily opened database queue, and
 * separately stores a list of the same model in an archive file. Each database method first calls
 * queue(), which runs setup() to open the queue and create t_seller when needed, then runs its SQL
 * inside inDatabase or inTransaction. Multi-row writes go through insertAll inside a transaction
 * closure that returns false on the first failure. Reads copy their results out of the closure
 * into locals before returning. The free functions build the escaped LIKE pattern for page queries
 * and fetch the service's salesmen list to replace the table on a global queue.
 */
#include "onboarding_kit/pickers/seller_tool.h"

#include <nlohmann/json.hpp>

#include "foundation/service_client/manage_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/queues.h"
#include "platform/data/archive.h"
#include "platform/data/database.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"
#include "service_api/app_config.h"
#include "service_api/onboarding_kit_endpoints.h"

namespace {

// The autoincrement id gives insertion order, which both kNameByCode and kPage sort by.
constexpr const char* kCreateTable =
    "create table if not exists t_seller (id integer primary key autoincrement, salesmanName text, salesmanCode text);";
constexpr const char* kInsert = "insert into t_seller (salesmanName, salesmanCode) values(?, ?);";
constexpr const char* kCount = "select count(*) as total from t_seller";
constexpr const char* kDeleteAll = "delete from t_seller";
// When several rows share a code, the descending id with limit 1 picks the most recently inserted
// row.
constexpr const char* kNameByCode =
    "select salesmanName from t_seller where salesmanCode = ? order by id desc limit 1";
// Both text placeholders take the same pattern, so a row matches when either column contains the
// text. The escape clause makes the backslashes added by likePattern mark a literal %, _ or \.
constexpr const char* kPage =
    "select salesmanName, salesmanCode from t_seller where salesmanName like ? escape '\\' or salesmanCode like ? "
    "escape '\\' order by id limit ? offset ?";

// Logs which statement failed and why; never the values.
void logFailure(const char* what, const std::string& error) {
    platform::logLine(std::string("seller store: ") + what + " failed: " + error);
}

// Binds each optional field as its text or as SQL NULL. Stops at the first failing insert and
// returns false, which becomes the transaction closure's result. An empty list inserts nothing and
// returns true.
bool insertAll(platform::Database& db, const std::vector<SellerModel>& sellers) {
    for (const auto& seller : sellers) {
        auto done = db.execute(kInsert, {seller.salesmanName ? platform::SqlValue(*seller.salesmanName) : nullptr,
                                         seller.salesmanCode ? platform::SqlValue(*seller.salesmanCode) : nullptr});
        if (!done) {
            logFailure("insert", done.error());
            return false;
        }
    }
    return true;
}

}  // namespace

SellerTool::SellerTool(platform::Environment& env) : env_(env) {}
SellerTool::~SellerTool() = default;

std::shared_ptr<SellerTool> SellerTool::create(platform::Environment& env) { return std::make_shared<SellerTool>(env); }

std::shared_ptr<SellerTool> SellerTool::shareInstance() { return platform::env().getShared<SellerTool>(); }

// setup() runs before the lock is taken because setup locks the same non-recursive mutex itself.
// Locking here first would deadlock.
std::shared_ptr<platform::DatabaseQueue> SellerTool::queue() {
    setup();
    std::lock_guard lock(mutex_);
    return queue_;
}

void SellerTool::setup() {
    std::lock_guard lock(mutex_);
    // Reopens only when there is no queue or the previous open failed, so a failed open is retried
    // on the next call.
    if (queue_ && queue_->isOpen()) return;
    queue_ = platform::DatabaseQueue::open(env_.get<platform::Files>().documents(), kDatabaseName);
    // On failure queue_ keeps the unopened queue and no table is made; callers still receive that
    // queue.
    if (!queue_->isOpen()) {
        logFailure("open", queue_->openError());
        return;
    }
    auto made = queue_->inDatabase([](platform::Database& db) {
        auto done = db.execute(kCreateTable);
        if (!done) logFailure("create table", done.error());
    });
    // This checks the queue call itself; a failed statement is already logged inside the closure.
    if (!made) logFailure("create table", made.error());
}

void SellerTool::inserToDataBaseWith(const std::string& name, const std::string& code) {
    inserToDataBaseWithArray({SellerModel{name, code}});
}

void SellerTool::inserToDataBaseWithArray(const std::vector<SellerModel>& sellers) {
    auto done = queue()->inTransaction([&](platform::Database& db) { return insertAll(db, sellers); });
    if (!done) logFailure("insert list", done.error());
}

void SellerTool::replaceAllData(const std::vector<SellerModel>& sellers) {
    auto done = queue()->inTransaction([&](platform::Database& db) {
        // A failed delete returns false before any insert runs, so the old rows are never mixed
        // with a partial list.
        auto deleted = db.execute(kDeleteAll);
        if (!deleted) {
            logFailure("delete", deleted.error());
            return false;
        }
        return insertAll(db, sellers);
    });
    if (!done) logFailure("replace", done.error());
}

std::int64_t SellerTool::getAllDataCount() {
    std::int64_t count = 0;
    auto done = queue()->inDatabase([&](platform::Database& db) {
        auto rows = db.query(kCount);
        // logFailure returns void, so this return only leaves the closure and count stays 0.
        if (!rows) return logFailure("count", rows.error);
        // A null total also yields 0.
        if (!rows.rows.empty()) count = rows.rows.front().integer("total").value_or(0);
    });
    if (!done) logFailure("count", done.error());
    return count;
}

void SellerTool::deleteAllData() {
    auto done = queue()->inDatabase([](platform::Database& db) {
        auto deleted = db.execute(kDeleteAll);
        if (!deleted) logFailure("delete", deleted.error());
    });
    if (!done) logFailure("delete", done.error());
}

std::vector<SellerModel> SellerTool::getDataWithText(const std::string& text, std::int64_t num, std::int64_t page) {
    // For example, num 10 and 25 stored rows give pages (25 + 9) / 10 = 3, so page 4 returns
    // empty, and an empty store rejects every page. pages counts all rows regardless of text, so a
    // page in range can still come back short or empty.
    if (num <= 0 || page <= 0) return {};
    std::int64_t count = getAllDataCount();
    std::int64_t pages = (count + num - 1) / num;
    if (page > pages) return {};
    std::string pattern = onboarding_kit::likePattern(text);
    std::vector<SellerModel> sellers;
    auto done = queue()->inDatabase([&](platform::Database& db) {
        // The offset skips earlier pages: page 3 of 10 starts at row 20.
        auto rows = db.query(kPage, {pattern, pattern, num, (page - 1) * num});
        if (!rows) return logFailure("page", rows.error);
        for (const auto& row : rows.rows) sellers.push_back({row.text("salesmanName"), row.text("salesmanCode")});
    });
    if (!done) {
        logFailure("page", done.error());
        return {};
    }
    return sellers;
}

std::string SellerTool::getSellerNameWithCode(const std::string& code) {
    std::string name;
    auto done = queue()->inDatabase([&](platform::Database& db) {
        auto rows = db.query(kNameByCode, {code});
        if (!rows) return logFailure("name by code", rows.error);
        // A NULL name gives "", the same as no matching row.
        if (!rows.rows.empty()) name = rows.rows.front().text("salesmanName").value_or("");
    });
    if (!done) logFailure("name by code", done.error());
    return name;
}

void SellerTool::addDataArray(const std::vector<SellerModel>& sellers) {
    // The archive is written on its own; nothing here keeps it in step with the table.
    auto written = platform::archive(env_, kArchiveName, SellerModel::fields().toArchive(sellers));
    if (!written) logFailure("archive", written.error());
}

std::optional<std::vector<SellerModel>> SellerTool::dataArray() {
    auto read = platform::unarchive(env_, kArchiveName);
    // A failed or missing read gives nullopt, while a successful read may still give an empty
    // list.
    if (!read) return std::nullopt;
    return SellerModel::fields().listFromArchive(*read.value);
}

void SellerTool::removeData() {
    // Only the archive file is removed; the table is untouched.
    auto removed = env_.get<platform::Files>().remove(kArchiveName);
    if (!removed) logFailure("remove", removed.error());
}

namespace onboarding_kit {

// For example, "a_b" becomes "%a\_b%", and empty text gives "%%", which matches every non-null
// value.
std::string likePattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '\\' || c == '%' || c == '_') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

void appDelegateSetupSeller() {
    MVManageTool::mv_postWithURL(
        foundation::config().serviceHost() + kSalesmenPath, false, std::nullopt,
        [](const nlohmann::ordered_json& reply) {
            auto list = reply.find("salesmen");
            // An absent, non-array or empty list returns without touching the store, so existing
            // rows survive a bad reply.
            if (list == reply.end() || !list->is_array() || list->empty()) return;
            std::vector<SellerModel> sellers;
            for (const auto& element : *list) sellers.push_back(SellerModel::fromReply(element));
            auto store = SellerTool::shareInstance();
            // The store pointer and the list are copied into the task, so both outlive this
            // callback while the replacement runs.
            platform::globalQueue()->async([store, sellers] { store->replaceAllData(sellers); });
        },
        [](const foundation::ServiceFailure& failure) { platform::logLine(failure.message + ", " + failure.code); });
}

}  // namespace onboarding_kit
