#pragma once
// A vertical list of sections of rows over a scroll view. Only rows that meet the bounds at the
// current offset have cells: reloadData pools every cell and asks the data source again, scrolling
// pools the rows that leave and asks for the rows that arrive (pooled cells come back through
// dequeue, so rebinding is visible to the app). Row updates are checked against the data source:
// counts that disagree are reported as misuse (naming both counts) and answered with a full reload.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/cell_list_view.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view_cell.h"

namespace platform::ui {

class TableView;

// Every operation is optional; defaults answer an empty single-section table.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView& /*tableView*/) { return 1; }
    virtual int numberOfRows(TableView& /*tableView*/, int /*section*/) { return 0; }
    // Null is a programming error: the table reports it and shows an empty cell.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return nullptr;
    }
    // nullopt: no title.
    virtual std::optional<std::string> titleForHeader(TableView& /*tableView*/, int /*section*/) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView& /*tableView*/, int /*section*/) { return std::nullopt; }
};

// Scroll delegate plus the table's own questions; nullopt / null = the table's default.
class TableViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual std::optional<double> heightForRow(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<double> heightForHeader(TableView& /*tableView*/, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView& /*tableView*/, int /*section*/) { return std::nullopt; }
    // Asked when the header (footer) comes into view; null: a plain view with the title, if any.
    virtual std::shared_ptr<View> viewForHeader(TableView& /*tableView*/, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView& /*tableView*/, int /*section*/) { return nullptr; }
    // Only for user taps; programmatic selection tells nobody.
    virtual void didSelectRow(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectRow(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
};

enum class TableViewStyle { Plain, Grouped };
enum class TableViewSeparatorStyle { None, SingleLine };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

class TableView : public CellListView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;
    using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>()>;

    // Header and footer heights left to the table (see sectionHeaderHeight).
    static constexpr double kAutomaticDimension = -1;
    static constexpr double kDefaultRowHeight = 44;

    explicit TableView(Rect frame = {}, TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    void init() override;
    std::string className() const override { return "TableView"; }

    TableViewStyle style() const { return style_; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    // Held weakly; the next layout (or any question about rows) loads the data again.
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const;
    // Held weakly; also the scroll delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // ---- Looks and defaults ---------------------------------------------------------------------
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // kAutomaticDimension: with a title 28 (plain) or 38 (grouped), without one 0 (plain) or 10
    // (grouped). A header view without a title needs a height from here or the delegate.
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style);
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color);
    // Above the first section / below the last, full width, their own heights.
    std::shared_ptr<View> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(std::shared_ptr<View> view);
    std::shared_ptr<View> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(std::shared_ptr<View> view);
    // Behind the rows, the size of the visible bounds.
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    // ---- Cells ----------------------------------------------------------------------------------
    // The factory stands in for an interface file; the cell's set-up belongs in its init().
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    void registerHeaderFooter(const std::string& reuseIdentifier, HeaderFooterFactory factory);
    // A pooled cell (prepared for reuse), else a new one from the factory, else null.
    std::shared_ptr<TableViewCell> dequeue(const std::string& reuseIdentifier);
    // Always a cell, sized for the row; an unregistered identifier is reported as misuse and
    // answered with a plain cell.
    std::shared_ptr<TableViewCell> dequeue(const std::string& reuseIdentifier, const IndexPath& indexPath);
    std::shared_ptr<TableViewHeaderFooterView> dequeueHeaderFooter(const std::string& reuseIdentifier);
    // How many pooled cells wait for reuse (tests read it).
    std::size_t pooledCellCount() const;

    // Height of the template cell for `reuseIdentifier` (one per identifier, made from its
    // registration) after prepareForReuse, `configure`, and a layout at the table's width: its
    // fittingHeight(). Measured at every call; nothing is cached.
    double heightWithTemplate(const std::string& reuseIdentifier,
                              const std::function<void(TableViewCell& cell)>& configure = {});

    // ---- Data -----------------------------------------------------------------------------------
    // Pools every cell and header, asks the data source and delegate again, binds the visible rows.
    void reloadData() override;
    int numberOfSections();
    int numberOfRows(int section);
    // The visible cell of a row, or null (off screen or no such row).
    std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    // In index path order.
    std::vector<IndexPath> indexPathsForVisibleRows();
    std::vector<std::shared_ptr<TableViewCell>> visibleCells();
    // Shown section header/footer views, or null.
    std::shared_ptr<View> headerViewForSection(int section);
    std::shared_ptr<View> footerViewForSection(int section);
    std::optional<std::string> titleForHeader(int section);
    std::optional<std::string> titleForFooter(int section);

    // Content coordinates.
    Rect rectForRow(const IndexPath& indexPath);
    Rect rectForHeader(int section);
    Rect rectForFooter(int section);
    Rect rectForSection(int section);

    // ---- Updates (checked against the data source) ----------------------------------------------
    void insertRows(const std::vector<IndexPath>& indexPaths);
    void deleteRows(const std::vector<IndexPath>& indexPaths);
    void reloadRows(const std::vector<IndexPath>& indexPaths);
    void insertSections(const std::set<int>& sections);
    void deleteSections(const std::set<int>& sections);
    void reloadSections(const std::set<int>& sections);

    // ---- Selection and scrolling ----------------------------------------------------------------
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
    // Programmatic: tells no delegate.
    void selectRow(const std::optional<IndexPath>& indexPath, bool animated = false,
                   TableViewScrollPosition position = TableViewScrollPosition::None);
    void deselectRow(const IndexPath& indexPath, bool animated = false);
    // A user's tap on a row: highlight, select (deselecting the previous row with didDeselectRow)
    // and didSelectRow once. False when selection is off or the row does not exist.
    bool userSelectRow(const IndexPath& indexPath);
    void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

protected:
    std::string describeContents() const override;
    void updateVisible() override;
    void layoutForWidth() override { positionLayout(); }
    void placeAccessories() override { placeTableHeaderFooter(); }
    // A tap on a row (through the window's touches) selects it as userSelectRow does.
    std::optional<IndexPath> selectableCellAt(Point location, bool& highlight) override;
    void setCellHighlighted(const IndexPath& row, bool highlighted) override;
    Rect cellRect(const IndexPath& row) override { return rectForRow(row); }
    void selectCellByUser(const IndexPath& row) override { userSelectRow(row); }

private:
    struct Section {
        int rows = 0;
        double headerHeight = 0;
        double footerHeight = 0;
        std::vector<double> rowHeights;
        // Filled by positionLayout().
        double top = 0;
        std::vector<double> rowTops;
        double footerTop = 0;
        double bottom = 0;
    };
    enum class Update { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };

    void loadLayout();
    void positionLayout();
    double headerHeightFor(int section, TableViewDataSource* dataSource, TableViewDelegate* delegate, bool footer);
    bool validRow(const IndexPath& indexPath) const;
    void bindVisible();
    void poolCell(const std::shared_ptr<TableViewCell>& cell);
    void dropSupplementary(std::map<int, std::shared_ptr<View>>& views, int section);
    std::shared_ptr<View> makeSupplementary(int section, bool footer);
    void insertContentView(const std::shared_ptr<View>& view, bool aboveRows);
    void applyUpdate(Update kind, const std::vector<IndexPath>& rows, const std::set<int>& sections, const char* what);
    void refuseUpdate(const std::string& message);
    void placeTableHeaderFooter();
    void placeBackground();
    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    double rowHeight_ = kDefaultRowHeight;
    double sectionHeaderHeight_ = kAutomaticDimension;
    double sectionFooterHeight_ = kAutomaticDimension;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
    std::optional<Color> separatorColor_;
    std::shared_ptr<View> tableHeaderView_;
    std::shared_ptr<View> tableFooterView_;
    std::shared_ptr<View> backgroundView_;

    std::map<std::string, CellFactory> cellFactories_;
    std::map<std::string, HeaderFooterFactory> headerFooterFactories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> cellPool_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> headerFooterPool_;
    std::map<std::string, std::shared_ptr<TableViewCell>> templates_;

    std::vector<Section> sections_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::map<int, std::shared_ptr<View>> visibleHeaders_;
    std::map<int, std::shared_ptr<View>> visibleFooters_;
    std::optional<IndexPath> selected_;
    bool binding_ = false;
    bool rebindPending_ = false;
};

}  // namespace platform::ui
