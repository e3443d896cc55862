/*
 * Implements a single-line text input control: it stores text and appearance, shows optional left
 * and right views and a clear button depending on mode and editing state, and handles focus and
 * keyboard edits. Focus goes through becomeFirstResponder, resignFirstResponder and the window's
 * first responder, and the editing_ flag gates the keyboard methods. Keyboard edits go through
 * replace, which asks the delegate, edits the text at UTF-16 offsets converted to bytes, then
 * sends EditingChanged and posts a change notification. placeSideViews attaches or detaches the
 * side views whenever the views, their modes, the editing state or the layout change, and the rect
 * methods derive the text area from them and from the clear button.
 */
#include "platform/ui/text_field.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/base/text.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {

// Clear button geometry in points. The text inset applies to any border style other than None.
constexpr double kClearButtonSide = 19;
constexpr double kClearButtonMargin = 6;
constexpr double kRoundedTextInset = 7;

// For example, WhileEditing shows only while the field has focus, and UnlessEditing shows only
// without it.
bool modeShows(TextFieldViewMode mode, bool editing) {
    switch (mode) {
        case TextFieldViewMode::Never: return false;
        case TextFieldViewMode::WhileEditing: return editing;
        case TextFieldViewMode::UnlessEditing: return !editing;
        case TextFieldViewMode::Always: return true;
    }
    return false;
}

// The UTF-16 range of the last whole character of a text.
TextRange lastCharacter(const std::string& s) {
    // Steps over character ends so that last holds the byte start of the final character, then
    // converts to UTF-16. "ab" gives {1, 1}, and an empty text gives {0, 0}.
    std::size_t pos = 0, last = 0;
    while (pos < s.size()) {
        last = pos;
        pos = text::nextCharacterEnd(s, pos);
    }
    std::size_t start = text::utf16OffsetOfByte(s, last);
    return {start, text::utf16Length(s) - start};
}

}  // namespace

TextField::TextField() = default;

TextField::TextField(Rect frame) : Control(frame) {}

