/*
 * Gives the container tests a shared fixture. JournalScreen controllers append "Name:event"
 * strings to one Journal, so a test can assert the exact order of lifecycle calls across several
 * screens. ContainersTest shows a key, visible window in SetUp and routes Diagnostics misuse
 * reports into the misuse vector, where refusals become checkable strings. Tests usually show a
 * root, act, pump, and then take the journal.
 */
#pragma once
// Screens that write their lifecycle calls into a shared journal, and a fixture with a visible
// 375 × 667 window whose misuse reports are collected instead of failing the process.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/diagnostics.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"

namespace uitest {

using platform::Rect;
namespace ui = platform::ui;

struct Journal {
    std::vector<std::string> entries;
    void add(std::string entry) { entries.push_back(std::move(entry)); }
    // What was written since the last take.
    std::vector<std::string> take() {
        auto taken = std::move(entries);
        // A moved-from vector is valid but unspecified, so clearing it guarantees the next take
        // starts from nothing.
        entries.clear();
        return taken;
    }
};

// Counts its layout passes.
class CountingView : public ui::View {
public:
    using View::View;
    void layoutSubviews() override {
        View::layoutSubviews();
        // Counts after the base pass, so a screen can tell whether layout ran before didAppear.
        ++layouts;
    }
    int layouts = 0;
};

class JournalScreen : public ui::ViewController {
public:
    JournalScreen(std::string name, std::shared_ptr<Journal> journal)
        : name_(std::move(name)), journal_(std::move(journal)) {}
    std::string className() const override { return name_; }

    // The loaded view spans the main screen's bounds, which is why the frame seen in willAppear is
    // still the full 375 × 667.
    void loadView() override { setView(ui::make<CountingView>(ui::Screen::main().bounds())); }
    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override {
        note("willAppear");
        frameAtWillAppear = view()->frame();
    }
    void viewDidAppear(bool) override {
        note("didAppear");
        frameAtDidAppear = view()->frame();
        // The static_cast relies on loadView having installed a CountingView.
        layoutsAtDidAppear = static_cast<CountingView&>(*view()).layouts;
    }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void didReceiveMemoryWarning() override { note("memoryWarning"); }

    Rect frameAtWillAppear;
    Rect frameAtDidAppear;
    // -1 means didAppear has not run yet.
    int layoutsAtDidAppear = -1;

private:
    void note(const std::string& what) { journal_->add(name_ + ":" + what); }
    std::string name_;
    std::shared_ptr<Journal> journal_;
};

class ContainersTest : public testsupport::EnvironmentTest {
protected:
    void SetUp() override {
        EnvironmentTest::SetUp();
        // Each misuse report is appended to misuse. Tests clear the vector between cases when they
        // count reports.
        environment().get<ui::Diagnostics>().setHandler([this](const std::string& m) { misuse.push_back(m); });
        window = ui::make<ui::Window>();
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Releases the window first, while the environment from the base class is still in place.
        window.reset();
        EnvironmentTest::TearDown();
    }

    std::shared_ptr<JournalScreen> screen(const std::string& name) {
        // Every screen made here writes into the fixture's single journal.
        return ui::make<JournalScreen>(name, journal);
    }
    // Installs the root and lets its appearance end; the journal starts empty.
    void showRoot(const std::shared_ptr<ui::ViewController>& root) {
        window->setRootViewController(root);
        pump();
        journal->take();
    }
    bool misuseMentions(const std::string& fragment) const {
        for (auto& m : misuse) {
            // Matches a substring, so a test can check one phrase without knowing the whole
            // message.
            if (m.find(fragment) != std::string::npos) return true;
        }
        return false;
    }

    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::vector<std::string> misuse;
    std::shared_ptr<ui::Window> window;
};

}  // namespace uitest
