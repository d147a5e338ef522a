// Unit systems: reading with the units resolved through the unit cache, the
// JSON form, comparisons, the units by kind, the master catalogue's system
// and the single-record create, against the loopback service.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/files/QelJson.h"
#include "common/records/QelModelUnitSystem.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::Compact;
using testing::FromJsonText;
using testing::JsonOf;
using testing::ParseJson;
using testing::Utf8;

// Builds a named system carrying the given id; an id of -1 or 0 gives a system without a server
// id.
QelModelUnitSystem System(int id, const wchar_t* name) {
    QelModelUnitSystem system{QelString(name)};
    system.SetId(id);
    return system;
}

// Only the units are answered, so each unit id a system names is resolved through one lazily built
// unit cache.
class UnitsSystem : public testing::UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        AnswerUnits();
    }
};

TEST_F(UnitsSystem, FromJsonResolvesUnitsThroughTheCache) {
    QelModelUnitSystem system;
    // FromJson changes only the members the document holds, so the description set here must
    // survive the read.
    system.SetDescription(L"kept");
    QelJsonDocument document;
    // The weight unit comes from a nested object's id, and the length unit from a flat id member.
    ParseJson(document, R"({"id": 4, "name": "S1", "unit_length_id": 2, "unit_weight": {"id": 11}})");
    // No unit cache exists yet, and reading the document is what creates it.
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ(0, system.FromJson(document).GetCode());

    EXPECT_EQ(4, system.Id());
    EXPECT_EQ("S1", Utf8(system.Name()));
    EXPECT_EQ("kept", Utf8(system.Description()));
    const QelModelUnitLength length = QelModelUnitSystem::GetLengthUnit(&system);
    EXPECT_EQ(2, length.GetId());
    EXPECT_EQ("mm", Utf8(length.GetAbbreviation()));
    EXPECT_EQ(QelLengthUnit::MM, length.GetLengthUnit());
    EXPECT_EQ(11, QelModelUnitSystem::GetWeightUnit(&system).GetId());
    // The first read made the unit cache, with one request.
    EXPECT_TRUE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));

    // A second read, naming another unit, reuses the cache, so the units request count stays at
    // one.
    FromJsonText<QelModelUnitSystem>(R"({"unit_length_id": 3})");
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));
}

TEST_F(UnitsSystem, UnitMembersThatNameNoUsableUnit) {
    const struct {
        const char* json;
        int lengthId;
        QelLengthUnit lengthUnit;
        int weightId;
    } cases[] = {
        // The start holds mm (2) and kg (11).
        // The id member is there, so the nested object is not read.
        {R"({"unit_length_id": null, "unit_length": {"id": 9}})", 2, QelLengthUnit::MM, 11},
        {R"({"unit_length_id": "9", "unit_weight_id": 2.0})", 2, QelLengthUnit::MM, 11},
        {R"({"unit_length": {"name": "no id"}, "unit_weight": null})", 2, QelLengthUnit::MM, 11},
        // A unit of another kind leaves a unit without its unit part; the
        // length unit still comes from the abbreviation.
        {R"({"unit_length_id": 11})", -1, QelLengthUnit::UNDEFINED, 11},
        {R"({"unit_weight_id": 9})", 2, QelLengthUnit::MM, -1},
        // Ids the cache does not hold.
        {R"({"unit_length_id": 999, "unit_weight": {"id": 998}})", -1, QelLengthUnit::UNDEFINED, -1},
        {R"({"unit_length_id": 9, "unit_weight_id": 12})", 9, QelLengthUnit::M, 12},
    };
    // Every case starts from a fresh "Start" system holding mm (2) and kg (11). FromJson returns 0
    // even when it changes no unit.
    for (const auto& c : cases) {
        QelModelUnitSystem system = FromJsonText<QelModelUnitSystem>(R"({"name": "Start", "unit_length_id": 2, "unit_weight_id": 11})");
        QelJsonDocument document;
        ParseJson(document, c.json);
        // Texts, fractional numbers, null and nested objects without an id all leave the unit as
        // it was.
        EXPECT_EQ(0, system.FromJson(document).GetCode()) << c.json;
        EXPECT_EQ(c.lengthId, QelModelUnitSystem::GetLengthUnit(&system).GetId()) << c.json;
        EXPECT_EQ(c.lengthUnit, QelModelUnitSystem::GetLengthUnit(&system).GetLengthUnit()) << c.json;
        EXPECT_EQ(c.weightId, QelModelUnitSystem::GetWeightUnit(&system).GetId()) << c.json;
    }
}

