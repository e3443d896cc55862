/*
 * Implements the multi-line editable text. becomeFirstResponder asks should-begin, has the
 * window's current holder resign, then takes first responder and sets editing_. endEditingNow
 * undoes that, and both a consented resign and forceResign use it. Every keyboard method builds a
 * UTF-16 range and goes through replace, which asks should-change, splices the UTF-8 text and
 * reports did-change.
 */
#include "platform/ui/text_view.h"

#include "platform/base/environment.h"
#include "platform/base/notifications.h"
#include "platform/base/text.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"
#include "platform/ui/window.h"

namespace platform::ui {

TextView::TextView() = default;

void TextView::init() {
    View::init();
    setOpaque(false);
}

void TextView::setText(std::string text) {
    mainThreadOnly("TextView::setText");
    text_ = std::move(text);
}

void TextView::setFont(Font font) {
    mainThreadOnly("TextView::setFont");
    font_ = font;
}

void TextView::setTextColor(Color color) {
    mainThreadOnly("TextView::setTextColor");
    textColor_ = color;
}

void TextView::setTextAlignment(TextAlignment alignment) {
    mainThreadOnly("TextView::setTextAlignment");
    alignment_ = alignment;
}

void TextView::setEditable(bool editable) {
    mainThreadOnly("TextView::setEditable");
    editable_ = editable;
    // Turning editing off ends a live edit without asking should-end, though did-end and its
    // notification still go out.
    if (!editable) forceResign();
}

void TextView::setSelectable(bool selectable) {
    mainThreadOnly("TextView::setSelectable");
    selectable_ = selectable;
}

bool TextView::canBecomeFirstResponder() const { return editable_ && window() != nullptr; }

bool TextView::becomeFirstResponder() {
    mainThreadOnly("TextView::becomeFirstResponder");
    auto w = window();
    if (!w || !editable_) return false;
    // Already first responder: succeeds without asking the delegate again or reposting did-begin.
    if (w->firstResponder().get() == this) return true;
    // Keeps a shared_ptr to itself through the callbacks below; it is also what the window stores
    // and the notification carries.
    auto keep = sharedAs<TextView>();
    if (auto d = delegate()) {
        // No delegate, or a delegate answering nullopt, counts as yes.
        if (!d->textViewShouldBeginEditing(*this).value_or(true)) return false;
    }
    if (auto current = w->firstResponder()) {
        // The current holder's should-end can veto, and then this view neither takes focus nor
        // starts editing.
        if (!current->resignFirstResponder()) return false;
    }
    w->setFirstResponder(keep);
    editing_ = true;
    if (auto d = delegate()) d->textViewDidBeginEditing(*this);
    env().notifications().post(kTextViewTextDidBeginEditing, keep);
    return true;
}

bool TextView::resignFirstResponder() {
    mainThreadOnly("TextView::resignFirstResponder");
    // Not editing leaves nothing to end, so the resign succeeds without consulting the delegate.
    if (!editing_) return true;
    if (auto d = delegate()) {
        if (!d->textViewShouldEndEditing(*this).value_or(true)) return false;
    }
    endEditingNow();
    return true;
}

void TextView::forceResign() {
    if (editing_) endEditingNow();
}

void TextView::endEditingNow() {
    auto keep = sharedAs<TextView>();
    // Clears the window's first responder only while it is still this view, so a responder that
    // already took over is left alone.
    if (auto w = window(); w && w->firstResponder().get() == this) w->setFirstResponder(nullptr);
    editing_ = false;
    if (auto d = delegate()) d->textViewDidEndEditing(*this);
    env().notifications().post(kTextViewTextDidEndEditing, keep);
}

bool TextView::replace(TextRange range, const std::string& replacement) {
    auto keep = sharedAs<TextView>();
    if (auto d = delegate()) {
        if (!d->textViewShouldChangeText(*this, range, replacement).value_or(true)) return false;
    }
    // The range counts UTF-16 units but text_ is UTF-8, so both ends become byte offsets. Example:
    // in "héllo", range {1,1} maps to bytes 1..3, replacing the two-byte é.
    std::size_t from = text::byteOffsetOfUtf16(text_, range.location);
    std::size_t to = text::byteOffsetOfUtf16(text_, range.end());
    text_.replace(from, to - from, replacement);
    if (auto d = delegate()) d->textViewDidChange(*this);
    env().notifications().post(kTextViewTextDidChange, keep);
    return true;
}

bool TextView::typeCharacter(const std::string& character) {
    mainThreadOnly("TextView::typeCharacter");
    if (!editing_ || character.empty()) return false;
    // Appends: an empty range at the current UTF-16 length.
    return replace({text::utf16Length(text_), 0}, character);
}

bool TextView::deleteBackward() {
    mainThreadOnly("TextView::deleteBackward");
    if (!editing_ || text_.empty()) return false;
    // Walks whole characters from the start; when the loop ends, last holds the byte offset where
    // the final character begins.
    std::size_t pos = 0, last = 0;
    while (pos < text_.size()) {
        last = pos;
        pos = text::nextCharacterEnd(text_, pos);
    }
    std::size_t start = text::utf16OffsetOfByte(text_, last);
    // Deletes from that character to the end. Example: "a😀" has UTF-16 length 3 and the emoji
    // starts at unit 1, so the range is {1,2}.
    return replace({start, text::utf16Length(text_) - start}, "");
}

bool TextView::paste(const std::string& text) {
    mainThreadOnly("TextView::paste");
    if (!editing_ || text.empty()) return false;
    return replace({text::utf16Length(text_), 0}, text);
}

bool TextView::pressReturn() { return typeCharacter("\n"); }

void TextView::touchesEnded(const Touches& touches) {
    // A tap ending inside an editable view starts editing and is not passed on to View.
    if (editable_ && !touches.empty() && pointInside(touches.front()->locationIn(this))) {
        becomeFirstResponder();
        return;
    }
    View::touchesEnded(touches);
}

void TextView::didMoveToWindow() { View::didMoveToWindow(); }

std::vector<std::string> TextView::shownTexts() const {
    // Empty text shows nothing rather than an empty string.
    if (text_.empty()) return {};
    return {displayText()};
}

std::string TextView::describeContents() const {
    std::string out = "text=\"" + text_ + "\"";
    if (editing_) out += " focused";
    return out;
}

}  // namespace platform::ui
