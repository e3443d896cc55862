/*
 * Binds the touch tracker's highlight, frame and select hooks to the subclass's virtual methods,
 * loads content on the first layout or scroll, and sends each touch either to the tracker or, for
 * touches it declines, to the scroll view for the whole sequence.
 */
#include "platform/ui/cell_list_view.h"

#include "platform/ui/diagnostics.h"
#include "platform/ui/touch.h"

namespace platform::ui {

CellListView::CellListView(Rect frame)
    : ScrollView(frame),
      cellTouch_({[this](const IndexPath& path, bool on) { setCellHighlighted(path, on); },
                  [this](const IndexPath& path) { return cellRect(path); },
                  [this](const IndexPath& path) { selectCellByUser(path); }}) {}

void CellListView::setAllowsSelection(bool on) {
    mainThreadOnly("CellListView::setAllowsSelection");
    allowsSelection_ = on;
}

void CellListView::ensureLoaded() {
    if (!loaded_) reloadData();
}

void CellListView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // reloadData lays out and binds cells itself, so the rest of this pass is skipped.
    if (!loaded_) {
        reloadData();
        return;
    }
    placeAccessories();
    updateVisible();
}

void CellListView::contentOffsetChanged() {
    if (!loaded_) {
        reloadData();
        return;
    }
    updateVisible();
}

void CellListView::boundsSizeChanged(Size oldSize) {
    ScrollView::boundsSizeChanged(oldSize);
    if (!loaded_) return;
    // Only a width change reflows the cells; a height change just shows or hides cells.
    if (bounds().width() != oldSize.width) layoutForWidth();
    updateVisible();
}

void CellListView::touchesBegan(const Touches& touches) {
    std::optional<IndexPath> path;
    bool highlight = true;
    // No cell is looked up while selection is off or the user is scrolling, so the tracker
    // declines and the touch scrolls.
    if (!touches.empty() && allowsSelection_ && !isUserScrolling()) {
        path = selectableCellAt(touches.front()->locationIn(this), highlight);
    }
    if (!cellTouch_.began(path, highlight)) ScrollView::touchesBegan(touches);
}

void CellListView::touchesMoved(const Touches& touches) {
    if (cellTouch_.forwarding()) {
        ScrollView::touchesMoved(touches);
    } else if (!touches.empty()) {
        cellTouch_.moved(touches.front()->locationIn(this));
    }
}

void CellListView::touchesEnded(const Touches& touches) {
    if (cellTouch_.finishForwarding()) {
        ScrollView::touchesEnded(touches);
    } else if (!touches.empty()) {
        cellTouch_.ended(touches.front()->locationIn(this));
    }
}

void CellListView::touchesCancelled(const Touches& touches) {
    if (cellTouch_.finishForwarding()) {
        ScrollView::touchesCancelled(touches);
    } else {
        cellTouch_.clear();
    }
}

}  // namespace platform::ui
