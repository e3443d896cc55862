/*
 * Builds the pay-password recovery screen and its two-line code button. A tap on the code button
 * disables it and posts the SMS request for the stored phone. A success starts a one-second
 * repeating timer that lowers countdown_ and shows it on the button; a failure enables the button
 * again. The timer holds the screen strongly, so viewWillDisappear stops it and viewWillAppear
 * restarts a count left mid-way. "下一步" or the Done key posts the typed code for checking, and a
 * success pushes a new pay-password entry.
 */
#include "account/forget_pay_password_view_controller.h"

#include <nlohmann/json.hpp>

#include "account/account_helpers.h"
#include "account/mv_change_pay_password_view_controller.h"
#include "account/sms_code.h"
#include "foundation/helpers/color_helpers.h"
#include "foundation/service_client/manage_tool.h"
#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/base/log.h"
#include "platform/services/web_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/make.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/screen.h"
#include "service_api/account_endpoints.h"

namespace ui = platform::ui;
using nlohmann::ordered_json;

// ---- Code button ---------------------------------------------------------------------------------

void CountdownSMSButton::init() {
    // The child labels are sized from the frame as it stands now, so the button must be made with
    // its final frame; each label takes half the height.
    Button::init();
    const double w = frame().width(), h = frame().height();
    getSMSLabel_ = ui::make<ui::Label>();
    getSMSLabel_->setFrame(platform::Rect(0, 0, w, h / 2));
    getSMSLabel_->setTextAlignment(ui::TextAlignment::Center);
    getSMSLabel_->setFont(platform::Font::system(13));
    getSMSLabel_->setText("获取验证码");
    addSubview(getSMSLabel_);
    countdownLabel_ = ui::make<ui::Label>();
    countdownLabel_->setFrame(platform::Rect(0, h / 2, w, h / 2));
    countdownLabel_->setTextAlignment(ui::TextAlignment::Center);
    countdownLabel_->setFont(platform::Font::system(13));
    addSubview(countdownLabel_);
}

// Enabled shows only "获取验证码", full height, white on red. Disabled splits the height, with the
// title on top and "(n)" below, both grey on light grey. The null check covers a call that comes
// before init has made the labels.
void CountdownSMSButton::setEnabled(bool enabled) {
    Button::setEnabled(enabled);
    if (!getSMSLabel_ || !countdownLabel_) return;
    const double w = frame().width(), h = frame().height();
    if (enabled) {
        setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
        getSMSLabel_->setTextColor(platform::Color::white());
        countdownLabel_->setTextColor(platform::Color::white());
        getSMSLabel_->setFrame(platform::Rect(0, 0, w, h));
        countdownLabel_->setHidden(true);
    } else {
        setBackgroundColor(UIColorMy::colorFormHexRGB("dedede"));
        getSMSLabel_->setTextColor(UIColorMy::colorFormHexRGB("b2b2b2"));
        countdownLabel_->setTextColor(UIColorMy::colorFormHexRGB("b2b2b2"));
        getSMSLabel_->setFrame(platform::Rect(0, 0, w, h / 2));
        countdownLabel_->setHidden(false);
    }
}

// Stores the value and redraws the count, so 45 shows "(45)"; the count label is hidden while the
// button is enabled, so the text only shows once it is disabled.
void CountdownSMSButton::setSecond(int second) {
    second_ = second;
    if (countdownLabel_) countdownLabel_->setText("(" + std::to_string(second) + ")");
}

// ---- Screen --------------------------------------------------------------------------------------

