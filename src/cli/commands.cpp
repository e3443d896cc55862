/*
 * Turns a typed line into a Command by checking it against one static table of CommandSpec
 * entries. parseLine splits the line with tokenize, picks the entry with the longest matching
 * name, checks the argument count and then the entry's own check, and keeps the text as written.
 * Each entry holds a handler that acts through the Runner's driver, plus flags (acts, dumps,
 * finger, underPanels, stops and others) that the runner reads. Handlers return a Failure message,
 * or nullopt on success. helpText prints the same table, so the parser and the help list cannot
 * disagree.
 */
#include "cli/commands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cli/finger.h"
#include "cli/runner.h"
#include "platform/testing/driver.h"
#include "platform/testing/query.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace cli {

namespace {

namespace ui = platform::ui;
namespace by = platform::testing::by;

using platform::testing::inQuotes;

// ---- Words -----------------------------------------------------------------------------------------

struct Word {
    // The word's text with its quotes and escapes removed.
    std::string text;
    // Set when any part of the word was quoted. This lets `""` count as a word, and stops a quoted
    // word from matching a command name.
    bool quoted = false;
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits into words; false with a message for an unterminated quote or a bad escape.
bool tokenize(const std::string& line, std::vector<Word>& words, std::string& written, std::string& error) {
    // lastEnd is where the last word ended and firstStart is where the first began; together they
    // cut out `written`, the command as typed, without leading blanks or a trailing comment.
    std::size_t i = 0;
    std::size_t lastEnd = 0;
    std::size_t firstStart = std::string::npos;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        // A '#' at the start of a word begins a comment, and the rest of the line is ignored.
        if (i >= line.size() || line[i] == '#') break;
        if (firstStart == std::string::npos) firstStart = i;
        Word word;
        while (i < line.size() && !isBlank(line[i])) {
            char c = line[i];
            // A '#' inside an unquoted word also ends it: `tap ab#x` yields the word "ab", and the
            // check after the word loop stops the line there.
            if (c == '#') break;
            // A quote may open mid-word. `ab"c d"e` becomes the single quoted word "abc de": a and
            // b are appended, the quoted part adds "c d", and e follows.
            if (c == '"') {
                word.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char q = line[i];
                    if (q == '\\') {
                        if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                            word.text += line[i + 1];
                            i += 2;
                            continue;
                        }
                        error = "bad escape in a quoted text (only \\\" and \\\\)";
                        return false;
                    }
                    if (q == '"') {
                        closed = true;
                        ++i;
                        break;
                    }
                    word.text += q;
                    ++i;
                }
                if (!closed) {
                    error = "unterminated quote";
                    return false;
                }
                continue;
            }
            word.text += c;
            ++i;
        }
        // An empty quoted pair still gives a word, so `type 1 ""` has two arguments.
        if (!word.text.empty() || word.quoted) words.push_back(word);
        lastEnd = i;
        if (i < line.size() && line[i] == '#') break;
    }
    // Example: for `  tap "OK"  # note`, firstStart is 2 and lastEnd is 10 (just past the closing
    // quote), so written is `tap "OK"`.
    if (firstStart != std::string::npos) written = line.substr(firstStart, lastEnd - firstStart);
    return true;
}

// ---- Handlers --------------------------------------------------------------------------------------

platform::Point originOf(const std::shared_ptr<ui::View>& view) {
    // Converting to a null view gives the field's origin in window coordinates, so fields in
    // different containers compare on one axis.
    return view->convertRectTo(view->bounds(), static_cast<const ui::View*>(nullptr)).origin;
}

