#pragma once
// The program's JSON documents: RapidJSON over wide characters.
//
// Include this header instead of any RapidJSON header, and before them. It
// installs the program's RAPIDJSON_ASSERT, and every unit must see the same
// one (RapidJSON is header-only, so two definitions would be two different
// programs).
//
// A failed RapidJSON precondition (GetString on a number, PushBack on an
// object, ...) throws QelJsonError instead of aborting the host process. The
// one exception is the look-up of a missing member with operator[] on an
// object: it reads as null, which readers rely on ("doc[L"x"].IsNull()").
// Code should still check a value's type before it reads it; the throw is a
// last line of defence, not a way to report bad input.

#if defined(RAPIDJSON_RAPIDJSON_H_) && !defined(QEL_JSON_ASSERT_INSTALLED)
#error "Include common/files/QelJson.h before any RapidJSON header"
#endif

#include <cstddef>
#include <stdexcept>
#include <string>

namespace quelmarin {

// A RapidJSON precondition that did not hold.
class QelJsonError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Called by RAPIDJSON_ASSERT when its condition is false. Throws QelJsonError,
// except for the literal "false" of a missing-member look-up, which returns.
void QelJsonAssertFailed(const char* condition);

}  // namespace quelmarin

#ifndef QEL_JSON_ASSERT_INSTALLED
#define QEL_JSON_ASSERT_INSTALLED 1
#define RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : ::quelmarin::QelJsonAssertFailed(#x))
#define RAPIDJSON_HAS_STDSTRING 1
#endif

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace quelmarin {

static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per wchar_t here");

// Wide text holds whole code points, so the documents are UTF-32 over wchar_t.
using QelJsonEncoding = rapidjson::UTF32<wchar_t>;
using QelJsonDocument = rapidjson::GenericDocument<QelJsonEncoding>;
using QelJsonValue = rapidjson::GenericValue<QelJsonEncoding>;
using QelJsonAllocator = QelJsonDocument::AllocatorType;
using QelJsonStringBuffer = rapidjson::GenericStringBuffer<QelJsonEncoding>;
using QelJsonSizeType = rapidjson::SizeType;

// Narrow documents for code that speaks UTF-8 throughout (analytics messages).
using QelJsonUtf8Document = rapidjson::Document;
using QelJsonUtf8Value = rapidjson::Value;

// Parses wide text into the document (default flags). Returns false, with
// the document null, when the text is not one valid JSON value. A NUL
// character inside the text is invalid (RapidJSON would take it for the end).
bool QelJsonParse(QelJsonDocument& document, const std::wstring& text);
// The same for UTF-8 text; the strings of the document are decoded.
bool QelJsonParseUtf8(QelJsonDocument& document, const std::string& utf8);
// "offset N: reason" of the document's last parse, empty after a success.
std::wstring QelJsonParseErrorText(const QelJsonDocument& document);

// Compact JSON text (no blanks or line breaks between tokens). A double that
// is not a number or is infinite is written as null, so the text always parses.
std::wstring QelJsonWrite(const QelJsonValue& value);
// The compact text as UTF-8 (invalid code points become U+FFFD).
std::string QelJsonWriteUtf8(const QelJsonValue& value);
// Indented text: every member and element on a line of its own, "\n" between
// lines, indentCount copies of indentChar per level, no line end at the end.
// indentChar must be ' ', '\t', '\n' or '\r'; any other gives false.
bool QelJsonWritePretty(const QelJsonValue& value, char indentChar, unsigned indentCount,
                        std::wstring& text);

}  // namespace quelmarin
