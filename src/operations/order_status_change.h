#pragma once
// Posted (with no object) after an order's status has changed; the home screen reloads its figures.

namespace operations {

inline constexpr const char* kOrderStatusChange = "kOrderStatusChange";

}  // namespace operations