void ForgetPayPasswordViewController::viewDidLoad() {
    ShopBaseViewController::viewDidLoad();
    setEdgesForExtendedLayout(ui::RectEdge::None);
    account::paintBar(*this);
    // Every width below comes from the main screen's width rather than from the view.
    const double width = ui::Screen::main().bounds().width();
    countdown_ = account::kRecoveryCountdownSeconds;
    view()->setBackgroundColor(UIColorMy::colorFormHexRGB("ecedf1"));
    setTitle(account::kRecoveryTitle);
    // Held weakly so the button actions and replies never keep the screen alive.
    std::weak_ptr<ForgetPayPasswordViewController> weakSelf = weakAs<ForgetPayPasswordViewController>();

    auto label = ui::make<ui::Label>();
    label->setFrame(platform::Rect(0, 0, width, 70));
    label->setNumberOfLines(0);
    label->setLineBreakMode(ui::LineBreakMode::WordWrap);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(UIColorMy::colorFormHexRGB("666666"));
    label->setFont(platform::Font::system(14));
    label->setText("重设支付密码需要短信确认，验证码已发送至手机：" + account::maskPhone(account::storedPhone(), 3) +
                   "，请按指示操作");
    view()->addSubview(label);
    phoneLabel_ = label;

    // Starting at x -1 with one extra point of width keeps the box's left border off screen, while
    // its top, right and bottom borders show.
    auto box = ui::make<ui::View>(platform::Rect(-1, label->frame().maxY(), width + 1, 65));
    box->layer()->setBorderWidth(0.5);
    box->layer()->setBorderColor(UIColorMy::colorFormHexRGB("dedede"));
    view()->addSubview(box);

    textField_ = ui::make<ui::TextField>(platform::Rect(15, 10, width - 140, 45));
    textField_->setFont(platform::Font::system(13));
    textField_->setPlaceholder("填写验证码");
    textField_->setReturnKeyType(ui::ReturnKeyType::Done);
    textField_->setDelegate(std::weak_ptr<ui::TextFieldDelegate>(sharedAs<ForgetPayPasswordViewController>()));
    textField_->setBackgroundColor(platform::Color::white());
    box->addSubview(textField_);

    // On a 375-point screen the field spans x 15 to 250, so the button sits at x 260 and ends at
    // 360, 15 points from the right edge.
    auto button = ui::make<CountdownSMSButton>(platform::Rect(textField_->frame().maxX() + 10, textField_->frame().y(),
                                                              100, textField_->frame().height()));
    // The button starts enabled with the full count stored, so the first tap can send at once.
    button->setEnabled(true);
    button->setSecond(account::kRecoveryCountdownSeconds);
    button->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->sendSMS();
        },
        weakSelf);
    box->addSubview(button);
    sendSMSBtn_ = button;

    auto next = ui::make<ui::Button>();
    next->setFrame(platform::Rect(24, box->frame().maxY() + 15, width - 48, 35));
    next->setBackgroundColor(UIColorMy::colorFormHexRGB("f75b47"));
    next->setTitle(std::string("下一步"));
    next->setTitleColor(platform::Color::white());
    next->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->nextStep();
        },
        weakSelf);
    view()->addSubview(next);

    auto noSms = ui::make<ui::Button>();
    // Right-aligned under the right edge of "下一步", 90 points wide.
    noSms->setFrame(platform::Rect(next->frame().maxX() - 90, next->frame().maxY(), 90, 30));
    noSms->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Right);
    noSms->setTitle(std::string("收不到验证码"));
    noSms->setTitleColor(UIColorMy::colorFormHexRGB("7484ab"));
    noSms->titleLabel()->setFont(platform::Font::system(13));
    noSms->addAction(
        ui::ControlEvent::TouchUpInside,
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->noSMSClick();
        },
        weakSelf);
    view()->addSubview(noSms);
}

void ForgetPayPasswordViewController::viewWillAppear(bool animated) {
    ShopBaseViewController::viewWillAppear(animated);
    // A count stopped by leaving mid-way goes on from where it stopped.
    auto button = sendSMSBtn_.lock();
    // Resumes only a count that was under way: the button is disabled, no timer runs, and the
    // count has dropped below 60. A button disabled by a send still waiting for its reply has
    // countdown_ at 60, so it is left alone and the reply starts the count.
    if (button && !button->isEnabled() && !timer_.lock() && countdown_ < account::kRecoveryCountdownSeconds) {
        startTimer();
    }
}

void ForgetPayPasswordViewController::viewWillDisappear(bool animated) {
    ShopBaseViewController::viewWillDisappear(animated);
    // The timer holds the screen strongly, so it must stop here; countdown_ keeps its value for
    // viewWillAppear.
    stopTimer();
}

void ForgetPayPasswordViewController::touchesBegan(const ui::Touches&) {
    // A tap outside the field closes the keyboard.
    if (textField_) textField_->resignFirstResponder();
}

