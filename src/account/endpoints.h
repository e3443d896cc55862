#pragma once
// The paths on the servers that the account screens call. Log-in is the foundation's
// (foundation::kLoginPath), since the silent log-in sends it too.

namespace account {

// Service API.
inline constexpr const char* kSendSmsPath = "/app/mvlf_message_sendSMS";
inline constexpr const char* kRegisterPath = "/app/mvlf_user_userRegister";
inline constexpr const char* kFindPasswordPath = "/app/mvlf_user_findPassword";

// H5 pages.
inline constexpr const char* kRegisterAgreementPath = "/morvenlife/html/admin6-4-2.html";

}  // namespace account
