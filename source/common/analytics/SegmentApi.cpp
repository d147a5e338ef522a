/*
 * Builds the JSON bodies of analytics calls. Each derived call's ToJson first runs ToJsonBase for
 * the members every call carries, then adds its own. ToJsonString runs the virtual ToJson into a
 * fresh document and writes it as compact rapidjson text. The timestamp is taken when a call is
 * constructed and is formatted as UTC text only when the call is written.
 */
#include "common/analytics/SegmentApi.h"

#include <ctime>

namespace segment {

namespace {

const char* const kTimestampFormat = "%Y-%m-%dT%H:%M:%SZ";

// The UTC time in the service's form; empty when the time cannot be
// broken down.
std::string FormatTimestamp(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // gmtime_r returns null when the seconds give a year that std::tm cannot hold, and the caller
    // then leaves the timestamp out.
    if (gmtime_r(&time, &utc) == nullptr) return std::string();
    char buffer[101] = {};
    // strftime returns 0 when the text does not fit, which also yields an empty string; this
    // format gives 20 characters, far below the buffer.
    const size_t length = std::strftime(buffer, sizeof(buffer), kTimestampFormat, &utc);
    return std::string(buffer, length);
}

}  // namespace

SegmentApi::SegmentApi(int type, const std::string& userId, const Context& context)
    : type(type), userId(userId), context(context), timestamp(static_cast<std::int64_t>(std::time(nullptr))) {}

std::string SegmentApi::TypeName(int type) {
    switch (type) {
        case SegmentApiType::IDENTIFY: return "identify";
        case SegmentApiType::TRACK: return "track";
        case SegmentApiType::GROUP: return "group";
        case SegmentApiType::PAGE: return "page";
        case SegmentApiType::SCREEN: return "screen";
        case SegmentApiType::ALIAS: return "alias";
        // NONE and any number outside the enum get an empty name.
        default: return std::string();
    }
}

std::string SegmentApi::ToJsonString() const {
    JsonDocument document;
    ToJson(document);
    // ToJsonBase turns the document into an object, so an empty result comes only from a ToJson
    // that skips the base.
    if (!document.IsObject()) return std::string();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

void SegmentApi::ToJsonBase(JsonDocument& document) const {
    if (!document.IsObject()) document.SetObject();
    if (type > 0) WriteTextMember(document, "type", TypeName(type));
    // An empty userId writes "anonymousId": "", and "42" with anonymous cleared writes "userId":
    // "42"; the value is the same string either way.
    WriteTextMember(document, userId.empty() || anonymous ? "anonymousId" : "userId", userId);
    if (doNotTrack) WriteBoolMember(document, "doNotTrack", true);
    if (!context.app.name.empty()) WritePartMember(document, "context", context);
    if (!integrations.IsEmpty()) WritePartMember(document, "integrations", integrations);
    // A zero or negative timestamp, or one that cannot be formatted, leaves the member out.
    if (timestamp > 0) {
        const std::string text = FormatTimestamp(timestamp);
        if (!text.empty()) WriteTextMember(document, "timestamp", text);
    }
}

SegmentApiTrack::SegmentApiTrack(const std::string& userId, const std::string& event, const Context& context,
                                 const std::map<std::string, std::string>& properties)
    : SegmentApi(SegmentApiType::TRACK, userId, context), event(event), properties(properties) {}

void SegmentApiTrack::ToJson(JsonDocument& document) const {
    ToJsonBase(document);
    WriteTextMember(document, "event", event);
    if (properties.empty()) return;
    JsonAllocator& allocator = document.GetAllocator();
    JsonValue object(rapidjson::kObjectType);
    // std::map iterates in key order, so the properties come out sorted by key.
    for (const auto& property : properties) {
        // Keys and values are copied with the document's allocator, so the document owns them, and
        // the explicit sizes keep any embedded NUL bytes.
        object.AddMember(JsonValue(property.first.data(), static_cast<rapidjson::SizeType>(property.first.size()),
                                   allocator),
                         JsonValue(property.second.data(),
                                   static_cast<rapidjson::SizeType>(property.second.size()), allocator),
                         allocator);
    }
    document.AddMember(JsonValue("properties", allocator), object, allocator);
}

SegmentApiIdentify::SegmentApiIdentify(const std::string& userId, const Traits& traits)
    : SegmentApi(SegmentApiType::IDENTIFY, userId, Context()), traits(traits) {}

void SegmentApiIdentify::ToJson(JsonDocument& document) const {
    ToJsonBase(document);
    // Traits with an empty id write no "traits" member.
    if (!traits.id.empty()) WritePartMember(document, "traits", traits);
}

}  // namespace segment
