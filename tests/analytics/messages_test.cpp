// The analytics calls and their parts as JSON: members, their order, what is
// left out, and what the readers take from JSON values.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>

#include "common/analytics/SegmentApi.h"
#include "json_support.h"

namespace quelmarin {
namespace {

using segment::Address;
using segment::Company;
using segment::Context;
using segment::ContextApp;
using segment::SegmentApiIdentify;
using segment::SegmentApiTrack;
using segment::Traits;
using testing::CompactJson;
using testing::ParseJson;
using testing::PartJson;

// Every Context writes this library member last, whatever else it holds, so each expected text
// below ends with it.
const char* const kLibrary = R"("library":{"name":"segment-cpp","version":"1.0.1","api_version":"v1"})";
const std::int64_t kMarch4 = 1551711967;  // 2019-03-04T15:06:07Z

// The app part used by most cases; kAppJson is what it must write, with its members in this order.
ContextApp App() { return ContextApp("quelmarin-c", "2.0.2.0", "2.0.2.0_dev", "com.example.ns"); }

const std::string kAppJson =
    R"("app":{"name":"quelmarin-c","version":"2.0.2.0","build":"2.0.2.0_dev","namespace":"com.example.ns"})";

// Context writes app, then campaign, then direct or ip, then library, and writes each part or text
// only when it is set.
TEST(AnalyticsContext, WritesAppAddressAndLibrary) {
    struct Case {
        const char* name;
        Context context;
        std::string expected;
    };
    ContextApp partial;
    partial.name = "n";
    partial.build = "b";
    Context withCampaign(App(), true, "198.51.100.4");
    withCampaign.campaign.name = "spring";
    withCampaign.campaign.term = "pipes";
    // Built with false and no ip, this context is still expected to write "direct":true, because
    // the campaign without a name is left out entirely.
    Context campaignWithoutName(App(), false, "");
    campaignWithoutName.campaign.source = "mail";
    // The last case shows that an app with an empty name is left out, even though its other texts
    // are set.
    const Case cases[] = {
        {"no ip: direct", Context(App(), true, ""), "{" + kAppJson + R"(,"direct":true,)" + kLibrary + "}"},
        {"ip", Context(App(), false, "203.0.113.7"), "{" + kAppJson + R"(,"ip":"203.0.113.7",)" + kLibrary + "}"},
        {"default: neither", Context(), std::string("{") + kLibrary + "}"},
        {"app texts only when set", Context(partial, false, "x"),
         std::string(R"({"app":{"name":"n","build":"b"},"ip":"x",)") + kLibrary + "}"},
        {"campaign with a name", withCampaign,
         "{" + kAppJson + R"(,"campaign":{"name":"spring","term":"pipes"},"ip":"198.51.100.4",)" + kLibrary + "}"},
        {"campaign without a name", campaignWithoutName, "{" + kAppJson + R"(,"direct":true,)" + kLibrary + "}"},
        {"app without a name", Context(ContextApp("", "1", "1", "ns"), false, "x"),
         std::string(R"({"ip":"x",)") + kLibrary + "}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, PartJson(c.context)) << c.name;
    }
    // The direct field is true only when the flag is true and the ip is empty; an ip turns it off,
    // as the next line checks.
    EXPECT_TRUE(Context(App(), true, "").direct);
    EXPECT_FALSE(Context(App(), true, "ip").direct);
}

// Context.ToJson replaces the whole target document, so "keep" is lost; Traits.ToJson adds its
// members beside those already there.
TEST(AnalyticsContext, ReplacesTheDocumentWhileTraitsAddToIt) {
    segment::JsonDocument document = ParseJson(R"({"keep":1})");
    Context().ToJson(document);
    EXPECT_EQ(std::string("{") + kLibrary + "}", CompactJson(document));

    document = ParseJson(R"({"keep":1})");
    Traits("u1", "", "", "", "").ToJson(document);
    EXPECT_EQ(R"({"keep":1,"id":"u1"})", CompactJson(document));

    // A part written into a document that is no object makes it one.
    document = ParseJson("[1,2]");
    Traits("u1", "", "", "", "").ToJson(document);
    EXPECT_EQ(R"({"id":"u1"})", CompactJson(document));
}

// Reading back the written JSON gives the same text.
TEST(AnalyticsContext, ReadsBackWhatItWrites) {
    const Context written(App(), false, "203.0.113.7");
    Context read;
    read.FromJson(ParseJson(PartJson(written)));
    EXPECT_EQ(PartJson(written), PartJson(read));

    Context direct;
    // The ip 5 is a number, not a string, so it is not taken, while direct is.
    direct.FromJson(ParseJson(R"({"direct":true,"ip":5})"));
    EXPECT_TRUE(direct.direct);
    EXPECT_TRUE(direct.ip.empty());

    Context unchanged(App(), false, "1.2.3.4");
    // Neither null nor an array is an object, so both calls change nothing and the context still
    // writes as built.
    unchanged.FromJson(ParseJson("null"));
    unchanged.FromJson(ParseJson(R"(["app"])"));
    EXPECT_EQ(PartJson(Context(App(), false, "1.2.3.4")), PartJson(unchanged));
}

// Traits writes its members in a fixed order, whatever order they were set in, and leaves empty
// texts out. Address and company come last.
TEST(AnalyticsTraits, WritesSetMembersInTheirOrder) {
    Traits traits("7", "ana@example.com", "Ana", "Lima", "555-0100");
    traits.description = "d";
    traits.name = "Ana Lima";
    traits.gender = "g";
    traits.title = "Eng";
    traits.username = "ana";
    traits.website = "w";
    traits.createdAt = "c";
    traits.birthday = "b";
    traits.age = 0;  // a real age: written
    traits.address.country = "PT";
    traits.company.name = "Acme";
    traits.company.domain = "acme.example";
    // A count of 0 is written as 0, so 0 is a real value here, not the mark of an unset count.
    traits.company.employee_count = 0;
    EXPECT_EQ(R"({"id":"7","description":"d","email":"ana@example.com","name":"Ana Lima","firstName":"Ana",)"
              R"("lastName":"Lima","gender":"g","phone":"555-0100","title":"Eng","username":"ana","website":"w",)"
              R"("createdAt":"c","birthday":"b","age":0,"address":{"country":"PT"},)"
              R"("company":{"name":"Acme","domain":"acme.example","employee_count":0}})",
              PartJson(traits));

    Traits sparse("7", "", "", "", "");
    sparse.company.domain = "only.example";  // no id or name: left out
    sparse.company.employee_count = 12;
    // The empty email, names and phone leave only the id.
    EXPECT_EQ(R"({"id":"7"})", PartJson(sparse));
}

// Company writes id, name, industry, plan, domain and employee_count in that order, whatever order
// they were set in.
TEST(AnalyticsTraits, CompanyKeysFollowTheirOwnOrder) {
    Company company;
    company.plan = "gold";
    company.domain = "d.example";
    company.industry = "piping";
    company.name = "Acme";
    company.id = "c1";
    company.employee_count = 250;
    EXPECT_EQ(R"({"id":"c1","name":"Acme","industry":"piping","plan":"gold","domain":"d.example",)"
              R"("employee_count":250})",
              PartJson(company));
    EXPECT_EQ("{}", PartJson(Company()));
}

// Each reader takes a member only when its JSON type fits; a wrong type or null leaves the field
// as it was.
TEST(AnalyticsTraits, ReadersTakeOnlyWellTypedMembers) {
    Address address;
    address.city = "Porto";
    // "city":42 is not a string, so "Porto" stays, and "state":null sets nothing.
    address.FromJson(ParseJson(R"({"street":"Rua 1","city":42,"state":null})"));
    EXPECT_EQ("Rua 1", address.street);
    EXPECT_EQ("Porto", address.city);
    EXPECT_EQ(R"({"street":"Rua 1","city":"Porto"})", PartJson(address));

    struct CountCase {
        const char* json;
        int expected;
    };
    // A count given as a string is read from its leading integer, after spaces: "  37 staff" gives
    // 37 and "many" gives 0. A number must be an integer that fits an int, and a string beyond an
    // int leaves the count unchanged.
    const CountCase counts[] = {
        {R"({"employee_count":"120"})", 120},
        {R"({"employee_count":"many"})", 0},
        {R"({"employee_count":"  37 staff"})", 37},
        {R"({"employee_count":15})", 15},
        {R"({"employee_count":1.5})", 9},          // not an integer: unchanged
        {R"({"employee_count":null})", 9},
        {R"({"employee_count":true})", 9},
        {R"({"employee_count":3000000000})", 9},   // beyond an int
        {R"({"employee_count":"3000000000"})", 9},
        {R"({"employee_count":"-5"})", -5},
    };
    for (const CountCase& c : counts) {
        Company company;
        // Starting from 9 makes an unchanged count visible.
        company.employee_count = 9;
        company.FromJson(ParseJson(c.json));
        EXPECT_EQ(c.expected, company.employee_count) << c.json;
    }
}

TEST(AnalyticsTraits, ReadsEveryMemberAndReplacesNestedParts) {
    Traits traits("", "", "", "", "");
    // The age string "41" is read into a number and written as 41, like the company count "8".
    traits.FromJson(ParseJson(
        R"({"id":"9","description":"d","email":"e","name":"n","firstName":"f","lastName":"l","gender":"g",)"
        R"("phone":"p","title":"t","username":"u","website":"w","createdAt":"c","birthday":"b","age":"41",)"
        R"("address":{"city":"Porto"},"company":{"id":"c1","employee_count":"8"}})"));
    EXPECT_EQ(R"({"id":"9","description":"d","email":"e","name":"n","firstName":"f","lastName":"l","gender":"g",)"
              R"("phone":"p","title":"t","username":"u","website":"w","createdAt":"c","birthday":"b","age":41,)"
              R"("address":{"city":"Porto"},"company":{"id":"c1","employee_count":8}})",
              PartJson(traits));

    // A present member replaces the whole part, so null clears it; an absent
    // one leaves it.
    traits.address.street = "Rua 1";
    traits.FromJson(ParseJson(R"({"address":null})"));
    EXPECT_FALSE(traits.address.IsSet());
    EXPECT_EQ("c1", traits.company.id);
    // The company id from before is cleared, because the present member replaces the whole company
    // instead of merging into it.
    traits.FromJson(ParseJson(R"({"company":{"name":"Other"}})"));
    EXPECT_TRUE(traits.company.id.empty());
    EXPECT_EQ("Other", traits.company.name);

    // A value that is no object leaves everything.
    traits.FromJson(ParseJson(R"("id")"));
    traits.FromJson(ParseJson("null"));
    EXPECT_EQ("9", traits.id);
}

// Builds track calls with the shared app context and a fixed timestamp, so the expected texts stay
// stable.
class AnalyticsCalls : public ::testing::Test {
protected:
    static SegmentApiTrack Track(const std::string& userId, const std::string& event,
                                 const std::map<std::string, std::string>& properties = {}) {
        SegmentApiTrack call(userId, event, Context(App(), true, ""), properties);
        // Overwrites the clock time taken when the call was built.
        call.timestamp = kMarch4;
        return call;
    }
    // The context member each track call writes; there is no ip, so direct is true.
    const std::string contextJson_ = R"("context":{)" + kAppJson + R"(,"direct":true,)" + kLibrary + "}";
};

// A track call writes type, userId, context and timestamp, then event and properties. Properties
// come out sorted by key, as the map holds them; an empty event is still written.
TEST_F(AnalyticsCalls, TrackCallAsSent) {
    EXPECT_EQ(R"({"type":"track","userId":"42",)" + contextJson_ +
                  R"(,"timestamp":"2019-03-04T15:06:07Z","event":"Loged In"})",
              Track("42", "Loged In").ToJsonString());
    EXPECT_EQ(R"({"type":"track","userId":"42",)" + contextJson_ +
                  R"(,"timestamp":"2019-03-04T15:06:07Z","event":"","properties":{"a":"1","b":"2"}})",
              Track("42", "", {{"b", "2"}, {"a", "1"}}).ToJsonString());
}

TEST_F(AnalyticsCalls, IdentifyCallAsSent) {
    // This constructor gives the call a default context.
    SegmentApiIdentify call("42", Traits("42", "ana@example.com", "Ana", "", "555"));
    call.timestamp = kMarch4;
    // Built with a default context, which has no app and is left out.
    EXPECT_EQ(R"({"type":"identify","userId":"42","timestamp":"2019-03-04T15:06:07Z",)"
              R"("traits":{"id":"42","email":"ana@example.com","firstName":"Ana","phone":"555"}})",
              call.ToJsonString());

    call.context = Context(App(), true, "");
    call.traits.id.clear();  // no traits without an id, whatever else is set
    // With the id cleared, the whole traits member is left out.
    EXPECT_EQ(R"({"type":"identify","userId":"42",)" + contextJson_ + R"(,"timestamp":"2019-03-04T15:06:07Z"})",
              call.ToJsonString());
}

TEST_F(AnalyticsCalls, BaseMembersFollowTheirFields) {
    struct Case {
        const char* name;
        void (*change)(SegmentApiTrack&);
        std::string head;  // the members before "event"
    };
    const std::string context = contextJson_;
    // With an empty user id, anonymousId "" is written instead of userId. With anonymous set, the
    // id is written as anonymousId. doNotTrack follows the id, only when true. Type 0 leaves type
    // out, while type 7 writes an empty text. A context with no app name is left out. A zero
    // timestamp is left out. Integrations come before the timestamp.
    const Case cases[] = {
        {"empty user id", [](SegmentApiTrack& c) { c.userId.clear(); },
         R"("type":"track","anonymousId":"",)" + context + R"(,"timestamp":"2019-03-04T15:06:07Z")"},
        {"anonymous", [](SegmentApiTrack& c) { c.anonymous = true; },
         R"("type":"track","anonymousId":"42",)" + context + R"(,"timestamp":"2019-03-04T15:06:07Z")"},
        {"do not track", [](SegmentApiTrack& c) { c.doNotTrack = true; },
         R"("type":"track","userId":"42","doNotTrack":true,)" + context + R"(,"timestamp":"2019-03-04T15:06:07Z")"},
        {"type 0", [](SegmentApiTrack& c) { c.type = 0; },
         R"("userId":"42",)" + context + R"(,"timestamp":"2019-03-04T15:06:07Z")"},
        {"type 7", [](SegmentApiTrack& c) { c.type = 7; },
         R"("type":"","userId":"42",)" + context + R"(,"timestamp":"2019-03-04T15:06:07Z")"},
        {"no app name", [](SegmentApiTrack& c) { c.context.app.name.clear(); },
         R"("type":"track","userId":"42","timestamp":"2019-03-04T15:06:07Z")"},
        {"no timestamp", [](SegmentApiTrack& c) { c.timestamp = 0; }, R"("type":"track","userId":"42",)" + context},
        {"integrations",
         [](SegmentApiTrack& c) { c.integrations.FromJson(ParseJson(R"({"Slack":true,"All":false})")); },
         R"("type":"track","userId":"42",)" + context +
             R"(,"integrations":{"All":false,"Slack":true},"timestamp":"2019-03-04T15:06:07Z")"},
    };
    for (const Case& c : cases) {
        SegmentApiTrack call = Track("42", "e");
        c.change(call);
        EXPECT_EQ("{" + c.head + R"(,"event":"e"})", call.ToJsonString()) << c.name;
    }
}

TEST_F(AnalyticsCalls, TimestampIsFixedAtConstructionAndWrittenInUtc) {
    // The timestamp is read from the clock once, when the call is built, so it must fall between
    // these two readings.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const SegmentApiTrack call("u", "e", Context(), {});
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(call.timestamp, before);
    EXPECT_LE(call.timestamp, after);
    // Writing the same call twice gives the same text, because the timestamp does not change
    // between writes.
    EXPECT_EQ(call.ToJsonString(), call.ToJsonString());

    SegmentApiTrack copy = call;
    copy.timestamp = 86399;  // the last second of 1970-01-01
    EXPECT_NE(copy.ToJsonString().find(R"("timestamp":"1970-01-01T23:59:59Z")"), std::string::npos);
    copy.timestamp = INT64_MAX;  // cannot be broken down: left out, no failure
    EXPECT_EQ(copy.ToJsonString().find("timestamp"), std::string::npos);
}

TEST_F(AnalyticsCalls, TypeNames) {
    // Only types 1 to 6 have names; 0 and 7 answer empty, as -1 does below.
    const char* const names[] = {"", "identify", "track", "group", "page", "screen", "alias", ""};
    for (int type = 0; type <= 7; ++type) {
        EXPECT_EQ(names[type], segment::SegmentApi::TypeName(type)) << type;
    }
    EXPECT_EQ("", segment::SegmentApi::TypeName(-1));
}

TEST_F(AnalyticsCalls, TextsAreCopiedAsUtf8Bytes) {
    // Multi-byte characters and an embedded NUL reach the JSON intact.
    SegmentApiTrack call = Track(std::string("Jo\xC3\xA3o\0x", 7), "caf\xC3\xA9");
    const std::string json = call.ToJsonString();
    EXPECT_NE(json.find(std::string(R"("userId":"Jo)") + "\xC3\xA3" + R"(o\u0000x")"), std::string::npos) << json;
    const segment::JsonDocument parsed = ParseJson(json);
    // Parsing the output gives back the event bytes unchanged.
    EXPECT_EQ(std::string("caf\xC3\xA9"), parsed["event"].GetString());
}

}  // namespace
}  // namespace quelmarin