void TextField::init() {
    Control::init();
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

// Only marks layout: no delegate call, action or notification follows a programmatic set.
void TextField::setText(std::string text) {
    mainThreadOnly("TextField::setText");
    text_ = std::move(text);
    setNeedsLayout();
}

void TextField::setPlaceholder(std::string placeholder) {
    mainThreadOnly("TextField::setPlaceholder");
    placeholder_ = std::move(placeholder);
}

void TextField::setAttributedPlaceholder(std::optional<AttributedText> placeholder) {
    mainThreadOnly("TextField::setAttributedPlaceholder");
    attributedPlaceholder_ = std::move(placeholder);
    // The plain placeholder takes the attributed one's text, and passing nullopt leaves the plain
    // placeholder as it was.
    if (attributedPlaceholder_) placeholder_ = attributedPlaceholder_->text;
}

void TextField::setFont(Font font) {
    mainThreadOnly("TextField::setFont");
    font_ = font;
}

void TextField::setTextColor(Color color) {
    mainThreadOnly("TextField::setTextColor");
    textColor_ = color;
}

void TextField::setTextAlignment(TextAlignment alignment) {
    mainThreadOnly("TextField::setTextAlignment");
    alignment_ = alignment;
}

void TextField::setBorderStyle(TextBorderStyle style) {
    mainThreadOnly("TextField::setBorderStyle");
    borderStyle_ = style;
    setNeedsLayout();
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
    mainThreadOnly("TextField::setClearButtonMode");
    clearButtonMode_ = mode;
    setNeedsLayout();
}

void TextField::setClearsOnBeginEditing(bool on) {
    mainThreadOnly("TextField::setClearsOnBeginEditing");
    clearsOnBeginEditing_ = on;
}

void TextField::setSecureTextEntry(bool secure) {
    mainThreadOnly("TextField::setSecureTextEntry");
    secure_ = secure;
    // If the field is focused, it sets itself as the window's first responder again, so the change
    // goes through setFirstResponder once more.
    if (auto w = window(); w && w->firstResponder().get() == this) w->setFirstResponder(sharedAs<Responder>());
}

void TextField::setKeyboardType(KeyboardType type) {
    mainThreadOnly("TextField::setKeyboardType");
    keyboardType_ = type;
    if (auto w = window(); w && w->firstResponder().get() == this) w->setFirstResponder(sharedAs<Responder>());
}

void TextField::setReturnKeyType(ReturnKeyType type) {
    mainThreadOnly("TextField::setReturnKeyType");
    returnKeyType_ = type;
    if (auto w = window(); w && w->firstResponder().get() == this) w->setFirstResponder(sharedAs<Responder>());
}

void TextField::setLeftView(std::shared_ptr<View> view) {
    mainThreadOnly("TextField::setLeftView");
    // The old view is detached only if it differs from the new one and is still this field's
    // subview; a view moved elsewhere is left alone.
    if (leftView_ && leftView_ != view && leftView_->superview().get() == this) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    placeSideViews();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
    mainThreadOnly("TextField::setLeftViewMode");
    leftViewMode_ = mode;
    placeSideViews();
}

void TextField::setRightView(std::shared_ptr<View> view) {
    mainThreadOnly("TextField::setRightView");
    if (rightView_ && rightView_ != view && rightView_->superview().get() == this) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    placeSideViews();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
    mainThreadOnly("TextField::setRightViewMode");
    rightViewMode_ = mode;
    placeSideViews();
}

bool TextField::isLeftViewShown() const { return leftView_ && modeShows(leftViewMode_, editing_); }
bool TextField::isRightViewShown() const { return rightView_ && modeShows(rightViewMode_, editing_); }
// The clear button needs non-empty text as well as a matching mode.
bool TextField::isClearButtonShown() const { return !text_.empty() && modeShows(clearButtonMode_, editing_); }

void TextField::placeSideViews() {
    // Adds a view that should show if it is not already a subview and sets its frame; removes a
    // hidden one only if it is still attached here. A null view is ignored.
    auto place = [&](const std::shared_ptr<View>& v, bool shown, Rect rect) {
        if (!v) return;
        if (shown) {
            if (v->superview().get() != this) addSubview(v);
            v->setFrame(rect);
        } else if (v->superview().get() == this) {
            v->removeFromSuperview();
        }
    };
    place(leftView_, isLeftViewShown(), leftViewRectForBounds(bounds()));
    place(rightView_, isRightViewShown(), rightViewRectForBounds(bounds()));
}

Rect TextField::leftViewRectForBounds(Rect bounds) const {
    // With no view, this returns a zero-size rect at the left edge, so its maxX is bounds.minX. A
    // left view keeps its own size, flush left and centred vertically.
    if (!leftView_) return Rect(bounds.minX(), bounds.midY(), 0, 0);
    Size s = leftView_->bounds().size;
    return Rect(bounds.minX(), bounds.midY() - s.height / 2, s.width, s.height);
}

Rect TextField::rightViewRectForBounds(Rect bounds) const {
    if (!rightView_) return Rect(bounds.maxX(), bounds.midY(), 0, 0);
    Size s = rightView_->bounds().size;
    return Rect(bounds.maxX() - s.width, bounds.midY() - s.height / 2, s.width, s.height);
}

Rect TextField::clearButtonRectForBounds(Rect bounds) const {
    // The button sits left of a shown right view, or else at the right edge. At width 200 with no
    // right view: x = 200 − 6 − 19 = 175, a 19x19 square centred vertically.
    double right = isRightViewShown() ? rightViewRectForBounds(bounds).minX() : bounds.maxX();
    return Rect(right - kClearButtonMargin - kClearButtonSide, bounds.midY() - kClearButtonSide / 2, kClearButtonSide,
                kClearButtonSide);
}

Rect TextField::textRectForBounds(Rect bounds) const {
    double inset = borderStyle_ == TextBorderStyle::None ? 0 : kRoundedTextInset;
    // The text area starts after a shown left view or the inset, and ends at the clear button,
    // else the right view, else the inset. At width 200 with a rounded border and only the clear
    // button shown: left 7, right 175, width 168. The width is clamped at 0.
    double left = isLeftViewShown() ? leftViewRectForBounds(bounds).maxX() : bounds.minX() + inset;
    double right = isClearButtonShown()   ? clearButtonRectForBounds(bounds).minX()
                   : isRightViewShown() ? rightViewRectForBounds(bounds).minX()
                                        : bounds.maxX() - inset;
    return Rect(left, bounds.minY(), std::max(0.0, right - left), bounds.height());
}

Rect TextField::editingRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }

