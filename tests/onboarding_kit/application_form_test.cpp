// The application-form core on its own: the submit checks, the load-failure table, and a small form
// on the core pushed on the app's stack, driven like a user would (review states, back rule, the
// answers to a failed load, the agreement row and the submit).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/helpers/color_helpers.h"
#include "foundation/stack_fixture.h"
#include "foundation/user_store/user_tool.h"
#include "foundation/web/progress_web_view_controller.h"
#include "onboarding_kit/application_form/application_form.h"
#include "onboarding_kit/form_cells/bussiness_cells.h"
#include "platform/base/environment.h"
#include "platform/ui/button.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "form_kit_fixture.h"

namespace {

namespace kit = onboarding_kit;
namespace ui = platform::ui;
using foundation::ServiceFailure;
using nlohmann::ordered_json;
using platform::ui::IndexPath;
using Kind = ServiceFailure::Kind;
using Answer = kit::LoadFailureRule::Answer;

// ---- The submit checks ---------------------------------------------------------------------------

TEST(SubmitChecksTest, EachStepJudgesCleansOrBlanksItsValue) {
    using Check = kit::SubmitCheck;
    // Builds a required check on "v" with the given cleaning, run before or after the emptiness
    // test. For example, "   " cleaned first becomes "" and is refused, but cleaned after it
    // passes as non-empty and is only then blanked to "".
    auto cleaned = [](Check::Cleaning cleaning, bool first) {
        Check check{"v", "请填写!"};
        check.cleaning = cleaning;
        check.cleanedFirst = first;
        return check;
    };
    // Builds a check whose step depends on condition 7. When the callback says the condition does
    // not hold, the hidden rule decides the value; when it holds, whenShown does.
    auto hidden = [](Check::Hidden whenHidden, Check::Shown whenShown = Check::Shown::Required) {
        return Check{"v", "请填写!", whenShown, 7, whenHidden};
    };
    // One row per behaviour: the check, the starting value of "v", the callback's answer, the
    // expected message and the value left behind.
    struct Case {
        const char* label;
        Check check;
        std::optional<std::string> value;  // none: the key is absent
        bool holds;                        // the condition, when the step has one
        std::optional<std::string> message;
        std::optional<std::string> after;  // none: still absent
    };
    const Case cases[] = {
        {"required, absent", Check{"v", "请填写!"}, std::nullopt, true, "请填写!", std::nullopt},
        {"required, null text", Check{"v", "请填写!"}, "(null)", true, "请填写!", "(null)"},
        {"required, given", Check{"v", "请填写!"}, " x ", true, std::nullopt, " x "},
        {"blank when empty", Check{"v", {}, Check::Shown::BlankWhenEmpty}, std::nullopt, true, std::nullopt, ""},
        {"blank when empty, given", Check{"v", {}, Check::Shown::BlankWhenEmpty}, "x", true, std::nullopt, "x"},
        {"licence cleaned first", cleaned(Check::Cleaning::Licence, true), "  AB 12 ", true, std::nullopt, "AB12"},
        {"blanks only, cleaned first", cleaned(Check::Cleaning::Licence, true), "   ", true, "请填写!", ""},
        {"blanks only, cleaned after", cleaned(Check::Cleaning::Licence, false), "   ", true, std::nullopt, ""},
        {"trimmed after", cleaned(Check::Cleaning::Trimmed, false), "  广场 3号 ", true, std::nullopt, "广场 3号"},
        {"hidden, skipped", hidden(Check::Hidden::Skipped), std::nullopt, false, std::nullopt, std::nullopt},
        {"hidden, blanked", hidden(Check::Hidden::Blanked), "x", false, std::nullopt, ""},
        {"hidden, blank when empty", hidden(Check::Hidden::BlankWhenEmpty), std::nullopt, false, std::nullopt, ""},
        {"hidden, kept when given", hidden(Check::Hidden::BlankWhenEmpty), "x", false, std::nullopt, "x"},
        {"shown, required", hidden(Check::Hidden::Blanked), std::nullopt, true, "请填写!", std::nullopt},
        {"shown, optional", hidden(Check::Hidden::Blanked, Check::Shown::BlankWhenEmpty), std::nullopt, true,
         std::nullopt, ""},
    };
    // Each case starts from fresh params holding only "v", if given. The callback records which
    // condition the step asked about and answers with the case's holds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ordered_json params = ordered_json::object();
        if (c.value) params["v"] = *c.value;
        int asked = -1;
        auto message = kit::runSubmitChecks({c.check}, params, [&](int condition) {
            asked = condition;
            return c.holds;
        });
        EXPECT_EQ(message, c.message);
        if (c.after) {
            EXPECT_EQ(params.value("v", std::string("(absent)")), *c.after);
        } else {
            EXPECT_FALSE(params.contains("v"));
        }
        // A check marked kAlways never consults the callback, so asked stays -1; the others ask
        // with their own condition, 7 here.
        EXPECT_EQ(asked, c.check.condition == Check::kAlways ? -1 : c.check.condition);
    }
}

