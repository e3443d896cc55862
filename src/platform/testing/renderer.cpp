/*
 * Turns a window's view tree into indented text lines that a test can read and compare, one line
 * per view that has something to show. The anonymous Renderer walks views with a clip rectangle in
 * window coordinates, leaves out what lies wholly outside it, and builds each view's line from its
 * kind and state; tables, grids, wheel pickers, paging scroll views, bars, panels, the HUD and the
 * keyboard get lines of their own shapes. render uses two Renderer instances: the first walks the
 * content and only collects navigation and tab bars, and the second writes the status bar, the
 * navigation bars, the collected content, the tab bars and then the overlays. RenderOptions adds
 * frames and style to each line when asked.
 */
#include "platform/testing/renderer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/environment.h"
#include "platform/base/font.h"
#include "platform/media/image.h"
#include "platform/media/image_sources.h"
#include "platform/services/map_view.h"
#include "platform/services/push_client.h"
#include "platform/services/web_view.h"
#include "platform/testing/query.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/alert.h"
#include "platform/ui/alert_presenter.h"
#include "platform/ui/application.h"
#include "platform/ui/badge_view.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/page_control.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/wheel_picker.h"
#include "platform/ui/window.h"

namespace platform::testing {

namespace {

using ui::View;
using ViewPtr = std::shared_ptr<View>;

// Each text quoted, after a space.
std::string quotedTexts(const std::vector<std::string>& texts) {
    // An empty list gives an empty string, so callers append the result without checking; {"a",
    // "b"} gives ` "a" "b"`.
    std::string out;
    for (const auto& text : texts) out += " " + inQuotes(text);
    return out;
}

// A rectangle from -1e9 to 1e9 on both axes, passed as the clip where nothing should be cut off:
// views on the bars, the keyboard's views and renderView's subtree.
const Rect kEverywhere(-1e9, -1e9, 2e9, 2e9);

// The overlap of two rectangles, with width or height clamped to zero instead of going negative
// when they miss. For a at (0, 0, 100, 100) and b at (50, 80, 100, 100): x runs 50 to 100 and y 80
// to 100, giving (50, 80, 50, 20).
Rect intersection(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX());
    double y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX());
    double y1 = std::min(a.maxY(), b.maxY());
    return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
}

// Appends the word after a space only when the condition holds, so absent flags leave the line
// untouched.
void addFlag(std::string& line, bool on, const char* word) {
    if (on) line += std::string(" ") + word;
}

// Flags in a fixed order; a selected control that is disabled with touches off gives ` selected
// disabled touches off`. Empty for a control in its plain state.
std::string controlFlags(const ui::Control& control) {
    std::string out;
    addFlag(out, control.isSelected(), "selected");
    addFlag(out, !control.isEnabled(), "disabled");
    addFlag(out, !control.isUserInteractionEnabled(), "touches off");
    addFlag(out, control.isHighlighted(), "highlighted");
    return out;
}

// Siblings top to bottom, then left to right; ties keep the tree order.
std::vector<ViewPtr> orderedChildren(const View& view) {
    // A copy, so sorting never reorders the view's own subviews. Frame origins are compared: a
    // child at y 40, x 200 comes before one at y 100, x 0, and two at the same origin keep their
    // subview order.
    std::vector<ViewPtr> children = view.subviews();
    std::stable_sort(children.begin(), children.end(), [](const ViewPtr& a, const ViewPtr& b) {
        Rect fa = a->frame();
        Rect fb = b->frame();
        if (fa.minY() != fb.minY()) return fa.minY() < fb.minY();
        return fa.minX() < fb.minX();
    });
    return children;
}

// Navigation and tab bar controllers get no line of their own in walk; their bars are summarised
// separately by renderNavigationBar and renderTabBar.
bool isContainerController(const ui::ViewController& controller) {
    return dynamic_cast<const ui::NavigationController*>(&controller) != nullptr ||
           dynamic_cast<const ui::TabBarController*>(&controller) != nullptr;
}

// Collects text lines in `lines` while walking; navigationBars and tabBars hold bars met during a
// walk, which walk neither renders nor descends into, so render can write them in their own place.
// All three lists only grow, so each pass needs its own instance.
class Renderer {
public:
    explicit Renderer(RenderOptions options) : options_(options) {}

    std::vector<std::string> lines;
    std::vector<std::shared_ptr<ui::NavigationBar>> navigationBars;
    std::vector<std::shared_ptr<ui::TabBar>> tabBars;

