#pragma once
// The survey products of each business module, their details, the batch and single survey
// comments, and the signed-shop list, over the "survey" and "signed_shops" collections.
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sandbox {

class Server;

inline constexpr const char* kSurveyCollection = "survey";
inline constexpr const char* kSignedShopsCollection = "signed_shops";

void installManagementRoutes(Server& server);

// Test accessors, in order of arrival: each accepted batch submission ({"userId", "array"}) and each
// accepted single comment ({"userId", "survey", "commentContent", "commentLevel"}).
std::vector<nlohmann::ordered_json> surveySubmissions(const Server& server);
std::vector<nlohmann::ordered_json> singleComments(const Server& server);

}  // namespace sandbox