// The checks run in order and stop at the first empty required value. " 91 31 " is cleaned to
// "9131" and city is blanked to "" before address stops the run, so area is never written; once
// address is given, the rerun passes and area becomes "".
TEST(SubmitChecksTest, TheFirstEmptyRequiredValueStopsAndWhatCameBeforeStays) {
    using Check = kit::SubmitCheck;
    Check licence{"licence", "请输入营业执照号!"};
    licence.cleaning = Check::Cleaning::Licence;
    const std::vector<Check> checks = {licence, {"city", {}, Check::Shown::BlankWhenEmpty}, {"address", "请选择发货地址!"},
                                       {"area", {}, Check::Shown::BlankWhenEmpty}};
    ordered_json params = {{"licence", " 91 31 "}};
    EXPECT_EQ(kit::runSubmitChecks(checks, params, [](int) { return true; }), "请选择发货地址!");
    EXPECT_EQ(params, (ordered_json{{"licence", "9131"}, {"city", ""}})) << "the step after the stop did not run";
    params["address"] = "广场";
    EXPECT_EQ(kit::runSubmitChecks(checks, params, [](int) { return true; }), std::nullopt);
    EXPECT_EQ(params["area"], "");
}

// ---- The load-failure table ----------------------------------------------------------------------

kit::LoadFailureTable sampleTable() {
    // Codes are compared as exact strings, so a rule for "011" does not match "11".
    kit::LoadFailureTable table;
    // Rules by code (of any kind), and one by kind alone.
    table.rules = {
        {std::nullopt, {"011", "010"}, Answer::ClosingAlert},
        {std::nullopt, {"012"}, Answer::StayingAlert},
        {std::nullopt, {"006", "11000"}, Answer::Hint},
        {Kind::Transport, {}, Answer::Retry},
    };
    // Codes after which leaving the form asks first. They are matched on the code alone, whatever
    // the kind, so a refused "11000" asks just as a no-data one does.
    table.leaveAsksAfter = {"006", "11000"};
    return table;
}

