// The certification query of the onboarding service with the wholesaler form's fill, against a fake
// wholesale platform.
#include <optional>
#include <string>
#include <vector>

#include "onboarding_kit/service_fixture.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "wholesaler_onboarding/wholesaler_form_list.h"

namespace kittest {
namespace {

using VM = WholesalersViewModel;
using Block = VM::SignalBlock;

class CertificationQueryTest : public ServiceModelTest {
protected:
    // The wholesaler form as it queries: the brand and photo sections taken out.
    static BussinessSections queryLayout() {
        // The size check guards the erase: with seven sections, removing indices 4 and 5 leaves
        // five, so the phone section that sat at index 6 becomes index 4, which is where the row
        // table and the code-row check below look for it.
        auto sections = wholesaler_onboarding::getWholesalerArray();
        EXPECT_EQ(sections.size(), 7u);
        sections.erase(sections.begin() + 4, sections.begin() + 6);
        return sections;
    }

    // Queues one successful answer whose data field is the raw JSON text given, so data may be an
    // object, null, a string or an array; run then drives updateApplyStatusWithArray with the
    // caller's own sections and dictionary, and returns whatever the signal block delivered.
    Delivery query(const std::string& data, const BussinessSections& sections, std::shared_ptr<ordered_json> dict) {
        wholesale.enqueue(onboarding_kit::kCertificationQueryPath, ok(R"("data":)" + data));
        return run([&](Block b) {
            VM::updateApplyStatusWithArray(sections, std::string("ignored"), dict, b, wholesaler_onboarding::fillFromCertification);
        });
    }

    // Indexes without bounds checks, so callers pass only positions the layout has; nullopt means
    // the row was never given text, which tells an untouched row apart from one written empty.
    static std::optional<std::string> text(const BussinessSections& s, int section, int row) {
        return s[section]->items[row]->inputText;
    }
};

// A record reaching every filled row: latitude is a number while longitude is a string, the
// address holds one space so it splits into place and house number, and trademarkingno is empty.
constexpr const char* kFullRecord = R"({
  "address":"上城汽车用品店 3号楼201","province":"浙江省","city":"杭州市","area":"上城区","phone":"13800000022",
  "saller":"A01","sellerName":"Li","principal":"周明","idcardNo":"330102198001011234","trademarkingno":"",
  "latitude":30.2558,"longitude":"120.1689","businesslicenseno":"91330102MA2KX1234A","plazaId":"P1003",
  "plazaName":"食品专业批发城","chiefName":"王建国","shopName":"示例食品厂","businesslicensecomname":"杭州示例食品有限公司",
  "shopMode":"生产商","shopModeKey":"1","settlementType":"月结","settlementTypeKey":"3",
  "certModuleList":[{"moduleId":"M1","moduleName":"食品","businessScope":"休闲食品/调味品","extra":"kept"},
                    {"moduleId":"M2","moduleName":"酒水"}],
  "verifyStatus":"3","verifyInfo":"营业执照照片不清晰"})";

