// Typing through the driver: whole characters with UTF-16 ranges, the delegate's answers, and what the
// renderer shows of fields and the keyboard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "driver_fixture.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace drivertest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Records the delegate's questions and answers as told.
class FieldJournal : public ui::TextFieldDelegate {
public:
    // Holds one string per delegate call, in call order, so tests can compare whole sequences with
    // ElementsAre. Tests clear it between phases.
    std::vector<std::string> calls;
    // These three flags are the answers the delegate returns. Tests flip one to false to make the
    // driver refuse begin, clear or return.
    bool allowBegin = true;
    bool allowClear = true;
    bool allowReturn = true;

    std::optional<bool> textFieldShouldBeginEditing(ui::TextField&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    std::optional<bool> textFieldShouldChangeCharacters(ui::TextField&, ui::TextRange range,
                                                        const std::string& replacement) override {
        // Each entry reads "change location+length \"replacement\"". For example, typing "a" into
        // an empty field logs change 0+0 "a".
        calls.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " \"" +
                        replacement + "\"");
        // Changes are always allowed, so every refusal in this file comes from the begin, clear or
        // return answers.
        return true;
    }
    std::optional<bool> textFieldShouldClear(ui::TextField&) override {
        calls.push_back("shouldClear");
        return allowClear;
    }
    std::optional<bool> textFieldShouldReturn(ui::TextField&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
};

class DriverTextTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        screen = showScreen("FormScreen");
        // The field sits at {20, 100, 335, 40} on the screen. Later tests find it by its
        // placeholder, since its text starts empty.
        field = add<ui::TextField>(screen, {20, 100, 335, 40});
        field->setPlaceholder("备注");
        // The delegate is set last, so the placeholder and frame set above produce no entries in
        // journal->calls.
        field->setDelegate(journal);
    }

    std::shared_ptr<ui::View> screen;
    std::shared_ptr<ui::TextField> field;
    // The journal is created when the fixture is constructed, before SetUp runs, so it already
    // exists when setDelegate is called.
    std::shared_ptr<FieldJournal> journal = std::make_shared<FieldJournal>();
};

TEST_F(DriverTextTest, TypingSendsWholeCharactersWithUtf16Ranges) {
    // "a", a thumbs-up with a skin tone (two surrogate pairs), and "e" with a combining accent.
    std::string text = "a\U0001F44D\U0001F3FDe\u0301";
    // typeText sends one change per whole character, not per code point. The five code points here
    // give three changes, which is what count() reports.
    auto typed = driver->typeText(field, text);
    ASSERT_TRUE(typed) << typed;
    EXPECT_EQ(typed.count(), 3);
    EXPECT_EQ(field->text(), text);
    // Locations count UTF-16 units. "a" is one unit, so the thumbs-up starts at 1. The thumbs-up
    // plus its skin tone is two surrogate pairs, or 4 units, so the accented "e" starts at 1 + 4 =
    // 5.
    EXPECT_THAT(journal->calls, ElementsAre("shouldBegin", "change 0+0 \"a\"", "change 1+0 \"\U0001F44D\U0001F3FD\"",
                                            "change 5+0 \"e\u0301\""));
    journal->calls.clear();

    // This deletes two whole characters from the end, last first. The "e" with its combining
    // accent is 5+2. The skin-toned thumbs-up is then 1+4, which leaves only "a".
    auto deleted = driver->deleteBackward(2);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted.count(), 2);
    EXPECT_EQ(field->text(), "a");
    EXPECT_THAT(journal->calls, ElementsAre("change 5+2 \"\"", "change 1+4 \"\""));
}

TEST_F(DriverTextTest, AFieldThatRefusesToBeginTakesNoTyping) {
    journal->allowBegin = false;
    // The empty field is found through its placeholder.
    auto typed = driver->typeText(by::text("备注"), "x");
    // Because shouldBegin answers false, the field never becomes first responder and typing is
    // refused.
    EXPECT_EQ(typed.refusal(), Refusal::Refused);
    EXPECT_THAT(typed.reason(), HasSubstr("did not take the keyboard"));
    EXPECT_EQ(field->text(), "");
    // Nothing took the keyboard, so typing with no target has no first responder to go to and
    // reports Unavailable.
    EXPECT_EQ(driver->typeText("x").refusal(), Refusal::Unavailable);
}

