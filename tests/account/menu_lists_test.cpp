// The two menus over lists shorter than they expect, or unreadable: actions, the nickname and the
// avatar go only to rows that exist, and nothing faults.
#include <filesystem>
#include <fstream>

#include "account/account_area_fixture.h"

#include "account/personal_message_view_controller.h"
#include "account/user_safe_view_controller.h"
#include "platform/ui/table_view.h"
#include "support/plist_fixtures.h"

namespace accounttest {
namespace {

// Fixture for menu-list tests: it points the environment's resource directory at a fresh temporary
// folder, so each case can write its own plist files for the two screens to read.
class MenuListsTest : public AccountAreaTest {
protected:
    void configure(platform::Environment::Options& options) override {
        AccountAreaTest::configure(options);
        // The folder name joins the gtest random seed and this fixture's address, so separate test
        // instances get separate folders.
        bundleDir = std::filesystem::temp_directory_path() /
                    ("account-lists-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(bundleDir);
        options.resourcesDir = bundleDir;
    }
    // The base teardown runs before the folder is removed.
    void TearDown() override {
        AccountAreaTest::TearDown();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(bundleDir, ignored);
    }
    // Truncates and rewrites the named file on each call, so a later case fully replaces the list
    // written by the one before.
    void writeList(const std::string& name, const std::string& text) { std::ofstream(bundleDir / name) << text; }

    std::filesystem::path bundleDir;
};

TEST_F(MenuListsTest, ShortOrUnreadableListsGiveTheRowsThereAre) {
    storeUser(kPhone, "1");
    // Default person-information reply, so the info screen's request gets an answer in every case.
    server.setDefault("/app/passed/mvlf_user_personInfo", ok({{"userImage", ""}, {"userNickName", "店"}}));
    struct Case {
        const char* name;
        std::string list;
        std::vector<int> rows;  // per section
    };
    // Each case gives its expected row count per section; the unreadable file expects no sections
    // at all.
    const Case cases[] = {
        {"one group", testsupport::xmlPlist(ordered_json::parse(R"([{"items":[{"name":"第一行"}]}])")), {1}},
        {"empty second group",
         testsupport::xmlPlist(ordered_json::parse(R"([{"items":[{"name":"第一行"}]},{"items":[]}])")), {1, 0}},
        {"one row in the second group",
         testsupport::xmlPlist(ordered_json::parse(R"([{"items":[{"name":"第一行"}]},{"items":[{"name":"第二组"}]}])")),
         {1, 1}},
        {"unreadable", "not a property list", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both menus read the same list, so one table of cases checks both screens.
        writeList("UserSafe.plist", c.list);
        writeList("PersonalMessage.plist", c.list);
        auto menu = push(ui::make<UserSafeViewController>());
        auto info = push(ui::make<PersonalMessageViewController>());
        // For readable lists this waits for the info screen's first request; with an empty rows
        // vector the condition is true at once, so the unreadable case does not wait.
        ASSERT_TRUE(waitUntil([&] { return server.requestCount() > 0 || c.rows.empty(); }));
        settle();
        for (auto table : {menu->tableView(), info->tableView()}) {
            ASSERT_EQ(table->numberOfSections(), static_cast<int>(c.rows.size()));
            for (std::size_t s = 0; s < c.rows.size(); ++s) EXPECT_EQ(table->numberOfRows(static_cast<int>(s)), c.rows[s]);
        }
        // Every row may be tapped; the ones the screens know act, the others do nothing.
        for (std::size_t s = 0; s < c.rows.size(); ++s) {
            for (int r = 0; r < c.rows[s]; ++r) {
                // Rows are tapped only on the info screen; a row that opens a sheet has it
                // cancelled, and a row that pushes a screen is undone by the pop below.
                ASSERT_TRUE(driver->selectRow(info->tableView(), ui::IndexPath{static_cast<int>(s), r}));
                settle();
                if (auto sheet = driver->currentSheet()) {
                    ASSERT_TRUE(driver->pressAlertButton("取消"));
                    settle();
                }
                navigation->popToViewController(info, false);
                settle();
            }
        }
        navigation->popToRootViewController(false);
        settle();
        // Cleared so the next case's wait sees only that case's own request.
        server.clearRequests();
    }
    std::size_t unreadable = 0;
    // Counts log lines mentioning "unreadable"; only the one unreadable case should produce them,
    // once per menu, which gives two.
    for (const auto& line : logLines()) unreadable += line.find("unreadable") != std::string::npos;
    EXPECT_EQ(unreadable, 2u) << "one line per menu for the unreadable list";
}

}  // namespace
}  // namespace accounttest
