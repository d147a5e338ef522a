#include "common/files/QelJson.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/foundation/QelStringUtil.h"

namespace quelmarin {

void QelJsonAssertFailed(const char* condition) {
    // operator[] on an object that lacks the member asserts "false" and then
    // hands back a null value; readers rely on that, so let it through.
    if (std::strcmp(condition, "false") == 0) {
        return;
    }
    throw QelJsonError(std::string("JSON value used against its type: ") + condition);
}

namespace {

template <typename Base>
class FiniteWriter : public Base {
public:
    using Base::Base;
    // RapidJSON refuses NaN and infinities and stops mid-text; null keeps the
    // text whole and valid.
    bool Double(double d) { return std::isfinite(d) ? Base::Double(d) : Base::Null(); }
};

using CompactWriter =
    FiniteWriter<rapidjson::Writer<QelJsonStringBuffer, QelJsonEncoding, QelJsonEncoding>>;
using IndentWriter =
    FiniteWriter<rapidjson::PrettyWriter<QelJsonStringBuffer, QelJsonEncoding, QelJsonEncoding>>;

}  // namespace

bool QelJsonParse(QelJsonDocument& document, const std::wstring& text) {
    // Answers come from outside: the iterative parser keeps deep nesting off
    // the call stack. It accepts exactly what the recursive one accepts.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag;
    if (text.find(L'\0') == std::wstring::npos) {
        document.Parse<flags>(text.c_str());
    } else {
        // A raw NUL is never valid JSON, but the parser would stop at it and
        // accept what came before; a control character fails the parse instead.
        std::wstring copy(text);
        std::replace(copy.begin(), copy.end(), L'\0', L'\x01');
        document.Parse<flags>(copy.c_str());
    }
    if (document.HasParseError()) {
        document.SetNull();
        return false;
    }
    return true;
}

bool QelJsonParseUtf8(QelJsonDocument& document, const std::string& utf8) {
    // Decoded by the program's one converter, so a stray byte becomes U+FFFD
    // inside its string instead of failing the whole text.
    return QelJsonParse(document, QelStringUtil::Utf8ToWide(utf8));
}

std::wstring QelJsonParseErrorText(const QelJsonDocument& document) {
    if (!document.HasParseError()) {
        return std::wstring();
    }
    std::string text = "offset " + std::to_string(document.GetErrorOffset()) + ": " +
                       rapidjson::GetParseError_En(document.GetParseError());
    return QelStringUtil::Utf8ToWide(text);
}

std::wstring QelJsonWrite(const QelJsonValue& value) {
    QelJsonStringBuffer buffer;
    CompactWriter writer(buffer);
    value.Accept(writer);
    return std::wstring(buffer.GetString(), buffer.GetSize() / sizeof(wchar_t));
}

std::string QelJsonWriteUtf8(const QelJsonValue& value) {
    return QelStringUtil::WideToUtf8(QelJsonWrite(value));
}

bool QelJsonWritePretty(const QelJsonValue& value, char indentChar, unsigned indentCount,
                        std::wstring& text) {
    if (indentChar != ' ' && indentChar != '\t' && indentChar != '\n' && indentChar != '\r') {
        return false;
    }
    QelJsonStringBuffer buffer;
    IndentWriter writer(buffer);
    writer.SetIndent(static_cast<wchar_t>(indentChar), indentCount);
    if (!value.Accept(writer)) {
        return false;
    }
    text.assign(buffer.GetString(), buffer.GetSize() / sizeof(wchar_t));
    return true;
}

}  // namespace quelmarin
