/*
 * Tests the Fields table, which ties each struct member to a field name used in archives and a
 * reply key used in JSON, then reads and writes whole records through fromJson, toJson, toArchive,
 * fromArchive, the list forms and valueAt. Each helper below builds a new table on every call, and
 * sample() with the defaulted equality operators is what the round trips are checked against. The
 * tests fix the leniency rules: mismatched JSON kinds are converted where the field kind allows
 * and otherwise leave the member as it was, while archives are matched by class name and field
 * name.
 */
#include <cstdint>
#include <memory>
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

// Nested record read from the reply keys DisName and Id; the defaulted equality lets whole area
// lists be compared in one EXPECT_EQ.
struct Area {
    std::string name;
    std::string id;
    bool operator==(const Area&) const = default;
};

// Holds one member of each kind the table handles; keep starts non-empty so a test can tell that a
// missing key left it untouched.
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
    // token and sessionId share the reply key sessionId, so one reply value fills both, while
    // toJson writes that key once, from token, the first field declared with it.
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

// token equals sessionId here, so a JSON round trip, which writes the shared key only from token,
// gives back an equal record; keep is left at its default.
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
    // Each entry exercises one conversion: a number into text, "1" into a bool, "12" into an
    // integer, an integer into a double, and null into an optional; an unknown key is ignored.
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
    // The string entry in AreaList is skipped because it is not an object; the number Id 5 reads
    // as "5"; the last area has no Id and keeps an empty id.
    EXPECT_EQ(m.areas, (std::vector<Area>{{"东城", "5"}, {"西城", ""}}));
}

TEST(Fields, WrongKindsAndNonObjectsLeaveMembersAlone) {
    Member m = sample();
    // The two-argument form fills an existing record; an array for text, "abc" for an integer and
    // text for a list are each refused, so nothing changes.
    memberFields().fromJson(Json{{"userId", Json::array({1})}, {"points", "abc"}, {"AreaList", "x"}}, m);
    EXPECT_EQ(m, sample());
    // A value that is not an object, null included, leaves every member as it was.
    for (const Json& notObject : {Json::array({1}), Json("text"), Json(nullptr), Json(3)}) {
        memberFields().fromJson(notObject, m);
        EXPECT_EQ(m, sample());
    }
}

TEST(Fields, ToJsonWritesReplyKeysInDeclaredOrder) {
    Json out = memberFields().toJson(sample());
    // Keys come out in declaration order, and sessionId appears only once even though two fields
    // map to it.
    EXPECT_EQ(out.dump(),
              R"({"sessionId":"tok","userId":"42","nickName":"小王","isDriver":true,"points":7,"rate":0.5,)"
              R"("keep":"default","AreaList":[{"DisName":"东城","Id":"1"},{"DisName":"西城","Id":"2"}]})");
    EXPECT_EQ(memberFields().fromJson(out), sample());
    Member noNick = sample();
    noNick.nickName.reset();
    // An absent optional is written as an explicit null, not left out.
    EXPECT_TRUE(memberFields().toJson(noNick)["nickName"].is_null());
}

// Four fields on one reply key: two lenient texts (optional and plain), an optional lenient text that
// other kinds leave absent, and an ordinary text.
struct Reply {
    std::optional<std::string> lenient;
    // The non-empty default shows when a lenient plain text was left alone: on null or a missing
    // key it stays "default".
    std::string lenientPlain = "default";
    std::optional<std::string> ordinary;
    std::optional<std::string> orAbsent;
    bool operator==(const Reply&) const = default;
};

// All four fields read the same key "v", so every case below feeds one reply value to each reading
// rule at once.
Fields<Reply> replyFields() {
    return Fields<Reply>("Reply")
        .lenient("lenient", &Reply::lenient, "v")
        .lenient("lenientPlain", &Reply::lenientPlain, "v")
        .field("ordinary", &Reply::ordinary, "v")
        .lenientOrAbsent("orAbsent", &Reply::orAbsent, "v");
}

