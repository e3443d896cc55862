#pragma once
// The few constraint forms the screens use, resolved in order of addition during layout:
//   x.edge = superview.edge + k  (left/right/top/bottom/leading/trailing; right and bottom usually −k)
//   x.centerX/centerY = other.centerX/centerY + k  (other = superview or sibling)
//   x.width/height = k, or = other.width/height + k
//   x.top = other.bottom + k, x.left = other.right + k, any edge = the same edge of other + k
//   visual format "H:|-k-[x]-k-|", "V:|-k-[x]-k-|" (either side optional)
// Anything else (multipliers other than 1, inequalities, mixing axes) is refused as misuse.
// Items are held weakly; a constraint lives in the view it was added to.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class View;

enum class LayoutAttribute { NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };
enum class LayoutRelation { Equal, LessThanOrEqual, GreaterThanOrEqual };

const char* attributeName(LayoutAttribute attribute);

class LayoutConstraint {
public:
    // first.attribute relation second.secondAttribute × multiplier + constant.
    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& first, LayoutAttribute attribute,
                                                  LayoutRelation relation, const std::shared_ptr<View>& second,
                                                  LayoutAttribute secondAttribute, double multiplier, double constant);
    // Shorthand for the equal, multiplier-1 form; second may be null with NotAnAttribute (fixed size).
    static std::shared_ptr<LayoutConstraint> equal(const std::shared_ptr<View>& first, LayoutAttribute attribute,
                                                   const std::shared_ptr<View>& second,
                                                   LayoutAttribute secondAttribute, double constant = 0);
    // "H:|-0-[x]-0-|" style; names map to views. Unsupported formats are refused as misuse (empty result).
    static std::vector<std::shared_ptr<LayoutConstraint>> withVisualFormat(
        const std::string& format, const std::map<std::string, std::shared_ptr<View>>& views);

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    LayoutAttribute firstAttribute() const { return attribute_; }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    LayoutRelation relation() const { return relation_; }
    double multiplier() const { return multiplier_; }
    double constant() const { return constant_; }
    // Changing the constant marks the affected layout dirty.
    void setConstant(double constant);
    bool isActive() const { return active_; }
    void setActive(bool active);
    std::string identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
    std::uint64_t order() const { return order_; }
    // The view that holds it (set by View::addConstraint).
    std::shared_ptr<View> owner() const { return owner_.lock(); }
    std::string description() const;
    // True for the forms listed above.
    bool isSupported(std::string* why = nullptr) const;

private:
    friend class View;
    void markDirty() const;

    std::weak_ptr<View> first_;
    std::weak_ptr<View> second_;
    LayoutAttribute attribute_ = LayoutAttribute::NotAnAttribute;
    LayoutAttribute secondAttribute_ = LayoutAttribute::NotAnAttribute;
    LayoutRelation relation_ = LayoutRelation::Equal;
    double multiplier_ = 1;
    double constant_ = 0;
    bool active_ = true;
    std::string identifier_;
    std::uint64_t order_ = 0;
    std::weak_ptr<View> owner_;
};

using ConstraintPtr = std::shared_ptr<LayoutConstraint>;

}  // namespace platform::ui