// Checks exact code matching ("6" is not "006"). A rule keyed by kind alone matches only that
// kind, so a refused "10000" with the transport message matches nothing. An empty reply has no
// rule at all.
TEST(LoadFailureTableTest, AFailureIsAnsweredByTheCodeKeptOrItsKind) {
    const auto table = sampleTable();
    struct Case {
        ServiceFailure failure;  // its code is the one kept
        std::optional<Answer> answer;
        bool asks;
    };
    const Case cases[] = {
        {{Kind::Refused, "011", "模块不存在"}, Answer::ClosingAlert, false},
        {{Kind::Refused, "11", "模块不存在"}, std::nullopt, false},
        {{Kind::Refused, "10", "x"}, std::nullopt, false},
        {{Kind::Refused, "012", "稍后"}, Answer::StayingAlert, false},
        {{Kind::Refused, "006", "暂无"}, Answer::Hint, true},
        {{Kind::Refused, "6", "暂无"}, std::nullopt, false},
        {{Kind::NoData, "11000", "没有数据"}, Answer::Hint, true},
        {{Kind::Refused, "11000", "x"}, Answer::Hint, true},
        // A rule by kind takes no refusal, whatever its code or message.
        {{Kind::Transport, "10000", "网络请求失败，请检查您的网络设置"}, Answer::Retry, false},
        {{Kind::Refused, "10000", "网络请求失败，请检查您的网络设置"}, std::nullopt, false},
        {{Kind::EmptyReply, "404", "数据为空"}, std::nullopt, false},
        {{Kind::Refused, "5000", "x"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.code + " " + c.failure.message);
        // ruleFor yields a pointer or null. Null is mapped to nullopt so the no-rule cases compare
        // like the rest.
        const auto* rule = table.ruleFor(c.failure.kind, c.failure.code);
        EXPECT_EQ(rule ? std::optional<Answer>(rule->answer) : std::nullopt, c.answer);
        EXPECT_EQ(table.asksBeforeLeaving(c.failure.code), c.asks);
    }
}

// ---- A form on the core ------------------------------------------------------------------------------

constexpr const char* kPhone = "13800000001";
// Section and row of each row built in getData: section 0 holds name and agent code, section 1
// holds region, located address and house number, section 2 holds phone and code.
const IndexPath kName{0, 0}, kAgent{0, 1}, kRegion{1, 0}, kLocated{1, 1}, kHouse{1, 2}, kPhoneRow{2, 0}, kCode{2, 1};

// Only the name is a required submit check, so an empty name is the one refusal a submit can meet.
// Agent-code tag 10 matches the tag "10" given to the agent row. The hint is the text shown for a
// Hint answer.
kit::ApplicationFormDescriptor testDescriptor() {
    kit::ApplicationFormDescriptor d;
    d.className = "TestApplicationForm";
    // The row type strings used by the rows getData builds.
    d.rowTypes = {"0", "1", "2", "5"};
    d.addressKey = "address";
    d.agentCodeKey = "agent";
    d.agentCodeFieldTag = 10;
    d.agreementName = "《测试入驻协议》";
    d.agreementPageTitle = "测试入驻协议";
    d.agreementPage = "/morvenlife/html/agreement9.html";
    d.checks = {{"name", "请输入名称!"}};
    d.loadFailures = sampleTable();
    d.loadFailures.hint = "请入驻线下店!";
    return d;
}

// Runs the base setup first, then the back button, layout edges and table. loadData comes last:
// getData reloads the table only if one exists, so the table must be set up before the first
// build.
class TestForm : public ApplicationFormViewController {
public:
    explicit TestForm(const kit::ApplicationFormDescriptor& descriptor) : ApplicationFormViewController(descriptor) {}
    void viewDidLoad() override {
        ApplicationFormViewController::viewDidLoad();
        setupPushBack();
        setEdgesForExtendedLayout(ui::RectEdge::None);
        setupTableView();
        loadData();
    }
    // Name and agent code; region, located address and house number; phone and code.
    void getData() override {
        // Counts every build. A single retry tap is expected to bring the count to 2.
        ++builds;
        auto section = [](std::vector<std::shared_ptr<BussinessBaseModel>> rows) {
            auto group = std::make_shared<BussinessGroup>();
            group->items = std::move(rows);
            return group;
        };
        using testsupport::makeRow;
        // The sections mirror the IndexPath constants above. The located row starts on the locate
        // prompt with hasDisable set, the phone row is prefilled with kPhone, and the code row
        // starts with hasDisable set.
        bussinessArray_ = {
            section({makeRow("0", "名称："), makeRow("0", "代理商编号：", [](auto& r) { r.tag = "10"; })}),
            section({makeRow("5", "地区："), makeRow("2", "发货地址：", [](auto& r) {
                         // While this prompt is showing, no address param is written.
                         r.inputText = kit::kLocatePrompt;
                         r.hasDisable = true;
                     }),
                     makeRow("0", "门牌号：", [](auto& r) { r.tag = "11"; })}),
            section({makeRow("0", "手机号：", [](auto& r) { r.inputText = kPhone; }),
                     makeRow("1", "验证码：", [](auto& r) { r.hasDisable = true; })}),
        };
        if (auto table = tableView()) table->reloadData();
    }
    // Hands the core the paths of the rows it treats specially. They must match the layout built
    // in getData, or the core would read and lock the wrong rows.
    kit::FormRoles formRoles() const override { return {kRegion, kLocated, kHouse, kAgent, kPhoneRow, kCode}; }
    // This form has no image rows, so uploads do nothing.
    void uploadImageWithImageData(const std::vector<std::uint8_t>&, const platform::ImagePtr&, const std::optional<IndexPath>&,
                                  const std::shared_ptr<BussinessBaseModel>&, std::int64_t) override {}

    // Lets a test set the code the back rule reads, without going through a failed load.
    void setReturnCode(std::optional<std::string> code) { returnCode_ = std::move(code); }
    const std::optional<std::string>& returnCode() const { return returnCode_; }
    // The text a tap on the rejected bar shows. While it is empty, the tap shows no alert.
    void setReasons(std::string reasons) { resonText_ = std::move(reasons); }
    using ApplicationFormViewController::applicationSubmitted;

    int builds = 0;
    // Counts submits that got past every check. The override stands in for the real send, so
    // nothing leaves the test.
    int sends = 0;
    int pickerTaps = 0;
    // Each review state the core applied, in order. An empty status applies none.
    std::vector<kit::ReviewState> applied;

protected:
    // Only the name text row and the code row map to request keys. Typing into the name row
    // therefore writes "name"; other rows write no key through this path.
    std::optional<std::string> requestKey(RowKind kind, const IndexPath& path) const override {
        if (kind == RowKind::Text && path == kName) return "name";
        if (kind == RowKind::Code && path == kCode) return "code";
        return std::nullopt;
    }
    // These overrides only record the call, so the tests can count picker taps and sends and see
    // each applied state.
    void pickerTapped(const BussinessBaseModel&) override { ++pickerTaps; }
    void sendApplication() override { ++sends; }
    void reviewStateApplied(kit::ReviewState state) override { applied.push_back(state); }
};

class ApplicationFormTest : public testsupport::StackScreenTest {
protected:
    // Drops the form before the base class releases the stack, so nothing keeps it alive past the
    // test.
    void releaseHeld() override {
        form.reset();
        StackScreenTest::releaseHeld();
    }
    // Builds the form from the descriptor as it stands now, so a case that changes the descriptor
    // must do so before calling this. The half-second advance lets loading and layout finish
    // before the test looks.
    std::shared_ptr<TestForm> open() {
        form = ui::make<TestForm>(descriptor);
        navigation->pushViewController(form, false);
        driver->advance(0.5);
        return form;
    }
    // A stored user with a token lets submit pass the log-in gate and reach the checks.
    void signIn() {
        LoginMember member;
        member.token = "T-1";
        member.userId = "U-1";
        UserTool::addUser(member);
    }
    // True only when the driver could actually tap the left bar item.
    bool back() { return driver->tapBarItem(platform::testing::BarSide::Left).ok(); }
    // What the driver did, or why it could not.
    static ::testing::AssertionResult done(const platform::testing::ActionResult& outcome) {
        if (outcome.ok()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << outcome.reason();
    }
    // Types into the row's text field after what it holds.
    void typeInto(IndexPath path, const std::string& text) {
        auto cell = std::dynamic_pointer_cast<BussinessFieldCell>(form->tableView()->cellForRow(path));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(done(driver->focus(cell->textField())));
        // With empty text, the row is only focused, so the caller can then delete what the row
        // already holds.
        if (!text.empty()) {
            ASSERT_TRUE(done(driver->typeText(text)));
        }
    }
    std::shared_ptr<ui::Alert> alert() { return driver->currentAlert(); }
    // Returns "(none)" when no HUD is up, so a missing HUD compares as a plain string.
    std::string hudText() {
        auto current = environment().get<ui::ProgressHUD>().current();
        return current ? current->text : std::string("(none)");
    }
    // An absent key reads as "(absent)", which an expected value can tell apart from an empty
    // string.
    std::string param(const std::string& key) const { return form->paramDict().value(key, std::string("(absent)")); }

    // Each test gets its own copy, so changes made in one test do not leak into the next.
    kit::ApplicationFormDescriptor descriptor = testDescriptor();
    std::shared_ptr<TestForm> form;
};

// An empty status hides the bar and applies no state. "1" keeps the form usable but locks the
// phone, "2" locks every row and button, and "3" keeps it usable with a tappable bar. Whenever the
// bar shows, the table sits 40 points lower and firstCommit is set.
TEST_F(ApplicationFormTest, EachReviewStateShowsItsBarAndLocksOrOpensTheForm) {
    struct Case {
        const char* status;
        const char* bar;  // "" hidden
        bool tappable;
        bool usable;      // rows, confirm button and tick
        bool phoneLocked;
    };
    const Case cases[] = {
        {"", "", false, true, false},
        {"1", "审核中允许修改", false, true, true},
        {"2", "审核通过不可修改资料", false, false, true},
        {"3", "审核不通过，请点击查看原因", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Each case opens a fresh form and pops it at the end, so no state carries into the next
        // case.
        open();
        form->applyReviewState(c.status);
        driver->advance(0.5);
        auto bar = form->statusLabel();
        EXPECT_EQ(bar->isHidden(), !*c.bar);
        if (*c.bar) {
            EXPECT_EQ(bar->currentTitle().value_or(""), c.bar);
        }
        EXPECT_EQ(bar->isEnabled(), c.tappable);
        EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, *c.bar ? 40 : 0);
        EXPECT_EQ(form->firstCommit(), *c.bar != '\0');
        EXPECT_EQ(form->confirmBtn()->isEnabled(), c.usable);
        EXPECT_EQ(form->protocolBtn()->isEnabled(), c.usable);
        EXPECT_EQ(form->rowAt(kName)->enable, c.usable);
        // An approved form clears hasSelected on the picker row, and the message explains what
        // that means.
        EXPECT_EQ(form->rowAt(kRegion)->hasSelected, c.usable) << "an approved form's pickers take no touches";
        EXPECT_EQ(form->rowAt(kLocated)->hasDisable, c.usable);
        EXPECT_EQ(form->rowAt(kCode)->hasDisable, c.usable);
        EXPECT_EQ(form->rowAt(kPhoneRow)->enable, !c.phoneLocked);
        EXPECT_EQ(form->applied.size(), *c.bar ? 1u : 0u);
        navigation->popViewController(false);
        driver->advance(0.5);
    }
}

TEST_F(ApplicationFormTest, OnlyARejectedBarShowsTheReasonsAndOnlyWhenThereAreSome) {
    open();
    form->applyReviewState("3");
    driver->advance(0.5);
    // The first tap comes before any reasons are set, so it must show nothing.
    ASSERT_TRUE(done(driver->tap(form->statusLabel())));
    EXPECT_FALSE(alert()) << "no reasons, no alert";
    form->setReasons("营业执照不清晰");
    ASSERT_TRUE(done(driver->tap(form->statusLabel())));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title().value_or(""), "审核失败原因");
    EXPECT_EQ(alert()->message().value_or(""), "营业执照不清晰");
    EXPECT_EQ(alert()->buttonTitles(), std::vector<std::string>{"取消"});
}

// The stack starts as root, pushed screen and form. No code or "011" pops one screen, leaving 2.
// "006" and "11000" ask first. "299" pops, or goes all the way to the root when
// knownApplicationGoesHome is set.
TEST_F(ApplicationFormTest, TheBackButtonFollowsTheReturnCode) {
    enum class Then { Pop, Root, Ask };
    struct Case {
        std::optional<std::string> returnCode;
        bool knownGoesHome;
        Then then;
    };
    const Case cases[] = {
        {std::nullopt, false, Then::Pop}, {"011", false, Then::Pop},   {"006", false, Then::Ask},
        {"11000", true, Then::Ask},       {"299", false, Then::Pop},   {"299", true, Then::Root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returnCode.value_or("none") + (c.knownGoesHome ? " home" : ""));
        // Set before open, because open copies the descriptor into the form.
        descriptor.knownApplicationGoesHome = c.knownGoesHome;
        navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
        open();
        form->setReturnCode(c.returnCode);
        ASSERT_TRUE(back());
        driver->advance(0.6);
        // Read before any alert is answered, so it is the depth the back tap alone produced.
        const std::size_t depth = navigation->viewControllers().size();
        if (c.then == Then::Ask) {
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->tag(), kit::kLeaveAlertTag);
            EXPECT_EQ(alert()->message().value_or(""), kit::kLeaveMessage);
            ASSERT_TRUE(done(driver->pressAlertButton("取消")));
            driver->advance(0.6);
            EXPECT_EQ(navigation->viewControllers().size(), 3u) << "取消 stays";
            ASSERT_TRUE(back());
            ASSERT_TRUE(done(driver->pressAlertButton("确定")));
            driver->advance(0.6);
            EXPECT_EQ(navigation->viewControllers().size(), 2u) << "确定 leaves";
        } else {
            EXPECT_EQ(depth, c.then == Then::Root ? 1u : 2u);
        }
        // Returns the stack to the root so every case starts from the same depth.
        navigation->popToRootViewController(false);
        driver->advance(0.6);
    }
}

