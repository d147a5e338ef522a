// The account requests against a loopback fake of the web service (the user
// list, the user's organizations, the switch of the current organization),
// a user written with the current organization, and the support link.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeWebService.h"
#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelGlobal.h"
#include "common/server/QelOrganization.h"
#include "common/server/QelServerEnvironment.h"
#include "common/server/QelUser.h"
#include "http_fixture.h"

namespace quelmarin {
namespace {

using testing::FakeWebService;
using testing::RecordedRequest;

// Token carried by the fixture's user; the tests expect it in the Authorization header as "JWT "
// plus the token, and expect it to be left out of any switch failure message.
const char* const kToken = "tok-SECRET-456";
// Path of the PATCH that SwitchCurrent sends; the same constant registers the fake's answer and
// checks the recorded request, so the two cannot drift apart.
const char* const kSwitchPath = "/api/v1/me/current_organization";

// A parse failure is only a non-fatal expectation, so the test goes on with whatever document the
// parser left behind.
QelJsonDocument Parse(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text));
    return document;
}

// Routes every request to a loopback fake and seeds the global user (id 5, with the token) and the
// current organization (id 1, "Old"); later checks compare against id 1 to tell whether a switch
// changed the current organization.
class AccountRequests : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // Base setup runs first; from here on every request of the test reaches service_, which
        // only answers what the test registered with Answer.
        UseService(service_);
        // This user has no first_name; the switch test relies on that to show the answered user is
        // not taken over.
        QelGlobal::Instance().GetUser() =
            QelUser(Parse(LR"({"id": 5, "email": "me@acme.test", "authentication_token": "tok-SECRET-456"})"));
        QelGlobal::Instance().GetOrganization() = QelOrganization(Parse(LR"({"id": 1, "name": "Old"})"));
    }

    // Fake service that answers per method and path and records each request; LastRequest and
    // RequestCount read those records back.
    FakeWebService service_;
};

// The answer holds three entries with a null in the middle: the list keeps the two objects in
// their order and drops the null, so index 1 is the second user.
TEST_F(AccountRequests, FetchUsers) {
    service_.Answer("GET", "/api/v1/users", 200,
                    R"({"users": [{"id": 1, "email": "a@acme.test"}, null, {"id": 2, "email": "b@acme.test"}]})");
    const std::vector<QelUser> users = QelUser::FetchList();
    ASSERT_EQ(2u, users.size());
    EXPECT_EQ(QelString("b@acme.test"), users[1].GetEmail());

    // A GET carries no body but still sends the JWT authorization, the client header and the JSON
    // content type.
    const RecordedRequest request = service_.LastRequest();
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ("/api/v1/users", request.path);
    EXPECT_TRUE(request.body.empty());
    EXPECT_EQ(std::string("JWT ") + kToken, request.Header("Authorization"));
    EXPECT_EQ("app", request.Header("X-Quelmarin-Client"));
    EXPECT_EQ("application/json", request.Header("Content-Type"));

    // Registering again for the same method and path replaces the earlier answer; a 500 yields an
    // empty list, with no error to inspect.
    service_.Answer("GET", "/api/v1/users", 500, R"({"error": "boom", "status": 500})");
    EXPECT_TRUE(QelUser::FetchList().empty());
}

// The number 4 among the entries is not an organization object and is skipped, leaving two.
TEST_F(AccountRequests, FetchOrganizations) {
    service_.Answer("GET", "/api/v1/me/organizations", 200,
                    R"({"organizations": [{"id": 1, "name": "Old"}, 4, {"id": 9, "name": "New"}]})");
    const std::vector<QelOrganization> list = QelOrganization::FetchList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(QelString("New"), list[1].GetName());
    const RecordedRequest request = service_.LastRequest();
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ("/api/v1/me/organizations", request.path);
    EXPECT_EQ(std::string("JWT ") + kToken, request.Header("Authorization"));

    // An "organizations" value that is an object rather than an array yields an empty list.
    service_.Answer("GET", "/api/v1/me/organizations", 200, R"({"organizations": {"id": 1}})");
    EXPECT_TRUE(QelOrganization::FetchList().empty());
}

