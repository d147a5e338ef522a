#include "common/files/QelJson.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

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

// Builds the elements of a list one at a time, each in a small document of
// its own, and hands each on once it is whole. The memory of one element is
// used again for the next.
class ElementBuilder {
public:
    explicit ElementBuilder(const QelJsonElementFunction& element)
        : m_allocator(m_buffer, sizeof m_buffer), m_document(&m_allocator), m_element(element) {}
    ElementBuilder(const ElementBuilder&) = delete;
    ElementBuilder& operator=(const ElementBuilder&) = delete;

    // Takes the parser's events of the element.
    QelJsonDocument& Document() { return m_document; }

    bool ElementDone() {
        // The events leave the whole element on the document's work stack;
        // a population that adds nothing more moves it into the document.
        auto nothingMore = [](QelJsonDocument&) { return true; };
        m_document.Populate(nothingMore);
        m_element(m_document);
        m_document.SetNull();
        m_allocator.Clear();
        return true;
    }

private:
    alignas(std::max_align_t) char m_buffer[16384];
    QelJsonAllocator m_allocator;
    QelJsonDocument m_document;
    const QelJsonElementFunction& m_element;
};

// Passes the parser's events on to a document, refusing a text that nests
// deeper than the limit: everything that later walks a document (writers,
// copies, redaction) recurses once per level. The events go to the head
// document, except those of the elements of one list, which go to the
// element builder: the list is the first member named listName of the root
// object, when it is an array; the head gets it as an empty array. Without a
// list name everything goes to the head; events for a missing head or
// element builder are checked and dropped.
class DocumentBuilder {
public:
    DocumentBuilder(QelJsonDocument* head, ElementBuilder* elements, const std::wstring* listName,
                    bool stopAfterList = false)
        : m_head(head), m_elements(elements), m_listName(listName), m_stopAfterList(stopAfterList) {}

    bool TooDeep() const { return m_tooDeep; }
    std::size_t ListSize() const { return m_listSize; }

    bool Null() { return Value([](QelJsonDocument& to) { return to.Null(); }); }
    bool Bool(bool b) { return Value([b](QelJsonDocument& to) { return to.Bool(b); }); }
    bool Int(int i) { return Value([i](QelJsonDocument& to) { return to.Int(i); }); }
    bool Uint(unsigned u) { return Value([u](QelJsonDocument& to) { return to.Uint(u); }); }
    bool Int64(std::int64_t i) { return Value([i](QelJsonDocument& to) { return to.Int64(i); }); }
    bool Uint64(std::uint64_t u) { return Value([u](QelJsonDocument& to) { return to.Uint64(u); }); }
    bool Double(double d) { return Value([d](QelJsonDocument& to) { return to.Double(d); }); }
    bool RawNumber(const wchar_t* text, QelJsonSizeType length, bool copy) {
        return Value([=](QelJsonDocument& to) { return to.RawNumber(text, length, copy); });
    }
    bool String(const wchar_t* text, QelJsonSizeType length, bool copy) {
        return Value([=](QelJsonDocument& to) { return to.String(text, length, copy); });
    }
    bool Key(const wchar_t* text, QelJsonSizeType length, bool copy) {
        if (m_inList) return m_elements == nullptr || m_elements->Document().Key(text, length, copy);
        if (m_depth == 1 && !m_listSeen && m_listName != nullptr && length == m_listName->size() &&
            std::wmemcmp(text, m_listName->data(), length) == 0) {
            m_listSeen = true;
            m_atList = true;
        }
        return m_head == nullptr || m_head->Key(text, length, copy);
    }
    bool StartObject() {
        if (!Enter()) return false;
        if (m_inList) return m_elements == nullptr || m_elements->Document().StartObject();
        m_atList = false;
        return m_head == nullptr || m_head->StartObject();
    }
    bool EndObject(QelJsonSizeType count) {
        --m_depth;
        if (m_inList) return m_elements == nullptr || (m_elements->Document().EndObject(count) && ElementPart());
        return m_head == nullptr || m_head->EndObject(count);
    }
    bool StartArray() {
        if (!Enter()) return false;
        if (m_inList) return m_elements == nullptr || m_elements->Document().StartArray();
        if (m_atList) {
            m_atList = false;
            m_inList = true;
            m_listDepth = m_depth;
        }
        return m_head == nullptr || m_head->StartArray();
    }
    bool EndArray(QelJsonSizeType count) {
        if (m_inList && m_depth == m_listDepth) {
            --m_depth;
            m_inList = false;
            m_listSize = count;
            return (m_head == nullptr || m_head->EndArray(0)) && !m_stopAfterList;
        }
        --m_depth;
        if (m_inList) return m_elements == nullptr || (m_elements->Document().EndArray(count) && ElementPart());
        return m_head == nullptr || m_head->EndArray(count);
    }

private:
    bool Enter() {
        if (++m_depth > QEL_MAX_NESTING_DEPTH) {
            m_tooDeep = true;
            return false;
        }
        return true;
    }
    // A value that opens and closes nothing.
    template <class Event>
    bool Value(const Event& event) {
        if (m_inList) return m_elements == nullptr || (event(m_elements->Document()) && ElementPart());
        m_atList = false;
        return m_head == nullptr || event(*m_head);
    }
    // After a value inside the list: the element is whole when the value was
    // the element itself.
    bool ElementPart() { return m_depth > m_listDepth || m_elements->ElementDone(); }

