// Process-wide formats for logged JSON objects and arrays.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/base/log.h"
#include "support/environment_fixture.h"

namespace {

using nlohmann::ordered_json;
using testsupport::EnvironmentTest;

// Uses the fixture's environment log, so formats set in one test apply to that environment's
// instance.
class LogFormatsTest : public EnvironmentTest {
protected:
    platform::Log& log() { return environment().log(); }
};

TEST_F(LogFormatsTest, WithoutFormatsValuesDescribeAsCompactJsonAndPlainScalars) {
    // Without formats, objects print as compact JSON after masking, so the value under the secret
    // key token becomes the string ***. Scalars print bare, with true as 1 and null as <null>.
    EXPECT_EQ(log().describe(ordered_json{{"a", 1}, {"token", "t"}}), "{\"a\":1,\"token\":\"***\"}");
    EXPECT_EQ(log().describe(ordered_json::array({1, "x"})), "[1,\"x\"]");
    EXPECT_EQ(log().describe("text"), "text");
    EXPECT_EQ(log().describe(2.5), "2.5");
    EXPECT_EQ(log().describe(-3), "-3");
    EXPECT_EQ(log().describe(true), "1");
    EXPECT_EQ(log().describe(nullptr), "<null>");
}

TEST_F(LogFormatsTest, FormatsGetMaskedValuesAndDescribeMembersThroughTheLogger) {
    // Each format gets the already-masked value plus a describer that sends members back through
    // describe, so nested objects and arrays use the formats too.
    log().setObjectFormat([](const ordered_json& masked, const platform::Log::Describer& member) {
        std::string out = "O(";
        for (auto it = masked.begin(); it != masked.end(); ++it) out += it.key() + ":" + member(it.value()) + ";";
        return out + ")";
    });
    log().setArrayFormat([](const ordered_json& masked, const platform::Log::Describer& member) {
        std::string out = "A(";
        for (const auto& e : masked) out += member(e) + ";";
        return out + ")";
    });
    const ordered_json value{{"list", {1, {{"password", "p"}}}}, {"s", "v"}};
    // The password member is masked before the object format sees it, and the inner array and
    // object are formatted through member.
    EXPECT_EQ(log().describe(value), "O(list:A(1;O(password:***;););s:v;)");
    log().json("reply", value);
    EXPECT_EQ(logLines().back(), "reply O(list:A(1;O(password:***;););s:v;)");
    log().json("text", "v");
    EXPECT_EQ(logLines().back(), "text \"v\"") << "scalars keep the compact form";

    // Clearing the object format with an empty function brings back compact JSON for objects,
    // while the array format stays set.
    log().setObjectFormat({});
    log().json("again", ordered_json{{"a", 1}});
    EXPECT_EQ(logLines().back(), "again {\"a\":1}");
}

}  // namespace
