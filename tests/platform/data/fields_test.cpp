#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/data/archive.h"
#include "platform/data/fields.h"
#include "support/environment_fixture.h"

namespace {

using platform::ArchiveValue;
using platform::Fields;
using platform::Json;

struct Area {
    std::string name;
    std::string id;
    bool operator==(const Area&) const = default;
};

struct Member {
    std::string token;
    std::string userId;
    std::string sessionId;
    std::optional<std::string> nickName;
    bool isDriver = false;
    std::int64_t points = 0;
    double rate = 0.0;
    std::string keep = "default";
    std::vector<Area> areas;
    bool operator==(const Member&) const = default;
};

Fields<Area> areaFields() {
    return Fields<Area>("Area").field("name", &Area::name, "DisName").field("id", &Area::id, "Id");
}

Fields<Member> memberFields() {
    return Fields<Member>("Member")
        .field("token", &Member::token, "sessionId")
        .field("userId", &Member::userId)
        .field("sessionId", &Member::sessionId)
        .field("nickName", &Member::nickName)
        .field("isDriver", &Member::isDriver)
        .field("points", &Member::points)
        .field("rate", &Member::rate)
        .field("keep", &Member::keep)
        .records("areas", &Member::areas, areaFields(), "AreaList");
}

Member sample() {
    Member m;
    m.token = "tok";
    m.userId = "42";
    m.sessionId = "tok";
    m.nickName = "小王";
    m.isDriver = true;
    m.points = 7;
    m.rate = 0.5;
    m.areas = {{"东城", "1"}, {"西城", "2"}};
    return m;
}

TEST(Fields, FromJsonMapsReplyKeysAndToleratesKinds) {
    Json reply = {{"sessionId", "S1"},
                  {"userId", 1001},  // a number into a text field
                  {"isDriver", "1"},
                  {"points", "12"},
                  {"rate", 2},
                  {"nickName", nullptr},
                  {"unknown", "ignored"},
                  {"AreaList", {{{"DisName", "东城"}, {"Id", 5}}, "not an object", {{"DisName", "西城"}}}}};
    Member m = memberFields().fromJson(reply);
    EXPECT_EQ(m.token, "S1");
    EXPECT_EQ(m.sessionId, "S1");
    EXPECT_EQ(m.userId, "1001");
    EXPECT_TRUE(m.isDriver);
    EXPECT_EQ(m.points, 12);
    EXPECT_EQ(m.rate, 2.0);
    EXPECT_EQ(m.nickName, std::nullopt);
    EXPECT_EQ(m.keep, "default");  // missing: the default stays
    EXPECT_EQ(m.areas, (std::vector<Area>{{"东城", "5"}, {"西城", ""}}));
}

TEST(Fields, WrongKindsAndNonObjectsLeaveMembersAlone) {
    Member m = sample();
    memberFields().fromJson(Json{{"userId", Json::array({1})}, {"points", "abc"}, {"AreaList", "x"}}, m);
    EXPECT_EQ(m, sample());
    for (const Json& notObject : {Json::array({1}), Json("text"), Json(nullptr), Json(3)}) {
        memberFields().fromJson(notObject, m);
        EXPECT_EQ(m, sample());
    }
}

TEST(Fields, ToJsonWritesReplyKeysInDeclaredOrder) {
    Json out = memberFields().toJson(sample());
    EXPECT_EQ(out.dump(),
              R"({"sessionId":"tok","userId":"42","nickName":"小王","isDriver":true,"points":7,"rate":0.5,)"
              R"("keep":"default","AreaList":[{"DisName":"东城","Id":"1"},{"DisName":"西城","Id":"2"}]})");
    EXPECT_EQ(memberFields().fromJson(out), sample());
    Member noNick = sample();
    noNick.nickName.reset();
    EXPECT_TRUE(memberFields().toJson(noNick)["nickName"].is_null());
}

TEST(Fields, ListsFromJsonArrays) {
    auto areas = areaFields().listFromJson(Json::array({{{"DisName", "a"}}, 3, {{"Id", "9"}}}));
    EXPECT_EQ(areas, (std::vector<Area>{{"a", ""}, {"", "9"}}));
    EXPECT_TRUE(areaFields().listFromJson(Json::object()).empty());
}

TEST(Fields, ArchiveCodingIsByFieldName) {
    ArchiveValue archived = memberFields().toArchive(sample());
    const auto* object = archived.asObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->className, "Member");
    EXPECT_EQ(object->fields[0].first, "token");
    EXPECT_EQ(*object->find("token")->asText(), "tok");
    EXPECT_EQ(object->find("isDriver")->asBool(), true);
    EXPECT_EQ(object->find("areas")->asArray()->size(), 2u);
    EXPECT_EQ(memberFields().fromArchive(archived), sample());

    // An absent optional text survives as absent; missing fields keep defaults.
    Member noNick = sample();
    noNick.nickName.reset();
    EXPECT_EQ(memberFields().fromArchive(memberFields().toArchive(noNick)), noNick);
    auto sparse = memberFields().fromArchive(ArchiveValue::object("Member", {{"userId", ArchiveValue::text("7")}}));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->userId, "7");
    EXPECT_EQ(sparse->keep, "default");

    // Another class, or not an object, is absent.
    EXPECT_FALSE(memberFields().fromArchive(ArchiveValue::object("Other", {})));
    EXPECT_FALSE(memberFields().fromArchive(ArchiveValue::text("Member")));
    EXPECT_FALSE(areaFields().listFromArchive(ArchiveValue::array({memberFields().toArchive(sample())})));
}

class FieldsArchiveTest : public testsupport::EnvironmentTest {};

TEST_F(FieldsArchiveTest, RecordsAndListsRoundTripThroughArchiveFiles) {
    ASSERT_TRUE(platform::archive("user.data", memberFields().toArchive(sample())));
    auto read = platform::unarchive("user.data");
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(memberFields().fromArchive(*read.value), sample());

    std::vector<Area> areas = {{"a", "1"}, {"b", "2"}};
    ASSERT_TRUE(platform::archive("address.data", areaFields().toArchive(areas)));
    auto list = platform::unarchive("address.data");
    ASSERT_TRUE(list);
    EXPECT_EQ(areaFields().listFromArchive(*list.value), areas);
}

}  // namespace