// The cases separate the rules: booleans give "" for lenient but "1" or "0" for ordinary and
// absent for orAbsent, and arrays or objects give "" for lenient but absent for the other two.
TEST(Fields, LenientTextsTakeEveryKindOfReplyValue) {
    struct Case {
        const char* label;
        const char* value;  // JSON text under "v"; nullptr leaves the key out
        std::optional<std::string> lenient, ordinary, orAbsent;
    };
    // Numbers read as the phone prints them: integers in full, other numbers to sixteen
    // significant digits without trailing zeros, with an exponent below 1e-4 and from 1e16 on.
    const Case cases[] = {
        {"text", R"("abc")", "abc", "abc", "abc"},
        {"empty text", R"("")", "", "", ""},
        {"integer", "10001", "10001", "10001", "10001"},
        {"zero", "0", "0", "0", "0"},
        {"negative", "-7", "-7", "-7", "-7"},
        {"smallest integer", "-9223372036854775808", "-9223372036854775808", "-9223372036854775808", "-9223372036854775808"},
        {"largest unsigned", "18446744073709551615", "18446744073709551615", "18446744073709551615", "18446744073709551615"},
        {"beyond unsigned", "100000000000000000000", "1e+20", "1e+20", "1e+20"},
        {"whole fraction", "3.0", "3", "3", "3"},
        {"large whole fraction", "100000.0", "100000", "100000", "100000"},
        {"fifteen zeros", "1e15", "1000000000000000", "1000000000000000", "1000000000000000"},
        {"sixteen zeros", "1e16", "1e+16", "1e+16", "1e+16"},
        {"fraction", "1.5", "1.5", "1.5", "1.5"},
        {"negative fraction", "-0.25", "-0.25", "-0.25", "-0.25"},
        {"money", "123456.78", "123456.78", "123456.78", "123456.78"},
        {"no exact double", "0.30000000000000004", "0.3", "0.3", "0.3"},
        {"sixteen digits", "0.33333333333333331", "0.3333333333333333", "0.3333333333333333", "0.3333333333333333"},
        {"tiny", "0.00001", "1e-05", "1e-05", "1e-05"},
        {"true", "true", "", "1", std::nullopt},
        {"false", "false", "", "0", std::nullopt},
        {"array", "[1]", "", std::nullopt, std::nullopt},
        {"object", R"({"a":"b"})", "", std::nullopt, std::nullopt},
        {"null", "null", std::nullopt, std::nullopt, std::nullopt},
        {"missing", nullptr, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        Json reply = Json::object();
        if (c.value) {
            auto parsed = platform::parseJson(c.value);
            // ASSERT stops the loop with the label if a case's JSON text does not parse.
            ASSERT_TRUE(parsed) << c.label;
            reply["v"] = *parsed.value;
        }
        Reply r = replyFields().fromJson(reply);
        EXPECT_EQ(r.lenient, c.lenient) << c.label;
        // A plain string cannot be absent, so wherever the optional lenient field stays empty the
        // plain one must still hold "default".
        EXPECT_EQ(r.lenientPlain, c.lenient.value_or("default")) << c.label;
        EXPECT_EQ(r.ordinary, c.ordinary) << c.label;
        EXPECT_EQ(r.orAbsent, c.orAbsent) << c.label;
    }
    // Filling a record that has values: null keeps them, as for ordinary fields.
    Reply filled{"x", "y", "z", "w"};
    // Even the lenient fields treat null like ordinary ones here: all four filled values survive.
    replyFields().fromJson(Json{{"v", nullptr}}, filled);
    EXPECT_EQ(filled, (Reply{"x", "y", "z", "w"}));
}

TEST(Fields, LenientFieldsWriteAndArchiveLikeOrdinaryOnes) {
    // Both tables bind the same members to separate keys v, w, x and y, once with field and once
    // with the lenient variants, so the loop can show that leniency changes only how mismatched
    // kinds are read.
    auto ordinary = Fields<Reply>("Reply")
                        .field("lenient", &Reply::lenient, "v")
                        .field("lenientPlain", &Reply::lenientPlain, "w")
                        .field("ordinary", &Reply::ordinary, "x")
                        .field("orAbsent", &Reply::orAbsent, "y");
    auto lenient = Fields<Reply>("Reply")
                       .lenient("lenient", &Reply::lenient, "v")
                       .lenient("lenientPlain", &Reply::lenientPlain, "w")
                       .field("ordinary", &Reply::ordinary, "x")
                       .lenientOrAbsent("orAbsent", &Reply::orAbsent, "y");
    // The second record covers the empty case: every optional is absent and the plain text is
    // empty.
    for (const Reply& r : {Reply{"1.5", "b", "c", "d"}, Reply{std::nullopt, "", std::nullopt, std::nullopt}}) {
        EXPECT_EQ(lenient.toJson(r), ordinary.toJson(r));
        EXPECT_EQ(lenient.toArchive(r), ordinary.toArchive(r));
        EXPECT_EQ(lenient.fromArchive(ordinary.toArchive(r)), r);
        EXPECT_EQ(lenient.fromJson(lenient.toJson(r)), r);
    }
}

// A record that extends another, with a 32-bit count and a list of texts.
struct Product {
    std::string name;
    std::optional<std::string> id;
    bool operator==(const Product&) const = default;
};
// Extends Product so that base() can be shown pulling Product's fields into Line's table ahead of
// its own.
struct Line : Product {
    std::int32_t qty = 0;
    std::vector<std::string> images;
    bool operator==(const Line&) const = default;
};

Fields<Product> productFields() {
    // name is lenient, so the number 5 in the reply reads as "5".
    return Fields<Product>("Product").lenient("name", &Product::name).field("id", &Product::id, "productId");
}
Fields<Line> lineFields() {
    return Fields<Line>("Line").base(productFields()).field("qty", &Line::qty).texts("images", &Line::images, "imgArray");
}

TEST(Fields, BaseTablesThirtyTwoBitCountsAndTextLists) {
    // The text "12" is accepted for the 32-bit qty; the number 3 and the null in imgArray are
    // dropped from the list.
    Line line = lineFields().fromJson(
        Json{{"name", 5}, {"productId", "P1"}, {"qty", "12"}, {"imgArray", Json::array({"/a.jpg", 3, nullptr, "/b.jpg"})}});
    EXPECT_EQ(line.name, "5");
    EXPECT_EQ(line.id, "P1");
    EXPECT_EQ(line.qty, 12);
    EXPECT_EQ(line.images, (std::vector<std::string>{"/a.jpg", "/b.jpg"})) << "only the texts, in order";

    struct Case {
        const char* value;  // JSON text under "qty"
        std::int32_t qty;   // from a record whose qty was 9
    };
    // The exact int32 bounds are kept, while one past either bound, 1e20, text and an array leave
    // 9; 2.9 is cut to 2. The lowest bound is spelled -2147483647 - 1 so the expression stays of
    // type int.
    const Case cases[] = {
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 9}, {"-2147483649", 9},
        {"1e20", 9},         {"2.9", 2},         {R"("x")", 9},        {"[1]", 9},
    };
    for (const auto& c : cases) {
        Line filled;
        filled.qty = 9;
        lineFields().fromJson(Json{{"qty", *platform::parseJson(c.value).value}}, filled);
        EXPECT_EQ(filled.qty, c.qty) << c.value;
    }
    Line kept = line;
    // A single text where an array is expected leaves the existing list unchanged.
    lineFields().fromJson(Json{{"imgArray", "/c.jpg"}}, kept);
    EXPECT_EQ(kept.images, line.images) << "not an array: the list stays";

    // Base fields are written first, then Line's own fields, each under its reply key.
    EXPECT_EQ(lineFields().toJson(line).dump(), R"({"name":"5","productId":"P1","qty":12,"imgArray":["/a.jpg","/b.jpg"]})");
    EXPECT_EQ(lineFields().fromJson(lineFields().toJson(line)), line);
    EXPECT_EQ(lineFields().fromArchive(lineFields().toArchive(line)), line);
}

