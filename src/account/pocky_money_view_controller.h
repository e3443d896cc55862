/*
 * The wallet controller reaches its two strips only through weak pointers, so titleView() and
 * buttonView() return null once nothing else owns those views. Each strip keeps its buttons, and
 * the title strip also its value labels, in vectors in left-to-right column order. MVIconView and
 * MVName own their subviews strongly and hand them out through accessors, while the image given to
 * MVIconView is remembered only weakly. MVProfileModel is a plain record of optional profile
 * texts.
 */
#pragma once
// "我的钱包" with fixed sample figures and three icon buttons, and the small avatar-and-nickname
// profile pieces. Nothing opens them; none asks the service or stores anything.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/shell/shop_base_view_controller.h"
#include "platform/media/image.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

class PockyMoneyTitleView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "PockyMoneyTitleView"; }
    // Both vectors are in column order, and index i of one belongs with index i of the other.
    const std::vector<std::shared_ptr<platform::ui::Button>>& buttonArray() const { return buttonArray_; }
    const std::vector<std::shared_ptr<platform::ui::Label>>& labelArray() const { return labelArray_; }

private:
    std::vector<std::shared_ptr<platform::ui::Button>> buttonArray_;
    std::vector<std::shared_ptr<platform::ui::Label>> labelArray_;
};

class PockyMoneyButtonView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "PockyMoneyButtonView"; }
    void setButtonIconAndTitleArray(const std::vector<std::string>& icons, const std::vector<std::string>& titles);
    // The buttons carry their column index as tag, which setButtonIconAndTitleArray relies on.
    const std::vector<std::shared_ptr<platform::ui::Button>>& buttonArray() const { return buttonArray_; }

private:
    std::vector<std::shared_ptr<platform::ui::Button>> buttonArray_;
};

class PockyMoneyViewController : public ShopBaseViewController {
public:
    std::string className() const override { return "PockyMoneyViewController"; }
    void viewDidLoad() override;
    void detailDidClick() {}
    std::shared_ptr<PockyMoneyTitleView> titleView() const { return titleView_.lock(); }
    std::shared_ptr<PockyMoneyButtonView> buttonView() const { return buttonView_.lock(); }

private:
    // These are weak, so the accessors return null after the views are released.
    std::weak_ptr<PockyMoneyTitleView> titleView_;
    std::weak_ptr<PockyMoneyButtonView> buttonView_;
};

// The avatar row of a profile: "头像" and a round image.
class MVIconView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "MVIconView"; }
    void layoutSubviews() override;
    void setImage(platform::ImagePtr image);
    std::shared_ptr<platform::ui::Label> touXiang() const { return touXiang_; }
    std::shared_ptr<platform::ui::ImageView> icon() const { return icon_; }

private:
    std::shared_ptr<platform::ui::Label> touXiang_;
    std::shared_ptr<platform::ui::ImageView> icon_;
    // This is weak, so setting an image does not keep it alive through this field.
    std::weak_ptr<const platform::Image> image_;
};

// The nickname row of a profile: "昵称" and the name.
class MVName : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "MVName"; }
    void layoutSubviews() override;
    const std::string& userName() const { return userName_; }
    void setUserName(std::string name);
    std::shared_ptr<platform::ui::Label> niCheng() const { return niCheng_; }
    std::shared_ptr<platform::ui::Label> nameLabel() const { return nameLabel_; }

private:
    std::shared_ptr<platform::ui::Label> niCheng_;
    std::shared_ptr<platform::ui::Label> nameLabel_;
    std::string userName_;
};

struct MVProfileModel {
    // Every figure is optional and may be absent independently of the others.
    std::optional<std::string> totalCash, totalIntegration, discount, image, nickName, payment, receipt, deliver;
};
