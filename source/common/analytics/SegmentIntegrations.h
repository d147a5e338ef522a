#pragma once
// The integrations table of an analytics call: for each destination of the
// analytics service that the caller names, whether it receives the call.

#include <map>
#include <string>

#include "common/analytics/SegmentJson.h"

namespace segment {

// An integration by number, 0 ("All") to 188; -1 names none.
using Integration = int;
constexpr Integration kIntegrationCount = 189;

class Integrations : public SegmentJsonObject {
public:
    Integrations() = default;
    Integrations(const Integrations&) = default;
    Integrations& operator=(const Integrations&) = default;
    ~Integrations() = default;

    // The service's display name of an integration; empty outside 0 to 188.
    static std::string Name(Integration integration);
    // The integration whose name equals the text, letter case aside; -1 for
    // none and for an empty text.
    static Integration FromName(const std::string& text);
    // Reads one member as a flag: true or false, the strings "TRUE", "YES",
    // "FALSE" and "NO" (exactly so), the integers 0 and 1. Anything else, a
    // missing or null member included, gives false with the flag unchanged.
    static bool ReadBoolMember(const JsonValue& object, const char* key, bool& flag);

    // One bool member per entry, named after the integration, in ascending
    // number; members already in the document stay.
    void ToJson(JsonDocument& document) const override;
    // Adds an entry for every member whose key names an integration; a flag
    // that cannot be read counts as false. An integration already in the
    // table keeps its flag, so of two keys for one integration the first wins.
    void FromJson(const JsonValue& value) override;

    bool IsEmpty() const { return m_enabled.empty(); }
    const std::map<Integration, bool>& GetEntries() const { return m_enabled; }

private:
    std::map<Integration, bool> m_enabled;
};

}  // namespace segment
