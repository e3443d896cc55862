/*
 * Gives each GIF HUD test a fresh environment whose resources come from a bundle built in the
 * test's temp directory: default.gif and Info.plist are copied in, and tall.gif is written from
 * tallGif. configure fills the environment's options so resources are read from that bundle. SetUp
 * then sends UI misuse diagnostics into a list, makes a key window unless withWindow was cleared
 * first, and creates the driver. TearDown frees the driver and window before fails the test if any
 * misuse was reported.
 */
#pragma once
// A fresh environment with a 375 × 667 key window, a driver, and a bundle of its own: the app's
// "default.gif" plus "tall.gif", a GIF 200 px high made here.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/environment.h"
#include "platform/testing/driver.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/geometry.h"
#include "support/image_fixtures.h"

namespace gifhudtest {

using platform::Rect;
using platform::Size;
namespace ui = platform::ui;
namespace pt = platform::testing;

// A 4 × 200 GIF of two frames, each of them all one palette index, with a 10 cs delay on each. The
// tests rely only on its 200 px height, against default.gif's 40.
inline std::vector<std::uint8_t> tallGif() {
    testsupport::GifDescription gif;
    gif.width = 4;
    gif.height = 200;
    gif.palette = {0xff0000, 0x0000ff};
    gif.frames = {std::vector<std::uint8_t>(4 * 200, 0), std::vector<std::uint8_t>(4 * 200, 1)};
    gif.delaysCs = {10, 10};
    return testsupport::makeGif(gif);
}

class GifHudTest : public testsupport::EnvironmentTest {
protected:
    // Tests without a window say so before SetUp.
    bool withWindow = true;

    // Copies overwrite existing files, so a reused directory still gets fresh copies. An ASSERT in
    // a void function returns early, so if tall.gif cannot be opened, resourcesDir is never set.
    void configure(platform::Environment::Options& options) override {
        const auto bundle = tempDir() / "bundle";
        std::filesystem::create_directories(bundle);
        for (const char* name : {"default.gif", "Info.plist"}) {
            std::filesystem::copy_file(testsupport::resourcesDir() / name, bundle / name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        const auto bytes = tallGif();
        std::FILE* file = std::fopen((bundle / "tall.gif").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        options.resourcesDir = bundle;
    }

    void SetUp() override {
        EnvironmentTest::SetUp();
        // The handler captures this, so every misuse report lands in misuse, which TearDown
        // checks.
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        if (withWindow) {
            window = ui::make<ui::Window>();
            window->makeKeyAndVisible();
        }
        driver = std::make_unique<pt::Driver>(environment());
    }
    void TearDown() override {
        driver.reset();
        window.reset();
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only when the list is non-empty.
        EXPECT_TRUE(misuse.empty()) << misuse.front();
        EnvironmentTest::TearDown();
    }

    // The parent keeps the view as a subview, and the caller gets a shared pointer to the same
    // view.
    template <class T = ui::View>
    std::shared_ptr<T> addView(const std::shared_ptr<ui::View>& parent, Rect frame) {
        auto view = ui::make<T>();
        view->setFrame(frame);
        parent->addSubview(view);
        return view;
    }

    std::shared_ptr<ui::Window> window;
    std::unique_ptr<pt::Driver> driver;
    std::vector<std::string> misuse;
};

}  // namespace gifhudtest
