// The six catalogue cache singletons (sizes, schedules, end types, fitting
// codes, fitting categories, materials): created on first use with one fetch,
// freed and made again, and their find-by-key members, which compare the
// record's own key field exactly and answer a new default record on a miss.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/caches/QelAppServerCache.h"
#include "common/caches/QelMaterialGlobal.h"
#include "common/caches/QelPipingEndTypeGlobal.h"
#include "common/caches/QelPipingFittingCategoryGlobal.h"
#include "common/caches/QelPipingFittingCodeGlobal.h"
#include "common/caches/QelPipingScheduleGlobal.h"
#include "common/caches/QelPipingSizeGlobal.h"
#include "common/files/QelFile_json.h"
#include "common/records/QelPipingPipeInstanceDimension.h"
#include "records/core_fixture.h"
#include "records/units_fixture.h"

namespace quelmarin {
namespace {

class CatalogCache : public testing::UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        FreeCatalogCaches();
        AnswerUnits();
        AnswerUnitSystems();
    }

    void TearDown() override {
        FreeCatalogCaches();
        UnitsFixture::TearDown();
    }

    static void FreeCatalogCaches() {
        QelPipingSizeGlobal::FreeInstance();
        QelPipingScheduleGlobal::FreeInstance();
        QelPipingEndTypeGlobal::FreeInstance();
        QelPipingFittingCodeGlobal::FreeInstance();
        QelPipingFittingCategoryGlobal::FreeInstance();
        QelMaterialGlobal::FreeInstance();
    }

    // What every catalogue cache does, on one of them. The answer lists ids
    // 1, 2 and 3 with the keys "A", "B" and "A" again; "other" is the text of
    // another field of record 2, which the finder must not take for its key.
    template <class Global, class Find>
    void ExpectSingletonAndFinder(const std::string& resource, const std::string& answer, const wchar_t* other,
                                  Find find) {
        SCOPED_TRACE(resource);
        const std::string path = ApiPath(resource);
        service_.Answer("GET", path, 200, answer);
        EXPECT_FALSE(Global::HasInstance());

        Global* cache = Global::Instance();
        EXPECT_EQ(Global::Instance(), cache);
        EXPECT_EQ(Count("GET", path), 1u);
        EXPECT_EQ(cache->GetEndpoint(), QelString(resource));
        ASSERT_EQ(cache->Items().size(), 3u);

        // The first of two equal keys, as the cached object itself.
        const auto hit = find(*cache, L"A");
        EXPECT_EQ(hit->Id(), 1);
        EXPECT_EQ(hit, cache->Items()[0]);
        hit->SetId(41);
        EXPECT_EQ(find(*cache, L"A")->Id(), 41);
        EXPECT_EQ(find(*cache, L"B")->Id(), 2);

        for (const wchar_t* miss : {L"a", L"A ", L"C", other}) {
            const auto missed = find(*cache, miss);
            ASSERT_TRUE(missed != nullptr);
            EXPECT_EQ(missed->Id(), -1);
            EXPECT_NE(missed, find(*cache, miss));  // a new record each time
        }
        EXPECT_EQ(cache->Items().size(), 3u);
        EXPECT_EQ(Count("GET", path), 1u);

        // An empty key answers at once, without the fetch that is due.
        cache->Reset();
        EXPECT_EQ(find(*cache, L"")->Id(), -1);
        EXPECT_TRUE(cache->IsPending());
        EXPECT_EQ(Count("GET", path), 1u);
        EXPECT_EQ(find(*cache, L"B")->Id(), 2);
        EXPECT_EQ(Count("GET", path), 2u);

        Global::FreeInstance();
        EXPECT_FALSE(Global::HasInstance());
        Global::FreeInstance();
        EXPECT_EQ(find(*Global::Instance(), L"A")->Id(), 1);
        EXPECT_EQ(Count("GET", path), 3u);
    }
};

TEST_F(CatalogCache, Sizes) {
    ExpectSingletonAndFinder<QelPipingSizeGlobal>(
        "sizes",
        R"({"sizes": [{"id": 1, "name": "A"}, {"id": 2, "name": "B", "code": "other"}, {"id": 3, "name": "A"}]})",
        L"other", [](QelPipingSizeGlobal& cache, const wchar_t* key) { return cache.FindByName(key); });
}