// With a code that makes leaving ask first, the form swaps in its own back button. The swap holds
// only while the form is on top, so a pushed screen keeps its ordinary back.
TEST_F(ApplicationFormTest, AScreenPushedOverTheFormKeepsItsOwnBack) {
    open();
    form->setReturnCode("006");
    EXPECT_TRUE(form->backSwapped());
    navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
    driver->advance(0.6);
    EXPECT_FALSE(form->backSwapped());
    navigation->popViewController(false);
    driver->advance(0.6);
    EXPECT_TRUE(form->backSwapped());
}

// With error records, the code kept is the record's integer code in decimal. Both "011" and "11"
// are kept as "11" and meet the "11" rule, while 111 meets no rule. A no-data record from another
// domain still meets the hint rule through 11000.
TEST_F(ApplicationFormTest, AFailureHeardThroughAnErrorRecordIsAnsweredByTheRecordsIntegerCode) {
    // A form that hears of failures through error records writes its codes as the records carry them.
    descriptor.loadFailures.rules = {
        {std::nullopt, {"11"}, Answer::ClosingAlert},
        {std::nullopt, {"6", "11000"}, Answer::Hint},
    };
    descriptor.loadFailures.leaveAsksAfter = {"6", "11000"};
    enum class Then { Closes, HintAndAsks, Nothing };
    // Builds a refused record whose integer code and written code string may differ, so the cases
    // can show which of the two is kept.
    auto refused = [](long code, const char* written) {
        return foundation::FailureRecord(platform::Error("sellerDomain", code, ordered_json{{"errorStr", "说明"}}),
                                         {Kind::Refused, written, "说明"});
    };
    struct Case {
        foundation::FailureRecord record;
        Then then;
    };
    const Case cases[] = {
        {refused(11, "011"), Then::Closes},
        {refused(11, "11"), Then::Closes},
        {refused(6, "006"), Then::HintAndAsks},
        {refused(6, "6"), Then::HintAndAsks},
        {refused(111, "111"), Then::Nothing},
        {{platform::Error("errorDomon", 11000, ordered_json{{"errorStr", "没有数据"}}), {Kind::NoData, "11000", "没有数据"}},
         Then::HintAndAsks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.failure().code);
        navigation->pushViewController(ui::make<testsupport::RootScreen>(), false);
        open();
        form->loadFailed(c.record);
        // The kept code follows the integer, not the written string: refused(6, "006") keeps "6".
        EXPECT_EQ(form->returnCode(), std::to_string(c.record.code()));
        switch (c.then) {
            case Then::Closes:
                ASSERT_TRUE(alert());
                EXPECT_EQ(alert()->tag(), kit::kClosingAlertTag);
                ASSERT_TRUE(done(driver->pressAlertButton("我知道了")));
                break;
            case Then::HintAndAsks:
                EXPECT_FALSE(alert());
                EXPECT_EQ(hudText(), "请入驻线下店!");
                // Lets the hint's HUD end before the back tap.
                driver->advance(5);
                ASSERT_TRUE(back());
                driver->advance(0.6);
                ASSERT_TRUE(alert()) << "leaving asks first";
                EXPECT_EQ(alert()->tag(), kit::kLeaveAlertTag);
                ASSERT_TRUE(done(driver->pressAlertButton("确定")));
                break;
            case Then::Nothing:
                EXPECT_FALSE(alert());
                EXPECT_EQ(hudText(), "(none)");
                ASSERT_TRUE(back());
                driver->advance(0.6);
                EXPECT_FALSE(alert()) << "leaving asks nothing";
                break;
        }
        driver->advance(0.6);
        // Each path ends with the form popped, leaving the root and the pushed screen.
        EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the form is left";
        navigation->popToRootViewController(false);
        // Five seconds lets any HUD left from this case go before the next case opens.
        driver->advance(5);
    }
}

