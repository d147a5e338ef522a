// QelUser and QelUserRole: reading users from the web service's JSON objects,
// the single-record and list conventions, Reset and the role texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files/QelJson.h"
#include "common/server/QelUser.h"

namespace quelmarin {
namespace {

// Parses the text into a JSON document. A parse failure is only a non-fatal expectation that
// prints the text as UTF-8, so the document is still returned and the case carries on.
QelJsonDocument Parse(const std::wstring& text) {
    QelJsonDocument document;
    EXPECT_TRUE(QelJsonParse(document, text)) << QelString(text).GetUtf8();
    return document;
}

// Builds a user with the constructor that reads a parsed document, so each case starts from a
// default user filled by that document.
QelUser UserFrom(const std::wstring& text) {
    return QelUser(Parse(text));
}

// Every member is present, and every getter reflects its member except the password. Role
// "manager" makes IsAboveUser true and IsAdmin false.
TEST(UserJson, FullObjectFillsEveryFieldButThePassword) {
    const QelUser user = UserFrom(
        LR"({"id": 12, "organization_id": 3, "email": "ada@example.com", "password": "secret",
            "authentication_token": "tok-1", "first_name": "Ada", "last_name": "Lovelace",
            "phone_number": "+1 555", "role": "manager", "active_flag": true,
            "email_verified": true, "password_reset_required": true, "client": "app",
            "intercom_id": "ic-9", "intercom_hmac": "h4c"})");
    EXPECT_EQ(12, user.GetId());
    EXPECT_EQ(3, user.GetOrganizationId());
    EXPECT_EQ(QelString("ada@example.com"), user.GetEmail());
    // A "password" member is not taken over. The password is set only through SetCredentials, as
    // CredentialsAndToken and ResetKeepsEmailClientHmacAndFlags show.
    EXPECT_TRUE(user.GetPassword().empty());
    EXPECT_EQ(QelString("tok-1"), user.GetToken());
    EXPECT_EQ(QelString("Ada"), user.GetFirstName());
    EXPECT_EQ(QelString("Lovelace"), user.GetLastName());
    EXPECT_EQ(QelString("+1 555"), user.GetPhoneNumber());
    EXPECT_EQ(QelUserRole::MANAGER, user.GetRole().GetValue());
    EXPECT_TRUE(user.IsActive());
    EXPECT_TRUE(user.IsEmailVerified());
    EXPECT_TRUE(user.IsPasswordResetRequired());
    EXPECT_EQ(QelString("app"), user.GetClient());
    EXPECT_EQ(QelString("ic-9"), user.GetIntercomId());
    EXPECT_EQ(QelString("h4c"), user.GetIntercomHmac());
    EXPECT_TRUE(user.IsAboveUser());
    EXPECT_FALSE(user.IsAdmin());
}

// A default user has -1 for both ids. Later cases use -1 to mean "never read", which is distinct
// from the 0 that ReadOrganizationId can give.
TEST(UserJson, DefaultUser) {
    const QelUser user;
    EXPECT_EQ(-1, user.GetId());
    EXPECT_EQ(-1, user.GetOrganizationId());
    EXPECT_FALSE(user.HasEmail());
    EXPECT_FALSE(user.HasToken());
    EXPECT_FALSE(user.GetRole().IsSet());
    EXPECT_FALSE(user.IsActive());
}

// FromJson on a user that is already filled. A member that is null or has the wrong type leaves
// its field alone: text "7" for the id, a null email, a numeric first_name and "yes" for the flag.
// Only the well-typed last_name is taken, and the call still returns code 0.
TEST(UserJson, MissingOrMistypedMembersKeepTheirFields) {
    QelUser user = UserFrom(LR"({"id": 4, "email": "a@b.c", "first_name": "A", "active_flag": true,
                                  "role": "admin", "authentication_token": "t"})");
    // Second answer with a subset, some of the wrong type.
    EXPECT_EQ(0, user.FromJson(Parse(LR"({"id": "7", "email": null, "first_name": 5,
                                          "active_flag": "yes", "last_name": "B"})"))
                     .GetCode());
    EXPECT_EQ(4, user.GetId());
    EXPECT_EQ(QelString("a@b.c"), user.GetEmail());
    EXPECT_EQ(QelString("A"), user.GetFirstName());
    EXPECT_EQ(QelString("B"), user.GetLastName());
    EXPECT_TRUE(user.IsActive());
    EXPECT_TRUE(user.IsAdmin());  // no "role": the role stays
    EXPECT_EQ(QelString("t"), user.GetToken());
    // The organization id is always assigned: neither form present gives 0.
    EXPECT_EQ(0, user.GetOrganizationId());
}

