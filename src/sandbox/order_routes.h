#pragma once
// The merchant's figures, order lists, order status changes and order details, over the "orders" and
// "figures" collections.
#include <optional>
#include <string>

namespace sandbox {

class Server;

inline constexpr const char* kOrdersCollection = "orders";
inline constexpr const char* kFiguresCollection = "figures";

void installOrderRoutes(Server& server);

// Test accessors over the "orders" collection; nothing when there is no such order (or field).
std::optional<std::string> orderStatusOf(const Server& server, const std::string& orderId);
// "payTime", "deliveryTime", "finishTime" or "createTime", as stored ("yyyyMMddHHmmss").
std::optional<std::string> orderTimeOf(const Server& server, const std::string& orderId, const std::string& field);

}  // namespace sandbox