Failure typeInto(Runner& runner, const std::string& field, const std::string& text) {
    auto& driver = runner.driver();
    auto all = driver.findAll(by::type<ui::TextField>());
    // Fields are ordered top to bottom, then left to right; the stable sort keeps findAll's order
    // for fields that share an origin. Field numbers count in this order.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        auto pa = originOf(a), pb = originOf(b);
        if (pa.y != pb.y) return pa.y < pb.y;
        return pa.x < pb.x;
    });
    std::shared_ptr<ui::View> target;
    // All digits means a number: "2" picks the second field from the top. "0", or a number past
    // the field count, finds nothing.
    bool digits = !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        std::size_t index = std::strtoul(field.c_str(), nullptr, 10);
        if (index >= 1 && index <= all.size()) target = all[index - 1];
    } else {
        // Otherwise the first field in sorted order whose placeholder equals `field` exactly.
        for (auto& view : all) {
            auto textField = std::dynamic_pointer_cast<ui::TextField>(view);
            if (textField && textField->placeholder() == field) {
                target = view;
                break;
            }
        }
    }
    const std::string what = "type " + inQuotes(field);
    if (!target) {
        // A hint on how to reach the field is added only for placeholders, never for numbers.
        return what + ": no such text field on the screen" + (digits ? std::string() : reachHint(driver, field));
    }
    auto textField = std::dynamic_pointer_cast<ui::TextField>(target);
    // The field's secure flag goes to the runner before focus or typing is tried.
    runner.setTypedSecurely(textField->isSecureTextEntry());
    auto focused = driver.focus(target);
    if (!focused) return what + ": " + focused.reason();
    // Whole characters: count the UTF-8 lead bytes.
    int characters = 0;
    // Example: "ab中" is five bytes, but only a, b and the character's first byte are lead bytes,
    // so three backspaces clear it.
    for (unsigned char c : textField->text()) characters += (c & 0xC0) != 0x80;
    if (characters > 0) {
        // The old text is deleted before typing, so `type` replaces the text rather than appending
        // to it.
        auto cleared = driver.deleteBackward(characters);
        if (!cleared) return what + ": " + cleared.reason();
    }
    // An empty text leaves the field cleared.
    if (!text.empty()) {
        auto typed = driver.typeText(text);
        if (!typed) return what + ": " + typed.reason();
    }
    return std::nullopt;
}

Failure goBack(Runner& runner) {
    auto& driver = runner.driver();
    // The left bar item is tried first. Only if there is none is the back button tapped, and the
    // failure message carries that tap's reason.
    if (driver.tapBarItem(platform::testing::BarSide::Left, 0)) return std::nullopt;
    auto backOutcome = driver.tapBack();
    if (backOutcome) return std::nullopt;
    return "back: nothing to go back to (" + backOutcome.reason() + ")";
}

// Types into whatever holds the keyboard, wherever it lies, through the field's change checks.
Failure typeKeys(Runner& runner, const std::string& text) {
    auto& driver = runner.driver();
    // `keys` needs a field that already has the keyboard; it never focuses one.
    if (!driver.firstResponder()) return "keys: no field has the keyboard";
    auto typed = driver.typeText(text);
    if (!typed) return "keys: " + typed.reason();
    return std::nullopt;
}

Failure pickPhoto(Runner& runner, const std::vector<std::string>& args) {
    auto& driver = runner.driver();
    if (!driver.visiblePicker()) return "pick: no image picker on the screen";
    if (args.empty()) {
        // With no file, the sandbox's sample photo is picked.
        auto picked = driver.pickSamplePhoto();
        if (!picked) return "pick: " + picked.reason();
        return std::nullopt;
    }
    const std::string& file = args[0];
    // A file the picker cannot take cancels it, as it does for a user, and says why.
    auto picked = driver.pickImage(std::filesystem::path(file));
    if (!picked) return "pick " + inQuotes(file) + ": " + picked.reason();
    return std::nullopt;
}

// Tab N uses kTabTitles[N - 1]. checkTab admits only 1 to 4, which keeps the index in range.
const char* const kTabTitles[] = {"首页", "统计", "经营概况", "管理"};

Failure selectTab(Runner& runner, int index) {
    auto& driver = runner.driver();
    const std::string title = kTabTitles[index - 1];
    std::shared_ptr<ui::View> target;
    // The loop keeps the last match, so if several tab buttons show the title, the last one
    // findAll returns is tapped.
    for (auto& button : driver.findAll(by::className("PTSTabBarButton"))) {
        if (by::text(title).matches(*button)) target = button;
    }
    const std::string what = "tab " + std::to_string(index);
    if (!target) return what + ": no visible tab bar";
    auto outcome = driver.tap(target);
    if (!outcome) return what + ": " + outcome.reason();
    return std::nullopt;
}

