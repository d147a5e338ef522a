#include "common/files/QelJson.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <rapidjson/filereadstream.h>
#include <rapidjson/memorystream.h>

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

// Builds the document from the parser's events, refusing a text that nests
// deeper than the limit: everything that later walks a document (writers,
// copies, redaction) recurses once per level.
class NestingLimitedBuilder {
public:
    explicit NestingLimitedBuilder(QelJsonDocument& document) : m_document(document) {}

    bool TooDeep() const { return m_tooDeep; }

    bool Null() { return m_document.Null(); }
    bool Bool(bool b) { return m_document.Bool(b); }
    bool Int(int i) { return m_document.Int(i); }
    bool Uint(unsigned u) { return m_document.Uint(u); }
    bool Int64(std::int64_t i) { return m_document.Int64(i); }
    bool Uint64(std::uint64_t u) { return m_document.Uint64(u); }
    bool Double(double d) { return m_document.Double(d); }
    bool RawNumber(const wchar_t* text, QelJsonSizeType length, bool copy) {
        return m_document.RawNumber(text, length, copy);
    }
    bool String(const wchar_t* text, QelJsonSizeType length, bool copy) {
        return m_document.String(text, length, copy);
    }
    bool Key(const wchar_t* text, QelJsonSizeType length, bool copy) {
        return m_document.Key(text, length, copy);
    }
    bool StartObject() { return Enter() && m_document.StartObject(); }
    bool EndObject(QelJsonSizeType count) {
        --m_depth;
        return m_document.EndObject(count);
    }
    bool StartArray() { return Enter() && m_document.StartArray(); }
    bool EndArray(QelJsonSizeType count) {
        --m_depth;
        return m_document.EndArray(count);
    }

private:
    bool Enter() {
        if (++m_depth > QEL_MAX_NESTING_DEPTH) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }

    QelJsonDocument& m_document;
    unsigned m_depth = 0;
    bool m_tooDeep = false;
};

std::wstring ErrorText(std::size_t offset, const std::string& reason) {
    return QelStringUtil::Utf8ToWide("offset " + std::to_string(offset) + ": " + reason);
}

// Parses the stream into the document. The text must end where the stream
// ends (`size` characters): RapidJSON takes a NUL for the end of the text,
// and a NUL inside it is no JSON.
template <typename SourceEncoding, typename Stream>
bool ParseStream(QelJsonDocument& document, Stream& stream, std::size_t size,
                 std::wstring* errorText) {
    // The iterative parser keeps deep nesting off the call stack.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    auto generate = [&](QelJsonDocument& target) {
        NestingLimitedBuilder builder(target);
        rapidjson::GenericReader<SourceEncoding, QelJsonEncoding> reader;
        result = reader.template Parse<flags>(stream, builder);
        tooDeep = builder.TooDeep();
        return !result.IsError();
    };
    document.Populate(generate);
    if (!result.IsError() && stream.Tell() != size) {
        result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    }
    if (!result.IsError()) {
        return true;
    }
    document.SetNull();
    if (errorText != nullptr) {
        *errorText = ErrorText(result.Offset(),
                               tooDeep ? "Arrays and objects are nested deeper than " +
                                             std::to_string(QEL_MAX_NESTING_DEPTH) + " levels."
                                       : rapidjson::GetParseError_En(result.Code()));
    }
    return false;
}

// Strict UTF-8: the length of the valid sequence at data[0] (1 to 4), or 0
// when the bytes there do not form one; the code point in `code`.
std::size_t DecodeSequence(const unsigned char* data, std::size_t available, char32_t& code) {
    const unsigned char lead = data[0];
    std::size_t length = 0;
    char32_t low = 0x80;
    char32_t high = 0xBF;  // the range of the second byte
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (available < length || data[1] < low || data[1] > high) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i > 1 && (data[i] & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (data[i] & 0x3Fu);
    }
    return length;
}

}  // namespace

void QelJsonDecodeUtf8(const char* data, std::size_t size, std::wstring& out) {
    out.reserve(out.size() + size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII go across in one step.
        std::size_t ascii = i;
        while (ascii < size && bytes[ascii] < 0x80) ++ascii;
        if (ascii > i) {
            out.append(bytes + i, bytes + ascii);
            i = ascii;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = DecodeSequence(bytes + i, size - i, code);
        if (length == 0) {
            out.push_back(static_cast<wchar_t>(bytes[i]));
            ++i;
        } else {
            out.push_back(static_cast<wchar_t>(code));
            i += length;
        }
    }
}

bool QelJsonParse(QelJsonDocument& document, const std::wstring& text, std::wstring* errorText) {
    rapidjson::GenericStringStream<QelJsonEncoding> stream(text.c_str());
    return ParseStream<QelJsonEncoding>(document, stream, text.size(), errorText);
}

bool QelJsonParseUtf8(QelJsonDocument& document, const char* utf8, std::size_t size,
                      std::wstring* errorText) {
    // Valid UTF-8 is parsed as it is. RapidJSON refuses a byte that is no
    // valid UTF-8; such a text is decoded byte-faithfully first and parsed as
    // wide text, which also gives the error of a text that is no JSON.
    rapidjson::MemoryStream stream(utf8, size);
    if (ParseStream<rapidjson::UTF8<>>(document, stream, size, nullptr)) {
        return true;
    }
    std::wstring wide;
    QelJsonDecodeUtf8(utf8, size, wide);
    return QelJsonParse(document, wide, errorText);
}

bool QelJsonParseUtf8File(QelJsonDocument& document, std::FILE* file, std::size_t size) {
    char buffer[65536];
    rapidjson::FileReadStream stream(file, buffer, sizeof buffer);
    return ParseStream<rapidjson::UTF8<>>(document, stream, size, nullptr);
}

bool QelJsonParseUtf8(QelJsonDocument& document, const std::string& utf8, std::wstring* errorText) {
    return QelJsonParseUtf8(document, utf8.data(), utf8.size(), errorText);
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
