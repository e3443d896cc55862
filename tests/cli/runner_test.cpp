// The text driver's runner on a small screen of its own: commands settle (replies awaited, timers due
// now run), the script's clock keeps a person's pace and moves without real waiting, and taps and
// swipes go where a finger would.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/commands.h"
#include "cli/runner.h"
#include "cli/session.h"
#include "foundation/shell/guide_view_controller.h"
#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/net/http_client.h"
#include "platform/services/image_picker.h"
#include "platform/ui/alert.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/wheel_picker.h"
#include "support/fake_server.h"
#include "support/image_fixtures.h"
#include "support/planted.h"
#include "support/screen_fixture.h"

namespace {

namespace ui = platform::ui;
using ::testing::HasSubstr;
using ::testing::Not;
using platform::Rect;
using testsupport::Answer;
using testsupport::Millis;

// A bare view controller; its class name "TestScreen" is what dumps and notes show for it.
class Screen : public ui::ViewController {
public:
    std::string className() const override { return "TestScreen"; }
};

// Runs commands through cli::Runner against a window whose root is a fresh `Screen`; the window,
// environment and driver come from testsupport::ScreenTest.
class RunnerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override {
        // The root controller is in place before the runner is made, and the first settle lets the
        // initial screen finish before any test command runs.
        ScreenTest::SetUp();
        screen = ui::make<Screen>();
        window->setRootViewController(screen);
        runner = std::make_unique<cli::Runner>(environment(), output);
        runner->settle();
    }
    // Drops what this fixture holds, the runner before the screen it was built around.
    void releaseHeld() override {
        runner.reset();
        screen.reset();
    }

    // Frames are in the parent's coordinates; with no parent the view goes on the screen's root
    // view.
    template <class T>
    std::shared_ptr<T> add(Rect frame, std::shared_ptr<ui::View> parent = nullptr) {
        auto view = ui::make<T>();
        view->setFrame(frame);
        (parent ? parent : screen->view())->addSubview(view);
        return view;
    }
    std::shared_ptr<ui::Button> button(const std::string& title, Rect frame, std::function<void()> action) {
        auto b = add<ui::Button>(frame);
        b->setTitle(title);
        // `action` is copied into the handler, so the caller's function object may go out of
        // scope.
        b->addAction(ui::ControlEvent::TouchUpInside, [action](ui::Control&) { action(); });
        return b;
    }
    std::shared_ptr<ui::Label> label(const std::string& text, Rect frame, std::shared_ptr<ui::View> parent = nullptr) {
        auto l = add<ui::Label>(frame, std::move(parent));
        l->setText(text);
        return l;
    }

    // Runs one line as the script would; the failure's text, or "" when it did what it says.
    std::string run(const std::string& line) {
        auto parsed = cli::parseLine(line);
        EXPECT_EQ(parsed.error, "") << line;
        if (!parsed.command) return "no command";
        // Emptied before each run so `output` holds only what this command printed.
        output.str("");
        auto step = runner->run(*parsed.command);
        return step.failure.value_or("");
    }

    // `then` runs whatever the result, so a chain of posts continues even when a request fails.
    void post(const std::string& path, std::function<void()> then) {
        platform::HttpRequest request;
        request.method = platform::HttpMethod::Post;
        request.url = server.url(path);
        environment().get<platform::HttpClient>().send(request, [then](const platform::HttpResult&) { then(); });
    }

    // The environment's clock, which the runner moves, read in seconds.
    double now() { return platform::microsToSeconds(environment().clock().now()); }

    testsupport::FakeServer server;
    std::shared_ptr<Screen> screen;
    std::ostringstream output;
    std::unique_ptr<cli::Runner> runner;
};

// ---- Settling and the clock --------------------------------------------------------------------------

TEST_F(RunnerTest, ACommandEndsOnlyOnceTheRepliesItCausedHaveArrived) {
    // The second request is sent only from the first's reply, so the tap can end only after 300 ms
    // and then 100 ms more of real replies, which the printed label "第二个回复" and no transfers in
    // flight prove.
    server.setDefault("/first", Answer::json("{}").delayed(Millis(300)));
    server.setDefault("/second", Answer::json("{}").delayed(Millis(100)));
    auto status = label("等待", {20, 300, 300, 30});
    button("发送", {20, 100, 100, 40}, [&] {
        post("/first", [&] {
            status->setText("第一个回复");
            post("/second", [&] { status->setText("第二个回复"); });
        });
    });

    EXPECT_EQ(run("tap 发送"), "");
    EXPECT_EQ(environment().get<platform::HttpClient>().transfersInFlight(), 0u);
    EXPECT_THAT(output.str(), HasSubstr("--- tap 发送\n"));
    EXPECT_THAT(output.str(), HasSubstr("Label \"第二个回复\""));
}

TEST_F(RunnerTest, ACommandPrintsTheEndTheClientGivesATransferItSetOffEvenOnASlowMachine) {
    // A host that takes the connection and never answers: the client ends the transfer at its limit,
    // counted from the send.
    environment().settings().set(platform::kHttpOverallLimitSetting, "0.5");
    server.setDefault("/link", Answer::json("{}").delayed(Millis(100)));
    // The page's reply is never given, so only the client's limit can end that transfer.
    server.setDefault("/page", Answer::json("{}").heldUntilRelease());
    // The runner's steady clock is the client's, and a second more once the turn below has run: that
    // turn took a slow machine twice the limit before it sent the page's request.
    // Twice the limit: the margin's case. Three seconds: past the limit and the margin counted from
    // the command's start, so only the page request's own limit, counted from its send, covers it.
    auto slowness = std::make_shared<std::chrono::steady_clock::duration>(0);
    // The runner reads this clock; the shared duration lets the reply handler below push it ahead
    // after the runner has started the command.
    runner->setSteadyClock([slowness] { return std::chrono::steady_clock::now() + *slowness; });
    std::chrono::steady_clock::duration turn{};
    auto status = label("加载中", {20, 300, 300, 30});
    button("打开", {20, 100, 100, 40}, [&] {
        // The page's address comes in a reply, while the command settles.
        post("/link", [&] {
            *slowness += turn;
            platform::HttpRequest request;
            request.url = server.url("/page");
            environment().get<platform::HttpClient>().send(request, [&](const platform::HttpResult& result) {
                status->setText(result.ok() ? "已加载" : "重新加载");
            });
        });
    });

    // 1 s is twice the 0.5 s limit; 3 s lies past the limit and the margin from the command's
    // start, so only the page's own limit, counted from its send, can still be waited for.
    for (auto slow : {std::chrono::seconds(1), std::chrono::seconds(3)}) {
        SCOPED_TRACE(slow.count());
        turn = slow;
        // Reset so each pass must print the failure text anew rather than find the previous
        // pass's.
        status->setText("加载中");
        EXPECT_EQ(run("tap 打开"), "");
        EXPECT_EQ(environment().get<platform::HttpClient>().transfersInFlight(), 0u);
        // "重新加载" is the failed branch: the runner waited for the client to end the transfer and
        // printed that end.
        EXPECT_THAT(output.str(), HasSubstr("Label \"重新加载\""));
    }
}

