#pragma once
// Small pieces the operations screens build their views from: sizes of the main screen, colours from
// hex text, the grey hairline and a framed image view.
#include <memory>

#include "foundation/helpers/color_helpers.h"
#include "platform/ui/image_view.h"
#include "platform/ui/make.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"

namespace operations::parts {

inline double screenWidth() { return platform::ui::Screen::main().bounds().width(); }
inline double screenHeight() { return platform::ui::Screen::main().bounds().height(); }
inline platform::Color hex(const char* text) { return UIColorMy::colorFormHexRGB(text); }

inline std::shared_ptr<platform::ui::ImageView> imageViewAt(platform::Rect frame) {
    auto view = platform::ui::make<platform::ui::ImageView>();
    view->setFrame(frame);
    return view;
}

inline std::shared_ptr<platform::ui::View> hairline(platform::Rect frame) {
    auto line = platform::ui::make<platform::ui::View>(frame);
    line->setBackgroundColor(hex("e1e1e1"));
    return line;
}

}  // namespace operations::parts
