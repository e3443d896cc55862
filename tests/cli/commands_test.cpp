// The text driver's language and command line: what a line means, what is refused before anything
// starts, and what help and --help say.
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/session.h"

namespace {

using ::testing::HasSubstr;

TEST(CommandLine, LinesMeanTheirTableEntryWithTheirArguments) {
    struct Case {
        std::string line;
        std::string name;  // "" for a line with no command
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"tap 登录", "tap", {"登录"}},
        {"tap star_gray 3", "tap", {"star_gray", "3"}},
        {R"(tap "《Morven生活用户注册协议》")", "tap", {"《Morven生活用户注册协议》"}},
        {R"(  type 请输入手机号码 "138 0000 0001"  # a comment)", "type", {"请输入手机号码", "138 0000 0001"}},
        {R"(type 2 "say \"hi\" \\ bye")", "type", {"2", R"(say "hi" \ bye)"}},
        {R"(type 请输入验证码 "")", "type", {"请输入验证码", ""}},
        {"swipe left", "swipe left", {}},
        {"swipe   right", "swipe right", {}},
        {"wait 125", "wait", {"125"}},
        {"wait 0.5", "wait", {"0.5"}},
        {"tab 4", "tab", {"4"}},
        {"keys 135790", "keys", {"135790"}},
        {R"(keys "a b")", "keys", {"a b"}},
        {"pick", "pick", {}},
        {"pick photos/a.jpg", "pick", {"photos/a.jpg"}},
        {R"(tap "swipe")", "tap", {"swipe"}},
        {"wheel 2 宁波市", "wheel", {"2", "宁波市"}},
        {"   # only a comment", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto parsed = cli::parseLine(c.line);
        EXPECT_EQ(parsed.error, "");
        // A blank line or a comment-only line parses with no error and no command.
        if (c.name.empty()) {
            EXPECT_FALSE(parsed.command.has_value());
            continue;
        }
        ASSERT_TRUE(parsed.command.has_value());
        EXPECT_EQ(parsed.command->spec->nameText(), c.name);
        EXPECT_EQ(parsed.command->args, c.args);
    }
    // written holds the command text without the surrounding spaces or the trailing comment.
    EXPECT_EQ(cli::parseLine("  tap 登录  # go").command->written, "tap 登录");
}

TEST(CommandLine, MistakesAreRefusedWithWhatWasMeant) {
    // Errors are matched as substrings, so a case may check just the start of a longer message. N
    // must be a positive decimal with no leading zero: a word, 0, -1, 1.5 and 01 are all refused.
    // A quoted first word is never taken as a command name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frobnicate", "unknown command \"frobnicate\""},
        {"swipe up", "unknown command \"swipe up\"; did you mean swipe left or swipe right"},
        {"\"tap\" 登录", "unknown command \"tap\""},
        {"tap", "tap takes 1 to 2 arguments: tap \"TEXT\" [N]"},
        {"tap a b", "tap's N is a positive whole number"},
        {"tap a 0", "tap's N is a positive whole number"},
        {"tap a -1", "tap's N is a positive whole number"},
        {"tap a 1.5", "tap's N is a positive whole number"},
        {"tap a 01", "tap's N is a positive whole number"},
        {"tap a 2 3", "tap takes 1 to 2 arguments: tap \"TEXT\" [N]; a text with spaces goes in quotes"},
        {"tap 米其林轮胎 205/55R16", "a text with spaces goes in quotes: tap \"米其林轮胎 205/55R16\""},
        {"wheel 宁波市", "wheel takes 2 arguments: wheel N \"TEXT\""},
        {"wheel 0 宁波市", "wheel's N is a positive whole number, 1 for the left-most wheel"},
        {"wheel 宁波市 2", "wheel's N is a positive whole number"},
        {"swipe left 2", "swipe left takes 0 arguments: swipe left"},
        {"tab 5", "tab takes a number from 1 to 4"},
        {"keys", "keys takes 1 argument: keys \"TEXT\""},
        {"keys 1 2", "keys takes 1 argument"},
        {"pick a.jpg b.jpg", "pick takes 0 to 1 arguments: pick [FILE]"},
        {"wait -1", "wait takes a decimal number of seconds >= 0"},
        {"wait 1e3", "wait takes a decimal number"},
        {"tap \"open", "unterminated quote"},
        {R"(tap "a\nb")", "bad escape"},
    };
    for (const auto& [line, error] : cases) {
        SCOPED_TRACE(line);
        auto parsed = cli::parseLine(line);
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_THAT(parsed.error, HasSubstr(error));
    }
}

