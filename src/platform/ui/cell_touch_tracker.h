#pragma once
// One finger on a cell of a list (table rows, collection items): the cell highlights while the finger
// stays on it and is selected when it lifts inside; a touch that starts anywhere else belongs to the
// scroll view, which gets the whole sequence.
#include <functional>
#include <optional>
#include <utility>

#include "platform/base/geometry.h"
#include "platform/ui/index_path.h"

namespace platform::ui {

class CellTouchTracker {
public:
    struct Hooks {
        std::function<void(const IndexPath&, bool highlighted)> highlight;  // the cell may be gone
        std::function<Rect(const IndexPath&)> frame;
        std::function<void(const IndexPath&)> select;
    };

    explicit CellTouchTracker(Hooks hooks) : hooks_(std::move(hooks)) {}

    // A touch begins on the shown, selectable cell at `path`, or on no cell at all. Returns whether
    // the tracker takes it; when it does not, the scroll view should.
    bool began(std::optional<IndexPath> path, bool highlightCell) {
        clear();
        forwarding_ = !path;
        if (!path) return false;
        touched_ = path;
        if (highlightCell) hooks_.highlight(*path, true);
        return true;
    }
    // True while the current touch belongs to the scroll view.
    bool forwarding() const { return forwarding_; }
    // Ends a forwarded touch; true when there was one.
    bool finishForwarding() { return std::exchange(forwarding_, false); }

    void moved(Point location) {
        if (touched_ && !hooks_.frame(*touched_).contains(location)) clear();
    }
    void ended(Point location) {
        if (!touched_) return;
        IndexPath path = *touched_;
        clear();
        if (hooks_.frame(path).contains(location)) hooks_.select(path);
    }
    // Drops the current touch, taking the highlight down (cancelled touches, reloads).
    void clear() {
        if (touched_) hooks_.highlight(*touched_, false);
        touched_.reset();
    }

private:
    Hooks hooks_;
    std::optional<IndexPath> touched_;
    bool forwarding_ = false;
};

}  // namespace platform::ui