TEST_F(RunnerTest, ACommandPrintsTheEndTheClientHandsOverAfterTheLimitOnABusyMachine) {
    // The client ends the transfer at its limit from the send; its thread must then wake, take the
    // transfer out and hand the end over. Here that hand-over comes a second late as the runner sees it:
    // its clock runs a second ahead from the moment it has taken the request's limit, as it would when
    // a busy machine gives the client's thread its turn only later. The limit alone is over by then.
    environment().settings().set(platform::kHttpOverallLimitSetting, "0.5");
    server.setDefault("/page", Answer::json("{}").heldUntilRelease());
    auto& http = environment().get<platform::HttpClient>();
    constexpr auto kLate = std::chrono::seconds(1);
    // A lateness within kTransferEndMargin: the hand-over comes after the limit but inside the
    // margin the runner allows, so it must still be waited for.
    static_assert(kLate < std::chrono::duration<double>(cli::Runner::kTransferEndMargin));
    std::uint64_t sentBefore = http.requestsSent();
    bool limitTaken = false;
    // Reads before the page request is sent give real time; the first read after it gives real
    // time too and fixes the limit; every later read is kLate ahead.
    runner->setSteadyClock([&] {
        const auto now = std::chrono::steady_clock::now();
        if (http.requestsSent() == sentBefore) return now;
        if (!limitTaken) {
            limitTaken = true;  // this read times the page's limit
            return now;
        }
        return now + kLate;
    });
    auto status = label("加载中", {20, 300, 300, 30});
    button("打开", {20, 100, 100, 40}, [&] {
        platform::HttpRequest request;
        request.url = server.url("/page");
        http.send(request, [&](const platform::HttpResult& result) {
            status->setText(result.ok() ? "已加载" : "重新加载");
        });
    });

    EXPECT_EQ(run("tap 打开"), "");
    // Proves the clock was read after the send, so the late readings really came into play.
    EXPECT_TRUE(limitTaken);
    EXPECT_EQ(http.transfersInFlight(), 0u);
    EXPECT_THAT(output.str(), HasSubstr("Label \"重新加载\""));
}

TEST_F(RunnerTest, WaitMovesTheScriptsClockInOrderWithoutWaitingInRealTime) {
    int left = 120;
    auto countdown = label("120s", {20, 100, 200, 30});
    std::vector<int> seen;
    // A repeating one-second timer that counts 120 down to 0 and then invalidates itself, like a
    // code-resend countdown.
    auto timer = environment().runLoop().scheduleTimer(1.0, true, [&](platform::Timer& t) {
        seen.push_back(--left);
        countdown->setText(left > 0 ? std::to_string(left) + "s" : "获取验证码");
        if (left == 0) t.invalidate();
    });
    double before = now();
    auto start = std::chrono::steady_clock::now();
    // The script's clock moves 125 s, but the timers are run without real waiting.
    EXPECT_EQ(run("wait 125"), "");
    std::chrono::duration<double> real = std::chrono::steady_clock::now() - start;

    // Waiting in real time would take 125 s; a minute leaves a busy machine room.
    EXPECT_LT(real.count(), 60.0) << "wait took real time";
    // A wait is an act, so it costs the pace on top of the 125 s it names.
    EXPECT_DOUBLE_EQ(now() - before, cli::Runner::kPace + 125);
    // Exactly 120 firings although more than 120 s passed: none after the timer invalidated
    // itself.
    ASSERT_EQ(seen.size(), 120u);
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 119 - static_cast<int>(i));
    EXPECT_THAT(output.str(), HasSubstr("Label \"获取验证码\""));
}

// Timers at 2 s and 2.5 s; the first sends a request answered 200 ms later in real time. The
// runner must wait for that reply before moving the clock past 2.5 s, so the reply comes between
// the two timers.
TEST_F(RunnerTest, WhatATimerSendsIsAnsweredBeforeTheNextTimerFires) {
    server.setDefault("/ping", Answer::json("{}").delayed(Millis(200)));
    std::vector<std::string> events;
    auto& loop = environment().runLoop();
    auto first = loop.postAfter(2, [&] {
        events.push_back("2 s");
        post("/ping", [&] { events.push_back("reply"); });
    });
    auto second = loop.postAfter(2.5, [&] { events.push_back("2.5 s"); });
    EXPECT_EQ(run("wait 3"), "");
    EXPECT_EQ(events, (std::vector<std::string>{"2 s", "reply", "2.5 s"}));
}

TEST_F(RunnerTest, EveryActGetsAPersonsSecondAndReadsLeaveTheClockAlone) {
    // A guard like the base screens': a second tap within 0.5 s is dropped.
    int taps = 0;
    // Far in the past, so the first tap passes the guard.
    double last = -10;
    button("计数", {20, 100, 100, 40}, [&] {
        if (now() - last < 0.5) return;
        last = now();
        ++taps;
    });
    // Two taps both pass the 0.5 s guard only because each act moves the clock by the runner's
    // pace.
    EXPECT_EQ(run("tap 计数"), "");
    EXPECT_EQ(run("tap 计数"), "");
    EXPECT_EQ(taps, 2);

    // show, expect and help only read, so the clock stays where it was; wait then adds the pace
    // and its 2 s.
    double before = now();
    EXPECT_EQ(run("show"), "");
    EXPECT_EQ(run("expect 计数"), "");
    EXPECT_EQ(run("help"), "");
    EXPECT_DOUBLE_EQ(now(), before);
    EXPECT_EQ(run("wait 2"), "");
    EXPECT_DOUBLE_EQ(now(), before + cli::Runner::kPace + 2);
}

