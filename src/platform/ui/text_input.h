#pragma once
// What the keyboard (the test driver, the text driver) does to an editable text: one whole character
// at a time (never half a surrogate pair or grapheme), asking the delegate's should-change with the
// UTF-16 range first. Programmatic setText on the views sends nothing.
#include <string>

#include "platform/ui/text_types.h"

namespace platform::ui {

class TextInput {
public:
    virtual ~TextInput() = default;

    // Types text character by character; returns how many characters were accepted.
    std::size_t insertText(const std::string& text);
    // One character at the caret (the end of the text); false when refused.
    virtual bool typeCharacter(const std::string& character) = 0;
    // Deletes the last whole character; false when refused or empty.
    virtual bool deleteBackward() = 0;
    // Pastes text as one replacement; false when refused.
    virtual bool paste(const std::string& text) = 0;
    // The return key; false when the delegate refused.
    virtual bool pressReturn() = 0;

    virtual std::string inputText() const = 0;
    // The text as shown: "•" per character for secure entry.
    virtual std::string displayText() const = 0;
    virtual bool isSecureTextEntry() const { return false; }
    virtual KeyboardType keyboardType() const = 0;
    virtual ReturnKeyType returnKeyType() const = 0;
};

// The dots shown for a secure text of the same number of characters.
std::string maskedText(const std::string& text);

}  // namespace platform::ui
