// The unit and unit-system caches: one object each, created on first use with
// one fetch and freed on demand; look-up by name; the organization's default
// unit system; the unit cache's file.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/caches/QelModelUnitGlobal.h"
#include "common/caches/QelModelUnitSystemGlobal.h"
#include "common/files/QelJson.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

using testing::ParseJson;
using testing::Utf8;

using UnitsCache = testing::UnitsFixture;

// Instance() builds the unit cache and fills it with a single GET of "units". A second call
// returns the same pointer without fetching. FreeInstance() destroys the object, so the next
// Instance() builds a new one that fetches again.
TEST_F(UnitsCache, CreatedOnceWithOneFetch) {
    AnswerUnits();
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    QelModelUnitGlobal* first = QelModelUnitGlobal::Instance();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(6u, first->Items().size());
    EXPECT_FALSE(first->IsPending());
    EXPECT_EQ(first, QelModelUnitGlobal::Instance());
    // Two Instance() calls, one request: the fetch happens only while the object is being built.
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));
    EXPECT_EQ("units", Utf8(first->GetEndpoint()));

    // Records handed out outlive the cache.
    const std::shared_ptr<QelModelUnit> inch = first->FindById(3);
    QelModelUnitGlobal::FreeInstance();
    EXPECT_FALSE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ("Inch", Utf8(inch->GetName()));
    QelModelUnitGlobal::FreeInstance();  // nothing to free: harmless

    // A new object after a free fetches anew, so the count of "units" requests goes from 1 to 2.
    QelModelUnitGlobal* second = QelModelUnitGlobal::Instance();
    EXPECT_EQ(2u, Count("GET", ApiPath("units")));
    // The rebuilt cache holds its own record for id 3, not the one the test kept from the freed
    // cache.
    EXPECT_NE(inch, second->FindById(3));
}

// A 503 answer leaves the cache empty. Neither Instance() nor FindByName retries, even once the
// service answers properly; only Reset() allows the next look-up to fetch.
TEST_F(UnitsCache, AFailedFirstFetchIsNotRepeated) {
    service_.Answer("GET", ApiPath("units"), 503, R"({"error": "down"})");
    QelModelUnitGlobal* cache = QelModelUnitGlobal::Instance();
    EXPECT_TRUE(cache->IsEmpty());
    AnswerUnits();
    QelModelUnitGlobal::Instance();
    // A miss still returns a record, not null; here its name is empty.
    EXPECT_TRUE(cache->FindByName(L"Inch")->GetName().empty());
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));

    // After a reset the next look-up by name fetches again.
    cache->Reset();
    EXPECT_EQ(3, cache->FindByName(L"Inch")->GetId());
    EXPECT_EQ(2u, Count("GET", ApiPath("units")));
}

// Look-up by name is an exact match. Different case, a trailing space, a prefix or an empty name
// all miss with id -1. Of two records named "Twin", the first in list order (id 5, not 6) is
// returned.
TEST_F(UnitsCache, FindByName) {
    AnswerUnits(R"({"units": [
        {"id": 2, "name": "Millimetre", "abbreviation": "mm", "unit_type": "length_unit"},
        {"id": 5, "name": "Twin", "abbreviation": "t1", "unit_type": "length_unit"},
        {"id": 6, "name": "Twin", "abbreviation": "t2", "unit_type": "length_unit"}]})");
    QelModelUnitGlobal* cache = QelModelUnitGlobal::Instance();
    const struct {
        const wchar_t* name;
        int id;
    } cases[] = {
        {L"Millimetre", 2}, {L"Twin", 5}, {L"millimetre", -1}, {L"Millimetre ", -1}, {L"Milli", -1}, {L"", -1},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<QelModelUnit> found = cache->FindByName(c.name);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(c.id, found->GetId()) << Utf8(c.name);
    }
    // A miss is a new record each time, never added.
    EXPECT_NE(cache->FindByName(L"nope"), cache->FindByName(L"nope"));
    EXPECT_EQ(3u, cache->Items().size());

    // A hit is the cached object itself.
    cache->FindByName(L"Millimetre")->SetId(200);
    // The hit returned the cache's own shared record, so SetId(200) through it shows on the next
    // look-up.
    EXPECT_EQ(200, cache->FindByName(L"Millimetre")->GetId());
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));
}

