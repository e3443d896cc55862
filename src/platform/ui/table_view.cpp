/*
 * Lays out a sectioned list and keeps live views only for the rows, headers and footers that
 * intersect the bounds. loadLayout reads counts from the data source and heights from the
 * delegate. positionLayout turns these into y positions and the content size. bindVisible pools
 * the cells that left and asks the data source for the ones that arrived, which dequeue serves
 * from the pool before any factory. Row and section updates check the new counts, carry live views
 * and the selection to their new positions, and rebuild; any mismatch falls back to reloadData.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <sstream>

#include "platform/ui/diagnostics.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// Adds "s" for any count but one: 1 gives "1 section" and 0 gives "0 sections".
std::string plural(int n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

TableView::TableView(Rect frame, TableViewStyle style)
    : CellListView(frame), style_(style) {}

TableView::~TableView() = default;

void TableView::init() {
    ScrollView::init();
    // Lists bounce even when short, so a pull-down always works.
    setAlwaysBounceVertical(true);
    setBackgroundColor(style_ == TableViewStyle::Grouped ? Color::rgb255(239, 239, 244) : Color::white());
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    mainThreadOnly("TableView::setDataSource");
    dataSource_ = std::move(dataSource);
    reloadOnNextLayout();
}

std::shared_ptr<TableViewDelegate> TableView::tableDelegate() const {
    // The table delegate is stored as the scroll view's delegate. The cast gives null when that
    // delegate is not a TableViewDelegate.
    return std::dynamic_pointer_cast<TableViewDelegate>(delegate());
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
    reloadOnNextLayout();
}

// ---- Looks ------------------------------------------------------------------------------------

void TableView::setRowHeight(double height) {
    mainThreadOnly("TableView::setRowHeight");
    rowHeight_ = height;
    reloadOnNextLayout();
}

void TableView::setSectionHeaderHeight(double height) {
    mainThreadOnly("TableView::setSectionHeaderHeight");
    sectionHeaderHeight_ = height;
    reloadOnNextLayout();
}

void TableView::setSectionFooterHeight(double height) {
    mainThreadOnly("TableView::setSectionFooterHeight");
    sectionFooterHeight_ = height;
    reloadOnNextLayout();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
    mainThreadOnly("TableView::setSeparatorStyle");
    separatorStyle_ = style;
}

void TableView::setSeparatorColor(std::optional<Color> color) {
    mainThreadOnly("TableView::setSeparatorColor");
    separatorColor_ = color;
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
    mainThreadOnly("TableView::setTableHeaderView");
    // Setting the same view again returns early, so it is not removed and reinserted.
    if (tableHeaderView_ == view) return;
    if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
    tableHeaderView_ = std::move(view);
    // The view goes above the rows but below any refresh header or footer.
    if (tableHeaderView_) insertContentView(tableHeaderView_, true);
    // After the first load, the sections must shift by the header view's height, so positions and
    // shown rows are redone. Before that, only the view's frame is set.
    if (loaded_) {
        positionLayout();
        updateVisible();
    } else {
        placeTableHeaderFooter();
    }
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
    mainThreadOnly("TableView::setTableFooterView");
    if (tableFooterView_ == view) return;
    if (tableFooterView_) tableFooterView_->removeFromSuperview();
    tableFooterView_ = std::move(view);
    if (tableFooterView_) insertContentView(tableFooterView_, true);
    if (loaded_) {
        positionLayout();
        updateVisible();
    } else {
        placeTableHeaderFooter();
    }
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
    mainThreadOnly("TableView::setBackgroundView");
    if (backgroundView_ == view) return;
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Index 0 puts the background behind every other subview.
        insertSubview(backgroundView_, 0);
        placeBackground();
    }
}

void TableView::placeBackground() {
    // Runs on every bind, so the background is reset to the current bounds each time.
    if (backgroundView_) backgroundView_->setFrame(bounds());
}

// Rows go right above the background; headers, footers and the table's own views above the rows.
void TableView::insertContentView(const std::shared_ptr<View>& view, bool aboveRows) {
    if (aboveRows) {
        // Below refresh controls, which stay on top.
        auto header = refreshHeader();
        auto footer = refreshFooter();
        const auto& subs = subviews();
        // The view goes just beneath the first refresh header or footer found. With neither
        // present, it is added on top.
        for (std::size_t i = 0; i < subs.size(); ++i) {
            if (subs[i] == header || subs[i] == footer) {
                insertSubview(view, i);
                return;
            }
        }
        addSubview(view);
        return;
    }
    // Rows go at index 0, or at 1 when the background is this table's subview. This keeps them
    // above the background and below everything else.
    std::size_t index = backgroundView_ && backgroundView_->superview().get() == this ? 1 : 0;
    insertSubview(view, index);
}

// ---- Registration and reuse -------------------------------------------------------------------

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    mainThreadOnly("TableView::registerCell");
    // Registering again replaces the factory and drops the cached sizing template, so
    // heightWithTemplate builds a new one. Pooled cells from the old factory stay in the pool.
    cellFactories_[reuseIdentifier] = std::move(factory);
    templates_.erase(reuseIdentifier);
}

void TableView::registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory) {
    mainThreadOnly("TableView::registerHeaderFooter");
    headerFooterFactories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeue(const std::string& reuseIdentifier) {
    mainThreadOnly("TableView::dequeue");
    // Pooled cells are taken last in, first out, and reset with prepareForReuse. A fresh cell from
    // a factory is not reset.
    auto pool = cellPool_.find(reuseIdentifier);
    if (pool != cellPool_.end() && !pool->second.empty()) {
        auto cell = pool->second.back();
        pool->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto factory = cellFactories_.find(reuseIdentifier);
    // A missing factory gives null here without a report. The index-path overload reports it.
    if (factory == cellFactories_.end() || !factory->second) return nullptr;
    auto cell = factory->second();
    if (!cell) {
        reportMisuse("TableView::dequeue: the factory for \"" + reuseIdentifier + "\" made no cell");
        return nullptr;
    }
    // Setting the identifier lets poolCell later file the cell under it.
    cell->setReuseIdentifier(reuseIdentifier);
    return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeue(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    auto cell = dequeue(reuseIdentifier);
    if (!cell) {
        reportMisuse("TableView::dequeue: no cell is registered for \"" + reuseIdentifier + "\" (row " +
                     indexPath.description() + ")");
        // Rather than return null, a default cell with the same identifier is made, so the caller
        // still has a cell to configure.
        cell = make<TableViewCell>(TableViewCellStyle::Default, reuseIdentifier);
    }
    // The cell starts at its row's laid-out height and the table's width. Unknown rows get
    // rowHeight_.
    double height = validRow(indexPath) ? sections_[indexPath.section].rowHeights[indexPath.row] : rowHeight_;
    cell->setFrame(Rect(0, 0, bounds().width(), height));
    return cell;
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueHeaderFooter(const std::string& reuseIdentifier) {
    mainThreadOnly("TableView::dequeueHeaderFooter");
    auto pool = headerFooterPool_.find(reuseIdentifier);
    if (pool != headerFooterPool_.end() && !pool->second.empty()) {
        auto view = pool->second.back();
        pool->second.pop_back();
        view->prepareForReuse();
        return view;
    }
    auto factory = headerFooterFactories_.find(reuseIdentifier);
    if (factory == headerFooterFactories_.end() || !factory->second) return nullptr;
    auto view = factory->second();
    // Unlike cells, a null from a header-footer factory is passed on without a report.
    if (view) view->setReuseIdentifier(reuseIdentifier);
    return view;
}

std::size_t TableView::pooledCellCount() const {
    std::size_t count = 0;
    for (const auto& [id, cells] : cellPool_) count += cells.size();
    return count;
}

double TableView::heightWithTemplate(const std::string& reuseIdentifier,
                                     const std::function<void(TableViewCell&)>& configure) {
    mainThreadOnly("TableView::heightWithTemplate");
    std::shared_ptr<TableViewCell> keep;  // held here: configure may register again and drop the template
    if (auto found = templates_.find(reuseIdentifier); found != templates_.end()) keep = found->second;
    if (!keep) {
        auto factory = cellFactories_.find(reuseIdentifier);
        if (factory != cellFactories_.end() && factory->second) keep = factory->second();
        if (!keep) {
            reportMisuse("TableView::heightWithTemplate: no cell is registered for \"" + reuseIdentifier + "\"");
            return rowHeight_;
        }
        keep->setReuseIdentifier(reuseIdentifier);
        templates_[reuseIdentifier] = keep;
    }
    keep->prepareForReuse();
    Rect frame = keep->frame();
    // The template keeps its last height, or rowHeight_ on first use, and takes the table's width,
    // so width-dependent layout is measured before configure runs.
    keep->setFrame(Rect(0, 0, bounds().width(), frame.height() > 0 ? frame.height() : rowHeight_));
    if (configure) configure(*keep);
    keep->setNeedsLayout();
    keep->layoutIfNeeded();
    return keep->fittingHeight();
}

// ---- Layout -----------------------------------------------------------------------------------

double TableView::headerHeightFor(int section, TableViewDataSource* dataSource, TableViewDelegate* delegate,
                                  bool footer) {
    // Heights are chosen in order: the delegate's answer, clamped at 0; then a fixed height set on
    // the table, if not negative; then a style default that depends on whether the data source
    // gives a title. For example, a grouped table with no fixed height and a titled header gets
    // 38, and an untitled plain one gets 0.
    if (delegate) {
        auto asked = footer ? delegate->heightForFooter(*this, section) : delegate->heightForHeader(*this, section);
        if (asked) return std::max(0.0, *asked);
    }
    double fixed = footer ? sectionFooterHeight_ : sectionHeaderHeight_;
    if (fixed >= 0) return fixed;
    bool titled = false;
    if (dataSource) {
        titled = footer ? dataSource->titleForFooter(*this, section).has_value()
                        : dataSource->titleForHeader(*this, section).has_value();
    }
    if (style_ == TableViewStyle::Grouped) return titled ? 38 : 10;
    return titled ? 28 : 0;
}

void TableView::loadLayout() {
    auto dataSource = this->dataSource();
    auto delegate = tableDelegate();
    sections_.clear();
    // Negative counts are treated as 0. Without a data source the table has no sections.
    int count = dataSource ? std::max(0, dataSource->numberOfSections(*this)) : 0;
    sections_.resize(static_cast<std::size_t>(count));
    for (int s = 0; s < count; ++s) {
        Section& section = sections_[s];
        section.rows = std::max(0, dataSource->numberOfRows(*this, s));
        section.headerHeight = headerHeightFor(s, dataSource.get(), delegate.get(), false);
        section.footerHeight = headerHeightFor(s, dataSource.get(), delegate.get(), true);
        section.rowHeights.resize(static_cast<std::size_t>(section.rows));
        for (int r = 0; r < section.rows; ++r) {
            std::optional<double> asked = delegate ? delegate->heightForRow(*this, {s, r}) : std::nullopt;
            // Each row takes the delegate's height, or rowHeight_ when the delegate gives none,
            // and is never below 0.
            section.rowHeights[r] = std::max(0.0, asked.value_or(rowHeight_));
        }
    }
    positionLayout();
}

// Stacks everything from the table header view's height down: for each section, its header, then
// its rows, then its footer. For example, a header view of 50 and one section with a 28 header,
// two 44 rows and a 0 footer gives top 50, rows at 78 and 122, and bottom 166. The content height
// is 166 plus any footer view.
void TableView::positionLayout() {
    double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
    for (Section& section : sections_) {
        section.top = y;
        y += section.headerHeight;
        section.rowTops.resize(section.rowHeights.size());
        for (std::size_t r = 0; r < section.rowHeights.size(); ++r) {
            section.rowTops[r] = y;
            y += section.rowHeights[r];
        }
        section.footerTop = y;
        y += section.footerHeight;
        section.bottom = y;
    }
    if (tableFooterView_) y += tableFooterView_->frame().height();
    placeTableHeaderFooter();
    setContentSize({bounds().width(), y});
}

void TableView::placeTableHeaderFooter() {
    double width = bounds().width();
    if (tableHeaderView_) tableHeaderView_->setFrame(Rect(0, 0, width, tableHeaderView_->frame().height()));
    if (tableFooterView_) {
        // The footer view sits under the last section, or under the header view when there are no
        // sections.
        double y = sections_.empty() ? (tableHeaderView_ ? tableHeaderView_->frame().height() : 0) : sections_.back().bottom;
        tableFooterView_->setFrame(Rect(0, y, width, tableFooterView_->frame().height()));
    }
}

bool TableView::validRow(const IndexPath& indexPath) const {
    return indexPath.section >= 0 && indexPath.section < static_cast<int>(sections_.size()) && indexPath.row >= 0 &&
           indexPath.row < sections_[indexPath.section].rows;
}

void TableView::reloadData() {
    mainThreadOnly("TableView::reloadData");
    // keep holds the table alive through the data source and delegate calls below, even if they
    // release the app's reference.
    auto keep = sharedAs<TableView>();
    // All shown cells go to the pool first, so dequeue calls during the coming bind can reuse
    // them.
    for (auto& [path, cell] : visible_) poolCell(cell);
    visible_.clear();
    // The iterator is advanced before dropSupplementary erases that entry, so the loop never
    // touches an erased node.
    for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) dropSupplementary(visibleHeaders_, (it++)->first);
    for (auto it = visibleFooters_.begin(); it != visibleFooters_.end();) dropSupplementary(visibleFooters_, (it++)->first);
    // A full reload clears the selection and cellTouch_.
    selected_.reset();
    cellTouch_.clear();
    // From here on, applyUpdate compares counts instead of reloading.
    loaded_ = true;
    loadLayout();
    updateVisible();
}

void TableView::poolCell(const std::shared_ptr<TableViewCell>& cell) {
    // The highlight is cleared so a reused cell does not come back highlighted.
    if (cell->isHighlighted()) cell->setHighlighted(false);
    cell->removeFromSuperview();
    // Cells are pooled under their own identifier, whether or not a factory is registered for it.
    cellPool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::dropSupplementary(std::map<int, std::shared_ptr<View>>& views, int section) {
    auto it = views.find(section);
    if (it == views.end()) return;
    auto view = it->second;
    views.erase(it);
    view->removeFromSuperview();
    auto reusable = std::dynamic_pointer_cast<TableViewHeaderFooterView>(view);
    // Only views whose identifier has a registered factory are pooled. All others are let go.
    if (reusable && headerFooterFactories_.count(reusable->reuseIdentifier()))
        headerFooterPool_[reusable->reuseIdentifier()].push_back(reusable);
}

std::shared_ptr<View> TableView::makeSupplementary(int section, bool footer) {
    if (auto delegate = tableDelegate()) {
        // A view from the delegate wins. Otherwise a title from the data source gets a plain
        // header-footer view, and with neither there is no view.
        auto view = footer ? delegate->viewForFooter(*this, section) : delegate->viewForHeader(*this, section);
        if (view) return view;
    }
    auto title = footer ? titleForFooter(section) : titleForHeader(section);
    if (!title) return nullptr;
    auto view = make<TableViewHeaderFooterView>();
    view->textLabel()->setText(*title);
    return view;
}

void TableView::updateVisible() {
    if (binding_) {
        // A data source call changed the table while rows were being bound: bind again after it.
        rebindPending_ = true;
        return;
    }
    auto keep = sharedAs<TableView>();
    binding_ = true;
    // Binding repeats while a data source call asked for another pass, up to 8 rounds. A data
    // source that keeps changing the table therefore cannot loop for ever.
    int rounds = 0;
    do {
        rebindPending_ = false;
        bindVisible();
    } while (rebindPending_ && ++rounds < 8);
    binding_ = false;
}

void TableView::bindVisible() {
    Rect visible = bounds();
    double width = visible.width();
    placeBackground();
    // Negative sizes are clamped to 0 so the intersection tests below get a valid rect.
    if (visible.height() <= 0 || width <= 0) visible.size = {std::max(width, 0.0), std::max(visible.height(), 0.0)};

    std::set<IndexPath> wanted;
    std::set<int> wantedHeaders;
    std::set<int> wantedFooters;
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const Section& section = sections_[s];
        // Whole sections outside the viewport are skipped before their rows are tested. Rows of
        // height 0 are never shown.
        if (section.bottom <= visible.minY() || section.top >= visible.maxY()) continue;
        if (section.headerHeight > 0 && Rect(0, section.top, width, section.headerHeight).intersects(visible))
            wantedHeaders.insert(s);
        if (section.footerHeight > 0 && Rect(0, section.footerTop, width, section.footerHeight).intersects(visible))
            wantedFooters.insert(s);
        for (int r = 0; r < section.rows; ++r) {
            if (section.rowHeights[r] <= 0) continue;
            if (Rect(0, section.rowTops[r], width, section.rowHeights[r]).intersects(visible)) wanted.insert({s, r});
        }
    }

    // Leaving rows go to the pool first, so arriving rows can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        poolCell(it->second);
        it = visible_.erase(it);
    }
    for (auto it = visibleHeaders_.begin(); it != visibleHeaders_.end();) {
        int s = (it++)->first;
        if (!wantedHeaders.count(s)) dropSupplementary(visibleHeaders_, s);
    }
    for (auto it = visibleFooters_.begin(); it != visibleFooters_.end();) {
        int s = (it++)->first;
        if (!wantedFooters.count(s)) dropSupplementary(visibleFooters_, s);
    }

    auto dataSource = this->dataSource();
    for (const IndexPath& path : wanted) {
        // A change made during binding stops this pass at once. updateVisible then runs the next
        // one.
        if (rebindPending_) return;
        auto found = visible_.find(path);
        std::shared_ptr<TableViewCell> cell;
        if (found != visible_.end()) {
            cell = found->second;
        } else {
            if (dataSource) cell = dataSource->cellForRow(*this, path);
            if (rebindPending_) {
                // A cell that arrives for a layout that has just changed goes back to the pool
                // instead of being shown.
                if (cell) poolCell(cell);
                return;
            }
            if (!cell) {
                reportMisuse("TableView: the data source gave no cell for row " + path.description());
                cell = make<TableViewCell>();
            }
            visible_[path] = cell;
            // A cell already in the table is not inserted again, so it keeps its place in the
            // subview order.
            if (cell->superview().get() != this) insertContentView(cell, false);
            bool selected = selected_ && *selected_ == path;
            // A new cell is set to the table's selection for its row, without animation.
            if (cell->isSelected() != selected) cell->setSelected(selected, false);
        }
        const Section& section = sections_[path.section];
        // Every wanted cell, reused or new, gets its frame, so rows that moved in an update land
        // in their new place.
        cell->setFrame(Rect(0, section.rowTops[path.row], width, section.rowHeights[path.row]));
    }
    for (int s : wantedHeaders) {
        const Section& section = sections_[s];
        // operator[] makes an empty slot. If no header view comes of it, the slot is erased again.
        auto& view = visibleHeaders_[s];
        if (!view) {
            view = makeSupplementary(s, false);
            if (!view) {
                visibleHeaders_.erase(s);
                continue;
            }
            insertContentView(view, true);
        }
        view->setFrame(Rect(0, section.top, width, section.headerHeight));
    }
    for (int s : wantedFooters) {
        const Section& section = sections_[s];
        auto& view = visibleFooters_[s];
        if (!view) {
            view = makeSupplementary(s, true);
            if (!view) {
                visibleFooters_.erase(s);
                continue;
            }
            insertContentView(view, true);
        }
        view->setFrame(Rect(0, section.footerTop, width, section.footerHeight));
    }
}

// ---- Questions --------------------------------------------------------------------------------

int TableView::numberOfSections() {
    ensureLoaded();
    // Counts come from the cached layout, not the data source, so they change only after a reload
    // or an update.
    return static_cast<int>(sections_.size());
}

int TableView::numberOfRows(int section) {
    ensureLoaded();
    // An out-of-range section reports 0 rows.
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    return sections_[section].rows;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) {
    ensureLoaded();
    // Only shown cells are found. An off-screen row gives null even when it is valid.
    auto it = visible_.find(indexPath);
    return it != visible_.end() ? it->second : nullptr;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    // A linear search over the shown cells, matched by address.
    for (const auto& [path, shown] : visible_)
        if (shown.get() == &cell) return path;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    ensureLoaded();
    for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
        const Section& section = sections_[s];
        // The section is picked by y in [top, bottom). A point on that section's header or footer
        // gives no row. Points past every section also give none.
        if (point.y < section.top || point.y >= section.bottom) continue;
        for (int r = 0; r < section.rows; ++r) {
            double top = section.rowTops[r];
            if (point.y >= top && point.y < top + section.rowHeights[r]) return IndexPath{s, r};
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
    ensureLoaded();
    std::vector<IndexPath> paths;
    // Paths come out in IndexPath order, because visible_ is an ordered map.
    for (const auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
    ensureLoaded();
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
    ensureLoaded();
    auto it = visibleHeaders_.find(section);
    return it != visibleHeaders_.end() ? it->second : nullptr;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
    ensureLoaded();
    auto it = visibleFooters_.find(section);
    return it != visibleFooters_.end() ? it->second : nullptr;
}

std::optional<std::string> TableView::titleForHeader(int section) {
    auto dataSource = this->dataSource();
    return dataSource ? dataSource->titleForHeader(*this, section) : std::nullopt;
}

std::optional<std::string> TableView::titleForFooter(int section) {
    auto dataSource = this->dataSource();
    return dataSource ? dataSource->titleForFooter(*this, section) : std::nullopt;
}

Rect TableView::rectForRow(const IndexPath& indexPath) {
    ensureLoaded();
    // An invalid path gives an empty rect, with no report.
    if (!validRow(indexPath)) return {};
    const Section& section = sections_[indexPath.section];
    return Rect(0, section.rowTops[indexPath.row], bounds().width(), section.rowHeights[indexPath.row]);
}

Rect TableView::rectForHeader(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    return Rect(0, sections_[section].top, bounds().width(), sections_[section].headerHeight);
}

Rect TableView::rectForFooter(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    return Rect(0, sections_[section].footerTop, bounds().width(), sections_[section].footerHeight);
}

Rect TableView::rectForSection(int section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
    // The rect spans the section's header, rows and footer.
    return Rect(0, sections_[section].top, bounds().width(), sections_[section].bottom - sections_[section].top);
}

// ---- Updates ----------------------------------------------------------------------------------

void TableView::insertRows(const std::vector<IndexPath>& indexPaths) {
    applyUpdate(Update::InsertRows, indexPaths, {}, "insertRows");
}
void TableView::deleteRows(const std::vector<IndexPath>& indexPaths) {
    applyUpdate(Update::DeleteRows, indexPaths, {}, "deleteRows");
}
void TableView::reloadRows(const std::vector<IndexPath>& indexPaths) {
    applyUpdate(Update::ReloadRows, indexPaths, {}, "reloadRows");
}
void TableView::insertSections(const std::set<int>& sections) {
    applyUpdate(Update::InsertSections, {}, sections, "insertSections");
}
void TableView::deleteSections(const std::set<int>& sections) {
    applyUpdate(Update::DeleteSections, {}, sections, "deleteSections");
}
void TableView::reloadSections(const std::set<int>& sections) {
    applyUpdate(Update::ReloadSections, {}, sections, "reloadSections");
}

void TableView::refuseUpdate(const std::string& message) {
    reportMisuse(message);
    // Whatever the app meant, the table shows what the data source says now.
    reloadData();
}

void TableView::applyUpdate(Update kind, const std::vector<IndexPath>& rows, const std::set<int>& sections,
                            const char* what) {
    mainThreadOnly("TableView update");
    auto keep = sharedAs<TableView>();
    if (!loaded_) {
        // Nothing shown yet: the first load reads the data source as it is now.
        reloadData();
        return;
    }
    const std::string prefix = std::string("TableView::") + what + ": ";
    auto dataSource = this->dataSource();
    // Old counts come from the cached layout. New counts are read from the data source now, which
    // must already hold the changed data.
    const int oldSections = static_cast<int>(sections_.size());
    std::vector<int> oldRows;
    for (const Section& section : sections_) oldRows.push_back(section.rows);
    const int newSections = dataSource ? std::max(0, dataSource->numberOfSections(*this)) : 0;

    // Expected section count and which old section each new one continues (-1: inserted).
    std::vector<int> fromOld;
    bool sectionUpdate = kind == Update::InsertSections || kind == Update::DeleteSections || kind == Update::ReloadSections;
    if (sectionUpdate) {
        for (int s : sections) {
            // Insert indices are positions after the update, so they may reach the old count plus
            // the number inserted. For example, 3 sections inserting {3, 4} is allowed.
            int limit = kind == Update::InsertSections ? oldSections + static_cast<int>(sections.size()) : oldSections;
            if (s < 0 || s >= limit) {
                refuseUpdate(prefix + "section " + std::to_string(s) + " is out of range (the table has " +
                             plural(oldSections, "section") + ")");
                return;
            }
        }
    }
    int expectedSections = oldSections;
    if (kind == Update::InsertSections) expectedSections += static_cast<int>(sections.size());
    if (kind == Update::DeleteSections) expectedSections -= static_cast<int>(sections.size());
    // For example, 5 sections deleting {1, 3} expects the data source to report 3.
    if (newSections != expectedSections) {
        refuseUpdate(prefix + "the data source has " + plural(newSections, "section") + ", but " +
                     std::to_string(expectedSections) + " are expected (" + std::to_string(oldSections) +
                     " before the update)");
        return;
    }
    if (kind == Update::InsertSections) {
        int next = 0;
        // fromOld maps each new section to the old one it continues. For example, 3 old sections
        // with {1} inserted gives [0, -1, 1, 2].
        for (int s = 0; s < newSections; ++s) fromOld.push_back(sections.count(s) ? -1 : next++);
    } else if (kind == Update::DeleteSections) {
        // Deleting keeps the old sections not named, in order. For example, 4 old sections with
        // {1} deleted gives [0, 2, 3].
        for (int s = 0; s < oldSections; ++s)
            if (!sections.count(s)) fromOld.push_back(s);
    } else {
        // Reloads and row updates keep every section in place.
        for (int s = 0; s < newSections; ++s) fromOld.push_back(s);
    }

    // Rows inserted (new positions) and deleted or reloaded (old positions), per old section.
    std::map<int, std::set<int>> inserted, removed, reloaded;
    if (!sectionUpdate) {
        for (const IndexPath& path : rows) {
            int s = path.section;
            if (s < 0 || s >= oldSections) {
                refuseUpdate(prefix + "row " + path.description() + " names a missing section (the table has " +
                             plural(oldSections, "section") + ")");
                return;
            }
            // Each row goes only into the bucket for this update's kind, keyed by its old section.
            auto& bucket = kind == Update::InsertRows ? inserted[s] : kind == Update::DeleteRows ? removed[s] : reloaded[s];
            if (!bucket.insert(path.row).second) {
                refuseUpdate(prefix + "row " + path.description() + " is named twice");
                return;
            }
        }
    }

    // Every section the update does not replace must have the count the update leads to.
    std::vector<int> newRows(static_cast<std::size_t>(newSections));
    for (int s = 0; s < newSections; ++s) {
        // Counts are read for every new section, including inserted and replaced ones, whose
        // counts are taken as given.
        newRows[s] = std::max(0, dataSource->numberOfRows(*this, s));
        int old = fromOld[s];
        if (old < 0) continue;                                                  // inserted section
        if (kind == Update::ReloadSections && sections.count(old)) continue;  // replaced section
        int before = oldRows[old];
        int plus = inserted.count(old) ? static_cast<int>(inserted[old].size()) : 0;
        int minus = removed.count(old) ? static_cast<int>(removed[old].size()) : 0;
        // For example, a section of 5 rows with 2 inserted expects 7 in the data source; with 1
        // deleted instead, it expects 4.
        int expected = before + plus - minus;
        if (newRows[s] != expected) {
            std::string detail = std::to_string(before) + " before";
            if (plus) detail += ", " + std::to_string(plus) + " inserted";
            if (minus) detail += ", " + std::to_string(minus) + " deleted";
            refuseUpdate(prefix + "section " + std::to_string(s) + " has " + plural(newRows[s], "row") +
                         " in the data source, but " + std::to_string(expected) + " are expected (" + detail + ")");
            return;
        }
        // Inserted rows must fall within the new count. Deleted or reloaded rows must fall within
        // the old one.
        for (int r : inserted[old]) {
            if (r < 0 || r >= expected) {
                refuseUpdate(prefix + "row " + IndexPath{s, r}.description() + " is out of range after the update (" +
                             plural(expected, "row") + ")");
                return;
            }
        }
        for (int r : kind == Update::DeleteRows ? removed[old] : reloaded[old]) {
            if (r < 0 || r >= before) {
                refuseUpdate(prefix + "row " + IndexPath{old, r}.description() + " is out of range (section " +
                             std::to_string(old) + " has " + plural(before, "row") + ")");
                return;
            }
        }
    }

    // Old section → new section.
    std::map<int, int> sectionTo;
    // The inverse of fromOld, covering only the sections that continue.
    for (int s = 0; s < newSections; ++s)
        if (fromOld[s] >= 0) sectionTo[fromOld[s]] = s;
    // Gives the new position of a shown row. It gives null when the row's section was deleted or
    // replaced, or the row itself was deleted or reloaded.
    auto mapPath = [&](const IndexPath& path) -> std::optional<IndexPath> {
        auto to = sectionTo.find(path.section);
        if (to == sectionTo.end()) return std::nullopt;
        if (kind == Update::ReloadSections && sections.count(path.section)) return std::nullopt;
        if (reloaded.count(path.section) && reloaded[path.section].count(path.row)) return std::nullopt;
        int row = path.row;
        if (auto d = removed.find(path.section); d != removed.end()) {
            if (d->second.count(row)) return std::nullopt;
            // Each deleted row above this one moves it up by one. For example, deleting {1, 3}
            // turns row 5 into row 3.
            row -= static_cast<int>(std::distance(d->second.begin(), d->second.lower_bound(row)));
        }
        if (auto i = inserted.find(path.section); i != inserted.end()) {
            // The row-th new position not taken by an inserted row.
            for (int position : i->second) {
                // Inserted positions are walked in ascending order, and the row moves down past
                // each one at or before it. For example, row 2 with inserts {0, 2} becomes 3 and
                // then 4.
                if (position <= row) ++row;
                else break;
            }
        }
        return IndexPath{to->second, row};
    };

    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [path, cell] : visible_) {
        auto to = mapPath(path);
        // Cells that cannot be carried over go to the pool before the rebuild, so the data source
        // can reuse them for new rows.
        if (to) moved[*to] = cell;
        else poolCell(cell);
    }
    visible_ = std::move(moved);
    auto moveSupplementary = [&](std::map<int, std::shared_ptr<View>>& views) {
        std::map<int, std::shared_ptr<View>> kept;
        std::vector<int> dropped;
        for (auto& [s, view] : views) {
            auto to = sectionTo.find(s);
            bool replaced = kind == Update::ReloadSections && sections.count(s);
            if (to == sectionTo.end() || replaced) dropped.push_back(s);
            else kept[to->second] = view;
        }
        // Dropped views are erased from the old map, with reusable ones pooled, before the map is
        // replaced by the remapped one.
        for (int s : dropped) dropSupplementary(views, s);
        views = std::move(kept);
    };
    moveSupplementary(visibleHeaders_);
    moveSupplementary(visibleFooters_);
    // The selection follows its row, and is cleared when that row was deleted or reloaded.
    if (selected_) selected_ = mapPath(*selected_);
    cellTouch_.clear();

    // The layout is rebuilt from scratch. Carried-over cells keep their views, and bindVisible
    // only sets their new frames.
    loadLayout();
    updateVisible();
}

// ---- Selection --------------------------------------------------------------------------------

void TableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position) {
    mainThreadOnly("TableView::selectRow");
    ensureLoaded();
    // The old selection is cleared only when a different row, or no row, is asked for. Selecting
    // the same row again leaves it as it is.
    if (selected_ && (!indexPath || *selected_ != *indexPath)) {
        if (auto cell = cellForRow(*selected_)) cell->setSelected(false, animated);
        selected_.reset();
    }
    // An invalid path only clears any old selection.
    if (!indexPath || !validRow(*indexPath)) return;
    selected_ = *indexPath;
    if (auto cell = cellForRow(*indexPath)) cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None) scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
    mainThreadOnly("TableView::deselectRow");
    // Only the selected row can be deselected. Any other path is ignored.
    if (!selected_ || *selected_ != indexPath) return;
    selected_.reset();
    if (auto cell = cellForRow(indexPath)) cell->setSelected(false, animated);
}

bool TableView::userSelectRow(const IndexPath& indexPath) {
    mainThreadOnly("TableView::userSelectRow");
    ensureLoaded();
    // Returns false, with no delegate calls, when selection is off or the row is invalid.
    if (!allowsSelection_ || !validRow(indexPath)) return false;
    auto keep = sharedAs<TableView>();
    auto cell = cellForRow(indexPath);
    // A quick highlight on and off marks the press, unless the cell's selection style is None.
    if (cell && cell->selectionStyle() != TableViewCellSelectionStyle::None) {
        cell->setHighlighted(true);
        cell->setHighlighted(false);
    }
    // The previous row is deselected and its didDeselectRow is sent before didSelectRow for the
    // new row. Tapping the selected row again skips the deselect and sends didSelectRow again.
    if (selected_ && *selected_ != indexPath) {
        IndexPath previous = *selected_;
        selected_.reset();
        if (auto old = cellForRow(previous)) old->setSelected(false);
        if (auto delegate = tableDelegate()) delegate->didDeselectRow(*this, previous);
    }
    selected_ = indexPath;
    if (cell) cell->setSelected(true);
    if (auto delegate = tableDelegate()) delegate->didSelectRow(*this, indexPath);
    return true;
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
    mainThreadOnly("TableView::scrollToRow");
    ensureLoaded();
    // Unlike selectRow, an invalid row here is reported.
    if (!validRow(indexPath)) {
        reportMisuse("TableView::scrollToRow: no row " + indexPath.description());
        return;
    }
    Rect row = rectForRow(indexPath);
    Point offset = contentOffset();
    EdgeInsets inset = contentInset();
    // The visible height leaves out the top and bottom insets. The content y shown at the top edge
    // is the offset plus inset.top.
    double visibleHeight = bounds().height() - inset.top - inset.bottom;
    double top = offset.y + inset.top;  // first content y shown below the inset
    double y = offset.y;
    switch (position) {
        case TableViewScrollPosition::Top: y = row.minY() - inset.top; break;
        case TableViewScrollPosition::Middle: y = row.midY() - inset.top - visibleHeight / 2; break;
        case TableViewScrollPosition::Bottom: y = row.maxY() - inset.top - visibleHeight; break;
        case TableViewScrollPosition::None:
            // None scrolls only as far as needed to bring the row fully into view. For example,
            // with inset 0, height 400, offset 0 and a row spanning 440 to 484, y becomes 84.
            if (row.minY() < top) y = row.minY() - inset.top;
            else if (row.maxY() > top + visibleHeight) y = row.maxY() - inset.top - visibleHeight;
            break;
    }
    // The offset is clamped to the scrollable range, and no scroll happens when it is already
    // there.
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y != offset.y) setContentOffset({offset.x, y}, animated);
}

// ---- Touches ----------------------------------------------------------------------------------

std::optional<IndexPath> TableView::selectableCellAt(Point location, bool& highlight) {
    auto row = indexPathForRowAtPoint(location);
    auto cell = row ? cellForRow(*row) : nullptr;
    if (!cell) return std::nullopt;
    // A row counts only when its cell is shown. highlight tells the caller whether to show a press
    // for it.
    highlight = cell->selectionStyle() != TableViewCellSelectionStyle::None;
    return row;
}

void TableView::setCellHighlighted(const IndexPath& row, bool highlighted) {
    if (auto cell = cellForRow(row)) cell->setHighlighted(highlighted);
}

std::string TableView::describeContents() const {
    std::ostringstream out;
    out << ScrollView::describeContents() << " sections=" << sections_.size() << " visible=" << visible_.size();
    if (selected_) out << " selected=" << selected_->description();
    return out.str();
}

}  // namespace platform::ui