TEST_F(CatalogCache, Schedules) {
    ExpectSingletonAndFinder<QelPipingScheduleGlobal>(
        "schedules",
        R"({"schedules": [{"id": 1, "value": "A"}, {"id": 2, "value": "B", "description": "other"},
                          {"id": 3, "value": "A"}]})",
        L"other", [](QelPipingScheduleGlobal& cache, const wchar_t* key) { return cache.FindByValue(key); });
}

TEST_F(CatalogCache, EndTypes) {
    ExpectSingletonAndFinder<QelPipingEndTypeGlobal>(
        "end_types",
        R"({"end_types": [{"id": 1, "code": "A"}, {"id": 2, "code": "B", "name": "other"}, {"id": 3, "code": "A"}]})",
        L"other", [](QelPipingEndTypeGlobal& cache, const wchar_t* key) { return cache.FindByCode(key); });
}

TEST_F(CatalogCache, FittingCodes) {
    ExpectSingletonAndFinder<QelPipingFittingCodeGlobal>(
        "fitting_codes",
        R"({"fitting_codes": [{"id": 1, "name": "A"}, {"id": 2, "name": "B", "description": "other"},
                              {"id": 3, "name": "A"}]})",
        L"other", [](QelPipingFittingCodeGlobal& cache, const wchar_t* key) { return cache.FindByName(key); });
}

TEST_F(CatalogCache, FittingCategories) {
    ExpectSingletonAndFinder<QelPipingFittingCategoryGlobal>(
        "fitting_categories",
        R"({"fitting_categories": [{"id": 1, "category_name": "A"},
                                   {"id": 2, "category_name": "B", "symbol_file": "other"},
                                   {"id": 3, "category_name": "A"}]})",
        L"other", [](QelPipingFittingCategoryGlobal& cache, const wchar_t* key) { return cache.FindByName(key); });
}

TEST_F(CatalogCache, Materials) {
    ExpectSingletonAndFinder<QelMaterialGlobal>(
        "materials",
        R"({"materials": [{"id": 1, "code": "A"}, {"id": 2, "code": "B", "description": "other"},
                          {"id": 3, "code": "A"}]})",
        L"other", [](QelMaterialGlobal& cache, const wchar_t* key) { return cache.FindByCode(key); });
}

TEST_F(CatalogCache, MaterialCacheFileIsNamedAfterTheResource) {
    service_.Answer("GET", ApiPath("materials"), 200,
                    R"({"materials": [{"id": 1, "code": "A1", "density": 7.85}, {"id": 2, "code": "B2"}]})");
    QelMaterialGlobal* cache = QelMaterialGlobal::Instance();
    const QelFile file = cache->CacheFilePath();
    EXPECT_EQ(file.GetFileName(), L"materials_cache.json");

    // No file yet: the list is fetched and written.
    const std::vector<std::shared_ptr<QelMaterial>> all = cache->GetAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Count("GET", ApiPath("materials")), 2u);
    QelFile_json json(file);
    ASSERT_EQ(json.Read().GetCode(), 0);
    QelJsonDocument document;
    ASSERT_TRUE(QelJsonParse(document, json.GetContent()));
    ASSERT_TRUE(document.HasMember(L"materials"));
    ASSERT_TRUE(document[L"materials"].IsArray());
    EXPECT_EQ(document[L"materials"].Size(), 2u);

    // The file now serves the list, without a request.
    EXPECT_EQ(cache->GetAll().size(), 2u);
    EXPECT_EQ(cache->FindByCode(L"A1")->Density(), 7.85);
    EXPECT_EQ(Count("GET", ApiPath("materials")), 2u);
}

TEST_F(CatalogCache, SizeCacheFileKeepsTheLengthsAndTheirUnit) {
    SetOrganization(1);
    AnswerMasterCatalog(1, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
    service_.Answer("GET", ApiPath("sizes"), 200,
                    R"({"sizes": [{"id": 1, "name": "2in", "diameter": [{"id": 3, "value": 2.0}],
                                   "cross_section_shape": "circular", "unit_id": 3}]})");
    QelPipingSizeGlobal* cache = QelPipingSizeGlobal::Instance();
    EXPECT_EQ(cache->CacheFilePath().GetFileName(), L"sizes_cache.json");
    ASSERT_EQ(cache->GetAll().size(), 1u);  // fetched and written

    // Read back from the file: still 2 inches, not 2 of the default system's unit.
    const std::vector<std::shared_ptr<QelPipingSize>> fromFile = cache->GetAll();
    ASSERT_EQ(fromFile.size(), 1u);
    EXPECT_EQ(Count("GET", ApiPath("sizes")), 2u);
    const QelModelUnit inch = *QelModelUnitGlobal::Instance()->FindById(3);
    EXPECT_DOUBLE_EQ(QelPipingSize::GetDiameterIn(fromFile[0].get(), inch), 2.0);
    EXPECT_EQ(fromFile[0]->GetUnit().GetId(), 3);
}

