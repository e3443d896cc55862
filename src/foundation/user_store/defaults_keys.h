#pragma once
// Every defaults key the app keeps, and the log-out notification.

namespace foundation {

inline constexpr const char* kPhoneStr = "kPhoneStr";
inline constexpr const char* kPwStr = "kPwStr";
inline constexpr const char* kFirstLogin = "kFirstLogin";
inline constexpr const char* kUserImage = "userImage";
inline constexpr const char* kQcode = "KQcode";
inline constexpr const char* kBundleShortVersion = "CFBundleShortVersionString";
inline constexpr const char* kAlertViewShow = "kAlertViewShow";
inline constexpr const char* kLoginViewShow = "kLoginViewShow";
inline constexpr const char* kOpenGPS = "openGPS";
inline constexpr const char* kUserName = "UserName";
inline constexpr const char* kUserIcon = "UserIcon";

inline constexpr const char* kLogoutNotification = "kLogoutNotification";

}  // namespace foundation
