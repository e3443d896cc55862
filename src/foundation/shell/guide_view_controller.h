#pragma once
// The first-run guide: three full-screen pictures swiped through once per new application version; the
// button on the third installs the tab shell as the key window's root, and the guide goes with the old
// root. NewGuiderView is a single-page guide view with a join button that nothing creates.
#include <memory>
#include <string>

#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class ImageView;
class PageControl;
}  // namespace platform::ui

class NewGuiderViewDelegate {
public:
    virtual ~NewGuiderViewDelegate() = default;
    virtual void NewGuiderViewJoinUsDidClick() {}
};

class NewGuderViewController : public platform::ui::ViewController,
                               public NewGuiderViewDelegate,
                               public platform::ui::ScrollViewDelegate {
public:
    std::string className() const override { return "NewGuderViewController"; }
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override { ViewController::didReceiveMemoryWarning(); }

    void setupView();
    // "iPhone 4", "iPhone 5", "iPhone 6" or "iPhone 6P", from the device's machine identifier.
    std::string deviceString() const;
    static std::string deviceClassForMachine(const std::string& machine);
    // The pictures' name prefix of a device class: "4", "5", "6" or "7".
    static std::string picturePrefix(const std::string& deviceClass);

    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
    void NewGuiderViewJoinUsDidClick() override;

    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    const std::shared_ptr<platform::ui::PageControl>& pageController() const { return pageController_; }

private:
    std::weak_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::PageControl> pageController_;
};

class NewGuiderView : public platform::ui::View {
public:
    using View::View;
    void init() override;
    std::string className() const override { return "NewGuiderView"; }
    void layoutSubviews() override;

    void joinUsButtonDidClick();

    bool hasSubViews() const { return hasSubViews_; }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_.lock(); }
    std::shared_ptr<platform::ui::ImageView> subTitleImageView() const { return subTitleImageView_.lock(); }
    std::shared_ptr<platform::ui::Button> joinUsButton() const { return joinUsButton_.lock(); }
    std::shared_ptr<NewGuiderViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NewGuiderViewDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void setupView();

    bool hasSubViews_ = false;
    std::weak_ptr<platform::ui::ImageView> imageView_;
    std::weak_ptr<platform::ui::ImageView> subTitleImageView_;
    std::weak_ptr<platform::ui::Button> joinUsButton_;
    std::weak_ptr<NewGuiderViewDelegate> delegate_;
};
