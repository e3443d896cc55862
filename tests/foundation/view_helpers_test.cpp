// View, label, button, timer and bar-item helpers, the price label, and the console formats.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "foundation/helpers/bar_item_helpers.h"
#include "foundation/helpers/button_helpers.h"
#include "foundation/helpers/label_helpers.h"
#include "foundation/helpers/log_formats.h"
#include "foundation/helpers/timer_helpers.h"
#include "foundation/helpers/view_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/base/run_loop.h"
#include "platform/media/image.h"
#include "platform/testing/driver.h"
#include "platform/ui/bar_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/view.h"
#include "platform/ui/view_description.h"
#include "platform/ui/window.h"
#include "support/environment_fixture.h"
#include "support/image_fixtures.h"

namespace {

using json = nlohmann::ordered_json;
using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
namespace ui = platform::ui;

// Every test here uses the environment fixture's helpers: advance moves the run loop's clock,
// logLines reads what the log printed, and restartEnvironment swaps in a fresh environment that
// starts with nothing installed.
class ViewHelpersTest : public testsupport::EnvironmentTest {};

// ---- Frame accessors --------------------------------------------------------------------------------

TEST_F(ViewHelpersTest, EachFrameSetterChangesOnlyItsOwnValue) {
    using namespace UIViewExtension;
    // Each case pairs one setter with the whole frame expected afterwards, so a setter that also
    // moved another edge or dimension fails the comparison.
    struct Case {
        const char* what;
        std::function<void(ui::View&)> set;
        Rect expected;
    };
    const Rect start(10, 20, 100, 50);
    // The centre setters keep the size and move the origin: centerX 100 with width 100 gives x =
    // 100 − 50 = 50, and centerY 100 with height 50 gives y = 100 − 25 = 75.
    const std::vector<Case> cases = {
        {"x", [](ui::View& v) { setX(v, 7); }, Rect(7, 20, 100, 50)},
        {"y", [](ui::View& v) { setY(v, 8); }, Rect(10, 8, 100, 50)},
        {"centerX", [](ui::View& v) { setCenterX(v, 100); }, Rect(50, 20, 100, 50)},
        {"centerY", [](ui::View& v) { setCenterY(v, 100); }, Rect(10, 75, 100, 50)},
        {"width", [](ui::View& v) { setWidth(v, 30); }, Rect(10, 20, 30, 50)},
        {"height", [](ui::View& v) { setHeight(v, 43.5); }, Rect(10, 20, 100, 43.5)},
        {"size", [](ui::View& v) { setSize(v, {1, 2}); }, Rect(10, 20, 1, 2)},
        {"origin", [](ui::View& v) { setOrigin(v, {3, 4}); }, Rect(3, 4, 100, 50)},
    };
    for (const auto& c : cases) {
        // A fresh view for each case, so one setter's result never becomes the next case's
        // starting frame.
        auto view = ui::make<ui::View>(start);
        c.set(*view);
        EXPECT_EQ(view->frame(), c.expected) << c.what;
    }
    auto view = ui::make<ui::View>(start);
    EXPECT_EQ(x(*view), 10);
    EXPECT_EQ(y(*view), 20);
    // The getters read from the same start frame: centerX = 10 + 100 / 2 = 60 and centerY = 20 +
    // 50 / 2 = 45.
    EXPECT_EQ(centerX(*view), 60);
    EXPECT_EQ(centerY(*view), 45);
    EXPECT_EQ(width(*view), 100);
    EXPECT_EQ(height(*view), 50);
    EXPECT_EQ(size(*view), (Size{100, 50}));
    EXPECT_EQ(origin(*view), (Point{10, 20}));
}

// ---- Price label ------------------------------------------------------------------------------------

TEST_F(ViewHelpersTest, PriceTextsByIndex) {
    struct Case {
        std::int64_t index;
        double value;
        const char* text;
    };
    // The expected texts show that indexes 0, 2 and 4 print whole numbers with halves going to the
    // even neighbour (0.5 → "0", 2.5 → "2", but 12.6 → "13"), while the other indexes print two
    // decimals. 10000 at index 3 and 123456 at index 5 are shown in tens of thousands ("1.00",
    // "12.35"), yet 9999.5 at index 3 stays "9999.50".
    for (Case c : {Case{3, 10000, "1.00"}, Case{0, 12.6, "13"}, Case{7, 5, "5.00"}, Case{-1, 5, "5.00"},
                   Case{5, 123456, "12.35"}, Case{3, 9999.5, "9999.50"}, Case{2, 0.5, "0"}, Case{4, 2.5, "2"},
                   Case{1, 2.5, "2.50"}, Case{15, 7, "7.00"},
                   // Never narrowed to a float: 16777217 has no float of its own.
                   Case{1, 16777217, "16777217.00"}, Case{0, 16777217, "16777217"}}) {
        // The index and value are streamed on failure, so a failing case names itself.
        EXPECT_EQ(UILabelPrice::priceText(c.value, c.index), c.text) << c.index << " " << c.value;
    }
}

// Each titleWithPrice call replaces the figure sub-label rather than adding to it. The unit and
// its colour are kept on the label but are not drawn.
TEST_F(ViewHelpersTest, ThePriceLabelDrawsOneSubLabelWithTheFontOfItsIndex) {
    auto label = ui::make<ui::Label>(Rect(0, 0, 300, 40));
    const Color red{1, 0, 0, 1};
    UILabelPrice::titleWithPrice(*label, 10000, red, std::string("万元"), Color{0, 0, 1, 1}, 3);
    // Index 15 prints two decimals, which is why 12.6 appears below as "12.60" and not "13".
    UILabelPrice::titleWithPrice(*label, 12.6, red, std::string("单"), std::nullopt, 15);
    ASSERT_EQ(label->subviews().size(), 1u) << "earlier figures are removed";
    auto figure = std::dynamic_pointer_cast<ui::Label>(label->subviews().front());
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->text(), "12.60");
    EXPECT_EQ(figure->font(), platform::Font::system(26));
    EXPECT_EQ(figure->textColor(), red);
    EXPECT_EQ(figure->frame().origin, (Point{0, 0}));
    // The figure sits at the label's origin, sized to the one-line measurement of its own text in
    // its own font.
    EXPECT_EQ(figure->frame().size, ui::Label::measure("12.60", platform::Font::system(26), 0, 1));
    EXPECT_EQ(UILabelPrice::unit(*label), "单") << "stored, not drawn";
    EXPECT_EQ(UILabelPrice::unitColor(*label), std::nullopt);

