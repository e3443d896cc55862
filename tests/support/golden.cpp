/*
 * Compares a test's text output with a file named after the running GoogleTest suite, test and
 * optional state, or rewrites that file when UPDATE_GOLDEN is set. matchesGolden checks the
 * state's spelling, records it with a listener that forgets states at each test start, reads the
 * file in binary, then either writes it or compares it. A mismatch is reported as a unified diff
 * of both texts split into lines.
 */
#include "support/golden.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

// Any non-empty value other than "0" turns updating on: "1" or "yes" do, while "0" or an empty
// value do not.
bool updating() {
    const char* value = std::getenv("UPDATE_GOLDEN");
    return value && *value && std::string(value) != "0";
}

// Suite and test names of parameterised tests carry '/'; a file name must not.
std::string fileSafe(std::string name) {
    // Example: the suite "Sizes/LayoutTest" becomes the folder "Sizes_LayoutTest".
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

// The empty state, the default, passes and gives a file name without a state part.
bool validState(const std::string& state) {
    for (char c : state) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The states checked so far by the running test; emptied as each test starts.
class CheckedStates : public ::testing::EmptyTestEventListener {
public:
    // Created and appended to GoogleTest's listeners on the first call; every later call returns
    // the same listener.
    static CheckedStates& instance() {
        static CheckedStates* states = [] {
            auto* made = new CheckedStates;
            // The listener list owns it from here on.
            ::testing::UnitTest::GetInstance()->listeners().Append(made);
            return made;
        }();
        return *states;
    }
    // False when the state was already inserted since the current test started.
    bool firstCheck(const std::string& state) { return checked_.insert(state).second; }
    void OnTestStart(const ::testing::TestInfo&) override { checked_.clear(); }

private:
    std::set<std::string> checked_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Falls back to the full path when no relative form exists, so messages still name the file.
std::filesystem::path relativeToSource(const std::filesystem::path& path) {
    std::error_code ec;
    auto relative = std::filesystem::relative(path, SOURCE_DIR, ec);
    return ec || relative.empty() ? path : relative;
}

}  // namespace

// Outside a running test, both the folder and the file are named "NoTest".
std::filesystem::path goldenPath(const std::string& state) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string suite = test ? fileSafe(test->test_suite_name()) : "NoTest";
    std::string name = test ? fileSafe(test->name()) : "NoTest";
    if (!state.empty()) name += "." + state;
    return std::filesystem::path(SOURCE_DIR) / "tests" / "golden" / suite / (name + ".txt");
}

::testing::AssertionResult matchesGolden(const std::string& actual, const std::string& state) {
    if (!validState(state)) {
        return ::testing::AssertionFailure() << "golden state \"" << state
                                             << "\": use letters, digits, '_' and '-' only";
    }
    // The state is recorded before the file is read, so checking it twice in one test fails in
    // update mode too.
    if (!CheckedStates::instance().firstCheck(state)) {
        return ::testing::AssertionFailure() << "golden state \"" << state << "\" checked twice in one test: "
                                             << "name each state";
    }
    const auto path = goldenPath(state);
    const auto shownPath = relativeToSource(path).string();

    std::optional<std::string> expected;
    // A file that cannot be opened leaves expected empty; the update branch treats that as
    // changed, the compare branch as missing.
    if (std::ifstream in{path, std::ios::binary}) {
        std::ostringstream text;
        text << in.rdbuf();
        expected = text.str();
    }

    if (updating()) {
        if (expected != actual) {
            std::error_code ec;
            // A failed directory creation is not reported on its own; the write below then fails
            // and that is reported.
            std::filesystem::create_directories(path.parent_path(), ec);
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << actual;
            out.close();
            if (!out) return ::testing::AssertionFailure() << "could not write " << shownPath;
            std::cout << "[ golden   ] wrote " << shownPath << "\n";
        }
        return ::testing::AssertionSuccess();
    }
    if (!expected) {
        return ::testing::AssertionFailure() << "no golden file " << shownPath
                                             << " (UPDATE_GOLDEN=1 writes it); the test saw:\n"
                                             << actual;
    }
    if (*expected == actual) return ::testing::AssertionSuccess();
    std::string diff = ::testing::internal::edit_distance::CreateUnifiedDiff(lines(*expected), lines(actual));
    // getline drops line ends, so "a\r\n" against "a\n", or "a" against "a\n", yields no diff
    // lines, and this message is shown instead.
    if (diff.empty()) diff = "(the lines are the same; the line ends differ)\n";
    return ::testing::AssertionFailure() << "differs from " << shownPath << " (UPDATE_GOLDEN=1 rewrites it):\n"
                                         << "--- " << shownPath << "\n+++ what the test saw\n"
                                         << diff;
}

}  // namespace testsupport
