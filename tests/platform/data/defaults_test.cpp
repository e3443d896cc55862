/*
 * Tests platform::Defaults, a typed key-value store kept in a file named Defaults::kFileName in
 * the documents folder. Values of each kind are set and read back, readers convert between kinds
 * except for bytes, and values survive restartEnvironment. A damaged or foreign file is moved
 * aside with the .bad suffix and the store starts empty, while a store file that cannot be opened
 * is left in place. A failed write is reported by synchronize and retried by a later call, and
 * concurrent use from global queues must lose no keys.
 */
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/queues.h"
#include "platform/data/defaults.h"
#include "platform/data/files.h"
#include "support/environment_fixture.h"
#include "support/planted.h"

namespace {

namespace fs = std::filesystem;
using platform::Defaults;

class DefaultsTest : public testsupport::EnvironmentTest {
protected:
    Defaults& defaults() { return environment().get<Defaults>(); }
    // Where the store's file is expected, under the temporary Documents folder.
    fs::path storeFile() { return tempDir() / "Documents" / Defaults::kFileName; }
};

TEST_F(DefaultsTest, KeepsEachKindAndAnAbsentBoolIsNo) {
    // Before any set, an absent key reads as false or 0, text reads as std::nullopt, and contains
    // is false.
    EXPECT_FALSE(defaults().flag("kAlertShown"));
    EXPECT_FALSE(defaults().contains("kAlertShown"));
    EXPECT_EQ(defaults().text("phone"), std::nullopt);
    EXPECT_EQ(defaults().integer("count"), 0);

    defaults().setText("phone", "13800000000");
    // Text with an embedded NUL must keep all three bytes.
    defaults().setText("nul", std::string("a\0b", 3));
    defaults().setFlag("kAlertShown", true);
    defaults().setBytes("avatar", {0xff, 0xd8, 0x00, 0x01});
    defaults().setInteger("count", -5);
    defaults().setNumber("ratio", 2.5);

    EXPECT_EQ(defaults().text("phone"), "13800000000");
    EXPECT_EQ(defaults().text("nul"), std::string("a\0b", 3));
    EXPECT_TRUE(defaults().flag("kAlertShown"));
    EXPECT_EQ(defaults().bytes("avatar"), (std::vector<std::uint8_t>{0xff, 0xd8, 0x00, 0x01}));
    EXPECT_EQ(defaults().integer("count"), -5);
    EXPECT_EQ(defaults().number("ratio"), 2.5);
    EXPECT_TRUE(defaults().contains("avatar"));

    defaults().setFlag("kAlertShown", false);
    EXPECT_FALSE(defaults().flag("kAlertShown"));
    // Setting false still stores the key; only remove drops it. Removing a key that was never set
    // is allowed.
    EXPECT_TRUE(defaults().contains("kAlertShown"));
    defaults().remove("kAlertShown");
    defaults().remove("never-set");
    EXPECT_FALSE(defaults().contains("kAlertShown"));
}

TEST_F(DefaultsTest, ReadersConvertBetweenKinds) {
    defaults().setText("yes", "YES");
    defaults().setText("digits", "12abc");
    defaults().setInteger("seven", 7);
    defaults().setNumber("half", 0.5);
    defaults().setFlag("on", true);
    defaults().setBytes("blob", {1, 2});

    // The text "YES" reads as true, and "12abc" reads as the integer 12 from its leading digits.
    EXPECT_TRUE(defaults().flag("yes"));
    EXPECT_EQ(defaults().integer("digits"), 12);
    EXPECT_EQ(defaults().text("seven"), "7");
    EXPECT_TRUE(defaults().flag("seven"));
    EXPECT_EQ(defaults().text("half"), "0.5");
    // 0.5 truncates to the integer 0, and true reads as the text "1" and the integer 1.
    EXPECT_EQ(defaults().integer("half"), 0);
    EXPECT_EQ(defaults().text("on"), "1");
    EXPECT_EQ(defaults().integer("on"), 1);
    // Bytes only read as bytes, and nothing else reads as bytes.
    EXPECT_EQ(defaults().text("blob"), std::nullopt);
    EXPECT_FALSE(defaults().flag("blob"));
    EXPECT_EQ(defaults().bytes("yes"), std::nullopt);
}

TEST_F(DefaultsTest, ValuesSurviveANewEnvironment) {
    defaults().setText("kPhone", "138");
    defaults().setFlag("kFirst", true);
    defaults().setBytes("icon", {9, 8, 7});
    defaults().setInteger("n", 3);
    defaults().setText("gone", "x");
    defaults().remove("gone");
    // The store file has owner read and write and no other permission bits.
    EXPECT_EQ(fs::status(storeFile()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    restartEnvironment();
    EXPECT_EQ(platform::defaults().text("kPhone"), "138");
    EXPECT_TRUE(platform::defaults().flag("kFirst"));
    EXPECT_EQ(platform::defaults().bytes("icon"), (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(platform::defaults().integer("n"), 3);
    // A removed key stays gone after reloading, and a clean load leaves loadError empty.
    EXPECT_FALSE(platform::defaults().contains("gone"));
    EXPECT_TRUE(platform::defaults().loadError().empty());
}

TEST_F(DefaultsTest, AnUnreadableStoreStartsEmptyAndIsKeptAsBad) {
    defaults().setText("kept", "value");
    restartEnvironment();
    // Damage the file between launches.
    std::string damaged;
    {
        std::ifstream in(storeFile(), std::ios::binary);
        damaged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Flips one bit in the second-to-last byte of the stored file.
    damaged[damaged.size() - 2] ^= 0x40;
    std::ofstream(storeFile(), std::ios::binary | std::ios::trunc) << damaged;

    // The kept value is gone, the load reports an error, and the log names the .bad copy.
    EXPECT_FALSE(platform::defaults().contains("kept"));
    EXPECT_FALSE(platform::defaults().loadError().empty());
    EXPECT_TRUE(logContains(".bad"));
    fs::path bad = storeFile();
    bad += ".bad";
    ASSERT_TRUE(fs::exists(bad));
    std::ifstream in(bad, std::ios::binary);
    // The .bad copy holds exactly the damaged bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), damaged);

    // The store works on: new values are written and read back after another launch.
    platform::defaults().setText("fresh", "1");
    restartEnvironment();
    EXPECT_EQ(platform::defaults().text("fresh"), "1");
    // Later loads do not remove the .bad copy.
    EXPECT_TRUE(fs::exists(bad));
}

TEST_F(DefaultsTest, ForeignContentIsAlsoKeptAsBad) {
    // Written through Files, so it lands where the store reads, but it is not in the store's
    // format.
    ASSERT_TRUE(
        environment().get<platform::Files>().write(Defaults::kFileName, std::string_view("<plist>not ours</plist>")))
        << "the foreign file was not written";
    EXPECT_EQ(defaults().keys().size(), 0u);
    fs::path bad = storeFile();
    bad += ".bad";
    EXPECT_TRUE(fs::exists(bad));
    // The foreign file is moved rather than copied, so nothing is left under the store's name.
    EXPECT_FALSE(fs::exists(storeFile()));
}

TEST_F(DefaultsTest, AFailedWriteIsReportedBySynchronizeAndRetried) {
    defaults().setText("a", "1");
    // Block the file's name with a folder so the next write cannot land.
    fs::remove(storeFile());
    // A folder at the store's name makes the next write fail, while the new value stays readable
    // in memory.
    fs::create_directories(storeFile() / "blocker");
    defaults().setText("b", "2");
    EXPECT_EQ(defaults().text("b"), "2");
    auto blocked = defaults().synchronize();
    EXPECT_FALSE(blocked);
    fs::remove_all(storeFile());
    // Once the folder is gone, the pending write succeeds. A second synchronize with nothing
    // pending also succeeds.
    EXPECT_TRUE(defaults().synchronize());
    EXPECT_TRUE(defaults().synchronize());  // nothing pending
    restartEnvironment();
    EXPECT_EQ(platform::defaults().text("a"), "1");
    // Both values, the one set before the block and the one set during it, reached the file.
    EXPECT_EQ(platform::defaults().text("b"), "2");
}

TEST_F(DefaultsTest, IsSafeFromGlobalQueues) {
    auto queue = environment().queues().global();
    for (int t = 0; t < 8; ++t) {
        // Eight tasks each set 25 distinct keys while reading and listing, 200 keys in all. For
        // example, k7-24 holds 7*100+24 = 724.
        queue->async([this, t] {
            for (int i = 0; i < 25; ++i) {
                std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                defaults().setInteger(key, t * 100 + i);
                (void)defaults().integer("k0-0");
                (void)defaults().keys();
            }
        });
    }
    pump();
    EXPECT_EQ(defaults().keys().size(), 200u);
    restartEnvironment();
    // All 200 keys reached the file as well.
    EXPECT_EQ(platform::defaults().keys().size(), 200u);
    EXPECT_EQ(platform::defaults().integer("k7-24"), 724);
}

}  // namespace

namespace {

using testsupport::Planted;

TEST_F(DefaultsTest, AStoreThatCannotBeOpenedStartsEmptyWithoutBlockingAndIsLeftAlone) {
    defaults().setText("kept", "value");
    // A copy of a valid store file, passed to plant together with the store's path.
    fs::path saved = tempDir() / "saved.archive";
    fs::copy_file(storeFile(), saved);
    for (Planted kind : testsupport::kAllPlanted) {
        if (testsupport::skipsAsRoot(kind)) continue;
        testsupport::plant(kind, storeFile(), saved);
        std::unique_ptr<Defaults> loaded;
        auto files = environment().getShared<platform::Files>();
        // A fresh Defaults on the shared Files is built inside endsWithin, which must report that
        // it finished within a minute.
        ASSERT_TRUE(testsupport::endsWithin(
            std::chrono::minutes(1), [&] { loaded = std::make_unique<Defaults>(files); }, storeFile()))
            << nameOf(kind) << ": the load blocked";
        EXPECT_FALSE(loaded->contains("kept")) << nameOf(kind);
        EXPECT_FALSE(loaded->loadError().empty()) << nameOf(kind);
        // Never seen, so not known to be damaged: not moved aside as ".bad".
        fs::path bad = storeFile();
        bad += Defaults::kBadSuffix;
        EXPECT_FALSE(fs::exists(bad)) << nameOf(kind);
        // Whatever was planted is still there. symlink_status checks the entry itself, so a
        // planted link counts even when it leads nowhere.
        EXPECT_TRUE(fs::exists(fs::symlink_status(storeFile()))) << nameOf(kind);
    }
}

}  // namespace
