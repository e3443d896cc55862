#pragma once
// A grid of items in a vertical flow layout: items fill lines left to right within the section
// insets, at least the minimum inter-item spacing apart; a full line spreads its items to both
// insets, the last line of a section keeps the minimum spacing; lines are the minimum line spacing
// apart and items sit centred in the height of their line. As with tables, only items that meet
// the bounds have cells, and scrolling pools and rebinds them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cell_list_view.h"
#include "platform/ui/index_path.h"

namespace platform::ui {

class CollectionView;

class CollectionViewCell : public View {
public:
    CollectionViewCell();
    explicit CollectionViewCell(Rect frame);
    void init() override;
    std::string className() const override { return "CollectionViewCell"; }
    std::vector<std::string> shownTexts() const override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // Before the collection view hands a pooled cell out again. Base clears selection and highlight.
    virtual void prepareForReuse();

protected:
    std::string describeContents() const override;

private:
    friend class CollectionView;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView& /*collectionView*/) { return 1; }
    virtual int numberOfItems(CollectionView& /*collectionView*/, int /*section*/) { return 0; }
    // Null is a programming error: the view reports it and shows an empty cell.
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& /*collectionView*/,
                                                            const IndexPath& /*indexPath*/) {
        return nullptr;
    }
};

// Scroll delegate, selection, and the flow layout's per item / per section answers (nullopt: the
// layout's own value).
class CollectionViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual void didSelectItem(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectItem(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual std::optional<Size> sizeForItem(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView& /*collectionView*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacing(CollectionView& /*collectionView*/, int /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacing(CollectionView& /*collectionView*/, int /*section*/) {
        return std::nullopt;
    }
};

struct FlowLayout {
    Size itemSize{50, 50};
    EdgeInsets sectionInset;
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
};

class CollectionView : public CellListView {
public:
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    explicit CollectionView(Rect frame = {}, FlowLayout layout = {});
    ~CollectionView() override;
    std::string className() const override { return "CollectionView"; }

    const FlowLayout& flowLayout() const { return layout_; }
    void setFlowLayout(FlowLayout layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const;
    // Held weakly; also the scroll delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // The factory stands in for a registered class or interface file.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    // Always a cell, sized for the item; an unregistered identifier is reported as misuse and
    // answered with a plain cell.
    std::shared_ptr<CollectionViewCell> dequeue(const std::string& reuseIdentifier, const IndexPath& indexPath);

    void reloadData() override;
    int numberOfSections();
    int numberOfItems(int section);
    // The visible cell of an item, or null.
    std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& indexPath);
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    // In index path order.
    std::vector<IndexPath> indexPathsForVisibleItems();
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
    // The item's frame in content coordinates (empty for no such item).
    Rect frameForItem(const IndexPath& indexPath);

    std::optional<IndexPath> indexPathForSelectedItem() const { return selected_; }
    // Programmatic: tells no delegate.
    void selectItem(const std::optional<IndexPath>& indexPath, bool animated = false);
    void deselectItem(const IndexPath& indexPath, bool animated = false);
    // A user's tap on an item: select it and call didSelectItem once. False when selection is off
    // or there is no such item.
    bool userSelectItem(const IndexPath& indexPath);
    // Scrolls the least distance that shows the whole item.
    void scrollToItem(const IndexPath& indexPath, bool animated);

protected:
    std::string describeContents() const override;
    void updateVisible() override;
    void layoutForWidth() override { loadLayout(); }
    std::optional<IndexPath> selectableCellAt(Point location, bool& highlight) override;
    void setCellHighlighted(const IndexPath& item, bool highlighted) override;
    Rect cellRect(const IndexPath& item) override { return frameForItem(item); }
    void selectCellByUser(const IndexPath& item) override { userSelectItem(item); }

private:
    void loadLayout();
    bool validItem(const IndexPath& indexPath) const;
    void poolCell(const std::shared_ptr<CollectionViewCell>& cell);
    FlowLayout layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<CollectionViewCell>>> pool_;
    std::vector<std::vector<Rect>> frames_;  // per section, per item
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::optional<IndexPath> selected_;
    bool binding_ = false;
    bool rebindPending_ = false;
};

}  // namespace platform::ui
