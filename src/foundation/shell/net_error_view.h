#pragma once
// The network-error retry view: a warning icon, a sentence and a "重新加载" button, laid over a screen
// (or part of it) when a load fails for a transport reason. The base screen places it and runs the retry.
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

class NetErrorView;

class NetErrorViewDelegate {
public:
    virtual ~NetErrorViewDelegate() = default;
    // "重新加载" was tapped.
    virtual void netErrorViewDidClickRefreshBtn(NetErrorView& /*view*/, platform::ui::Button& /*button*/) {}
};

class NetErrorView : public platform::ui::View {
public:
    static constexpr const char* kMessage = "您的网络好像不太给力，请稍后再试";
    static constexpr const char* kRefreshTitle = "重新加载";

    using View::View;
    void init() override;
    std::string className() const override { return "NetErrorView"; }

    // First pass only, and by the main screen's size rather than this view's: the icon sits at half
    // the screen height minus 100 from this view's own top, whatever its frame.
    void layoutSubviews() override;

    // Held weakly.
    void setDelegate(std::weak_ptr<NetErrorViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<NetErrorViewDelegate> delegate() const { return delegate_.lock(); }

    // The button's action: tells the delegate, when there is one.
    void didClickRefreshBtn(platform::ui::Button& button);

    bool hasSubViews() const { return hasSubViews_; }
    std::shared_ptr<platform::ui::ImageView> warningIcon() const { return warningIcon_.lock(); }
    std::shared_ptr<platform::ui::Label> warningLabel() const { return warningLabel_.lock(); }
    std::shared_ptr<platform::ui::Button> refreshBtn() const { return refreshBtn_.lock(); }

private:
    void setupSubViews();

    bool hasSubViews_ = false;
    std::weak_ptr<NetErrorViewDelegate> delegate_;
    std::weak_ptr<platform::ui::ImageView> warningIcon_;
    std::weak_ptr<platform::ui::Label> warningLabel_;
    std::weak_ptr<platform::ui::Button> refreshBtn_;
};
