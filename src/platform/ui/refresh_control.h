#pragma once
// Pull-to-refresh and load-more controls for any scroll view (tables, a web view's scroll view):
//  - RefreshHeader: above the content; pulled down past its height and released, it refreshes;
//  - RefreshBackFooter: below the content; pulled up past the end by its height and released, it refreshes;
//  - RefreshAutoFooter: below the content; refreshes as soon as a user scroll shows it whole (on a
//    list shorter than the view: when a drag upwards is released), never on a reload.
// The action runs once, on entering Refreshing; pulls while refreshing or in NoMoreData do nothing.
// Attach with ScrollView::setRefreshHeader / setRefreshFooter.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/font.h"
#include "platform/ui/view.h"

namespace platform::ui {

class ImageView;
class Label;
class ScrollView;

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };
const char* refreshStateName(RefreshState state);

class RefreshControl : public View {
public:
    using Action = std::function<void()>;

    void init() override;
    std::string className() const override { return "RefreshControl"; }
    std::vector<std::string> shownTexts() const override;
    virtual bool isHeader() const = 0;

    // With an owner, the action never runs once the owner is gone.
    void setRefreshingAction(Action action, std::weak_ptr<const void> owner = {});

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    // Enters Refreshing (from any other state) and runs the action; shows the control.
    void beginRefreshing();
    // Back to Idle, from Refreshing or NoMoreData.
    void endRefreshing();

    // ---- Looks ----------------------------------------------------------------------------------
    // A title set for a state replaces this control's own text for it.
    void setTitle(std::string title, RefreshState state);
    std::string title(RefreshState state) const;
    // The title of the current state (what the state label shows).
    std::string currentTitle() const;
    const Font& titleFont() const { return titleFont_; }
    void setTitleFont(Font font);
    const Color& titleColor() const { return titleColor_; }
    void setTitleColor(Color color);
    bool isArrowHidden() const { return arrowHidden_; }
    void setArrowHidden(bool hidden);
    bool isLastUpdatedTimeHidden() const { return lastUpdatedTimeHidden_; }
    void setLastUpdatedTimeHidden(bool hidden);
    // Wall time of the last refresh that ended (headers show it).
    std::optional<Micros> lastUpdatedTime() const { return lastUpdated_; }

    std::shared_ptr<Label> stateLabel() const { return stateLabel_; }
    std::shared_ptr<Label> lastUpdatedTimeLabel() const { return timeLabel_; }
    std::shared_ptr<ImageView> arrowView() const { return arrowView_; }

    std::shared_ptr<ScrollView> scrollView() const;
    void layoutSubviews() override;

protected:
    explicit RefreshControl(double height);
    std::string describeContents() const override;

    virtual std::string defaultTitle(RefreshState state) const = 0;
    // Where the control sits in its scroll view's content coordinates.
    virtual Rect placement(const ScrollView& scrollView) const = 0;
    // The insets this control adds to its scroll view in the current state.
    virtual EdgeInsets insetsWanted() const { return {}; }
    // After a state change (insets already applied).
    virtual void stateDidChange(RefreshState /*old*/) {}
    virtual void offsetChanged(ScrollView& /*scrollView*/) {}
    virtual void dragEnded(ScrollView& /*scrollView*/) {}
    virtual bool showsLastUpdatedTime() const { return false; }

    void setState(RefreshState state);
    void enterRefreshing();
    // A refresh finished now (the last-update time).
    void markUpdated();
    // The scroll view's insets without what this control added.
    EdgeInsets baseInsets(const ScrollView& scrollView) const;
    double height() const { return height_; }

private:
    friend class ScrollView;
    // Called by the scroll view.
    void attachToScrollView(ScrollView& scrollView);
    void detachFromScrollView();
    void place();
    void scrollViewOffsetChanged();
    void scrollViewDidEndDragging();

    void applyInsets();
    void updateLabels();

    double height_;
    RefreshState state_ = RefreshState::Idle;
    Action action_;
    std::weak_ptr<const void> owner_;
    bool hasOwner_ = false;
    std::map<RefreshState, std::string> titles_;
    Font titleFont_ = Font::boldSystem(14);
    Color titleColor_ = Color::rgb255(90, 90, 90);
    bool arrowHidden_ = false;
    bool lastUpdatedTimeHidden_ = false;
    std::optional<Micros> lastUpdated_;
    std::weak_ptr<ScrollView> scrollView_;
    EdgeInsets applied_;
    std::shared_ptr<Label> stateLabel_;
    std::shared_ptr<Label> timeLabel_;
    std::shared_ptr<ImageView> arrowView_;
};

class RefreshHeader : public RefreshControl {
public:
    static constexpr double kHeight = 54;
    RefreshHeader() : RefreshControl(kHeight) {}
    // A header whose action runs on refreshing (owner weak, as setRefreshingAction).
    static std::shared_ptr<RefreshHeader> withAction(Action action, std::weak_ptr<const void> owner = {});
    std::string className() const override { return "RefreshHeader"; }
    bool isHeader() const override { return true; }

protected:
    std::string defaultTitle(RefreshState state) const override;
    Rect placement(const ScrollView& scrollView) const override;
    EdgeInsets insetsWanted() const override;
    void stateDidChange(RefreshState old) override;
    void offsetChanged(ScrollView& scrollView) override;
    void dragEnded(ScrollView& scrollView) override;
    bool showsLastUpdatedTime() const override { return true; }
};

class RefreshFooter : public RefreshControl {
public:
    static constexpr double kHeight = 44;
    bool isHeader() const override { return false; }
    // Refreshing or idle → NoMoreData: pulls do nothing until endRefreshing or resetNoMoreData.
    void endRefreshingWithNoMoreData();
    // NoMoreData → Idle.
    void resetNoMoreData();

protected:
    RefreshFooter() : RefreshControl(kHeight) {}
};

class RefreshBackFooter : public RefreshFooter {
public:
    static std::shared_ptr<RefreshBackFooter> withAction(Action action, std::weak_ptr<const void> owner = {});
    std::string className() const override { return "RefreshBackFooter"; }

protected:
    std::string defaultTitle(RefreshState state) const override;
    Rect placement(const ScrollView& scrollView) const override;
    EdgeInsets insetsWanted() const override;
    void stateDidChange(RefreshState old) override;
    void offsetChanged(ScrollView& scrollView) override;
    void dragEnded(ScrollView& scrollView) override;

private:
    // The offset at which the end of the content meets the bottom edge.
    double endOffset(const ScrollView& scrollView) const;
};

class RefreshAutoFooter : public RefreshFooter {
public:
    static std::shared_ptr<RefreshAutoFooter> withAction(Action action, std::weak_ptr<const void> owner = {});
    std::string className() const override { return "RefreshAutoFooter"; }

protected:
    std::string defaultTitle(RefreshState state) const override;
    Rect placement(const ScrollView& scrollView) const override;
    // Always below the content, so the end of a scroll shows it.
    EdgeInsets insetsWanted() const override;
    void offsetChanged(ScrollView& scrollView) override;
    void dragEnded(ScrollView& scrollView) override;

private:
    bool contentFillsView(const ScrollView& scrollView) const;
};

}  // namespace platform::ui