TEST(Fields, ListsFromJsonArrays) {
    // The number 3 is skipped, and each area keeps empty strings for the keys it lacks.
    auto areas = areaFields().listFromJson(Json::array({{{"DisName", "a"}}, 3, {{"Id", "9"}}}));
    EXPECT_EQ(areas, (std::vector<Area>{{"a", ""}, {"", "9"}}));
    // An object is not an array, so the list comes out empty.
    EXPECT_TRUE(areaFields().listFromJson(Json::object()).empty());
}

TEST(Fields, ArchiveCodingIsByFieldName) {
    // The archive is an object carrying the class name, with fields under field names (token, not
    // sessionId) in declared order.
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
    // An archive holding only userId still gives a record; every other member keeps its default.
    auto sparse = memberFields().fromArchive(ArchiveValue::object("Member", {{"userId", ArchiveValue::text("7")}}));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->userId, "7");
    EXPECT_EQ(sparse->keep, "default");

    // Another class, or not an object, is absent.
    EXPECT_FALSE(memberFields().fromArchive(ArchiveValue::object("Other", {})));
    EXPECT_FALSE(memberFields().fromArchive(ArchiveValue::text("Member")));
    // A list whose element is a Member archive is refused by the Area table as a whole.
    EXPECT_FALSE(areaFields().listFromArchive(ArchiveValue::array({memberFields().toArchive(sample())})));
}