// Closes and Stays both show a "提示" alert with the failure's message. Only the closing alert
// carries its tag, and dismissing it pops the form. Hint shows the descriptor's HUD text, Retry
// shows the message together with an error view, and an empty reply shows nothing.
TEST_F(ApplicationFormTest, AFailedLoadIsAnsweredAsTheTableSays) {
    enum class Then { Closes, Stays, Hint, Retry, Nothing };
    struct Case {
        ServiceFailure failure;
        Then then;
    };
    const Case cases[] = {
        {{Kind::Refused, "011", "模块不存在"}, Then::Closes},
        {{Kind::Refused, "012", "稍后再试"}, Then::Stays},
        {{Kind::Refused, "006", "暂无申请"}, Then::Hint},
        {{Kind::Transport, "10000", "网络请求失败，请检查您的网络设置"}, Then::Retry},
        {{Kind::EmptyReply, "404", "数据为空"}, Then::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.code);
        open();
        form->loadFailed(c.failure);
        // Here the kept code is the failure's code string, exactly as given.
        EXPECT_EQ(form->returnCode(), c.failure.code);
        switch (c.then) {
            case Then::Closes:
            case Then::Stays:
                ASSERT_TRUE(alert());
                EXPECT_EQ(alert()->title().value_or(""), "提示");
                EXPECT_EQ(alert()->message().value_or(""), c.failure.message);
                EXPECT_EQ(alert()->tag(), c.then == Then::Closes ? kit::kClosingAlertTag : 0);
                ASSERT_TRUE(done(driver->pressAlertButton("我知道了")));
                driver->advance(0.6);
                // No extra screen is pushed in this test, so a closed form leaves only the root
                // (1) and a staying one leaves 2.
                EXPECT_EQ(navigation->viewControllers().size(), c.then == Then::Closes ? 1u : 2u);
                break;
            case Then::Hint:
                EXPECT_FALSE(alert());
                EXPECT_EQ(hudText(), "请入驻线下店!");
                // Three seconds in, the hint must still be on screen.
                driver->advance(3);
                EXPECT_EQ(hudText(), "请入驻线下店!") << "the hint stays at least 4 seconds";
                break;
            case Then::Retry:
                EXPECT_EQ(hudText(), c.failure.message);
                ASSERT_TRUE(form->errorView());
                driver->advance(0.5);
                ASSERT_TRUE(done(driver->tap(platform::testing::by::text("重新加载"))));
                EXPECT_EQ(form->builds, 2) << "the retry builds the form again";
                break;
            case Then::Nothing:
                EXPECT_FALSE(alert());
                EXPECT_EQ(hudText(), "(none)");
                break;
        }
        navigation->popToRootViewController(false);
        driver->advance(5);
    }
}