// ---- Taps like a finger ------------------------------------------------------------------------------

TEST_F(RunnerTest, ATapOnATextLandsOnWhateverTakesTheTouchThere) {
    // A label under an untitled, clear button that covers it: the button takes the tap.
    int opened = 0;
    // The label occupies x 20–220, y 200–220; the untitled button covers x 10–270, y 195–225,
    // wholly over it.
    label("《用户注册协议》", {20, 200, 200, 20});
    auto cover = add<ui::Button>({10, 195, 260, 30});
    cover->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++opened; });
    EXPECT_EQ(run("tap 《用户注册协议》"), "");
    EXPECT_EQ(opened, 1);
    // No note is printed here, unlike the backdrop case below.
    EXPECT_THAT(output.str(), Not(HasSubstr("note:"))) << "the cover belongs with the label";
}

TEST_F(RunnerTest, ATapThatLandsOnABackdropActsAsTheFingerWouldAndSaysSo) {
    class Overlay : public ui::View {
    public:
        std::string className() const override { return "TestOverlay"; }
    };
    int rowTaps = 0, closed = 0;
    button("华东酒水批发城", {0, 200, 375, 44}, [&] { ++rowTaps; });
    // A full-screen overlay whose Control backdrop covers the row button, as a dropdown's dimmed
    // back does.
    auto overlay = add<Overlay>({0, 0, 375, 667});
    auto backdrop = add<ui::Control>({0, 0, 375, 667}, overlay);
    backdrop->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++closed; });
    // Settled so the overlay is laid out before the tap is aimed.
    runner->settle();

    // The tap goes where a finger at the row would land, the backdrop, and succeeds, with a note
    // naming what took it and the view it lies in.
    EXPECT_EQ(run("tap 华东酒水批发城"), "");
    EXPECT_EQ(rowTaps, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_THAT(output.str(), HasSubstr("--- tap 华东酒水批发城\nnote: tap \"华东酒水批发城\": lands on Control in "
                                        "TestOverlay, which took it\n"));
}

// The label is titled the same and sits above the form; the button with that title must take the
// tap.
TEST_F(RunnerTest, AControlTitledTheTextWinsOverALabelShowingIt) {
    int signedIn = 0;
    label("登录", {150, 20, 75, 20});  // a title above the form
    button("登录", {20, 400, 335, 44}, [&] { ++signedIn; });
    EXPECT_EQ(run("tap 登录"), "");
    EXPECT_EQ(signedIn, 1);
}

TEST_F(RunnerTest, ATextOutOfSightIsScrolledToFirst) {
    int entered = 0;
    // Three pages of 375 points; the button lies on the third, at content x 750, out of sight.
    auto pages = add<ui::ScrollView>({0, 0, 375, 667});
    pages->setPagingEnabled(true);
    pages->setContentSize({3 * 375, 667});
    auto last = add<ui::ImageView>({750, 0, 375, 667}, pages);
    last->setUserInteractionEnabled(true);
    auto enter = add<ui::Button>({100, 500, 175, 44}, last);
    enter->setTitle("立即体验");
    enter->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++entered; });
    EXPECT_EQ(run("tap 立即体验"), "");
    EXPECT_EQ(entered, 1);
    // 750 is two page widths: the runner paged to the third page before tapping.
    EXPECT_EQ(pages->contentOffset().x, 750);
}

