#pragma once
// The offline strip: a dark 44-pt band across the top of a screen while the device has no network.
// It shows only its warning image; the base screen makes, places and removes it.
#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

class LostNetView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "LostNetView"; }

    // Places the image on the first pass only: a later height change leaves it where it was.
    void layoutSubviews() override;

    bool hasLayout() const { return hasLayout_; }
    std::shared_ptr<platform::ui::ImageView> errorImage() const { return errorImage_.lock(); }

private:
    bool hasLayout_ = false;
    std::weak_ptr<platform::ui::ImageView> errorImage_;
};
