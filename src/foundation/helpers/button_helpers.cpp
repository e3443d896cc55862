/*
 * Places an icon with a subtitle under it inside a button, and keeps both subviews on the button
 * under two string keys so that later code can fetch them through the accessors. Every position
 * comes from the button's frame at call time, so setImage needs the final frame first. It also
 * swaps the image and title sides through edge insets.
 */
#include "foundation/helpers/button_helpers.h"

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/make.h"

namespace ui = platform::ui;
using platform::Rect;

namespace UIButtonIconWithTitle {

namespace {
constexpr const char* kIconViewKey = "iconView";
constexpr const char* kSubTitleLabelKey = "subTitleLabel";
}  // namespace

void setImage(ui::Button& button, std::shared_ptr<const platform::Image> image, platform::Size iconSize,
              const std::string& subTitle, double fontSize) {
    const Rect frame = button.frame();
    auto icon = ui::make<ui::ImageView>(std::move(image));
    // Example: a 100×80 button with a 40×40 icon puts it at (30, 0): centred across, then raised
    // by half the icon's height to leave room for the label below.
    icon->setFrame(Rect((frame.width() - iconSize.width) / 2,
                        (frame.height() - iconSize.height) / 2 - iconSize.height / 2, iconSize.width,
                        iconSize.height));
    button.addSubview(icon);
    setIconView(button, icon);

    auto label = ui::make<ui::Label>();
    label->setText(subTitle);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(platform::Font::system(fontSize));
    // With that icon the label sits at y 50 (icon bottom 40 + 10), 20 points tall, across the
    // button's full width.
    label->setFrame(Rect(0, icon->frame().maxY() + 10, frame.width(), 20));
    button.addSubview(label);
    setSubTitleLabel(button, label);
}

void setBackgroundImage(ui::Button& button, std::shared_ptr<const platform::Image> first,
                        std::shared_ptr<const platform::Image> second) {
    button.addSubview(ui::make<ui::ImageView>(std::move(first)));
    button.addSubview(ui::make<ui::ImageView>(std::move(second)));
}

std::shared_ptr<ui::ImageView> iconView(const ui::Button& button) {
    return button.associated<ui::ImageView>(kIconViewKey);
}
// Storing the view again under the same key replaces the one kept before; the earlier subview
// stays in the button.
void setIconView(ui::Button& button, std::shared_ptr<ui::ImageView> view) { button.setAssociated(kIconViewKey, view); }
std::shared_ptr<ui::Label> subTitleLabel(const ui::Button& button) {
    return button.associated<ui::Label>(kSubTitleLabelKey);
}
void setSubTitleLabel(ui::Button& button, std::shared_ptr<ui::Label> label) {
    button.setAssociated(kSubTitleLabelKey, label);
}

}  // namespace UIButtonIconWithTitle

namespace UIButtonMy {

void changeImageAndTitlePlaceLR(ui::Button& button) {
    const double imageWidth = button.imageView()->frame().width();
    const double titleWidth = button.titleLabel()->frame().width();
    // Both widths come from the current frames, so before layout they may be zero and no inset
    // moves anything.
    button.setTitleEdgeInsets({0, -imageWidth, 0, imageWidth});
    button.setImageEdgeInsets({0, titleWidth, 0, -titleWidth});
}

void changeImageAndTitlePlace(ui::Button& button) { changeImageAndTitlePlaceLR(button); }

}  // namespace UIButtonMy