// Any JSON that is not an object makes FromJson return code 3 and leaves the user alone. The
// organization id stays 4 here, where MissingOrMistypedMembersKeepTheirFields dropped it to 0,
// which shows that no member is read at all.
TEST(UserJson, NonObjectIsRejectedAndChangesNothing) {
    QelUser user = UserFrom(LR"({"id": 4, "email": "a@b.c", "organization_id": 4})");
    for (const wchar_t* text : {L"[1, 2]", L"null", L"\"x\"", L"5"}) {
        EXPECT_EQ(3, user.FromJson(Parse(text)).GetCode()) << QelString(text).GetUtf8();
        EXPECT_EQ(4, user.GetId());
        EXPECT_EQ(QelString("a@b.c"), user.GetEmail());
        EXPECT_EQ(4, user.GetOrganizationId());  // untouched, not re-read
    }
}

// How the organization id is derived, checked through both the static reader and construction. A
// flat "organization_id": 5 beats a nested id of 7. A flat key that is null or text gives 0 even
// when a nested id exists. A nested object without "id" gives -1. A null or array "organization",
// or neither form, gives 0.
TEST(UserJson, OrganizationIdForms) {
    struct Case {
        const wchar_t* json;
        int expected;
    };
    const Case cases[] = {
        {LR"({"organization_id": 5})", 5},
        {LR"({"organization": {"id": 7, "name": "X"}})", 7},
        {LR"({"organization_id": 5, "organization": {"id": 7}})", 5},
        {LR"({"organization_id": null, "organization": {"id": 7}})", 0},
        {LR"({"organization_id": "12"})", 0},
        {LR"({"organization": {"name": "no id"}})", -1},
        {LR"({"organization": null})", 0},
        {LR"({"organization": [1]})", 0},
        {LR"({})", 0},
    };
    for (const Case& c : cases) {
        const QelJsonDocument document = Parse(c.json);
        EXPECT_EQ(c.expected, QelUser::ReadOrganizationId(document)) << QelString(c.json).GetUtf8();
        EXPECT_EQ(c.expected, QelUser(document).GetOrganizationId()) << QelString(c.json).GetUtf8();
    }
}

// Both members accept text or an integer, and an integer becomes its decimal text ("5551234",
// "-42"). A value as large as 9999999999 gives empty text, as do booleans, fractions and null.
TEST(UserJson, PhoneNumberAndIntercomIdForms) {
    struct Case {
        const wchar_t* json;
        const char* phone;
        const char* intercom;
    };
    const Case cases[] = {
        {LR"({"phone_number": "0711", "intercom_id": "abc"})", "0711", "abc"},
        {LR"({"phone_number": 5551234, "intercom_id": 98765})", "5551234", "98765"},
        {LR"({"phone_number": -42})", "-42", ""},
        {LR"({"phone_number": 9999999999, "intercom_id": 9999999999})", "", ""},
        {LR"({"phone_number": true, "intercom_id": false})", "", ""},
        {LR"({"phone_number": 55.5, "intercom_id": 1.5})", "", ""},
        {LR"({"phone_number": null, "intercom_id": null})", "", ""},
    };
    for (const Case& c : cases) {
        const QelUser user = UserFrom(c.json);
        EXPECT_EQ(QelString(c.phone), user.GetPhoneNumber()) << QelString(c.json).GetUtf8();
        EXPECT_EQ(QelString(c.intercom), user.GetIntercomId()) << QelString(c.json).GetUtf8();
    }
}

// Role texts match regardless of case but otherwise exactly. A leading space, an unknown word or
// empty text gives NONE, which overwrites the earlier admin role. A numeric or missing "role"
// keeps that role.
TEST(UserJson, RoleTexts) {
    struct Case {
        const wchar_t* json;
        int expected;
    };
    const Case cases[] = {
        {LR"({"role": "aDMiN"})", QelUserRole::ADMIN},
        {LR"({"role": "USER"})", QelUserRole::USER},
        {LR"({"role": "Collaborator"})", QelUserRole::COLLABORATOR},
        {LR"({"role": "manager"})", QelUserRole::MANAGER},
        {LR"({"role": " admin"})", QelUserRole::NONE},
        {LR"({"role": "owner"})", QelUserRole::NONE},
        {LR"({"role": ""})", QelUserRole::NONE},
        {LR"({"role": 4})", QelUserRole::ADMIN},   // mistyped: the role stays
        {LR"({})", QelUserRole::ADMIN},            // missing: the role stays
    };
    for (const Case& c : cases) {
        // A fresh admin user for each case, so one case's result cannot carry into the next.
        QelUser user = UserFrom(LR"({"role": "admin"})");
        user.FromJson(Parse(c.json));
        EXPECT_EQ(c.expected, user.GetRole().GetValue()) << QelString(c.json).GetUtf8();
    }
}

