#pragma once
// The context of an analytics call: the sending application, the campaign
// the user came from, and how the client is reached (its public address).

#include <string>

#include "common/analytics/SegmentJson.h"

namespace segment {

// The client library as it reports itself to the service.
extern const char* const kLibraryName;     // "segment-cpp"
extern const char* const kLibraryVersion;  // "1.0.1"
extern const char* const kApiVersion;      // "v1"

// The application that sends the call. A text counts as set when not empty.
class ContextApp : public SegmentJsonObject {
public:
    ContextApp() = default;
    ContextApp(const std::string& name, const std::string& version, const std::string& build,
               const std::string& nameSpace);
    ContextApp(const ContextApp&) = default;
    ContextApp& operator=(const ContextApp&) = default;
    ~ContextApp() = default;

    // Replaces the document with an object of "name", "version", "build" and
    // "namespace", each only when set.
    void ToJson(JsonDocument& document) const override;
    void FromJson(const JsonValue& value) override;

    std::string name;
    std::string version;
    std::string build;
    std::string nameSpace;
};

// The campaign the user came from.
class ContextCampaign : public SegmentJsonObject {
public:
    ContextCampaign() = default;
    ContextCampaign(const ContextCampaign&) = default;
    ContextCampaign& operator=(const ContextCampaign&) = default;
    ~ContextCampaign() = default;

    // Replaces the document with an object of "name", "source", "medium",
    // "term" and "content", each only when set.
    void ToJson(JsonDocument& document) const override;
    void FromJson(const JsonValue& value) override;

    std::string name;
    std::string source;
    std::string medium;
    std::string term;
    std::string content;
};

class Context : public SegmentJsonObject {
public:
    Context() = default;
    // The campaign stays empty; direct is set exactly when ip is empty (the
    // call then goes out without a known client address).
    Context(const ContextApp& app, bool active, const std::string& ip);
    Context(const Context&) = default;
    Context& operator=(const Context&) = default;
    ~Context() = default;

    // Replaces the document with an object of "app" (when its name is set),
    // "campaign" (when its name is set), "direct": true or else "ip" (when
    // set), and "library". The active flag is not written.
    void ToJson(JsonDocument& document) const override;
    // Reads back what ToJson writes: "app", "campaign", "ip" and "direct".
    void FromJson(const JsonValue& value) override;

    bool active = false;  // carried, never written
    ContextApp app;
    ContextCampaign campaign;
    bool direct = false;
    std::string ip;
};

}  // namespace segment
