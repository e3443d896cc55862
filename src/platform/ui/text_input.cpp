/*
 * Gives every TextInput an insertText built on its typeCharacter, and masks text for secure
 * display.
 */
#include "platform/ui/text_input.h"

#include "platform/base/text.h"

namespace platform::ui {

std::size_t TextInput::insertText(const std::string& text) {
    std::size_t accepted = 0;
    for (auto& character : text::characters(text)) {
        if (typeCharacter(character)) ++accepted;
    }
    return accepted;
}

std::string maskedText(const std::string& text) {
    std::string out;
    // One bullet per whole character, not per byte or UTF-16 unit.
    for (std::size_t i = 0, n = text::characters(text).size(); i < n; ++i) out += "\u2022";
    return out;
}

}  // namespace platform::ui