TEST(CommandLine, AScriptIsRefusedWholeAtItsFirstMistake) {
    std::istringstream in("show\n\ntap 登录\nswipe up\nquit\n");
    std::vector<cli::ScriptLine> script;
    std::ostringstream err;
    EXPECT_FALSE(cli::readScript(in, script, err));
    EXPECT_THAT(err.str(), HasSubstr("line 4: unknown command \"swipe up\""));

    // The blank line is dropped and the comment stripped, leaving two lines; "tap" keeps its file
    // line number, 3.
    std::istringstream good("show\n\ntap 登录 # sign in\n");
    script.clear();
    ASSERT_TRUE(cli::readScript(good, script, err));
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[1].number, 3);
}

TEST(CommandLine, HelpListsEveryCommandAndThePace) {
    std::string help = cli::helpText();
    for (const auto& spec : cli::commandTable()) {
        // Each command's syntax must appear in the help indented by two spaces and followed by a
        // space, along with its help text.
        EXPECT_THAT(help, HasSubstr("  " + spec.syntax + " ")) << spec.nameText();
        EXPECT_THAT(help, HasSubstr(spec.help)) << spec.nameText();
    }
    EXPECT_THAT(help, HasSubstr("1 s passes before each command that acts"));
    EXPECT_THAT(help, HasSubstr("wait N lets N s more pass"));
}

TEST(Arguments, OptionsHelpAndMistakes) {
    auto help = cli::parseArguments({"--help"});
    EXPECT_EQ(help.error, "");
    EXPECT_TRUE(help.arguments.help);
    // -h asks for help even when it comes after other options.
    EXPECT_TRUE(cli::parseArguments({"--data-dir", "/tmp/x", "-h"}).arguments.help);

    auto all = cli::parseArguments({"--config", "c.json", "--data-dir", "d", "--script", "s"});
    EXPECT_EQ(all.error, "");
    EXPECT_FALSE(all.arguments.help);
    EXPECT_EQ(all.arguments.config, "c.json");
    EXPECT_EQ(all.arguments.dataDir, "d");
    EXPECT_EQ(all.arguments.script, "s");

    EXPECT_EQ(cli::parseArguments({"--settings", "x"}).error, "unknown argument \"--settings\"");
    EXPECT_EQ(cli::parseArguments({"--verbose", "--quiet"}).error, "--verbose and --quiet exclude each other");
    EXPECT_EQ(cli::parseArguments({"--script"}).error, "--script needs a value");
    EXPECT_EQ(cli::parseArguments({"--config", "a", "--config", "b"}).error, "--config given twice");
    for (const char* option : {"--config FILE", "--data-dir DIR", "--script FILE", "--verbose", "--quiet", "-h, --help"}) {
        EXPECT_THAT(cli::usageText(), HasSubstr(option));
    }
}

TEST(Arguments, LogLinesStayOffATerminalAndOnAScriptsStandardError) {
    struct Case {
        std::vector<std::string> args;
        bool terminal;
        bool toFile;
    };
    // At a terminal, logs go to a file unless --verbose is given. In a script, logs go to a file
    // only with --quiet and otherwise to standard error.
    const Case cases[] = {
        {{}, true, true},    {{"--verbose"}, true, false}, {{"--quiet"}, true, true},
        {{}, false, false}, {{"--verbose"}, false, false}, {{"--quiet"}, false, true},
    };
    for (const auto& c : cases) {
        auto parsed = cli::parseArguments(c.args);
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(cli::logsToFile(parsed.arguments, c.terminal), c.toFile)
            << (c.args.empty() ? "no option" : c.args[0]) << (c.terminal ? " at a terminal" : " in a script");
    }
}

}  // namespace