// Codes from FromJsonMember: 5 when the document is not an object (an array or null), 6 when the
// object lacks the member, 3 when the member is not an object (the code FromJson gives for a
// non-object), and 0 on success.
TEST(UserJson, FromJsonMemberCodes) {
    struct Case {
        const wchar_t* json;
        int code;
    };
    const Case cases[] = {
        {LR"([{"id": 1}])", 5},
        {LR"(null)", 5},
        {LR"({"other": {"id": 1}})", 6},
        {LR"({"user": null})", 3},
        {LR"({"user": [1]})", 3},
        {LR"({"user": "x"})", 3},
        {LR"({"user": {"id": 8, "email": "m@n.o"}})", 0},
    };
    for (const Case& c : cases) {
        QelUser user = UserFrom(LR"({"id": 99, "email": "before@x.y"})");
        const QelJsonDocument document = Parse(c.json);
        EXPECT_EQ(c.code, QelUser::FromJsonMember(document, L"user", user).GetCode())
            << QelString(c.json).GetUtf8();
        // On failure the passed user keeps id 99 and GetFromJsonMember yields a default user with
        // id -1. On success both give the member's id 8.
        if (c.code == 0) {
            EXPECT_EQ(8, user.GetId());
            EXPECT_EQ(QelString("m@n.o"), user.GetEmail());
            EXPECT_EQ(8, QelUser::GetFromJsonMember(document, L"user").GetId());
        } else {
            EXPECT_EQ(99, user.GetId());
            EXPECT_EQ(-1, QelUser::GetFromJsonMember(document, L"user").GetId());
        }
    }
}

TEST(UserJson, FromJsonMemberReplacesTheWholeUser) {
    // The member is read into a fresh user, not over the old one.
    QelUser user = UserFrom(LR"({"id": 99, "first_name": "Old", "role": "admin"})");
    // Unlike FromJson, the old first name and role are gone even though the member names neither.
    ASSERT_EQ(0, QelUser::FromJsonMember(Parse(LR"({"user": {"id": 1}})"), L"user", user).GetCode());
    EXPECT_EQ(1, user.GetId());
    EXPECT_TRUE(user.GetFirstName().empty());
    EXPECT_FALSE(user.GetRole().IsSet());
}

// The array under the given key becomes one user per object element, in order. Null, numbers,
// texts and nested arrays are skipped, so users[1] is the second object, with email "b@x".
TEST(UserJson, ReadListSkipsNonObjects) {
    const std::vector<QelUser> users = QelUser::ParseList(
        LR"({"users": [{"id": 1, "email": "a@x"}, null, 3, "s", [], {"id": 2, "email": "b@x"}]})",
        QelUser::PluralKey());
    ASSERT_EQ(2u, users.size());
    EXPECT_EQ(1, users[0].GetId());
    EXPECT_EQ(QelString("b@x"), users[1].GetEmail());

    // Every answer other than an object with a non-empty array under the key gives an empty list.
    // This covers an object or null member, another key, a top-level array, and empty or
    // unparsable text. Those texts go straight to ParseList, not through the Parse helper, so they
    // raise no parse expectation.
    for (const wchar_t* text : {LR"({"users": {"id": 1}})", LR"({"users": null})", LR"({"people": []})",
                                LR"([{"id": 1}])", L"", L"not json", LR"({"users": []})"}) {
        EXPECT_TRUE(QelUser::ParseList(text, L"users").empty()) << QelString(text).GetUtf8();
    }
}

