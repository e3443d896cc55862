#pragma once
// A push button: per-state title, title colour, image and background image (an exact state
// combination when set, else normal), a title label and an image view laid out within the content
// rect. Custom buttons default to white titles, system buttons to (0, 122, 255).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/diagnostics.h"
#include "platform/ui/control.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace platform::ui {

enum class RemoteImageSlot;

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    Button(ButtonType type, Rect frame);
    static std::shared_ptr<Button> withType(ButtonType type) { return make<Button>(type); }
    void init() override;
    std::string className() const override { return "Button"; }
    std::vector<std::string> shownTexts() const override;
    ButtonType buttonType() const { return type_; }

    // ---- Per state ------------------------------------------------------------------------------
    void setTitle(std::optional<std::string> title, ControlState state = ControlStates::Normal);
    void setAttributedTitle(std::optional<AttributedText> title, ControlState state = ControlStates::Normal);
    void setTitleColor(std::optional<Color> color, ControlState state = ControlStates::Normal);
    void setTitleShadowColor(std::optional<Color> color, ControlState state = ControlStates::Normal);
    void setImage(std::shared_ptr<const Image> image, ControlState state = ControlStates::Normal);
    void setBackgroundImage(std::shared_ptr<const Image> image, ControlState state = ControlStates::Normal);
    // Named images keep their names (finding and dumps).
    void setImageNamed(const std::string& name, ControlState state = ControlStates::Normal);
    void setBackgroundImageNamed(const std::string& name, ControlState state = ControlStates::Normal);
    // Placeholder now, the remote image source's answer later (dropped when the URL changed since).
    // The optional completion runs once, on a later turn, with the image shown or with none and why.
    using ImageURLCompletion = std::function<void(std::shared_ptr<const Image> image, const std::string& error)>;
    void setImageURL(const std::string& url, ControlState state, std::shared_ptr<const Image> placeholder = nullptr,
                     ImageURLCompletion completion = nullptr);
    void setBackgroundImageURL(const std::string& url, ControlState state,
                               std::shared_ptr<const Image> placeholder = nullptr,
                               ImageURLCompletion completion = nullptr);

    // What is set for exactly `state`, or falling back to normal.
    std::optional<std::string> titleForState(ControlState state) const;
    std::optional<AttributedText> attributedTitleForState(ControlState state) const;
    Color titleColorForState(ControlState state) const;
    std::shared_ptr<const Image> imageForState(ControlState state) const;
    std::shared_ptr<const Image> backgroundImageForState(ControlState state) const;
    std::string imageNameForState(ControlState state) const;
    std::string backgroundImageNameForState(ControlState state) const;
    std::string imageURLForState(ControlState state) const;
    std::string backgroundImageURLForState(ControlState state) const;

    // For the current state().
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    std::shared_ptr<const Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<const Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    std::string currentImageName() const { return imageNameForState(state()); }
    std::string currentBackgroundImageName() const { return backgroundImageNameForState(state()); }

    // ---- Parts ----------------------------------------------------------------------------------
    // Its font, alignment, lines and shrink-to-fit are the button's title settings.
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool on) {
        mainThreadOnly("Button::setAdjustsImageWhenHighlighted");
        adjustsImageWhenHighlighted_ = on;
    }
    bool adjustsImageWhenDisabled() const { return adjustsImageWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool on) {
        mainThreadOnly("Button::setAdjustsImageWhenDisabled");
        adjustsImageWhenDisabled_ = on;
    }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool on) {
        mainThreadOnly("Button::setShowsTouchWhenHighlighted");
        showsTouchWhenHighlighted_ = on;
    }

    // Rects in the button's coordinates; overridable.
    virtual Rect backgroundRectForBounds(Rect bounds) const;
    virtual Rect contentRectForBounds(Rect bounds) const;
    virtual Rect titleRectForContentRect(Rect contentRect) const;
    virtual Rect imageRectForContentRect(Rect contentRect) const;

    // Image + title side by side plus the content insets.
    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    void layoutSubviews() override;
    // A system button's default title colour follows the tint.
    void setTintColor(std::optional<Color> color) override;

protected:
    void stateChanged() override;
    std::string describeContents() const override;

private:
    // The image or the background image of one state: what shows, its name, the address it is loading
    // from, and a generation that a later setting bumps so a late download is dropped.
    struct ImageSlot {
        std::shared_ptr<const Image> image;
        std::string name;
        std::string url;
        std::uint64_t generation = 0;
    };
    struct StateLooks {
        std::optional<std::string> title;
        std::optional<AttributedText> attributedTitle;
        std::optional<Color> titleColor;
        std::optional<Color> titleShadowColor;
        ImageSlot image;
        ImageSlot background;
    };
    using SlotOf = ImageSlot StateLooks::*;
    void setSlotImage(SlotOf slot, std::shared_ptr<const Image> image, ControlState state);
    void loadSlotImage(SlotOf slot, RemoteImageSlot kind, const std::string& url, ControlState state,
                       std::shared_ptr<const Image> placeholder, ImageURLCompletion completion);
    std::string slotNameForState(SlotOf slot, ControlState state) const;
    const StateLooks* looksFor(ControlState state) const;
    template <class F>
    auto lookup(ControlState state, F field) const;
    void refreshParts();
    Size titleSize() const;
    Size imageSize() const;

    ButtonType type_;
    std::map<ControlState, StateLooks> looks_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    EdgeInsets contentInsets_;
    EdgeInsets titleInsets_;
    EdgeInsets imageInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool adjustsImageWhenDisabled_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

}  // namespace platform::ui