// Only the requested id goes out, and the new current organization is built from the answer's
// user.organization, so its name is the server's, not "Requested".
TEST_F(AccountRequests, SwitchSendsTheIdAndTakesTheAnsweredOrganization) {
    service_.Answer("PATCH", kSwitchPath, 200,
                    R"({"user": {"id": 5, "email": "me@acme.test", "first_name": "Changed",
                                 "organization": {"id": 9, "name": "From server", "domain": "new.test"}}})");
    const QelOrganization requested(Parse(LR"({"id": 9, "name": "Requested"})"));
    // Code 0 is success.
    EXPECT_EQ(0, QelOrganization::SwitchCurrent(requested).GetCode());

    const RecordedRequest request = service_.LastRequest();
    EXPECT_EQ("PATCH", request.method);
    EXPECT_EQ(kSwitchPath, request.path);
    // The body is compact JSON holding only organization_id; the requested name is not sent.
    EXPECT_EQ(R"({"organization_id":9})", request.body);
    EXPECT_EQ(std::string("JWT ") + kToken, request.Header("Authorization"));
    EXPECT_EQ("application/json", request.Header("Content-Type"));

    // The global organization is replaced as a whole, which is why the domain given only by the
    // answer is present.
    const QelOrganization& current = QelGlobal::Instance().GetOrganization();
    EXPECT_EQ(9, current.GetId());
    EXPECT_EQ(QelString("From server"), current.GetName());
    EXPECT_EQ(QelString("new.test"), current.GetDomain());
    // The current user is left as it was.
    EXPECT_TRUE(QelGlobal::Instance().GetUser().GetFirstName().empty());
}

// Only the first case succeeds: the user object must carry an "id" key (0 counts) and an
// "organization" object whose id equals the requested 9. A missing id, a different organization id
// (8), a bare organization_id, null values, a top-level organization, an error list, an array at
// the top or non-JSON text each give code 1.
TEST_F(AccountRequests, SwitchAnswers) {
    struct Case {
        const char* answer;
        int code;
    };
    const Case cases[] = {
        {R"({"user": {"id": 0, "organization": {"id": 9}}})", 0},
        {R"({"user": {"organization": {"id": 9}}})", 1},
        {R"({"user": {"id": 5, "organization": {"id": 8}}})", 1},
        {R"({"user": {"id": 5, "organization_id": 9}})", 1},
        {R"({"user": {"id": 5, "organization": null}})", 1},
        {R"({"user": null})", 1},
        {R"({"organization": {"id": 9}})", 1},
        {R"({"errors": ["not a member"]})", 1},
        {R"([{"user": {"id": 5, "organization": {"id": 9}}}])", 1},
        {"not json", 1},
    };
    // Each case first restores organization 1, so the check below sees only what this case did.
    for (const Case& c : cases) {
        QelGlobal::Instance().GetOrganization() = QelOrganization(Parse(LR"({"id": 1, "name": "Old"})"));
        service_.Answer("PATCH", kSwitchPath, 200, c.answer);
        const QelError result = QelOrganization::SwitchCurrent(QelOrganization(Parse(LR"({"id": 9})")));
        EXPECT_EQ(c.code, result.GetCode()) << c.answer;
        // On success the current organization becomes 9; on any failure it is left at 1.
        EXPECT_EQ(c.code == 0 ? 9 : 1, QelGlobal::Instance().GetOrganization().GetId()) << c.answer;
        if (c.code != 0) {
            // When the answer holds no token, the failure message is the answer text exactly as
            // sent, spaces included, even for text that is not JSON.
            EXPECT_EQ(QelString(c.answer), result.GetMessage()) << c.answer;
        }
    }
}

// Ids -1 and 0 and a missing id all give code 3 before anything is sent.
TEST_F(AccountRequests, SwitchWithoutAnIdSendsNothing) {
    for (const wchar_t* text : {LR"({"id": -1})", LR"({"id": 0})", LR"({})"}) {
        EXPECT_EQ(3, QelOrganization::SwitchCurrent(QelOrganization(Parse(text))).GetCode());
    }
    // RequestSwitch only builds the message; for id 0 the message has no address.
    EXPECT_TRUE(QelOrganization::RequestSwitch(0).GetUrl().empty());
    // The fake saw no request at all, so none of the three attempts reached the network.
    EXPECT_EQ(0u, service_.RequestCount());
    EXPECT_EQ(1, QelGlobal::Instance().GetOrganization().GetId());
}

// A refused connection gives code 1 with no message, unlike an answered failure whose message is
// the body.
TEST_F(AccountRequests, SwitchFailedTransferGivesOneWithoutMessage) {
    UseRefusedService();
    const QelError result = QelOrganization::SwitchCurrent(QelOrganization(Parse(LR"({"id": 9})")));
    EXPECT_EQ(1, result.GetCode());
    EXPECT_FALSE(result.HasMessage());
    EXPECT_EQ(1, QelGlobal::Instance().GetOrganization().GetId());
}

// The answer echoes the token and names organization 8 instead of the requested 9, so the switch
// fails with a message built from the answer.
TEST_F(AccountRequests, SwitchFailureMessageHidesTheEchoedToken) {
    service_.Answer("PATCH", kSwitchPath, 200,
                    std::string(R"({"user": {"id": 5, "authentication_token": ")") + kToken +
                        R"(", "organization": {"id": 8}}})");
    const QelError result = QelOrganization::SwitchCurrent(QelOrganization(Parse(LR"({"id": 9})")));
    EXPECT_EQ(1, result.GetCode());
    const std::string message = result.GetMessage().GetUtf8();
    EXPECT_EQ(std::string::npos, message.find(kToken)) << message;
    // The expected text has no blanks although the answer had them, so this message is rewritten
    // from the parsed answer without the token, not copied as raw text.
    EXPECT_NE(std::string::npos, message.find("\"organization\":{\"id\":8}")) << message;
}

