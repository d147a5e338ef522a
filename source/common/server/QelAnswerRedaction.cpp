#include "common/server/QelAnswerRedaction.h"

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"

namespace quelmarin {

namespace {

const wchar_t* const HIDDEN = L"[hidden]";

bool IsSecretName(const QelString& name) {
    const QelString lower = name.MakeLower();
    return lower == QelSharedConstants::KEY_AUTHENTICATION_TOKEN || lower == L"password" ||
           lower == L"password_confirmation" || lower == L"token";
}

// Replaces the string values of secret members below value; true when one was found.
bool HideSecretMembers(QelJsonValue& value, QelJsonAllocator& allocator) {
    bool found = false;
    if (value.IsObject()) {
        for (auto& member : value.GetObject()) {
            if (member.value.IsString() && IsSecretName(QelString(member.name.GetString()))) {
                member.value.SetString(HIDDEN, allocator);
                found = true;
            } else {
                found = HideSecretMembers(member.value, allocator) || found;
            }
        }
    } else if (value.IsArray()) {
        for (auto& element : value.GetArray()) {
            found = HideSecretMembers(element, allocator) || found;
        }
    }
    return found;
}

}  // namespace

QelString RedactAnswer(const QelString& answer, const std::vector<QelString>& secrets) {
    QelString text = answer;
    QelJsonDocument document;
    if (QelJsonParse(document, text) && HideSecretMembers(document, document.GetAllocator())) {
        text = QelValueJson::ToString(document);
    }
    for (const QelString& secret : secrets) {
        if (!secret.empty()) {
            text = text.ReplaceAll(secret, HIDDEN);
        }
    }
    return text;
}

}  // namespace quelmarin
