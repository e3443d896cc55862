/*
 * Builds the fake bar's line, back button and title label once on init, keeping only weak pointers
 * because the view's subviews own them. The colour and title setters store the value and then
 * update the live subview, so a colour set before the subviews exist is applied when they are
 * made. A back tap goes through the weakly held delegate, and the line and button are sized from
 * the bounds at the first layout pass only.
 */
#include "foundation/shell/fake_nav_view.h"

#include <limits>

#include "foundation/helpers/string_helpers.h"
#include "platform/media/image.h"
#include "platform/ui/make.h"
#include "platform/ui/named_images.h"
#include "platform/ui/screen.h"

namespace ui = platform::ui;
using platform::Font;

namespace {
// The arrow's image name, used when the button is made and again when a nav colour re-sets it as a
// template image.
constexpr const char* kBackImage = "white_nav_back_btn";
}

void FakeNavView::init() {
    View::init();
    setupSubViews();
}

void FakeNavView::setupSubViews() {
    auto line = ui::make<ui::View>();
    line->setBackgroundColor(platform::Color::white());
    addSubview(line);
    lineView_ = line;

    auto back = ui::Button::withType(ui::ButtonType::Custom);
    back->setImageNamed(kBackImage);
    back->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    // The button lives among this view's subviews, so the action captures the view weakly; a tap
    // after the view is gone does nothing.
    std::weak_ptr<FakeNavView> weakSelf = weakAs<FakeNavView>();
    back->addAction(ui::ControlEvent::TouchUpInside, [weakSelf](ui::Control& sender) {
        if (auto self = weakSelf.lock()) self->didClickPresentBackBtn(static_cast<ui::Button&>(sender));
    });
    addSubview(back);
    backButton_ = back;
    // A colour set before the button existed found no button to tint, so it is applied here.
    if (navColor_) applyNavColorToBackButton();

    auto title = ui::make<ui::Label>();
    title->setTextColor(platform::Color::white());
    title->setFont(Font::system(17));
    addSubview(title);
    titleLabel_ = title;
}

void FakeNavView::applyNavColorToBackButton() {
    auto back = backButton_.lock();
    if (!back || !navColor_) return;
    // The tint shows only because the image is re-set as a template below, which draws it in the
    // tint colour instead of its own.
    back->imageView()->setTintColor(*navColor_);
    // A missing image leaves the button without one.
    if (auto image = ui::imageNamed(kBackImage))
        back->setImage(image->withTemplate(true));
    else
        back->setImage(nullptr);
}

void FakeNavView::setNavColor(const platform::Color& color) {
    navColor_ = color;
    applyNavColorToBackButton();
    if (auto title = titleLabel_.lock()) title->setTextColor(color);
}

void FakeNavView::setBottomLineColor(const platform::Color& color) {
    bottomLineColor_ = color;
    if (auto line = lineView_.lock()) line->setBackgroundColor(color);
}

void FakeNavView::setTitleName(const std::string& title) {
    titleName_ = title;
    auto label = titleLabel_.lock();
    if (!label) return;
    label->setText(title);
    // Measured at most 200 pt wide with unbounded height.
    platform::Rect measured =
        NSStringMV::calculatorLableRectWithSize(title, {200, std::numeric_limits<double>::infinity()}, 17);
    double w = measured.width();
    double h = measured.height();
    // Centred on the screen width and in the band below the top 20 pt: on a 375-pt screen a 100×20
    // title lands at x 137.5, y (43.5 − 20) / 2 + 20 = 31.75.
    label->setFrame({(ui::Screen::main().bounds().width() - w) / 2, (43.5 - h) / 2 + 20, w, h});
}

void FakeNavView::layoutSubviews() {
    View::layoutSubviews();
    // Later passes return here, so a changed height leaves the line and button where they were.
    if (hasLayout_) return;
    double w = bounds().width();
    double h = bounds().height();
    if (auto line = lineView_.lock()) line->setFrame({0, h - 0.5, w, 0.5});
    // Vertically centred between the top 20 pt and the hairline: with h = 64, ((63.5 − 20 − 30) /
    // 2) + 20 = 26.75.
    if (auto back = backButton_.lock()) back->setFrame({15, ((h - 0.5) - 20 - 30) / 2 + 20, 60, 30});
    hasLayout_ = true;
}

void FakeNavView::didClickPresentBackBtn(ui::Button& button) {
    if (auto delegate = delegate_.lock()) delegate->fakeNavViewDidClickBackBtn(*this, button);
}
