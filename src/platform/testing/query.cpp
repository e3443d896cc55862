/*
 * Names, renders and matches views for the driver's searches and refusal messages. Each Query
 * setter stores one optional criterion and returns the query for chaining. matches requires every
 * set criterion to hold, and describe turns the same criteria into text for reasons. viewTexts
 * supplies the texts that both matching and shortName use, masking a text field's contents when
 * the field lies outside its window. shortName, inQuotes and numberText build the short
 * descriptions that refusals list, and the by helpers start a query from a single criterion.
 */
#include "platform/testing/query.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/page_control.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"

namespace platform::testing {

// These short names prefix a refusal's reason in operator<<; None reads "done", and a value
// outside the enum gets "?".
const char* refusalName(Refusal refusal) {
    switch (refusal) {
        case Refusal::None: return "done";
        case Refusal::NotFound: return "not found";
        case Refusal::Ambiguous: return "ambiguous";
        case Refusal::NoWindow: return "no window";
        case Refusal::WrongKind: return "wrong kind";
        case Refusal::Hidden: return "hidden";
        case Refusal::Transparent: return "transparent";
        case Refusal::TouchesOff: return "touches off";
        case Refusal::Animating: return "animating";
        case Refusal::Disabled: return "disabled";
        case Refusal::OffScreen: return "off screen";
        case Refusal::Covered: return "covered";
        case Refusal::Blocked: return "blocked";
        case Refusal::Refused: return "refused";
        case Refusal::Unavailable: return "unavailable";
        case Refusal::TimedOut: return "timed out";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const ActionResult& outcome) {
    // An ok result prints only "done" and drops any reason; a Covered refusal with reason R prints
    // "covered: R".
    if (outcome.ok()) return out << "done";
    return out << refusalName(outcome.refusal()) << ": " << outcome.reason();
}

namespace {

std::string demangle(const std::string& mangled) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free; on a nonzero status or a
    // null result the mangled text is kept, and freeing null does nothing.
    char* plain = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    // Only a leading prefix is cut, and each prefix is tried once in turn, so
    // "platform::ui::Button" becomes "Button" while namespaces inside template arguments stay.
    for (const char* prefix : {"platform::ui::", "platform::services::"}) {
        std::string p = prefix;
        if (name.rfind(p, 0) == 0) name = name.substr(p.size());
    }
    return name;
}

}  // namespace

std::vector<std::string> viewTexts(const ui::View& view) {
    auto texts = view.shownTexts();
    auto* field = dynamic_cast<const ui::TextField*>(&view);
    // Only a non-secure text field that holds text is treated specially; every other view returns
    // shownTexts unchanged.
    if (!field || field->isSecureTextEntry() || field->text().empty()) return texts;
    auto window = view.window();
    // Converting to a null view gives window coordinates. A field with no window, or one that
    // overlaps the window's bounds, keeps its texts; only a field lying wholly outside the window
    // has its text replaced by maskedText.
    const Rect inWindow = view.convertRectTo(view.bounds(), static_cast<const ui::View*>(nullptr));
    if (!window || inWindow.intersects(window->bounds())) return texts;
    texts.front() = ui::maskedText(field->text());  // the text comes before the placeholder
    return texts;
}

bool isPartOf(const ui::View& parent, const ui::View& child) {
    // A button's own title label and image view count as its parts. For the other listed kinds
    // every child counts, and any other parent has none.
    if (auto* button = dynamic_cast<const ui::Button*>(&parent)) {
        // Made in the button's init, so asking for them makes nothing new.
        auto& b = const_cast<ui::Button&>(*button);
        return &child == b.titleLabel().get() || &child == b.imageView().get();
    }
    return dynamic_cast<const ui::BadgeView*>(&parent) || dynamic_cast<const ui::RefreshControl*>(&parent) ||
           dynamic_cast<const ui::TabBarButton*>(&parent) || dynamic_cast<const ui::Switch*>(&parent) ||
           dynamic_cast<const ui::PageControl*>(&parent) || dynamic_cast<const ui::ActivityIndicator*>(&parent) ||
           dynamic_cast<const ui::BannerView*>(&parent);
}

std::string shortName(const ui::View& view) {
    std::string out = view.className();
    auto texts = viewTexts(view);
    // Only the first shown text is quoted; a view showing Hi with tag 3 and id greet reads as its
    // class name followed by "Hi" tag=3 id=greet.
    if (!texts.empty()) out += " " + inQuotes(texts.front());
    if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        if (!image->imageName().empty()) out += " image=" + image->imageName();
    } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
        // Only the current image name is shown for buttons, not the background image, though
        // matches also accepts the background image.
        std::string name = button->currentImageName();
        if (!name.empty()) out += " image=" + name;
    }
    // Tag 0 and an empty identifier count as unset and are left out.
    if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
    if (!view.accessibilityIdentifier().empty()) out += " id=" + view.accessibilityIdentifier();
    return out;
}

