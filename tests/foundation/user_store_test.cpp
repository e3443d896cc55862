/*
 * Exercises the merchant record store behind UserTool against the environment's documents
 * directory, defaults store and simulated push client. Records round-trip through user.data,
 * damaged or unopenable files read as signed out, and write or remove faults set through the
 * documents hooks decide what a save, a log-in or a log-out reports. applyLoginReply combines a
 * service reply with the phone and digest that were sent. Signed-in merchants are archived and get
 * their push alias bound, while an isOnlineSign of 0 gives a settle-in outcome instead.
 * SilentLoginTest points the service host at a fake server so loginWithUserName runs the same path
 * over the network.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/user_store/defaults_keys.h"
#include "foundation/user_store/user_tool.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/queues.h"
#include "platform/base/run_loop.h"
#include "platform/base/settings.h"
#include "platform/data/defaults.h"
#include "platform/data/fields.h"
#include "platform/data/files.h"
#include "platform/services/push_client.h"
#include "platform/ui/progress_hud.h"
#include "support/environment_fixture.h"
#include "support/fake_server.h"
#include "support/planted.h"
#include "support/recorders.h"

namespace {

using nlohmann::ordered_json;
using testsupport::Answer;
using testsupport::FakeServer;

class UserStoreTest : public testsupport::EnvironmentTest {
protected:
    // Where the archived record lives; tests read, overwrite and stat it directly.
    std::filesystem::path userFile() { return environment().documentsDir() / "user.data"; }
    // Every alias set on the simulated push client, in call order; log-out appends an empty alias.
    std::vector<std::string> aliases() {
        auto& push = dynamic_cast<platform::services::SimulatedPushClient&>(
            environment().get<platform::services::PushClient>());
        std::vector<std::string> out;
        for (const auto& call : push.aliasCalls()) out.push_back(call.alias);
        return out;
    }
    // A minimal record: only the id and a token, which defaults to "T".
    static LoginMember member(const std::string& userId, const std::string& token = "T") {
        LoginMember m;
        m.userId = userId;
        m.token = token;
        return m;
    }
    // Reads the whole file as raw bytes so later comparisons are byte-exact.
    std::string readBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Setting every field makes the equality check after addUser cover each one; the token is then
// dropped to show an absent token stays absent rather than reading back as the empty string.
TEST_F(UserStoreTest, EveryFieldRoundTripsAndAbsentTokenDiffersFromEmpty) {
    LoginMember m;
    m.setPayPassword = "1";
    m.token = "";
    m.userId = "10001";
    m.sessionId = "S";
    m.shopType = "1";
    m.isOnlineSign = "1";
    m.userImage = "/img.jpg";
    m.nickName = "示例汽配店";
    m.phone = "13800000001";
    m.pw = "e10adc3949ba59abbe56e057f20f883e";
    m.isDriver = true;
    m.balance = "1.50";
    m.discount = "9";
    m.image = "i";
    m.payment = "p";
    m.receipt = "r";
    m.deliver = "d";
    UserTool::addUser(m);
    EXPECT_EQ(UserTool::user(), m);
    m.token.reset();
    UserTool::addUser(m);
    ASSERT_TRUE(UserTool::user());
    EXPECT_FALSE(UserTool::user()->token.has_value());

    // Every read is a fresh copy.
    auto copy = UserTool::user();
    copy->nickName = "changed";
    EXPECT_EQ(UserTool::user()->nickName, std::optional<std::string>("示例汽配店"));

    // Masked to the permission bits: the record is 0600 and the documents directory 0700.
    struct stat st{};
    ASSERT_EQ(::stat(userFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(environment().documentsDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Three damaged forms: plain text, the first half of a valid archive, and a valid archive of the
// cart class; each must read as nothing, and the read itself deletes the file.
TEST_F(UserStoreTest, UnreadableFilesReadAsSignedOutAndAreRemoved) {
    UserTool::addUser(member("10001"));
    std::string good = readBytes(userFile());
    CartMember cart;
    cart.name = "x";
    UserTool::addCart(cart);
    std::string foreign = readBytes(environment().documentsDir() / "cart.data");
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"garbage", "not an archive at all"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"another class", foreign},
    };
    for (const auto& [label, bytes] : cases) {
        std::ofstream(userFile(), std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_FALSE(UserTool::user()) << label;
        EXPECT_FALSE(std::filesystem::exists(userFile())) << label;
    }
    // No log line may carry the user id, even while reporting the damage.
    for (const auto& line : logLines()) EXPECT_EQ(line.find("10001"), std::string::npos) << line;
}

// Each planted kind is a user.data the store cannot open as its regular record, some of them links
// to the valid copy at elsewhere; kinds that root would get past are skipped.
TEST_F(UserStoreTest, ARecordThatCannotBeOpenedReadsAsSignedOutAndIsLeftAlone) {
    UserTool::addUser(member("10001"));
    auto elsewhere = tempDir() / "elsewhere.data";
    std::filesystem::copy_file(userFile(), elsewhere);
    for (testsupport::Planted kind : testsupport::kAllPlanted) {
        if (testsupport::skipsAsRoot(kind)) continue;
        testsupport::plant(kind, userFile(), elsewhere);
        // Clearing the captured log lets the checks below see only this read.
        environment().log().clearCaptured();
        std::optional<LoginMember> read;
        ASSERT_TRUE(testsupport::endsWithin(std::chrono::minutes(1), [&] { read = UserTool::user(); }, userFile()))
            << nameOf(kind) << ": the read blocked";
        // A link to a valid record elsewhere is not taken as the merchant's.
        EXPECT_FALSE(read) << nameOf(kind);
        // symlink_status makes a dangling link still count as present.
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(userFile()))) << nameOf(kind);
        EXPECT_TRUE(logContains("left alone")) << nameOf(kind);
        EXPECT_FALSE(logContains("removed")) << nameOf(kind);
    }
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

// The remove hook fails only the deletion of user.data: the log must then report the failure and
// not claim removal; with the hook cleared, the next read removes the file and says so.
TEST_F(UserStoreTest, TheLogSaysRemovedOnlyWhenTheDamagedRecordIsGone) {
    auto& documents = environment().get<platform::Files>().documents();
    documents.setRemoveFaultHook([](std::string_view name) { return name == "user.data"; });
    std::ofstream(userFile(), std::ios::binary | std::ios::trunc) << "damaged";
    EXPECT_FALSE(UserTool::user());
    EXPECT_TRUE(logContains("removing it failed"));
    EXPECT_FALSE(logContains("was removed"));
    documents.setRemoveFaultHook({});
    EXPECT_FALSE(UserTool::user());
    EXPECT_TRUE(logContains("was removed"));
    EXPECT_FALSE(std::filesystem::exists(userFile()));
}

TEST_F(UserStoreTest, ARecordThatCannotBeWrittenIsReportedAndFailsTheLogIn) {
    environment().get<platform::Files>().documents().setWriteFaultHook(
        [](std::string_view name) { return name == "user.data"; });
    // While user.data cannot be written even adding nothing reports failure.
    EXPECT_FALSE(UserTool::addUser(std::nullopt));

    // A successful reply whose record cannot be written fails the whole log-in: saved is false,
    // the message is kRecordSaveFailed, nothing is held in memory and no alias is bound.
    auto outcome = UserTool::applyLoginReply({{"phone", "13800000001"}, {"password", "d"}},
                                             {{"result", "000"}, {"userId", "10001"}, {"desc", "登录成功"}});
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.message, kRecordSaveFailed);
    EXPECT_FALSE(UserTool::user());
    EXPECT_TRUE(aliases().empty());

    // The defaults store failing (phone and digest for the next launch) fails it too.
    environment().get<platform::Files>().documents().setWriteFaultHook(
        [](std::string_view name) { return name == platform::Defaults::kFileName; });
    // A fault on the defaults file alone also fails the log-in and leaves no record.
    outcome = UserTool::applyLoginReply({{"phone", "13800000001"}, {"password", "d"}},
                                        {{"result", "000"}, {"userId", "10001"}});
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(UserTool::user());

    environment().get<platform::Files>().documents().setWriteFaultHook({});
    EXPECT_TRUE(UserTool::applyLoginReply({{"phone", "13800000001"}, {"password", "d"}},
                                          {{"result", "000"}, {"userId", "10001"}})
                    .saved);
    EXPECT_TRUE(UserTool::user());
}

// As on a full disk: the session keeps what the service took, the failure is logged, and the next save the
// disk takes writes it. A log-in whose record is written is what is read from then on.
TEST_F(UserStoreTest, ASaveTheDiskCannotTakeIsHeldForTheSessionUntilASaveWritesIt) {
    auto& documents = environment().get<platform::Files>().documents();
    // full fails every write, whatever the file.
    const auto full = [](std::string_view) { return true; };
    auto stored = member("10001");
    stored.nickName = "旧";
    ASSERT_TRUE(UserTool::addUser(stored));
    documents.setWriteFaultHook(full);
    auto changed = stored;
    changed.nickName = "新";
    // addUser reports the failed write, yet the session reads the changed record from then on.
    EXPECT_FALSE(UserTool::addUser(changed)) << "not on the disk";
    EXPECT_EQ(UserTool::user(), changed);
    EXPECT_TRUE(logContains("user.data could not be written"));

    documents.setWriteFaultHook({});
    // Once writes succeed again, the held record plus the new phone is written, and
    // restartEnvironment shows it reached the file.
    auto next = *UserTool::user();
    next.phone = "13800000009";
    EXPECT_TRUE(UserTool::addUser(next));
    restartEnvironment();  // what a new launch reads
    EXPECT_EQ(UserTool::user(), next);

    // A held change that could not be written is replaced by a log-in whose record is written: the
    // reply's nickName wins.
    environment().get<platform::Files>().documents().setWriteFaultHook(full);
    changed.nickName = "再改";
    UserTool::addUser(changed);
    environment().get<platform::Files>().documents().setWriteFaultHook({});
    ASSERT_TRUE(UserTool::applyLoginReply({{"phone", "13800000001"}, {"password", "d"}},
                                          {{"result", "000"}, {"userId", "10001"}, {"nickName", "服务端"}})
                    .saved);
    EXPECT_EQ(UserTool::user()->nickName, std::optional<std::string>("服务端"));
}

// A merchant held only in memory (signed in while nothing could be written) is the session's: its alias is
// bound, a log-out that cannot remove the file changes nothing, and one that can ends the session even while
// the defaults cannot be saved.
TEST_F(UserStoreTest, ALogOutEndsASessionHeldOnlyInMemory) {
    auto& documents = environment().get<platform::Files>().documents();
    // Every write fails, yet the in-memory merchant still gets its alias bound.
    documents.setWriteFaultHook([](std::string_view) { return true; });
    EXPECT_FALSE(UserTool::addUser(member("10001")));
    EXPECT_TRUE(UserTool::user());
    EXPECT_EQ(aliases(), std::vector<std::string>{"10001"});

    std::optional<bool> result;
    // Removal of user.data failing makes logOut report false and keep the record.
    documents.setRemoveFaultHook([](std::string_view name) { return name == "user.data"; });
    UserTool::logOut([&](bool ok) { result = ok; });
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_EQ(UserTool::user(), member("10001"));

    documents.setRemoveFaultHook({});
    // The write hook still fails every write, so the defaults change log-out makes cannot be
    // saved: the callback gets false, yet the record is gone and the alias is reset to empty.
    platform::defaults().setText(foundation::kPwStr, "digest");
    UserTool::logOut([&](bool ok) { result = ok; });
    EXPECT_EQ(result, std::optional<bool>(false)) << "the digest's removal is not saved";
    EXPECT_FALSE(UserTool::user());
    EXPECT_EQ(aliases(), (std::vector<std::string>{"10001", ""}));
}

// addUser with nothing returns without rewriting the file, so the bytes match exactly.
TEST_F(UserStoreTest, AddingNothingLeavesTheFileByteIdentical) {
    UserTool::addUser(member("10001"));
    std::string before = readBytes(userFile());
    UserTool::addUser(std::nullopt);
    EXPECT_EQ(readBytes(userFile()), before);
}

// A background reader loops while main writes in cycles of three (i = 0 writes A, 1 writes B, 2
// writes B and then removes it); every read must be nothing or a whole A or B record.
TEST_F(UserStoreTest, ReadsFromAGlobalQueueSeeNothingAOrBWhileMainWrites) {
    LoginMember a = member("A"), b = member("B");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0}, reads{0};
    platform::globalQueue()->async([&] {
        while (!stop) {
            auto u = UserTool::user();
            if (u && u->userId != a.userId && u->userId != b.userId) ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 100; ++i) {
        UserTool::addUser(i % 3 == 0 ? a : b);
        if (i % 3 == 2) UserTool::removeUser();
    }
    // Ends on A so the final read has a known answer.
    UserTool::addUser(a);
    stop = true;
    pump();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(UserTool::user()->userId, std::optional<std::string>("A"));
}

// One row of isOnlineSign handling: absent leaves the key out of the reply, and archived is
// whether the merchant is stored as signed in.
struct RuleCase {
    const char* label;
    ordered_json isOnlineSign;  // null json: key absent
    bool absent;
    bool archived;
};

TEST_F(UserStoreTest, LoginReplyRuleTable) {
    // Only 0, as text or as number, gives a settle-in; absent, null, empty, the text "(null)" and
    // 1 all archive the merchant.
    const RuleCase cases[] = {
        {"absent", nullptr, true, true},  {"null", nullptr, false, true}, {"empty", "", false, true},
        {"(null)", "(null)", false, true}, {"text 1", "1", false, true},   {"number 1", 1, false, true},
        {"text 0", "0", false, false},    {"number 0", 0, false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh environment and no record for each case, so each one starts signed out with no
        // aliases.
        restartEnvironment();
        UserTool::removeUser();
        // Distinct ids per case: 10001 for the first row, 10002 for the second, and so on.
        std::string id = std::to_string(10001 + n++);
        ordered_json reply = {{"result", "000"}, {"desc", "登录成功"}, {"userId", id},
                              {"shopType", "2"},  {"sessionId", "tok"},  {"phone", "19999999999"}};
        if (!c.absent) reply["isOnlineSign"] = c.isOnlineSign;
        ordered_json sent = {{"phone", "13800000001"}, {"password", "digest"}};
        auto outcome = UserTool::applyLoginReply(sent, reply);
        pump();
        EXPECT_EQ(UserTool::user().has_value(), c.archived) << c.label;
        // The record's phone is the one sent, not the reply's 19999999999.
        EXPECT_EQ(outcome.record.phone, std::optional<std::string>("13800000001")) << c.label;
        EXPECT_EQ(outcome.userId, id) << c.label;
        EXPECT_EQ(outcome.isSettleIn, !c.archived) << c.label;
        EXPECT_EQ(outcome.message, c.archived ? "登录成功" : "入驻," + id) << c.label;
        // shopType is handed back only on a settle-in.
        EXPECT_EQ(outcome.shopType, c.archived ? std::nullopt : std::optional<std::string>("2")) << c.label;
        EXPECT_EQ(aliases(), c.archived ? std::vector<std::string>{id} : std::vector<std::string>{}) << c.label;
        restartEnvironment();  // the two defaults survive a new environment
        EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("13800000001"));
        EXPECT_EQ(platform::defaults().text(foundation::kPwStr), std::optional<std::string>("digest"));
    }
}

TEST_F(UserStoreTest, ReplyTextsFollowTheNullGuardAndATokenlessReplyStoresNoToken) {
    // Mixed types: a numeric userId, a boolean nickName, a null shopType, isDriver as text and no
    // token key.
    ordered_json reply = {{"result", "000"}, {"userId", 10001}, {"nickName", true}, {"shopType", nullptr},
                          {"isDriver", "1"}};
    auto m = LoginMember::fromReply(reply);
    // The number becomes its text, true becomes "", null stays absent, no token key leaves no
    // token, and "1" reads as true.
    EXPECT_EQ(m.userId, std::optional<std::string>("10001"));
    EXPECT_EQ(m.nickName, std::optional<std::string>(""));
    EXPECT_FALSE(m.shopType.has_value());
    EXPECT_FALSE(m.token.has_value());
    EXPECT_TRUE(m.isDriver);

    // Every text of the record is read leniently: true, which an ordinary text field reads as "1",
    // gives "" in each of them.
    ordered_json allTrue = ordered_json::object();
    // Sets every reply key of the record to true.
    for (const auto& f : LoginMember::fields().list()) allTrue[f.replyKey] = true;
    ordered_json written = LoginMember::fields().toJson(LoginMember::fromReply(allTrue));
    for (const auto& f : LoginMember::fields().list()) {
        // Only optional text fields are checked; isDriver, a bool, keeps true.
        if (f.kind == platform::FieldKind::optionalText) {
            EXPECT_EQ(written[f.replyKey], "") << f.name;
        }
    }
    EXPECT_EQ(written["isDriver"], true);
}

// Aliases bound: 10001 and 10003 from archived log-ins; re-adding the same merchant, the settle-in
// reply and the empty id add nothing, while storing the settle-in record binds 10002.
TEST_F(UserStoreTest, PushAliasFollowsTheMerchant) {
    ordered_json sent = {{"phone", "13800000001"}, {"password", "d"}};
    UserTool::applyLoginReply(sent, {{"result", "000"}, {"userId", "10001"}, {"isOnlineSign", "1"}});
    UserTool::addUser(UserTool::user());  // re-archiving the same merchant binds nothing
    UserTool::applyLoginReply(sent, {{"result", "000"}, {"userId", "10003"}, {"isOnlineSign", "1"}});
    auto settle = UserTool::applyLoginReply(sent, {{"result", "000"}, {"userId", "10002"}, {"isOnlineSign", "0"}});
    EXPECT_EQ(aliases(), (std::vector<std::string>{"10001", "10003"}));
    UserTool::addUser(settle.record);  // the agreement screen stores the new merchant
    UserTool::addUser(member(""));     // an empty id is never bound
    EXPECT_EQ(aliases(), (std::vector<std::string>{"10001", "10003", "10002"}));
    pump();
    EXPECT_TRUE(logContains("0-()-10001"));
}

// Without a record logOut neither calls back nor posts, shows a HUD or touches aliases.
TEST_F(UserStoreTest, LogOutWithoutARecordDoesNothing) {
    testsupport::NotificationRecorder recorder({foundation::kLogoutNotification});
    bool called = false;
    UserTool::logOut([&](bool) { called = true; });
    pump();
    EXPECT_FALSE(called);
    EXPECT_EQ(recorder.size(), 0u);
    EXPECT_TRUE(environment().get<platform::ui::ProgressHUD>().history().empty());
    EXPECT_TRUE(aliases().empty());
}

// Checks the order and extent of a log-out: the record is gone before the notification posts,
// cart, digest and image are removed, the phone stays, one HUD message is shown and the alias is
// emptied.
TEST_F(UserStoreTest, LogOutRemovesTheRecordFirstAndKeepsThePhone) {
    UserTool::addUser(member("10001"));
    CartMember cart;
    UserTool::addCart(cart);
    auto& defaults = platform::defaults();
    defaults.setText(foundation::kPhoneStr, "13800000001");
    defaults.setText(foundation::kPwStr, "digest");
    defaults.setBytes(foundation::kUserImage, {1, 2, 3});
    bool userGoneWhenPosted = false;
    // The observer token is kept so the observer lives through logOut.
    auto token = platform::notifications().addObserver(foundation::kLogoutNotification, [&](const platform::Notification&) {
        userGoneWhenPosted = !UserTool::user().has_value();
    });
    std::optional<bool> result;
    UserTool::logOut([&](bool ok) { result = ok; });
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_TRUE(userGoneWhenPosted);
    EXPECT_FALSE(UserTool::cart());
    EXPECT_FALSE(defaults.contains(foundation::kPwStr));
    EXPECT_FALSE(defaults.contains(foundation::kUserImage));
    EXPECT_EQ(defaults.text(foundation::kPhoneStr), std::optional<std::string>("13800000001"));
    const auto& history = environment().get<platform::ui::ProgressHUD>().history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].text, "已经退出帐号");
    EXPECT_EQ(aliases().back(), "");
}

TEST_F(UserStoreTest, LogOutRemovesTheKeptDamagedCopiesThatMayHoldSecrets) {
    UserTool::addUser(member("10001"));
    auto documents = environment().documentsDir();
    // Kept copies of damaged files, and what crashed writes left behind.
    const char* secrets[] = {"defaults.archive.bad", "user.data.bad", ".defaults.archive.tmp-a1B2c3",
                             ".user.data.tmp-Z9y8X7"};
    for (const char* kept : secrets) {
        std::ofstream(documents / kept, std::ios::binary) << "kPwStr e10adc3949ba59abbe56e057f20f883e";
    }
    std::optional<bool> result;
    UserTool::logOut([&](bool ok) { result = ok; });
    EXPECT_EQ(result, std::optional<bool>(true));
    for (const char* kept : secrets) EXPECT_FALSE(std::filesystem::exists(documents / kept)) << kept;
}

// If the record cannot be removed, logOut changes nothing: no notification, same aliases, digest
// kept, and the HUD shows the failure text.
TEST_F(UserStoreTest, LogOutThatCannotRemoveTheRecordReportsFailureAndChangesNothing) {
    UserTool::addUser(member("10001"));
    platform::defaults().setText(foundation::kPwStr, "digest");
    platform::files().documents().setRemoveFaultHook([](std::string_view name) { return name == "user.data"; });
    testsupport::NotificationRecorder recorder({foundation::kLogoutNotification});
    auto before = aliases();
    std::optional<bool> result;
    UserTool::logOut([&](bool ok) { result = ok; });
    EXPECT_EQ(result, std::optional<bool>(false));
    EXPECT_TRUE(UserTool::user());
    EXPECT_EQ(recorder.size(), 0u);
    EXPECT_EQ(aliases(), before);
    EXPECT_TRUE(platform::defaults().contains(foundation::kPwStr));
    auto& hud = environment().get<platform::ui::ProgressHUD>();
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->text, "退出帐号失败，请重试");
}

TEST_F(UserStoreTest, Digests) {
    // Known answers, including non-ASCII text and a three-byte string with an embedded NUL.
    EXPECT_EQ(UserTool::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(UserTool::md5("123456"), "e10adc3949ba59abbe56e057f20f883e");
    EXPECT_EQ(UserTool::md5("密码"), "a8105204604a0b11e916f3879aae3b0b");
    EXPECT_EQ(UserTool::md5(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
    EXPECT_EQ(UserTool::useBase64WithPayPassword("123456"),
              "cW9yYmVudGFsaWFfNzM5MWUxMGFkYzM5NDliYTU5YWJiZTU2ZTA1N2YyMGY4ODNl");
    // The pay-password encoding depends on the payPasswordSalt setting, so changing it changes the
    // result.
    environment().settings().set("payPasswordSalt", "another_salt_123");
    EXPECT_NE(UserTool::useBase64WithPayPassword("123456"),
              "cW9yYmVudGFsaWFfNzM5MWUxMGFkYzM5NDliYTU5YWJiZTU2ZTA1N2YyMGY4ODNl");
}

class SilentLoginTest : public UserStoreTest {
protected:
    // Points the serviceHost setting at the fake server through the environment options.
    void configure(platform::Environment::Options& options) override {
        options.settings["serviceHost"] = server.baseUrl();
    }
    FakeServer server;
};

// Without a phone or a password no request is made and the callback never runs, even after
// advancing.
TEST_F(SilentLoginTest, MissingPhoneOrPasswordDoesNothing) {
    bool called = false;
    UserTool::loginWithUserName(std::nullopt, std::string("d"), [&](auto&&...) { called = true; });
    UserTool::loginWithUserName(std::string("1"), std::nullopt, [&](auto&&...) { called = true; });
    advance(1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SilentLoginTest, SuccessSettleInAndFailure) {
    // Three answers for the same path, used in order by the three log-ins below.
    server.enqueue("/app/mvlf_seller_userLogin",
                   Answer::json(R"({"result":"000","desc":"登录成功","userId":"10001","sessionId":"tok-1","isOnlineSign":"1"})"));
    server.enqueue("/app/mvlf_seller_userLogin",
                   Answer::json(R"({"result":"000","desc":"d","userId":"10002","shopType":"2","isOnlineSign":"0"})"));
    server.enqueue("/app/mvlf_seller_userLogin", Answer::json(R"({"result":"1001","desc":"账号或密码错误"})"));

    // Captures the callback's four arguments; done marks that it ran.
    struct Got {
        bool done = false, ok = false;
        std::string message;
        std::optional<std::string> extra;
        std::optional<LoginMember> member;
    };
    auto login = [&](const std::string& phone) {
        Got got;
        UserTool::loginWithUserName(phone, std::string("digest"), [&](bool ok, const std::string& message,
                                                                      const std::optional<std::string>& extra,
                                                                      const std::optional<LoginMember>& m) {
            got = {true, ok, message, extra, m};
        });
        EXPECT_TRUE(waitFor([&] { return got.done; }));
        return got;
    };
    auto first = login("13800000001");
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.message, "登录成功");
    EXPECT_EQ(UserTool::user()->token, std::optional<std::string>("tok-1"));
    // The request carries phone and password, in that order, as the jsonData field.
    EXPECT_EQ(server.requests()[0].field("jsonData"),
              std::optional<std::string>(R"({"phone":"13800000001","password":"digest"})"));

    // A settle-in succeeds with the id in its message and shopType as extra, but leaves the stored
    // merchant at 10001.
    auto second = login("13800000002");
    EXPECT_TRUE(second.ok);
    EXPECT_EQ(second.message, "入驻,10002");
    EXPECT_EQ(second.extra, std::optional<std::string>("2"));
    EXPECT_EQ(UserTool::user()->userId, std::optional<std::string>("10001"));

    platform::defaults().setText(foundation::kPhoneStr, "keep");
    // A failed log-in hands back the service's desc and result code, no member, and leaves the
    // stored phone untouched.
    auto third = login("13800000003");
    EXPECT_FALSE(third.ok);
    EXPECT_EQ(third.message, "账号或密码错误");
    EXPECT_EQ(third.extra, std::optional<std::string>("1001"));
    EXPECT_FALSE(third.member);
    EXPECT_EQ(platform::defaults().text(foundation::kPhoneStr), std::optional<std::string>("keep"));
}

}  // namespace