// A record that hands on a list of shared options and keeps one value as it came.
struct Option {
    std::string key;
    bool chosen = false;
    bool operator==(const Option&) const = default;
};
struct Module {
    std::string name;
    // options and raw both read the key selectData (see moduleFields), so one reply value is seen
    // as records and as raw text.
    std::vector<std::shared_ptr<Option>> options;
    std::optional<std::string> raw;
};

Fields<Option> optionFields() { return Fields<Option>("Option").lenient("key", &Option::key).field("chosen", &Option::chosen); }
Fields<Module> moduleFields() {
    return Fields<Module>("Module")
        .lenient("name", &Module::name)
        .sharedRecords("options", &Module::options, optionFields(), "selectData")
        .jsonText("raw", &Module::raw, "selectData");
}

// Turns shared pointers into values for comparison; a null pointer shows as {"null", false} so it
// appears in a failure message.
std::vector<Option> values(const std::vector<std::shared_ptr<Option>>& options) {
    std::vector<Option> out;
    for (const auto& o : options) out.push_back(o ? *o : Option{"null", false});
    return out;
}

TEST(Fields, SharedRecordsAreFreshPerReadAndSkipWhatIsNoRecord) {
    // "x" and null are not records and are skipped; key 7 reads as "7" because Option's key is
    // lenient.
    const Json reply = {{"name", "酒水"},
                        {"selectData", Json::array({{{"key", "白酒"}, {"chosen", true}}, "x", nullptr, {{"key", 7}}})}};
    Module first = moduleFields().fromJson(reply);
    EXPECT_EQ(values(first.options), (std::vector<Option>{{"白酒", true}, {"7", false}}));
    Module second = moduleFields().fromJson(reply);
    ASSERT_EQ(second.options.size(), 2u);
    // Two reads of the same reply must not share Option objects.
    EXPECT_NE(first.options[0], second.options[0]) << "each read makes its own records";

    // Not an array (or null): the list stays; an array replaces it.
    for (const Json& kept : {Json("x"), Json::object(), Json(nullptr)}) {
        // m copies first's pointers, so equality here means the very same objects were kept, not
        // rebuilt.
        Module m = first;
        moduleFields().fromJson(Json{{"selectData", kept}}, m);
        EXPECT_EQ(m.options, first.options) << kept.dump();
    }
    Module emptied = first;
    // An empty array does replace the list, leaving it empty.
    moduleFields().fromJson(Json{{"selectData", Json::array()}}, emptied);
    EXPECT_TRUE(emptied.options.empty());

    // Written and archived without the null entries; read back as equal records in new pointers.
    Module withNull = first;
    // The null entry is dropped both when writing JSON and when archiving.
    withNull.options.push_back(nullptr);
    EXPECT_EQ(moduleFields().toJson(withNull)["selectData"].dump(), R"([{"key":"白酒","chosen":true},{"key":"7","chosen":false}])");
    auto archived = moduleFields().fromArchive(moduleFields().toArchive(withNull));
    ASSERT_TRUE(archived);
    EXPECT_EQ(values(archived->options), values(first.options));
    // The archive round trip gives equal values in new objects.
    EXPECT_NE(archived->options[0], first.options[0]);
}

