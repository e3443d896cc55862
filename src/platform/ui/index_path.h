#pragma once
// A (section, row) position in a table, or (section, item) in a collection view.
#include <compare>
#include <string>

namespace platform::ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    static IndexPath forRow(int row, int section) { return {section, row}; }
    static IndexPath forItem(int item, int section) { return {section, item}; }
    // Collection views call the row an item.
    int item() const { return row; }

    std::string description() const { return "(" + std::to_string(section) + ", " + std::to_string(row) + ")"; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

}  // namespace platform::ui