std::optional<bool> ForgetPayPasswordViewController::textFieldShouldReturn(ui::TextField&) {
    // The Done key acts as "下一步".
    nextStep();
    return true;
}

void ForgetPayPasswordViewController::sendSMS() {
    // Disabling before the request keeps a second tap from sending another code while this one is
    // pending.
    if (auto button = sendSMSBtn_.lock()) button->setEnabled(false);
    ui::hud().showStatus("验证码发送中", ui::ProgressHUD::Mask::Clear);
    requestCodeMessage();
}

void ForgetPayPasswordViewController::requestCodeMessage() {
    platform::logLine(account::serviceUrl(account::kSendSmsPath));
    std::weak_ptr<ForgetPayPasswordViewController> weakSelf = weakAs<ForgetPayPasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kSendSmsPath), false,
        MVManageTool::tranformParameter(account::codeParameters(account::storedPhone())),
        [weakSelf](const ordered_json&) {
            // The success message shows even when the screen has gone; only the count needs the
            // screen.
            ui::hud().showSuccess("验证码已发送");
            if (auto self = weakSelf.lock()) {
                // Resets to 60 before starting, so every count starts from the full value.
                self->countdown_ = account::kRecoveryCountdownSeconds;
                self->startTimer();
            }
        },
        [weakSelf](const foundation::ServiceFailure& failure) {
            ui::hud().showError(failure.message);
            auto self = weakSelf.lock();
            // A failure enables the button again so the merchant can retry; no count was started.
            if (auto button = self ? self->sendSMSBtn_.lock() : nullptr) button->setEnabled(true);
        });
}

void ForgetPayPasswordViewController::startTimer() {
    // Invalidates any running timer first, so at most one ticks at a time.
    stopTimer();
    auto self = sharedAs<ForgetPayPasswordViewController>();
    // The running timer holds the screen; leaving the screen stops it.
    timer_ = platform::runLoop().scheduleTimer(1, true, [self](platform::Timer&) { self->timeReduce(); });
}

void ForgetPayPasswordViewController::stopTimer() {
    if (auto timer = timer_.lock()) timer->invalidate();
    timer_.reset();
}

void ForgetPayPasswordViewController::timeReduce() {
    auto button = sendSMSBtn_.lock();
    // From 60 the ticks show "(59)" down to "(0)" over 60 seconds; the 61st tick finds 0, stops
    // the timer, restores 60 and enables the button.
    if (countdown_ <= 0) {
        stopTimer();
        countdown_ = account::kRecoveryCountdownSeconds;
        if (button) {
            button->setSecond(countdown_);
            button->setEnabled(true);
        }
        return;
    }
    --countdown_;
    if (button) button->setSecond(countdown_);
}

void ForgetPayPasswordViewController::nextStep() { verifySMS(); }

void ForgetPayPasswordViewController::verifySMS() {
    ordered_json params;
    params["phone"] = account::storedPhone();
    // An empty code is sent as it is; the service decides whether it matches.
    params["code"] = textField_ ? textField_->text() : std::string();
    std::weak_ptr<ForgetPayPasswordViewController> weakSelf = weakAs<ForgetPayPasswordViewController>();
    MVManageTool::mv_postWithURL(
        account::serviceUrl(account::kEqualsSmsPath), false, MVManageTool::tranformParameter(params),
        [weakSelf](const ordered_json&) {
            // Only a success opens the pay-password entry; pushFrom gets the locked screen, which
            // is null once the screen has gone.
            account::pushFrom(weakSelf.lock(), MVChangePayPasswordViewController::newEntry());
        },
        [](const foundation::ServiceFailure& failure) { ui::hud().showError(failure.message); });
}

void ForgetPayPasswordViewController::noSMSClick() {
    // Loads the service-phone URL in a zero-size web view added to the screen.
    auto web = ui::make<platform::services::WebView>(platform::Rect(0, 0, 0, 0));
    view()->addSubview(web);
    platform::services::WebRequest request;
    request.url = account::kServicePhoneUrl;
    request.mainDocumentURL = request.url;
    web->loadRequest(request);
}
