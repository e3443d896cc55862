// Text fields and views: the keyboard model, delegates, events, notifications, first responder.
#include <gtest/gtest.h>

#include "core_fixture.h"
#include "platform/base/notifications.h"
#include "platform/base/text.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace coretest {
namespace {

namespace E = ui::ControlEvent;
using ui::TextRange;

// A phone-number field: at most 11 UTF-16 units.
class PhoneDelegate : public ui::TextFieldDelegate {
public:
    // Records every proposed range, refused ones included, and allows the change only if the
    // result stays within 11 UTF-16 units.
    std::optional<bool> textFieldShouldChangeCharacters(ui::TextField& field, TextRange range,
                                                        const std::string& replacement) override {
        ranges.push_back(range);
        // The new length is the current length, minus the units being replaced, plus the
        // replacement's units. For example, 11 − 0 + 1 = 12 is refused.
        std::size_t after = platform::text::utf16Length(field.text()) - range.length +
                            platform::text::utf16Length(replacement);
        return after <= 11;
    }
    // The remaining answers come from the test-controlled flags, so each test can switch begin,
    // end, return and clear refusal on and off.
    std::optional<bool> textFieldShouldBeginEditing(ui::TextField&) override { return allowBegin; }
    std::optional<bool> textFieldShouldEndEditing(ui::TextField&) override { return allowEnd; }
    void textFieldDidBeginEditing(ui::TextField&) override { calls.push_back("didBegin"); }
    void textFieldDidEndEditing(ui::TextField&) override { calls.push_back("didEnd"); }
    std::optional<bool> textFieldShouldReturn(ui::TextField&) override {
        calls.push_back("shouldReturn");
        return allowReturn;
    }
    std::optional<bool> textFieldShouldClear(ui::TextField&) override { return allowClear; }
    std::vector<TextRange> ranges;
    std::vector<std::string> calls;
    bool allowBegin = true, allowEnd = true, allowReturn = true, allowClear = true;
};

// Every test starts with a 335 × 44 field in the window, the limiting delegate attached, and a
// journal of the text-field notifications posted for that field.
class TextFields : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        field = add<ui::TextField>(Rect(20, 100, 335, 44));
        delegate = std::make_shared<PhoneDelegate>();
        field->setDelegate(delegate);
        // Registers a do-nothing action for every editing event.
        field->addAction(E::AllEditingEvents, [](ui::Control&) {});
        for (auto name : {ui::kTextFieldTextDidBeginEditing, ui::kTextFieldTextDidChange, ui::kTextFieldTextDidEndEditing}) {
            tokens.push_back(environment().notifications().addObserver(name, [this](const platform::Notification& n) {
                // The field is the object; other fields' posts are not this journal's.
                auto object = std::any_cast<std::shared_ptr<ui::TextField>>(n.object);
                // The notifications are global, so only posts whose object is this fixture's field
                // go into the journal.
                if (object == field) posted.push_back(n.name);
            }));
        }
    }
    void TearDown() override {
        tokens.clear();
        field.reset();
        CoreTest::TearDown();
    }
    // Counts how often one event appears in the field's log of sent events.
    std::size_t countEvents(ui::ControlEvents e) const {
        auto& sent = field->sentEvents();
        return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), e));
    }
    std::size_t countPosts(const std::string& name) const {
        return static_cast<std::size_t>(std::count(posted.begin(), posted.end(), name));
    }

    std::shared_ptr<ui::TextField> field;
    std::shared_ptr<PhoneDelegate> delegate;
    std::vector<platform::ObserverToken> tokens;
    std::vector<std::string> posted;
};

// Each typed character is offered to the delegate on its own. The eleven accepted ones each send
// EditingChanged and post a change notification, and the twelfth is refused.
TEST_F(TextFields, ShouldChangeRefusesTheTwelfthCharacter) {
    tap(field);
    ASSERT_TRUE(field->isFirstResponder());
    field->clearSentEvents();
    posted.clear();
    EXPECT_EQ(field->insertText("138001380001"), 11u);
    EXPECT_EQ(field->text(), "13800138000");
    EXPECT_EQ(countEvents(E::EditingChanged), 11u);
    EXPECT_EQ(countPosts(ui::kTextFieldTextDidChange), 11u);
    // Twelve asks for twelve characters, the refused one included, and it was offered at the end
    // position {11, 0}.
    ASSERT_EQ(delegate->ranges.size(), 12u);
    EXPECT_EQ(delegate->ranges.back(), (TextRange{11, 0}));
}