Rect TextField::placeholderRectForBounds(Rect bounds) const { return textRectForBounds(bounds); }

void TextField::layoutSubviews() {
    Control::layoutSubviews();
    placeSideViews();
}

// Keeps the current width. Only RoundedRect adds 2 × 7 to the line height.
Size TextField::sizeThatFits(Size) const {
    double height = env().textMetrics().lineHeight(font_);
    if (borderStyle_ == TextBorderStyle::RoundedRect) height += 2 * kRoundedTextInset;
    return {bounds().width(), height};
}

// ---- First responder -----------------------------------------------------------------------------

bool TextField::canBecomeFirstResponder() const { return isEnabled() && window() != nullptr; }

// With no window, the field only records whether to take focus later (didMoveToWindow does it).
// Otherwise it takes focus in this order: the delegate may veto, then the current responder must
// resign. keep holds the field alive through the callbacks.
bool TextField::becomeFirstResponder() {
    mainThreadOnly("TextField::becomeFirstResponder");
    auto w = window();
    if (!w) {
        focusInWindow_ = isEnabled();
        return false;
    }
    focusInWindow_ = false;
    if (!isEnabled()) return false;
    // A field that is already focused returns true without delegate calls or events.
    if (w->firstResponder().get() == this) return true;
    auto keep = sharedAs<TextField>();
    if (auto d = delegate()) {
        if (!d->textFieldShouldBeginEditing(*this).value_or(true)) return false;
    }
    if (auto current = w->firstResponder()) {
        if (!current->resignFirstResponder()) return false;
    }
    w->setFirstResponder(keep);
    editing_ = true;
    // This clear sends no EditingChanged and posts no change notification.
    if (clearsOnBeginEditing_) text_.clear();
    placeSideViews();
    if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    env().notifications().post(kTextFieldTextDidBeginEditing, keep);
    return true;
}

bool TextField::resignFirstResponder() {
    mainThreadOnly("TextField::resignFirstResponder");
    // Drops any focus still pending from a time without a window. If the field is not editing, it
    // succeeds without asking the delegate.
    focusInWindow_ = false;
    if (!editing_) return true;
    if (auto d = delegate()) {
        if (!d->textFieldShouldEndEditing(*this).value_or(true)) return false;
    }
    endEditingNow(true);
    return true;
}

// Skips textFieldShouldEndEditing, so the delegate cannot veto, but it is still told about the
// end.
void TextField::forceResign() {
    mainThreadOnly("TextField::forceResign");
    if (!editing_) return;
    endEditingNow(true);
}

void TextField::endEditingNow(bool notifyDelegate) {
    auto keep = sharedAs<TextField>();
    // Clears the window's first responder only if it is still this field, and resets the editing
    // state and side views before any callback runs. With notifyDelegate false, only didEnd is
    // skipped; the action and notification still fire.
    if (auto w = window(); w && w->firstResponder().get() == this) w->setFirstResponder(nullptr);
    editing_ = false;
    placeSideViews();
    if (notifyDelegate) {
        if (auto d = delegate()) d->textFieldDidEndEditing(*this);
    }
    sendActions(ControlEvent::EditingDidEnd);
    env().notifications().post(kTextFieldTextDidEndEditing, keep);
}

// ---- Keyboard ------------------------------------------------------------------------------------

bool TextField::replace(TextRange range, const std::string& replacement, bool ask) {
    auto keep = sharedAs<TextField>();
    if (ask) {
        if (auto d = delegate()) {
            if (!d->textFieldShouldChangeCharacters(*this, range, replacement).value_or(true)) return false;
        }
    }
    // range is in UTF-16 units and the text is stored as bytes. In "héllo", the range {1, 1}
    // covers bytes 1 to 3.
    std::size_t from = text::byteOffsetOfUtf16(text_, range.location);
    std::size_t to = text::byteOffsetOfUtf16(text_, range.end());
    text_.replace(from, to - from, replacement);
    setNeedsLayout();
    sendActions(ControlEvent::EditingChanged);
    env().notifications().post(kTextFieldTextDidChange, keep);
    return true;
}

