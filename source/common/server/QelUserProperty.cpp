#include "common/server/QelUserProperty.h"

#include <iostream>

#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/server/QelAppServerHttpMessage.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const wchar_t* const RESOURCE = L"user_properties";

// Builds and performs one request; sent receives the transfer's result, out
// its error line (standard output unless the caller gives another).
QelAppServerHttpMessage Perform(const QelServerHttpMethod& method, const QelString& path,
                                const QelString& body, QelError& sent, std::ostream& out = std::cout) {
    QelAppServerHttpMessage message(method, path, body, QelServerHttpContentType::JSON);
    sent = message.Send(false, out);
    return message;
}

// An error answer as a QelError message, without any secret it may echo.
QelError AnswerError(const QelAppServerHttpMessage& message) {
    return QelError(QelErrorCode::GENERAL_ERROR, message.Redact(message.GetResponse()));
}

// Update and Delete: an error answer gives 1 with the answer. Only a 2xx
// status is a success, with or without a body (204); any other status is a
// failure whatever the body: 1 with the answer when there is one, else with
// the send's message naming the status. A request that got no answer at all
// (a failed transfer, or one refused before sending) gives the send's code.
QelError ResultOf(const QelAppServerHttpMessage& message, const QelError& sent) {
    if (message.HasError()) {
        return AnswerError(message);
    }
    const long status = message.GetResponseCode();
    if (QelServerHttpMessage::IsSuccessStatus(status)) {
        return QelErrorCode::NO_ERROR;
    }
    if (status != 0 && !message.GetResponse().empty()) {
        return AnswerError(message);
    }
    return sent.IsError() ? sent : QelError(QelErrorCode::GENERAL_ERROR);
}

// A key names one property in the path: an empty key addresses the resource
// itself, and "." and ".." would address it or the one above. Reading may
// address the whole list; a change or a delete only ever one property.
bool IsReadableKey(const QelString& key) {
    return key.empty() || !QelAppServerHttpMessage::CheckPathSegment(key).IsError();
}
bool IsChangeableKey(const QelString& key) { return !QelAppServerHttpMessage::CheckPathSegment(key).IsError(); }

QelString UpdateBody(const QelUserProperty& property) {
    QelJsonDocument document;
    QelValueJson::AddMemberString(document, K::KEY_VALUE, property.GetValue());
    return QelValueJson::ToString(document);
}

QelString CreateBody(const std::vector<QelUserProperty>& properties) {
    QelJsonDocument document;
    QelUserProperty::ToJsonList(document, RESOURCE, properties);
    return QelValueJson::ToString(document);
}

}  // namespace

QelUserProperty::QelUserProperty(const QelString& key, const QelString& value)
    : m_key(key), m_value(value) {}

QelUserProperty::QelUserProperty(const QelJsonValue& json) {
    FromJson(json);
}

QelError QelUserProperty::FromJson(const QelJsonValue& json) {
    if (!json.IsObject()) {
        return QelErrorCode::BAD_INPUTS;
    }
    // Only the value decides the result: a property without a usable name
    // still carries its value.
    QelValueJson::GetValueString(json, K::KEY_NAME, m_key);
    return QelValueJson::GetValueString(json, K::KEY_VALUE, m_value);
}

QelError QelUserProperty::ToJson(QelJsonDocument& document) const {
    QelValueJson::AddMemberString(document, K::KEY_NAME, m_key);
    return QelValueJson::AddMemberString(document, K::KEY_VALUE, m_value);
}

QelUserProperty QelUserProperty::FromAnswerMember(const QelString& answer, const QelString& name) {
    QelJsonDocument document;
    QelJsonParse(document, answer);
    QelUserProperty property;
    QelValueJson::ReadObjectMember(document, name, property);  // a failure leaves it empty
    return property;
}

std::vector<QelUserProperty> QelUserProperty::FromAnswerList(const QelString& answer,
                                                             const QelString& name) {
    QelJsonDocument document;
    QelJsonParse(document, answer);
    return QelValueJson::ReadObjectArray<QelUserProperty>(document, name);
}

