#pragma once
// The replies an image host may give to a photo upload, as every screen that uploads is tried with
// them: only a reply whose first path is usable stores a photo; the others are failed uploads.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fake_server.h"

namespace testsupport {

struct UploadReply {
    std::string what;
    Answer answer;
    // The path stored; none when the upload failed.
    std::optional<std::string> stored;
};

// Missing, null, empty and "(null)" first paths, then `goodPath`.
inline std::vector<UploadReply> uploadReplies(const std::string& goodPath) {
    using nlohmann::ordered_json;
    auto reply = [](ordered_json payload) {
        ordered_json body{{"result", "000"}, {"desc", "上传成功"}};
        body.update(payload);
        return Answer::json(body.dump());
    };
    return {
        {"no paths", reply(ordered_json::object()), std::nullopt},
        {"a null path", reply({{"paths", ordered_json::array({nullptr})}}), std::nullopt},
        {"an empty path", reply({{"paths", ordered_json::array({""})}}), std::nullopt},
        {"the path \"(null)\"", reply({{"paths", ordered_json::array({"(null)"})}}), std::nullopt},
        {"a good path", reply({{"paths", ordered_json::array({goodPath})}}), goodPath},
    };
}

}  // namespace testsupport