// The form opens ticked. Unticking disables confirm and greys it to e1e1e1, and ticking again
// restores the f75b47 colour. Tapping the agreement name pushes the share page with the
// descriptor's title and page path.
TEST_F(ApplicationFormTest, TheTickGovernsTheConfirmButtonAndTheTitleOpensTheAgreement) {
    open();
    auto tick = form->protocolBtn();
    auto confirm = form->confirmBtn();
    EXPECT_EQ(confirm->currentTitle().value_or(""), "确认提交");
    // The first tap unticks, because the form opens with the agreement already ticked.
    ASSERT_TRUE(done(driver->tap(tick)));
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->backgroundColor(), UIColorMy::colorFormHexRGB("e1e1e1"));
    ASSERT_TRUE(done(driver->tap(tick)));
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_TRUE(confirm->isSelected());
    EXPECT_EQ(confirm->backgroundColor(), UIColorMy::colorFormHexRGB("f75b47"));
    ASSERT_TRUE(done(driver->tap(platform::testing::by::text("《测试入驻协议》"))));
    driver->advance(0.6);
    auto page = std::dynamic_pointer_cast<ShareShowViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->shareTitle(), "测试入驻协议");
    EXPECT_NE(page->share_url().find("/morvenlife/html/agreement9.html"), std::string::npos);
}