TEST_F(UnitsSystem, FromJsonOfNoObjectChangesNothingAndFetchesNothing) {
    // Null, an array, a text and a number are all rejected with code 3. The id and name stay, and
    // no unit cache or request is made.
    for (const char* json : {"null", "[]", "\"Metric\"", "4"}) {
        QelModelUnitSystem system = System(4, L"Metric");
        QelJsonDocument document;
        ParseJson(document, json);
        EXPECT_EQ(3, system.FromJson(document).GetCode()) << json;
        EXPECT_EQ(4, system.Id());
        EXPECT_EQ("Metric", Utf8(system.Name()));
    }
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ(0u, service_.RequestCount());
}

TEST_F(UnitsSystem, ToJsonWritesIdsOnlyAboveZero) {
    // A default system writes an empty object, and an id of 0 is left out, just as -1 is.
    EXPECT_EQ("{}", JsonOf(QelModelUnitSystem()));
    EXPECT_EQ(Compact(R"({"name": "S0"})"), JsonOf(System(0, L"S0")));
    QelModelUnitSystem full = FromJsonText<QelModelUnitSystem>(R"({"id": 4, "name": "Metric", "description": "SI",
                                      "unit_length_id": 2, "unit_weight_id": 11})");
    // An angle unit is added only to show that it is not written.
    full.SetAngleUnit(QelModelUnitAngle(*QelModelUnitGlobal::Instance()->FindById(20)));
    // Only name, id and the length and weight units travel.
    EXPECT_EQ(Compact(R"({"id": 4, "name": "Metric", "unit_length_id": 2, "unit_weight_id": 11})"), JsonOf(full));
    // Written and read back, the system is the same.
    const QelModelUnitSystem back = FromJsonText<QelModelUnitSystem>(JsonOf(full));
    EXPECT_EQ(4, back.Id());
    EXPECT_EQ(2, QelModelUnitSystem::GetLengthUnit(&back).GetId());
    EXPECT_EQ(11, QelModelUnitSystem::GetWeightUnit(&back).GetId());
}

