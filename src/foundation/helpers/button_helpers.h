#pragma once
// Button helpers: an icon with a subtitle under it (the wallet screen's button row), and swapping the
// image and the title sides.
#include <memory>
#include <string>

#include "platform/base/geometry.h"

namespace platform {
class Image;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace UIButtonIconWithTitle {

// Adds an image view showing the image, ((button width − icon width) / 2, (button height − icon height) / 2
// − icon height / 2, icon size), kept as iconView, and a centred label with the subtitle in the system
// font of fontSize at (0, icon bottom + 10, button width, 20), kept as subTitleLabel.
void setImage(platform::ui::Button& button, std::shared_ptr<const platform::Image> image, platform::Size iconSize,
              const std::string& subTitle, double fontSize);
// Adds two image views, the first image's and then the second's, with no frame set.
void setBackgroundImage(platform::ui::Button& button, std::shared_ptr<const platform::Image> first,
                        std::shared_ptr<const platform::Image> second);

std::shared_ptr<platform::ui::ImageView> iconView(const platform::ui::Button& button);
void setIconView(platform::ui::Button& button, std::shared_ptr<platform::ui::ImageView> view);
std::shared_ptr<platform::ui::Label> subTitleLabel(const platform::ui::Button& button);
void setSubTitleLabel(platform::ui::Button& button, std::shared_ptr<platform::ui::Label> label);

}  // namespace UIButtonIconWithTitle

namespace UIButtonMy {

// Title on the left, image on the right: the title moved left by the image's width and the image right
// by the title's width, both widths from the current frames of the button's image view and title label.
void changeImageAndTitlePlaceLR(platform::ui::Button& button);
void changeImageAndTitlePlace(platform::ui::Button& button);

}  // namespace UIButtonMy
