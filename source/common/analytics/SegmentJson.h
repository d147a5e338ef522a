#pragma once
// The analytics client's JSON plumbing: the base of every part that a call
// carries (context, traits, integrations ...) and the member readers and
// writers they share. The client speaks UTF-8 throughout: its texts are
// narrow byte strings and its documents are RapidJSON's UTF-8 documents.

#include <string>

#include "common/files/QelJson.h"

namespace segment {

using JsonDocument = quelmarin::QelJsonUtf8Document;
using JsonValue = quelmarin::QelJsonUtf8Value;
using JsonAllocator = JsonDocument::AllocatorType;

// A part of a call that writes itself into a JSON document and reads itself
// back from a JSON value. Parts are values, copied member-wise and never
// deleted through this class (hence the protected, non-virtual destructor).
class SegmentJsonObject {
public:
    // Writes the part into the document, with every key and value copied
    // into the document's allocator. Never fails.
    virtual void ToJson(JsonDocument& document) const = 0;
    // Reads what it can from an object value; a null value or one that is no
    // object leaves the part as it was, and so does a missing or mistyped member.
    virtual void FromJson(const JsonValue& value) = 0;

protected:
    SegmentJsonObject() = default;
    SegmentJsonObject(const SegmentJsonObject&) = default;
    SegmentJsonObject& operator=(const SegmentJsonObject&) = default;
    ~SegmentJsonObject() = default;
};

// Member writers: the target becomes an object first when it is none; keys
// and values are copied into the document's allocator.
void WriteTextMember(JsonDocument& target, const char* key, const std::string& value);
void WriteBoolMember(JsonDocument& target, const char* key, bool value);
void WriteIntMember(JsonDocument& target, const char* key, int value);
// Writes a part under the key: the part writes itself into a nested document
// that shares the target's allocator, and the result is moved under the key.
void WritePartMember(JsonDocument& target, const char* key, const SegmentJsonObject& part);

// Member readers. A text member is taken when it exists and is a string. An
// int member is taken when it is an integer that fits an int, or a string,
// which reads as its leading number (0 when it has none; a number outside
// the int range is not taken). Anything else leaves the field unchanged.
void ReadTextMember(const JsonValue& object, const char* key, std::string& field);
void ReadIntMember(const JsonValue& object, const char* key, int& field);

// The member of an object value, or null when the value is no object or
// lacks the member.
const JsonValue* FindObjectMember(const JsonValue& object, const char* key);

}  // namespace segment
