#include "common/server/QelAnswerRedaction.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <utility>

#include "common/files/QelJson.h"
#include "common/files/QelValueJson.h"
#include "common/foundation/QelSharedConstants.h"
#include "common/foundation/QelStringUtil.h"
#include "common/server/QelBase64.h"

namespace quelmarin {

namespace {

const wchar_t* const HIDDEN = L"[hidden]";
const wchar_t* const BASIC_SCHEME = L"basic";

bool IsSecretName(const std::wstring& name) {
    const QelString lower = QelString(name).MakeLower();
    return lower == QelSharedConstants::KEY_AUTHENTICATION_TOKEN || lower == L"password" ||
           lower == L"password_confirmation" || lower == L"token";
}

// Calls visit for every value of the tree, parents before children, with
// the name of the member that holds it (null for the root and for array
// elements). The walk keeps its own stack: a deeply nested answer cannot
// exhaust the host's.
void ForEachValue(QelJsonValue& root, const std::function<void(QelJsonValue& value, QelJsonValue* name)>& visit) {
    std::vector<std::pair<QelJsonValue*, QelJsonValue*>> pending{{&root, nullptr}};
    while (!pending.empty()) {
        const std::pair<QelJsonValue*, QelJsonValue*> next = pending.back();
        pending.pop_back();
        QelJsonValue& value = *next.first;
        visit(value, next.second);
        if (value.IsObject()) {
            for (auto& member : value.GetObject()) pending.emplace_back(&member.value, &member.name);
        } else if (value.IsArray()) {
            for (auto& element : value.GetArray()) pending.emplace_back(&element, nullptr);
        }
    }
}

bool IsSecretMember(const QelJsonValue& value, const QelJsonValue* name) {
    return value.IsString() && name != nullptr && name->IsString() &&
           IsSecretName(std::wstring(name->GetString(), name->GetStringLength()));
}

void AddUnique(std::vector<std::wstring>& list, const std::wstring& text) {
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

const wchar_t* HexDigits(bool upper) { return upper ? L"0123456789ABCDEF" : L"0123456789abcdef"; }

std::wstring UnicodeEscape(unsigned value, bool upper) {
    const wchar_t* hex = HexDigits(upper);
    std::wstring text = L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) text += hex[(value >> shift) & 0xF];
    return text;
}

// The text as it stands inside a JSON string. Writers differ in what they
// escape beyond quotes, backslashes and control characters: a solidus,
// the HTML characters < > &, and everything beyond ASCII.
std::wstring JsonEscaped(const std::wstring& text, bool solidus, bool html, bool ascii, bool upperHex) {
    std::wstring escaped;
    for (wchar_t c : text) {
        const unsigned code = static_cast<unsigned>(c);
        switch (c) {
            case L'"': escaped += L"\\\""; continue;
            case L'\\': escaped += L"\\\\"; continue;
            case L'\b': escaped += L"\\b"; continue;
            case L'\f': escaped += L"\\f"; continue;
            case L'\n': escaped += L"\\n"; continue;
            case L'\r': escaped += L"\\r"; continue;
            case L'\t': escaped += L"\\t"; continue;
            default: break;
        }
        if (c == L'/' && solidus) {
            escaped += L"\\/";
        } else if (code < 0x20 || (html && (c == L'<' || c == L'>' || c == L'&'))) {
            escaped += UnicodeEscape(code, upperHex);
        } else if (ascii && code > 0x7F) {
            if (code > 0xFFFF) {
                const unsigned offset = code - 0x10000;
                escaped += UnicodeEscape(0xD800 + (offset >> 10), upperHex);
                escaped += UnicodeEscape(0xDC00 + (offset & 0x3FF), upperHex);
            } else {
                escaped += UnicodeEscape(code, upperHex);
            }
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The UTF-8 bytes percent-encoded: every byte outside the unreserved
// characters, or with a blank written as "+" (form encoding).
std::wstring PercentEncoded(const std::string& utf8, bool upperHex, bool plusForBlank) {
    const wchar_t* hex = HexDigits(upperHex);
    std::wstring text;
    for (char byte : utf8) {
        const unsigned char b = static_cast<unsigned char>(byte);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '_' ||
            b == '.' || b == '~') {
            text += static_cast<wchar_t>(b);
        } else if (b == ' ' && plusForBlank) {
            text += L'+';
        } else {
            text += L'%';
            text += hex[b >> 4];
            text += hex[b & 0xF];
        }
    }
    return text;
}

// Every form of the secrets, longest first, so that a whole address goes
// before the password inside it.
std::vector<std::wstring> FormsOf(const std::vector<QelString>& secrets) {
    std::vector<std::wstring> forms;
    for (const QelString& secret : secrets) {
        if (secret.empty()) continue;
        const std::string utf8 = secret.GetUtf8();
        AddUnique(forms, secret);
        for (int flags = 0; flags < 16; ++flags) {
            AddUnique(forms, JsonEscaped(secret, flags & 1, flags & 2, flags & 4, flags & 8));
        }
        for (int flags = 0; flags < 4; ++flags) AddUnique(forms, PercentEncoded(utf8, flags & 1, flags & 2));
        std::string base64 = QelBase64Encode(utf8);
        // Without its padding the form also matches inside a longer text.
        while (!base64.empty() && base64.back() == '=') base64.pop_back();
        AddUnique(forms, QelStringUtil::Utf8ToWide(base64));
    }
    std::stable_sort(forms.begin(), forms.end(),
                     [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    return forms;
}

bool ReplaceForms(std::wstring& text, const std::vector<std::wstring>& forms) {
    bool replaced = false;
    const std::wstring hidden(HIDDEN);
    for (const std::wstring& form : forms) {
        std::wstring::size_type at = text.find(form);
        while (at != std::wstring::npos) {
            text.replace(at, form.size(), hidden);
            replaced = true;
            at = text.find(form, at + hidden.size());
        }
    }
    return replaced;
}

bool RedactString(QelJsonValue& value, const std::vector<std::wstring>& forms, QelJsonAllocator& allocator) {
    if (!value.IsString()) return false;
    std::wstring text(value.GetString(), value.GetStringLength());
    if (!ReplaceForms(text, forms)) return false;
    value.SetString(text.c_str(), static_cast<QelJsonSizeType>(text.size()), allocator);
    return true;
}

// The JSON text with credential members hidden and the secrets removed from
// its decoded strings; false, and the text untouched, when nothing changed
// or the text is no JSON.
bool RedactJson(std::wstring& text, const std::vector<std::wstring>& forms) {
    QelJsonDocument document;
    if (!QelJsonParse(document, text)) return false;
    QelJsonAllocator& allocator = document.GetAllocator();
    bool changed = false;
    ForEachValue(document, [&](QelJsonValue& value, QelJsonValue* name) {
        if (name != nullptr) changed = RedactString(*name, forms, allocator) || changed;
        if (IsSecretMember(value, name)) {
            value.SetString(HIDDEN, allocator);
            changed = true;
        } else {
            changed = RedactString(value, forms, allocator) || changed;
        }
    });
    if (changed) text = QelJsonWrite(document);
    return changed;
}

QelString PercentDecoded(const QelString& text) {
    const std::string utf8 = text.GetUtf8();
    std::string decoded;
    for (std::string::size_type i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '%' && i + 2 < utf8.size() && std::isxdigit(static_cast<unsigned char>(utf8[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(utf8[i + 2]))) {
            decoded += static_cast<char>(std::stoi(utf8.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += utf8[i];
        }
    }
    return QelString(decoded);
}

// "user:password" split at its first colon, both parts added with the whole.
void AddUserAndPassword(std::vector<QelString>& secrets, const QelString& userInfo) {
    if (userInfo.empty()) return;
    secrets.push_back(userInfo);
    const QelString::size_type colon = userInfo.find(L':');
    if (colon == QelString::npos) return;
    for (const QelString& part : {userInfo.Substr(0, colon), userInfo.Substr(colon + 1)}) {
        if (!part.empty()) secrets.push_back(part);
    }
}

}  // namespace

QelString RedactAnswer(const QelString& text, const std::vector<QelString>& secrets) {
    const std::vector<std::wstring> forms = FormsOf(secrets);
    std::wstring redacted = text;
    RedactJson(redacted, forms);
    ReplaceForms(redacted, forms);
    return QelString(redacted);
}

std::vector<QelString> AuthorizationSecrets(const QelString& line) {
    std::vector<QelString> secrets;
    const QelString::size_type colon = line.find(L':');
    const QelString value = (colon == QelString::npos ? line : line.Substr(colon + 1)).Trim();
    if (value.empty()) return secrets;
    const QelString::size_type blank = value.find(L' ');
    if (blank == QelString::npos) {
        // A scheme word alone carries nothing; a bare credential is one.
        if (value.EqualsIgnoreCase(QelString(BASIC_SCHEME)) || value.EqualsIgnoreCase(L"JWT") ||
            value.EqualsIgnoreCase(L"Bearer")) {
            return secrets;
        }
        secrets.push_back(value);
        return secrets;
    }
    const QelString scheme = value.Substr(0, blank);
    const QelString credential = value.Substr(blank + 1).Trim();
    if (credential.empty()) return secrets;
    secrets.push_back(credential);
    std::string decoded;
    if (scheme.EqualsIgnoreCase(QelString(BASIC_SCHEME)) && QelBase64Decode(credential.GetUtf8(), decoded)) {
        AddUserAndPassword(secrets, QelString(decoded));
    }
    return secrets;
}

std::vector<QelString> ProxySecrets(const QelString& url) {
    std::vector<QelString> secrets;
    const QelString::size_type scheme = url.find(L"://");
    const QelString::size_type start = scheme == QelString::npos ? 0 : scheme + 3;
    // The user part ends at the last "@": a password may hold one unencoded.
    const QelString::size_type at = url.rfind(L'@');
    if (at == QelString::npos || at < start) return secrets;
    const QelString userInfo = url.Substr(start, at - start);
    if (userInfo.empty()) return secrets;
    secrets.push_back(url);
    AddUserAndPassword(secrets, userInfo);
    AddUserAndPassword(secrets, PercentDecoded(userInfo));
    // What goes out in a Proxy-Authorization line.
    secrets.push_back(QelString(QelBase64Encode(PercentDecoded(userInfo).GetUtf8())));
    return secrets;
}

std::vector<QelString> JsonSecrets(const QelString& json) {
    std::vector<QelString> secrets;
    QelJsonDocument document;
    if (!QelJsonParse(document, json)) return secrets;
    ForEachValue(document, [&](QelJsonValue& value, QelJsonValue* name) {
        if (IsSecretMember(value, name)) secrets.push_back(QelString(std::wstring(value.GetString(), value.GetStringLength())));
    });
    return secrets;
}

}  // namespace quelmarin
