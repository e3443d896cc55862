/*
 * Implements the life cycle shared by alerts and action sheets, and the two button orders. A panel
 * moves Idle → Shown → Dismissing → Dismissed. showPanel registers it with the environment's
 * AlertPresenter, which holds it and logs a history record. press and dismiss take it out of the
 * presenter, then finishDismissal sends did-dismiss at once or on a later run-loop turn.
 * Subclasses supply only their titles in index order and forward clicked and did-dismiss to their
 * weakly held delegates.
 */
#include "platform/ui/alert.h"

#include "platform/base/environment.h"
#include "platform/base/run_loop.h"
#include "platform/ui/alert_presenter.h"

namespace platform::ui {

// ---- ModalPanel ------------------------------------------------------------------------------------

std::string ModalPanel::buttonTitle(int index) const {
    // buttonTitles builds a fresh vector on each call, so the index is checked against the titles
    // as they are now; with 3 titles, only 0 to 2 answer a title.
    auto titles = buttonTitles();
    if (index < 0 || index >= static_cast<int>(titles.size())) return {};
    return titles[static_cast<std::size_t>(index)];
}

int ModalPanel::indexOfButton(const std::string& title) const {
    auto titles = buttonTitles();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i] == title) return static_cast<int>(i);
    }
    return -1;
}

void ModalPanel::showPanel() {
    assertMainThread("ModalPanel::show");
    // Shown, or still on its way out: showing again would make two did-dismiss calls race.
    if (state_ == State::Shown || state_ == State::Dismissing) return;
    // The returned index points at this panel's history record and is handed back to remove. A
    // Dismissed panel can be shown again and then gets a new record.
    historyIndex_ = env().get<AlertPresenter>().add(shared_from_this());
    state_ = State::Shown;
}

bool ModalPanel::press(int index) {
    assertMainThread("ModalPanel::press");
    if (state_ != State::Shown || index < 0 || index >= numberOfButtons()) return false;
    auto self = shared_from_this();  // the presenter lets go below; the delegate may too
    // Marked Dismissing before the delegate runs, so a press or dismiss made from inside
    // alertClicked is refused.
    state_ = State::Dismissing;
    // The pressed index fills both the pressed and the dismissed slots of the record.
    env().get<AlertPresenter>().remove(*this, historyIndex_, index, index);
    sendClicked(index);
    // A press always delivers did-dismiss on a later turn, after clicked.
    finishDismissal(index, true);
    return true;
}

void ModalPanel::dismiss(int buttonIndex, bool animated) {
    assertMainThread("ModalPanel::dismiss");
    // Only a shown panel can be dismissed; a second dismiss, or one made while a press is
    // finishing, does nothing.
    if (state_ != State::Shown) return;
    auto self = shared_from_this();
    state_ = State::Dismissing;
    // No pressed index is passed, so the record shows a dismissal made in code.
    env().get<AlertPresenter>().remove(*this, historyIndex_, std::nullopt, buttonIndex);
    finishDismissal(buttonIndex, animated);
}

void ModalPanel::finishDismissal(int index, bool later) {
    // The lambda keeps its own reference, so the panel stays alive after the presenter lets go,
    // until did-dismiss has run.
    auto self = shared_from_this();
    auto finish = [self, index] {
        // The state turns Dismissed before the delegate hears, so inside alertDidDismiss the panel
        // can already be shown again.
        self->state_ = State::Dismissed;
        self->sendDidDismiss(index);
    };
    if (later) {
        env().runLoop().post(std::move(finish));
    } else {
        finish();
    }
}

std::string ModalPanel::describe() const {
    std::string text = kind_ == Kind::Alert ? "alert" : "action sheet";
    if (title_) text += " \"" + *title_ + "\"";
    return text;
}

// ---- Alert -----------------------------------------------------------------------------------------

std::shared_ptr<Alert> Alert::make(std::optional<std::string> title, std::optional<std::string> message,
                                   std::weak_ptr<AlertDelegate> delegate,
                                   std::optional<std::string> cancelButtonTitle,
                                   std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<Alert>();
    // The title lives in ModalPanel's private state and is set through setTitle; the other fields
    // belong to Alert.
    alert->setTitle(std::move(title));
    alert->message_ = std::move(message);
    alert->delegate_ = std::move(delegate);
    alert->cancelTitle_ = std::move(cancelButtonTitle);
    alert->others_ = std::move(otherButtonTitles);
    return alert;
}

int Alert::addButton(std::string title) {
    others_.push_back(std::move(title));
    // The cancel button, when present, takes index 0, so each other button's index is shifted by
    // one. For example, with a cancel button and one other already added, the new button gets 2.
    return static_cast<int>(others_.size()) - 1 + (cancelTitle_ ? 1 : 0);
}

std::vector<std::string> Alert::buttonTitles() const {
    std::vector<std::string> titles;
    if (cancelTitle_) titles.push_back(*cancelTitle_);
    titles.insert(titles.end(), others_.begin(), others_.end());
    return titles;
}

void Alert::show() { showPanel(); }

void Alert::sendClicked(int index) {
    // A delegate that no longer exists is skipped without notice.
    if (auto d = delegate_.lock()) d->alertClicked(*this, index);
}

void Alert::sendDidDismiss(int index) {
    if (auto d = delegate_.lock()) d->alertDidDismiss(*this, index);
}

// ---- ActionSheet -----------------------------------------------------------------------------------

std::shared_ptr<ActionSheet> ActionSheet::make(std::optional<std::string> title,
                                               std::weak_ptr<ActionSheetDelegate> delegate,
                                               std::optional<std::string> cancelButtonTitle,
                                               std::optional<std::string> destructiveButtonTitle,
                                               std::vector<std::string> otherButtonTitles) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->setTitle(std::move(title));
    sheet->delegate_ = std::move(delegate);
    sheet->cancelTitle_ = std::move(cancelButtonTitle);
    sheet->destructiveTitle_ = std::move(destructiveButtonTitle);
    sheet->others_ = std::move(otherButtonTitles);
    return sheet;
}

int ActionSheet::addButton(std::string title) {
    others_.push_back(std::move(title));
    // Only the destructive button comes before the others. The cancel button sits after them, so
    // it moves down with each added button. For example, with a destructive button and one other,
    // a new button gets 2 and cancel moves to 3.
    return static_cast<int>(others_.size()) - 1 + (destructiveTitle_ ? 1 : 0);
}

std::vector<std::string> ActionSheet::buttonTitles() const {
    std::vector<std::string> titles;
    if (destructiveTitle_) titles.push_back(*destructiveTitle_);
    titles.insert(titles.end(), others_.begin(), others_.end());
    if (cancelTitle_) titles.push_back(*cancelTitle_);
    return titles;
}

int ActionSheet::cancelButtonIndex() const {
    if (!cancelTitle_) return -1;
    // Cancel is last: with a destructive button and two others it is 3.
    return static_cast<int>(others_.size()) + (destructiveTitle_ ? 1 : 0);
}

void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    // The host view is stored before showing. A second showInView while the sheet is shown
    // replaces the host, but does not show the sheet again.
    hostView_ = view;
    showPanel();
}

void ActionSheet::sendClicked(int index) {
    if (auto d = delegate_.lock()) d->actionSheetClicked(*this, index);
}

void ActionSheet::sendDidDismiss(int index) {
    if (auto d = delegate_.lock()) d->actionSheetDidDismiss(*this, index);
}

}  // namespace platform::ui
