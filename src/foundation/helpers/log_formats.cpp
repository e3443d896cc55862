/*
 * Turns views and JSON values into console text: one tag per view, nested in tree order, and
 * objects and arrays as brace and bracket lists with one member per line. Both
 * descriptionWithLocale functions mask the value through the logger before they format it.
 * installLogFormats hands the same list builders and the view dump to the logger and to the view
 * description hook.
 */
#include "foundation/helpers/log_formats.h"

#include <charconv>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/base/environment.h"
#include "platform/base/log.h"
#include "platform/ui/view.h"
#include "platform/ui/view_description.h"

using Json = nlohmann::ordered_json;
using Describer = platform::Log::Describer;

namespace {

// The app's keys whose values never reach the console; "password" is secret for the logger already.
constexpr const char* kSecretKeys[] = {"sessionId", "pw"};

// Gives the shortest text that reads back as the same double, so 44.5 gives "44.5" and 320 gives
// "320". A conversion error prints "0".
std::string shortest(double value) {
    if (value == 0) value = 0;  // "-0" reads as 0 in a frame
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

// Drops the last comma anywhere in the text, which in a non-empty list is the one after its last
// member: "[\n1,\n2,\n]" becomes "[\n1,\n2\n]". An empty list has no comma and stays as it is.
void removeLastComma(std::string& text) {
    const auto comma = text.rfind(',');
    if (comma != std::string::npos) text.erase(comma, 1);
}

// Keys print bare, in the object's insertion order. The member callback decides how each value,
// nested ones included, prints.
std::string dictionaryText(const Json& dictionary, const Describer& member) {
    std::string text = "{\n";
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it) {
        text += '\t';
        text += it.key();
        text += " = ";
        text += member(it.value());
        text += ",\n";
    }
    text += "}";
    removeLastComma(text);
    return text;
}

std::string arrayText(const Json& array, const Describer& member) {
    std::string text = "[\n";
    for (const auto& element : array) {
        text += member(element);
        text += ",\n";
    }
    text += "]";
    removeLastComma(text);
    return text;
}

// Members of a value already masked: containers in the app's forms, the rest as the logger prints them.
std::string describeMasked(const Json& value) {
    if (value.is_object()) return dictionaryText(value, describeMasked);
    if (value.is_array()) return arrayText(value, describeMasked);
    return platform::log().describe(value);
}

// Adds only the keys not yet secret, so it can run before every masking. The describe functions
// call it themselves, so the app's keys are masked even before installLogFormats has run.
void addSecretKeys() {
    auto& log = platform::log();
    for (const char* key : kSecretKeys) {
        if (!log.isSecretKey(key)) log.addSecretKey(key);
    }
}

}  // namespace

namespace UIViewLog {

std::string searchAllSubviews(const platform::ui::View& view) {
    std::string tag = view.className();
    std::erase(tag, '_');
    const platform::Rect f = view.frame();
    std::string text = "<" + tag + " frame=\"{{" + shortest(f.x()) + ", " + shortest(f.y()) + "}, {" +
                       shortest(f.width()) + ", " + shortest(f.height()) + "}}\">\n";
    // Depth first: each subview's whole dump, closing tag included, comes before the next
    // sibling's.
    for (const auto& child : view.subviews()) text += searchAllSubviews(*child);
    text += "</" + tag + ">\n";
    return text;
}

}  // namespace UIViewLog

namespace NSDictionaryLog {
std::string descriptionWithLocale(const Json& dictionary) {
    addSecretKeys();
    const Json masked = platform::log().maskJson(dictionary);
    return masked.is_object() ? dictionaryText(masked, describeMasked) : describeMasked(masked);
}
}  // namespace NSDictionaryLog

namespace NSArrayLog {
std::string descriptionWithLocale(const Json& array) {
    addSecretKeys();
    const Json masked = platform::log().maskJson(array);
    return masked.is_array() ? arrayText(masked, describeMasked) : describeMasked(masked);
}
}  // namespace NSArrayLog

namespace foundation {

void installLogFormats() {
    addSecretKeys();
    auto& log = platform::log();
    log.setObjectFormat([](const Json& masked, const Describer& member) { return dictionaryText(masked, member); });
    log.setArrayFormat([](const Json& masked, const Describer& member) { return arrayText(masked, member); });
    platform::ui::setViewDescriptionFormatter(
        [](const platform::ui::View& view) { return UIViewLog::searchAllSubviews(view); });
}

}  // namespace foundation