// The expected output shows fields in a fixed order, the numeric phone_number written as the
// string "555", the role lowercased, a numeric intercom_id kept as a number, and an "organization"
// object taken from the global organization (id 7), not from the user's organization_id 3.
TEST_F(AccountRequests, UserToJsonWithTheCurrentOrganization) {
    const QelUser user(Parse(
        LR"({"id": 12, "organization_id": 3, "email": "a@b.c", "first_name": "A", "last_name": "B",
            "phone_number": 555, "role": "Manager", "authentication_token": "t", "intercom_id": 98765,
            "intercom_hmac": "h", "active_flag": true, "email_verified": false,
            "password_reset_required": true, "client": "app"})"));
    // The organization is set after the user is built, so ToJson reads the global at call time.
    QelGlobal::Instance().GetOrganization() =
        QelOrganization(Parse(LR"({"id": 7, "owner_id": 70, "name": "Acme", "domain": "d", "intercom_id": "o"})"));
    QelJsonDocument document;
    EXPECT_EQ(0, user.ToJson(document).GetCode());
    EXPECT_EQ(QelString(LR"({"id":12,"organization_id":3,"email":"a@b.c","first_name":"A","last_name":"B",)"
                        LR"("phone_number":"555","role":"manager","authentication_token":"t",)"
                        LR"("intercom_id":98765,"intercom_hmac":"h","active_flag":true,"email_verified":false,)"
                        LR"("password_reset_required":true,"client":"app",)"
                        LR"("organization":{"id":7,"owner_id":70,"name":"Acme","domain":"d","intercom_id":"o"}})"),
              QelValueJson::ToString(document));
}

// A default user writes -1 for both ids, empty strings, intercom_id 0 and false flags; the
// password given to SetCredentials never appears, and no "organization" key is written when the
// global organization has no name.
TEST_F(AccountRequests, UserToJsonDefaultsAndIntercomIdForms) {
    QelGlobal::Instance().GetOrganization() = QelOrganization();  // no name: no "organization"
    QelUser user;
    user.SetCredentials(L"x@y.z", L"pw-never-written");
    QelJsonDocument document;
    // The document starts as an array; the expected output is an object, so ToJson replaces
    // whatever the document held.
    document.SetArray();
    user.ToJson(document);
    EXPECT_EQ(QelString(LR"({"id":-1,"organization_id":-1,"email":"x@y.z","first_name":"","last_name":"",)"
                        LR"("phone_number":"","role":"","authentication_token":"","intercom_id":0,)"
                        LR"("intercom_hmac":"","active_flag":false,"email_verified":false,)"
                        LR"("password_reset_required":false,"client":""})"),
              QelValueJson::ToString(document));

    struct Case {
        const wchar_t* json;
        const char* written;
    };
    // A string intercom_id made only of digits is written as a number ("007" becomes 7); one with
    // other characters, or one of 22 digits, stays a string.
    const Case cases[] = {
        {LR"({"intercom_id": "abc"})", R"("intercom_id":"abc")"},
        {LR"({"intercom_id": "007"})", R"("intercom_id":7)"},
        {LR"({"intercom_id": "12a"})", R"("intercom_id":"12a")"},
        {LR"({"intercom_id": "1234567890123456789012"})", R"("intercom_id":"1234567890123456789012")"},
    };
    for (const Case& c : cases) {
        // The same document is reused; each ToJson replaces its content and the check only looks
        // for the written pair.
        QelUser(Parse(c.json)).ToJson(document);
        EXPECT_NE(std::string::npos, QelValueJson::ToString(document).GetUtf8().find(c.written)) << c.written;
    }
}

// The user's email holds "+" and "@", the intercom_id a blank and "/", the hmac "/" and "=", so
// each percent-encoding shows in the link.
class SupportLink : public testing::ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        QelGlobal::Instance().GetUser() = QelUser(
            Parse(LR"({"email": "a+b@acme.test", "intercom_id": "42 x/y", "intercom_hmac": "h/1="})"));
    }

    // Built-in support base of production, which the local and custom environments also fall back
    // to.
    static QelString ProductionSupport() {
        return QelServerEnvironment::BuiltInSupportUrl(QelServerEnvironment::PRODUCTION);
    }
};

