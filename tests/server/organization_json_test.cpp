// QelOrganization: reading from and writing to the web service's JSON, the
// owner forms, the single-record and list conventions, Reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/server/QelOrganization.h"

namespace quelmarin {
namespace {

QelJsonDocument Parse(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text)) << QelString(text).GetUtf8();
    return document;
}

TEST(OrganizationJson, FullObject) {
    QelOrganization organization;
    EXPECT_EQ(0, organization
                     .FromJson(Parse(LR"({"id": 7, "owner_id": 70, "name": "Acme", "domain": "acme.test",
                                          "intercom_id": "org-7"})"))
                     .GetCode());
    EXPECT_EQ(7, organization.GetId());
    EXPECT_EQ(70, organization.GetOwnerId());
    EXPECT_EQ(QelString("Acme"), organization.GetName());
    EXPECT_TRUE(organization.HasName());
    EXPECT_EQ(QelString("acme.test"), organization.GetDomain());
    EXPECT_EQ(QelString("org-7"), organization.GetIntercomId());
    EXPECT_FALSE(organization.GetOwner().HasEmail());
}

TEST(OrganizationJson, OwnerObjectWithEmailWinsOverOwnerId) {
    const QelOrganization organization(Parse(
        LR"({"id": 7, "owner_id": 70, "owner": {"id": 71, "email": "boss@acme.test", "role": "admin"}})"));
    EXPECT_EQ(71, organization.GetOwnerId());
    EXPECT_EQ(QelString("boss@acme.test"), organization.GetOwner().GetEmail());
    EXPECT_TRUE(organization.GetOwner().IsAdmin());
}

TEST(OrganizationJson, OwnerWithoutEmailFallsBackToOwnerId) {
    for (const wchar_t* text : {LR"({"owner_id": 70, "owner": {"id": 71}})", LR"({"owner_id": 70, "owner": null})",
                                LR"({"owner_id": 70, "owner": "x"})", LR"({"owner_id": 70})"}) {
        const QelOrganization organization(Parse(text));
        EXPECT_EQ(70, organization.GetOwnerId()) << QelString(text).GetUtf8();
        EXPECT_EQ(-1, organization.GetOwner().GetId()) << QelString(text).GetUtf8();
    }
    // A second read with an owner lacking an e-mail keeps the owner read before.
    QelOrganization organization(Parse(LR"({"owner": {"id": 71, "email": "boss@acme.test"}})"));
    organization.FromJson(Parse(LR"({"owner": {"id": 72}, "owner_id": 72})"));
    EXPECT_EQ(QelString("boss@acme.test"), organization.GetOwner().GetEmail());
    EXPECT_EQ(72, organization.GetOwnerId());
}

TEST(OrganizationJson, ResultIsThatOfTheIntercomIdRead) {
    QelOrganization organization;
    EXPECT_EQ(3, organization.FromJson(Parse(LR"({"id": 7, "owner_id": 70, "name": "Acme", "domain": "d"})"))
                     .GetCode());
    EXPECT_EQ(7, organization.GetId());
    EXPECT_EQ(QelString("Acme"), organization.GetName());
    EXPECT_EQ(QelString("d"), organization.GetDomain());

    QelOrganization bare;
    EXPECT_EQ(0, bare.FromJson(Parse(LR"({"intercom_id": "x"})")).GetCode());
    EXPECT_EQ(-1, bare.GetId());
    EXPECT_EQ(3, bare.FromJson(Parse(LR"({"intercom_id": 5})")).GetCode());
    EXPECT_EQ(QelString("x"), bare.GetIntercomId());
}

TEST(OrganizationJson, NonObjectIsRejected) {
    QelOrganization organization(Parse(LR"({"id": 7, "name": "Acme"})"));
    for (const wchar_t* text : {L"[]", L"null", L"1"}) {
        EXPECT_EQ(3, organization.FromJson(Parse(text)).GetCode());
        EXPECT_EQ(7, organization.GetId());
        EXPECT_EQ(QelString("Acme"), organization.GetName());
    }
}

