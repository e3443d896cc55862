#pragma once
// The footer under every application form and under the online-agreement screen: the agreement row,
// and 25 points under it the confirm button that the row's tick governs. The row's title opens the
// agreement's H5 page.
#include <functional>
#include <memory>
#include <string>

class ProtocolView;
class ProtocolViewDelegate;

namespace platform::ui {
class Button;
class View;
class ViewController;
}  // namespace platform::ui

namespace onboarding_kit {

inline constexpr double kAgreementFooterHeight = 180;
inline constexpr const char* kConfirmUsableColor = "f75b47";
inline constexpr const char* kConfirmBarredColor = "e1e1e1";
// The HUD's status while the confirmed request runs.
inline constexpr const char* kSubmittingStatus = "正在提交";

struct AgreementFooter {
    std::shared_ptr<platform::ui::View> view;
    std::shared_ptr<ProtocolView> row;
    std::shared_ptr<platform::ui::Button> confirm;
};

// width × 180: the agreement row (width × 50) titled `agreementName`, reporting to `delegate`, and
// the confirm button (20, 75, width − 40, 40) titled `confirmTitle`, whose tap runs `confirmed`
// while `owner` lives.
AgreementFooter makeAgreementFooter(double width, const std::string& agreementName, const std::string& confirmTitle,
                                    std::weak_ptr<ProtocolViewDelegate> delegate, std::function<void()> confirmed,
                                    std::weak_ptr<const void> owner);

// The confirm button usable (red, enabled) or barred (grey, disabled).
void setConfirmUsable(platform::ui::Button& confirm, bool usable);
// After the tick changed: the confirm button is usable and selected exactly while the tick is.
void followTick(platform::ui::Button& confirm, const platform::ui::Button& tick);
// Pushes the agreement's H5 page (the page host + `page`) titled `title`; the title stays while it loads.
void openAgreementPage(platform::ui::ViewController& from, const std::string& title, const std::string& page);

}  // namespace onboarding_kit
