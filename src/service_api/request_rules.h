#pragma once
// How a service request travels, as the app sends it and the sandbox checks it: the one form field that
// carries the parameters' JSON text, and the signing headers.
namespace foundation {

inline constexpr const char* kJsonDataField = "jsonData";

inline constexpr const char* kAppKeyHeader = "app_key";
inline constexpr const char* kSecretKeyHeader = "secret_key";
inline constexpr const char* kSessionIdHeader = "sessionId";
inline constexpr const char* kTimestampHeader = "timestamp";
inline constexpr const char* kVersionHeader = "version";

}  // namespace foundation
