// The text driver's `scroll` over a shop form: the form is longer than the window, and a table has
// no cells for rows out of view, so `type` reaches a lower row only after `scroll` brought it in.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "cli/runner.h"
#include "cli/session.h"
#include "shop_form_fixture.h"

namespace shoptest {
namespace {

using ::testing::HasSubstr;

class ShopFormScrollTest : public ShopFormTest {
protected:
    void releaseHeld() override {
        runner.reset();
        ShopFormTest::releaseHeld();
    }
    // Runs the script's lines through the interpreter; the exit status.
    int runLines(const std::string& lines) {
        if (!runner) runner = std::make_unique<cli::Runner>(environment(), output);
        std::istringstream in(lines);
        std::vector<cli::ScriptLine> script;
        errors.str("");
        if (!cli::readScript(in, script, errors)) return cli::kExitUsage;
        return cli::runScript(*runner, script, errors);
    }
    bool inSight(IndexPath path) {
        const auto r = table()->rectForRow(path);
        const auto visible = table()->bounds();
        return r.minY() >= visible.minY() && r.maxY() <= visible.maxY();
    }

    std::ostringstream output;
    std::ostringstream errors;
    std::unique_ptr<cli::Runner> runner;
};

TEST_F(ShopFormScrollTest, ARowBelowTheFoldIsBroughtIntoViewByItsPlaceholderOrTitle) {
    service.setDefault("/app/v1/mvlf_002_seller_searchSalesmen", fail("3001", "未找到该业务员"));
    openForm(Form::General);
    const IndexPath code = form->roles().code;
    ASSERT_FALSE(table()->cellForRow(code)) << "the code row should start below the fold";
    // Out of sight there is nothing to type into.
    EXPECT_EQ(runLines("type 请输入验证码 888888\n"), cli::kExitFailure);
    EXPECT_EQ(runLines("scroll 请输入验证码\ntype 请输入验证码 888888\n"), cli::kExitOk) << errors.str();
    EXPECT_TRUE(inSight(code));
    EXPECT_EQ(param("code"), "888888");
    // Back up, by a title this time: the search wraps from the end to the top.
    EXPECT_EQ(runLines("scroll 店铺名称：\n"), cli::kExitOk) << errors.str();
    EXPECT_TRUE(inSight({0, 0}));
    EXPECT_EQ(runLines("scroll 代理商编号：\ntype 请输入代理商编号 A000009\n"), cli::kExitOk) << errors.str();
    EXPECT_TRUE(inSight(form->roles().agentCode));
    EXPECT_EQ(param("seller"), "A000009");
}

TEST_F(ShopFormScrollTest, TypingIntoARowBelowTheFoldNamesScroll) {
    openForm(Form::AutoParts);
    ASSERT_FALSE(table()->cellForRow(form->roles().agentCode)) << "the agent row should start below the fold";
    EXPECT_EQ(runLines("type 请输入代理商编号 A000001\n"), cli::kExitFailure);
    EXPECT_THAT(errors.str(), HasSubstr("line 1: type \"请输入代理商编号\": no such text field on the screen; the list "
                                        "goes on out of sight: scroll \"请输入代理商编号\" may reach it"));
    // What it names reaches the row.
    EXPECT_EQ(runLines("scroll 请输入代理商编号\ntype 请输入代理商编号 A000001\n"), cli::kExitOk) << errors.str();
    EXPECT_EQ(param("seller"), "A000001");
}

TEST_F(ShopFormScrollTest, ATextNoRowShowsFailsAfterTheWholeForm) {
    openForm(Form::AutoParts);
    const double offsetBefore = table()->contentOffset().y;
    EXPECT_EQ(runLines("show\nscroll \"没有这一行\"\n"), cli::kExitFailure);
    EXPECT_THAT(errors.str(), HasSubstr("line 2: scroll \"没有这一行\""));
    // It went all the way round and ended where it started.
    EXPECT_GE(table()->contentOffset().y, offsetBefore);
}

TEST_F(ShopFormScrollTest, ScrollTakesExactlyOneText) {
    openForm(Form::AutoParts);
    EXPECT_EQ(runLines("scroll\n"), cli::kExitUsage);
    EXPECT_THAT(errors.str(), HasSubstr("line 1: scroll takes 1 argument"));
    EXPECT_EQ(runLines("scroll a b\n"), cli::kExitUsage);
    EXPECT_THAT(cli::helpText(), HasSubstr("scroll \"TEXT\""));
}

}  // namespace
}  // namespace shoptest