// Signed out, confirm opens the log-in screen and sends nothing. Signed in, an empty name stops at
// its check's message. Once a name is typed, the form sends exactly once and shows "正在提交".
TEST_F(ApplicationFormTest, SubmitAsksForALogInThenChecksThenSendsAndTheBarComesOnce) {
    open();
    ASSERT_TRUE(done(driver->tap(form->confirmBtn())));
    driver->advance(0.6);
    EXPECT_EQ(navigation->topViewController()->className(), "LoginViewController");
    navigation->popViewController(false);
    driver->advance(0.6);

    signIn();
    ASSERT_TRUE(done(driver->tap(form->confirmBtn())));
    EXPECT_EQ(hudText(), "请输入名称!");
    EXPECT_EQ(form->sends, 0);
    // The touch-blocking HUD goes before the next tap can land.
    driver->advance(5);
    typeInto(kName, "示例");
    ASSERT_TRUE(done(driver->endEditing()));
    ASSERT_TRUE(done(driver->tap(form->confirmBtn())));
    EXPECT_EQ(form->sends, 1);
    EXPECT_EQ(hudText(), "正在提交");

    // Runs the success path twice to show that a repeated success restates the bar and "299"
    // without moving the table a second time: it stays at 40, not 80.
    for (int submit = 0; submit < 2; ++submit) {
        form->applicationSubmitted("提交申请成功!");
        driver->advance(0.5);
        EXPECT_EQ(hudText(), "提交申请成功!");
        EXPECT_EQ(form->statusLabel()->currentTitle().value_or(""), "审核中允许修改");
        EXPECT_FALSE(form->statusLabel()->isEnabled());
        EXPECT_DOUBLE_EQ(form->tableView()->frame().origin.y, 40) << "the table moves once";
        EXPECT_EQ(form->returnCode(), "299");
    }
}