    QelJsonDocument* const m_head;
    ElementBuilder* const m_elements;
    const std::wstring* const m_listName;
    const bool m_stopAfterList;
    unsigned m_depth = 0;
    unsigned m_listDepth = 0;
    std::size_t m_listSize = 0;
    bool m_tooDeep = false;
    bool m_listSeen = false;  // the first member of the list's name has come
    bool m_atList = false;    // its value comes next
    bool m_inList = false;
};

// Reads a file through a buffer as rapidjson::FileReadStream does, up to the
// end of the file, with a step to the next byte small enough for the parser
// to take in line.
class FileStream {
public:
    using Ch = char;

    explicit FileStream(std::FILE* file) : m_file(file) { Fill(); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    Ch Peek() const { return *m_current; }
    // A NUL byte of the file is next (not the end of the file).
    bool AtNul() const { return !m_atEnd && *m_current == '\0'; }
    Ch Take() {
        const Ch c = *m_current;
        if (++m_current == m_end) Fill();
        return c;
    }
    std::size_t Tell() const { return m_count + static_cast<std::size_t>(m_current - m_buffer); }
    // Steps over blanks, tabs and line ends (the parser's whitespace).
    void SkipWhitespace() {
        for (;;) {
            for (; m_current != m_end; ++m_current) {
                const char c = *m_current;
                if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            }
            Fill();
        }
    }

    // Moves the plain characters from here on (ASCII that is no control
    // character, quote or backslash), which need no decoding, to the output
    // in one step.
    template <class Output>
    void TakePlain(Output& out) {
        for (;;) {
            const char* const from = m_current;
            const char* run = from;
            while (run != m_end && IsPlain(*run)) ++run;
            const auto count = static_cast<QelJsonSizeType>(run - from);
            if (count > 0) {
                auto* const to = static_cast<typename Output::Ch*>(out.Push(count));
                for (QelJsonSizeType i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(from[i]);
                m_current = run;
            }
            if (run != m_end) return;
            Fill();
        }
    }

    // The parser never writes to its input.
    void Put(Ch) { RAPIDJSON_ASSERT(false); }
    void Flush() { RAPIDJSON_ASSERT(false); }
    Ch* PutBegin() {
        RAPIDJSON_ASSERT(false);
        return nullptr;
    }
    std::size_t PutEnd(Ch*) {
        RAPIDJSON_ASSERT(false);
        return 0;
    }

private:
    static bool IsPlain(char c) {
        static const struct Table {
            bool plain[256];
            constexpr Table() : plain() {
                for (int byte = 0x20; byte < 0x80; ++byte) plain[byte] = byte != '"' && byte != '\\';
            }
        } table;
        return table.plain[static_cast<unsigned char>(c)];
    }

    // The next part of the file; at its end a NUL that stays.
    void Fill() {
        if (m_atEnd) {
            m_current = m_buffer;
            return;
        }
        m_count += static_cast<std::size_t>(m_current - m_buffer);
        const std::size_t count = std::fread(m_buffer, 1, sizeof m_buffer - 1, m_file);
        m_buffer[count] = '\0';
        m_current = m_buffer;
        m_atEnd = count == 0;
        m_end = m_buffer + (m_atEnd ? 1 : count);
    }

    std::FILE* m_file;
    char m_buffer[65537];
    const char* m_current = m_buffer;
    const char* m_end = m_buffer;
    std::size_t m_count = 0;
    bool m_atEnd = false;
};

// UTF-8 read through a FileStream; the parser decodes it with the step below.
struct FileUtf8 : rapidjson::UTF8<char> {};

}  // namespace
}  // namespace quelmarin