TEST(Fields, JsonTextKeepsAValueOfAnyKindAsItCame) {
    struct Case {
        const char* value;                // JSON text under "selectData"; nullptr leaves the key out
        std::optional<std::string> raw;   // from a record whose raw was "before"
    };
    // The text is stored as serialized from the parsed value, so a slash inside a string comes
    // back as \/ and numbers keep their written form; null or a missing key leaves "before".
    const Case cases[] = {
        {R"([{"key":"a/b","extra":[1,2.5]},"x"])", R"([{"key":"a\/b","extra":[1,2.5]},"x"])"},
        {R"({"k":"v"})", R"({"k":"v"})"},
        {R"("text")", R"("text")"},
        {R"("")", R"("")"},
        {"18446744073709551615", "18446744073709551615"},
        {"-7", "-7"},
        {"0.1", "0.1"},
        {"true", "true"},
        {"[]", "[]"},
        {"null", "before"},
        {nullptr, "before"},
    };
    for (const auto& c : cases) {
        Json reply = Json::object();
        if (c.value) reply["selectData"] = *platform::parseJson(c.value).value;
        Module m;
        m.raw = "before";
        moduleFields().fromJson(reply, m);
        EXPECT_EQ(m.raw, c.raw) << (c.value ? c.value : "missing");
    }

    // Written as the value it holds (null when absent), archived as the text.
    auto table = Fields<Module>("Module").jsonText("raw", &Module::raw, "v");
    Module m;
    m.raw = R"({"n":[1,"\/"]})";
    // toJson parses the stored text back into a value, so the escaped slash is written as a plain
    // one.
    EXPECT_EQ(table.toJson(m).dump(), R"({"v":{"n":[1,"/"]}})");
    // Reading that output serializes it again, escaping the slash, which gives back the stored
    // text exactly.
    EXPECT_EQ(table.fromJson(table.toJson(m)).raw, R"({"n":[1,"\/"]})");
    EXPECT_EQ(table.fromArchive(table.toArchive(m))->raw, m.raw);
    m.raw.reset();
    EXPECT_TRUE(table.toJson(m)["v"].is_null());
    // An absent raw stays absent through the archive round trip.
    EXPECT_FALSE(table.fromArchive(table.toArchive(m))->raw);
}

// valueAt looks a record up by reply key and returns what the first field with that key would
// write.
TEST(Fields, ValueAtIsWhatTheFirstFieldOfAReplyKeyWrites) {
    Member m = sample();
    EXPECT_EQ(memberFields().valueAt(m, "sessionId"), Json("tok")) << "token comes first under sessionId";
    EXPECT_EQ(memberFields().valueAt(m, "points"), Json(7));
    EXPECT_EQ(memberFields().valueAt(m, "AreaList").size(), 2u);
    EXPECT_TRUE(memberFields().valueAt(m, "areas").is_null()) << "by reply key, not by name";
    m.nickName.reset();
    EXPECT_TRUE(memberFields().valueAt(m, "nickName").is_null());
}

class FieldsArchiveTest : public testsupport::EnvironmentTest {};

// archive writes a record or a whole list to a named file; unarchive returns a result whose error
// text is shown if reading fails.
TEST_F(FieldsArchiveTest, RecordsAndListsRoundTripThroughArchiveFiles) {
    ASSERT_TRUE(platform::archive("user.data", memberFields().toArchive(sample())));
    auto read = platform::unarchive("user.data");
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(memberFields().fromArchive(*read.value), sample());

    std::vector<Area> areas = {{"a", "1"}, {"b", "2"}};
    ASSERT_TRUE(platform::archive("address.data", areaFields().toArchive(areas)));
    auto list = platform::unarchive("address.data");
    ASSERT_TRUE(list);
    // A list archived with toArchive(vector) reads back through listFromArchive in the same order.
    EXPECT_EQ(areaFields().listFromArchive(*list.value), areas);
}

}  // namespace
