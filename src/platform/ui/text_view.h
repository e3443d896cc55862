/*
 * Declares the multi-line text view, its delegate and the notifications it posts. Delegate
 * should-hooks return optional<bool>, where nullopt means the default yes; did-hooks only observe.
 * The view holds its delegate weakly, so once the delegate is gone delegate() is null and every
 * hook is skipped. editing_ is set by becoming first responder and cleared by resigning, by
 * forceResign or by making the view not editable.
 */
#pragma once
// A multi-line editable text on the same input model as TextField (kept thin: no screen needs more).
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view.h"

namespace platform::ui {

class TextView;

// The view is the notification object. The view posts these when editing starts, after each
// accepted keyboard edit, and when editing ends; setText posts none.
inline constexpr const char* kTextViewTextDidBeginEditing = "ui.TextViewTextDidBeginEditing";
inline constexpr const char* kTextViewTextDidChange = "ui.TextViewTextDidChange";
inline constexpr const char* kTextViewTextDidEndEditing = "ui.TextViewTextDidEndEditing";

// Every method has a default, so a delegate overrides only what it needs.
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual std::optional<bool> textViewShouldBeginEditing(TextView& /*view*/) { return std::nullopt; }
    virtual void textViewDidBeginEditing(TextView& /*view*/) {}
    virtual std::optional<bool> textViewShouldEndEditing(TextView& /*view*/) { return std::nullopt; }
    virtual void textViewDidEndEditing(TextView& /*view*/) {}
    // range is in UTF-16 units of the current text; replacement is UTF-8, empty for a deletion.
    virtual std::optional<bool> textViewShouldChangeText(TextView& /*view*/, TextRange /*range*/,
                                                         const std::string& /*replacement*/) {
        return std::nullopt;
    }
    // Called after the text has changed, before the did-change notification.
    virtual void textViewDidChange(TextView& /*view*/) {}
};

class TextView : public View, public TextInput {
public:
    TextView();
    void init() override;
    std::string className() const override { return "TextView"; }
    std::vector<std::string> shownTexts() const override;

    const std::string& text() const { return text_; }
    void setText(std::string text);  // sends nothing
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return editable_; }
    // Passing false also ends any current edit at once, without asking should-end.
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType type) {
        mainThreadOnly("TextView::setKeyboardType");
        keyboardType_ = type;
    }
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) {
        mainThreadOnly("TextView::setReturnKeyType");
        returnKeyType_ = type;
    }
    // Locks the weak reference: null when none is set or the delegate has been destroyed.
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
        mainThreadOnly("TextView::setDelegate");
        delegate_ = std::move(delegate);
    }
    bool isEditing() const { return editing_; }

    bool canBecomeFirstResponder() const override;
    // Needs a window and editable; then should-begin and the current holder's resign must both
    // agree.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Ends editing unconditionally, skipping should-end; does nothing when not editing.
    void forceResign();

    // Each input method returns false when not editing; typeCharacter and paste also refuse an
    // empty string.
    bool typeCharacter(const std::string& character) override;
    bool deleteBackward() override;
    bool paste(const std::string& text) override;
    // Inserts a line break (through should-change, like any character).
    bool pressReturn() override;
    std::string inputText() const override { return text_; }
    // Shown as typed: this view has no secure entry, so nothing is masked.
    std::string displayText() const override { return text_; }

    void touchesEnded(const Touches& touches) override;

protected:
    std::string describeContents() const override;
    void didMoveToWindow() override;

private:
    bool replace(TextRange range, const std::string& replacement);
    void endEditingNow();

    std::string text_;
    Font font_ = Font::system(12);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    bool editable_ = true;
    bool selectable_ = true;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    std::weak_ptr<TextViewDelegate> delegate_;
    // True from a successful becomeFirstResponder until endEditingNow.
    bool editing_ = false;
};

}  // namespace platform::ui
