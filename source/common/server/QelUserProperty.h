#pragma once

#include <iostream>
#include <vector>

#include "common/files/QelJson.h"
#include "common/foundation/QelError.h"
#include "common/foundation/QelString.h"
#include "common/server/QelAppServerHttpMessage.h"

namespace quelmarin {

// One named text value that the web service keeps for the current user's
// account ("user_properties"): small facts client programs remember across
// machines. JSON form: {"name": key, "value": value}.
class QelUserProperty {
public:
    QelUserProperty() = default;
    QelUserProperty(const QelString& key, const QelString& value);
    // An empty property, then FromJson (whose result is dropped).
    explicit QelUserProperty(const QelJsonValue& json);

    bool IsValid() const { return !m_key.empty() && !m_value.empty(); }
    QelString GetKey() const { return m_key; }
    QelString GetValue() const { return m_value; }

    // 3 (nothing changed) for a value that is no object; otherwise "name" and
    // "value" are read and the result is that of the "value" read.
    QelError FromJson(const QelJsonValue& json);
    // Root made an object when it is none; "name" and "value" appended.
    QelError ToJson(QelJsonDocument& document) const;

    // ----- Web service (current environment, current user's token) -----
    // A failed transfer's error line goes to standard output, or to the
    // stream given (callers that write nothing to the host's output give
    // their own).
    // GET "user_properties/<key>", member "user_property"; empty on any failure.
    static QelUserProperty Fetch(const QelString& key);
    // GET "user_properties", member "user_properties"; empty on any failure.
    static std::vector<QelUserProperty> FetchList(std::ostream& out = std::cout);
    static QelError Create(const QelUserProperty& property, std::ostream& out = std::cout);
    // POST "user_properties"; on success the list becomes what the service
    // answered. 1 with the answer as message on an error answer or a failed
    // transfer (empty answer); the list is then unchanged.
    static QelError CreateList(std::vector<QelUserProperty>& properties, std::ostream& out = std::cout);
    // PATCH "user_properties/<key>" with {"value": ...}. 0 when the service
    // answers with a 2xx status and no error answer (also without a body); 1
    // with the answer as message on an error answer or an error status with
    // a body, 1 naming the status for any other status; the transfer's code
    // on a failed transfer; 3, and nothing sent, for the key "." or "..".
    static QelError Update(const QelUserProperty& property);
    // DELETE "user_properties/<key>"; results as Update.
    static QelError Delete(const QelString& key);

    // The performed requests. Keys are percent-encoded into the path; an
    // empty key addresses "user_properties" itself. For the key "." or ".."
    // nothing is sent and the message is a default one.
    static QelAppServerHttpMessage RequestList(const QelString& key, std::ostream& out = std::cout);
    static QelAppServerHttpMessage RequestDelete(const QelString& key);
    static QelAppServerHttpMessage RequestCreate(const std::vector<QelUserProperty>& properties,
                                                 std::ostream& out = std::cout);
    static QelAppServerHttpMessage RequestUpdate(const QelUserProperty& property);

    // ----- Answers -----
    // The property under the object member `name` of the answer; an empty
    // property when the answer is no object or the member is missing or no object.
    static QelUserProperty FromAnswerMember(const QelString& answer, const QelString& name);
    // The non-null objects of the array member `name`, in order; else empty.
    static std::vector<QelUserProperty> FromAnswerList(const QelString& answer, const QelString& name);
    // Adds the array of the properties' objects under `name`. Always 0.
    static QelError ToJsonList(QelJsonDocument& document, const QelString& name,
                               const std::vector<QelUserProperty>& properties);

    // Path of the resource, or of one property: "user_properties/" and the
    // key percent-encoded.
    static QelString PathOf(const QelString& key);

private:
    QelString m_key;
    QelString m_value;
};

}  // namespace quelmarin
