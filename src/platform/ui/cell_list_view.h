#pragma once
// What a table and a collection view share: content loaded on demand (the first layout, scroll or
// question loads it; a change of width lays it out again) and one finger on a cell at a time, which
// highlights the cell while it stays on it and selects it when it lifts inside. A touch that begins on
// no selectable cell belongs to the scroll view.
#include <optional>

#include "platform/ui/cell_touch_tracker.h"
#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view.h"

namespace platform::ui {

class CellListView : public ScrollView {
public:
    explicit CellListView(Rect frame);

    // Drops every cell and asks the data source again.
    virtual void reloadData() = 0;

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on);

    void layoutSubviews() override;
    void touchesBegan(const Touches& touches) override;
    void touchesMoved(const Touches& touches) override;
    void touchesEnded(const Touches& touches) override;
    void touchesCancelled(const Touches& touches) override;

protected:
    void contentOffsetChanged() override;
    void boundsSizeChanged(Size oldSize) override;
    void ensureLoaded();
    // The data source, the delegate or a size the layout depends on changed: the next layout pass
    // (or question) loads everything again.
    void reloadOnNextLayout() {
        loaded_ = false;
        setNeedsLayout();
    }

    // Gives the shown cells their places for the current offset.
    virtual void updateVisible() = 0;
    // Places everything again for a new width.
    virtual void layoutForWidth() = 0;
    // Views around the cells that each layout pass places (the table's header and footer).
    virtual void placeAccessories() {}

    // The shown, selectable cell under a touch, and whether it highlights; nothing: no such cell.
    virtual std::optional<IndexPath> selectableCellAt(Point location, bool& highlight) = 0;
    virtual void setCellHighlighted(const IndexPath& path, bool highlighted) = 0;
    virtual Rect cellRect(const IndexPath& path) = 0;
    virtual void selectCellByUser(const IndexPath& path) = 0;

    bool loaded_ = false;
    bool allowsSelection_ = true;
    CellTouchTracker cellTouch_;
};

}  // namespace platform::ui