// When both ids are above zero, only the ids decide: 3 and 3 with different names are equal, and 3
// and 4 with the same name are not. Otherwise the names are compared ignoring case, as with 0 and
// 7 for "Metric" and "METRIC".
TEST(UnitsSystemCompare, NamesIgnoreCaseUnlessBothHaveIds) {
    const struct {
        QelModelUnitSystem a;
        QelModelUnitSystem b;
        bool equal;
    } cases[] = {
        {System(-1, L"s1"), System(-1, L"S1"), true},
        {System(3, L"s1"), System(-1, L"S1"), true},
        {System(0, L"Metric"), System(7, L"METRIC"), true},
        {System(3, L"S1"), System(4, L"S1"), false},
        {System(3, L"S1"), System(3, L"Other"), true},
        {System(-1, L"S1"), System(-1, L"S2"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, c.a == c.b) << Utf8(c.a.Name()) << " / " << Utf8(c.b.Name());
        EXPECT_EQ(!c.equal, c.a != c.b);
    }
    // Ordering looks at the names only, by character code.
    EXPECT_TRUE(System(9, L"Alpha") < System(1, L"Beta"));
    EXPECT_FALSE(System(1, L"Beta") < System(9, L"Alpha"));
    // 'Z' (90) comes before 'a' (97), so the ordering is case-sensitive even though equality is
    // not.
    EXPECT_TRUE(System(1, L"Z") < System(2, L"a"));
    EXPECT_FALSE(System(1, L"S") < System(2, L"S"));
}

TEST(UnitsSystemCompare, NullSafeStaticsAndTexts) {
    // The static getters accept null and answer -1 for ids and empty texts for names and
    // descriptions.
    const QelModelUnitSystem* none = nullptr;
    EXPECT_FALSE(QelModelUnitSystem::IsValid(none));
    EXPECT_EQ(-1, QelModelUnitSystem::GetId(none));
    EXPECT_TRUE(QelModelUnitSystem::GetName(none).empty());
    EXPECT_TRUE(QelModelUnitSystem::GetDescription(none).empty());
    EXPECT_EQ(-1, QelModelUnitSystem::GetLengthUnit(none).GetId());
    EXPECT_EQ(QelLengthUnit::UNDEFINED, QelModelUnitSystem::GetLengthUnit(none).GetLengthUnit());
    EXPECT_EQ(-1, QelModelUnitSystem::GetTemperatureUnit(none).GetId());

    const QelModelUnitSystem unnamed;
    // A system without a name is not valid, even though nothing else about it is checked here.
    EXPECT_FALSE(QelModelUnitSystem::IsValid(&unnamed));
    QelModelUnitSystem system = System(4, L"Metric");
    EXPECT_TRUE(QelModelUnitSystem::IsValid(&system));
    // DisplayText is the description followed by the name in parentheses; an empty description
    // leaves a leading space.
    EXPECT_EQ(" (Metric)", Utf8(system.DisplayText()));
    system.SetDescription(L"SI units");
    EXPECT_EQ("SI units (Metric)", Utf8(system.DisplayText()));
    EXPECT_EQ("SI units", Utf8(QelModelUnitSystem::GetDescription(&system)));

    EXPECT_EQ("unit_system", Utf8(QelModelUnitSystem::SingularKey()));
    EXPECT_EQ("unit_systems", Utf8(QelModelUnitSystem::PluralKey()));
    EXPECT_EQ("unit_system_id", Utf8(QelModelUnitSystem::IdKey()));
}

TEST(UnitsSystemCompare, GetUnitByKind) {
    auto unit = [](int id, int type, const wchar_t* abbreviation) {
        QelModelUnit made(L"U", QelModelUnitType(type), abbreviation);
        made.SetId(id);
        return made;
    };
    QelModelUnitSystem system = System(1, L"All");
    system.SetLengthUnit(QelModelUnitLength(unit(10, 0, L"mm")));
    system.SetAngleUnit(QelModelUnitAngle(unit(11, 1, L"deg")));
    system.SetWeightUnit(QelModelUnitWeight(unit(12, 2, L"kg")));
    system.SetTimeUnit(QelModelUnitTime(unit(13, 3, L"s")));
    system.SetForceUnit(QelModelUnitForce(unit(14, 4, L"N")));
    system.SetTemperatureUnit(QelModelUnitTemperature(unit(15, 5, L"K")));
    // Kinds 0 to 5 select length, angle, weight, time, force and temperature, each found by its
    // own id, 10 + kind.
    for (int kind = 0; kind <= 5; ++kind) {
        const QelModelUnit held = system.GetUnit(QelModelUnitType(kind));
        EXPECT_EQ(10 + kind, held.GetId()) << kind;
        EXPECT_EQ(kind, held.GetUnitType().GetNumber()) << kind;
    }
    // Any other kind number, including -1, gives a unit with id -1.
    for (int kind : {6, 7, -1}) EXPECT_EQ(-1, system.GetUnit(QelModelUnitType(kind)).GetId()) << kind;
    EXPECT_EQ(14, QelModelUnitSystem::GetForceUnit(&system).GetId());
}

TEST_F(UnitsSystem, FetchListAndFetch) {
    AnswerUnitSystems();
    service_.Answer("GET", ApiPath("unit_systems/5"), 200,
                    R"({"unit_system": {"id": 5, "name": "Imperial", "unit_length_id": 3}})");
    // FetchList keeps the answer's order. The Imperial entry resolves inch (3), and lb (12) even
    // though lb's type is "mass_unit".
    const auto systems = QelModelUnitSystem::FetchList();
    ASSERT_EQ(2u, systems.size());
    EXPECT_EQ("Metric", Utf8(systems[0].Name()));
    EXPECT_EQ(QelLengthUnit::IN, QelModelUnitSystem::GetLengthUnit(&systems[1]).GetLengthUnit());
    EXPECT_EQ(12, QelModelUnitSystem::GetWeightUnit(&systems[1]).GetId());

    // Fetch asks for unit_systems/5 and reads the singular key of the answer.
    const QelModelUnitSystem one = QelModelUnitSystem::Fetch(5);
    EXPECT_EQ(5, one.Id());
    EXPECT_EQ(3, QelModelUnitSystem::GetLengthUnit(&one).GetId());
}

TEST_F(UnitsSystem, MasterCatalogNeedsAnOrganization) {
    // No organization: nothing is sent.
    const QelAppServerHttpMessage unsent = QelModelUnitSystem::MakeMasterCatalogRequest();
    EXPECT_TRUE(unsent.GetResponse().empty());
    EXPECT_EQ(-1, QelModelUnitSystem::FetchMasterCatalog().Id());
    EXPECT_EQ(0u, service_.RequestCount());

    SetOrganization(77);
    AnswerMasterCatalog(77, R"({"unit_system": {"id": 5, "name": "Imperial", "unit_length_id": 3}})");
    const QelModelUnitSystem system = QelModelUnitSystem::FetchMasterCatalog();
    EXPECT_EQ(5, system.Id());
    EXPECT_EQ("Imperial", Utf8(system.Name()));
    EXPECT_EQ(1u, Count("GET", MasterCatalogPath(77)));

    // An answer without the system gives a default one.
    AnswerMasterCatalog(77, R"({"error": "not found"})");
    EXPECT_EQ(-1, QelModelUnitSystem::FetchMasterCatalog().Id());
}

TEST_F(UnitsSystem, CreatePostsOneRecordUnderTheSingularKey) {
    service_.Answer("POST", ApiPath("unit_systems"), 201,
                    R"({"unit_system": {"id": 31, "name": "S1", "unit_length_id": 9}})");
    // The description is set locally, but the post carries only the name.
    QelModelUnitSystem system{QelString(L"S1")};
    system.SetDescription(L"mine");
    EXPECT_EQ(0, system.Create().GetCode());
    // The post, then the units the answer's system refers to.
    const auto requests = service_.Requests();
    ASSERT_EQ(2u, requests.size());
    const auto& request = requests[0];
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ(ApiPath("units"), requests[1].path);
    EXPECT_EQ(R"({"unit_system":{"name":"S1"}})", request.body);
    EXPECT_EQ("application/json", request.Header("Content-Type"));
    EXPECT_EQ(31, system.Id());
    EXPECT_EQ(9, QelModelUnitSystem::GetLengthUnit(&system).GetId());
    EXPECT_EQ("mine", Utf8(system.Description()));
}

TEST_F(UnitsSystem, CreateAnswers) {
    const struct {
        int status;
        const char* answer;
        int code;
        bool messageIsAnswer;
        int id;
        const char* name;
    } cases[] = {
        {201, R"({"unit_systems": [{"id": 8, "name": "Listed"}, {"id": 9}]})", 0, false, 8, "Listed"},
        {201, R"({"unit_systems": []})", 5, false, -1, "S1"},
        {201, R"({"unit_systems": {"id": 8}, "unit_system": {"id": 9}})", 0, false, -1, "S1"},
        {201, R"({"unit_system": {"id": 31}})", 0, false, 31, "S1"},
        {201, R"({"unit_system": null})", 0, false, -1, "S1"},
        {201, "{}", 0, false, -1, "S1"},
        {422, R"({"errors": {"name": ["taken"]}})", 1, true, -1, "S1"},
        {200, R"(["unit_system"])", 1, true, -1, "S1"},
        {200, "plain text", 1, true, -1, "S1"},
    };
    for (const auto& c : cases) {
        service_.Answer("POST", ApiPath("unit_systems"), c.status, c.answer);
        QelModelUnitSystem system{QelString(L"S1")};
        const QelError result = system.Create();
        EXPECT_EQ(c.code, result.GetCode()) << c.answer;
        EXPECT_EQ(c.messageIsAnswer ? std::string(c.answer) : std::string(), Utf8(result.GetMessage())) << c.answer;
        EXPECT_EQ(c.id, system.Id()) << c.answer;
        EXPECT_EQ(c.name, Utf8(system.Name())) << c.answer;
    }
    // No answer at all.
    service_.Stop();
    QelModelUnitSystem system{QelString(L"S1")};
    const QelError result = system.Create();
    EXPECT_EQ(1, result.GetCode());
    EXPECT_TRUE(result.GetMessage().empty());
}

// The flat id key wins whenever it is present, and null reads as 0. Otherwise the nested object's
// id is used, or -1 when the object has no id. A document with neither key gives 0.
TEST_F(UnitsSystem, ReadIdFromJsonBuildsANestedSystem) {
    const struct {
        const char* json;
        int id;
    } cases[] = {
        {R"({"unit_system_id": 4})", 4},
        {R"({"unit_system_id": null, "unit_system": {"id": 5}})", 0},
        {R"({"unit_system": {"id": 5, "unit_length_id": 2}})", 5},
        {R"({"unit_system": {"name": "no id"}})", -1},
        {"{}", 0},
    };
    for (const auto& c : cases) {
        QelJsonDocument document;
        ParseJson(document, c.json);
        EXPECT_EQ(c.id, QelModelUnitSystem::ReadIdFromJson(document)) << c.json;
    }
}

}  // namespace
}  // namespace quelmarin
