#pragma once

#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelAppServerHttpMessage.h"

namespace quelmarin {

// A user's right within the organization. Holds one int; the texts are the
// web service's ("user", "collaborator", "manager", "admin").
class QelUserRole {
public:
    enum Value : int {
        NONE = 0,
        USER = 1,
        COLLABORATOR = 2,
        MANAGER = 3,
        ADMIN = 4,
    };

    QelUserRole() = default;
    QelUserRole(int value) : m_value(value) {}  // implicit: "role = QelUserRole::ADMIN"
    explicit QelUserRole(const QelString& text) : m_value(FromString(text)) {}

    int GetValue() const { return m_value; }

    // Lower-cased exact match against the table; anything else (blanks too) gives NONE.
    static int FromString(const QelString& text);
    // Empty for NONE and for any number outside the table.
    static QelString ToString(int value);
    QelString ToString() const { return ToString(m_value); }

    bool IsSet() const { return m_value > NONE; }
    bool IsAboveUser() const { return m_value > USER; }
    bool IsAdmin() const { return m_value == ADMIN; }

    bool operator==(const QelUserRole& other) const { return m_value == other.m_value; }
    bool operator==(int value) const { return m_value == value; }
    bool operator!=(const QelUserRole& other) const { return m_value != other.m_value; }
    bool operator!=(int value) const { return m_value != value; }
    bool operator<(const QelUserRole& other) const { return m_value < other.m_value; }

private:
    int m_value = NONE;
};

// One account of the web service as the program knows it. A plain value.
// The password lives only in memory: it is never read from or written to JSON.
class QelUser {
public:
    QelUser() = default;
    // The defaults, then FromJson (whose result is dropped).
    explicit QelUser(const QelJsonValue& json);

    // Reads the members that are present and well-typed; the others keep their
    // fields. 3 (nothing changed) when the value is no object; otherwise 0.
    QelError FromJson(const QelJsonValue& json);
    // Writes every member but the password, then the current organization of
    // the program-wide state (when it has a name) as "organization". Always 0.
    QelError ToJson(QelJsonDocument& document) const;

    // The one way a single record is read from an answer: 5 when json is no
    // object, 6 when the member is missing, 3 when it is null or no object;
    // otherwise user is rebuilt from the member and the result is 0.
    static QelError FromJsonMember(const QelJsonValue& json, const QelString& name, QelUser& user);
    // The user FromJsonMember fills, or a default user when it fails.
    static QelUser GetFromJsonMember(const QelJsonValue& json, const QelString& name);
    // "organization_id" when present (0 when it is not an int), else the id of
    // an "organization" object, else 0.
    static int ReadOrganizationId(const QelJsonValue& json);

    // Lists: the non-null objects of the array member `key`, in order;
    // anything else gives an empty list.
    static std::vector<QelUser> ParseList(const QelString& answer, const QelString& key);
    static std::vector<QelUser> ReadList(const QelJsonValue& json, const QelString& key);

    // GET "users" with the current user's token; the performed message.
    static QelAppServerHttpMessage RequestList();
    // The users of that answer; a failed request gives an empty list.
    static std::vector<QelUser> FetchList();

    int GetId() const { return m_id; }
    int GetOrganizationId() const { return m_organizationId; }
    QelString GetEmail() const { return m_email; }
    bool HasEmail() const { return !m_email.empty(); }
    QelString GetPassword() const { return m_password; }
    void SetCredentials(const QelString& email, const QelString& password);
    QelString GetToken() const { return m_token; }
    void SetToken(const QelString& token) { m_token = token; }
    bool HasToken() const { return !m_token.empty(); }
    void ClearToken() { m_token.clear(); }
    QelString GetFirstName() const { return m_firstName; }
    QelString GetLastName() const { return m_lastName; }
    QelString GetPhoneNumber() const { return m_phoneNumber; }
    QelUserRole GetRole() const { return m_role; }
    QelString GetClient() const { return m_client; }
    QelString GetIntercomId() const { return m_intercomId; }
    QelString GetIntercomHmac() const { return m_intercomHmac; }
    bool IsActive() const { return m_active; }
    bool IsEmailVerified() const { return m_emailVerified; }
    bool IsPasswordResetRequired() const { return m_passwordResetRequired; }
    bool IsAdmin() const { return m_role.IsAdmin(); }
    bool IsAboveUser() const { return m_role.IsAboveUser(); }
    // A signed-in account of the maker's own e-mail domain.
    bool IsStaffAccount() const;

    // Forgets the account but keeps the e-mail (for the next login), the
    // client, the intercom HMAC and the three flags.
    void Reset();

    static const QelString& SingularKey();
    static const QelString& PluralKey();
    static const QelString& IdKey();

private:
    int m_id = -1;
    int m_organizationId = -1;
    QelString m_email;
    QelString m_password;
    QelString m_token;
    QelString m_firstName;
    QelString m_lastName;
    QelString m_phoneNumber;
    QelUserRole m_role;
    bool m_active = false;
    bool m_emailVerified = false;
    bool m_passwordResetRequired = false;
    QelString m_client;
    QelString m_intercomId;
    QelString m_intercomHmac;
};

}  // namespace quelmarin