// After Reset(), an empty name is answered as a miss without fetching. The cache stays pending,
// and the one request counted is the one Instance() made.
TEST_F(UnitsCache, EmptyNameDoesNotFetch) {
    AnswerUnits();
    QelModelUnitGlobal* cache = QelModelUnitGlobal::Instance();
    cache->Reset();
    EXPECT_EQ(-1, cache->FindByName(L"")->GetId());
    EXPECT_TRUE(cache->IsPending());
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));
}

// Building the system cache also builds the unit cache, so each endpoint is requested exactly
// once.
TEST_F(UnitsCache, UnitSystemCacheReadsItsSystemsWithTheirUnits) {
    AnswerUnits();
    AnswerUnitSystems();
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    EXPECT_EQ("unit_systems", Utf8(systems->GetEndpoint()));
    ASSERT_EQ(2u, systems->Items().size());
    // Reading the systems made the unit cache.
    EXPECT_TRUE(QelModelUnitGlobal::HasInstance());
    EXPECT_EQ(1u, Count("GET", ApiPath("unit_systems")));
    EXPECT_EQ(1u, Count("GET", ApiPath("units")));

    const auto imperial = systems->FindByName(L"Imperial");
    EXPECT_EQ(5, imperial->Id());
    // Imperial's length unit resolves through the unit cache to the inch.
    EXPECT_EQ(QelLengthUnit::IN, QelModelUnitSystem::GetLengthUnit(imperial.get()).GetLengthUnit());
    EXPECT_EQ(imperial, systems->FindByName(L"Imperial"));
    // Equality ignores case, the look-up by name does not.
    EXPECT_EQ(-1, systems->FindByName(L"imperial")->Id());
    // Find compares by equality, so a system made only from the name "IMPERIAL" matches the cached
    // Imperial record.
    EXPECT_EQ(imperial, systems->Find(QelModelUnitSystem(QelString(L"IMPERIAL"))));
}

// With no organization set, GetDefaultSystem returns null and sends no request. Once organization
// 77 is set, it asks that organization's master catalog once and keeps the answer.
TEST_F(UnitsCache, DefaultSystemNeedsAnOrganization) {
    AnswerUnits();
    AnswerUnitSystems();
    AnswerMasterCatalog(77, R"({"unit_system": {"id": 5, "name": "Imperial", "unit_length_id": 3}})");
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    // Requests made while building the caches are cleared so the count below starts at zero.
    service_.ClearRequests();

    EXPECT_EQ(nullptr, systems->GetDefaultSystem());
    EXPECT_EQ(0u, service_.RequestCount());

    SetOrganization(77);
    const auto first = systems->GetDefaultSystem();
    ASSERT_NE(nullptr, first);
    // The cached record itself, shared with the list.
    EXPECT_EQ(systems->FindByName(L"Imperial"), first);
    EXPECT_EQ(first, systems->GetDefaultSystem());
    EXPECT_EQ(1u, Count("GET", MasterCatalogPath(77)));
}

// The catalog names system 8, which the list lacks. The cache keeps its own record with
// unit_length_id 9 as the length unit's id, and the list stays at two items.
TEST_F(UnitsCache, DefaultSystemNotInTheListIsKeptAsACopy) {
    AnswerUnits();
    AnswerUnitSystems();
    AnswerMasterCatalog(77, R"({"unit_system": {"id": 8, "name": "Shop", "unit_length_id": 9}})");
    SetOrganization(77);
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    const auto first = systems->GetDefaultSystem();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(8, first->Id());
    EXPECT_EQ(9, QelModelUnitSystem::GetLengthUnit(first.get()).GetId());
    EXPECT_EQ(2u, systems->Items().size());  // not added
    EXPECT_EQ(first, systems->GetDefaultSystem());
    EXPECT_EQ(1u, Count("GET", MasterCatalogPath(77)));

    // Freeing the cache releases its share; the caller's stays usable.
    QelModelUnitSystemGlobal::FreeInstance();
    // A use count of 1 means the test's pointer is now the record's only owner.
    EXPECT_EQ(1, first.use_count());
    EXPECT_EQ("Shop", Utf8(first->Name()));
}