// Reset clears the identity: both ids go back to -1, and the password, names, phone, intercom id,
// token and role are cleared. It keeps the email, client, intercom HMAC and the three flags.
TEST(UserJson, ResetKeepsEmailClientHmacAndFlags) {
    QelUser user = UserFrom(
        LR"({"id": 12, "organization_id": 3, "email": "ada@example.com", "authentication_token": "t",
            "first_name": "Ada", "last_name": "L", "phone_number": "1", "role": "admin",
            "active_flag": true, "email_verified": true, "password_reset_required": true,
            "client": "app", "intercom_id": "i", "intercom_hmac": "h"})");
    // A password is set here because the JSON's password is ignored; without it, the check that
    // Reset clears the password would prove nothing.
    user.SetCredentials(L"ada@example.com", L"pw");
    user.Reset();
    EXPECT_EQ(-1, user.GetId());
    EXPECT_EQ(-1, user.GetOrganizationId());
    EXPECT_TRUE(user.GetPassword().empty());
    EXPECT_TRUE(user.GetFirstName().empty());
    EXPECT_TRUE(user.GetLastName().empty());
    EXPECT_TRUE(user.GetPhoneNumber().empty());
    EXPECT_TRUE(user.GetIntercomId().empty());
    EXPECT_FALSE(user.HasToken());
    EXPECT_FALSE(user.GetRole().IsSet());
    EXPECT_EQ(QelString("ada@example.com"), user.GetEmail());
    EXPECT_EQ(QelString("app"), user.GetClient());
    EXPECT_EQ(QelString("h"), user.GetIntercomHmac());
    EXPECT_TRUE(user.IsActive());
    EXPECT_TRUE(user.IsEmailVerified());
    EXPECT_TRUE(user.IsPasswordResetRequired());
}

// SetCredentials fills both the email and the password. ClearToken removes only the token, and the
// email survives.
TEST(UserJson, CredentialsAndToken) {
    QelUser user;
    user.SetCredentials(L"a@b.c", L"pw");
    EXPECT_EQ(QelString("pw"), user.GetPassword());
    EXPECT_TRUE(user.HasEmail());
    user.SetToken(L"tok");
    EXPECT_TRUE(user.HasToken());
    user.ClearToken();
    EXPECT_FALSE(user.HasToken());
    EXPECT_EQ(QelString("a@b.c"), user.GetEmail());
}

// A staff account needs both an email ending in the first domain and a token. The same domain
// followed by ".org" fails, so the domain must end the address.
TEST(UserJson, StaffAccountNeedsTheMakersDomainAndAToken) {
    QelUser user;
    user.SetCredentials(L"ops@quelmarin.example", L"");
    EXPECT_FALSE(user.IsStaffAccount());
    user.SetToken(L"t");
    EXPECT_TRUE(user.IsStaffAccount());
    user.SetCredentials(L"ops@quelmarin.example.org", L"");
    EXPECT_FALSE(user.IsStaffAccount());
    user.SetCredentials(L"ops@other.example", L"");
    EXPECT_FALSE(user.IsStaffAccount());
}

// The member names for one user, a list of users (the one ParseList uses in
// ReadListSkipsNonObjects) and a user id.
TEST(UserJson, ResourceKeys) {
    EXPECT_EQ(QelString("user"), QelUser::SingularKey());
    EXPECT_EQ(QelString("users"), QelUser::PluralKey());
    EXPECT_EQ(QelString("user_id"), QelUser::IdKey());
}

// Values 1 to 4 map to "user", "collaborator", "manager" and "admin". Values 0, 5 and -1 all give
// empty text rather than failing. This numeric order drives operator< and IsAboveUser, which is
// true from COLLABORATOR upward.
TEST(UserRole, TextsAndOrder) {
    const char* const texts[] = {"", "user", "collaborator", "manager", "admin", ""};
    for (int value = 0; value <= 5; ++value) {
        EXPECT_EQ(QelString(texts[value]), QelUserRole::ToString(value)) << value;
        EXPECT_EQ(QelString(texts[value]), QelUserRole(value).ToString()) << value;
    }
    EXPECT_TRUE(QelUserRole::ToString(-1).empty());
    EXPECT_EQ(QelUserRole::COLLABORATOR, QelUserRole::FromString(L"COLLABORATOR"));
    // FromString ignores case but does not trim, so a trailing space gives NONE.
    EXPECT_EQ(QelUserRole::NONE, QelUserRole::FromString(L"user "));

    const QelUserRole admin(L"Admin");
    EXPECT_TRUE(admin == QelUserRole::ADMIN);
    // The text "Admin", the value 4 and ADMIN all compare equal.
    EXPECT_TRUE(admin == QelUserRole(4));
    EXPECT_TRUE(admin != QelUserRole::USER);
    EXPECT_TRUE(QelUserRole(QelUserRole::USER) < admin);
    EXPECT_FALSE(QelUserRole().IsSet());
    EXPECT_FALSE(QelUserRole(QelUserRole::USER).IsAboveUser());
    EXPECT_TRUE(QelUserRole(QelUserRole::COLLABORATOR).IsAboveUser());
    EXPECT_TRUE(admin.IsAdmin());
}

}  // namespace
}  // namespace quelmarin