TEST_F(RunnerTest, ARefusedTapNamesWhatIsThere) {
    struct Case {
        std::string name;
        std::function<void()> build;
        std::vector<std::string> says;
    };
    std::vector<Case> cases = {
        {"disabled button",
         [&] { button("注册", {20, 400, 335, 44}, [] {})->setEnabled(false); },
         {"tap \"注册\": Button \"注册\" is disabled"}},
        {"button whose touches are off",
         [&] { button("注册", {20, 400, 335, 44}, [] {})->setUserInteractionEnabled(false); },
         {"Button \"注册\" is touches off", "lands on", "which takes no touch"}},
        {"plain label", [&] { label("店铺说明", {20, 300, 200, 20}); }, {"Label \"店铺说明\"", "takes no touch"}},
        {"nothing with the text", [] {}, {"tap \"注册\": no view matches text \"注册\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty screen.
        for (auto& view : screen->view()->subviews()) view->removeFromSuperview();
        c.build();
        runner->settle();
        // Only the plain-label case looks for another text.
        std::string failure = run(c.name == "plain label" ? "tap 店铺说明" : "tap 注册");
        for (const auto& part : c.says) EXPECT_THAT(failure, HasSubstr(part));
    }
}

TEST_F(RunnerTest, ATapOnATextNoViewShowsNamesThePicturesAndControlsTheScreenShows) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<ui::ViewController>()> root;
        const char* line;
        std::string says;  // the whole refusal
    };
    // The first-launch guide: three pages of pictures, the button on the last, a page control, no text.
    auto guide = [] { return std::static_pointer_cast<ui::ViewController>(ui::make<NewGuderViewController>()); };
    const std::string guideShows =
        "the screen shows ImageView image=61, ImageView image=62, ImageView image=63, Button image=newGuder_Normal, "
        "PageControl";
    // A text no view shows: the refusal lists what the screen does show, pictures by image name
    // and controls by class, or "nothing".
    const Case cases[] = {
        {"the guide", guide, "tap 不存在的按钮",
         "tap \"不存在的按钮\": no view matches text \"不存在的按钮\"; " + guideShows},
        {"the guide, the N-th", guide, "tap 不存在的按钮 2",
         "tap \"不存在的按钮\" 2: no view matches text \"不存在的按钮\"; " + guideShows},
        {"an untitled button holding a picture, and a switch",
         [&] {
             auto own = ui::make<Screen>();
             add<ui::ImageView>({0, 0, 40, 40}, add<ui::Button>({20, 20, 40, 40}, own->view()))
                 ->setImageNamed("touxiang");
             add<ui::Switch>({20, 100, 51, 31}, own->view());
             return std::static_pointer_cast<ui::ViewController>(own);
         },
         "tap 个人中心",
         "tap \"个人中心\": no view matches text \"个人中心\"; the screen shows Button, ImageView image=touxiang, Switch"},
        {"a blank screen", [] { return std::static_pointer_cast<ui::ViewController>(ui::make<Screen>()); },
         "tap 个人中心", "tap \"个人中心\": no view matches text \"个人中心\"; the screen shows nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the root; the settle lets the new screen load before the tap.
        window->setRootViewController(c.root());
        runner->settle();
        EXPECT_EQ(run(c.line), c.says);
    }
}

// ---- What reaches the terminal ---------------------------------------------------------------------

TEST_F(RunnerTest, WhatAServerSendsReachesTheOutputEscapedInDumpsAndRefusals) {
    // A label holding terminal controls (clear screen, window title, bell, carriage return, cursor
    // moves) followed by text that would fake a HUD line.
    label("\x1b[2J\x1b]0;owned\x07昵称\r\x1b[1A\x1b[2KHUD: success 发货成功", {20, 100, 335, 30});
    EXPECT_EQ(run("show"), "");
    // The dump shows each control escaped as text.
    EXPECT_THAT(output.str(), HasSubstr("\\x1b[2J\\x1b]0;owned\\x07昵称\\r\\x1b[1A\\x1b[2KHUD: success"));
    // The refusal lists the screen too, and must escape the same way.
    auto failure = run("tap 确定");
    EXPECT_THAT(failure, HasSubstr("\\x1b[2J"));
    // Neither the dump nor the refusal may carry a raw ESC, CR or BEL.
    for (const std::string& text : {output.str(), failure}) {
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(text.find('\x07'), std::string::npos);
    }
}

// ---- Swipes ------------------------------------------------------------------------------------------

TEST_F(RunnerTest, SwipesTurnThePagesOfTheFrontMostSidewaysView) {
    auto pages = add<ui::ScrollView>({0, 0, 375, 667});
    pages->setPagingEnabled(true);
    pages->setContentSize({3 * 375, 667});
    // One label per page, at x 20, 395 and 770.
    for (int i = 0; i < 3; ++i) label("第" + std::to_string(i + 1) + "页", {375.0 * i + 20, 100, 200, 30}, pages);
    // The button sits in a picture on the third page.
    auto last = add<ui::ImageView>({750, 300, 375, 300}, pages);
    last->setUserInteractionEnabled(true);
    auto enter = add<ui::Button>({100, 100, 175, 44}, last);
    enter->setTitle("立即体验");
    runner->settle();

    EXPECT_EQ(run("show"), "");
    // A dump marks what lies on a page out of sight.
    EXPECT_THAT(output.str(), HasSubstr("(page 3) Button \"立即体验\""));
    EXPECT_EQ(run("swipe left"), "");
    EXPECT_THAT(output.str(), HasSubstr("Label \"第2页\""));
    EXPECT_EQ(run("swipe left"), "");
    EXPECT_THAT(output.str(), HasSubstr("Label \"第3页\""));
    // Once the third page shows, its button no longer carries a page mark.
    EXPECT_THAT(output.str(), Not(HasSubstr("(page 3)")));
    // A fourth swipe left has no page to go to and is refused.
    EXPECT_THAT(run("swipe left"), HasSubstr("already shows its last page"));
    EXPECT_EQ(run("swipe right"), "");
    // 375 is the second page: a swipe right turns back one page.
    EXPECT_EQ(pages->contentOffset().x, 375);
}

TEST_F(RunnerTest, ScrollBringsATextIntoTheWindowWhenTheListReachesPastIt) {
    // Moved down under a bar, the list's last 100 points lie below the window.
    auto list = add<ui::ScrollView>({0, 100, 375, 667});
    list->setContentSize({375, 1200});
    int sent = 0;
    // Content y 600 is 700 in the window, and its bottom at 740 is out of sight although inside
    // the list.
    auto send = add<ui::Button>({20, 600, 200, 40}, list);  // at 700 in the window
    send->setTitle("发货地址：");
    send->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++sent; });
    label("门牌号：", {20, 1100, 200, 30}, list);
    runner->settle();

    EXPECT_EQ(run("scroll 发货地址："), "");
    // The button's bottom in window coordinates lies within the window after the scroll.
    EXPECT_LE(send->convertRectTo(send->bounds(), nullptr).maxY(), 667);
    EXPECT_EQ(run("tap 发货地址："), "");
    EXPECT_EQ(sent, 1);
    // Straight to a tap, the row is brought into the window the same way.
    list->setContentOffset({0, 0});
    EXPECT_EQ(run("tap 发货地址："), "");
    EXPECT_EQ(sent, 2);
    // The list's very end never comes into the window: said so, not that nothing shows it.
    EXPECT_THAT(run("scroll 门牌号："), HasSubstr("Label \"门牌号：\" cannot be brought wholly into the window"));
}

TEST_F(RunnerTest, ASwipeWithNothingSidewaysIsRefused) {
    auto list = add<ui::ScrollView>({0, 0, 375, 667});
    // Content only as wide as the list: it scrolls up and down but not sideways.
    list->setContentSize({375, 2000});
    EXPECT_EQ(run("swipe left"), "swipe left: nothing on the screen scrolls sideways");
}

}  // namespace

// ---- Keys and picks ----------------------------------------------------------------------------------

namespace {

// Stands for the screen that opens a picker; keeps the edited image when there is one, else the
// original, and notes a cancel.
class PickHost : public platform::services::ImagePickerDelegate {
public:
    void imagePickerDidFinish(platform::services::ImagePicker&, const platform::services::PickedMedia& media) override {
        finished = media.editedImage ? media.editedImage : media.originalImage;
    }
    void imagePickerDidCancel(platform::services::ImagePicker&) override { cancelled = true; }
    platform::ImagePtr finished;
    bool cancelled = false;
};

}  // namespace

TEST_F(RunnerTest, KeysTypeIntoTheFocusedFieldEvenOffScreenAndAreEchoedAsDots) {
    // Before any field has the keyboard, keys are refused.
    EXPECT_THAT(run("keys 12"), HasSubstr("keys: no field has the keyboard"));
    // x 600 lies beyond the 375-point screen width: the field is out of sight.
    auto field = add<ui::TextField>({600, 50, 200, 50});  // outside the visible area
    std::vector<std::string> changes;
    field->addAction(ui::ControlEvent::EditingChanged, [&](ui::Control&) { changes.push_back(field->text()); });
    ASSERT_TRUE(field->becomeFirstResponder());
    auto parsed = cli::parseLine("keys 135790");
    ASSERT_TRUE(parsed.command);
    // The echo hides each typed character as a dot: six digits give six dots.
    EXPECT_EQ(runner->echo(*parsed.command), "keys ••••••");
    EXPECT_EQ(run("keys 135790"), "");
    EXPECT_EQ(field->text(), "135790");
    // One editing-changed event per character, as typing key by key gives.
    EXPECT_EQ(changes.size(), 6u) << "one character at a time";
    // The digits never reach the printed output.
    EXPECT_EQ(output.str().find("135790"), std::string::npos);
}