    // Index 7 gives a 22-point figure, against 26 for index 15. With no price colour given, the
    // figure keeps black.
    UILabelPrice::titleWithPrice(*label, 5, std::nullopt, std::nullopt, std::nullopt, 7);
    figure = std::dynamic_pointer_cast<ui::Label>(label->subviews().front());
    EXPECT_EQ(figure->font(), platform::Font::system(22));
    EXPECT_EQ(figure->textColor(), Color::black()) << "no price colour, no colouring";
    // Only label subviews go.
    label->addSubview(ui::make<ui::View>());
    // The plain view added just above survives setup while the old figure label is replaced, so
    // the count stays at 2.
    UILabelPrice::setupLabelWithIndex(*label, 0);
    EXPECT_EQ(label->subviews().size(), 2u);

    // A long figure is held to half the screen width.
    UILabelPrice::titleWithPrice(*label, 123456789012.0, std::nullopt, std::nullopt, std::nullopt, 1);
    // 187.5 is half of 375, so a very long figure at index 1 is held to that width however much
    // text it has.
    EXPECT_LE(label->subviews().back()->frame().width(), 187.5);

    auto made = UILabelPrice::initWithPrice(12.5, std::string("元"));
    // The stored price is the value in six-decimal form, "12.500000", not the two-decimal text the
    // figure shows.
    EXPECT_EQ(UILabelPrice::price(*made), "12.500000");
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(made->subviews().front())->font(), platform::Font::system(22));
}

// ---- Console formats --------------------------------------------------------------------------------