    // Renders one view and, through renderChildren or the table and grid renderers, its subtree.
    // `clip` is the visible area so far in window coordinates; a view whose window rect is
    // non-empty and misses it is left out with all its subviews, while an empty rect still passes,
    // so a zero-size container's subviews are still visited. `skip` names one view to leave out
    // anywhere below.
    void walk(const ViewPtr& view, int depth, const Rect& clip, const View* skip = nullptr) {
        if (view.get() == skip) return;
        // Bars are only collected here, so their items never show among the content lines.
        if (auto bar = std::dynamic_pointer_cast<ui::NavigationBar>(view)) {
            navigationBars.push_back(bar);
            return;
        }
        if (auto bar = std::dynamic_pointer_cast<ui::TabBar>(view)) {
            tabBars.push_back(bar);
            return;
        }
        if (!included(*view)) return;
        Rect inWindow = view->convertRectTo(view->bounds(), nullptr);
        if (!inWindow.isEmpty() && !inWindow.intersects(clip)) return;

        // When the view has a controller other than a navigation or tab bar controller, a line
        // with the controller's class and quoted title goes above it, and the view's own line and
        // everything under it go one level deeper.
        if (auto controller = view->viewController(); controller && !isContainerController(*controller)) {
            std::string line = controller->className();
            if (!controller->title().empty()) line += " " + inQuotes(controller->title());
            emit(depth, line, nullptr);
            ++depth;
        }

        // Scroll views always narrow the clip to their own rect, as do views that clip to bounds;
        // other views let their subviews reach past them, so the clip passes on unchanged.
        Rect childClip = clip;
        if (view->clipsToBounds() || dynamic_cast<ui::ScrollView*>(view.get())) {
            childClip = intersection(clip, inWindow);
        }

        // Without a line of its own the view adds no level, so its subviews sit at its depth and
        // plain containers vanish from the output without deepening the indentation.
        int childDepth = depth;
        auto line = ownLine(*view);
        // With style, a plain container shows what it paints (a background, a border) or hides.
        if (!line && options_.style && paintsOrHides(*view)) line = view->className();
        if (line) {
            emit(depth, *line, view.get());
            childDepth = depth + 1;
        }

        // Tables and grids render their children themselves, with section and index labels, and
        // return so the generic child walk does not render those cells a second time.
        if (auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
            renderTable(*table, childDepth, childClip);
            return;
        }
        if (auto grid = std::dynamic_pointer_cast<ui::CollectionView>(view)) {
            renderCollection(*grid, childDepth, childClip);
            return;
        }
        // A wheel picker lists every row of every wheel first; its subviews are then walked as for
        // any other view.
        if (auto picker = std::dynamic_pointer_cast<ui::WheelPicker>(view)) renderWheels(*picker, childDepth);
        renderChildren(*view, childDepth, childClip, skip);
        // Paging scroll views also get lines for controls on the pages not in view, which the
        // narrowed clip cut from the walk above.
        if (auto* pages = dynamic_cast<ui::ScrollView*>(view.get()); pages && pages->isPagingEnabled()) {
            renderOtherPages(*pages, childDepth);
        }
    }

    // Subviews in reading order, leaving out the parts of compound views (a button's title label,
    // for one) that the parent's own line already covers.
    void renderChildren(const View& view, int depth, const Rect& clip, const View* skip = nullptr) {
        for (const auto& child : orderedChildren(view)) {
            if (isPartOf(view, *child)) continue;
            walk(child, depth, clip, skip);
        }
    }

    // `of` is the view the line stands for: its frame and style follow the text when asked for.
    void emit(int depth, const std::string& text, View* of) {
        // Two spaces per depth level. Frames are in window coordinates, written through
        // numberText, e.g. ` @(16, 88, 343, 44)`; a line with no view (a section or wheel line)
        // never carries frame or style.
        std::string line(static_cast<std::size_t>(depth) * 2, ' ');
        line += text;
        if (options_.frames && of) {
            Rect f = of->convertRectTo(of->bounds(), nullptr);
            line += " @(" + numberText(f.x()) + ", " + numberText(f.y()) + ", " + numberText(f.width()) + ", " +
                    numberText(f.height()) + ")";
        }
        if (options_.style && of) {
            if (auto style = styleOf(*of); !style.empty()) line += " {" + style + "}";
        }
        lines.push_back(std::move(line));
    }

    // Hidden and transparent views are left out, unless the style is asked for: then they show,
    // marked, with what they hold.
    bool included(const View& view) const { return options_.style || isShown(view); }