TEST_F(RunnerTest, WhatWasTypedOutOfSightShowsAsDotsInEveryMessage) {
    auto field = add<ui::TextField>({600, 50, 200, 50});  // the pay-password entry's place
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(run("keys 2468"), "");
    ASSERT_EQ(field->text(), "2468");
    auto failure = run("tap 确定");
    EXPECT_THAT(failure, HasSubstr("no view matches text \"确定\""));
    // The hidden field's text is listed as four dots, one per character typed.
    EXPECT_THAT(failure, HasSubstr("TextField \"••••\""));
    EXPECT_THAT(failure, Not(HasSubstr("2468")));
    // A type command's refusal lists the screen the same way.
    EXPECT_THAT(run("type 1 1357"), Not(HasSubstr("2468")));
    EXPECT_EQ(output.str().find("2468"), std::string::npos);
    // A field in sight shows what it shows.
    auto shown = add<ui::TextField>({20, 300, 200, 40});
    // This field lies within the window, so its text is shown unmasked.
    shown->setText("13800000001");
    EXPECT_THAT(run("tap 确定"), HasSubstr("TextField \"13800000001\""));
}

TEST_F(RunnerTest, PickNeedsAPickerAndAFileThatDecodes) {
    // With no picker presented, pick is refused.
    EXPECT_THAT(run("pick"), HasSubstr("pick: no image picker on the screen"));
    auto host = std::make_shared<PickHost>();
    // Presents a library picker that allows editing and settles so it is on screen before pick
    // runs.
    auto openPicker = [&] {
        auto picker = ui::make<platform::services::ImagePicker>();
        picker->setSource(platform::services::ImagePickerSource::PhotoLibrary);
        picker->setAllowsEditing(true);
        picker->setDelegate(host);
        screen->present(picker, false);
        runner->settle();
    };
    openPicker();
    const auto bad = std::filesystem::temp_directory_path() / "runner-test-not-a-photo.jpg";
    // Text bytes under a .jpg name: the pick must judge the content, not the name.
    std::ofstream(bad) << "not a photo";
    EXPECT_THAT(run("pick " + bad.string()), HasSubstr("not a JPEG or PNG file"));
    std::filesystem::remove(bad);
    // The failed pick cancels the picker and hands over no image.
    EXPECT_TRUE(host->cancelled);
    EXPECT_FALSE(host->finished);

    // Dismissed and settled before the second picker is presented.
    screen->dismiss(false);
    runner->settle();
    openPicker();
    // A pick with no file still finishes with an image, given as the edited square.
    EXPECT_EQ(run("pick"), "");
    ASSERT_TRUE(host->finished);
    EXPECT_EQ(host->finished->pixelWidth(), host->finished->pixelHeight()) << "the edited square";
    screen->dismiss(false);
    runner->settle();
}

// ---- What stands in the way, and what comes a moment later -------------------------------------------

TEST_F(RunnerTest, AnAlertOnTopRefusesEveryActUnderItAndSaysHowToAnswerIt) {
    int taps = 0;
    button("下一步", {20, 400, 335, 44}, [&] { ++taps; });
    auto field = add<ui::TextField>({20, 100, 335, 40});
    field->setPlaceholder("支付密码");
    auto list = add<ui::ScrollView>({0, 460, 375, 200});
    list->setContentSize({750, 400});
    ASSERT_TRUE(field->becomeFirstResponder());
    // An alert with "重试" as its cancel button and "忘记密码" as another, shown over a focused field.
    auto alert = ui::Alert::make("提示", "支付密码输入错误", {}, "重试", {"忘记密码"});
    alert->show();
    runner->settle();

    // Every act that reaches for the screen is refused while the alert is up, and the refusal
    // names the alert and the commands that answer it.
    for (const std::string line : {"tap 下一步", "tap 下一步 1", "type 支付密码 1", "keys 246810", "pick", "back", "tab 1",
                                   "swipe left", "pull down", "scroll 下一步", "wheel 1 x"}) {
        SCOPED_TRACE(line);
        const std::string failure = run(line);
        EXPECT_THAT(failure, HasSubstr(": alert \"提示\" \"支付密码输入错误\" is up and takes every touch; answer it "
                                       "first: alert \"重试\" or alert \"忘记密码\""));
        // The refusal of "keys 246810" must not carry the typed digits.
        EXPECT_THAT(failure, Not(HasSubstr("246810")));
    }
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(field->text(), "");
    // Reading the screen and waiting stay allowed.
    for (const std::string line : {"show", "wait 1", "expect 支付密码输入错误"}) EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(run("tap 重试"), "") << "its own buttons are what a finger reaches";
    // Answering the alert leaves no panel up.
    EXPECT_EQ(driver->currentPanel(), nullptr);
    // The field kept the keyboard through the alert, so keys reach it now.
    EXPECT_EQ(run("keys 246810"), "");
    EXPECT_EQ(field->text(), "246810");
}