TEST_F(CatalogCache, SizeCacheFileKeepsEveryUnitOfEveryLength) {
    SetOrganization(1);
    AnswerMasterCatalog(1, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
    service_.Answer("GET", ApiPath("sizes"), 200, R"({"sizes": [
        {"id": 1, "name": "2in", "cross_section_shape": "circular", "unit_id": 2,
         "diameter": [{"id": 2, "value": 50.8}, {"id": 3, "value": 2.0}]},
        {"id": 2, "name": "R", "cross_section_shape": "rectangular",
         "pipe_height": [{"id": 2, "value": 25.4}, {"id": 3, "value": 1.0}],
         "pipe_width": [{"id": 2, "value": 50.8}, {"id": 3, "value": 2.0}]}]})");
    QelPipingSizeGlobal* cache = QelPipingSizeGlobal::Instance();
    ASSERT_EQ(cache->GetAll().size(), 2u);  // fetched and written
    const std::vector<std::shared_ptr<QelPipingSize>> fromFile = cache->GetAll();
    ASSERT_EQ(fromFile.size(), 2u);
    EXPECT_EQ(Count("GET", ApiPath("sizes")), 2u);

    const QelModelUnit mm = *QelModelUnitGlobal::Instance()->FindById(2);
    const QelModelUnit inch = *QelModelUnitGlobal::Instance()->FindById(3);
    const struct {
        double (*get)(const QelPipingSize*, const QelModelUnit&);
        int index;
        double mm;
        double inch;
    } lengths[] = {
        {&QelPipingSize::GetDiameterIn, 0, 50.8, 2.0},
        {&QelPipingSize::GetHeightIn, 1, 25.4, 1.0},
        {&QelPipingSize::GetWidthIn, 1, 50.8, 2.0},
    };
    for (const auto& length : lengths) {
        SCOPED_TRACE(length.index);
        EXPECT_DOUBLE_EQ(length.get(fromFile[length.index].get(), mm), length.mm);
        EXPECT_DOUBLE_EQ(length.get(fromFile[length.index].get(), inch), length.inch);
    }
    EXPECT_EQ(fromFile[0]->GetUnit().GetId(), 2);
    EXPECT_TRUE(fromFile[1]->IsRectangular());

    // A wall worked out on the size read back is the wall of the size fetched.
    const QelPipingPipeInstanceDimension wall(fromFile[0], nullptr, QelModelUnitValue(inch, 0.25));
    EXPECT_NEAR(wall.GetWallArea(inch), 3.14159265358979 * (1.0 - 0.5625), 1e-9);

    // Requests still carry every length in one unit.
    EXPECT_EQ(testing::JsonOf(*fromFile[0]),
              R"({"id":1,"name":"2in","code":"2in","description":"2in","cross_section_shape":"circular",)"
              R"("diameter":50.8,"unit_id":2})");
}

// A file cache of one record type, on any file.
template <class T>
class FileCache : public QelAppServerCache<T> {
public:
    explicit FileCache(const wchar_t* endpoint) : QelAppServerCache<T>(QelString(endpoint)) {}
};

// Writes the records as a cache file and reads them back; the records read
// must give the same description as the records written.
template <class T, class Describe>
void ExpectRoundTrip(const wchar_t* endpoint, const std::vector<T>& written, Describe describe) {
    FileCache<T> cache(endpoint);
    ASSERT_EQ(cache.WriteCache(cache.CacheFilePath(), written).GetCode(), 0);
    std::vector<T> read;
    ASSERT_EQ(cache.ReadCache(cache.CacheFilePath(), read).GetCode(), 0);
    ASSERT_EQ(read.size(), written.size());
    for (size_t index = 0; index < read.size(); ++index) EXPECT_EQ(describe(read[index]), describe(written[index]));
}

std::string Describe(const QelPipingSize& size) {
    const QelModelUnit inch = *QelModelUnitGlobal::Instance()->FindById(3);
    return std::to_string(size.Id()) + "|" + testing::Utf8(size.Name()) + "|" + testing::Utf8(size.Code()) + "|" +
           testing::Utf8(size.Description()) + "|" + std::to_string(size.CrossSectionShape().ToInt()) + "|" +
           std::to_string(QelPipingSize::GetDiameterIn(&size, inch)) + "|unit " +
           std::to_string(size.GetUnit().GetId());
}

