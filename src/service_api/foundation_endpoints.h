#pragma once
// The paths on the servers that the foundation calls, each written once here; the layers above use
// these constants (and the sandbox answers on them), so a path cannot drift between callers.

namespace foundation {

// Service API.
inline constexpr const char* kLoginPath = "/app/mvlf_seller_userLogin";
inline constexpr const char* kVersionQueryPath = "/app/mvlf_002_version_queryBySeller";

// Image host: the photo upload of the application forms and the avatar.
inline constexpr const char* kUploadImagePath = "/upload/uploadImg";

// H5 pages.
inline constexpr const char* kBusinessOverviewPath = "/morvenlife/html/business.html";

}  // namespace foundation
