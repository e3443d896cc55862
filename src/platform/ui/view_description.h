#pragma once
// How views print in the console. View::description() stays the one-line form the toolkit's own
// messages use; a log line that shows a view asks consoleDescription(), which a process may reformat
// as a whole by installing a formatter (one per Environment).
#include <functional>
#include <memory>
#include <string>

namespace platform {
class Environment;
}

namespace platform::ui {

class View;

using ViewFormatter = std::function<std::string(const View& view)>;

// Environment component holding the installed formatter.
class ViewDescriptionFormat {
public:
    static std::shared_ptr<ViewDescriptionFormat> create(Environment& env);
    void setFormatter(ViewFormatter formatter) { formatter_ = std::move(formatter); }
    const ViewFormatter& formatter() const { return formatter_; }

private:
    ViewFormatter formatter_;
};

// For the current environment; an empty formatter restores description().
void setViewDescriptionFormatter(ViewFormatter formatter);
// The installed formatter's text for the view, or its description().
std::string consoleDescription(const View& view);

}  // namespace platform::ui