// The parser's whitespace step, a byte at a time through the stream, is a good
// part of the time of an indented file; the stream takes a run of blanks in
// one step.
RAPIDJSON_NAMESPACE_BEGIN
template <>
inline void SkipWhitespace(quelmarin::FileStream& stream) {
    stream.SkipWhitespace();
}

// The same holds for the characters of strings, decoded one at a time: a
// plain ASCII character is taken with the plain ones after it, anything else
// is decoded as UTF-8.
template <>
struct Transcoder<quelmarin::FileUtf8, quelmarin::QelJsonEncoding> {
    template <typename OutputStream>
    static bool Transcode(quelmarin::FileStream& is, OutputStream& os) {
        // The parser calls this only for a character that is no quote,
        // backslash or control character.
        if (static_cast<unsigned char>(is.Peek()) < 0x80) {
            is.TakePlain(os);
            return true;
        }
        return Transcoder<UTF8<char>, quelmarin::QelJsonEncoding>::Transcode(is, os);
    }
    template <typename OutputStream>
    static bool Validate(quelmarin::FileStream& is, OutputStream& os) {
        return Transcode(is, os);
    }
};
RAPIDJSON_NAMESPACE_END

namespace quelmarin {
namespace {

// The iterative parser keeps deep nesting off the call stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

std::wstring ErrorText(std::size_t offset, const std::string& reason) {
    return QelStringUtil::Utf8ToWide("offset " + std::to_string(offset) + ": " + reason);
}

// The parser stopped at a NUL character of the text (a NUL it takes for the
// end of the text), not at the text's end.
template <typename Stream>
bool StoppedAtNul(const Stream& stream, std::size_t size) {
    return stream.Tell() < size && stream.Peek() == '\0';
}
bool StoppedAtNul(const FileStream& stream, std::size_t) { return stream.AtNul(); }

// Parses the stream into the document. The text ends at its first NUL
// character, or else where the stream ends (`size` characters): whatever
// follows a NUL is not read, so a file padded with NULs (a write cut short)
// reads as the text before them. A NUL inside a value is no JSON. With a
// list name, the elements of that list are checked but not built
// (DocumentBuilder); listSize gets their number.
template <typename SourceEncoding, typename Stream>
bool ParseStream(QelJsonDocument& document, Stream& stream, std::size_t size, std::wstring* errorText,
                 const std::wstring* listName = nullptr, std::size_t* listSize = nullptr) {
    rapidjson::ParseResult result;
    bool tooDeep = false;
    auto generate = [&](QelJsonDocument& target) {
        DocumentBuilder builder(&target, nullptr, listName);
        rapidjson::GenericReader<SourceEncoding, QelJsonEncoding> reader;
        result = reader.template Parse<kParseFlags>(stream, builder);
        tooDeep = builder.TooDeep();
        if (listSize != nullptr) *listSize = builder.ListSize();
        return !result.IsError();
    };
    document.Populate(generate);
    if (!result.IsError() && stream.Tell() != size && !StoppedAtNul(stream, size)) {
        result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
    }
    if (!result.IsError()) {
        return true;
    }
    document.SetNull();
    if (listSize != nullptr) *listSize = 0;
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
    FileStream stream(file);
    return ParseStream<FileUtf8>(document, stream, size, nullptr);
}

bool QelJsonParseUtf8FileHead(QelJsonDocument& head, std::FILE* file, std::size_t size,
                              const std::wstring& listName, std::size_t& listSize) {
    FileStream stream(file);
    return ParseStream<FileUtf8>(head, stream, size, nullptr, &listName, &listSize);
}

void QelJsonReadListUtf8File(std::FILE* file, const std::wstring& listName, const QelJsonElementFunction& element) {
    FileStream stream(file);
    ElementBuilder elements(element);
    DocumentBuilder builder(nullptr, &elements, &listName, true);
    rapidjson::GenericReader<FileUtf8, QelJsonEncoding> reader;
    // The parse stops once the list has ended; the rest of the text has been
    // checked already.
    reader.Parse<kParseFlags>(stream, builder);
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
