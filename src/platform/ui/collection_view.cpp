/*
 * Lays items out in a flow: loadLayout asks the data source for counts and the delegate (or the
 * FlowLayout defaults) for sizes and spacing and stores one frame per item in frames_.
 * updateVisible keeps a cell in visible_ for each frame meeting the bounds, getting new ones from
 * the data source, which obtains them through dequeue from per-identifier pools or registered
 * factories. Cells leaving view return to their pool through poolCell. At most one item is
 * selected; it is held in selected_ and mirrored onto its cell whenever that cell is shown.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "platform/ui/diagnostics.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {
// Sums of fractional widths (0.5-pt gaps) must still count as fitting.
constexpr double kFitTolerance = 1e-9;
}  // namespace

// ---- CollectionViewCell -----------------------------------------------------------------------

CollectionViewCell::CollectionViewCell() : View(Rect(0, 0, 50, 50)) {}
CollectionViewCell::CollectionViewCell(Rect frame) : View(frame) {}

// The content view starts at the cell's size and flexes with it, so later frame changes resize it
// too.
void CollectionViewCell::init() {
    View::init();
    contentView_ = make<View>(Rect({0, 0}, bounds().size));
    contentView_->setBackgroundColor(Color::clear());
    contentView_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    addSubview(contentView_);
}

void CollectionViewCell::setSelected(bool selected) {
    mainThreadOnly("CollectionViewCell::setSelected");
    selected_ = selected;
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    mainThreadOnly("CollectionViewCell::setHighlighted");
    highlighted_ = highlighted;
}

// A pooled cell comes back unselected and unhighlighted; updateVisible sets selection again for
// the path it is bound to.
void CollectionViewCell::prepareForReuse() {
    if (selected_) setSelected(false);
    if (highlighted_) setHighlighted(false);
}

std::vector<std::string> CollectionViewCell::shownTexts() const { return textsOfSubviews(*this); }

std::string CollectionViewCell::describeContents() const {
    std::string out;
    if (!reuseIdentifier_.empty()) out += "reuse=\"" + reuseIdentifier_ + "\"";
    if (selected_) out += std::string(out.empty() ? "" : " ") + "selected";
    return out;
}

// ---- CollectionView ---------------------------------------------------------------------------

CollectionView::CollectionView(Rect frame, FlowLayout layout)
    : CellListView(frame), layout_(layout) {}

CollectionView::~CollectionView() = default;

// Before the first load the new layout is simply used by that load; after it, frames are
// recomputed at once.
void CollectionView::setFlowLayout(FlowLayout layout) {
    mainThreadOnly("CollectionView::setFlowLayout");
    layout_ = layout;
    if (loaded_) {
        loadLayout();
        updateVisible();
    }
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    mainThreadOnly("CollectionView::setDataSource");
    dataSource_ = std::move(dataSource);
    reloadOnNextLayout();
}

std::shared_ptr<CollectionViewDelegate> CollectionView::collectionDelegate() const {
    return std::dynamic_pointer_cast<CollectionViewDelegate>(delegate());
}

// Stored as a scroll-view delegate; collectionDelegate casts it back and yields null when the
// object is not a CollectionViewDelegate. Sizes and spacing come from the delegate, so the layout
// is reloaded.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    reloadOnNextLayout();
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    mainThreadOnly("CollectionView::registerCell");
    factories_[reuseIdentifier] = std::move(factory);
}

// Pools are used last-in first-out. A missing factory or null factory result is reported and
// replaced by a plain cell, so callers always get one. Only new cells get the identifier; pooled
// ones already carry it. The frame is set only when the path names a laid-out item.
std::shared_ptr<CollectionViewCell> CollectionView::dequeue(const std::string& reuseIdentifier,
                                                            const IndexPath& indexPath) {
    mainThreadOnly("CollectionView::dequeue");
    std::shared_ptr<CollectionViewCell> cell;
    auto pool = pool_.find(reuseIdentifier);
    if (pool != pool_.end() && !pool->second.empty()) {
        cell = pool->second.back();
        pool->second.pop_back();
        cell->prepareForReuse();
    } else {
        auto factory = factories_.find(reuseIdentifier);
        if (factory != factories_.end() && factory->second) cell = factory->second();
        if (!cell) {
            reportMisuse("CollectionView::dequeue: no cell is registered for \"" + reuseIdentifier + "\" (item " +
                         indexPath.description() + ")");
            cell = make<CollectionViewCell>();
        }
        cell->reuseIdentifier_ = reuseIdentifier;
    }
    if (validItem(indexPath)) cell->setFrame(frames_[indexPath.section][indexPath.row]);
    return cell;
}

// Example: width 320, section insets 10 left and right, 90-wide items, 10 interitem: available is
// 300; a line takes 90, 190, 290 and stops before 390, so three items; their widths sum to 270
// and, if items follow, gaps become (300 − 270) / 2 = 15, placing them at x 10, 115 and 220, the
// last ending at 310. kFitTolerance lets sums equal to the available width within rounding still
// fit.
void CollectionView::loadLayout() {
    auto dataSource = this->dataSource();
    auto delegate = collectionDelegate();
    frames_.clear();
    double width = bounds().width();
    double y = 0;
    int sections = dataSource ? std::max(0, dataSource->numberOfSections(*this)) : 0;
    for (int s = 0; s < sections; ++s) {
        int count = std::max(0, dataSource->numberOfItems(*this, s));
        // Negative counts are treated as zero; an empty section keeps its place in frames_ but
        // adds no insets or height.
        std::vector<Rect> frames(static_cast<std::size_t>(count));
        if (count == 0) {
            frames_.push_back(std::move(frames));
            continue;
        }
        EdgeInsets inset = layout_.sectionInset;
        double interitem = layout_.minimumInteritemSpacing;
        double lineSpacing = layout_.minimumLineSpacing;
        if (delegate) {
            inset = delegate->insetForSection(*this, s).value_or(inset);
            interitem = delegate->minimumInteritemSpacing(*this, s).value_or(interitem);
            lineSpacing = delegate->minimumLineSpacing(*this, s).value_or(lineSpacing);
        }
        std::vector<Size> sizes(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::optional<Size> asked = delegate ? delegate->sizeForItem(*this, {s, i}) : std::nullopt;
            sizes[i] = asked.value_or(layout_.itemSize);
        }
        double available = width - inset.left - inset.right;
        y += inset.top;
        int first = 0;
        // Each line takes at least one item, even one wider than the available width.
        while (first < count) {
            int end = first + 1;
            double used = sizes[first].width;
            while (end < count && used + interitem + sizes[end].width <= available + kFitTolerance) {
                used += interitem + sizes[end].width;
                ++end;
            }
            double lineHeight = 0;
            double widths = 0;
            for (int i = first; i < end; ++i) {
                lineHeight = std::max(lineHeight, sizes[i].height);
                widths += sizes[i].width;
            }
            int inLine = end - first;
            double spacing = interitem;
            // Lines followed by more items spread their slack across the gaps; the last line, or a
            // line of one item, keeps the minimum spacing and stays left-aligned.
            if (end < count && inLine > 1) spacing = (available - widths) / (inLine - 1);
            double x = inset.left;
            for (int i = first; i < end; ++i) {
                // Items shorter than the line are centred vertically in it.
                frames[i] = Rect(x, y + (lineHeight - sizes[i].height) / 2, sizes[i].width, sizes[i].height);
                x += sizes[i].width + spacing;
            }
            y += lineHeight;
            first = end;
            if (first < count) y += lineSpacing;
        }
        y += inset.bottom;
        frames_.push_back(std::move(frames));
    }
    // Content width is the view's width; height is the sum of lines, line spacings and section
    // insets.
    setContentSize({width, y});
}

bool CollectionView::validItem(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < static_cast<int>(frames_.size()) && indexPath.row >= 0 &&
           indexPath.row < static_cast<int>(frames_[indexPath.section].size());
}

// keep holds a strong reference while the data source and delegate run. loaded_ is set before
// loadLayout so that query methods called back from those sources, which go through ensureLoaded,
// do not start a nested reload.
void CollectionView::reloadData() {
    mainThreadOnly("CollectionView::reloadData");
    auto keep = sharedAs<CollectionView>();
    for (auto& [path, cell] : visible_) poolCell(cell);
    visible_.clear();
    selected_.reset();
    cellTouch_.clear();
    loaded_ = true;
    loadLayout();
    updateVisible();
}

void CollectionView::poolCell(const std::shared_ptr<CollectionViewCell>& cell) {
    if (cell->isHighlighted()) cell->setHighlighted(false);
    cell->removeFromSuperview();
    pool_[cell->reuseIdentifier()].push_back(cell);
}

// A reentrant call, such as a data source scrolling or reloading from cellForItem, only sets
// rebindPending_; the running pass then starts over with fresh frames, up to 8 rounds, instead of
// nesting.
void CollectionView::updateVisible() {
    if (binding_) {
        rebindPending_ = true;
        return;
    }
    auto keep = sharedAs<CollectionView>();
    binding_ = true;
    int rounds = 0;
    do {
        rebindPending_ = false;
        Rect visible = bounds();
        std::set<IndexPath> wanted;
        for (int s = 0; s < static_cast<int>(frames_.size()); ++s)
            for (int i = 0; i < static_cast<int>(frames_[s].size()); ++i)
                if (frames_[s][i].intersects(visible)) wanted.insert({s, i});
        for (auto it = visible_.begin(); it != visible_.end();) {
            if (wanted.count(it->first)) {
                ++it;
                continue;
            }
            poolCell(it->second);
            it = visible_.erase(it);
        }
        auto dataSource = this->dataSource();
        for (const IndexPath& path : wanted) {
            if (rebindPending_) break;
            std::shared_ptr<CollectionViewCell> cell;
            if (auto found = visible_.find(path); found != visible_.end()) {
                cell = found->second;
            } else {
                if (dataSource) cell = dataSource->cellForItem(*this, path);
                // A cell made just before a reentrant change is pooled rather than bound to a path
                // that may no longer hold.
                if (rebindPending_) {
                    if (cell) poolCell(cell);
                    break;
                }
                if (!cell) {
                    reportMisuse("CollectionView: the data source gave no cell for item " + path.description());
                    cell = make<CollectionViewCell>();
                }
                visible_[path] = cell;
                // New cells go in at index 0, behind other subviews, and take the selection state
                // of their path.
                if (cell->superview().get() != this) insertSubview(cell, 0);
                bool selected = selected_ && *selected_ == path;
                if (cell->isSelected() != selected) cell->setSelected(selected);
            }
            cell->setFrame(frames_[path.section][path.row]);
        }
    } while (rebindPending_ && ++rounds < 8);
    binding_ = false;
}

int CollectionView::numberOfSections() {
    ensureLoaded();
    return static_cast<int>(frames_.size());
}

int CollectionView::numberOfItems(int section) {
    ensureLoaded();
    // An out-of-range section has no items.
    if (section < 0 || section >= static_cast<int>(frames_.size())) return 0;
    return static_cast<int>(frames_[section].size());
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& indexPath) {
    ensureLoaded();
    // Only shown cells are returned; an item out of view gives null.
    auto it = visible_.find(indexPath);
    return it != visible_.end() ? it->second : nullptr;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    // A linear search that does not trigger a load, so it finds nothing before the first one.
    for (const auto& [path, shown] : visible_)
        if (shown.get() == &cell) return path;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    ensureLoaded();
    // The first frame containing the point, in section and row order.
    for (int s = 0; s < static_cast<int>(frames_.size()); ++s)
        for (int i = 0; i < static_cast<int>(frames_[s].size()); ++i)
            if (frames_[s][i].contains(point)) return IndexPath{s, i};
    return std::nullopt;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
    ensureLoaded();
    std::vector<IndexPath> paths;
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

Rect CollectionView::frameForItem(const IndexPath& indexPath) {
    ensureLoaded();
    return validItem(indexPath) ? frames_[indexPath.section][indexPath.row] : Rect{};
}

void CollectionView::selectItem(const std::optional<IndexPath>& indexPath, bool /*animated*/) {
    mainThreadOnly("CollectionView::selectItem");
    ensureLoaded();
    // A different path or none deselects the old item first; the current path again is left alone.
    // An invalid path ends with nothing selected. The delegate is not told.
    if (selected_ && (!indexPath || *selected_ != *indexPath)) {
        if (auto cell = cellForItem(*selected_)) cell->setSelected(false);
        selected_.reset();
    }
    if (!indexPath || !validItem(*indexPath)) return;
    selected_ = *indexPath;
    if (auto cell = cellForItem(*indexPath)) cell->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& indexPath, bool /*animated*/) {
    mainThreadOnly("CollectionView::deselectItem");
    if (!selected_ || *selected_ != indexPath) return;
    selected_.reset();
    if (auto cell = cellForItem(indexPath)) cell->setSelected(false);
}