TEST(OrganizationJson, ToJsonWritesFiveMembersInOrderWithoutTheOwner) {
    QelJsonDocument document;
    document.SetArray();  // the root is replaced whatever it was
    EXPECT_EQ(0, QelOrganization().ToJson(document).GetCode());
    EXPECT_EQ(QelString(LR"({"id":-1,"owner_id":-1,"name":"","domain":"","intercom_id":""})"),
              QelValueJson::ToString(document));

    const QelOrganization organization(Parse(
        LR"({"id": 7, "owner": {"id": 71, "email": "b@a"}, "name": "Acme \"Ltd\"", "domain": "a.test",
            "intercom_id": "o7"})"));
    organization.ToJson(document);
    EXPECT_EQ(QelString(LR"({"id":7,"owner_id":71,"name":"Acme \"Ltd\"","domain":"a.test","intercom_id":"o7"})"),
              QelValueJson::ToString(document));
}

TEST(OrganizationJson, FromJsonMemberCodes) {
    struct Case {
        const wchar_t* json;
        int code;
    };
    const Case cases[] = {
        {LR"([])", 5},
        {LR"(null)", 5},
        {LR"({})", 6},
        {LR"({"organization": null})", 3},
        {LR"({"organization": 4})", 3},
        {LR"({"organization": {"id": 9, "name": "N"}})", 0},
    };
    for (const Case& c : cases) {
        QelOrganization organization(Parse(LR"({"id": 1, "name": "Before"})"));
        EXPECT_EQ(c.code, QelOrganization::FromJsonMember(Parse(c.json), L"organization", organization).GetCode())
            << QelString(c.json).GetUtf8();
        EXPECT_EQ(c.code == 0 ? 9 : 1, organization.GetId()) << QelString(c.json).GetUtf8();
    }
}

TEST(OrganizationJson, ReadList) {
    const std::vector<QelOrganization> list = QelOrganization::ParseList(
        LR"({"organizations": [{"id": 1, "name": "A"}, 5, null, {"id": 2, "name": "B"}]})",
        QelOrganization::PluralKey());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(QelString("A"), list[0].GetName());
    EXPECT_EQ(2, list[1].GetId());

    for (const wchar_t* text : {LR"({"organizations": {"id": 1}})", LR"({"organizations": null})",
                                LR"([{"id": 1}])", L"", L"{"}) {
        EXPECT_TRUE(QelOrganization::ParseList(text, L"organizations").empty()) << QelString(text).GetUtf8();
    }
}

TEST(OrganizationJson, ResetAlsoResetsTheOwner) {
    QelOrganization organization(Parse(
        LR"({"id": 7, "name": "Acme", "domain": "d", "intercom_id": "i",
            "owner": {"id": 71, "email": "b@a", "first_name": "B"}})"));
    organization.Reset();
    EXPECT_EQ(-1, organization.GetId());
    EXPECT_EQ(-1, organization.GetOwnerId());
    EXPECT_FALSE(organization.HasName());
    EXPECT_TRUE(organization.GetDomain().empty());
    EXPECT_TRUE(organization.GetIntercomId().empty());
    EXPECT_EQ(-1, organization.GetOwner().GetId());
    EXPECT_TRUE(organization.GetOwner().GetFirstName().empty());
    EXPECT_EQ(QelString("b@a"), organization.GetOwner().GetEmail());  // QelUser::Reset keeps it
}

TEST(OrganizationJson, ResourceKeys) {
    EXPECT_EQ(QelString("organization"), QelOrganization::SingularKey());
    EXPECT_EQ(QelString("organizations"), QelOrganization::PluralKey());
    EXPECT_EQ(QelString("organization_id"), QelOrganization::IdKey());
}

}  // namespace
}  // namespace quelmarin
