/*
 * Holds the member writers and readers that every part shares on top of RapidJSON. Writers make
 * the target an object when needed and copy key and value into its allocator. A nested part is
 * written into a document sharing that allocator and then moved in. Readers find a member through
 * FindObjectMember and assign only when its type matches.
 */
#include "common/analytics/SegmentJson.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace segment {

namespace {

// Only a non-object is replaced, so members already in the target survive repeated writes; a
// target that held an array or text loses it.
void MakeObject(JsonDocument& target) {
    if (!target.IsObject()) target.SetObject();
}

JsonValue CopyText(const std::string& text, JsonAllocator& allocator) {
    // The explicit length keeps embedded NUL bytes and copies the text into the allocator, so the
    // value outlives the caller's string.
    return JsonValue(text.data(), static_cast<rapidjson::SizeType>(text.size()), allocator);
}

}  // namespace

void WriteTextMember(JsonDocument& target, const char* key, const std::string& value) {
    MakeObject(target);
    JsonAllocator& allocator = target.GetAllocator();
    target.AddMember(JsonValue(key, allocator), CopyText(value, allocator), allocator);
}

void WriteBoolMember(JsonDocument& target, const char* key, bool value) {
    MakeObject(target);
    JsonAllocator& allocator = target.GetAllocator();
    target.AddMember(JsonValue(key, allocator), JsonValue(value), allocator);
}

void WriteIntMember(JsonDocument& target, const char* key, int value) {
    MakeObject(target);
    JsonAllocator& allocator = target.GetAllocator();
    target.AddMember(JsonValue(key, allocator), JsonValue(value), allocator);
}

void WritePartMember(JsonDocument& target, const char* key, const SegmentJsonObject& part) {
    MakeObject(target);
    JsonAllocator& allocator = target.GetAllocator();
    // The nested document draws on the target's allocator, so AddMember can move the part's tree
    // into the target instead of copying it node by node.
    JsonDocument nested(&allocator);
    part.ToJson(nested);
    target.AddMember(JsonValue(key, allocator), static_cast<JsonValue&>(nested), allocator);
}

const JsonValue* FindObjectMember(const JsonValue& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    const auto member = object.FindMember(key);
    return member == object.MemberEnd() ? nullptr : &member->value;
}

void ReadTextMember(const JsonValue& object, const char* key, std::string& field) {
    const JsonValue* member = FindObjectMember(object, key);
    if (member != nullptr && member->IsString()) {
        field.assign(member->GetString(), member->GetStringLength());
    }
}

void ReadIntMember(const JsonValue& object, const char* key, int& field) {
    const JsonValue* member = FindObjectMember(object, key);
    if (member == nullptr || member->IsNull()) return;
    // IsInt is true only for values that fit an int, so a JSON number such as 5000000000 or 2.5 is
    // neither taken nor parsed.
    if (member->IsInt()) {
        field = member->GetInt();
    } else if (member->IsString()) {
        // strtol rather than atol: a number beyond the range is reported
        // instead of being undefined, and is then not taken.
        const std::string text(member->GetString(), member->GetStringLength());
        errno = 0;
        const long number = std::strtol(text.c_str(), nullptr, 10);
        // With a 64-bit long, "3000000000" parses without ERANGE but exceeds INT_MAX; with a
        // 32-bit long strtol flags ERANGE; either way the field keeps its value.
        if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return;
        field = static_cast<int>(number);
    }
}

}  // namespace segment
