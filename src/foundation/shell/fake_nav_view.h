#pragma once
// A navigation bar drawn as a plain view (back button, centred title, bottom hairline) for a screen
// that hides the real one. The title is centred on the screen width, in the 43.5-pt band below the
// top 20 points; the button and the line are placed on the first layout pass only.
#include <memory>
#include <optional>
#include <string>

#include "platform/base/color.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class FakeNavView;

class FakeNavViewDelegate {
public:
    virtual ~FakeNavViewDelegate() = default;
    // The back button was tapped.
    virtual void fakeNavViewDidClickBackBtn(FakeNavView& /*view*/, platform::ui::Button& /*button*/) {}
};

class FakeNavView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "FakeNavView"; }
    void layoutSubviews() override;

    // Tints the back arrow (as a template image) and colours the title.
    void setNavColor(const platform::Color& color);
    const std::optional<platform::Color>& navColor() const { return navColor_; }
    void setBottomLineColor(const platform::Color& color);
    const std::optional<platform::Color>& bottomLineColor() const { return bottomLineColor_; }
    // Shows the text and places the label, measured within 200 pt in the system font of 17.
    void setTitleName(const std::string& title);
    const std::string& titleName() const { return titleName_; }

    // Held weakly.
    void setDelegate(std::weak_ptr<FakeNavViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<FakeNavViewDelegate> delegate() const { return delegate_.lock(); }

    // The back button's action: tells the delegate, when there is one.
    void didClickPresentBackBtn(platform::ui::Button& button);

    bool hasLayout() const { return hasLayout_; }
    std::shared_ptr<platform::ui::View> lineView() const { return lineView_.lock(); }
    std::shared_ptr<platform::ui::Button> backButton() const { return backButton_.lock(); }
    std::shared_ptr<platform::ui::Label> titleLabel() const { return titleLabel_.lock(); }

private:
    void setupSubViews();
    void applyNavColorToBackButton();

    bool hasLayout_ = false;
    std::optional<platform::Color> navColor_;
    std::optional<platform::Color> bottomLineColor_;
    std::string titleName_;
    std::weak_ptr<FakeNavViewDelegate> delegate_;
    std::weak_ptr<platform::ui::View> lineView_;
    std::weak_ptr<platform::ui::Button> backButton_;
    std::weak_ptr<platform::ui::Label> titleLabel_;
};
