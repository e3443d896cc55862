/*
 * Builds, checks and describes layout constraints. make fills a constraint's fields without
 * checking them, and equal is make with the Equal relation and a multiplier of 1. isSupported
 * later decides whether the stored form is one the layout accepts, giving the reason through an
 * optional string. setConstant and setActive run only on the main thread and, on a real change,
 * request layout through markDirty. withVisualFormat turns a one-view format string into at most
 * two edge equalities against the view's superview; anything else is reported as misuse and gives
 * an empty result.
 */
#include "platform/ui/constraint.h"

#include <cctype>
#include <cstdlib>

#include "platform/ui/diagnostics.h"
#include "platform/ui/layer.h"
#include "platform/ui/view.h"

namespace platform::ui {

namespace {

// The horizontal set mixes absolute and directional edges, so isSupported accepts Left equal to
// Trailing but never a horizontal edge equal to Top or Bottom.
bool isEdge(LayoutAttribute a, bool horizontal) {
    if (horizontal) {
        return a == LayoutAttribute::Left || a == LayoutAttribute::Right || a == LayoutAttribute::Leading ||
               a == LayoutAttribute::Trailing;
    }
    return a == LayoutAttribute::Top || a == LayoutAttribute::Bottom;
}

}  // namespace

const char* attributeName(LayoutAttribute attribute) {
    switch (attribute) {
        case LayoutAttribute::NotAnAttribute: return "none";
        case LayoutAttribute::Left: return "left";
        case LayoutAttribute::Right: return "right";
        case LayoutAttribute::Top: return "top";
        case LayoutAttribute::Bottom: return "bottom";
        case LayoutAttribute::Leading: return "leading";
        case LayoutAttribute::Trailing: return "trailing";
        case LayoutAttribute::Width: return "width";
        case LayoutAttribute::Height: return "height";
        case LayoutAttribute::CenterX: return "centerX";
        case LayoutAttribute::CenterY: return "centerY";
    }
    // Reached only for a value outside the named enumerators, such as one cast from an integer,
    // since the switch returns for every named one.
    return "?";
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& first, LayoutAttribute attribute,
                                                         LayoutRelation relation, const std::shared_ptr<View>& second,
                                                         LayoutAttribute secondAttribute, double multiplier,
                                                         double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->first_ = first;
    c->attribute_ = attribute;
    c->relation_ = relation;
    c->second_ = second;
    c->secondAttribute_ = secondAttribute;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::equal(const std::shared_ptr<View>& first, LayoutAttribute attribute,
                                                          const std::shared_ptr<View>& second,
                                                          LayoutAttribute secondAttribute, double constant) {
    return make(first, attribute, LayoutRelation::Equal, second, secondAttribute, 1, constant);
}

// Checks run in order and the first failure gives the reason: a LessThanOrEqual constraint with
// multiplier 2 reports the relation, not the multiplier. A second view that has been destroyed
// counts as absent, so a Width constraint whose second view died while secondAttribute stays Width
// fails as a second attribute without an item.
bool LayoutConstraint::isSupported(std::string* why) const {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // A first view that has already been destroyed fails here too, before any other check.
    if (!first_.lock()) return fail("no first item");
    if (relation_ != LayoutRelation::Equal) return fail("only equalities are supported");
    if (multiplier_ != 1) return fail("only a multiplier of 1 is supported");
    bool hasSecond = !second_.expired();
    switch (attribute_) {
        case LayoutAttribute::Width:
        case LayoutAttribute::Height:
            if (!hasSecond) {
                if (secondAttribute_ != LayoutAttribute::NotAnAttribute) return fail("a second attribute without an item");
                return true;
            }
            if (secondAttribute_ != attribute_) return fail("a size equals only the same size of another view");
            return true;
        case LayoutAttribute::CenterX:
        case LayoutAttribute::CenterY:
            if (!hasSecond) return fail("a centre needs another view");
            if (secondAttribute_ != attribute_) return fail("a centre equals only the same centre of another view");
            return true;
        case LayoutAttribute::Left:
        case LayoutAttribute::Right:
        case LayoutAttribute::Leading:
        case LayoutAttribute::Trailing:
            if (!hasSecond) return fail("an edge needs another view");
            if (!isEdge(secondAttribute_, true)) return fail("a horizontal edge equals only a horizontal edge");
            return true;
        case LayoutAttribute::Top:
        case LayoutAttribute::Bottom:
            if (!hasSecond) return fail("an edge needs another view");
            if (!isEdge(secondAttribute_, false)) return fail("a vertical edge equals only a vertical edge");
            return true;
        case LayoutAttribute::NotAnAttribute:
            return fail("no attribute");
    }
    return fail("unknown attribute");
}

std::string LayoutConstraint::description() const {
    // Items are held weakly, so a destroyed view prints as "nil" instead of being dereferenced.
    auto name = [](const std::shared_ptr<View>& v) { return v ? v->className() : std::string("nil"); };
    std::string out = name(firstItem()) + "." + attributeName(attribute_);
    // Any relation that is neither Equal nor LessThanOrEqual prints as ">=".
    out += relation_ == LayoutRelation::Equal ? " == " : relation_ == LayoutRelation::LessThanOrEqual ? " <= " : " >= ";
    if (!second_.expired()) {
        out += name(secondItem()) + "." + attributeName(secondAttribute_);
        if (multiplier_ != 1) out += " * " + describe(multiplier_);
        // A zero constant is left out, and a negative one prints as " - " followed by its
        // magnitude, so -8 reads as a subtraction of 8. Without a second item, the constant is
        // printed alone after the relation, even when it is zero.
        if (constant_ != 0) out += (constant_ < 0 ? " - " : " + ") + describe(std::abs(constant_));
    } else {
        out += describe(constant_);
    }
    return out;
}

void LayoutConstraint::setConstant(double constant) {
    mainThreadOnly("LayoutConstraint::setConstant");
    // An unchanged value returns early, so no layout pass is requested.
    if (constant_ == constant) return;
    constant_ = constant;
    markDirty();
}

void LayoutConstraint::setActive(bool active) {
    mainThreadOnly("LayoutConstraint::setActive");
    if (active_ == active) return;
    active_ = active;
    markDirty();
}

// For each item still alive, marks its superview as needing layout, or the item itself when it has
// no superview. Two siblings under one parent mark that parent twice.
void LayoutConstraint::markDirty() const {
    for (auto& item : {first_.lock(), second_.lock()}) {
        if (!item) continue;
        if (auto parent = item->superview()) {
            parent->setNeedsLayout();
        } else {
            item->setNeedsLayout();
        }
    }
}

// "H:|-0-[name]-0-|", "V:[name]-8-|", "H:|[name]|": a superview edge on either or both sides.
std::vector<std::shared_ptr<LayoutConstraint>> LayoutConstraint::withVisualFormat(
    const std::string& format, const std::map<std::string, std::shared_ptr<View>>& views) {
    auto refuse = [&](const std::string& why) {
        reportMisuse("unsupported visual format \"" + format + "\": " + why);
        return std::vector<std::shared_ptr<LayoutConstraint>>{};
    };
    std::string f;
    // Whitespace is stripped first, so "H: |-8- [x] |" parses the same as "H:|-8-[x]|".
    for (char c : format) {
        if (!std::isspace(static_cast<unsigned char>(c))) f += c;
    }
    bool horizontal = true;
    std::size_t pos = 0;
    // rfind at position 0 is a prefix test. A format with neither prefix is read as horizontal
    // from position 0.
    if (f.rfind("H:", 0) == 0) {
        pos = 2;
    } else if (f.rfind("V:", 0) == 0) {
        horizontal = false;
        pos = 2;
    }
    auto open = f.find('[', pos);
    auto close = f.find(']', pos);
    // A ']' found before the '[' is refused here, and any second '[' after the first view is
    // refused on the next line.
    if (open == std::string::npos || close == std::string::npos || close < open) return refuse("no [view]");
    if (f.find('[', close) != std::string::npos) return refuse("only one view per format");
    std::string name = f.substr(open + 1, close - open - 1);
    // Size predicates inside the brackets, such as "[x(50)]" or "[x(==50)]", are refused rather
    // than ignored.
    if (name.find('(') != std::string::npos || name.find('=') != std::string::npos) return refuse("sizes in [ ]");
    auto it = views.find(name);
    if (it == views.end() || !it->second) return refuse("no view named " + name);
    auto view = it->second;
    auto parent = view->superview();
    if (!parent) return refuse(name + " has no superview");

    // A side: "" (nothing), "|" (flush), "|-k-" / "-k-|", "|-" / "-|" (standard 8).
    auto spacing = [&](std::string side, bool leading, bool& present, double& k) -> bool {
        present = false;
        k = 0;
        if (side.empty()) return true;
        if (leading ? side.front() != '|' : side.back() != '|') return false;
        present = true;
        std::string inner = leading ? side.substr(1) : side.substr(0, side.size() - 1);
        if (inner.empty()) return true;
        if (inner == "-") {
            k = 8;
            return true;
        }
        if (inner.size() < 3 || inner.front() != '-' || inner.back() != '-') return false;
        std::string n = inner.substr(1, inner.size() - 2);
        char* end = nullptr;
        k = std::strtod(n.c_str(), &end);
        return end && *end == '\0' && !n.empty();
    };
    bool hasLead = false, hasTrail = false;
    double lead = 0, trail = 0;
    if (!spacing(f.substr(pos, open - pos), true, hasLead, lead)) return refuse("leading side");
    if (!spacing(f.substr(close + 1), false, hasTrail, trail)) return refuse("trailing side");
    std::vector<std::shared_ptr<LayoutConstraint>> out;
    LayoutAttribute a = horizontal ? LayoutAttribute::Leading : LayoutAttribute::Top;
    LayoutAttribute b = horizontal ? LayoutAttribute::Trailing : LayoutAttribute::Bottom;
    // The trailing constraint puts the parent first, as parent.trailing = view.trailing + trail,
    // so a positive trail insets the view from the parent's trailing edge. For example,
    // "V:[x]-8-|" yields only parent.bottom = x.bottom + 8.
    if (hasLead) out.push_back(equal(view, a, parent, a, lead));
    if (hasTrail) out.push_back(equal(parent, b, view, b, trail));
    return out;
}

}  // namespace platform::ui
