#pragma once
// A merchant signed in the way a log-in leaves it: the record in the user store. For screens that only
// read who is signed in (their id, token and phone), without the log-in screen or its reply. Header
// only: the binaries that use it link the foundation.
#include <optional>
#include <string>

#include "foundation/user_store/user_tool.h"

namespace testsupport {

inline void signInStored(std::optional<std::string> userId = std::string("10001"),
                         std::optional<std::string> token = std::string("tok"),
                         std::optional<std::string> phone = std::string("13800000001")) {
    LoginMember member;
    member.userId = std::move(userId);
    member.token = std::move(token);
    member.phone = std::move(phone);
    UserTool::addUser(member);
}

}  // namespace testsupport