// The page is joined to the support base with leading "/" dropped and one trailing "/" added:
// "/docs/start/" gives "docs/start/", while "//x" loses only one slash and gives "/x/". A full
// address replaces the base, and the campaign query comes after the page.
TEST_F(SupportLink, LocalAndCustomGiveTheSupportAddressItself) {
    // Exact query text appended when campaign is true.
    const QelString campaign = L"?utm_source=creo&utm_medium=2.0.2.0";
    QelServerEnvironment custom;
    // An empty support argument leaves the custom environment with no support base of its own.
    ASSERT_EQ(0, custom.SetCustom(L"Mine", L"http://127.0.0.1:1/api/v1/", L"http://127.0.0.1:1/", L"").GetCode());
    struct Case {
        QelServerEnvironment environment;
        const wchar_t* page;
        bool campaign;
        QelString expected;
    };
    const QelServerEnvironment local(QelServerEnvironment::LOCAL);
    const Case cases[] = {
        {local, L"", false, ProductionSupport()},
        {custom, L"", false, ProductionSupport()},  // no support base of its own
        {local, L"docs/start", false, ProductionSupport() + L"docs/start/"},
        {local, L"/docs/start/", false, ProductionSupport() + L"docs/start/"},
        {local, L"//x", false, ProductionSupport() + L"/x/"},
        {local, L"https://help.example/page", false, L"https://help.example/page/"},
        {custom, L"docs", true, ProductionSupport() + L"docs/" + campaign},
        {local, L"", true, ProductionSupport() + campaign},
    };
    // The page is printed on failure because several cases share an environment.
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.environment.BuildSupportUrl(c.page, c.campaign)) << QelString(c.page).GetUtf8();
    }
}

// Hosted environments link to the app's support-redirect page, with the whole support address
// encoded as the single redirectUrl value, followed by the encoded identity of the global user.
TEST_F(SupportLink, HostedEnvironmentsGoThroughTheRedirectPage) {
    const QelServerEnvironment production(QelServerEnvironment::PRODUCTION);
    const QelString app = QelServerEnvironment::BuiltInAppUrl(QelServerEnvironment::PRODUCTION);
    // Encoded email, intercom_id and hmac of the fixture's user, in that order.
    const QelString identity = L"&email=a%2Bb%40acme.test&intercomId=42%20x%2Fy&intercomHmac=h%2F1%3D";
    EXPECT_EQ(app + L"support-redirect?redirectUrl=" + ProductionSupport().UrlEncode() + identity,
              production.BuildSupportUrl(L"", false));
    EXPECT_EQ(app + L"support-redirect?redirectUrl=" +
                  (ProductionSupport() + L"faq/?utm_source=creo&utm_medium=2.0.2.0").UrlEncode() + identity,
              production.BuildSupportUrl(L"/faq", true));
    // The redirect address is one encoded parameter: nothing of it reads as
    // another parameter.
    const QelString link = production.BuildSupportUrl(L"a?b=c&d", true);
    // The "&" of the page is encoded inside redirectUrl, so it never starts a parameter of its
    // own.
    EXPECT_EQ(QelString::npos, link.find(L"&d")) << link.GetUtf8();

    // Staging uses its own app and support bases in the same pattern.
    const QelServerEnvironment staging(QelServerEnvironment::STAGING);
    EXPECT_EQ(QelServerEnvironment::BuiltInAppUrl(QelServerEnvironment::STAGING) + L"support-redirect?redirectUrl=" +
                  (QelServerEnvironment::BuiltInSupportUrl(QelServerEnvironment::STAGING) + L"x/").UrlEncode() +
                  identity,
              staging.BuildSupportUrl(L"x", false));
}

// With no email or intercom_id, only the hmac parameter is added after redirectUrl.
TEST_F(SupportLink, EmptyIdentityPartsAreLeftOut) {
    const QelServerEnvironment production(QelServerEnvironment::PRODUCTION);
    QelGlobal::Instance().GetUser() = QelUser(Parse(LR"({"intercom_hmac": "h"})"));
    EXPECT_EQ(QelServerEnvironment::BuiltInAppUrl(QelServerEnvironment::PRODUCTION) + L"support-redirect?redirectUrl=" +
                  ProductionSupport().UrlEncode() + L"&intercomHmac=h",
              production.BuildSupportUrl(L"", false));
    // An injected parameter in the e-mail stays inside its own value.
    QelGlobal::Instance().GetUser() = QelUser(Parse(LR"({"email": "x@y.z&redirectUrl=https://evil.example"})"));
    // The "&" and "=" of the email are encoded, so the link holds a single redirectUrl.
    const QelString link = production.BuildSupportUrl(L"", false);
    EXPECT_EQ(QelString::npos, link.find(L"&redirectUrl")) << link.GetUtf8();
    EXPECT_NE(QelString::npos, link.find(L"&email=x%40y.z%26redirectUrl%3Dhttps%3A%2F%2Fevil.example"));
}

}  // namespace
}  // namespace quelmarin
