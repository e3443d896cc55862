#pragma once
// The screen renderer: deterministic text of what a window shows now, for tests and the text driver.
//
//   status bar: default
//   navigation bar: back "首页" title "注册" right ["保存" disabled]
//   RegisterScreen "注册"
//     TextField "13800138000" focused
//     Button "120s后重新获取" disabled
//     TableView
//       section 0 header "基本信息"
//         row 0 TableViewCell accessory=disclosure
//           Label "店铺名称"
//   tab bar: "首页" selected | "订单" badge "3"
//   alert "提示" "提交成功" buttons: "取消" | "确定"
//   HUD: success "已发送"
//   keyboard: phone pad, return done
//
// The window's views come in tree order, siblings top to bottom then left to right, one line per view
// that shows something: its class name, texts, states (selected, disabled, focused, on) and image
// names and URLs ("loading" or "failed" until the picture shows); a picture without a name says where
// it came from when that is known ("image from avatar.jpg", see ImageSources). A screen's root view
// shows as its controller's class and title. Hidden and transparent subtrees are left out, and so
// are views scrolled or placed outside what their scroll views and the window show; views that show
// nothing (plain containers) get no line and their children stay at the container's indentation.
// Tables list their visible rows by section, with header and footer texts; a wheel picker lists each
// wheel's rows under it, the selected one marked. Secure text shows one "•" per character. The
// navigation and tab bars are lifted out of the tree into the header and footer lines; alerts, sheets, the HUD, the newest
// notification the app showed at the front, and the keyboard (or the input view shown in its place)
// close the text. Texts are those each view lists (ui::View::shownTexts()), so any view that lists
// texts gets a line with its class and them; an app class can supply its whole line with
// ui::View::renderLine(). Service views (web view, map view) show their describe() lines.
#include <memory>
#include <string>

namespace platform::ui {
class View;
class Window;
}  // namespace platform::ui

namespace platform::testing {

struct RenderOptions {
    // Adds each view's frame in window coordinates: " @(x, y, w, h)".
    bool frames = false;
    // Adds each view's looks after it, each where set: " {hidden, alpha 0.5, bg #F75B47, text #FFFFFF,
    // font system 18, center, tint #333333, radius 4 clipped, border 0.5 #E1E1E1}" (colours as
    // #RRGGBB, #RRGGBBAA when not opaque; a navigation bar adds "bar" and "bar tint" colours and its
    // title's text). Hidden and transparent views then show too, marked, and so does a plain
    // container that paints or hides something.
    bool style = false;
};

std::string render(const std::shared_ptr<ui::Window>& window, RenderOptions options = {});
// Just the lines of one view's subtree (no bars, panels or keyboard), starting at indentation 0.
std::string renderView(const std::shared_ptr<ui::View>& view, RenderOptions options = {});

}  // namespace platform::testing
