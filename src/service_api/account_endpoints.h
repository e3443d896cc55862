#pragma once
// The paths on the servers that the account screens call. Log-in is the foundation's
// (foundation::kLoginPath), since the silent log-in sends it too.

namespace account {

// Service API.
inline constexpr const char* kSendSmsPath = "/app/mvlf_message_sendSMS";
inline constexpr const char* kRegisterPath = "/app/mvlf_user_userRegister";
inline constexpr const char* kFindPasswordPath = "/app/mvlf_user_findPassword";
inline constexpr const char* kEqualsSmsPath = "/app/mvlf_message_equalsSMS";
inline constexpr const char* kUpdatePhonePath = "/app/passed/mvlf_user_updatePhone";
inline constexpr const char* kIsLoginPasswordPath = "/app/passed/mvlf_user_isLoginPassword";
inline constexpr const char* kIsPayPasswordPath = "/app/passed/mvlf_user_isPayPassword";
inline constexpr const char* kUpdatePayPasswordPath = "/app/passed/mvlf_user_updatePayPassword";
inline constexpr const char* kPersonInfoPath = "/app/passed/mvlf_user_personInfo";
inline constexpr const char* kUpdateUserLogoPath = "/app/passed/mvlf_user_updateUserLogo";
inline constexpr const char* kUpdateNickNamePath = "/app/passed/mvlf_user_updateNickName";

// H5 pages.
inline constexpr const char* kRegisterAgreementPath = "/morvenlife/html/admin6-4-2.html";
inline constexpr const char* kFeedbackPagePath = "/morvenlife/html/admin6-2.html";

// The customer-service line the pay-password recovery offers to call.
inline constexpr const char* kServicePhoneUrl = "tel:4000000000";

}  // namespace account