TEST_F(RunnerTest, WhatAnActSetsOffAMomentLaterShowsInItsScreen) {
    auto& loop = environment().runLoop();
    auto status = label("注册", {20, 300, 300, 30});
    auto moving = label("弹出", {20, 500, 300, 30});
    std::vector<platform::TimerPtr> timers;
    // At 0.1 s the label and a HUD change, and a step posted then lands 0.3 s later, at 0.4 s; an
    // animation runs 0.25 s; a last change is posted for 1.2 s.
    button("注册", {20, 100, 100, 40}, [&] {
        timers.push_back(loop.postAfter(0.1, [&] {
            status->setText("已发送");
            environment().get<ui::ProgressHUD>().showSuccess("注册成功!");
            // A step of the step: still a moment after the act.
            timers.push_back(loop.postAfter(0.3, [&] { moving->setText("已弹出"); }));
        }));
        ui::animate(0.25, [&] { moving->setAlpha(0.5); });
        timers.push_back(loop.postAfter(1.2, [&] { status->setText("太晚"); }));
    });
    // Something that repeats (a GIF's frames) is not waited for.
    int frames = 0;
    // A 0.05 s repeating timer, which would never let the wait end were it counted.
    timers.push_back(loop.scheduleTimer(0.05, true, [&](platform::Timer&) { ++frames; }));

    const double before = now();
    EXPECT_EQ(run("tap 注册"), "");
    // The tap ends after its pace and 0.4 s, the last of the chained steps; the 1.2 s change is
    // not waited for.
    EXPECT_DOUBLE_EQ(now() - before, cli::Runner::kPace + 0.4);
    EXPECT_THAT(output.str(), HasSubstr("Label \"已发送\""));
    EXPECT_THAT(output.str(), HasSubstr("Label \"已弹出\""));
    EXPECT_THAT(output.str(), HasSubstr("HUD: success \"注册成功!\""));
    EXPECT_EQ(status->text(), "已发送");
    // What comes later comes in its time; wait lets its own time pass, no more.
    EXPECT_EQ(run("wait 0.2"), "");
    EXPECT_DOUBLE_EQ(now() - before, 2 * cli::Runner::kPace + 0.6);
    EXPECT_EQ(status->text(), "太晚");
    EXPECT_GT(frames, 0);
    // Stops the repeating timer and any step left, so nothing fires after the test.
    for (auto& timer : timers) timer->invalidate();
}

TEST_F(RunnerTest, AChainOfShortStepsIsFollowedForAWhileButNeverPastTheActsOwnMessage) {
    auto& loop = environment().runLoop();
    // Each step starts the next 0.4 s later, as the map's fix, search and geocode follow each other.
    int steps = 0;
    bool chaining = true;
    platform::TimerPtr pending;
    // Each step counts itself and, while `chaining` holds, posts the next 0.4 s later.
    std::function<void()> step = [&] {
        ++steps;
        if (chaining) pending = loop.postAfter(0.4, step);
    };
    button("定位", {20, 100, 100, 40}, [&] {
        environment().get<ui::ProgressHUD>().showSuccess("定位成功");  // hides after 1.7 s
        pending = loop.postAfter(0.4, step);
    });
    button("搜索", {20, 200, 100, 40}, [&] { pending = loop.postAfter(0.4, step); });

    double before = now();
    EXPECT_EQ(run("tap 定位"), "");
    // Steps at 0.4, 0.8, 1.2 and 1.6 s fall within the HUD's 1.7 s; the next, at 2.0 s, would come
    // after it has hidden, so the tap stops after four.
    EXPECT_EQ(steps, 4);
    EXPECT_DOUBLE_EQ(now() - before, cli::Runner::kPace + 1.6);
    EXPECT_THAT(output.str(), HasSubstr("HUD: success \"定位成功\""));
    // Drops the pending step so it does not run in the wait below.
    pending->invalidate();

    // Long enough for the HUD to hide, so the next tap has no message to follow.
    EXPECT_EQ(run("wait 2"), "");
    steps = 0;
    EXPECT_EQ(run("tap 搜索"), "");
    // With no message, the chain is followed only up to kShortlyLimit, one step per 0.4 s.
    EXPECT_EQ(steps, static_cast<int>(cli::Runner::kShortlyLimit / 0.4)) << "an endless chain is cut";
    // Both are needed: the flag stops steps from posting more, and the invalidate drops the one
    // pending.
    chaining = false;
    pending->invalidate();
}

TEST_F(RunnerTest, AFingerWaitsOutAMessageThatHidesItselfButNotASpinnerThatStays) {
    auto& hud = environment().get<ui::ProgressHUD>();
    // A clear mask: the HUD covers the screen but shows no dimming.
    hud.setDefaultMask(ui::ProgressHUD::Mask::Clear);
    int taps = 0;
    button("下一步", {20, 400, 335, 44}, [&] { ++taps; });
    auto list = add<ui::ScrollView>({0, 460, 375, 200});
    list->setContentSize({375, 800});
    label("门牌号：", {20, 700, 200, 30}, list);

    hud.showError("请输入手机号");  // 1.8 s, of which the pace takes 1
    // The tap waits the 0.8 s left of the HUD beyond the pace, says so in a note, and then reaches
    // the button.
    EXPECT_EQ(run("tap 下一步"), "");
    EXPECT_EQ(taps, 1);
    EXPECT_THAT(output.str(), HasSubstr("--- tap 下一步\nnote: waited 0.8 s for the progress HUD error (clear mask) "
                                        "\"请输入手机号\" to hide\n"));
    EXPECT_FALSE(hud.isVisible());

    hud.show();  // a spinner whose request is over: it stays
    // A HUD that does not hide itself is never waited out: the tap and the scroll are refused
    // naming it, and the button is not tapped.
    EXPECT_THAT(run("tap 下一步"), HasSubstr("blocked by progress HUD busy (clear mask)"));
    EXPECT_THAT(run("scroll 门牌号："), HasSubstr("blocked by progress HUD busy (clear mask)"));
    EXPECT_EQ(taps, 1);
    hud.dismiss();
}

namespace {

// Provinces and their cities; a turn of the first wheel reloads the second, as the region pickers do.
class Regions : public ui::WheelPickerDataSource, public ui::WheelPickerDelegate {
public:
    // Two provinces; the second wheel's rows depend on the first wheel's selected row.
    std::vector<std::pair<std::string, std::vector<std::string>>> tree = {{"浙江省", {"杭州市", "宁波市"}},
                                                                          {"上海市", {"上海市"}}};
    std::vector<std::string> chosen;

    int numberOfComponents(ui::WheelPicker&) override { return 2; }
    // Rows of the second wheel are the cities of the province selected on the first.
    int numberOfRows(ui::WheelPicker& picker, int component) override {
        if (component == 0) return static_cast<int>(tree.size());
        return static_cast<int>(tree[static_cast<std::size_t>(picker.selectedRow(0))].second.size());
    }
    std::optional<std::string> titleForRow(ui::WheelPicker& picker, int row, int component) override {
        if (component == 0) return tree[static_cast<std::size_t>(row)].first;
        return tree[static_cast<std::size_t>(picker.selectedRow(0))].second[static_cast<std::size_t>(row)];
    }
    // A turn of the first wheel resets the second wheel and reloads it from the new province;
    // every turn then records the two selected titles joined.
    void didSelectRow(ui::WheelPicker& picker, int, int component) override {
        if (component == 0) {
            picker.selectRow(0, 1);
            picker.reloadComponent(1);
        }
        chosen.push_back(picker.selectedTitle(0) + picker.selectedTitle(1));
    }
};

}  // namespace