// Input and deletion work in whole user-perceived characters, while the ranges offered to the
// delegate are counted in UTF-16 units.
TEST_F(TextFields, KeyboardWorksInWholeCharacters) {
    field->becomeFirstResponder();
    field->insertText("a😀e\u0301👍🏽");  // e + combining accent; thumbs up with a skin tone
    EXPECT_EQ(field->text(), "a😀e\u0301👍🏽");
    // Four characters, four asks. The emoji is 2 units at 1, e with its accent is 2 units at 3,
    // and the toned thumbs up starts at 5.
    ASSERT_EQ(delegate->ranges.size(), 4u);
    EXPECT_EQ(delegate->ranges[1], (TextRange{1, 0}));
    EXPECT_EQ(delegate->ranges[2], (TextRange{3, 0}));
    EXPECT_EQ(delegate->ranges[3], (TextRange{5, 0}));
    EXPECT_TRUE(field->deleteBackward());
    // One delete removes the whole toned thumbs up, which is 4 units starting at 5.
    EXPECT_EQ(delegate->ranges.back(), (TextRange{5, 4}));
    EXPECT_EQ(field->text(), "a😀e\u0301");
    field->deleteBackward();
    field->deleteBackward();
    // The two further deletes remove e with its accent ({3, 2}) and then the emoji ({1, 2}).
    EXPECT_EQ(delegate->ranges.back(), (TextRange{1, 2}));
    EXPECT_EQ(field->text(), "a");
}

// Setting text in code skips the delegate, the control events and the notifications, even while
// the field is editing.
TEST_F(TextFields, ProgrammaticTextSendsNothing) {
    field->becomeFirstResponder();
    field->clearSentEvents();
    posted.clear();
    field->setText("13912345678");
    EXPECT_EQ(field->text(), "13912345678");
    EXPECT_TRUE(field->sentEvents().empty());
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(delegate->ranges.empty());
}

TEST_F(TextFields, BeginningAndEndingEditing) {
    delegate->allowBegin = false;
    EXPECT_FALSE(field->becomeFirstResponder());
    // typeCharacter returns false unless the field is the focused field.
    EXPECT_FALSE(field->typeCharacter("1"));  // only the focused field hears the keyboard
    delegate->allowBegin = true;
    tap(field);
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), field);
    EXPECT_EQ(field->sentEvents().back(), E::EditingDidBegin);
    EXPECT_EQ(posted, (std::vector<std::string>{ui::kTextFieldTextDidBeginEditing}));

    // A second field takes over only if the first agrees to end.
    auto other = add<ui::TextField>(Rect(20, 900, 335, 44));  // below the visible area still works
    other->setKeyboardType(ui::KeyboardType::NumberPad);
    other->setReturnKeyType(ui::ReturnKeyType::Done);
    delegate->allowEnd = false;
    // The focused field's delegate refuses to end, so the other field cannot take focus.
    EXPECT_FALSE(other->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), field);
    // endEditing(false) also asks the focused field to end and fails on the same refusal.
    EXPECT_FALSE(window->endEditing(false));
    delegate->allowEnd = true;
    EXPECT_TRUE(other->becomeFirstResponder());
    EXPECT_EQ(window->firstResponder(), other);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"didBegin", "didEnd"}));
    EXPECT_EQ(field->sentEvents().back(), E::EditingDidEnd);
    // The window's keyboard takes its type and return key from the field now focused.
    EXPECT_TRUE(window->keyboard().visible);
    EXPECT_EQ(window->keyboard().type, ui::KeyboardType::NumberPad);
    EXPECT_EQ(window->keyboard().returnKey, ui::ReturnKeyType::Done);

    // endEditing(true) skips should-end.
    EXPECT_TRUE(window->endEditing(true));
    // Forcing the end clears the first responder and hides the keyboard.
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(window->keyboard().visible);

    // A disabled field or one outside a window never takes it.
    field->setEnabled(false);
    EXPECT_FALSE(field->becomeFirstResponder());
    auto loose = ui::make<ui::TextField>();
    EXPECT_FALSE(loose->becomeFirstResponder());
}

// A field asked for focus before it is in a window refuses at first but remembers the request, and
// gets focus when it joins a window.
TEST_F(TextFields, AFieldAskedForFocusBeforeItHasAWindowTakesItOnJoining) {
    // As during a pushed screen's will-appear: asked first, in the window afterwards.
    auto later = ui::make<ui::TextField>(Rect(600, 50, 200, 50));
    EXPECT_FALSE(later->becomeFirstResponder());
    EXPECT_TRUE(later->wantsFocusInWindow());
    window->addSubview(later);
    EXPECT_TRUE(later->isEditing());
    EXPECT_EQ(window->firstResponder(), later);

    // A resign before joining drops the request.
    auto dropped = ui::make<ui::TextField>(Rect(20, 300, 200, 50));
    EXPECT_FALSE(dropped->becomeFirstResponder());
    // Resigning before joining cancels the pending request, so joining leaves the current first
    // responder in place.
    dropped->resignFirstResponder();
    window->addSubview(dropped);
    EXPECT_FALSE(dropped->isEditing());
    EXPECT_EQ(window->firstResponder(), later);
}

