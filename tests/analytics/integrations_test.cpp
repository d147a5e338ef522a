// The integrations table: names by number, the look-up by name, the flags it
// reads, and the JSON it writes.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/analytics/SegmentIntegrations.h"
#include "json_support.h"

namespace quelmarin {
namespace {

using segment::Integrations;
using testing::ParseJson;
using testing::PartJson;

// The test expects a table of 189 rows, numbered 0 to 188. Name answers an empty string for any
// number outside that range, on either side, as the checks for -1 and 189 show.
TEST(AnalyticsIntegrations, NamesAndNumbers) {
    EXPECT_EQ("All", Integrations::Name(0));
    EXPECT_EQ("Optimizely X", Integrations::Name(9));
    EXPECT_EQ("Google Analytics", Integrations::Name(54));
    EXPECT_EQ("Heap", Integrations::Name(55));
    EXPECT_EQ("Mixpanel", Integrations::Name(67));
    EXPECT_EQ("Slack", Integrations::Name(96));
    EXPECT_EQ("Seg", Integrations::Name(121));
    EXPECT_EQ("Zendesk", Integrations::Name(138));
    EXPECT_EQ("Google Tag Manager", Integrations::Name(188));
    EXPECT_EQ("", Integrations::Name(-1));
    EXPECT_EQ("", Integrations::Name(189));

    // Every name is there, has the form of its row, and finds its own number
    // (so no two names collide, letter case aside).
    std::set<std::string> names;
    // Walks every number below kIntegrationCount. An empty name stops the test here, because
    // checking FromName and the set against an empty text would prove nothing.
    for (segment::Integration i = 0; i < segment::kIntegrationCount; ++i) {
        const std::string name = Integrations::Name(i);
        ASSERT_FALSE(name.empty()) << i;
        // FromName must give back the row's own number under its case-blind match. If two rows
        // differed only in case, one of them would come back with the other's number and fail
        // here.
        EXPECT_EQ(i, Integrations::FromName(name)) << name;
        names.insert(name);
        // Only rows 103, 160, 161 and 184 are expected to have the shape of a domain name; every
        // other row must fail the shape test below.
        const bool domain = i == 103 || i == 160 || i == 161 || i == 184;
        const size_t dot = name.find('.');
        // The shape needs a dot that is neither the first nor the last character, and no space
        // anywhere. For example, "a.b" passes, while ".ab", "ab." and "a b.c" do not.
        EXPECT_EQ(domain, dot != std::string::npos && dot > 0 && dot + 1 < name.size() &&
                              name.find(' ') == std::string::npos)
            << i << " " << name;
    }
    // The set drops only exact duplicates, so 189 entries shows that no two rows share a spelling;
    // the FromName check above covers names that differ only in case.
    EXPECT_EQ(189u, names.size());
}

// The look-up folds letter case and nothing else. A missing or leading space, the first word of a
// longer name, an empty text or an unknown name all answer -1.
TEST(AnalyticsIntegrations, LookUpIgnoresLetterCaseOnly) {
    struct Case {
        const char* text;
        int expected;
    };
    // Row 113 is found only under its full two-word name; its first word alone answers -1, so the
    // match is on the whole name, not on a prefix.
    const Case cases[] = {
        {"optimizely x", 9}, {"OPTIMIZELY X", 9}, {"OptimizelyX", -1}, {" Optimizely X", -1}, {"all", 0},
        {"Segment", -1},     {"", -1},            {"Nothing", -1},     {"marketo v2", 113},   {"Marketo", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, Integrations::FromName(c.text)) << c.text;
    }
}

// ReadBoolMember returns whether it accepted the member and writes the flag only then; a refused
// value leaves the flag as it was.
TEST(AnalyticsIntegrations, ReadsFlags) {
    struct Case {
        const char* value;  // JSON of the member "k"; nullptr: no member
        bool read;
        bool flag;          // starting from the opposite of the expected value when read
    };
    // Accepted values are JSON true and false, the upper-case strings for true, yes, false and no,
    // and the integers 1 and 0. Lower- or mixed-case strings, other numbers including 1.0 and -1,
    // null, arrays, objects and an absent member are all refused.
    const Case cases[] = {
        {"true", true, true},     {"false", true, false},   {R"("TRUE")", true, true},  {R"("YES")", true, true},
        {R"("FALSE")", true, false}, {R"("NO")", true, false}, {"1", true, true},          {"0", true, false},
        {R"("yes")", false, false}, {R"("True")", false, false}, {R"("")", false, false}, {"2", false, false},
        {"-1", false, false},     {"1.0", false, false},    {"null", false, false},     {"[true]", false, false},
        {R"({"a":1})", false, false}, {nullptr, false, false},
    };
    for (const Case& c : cases) {
        // A null value builds "{}" to test the absent member; otherwise the value is spliced in as
        // member "k".
        const std::string json = c.value == nullptr ? "{}" : std::string(R"({"k":)") + c.value + "}";
        // Each case runs from both starting values, so a read that writes nothing cannot pass by
        // chance when the start already equals the expected flag.
        for (const bool start : {false, true}) {
            bool flag = start;
            EXPECT_EQ(c.read, Integrations::ReadBoolMember(ParseJson(json), "k", flag)) << json;
            EXPECT_EQ(c.read ? c.flag : start, flag) << json;
        }
    }
}

// FromJson looks names up case-blind and writes them back in the table's own spelling. It drops
// unknown names and keeps the first value of a row that is already present.
TEST(AnalyticsIntegrations, FromJsonAddsNamedMembersWithoutReplacing) {
    struct Case {
        const char* json;
        std::string expected;  // the table written back
    };
    const Case cases[] = {
        {R"({"all":"YES"})", R"({"All":true})"},
        {R"({"All":"yes"})", R"({"All":false})"},  // unreadable: enters as false
        {R"({"Mixpanel":1,"Slack":2})", R"({"Mixpanel":true,"Slack":false})"},
        {R"({"Seg":true,"Segment":true})", R"({"Seg":true})"},
        {R"({"":true,"Nobody":true})", "{}"},
        {R"({"HEAP":false,"heap":true})", R"({"Heap":false})"},
        {R"({"Zendesk":true,"AdRoll":false})", R"({"AdRoll":false,"Zendesk":true})"},
        {R"({"Google Analytics":true,"All":false})", R"({"All":false,"Google Analytics":true})"},
        {"null", "{}"},
        {R"(["Heap"])", "{}"},
    };
    for (const Case& c : cases) {
        Integrations table;
        table.FromJson(ParseJson(c.json));
        EXPECT_EQ(c.expected, PartJson(table)) << c.json;
    }

    Integrations table;
    table.FromJson(ParseJson(R"({"Heap":true})"));
    // The second call adds the new row but leaves the row already present, so Heap stays true.
    table.FromJson(ParseJson(R"({"Heap":false,"Slack":true})"));
    EXPECT_EQ(R"({"Heap":true,"Slack":true})", PartJson(table));
    EXPECT_EQ(2u, table.GetEntries().size());
    EXPECT_TRUE(Integrations().IsEmpty());
}

// ToJson adds the table's members after those already in the target object instead of replacing
// the document.
TEST(AnalyticsIntegrations, ToJsonKeepsMembersAlreadyThere) {
    Integrations table;
    table.FromJson(ParseJson(R"({"Slack":true})"));
    segment::JsonDocument document = ParseJson(R"({"x":1})");
    table.ToJson(document);
    EXPECT_EQ(R"({"x":1,"Slack":true})", testing::CompactJson(document));
}

}  // namespace
}  // namespace quelmarin