    // A paging view shows one page; the controls on its other pages are what a person swipes to, so
    // they get a line each: "(page 3) Button image=next".
    void renderOtherPages(ui::ScrollView& pages, int depth) {
        // The bounds' origin is the scroll offset and its size one page; a page of zero width or
        // height would divide by zero below, so nothing is listed then.
        Rect page = pages.bounds();
        if (page.width() <= 0 || page.height() <= 0) return;
        // Paging runs across when the content is wider than one page, otherwise down.
        bool across = pages.contentSize().width > page.width();
        // The page in view, rounded to the nearest: a 375-wide page scrolled to x 750 gives
        // floor(2 + 0.5) = 2, written as page 3, and one at x 560 gives floor(1.49 + 0.5) = 1.
        int current = static_cast<int>(across ? std::floor(page.minX() / page.width() + 0.5)
                                              : std::floor(page.minY() / page.height() + 0.5));
        std::vector<std::pair<int, std::string>> found;
        // Descends through shown views until it meets a control and does not search inside
        // controls. Hidden views are skipped here even when style is asked for.
        std::function<void(const ViewPtr&)> look = [&](const ViewPtr& view) {
            if (!isShown(*view)) return;
            if (auto* control = dynamic_cast<ui::Control*>(view.get())) {
                // A control counts as on the page that holds its centre, in the paging view's own
                // coordinates: centred at x 900 on 375-wide pages it is on index 2, page 3.
                Rect r = view->convertRectTo(view->bounds(), &pages);
                int index = static_cast<int>(across ? std::floor(r.midX() / page.width())
                                                    : std::floor(r.midY() / page.height()));
                if (index == current) return;
                if (auto line = ownLine(*control)) found.emplace_back(index, *line);
                return;
            }
            for (const auto& child : orderedChildren(*view)) {
                if (!isPartOf(*view, *child)) look(child);
            }
        };
        for (const auto& child : orderedChildren(pages)) look(child);
        // Stable, so controls on one page keep the reading order in which they were found.
        std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto& [index, line] : found) emit(depth, "(page " + std::to_string(index + 1) + ") " + line, nullptr);
    }

    // ---- One view's line -----------------------------------------------------------------------------

    std::optional<std::string> ownLine(View& view) {
        // A view's own renderLine wins over all the built-in rules; an empty one means no line,
        // and in walk the view's subviews are then still rendered at its depth.
        if (auto custom = view.renderLine()) {
            if (custom->empty()) return std::nullopt;
            return custom;
        }
        std::string kind = view.className();
        // Service views describe themselves (when they do not through renderLine).
        if (auto* web = dynamic_cast<services::WebView*>(&view)) return web->describe();
        if (auto* map = dynamic_cast<services::MapView*>(&view)) return map->describe();
        // Each more specific kind is tested before the generic Control case near the end, so a
        // view matching an earlier kind gets that kind's shape instead of just texts and flags.
        const std::vector<std::string> texts = view.shownTexts();
        if (auto* label = dynamic_cast<ui::Label*>(&view)) {
            // A label with no shown text has no line.
            if (texts.empty()) return std::nullopt;
            std::string line = kind + quotedTexts(texts);
            addFlag(line, !label->isEnabled(), "disabled");
            addFlag(line, label->isHighlighted(), "highlighted");
            return line;
        }
        if (auto* button = dynamic_cast<ui::Button*>(&view)) return buttonLine(*button);
        if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
            std::string line = kind;
            // A field with text shows displayText, not the raw text; only an empty field shows its
            // placeholder, and one with neither shows `""`.
            if (!field->text().empty()) {
                line += " " + inQuotes(field->displayText());
            } else if (!field->placeholder().empty()) {
                line += " placeholder " + inQuotes(field->placeholder());
            } else {
                line += " \"\"";
            }
            addFlag(line, field->isEditing(), "focused");
            addFlag(line, !field->isEnabled(), "disabled");
            addFlag(line, !field->isUserInteractionEnabled(), "touches off");
            return line;
        }
        if (auto* textView = dynamic_cast<ui::TextView*>(&view)) {
            std::string line = kind + " " + inQuotes(textView->displayText());
            addFlag(line, textView->isEditing(), "focused");
            addFlag(line, !textView->isEditable(), "read-only");
            return line;
        }
        if (auto* toggle = dynamic_cast<ui::Switch*>(&view)) {
            return kind + (toggle->isOn() ? " on" : " off") + controlFlags(*toggle);
        }
        if (auto* dots = dynamic_cast<ui::PageControl*>(&view)) {
            // Dots that are not shown give no line; otherwise the page is 1-based, so currentPage
            // 0 of 4 gives `page 1/4`.
            if (!dots->showsDots()) return std::nullopt;
            return kind + " page " + std::to_string(dots->currentPage() + 1) + "/" +
                   std::to_string(dots->numberOfPages());
        }
        if (auto* spinner = dynamic_cast<ui::ActivityIndicator*>(&view)) {
            return kind + (spinner->isAnimating() ? " spinning" : " stopped");
        }
        if (auto* image = dynamic_cast<ui::ImageView*>(&view)) return imageLine(*image);
        if (auto* refresh = dynamic_cast<ui::RefreshControl*>(&view)) {
            return kind + " " + ui::refreshStateName(refresh->state()) + " " + inQuotes(refresh->currentTitle());
        }
        // A badge's texts go on its own line; its inner label is one of its parts, which
        // renderChildren leaves out.
        if (dynamic_cast<ui::BadgeView*>(&view)) return kind + quotedTexts(texts);
        if (auto* banner = dynamic_cast<ui::BannerView*>(&view)) return bannerLine(*banner);
        // These three only name their kind here; walk lists their contents through renderTable,
        // renderCollection and renderWheels.
        if (dynamic_cast<ui::TableView*>(&view) || dynamic_cast<ui::CollectionView*>(&view) ||
            dynamic_cast<ui::WheelPicker*>(&view)) {
            return kind;
        }
        if (auto* control = dynamic_cast<ui::Control*>(&view)) {
            return kind + quotedTexts(texts) + controlFlags(*control);
        }
        // Any other view that lists texts (an app's chart, tile or badge of its own) shows them,
        // unless they are just those of its subviews, which have lines of their own.
        if (!texts.empty() && texts != ui::textsOfSubviews(view)) return kind + quotedTexts(texts);
        // No texts, or only the subviews' texts: no line, and the subviews take this view's depth.
        return std::nullopt;
    }

    // Where a picture without a name came from (a download, or bytes encoded from one), if known.
    static std::optional<std::string> sourceOf(const Image* image) {
        // With no image sources in place every source is unknown and lines carry no `from`.
        auto* sources = imageSources();
        if (!sources || !image) return std::nullopt;
        return sources->sourceOf(image);
    }
    // ` from <source>` when known, else empty, so it can be appended directly.
    static std::string from(const Image* image) {
        auto source = sourceOf(image);
        return source ? " from " + *source : std::string();
    }

    // Only the first shown text is quoted. The current state picks which per-state images are
    // described: a named one shows as `image=name`, an unnamed one as `image` with its source when
    // known, and none adds nothing.
    static std::string buttonLine(ui::Button& button) {
        std::string line = button.className();
        auto texts = viewTexts(button);
        if (!texts.empty()) line += " " + inQuotes(texts.front());
        ui::ControlState state = button.state();
        std::string image = button.imageNameForState(state);
        if (!image.empty()) {
            line += " image=" + image;
        } else if (auto shown = button.imageForState(state)) {
            line += " image" + from(shown.get());
        }
        std::string background = button.backgroundImageNameForState(state);
        if (!background.empty()) {
            line += " background=" + background;
        } else if (auto shown = button.backgroundImageForState(state)) {
            line += " background" + from(shown.get());
        }
        // URLs are added independently of the images above, so one line can carry both.
        std::string url = button.imageURLForState(state);
        if (!url.empty()) line += " url=" + url;
        std::string backgroundURL = button.backgroundImageURLForState(state);
        if (!backgroundURL.empty()) line += " background-url=" + backgroundURL;
        return line + controlFlags(button);
    }

    // An image view with no name, no URL and nothing displayed has no line.
    static std::optional<std::string> imageLine(const ui::ImageView& image) {
        std::string line = image.className();
        bool any = false;
        const auto shown = image.displayedImage();
        if (!image.imageName().empty()) {
            line += " image=" + image.imageName();
            any = true;
        }
        if (!image.imageURL().empty()) {
            line += " url=" + image.imageURL();
            // Until the answer shows: still on its way, or failed.
            if (sourceOf(shown.get()) != ImageSources::lastPart(image.imageURL())) {
                auto* sources = imageSources();
                line += sources && sources->failed(image.imageURL()) ? " failed" : " loading";
            }
            any = true;
        }
        // Only an image set with neither name nor URL is described by its source.
        if (!any && shown) {
            line += " image" + from(shown.get());
            any = true;
        }
        if (!any) return std::nullopt;
        addFlag(line, image.isAnimatingImages(), "animating");
        return line;
    }

    // No items gives the class name and ` empty`. Otherwise the 1-based page, then the current
    // page's URL if the URL list reaches that index, else its image name if that list does, else
    // neither.
    static std::string bannerLine(const ui::BannerView& banner) {
        std::string line = banner.className();
        int count = banner.numberOfItems();
        if (count == 0) return line + " empty";
        int index = banner.currentIndex();
        line += " page " + std::to_string(index + 1) + "/" + std::to_string(count);
        if (index < static_cast<int>(banner.imageURLs().size())) {
            line += " url=" + banner.imageURLs()[static_cast<std::size_t>(index)];
        } else if (index < static_cast<int>(banner.imageNames().size())) {
            line += " image=" + banner.imageNames()[static_cast<std::size_t>(index)];
        }
        return line;
    }

    // Every row of each wheel, so a person sees what to turn to: "wheel 2: "杭州市" selected | "宁波市"".
    void renderWheels(ui::WheelPicker& picker, int depth) {
        // One line per wheel, numbered from 1; `selected` follows the title of the selected row,
        // and a wheel with no rows says `no rows`.
        for (int c = 0; c < picker.numberOfComponents(); ++c) {
            std::string line = "wheel " + std::to_string(c + 1) + ":";
            const int rows = picker.numberOfRows(c);
            if (rows == 0) line += " no rows";
            for (int row = 0; row < rows; ++row) {
                line += (row == 0 ? " " : " | ") + inQuotes(picker.titleForRow(row, c));
                addFlag(line, row == picker.selectedRow(c), "selected");
            }
            emit(depth, line, nullptr);
        }
    }

    // ---- Tables and grids ----------------------------------------------------------------------------

    void renderTable(ui::TableView& table, int depth, const Rect& clip) {
        // Which subviews are section headers and footers. A table that has not loaded yet shows
        // only its own fixtures; asking it for sections then would load it.
        std::map<const View*, std::pair<int, bool>> supplementary;
        // Any subview other than a refresh control, the table header, the table footer or the
        // background view is taken as a sign the table has loaded; only then are sections counted.
        bool sectionViews = std::any_of(table.subviews().begin(), table.subviews().end(), [&](const ViewPtr& v) {
            return !dynamic_cast<ui::RefreshControl*>(v.get()) && v != table.tableHeaderView() &&
                   v != table.tableFooterView() && v != table.backgroundView();
        });
        int sections = sectionViews ? table.numberOfSections() : 0;
        // Maps each existing header and footer view to its section and whether it is a footer, so
        // the child loop can recognise them among the subviews.
        for (int s = 0; s < sections; ++s) {
            if (auto header = table.headerViewForSection(s)) supplementary[header.get()] = {s, false};
            if (auto footer = table.footerViewForSection(s)) supplementary[footer.get()] = {s, true};
        }
        // The section of the last line written, so a `section N` line appears only when rows cross
        // into a new section. A header or footer also sets it, since its own line already names
        // the section.
        int lastSection = -1;
        for (const auto& child : orderedChildren(table)) {
            if (!included(*child)) continue;
            Rect inWindow = child->convertRectTo(child->bounds(), nullptr);
            // Empty rects count as on screen, as in walk.
            bool onScreen = inWindow.isEmpty() || inWindow.intersects(clip);
            if (auto cell = std::dynamic_pointer_cast<ui::TableViewCell>(child)) {
                // Only cells the table can place get row lines; a cell without an index path falls
                // through and is walked as an ordinary view.
                auto path = table.indexPathForCell(*cell);
                if (path) {
                    if (!onScreen) continue;
                    if (path->section != lastSection) {
                        emit(depth, "section " + std::to_string(path->section), nullptr);
                        lastSection = path->section;
                    }
                    // Rows sit one level below their section line: rows of sections 0 and 1 give
                    // `section 0`, two indented `row` lines, `section 1`, then its indented rows.
                    renderCell(*cell, "row " + std::to_string(path->row) + " ", depth + 1, clip);
                    continue;
                }
            }
            auto found = supplementary.find(child.get());
            if (found != supplementary.end()) {
                if (!onScreen) continue;
                auto [section, footer] = found->second;
                // Headers and footers go at the table's child depth, level with section lines.
                renderSupplementary(*child, section, footer, depth, clip);
                lastSection = section;
                continue;
            }
            // Anything else, such as the table header and footer views, the refresh control or the
            // background view, goes through walk with its own clip and inclusion checks.
            walk(child, depth, clip);
        }
    }

    void renderSupplementary(View& view, int section, bool footer, int depth, const Rect& clip) {
        std::string line = "section " + std::to_string(section) + (footer ? " footer" : " header");
        const View* titleLabel = nullptr;
        if (auto* standard = dynamic_cast<ui::TableViewHeaderFooterView*>(&view)) {
            // The standard text label's text goes on the header line only when the label exists,
            // is shown and has text; that label is then passed as skip so it gets no line of its
            // own.
            if (auto label = standard->existingTextLabel(); label && isShown(*label) && !label->text().empty()) {
                line += " " + inQuotes(label->text());
                titleLabel = label.get();
            }
        }
        emit(depth, line, &view);
        renderChildren(view, depth + 1, clip, titleLabel);
    }

    void renderCell(View& cell, const std::string& prefix, int depth, const Rect& clip) {
        std::string line;
        // Unlike ownLine, an empty renderLine is kept here, so the cell's line is just its prefix,
        // e.g. `row 3 `.
        if (auto custom = cell.renderLine()) {
            line = *custom;
        } else {
            line = cell.className();
            // The texts of its subviews show on their own lines; a cell that lists more (it draws
            // them itself) shows its list on its line.
            if (auto texts = cell.shownTexts(); texts != ui::textsOfSubviews(cell)) line += quotedTexts(texts);
            if (auto* row = dynamic_cast<ui::TableViewCell*>(&cell)) {
                // The accessory type is named only when there is no accessory view.
                if (row->accessoryType() != ui::TableViewCellAccessory::None && !row->accessoryView()) {
                    line += std::string(" accessory=") + ui::accessoryName(row->accessoryType());
                }
                addFlag(line, row->isSelected(), "selected");
                addFlag(line, row->isHighlighted(), "highlighted");
            } else if (auto* item = dynamic_cast<ui::CollectionViewCell*>(&cell)) {
                addFlag(line, item->isSelected(), "selected");
                addFlag(line, item->isHighlighted(), "highlighted");
            }
        }
        emit(depth, prefix + line, &cell);
        Rect inWindow = cell.convertRectTo(cell.bounds(), nullptr);
        // The cell narrows the clip only when it clips to bounds; otherwise the table's clip
        // passes on.
        Rect childClip = cell.clipsToBounds() ? intersection(clip, inWindow) : clip;
        renderChildren(cell, depth + 1, childClip);
    }

    // Grid items carry no section lines: each visible cell with an index path is written at the
    // grid's child depth with `item ` and the path's description as prefix, and everything else is
    // walked.
    void renderCollection(ui::CollectionView& grid, int depth, const Rect& clip) {
        for (const auto& child : orderedChildren(grid)) {
            if (!included(*child)) continue;
            if (auto cell = std::dynamic_pointer_cast<ui::CollectionViewCell>(child)) {
                if (auto path = grid.indexPathForCell(*cell)) {
                    Rect inWindow = cell->convertRectTo(cell->bounds(), nullptr);
                    if (!inWindow.isEmpty() && !inWindow.intersects(clip)) continue;
                    renderCell(*cell, "item " + path->description() + " ", depth, clip);
                    continue;
                }
            }
            walk(child, depth, clip);
        }
    }

    // ---- Style ---------------------------------------------------------------------------------------

    // "text #333333, font system 14, center": the colour, font and (when not at the left) alignment
    // a text is drawn in.
    static std::string textStyle(const Color& color, const Font& font, ui::TextAlignment alignment) {
        // Left and Natural alignment add nothing; any other appends its name, e.g. `, center`.
        std::string out = "text " + color.hex() + ", font " + font.description();
        if (alignment != ui::TextAlignment::Left && alignment != ui::TextAlignment::Natural) {
            out += std::string(", ") + ui::textAlignmentName(alignment);
        }
        return out;
    }

    // The background a view paints: none when unset or wholly clear.
    static std::optional<Color> paintedBackground(const View& view) {
        auto bg = view.backgroundColor();
        // A colour with alpha 0 counts as no background.
        return bg && bg->a > 0 ? bg : std::nullopt;
    }

    // Used by walk with style on, to give a line to otherwise lineless containers that are hidden,
    // not fully opaque, paint a background or draw a border.
    static bool paintsOrHides(const View& view) {
        return view.isHidden() || view.alpha() != 1 || paintedBackground(view) || view.layer()->borderWidth() > 0;
    }

    // What a view looks like beyond its texts and states, each part only where it is set:
    // "hidden, alpha 0.5, bg #F75B47, text #FFFFFF, font system 18, center, tint #333333,
    // radius 4 clipped, border 0.5 #E1E1E1"; "" when there is nothing to say.
    static std::string styleOf(View& view) {
        std::vector<std::string> parts;
        if (view.isHidden()) parts.emplace_back("hidden");
        if (view.alpha() != 1) parts.push_back("alpha " + numberText(view.alpha()));
        if (auto bg = paintedBackground(view)) parts.push_back("bg " + bg->hex());
        // Tint is reported only for template images, with the tint colour of the view that shows
        // the image; for a button that is its image view, not the button.
        auto tintOf = [&](const std::shared_ptr<const Image>& image, const View& tinted) {
            if (image && image->isTemplate()) parts.push_back("tint " + tinted.tintColor().hex());
        };
        if (auto* label = dynamic_cast<ui::Label*>(&view)) {
            parts.push_back(textStyle(label->textColor(), label->font(), label->textAlignment()));
        } else if (auto* field = dynamic_cast<ui::TextField*>(&view)) {
            parts.push_back(textStyle(field->textColor(), field->font(), field->textAlignment()));
        } else if (auto* textView = dynamic_cast<ui::TextView*>(&view)) {
            parts.push_back(textStyle(textView->textColor(), textView->font(), textView->textAlignment()));
        } else if (auto* button = dynamic_cast<ui::Button*>(&view)) {
            auto title = button->titleLabel();
            // A button's title style shows only when the button has a shown text.
            if (title && !viewTexts(*button).empty()) {
                parts.push_back(textStyle(button->currentTitleColor(), title->font(), title->textAlignment()));
            }
            if (auto image = button->imageView()) tintOf(button->currentImage(), *image);
        } else if (auto* image = dynamic_cast<ui::ImageView*>(&view)) {
            tintOf(image->image(), *image);
        } else if (auto* bar = dynamic_cast<ui::NavigationBar*>(&view)) {
            if (auto colour = bar->barBackgroundColor()) parts.push_back("bar " + colour->hex());
            if (auto tint = bar->barTintColor()) parts.push_back("bar tint " + tint->hex());
            // The title the bar drew for its top item.
            for (const auto& child : bar->subviews()) {
                auto title = std::dynamic_pointer_cast<ui::Label>(child);
                if (title && bar->isItemView(*title)) {
                    parts.push_back(textStyle(title->textColor(), title->font(), title->textAlignment()));
                }
            }
        } else if (auto* tabs = dynamic_cast<ui::TabBar*>(&view)) {
            if (auto tint = tabs->barTintColor()) parts.push_back("bar tint " + tint->hex());
        }
        const auto& layer = *view.layer();
        if (layer.cornerRadius() > 0) {
            // ` clipped` marks a radius that also cuts the subviews, since clipsToBounds is on.
            parts.push_back("radius " + numberText(layer.cornerRadius()) + (view.clipsToBounds() ? " clipped" : ""));
        }
        if (layer.borderWidth() > 0) {
            parts.push_back("border " + numberText(layer.borderWidth()) + " " + layer.borderColor().hex());
        }
        std::string out;
        // Parts joined by commas; no parts gives "", so emit adds no braces.
        for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
        return out;
    }

    // ---- Bars ----------------------------------------------------------------------------------------

    static std::string itemText(const ui::BarItem& item) {
        // An item with a title shows it quoted; otherwise whatever describe() gives.
        std::string text = item.title().empty() ? item.describe() : inQuotes(item.title());
        if (!item.isEnabled()) text += " disabled";
        return text;
    }

    static std::string itemList(const std::vector<ui::BarItemPtr>& items) {
        std::string out;
        for (const auto& item : items) {
            // Null items and spaces are left out, so they never show as empty entries between
            // commas.
            if (!item || item->isSpace()) continue;
            if (!out.empty()) out += ", ";
            out += itemText(*item);
        }
        return "[" + out + "]";
    }

    void renderNavigationBar(ui::NavigationBar& bar) {
        // A hidden bar still gets a line, and nothing of it is walked.
        if (!isShown(bar)) {
            emit(0, "navigation bar: hidden", nullptr);
            return;
        }
        std::string line = "navigation bar:";
        if (bar.isBackButtonShown()) line += " back " + inQuotes(bar.backButtonTitle());
        auto top = bar.topItem();
        // Views the line names only by kind (a title view, custom item views) are collected so the
        // loop below walks them instead of skipping them with the other item views.
        std::set<const View*> shown;
        if (top) {
            if (top->titleView()) {
                line += " title view";
                shown.insert(top->titleView().get());
            } else {
                line += " title " + inQuotes(top->title());
            }
            auto hasItems = [](const std::vector<ui::BarItemPtr>& items) {
                return std::any_of(items.begin(), items.end(), [](auto& i) { return i && !i->isSpace(); });
            };
            // Left and right lists appear only when they hold at least one item that is not a
            // space.
            if (hasItems(top->leftBarButtonItems())) line += " left " + itemList(top->leftBarButtonItems());
            if (hasItems(top->rightBarButtonItems())) line += " right " + itemList(top->rightBarButtonItems());
            for (const auto* items : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
                for (const auto& item : *items) {
                    if (item && item->customView()) shown.insert(item->customView().get());
                }
            }
        }
        emit(0, line, &bar);
        // Views the app laid on the bar may reach past it.
        for (const auto& child : orderedChildren(bar)) {
            // Item views summarised in the line are skipped; a title view, custom item views and
            // any other view on the bar are walked at depth 1 with no clip.
            if (bar.isItemView(*child) && !shown.count(child.get())) continue;
            walk(child, 1, kEverywhere);
        }
    }

    void renderTabBar(ui::TabBar& bar) {
        if (!isShown(bar)) {
            emit(0, "tab bar: hidden", nullptr);
            return;
        }
        std::string line = "tab bar:";
        const auto& items = bar.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            line += i == 0 ? " " : " | ";
            const auto& item = items[i];
            // A null item still takes a slot, as `""`, so slot positions keep matching
            // selectedIndex.
            line += inQuotes(item ? item->title() : std::string());
            if (static_cast<int>(i) == bar.selectedIndex()) line += " selected";
            if (item && item->badgeValue()) line += " badge " + inQuotes(*item->badgeValue());
            if (item && !item->isEnabled()) line += " disabled";
        }
        emit(0, line, &bar);
        // Subviews other than the tab buttons, which the line summarises, are walked at depth 1,
        // clipped to the bar's window rect.
        Rect clip = bar.convertRectTo(bar.bounds(), nullptr);
        for (const auto& child : orderedChildren(bar)) {
            if (dynamic_cast<ui::TabBarButton*>(child.get())) continue;
            walk(child, 1, clip);
        }
    }

    // ---- Panels, HUD, keyboard -----------------------------------------------------------------------

    void renderPanels(Environment& env) {
        // One line per panel the presenter shows, in its order; only alerts carry a message.
        for (const auto& panel : env.get<ui::AlertPresenter>().shown()) {
            std::string line = panel->kind() == ui::ModalPanel::Kind::Alert ? "alert" : "action sheet";
            if (panel->title()) line += " " + inQuotes(*panel->title());
            if (auto* alert = dynamic_cast<ui::Alert*>(panel.get()); alert && alert->message()) {
                line += " " + inQuotes(*alert->message());
            }
            line += " buttons:";
            auto titles = panel->buttonTitles();
            for (std::size_t i = 0; i < titles.size(); ++i) line += (i == 0 ? " " : " | ") + inQuotes(titles[i]);
            emit(0, line, nullptr);
        }
    }

    void renderHUD(Environment& env) {
        auto& hud = env.get<ui::ProgressHUD>();
        const auto& current = hud.current();
        // No current HUD, no line.
        if (!current) return;
        std::string line = std::string("HUD: ") + ui::ProgressHUD::kindName(current->kind);
        if (!current->text.empty()) line += " " + inQuotes(current->text);
        // The mask is named only when there is one.
        if (current->mask != ui::ProgressHUD::Mask::None) {
            line += std::string(" mask ") + ui::ProgressHUD::maskName(current->mask);
        }
        emit(0, line, nullptr);
    }

    void renderKeyboard(ui::Window& window) {
        const auto& keyboard = window.keyboard();
        // Nothing is written while the keyboard is hidden.
        if (!keyboard.visible) return;
        std::shared_ptr<View> accessory;
        // Only a text field as first responder contributes an accessory view.
        if (auto field = std::dynamic_pointer_cast<ui::TextField>(window.firstResponder())) {
            accessory = field->inputAccessoryView();
        }
        // A custom input view replaces the key description; its views are walked after the
        // accessory's, both unclipped at depth 1.
        if (keyboard.inputView) {
            emit(0, "keyboard: input view", nullptr);
        } else {
            std::string line = std::string("keyboard: ") + ui::keyboardTypeName(keyboard.type) + ", return " +
                               ui::returnKeyTypeName(keyboard.returnKey);
            if (keyboard.secure) line += ", secure";
            emit(0, line, nullptr);
        }
        if (accessory) walk(accessory, 1, kEverywhere);
        if (keyboard.inputView) walk(keyboard.inputView, 1, kEverywhere);
    }

