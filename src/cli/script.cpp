/*
 * Turns one line of a script into a Command. tokenize splits the line into words, honouring double
 * quotes and a trailing # comment. parseLine then looks up the first word in a table of command
 * names, each with its exact argument count, and checks the arguments of tab and wait. A blank or
 * comment-only line gives neither a command nor an error; any other failure leaves the command
 * unset with a message in the result's error.
 */
#include "cli/script.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace cli {

namespace {

// Carriage return and line feed count as blanks, so a line read with its ending still splits
// cleanly.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Splits into words; false with a message for an unterminated quote or a bad escape.
bool tokenize(const std::string& line, std::vector<std::string>& words, std::string& written, std::string& error) {
    std::size_t i = 0;
    // firstStart and lastEnd bound `written`: the line from the first word's start to the last
    // word's end, without surrounding blanks or a comment.
    std::size_t lastEnd = 0;
    std::size_t firstStart = std::string::npos;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (firstStart == std::string::npos) firstStart = i;
        std::string word;
        bool quotedWord = false;
        while (i < line.size() && !isBlank(line[i])) {
            char c = line[i];
            // A '#' right after a word's characters ends the word and the line: "a#b" gives the
            // word "a".
            if (c == '#' ) break;
            // A quote may open mid-word, and the word goes on after it closes: a"b c"d is the one
            // word "ab cd".
            if (c == '"') {
                quotedWord = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    char q = line[i];
                    if (q == '\\') {
                        if (i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                            word += line[i + 1];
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
                    word += q;
                    ++i;
                }
                if (!closed) {
                    error = "unterminated quote";
                    return false;
                }
                // Continue rather than break: after the closing quote the same word runs on until
                // a blank.
                continue;
            }
            word += c;
            ++i;
        }
        // An empty quoted text "" still counts as a word, so an argument can be empty.
        if (!word.empty() || quotedWord) words.push_back(word);
        lastEnd = i;
        if (i < line.size() && line[i] == '#') break;
    }
    if (firstStart != std::string::npos) written = line.substr(firstStart, lastEnd - firstStart);
    return true;
}

bool parseDecimal(const std::string& text, double& out) {
    if (text.empty()) return false;
    bool dot = false, digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // Accepts "3", ".5" and "2." but not "." alone; a sign or exponent is refused, so no negative
    // wait gets through.
    if (!digit) return false;
    out = std::strtod(text.c_str(), nullptr);
    // A run of digits too long for a double becomes infinity and is refused here.
    return std::isfinite(out);
}

}  // namespace

ParsedLine parseLine(const std::string& line) {
    ParsedLine parsed;
    std::vector<std::string> words;
    std::string written;
    if (!tokenize(line, words, written, parsed.error)) return parsed;
    // A blank or comment-only line returns with neither a command nor an error.
    if (words.empty()) return parsed;
    static const std::map<std::string, std::pair<CommandKind, std::size_t>> table = {
        {"show", {CommandKind::Show, 0}},   {"tap", {CommandKind::Tap, 1}},     {"type", {CommandKind::Type, 2}},
        {"back", {CommandKind::Back, 0}},   {"tab", {CommandKind::Tab, 1}},     {"alert", {CommandKind::Alert, 1}},
        {"wait", {CommandKind::Wait, 1}},   {"expect", {CommandKind::Expect, 1}}, {"quit", {CommandKind::Quit, 0}},
        {"help", {CommandKind::Help, 0}},
    };
    auto it = table.find(words[0]);
    if (it == table.end()) {
        parsed.error = "unknown command \"" + words[0] + "\"";
        return parsed;
    }
    std::size_t expected = it->second.second;
    // Counts must match exactly; words is non-empty, so the subtraction cannot wrap. "tap" alone
    // gives "tap takes 1 argument".
    if (words.size() - 1 != expected) {
        parsed.error = words[0] + " takes " + std::to_string(expected) + " argument" + (expected == 1 ? "" : "s");
        return parsed;
    }
    Command command;
    command.kind = it->second.first;
    command.args.assign(words.begin() + 1, words.end());
    command.written = written;
    if (command.kind == CommandKind::Tab) {
        const std::string& n = command.args[0];
        // Exactly one character from '1' to '4', so "01" and "10" are refused; "3" gives tabIndex
        // 3.
        if (n.size() != 1 || n[0] < '1' || n[0] > '4') {
            parsed.error = "tab takes a number from 1 to 4";
            return parsed;
        }
        command.tabIndex = n[0] - '0';
    }
    if (command.kind == CommandKind::Wait && !parseDecimal(command.args[0], command.seconds)) {
        parsed.error = "wait takes a decimal number of seconds >= 0";
        return parsed;
    }
    parsed.command = std::move(command);
    return parsed;
}

}  // namespace cli
