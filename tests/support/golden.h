#pragma once
// Golden dumps: a text a test produces (a screen's render with frames, mostly) kept in a file under
// tests/golden/ and compared on every run, so a screen's layout, texts, images and states are
// checked whole and a change shows as a diff.
//
//   EXPECT_TRUE(matchesGolden(platform::testing::render(window, {.frames = true}), "signed_out"));
//   EXPECT_TRUE(screenMatchesGolden("signed_out"));   // in a ScreenTest: the same for its window
//   EXPECT_TRUE(screenMatchesGolden("empty", kStyled));  // ... with each view's colours, fonts, radii
//
// - The file is named by the running test: tests/golden/<Suite>/<Test>.txt, or
//   tests/golden/<Suite>/<Test>.<state>.txt for one of several states it checks ("signed_out",
//   "filled", "error": letters, digits, '_' and '-'). A state is checked once per test.
// - A mismatch fails the test with a unified diff from the file ("-") to what the test saw ("+");
//   a missing file fails with the whole text.
// - UPDATE_GOLDEN=1 in the environment writes what the tests see into their files instead (only
//   files whose text changed are touched), and the tests pass; review the change with `git diff
//   tests/golden` before committing it. The source folder comes from the build (SOURCE_DIR).
//
// A golden shows how a state looks; where the look (colours, fonts, radii, hidden parts) is what a
// test checks, its golden carries the style (kStyled) instead of value-by-value assertions beside it.
// What a tap sends, stores, posts or shows next, a layout made only once, and a look that changes on
// an event stay in named behaviour tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/renderer.h"

namespace testsupport {

// A golden render with each view's looks after its frame (colours, fonts, radii, borders, alpha) and
// hidden views shown, marked: for a state whose look is what the test checks.
inline constexpr platform::testing::RenderOptions kStyled{.frames = true, .style = true};

// The golden file of the running test for `state` (see above).
std::filesystem::path goldenPath(const std::string& state = "");
// Compares `actual` with the running test's golden file for `state`, or writes it (UPDATE_GOLDEN=1).
::testing::AssertionResult matchesGolden(const std::string& actual, const std::string& state = "");

}  // namespace testsupport