TEST_F(CatalogCache, ACacheFileGivesBackTheRecordsItWasGiven) {
    SetOrganization(1);
    AnswerMasterCatalog(1, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
    const QelModelUnit inch = *QelModelUnitGlobal::Instance()->FindById(3);

    // Sizes: a code with a double quote, empty texts, and no valid unit
    // (one built here, one whose unit the service does not know).
    QelPipingSize quoted = testing::FromJsonText<QelPipingSize>(
        R"({"id": 1, "name": "2in", "code": "2\"Q", "description": "two", "unit_id": 3,
            "cross_section_shape": "circular", "diameter": [{"id": 3, "value": 2.0}]})");
    QelPipingSize bare(L"3in", QelModelUnitValue(inch, 3.0), L"", L"");
    QelPipingSize unknownUnit = testing::FromJsonText<QelPipingSize>(R"({"id": 5, "name": "X", "unit_id": 99})");
    ASSERT_EQ(unknownUnit.GetUnit().GetId(), -1);
    ExpectRoundTrip<QelPipingSize>(L"sizes", {quoted, bare, unknownUnit}, Describe);

    // Materials: empty description and filename, and a density of 0 or none.
    QelMaterial plain(L"A1", L"", L"", 0.0, L"");
    plain.SetId(3);
    const QelMaterial full(L"B2", L" Pipe ", L"steel", 7.85, L"steel.mtl");
    const QelMaterial none(L"C3", L"fitting", L"", -1.0, L"");
    ExpectRoundTrip<QelMaterial>(L"materials", {plain, full, none}, [](const QelMaterial& material) {
        return std::to_string(material.Id()) + "|" + testing::Utf8(material.Code()) + "|" +
               testing::Utf8(material.MaterialType()) + "|" + testing::Utf8(material.Description()) + "|" +
               testing::Utf8(material.Filename()) + "|" + std::to_string(material.Density());
    });

    // End types: an empty name.
    QelPipingEndType unnamed(L"FL", L"");
    unnamed.SetId(1);
    ExpectRoundTrip<QelPipingEndType>(L"end_types", {unnamed, QelPipingEndType(L"BW", L"Butt weld")},
                                      [](const QelPipingEndType& endType) {
                                          return std::to_string(endType.Id()) + "|" + testing::Utf8(endType.Code()) +
                                                 "|" + testing::Utf8(endType.Name());
                                      });
}

TEST_F(CatalogCache, AnOlderCacheFileOfSizesReadsAsItAlwaysDid) {
    // Written before the file kept sizes as they are: the code without its
    // quote, the name for empty texts, and no "unit_id" for a size without
    // a valid unit, which takes the default system's length unit.
    SetOrganization(1);
    AnswerMasterCatalog(1, R"({"unit_system": {"id": 4, "name": "Metric", "unit_length_id": 2}})");
    FileCache<QelPipingSize> cache(L"sizes");
    MakeFile(std::string(kProductFolder) + "/cache/127.0.0.1_" + std::to_string(service_.Port()) +
                 "/api/v1/sizes_cache.json",
             "{\"application\": \"" + testing::Utf8(QelGlobal::Instance().GetServerEnvironment().GetApiUrl()) +
                 R"(", "updated_at": "2024-01-02T03:04:05Z", "sizes": [{"id": 1, "name": "3in", "code": "3inQ",)"
                 R"( "description": "3in", "cross_section_shape": "circular",)"
                 R"( "diameter": [{"id": 3, "value": 3.0}]}]})");
    std::vector<QelPipingSize> read;
    ASSERT_EQ(cache.ReadCache(cache.CacheFilePath(), read).GetCode(), 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(Describe(read[0]), "1|3in|3inQ|3in|0|3.000000|unit 2");
}

TEST_F(CatalogCache, AFailedFirstFetchLeavesAnEmptyCacheThatAnswersDefaults) {
    QelPipingScheduleGlobal* cache = QelPipingScheduleGlobal::Instance();  // no route: an error answer
    EXPECT_TRUE(cache->IsEmpty());
    EXPECT_EQ(cache->FindByValue(L"40")->Id(), -1);
    EXPECT_EQ(QelPipingScheduleGlobal::Instance(), cache);
    EXPECT_EQ(Count("GET", ApiPath("schedules")), 1u);
}

}  // namespace
}  // namespace quelmarin