class MyView_Of_Tests : public ui::View {
public:
    using View::View;
    // The returned class name has underscores, and the dump below prints it without them as
    // MyCellView.
    std::string className() const override { return "My_Cell_View"; }
};

TEST_F(ViewHelpersTest, DictionaryAndArrayTexts) {
    struct Case {
        json value;
        const char* text;
    };
    // Objects print each entry on its own line as a tab, key " = " value, and a comma between
    // entries. Arrays put items one per line with no tab. true prints as 1 and null as <null>. A
    // nested container starts on its key's line and keeps the same single tab, with no deeper
    // indent.
    const std::vector<Case> cases = {
        {json::object(), "{\n}"},
        {json::array(), "[\n]"},
        {json{{"a", 1}, {"b", "x"}}, "{\n\ta = 1,\n\tb = x\n}"},
        {json::array({1, "two", 2.5}), "[\n1,\ntwo,\n2.5\n]"},
        {json{{"flag", true}, {"none", nullptr}}, "{\n\tflag = 1,\n\tnone = <null>\n}"},
        {json{{"list", json::array({1})}, {"inner", json{{"k", "v"}}}},
         "{\n\tlist = [\n1\n],\n\tinner = {\n\tk = v\n}\n}"},
        // A comma inside the last value stays; only the trailing one goes.
        {json{{"note", "a,b"}}, "{\n\tnote = a,b\n}"},
    };
    for (const auto& c : cases) {
        // The array form is chosen by the value's own kind, so an empty array and an empty object
        // each get their own brackets.
        const std::string text = c.value.is_array() ? NSArrayLog::descriptionWithLocale(c.value)
                                                    : NSDictionaryLog::descriptionWithLocale(c.value);
        EXPECT_EQ(text, c.text) << c.value.dump();
    }
}

TEST_F(ViewHelpersTest, SecretsPrintMasked) {
    // sessionId, pw and password are printed as *** whatever they hold, while phone passes through
    // as is.
    const json reply{{"sessionId", "tok-123"}, {"pw", "d41d8"}, {"password", "x"}, {"phone", "13800000000"}};
    EXPECT_EQ(NSDictionaryLog::descriptionWithLocale(reply),
              "{\n\tsessionId = ***,\n\tpw = ***,\n\tpassword = ***,\n\tphone = 13800000000\n}");
    EXPECT_EQ(NSArrayLog::descriptionWithLocale(json::array({json{{"sessionId", "tok-123"}}})),
              "[\n{\n\tsessionId = ***\n}\n]");

    // Installed, every logged object and array takes these forms, masked the same way; an entry stays
    // one line, its line feeds shown as "\n".
    foundation::installLogFormats();
    // Once installed, the log writes the masked object form with its line feeds escaped as a
    // backslash and n. Tabs stay real, so each entry is one log line.
    platform::log().json("reply", reply);
    platform::log().json("list", json::array({"a"}));
    platform::log().json("plain", "text");
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3],
              "reply {\\n\tsessionId = ***,\\n\tpw = ***,\\n\tpassword = ***,\\n\tphone = 13800000000\\n}");
    EXPECT_EQ(lines[lines.size() - 2], "list [\\na\\n]");
    // A plain string is not an object or array, so it keeps the ordinary quoted JSON form.
    EXPECT_EQ(lines.back(), "plain \"text\"");
    // Scans every captured line, not just the three above, for the raw session value.
    for (const auto& line : lines) EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;
}

