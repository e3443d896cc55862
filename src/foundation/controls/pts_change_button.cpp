/*
 * Arranges a PTSButton's image and title by overriding the content-rect hooks the button asks
 * during layout. setChangeImageAndTitle picks a content mode and a text alignment for each
 * arrangement, and awakeFromNib starts at arrangement 0 with clipping on. The first layoutSubviews
 * measures the title and the current image, stores their summed width, then lays out again so the
 * rect hooks see those sizes. Each title-rect query also posts a run-loop task that puts the
 * first-layout font back on the label.
 */
#include "foundation/controls/pts_change_button.h"

#include <algorithm>
#include <limits>

#include "foundation/helpers/string_helpers.h"
#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace ui = platform::ui;
using platform::Rect;
using platform::Size;

std::shared_ptr<PTSChangeButton> PTSChangeButton::fromInterfaceFile(
    Rect frame, const std::function<void(PTSChangeButton&)>& properties) {
    return makeFromInterfaceFile<PTSChangeButton>(frame, properties);
}

PTSChangeButton::PTSChangeButton(InterfaceFileKey key) : PTSButton(key) {}

void PTSChangeButton::awakeFromNib() {
    PTSButton::awakeFromNib();
    setChangeImageAndTitle(0);
    setClipsToBounds(true);
}

void PTSChangeButton::setChangeImageAndTitle(unsigned long mode) {
    changeImageAndTitle_ = mode;
    auto label = titleLabel();
    switch (mode) {
        // Arrangement 2 puts the image in the top 70% of the content rect. Bottom mode keeps the
        // image next to the title below it.
        case 2:
            imageView()->setContentMode(ui::ContentMode::Bottom);
            label->setTextAlignment(ui::TextAlignment::Center);
            break;
        // Arrangement 1 puts the image in the bottom 70% of the content rect. Top mode keeps the
        // image next to the title above it.
        case 1:
            imageView()->setContentMode(ui::ContentMode::Top);
            label->setTextAlignment(ui::TextAlignment::Center);
            break;
        default:
            // The image is checked at call time, so an image set later keeps the alignment chosen
            // here.
            label->setTextAlignment(imageView()->image() ? ui::TextAlignment::Left : ui::TextAlignment::Center);
            break;
    }
}

void PTSChangeButton::layoutSubviews() {
    PTSButton::layoutSubviews();
    // Only the first pass measures; every later pass is just the base layout.
    if (first_) return;
    auto label = titleLabel();
    // The font is stored so that queueTitleFontRestore has a font to put back.
    titleFont_ = label->font();
    first_ = true;
    constexpr double unbounded = std::numeric_limits<double>::max();
    // The title is measured in the system font at the label's size, not in the label's own font,
    // with both limits at the largest double.
    titleSize_ = NSStringSize::sizeWithFont(label->text(), platform::Font::system(label->font().size),
                                            {unbounded, unbounded});
    imageSize_ = ui::imagePointSize(currentImage());
    // For example, a title 60 wide and an image 24 wide give 84, the width the side-by-side rects
    // centre.
    contentWith_ = titleSize_.width + imageSize_.width;
    // The pass above placed the parts before anything was measured; place them with the sizes.
    PTSButton::layoutSubviews();
}

Rect PTSChangeButton::imageRectForContentRect(Rect contentRect) const {
    double w = contentRect.width();
    double h = contentRect.height();
    switch (changeImageAndTitle_) {
        case 2:
            return {0, 0, w, 0.7 * h};
        case 1:
            return {0, 0.3 * h, w, 0.7 * h};
        default: {
            Rect frame = this->frame();
            // This is the left edge of the centred group, taken from the frame's width and never
            // below 0. For example, a 200-wide frame with contentWith_ 84 gives x = 58; a group
            // wider than the frame starts at 0.
            double x = std::max(0.0, (frame.width() - contentWith_) * 0.5);
            // When the frame is tall enough, the image is centred vertically in the content rect:
            // h 44 with a 24-high image gives y 10. Otherwise it is drawn from the top at the
            // frame's height.
            if (frame.height() >= imageSize_.height) {
                return {x, (h - imageSize_.height) * 0.5, imageSize_.width, imageSize_.height};
            }
            return {x, 0, imageSize_.width, frame.height()};
        }
    }
}

Rect PTSChangeButton::titleRectForContentRect(Rect contentRect) const {
    // This runs on every query, so each layout pass posts another restore task.
    queueTitleFontRestore();
    double w = contentRect.width();
    double h = contentRect.height();
    switch (changeImageAndTitle_) {
        case 2:
            return {0, 0.7 * h, w, 0.3 * h};
        case 1:
            return {0, 0, w, 0.3 * h};
        default: {
            auto* self = const_cast<PTSChangeButton*>(this);
            auto image = self->imageView();
            if (image->image()) {
                // The title starts where the image ends. For example, w 200, contentWith_ 84 and a
                // 24-wide image view give x = 58 + 24 = 82.
                return {std::max(0.0, (w - contentWith_) * 0.5) + image->frame().width(),
                        (h - titleSize_.height) * 0.5, titleSize_.width, titleSize_.height};
            }
            // With no image, the title is centred horizontally on the content rect and vertically
            // on the frame's height.
            return {w * 0.5 - titleSize_.width * 0.5, (frame().height() - titleSize_.height) * 0.5, titleSize_.width,
                    titleSize_.height};
        }
    }
}

void PTSChangeButton::queueTitleFontRestore() const {
    // The task captures a weak pointer, so a button freed before the task runs makes it do
    // nothing.
    std::weak_ptr<const PTSChangeButton> weakSelf = sharedAs<PTSChangeButton>();
    platform::env().runLoop().post([weakSelf] {
        auto self = std::const_pointer_cast<PTSChangeButton>(weakSelf.lock());
        // Before the first layout has stored a font, there is nothing to restore.
        if (!self || !self->titleFont_) return;
        auto label = self->titleLabel();
        // Setting the same font again would only ask for another layout, which asks for this again.
        if (!(label->font() == *self->titleFont_)) label->setFont(*self->titleFont_);
    });
}
