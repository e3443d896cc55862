/*
 * Keeps an optional view formatter as an Environment component and, when one is installed, uses it
 * to produce a view's console text, falling back to View::description() when the formatter is
 * empty.
 */
#include "platform/ui/view_description.h"

#include "platform/base/environment.h"
#include "platform/ui/view.h"

namespace platform::ui {

std::shared_ptr<ViewDescriptionFormat> ViewDescriptionFormat::create(Environment&) {
    return std::make_shared<ViewDescriptionFormat>();
}

void setViewDescriptionFormatter(ViewFormatter formatter) {
    env().get<ViewDescriptionFormat>().setFormatter(std::move(formatter));
}

std::string consoleDescription(const View& view) {
    // Copied: a formatter may replace itself while it runs.
    ViewFormatter formatter = env().get<ViewDescriptionFormat>().formatter();
    // An empty std::function tests false, so clearing the formatter restores description().
    return formatter ? formatter(view) : view.description();
}

}  // namespace platform::ui