TEST_F(ViewHelpersTest, ViewDumps) {
    auto leaf = ui::make<MyView_Of_Tests>(Rect(0, 0, 375, 44));
    // A view dumps as an opening tag holding its class name and frame in {{x, y}, {w, h}} form,
    // then its subviews, then a closing tag, each on its own line.
    EXPECT_EQ(UIViewLog::searchAllSubviews(*leaf), "<MyCellView frame=\"{{0, 0}, {375, 44}}\">\n</MyCellView>\n");

    auto root = ui::make<ui::View>(Rect(0, 64, 375, 603));
    auto child = ui::make<ui::Label>(Rect(15, 43.5, 100.25, 20));
    root->addSubview(child);
    root->addSubview(ui::make<MyView_Of_Tests>(Rect(-1, 0, 1, 1)));
    // Frame numbers print in their shortest form (43.5, 100.25, -1), and children appear in the
    // order they were added.
    EXPECT_EQ(UIViewLog::searchAllSubviews(*root),
              "<View frame=\"{{0, 64}, {375, 603}}\">\n"
              "<Label frame=\"{{15, 43.5}, {100.25, 20}}\">\n</Label>\n"
              "<MyCellView frame=\"{{-1, 0}, {1, 1}}\">\n</MyCellView>\n"
              "</View>\n");

    // Before installation a view prints its one-line description; after, its dump.
    EXPECT_EQ(ui::consoleDescription(*leaf), leaf->description());
    // Installing makes consoleDescription return the recursive dump in place of the one-line
    // description checked just above.
    foundation::installLogFormats();
    EXPECT_EQ(ui::consoleDescription(*leaf), UIViewLog::searchAllSubviews(*leaf));
}

TEST_F(ViewHelpersTest, FormatsBelongToTheirEnvironment) {
    foundation::installLogFormats();
    // Formats installed before the restart do not carry over, so the fresh environment logs
    // compact JSON and plain view descriptions.
    restartEnvironment();
    platform::log().json("fresh", json{{"a", 1}});
    EXPECT_EQ(logLines().back(), "fresh {\"a\":1}");
    auto view = ui::make<ui::View>(Rect(0, 0, 1, 1));
    EXPECT_EQ(ui::consoleDescription(*view), view->description());
}

// ---- Buttons, labels, timers, bar items ------------------------------------------------------------

TEST_F(ViewHelpersTest, AnIconWithASubtitleUnderIt) {
    auto button = ui::make<ui::Button>();
    button->setFrame(Rect(0, 0, 93.75, 100));
    auto icon = platform::Image::fromPixels(testsupport::solidPixels(4, 4, 255, 0, 0));
    // The 93.75 × 100 button gets a 30 × 30 icon and a 13-point subtitle, both checked for
    // position below.
    UIButtonIconWithTitle::setImage(*button, icon, {30, 30}, "提现", 13);
    auto iconView = UIButtonIconWithTitle::iconView(*button);
    auto subtitle = UIButtonIconWithTitle::subTitleLabel(*button);
    ASSERT_NE(iconView, nullptr);
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(iconView->superview(), button);
    EXPECT_EQ(iconView->image(), icon);
    // The icon is centred across the width, (93.75 − 30) / 2 = 31.875, and placed at y 20.
    EXPECT_EQ(iconView->frame(), Rect(31.875, 20, 30, 30));
    // The subtitle spans the full button width at y 60, which is 20 + 30 below the icon's top plus
    // 10, and is 20 high.
    EXPECT_EQ(subtitle->frame(), Rect(0, 60, 93.75, 20));
    EXPECT_EQ(subtitle->text(), "提现");
    EXPECT_EQ(subtitle->font(), platform::Font::system(13));
    EXPECT_EQ(subtitle->textAlignment(), ui::TextAlignment::Center);

    const auto before = button->subviews().size();
    UIButtonIconWithTitle::setBackgroundImage(*button, icon, nullptr);
    // Setting the background image adds two more subviews on top of the icon and subtitle.
    EXPECT_EQ(button->subviews().size(), before + 2);
}