// Each of the three invalid answers (no name, a wrong key, text that is not JSON) gives null and
// leaves the default unset, so every call asks again.
TEST_F(UnitsCache, DefaultSystemIsAskedForUntilOneIsValid) {
    AnswerUnits();
    AnswerUnitSystems();
    SetOrganization(77);
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    const char* invalid[] = {R"({"unit_system": {"id": 4}})", R"({"unit_systems": []})", "not json"};
    for (const char* answer : invalid) {
        AnswerMasterCatalog(77, answer);
        EXPECT_EQ(nullptr, systems->GetDefaultSystem()) << answer;
    }
    EXPECT_EQ(3u, Count("GET", MasterCatalogPath(77)));
    AnswerMasterCatalog(77, R"({"unit_system": {"id": 4, "name": "metric"}})");
    // The answer's lower-case "metric" resolves to the list's "Metric" record.
    const auto found = systems->GetDefaultSystem();
    EXPECT_EQ(systems->FindByName(L"Metric"), found);
    // Once found, never asked for again.
    AnswerMasterCatalog(77, R"({"unit_system": {"id": 5, "name": "Imperial"}})");
    EXPECT_EQ(found, systems->GetDefaultSystem());
    // Three invalid requests plus one valid one. The later Imperial answer is never requested.
    EXPECT_EQ(4u, Count("GET", MasterCatalogPath(77)));
}

TEST_F(UnitsCache, UnitCacheFileBelowTheServersFolder) {
    AnswerUnits();
    QelModelUnitGlobal* cache = QelModelUnitGlobal::Instance();
    const auto all = cache->GetAll();  // no file yet: fetched and written
    ASSERT_EQ(6u, all.size());
    const std::string file =
        std::string(kProductFolder) + "/cache/127.0.0.1_" + std::to_string(service_.Port()) + "/api/v1/units_cache.json";
    ASSERT_TRUE(IsOnDisk(file)) << file;
    QelJsonDocument document;
    ParseJson(document, ReadBytes(file));
    ASSERT_TRUE(document.IsObject());
    ASSERT_TRUE(document[L"units"].IsArray());
    EXPECT_EQ(6u, document[L"units"].Size());
    // Units are written whole, so the file reads back the same units.
    EXPECT_STREQ(L"weight_unit", document[L"units"][4][L"unit_type"].GetString());

    // With the file present, GetAll reads it and sends no request. The fifth unit comes back with
    // id 12 and a weight type.
    service_.ClearRequests();
    const auto again = cache->GetAll();
    EXPECT_EQ(0u, service_.RequestCount());
    ASSERT_EQ(6u, again.size());
    EXPECT_EQ(12, again[4]->GetId());
    EXPECT_TRUE(again[4]->GetUnitType().IsWeight());
}

TEST_F(UnitsCache, UnitSystemCacheFileKeepsTheDescriptions) {
    AnswerUnits();
    AnswerUnitSystems();
    QelModelUnitSystemGlobal* systems = QelModelUnitSystemGlobal::Instance();
    // The first GetAll finds no file, so it fetches the systems and writes them.
    ASSERT_EQ(2u, systems->GetAll().size());  // no file yet: fetched and written

    service_.ClearRequests();
    // The second GetAll reads from the file without a request. Descriptions, display texts and the
    // second system's weight unit (id 12) all come back.
    const auto fromFile = systems->GetAll();
    EXPECT_EQ(0u, service_.RequestCount());
    ASSERT_EQ(2u, fromFile.size());
    EXPECT_EQ("SI", Utf8(fromFile[0]->Description()));
    EXPECT_EQ("US (Imperial)", Utf8(fromFile[1]->DisplayText()));
    EXPECT_EQ(12, QelModelUnitSystem::GetWeightUnit(fromFile[1].get()).GetId());
}

}  // namespace
}  // namespace quelmarin
