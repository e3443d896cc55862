#pragma once
// The agreement strip under every application form: a tick box, "我同意" and the agreement's title,
// which works as a link. It reports ticks and title taps and knows nothing of what they lead to.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

inline constexpr const char* kDefaultProtocolName = "《货车司机加盟协议书》";

class ProtocolView;
class ProtocolViewDelegate {
public:
    virtual ~ProtocolViewDelegate() = default;
    // The box's selected state is already the new state.
    virtual void protocolViewDidClickConfirmBtn(ProtocolView& /*view*/, platform::ui::Button& /*button*/) {}
    virtual void protocolViewDidClickProtocolBtn(ProtocolView& /*view*/, platform::ui::Button& /*button*/) {}
};

class ProtocolView : public platform::ui::View {
public:
    using platform::ui::View::View;
    void init() override;
    std::string className() const override { return "ProtocolView"; }
    void layoutSubviews() override;

    const std::string& protocolName() const { return protocolName_; }
    void setProtocolName(std::string name);
    std::shared_ptr<ProtocolViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProtocolViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<platform::ui::Button>& confrimBtn() const { return confrimBtn_; }
    const std::shared_ptr<platform::ui::Label>& warningLabel() const { return warningLabel_; }
    const std::shared_ptr<platform::ui::Button>& protocolLabel() const { return protocolLabel_; }

private:
    std::string protocolName_ = kDefaultProtocolName;
    std::weak_ptr<ProtocolViewDelegate> delegate_;
    std::shared_ptr<platform::ui::Button> confrimBtn_;
    std::shared_ptr<platform::ui::Label> warningLabel_;
    std::shared_ptr<platform::ui::Button> protocolLabel_;
    bool hasSubViews_ = false;
};
