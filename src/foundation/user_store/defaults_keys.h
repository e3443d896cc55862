#pragma once
// Every defaults key the app keeps, and the notifications that cross screens.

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
// Posted when the online agreement has been signed and the record stored.
inline constexpr const char* kLoginNotification = "kLoginNotification";
// The network came back / went away: the screen on top hides or shows its offline strip.
inline constexpr const char* kNetworkRefreshNotification = "kNetworkRefreshNotification";
inline constexpr const char* kNetworkBreakoutNotification = "kNetworkBreakoutNotification";
// The account was signed in on another device: the application delegate offers to sign in again.
inline constexpr const char* kOtherUserLoginNotification = "kOtherUserLoginNotification";
// A base screen put up its signed-in-elsewhere alert.
inline constexpr const char* kUIAlertViewShowNotification = "kUIAlertViewShowNotification";

}  // namespace foundation
