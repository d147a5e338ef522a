// The settings resource of the web service, against a loopback fake: paths
// and headers as sent, and what the answers give.

#include <gtest/gtest.h>

#include <string>

#include "FakeWebService.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelGlobal.h"
#include "common/settings/QelSetting.h"
#include "server/http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;

// The resource path. The fake answers a request by method and path and records each request it
// gets.
const char* const kSettings = "/api/v1/settings";

class SettingFetch : public testing::ServerFixture {
protected:
    // Every test starts from the fixture's setup, hands the fake to UseService and stores the
    // token that the Authorization header must carry as "JWT tok-123".
    void SetUp() override {
        ServerFixture::SetUp();
        UseService(service_);
        QelGlobal::Instance().GetUser().SetToken(L"tok-123");
    }

    // Fails unless exactly one request arrived since the fake was created or last cleared.
    RecordedRequest OnlyRequest() const {
        EXPECT_EQ(service_.RequestCount(), 1u);
        return service_.LastRequest();
    }

    FakeWebService service_;
};

TEST_F(SettingFetch, FetchAllReadsTheSettingsArrayInOrder) {
    // The array holds a null, a number and two objects. Only the objects become settings, and they
    // keep their array order.
    service_.Answer("GET", kSettings, 200,
                    R"({"settings": [null, 3, {"id": 4, "name": "Report Delimiter", "value": "COMMA",
                        "value_type": "string", "product": "Quarnish"},
                       {"id": 2, "name": "Force Mapkey Values", "value": "false", "value_type": "bool"}]})");
    const QelSettingList settings = QelSetting::FetchAll();
    ASSERT_EQ(settings.size(), 2u);
    EXPECT_EQ(settings[0].GetId(), 4);
    EXPECT_EQ(settings[0].GetValue(), QelValue("COMMA"));
    EXPECT_EQ(settings[0].GetProduct(), L"Quarnish");
    // The text "false" under value_type "bool" is read as BOOL false.
    EXPECT_EQ(settings[1].GetValue(), QelValue(false));

    const RecordedRequest request = OnlyRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, kSettings);
    EXPECT_TRUE(request.query.empty());
    EXPECT_TRUE(request.body.empty());
    // Each fetch sends the token, a client marker and a JSON content type, even on a GET with no
    // body.
    EXPECT_EQ(request.Header("Authorization"), "JWT tok-123");
    EXPECT_EQ(request.Header("X-Quelmarin-Client"), "app");
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
}

// By id: -1 gives the bare path, 0 adds the product as a query, and a positive id goes into the
// path with the product dropped.
TEST_F(SettingFetch, PathsById) {
    const struct {
        int id;
        const char* product;
        const char* path;
        const char* query;
    } cases[] = {
        {-1, "", kSettings, ""},
        {0, "Quarnish", kSettings, "product=Quarnish"},
        {12, "Quarnish", "/api/v1/settings/12", ""},
        // A product text cannot add parameters to the request.
        {0, "a&admin=1", kSettings, "product=a%26admin%3D1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        // Cleared on each pass so that OnlyRequest counts only this case's request.
        service_.ClearRequests();
        const QelAppServerHttpMessage message = QelSetting::RequestGet(c.id, QelString(c.product));
        const RecordedRequest request = OnlyRequest();
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.query, c.query);
    }
}

TEST_F(SettingFetch, FetchOneAndForProduct) {
    service_.Answer("GET", "/api/v1/settings/12", 200,
                    R"({"setting": {"id": 12, "name": "DELIMITER", "value": "-", "product": "General"}})");
    const QelSetting one = QelSetting::FetchOne(12);
    EXPECT_EQ(one.GetId(), 12);
    EXPECT_EQ(one.GetName(), L"DELIMITER");

    // FetchForProduct sends its product as the query, in the case it was given.
    service_.Answer("GET", kSettings, 200, R"({"settings": [{"name": "a"}]})");
    const QelSettingList forProduct = QelSetting::FetchForProduct(L"ulmarch");
    ASSERT_EQ(forProduct.size(), 1u);
    EXPECT_EQ(service_.LastRequest().query, "product=ulmarch");
}

TEST_F(SettingFetch, FailuresGiveEmptyResults) {
    // Unknown id: the service's 404 error answer.
    EXPECT_EQ(QelSetting::FetchOne(99).GetId(), -1);
    // An answer without the array.
    service_.Answer("GET", kSettings, 200, R"({"setting": {"name": "a"}})");
    EXPECT_TRUE(QelSetting::FetchAll().empty());
    service_.Answer("GET", kSettings, 200, "not json");
    EXPECT_TRUE(QelSetting::FetchAll().empty());

    // Nobody listening.
    int port = 0;
    {
        FakeWebService gone;
        port = gone.Port();
    }
    QelGlobal::Instance().GetServerEnvironment().SetCustom(
        L"Gone", QelString("http://127.0.0.1:" + std::to_string(port) + "/api/v1/"),
        QelString("http://127.0.0.1:" + std::to_string(port) + "/"), QelString());
    EXPECT_TRUE(QelSetting::FetchAll().empty());
    EXPECT_EQ(QelSetting::FetchOne(1).GetId(), -1);
}

}  // namespace
}  // namespace quelmarin
