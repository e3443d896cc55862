/*
 * Tests the onboarding view model's static request operations against three fake hosts (service,
 * wholesale and image), checking the POST each operation sends and how each reply becomes a model
 * record or an error. Every operation takes a block that is handed a signal, and the fixture's run
 * helper collects what that signal delivers: the model, the error, the event names and the signal
 * itself. Each test enqueues a canned answer on the expected host and path before making the call.
 * Several tests also check shared state that outlives one call, namely the region cache in
 * AddressTool and the progress HUD.
 */
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "onboarding_kit/form_model/module_model.h"
#include "platform/ui/progress_hud.h"
#include "service_api/account_endpoints.h"
#include "service_api/onboarding_kit_endpoints.h"
#include "service_fixture.h"
#include "support/image_fixtures.h"

namespace kittest {
namespace {

using VM = WholesalersViewModel;
using Block = VM::SignalBlock;
using Call = std::function<void(Block)>;

// A form with one photo row at (1, 0) of the given upload type.
BussinessSections photoForm(std::optional<std::string> imageType) {
    // Section 0 holds one plain row only so that the photo row lands at section 1, row 0; index
    // paths such as {0,5} or {1,1} therefore fall outside this form.
    auto text = std::make_shared<BussinessGroup>();
    text->items = {std::make_shared<BussinessBaseModel>()};
    auto photos = std::make_shared<BussinessGroup>();
    auto row = std::make_shared<BussinessBaseModel>();
    row->imageType = std::move(imageType);
    photos->items = {row};
    return {text, photos};
}

// These bytes go out unchanged as the body of the upload part, and the upload test compares them
// byte for byte.
const std::vector<std::uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};

// Each case names the operation, the one host and path it must reach, and the exact jsonData text
// it must send.
TEST_F(ServiceModelTest, EachOperationPostsItsOneJsonDataFieldToItsHostAndPath) {
    struct Case {
        const char* name;
        Call call;
        testsupport::FakeServer* host;
        const char* path;
        std::optional<std::string> jsonData;  // nullopt: an empty form
    };
    // The expected bodies pin down the encoding: "A/01" is sent with its slash escaped as "A\/01",
    // and a city of nullopt is sent as an empty string. The status and query cases both post to
    // the certification query path with no fields at all.
    const std::vector<Case> cases = {
        {"code", [](Block b) { VM::sendCodeMessageWithPhone("13800000001", b); }, &service, account::kSendSmsPath,
         R"({"phone":"13800000001","status":"CODE"})"},
        {"options", [](Block b) { VM::getSortArrayWithType("wholesale_shop_mode", b); }, &wholesale,
         onboarding_kit::kSelectDataPath, R"({"code":"wholesale_shop_mode"})"},
        {"salesman", [](Block b) { VM::getSellerMessageWithCode("A/01", b); }, &service,
         onboarding_kit::kSearchSalesmenPath, R"({"salesmanCode":"A\/01"})"},
        {"markets", [](Block b) { VM::getDataWithCity("杭州市", "浙江省", b); }, &wholesale, onboarding_kit::kPlazaListPath,
         R"({"city":"杭州市","province":"浙江省"})"},
        {"markets without a city", [](Block b) { VM::getDataWithCity(std::nullopt, "浙江省", b); }, &wholesale,
         onboarding_kit::kPlazaListPath, R"({"city":"","province":"浙江省"})"},
        {"regions", [](Block b) { VM::getRegionDataWithSignalBlock(b); }, &service, onboarding_kit::kRegionListPath,
         std::nullopt},
        {"status", [](Block b) { VM::getApplyStatusWithSignalBlock(b); }, &wholesale,
         onboarding_kit::kCertificationQueryPath, std::nullopt},
        {"query", [](Block b) { VM::updateApplyStatusWithArray({}, std::nullopt, nullptr, b, nullptr); }, &wholesale,
         onboarding_kit::kCertificationQueryPath, std::nullopt},
        {"submit", [](Block b) { VM::sendApplyWithParam(ordered_json{{"shopName", "x"}}, b); }, &wholesale,
         onboarding_kit::kCertificationSubmitPath, R"({"shopName":"x"})"},
    };
    for (const auto& c : cases) {
        // Clearing all three hosts before every case lets the total check below count only this
        // case's requests, so a stray request to a wrong host would push the total past one.
        for (auto* server : {&service, &wholesale, &image}) server->clearRequests();
        // The answer is queued only on the expected host and path.
        c.host->enqueue(c.path, ok());
        run(c.call);
        ASSERT_EQ(c.host->requestsTo(c.path).size(), 1u) << c.name;
        const auto request = c.host->requestsTo(c.path)[0];
        EXPECT_EQ(request.method, "POST") << c.name;
        // A case with a body must send exactly one form field, named jsonData; a case without one
        // must send no fields.
        if (c.jsonData) {
            ASSERT_EQ(request.fields.size(), 1u) << c.name;
            EXPECT_EQ(request.field("jsonData"), c.jsonData) << c.name;
        } else {
            EXPECT_TRUE(request.fields.empty()) << c.name;
        }
        // The sum over all three hosts must be one: the operation sent a single request and
        // touched no other host.
        EXPECT_EQ(service.requestCount() + wholesale.requestCount() + image.requestCount(), 1u) << c.name;
    }
}

TEST_F(ServiceModelTest, UploadSendsTheRowsTypeAndOneJpegPartToTheImageHost) {
    // The reply's first entry in paths is expected to become the record's path.
    image.enqueue(onboarding_kit::kUploadImagePath, ok(R"("paths":["/upload/images/WholesaleFrontdoor/7.jpg"])"));
    // Index path {1,0} picks the photo row, and that row's imageType must travel as the "type"
    // header.
    auto d = run([](Block b) { VM::uploadImageWithIndexPath({1, 0}, photoForm("WholesaleFrontdoor"), 2, kJpeg, b); });
    ASSERT_EQ(image.requestsTo(onboarding_kit::kUploadImagePath).size(), 1u);
    const auto request = image.requestsTo(onboarding_kit::kUploadImagePath)[0];
    EXPECT_EQ(request.header("type"), "WholesaleFrontdoor");
    ASSERT_EQ(request.parts.size(), 1u);
    EXPECT_EQ(request.parts[0].name, "files");
    // The file name is expected to be 14 digits followed by ".jpg", which gives 14 + 4 = 18
    // characters. find_first_not_of returning 14 shows that the first non-digit is the dot.
    const std::string& fileName = request.parts[0].fileName;
    EXPECT_EQ(fileName.size(), 18u) << fileName;
    EXPECT_EQ(fileName.find_first_not_of("0123456789"), 14u) << fileName;
    EXPECT_TRUE(fileName.ends_with(".jpg")) << fileName;
    EXPECT_EQ(request.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(request.parts[0].bytes, std::string(kJpeg.begin(), kJpeg.end()));
    ASSERT_TRUE(d.model);
    // The message is fixed text, the path is copied from the reply, and imageType is copied from
    // the row.
    EXPECT_EQ(d.model->message, "上传成功!");
    EXPECT_EQ(d.model->path, "/upload/images/WholesaleFrontdoor/7.jpg");
    EXPECT_EQ(d.model->imageType, "WholesaleFrontdoor");

    // A row without a type sends no "type" header.
    image.enqueue(onboarding_kit::kUploadImagePath, ok(R"("paths":["/p.jpg"])"));
    run([](Block b) { VM::uploadImageWithIndexPath({1, 0}, photoForm(std::nullopt), 1, kJpeg, b); });
    // header returns an optional, so an empty result means the header was not sent at all.
    EXPECT_FALSE(image.requestsTo(onboarding_kit::kUploadImagePath).back().header("type"));
}

TEST_F(ServiceModelTest, FailuresBecomeSellerDomainErrorsWithTheIntegerValueOfTheCode) {
    struct Case {
        const char* code;
        long value;
    };
    // The expected values trace how the code text becomes a number. "006" gives 6. " -5x" skips
    // the leading space and stops at the x, giving -5. A 25-digit code overflows and is clamped to
    // LONG_MAX.
    const Case cases[] = {{"006", 6}, {"10000", 10000}, {" -5x", -5}, {"1234567890123456789012345", LONG_MAX}};
    for (const auto& c : cases) {
        // Answer::json sends this body as it stands: a result code and a desc, with no success
        // envelope.
        service.enqueue(onboarding_kit::kSearchSalesmenPath,
                        Answer::json(std::string(R"({"result":")") + c.code + R"(","desc":"未找到"})"));
        auto d = run([](Block b) { VM::getSellerMessageWithCode("A01", b); });
        ASSERT_TRUE(d.error) << c.code;
        EXPECT_EQ(d.error->domain(), "sellerDomain") << c.code;
        EXPECT_EQ(d.error->code(), c.value) << c.code;
        // The reply's desc becomes the error's text.
        EXPECT_EQ(d.errorStr(), "未找到") << c.code;
        // A failure delivers only "error", with neither "next" nor "completed".
        EXPECT_EQ(d.events, (std::vector<std::string>{"error"})) << c.code;
        // The record carries the failure it was made from, the code as the server wrote it.
        const auto& failure = d.error->failure();
        // The error keeps its source failure as kind Refused, together with the untouched code
        // text, so "006" stays "006" there even though code() is 6.
        EXPECT_EQ(failure.kind, foundation::ServiceFailure::Kind::Refused) << c.code;
        EXPECT_EQ(failure.code, c.code);
    }
}

TEST_F(ServiceModelTest, ATransportFailureIsSellerDomain10000AndAFailedUploadAlwaysCarriesTheUploadText) {
    // Pointing wholesaleHost at a closed loopback port makes the request fail before any reply
    // arrives.
    environment().settings().set("wholesaleHost", "http://127.0.0.1:" + std::to_string(testsupport::closedPort()));
    auto d = run([](Block b) { VM::getApplyStatusWithSignalBlock(b); });
    ASSERT_TRUE(d.error);
    EXPECT_EQ(d.error->domain(), "sellerDomain");
    // A transport failure gets the same code, 10000, as a server reply of "10000", so only
    // failure().isTransport() tells the two apart.
    EXPECT_EQ(d.error->code(), 10000);
    EXPECT_TRUE(d.error->failure().isTransport());

    // For an upload, the domain is uploadImageDomain and the code comes from the reply, but
    // errorStr is replaced by fixed network text. The server's desc survives only in
    // failure().message.
    image.enqueue(onboarding_kit::kUploadImagePath, Answer::json(R"({"result":"1102","desc":"图片格式错误"})"));
    auto upload = run([](Block b) { VM::uploadImageWithIndexPath({1, 0}, photoForm("T"), 1, kJpeg, b); });
    ASSERT_TRUE(upload.error);
    EXPECT_EQ(upload.error->domain(), "uploadImageDomain");
    EXPECT_EQ(upload.error->code(), 1102);
    EXPECT_EQ(upload.errorStr(), "您当前网络较差，图片上传失败，请更换网络或重新提交");
    EXPECT_EQ(upload.error->failure().message, "图片格式错误") << "the client's own message stays";
}

TEST_F(ServiceModelTest, SalesmanLookupShowsNameWithTheTypedCodeOrTheCodeAlone) {
    struct Case {
        const char* payload;
        const char* inputText;
    };
    // The display text joins the name with the code the user typed, giving "Li(A01)" and ignoring
    // the reply's "OTHER". A name that is missing, null or empty leaves the typed code alone.
    const Case cases[] = {
        {R"("salesmanName":"Li","salesmanCode":"OTHER")", "Li(A01)"},
        {R"("salesmanCode":"A01")", "A01"},
        {R"("salesmanName":null)", "A01"},
        {R"("salesmanName":"")", "A01"},
    };
    for (const auto& c : cases) {
        service.enqueue(onboarding_kit::kSearchSalesmenPath, ok(c.payload));
        auto d = run([](Block b) { VM::getSellerMessageWithCode("A01", b); });
        ASSERT_TRUE(d.model) << c.payload;
        EXPECT_EQ(d.model->inputText, c.inputText) << c.payload;
        // A success emits "next" and then "completed".
        EXPECT_EQ(d.events, (std::vector<std::string>{"next", "completed"}));
    }
}

TEST_F(ServiceModelTest, OptionsAndMarketsAnswerWithRecordsOrTheNoDataError) {
    // Of three entries, the non-object "x" is dropped, leaving 2 records. The numeric key 1 comes
    // back as the string "1", and the second record is the "3" entry.
    wholesale.enqueue(onboarding_kit::kSelectDataPath, ok(R"("data":[{"key":1,"value":"生产商"},"x",{"key":"3","value":"品牌商"}])"));
    auto options = run([](Block b) { VM::getSortArrayWithType("wholesale_shop_mode", b); });
    ASSERT_TRUE(options.model && options.model->sortArray);
    ASSERT_EQ(options.model->sortArray->size(), 2u);
    EXPECT_EQ((*options.model->sortArray)[0].key, "1");
    EXPECT_EQ((*options.model->sortArray)[1].value, "品牌商");

    // The two plazas come back as two sections. Plaza "C" leads the first section's list, and the
    // second section carries the subtitle "专业批发商城", so the sections are built rather than copied
    // from the reply's order.
    wholesale.enqueue(onboarding_kit::kPlazaListPath,
                      ok(R"("data":[{"id":"P1","name":"酒水城"},{"id":"C","name":"综合批发商城"}])"));
    auto markets = run([](Block b) { VM::getDataWithCity("杭州市", "浙江省", b); });
    ASSERT_TRUE(markets.model && markets.model->bussinessArray);
    ASSERT_EQ(markets.model->bussinessArray->size(), 2u);
    EXPECT_EQ((*markets.model->bussinessArray)[0].listArray[0].ID, "C");
    EXPECT_EQ((*markets.model->bussinessArray)[1].subTitle, "专业批发商城");

    // No options (mend) and no markets (as the platform always did): the no-data error, so the
    // caller's HUD comes down.
    for (const char* payload : {R"("data":[])", R"("data":null)", ""}) {
        wholesale.enqueue(onboarding_kit::kSelectDataPath, ok(payload));
        wholesale.enqueue(onboarding_kit::kPlazaListPath, ok(payload));
        for (const Call& call : {Call([](Block b) { VM::getSortArrayWithType("x", b); }),
                                 Call([](Block b) { VM::getDataWithCity("宁波市", "浙江省", b); })}) {
            auto d = run(call);
            ASSERT_TRUE(d.error) << payload;
            EXPECT_EQ(d.error->domain(), "errorDomon");
            EXPECT_EQ(d.error->code(), 11000);
            EXPECT_EQ(d.errorStr(), "没有数据");
            EXPECT_EQ(d.error->failure().kind, foundation::ServiceFailure::Kind::NoData);
        }
    }
}

TEST_F(ServiceModelTest, AnEmptyRegionListIsTheNoDataErrorAndLeavesTheCacheAsItWas) {
    // The cache is seeded with one province so that each failing case below can show it was left
    // alone.
    AddressTool::addRegionArray(RegionMember::listFromReply(ordered_json::parse(R"([{"name":"浙江省"}])")));
    // An empty list, a null, a missing field and a non-array each give code 11000, and none of
    // them replaces the cached entry.
    for (const char* payload : {R"("regions":[])", R"("regions":null)", "", R"("regions":"x")"}) {
        service.enqueue(onboarding_kit::kRegionListPath, ok(payload));
        auto d = run([](Block b) { VM::getRegionDataWithSignalBlock(b); });
        ASSERT_TRUE(d.error) << payload;
        EXPECT_EQ(d.error->code(), 11000);
        auto cached = AddressTool::getRegionArray();
        ASSERT_TRUE(cached && cached->size() == 1u) << payload;
        EXPECT_EQ((*cached)[0].name, "浙江省");
    }
    // A failed download leaves it too.
    service.enqueue(onboarding_kit::kRegionListPath, Answer::json(R"({"result":"500","desc":"x"})"));
    EXPECT_TRUE(run([](Block b) { VM::getRegionDataWithSignalBlock(b); }).error);
    EXPECT_EQ((*AddressTool::getRegionArray())[0].name, "浙江省");
}

TEST_F(ServiceModelTest, ARegionListIsCachedBeforeTheSubscriberHearsOfIt) {
    AddressTool::addRegionArray(RegionMember::listFromReply(ordered_json::parse(R"([{"name":"旧省"}])")));
    service.enqueue(onboarding_kit::kRegionListPath,
                    ok(R"("regions":[{"name":"江苏省","ProID":"320000","CityList":[{"name":"南京市","AreaList":[{"DisName":"鼓楼区"}]}]}])"));
    std::optional<std::string> seenInHandler;
    bool done = false;
    // The test subscribes directly instead of going through run, so that it can read the cache at
    // the moment the record is delivered.
    VM::getRegionDataWithSignalBlock([&](VM::ModelSignal signal) {
        signal.subscribe([&](const std::shared_ptr<WholesalersModel>& m) {
            auto cached = AddressTool::getRegionArray();
            // Seeing "江苏省" rather than "旧省" here proves the cache was replaced before the handler
            // ran.
            seenInHandler = cached && !cached->empty() ? (*cached)[0].name : std::nullopt;
            // The nested CityList and AreaList entries from the reply are carried into the record.
            EXPECT_EQ(m->regionData->at(0).CityList.at(0).AreaList.at(0).DisName, "鼓楼区");
            done = true;
        });
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(seenInHandler, "江苏省");
}

TEST_F(ServiceModelTest, UploadsWithoutAPathOrOutsideTheSectionsGiveTheUploadError) {
    // A paths field that is missing, null or empty, or whose first entry is null or empty, gives
    // the upload error with code 11000 and the fixed network text.
    for (const char* payload : {R"("paths":[])", "", R"("paths":[null])", R"("paths":[""])", R"("paths":null)"}) {
        image.enqueue(onboarding_kit::kUploadImagePath, ok(payload));
        auto d = run([](Block b) { VM::uploadImageWithIndexPath({1, 0}, photoForm("T"), 1, kJpeg, b); });
        ASSERT_TRUE(d.error) << payload;
        EXPECT_EQ(d.error->domain(), "uploadImageDomain") << payload;
        EXPECT_EQ(d.error->code(), 11000) << payload;
        EXPECT_EQ(d.errorStr(), "您当前网络较差，图片上传失败，请更换网络或重新提交");
    }
    // Clearing the image host lets the final count cover only the out-of-range cases.
    image.clearRequests();
    // The cases are section 2 past the end, row 1 past the only photo row, a negative section, and
    // row 5 in section 0, which has one row.
    for (platform::ui::IndexPath outside : {platform::ui::IndexPath{2, 0}, {1, 1}, {-1, 0}, {0, 5}}) {
        auto d = run([outside](Block b) { VM::uploadImageWithIndexPath(outside, photoForm("T"), 1, kJpeg, b); });
        ASSERT_TRUE(d.error) << outside.description();
        EXPECT_EQ(d.error->domain(), "uploadImageDomain");
    }
    // Zero requests means the index path is checked before any upload is sent.
    EXPECT_EQ(image.requestCount(), 0u);
}

TEST_F(ServiceModelTest, EverySubscriptionOfOneSignalGetsTheSameRecordAndNoBlockIsNoFault) {
    service.enqueue(account::kSendSmsPath, ok());
    auto d = run([](Block b) { VM::sendCodeMessageWithPhone("13800000001", b); });
    ASSERT_TRUE(d.model && d.signal);
    EXPECT_EQ(d.model->message, "验证码已发送!");
    std::shared_ptr<WholesalersModel> again;
    bool completedAgain = false;
    // A later subscription to the same signal receives the very same shared_ptr, since pointer
    // equality is checked, and it also gets the completion.
    d.signal->subscribe([&](const std::shared_ptr<WholesalersModel>& m) { again = m; }, nullptr,
                        [&] { completedAgain = true; });
    EXPECT_EQ(again, d.model);
    EXPECT_TRUE(completedAgain);

    // Without a block every call still runs to its end without a fault.
    service.enqueue(onboarding_kit::kRegionListPath, ok(R"("regions":[{"name":"江苏省"}])"));
    wholesale.enqueue(onboarding_kit::kPlazaListPath, ok(R"("data":[])"));
    // With a null block the region and markets requests are still sent. The upload's index {9,9}
    // is outside the empty form, so it sends nothing, and no wait is made on the image host.
    VM::getRegionDataWithSignalBlock(nullptr);
    VM::getDataWithCity("a", "b", nullptr);
    VM::uploadImageWithIndexPath({9, 9}, {}, 0, kJpeg, nullptr);
    EXPECT_TRUE(service.waitForRequests(1) && wholesale.waitForRequests(1));
    // The region reply fills the cache even when no one subscribed.
    EXPECT_TRUE(waitFor([&] { return AddressTool::getRegionArray().has_value(); }));
    // Pumping lets any callbacks still queued run inside the test.
    pump();
}

TEST_F(ServiceModelTest, ModuleListHandsOverModulesWithEeeOrShowsTheFailureFirst) {
    service.enqueue(onboarding_kit::kModuleListPath,
                    ok(R"("categories":[{"moduleId":"M1","moduleName":"汽配","moduleImage":"/images/modules/M1.png"}])"));
    // The outer optional stays empty until the callback runs; the inner one is empty when no list
    // arrived.
    std::optional<std::optional<std::vector<ModuleModel>>> got;
    std::string message;
    int calls = 0;
    ModuleModel::getAllModuleIDThenBlock([&](const std::optional<std::vector<ModuleModel>>& m, const std::string& text,
                                             const auto&) {
        ++calls;
        got = m;
        message = text;
    });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    ASSERT_TRUE(*got);
    ASSERT_EQ((*got)->size(), 1u);
    EXPECT_EQ((**got)[0].moduleName, "汽配");
    EXPECT_EQ((**got)[0].moduleImage, "/images/modules/M1.png");
    // A success passes the fixed text "eee" as the message.
    EXPECT_EQ(message, "eee");
    EXPECT_TRUE(service.requestsTo(onboarding_kit::kModuleListPath)[0].fields.empty());

    // A missing field, or a categories value that is an object instead of an array, calls back
    // with no list and the same "eee".
    for (const char* payload : {"", R"("categories":{"a":1})"}) {
        got.reset();
        service.enqueue(onboarding_kit::kModuleListPath, ok(payload));
        ModuleModel::getAllModuleIDThenBlock([&](const auto& m, const std::string& text, const auto&) { got = m, message = text; });
        ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
        EXPECT_FALSE(*got) << payload;
        EXPECT_EQ(message, "eee");
    }

    got.reset();
    service.enqueue(onboarding_kit::kModuleListPath, Answer::json(R"({"result":"500","desc":"服务繁忙"})"));
    auto& hud = environment().get<platform::ui::ProgressHUD>();
    std::optional<platform::ui::ProgressHUD::Record> hudWhenCalled;
    ModuleModel::getAllModuleIDThenBlock([&](const auto& m, const std::string& text, const auto&) {
        // Capturing the HUD inside the callback shows that the error HUD is already up, with the
        // server's desc, by the time the caller hears of the failure.
        hudWhenCalled = hud.current();
        got = m;
        message = text;
    });
    ASSERT_TRUE(waitFor([&] { return got.has_value(); }));
    EXPECT_FALSE(*got);
    EXPECT_EQ(message, "服务繁忙");
    ASSERT_TRUE(hudWhenCalled);
    EXPECT_EQ(hudWhenCalled->kind, platform::ui::ProgressHUD::Kind::Error);
    EXPECT_EQ(hudWhenCalled->text, "服务繁忙");
    pump();
    // calls is counted only by the first callback, so this shows it ran exactly once, even after
    // the later requests and the final pump.
    EXPECT_EQ(calls, 1);
}

TEST_F(ServiceModelTest, SubmitSendsTheDictionaryAsOneJsonObjectWithModuleIdsAsAnArray) {
    struct Case {
        const char* name;
        ordered_json dict;
        std::string body;
    };
    // A moduleIds string that holds a JSON array is embedded as a real array, and "[]" becomes an
    // empty array. Unparsable text, or an object, stays a plain string. The other keys keep their
    // insertion order because the dictionary is an ordered_json.
    const std::vector<Case> cases = {
        {"ordinary",
         {{"moduleIds", R"([{"moduleId":"M1","businessScope":"A,B"}])"}, {"shopName", "杭州示例"},
          {"businessLicenseImage", "/upload/images/a/1.jpg"}},
         R"({"moduleIds":[{"moduleId":"M1","businessScope":"A,B"}],"shopName":"杭州示例","businessLicenseImage":"/upload/images/a/1.jpg"})"},
        {"empty list", {{"moduleIds", "[]"}, {"code", "888888"}}, R"({"moduleIds":[],"code":"888888"})"},
        {"not JSON", {{"moduleIds", "[{broken"}}, R"({"moduleIds":"[{broken"})"},
        {"an object is no list", {{"moduleIds", R"({"moduleId":"M1"})"}}, R"({"moduleIds":"{\"moduleId\":\"M1\"}"})"},
    };
    for (const auto& c : cases) {
        wholesale.enqueue(onboarding_kit::kCertificationSubmitPath, ok());
        auto d = run([&](Block b) { VM::sendApplyWithParam(c.dict, b); });
        ASSERT_TRUE(d.model) << c.name;
        EXPECT_EQ(d.model->message, "提交申请成功!");
        EXPECT_EQ(wholesale.requestsTo(onboarding_kit::kCertificationSubmitPath).back().field("jsonData"), c.body) << c.name;
    }

    // Values that the old text surgery broke arrive intact, in valid JSON.
    ordered_json tricky = {{"moduleIds", R"([{"moduleId":"M\"1","businessScope":"[{x}]"}])"},
                           {"shopName", "a \"quoted\" \\ back\nline"},
                           {"address", "[{\"not\":\"a list\"}]"}};
    wholesale.enqueue(onboarding_kit::kCertificationSubmitPath, ok());
    run([&](Block b) { VM::sendApplyWithParam(tricky, b); });
    auto sent = wholesale.requestsTo(onboarding_kit::kCertificationSubmitPath).back().field("jsonData");
    ASSERT_TRUE(sent);
    // Parsing without exceptions and checking is_discarded shows that the body is valid JSON. The
    // quotes, the backslash, the newline and the list-like address string all come back exactly as
    // they were given.
    auto parsed = ordered_json::parse(*sent, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << *sent;
    EXPECT_EQ(parsed["moduleIds"], ordered_json::parse(R"([{"moduleId":"M\"1","businessScope":"[{x}]"}])"));
    EXPECT_EQ(parsed["shopName"], "a \"quoted\" \\ back\nline");
    EXPECT_EQ(parsed["address"], "[{\"not\":\"a list\"}]");
}

TEST_F(ServiceModelTest, TheApplicationLogHoldsKeyNamesButNoIdCardNumberOrPhone) {
    wholesale.enqueue(onboarding_kit::kCertificationSubmitPath, Answer::json(R"({"result":"2001","desc":"缺少参数"})"));
    // Each of these values must be kept out of the log while the key names are still logged.
    ordered_json dict = {{"idcardNo", "330102198001011234"}, {"phone", "13800000022"}, {"chiefName", "王建国"}};
    auto d = run([&](Block b) { VM::sendApplyWithParam(dict, b); });
    ASSERT_TRUE(d.error);
    EXPECT_EQ(d.error->code(), 2001);
    EXPECT_TRUE(logContains("idcardNo"));
    // The request path must appear in the log, but none of the values.
    EXPECT_TRUE(logContains(onboarding_kit::kCertificationSubmitPath));
    for (const char* secret : {"330102198001011234", "13800000022", "王建国"}) EXPECT_FALSE(logContains(secret)) << secret;
    // The failure's message and code are logged.
    EXPECT_TRUE(logContains("2001"));
}

}  // namespace
}  // namespace kittest
