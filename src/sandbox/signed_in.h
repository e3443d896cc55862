#pragma once
// The one signed-in check of the sandbox's endpoints: the merchant is the one to whom the
// "sessionId" header's token was issued, and a request that names a merchant ("userId" or
// "sellerId") must name that one. A later log-in of the same merchant leaves an earlier session good,
// as a server does: the launch's silent log-in and the home's first requests, which still carry the
// stored session, cross on the wire. A session lasts until the sandbox is reset: the app's log-out
// sends nothing, so no route ends one (a test may, with TokenTable::revoke).
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "sandbox/http_types.h"

namespace sandbox {

class Server;

inline constexpr const char* kResultSignedOut = "9002";
inline constexpr const char* kSignedOutDesc = "登录已失效，请重新登录";

// The merchant's user id, or the failure reply.
struct SignedIn {
    std::string userId;
    std::optional<Reply> failure;
    explicit operator bool() const { return !failure.has_value(); }
};

// params: the request's "jsonData" object (or {}). An endpoint whose failure code means something
// of its own passes its reply as `failure`; the condition stays the same.
SignedIn signedInMerchant(Server& server, const Request& request, const nlohmann::ordered_json& params,
                          const std::optional<Reply>& failure = std::nullopt);

}  // namespace sandbox