bool positiveWholeNumber(const std::string& n) {
    // At most six digits and no leading zero, so "0" and "007" are refused and the later stoul
    // cannot overflow.
    return !n.empty() && n.size() <= 6 && n[0] != '0' &&
           std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string checkTapNumber(const std::vector<std::string>& args) {
    // A missing N, or a valid one, passes. `tap Log in` gives the arguments "Log" and "in"; "in"
    // is not a number, so the message suggests `tap "Log in"`.
    if (args.size() < 2 || positiveWholeNumber(args[1])) return {};
    // Most often a text with a space that was not quoted.
    return "tap's N is a positive whole number: tap \"TEXT\" N; a text with spaces goes in quotes: tap " +
           inQuotes(args[0] + " " + args[1]);
}

std::string checkWheel(const std::vector<std::string>& args) {
    // args[0] exists because parseLine checks the argument count before calling a check.
    if (!positiveWholeNumber(args[0])) return "wheel's N is a positive whole number, 1 for the left-most wheel";
    return {};
}

std::string checkTab(const std::vector<std::string>& args) {
    const std::string& n = args[0];
    if (n.size() != 1 || n[0] < '1' || n[0] > '4') return "tab takes a number from 1 to 4";
    return {};
}

std::string checkWait(const std::vector<std::string>& args) {
    if (!parseSeconds(args[0])) return "wait takes a decimal number of seconds >= 0";
    return {};
}

using Handler = std::function<Failure(Runner&, const Command&)>;

// The entry takes exactly `arguments` arguments until a caller widens minArgs or maxArgs. The
// returned reference is used each time before the next add, so growing the vector cannot leave it
// dangling.
CommandSpec& add(std::vector<CommandSpec>& table, std::vector<std::string> name, std::string syntax, std::string help,
                 std::size_t arguments, Handler run) {
    CommandSpec spec;
    spec.name = std::move(name);
    spec.syntax = std::move(syntax);
    spec.help = std::move(help);
    spec.minArgs = spec.maxArgs = arguments;
    spec.run = std::move(run);
    table.push_back(std::move(spec));
    return table.back();
}

// Reads the screen: no pace before it, and (unless it is show) no screen after it.
void reads(CommandSpec& spec, bool dumps) {
    // acts = false means no pace before the command; dumps decides whether the screen is printed
    // after it.
    spec.acts = false;
    spec.dumps = dumps;
}

// A finger on the window (CommandSpec::finger); like everything that reaches under an alert, it is
// refused while one is up.
CommandSpec& finger(CommandSpec& spec) {
    spec.finger = true;
    spec.underPanels = true;
    return spec;
}

std::vector<CommandSpec> makeTable() {
    std::vector<CommandSpec> table;
    table.reserve(20);
    // The handler does nothing; show prints the screen only because its dumps flag is true.
    reads(add(table, {"show"}, "show", "print the screen", 0, [](Runner&, const Command&) -> Failure { return std::nullopt; }),
          true);
    {
        auto& tap = finger(add(table, {"tap"}, "tap \"TEXT\" [N]",
                               "a finger on the centre of what shows TEXT (a text or an image name; of several, the "
                               "top-most one a touch reaches, a control before a label), or an alert's button; with "
                               "N, the N-th of them, top to bottom, then left to right",
                               1, [](Runner& r, const Command& c) {
                                   std::string landed;
                                   // With two arguments, N has already passed checkTapNumber, so
                                   // stoul gets one to six digits. A label the tap landed on is
                                   // passed to the runner's note.
                                   auto failure = c.args.size() == 2
                                                      ? tapNthText(r.driver(), c.args[0], std::stoul(c.args[1]), landed)
                                                      : tapText(r.driver(), c.args[0], landed);
                                   if (!landed.empty()) r.note(landed);
                                   return failure;
                               }));
        // tap takes one or two arguments; its later flags are set through the reference while it
        // is still valid.
        tap.maxArgs = 2;
        tap.check = checkTapNumber;
        tap.pressesPanelButtons = true;
    }
    finger(add(table, {"type"}, "type FIELD \"TEXT\"",
               "replace the text of a field: FIELD is its placeholder or its number from the top", 2,
               [](Runner& r, const Command& c) { return typeInto(r, c.args[0], c.args[1]); }));
    add(table, {"keys"}, "keys \"TEXT\"",
        "type TEXT into the field that has the keyboard, wherever it lies, one character at a time", 1,
        [](Runner& r, const Command& c) { return typeKeys(r, c.args[0]); })
        .underPanels = true;
    {
        auto& pick = add(table, {"pick"}, "pick [FILE]",
                         "pick a photo in the image picker on screen: FILE (JPEG or PNG) or the sandbox's sample photo",
                         1, [](Runner& r, const Command& c) { return pickPhoto(r, c.args); });
        // pick takes zero or one argument, since add set both bounds to 1.
        pick.minArgs = 0;
        pick.underPanels = true;
    }
    finger(add(table, {"back"}, "back", "the navigation bar's left button, or its back button", 0,
               [](Runner& r, const Command&) { return goBack(r); }));
    finger(add(table, {"tab"}, "tab 1-4", "a tab of the tab bar: 1 首页, 2 统计, 3 经营概况, 4 管理", 1,
               [](Runner& r, const Command& c) { return selectTab(r, c.args[0][0] - '0'); }))
        .check = checkTab;
    finger(add(table, {"swipe", "left"}, "swipe left",
               "drag the front-most sideways-scrolling view one page to the left (on to its next page)", 0,
               [](Runner& r, const Command&) { return swipe(r.driver(), SwipeDirection::Left); }));
    finger(add(table, {"swipe", "right"}, "swipe right", "drag it one page to the right (back to its previous page)", 0,
               [](Runner& r, const Command&) { return swipe(r.driver(), SwipeDirection::Right); }));
    finger(add(table, {"pull", "down"}, "pull down",
               "drag the front-most list with a pull-down header past its top and let go (a refresh)", 0,
               [](Runner& r, const Command&) { return pull(r.driver(), PullDirection::Down); }));
    finger(add(table, {"pull", "up"}, "pull up", "drag the front-most list with a load-more footer past its end and let go",
               0, [](Runner& r, const Command&) { return pull(r.driver(), PullDirection::Up); }));
    finger(add(table, {"scroll"}, "scroll \"TEXT\"",
               "drag the front-most list a screen at a time until what shows TEXT (a title, text, placeholder or "
               "image name) is wholly in sight",
               1, [](Runner& r, const Command& c) { return scrollToText(r.driver(), c.args[0]); }));
    finger(add(table, {"wheel"}, "wheel N \"TEXT\"",
               "turn the N-th wheel from the left of the front-most picker to the row showing TEXT, as a flick "
               "would (the wheels right of it follow)",
               2, [](Runner& r, const Command& c) {
                   return turnWheel(r.driver(), static_cast<int>(std::stoul(c.args[0])), c.args[1]);
               }))
        .check = checkWheel;
    add(table, {"alert"}, "alert \"BUTTON\"", "press a button of the alert or action sheet on top", 1,
        [](Runner& r, const Command& c) -> Failure {
            auto outcome = r.driver().pressAlertButton(c.args[0]);
            if (!outcome) return "alert " + inQuotes(c.args[0]) + ": " + outcome.reason();
            return std::nullopt;
        });
    {
        auto& wait = add(table, {"wait"}, "wait SECONDS", "let SECONDS more pass: timers fire in order, replies are awaited",
                         1, [](Runner& r, const Command& c) -> Failure {
                             // parseSeconds cannot fail here, because checkWait has already
                             // accepted the same text.
                             r.pass(*parseSeconds(c.args[0]));
                             return std::nullopt;
                         });
        wait.check = checkWait;
        wait.thenShortly = false;
    }
    reads(add(table, {"expect"}, "expect \"TEXT\"", "fail unless the screen shows TEXT", 1,
              [](Runner& r, const Command& c) -> Failure {
                  // The test is a plain substring search of the printed screen text.
                  if (r.dump().find(c.args[0]) == std::string::npos) return "expected " + inQuotes(c.args[0]) + " on the screen";
                  return std::nullopt;
              }),
          false);
    reads(add(table, {"help"}, "help", "this list", 0,
              [](Runner& r, const Command&) -> Failure {
                  r.out() << helpText() << r.helpNote();
                  r.out().flush();
                  return std::nullopt;
              }),
          false);
    auto& quit = add(table, {"quit"}, "quit", "end the session", 0, [](Runner&, const Command&) -> Failure { return std::nullopt; });
    reads(quit, false);
    // quit reads like the other read-only commands and also ends the session.
    quit.stops = true;
    return table;
}

// Every name word must equal the next unquoted word, in order; `"tap" x` does not match tap.
bool nameMatches(const CommandSpec& spec, const std::vector<Word>& words) {
    if (words.size() < spec.name.size()) return false;
    for (std::size_t i = 0; i < spec.name.size(); ++i) {
        if (words[i].quoted || words[i].text != spec.name[i]) return false;
    }
    return true;
}

}  // namespace