private:
    RenderOptions options_;
};

// Each line followed by a newline, so non-empty output ends in one and no lines give an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace

// Output order: status bar, navigation bars, content, tab bars, alerts and sheets, HUD, newest
// notification, keyboard. A null window gives `(no window)` instead.
std::string render(const std::shared_ptr<ui::Window>& window, RenderOptions options) {
    if (!window) return "(no window)\n";
    Environment& env = Environment::current();
    Renderer tree(options);
    // Content is clipped to the window's own rect, so views scrolled or laid outside it are left
    // out.
    Rect screen = window->convertRectTo(window->bounds(), nullptr);
    // The window itself gets no line; its subviews start at depth 0.
    tree.renderChildren(*window, 0, screen);

    // A second renderer, so the bars collected by the first walk can be written before and after
    // its lines.
    Renderer out(options);
    auto style = env.get<ui::Application>().statusBarStyle();
    out.emit(0, std::string("status bar: ") + (style == ui::StatusBarStyle::LightContent ? "light" : "default"),
             nullptr);
    for (const auto& bar : tree.navigationBars) out.renderNavigationBar(*bar);
    out.lines.insert(out.lines.end(), tree.lines.begin(), tree.lines.end());
    for (const auto& bar : tree.tabBars) out.renderTabBar(*bar);
    out.renderPanels(env);
    out.renderHUD(env);
    // The newest notification the app showed at the front.
    if (env.has<services::PushClient>()) {
        // Only a recording push client keeps what was shown; with any other client, or none in the
        // environment, no notification line appears.
        if (auto push = std::dynamic_pointer_cast<services::RecordingPushClient>(env.getShared<services::PushClient>())) {
            auto shown = push->describeShown();
            if (!shown.empty()) out.emit(0, shown.back(), nullptr);
        }
    }
    out.renderKeyboard(*window);
    return joined(out.lines);
}

// The view itself is walked, unclipped, not only its subviews; no status bar, bars or overlays are
// added, and a null view gives an empty string.
std::string renderView(const std::shared_ptr<ui::View>& view, RenderOptions options) {
    if (!view) return {};
    Renderer tree(options);
    tree.walk(view, 0, kEverywhere);
    return joined(tree.lines);
}

}  // namespace platform::testing
