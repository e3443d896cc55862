/*
 * Maps the version-check reply's top-level keys onto MVVersionUpdateModel, reading each one
 * leniently into an optional text.
 */
#include "foundation/startup/version_update_model.h"

#include <nlohmann/json.hpp>

#include "platform/data/fields.h"

const platform::Fields<MVVersionUpdateModel>& MVVersionUpdateModel::fields() {
    using M = MVVersionUpdateModel;
    // The table is built once, on the first call, as a function-local static, so later calls and
    // fromReply share it.
    static const auto table = platform::Fields<M>("MVVersionUpdateModel")
                                  .lenient("force", &M::force)
                                  .lenient("ostype", &M::ostype)
                                  .lenient("versionname", &M::versionname)
                                  .lenient("changelog", &M::changelog)
                                  .lenient("title", &M::title)
                                  .lenient("url", &M::url)
                                  .lenient("qrcode", &M::qrcode)
                                  .lenient("versioncode", &M::versioncode);
    return table;
}

// Each call reads its own reply through that shared table, so nothing carries over from one reply
// to the next.
MVVersionUpdateModel MVVersionUpdateModel::fromReply(const nlohmann::ordered_json& reply) { return fields().fromJson(reply); }