TEST_F(CertificationQueryTest, FillsTheCallersRowsAndDictionaryStepByStep) {
    auto sections = queryLayout();
    auto dict = std::make_shared<ordered_json>(ordered_json{{"code", "888888"}});
    // The dictionary starts with only code, so the expectation below also shows the query adds
    // keys without dropping existing ones.
    auto d = query(kFullRecord, sections, dict);
    ASSERT_TRUE(d.model) << d.errorStr();
    // The query request carries no fields, even though the dictionary already holds code.
    EXPECT_EQ(wholesale.requestsTo(onboarding_kit::kCertificationQueryPath).back().fields.size(), 0u);

    struct RowCase {
        int section, row;
        const char* text;
    };
    // Derived texts: module names joined with a comma (食品,酒水), the seller as sellerName(saller),
    // giving Li(A01), the region as province+city+area, and the address split at its space into
    // 上城汽车用品店 and 3号楼201; the mode and settlement rows show names while the dictionary gets the
    // Key values.
    const RowCase rows[] = {
        {0, 0, "食品,酒水"},        {0, 1, "示例食品厂"}, {0, 2, "王建国"},       {0, 3, "330102198001011234"},
        {0, 4, "周明"},             {1, 0, "生产商"},     {1, 1, "91330102MA2KX1234A"}, {1, 2, "杭州示例食品有限公司"},
        {2, 0, "食品专业批发城"},   {2, 1, "Li(A01)"},    {3, 0, "浙江省杭州市上城区"}, {3, 1, "上城汽车用品店"},
        {3, 2, "3号楼201"},         {3, 3, "月结"},       {4, 0, "13800000022"},
    };
    for (const auto& r : rows) EXPECT_EQ(text(sections, r.section, r.row), r.text) << r.section << "," << r.row;
    EXPECT_FALSE(text(sections, 4, 1));  // the code row is not the query's

    // moduleIds is the module list serialised as JSON text, with the unknown extra field kept and
    // the slash escaped; shopMode and settlementType take the Key fields, the numeric latitude
    // becomes a string, and verifyStatus, verifyInfo, plazaName, sellerName and the empty
    // trademarkingno are not copied in.
    const ordered_json expected = ordered_json::parse(R"({"code":"888888",
        "moduleIds":"[{\"moduleId\":\"M1\",\"moduleName\":\"食品\",\"businessScope\":\"休闲食品\\/调味品\",\"extra\":\"kept\"},{\"moduleId\":\"M2\",\"moduleName\":\"酒水\"}]",
        "shopName":"示例食品厂","chiefName":"王建国","idcardNo":"330102198001011234","principal":"周明","shopMode":"1",
        "businesslicenseno":"91330102MA2KX1234A","businesslicensecomname":"杭州示例食品有限公司","plazaId":"P1003",
        "saller":"A01","province":"浙江省","city":"杭州市","area":"上城区","address":"上城汽车用品店 3号楼201",
        "longitude":"120.1689","latitude":"30.2558","settlementType":"3","phone":"13800000022"})");
    // The caller's own dictionary is filled, and the result holds a copy of it.
    EXPECT_EQ(*dict, expected);
    ASSERT_TRUE(d.model->paramDict);
    EXPECT_EQ(*d.model->paramDict, expected);
    EXPECT_NE(d.model->paramDict, dict);
    (*d.model->paramDict)["shopName"] = "changed";
    EXPECT_EQ((*dict)["shopName"], "示例食品厂");

    // The result's sections are a copy of the list holding the caller's own rows.
    ASSERT_TRUE(d.model->plistArray);
    ASSERT_EQ(d.model->plistArray->size(), sections.size());
    // Only the list is copied: its elements are shared, so row (2,1) is the very object the
    // caller's sections hold.
    EXPECT_EQ((*d.model->plistArray)[2]->items[1], sections[2]->items[1]);

    // Status and message come from verifyStatus and verifyInfo, and the nested model keeps the raw
    // shopModeKey.
    EXPECT_EQ(d.model->status, "3");
    EXPECT_EQ(d.model->message, "营业执照照片不清晰");
    EXPECT_EQ(d.model->plazaName, "食品专业批发城");
    ASSERT_TRUE(d.model->certModuleList);
    EXPECT_EQ(d.model->certModuleList->size(), 2u);
    ASSERT_TRUE(d.model->model);
    EXPECT_EQ(d.model->model->shopModeKey, "1");
}