TEST_F(RunnerTest, AWheelTurnsAsAFlickTurnsItAndTheWheelsRightOfItFollow) {
    // With no picker on the screen, the refusal says so.
    EXPECT_EQ(run("wheel 1 上海市"), "wheel 1 \"上海市\": no wheel picker on the screen");
    auto regions = std::make_shared<Regions>();
    auto picker = add<ui::WheelPicker>({0, 451, 375, 216});
    picker->setDataSource(regions);
    picker->setDelegate(regions);
    runner->settle();

    // The dump lists each wheel's rows with the selected one marked.
    EXPECT_EQ(run("wheel 2 宁波市"), "");
    EXPECT_THAT(output.str(), HasSubstr("  WheelPicker\n    wheel 1: \"浙江省\" selected | \"上海市\"\n"
                                        "    wheel 2: \"杭州市\" | \"宁波市\" selected\n"));
    EXPECT_EQ(run("wheel 1 上海市"), "");
    // After the province turns, the second wheel holds only that province's one city, already
    // selected.
    EXPECT_THAT(output.str(), HasSubstr("wheel 2: \"上海市\" selected\n"));
    // One entry per turn, each the two wheels' titles after it.
    EXPECT_EQ(regions->chosen, (std::vector<std::string>{"浙江省宁波市", "上海市上海市"}));

    // The reloaded wheel no longer holds "宁波市"; the refusal lists the rows it has.
    EXPECT_EQ(run("wheel 2 宁波市"), "wheel 2 \"宁波市\": no row shows it; its rows: \"上海市\"");
    EXPECT_EQ(run("wheel 3 黄浦区"), "wheel 3 \"黄浦区\": the picker has 2 wheels");
    // Refused turns record nothing.
    EXPECT_EQ(regions->chosen.size(), 2u);
}

TEST_F(RunnerTest, ARefusalNamesTheCommandThatWouldReachWhatWasMeant) {
    auto regions = std::make_shared<Regions>();
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* line;
        std::string says;  // the whole refusal
    };
    // A list 603 high; an inset below lets it scroll by that much more without holding more.
    auto list = [&](double contentHeight, double insetBelow = 0, double offset = 0) {
        auto view = add<ui::ScrollView>({0, 64, 375, 603});
        view->setContentSize({375, contentHeight});
        view->setContentInset({0, 0, insetBelow, 0});
        view->setContentOffset({0, offset});
        label("店铺名称：", {20, 20, 200, 30}, view);
    };
    // A hint to scroll is given only when the list's content goes on beyond what is in sight. 2000
    // high at offset 1397, which is 2000 − 603, is scrolled to its end with its top out of sight
    // and still gets it. Content of 603, or 300 with a 400 inset below, lies wholly in sight and
    // gets none; a wheel's row gets a wheel command instead.
    const Case cases[] = {
        {"a row of a picker's wheel",
         [&] {
             auto picker = add<ui::WheelPicker>({0, 451, 375, 216});
             picker->setDataSource(regions);
             picker->setDelegate(regions);
         },
         "tap 宁波市", "tap \"宁波市\": no view matches text \"宁波市\"; the screen shows nothing; it is a row of the picker's wheel 2: "
         "wheel 2 \"宁波市\""},
        {"a text beyond a list's fold", [&] { list(2000); }, "tap 门牌号：",
         "tap \"门牌号：\": no view matches text \"门牌号：\"; the screen shows Label \"店铺名称：\"; the list goes on out of "
         "sight: scroll \"门牌号：\" may reach it"},
        {"a field beyond a list's fold", [&] { list(2000); }, "type 请输入门牌号 3号楼",
         "type \"请输入门牌号\": no such text field on the screen; the list goes on out of sight: scroll \"请输入门牌号\" "
         "may reach it"},
        {"the N-th of a text beyond the fold", [&] { list(2000); }, "tap 门牌号： 2",
         "tap \"门牌号：\" 2: no view matches text \"门牌号：\"; the screen shows Label \"店铺名称：\"; the list goes on "
         "out of sight: scroll \"门牌号：\" may reach it"},
        {"a list scrolled to its end, its top out of sight", [&] { list(2000, 0, 1397); }, "tap 门牌号：",
         "tap \"门牌号：\": no view matches text \"门牌号：\"; the screen shows Label \"店铺名称：\"; the list goes on out "
         "of sight: scroll \"门牌号：\" may reach it"},
        {"a list wholly in sight", [&] { list(603); }, "type 请输入门牌号 3号楼",
         "type \"请输入门牌号\": no such text field on the screen"},
        {"a list that scrolls by its inset alone, wholly in sight", [&] { list(300, 400); }, "tap 门牌号：",
         "tap \"门牌号：\": no view matches text \"门牌号：\"; the screen shows Label \"店铺名称：\""},
        {"nothing that scrolls or turns", [] {}, "tap 宁波市",
         "tap \"宁波市\": no view matches text \"宁波市\"; the screen shows nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& view : screen->view()->subviews()) view->removeFromSuperview();
        c.build();
        runner->settle();
        EXPECT_EQ(run(c.line), c.says);
    }
}

TEST_F(RunnerTest, AtATerminalARefusalOnlySaysWhyAndQuitEndsWell) {
    int taps = 0;
    button("下一步", {20, 400, 335, 44}, [&] { ++taps; });
    const struct {
        const char* lines;
        int taps;
    } cases[] = {
        {"expect 不存在\ntap 不存在\nfrobnicate\ntap 下一步\nquit\ntap 下一步\n", 1},
        {"tap 不存在\ntap 下一步\n", 1},  // the input ends without quit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        taps = 0;
        std::istringstream in(c.lines);
        std::ostringstream err;
        // At a terminal, refusals and an unknown command do not change the exit status.
        EXPECT_EQ(cli::runTerminal(*runner, in, err), cli::kExitOk);
        // In the first case the tap after quit is never run, so one tap in both cases.
        EXPECT_EQ(taps, c.taps);
        // Each refusal is printed with the number of the input line that caused it.
        EXPECT_THAT(err.str(), HasSubstr("line 1: "));
        EXPECT_THAT(err.str(), HasSubstr("tap \"不存在\": no view matches"));
    }
}

