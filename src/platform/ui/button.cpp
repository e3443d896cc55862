/*
 * Keeps a map from control state to the looks set for it (titles, title colours, image and
 * background slots) and resolves each look for a state by trying that exact state, then Normal.
 * Each setter that changes what shows calls refreshParts, which pushes the resolved title, colour
 * and image for the current state into the label and image view made in init, then invalidates
 * size and layout. layoutSubviews splits the content rect (bounds less content insets) between
 * image and title, placed side by side as one block. Image slots carry a generation counter so a
 * remote load from loadSlotImage is applied only if the slot was not set again meanwhile.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/base/environment.h"
#include "platform/base/text_metrics.h"
#include "platform/media/image.h"
#include "platform/ui/diagnostics.h"
#include "platform/ui/named_images.h"
#include "platform/ui/remote_image.h"

namespace platform::ui {

Button::Button(ButtonType type) : type_(type) {}

Button::Button(ButtonType type, Rect frame) : Control(frame), type_(type) {}

// refreshParts runs last because setters called before init skip it while the label and image view
// do not exist yet; this applies whatever looks were stored earlier.
void Button::init() {
    Control::init();
    setOpaque(false);
    imageView_ = make<ImageView>();
    addSubview(imageView_);
    titleLabel_ = make<Label>();
    titleLabel_->setFont(Font::system(15));
    titleLabel_->setLineBreakMode(LineBreakMode::TruncateMiddle);
    addSubview(titleLabel_);
    refreshParts();
}

// Resolves one look: the exact state's value when its entry exists and the value is truthy, else
// Normal's value, else a default-constructed one. An entry holding only other fields still falls
// back: with title "OK" set for Normal and only a title colour for Highlighted,
// titleForState(Highlighted) finds an empty optional there and returns "OK".
template <class F>
auto Button::lookup(ControlState state, F field) const {
    auto it = looks_.find(state);
    if (it != looks_.end()) {
        auto value = field(it->second);
        if (value) return value;
    }
    auto normal = looks_.find(ControlStates::Normal);
    using Value = decltype(field(std::declval<const StateLooks&>()));
    if (normal != looks_.end()) return field(normal->second);
    return Value{};
}

// ---- Per state -----------------------------------------------------------------------------------

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    mainThreadOnly("Button::setTitle");
    // Passing nullopt empties this state's title, so lookups fall back to Normal again.
    looks_[state].title = std::move(title);
    refreshParts();
}

void Button::setAttributedTitle(std::optional<AttributedText> title, ControlState state) {
    mainThreadOnly("Button::setAttributedTitle");
    looks_[state].attributedTitle = std::move(title);
    refreshParts();
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    mainThreadOnly("Button::setTitleColor");
    looks_[state].titleColor = color;
    refreshParts();
}

void Button::setTitleShadowColor(std::optional<Color> color, ControlState state) {
    mainThreadOnly("Button::setTitleShadowColor");
    looks_[state].titleShadowColor = color;
}

void Button::setImage(std::shared_ptr<const Image> image, ControlState state) {
    mainThreadOnly("Button::setImage");
    setSlotImage(&StateLooks::image, std::move(image), state);
}

void Button::setBackgroundImage(std::shared_ptr<const Image> image, ControlState state) {
    mainThreadOnly("Button::setBackgroundImage");
    setSlotImage(&StateLooks::background, std::move(image), state);
}

// Setting a slot bumps its generation, which makes any pending remote load for it give up, and
// clears its URL; the name comes from the image and is empty for null.
void Button::setSlotImage(SlotOf slot, std::shared_ptr<const Image> image, ControlState state) {
    auto& target = looks_[state].*slot;
    target.name = image ? image->name() : std::string();
    target.url.clear();
    ++target.generation;
    target.image = std::move(image);
    refreshParts();
}

// setImage stores the image's own name; the requested name then overwrites it, so it is kept even
// when the found image is null or carries another name.
void Button::setImageNamed(const std::string& name, ControlState state) {
    setImage(imageNamed(name), state);
    looks_[state].image.name = name;
}

void Button::setBackgroundImageNamed(const std::string& name, ControlState state) {
    setBackgroundImage(imageNamed(name), state);
    looks_[state].background.name = name;
}

void Button::setImageURL(const std::string& url, ControlState state, std::shared_ptr<const Image> placeholder,
                         ImageURLCompletion completion) {
    loadSlotImage(&StateLooks::image, RemoteImageSlot::ButtonImage, url, state, std::move(placeholder),
                  std::move(completion));
}

void Button::setBackgroundImageURL(const std::string& url, ControlState state,
                                   std::shared_ptr<const Image> placeholder, ImageURLCompletion completion) {
    loadSlotImage(&StateLooks::background, RemoteImageSlot::ButtonBackground, url, state, std::move(placeholder),
                  std::move(completion));
}

// Order matters: the request copies the placeholder before it is moved, setSlotImage bumps the
// generation and clears the URL, and only then is the new URL stored and the bumped generation
// captured.
void Button::loadSlotImage(SlotOf slot, RemoteImageSlot kind, const std::string& url, ControlState state,
                           std::shared_ptr<const Image> placeholder, ImageURLCompletion completion) {
    RemoteImageRequest request{url, weakAs<View>(), kind, state, placeholder};
    setSlotImage(slot, std::move(placeholder), state);
    auto& target = looks_[state].*slot;
    target.url = url;
    std::uint64_t generation = target.generation;
    std::weak_ptr<Button> weakSelf = weakAs<Button>();
    // False once the button is gone or the slot was set again after this call, since every later
    // set bumps the generation past the captured one.
    auto stillWanted = [weakSelf, slot, state, generation] {
        auto self = weakSelf.lock();
        return self && (self->looks_[state].*slot).generation == generation;  // given up since?
    };
    // Stores the loaded image and its name in the slot and refreshes; does nothing once the button
    // is destroyed.
    auto apply = [weakSelf, slot, state](std::shared_ptr<const Image> image) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto& loaded = self->looks_[state].*slot;
        loaded.image = std::move(image);
        loaded.name = loaded.image->name();
        self->refreshParts();
    };
    requestRemoteImage(std::move(request), std::move(stillWanted), std::move(apply), std::move(completion));
}

std::optional<std::string> Button::titleForState(ControlState state) const {
    return lookup(state, [](const StateLooks& l) { return l.title; });
}

std::optional<AttributedText> Button::attributedTitleForState(ControlState state) const {
    return lookup(state, [](const StateLooks& l) { return l.attributedTitle; });
}

// A colour found for the exact state or Normal wins; only when neither has one does the button
// type decide.
Color Button::titleColorForState(ControlState state) const {
    auto color = lookup(state, [](const StateLooks& l) { return l.titleColor; });
    if (color) return *color;
    // Custom buttons default to white; system buttons take the tint.
    return type_ == ButtonType::Custom ? Color::white() : tintColor();
}

std::shared_ptr<const Image> Button::imageForState(ControlState state) const {
    return lookup(state, [](const StateLooks& l) { return l.image.image; });
}

std::shared_ptr<const Image> Button::backgroundImageForState(ControlState state) const {
    return lookup(state, [](const StateLooks& l) { return l.background.image; });
}

namespace {
// Strings fall back when empty.
std::optional<std::string> nonEmpty(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}
}  // namespace

std::string Button::imageNameForState(ControlState state) const {
    return slotNameForState(&StateLooks::image, state);
}

std::string Button::backgroundImageNameForState(ControlState state) const {
    return slotNameForState(&StateLooks::background, state);
}

std::string Button::slotNameForState(SlotOf slot, ControlState state) const {
    // The name goes with the image that shows: exact state when it has an image or a name.
    auto it = looks_.find(state);
    if (it != looks_.end() && ((it->second.*slot).image || !(it->second.*slot).name.empty())) {
        return (it->second.*slot).name;
    }
    auto normal = looks_.find(ControlStates::Normal);
    return normal != looks_.end() ? (normal->second.*slot).name : std::string();
}

std::string Button::imageURLForState(ControlState state) const {
    // nonEmpty makes an empty URL fall back to Normal's; with no URL anywhere the result is an
    // empty string.
    return lookup(state, [](const StateLooks& l) { return nonEmpty(l.image.url); }).value_or("");
}

std::string Button::backgroundImageURLForState(ControlState state) const {
    return lookup(state, [](const StateLooks& l) { return nonEmpty(l.background.url); }).value_or("");
}

// ---- Parts ---------------------------------------------------------------------------------------

std::shared_ptr<Label> Button::titleLabel() { return titleLabel_; }

std::shared_ptr<ImageView> Button::imageView() { return imageView_; }

void Button::setContentEdgeInsets(EdgeInsets insets) {
    mainThreadOnly("Button::setContentEdgeInsets");
    contentInsets_ = insets;
    setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
    mainThreadOnly("Button::setTitleEdgeInsets");
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
    mainThreadOnly("Button::setImageEdgeInsets");
    imageInsets_ = insets;
    setNeedsLayout();
}

// Returns early until init has made both parts. An attributed title takes precedence over a plain
// one; with neither the label gets an empty string. The image view is touched only when the
// resolved pointer differs. Size and layout are invalidated because title and image sizes drive
// both.
void Button::refreshParts() {
    if (!titleLabel_ || !imageView_) return;
    ControlState s = state();
    if (auto attributed = attributedTitleForState(s)) {
        titleLabel_->setAttributedText(std::move(attributed));
    } else {
        titleLabel_->setText(titleForState(s).value_or(""));
    }
    titleLabel_->setTextColor(titleColorForState(s));
    auto image = imageForState(s);
    if (imageView_->image() != image) imageView_->setImage(image);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::stateChanged() { refreshParts(); }

void Button::setTintColor(std::optional<Color> color) {
    Control::setTintColor(color);
    refreshParts();
}

Size Button::titleSize() const {
    // No label or empty label text gives a zero size, which collapses the title rect and leaves
    // the image alone.
    if (!titleLabel_ || titleLabel_->text().empty()) return {0, 0};
    const Font& font = titleLabel_->font();
    auto& metrics = env().textMetrics();
    if (auto& attributed = titleLabel_->attributedText()) return Label::measureAttributed(*attributed, font);
    return {metrics.width(titleLabel_->text(), font), metrics.lineHeight(font)};
}

Size Button::imageSize() const { return imagePointSize(currentImage()); }

Rect Button::backgroundRectForBounds(Rect bounds) const { return bounds; }

Rect Button::contentRectForBounds(Rect bounds) const { return bounds.inset(contentInsets_); }

namespace {

struct Placed {
    Rect image;
    Rect title;
};

// Fill starts at the top like Top; callers pass the full content height for Fill so the part
// covers the rect.
double alignVertical(ContentVerticalAlignment a, const Rect& area, double height) {
    switch (a) {
        case ContentVerticalAlignment::Top:
        case ContentVerticalAlignment::Fill:
            return area.minY();
        case ContentVerticalAlignment::Bottom:
            return area.maxY() - height;
        case ContentVerticalAlignment::Center:
            return area.midY() - height / 2;
    }
    return area.minY();
}

// Insets move a part: by (left − right) / 2 when centred, by left when left-aligned, by −right
// when right-aligned (likewise vertically), so the usual swap of image and title works.
Point insetShift(const EdgeInsets& i, ContentHorizontalAlignment h, ContentVerticalAlignment v) {
    // Example: a centred part with insets left 10, right 0 moves 5 points right; left-aligned it
    // moves 10, right-aligned 0.
    double dx = h == ContentHorizontalAlignment::Center ? (i.left - i.right) / 2
                : h == ContentHorizontalAlignment::Right ? -i.right
                                                         : i.left;
    double dy = v == ContentVerticalAlignment::Center ? (i.top - i.bottom) / 2
                : v == ContentVerticalAlignment::Bottom ? -i.bottom
                                                        : i.top;
    return {dx, dy};
}

}  // namespace

// Example: a 100-wide content rect at x 0, a 20-wide image and a 50-wide title, centred:
// titleWidth is min(50, 80) = 50, total 70, x0 = 50 − 35 = 15, so the image starts at 15 and the
// title at 35. The title is capped to the width the image leaves; with no title a zero rect at the
// centre is returned.
Rect Button::titleRectForContentRect(Rect contentRect) const {
    Size image = imageSize();
    Size title = titleSize();
    if (title.width <= 0) return Rect(contentRect.midX(), contentRect.midY(), 0, 0);
    auto h = contentHorizontalAlignment();
    auto v = contentVerticalAlignment();
    double titleWidth = std::min(title.width, std::max(0.0, contentRect.width() - image.width));
    double total = image.width + titleWidth;
    double x0 = h == ContentHorizontalAlignment::Center ? contentRect.midX() - total / 2
                : h == ContentHorizontalAlignment::Right ? contentRect.maxX() - total
                                                         : contentRect.minX();
    // Fill starts the block at minX like Left, then widens the title over all the width the image
    // leaves.
    if (h == ContentHorizontalAlignment::Fill) titleWidth = std::max(0.0, contentRect.width() - image.width);
    double height = v == ContentVerticalAlignment::Fill ? contentRect.height() : title.height;
    Point shift = insetShift(titleInsets_, h, v);
    return Rect(x0 + image.width + shift.x, alignVertical(v, contentRect, height) + shift.y, titleWidth, height);
}

Rect Button::imageRectForContentRect(Rect contentRect) const {
    Size image = imageSize();
    // Only an image with neither width nor height counts as absent; the same block arithmetic as
    // the title rect keeps the two parts adjacent.
    if (image.width <= 0 && image.height <= 0) return Rect(contentRect.midX(), contentRect.midY(), 0, 0);
    Size title = titleSize();
    auto h = contentHorizontalAlignment();
    auto v = contentVerticalAlignment();
    double titleWidth = std::min(title.width, std::max(0.0, contentRect.width() - image.width));
    double total = image.width + titleWidth;
    double x0 = h == ContentHorizontalAlignment::Center ? contentRect.midX() - total / 2
                : h == ContentHorizontalAlignment::Right ? contentRect.maxX() - total
                                                         : contentRect.minX();
    double width = image.width;
    double height = image.height;
    // With Fill the image spans the whole content width only when there is no title to share it.
    if (h == ContentHorizontalAlignment::Fill && title.width <= 0) width = contentRect.width();
    if (v == ContentVerticalAlignment::Fill) height = contentRect.height();
    Point shift = insetShift(imageInsets_, h, v);
    return Rect(x0 + shift.x, alignVertical(v, contentRect, height) + shift.y, width, height);
}

// The proposed size is ignored. Example: a 20×20 image, a 50×18 title and insets of 5 on each side
// give 80 × 30.
Size Button::sizeThatFits(Size) const {
    Size image = imageSize();
    Size title = titleSize();
    return {image.width + title.width + contentInsets_.left + contentInsets_.right,
            std::max(image.height, title.height) + contentInsets_.top + contentInsets_.bottom};
}

Size Button::intrinsicContentSize() const { return sizeThatFits({}); }

void Button::layoutSubviews() {
    Control::layoutSubviews();
    Rect content = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

// The plain title is preferred over the attributed one; an empty result yields no texts rather
// than one empty string.
std::vector<std::string> Button::shownTexts() const {
    std::string title;
    if (auto plain = currentTitle()) {
        title = *plain;
    } else if (auto attributed = attributedTitleForState(state())) {
        title = attributed->text;
    }
    if (title.empty()) return {};
    return {title};
}

// Parts are joined by single spaces, the control's own flags last.
std::string Button::describeContents() const {
    std::string out;
    if (auto title = currentTitle()) out = "title=\"" + *title + "\"";
    std::string image = currentImageName();
    if (!image.empty()) out += std::string(out.empty() ? "" : " ") + "image=\"" + image + "\"";
    std::string flags = Control::describeContents();
    if (!flags.empty()) out += std::string(out.empty() ? "" : " ") + flags;
    return out;
}

}  // namespace platform::ui