// A house number typed before any place is picked writes no address. Picking a place writes the
// detail address, a space and the house number, plus the coordinates, and shows the place on the
// located row. Retyping the house number rebuilds the address.
TEST_F(ApplicationFormTest, TypedTextHouseNumberAndPlaceMakeTheAddress) {
    open();
    typeInto(kName, "示例");
    EXPECT_EQ(param("name"), "示例");
    typeInto(kHouse, "3号");
    ASSERT_TRUE(done(driver->endEditing()));
    EXPECT_EQ(param("address"), "(absent)") << "no place yet: the prompt is not an address";
    GoLocationResult picked;
    picked.localLongitude = "120.1";
    picked.localLatitude = "30.2";
    picked.address.detailAddress = "西湖广场";
    form->applyLocation(picked);
    EXPECT_EQ(param("address"), "西湖广场 3号");
    EXPECT_EQ(param("longitude"), "120.1");
    EXPECT_EQ(form->rowAt(kLocated)->inputText, "西湖广场");
    // Focuses the house row with its "3号" still in place, then deletes both characters before
    // typing "5".
    typeInto(kHouse, "");
    ASSERT_TRUE(done(driver->deleteBackward(2)));
    ASSERT_TRUE(done(driver->typeText("5")));
    ASSERT_TRUE(done(driver->endEditing()));
    EXPECT_EQ(param("address"), "西湖广场 5") << "the house number is applied afresh";
}

// A picker tap reaches pickerTapped only while the row's enable flag is set. Once it is cleared,
// the count stays at 1.
TEST_F(ApplicationFormTest, ALockedPickerRowOpensNothing) {
    open();
    auto picker = std::dynamic_pointer_cast<MVBussinessSelectedCell>(form->tableView()->cellForRow(kRegion));
    ASSERT_TRUE(picker);
    form->mvBussinessSelectedCellDidClickSelectedBtn(*picker, *picker->selectedBtn());
    EXPECT_EQ(form->pickerTaps, 1);
    form->rowAt(kRegion)->enable = false;
    form->mvBussinessSelectedCellDidClickSelectedBtn(*picker, *picker->selectedBtn());
    EXPECT_EQ(form->pickerTaps, 1);
}

}  // namespace
