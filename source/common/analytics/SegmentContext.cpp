/*
 * Turns the context of an analytics call into a JSON object and back. Context::ToJson nests the
 * app and campaign parts through WritePartMember, each writing only its non-empty texts, then adds
 * either "direct": true or the address, and ends with a fixed "library" object built from the
 * three constants. FromJson reads members by type into the existing parts, never reads "library",
 * and leaves the active flag alone.
 */
#include "common/analytics/SegmentContext.h"

namespace segment {

const char* const kLibraryName = "segment-cpp";
const char* const kLibraryVersion = "1.0.1";
const char* const kApiVersion = "v1";

namespace {

// An empty text writes no member at all, so a field cleared to "" drops out of the output instead
// of appearing as an empty string.
void WriteIfSet(JsonDocument& document, const char* key, const std::string& value) {
    if (!value.empty()) WriteTextMember(document, key, value);
}

// The "library" member: the client's own name and versions.
class Library : public SegmentJsonObject {
public:
    void ToJson(JsonDocument& document) const override {
        document.SetObject();
        WriteTextMember(document, "name", kLibraryName);
        WriteTextMember(document, "version", kLibraryVersion);
        WriteTextMember(document, "api_version", kApiVersion);
    }
    void FromJson(const JsonValue&) override {}
};

}  // namespace

ContextApp::ContextApp(const std::string& name, const std::string& version, const std::string& build,
                       const std::string& nameSpace)
    : name(name), version(version), build(build), nameSpace(nameSpace) {}

void ContextApp::ToJson(JsonDocument& document) const {
    document.SetObject();
    WriteIfSet(document, "name", name);
    WriteIfSet(document, "version", version);
    WriteIfSet(document, "build", build);
    WriteIfSet(document, "namespace", nameSpace);
}

void ContextApp::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    ReadTextMember(value, "name", name);
    ReadTextMember(value, "version", version);
    ReadTextMember(value, "build", build);
    ReadTextMember(value, "namespace", nameSpace);
}

void ContextCampaign::ToJson(JsonDocument& document) const {
    document.SetObject();
    WriteIfSet(document, "name", name);
    WriteIfSet(document, "source", source);
    WriteIfSet(document, "medium", medium);
    WriteIfSet(document, "term", term);
    WriteIfSet(document, "content", content);
}

void ContextCampaign::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    ReadTextMember(value, "name", name);
    ReadTextMember(value, "source", source);
    ReadTextMember(value, "medium", medium);
    ReadTextMember(value, "term", term);
    ReadTextMember(value, "content", content);
}

Context::Context(const ContextApp& app, bool active, const std::string& ip)
    : active(active), app(app), direct(ip.empty()), ip(ip) {}

void Context::ToJson(JsonDocument& document) const {
    document.SetObject();
    // Only the name is checked: an app with a version and build but an empty name is left out
    // entirely, and the same holds for a campaign with only source or medium set.
    if (!app.name.empty()) WritePartMember(document, "app", app);
    if (!campaign.name.empty()) WritePartMember(document, "campaign", campaign);
    // Direct wins over the address: when it is true, ip is not written even if set; when it is
    // false and ip is empty, neither member appears.
    if (direct) {
        WriteBoolMember(document, "direct", true);
    } else {
        WriteIfSet(document, "ip", ip);
    }
    WritePartMember(document, "library", Library());
}

void Context::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    // The existing parts are updated in place, so members missing from the value keep the fields'
    // current values.
    if (const JsonValue* member = FindObjectMember(value, "app")) app.FromJson(*member);
    if (const JsonValue* member = FindObjectMember(value, "campaign")) campaign.FromJson(*member);
    ReadTextMember(value, "ip", ip);
    // Read apart from ip, so one value can give both direct true and a set ip, of which ToJson
    // then writes only direct; a non-bool "direct" leaves the flag as it was.
    const JsonValue* member = FindObjectMember(value, "direct");
    if (member != nullptr && member->IsBool()) direct = member->GetBool();
}

}  // namespace segment
