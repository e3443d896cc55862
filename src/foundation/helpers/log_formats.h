#pragma once
// The console formats of the app, for the whole process once installLogFormats() has run: every view
// prints as the dump of its tree, every JSON object and array in the phone's list form. Values under
// the logger's secret keys print as "***".
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform::ui {
class View;
}

namespace UIViewLog {
// <Tag frame="{{x, y}, {w, h}}"> and a line break, the subviews' dumps in order, then </Tag> and a line
// break. The tag is the class name without "_"; numbers print in their shortest form.
std::string searchAllSubviews(const platform::ui::View& view);
}  // namespace UIViewLog

namespace NSDictionaryLog {
// "{", a line break, then per entry a tab, key " = " value, "," and a line break, then "}"; the last ","
// of the whole text is removed. Nested objects and arrays print in these forms too.
std::string descriptionWithLocale(const nlohmann::ordered_json& dictionary);
}  // namespace NSDictionaryLog

namespace NSArrayLog {
// "[", a line break, then per element its text, "," and a line break, then "]"; the last "," removed.
std::string descriptionWithLocale(const nlohmann::ordered_json& array);
}  // namespace NSArrayLog

namespace foundation {
// Installs the three formats into the current Environment's logger and view descriptions, and makes the
// app's own secret keys ("sessionId", "pw") secret for the logger. Called at start-up.
void installLogFormats();
}  // namespace foundation