bool TextField::typeCharacter(const std::string& character) {
    mainThreadOnly("TextField::typeCharacter");
    // Only the focused field hears the keyboard.
    if (!editing_ || !isEnabled() || character.empty()) return false;
    // There is no caret, so typed text is always appended at the end.
    return replace({text::utf16Length(text_), 0}, character, true);
}

bool TextField::deleteBackward() {
    mainThreadOnly("TextField::deleteBackward");
    if (!editing_ || !isEnabled() || text_.empty()) return false;
    // Removes the whole last character, however many bytes it takes.
    return replace(lastCharacter(text_), "", true);
}

bool TextField::paste(const std::string& text) {
    mainThreadOnly("TextField::paste");
    if (!editing_ || !isEnabled() || text.empty()) return false;
    return replace({text::utf16Length(text_), 0}, text, true);
}

// Return does not end editing here; it only sends EditingDidEndOnExit unless the delegate refuses.
bool TextField::pressReturn() {
    mainThreadOnly("TextField::pressReturn");
    if (!editing_) return false;
    auto keep = sharedAs<TextField>();
    if (auto d = delegate()) {
        if (!d->textFieldShouldReturn(*this).value_or(true)) return false;
    }
    sendActions(ControlEvent::EditingDidEndOnExit);
    return true;
}

// Works without focus, and the delegate is asked even when the text is already empty. Empty text
// returns true with no events.
bool TextField::clear() {
    mainThreadOnly("TextField::clear");
    if (!isEnabled()) return false;
    auto keep = sharedAs<TextField>();
    if (auto d = delegate()) {
        if (!d->textFieldShouldClear(*this).value_or(true)) return false;
    }
    if (text_.empty()) return true;
    text_.clear();
    setNeedsLayout();
    sendActions(ControlEvent::EditingChanged);
    env().notifications().post(kTextFieldTextDidChange, keep);
    return true;
}

// When secure, the masked form is what describeContents and shownTexts report.
std::string TextField::displayText() const { return secure_ ? maskedText(text_) : text_; }

void TextField::touchesEnded(const Touches& touches) {
    auto keep = sharedAs<TextField>();
    // Read before Control::touchesEnded runs, so the check reflects the touch as it was tracked.
    bool tracked = isTracking() || isHighlighted();
    Control::touchesEnded(touches);
    if (touches.empty() || !isEnabled() || !tracked) return;
    Point p = touches.front()->locationIn(this);
    if (!pointInside(p)) return;
    // A tap on the visible clear button while editing clears the text instead of refocusing.
    if (editing_ && isClearButtonShown() && clearButtonRectForBounds(bounds()).contains(p)) {
        clear();
        return;
    }
    becomeFirstResponder();
}

void TextField::didMoveToWindow() {
    Control::didMoveToWindow();
    // Completes a focus request made while the field had no window.
    if (focusInWindow_ && window()) becomeFirstResponder();
}

void TextField::stateChanged() { Control::stateChanged(); }

// Lists the displayed text, masked if secure, followed by the placeholder, which is listed even
// when text is present.
std::vector<std::string> TextField::shownTexts() const {
    std::vector<std::string> texts;
    if (auto shown = displayText(); !shown.empty()) texts.push_back(std::move(shown));
    if (!placeholder_.empty()) texts.push_back(placeholder_);
    return texts;
}

std::string TextField::describeContents() const {
    // Shows the placeholder only when the text is empty, e.g. text="abc" focused secure, followed
    // by the control's own flags.
    std::string out = text_.empty() ? "placeholder=\"" + placeholder_ + "\"" : "text=\"" + displayText() + "\"";
    if (editing_) out += " focused";
    if (secure_) out += " secure";
    std::string flags = Control::describeContents();
    if (!flags.empty()) out += " " + flags;
    return out;
}

}  // namespace platform::ui
