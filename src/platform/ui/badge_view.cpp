/*
 * Builds a count bubble: a BadgeView holds one centred Label, and each change of text or font runs
 * place(), which measures the label through sizeThatFits and moves the badge so its centre sits on
 * the superview's top-right corner. attach() and of() find a badge by scanning a view's direct
 * subviews, so repeated attach calls return the same badge instead of stacking new ones.
 * didMoveToSuperview places the badge again once it has a parent, because place() uses x = 0 when
 * there is none.
 */
#include "platform/ui/badge_view.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/base/text_metrics.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"

namespace platform::ui {

BadgeView::BadgeView() = default;

void BadgeView::init() {
    View::init();
    setUserInteractionEnabled(false);
    setBackgroundColor(badgeColor_);
    // Flexible left and bottom margins keep the badge on the top-right corner when the superview
    // resizes, since its frame is measured from the right edge and the top.
    setAutoresizingMask(Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleBottomMargin);
    layer()->setBorderColor(Color::white());
    label_ = make<Label>();
    label_->setFont(Font::system(13));
    label_->setTextColor(Color::white());
    label_->setTextAlignment(TextAlignment::Center);
    addSubview(label_);
    // No superview exists yet, so this first place() centres the badge on (0, 0) until
    // didMoveToSuperview places it again.
    place();
}

std::shared_ptr<BadgeView> BadgeView::attach(const std::shared_ptr<View>& target) {
    mainThreadOnly("BadgeView::attach");
    // Returning the existing badge keeps the target at one badge made through attach.
    if (auto existing = of(*target)) return existing;
    auto badge = make<BadgeView>();
    target->addSubview(badge);
    return badge;
}

std::shared_ptr<BadgeView> BadgeView::of(const View& target) {
    // The first BadgeView in subview order wins; deeper descendants are not searched.
    for (const auto& sub : target.subviews())
        if (auto badge = std::dynamic_pointer_cast<BadgeView>(sub)) return badge;
    return nullptr;
}

const std::string& BadgeView::text() const { return label_->text(); }

void BadgeView::setText(std::string text) {
    mainThreadOnly("BadgeView::setText");
    label_->setText(std::move(text));
    // New text changes the width, so the frame and corner radius are computed again.
    place();
}

void BadgeView::setBadgeColor(Color color) {
    mainThreadOnly("BadgeView::setBadgeColor");
    badgeColor_ = color;
    setBackgroundColor(color);
}

const Color& BadgeView::textColor() const { return label_->textColor(); }

void BadgeView::setTextColor(Color color) {
    mainThreadOnly("BadgeView::setTextColor");
    label_->setTextColor(color);
}

Color BadgeView::strokeColor() const { return layer()->borderColor(); }

void BadgeView::setStrokeColor(Color color) {
    mainThreadOnly("BadgeView::setStrokeColor");
    layer()->setBorderColor(color);
}

double BadgeView::strokeWidth() const { return layer()->borderWidth(); }

void BadgeView::setStrokeWidth(double width) {
    mainThreadOnly("BadgeView::setStrokeWidth");
    layer()->setBorderWidth(width);
}

const Font& BadgeView::font() const { return label_->font(); }

void BadgeView::setFont(Font font) {
    mainThreadOnly("BadgeView::setFont");
    label_->setFont(font);
    place();
}

Size BadgeView::sizeThatFits(Size) const {
    // Example: a line height of 16 gives height 20; a text width of 8 gives max(20, 8 + 10) = 20,
    // a circle, while a text width of 30 gives a 40-wide pill.
    double height = label_->font().lineHeight() + 4;
    double textWidth = env().textMetrics().width(label_->text(), label_->font());
    return {std::max(height, textWidth + 2 * kPadding), height};
}

void BadgeView::place() {
    Size size = sizeThatFits({0, 0});
    double cornerX = 0;
    if (auto parent = superview()) cornerX = parent->bounds().width();
    // The origin sits half a size left of and above the corner, so the centre lands on (parent
    // width, 0); a 20×20 badge on a 100-wide parent gets frame (90, -10, 20, 20).
    setFrame(Rect(cornerX - size.width / 2, -size.height / 2, size.width, size.height));
    // Half the height rounds both ends; when the width equals the height the badge is a circle.
    layer()->setCornerRadius(size.height / 2);
    label_->setFrame(Rect(0, 0, size.width, size.height));
}

void BadgeView::didMoveToSuperview() {
    View::didMoveToSuperview();
    place();
}

void BadgeView::layoutSubviews() {
    View::layoutSubviews();
    // Keeps the label filling the badge after any frame change not made through place().
    label_->setFrame(Rect({0, 0}, bounds().size));
}

std::vector<std::string> BadgeView::shownTexts() const {
    // Empty text reports no shown text rather than one empty string.
    if (text().empty()) return {};
    return {text()};
}

std::string BadgeView::describeContents() const {
    return "badge=\"" + label_->text() + "\"";
}

}  // namespace platform::ui