TEST_F(DriverTextTest, PasteReturnAndClearAskTheDelegate) {
    // Focusing first gives paste and pressReturn a first responder to act on.
    ASSERT_TRUE(driver->focus(field));
    ASSERT_TRUE(driver->paste("12345"));
    EXPECT_EQ(field->text(), "12345");

    journal->allowReturn = false;
    EXPECT_EQ(driver->pressReturn().refusal(), Refusal::Refused);
    journal->allowReturn = true;
    // Events from the refused press are cleared, so the check below sees only what the accepted
    // press sent.
    field->clearSentEvents();
    ASSERT_TRUE(driver->pressReturn());
    EXPECT_EQ(field->sentEvents(), (std::vector<ui::ControlEvents>{ui::ControlEvent::ReturnPressed}));

    // Without a clear button there is nothing to tap.
    EXPECT_EQ(driver->clearText(field).refusal(), Refusal::Unavailable);
    // The field is still editing after the focus and paste above, so a WhileEditing clear button
    // is present and the delegate is asked.
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    journal->allowClear = false;
    // The delegate's refusal leaves the text untouched.
    EXPECT_EQ(driver->clearText(field).refusal(), Refusal::Refused);
    EXPECT_EQ(field->text(), "12345");
    journal->allowClear = true;
    ASSERT_TRUE(driver->clearText(field));
    EXPECT_EQ(field->text(), "");
    EXPECT_THAT(journal->calls, ::testing::Contains("shouldClear"));
}

TEST_F(DriverTextTest, FieldBelowTheFoldOfAScrollViewIsScrolledToBeforeTheTap) {
    // The scroller shows 300 points of a 1000-point content height.
    auto scroller = add<ui::ScrollView>(screen, {0, 64, 375, 300});
    scroller->setContentSize({375, 1000});
    // The field is placed at y 800 in content coordinates, well below the visible 0 to 300 range.
    auto deep = add<ui::TextField>(scroller, {20, 800, 335, 40});
    deep->setPlaceholder("详细地址");
    // Before any scrolling the driver reports the field as off screen rather than tapping it.
    EXPECT_EQ(driver->canTap(deep).refusal(), Refusal::OffScreen);
    auto typed = driver->typeText(by::text("详细地址"), "中关村大街1号");
    ASSERT_TRUE(typed) << typed;
    EXPECT_EQ(deep->text(), "中关村大街1号");
    // To show y 800 to 840 in a 300-point viewport, the content offset must reach at least 540,
    // hence the check above 500.
    EXPECT_GT(scroller->contentOffset().y, 500);
}

TEST_F(DriverTextTest, SecureTextIsMaskedInTheDumpAndInMessages) {
    auto password = add<ui::TextField>(screen, {20, 160, 335, 40});
    password->setPlaceholder("密码");
    password->setSecureTextEntry(true);
    password->setReturnKeyType(ui::ReturnKeyType::Done);
    ASSERT_TRUE(driver->typeText(password, "abc123"));
    std::string dump = driver->render();
    // The dump shows six bullets, one per typed character of "abc123", never the text itself.
    EXPECT_THAT(dump, HasSubstr("TextField \"••••••\" focused"));
    // The keyboard line reflects the field's keyboard type, its Done return key and the secure
    // flag.
    EXPECT_THAT(dump, HasSubstr("keyboard: default, return done, secure"));
    EXPECT_THAT(dump, Not(HasSubstr("abc123")));
    auto missing = driver->find(by::text("nothing"));
    // A failed search lists the screen's views in its reason, and secure fields are masked there
    // too.
    EXPECT_THAT(missing.reason(), Not(HasSubstr("abc123")));
    EXPECT_THAT(missing.reason(), HasSubstr("TextField \"••••••\""));
}

TEST_F(DriverTextTest, EndEditingResignsAndATextViewTakesTypingToo) {
    auto notes = add<ui::TextView>(screen, {20, 220, 335, 100});
    ASSERT_TRUE(driver->typeText(notes, "第一行"));
    // In a text view, return inserts a line break, as the expected text below shows. No delegate
    // is asked for it.
    ASSERT_TRUE(driver->pressReturn());
    // With no target, typing goes to the first responder, which is still the text view.
    ASSERT_TRUE(driver->typeText("第二行"));
    EXPECT_EQ(notes->text(), "第一行\n第二行");
    // The render escapes the line break as \n so each view stays on one dump line.
    EXPECT_THAT(driver->render(), HasSubstr("TextView \"第一行\\n第二行\" focused"));
    // endEditing resigns the first responder. The keyboard line then drops out of the render.
    ASSERT_TRUE(driver->endEditing());
    EXPECT_EQ(driver->firstResponder(), nullptr);
    EXPECT_THAT(driver->render(), Not(HasSubstr("keyboard:")));
}

}  // namespace
}  // namespace drivertest
