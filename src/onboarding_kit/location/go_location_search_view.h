#pragma once
// The picker's search bar: one rounded button "搜索地点" that the push to the search screen grows into
// the search field.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {
class Button;
}

class GoLocationSearchView;

class GoLocationSearchViewDelegate {
public:
    virtual ~GoLocationSearchViewDelegate() = default;
    virtual void goLocationSearchViewDidClickSearchBtn(GoLocationSearchView& /*view*/, platform::ui::Button& /*button*/) {}
};

class GoLocationSearchView : public platform::ui::View {
public:
    static constexpr const char* kPlaceholder = "搜索地点";

    using View::View;
    void init() override;
    std::string className() const override { return "GoLocationSearchView"; }
    void layoutSubviews() override;

    void setDelegate(std::weak_ptr<GoLocationSearchViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<platform::ui::Button> btn() const { return btn_.lock(); }

private:
    void setupSubViews();
    void didClickSearchBtn(platform::ui::Button& button);

    std::weak_ptr<GoLocationSearchViewDelegate> delegate_;
    std::weak_ptr<platform::ui::Button> btn_;
    bool hasSubViews_ = false;
};