bool CollectionView::userSelectItem(const IndexPath& indexPath) {
    mainThreadOnly("CollectionView::userSelectItem");
    ensureLoaded();
    if (!allowsSelection_ || !validItem(indexPath)) return false;
    auto keep = sharedAs<CollectionView>();
    // The previous item is deselected and reported before the new one is selected; choosing the
    // already-selected item skips that step but still reports didSelectItem.
    if (selected_ && *selected_ != indexPath) {
        IndexPath previous = *selected_;
        selected_.reset();
        if (auto old = cellForItem(previous)) old->setSelected(false);
        if (auto delegate = collectionDelegate()) delegate->didDeselectItem(*this, previous);
    }
    selected_ = indexPath;
    if (auto cell = cellForItem(indexPath)) cell->setSelected(true);
    if (auto delegate = collectionDelegate()) delegate->didSelectItem(*this, indexPath);
    return true;
}

void CollectionView::scrollToItem(const IndexPath& indexPath, bool animated) {
    mainThreadOnly("CollectionView::scrollToItem");
    ensureLoaded();
    if (!validItem(indexPath)) {
        reportMisuse("CollectionView::scrollToItem: no item " + indexPath.description());
        return;
    }
    Rect item = frames_[indexPath.section][indexPath.row];
    Point offset = contentOffset();
    EdgeInsets inset = contentInset();
    double visibleHeight = bounds().height() - inset.top - inset.bottom;
    // Scrolls the least amount that shows the item. With offset 0, no insets and a 400-high view,
    // an item spanning 500 to 580 gives y = 580 − 400 = 180; an item already in view keeps the
    // offset.
    double top = offset.y + inset.top;
    double y = offset.y;
    if (item.minY() < top) y = item.minY() - inset.top;
    else if (item.maxY() > top + visibleHeight) y = item.maxY() - inset.top - visibleHeight;
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y != offset.y) setContentOffset({offset.x, y}, animated);
}

std::optional<IndexPath> CollectionView::selectableCellAt(Point location, bool& /*highlight*/) {
    auto item = indexPathForItemAtPoint(location);
    // A point on an item whose cell is not shown counts as no cell, so the touch scrolls;
    // highlight keeps the caller's value.
    if (item && !cellForItem(*item)) return std::nullopt;
    return item;
}

void CollectionView::setCellHighlighted(const IndexPath& item, bool highlighted) {
    if (auto cell = cellForItem(item)) cell->setHighlighted(highlighted);
}

std::string CollectionView::describeContents() const {
    std::ostringstream out;
    out << ScrollView::describeContents() << " sections=" << frames_.size() << " visible=" << visible_.size();
    if (selected_) out << " selected=" << selected_->description();
    return out.str();
}

}  // namespace platform::ui