namespace {

// Input that hands out one line a read, as a pipe does when the other end writes a line and waits,
// noting what had been printed at each read.
class LineByLine : public std::streambuf {
public:
    LineByLine(std::vector<std::string> lines, const std::ostringstream& printed)
        : lines_(std::move(lines)), printed_(printed) {}
    std::vector<std::string> printedAtRead;

protected:
    // Called only when the last line handed out is used up: snapshots what has been printed so
    // far, then hands out the next line with its newline, or end of input after the last.
    int_type underflow() override {
        if (next_ >= lines_.size()) return traits_type::eof();
        printedAtRead.push_back(printed_.str());
        current_ = lines_[next_++] + "\n";
        // The get area points into `current_`, a member, so it stays valid until the next
        // underflow replaces it.
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        // Returns the first character without consuming it, as underflow must.
        return traits_type::to_int_type(current_.front());
    }

private:
    std::vector<std::string> lines_;
    const std::ostringstream& printed_;
    std::size_t next_ = 0;
    std::string current_;
};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Counts matches that do not overlap, searching on from the end of each one.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

TEST_F(RunnerTest, OnAPipeEveryPrintEndsWithTheReadyLineBeforeTheNextLineIsRead) {
    button("下一步", {20, 400, 335, 44}, [] {});
    runner->settle();
    // Seven of these lines are read: the failing "expect 不存在" ends the pipe, so the last "show" is
    // not.
    LineByLine lines({"tap 下一步", "", "# a comment", "expect 下一步", "help", "show", "expect 不存在", "show"}, output);
    std::istream in(&lines);
    std::ostringstream err;
    // A refused expect ends the pipe with the failure status.
    EXPECT_EQ(cli::runPiped(*runner, in, err), cli::kExitFailure);
    // Before each line was read, what was printed ended with the marker: once before the first line
    // and once after each command, not for the blank and comment lines.
    const std::vector<std::size_t> markersAtRead = {1, 2, 2, 2, 3, 4, 5};
    ASSERT_EQ(lines.printedAtRead.size(), markersAtRead.size());
    for (std::size_t i = 0; i < markersAtRead.size(); ++i) {
        const std::string& printed = lines.printedAtRead[i];
        SCOPED_TRACE("read " + std::to_string(i));
        // Ten characters is the length of "--- ready\n".
        ASSERT_GE(printed.size(), 10u);
        EXPECT_EQ(printed.substr(printed.size() - 10), "--- ready\n");
        EXPECT_EQ(countOf(printed, "--- ready\n"), markersAtRead[i]);
    }
    // The refusal ends the pipe: no marker after its screen, and the line after it is never read.
    const std::string all = output.str();
    // Five markers: one before the first line and one after each of the four commands before the
    // refusal.
    EXPECT_EQ(countOf(all, "--- ready\n"), 5u);
    EXPECT_NE(all.substr(all.size() - 10), "--- ready\n");
    EXPECT_THAT(all, HasSubstr("--- tap 下一步\n"));
}

TEST_F(RunnerTest, PipedLinesRunOneByOneAndAMistakeEndsThemThere) {
    int taps = 0;
    button("下一步", {20, 400, 335, 44}, [&] { ++taps; });
    std::istringstream in("tap 下一步\n\n# a comment\ntap 下一步\nfrobnicate\ntap 下一步\n");
    std::ostringstream err;
    // An unknown command ends the pipe with the usage status; the tap after it never runs.
    EXPECT_EQ(cli::runPiped(*runner, in, err), cli::kExitUsage);
    EXPECT_EQ(taps, 2);
    // Line numbers count the blank and comment lines too.
    EXPECT_EQ(err.str(), "line 5: unknown command \"frobnicate\"\n");

    // The failing expect stops the pipe before the last tap: one tap more, not two.
    std::istringstream failing("tap 下一步\nexpect 不存在\ntap 下一步");
    EXPECT_EQ(cli::runPiped(*runner, failing, err), cli::kExitFailure);
    EXPECT_EQ(taps, 3);
    // A last line without a newline is still run, and a pipe that ends without a refusal exits
    // well.
    std::istringstream ended("tap 下一步");  // no newline after the last line
    EXPECT_EQ(cli::runPiped(*runner, ended, err), cli::kExitOk);
    EXPECT_EQ(taps, 4);
}

TEST_F(RunnerTest, APickOfWhatIsNoPictureToTakeSaysWhyNamingTheFile) {
    auto host = std::make_shared<PickHost>();
    const auto dir = tempDir();
    // 10000 × 10000 is 100000000 pixels, more than the 24000000 allowed: a small file that would
    // decode to far too much.
    const auto bomb = dir / "bomb.png";
    {
        auto bytes = testsupport::blankPng(10000, 10000);
        std::ofstream(bomb, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    struct Case {
        std::filesystem::path file;
        std::function<void()> make;
        const char* why;
    };
    // For the folder and the FIFO only the file's name is required in the reason.
    const Case cases[] = {
        {dir / "adir.png", [&] { testsupport::plant(testsupport::Planted::Folder, dir / "adir.png"); }, "adir.png"},
        {dir / "fifo.jpg", [&] { testsupport::plant(testsupport::Planted::Fifo, dir / "fifo.jpg"); }, "fifo.jpg"},
        {bomb, [] {}, "bomb.png is 10000 x 10000 pixels, more than the 24000000 pixels a picture may have"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        c.make();
        // Reset so each case must cancel the picker anew.
        host->cancelled = false;
        auto picker = ui::make<platform::services::ImagePicker>();
        picker->setDelegate(host);
        screen->present(picker, false);
        runner->settle();
        // The picker runs on main: a pick that blocked on the FIFO would hang here.
        const std::string failure = run("pick " + c.file.string());
        EXPECT_THAT(failure, HasSubstr("pick \"" + c.file.string() + "\": "));
        EXPECT_THAT(failure, HasSubstr(c.why));
        // Each refused pick cancels the picker rather than leaving it up.
        EXPECT_TRUE(host->cancelled);
        screen->dismiss(false);
        runner->settle();
    }
}