TEST_F(ViewHelpersTest, SwappingImageAndTitleSides) {
    auto button = ui::make<ui::Button>();
    button->setFrame(Rect(0, 0, 200, 40));
    button->setTitle(std::string("全部"));
    button->setImage(platform::Image::fromPixels(testsupport::solidPixels(12, 12, 0, 0, 0)));
    // layoutIfNeeded gives both image and title real widths, which the swap uses as its offsets.
    button->layoutIfNeeded();
    const double imageWidth = button->imageView()->frame().width();
    const double titleWidth = button->titleLabel()->frame().width();
    ASSERT_GT(imageWidth, 0);
    ASSERT_GT(titleWidth, 0);
    UIButtonMy::changeImageAndTitlePlace(*button);
    // The title moves by the image's width one way and the image by the title's width the other
    // way, so they trade sides within the button.
    EXPECT_EQ(button->titleEdgeInsets(), (platform::EdgeInsets{0, -imageWidth, 0, imageWidth}));
    EXPECT_EQ(button->imageEdgeInsets(), (platform::EdgeInsets{0, titleWidth, 0, -titleWidth}));
}

TEST_F(ViewHelpersTest, AlignTopPadsWithWholeSpareLines) {
    struct Case {
        int lines;
        const char* text;
        int pads;
    };
    // 17-pt lines are 20.4 high; the label is 200 wide.
    for (Case c : {Case{3, "短", 2}, Case{1, "短", 0}, Case{0, "短", 0}, Case{2, "", 0}}) {
        auto label = ui::make<ui::Label>(Rect(0, 0, 200, 80));
        label->setNumberOfLines(c.lines);
        label->setText(c.text);
        UILabelAlignTop::alignTop(*label);
        std::string expected = c.text;
        for (int i = 0; i < c.pads; ++i) expected += "\n ";
        // The label's own text is rewritten with the padding, not just its drawing.
        EXPECT_EQ(label->text(), expected) << c.lines << " " << c.text;
    }
}

TEST_F(ViewHelpersTest, ABlockTimerRunsOnTheRunLoopUntilInvalidated) {
    int fired = 0;
    auto counter = std::make_shared<int>(0);
    std::weak_ptr<int> held = counter;
    // Repeating every 1 s, the timer fires at 1, 2 and 3 within 3.5 s. The block's copy of counter
    // is what keeps held alive once the local is reset.
    auto timer = NSTimerMy::eoc_scheduledTimerWithTimeInterval(1.0, [&fired, counter] { ++fired; }, true);
    counter.reset();
    advance(3.5);
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(held.expired()) << "the timer keeps its block";
    // Invalidating stops firing and releases the block, which lets counter expire.
    timer->invalidate();
    advance(2);
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(held.expired());

    // A non-repeating timer fires once even over 2 s, taking the count from 3 to 4.
    auto once = NSTimerMy::eoc_scheduledTimerWithTimeInterval(0.5, [&fired] { ++fired; }, false);
    advance(2);
    EXPECT_EQ(fired, 4);
}

TEST_F(ViewHelpersTest, ABarItemOfANamedImageButton) {
    // A 44 × 40 pixel image at scale 2 is 22 × 20 points, which becomes the button's bounds.
    environment().get<ui::NamedImages>().registerImage(
        "share", platform::Image::fromPixels(testsupport::solidPixels(44, 40, 0, 0, 0), 2.0));
    auto window = ui::make<ui::Window>();
    window->makeKeyAndVisible();
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    // owner is the tap target: the action runs only while it is alive.
    auto item = UIBarButtonItemMy::addBarButtonItemViewWithName(
        "share", "share_pressed", [&taps](ui::Control&) { ++taps; }, owner);
    auto button = std::dynamic_pointer_cast<ui::Button>(item->customView());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->bounds(), Rect(0, 0, 22, 20));
    EXPECT_EQ(button->backgroundImageNameForState(ui::ControlStates::Normal), "share");
    EXPECT_EQ(button->backgroundImageForState(ui::ControlStates::Highlighted),
              button->backgroundImageForState(ui::ControlStates::Normal))
        << "the second name is not used";
    // The button must sit on the visible key window for the driver to reach it with a tap.
    button->setFrame(Rect(100, 100, 22, 20));
    window->addSubview(button);
    platform::testing::Driver driver(environment());
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(taps, 1);
    // Releasing the only owner makes the next tap do nothing, even though the button and the item
    // remain.
    owner.reset();
    ASSERT_TRUE(driver.tap(button));
    EXPECT_EQ(taps, 1) << "not once the target is gone";
}

}  // namespace