std::string inQuotes(const std::string& text) {
    std::string out = "\"";
    // Only newlines and double quotes are escaped; backslashes and other control characters pass
    // through as they are.
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string numberText(double value) {
    char buffer[32];
    // %.6g keeps six significant digits, so 0.5 prints "0.5" and 1234567 prints "1.23457e+06"; the
    // zero test turns negative zero into 0.0, so it prints "0" rather than "-0".
    std::snprintf(buffer, sizeof buffer, "%.6g", value == 0 ? 0.0 : value);
    return buffer;
}

std::string pointText(Point point) { return "(" + numberText(point.x) + ", " + numberText(point.y) + ")"; }

bool isShown(const ui::View& view) { return !view.isHidden() && view.alpha() >= 0.01; }

// ---- Query ------------------------------------------------------------------------------------------

Query& Query::text(std::string text) {
    text_ = std::move(text);
    return *this;
}
Query& Query::textContaining(std::string fragment) {
    fragment_ = std::move(fragment);
    return *this;
}
Query& Query::className(std::string name) {
    className_ = std::move(name);
    return *this;
}
Query& Query::tag(int tag) {
    tag_ = tag;
    return *this;
}
Query& Query::id(std::string accessibilityIdentifier) {
    id_ = std::move(accessibilityIdentifier);
    return *this;
}
Query& Query::image(std::string imageName) {
    image_ = std::move(imageName);
    return *this;
}
Query& Query::in(std::shared_ptr<ui::View> root) {
    root_ = std::move(root);
    return *this;
}

bool Query::matches(const ui::View& view) const {
    // Every set criterion must hold, and unset ones are skipped, so an empty Query matches any
    // view.
    if (className_ && view.className() != *className_) return false;
    if (typeCheck_ && !typeCheck_(view)) return false;
    if (tag_ && view.tag() != *tag_) return false;
    if (id_ && view.accessibilityIdentifier() != *id_) return false;
    if (image_) {
        bool hit = false;
        // The image criterion can only match image views and buttons; a button matches on either
        // its current image or its current background image.
        if (auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
            hit = image->imageName() == *image_;
        } else if (auto* button = dynamic_cast<const ui::Button*>(&view)) {
            hit = button->currentImageName() == *image_ || button->currentBackgroundImageName() == *image_;
        }
        if (!hit) return false;
    }
    if (text_ || fragment_) {
        // The exact text and the fragment are alternatives: with both set, a view passes when any
        // shown text equals the text or contains the fragment.
        bool hit = false;
        for (const auto& shown : viewTexts(view)) {
            if (text_ && shown == *text_) hit = true;
            if (fragment_ && shown.find(*fragment_) != std::string::npos) hit = true;
        }
        if (!hit) return false;
    }
    return true;
}

std::string Query::describe() const {
    std::string out;
    auto add = [&](const std::string& part) {
        if (!out.empty()) out += " ";
        out += part;
    };
    if (text_) add("text " + inQuotes(*text_));
    if (fragment_) add("text containing " + inQuotes(*fragment_));
    if (className_) add("class " + *className_);
    // typeName_ is shown demangled and without the platform namespaces.
    if (typeCheck_) add("type " + demangle(typeName_));
    if (tag_) add("tag " + std::to_string(*tag_));
    if (id_) add("id " + inQuotes(*id_));
    if (image_) add("image " + inQuotes(*image_));
    // An empty query reads "any view", and a root is still appended after it, giving "any view in"
    // plus the root's short name.
    if (out.empty()) out = "any view";
    if (root_) out += " in " + shortName(*root_);
    return out;
}

namespace by {
// Each helper builds a fresh Query with just that one criterion set, ready for further chaining.
Query text(std::string text) { return Query().text(std::move(text)); }
Query textContaining(std::string fragment) { return Query().textContaining(std::move(fragment)); }
Query className(std::string name) { return Query().className(std::move(name)); }
Query tag(int tag) { return Query().tag(tag); }
Query id(std::string accessibilityIdentifier) { return Query().id(std::move(accessibilityIdentifier)); }
Query image(std::string imageName) { return Query().image(std::move(imageName)); }
}  // namespace by

}  // namespace platform::testing