std::string CommandSpec::nameText() const {
    std::string out;
    for (const auto& word : name) out += (out.empty() ? "" : " ") + word;
    return out;
}

const std::vector<CommandSpec>& commandTable() {
    // Built once, on first use; every later call returns the same table.
    static const std::vector<CommandSpec> table = makeTable();
    return table;
}

// Accepts digits with at most one dot and at least one digit: "1.5", ".5" and "3." pass, while
// ".", "-1" and "1e3" fail. A run of digits long enough to overflow to infinity is refused by the
// isfinite check.
std::optional<double> parseSeconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    bool dot = false, digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    double value = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

ParsedLine parseLine(const std::string& line) {
    ParsedLine parsed;
    std::vector<Word> words;
    std::string written;
    if (!tokenize(line, words, written, parsed.error)) return parsed;
    if (words.empty()) return parsed;
    const CommandSpec* spec = nullptr;
    // The longest matching name wins; among names of equal length, the first in the table is kept.
    for (const auto& entry : commandTable()) {
        if (nameMatches(entry, words) && (!spec || entry.name.size() > spec->name.size())) spec = &entry;
    }
    if (!spec) {
        std::vector<std::string> kin;
        for (const auto& entry : commandTable()) {
            // Entries sharing the first word are offered: `swipe up` gets "did you mean swipe left
            // or swipe right".
            if (!words.front().quoted && entry.name.front() == words.front().text) kin.push_back(entry.nameText());
        }
        if (kin.empty()) {
            parsed.error = "unknown command \"" + words.front().text + "\"";
        } else {
            parsed.error = "unknown command \"" + written + "\"; did you mean ";
            for (std::size_t i = 0; i < kin.size(); ++i) parsed.error += (i ? " or " : "") + kin[i];
        }
        return parsed;
    }
    // Example: `wheel 1 "May"` has three words and a one-word name, so given is 2.
    std::size_t given = words.size() - spec->name.size();
    if (given < spec->minArgs || given > spec->maxArgs) {
        std::string count = std::to_string(spec->minArgs);
        if (spec->maxArgs != spec->minArgs) count += " to " + std::to_string(spec->maxArgs);
        bool one = spec->minArgs == 1 && spec->maxArgs == 1;
        parsed.error = spec->nameText() + " takes " + count + " argument" + (one ? "" : "s") + ": " + spec->syntax;
        // The quoting hint appears only when there are too many arguments and the command takes at
        // least one.
        if (given > spec->maxArgs && spec->maxArgs > 0) parsed.error += "; a text with spaces goes in quotes";
        return parsed;
    }
    Command command;
    command.spec = spec;
    // Arguments are the word texts alone; whether they were quoted is dropped here.
    for (std::size_t i = spec->name.size(); i < words.size(); ++i) command.args.push_back(words[i].text);
    command.written = written;
    if (spec->check) {
        if (auto problem = spec->check(command.args); !problem.empty()) {
            parsed.error = problem;
            return parsed;
        }
    }
    parsed.command = std::move(command);
    return parsed;
}

std::string helpText() {
    std::size_t width = 0;
    // Syntax columns are padded to the longest syntax plus two spaces, so every help text starts
    // in the same column.
    for (const auto& spec : commandTable()) width = std::max(width, spec.syntax.size());
    std::string out = "commands:\n";
    for (const auto& spec : commandTable()) {
        out += "  " + spec.syntax + std::string(width - spec.syntax.size() + 2, ' ') + spec.help + "\n";
    }
    out +=
        "In a script (or piped input) the clock is the app's own: 1 s passes before each command that acts\n"
        "(all but show, expect, help and quit), and wait N lets N s more pass. Each command settles before\n"
        "the screen is printed: replies are awaited, and what it sets off a moment later (animations, short\n"
        "delays, the map's answers) runs too. A terminal session runs in real time. While an alert or action\n"
        "sheet is up, only alert (or a tap on its button), wait and the reads are taken; a finger waits for\n"
        "a HUD message that hides by itself. A refused command ends a script with exit status 1.\n";
    return out;
}

}  // namespace cli