QelError QelUserProperty::ToJsonList(QelJsonDocument& document, const QelString& name,
                                     const std::vector<QelUserProperty>& properties) {
    if (!document.IsObject()) {
        document.SetObject();
    }
    QelJsonAllocator& allocator = document.GetAllocator();
    QelJsonValue array(rapidjson::kArrayType);
    for (const QelUserProperty& property : properties) {
        QelJsonDocument object;
        object.SetObject();
        property.ToJson(object);
        array.PushBack(QelJsonValue(object, allocator), allocator);
    }
    document.AddMember(QelValueJson::MakeString(name, allocator), array, allocator);
    return QelErrorCode::NO_ERROR;
}

QelString QelUserProperty::PathOf(const QelString& key) {
    // Keys are free text: encoded, a "/" or "?" in one cannot reach another
    // resource or add a query.
    return key.empty() ? QelString(RESOURCE) : QelAppServerHttpMessage::PathWithKey(RESOURCE, key);
}

// ----- Web service -----------------------------------------------------------

QelAppServerHttpMessage QelUserProperty::RequestList(const QelString& key, std::ostream& out) {
    if (!IsReadableKey(key)) return QelAppServerHttpMessage();
    QelError sent;
    return Perform(QelServerHttpMethod::GET, PathOf(key), QelString(), sent, out);
}

QelAppServerHttpMessage QelUserProperty::RequestDelete(const QelString& key) {
    if (!IsChangeableKey(key)) return QelAppServerHttpMessage();
    QelError sent;
    return Perform(QelServerHttpMethod::DELETE, PathOf(key), QelString(), sent);
}

QelAppServerHttpMessage QelUserProperty::RequestCreate(const std::vector<QelUserProperty>& properties,
                                                       std::ostream& out) {
    QelError sent;
    return Perform(QelServerHttpMethod::POST, PathOf(QelString()), CreateBody(properties), sent, out);
}

QelAppServerHttpMessage QelUserProperty::RequestUpdate(const QelUserProperty& property) {
    if (!IsChangeableKey(property.GetKey())) return QelAppServerHttpMessage();
    QelError sent;
    return Perform(QelServerHttpMethod::PATCH, PathOf(property.GetKey()), UpdateBody(property), sent);
}

QelUserProperty QelUserProperty::Fetch(const QelString& key) {
    return FromAnswerMember(RequestList(key).GetResponse(), L"user_property");
}

std::vector<QelUserProperty> QelUserProperty::FetchList(std::ostream& out) {
    return FromAnswerList(RequestList(QelString(), out).GetResponse(), RESOURCE);
}

QelError QelUserProperty::Create(const QelUserProperty& property, std::ostream& out) {
    std::vector<QelUserProperty> properties{property};
    return CreateList(properties, out);
}

QelError QelUserProperty::CreateList(std::vector<QelUserProperty>& properties, std::ostream& out) {
    const QelAppServerHttpMessage message = RequestCreate(properties, out);
    // Only a 2xx answer says what was created; an error status is a failure
    // whatever its body holds.
    const long status = message.GetResponseCode();
    if (message.HasError() || (status != 0 && !QelServerHttpMessage::IsSuccessStatus(status))) {
        return AnswerError(message);
    }
    const QelString answer = message.GetResponse();
    QelJsonDocument document;
    QelJsonParse(document, answer);
    if (!document.IsObject()) {
        // Only an empty answer gets here (a failed transfer): anything else
        // that is no object is an error answer above.
        return QelError(QelErrorCode::GENERAL_ERROR, message.Redact(answer));
    }
    const QelJsonValue* created = QelValueJson::FindMember(document, RESOURCE);
    if (created != nullptr && created->IsArray()) {
        properties = FromAnswerList(answer, RESOURCE);
    }
    return QelErrorCode::NO_ERROR;
}

QelError QelUserProperty::Update(const QelUserProperty& property) {
    if (!IsChangeableKey(property.GetKey())) return QelAppServerHttpMessage::CheckPathSegment(property.GetKey());
    QelError sent;
    const QelAppServerHttpMessage message =
        Perform(QelServerHttpMethod::PATCH, PathOf(property.GetKey()), UpdateBody(property), sent);
    return ResultOf(message, sent);
}

QelError QelUserProperty::Delete(const QelString& key) {
    if (!IsChangeableKey(key)) return QelAppServerHttpMessage::CheckPathSegment(key);
    QelError sent;
    const QelAppServerHttpMessage message = Perform(QelServerHttpMethod::DELETE, PathOf(key), QelString(), sent);
    return ResultOf(message, sent);
}

}  // namespace quelmarin
