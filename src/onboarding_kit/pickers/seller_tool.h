#pragma once
// The local salesman store: table t_seller in Documents/"Seller.sqlite", behind one long-lived
// database queue per environment, so the filler's global queue and the main thread never share a
// connection at the same time. Every value is bound; the search text matches literally, anywhere
// inside a name or a code. A failed statement is logged without its values and answers 0, an empty
// list or "".
//
// Nothing in the running app fills or reads the store; the salesman screen does, when opened.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "onboarding_kit/onboarding_service/wholesalers_view_model.h"

namespace platform {
class DatabaseQueue;
class Environment;
}  // namespace platform

class SellerTool {
public:
    static constexpr const char* kDatabaseName = "Seller.sqlite";
    static constexpr const char* kArchiveName = "seller.data";

    static std::shared_ptr<SellerTool> create(platform::Environment& env);
    explicit SellerTool(platform::Environment& env);
    ~SellerTool();
    // The store of the current environment.
    static std::shared_ptr<SellerTool> shareInstance();

    // Opens the queue when it is not open yet and makes the table when missing.
    void setup();

    void inserToDataBaseWith(const std::string& name, const std::string& code);
    // The whole list in one transaction: all rows or none.
    void inserToDataBaseWithArray(const std::vector<SellerModel>& sellers);
    std::int64_t getAllDataCount();
    void deleteAllData();
    // Deletes every row and inserts the list, in one transaction.
    void replaceAllData(const std::vector<SellerModel>& sellers);
    // Page `page` (from 1) of `num` rows whose name or code contains `text`; nothing when num ≤ 0,
    // page 0, or page beyond ⌈all rows / num⌉.
    std::vector<SellerModel> getDataWithText(const std::string& text, std::int64_t num, std::int64_t page);
    // The name of the last row with that code; "" when none.
    std::string getSellerNameWithCode(const std::string& code);

    // The "seller.data" archive.
    void addDataArray(const std::vector<SellerModel>& sellers);
    std::optional<std::vector<SellerModel>> dataArray();
    void removeData();

private:
    std::shared_ptr<platform::DatabaseQueue> queue();

    platform::Environment& env_;
    std::mutex mutex_;
    std::shared_ptr<platform::DatabaseQueue> queue_;
};

namespace onboarding_kit {
// The application's own salesman fill (nothing calls it): the salesmen list from the service API
// replaces every row of the store, in one transaction, on a global queue.
void appDelegateSetupSeller();
// "%" + text with "\", "%" and "_" escaped by "\" + "%", for `like ? escape '\'`.
std::string likePattern(const std::string& text);
}  // namespace onboarding_kit