// Return and clear each ask the delegate first. A field leaving the window ends its editing.
TEST_F(TextFields, ReturnClearAndLeavingTheWindow) {
    field->becomeFirstResponder();
    field->insertText("123");
    delegate->allowReturn = false;
    // A refused return sends neither the exit event nor ReturnPressed.
    EXPECT_FALSE(field->pressReturn());
    EXPECT_EQ(countEvents(E::EditingDidEndOnExit), 0u);
    delegate->allowReturn = true;
    EXPECT_TRUE(field->pressReturn());
    EXPECT_EQ(countEvents(E::ReturnPressed), 1u);

    delegate->allowClear = false;
    // A refused clear leaves the text as it was.
    EXPECT_FALSE(field->clear());
    EXPECT_EQ(field->text(), "123");
    delegate->allowClear = true;
    EXPECT_TRUE(field->clear());
    EXPECT_EQ(field->text(), "");

    posted.clear();
    // Removal ends editing and posts only the end-editing notification.
    field->removeFromSuperview();
    EXPECT_FALSE(field->isEditing());
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(posted, (std::vector<std::string>{ui::kTextFieldTextDidEndEditing}));
}

// The keyboard is marked secure, and the display shows one bullet per user-perceived character
// rather than per UTF-16 unit.
TEST_F(TextFields, SecureTextIsMaskedPerCharacter) {
    field->setSecureTextEntry(true);
    field->becomeFirstResponder();
    EXPECT_TRUE(window->keyboard().secure);
    field->insertText("pa😀");
    EXPECT_EQ(field->text(), "pa😀");
    // Three bullets for "pa😀", even though the emoji is two UTF-16 units.
    EXPECT_EQ(field->displayText(), "•••");
    // The field's description leaves out the secret text.
    EXPECT_EQ(field->description().find("pa"), std::string::npos);
}

TEST_F(TextFields, SideViewsFollowTheirModes) {
    auto left = ui::make<ui::View>(Rect(0, 0, 30, 20));
    field->setLeftView(left);
    field->setLeftViewMode(ui::TextFieldViewMode::Always);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    EXPECT_EQ(left->superview(), field);
    // The 20-high left view is centred vertically in the 44-high field: (44 − 20) / 2 = 12.
    EXPECT_EQ(left->frame(), Rect(0, 12, 30, 20));
    // The text area starts after the 30-wide left view.
    EXPECT_DOUBLE_EQ(field->textRectForBounds(field->bounds()).minX(), 30);
    field->setText("x");
    // In WhileEditing mode the clear button shows only while the field is editing, even when it
    // has text.
    EXPECT_FALSE(field->isClearButtonShown());
    field->becomeFirstResponder();
    EXPECT_TRUE(field->isClearButtonShown());
    field->setLeftViewMode(ui::TextFieldViewMode::UnlessEditing);
    // In UnlessEditing mode the left view is taken out of the field while it edits.
    EXPECT_EQ(left->superview(), nullptr);
}

// The field does not keep its delegate alive. Once the delegate is released, the 11-unit limit no
// longer applies.
TEST_F(TextFields, DelegateIsHeldWeakly) {
    field->becomeFirstResponder();
    delegate.reset();
    field->insertText("123456789012345");
    EXPECT_EQ(field->text(), "123456789012345");
}

class Notes : public ui::TextViewDelegate {
public:
    // Refuses a typed "!" and allows everything else.
    std::optional<bool> textViewShouldChangeText(ui::TextView&, TextRange, const std::string& r) override {
        return r != "!";
    }
    void textViewDidChange(ui::TextView&) override { ++changes; }
    int changes = 0;
};

// The text view takes focus on a tap and sends its edits through the same per-character path as
// the field, ending with its delegate's change callback.
TEST_F(TextFields, TextViewSharesTheInputModel) {
    auto notes = add<ui::TextView>(Rect(0, 300, 375, 100));
    auto d = std::make_shared<Notes>();
    notes->setDelegate(d);
    tap(notes);
    EXPECT_EQ(window->firstResponder(), notes);
    notes->insertText("hi!");
    notes->pressReturn();
    EXPECT_EQ(notes->text(), "hi\n");
    // h and i are accepted and the ! is refused. Return inserts a newline, which is the third
    // change.
    EXPECT_EQ(d->changes, 3);
    // Setting text in code does not call textViewDidChange.
    notes->setText("quiet");
    EXPECT_EQ(d->changes, 3);
}

}  // namespace
}  // namespace coretest
