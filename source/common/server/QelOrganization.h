#pragma once

#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelAppServerHttpMessage.h"
#include "common/server/QelUser.h"

namespace quelmarin {

// The organization a user of the web service belongs to. A plain value; the
// owner is read from answers but never written.
class QelOrganization {
public:
    QelOrganization() = default;
    // The defaults, then FromJson (whose result is dropped).
    explicit QelOrganization(const QelJsonValue& json);

    // 3 (nothing changed) when the value is no object; otherwise the code of
    // the "intercom_id" read (0 read, 3 missing or mistyped).
    QelError FromJson(const QelJsonValue& json);
    // Root becomes an object with "id", "owner_id", "name", "domain" and
    // "intercom_id", whatever their values. Always 0.
    QelError ToJson(QelJsonDocument& document) const;

    // 5 when json is no object, 6 when the member is missing, 3 when it is
    // null or no object; otherwise organization is rebuilt from it and 0.
    static QelError FromJsonMember(const QelJsonValue& json, const QelString& name,
                                   QelOrganization& organization);

    static std::vector<QelOrganization> ParseList(const QelString& answer, const QelString& key);
    static std::vector<QelOrganization> ReadList(const QelJsonValue& json, const QelString& key);

    // GET "me/organizations"; the performed message.
    static QelAppServerHttpMessage RequestList();
    // The current user's organizations; a failed request gives an empty list.
    static std::vector<QelOrganization> FetchList();
    // PATCH "me/current_organization" with {"organization_id": id}; an id of
    // 0 or less sends nothing and gives an empty message.
    static QelAppServerHttpMessage RequestSwitch(int organizationId);
    // Makes the organization the current one on the server and, on success,
    // in the program-wide state (with the organization the server answered).
    static QelError SwitchCurrent(const QelOrganization& organization);

    int GetId() const { return m_id; }
    int GetOwnerId() const { return m_ownerId; }
    QelString GetName() const { return m_name; }
    bool HasName() const { return !m_name.empty(); }
    QelString GetDomain() const { return m_domain; }
    QelUser GetOwner() const { return m_owner; }
    QelString GetIntercomId() const { return m_intercomId; }

    void Reset();

    static const QelString& SingularKey();
    static const QelString& PluralKey();
    static const QelString& IdKey();

private:
    int m_id = -1;
    int m_ownerId = -1;
    QelString m_name;
    QelString m_domain;
    QelUser m_owner;
    QelString m_intercomId;
};

}  // namespace quelmarin
