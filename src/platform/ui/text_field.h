#pragma once
// A one-line editable text. Becoming first responder (only in a window, when enabled) asks the
// delegate's should-begin and resigns the holder, whose should-end may refuse. Edits from the
// keyboard (TextInput) ask should-change, then apply, send EditingChanged and post
// kTextFieldTextDidChange. Programmatic setText sends nothing.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/control.h"
#include "platform/ui/text_input.h"
#include "platform/ui/text_types.h"

namespace platform::ui {

class TextField;

// Notification names; the object is the field (std::shared_ptr<TextField>), the sender its address.
inline constexpr const char* kTextFieldTextDidBeginEditing = "ui.TextFieldTextDidBeginEditing";
inline constexpr const char* kTextFieldTextDidChange = "ui.TextFieldTextDidChange";
inline constexpr const char* kTextFieldTextDidEndEditing = "ui.TextFieldTextDidEndEditing";

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual std::optional<bool> textFieldShouldBeginEditing(TextField& /*field*/) { return std::nullopt; }
    virtual void textFieldDidBeginEditing(TextField& /*field*/) {}
    virtual std::optional<bool> textFieldShouldEndEditing(TextField& /*field*/) { return std::nullopt; }
    virtual void textFieldDidEndEditing(TextField& /*field*/) {}
    // range in UTF-16 units of the current text; replacement is UTF-8 ("" for a deletion).
    virtual std::optional<bool> textFieldShouldChangeCharacters(TextField& /*field*/, TextRange /*range*/,
                                                                const std::string& /*replacement*/) {
        return std::nullopt;
    }
    virtual std::optional<bool> textFieldShouldClear(TextField& /*field*/) { return std::nullopt; }
    virtual std::optional<bool> textFieldShouldReturn(TextField& /*field*/) { return std::nullopt; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };

class TextField : public Control, public TextInput {
public:
    TextField();
    explicit TextField(Rect frame);
    void init() override;
    std::string className() const override { return "TextField"; }
    std::vector<std::string> shownTexts() const override;

    const std::string& text() const { return text_; }
    // Sends no events and no notifications.
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    std::optional<AttributedText> attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<AttributedText> placeholder);
    const Font& font() const { return font_; }
    void setFont(Font font);
    const Color& textColor() const { return textColor_; }
    void setTextColor(Color color);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode);
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool on);
    bool isSecureTextEntry() const override { return secure_; }
    void setSecureTextEntry(bool secure);
    KeyboardType keyboardType() const override { return keyboardType_; }
    void setKeyboardType(KeyboardType type);
    ReturnKeyType returnKeyType() const override { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type);
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool on) {
        mainThreadOnly("TextField::setEnablesReturnKeyAutomatically");
        enablesReturnKeyAutomatically_ = on;
    }
    std::shared_ptr<View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<View> view);
    TextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(TextFieldViewMode mode);
    std::shared_ptr<View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<View> view);
    TextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(TextFieldViewMode mode);
    // Shown in place of the keyboard while editing (pickers).
    std::shared_ptr<View> inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<View> view) {
        mainThreadOnly("TextField::setInputView");
        inputView_ = std::move(view);
    }
    std::shared_ptr<View> inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<View> view) {
        mainThreadOnly("TextField::setInputAccessoryView");
        inputAccessoryView_ = std::move(view);
    }

    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) {
        mainThreadOnly("TextField::setDelegate");
        delegate_ = std::move(delegate);
    }

    bool isEditing() const { return editing_; }
    // Whether the left/right view or the clear button shows now (modes against editing and text).
    bool isLeftViewShown() const;
    bool isRightViewShown() const;
    bool isClearButtonShown() const;

    virtual Rect textRectForBounds(Rect bounds) const;
    virtual Rect editingRectForBounds(Rect bounds) const;
    virtual Rect placeholderRectForBounds(Rect bounds) const;
    virtual Rect leftViewRectForBounds(Rect bounds) const;
    virtual Rect rightViewRectForBounds(Rect bounds) const;
    virtual Rect clearButtonRectForBounds(Rect bounds) const;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

    // ---- First responder ------------------------------------------------------------------------
    bool canBecomeFirstResponder() const override;
    // Without a window the field refuses, but remembers the request: it takes first responder as
    // soon as it joins a window (a screen's view joins only after its will-appear). A resign
    // before then drops the request.
    bool becomeFirstResponder() override;
    bool wantsFocusInWindow() const { return focusInWindow_; }
    bool resignFirstResponder() override;
    // Ends editing without asking should-end (endEditing(true), leaving the window).
    void forceResign();

    // ---- Keyboard (TextInput) -------------------------------------------------------------------
    bool typeCharacter(const std::string& character) override;
    bool deleteBackward() override;
    bool paste(const std::string& text) override;
    bool pressReturn() override;
    // The clear button: should-clear, then empties the text (EditingChanged, did-change).
    bool clear();
    std::string inputText() const override { return text_; }
    std::string displayText() const override;

    void touchesEnded(const Touches& touches) override;

protected:
    std::string describeContents() const override;
    void didMoveToWindow() override;
    void stateChanged() override;

private:
    bool replace(TextRange range, const std::string& replacement, bool ask);
    void endEditingNow(bool notifyDelegate);
    void placeSideViews();

    std::string text_;
    std::string placeholder_;
    std::optional<AttributedText> attributedPlaceholder_;
    Font font_ = Font::system(17);
    Color textColor_ = Color::black();
    TextAlignment alignment_ = TextAlignment::Natural;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    bool clearsOnBeginEditing_ = false;
    bool secure_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    bool enablesReturnKeyAutomatically_ = false;
    std::shared_ptr<View> leftView_;
    std::shared_ptr<View> rightView_;
    TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
    TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
    std::shared_ptr<View> inputView_;
    std::shared_ptr<View> inputAccessoryView_;
    std::weak_ptr<TextFieldDelegate> delegate_;
    bool editing_ = false;
    bool focusInWindow_ = false;
};

}  // namespace platform::ui