TEST_F(CertificationQueryTest, PartialRecordsLeaveTheirRowsAndKeysAlone) {
    struct Case {
        const char* name;
        const char* data;
        std::vector<std::pair<std::pair<int, int>, std::optional<std::string>>> rows;
        std::vector<std::pair<const char*, std::optional<std::string>>> keys;  // nullopt: key absent
        std::string message;
    };
    // Each case names rows and keys that must keep their preset values: sellerName without saller
    // leaves row (2,1) and saller alone, and an address without region empties (3,0) but writes no
    // province; a city equal to its province appears once (上海市黄浦区); an empty address empties the
    // place row without writing the key; null and empty fields are skipped; an empty module list
    // leaves the module row and moduleIds untouched.
    const std::vector<Case> cases = {
        {"seller name without saller",
         R"({"sellerName":"Li","address":"Gate-A Unit 3"})",
         {{{2, 1}, "before"}, {{3, 1}, "Gate-A"}, {{3, 2}, "Unit 3"}, {{3, 0}, ""}},
         {{"saller", "old"}, {"address", "Gate-A Unit 3"}, {"province", std::nullopt}},
         ""},
        {"municipality", R"({"province":"上海市","city":"上海市","area":"黄浦区","address":"NoSpace"})",
         {{{3, 0}, "上海市黄浦区"}, {{3, 1}, "NoSpace"}, {{3, 2}, "before"}},
         {{"province", "上海市"}, {"city", "上海市"}, {"area", "黄浦区"}},
         ""},
        {"empty address and nulls", R"({"address":"","shopName":null,"saller":"","verifyInfo":""})",
         {{{3, 1}, ""}, {{3, 2}, "before"}, {{0, 1}, "before"}, {{2, 1}, "before"}},
         {{"address", std::nullopt}, {"shopName", std::nullopt}, {"saller", "old"}},
         ""},
        {"no modules", R"({"certModuleList":[],"verifyInfo":"原因"})",
         {{{0, 0}, "before"}},
         {{"moduleIds", std::nullopt}},
         "原因"},
    };
    for (const auto& c : cases) {
        auto sections = queryLayout();
        // Every row is preset to before, so a row the query leaves alone stays distinguishable
        // from one it writes empty.
        for (auto& group : sections) {
            for (auto& row : group->items) row->inputText = "before";
        }
        // saller starts as old to show that keys whose record fields are empty or missing survive
        // the fill.
        auto dict = std::make_shared<ordered_json>(ordered_json{{"saller", "old"}});
        auto d = query(c.data, sections, dict);
        ASSERT_TRUE(d.model) << c.name;
        for (const auto& [at, value] : c.rows) {
            EXPECT_EQ(text(sections, at.first, at.second), value) << c.name << " (" << at.first << "," << at.second << ")";
        }
        for (const auto& [key, value] : c.keys) {
            EXPECT_EQ(dict->contains(key) ? std::optional<std::string>((*dict)[key].get<std::string>()) : std::nullopt, value)
                << c.name << " " << key;
        }
        EXPECT_EQ(d.model->message, c.message) << c.name;
        // No case carries a non-empty module list, and an empty or absent one leaves the result's
        // list unset.
        EXPECT_FALSE(d.model->certModuleList) << c.name;
    }
}

TEST_F(CertificationQueryTest, AShorterLayoutFillsThePositionsItHas) {
    auto sections = queryLayout();
    // Three sections and a single row in section 1: positions past these ends are skipped rather
    // than indexed, while the rows that do exist still get their texts.
    sections.resize(3);
    sections[1]->items.resize(1);
    auto dict = std::make_shared<ordered_json>(ordered_json::object());
    auto d = query(kFullRecord, sections, dict);
    ASSERT_TRUE(d.model) << d.errorStr();
    EXPECT_EQ(text(sections, 0, 1), "示例食品厂");
    EXPECT_EQ(text(sections, 1, 0), "生产商");
    EXPECT_EQ(text(sections, 2, 1), "Li(A01)");
    // Keys of the positions the sections lack are still filled.
    EXPECT_EQ((*dict)["businesslicenseno"], "91330102MA2KX1234A");
    EXPECT_EQ((*dict)["settlementType"], "3");
    EXPECT_EQ((*dict)["phone"], "13800000022");
}

TEST_F(CertificationQueryTest, ARecordlessAnswerIsTheNoDataErrorAndTouchesNothing) {
    // null, a string and an array are each not an object, so each must give the error before any
    // row or key is written.
    for (const char* data : {"null", R"("text")", "[]"}) {
        auto sections = queryLayout();
        auto dict = std::make_shared<ordered_json>(ordered_json::object());
        auto d = query(data, sections, dict);
        ASSERT_TRUE(d.error) << data;
        EXPECT_EQ(d.error->domain(), "errorDomon");
        EXPECT_EQ(d.error->code(), 11000);
        EXPECT_FALSE(text(sections, 3, 0)) << data;
        EXPECT_TRUE(dict->empty());
    }
    // An answer with no data field at all gives the same error code through the status-only query.
    wholesale.enqueue(onboarding_kit::kCertificationQueryPath, ok());
    auto missing = run([](Block b) { VM::getApplyStatusWithSignalBlock(b); });
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), 11000);

    // A record holding only verifyStatus still succeeds, and no nested model is built for it.
    wholesale.enqueue(onboarding_kit::kCertificationQueryPath, ok(R"("data":{"verifyStatus":"1"})"));
    auto status = run([](Block b) { VM::getApplyStatusWithSignalBlock(b); });
    ASSERT_TRUE(status.model);
    EXPECT_EQ(status.model->status, "1");
    EXPECT_FALSE(status.model->model);
}

}  // namespace
}  // namespace kittest
