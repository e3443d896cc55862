#pragma once
// A PTSButton that arranges its image and title: 0 side by side, centred as a group; 1 title above,
// image below; 2 image above, title below. Sizes are measured once, at the first layout; later
// titles and images are placed with those first sizes.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/controls/pts_button.h"
#include "platform/base/font.h"

class PTSChangeButton : public PTSButton {
public:
    static std::shared_ptr<PTSChangeButton> fromInterfaceFile(
        platform::Rect frame, const std::function<void(PTSChangeButton&)>& properties = {});

    explicit PTSChangeButton(InterfaceFileKey key);
    std::string className() const override { return "PTSChangeButton"; }

    // Arrangement 0, clipped to bounds: whatever the interface file set is replaced.
    void awakeFromNib() override;

    unsigned long changeImageAndTitle() const { return changeImageAndTitle_; }
    void setChangeImageAndTitle(unsigned long mode);

    void layoutSubviews() override;
    platform::Rect imageRectForContentRect(platform::Rect contentRect) const override;
    platform::Rect titleRectForContentRect(platform::Rect contentRect) const override;

    bool first() const { return first_; }
    double contentWith() const { return contentWith_; }
    const std::optional<platform::Font>& titleFont() const { return titleFont_; }
    platform::Size imageSize() const { return imageSize_; }
    platform::Size titleSize() const { return titleSize_; }

private:
    // Puts the first-layout font back on the title label on the next main-queue turn.
    void queueTitleFontRestore() const;

    bool first_ = false;
    unsigned long changeImageAndTitle_ = 0;
    double contentWith_ = 0;
    std::optional<platform::Font> titleFont_;
    platform::Size imageSize_;
    platform::Size titleSize_;
};
