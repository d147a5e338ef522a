#pragma once
// The calls of the analytics service's tracking API: the members every call
// carries, the track call (an event) and the identify call (who the user is).

#include <cstdint>
#include <map>
#include <string>

#include "common/analytics/SegmentContext.h"
#include "common/analytics/SegmentIntegrations.h"
#include "common/analytics/SegmentJson.h"
#include "common/analytics/SegmentTraits.h"

namespace segment {

// The call type: the last path segment of the call's address and its "type".
struct SegmentApiType {
    enum Value : int { NONE = 0, IDENTIFY = 1, TRACK = 2, GROUP = 3, PAGE = 4, SCREEN = 5, ALIAS = 6 };
};

class SegmentApi {
public:
    // Both flags cleared, no integrations, the timestamp the current time.
    SegmentApi(int type, const std::string& userId, const Context& context);
    SegmentApi(const SegmentApi&) = default;
    SegmentApi& operator=(const SegmentApi&) = default;

    // Writes the whole call into the document.
    virtual void ToJson(JsonDocument& document) const = 0;

    // The call as compact JSON text (UTF-8); empty when it wrote no object.
    std::string ToJsonString() const;

    // "identify", "track", "group", "page", "screen", "alias"; empty for any
    // other number.
    static std::string TypeName(int type);

    int type;
    // Written as "userId", or as "anonymousId" when empty or anonymous.
    std::string userId;
    bool anonymous = false;
    bool doNotTrack = false;
    Context context;
    Integrations integrations;
    // Seconds since 1970-01-01 00:00 UTC; not written when 0 or less.
    std::int64_t timestamp;

protected:
    // Never deleted through this class.
    ~SegmentApi() = default;

    // The members every call carries: "type", "userId" or "anonymousId",
    // "doNotTrack", "context" (when its app has a name), "integrations"
    // (when not empty) and "timestamp". Members already in the document stay.
    void ToJsonBase(JsonDocument& document) const;
};

class SegmentApiTrack : public virtual SegmentApi {
public:
    SegmentApiTrack(const std::string& userId, const std::string& event, const Context& context,
                    const std::map<std::string, std::string>& properties);
    SegmentApiTrack(const SegmentApiTrack&) = default;
    SegmentApiTrack& operator=(const SegmentApiTrack&) = default;
    ~SegmentApiTrack() = default;

    // The base members, "event" (always) and "properties" (when any, in key order).
    void ToJson(JsonDocument& document) const override;

    std::string event;
    std::map<std::string, std::string> properties;
};

class SegmentApiIdentify : public virtual SegmentApi {
public:
    // The context starts as a default one; a caller that has one assigns it.
    SegmentApiIdentify(const std::string& userId, const Traits& traits);
    SegmentApiIdentify(const SegmentApiIdentify&) = default;
    SegmentApiIdentify& operator=(const SegmentApiIdentify&) = default;
    ~SegmentApiIdentify() = default;

    // The base members and "traits" (when the traits' id is set).
    void ToJson(JsonDocument& document) const override;

    Traits traits;
};

}  // namespace segment
