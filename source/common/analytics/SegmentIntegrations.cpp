/*
 * Maps integration numbers to the service's display names and back, and turns a table of
 * per-integration flags into a JSON object keyed by those names and back. FromName finds a number
 * by a case-insensitive scan of the name table. FromJson uses FromName to turn each key into a
 * number and ReadFlag to turn each value into a bool, storing the pair in an ordered map. ToJson
 * writes that map back under the table's names, in number order.
 */
#include "common/analytics/SegmentIntegrations.h"

#include <cctype>

namespace segment {

namespace {

// The service's display names, by integration number. The four names that
// are domain names are this build's own: replace them with the service's
// names before a caller relies on them.
const char* const kNames[kIntegrationCount] = {
    "All", "Redshift", "BigQuery", "Postgres", "Snowflake", "Apptimize", "Leanplum", "Monetate", "Optimizely",
    "Optimizely X", "Taplytics", "Visual Website Optimizer", "AdLearn Open Platform", "AdRoll", "AdWords",
    "AppNexus", "Bing Ads", "Criteo", "DoubleClick Floodlight", "Facebook App Events",
    "Facebook Offline Conversions", "Facebook Pixel", "HasOffers", "LinkedIn Insight Tag", "MediaMath",
    "Millennial Media", "Nanigans", "Perfect Audience", "Pinterest Tag", "Quantcast", "QuanticMind",
    "Quora Conversion Pixel", "RadiumOne Connect", "ShareASale", "SimpleReach", "TV Squared", "Twitter Ads",
    "Yellowhammer", "Adobe Analytics", "Alexa", "Amazon Kinesis", "Amazon Kinesis Firehose", "Amazon S3",
    "Amplitude", "Aptrinsic", "Calq", "Clicky", "comScore", "Countly", "Firebase", "Flurry", "FoxMetrics",
    "Gauges", "Goedle", "Google Analytics", "Heap", "Hindsight", "HitTail", "HubSpot", "Indicative",
    "Infinario", "Keen IO", "KISSmetrics", "Librato", "Localytics", "Lytics", "Madkudu", "Mixpanel",
    "New Relic", "Parsely", "Pendo", "Piwik", "Pointillist", "Swrve", "Tractionboard", "Whale Watch", "Wigzo",
    "Woopra", "Yandex Metrica", "Adjust", "AppsFlyer", "Attribution", "Convertro", "Improvely", "Kochava",
    "Tapstream", "TUNE", "Freshsales", "Salesforce", "Whale Alerts", "ClientSuccess", "Gainsight", "Natero",
    "Planhat", "Ramen", "Salesmachine", "Slack", "Totango", "Branch Metrics", "ActiveCampaign", "AutopilotHQ",
    "Blueshift", "Bronto", "Mailer.example", "Drift", "Drip", "Eloqua", "Email Aptitude", "Evergage",
    "Iterable", "Klaviyo", "MailChimp", "Mailjet", "Marketo V2", "MoEngage", "Nudgespot", "Outbound", "Pardot",
    "Responsys", "Sailthru", "Salesforce Marketing Cloud", "Seg", "Vero", "Wishpond", "Zaius",
    "Clearbit Enrichment", "Clearbit Reveal", "Crazy Egg", "FullStory", "Hotjar", "Inspectlet",
    "Lucky Orange", "Mouseflow", "MouseStats", "Navilytics", "Elevio", "Help Scout", "UserVoice", "Zendesk",
    "Zopim", "Intercom", "LiveChat", "Olark", "SnapEngage", "Userlike", "Atatus", "BugHerd", "Bugsnag",
    "Crittercism", "Errorception", "Pingdom", "Rollbar", "Sentry", "Track JS", "Appcues", "Chameleon",
    "Hello Bar", "Hull", "Intellimize", "Spinnakr", "Relay.example", "Pipeline.example", "Repeater",
    "Stitch Data", "Treasure Data", "Webhooks", "Xplenty", "Chartbeat", "GoSquared", "Ambassador", "Curebit",
    "Extole", "Friendbuy", "SaaSquatch", "Braze", "Batch", "CleverTap", "Kahuna", "OneSignal", "Urban Airship",
    "WebEngage", "Castle", "Smyte", "Delighted", "Survey.example", "Qualaroo", "SatisMeter", "Wootric",
    "Google Tag Manager",
};

// Upper-cases byte by byte; the cast to unsigned char keeps bytes above 127, as in UTF-8
// sequences, within the range that toupper accepts.
std::string Upper(const std::string& text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// A flag from true or false, the exact words "TRUE", "YES", "FALSE" and
// "NO", or the integers 0 and 1; anything else is not read.
bool ReadFlag(const JsonValue& value, bool& flag) {
    if (value.IsBool()) {
        flag = value.GetBool();
        return true;
    }
    if (value.IsString()) {
        const std::string text(value.GetString(), value.GetStringLength());
        // The words are matched case-sensitively: "true", "yes" or "Yes" are refused and leave the
        // flag unchanged.
        if (text != "TRUE" && text != "YES" && text != "FALSE" && text != "NO") return false;
        flag = text == "TRUE" || text == "YES";
        return true;
    }
    // Only the integers 0 and 1 count; 2 fails the range test and a double such as 1.0 fails
    // IsInt, so both are refused.
    if (value.IsInt() && (value.GetInt() == 0 || value.GetInt() == 1)) {
        flag = value.GetInt() == 1;
        return true;
    }
    return false;
}

}  // namespace

std::string Integrations::Name(Integration integration) {
    // Bounds check before indexing: Name(189) or Name(-1) returns an empty string.
    if (integration < 0 || integration >= kIntegrationCount) return std::string();
    return kNames[integration];
}

Integration Integrations::FromName(const std::string& text) {
    if (text.empty()) return -1;
    const std::string wanted = Upper(text);
    // A linear scan that upper-cases every table name on each call, so "google analytics" and
    // "GOOGLE ANALYTICS" both find "Google Analytics"; with no match among all 189 names the
    // result is -1.
    for (Integration integration = 0; integration < kIntegrationCount; ++integration) {
        if (Upper(kNames[integration]) == wanted) return integration;
    }
    return -1;
}

bool Integrations::ReadBoolMember(const JsonValue& object, const char* key, bool& flag) {
    const JsonValue* member = FindObjectMember(object, key);
    return member != nullptr && ReadFlag(*member, flag);
}

void Integrations::ToJson(JsonDocument& document) const {
    if (!document.IsObject()) document.SetObject();
    for (const auto& entry : m_enabled) {
        // entry.first indexes the table directly; the map is filled only by FromJson, which keeps
        // just numbers that FromName returned, so each is within 0 to 188.
        WriteBoolMember(document, kNames[entry.first], entry.second);
    }
}

void Integrations::FromJson(const JsonValue& value) {
    if (!value.IsObject()) return;
    for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member) {
        if (!member->name.IsString()) continue;
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        const Integration integration = FromName(key);
        // Keys that name no integration are skipped without trace.
        if (integration < 0) continue;
        bool flag = false;  // stays false when the value cannot be read
        // ReadFlag's result is not checked, so "Slack": "maybe" still stores Slack, as false.
        ReadFlag(member->value, flag);
        // emplace never overwrites an entry, which is why the first key wins: {"slack": true,
        // "Slack": false} leaves Slack true.
        m_enabled.emplace(integration, flag);
    }
}

}  // namespace segment
