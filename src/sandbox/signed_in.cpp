/*
 * Resolves the merchant of a request from its "sessionId" token. It refuses with the caller's
 * reply, or "9002", when the header is missing or empty, the token is unknown or revoked, or the
 * params name another merchant.
 */
#include "sandbox/signed_in.h"

#include <nlohmann/json.hpp>

#include "sandbox/replies.h"
#include "sandbox/server.h"
#include "service_api/request_rules.h"

namespace sandbox {

SignedIn signedInMerchant(Server& server, const Request& request, const nlohmann::ordered_json& params,
                          const std::optional<Reply>& failure) {
    SignedIn refused{"", failure ? *failure : replyFail(kResultSignedOut, kSignedOutDesc)};
    const std::string token = request.header(foundation::kSessionIdHeader).value_or("");
    if (token.empty()) return refused;
    auto userId = server.tokens().userFor(token);
    if (!userId) return refused;
    if (params.is_object()) {
        for (const char* key : {"userId", "sellerId"}) {
            auto named = params.find(key);
            if (named == params.end() || named->is_null()) continue;
            // A named id must be a string equal to the token's user: a numeric sellerId 123 is
            // refused even when the user is "123". Absent or null keys pass.
            if (!named->is_string() || named->get<std::string>() != *userId) return refused;
        }
    }
    return SignedIn{*userId, std::nullopt};
}

}  // namespace sandbox
