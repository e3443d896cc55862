#pragma once
// What the driver looks for on the screen, and what its actions aim at.
//
// A Query matches views by what a person sees (a text, an image name) or what a test knows (class,
// type, tag, accessibility id); every criterion given must hold. Texts are those the view lists as
// shown (ui::View::shownTexts(): a label's text, a button's current title, a field's shown text or
// its placeholder, a tab button's title, a cell's texts inside it, and whatever an app view lists),
// so the query knows no view classes for them. A view that matches hides its insides from the same
// search, so the "提交" button is found once and not again through its title label; the parts of
// compound views (a button's title label and image view, a badge's label, a refresh control's
// labels) are never matched on their own.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/testing/action_result.h"
#include "platform/ui/view.h"

namespace platform::testing {

class Query {
public:
    Query() = default;

    Query& text(std::string text);
    Query& textContaining(std::string fragment);
    Query& className(std::string name);
    Query& tag(int tag);
    Query& id(std::string accessibilityIdentifier);
    Query& image(std::string imageName);
    // Views of type T (or a subclass).
    template <class T>
    Query& type() {
        static_assert(std::is_base_of_v<ui::View, T>, "Query::type needs a view type");
        typeName_ = typeLabel<T>();
        typeCheck_ = [](const ui::View& view) { return dynamic_cast<const T*>(&view) != nullptr; };
        return *this;
    }
    // Searches this view's subtree instead of the key window's content.
    Query& in(std::shared_ptr<ui::View> root);

    bool matches(const ui::View& view) const;
    const std::shared_ptr<ui::View>& root() const { return root_; }
    bool hasTextCriterion() const { return text_.has_value() || fragment_.has_value(); }
    const std::optional<std::string>& exactText() const { return text_; }
    // `text "提交" type Button`, for messages.
    std::string describe() const;

private:
    // The C++ name of T (demangled when messages show it).
    template <class T>
    static std::string typeLabel() {
        return typeid(T).name();
    }

    std::optional<std::string> text_;
    std::optional<std::string> fragment_;
    std::optional<std::string> className_;
    std::optional<int> tag_;
    std::optional<std::string> id_;
    std::optional<std::string> image_;
    std::function<bool(const ui::View&)> typeCheck_;
    std::string typeName_;
    std::shared_ptr<ui::View> root_;
};

namespace by {
Query text(std::string text);
Query textContaining(std::string fragment);
Query className(std::string name);
Query tag(int tag);
Query id(std::string accessibilityIdentifier);
Query image(std::string imageName);
template <class T>
Query type() {
    Query q;
    q.type<T>();
    return q;
}
}  // namespace by

// What an action aims at: a view, a search result, or a search the driver runs first.
class Target {
public:
    Target(std::shared_ptr<ui::View> view) : view_(std::move(view)) {}  // NOLINT: implicit by design
    template <class T, class = std::enable_if_t<std::is_base_of_v<ui::View, T>>>
    Target(const std::shared_ptr<T>& view) : view_(view) {}  // NOLINT
    template <class T>
    Target(const Found<T>& found) : view_(found.get()), failure_(found.outcome()) {}  // NOLINT
    Target(Query query) : query_(std::move(query)) {}  // NOLINT

    const std::shared_ptr<ui::View>& view() const { return view_; }
    const std::optional<Query>& query() const { return query_; }
    // A failed search handed in as a target.
    const ActionResult& failure() const { return failure_; }

private:
    std::shared_ptr<ui::View> view_;
    std::optional<Query> query_;
    ActionResult failure_;
};

// view.shownTexts() (see above); secure text comes masked, and so does the text of a field kept
// wholly outside its window, where no one sees what is typed (the pay-password entry's digits).
std::vector<std::string> viewTexts(const ui::View& view);
// Whether `child` is one of the parts of `parent` that searches and the renderer never show alone.
bool isPartOf(const ui::View& parent, const ui::View& child);
// `Button "提交" id=submit`: class, first text, image name, tag and id.
std::string shortName(const ui::View& view);

// How the driver, its dumps and its messages write what they name. A text in double quotes, kept on
// one line: a line break shows as \n and a quote as \".
std::string inQuotes(const std::string& text);
// Up to six significant digits; -0 shows as 0.
std::string numberText(double value);
// `(x, y)` in those digits.
std::string pointText(Point point);
// Whether the view itself is drawn: not hidden and not (almost) transparent. Its ancestors aside.
bool isShown(const ui::View& view);

}  // namespace platform::testing
