/*
 * Looks up a platform text by its English wording. When the bundle's development region starts
 * with "zh", the Chinese table is searched. A key missing from that table, or any other region,
 * gives the English text back unchanged.
 */
#include "platform/ui/system_texts.h"

#include <map>

#include "platform/data/bundle.h"

namespace platform::ui {

namespace {

const std::map<std::string_view, std::string_view>& chinese() {
    // Built once, on first use, as a function-local static. The string_view entries point at
    // string literals, so they stay valid for the whole run.
    static const std::map<std::string_view, std::string_view> texts = {
        {"Pull down to refresh", "下拉可以刷新"},
        {"Release to refresh", "松开立即刷新"},
        {"Refreshing...", "正在刷新数据中..."},
        {"Pull up to load more", "上拉可以加载更多"},
        {"Release to load more", "松开立即加载更多"},
        {"Loading...", "正在加载更多的数据..."},
        {"No more data", "已经全部加载完毕"},
        {"Last updated: ", "最后更新："},
        {"never", "无记录"},
        {"Camera", "相机"},
        {"Photos", "照片"},
        {"Saved Photos", "相机胶卷"},
    };
    return texts;
}

}  // namespace

std::string systemText(std::string_view english) {
    const auto region = bundle().infoText("CFBundleDevelopmentRegion").value_or("");
    // rfind from position 0 can only match at the start, so this tests that the region begins with
    // "zh", as "zh-Hans" does.
    if (region.rfind("zh", 0) == 0) {
        auto found = chinese().find(english);
        if (found != chinese().end()) return std::string(found->second);
    }
    return std::string(english);
}

}  // namespace platform::ui
