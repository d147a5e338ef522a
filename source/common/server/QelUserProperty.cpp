#include "common/server/QelUserProperty.h"

#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

namespace K = QelSharedConstants;

namespace {

const wchar_t* const RESOURCE = L"user_properties";

const QelJsonValue* FindMember(const QelJsonValue& object, const QelString& name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto member = object.FindMember(name.c_str());
    return member == object.MemberEnd() ? nullptr : &member->value;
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
    if (!document.IsObject()) {
        return QelUserProperty();
    }
    const QelJsonValue* member = FindMember(document, name);
    if (member == nullptr || !member->IsObject()) {
        return QelUserProperty();
    }
    return QelUserProperty(*member);
}

std::vector<QelUserProperty> QelUserProperty::FromAnswerList(const QelString& answer,
                                                             const QelString& name) {
    std::vector<QelUserProperty> properties;
    QelJsonDocument document;
    QelJsonParse(document, answer);
    const QelJsonValue* array = FindMember(document, name);
    if (array == nullptr || !array->IsArray()) {
        return properties;
    }
    for (const QelJsonValue& element : array->GetArray()) {
        if (element.IsObject()) {
            properties.emplace_back(element);
        }
    }
    return properties;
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
    QelString path(RESOURCE);
    if (!key.empty()) {
        // Keys are free text: encoded, a "/" or "?" in one cannot reach
        // another resource or add a query.
        path += K::SLASH_W;
        path += key.UrlEncode();
    }
    return path;
}

}  // namespace quelmarin
