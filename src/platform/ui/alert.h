#pragma once
// Alerts and action sheets: modal button panels shown by the Environment's AlertPresenter. They are not
// views; the driver presses their buttons by index or title and the renderer reads them.
//
// Alert indices: the cancel button is 0 and the others follow from 1 (from 0 without a cancel button).
// Sheet indices: the destructive button first, then the others, then the cancel button.
// A user's press sends clicked at once and did-dismiss on the next turn; a dismissal in code sends only
// did-dismiss.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class View;
class Alert;
class ActionSheet;

class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    virtual void alertClicked(Alert& /*alert*/, int /*buttonIndex*/) {}
    virtual void alertDidDismiss(Alert& /*alert*/, int /*buttonIndex*/) {}
};

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClicked(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
    virtual void actionSheetDidDismiss(ActionSheet& /*sheet*/, int /*buttonIndex*/) {}
};

// What alerts and sheets share: buttons by index, tag, showing, pressing and dismissing.
class ModalPanel : public std::enable_shared_from_this<ModalPanel> {
public:
    enum class Kind { Alert, ActionSheet };
    enum class State { Idle, Shown, Dismissing, Dismissed };

    virtual ~ModalPanel() = default;
    ModalPanel(const ModalPanel&) = delete;
    ModalPanel& operator=(const ModalPanel&) = delete;

    Kind kind() const { return kind_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Titles in index order.
    virtual std::vector<std::string> buttonTitles() const = 0;
    int numberOfButtons() const { return static_cast<int>(buttonTitles().size()); }
    // Empty for an index out of range.
    std::string buttonTitle(int index) const;
    // The index of a title, or -1.
    int indexOfButton(const std::string& title) const;
    virtual int cancelButtonIndex() const = 0;

    State state() const { return state_; }
    bool isVisible() const { return state_ == State::Shown; }

    // A user's press: false (and nothing sent) when not shown or out of range.
    bool press(int index);
    // Dismissal in code: only did-dismiss, on the next turn when animated, else at once.
    void dismiss(int buttonIndex, bool animated);

    // "alert \"Title\"" / "action sheet \"Title\"", for refusal messages.
    std::string describe() const;

protected:
    explicit ModalPanel(Kind kind) : kind_(kind) {}
    void showPanel();
    virtual void sendClicked(int index) = 0;
    virtual void sendDidDismiss(int index) = 0;

private:
    friend class AlertPresenter;
    void finishDismissal(int index, bool later);

    Kind kind_;
    std::optional<std::string> title_;
    int tag_ = 0;
    State state_ = State::Idle;
    std::size_t historyIndex_ = 0;
};

class Alert : public ModalPanel {
public:
    static std::shared_ptr<Alert> make(std::optional<std::string> title, std::optional<std::string> message,
                                       std::weak_ptr<AlertDelegate> delegate,
                                       std::optional<std::string> cancelButtonTitle,
                                       std::vector<std::string> otherButtonTitles = {});
    Alert() : ModalPanel(Kind::Alert) {}

    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    void setDelegate(std::weak_ptr<AlertDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<AlertDelegate> delegate() const { return delegate_.lock(); }
    void setCancelButtonTitle(std::optional<std::string> title) { cancelTitle_ = std::move(title); }
    const std::optional<std::string>& cancelButtonTitle() const { return cancelTitle_; }
    // Adds an other button; answers its index.
    int addButton(std::string title);

    std::vector<std::string> buttonTitles() const override;
    int cancelButtonIndex() const override { return cancelTitle_ ? 0 : -1; }
    int firstOtherButtonIndex() const { return others_.empty() ? -1 : (cancelTitle_ ? 1 : 0); }

    void show();

protected:
    void sendClicked(int index) override;
    void sendDidDismiss(int index) override;

private:
    std::optional<std::string> message_;
    std::weak_ptr<AlertDelegate> delegate_;
    std::optional<std::string> cancelTitle_;
    std::vector<std::string> others_;
};

class ActionSheet : public ModalPanel {
public:
    static std::shared_ptr<ActionSheet> make(std::optional<std::string> title,
                                             std::weak_ptr<ActionSheetDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::optional<std::string> destructiveButtonTitle,
                                             std::vector<std::string> otherButtonTitles = {});
    ActionSheet() : ModalPanel(Kind::ActionSheet) {}

    void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
    void setCancelButtonTitle(std::optional<std::string> title) { cancelTitle_ = std::move(title); }
    void setDestructiveButtonTitle(std::optional<std::string> title) { destructiveTitle_ = std::move(title); }
    const std::optional<std::string>& cancelButtonTitle() const { return cancelTitle_; }
    const std::optional<std::string>& destructiveButtonTitle() const { return destructiveTitle_; }
    int addButton(std::string title);

    std::vector<std::string> buttonTitles() const override;
    int cancelButtonIndex() const override;
    int destructiveButtonIndex() const { return destructiveTitle_ ? 0 : -1; }
    int firstOtherButtonIndex() const { return others_.empty() ? -1 : (destructiveTitle_ ? 1 : 0); }

    // Shows the sheet over the view (kept weakly, for the renderer).
    void showInView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> hostView() const { return hostView_.lock(); }

protected:
    void sendClicked(int index) override;
    void sendDidDismiss(int index) override;

private:
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::optional<std::string> cancelTitle_;
    std::optional<std::string> destructiveTitle_;
    std::vector<std::string> others_;
    std::weak_ptr<View> hostView_;
};

}  // namespace platform::ui
